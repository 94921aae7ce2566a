/*
 * Rebuilds the look and part of the content of the environment workbook for the current quotation,
 * and converts its hourly rates to the main currency. BuildEnvironmentSheet quiets the window
 * through WindowKept, then hands a shared Context to one LayOut function per sheet. These go
 * through Layout for formats and through Steps for failures, so one sheet's trouble doesn't stop
 * the next. The slot's tables are the source for the cells, except where a labour rate is a
 * formula. Once the window is given back, the rates are stored and the failures shown in one
 * message. ConvertHourlyRates uses the same conversion without laying anything out.
 */
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QLabel>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace ForMainOnly {

namespace {

namespace map = EnvironCellMap;
using sheet::CellFormat;
using sheet::Range;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString T(const char* text) {
    // The literals passed here hold accented French text, so their bytes are read as UTF-8.
    return T(QString::fromUtf8(text));
}

// The slot's tables are read from index 1 to this one; the loops below leave element 0 alone.
constexpr int kKinds = 99;

// The steps of a rebuild, each run on its own: a failure is noted for the summary and the next
// step is taken.
class Steps {
public:
    explicit Steps(sheet::Workbook& book) : book_(book) {}

    // False, noted, when the workbook has no such sheet: none of its steps can run.
    bool SheetExists(int sheet) {
        // Sheets are numbered from 1, so a sheet exists as soon as the count reaches its number.
        if (book_.NumSheets() >= sheet)
            return true;
        failures_ << Line(sheet, T("la feuille manque au classeur"));
        return false;
    }
    template <class Step> void Run(int sheet, const char* what, Step&& step) {
        // This overload translates its name; the QString one below takes a text already
        // translated, such as one with a line number filled in.
        Run(sheet, T(what), std::forward<Step>(step));
    }
    template <class Step> void Run(int sheet, const QString& what, Step&& step) {
        // What a step did before it threw stays done; only the rest of that step is lost. Steps
        // may be nested: the inner one catches its own failure and the outer one carries on.
        try {
            step();
        } catch (const std::exception& e) {
            qCWarning(lcQuotewin) << "environment: sheet" << sheet << what << "not laid out:" << e.what();
            // A basic::Error brings its own description for the user; other exceptions only have
            // what(), read in the local 8-bit encoding.
            const auto* error = dynamic_cast<const basic::Error*>(&e);
            failures_ << Line(sheet, what + QStringLiteral(" (") +
                                         (error ? error->Description() : QString::fromLocal8Bit(e.what())) +
                                         QLatin1Char(')'));
        }
    }
    // For a failure told by a return value instead of an exception.
    void Note(int sheet, const QString& what) { failures_ << Line(sheet, what); }
    // One message for all of them.
    void Report() const {
        if (failures_.isEmpty())
            return;
        const QString cr = QStringLiteral("\r");
        ui::MsgBox(T("Une partie de l'environnement n'a pas pu être mise en place :") + cr +
                       failures_.join(cr) + cr + cr + T("Les autres feuilles ont été mises en place."),
                   ui::vbExclamation, T("Mise en place de l'environnement"));
    }

private:
    static QString Line(int sheet, const QString& what) {
        // SheetNames counts from 0, so sheet 1 reads element 0. The text in what is appended after
        // the arg calls, so a percent sign in it can't be taken for a marker.
        return QStringLiteral("- ") +
               T("feuille %1 « %2 » : ").arg(sheet).arg(T(map::SheetNames[size_t(sheet - 1)])) + what;
    }
    sheet::Workbook& book_;
    QStringList failures_;
};

// The layout's look applied to one sheet through the engine's range setters, so that the active
// sheet and its selection are left alone.
class Layout {
public:
    Layout(sheet::Workbook& book, int sheet) : book_(book), sheet_(sheet) {}

    void Extent(int rows, int cols) {
        book_.SetMaxRow(rows, sheet_);
        book_.SetMaxCol(cols, sheet_);
    }
    void Lock(int row1, int col1, int row2, int col2, bool locked, bool hidden = false) {
        // Both flags are written on each call, so a call that leaves out hidden also makes the
        // formulas of the range visible again.
        book_.Formats().FormatRange(sheet_, Range{row1, col1, row2, col2}, [&](CellFormat& f) {
            f.locked = locked;
            f.hidden = hidden;
        });
    }
    void Paint(int row1, int col1, int row2, int col2, int32_t color) {
        const sheet::Fill fill{1, book_.Formats().MakeColor(color), book_.Formats().MakeColor(color)};
        book_.Formats().FormatRange(sheet_, Range{row1, col1, row2, col2},
                                    [&](CellFormat& f) { f.fill = fill; });
    }
    void Blocks(std::span<const map::Block> blocks) {
        for (const map::Block& b : blocks) {
            // Keep leaves the fill as it stands; a fill other than Orange is painted white.
            if (b.fill != map::Fill::Keep)
                Paint(b.row1, b.col1, b.row2, b.col2,
                      b.fill == map::Fill::Orange ? map::LightOrange : map::White);
            // A block that isn't for entry is left as it was, not locked, so the caller must have
            // locked the area beforehand.
            if (b.entry)
                Lock(b.row1, b.col1, b.row2, b.col2, false);
        }
    }
    void Widths(std::span<const map::Widths> widths) {
        for (const map::Widths& w : widths)
            book_.Layout().SetColWidth(w.col1, w.col2, w.width, sheet_);
    }
    void ZeroColumnsAfter(int lastCol) {
        // Zero width makes the sheet seem to end at lastCol, whatever its extent is.
        book_.Layout().SetColWidth(lastCol + 1, lastCol + map::ZeroWidthColumnsAfter, 0, sheet_);
    }
    void Format(int row1, int col1, int row2, int col2, const char* code) {
        // Formats refer to a number format by index, so the code is interned first and the index
        // put in each cell.
        const uint16_t index = book_.Styles().InternCode(QString::fromLatin1(code));
        book_.Formats().FormatRange(sheet_, Range{row1, col1, row2, col2},
                                    [&](CellFormat& f) { f.numberFormat = index; });
    }
    // A thin outline and thin lines between the columns of the data rows; the heading and totals
    // rows ruled all over.
    void Rules(int headingRow, int lastDataRow, int totalsRow, int lastCol) {
        const sheet::BorderSide thin{1, book_.Formats().MakeColor(0)};
        const sheet::BorderSide none{};
        // The data rows lose their top and bottom lines; the heading and totals rows come second,
        // so that their full ruling also closes the data area above and below.
        book_.Formats().FormatRange(sheet_, Range{headingRow + 1, 1, lastDataRow, lastCol},
                                    [&](CellFormat& f) {
                                        f.borders[sheet::kLeft] = thin;
                                        f.borders[sheet::kRight] = thin;
                                        f.borders[sheet::kTop] = none;
                                        f.borders[sheet::kBottom] = none;
                                    });
        for (int row : {headingRow, totalsRow})
            book_.Formats().FormatRange(sheet_, Range{row, 1, row, lastCol},
                                        [&](CellFormat& f) { f.borders.fill(thin); });
    }
    // Titles of rows 1 and 2 centred across the columns, and vertically.
    void Titles(int lastCol) {
        book_.Formats().FormatRange(sheet_, Range{1, 1, 2, lastCol}, [](CellFormat& f) {
            f.alignment.horizontal = 7;
            f.alignment.vertical = 2;
        });
    }
    void Heading() {
        book_.Layout().SetRowHeight(map::HeadingRow, map::HeadingRow, map::HeadingRowHeight, sheet_);
    }
    void Fit(int row, int col1, int col2) {
        book_.Layout().SetRowHeightAuto(row, col1, row, col2, true, sheet_);
    }
    // Everything from row 3 locked with its formulas hidden: a rate sheet the options lock.
    void LockAllFrom3() { Lock(map::HeadingRow, 1, book_.MaxRow(sheet_), book_.MaxCol(sheet_), true, true); }
    // The titles fixed, the cursor on A4 with row 4 first under them, the locks in force.
    void Finish() {
        book_.Display().SetFrozenPanes(3, 0, sheet_);
        book_.SetActiveCell(map::FirstEntryRow, 1, sheet_);
        book_.Display().SetTopLeft(map::FirstEntryRow, 1, sheet_);
        book_.Protection().SetProtected(true, sheet_);
    }
    void Text(int row, int col, const char* text) { book_.SetTextSRC(sheet_, row, col, T(text)); }
    // What every data sheet starts from: its extent, every cell of its columns locked, the fills
    // and entry cells of its blocks, its rules, its heading row and its titles.
    void Areas(int rows, int cols, int lockedCols, std::span<const map::Block> blocks, int lastDataRow,
               int totalsRow, int ruledCols) {
        Extent(rows, cols);
        // Locking comes before Blocks, which can only unlock: the other way round, the entry cells
        // would end up closed.
        Lock(1, 1, rows, lockedCols, true);
        Blocks(blocks);
        Rules(map::HeadingRow, lastDataRow, totalsRow, ruledCols);
        Heading();
        Titles(ruledCols);
    }

private:
    sheet::Workbook& book_;
    int sheet_;
};

// What the LayOut functions share. It holds references only, so it must not outlive the rebuild
// that made it.
struct Context {
    Poste& window;
    sheet::Workbook& book;
    QuotationSlot& slot;
    Steps& steps;
};

// The currency line of the main currency: the first whose code is the main currency's, else 1.
int16_t MasterCurrencyLine(const QuotationSlot& slot, const QString& masterMoney) {
    const QString master = basic::Trim(masterMoney).toUpper();
    for (int j = 1; j <= kKinds; ++j)
        if (basic::Trim(slot.CurrencyCodes[size_t(j)]).toUpper() == master)
            return int16_t(j);
    return 1;
}

void LayOutLabour(Context& c) {
    constexpr int s = map::LabourSheet;
    sheet::Workbook& book = c.book;
    Layout l(book, s);
    const bool prices = c.window.PVMode != 0;
    const int lastCol = prices ? map::LabourColumnsWithPrices : map::LabourColumnsMode0;
    // The rates of an older layout come to their columns first, so that the layout below gives
    // the copied cells their fills and locks.
    c.steps.Run(s, "colonnes des taux", [&] {
        // One heading out of three that differs from its translated text is enough to treat the
        // sheet as older.
        bool older = false;
        for (int i = 0; i < 3; ++i)
            older = older || book.TextSRC(s, map::HeadingRow, map::LabourRateCol + i) !=
                                 T(map::LabourRateHeadings[size_t(i)]);
        // CopyCells takes the destination first: the four columns from OldRateBlockCol go to the
        // rate columns.
        if (older)
            book.Ranges().CopyCells(
                s, Range{1, map::LabourRateCol, map::EntriesTotalsRow, map::LabourInBaseCol}, book, s,
                Range{1, map::OldRateBlockCol, map::EntriesTotalsRow, map::OldRateBlockCol + 3});
        // Writing the headings is also what marks the sheet as up to date: the next rebuild finds
        // them and doesn't copy the old block over the rates again.
        for (int i = 0; i < 3; ++i)
            l.Text(map::HeadingRow, map::LabourRateCol + i, map::LabourRateHeadings[size_t(i)]);
        l.Format(map::FirstEntryRow, map::LabourRateCol, 100, map::LabourInBaseCol, map::AmountFormat);
        l.Format(map::FirstEntryRow + 1, map::LabourHoursCol, map::LastEntryRow, map::LabourHoursCol,
                 map::HoursFormat);
        // The copy reaches down to the totals row, so anything it brought into the rate cells of
        // that row is emptied, while their formats stay.
        book.Ranges().ClearCells(
            s, Range{map::EntriesTotalsRow, map::LabourRateCol, map::EntriesTotalsRow, map::LabourInBaseCol},
            sheet::ClearKind::Contents);
    });
    c.steps.Run(s, "étendue et présentation", [&] {
        // An earlier rebuild may have hidden columns at the end of this function for another
        // PVMode, so they are all shown again before being laid out.
        book.Layout().SetColHidden(1, map::LabourColumns, false, s);
        l.Areas(map::LabourRows, lastCol, map::LabourLockedColumns, map::LabourBlocks, map::LastEntryRow,
                map::EntriesTotalsRow, map::LabourColumns);
        for (int row : map::LabourTotalRows) {
            l.Paint(row, 2, row, 2, map::LightOrange);
            l.Paint(row, 3, row, 3, map::White);
        }
        l.Widths(map::LabourWidths);
        // The height is measured on the price columns in mode 1 only: mode 0 has
        // LabourColumnsMode0 as its lastCol, and modes above 1 are given that same column here.
        l.Fit(map::EntriesTotalsRow, 1, c.window.PVMode <= 1 ? lastCol : map::LabourColumnsMode0);
        for (int row : map::LabourTotalRows)
            l.Fit(row, 2, 2);
    });
    const int16_t masterLine = MasterCurrencyLine(c.slot, c.window.MasterMoney);
    // Set inside the nested steps below and read once they are over.
    bool ratesChanged = false;
    c.steps.Run(s, "taux horaires", [&] {
        QuotationSlot& slot = c.slot;
        const QString defaultUnit = T(map::DefaultTimeUnit);
        for (int k = 1; k <= kKinds; ++k) {
            const size_t at = size_t(k);
            const int r = k + map::EntryRowOffset;
            // The stored name may carry its unit with it; the two parts go to separate columns,
            // with the default unit when there is none.
            const RateNames::RateName name = RateNames::SplitRateName(slot.HourlyRateNames[at]);
            const QString unit = name.hasUnit ? name.unit : defaultUnit;
            book.SetTextSRC(s, r, map::LabourLabelCol, name.label);
            book.SetTextSRC(s, r, map::LabourUnitCol, unit);
            // The hours must be settled before HourlyRateInBase is called below, since it divides
            // by them.
            slot.HourlyRateUnitsPerHour[at] = RateNames::HoursPerUnit(unit, slot.HourlyRateUnitsPerHour[at]);
            book.SetNumberSRC(s, r, map::LabourHoursCol, slot.HourlyRateUnitsPerHour[at]);
            // A rate given by a formula is the user's: the stored one follows it.
            if (!book.HasFormulaSRC(s, r, map::LabourRateCol))
                book.SetNumberSRC(s, r, map::LabourRateCol, slot.HourlyRateValues[at]);
            else if (const double v = book.NumberSRC(s, r, map::LabourRateCol);
                     v != slot.HourlyRateValues[at])
                slot.HourlyRateValues[at] = v;
            if (slot.HourlyRateCurrencies[at] == 0)
                slot.HourlyRateCurrencies[at] = masterLine;
            // A kind that cannot be converted keeps its rate in base and is named in the summary.
            c.steps.Run(s, T("taux horaire de la ligne %1").arg(k), [&] {
                // If this raises, the step around it catches the error, the stored rate stays as
                // it was and the loop goes on with the next kind.
                const double inBase = HourlyRateInBase(slot, k);
                // Compared at four decimals, so that a tiny difference doesn't mark the tasks for
                // recalculation: 25.00001 and 25.00002 both round to 25 and count as equal. The
                // new value is stored unrounded, and only when it differs.
                if (Wendrix::RoundValue(inBase, 4) != Wendrix::RoundValue(slot.HourlyRatesInBase[at], 4)) {
                    slot.HourlyRatesInBase[at] = inBase;
                    ratesChanged = true;
                }
            });
            // A line outside 1 to 99 shows an empty code instead of reading past the table.
            const int16_t line = slot.HourlyRateCurrencies[at];
            book.SetTextSRC(s, r, map::LabourCurrencyCol,
                            line >= 1 && line <= kKinds ? slot.CurrencyCodes[size_t(line)] : QString());
            // Written from the slot after the conversion, so a kind that failed shows its former
            // figure.
            book.SetNumberSRC(s, r, map::LabourInBaseCol, slot.HourlyRatesInBase[at]);
        }
    });
    // Hiding comes after the values are written: the columns past lastCol are filled like the
    // others and only kept out of sight.
    c.steps.Run(s, "colonnes masquées",
                [&] { book.Layout().SetColHidden(lastCol + 1, map::LabourLastHiddenCol, true, s); });
    // Tested outside the step that sets it, so rates changed before a failure cut the loop short
    // still mark the tasks.
    if (ratesChanged)
        c.steps.Run(s, "marque de recalcul des tâches", [&] { c.window.WriteRecalcInAllWPRRecords(); });
    c.steps.Run(s, "verrous", [&] {
        // Areas left the extent at lastCol. It is widened here, before LockAllFrom3, which stops
        // at the extent and would otherwise miss the last columns.
        l.Extent(map::LabourRows, map::LabourColumns);
        l.ZeroColumnsAfter(map::LabourColumns);
        if (c.window.WFKindIsLocked)
            l.LockAllFrom3();
        // The loop over the kinds starts at 1, so the label of kind zero, on the first entry row,
        // is written on its own.
        l.Text(map::FirstEntryRow, map::LabourLabelCol, map::LabourKindZero);
        l.Finish();
    });
}

void LayOutSupply(Context& c) {
    constexpr int s = map::SupplySheet;
    sheet::Workbook& book = c.book;
    Layout l(book, s);
    const int lastCol = c.window.PVMode != 0 ? map::SupplyColumns : map::SupplyColumnsMode0;
    c.steps.Run(s, "étendue et présentation", [&] {
        // The locks and rules cover all the supply columns even when the mode gives the sheet a
        // smaller extent.
        l.Areas(map::SupplyRows, lastCol, map::SupplyColumns, map::SupplyBlocks, map::LastEntryRow,
                map::EntriesTotalsRow, map::SupplyColumns);
        for (int row : map::SupplyTotalRows) {
            l.Paint(row, 2, row, 2, map::LightOrange);
            l.Paint(row, 3, row, 3, map::White);
        }
        // Only the names come from the slot on this sheet; no rate or amount is written.
        for (int k = 1; k <= kKinds; ++k)
            book.SetTextSRC(s, k + map::EntryRowOffset, map::SupplyLabelCol,
                            c.slot.SupplyKindNames[size_t(k)]);
        l.Widths(map::SupplyWidths);
        // Modes above 1 measure the height on the first seven columns only.
        l.Fit(map::EntriesTotalsRow, 1, c.window.PVMode <= 1 ? lastCol : 7);
        for (int row : map::SupplyTotalRows)
            l.Fit(row, 2, 2);
    });
    c.steps.Run(s, "verrous", [&] {
        l.Text(map::FirstEntryRow, map::SupplyLabelCol, map::SupplyKindZero);
        // Here the columns past lastCol are given no width, where the labour sheet hides them.
        l.ZeroColumnsAfter(lastCol);
        if (c.window.SPKindIsLocked)
            l.LockAllFrom3();
        l.Finish();
    });
}

void LayOutMakers(Context& c) {
    constexpr int s = map::MakerSheet;
    Layout l(c.book, s);
    c.steps.Run(s, "étendue et présentation", [&] {
        // The data rows run down to the unnamed row, with the totals row ruled apart. No option
        // locks this sheet as a whole, so its entry cells stay open.
        l.Areas(map::ListRows, map::MakerColumns, map::MakerColumns, map::MakerBlocks, map::UnnamedRow,
                map::ListTotalsRow, map::MakerColumns);
        l.Widths(map::MakerWidths);
        l.Fit(map::ListTotalsRow, 1, map::MakerColumns);
        l.ZeroColumnsAfter(map::MakerColumns);
        l.Finish();
    });
}

void LayOutList(Context& c, int s, int16_t optionBit) {
    sheet::Workbook& book = c.book;
    Layout l(book, s);
    // The family and user field sheets share this layout; each has its own bit in EnvirWord that
    // says whether its list is shown.
    const bool shown = (c.window.EnvirWord & optionBit) != 0;
    const int lastCol = shown ? map::ListColumnsShown : map::ListColumnsHidden;
    c.steps.Run(s, "étendue et présentation", [&] {
        l.Areas(map::ListRows, lastCol, map::ListColumnsShown, map::ListBlocks, map::UnnamedRow,
                map::ListTotalsRow, lastCol);
        l.Widths(map::ListWidths);
        book.Layout().SetRowHeight(map::ListTotalsRow, map::ListTotalsRow, map::ListTotalsHeight, s);
        if (shown) {
            l.ZeroColumnsAfter(lastCol);
        } else {
            // With the option off, the list rows are hidden and the columns squeezed. This must
            // follow Widths, which would otherwise set the normal widths again.
            book.Layout().SetRowHidden(map::FirstListRow, map::UnnamedRow, true, s);
            book.Layout().SetColWidth(map::ListNarrowColumns.col1, map::ListNarrowColumns.col2,
                                      map::ListNarrowColumns.width, s);
            book.Layout().SetColWidth(map::ListGoneColumns.col1, map::ListGoneColumns.col2,
                                      map::ListGoneColumns.width, s);
        }
        l.Finish();
    });
}

void LayOutCurrencies(Context& c) {
    constexpr int s = map::CurrencySheet;
    sheet::Workbook& book = c.book;
    Layout l(book, s);
    // The other sheets name this one as it is named now.
    const QString currencySheetName = book.NumSheets() >= map::CurrencySheet ? book.SheetName(s) : QString();
    c.steps.Run(s, "étendue et présentation", [&] {
        // Only the first four blocks are applied now. The last one waits until the rate columns
        // have been copied, as the copy would replace its look.
        l.Areas(map::CurrencyRows, map::CurrencyColumnsFirst, map::CurrencyColumns,
                std::span(map::CurrencyBlocks).first(4), map::LastEntryRow, map::EntriesTotalsRow,
                map::CurrencyColumns);
        const sheet::Fill red{1, book.Formats().MakeColor(map::Red), book.Formats().MakeColor(map::Red)};
        const sheet::Color white = book.Formats().MakeColor(map::White);
        // Comes after Areas so that no block's fill or entry flag overrides the red, locked line
        // of the main currency.
        book.Formats().FormatRange(s, Range{map::MasterCurrencyRow, 1, map::MasterCurrencyRow, 2},
                                   [&](CellFormat& f) {
                                       f.fill = red;
                                       f.font.color = white;
                                       f.font.bold = true;
                                       f.locked = true;
                                   });
        book.Formats().FormatRange(s, Range{map::MasterCurrencyRow, 1, map::EntriesTotalsRow, 2},
                                   [](CellFormat& f) {
                                       f.alignment.horizontal = 2;
                                       f.alignment.vertical = 2;
                                   });
        l.Fit(map::EntriesTotalsRow, 1, map::CurrencyColumns);
    });
    c.steps.Run(s, "colonnes des taux", [&] {
        // Runs on each rebuild, without the test made on the labour sheet. The rates it copies
        // don't matter: the step for the rates writes them again from the slot.
        book.Ranges().CopyCells(s, Range{1, map::CurrencyRateCol, map::CurrencyRows, map::CurrencyInverseCol},
                                book, s, Range{1, 3, map::CurrencyRows, 4});
        l.Widths(map::CurrencyWidths);
        l.Text(map::MasterCurrencyRow, 1, map::CurrencyReference);
        // The titles of the other sheets refer to this cell, so it has to hold the bare code,
        // without spaces around it.
        book.SetTextSRC(s, map::MasterCurrencyRow, map::CurrencyCodeCol, basic::Trim(c.window.MasterMoney));
        // Lock, format and the last block are applied after the copy, which would otherwise leave
        // the cells with the look of their source.
        l.Lock(map::FirstEntryRow, map::CurrencyRateCol, map::LastEntryRow, map::CurrencyInverseCol, true);
        l.Format(map::FirstEntryRow, map::CurrencyRateCol, map::LastEntryRow, map::CurrencyInverseCol,
                 map::RateFormat);
        l.Blocks(std::span(map::CurrencyBlocks).last(1));
        // The copy took in every row, so what it brought to the rate cells of the main currency
        // row and the totals row is emptied.
        for (int row : {map::MasterCurrencyRow, map::EntriesTotalsRow})
            book.Ranges().ClearCells(s, Range{row, map::CurrencyRateCol, row, map::CurrencyInverseCol},
                                     sheet::ClearKind::Contents);
    });
    c.steps.Run(s, "formules des titres", [&] {
        // The reference carries the sheet's name because it is used from other sheets; the
        // headings of this sheet use the plain B4.
        const QString currency =
            sheet::CellReference(map::MasterCurrencyRow, map::CurrencyCodeCol, false, currencySheetName);
        const QString local = QStringLiteral("B4");
        // With EUR in B4, this heading reads "Monnaie en EUR". The translated text stands between
        // double quotes inside the formula, so it must not contain one itself.
        book.SetFormulaSRC(s, 3, map::CurrencyRateCol,
                           QStringLiteral("\"%1\" & %2").arg(T("Monnaie en "), local));
        book.SetFormulaSRC(s, 3, map::CurrencyInverseCol,
                           QStringLiteral("%1 & \"%2\"").arg(local, T(" en monnaie")));
        book.SetFormulaSRC(s, 3, 4, QStringLiteral("\"%1\" & %2").arg(T("Montant total en "), local));
        const QString amounts = T("Tous les montants de cette feuille sont exprimés en ");
        // These titles are formulas, so they follow the code cell. The loop stops at the last
        // sheet the workbook has, as a shorter workbook may lack some.
        for (int other = map::LabourSheet; other <= map::UserFieldSheet && other <= book.NumSheets();
             ++other) {
            QString formula = QStringLiteral("\"%1\" & %2").arg(amounts, currency);
            if (other == map::LabourSheet)
                formula += QStringLiteral(" & \"%1\"").arg(T(" sauf mention spécifique"));
            book.SetFormulaSRC(other, 2, 1, formula);
        }
        if (book.NumSheets() >= map::LabourSheet)
            book.SetFormulaSRC(map::LabourSheet, 3, map::LabourInBaseCol,
                               QStringLiteral("\"%1\" & %2").arg(T("L'heure en "), currency));
    });
    c.steps.Run(s, "taux des monnaies", [&] {
        for (int k = 1; k <= kKinds; ++k) {
            const double rate = c.slot.CurrencyRates[size_t(k)];
            book.SetNumberSRC(s, k + map::EntryRowOffset, map::CurrencyRateCol, rate);
            // The inverse of 1.25 is 0.8; a rate of zero gives zero instead of a division by zero.
            book.SetNumberSRC(s, k + map::EntryRowOffset, map::CurrencyInverseCol, rate == 0 ? 0 : 1 / rate);
        }
    });
    c.steps.Run(s, "verrous", [&] {
        book.Layout().SetRowHeight(map::MasterCurrencyRow, map::MasterCurrencyRow, map::StandardRowHeight, s);
        book.Layout().SetRowHidden(map::MasterCurrencyRow, map::MasterCurrencyRow, false, s);
        // Widened from CurrencyColumnsFirst to the full set of columns before LockAllFrom3 reads
        // the extent.
        l.Extent(map::CurrencyRows, map::CurrencyColumns);
        l.ZeroColumnsAfter(map::CurrencyColumns);
        if (c.window.CurrencyIsLocked)
            l.LockAllFrom3();
        l.Finish();
    });
}

void LayOutCustomColumns(Context& c) {
    constexpr int s = map::CustomColumnSheet;
    Layout l(c.book, s);
    c.steps.Run(s, "étendue et présentation", [&] {
        // This sheet has no totals row: the heading row is passed in its place and is simply ruled
        // twice, and the data rows run to the last row.
        l.Areas(map::CustomColumnRows, map::CustomColumnColumns, map::CustomColumnColumns,
                map::CustomColumnBlocks, map::CustomColumnRows, map::HeadingRow, map::CustomColumnColumns);
        l.ZeroColumnsAfter(map::CustomColumnColumns);
        l.Finish();
    });
}

// What the rebuild changes of the window for its time, given back on every way out.
class WindowKept {
public:
    WindowKept(Poste& window, sheet::Workbook& book, const QString& statusText)
        : window_(window), book_(book), grid_(window.F1Book1(1)) {
        ui::SetBusyCursor(true);
        if (QLabel* panel = window.SSPanel5) {
            caption_ = panel->text();
            panelVisible_ = panel->isVisible();
            // Without a status text the panel is shown with the text it already has.
            if (!statusText.isEmpty())
                panel->setText(statusText);
            panel->setVisible(true);
            // The rebuild keeps the event loop busy, so the panel is painted at once; otherwise
            // the message might not appear until the work is over.
            panel->repaint();
        }
        ui::DoEvents();
        if (grid_) {
            gridVisible_ = grid_->isVisible();
            grid_->setVisible(false);
        }
        repaint_ = book.RepaintOn();
        book.SetRepaint(false);
        active_ = book.Sheet();
        // Each cell written would otherwise set off a recalculation; the destructor does a single
        // one at the end.
        book.Calc().SetAutoRecalc(false);
        book.SetShowTabs(false);
    }
    ~WindowKept() {
        // An exception that left a destructor would end the program, so a workbook failure is only
        // logged.
        try {
            // The sheet that was active is selected again only if its number still exists.
            if (active_ >= 1 && active_ <= book_.NumSheets())
                book_.SetSheet(active_);
            book_.SetRepaint(repaint_);
            // The tabs and the automatic recalculation aren't put back from a saved state: the
            // tabs stay off and the recalculation is turned on.
            book_.SetShowTabs(false);
            book_.Calc().SetAutoRecalc(true);
            book_.Calc().Recalc();
        } catch (const std::exception& e) {
            qCWarning(lcQuotewin) << "environment: the workbook was not given back as it was:" << e.what();
        }
        // Outside the try, so the grid, the panel and the cursor come back even when the workbook
        // calls failed.
        if (grid_)
            grid_->setVisible(gridVisible_);
        if (QLabel* panel = window_.SSPanel5) {
            panel->setVisible(panelVisible_);
            panel->setText(caption_);
        }
        ui::SetBusyCursor(false);
    }
    // A copy would give everything back a second time, and too early, so there can be only one.
    WindowKept(const WindowKept&) = delete;
    WindowKept& operator=(const WindowKept&) = delete;

private:
    Poste& window_;
    sheet::Workbook& book_;
    // Belongs to the window and may be null, as may the panel; both are tested before use.
    QWidget* grid_;
    QString caption_;
    bool panelVisible_ = false;
    bool gridVisible_ = false;
    bool repaint_ = true;
    int active_ = 1;
};

} // namespace

double HourlyRateInBase(const QuotationSlot& slot, int kind) {
    // The kind isn't checked here: the caller must pass a valid index, and those in this code pass
    // 1 to 99.
    const size_t at = size_t(kind);
    const double value = slot.HourlyRateValues[at];
    const double hours = slot.HourlyRateUnitsPerHour[at];
    const int16_t line = slot.HourlyRateCurrencies[at];
    // Tested before the shortcuts to zero, so a line beyond the table raises an error even for a
    // rate of 0.
    if (line > kKinds)
        basic::Raise(basic::err::SubscriptOutOfRange);
    // No hours would mean a division by zero, so the result is 0. A zero rate with a currency also
    // gives 0, without looking at the currency's rate.
    if (hours == 0 || (line >= 1 && value == 0))
        return 0;
    // A rate of 400 for a unit of 8 hours, in a currency at 1.25, gives 400 / 8 * 1.25 = 62.5 an
    // hour. With a line below 1 there is no conversion and the result is 50.
    const double inBase = line >= 1 ? value / hours * slot.CurrencyRates[size_t(line)] : value / hours;
    // Catches infinity and NaN, so that neither gets into the stored rates.
    if (!std::isfinite(inBase))
        basic::Raise(basic::err::Overflow);
    return inBase;
}

void BuildEnvironmentSheet(const QString& statusText) {
    // Without a window for the current quotation there is no workbook to lay out, and nothing is
    // done.
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        return;
    QuotationSlot& slot = Slot(CurrentQuotationSlot);
    sheet::Workbook& book = window->Environment().Book();
    // Declared outside the block below, because failures can still be noted after the window has
    // been given back.
    Steps steps(book);
    {
        // Lives until the end of this block, so the grid, cursor and recalculation are back before
        // the rates are stored and the message is shown.
        WindowKept kept(*window, book, statusText);
        Context c{*window, book, slot, steps};
        if (steps.SheetExists(map::LabourSheet))
            LayOutLabour(c);
        if (steps.SheetExists(map::SupplySheet))
            LayOutSupply(c);
        if (steps.SheetExists(map::MakerSheet))
            LayOutMakers(c);
        if (steps.SheetExists(map::FamilySheet))
            LayOutList(c, map::FamilySheet, map::FamilyOptionBit);
        if (steps.SheetExists(map::UserFieldSheet))
            LayOutList(c, map::UserFieldSheet, map::UserFieldOptionBit);
        // The labour conversion above reads the slot's currency table, not this sheet, so it
        // doesn't need this layout to come first.
        if (steps.SheetExists(map::CurrencySheet))
            LayOutCurrencies(c);
        if (steps.SheetExists(map::CustomColumnSheet))
            LayOutCustomColumns(c);
    }
    // The units' hours and the currency lines the layout gave, and the rates formulas gave, are
    // the table's too.
    window->Environment().CheckIfRatesChanged(-1);
    // Without a labour sheet its layout didn't run and nothing is stored. The count is tested
    // directly because SheetExists would note the missing sheet a second time.
    if (book.NumSheets() >= map::LabourSheet && !window->Environment().StoreHourlyRates())
        steps.Note(map::LabourSheet, T("les taux horaires n'ont pas pu être enregistrés dans le devis"));
    // Comes last so that the message also holds a failure to store the rates.
    steps.Report();
}

void ConvertHourlyRates() {
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        return;
    QuotationSlot& slot = Slot(CurrentQuotationSlot);
    bool failed = false;
    for (int k = 1; k <= kKinds; ++k) {
        try {
            // When the conversion raises, the assignment doesn't take place and the kind keeps its
            // former rate in base.
            slot.HourlyRatesInBase[size_t(k)] = HourlyRateInBase(slot, k);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "rates: labour kind" << k << "not converted:" << e.what();
            failed = true;
            // One message for each kind that fails, naming its line, where the rebuild gathers
            // them in one summary; the loop then goes on.
            ui::MsgBox(T("ATTENTION : Revoyez vos taux horaires car celui se trouvant en ligne ") +
                           QString::number(k) +
                           T(" l'un d'eux a généré une erreur avec les monnaies du devis !"),
                       ui::vbCritical, QString());
        }
    }
    // Flagged once after the loop, however many kinds failed.
    if (failed)
        window->StoreGlobalPVIsWrong(true);
    // Stored even after failures, so the kinds that did convert are kept; the others are stored
    // with their former figures.
    if (!window->Environment().StoreHourlyRates())
        ui::MsgBox(
            T("Les taux horaires dans la monnaie de référence n'ont pas pu être enregistrés dans le devis."),
            ui::vbCritical, QString());
}

} // namespace ForMainOnly
