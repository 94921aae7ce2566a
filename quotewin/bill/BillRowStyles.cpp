// The three row styles of the bill of quantities (sub-total rows, the grand total with its tax
// lines, task rows): loaded from their style cells Q1, R1 and S1 of the bill of quantities,
// applied to the rows, and written back into the style cells so that they travel with the
// workbook. A style cell counts only when its fill pattern is 5.
#include "quotewin/bill/BillRowStyles.h"

#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/shell/PosteState.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/shell/Poste.h"

#include <QPointer>
#include <cmath>

namespace {

using namespace BillCells;

// Columns of row 1: 17 is Q, 18 is R, 19 is S.
constexpr int kStyleSubTotal = 17, kStyleTotal = 18, kStyleTask = 19;
constexpr int kMarkPattern = 5;
// Colours carry red in the lowest byte, so 255 is pure red; the 0 used further down is black.
constexpr int32_t kRed = 255, kWhiteColour = 0xFFFFFF;

// Workbook sizes are in twentieths of a point. Halves go to the even number in the default
// rounding mode: 210 is 10.5 and gives 10, 230 is 11.5 and gives 12. ApplyFont multiplies by 20
// again, so a half point does not survive the way through a RowFont.
int Points(int size20) {
    return int(std::nearbyint(size20 / 20.0));
}

Poste::RowFont FontOf(const sheet::Workbook& book, int row, int col) {
    const sheet::Font f = book.Formats().FontSRC(EditionSheet, row, col);
    Poste::RowFont font;
    font.Name = f.name;
    font.Size = int16_t(Points(f.size20));
    font.Bold = f.bold;
    font.Italic = f.italic;
    font.Underline = f.underline;
    font.Strikeout = f.strikeout;
    // Resolved to a plain colour value, so that the window can keep the font apart from the
    // workbook's own colour form; ApplyFont turns it back with MakeColor.
    font.CrColor = book.Formats().Resolve(f.color);
    font.Outline = f.outline;
    font.Shadow = f.shadow;
    return font;
}

// Replaces the whole font, colour included, and leaves fill, alignment and the rest of the format
// alone. Whoever needs a cell's old font colour must read it before this runs.
void ApplyFont(const sheet::Workbook& book, sheet::CellFormat& f, const Poste::RowFont& font) {
    f.font.name = font.Name;
    f.font.size20 = int16_t(font.Size * 20);
    f.font.bold = font.Bold;
    f.font.italic = font.Italic;
    f.font.underline = font.Underline;
    f.font.strikeout = font.Strikeout;
    f.font.color = book.Formats().MakeColor(font.CrColor);
    f.font.outline = font.Outline;
    f.font.shadow = font.Shadow;
}

// The defaults of a style cell that is not valid.
Poste::RowFont TotalDefault() {
    return Poste::RowFont{};
}
// Differs from the default of the sub-totals and the total only in being set not bold.
Poste::RowFont TaskDefault() {
    Poste::RowFont font;
    font.Bold = false;
    return font;
}

// Sub-total rows are known by their text alone: after trimming, the designation must begin with
// these words in this exact case. " Sous total 2" counts, "SOUS TOTAL" does not.
bool IsSubTotal(const sheet::Workbook& book, int row) {
    return basic::Trim(book.TextSRC(EditionSheet, row, kDesignation)).startsWith(QLatin1String("Sous total"));
}

} // namespace

// Fills the window's styles and widths from the cells without touching a row;
// X_AssignFontsAndAlignment is what carries them to the bill. A workbook without the edition sheet
// leaves the present styles in force.
void BillRowStyles::LoadRowStyles() {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.NumSheets() < EditionSheet)
        return;
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    const auto valid = [&](int col) {
        try {
            // A cell whose pattern cannot be read counts as not valid, so its style falls back to
            // the defaults instead of ending the load.
            return book.Formats().PatternSRC(EditionSheet, 1, col).pattern == kMarkPattern;
        } catch (const basic::Error&) {
            return false;
        }
    };
    try {
        // A style comes whole from its cell or whole from the defaults, never as a mixture of the
        // two.
        if (valid(kStyleSubTotal)) {
            const sheet::Alignment a = book.Formats().FormatSRC(EditionSheet, 1, kStyleSubTotal).alignment;
            window_.STHAlign = a.horizontal;
            window_.STbWordWrap = a.wrap;
            window_.STVAlign = a.vertical;
            window_.STnOrientation = a.orientation;
            window_.STp = FontOf(book, 1, kStyleSubTotal);
        } else {
            window_.STHAlign = 4;
            window_.STbWordWrap = true;
            window_.STVAlign = 2;
            window_.STnOrientation = 0;
            window_.STp = TotalDefault();
        }
        if (valid(kStyleTotal)) {
            const sheet::Alignment a = book.Formats().FormatSRC(EditionSheet, 1, kStyleTotal).alignment;
            MTHAlign = a.horizontal;
            MTbWordWrap = a.wrap;
            MTVAlign = a.vertical;
            MTnOrientation = a.orientation;
            window_.MTp = FontOf(book, 1, kStyleTotal);
        } else {
            MTHAlign = 4;
            MTbWordWrap = true;
            MTVAlign = 2;
            MTnOrientation = 0;
            window_.MTp = TotalDefault();
        }
        // Task rows have a font style only; their alignment is not kept in S1.
        window_.NTp = valid(kStyleTask) ? FontOf(book, 1, kStyleTask) : TaskDefault();
    } catch (const basic::Error& e) {
        // The styles are read in order, so those before the failure are already taken and the
        // later ones keep the values they had. The widths below are still read.
        qCDebug(lcQuotewin) << "bill: the style cells are unreadable:" << e.what();
    }
    // A stored width is taken as it is: one below 1 takes its default at the end of the load.
    const auto stored = [&book](int row, int col) -> std::optional<int32_t> {
        // Rounds to the nearest whole number, halves away from zero: 180.5 becomes 181. A cell
        // without a number or one that fails gives nothing, and the width in force then stays.
        try {
            const std::optional<double> n = book.TryNumberSRC(EditionSheet, row, col);
            if (n)
                return int32_t(std::lround(*n));
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "bill: setting cell unreadable:" << row << col << e.what();
        }
        return std::nullopt;
    };
    try {
        // T1 holds the flag: any number but 0 switches it on. Unlike the widths, a missing or
        // unreadable cell does not keep the old value but resets it to false.
        const std::optional<double> manual = book.TryNumberSRC(EditionSheet, 1, 20);
        window_.Bill().SetRowManual = manual && *manual != 0;
    } catch (const basic::Error&) {
        window_.Bill().SetRowManual = false;
    }
    if (const auto w = stored(1, 21))
        window_.TaskViewTreeWidth = *w;
    if (const auto w = stored(1, 22))
        window_.BordereauTreeWidth = *w;
    // This width is stored in row 2, the other two in row 1.
    if (const auto w = stored(2, 23))
        window_.MinuteTreeWidth = *w;
    state_.RunningRecall = recall;
}

// Makes a cell of row 1 a valid style cell. With fromRow above 0 the formats of that cell are
// copied in first; with 0 the cell keeps the formats the caller has just given it. Without
// fontColour the font colour also stays as copied or set.
void BillRowStyles::MarkStyleCell(int col, int fromRow, int fromCol, int16_t size,
                                  std::optional<int32_t> fontColour) {
    sheet::Workbook& book = window_.Bill().Book();
    // The target range comes before the source range. The copy has to precede the fill below,
    // since it brings the source cell's fill with it and would wipe out the mark.
    if (fromRow > 0)
        book.Ranges().CopyCells(EditionSheet, sheet::Range{1, col, 1, col}, book, EditionSheet,
                                sheet::Range{fromRow, fromCol, fromRow, fromCol}, sheet::CopyKind::Formats);
    // The cell shows the point size after a blank, such as " 12". SetTheFontsMenu trims this text
    // and requires it to be a number.
    book.SetTextSRC(EditionSheet, 1, col, QLatin1Char(' ') + QString::number(size));
    Format(book, EditionSheet, 1, col, 1, col, [&](sheet::CellFormat& f) {
        // This pattern is what the validity tests look for; without it LoadRowStyles would take
        // the defaults at the next load.
        f.fill.pattern = kMarkPattern;
        f.fill.foreground = book.Formats().MakeColor(kRed);
        f.fill.background = book.Formats().MakeColor(kWhiteColour);
        if (fontColour)
            f.font.color = book.Formats().MakeColor(*fontColour);
    });
}

// Styles the rows from the window's values, then refreshes Q1 and R1 from the rows just styled, so
// the cells hold the style in force at the next load.
void BillRowStyles::ApplySubTotalAndTotalStyles(int last) {
    sheet::Workbook& book = window_.Bill().Book();
    const Poste& w = window_;
    const auto subTotal = [&](int row) {
        // The alignment goes to the designation cell alone, the font to the cells from the label
        // to the selling total.
        Format(book, EditionSheet, row, kDesignation, row, kDesignation, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = int8_t(w.STHAlign);
            f.alignment.wrap = w.STbWordWrap;
            f.alignment.vertical = int8_t(w.STVAlign);
            f.alignment.orientation = w.STnOrientation;
        });
        Format(book, EditionSheet, row, kLabel, row, kSellingTotal,
               [&](sheet::CellFormat& f) { ApplyFont(book, f, w.STp); });
    };
    // 0 stands for no sub-total found. Walking upwards, the first hit is the lowest row, and only
    // that one is kept as the source for Q1.
    int lowest = 0;
    for (int row = last; row >= kFirstRow; --row)
        if (IsSubTotal(book, row)) {
            subTotal(row);
            if (lowest == 0)
                lowest = row;
        }
    if (lowest > 0) {
        MarkStyleCell(kStyleSubTotal, lowest, kDesignation, w.STp.Size, std::nullopt);
    } else {
        // Without a sub-total row there is nothing to copy from, so Q1 is built from the window's
        // values; otherwise the style would be lost for a bill that gets its first sub-total
        // later.
        Format(book, EditionSheet, 1, kStyleSubTotal, 1, kStyleSubTotal, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = int8_t(w.STHAlign);
            f.alignment.wrap = w.STbWordWrap;
            f.alignment.vertical = int8_t(w.STVAlign);
            f.alignment.orientation = w.STnOrientation;
            ApplyFont(book, f, w.STp);
        });
        MarkStyleCell(kStyleSubTotal, 0, 0, w.STp.Size, std::nullopt);
    }
    // Row 1 holds the row number of the grand total. A number above the first bill row means there
    // is no total, and R1 then stays as it is.
    const int g = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    if (g < kFirstRow)
        return;
    // The total and the lines after it, last one included: with g at 40 and MaxiTotalLine at 3,
    // rows 40 to 43.
    Format(book, EditionSheet, g, kDesignation, g + window_.Bill().MaxiTotalLine, kDesignation,
           [&](sheet::CellFormat& f) {
               f.alignment.horizontal = int8_t(MTHAlign);
               f.alignment.wrap = MTbWordWrap;
               f.alignment.vertical = int8_t(MTVAlign);
               f.alignment.orientation = MTnOrientation;
           });
    Format(book, EditionSheet, g, kLabel, g + window_.Bill().MaxiTotalLine, kSellingTotal,
           [&](sheet::CellFormat& f) { ApplyFont(book, f, w.MTp); });
    MarkStyleCell(kStyleTotal, g, kDesignation, w.MTp.Size, std::nullopt);
}

// Gives the task rows their font while keeping the red of prices. With refreshTemplates it also
// restyles the label of rows without a key and rewrites S1, X1 and Y1 from the first task row;
// without it those cells stay untouched.
void BillRowStyles::ApplyTaskRowStyle(int last, bool refreshTemplates) {
    sheet::Workbook& book = window_.Bill().Book();
    const Poste::RowFont font = window_.NTp;
    const int g = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    // The total's block is left out: with g at 40 and 3 free lines, rows 40 to 44. Rows with a key
    // below it are styled as tasks again.
    const int skipTo = g + window_.FreeBottomLines + 1;
    const sheet::Color forced = book.Formats().MakeColor(window_.ForcedCellsColor);
    bool first = refreshTemplates;
    for (int row = kFirstRow; row <= last; ++row) {
        // The first test matters when there is no total: g may then be 0, and the first rows would
        // fall inside the block.
        if (g >= kFirstRow && row >= g && row <= skipTo)
            continue;
        if (basic::Trim(book.TextSRC(EditionSheet, row, kKey)).isEmpty()) {
            if (refreshTemplates)
                Format(book, EditionSheet, row, kLabel, row, kLabel,
                       [&](sheet::CellFormat& f) { ApplyFont(book, f, font); });
            continue;
        }
        if (IsSubTotal(book, row))
            continue;
        // Both colours are read before the fonts are applied, because ApplyFont puts the task
        // colour over them and the red could no longer be told.
        const int32_t unitColour =
            book.Formats().Resolve(book.Formats().FontSRC(EditionSheet, row, kUnitPrice).color);
        const int32_t totalColour =
            book.Formats().Resolve(book.Formats().FontSRC(EditionSheet, row, kTotal).color);
        Format(book, EditionSheet, row, kLabel, row, kLabel,
               [&](sheet::CellFormat& f) { ApplyFont(book, f, font); });
        Format(book, EditionSheet, row, kUnit, row, kSellingTotal,
               [&](sheet::CellFormat& f) { ApplyFont(book, f, font); });
        // A price cell with a solid fill in the forced colour becomes red and bold. A unit price
        // or total that was red without that fill stays red but takes the weight of the task font.
        // A coefficient without the forced fill simply takes the task font.
        for (const int col : {kUnitPrice, kTotal, kCoeff}) {
            Format(book, EditionSheet, row, col, row, col, [&](sheet::CellFormat& f) {
                // Both sides are resolved first, so the comparison is between final colours and
                // not between the ways they are stored.
                if (f.fill.pattern == 1 &&
                    book.Formats().Resolve(f.fill.foreground) == book.Formats().Resolve(forced)) {
                    f.font.color = book.Formats().MakeColor(kRed);
                    f.font.bold = true;
                } else if (col != kCoeff && (col == kUnitPrice ? unitColour : totalColour) == kRed) {
                    f.font.color = book.Formats().MakeColor(kRed);
                    f.font.bold = font.Bold;
                }
            });
        }
        // Done once, on the first row that is a real task, and after its fonts were applied, so
        // the templates carry the new style. A bill without tasks leaves them as they were.
        if (first) {
            first = false;
            MarkStyleCell(kStyleTask, row, kLabel, font.Size, 0);
            // X1 and Y1 become copies of an unforced unit price cell, X1 with red text and Y1 with
            // black.
            for (const auto& [col, colour] : {std::pair{24, kRed}, std::pair{25, 0}}) {
                book.Ranges().CopyCells(EditionSheet, sheet::Range{1, col, 1, col}, book, EditionSheet,
                                        sheet::Range{row, kUnitPrice, row, kUnitPrice},
                                        sheet::CopyKind::Formats);
                // The colour is copied under its own name because C++17 does not let a lambda
                // capture a structured binding directly.
                Format(book, EditionSheet, 1, col, 1, col, [&, colour = colour](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(window_.UnForcedCellsColor);
                    f.fill.background = book.Formats().MakeColor(window_.UnForcedCellsColor);
                    f.font.color = book.Formats().MakeColor(colour);
                });
            }
        }
    }
}

// Puts the window's styles on the whole bill, so these must be loaded or set beforehand. It leaves
// the edition sheet active; a caller that was on another sheet has to go back itself, as
// SetTheFontsMenu does.
void BillRowStyles::X_AssignFontsAndAlignment() {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.NumSheets() < EditionSheet)
        return;
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    // A stored last row above the first bill row, such as 0, still leaves one row to go through.
    const int last = std::max(kFirstRow, int(book.NumberSRC(EditionSheet, 1, kPosition)));
    try {
        ApplySubTotalAndTotalStyles(last);
        ApplyTaskRowStyle(last, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the row styles were not applied:" << e.what();
    }
    book.SetSheet(EditionSheet);
    state_.RunningRecall = recall;
}

// Takes the three style cells as they are, without the pattern test and the defaults of
// LoadRowStyles, so they must already hold real styles when this is called.
void BillRowStyles::X_GetAndAssignFontsAndAlignement() {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.NumSheets() < EditionSheet)
        return;
    const int savedSheet = book.Sheet();
    const std::vector<sheet::Range> selection = book.Selections().Selection(EditionSheet);
    // The grid is hidden while row after row is reformatted, and shown again at the end even after
    // a failure caught below. Without a control the styles are still applied.
    QWidget* control = window_.F1Book1(0);
    if (control)
        control->setVisible(false);
    state_.RunningRecall = true;
    try {
        const sheet::Alignment st = book.Formats().FormatSRC(EditionSheet, 1, kStyleSubTotal).alignment;
        window_.STp = FontOf(book, 1, kStyleSubTotal);
        window_.STHAlign = st.horizontal;
        window_.STbWordWrap = st.wrap;
        window_.STVAlign = st.vertical;
        window_.STnOrientation = st.orientation;
        const sheet::Alignment mt = book.Formats().FormatSRC(EditionSheet, 1, kStyleTotal).alignment;
        window_.MTp = FontOf(book, 1, kStyleTotal);
        MTHAlign = mt.horizontal;
        MTbWordWrap = mt.wrap;
        MTVAlign = mt.vertical;
        MTnOrientation = mt.orientation;
        Poste::RowFont task = FontOf(book, 1, kStyleTask);
        // The colour in S1 is dropped for black before the font is used, so the window, the cell
        // and the rows agree and red is left to the price cells that ApplyTaskRowStyle marks.
        task.CrColor = 0;
        window_.NTp = task;
        Format(book, EditionSheet, 1, kStyleTask, 1, kStyleTask,
               [&](sheet::CellFormat& f) { ApplyFont(book, f, task); });
        const int last = std::max(kFirstRow, int(book.NumberSRC(EditionSheet, 1, kPosition)));
        // The copied style cells stay as they came; only the rows take their styles.
        const auto subTotalRow = [&](int row) {
            Format(book, EditionSheet, row, kDesignation, row, kDesignation, [&](sheet::CellFormat& f) {
                f.alignment.horizontal = int8_t(window_.STHAlign);
                f.alignment.wrap = window_.STbWordWrap;
                f.alignment.vertical = int8_t(window_.STVAlign);
                f.alignment.orientation = window_.STnOrientation;
            });
            Format(book, EditionSheet, row, kLabel, row, kSellingTotal,
                   [&](sheet::CellFormat& f) { ApplyFont(book, f, window_.STp); });
        };
        // The direction does not matter here, as no style cell is refreshed from the lowest
        // sub-total.
        for (int row = kFirstRow; row <= last; ++row)
            if (IsSubTotal(book, row))
                subTotalRow(row);
        const int g = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
        if (g >= kFirstRow) {
            Format(book, EditionSheet, g, kDesignation, g + window_.Bill().MaxiTotalLine, kDesignation,
                   [&](sheet::CellFormat& f) {
                       f.alignment.horizontal = int8_t(MTHAlign);
                       f.alignment.wrap = MTbWordWrap;
                       f.alignment.vertical = int8_t(MTVAlign);
                       f.alignment.orientation = MTnOrientation;
                   });
            Format(book, EditionSheet, g, kLabel, g + window_.Bill().MaxiTotalLine, kSellingTotal,
                   [&](sheet::CellFormat& f) { ApplyFont(book, f, window_.MTp); });
        }
        // With false, X1, Y1 and the labels of rows without a key keep what they have, and S1
        // keeps the font written above.
        ApplyTaskRowStyle(last, false);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the styles taken over were not applied:" << e.what();
    }
    book.SetSheet(savedSheet);
    if (!selection.empty())
        LogFailureOf("bill: the selection", [&] { book.Selections().SetSelection(selection, EditionSheet); });
    if (control)
        control->setVisible(true);
    state_.RunningRecall = false;
}

// Lets the user edit a style cell in the font or alignment dialog, then loads the cells and
// applies them to the bill. Kind 1 is the sub-total, 2 the total and 0 the tasks; the tasks have
// no alignment style, so kind 0 with forAlignment opens nothing.
void BillRowStyles::SetTheFontsMenu(int kind, bool forAlignment) {
    state_.Journal(QStringLiteral("SetTheFontsMenu(%1,%2)").arg(kind).arg(forAlignment ? "true" : "false"));
    sheet::Workbook& book = window_.Bill().Book();
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(0));
    if (!grid || book.NumSheets() < EditionSheet)
        return;
    const int savedSheet = book.Sheet();
    const std::vector<sheet::Range> selection = book.Selections().Selection(EditionSheet);
    const int savedRow = book.Row(EditionSheet), savedCol = book.Col(EditionSheet);
    const EnvironGuards::PaintingOff painting(book);
    const RecallGuard recall(state_.RunningRecall);
    // Declared after the painting and recall guards and therefore destroyed before them: sheet,
    // selection and active cell go back while both are still in force. It also covers the return
    // without a dialog.
    struct Back {
        sheet::Workbook& book;
        int sheet, row, col;
        const std::vector<sheet::Range>& selection;
        ~Back() {
            LogFailureOf("bill: the selection after a row style", [&] {
                if (!selection.empty())
                    book.Selections().SetSelection(selection, EditionSheet);
                // The active cell follows the selection so that setting the selection cannot move
                // it afterwards; the floor of 1 keeps row and column within the sheet.
                book.SetActiveCell(std::max(row, 1), std::max(col, 1), EditionSheet);
                book.SetSheet(sheet);
            });
        }
    } back{book, savedSheet, savedRow, savedCol, selection};
    book.SetSheet(EditionSheet);

    const auto setAlignment = [&](int col, int h, bool wrap, int v, int orientation) {
        Format(book, EditionSheet, 1, col, 1, col, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = int8_t(h);
            f.alignment.wrap = wrap;
            f.alignment.vertical = int8_t(v);
            f.alignment.orientation = int16_t(orientation);
        });
    };
    const auto setFont = [&](int col, const Poste::RowFont& font) {
        Format(book, EditionSheet, 1, col, 1, col, [&](sheet::CellFormat& f) { ApplyFont(book, f, font); });
    };
    // A copy, made bold and black for S1. The window's own task font changes only when
    // LoadRowStyles reads the cell back.
    Poste::RowFont taskFont = window_.NTp;
    taskFont.Bold = true;
    taskFont.CrColor = 0;
    // A style cell the dialog opens on shows the style in force: one that is not valid, or whose
    // size is no number, is filled from the window's styles first.
    for (const int col : {kStyleSubTotal, kStyleTotal, kStyleTask}) {
        bool valid = false;
        LogFailureOf("bill: a style cell", [&] {
            double size = 0;
            // Both must hold: the mark pattern and a text that is a number once trimmed, as
            // MarkStyleCell writes it.
            valid = book.Formats().PatternSRC(EditionSheet, 1, col).pattern == kMarkPattern &&
                    basic::TryParseNumber(basic::Trim(book.TextSRC(EditionSheet, 1, col)), size);
        });
        if (valid)
            continue;
        if (col == kStyleSubTotal) {
            setAlignment(col, window_.STHAlign, window_.STbWordWrap, window_.STVAlign, window_.STnOrientation);
            setFont(col, window_.STp);
        } else if (col == kStyleTotal) {
            setAlignment(col, MTHAlign, MTbWordWrap, MTVAlign, MTnOrientation);
            setFont(col, window_.MTp);
        } else {
            setFont(col, taskFont);
        }
        const int16_t size = col == kStyleSubTotal ? window_.STp.Size : col == kStyleTotal ? window_.MTp.Size : taskFont.Size;
        // Comes after the font and alignment were set; the 0 for the source row keeps them and
        // adds only the size text and the mark.
        MarkStyleCell(col, 0, 0, size, std::nullopt);
    }
    int col = 0;
    if (kind == 1)
        col = kStyleSubTotal;
    else if (kind == 2)
        col = kStyleTotal;
    else if (kind == 0 && !forAlignment)
        col = kStyleTask;
    // No style belongs to this kind, so no dialog opens and the rows stay as they are. Style cells
    // filled above remain filled.
    if (!col)
        return;
    // S1 is rewritten even when it was valid, so the dialog opens on the window's task font and
    // not on an older one.
    if (col == kStyleTask)
        setFont(col, taskFont);
    // The dialogs get no cell as an argument, so the style cell has to be selected and active on
    // the active sheet before they open.
    book.Selections().SetSelection(1, col, 1, col, EditionSheet);
    book.SetActiveCell(1, col, EditionSheet);
    {
        // The inner block limits the lifted protection to the time of the dialog; it ends before
        // the styles are loaded and applied.
        EnvironGuards::ProtectionOff unprotected(book, true);
        if (forAlignment)
            grid->Dialogs().AlignmentDialog();
        else
            grid->Dialogs().FontDialog();
    }
    // The order matters: loading brings the dialog's result from the cell into the window, and
    // only then can it be put on the rows. Applied first, the old styles would be written over the
    // cell just edited.
    LoadRowStyles();
    // A colour picked for the task font is not kept; task text stays black.
    if (kind == 0)
        window_.NTp.CrColor = 0;
    X_AssignFontsAndAlignment();
}
