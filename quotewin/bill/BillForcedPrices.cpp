// Forced prices in the bill: the rule of the price and coefficient columns (a value forces, a
// blank releases), the look of forced and released cells on both sheets, the removal of every
// forced price, the forced-price tool and the hint of the unforced value under a forced cell.
#include "quotewin/bill/BillForcedPrices.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillLooks.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace {

namespace cells = BillCells;
// In twips, like the rest of the hint's geometry; the conversion to pixels comes last.
constexpr int kTipWidth = 1700;
constexpr int32_t kRed = 255;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

using BillLooks::RowFontLook;
using BillLooks::SheetFontLook;

void SolidFill(sheet::Workbook& book, sheet::CellFormat& f, int32_t colour) {
    // Foreground and background get the same colour, so the cell shows it evenly whichever of the
    // two a pattern draws with.
    f.fill.pattern = 1;
    f.fill.foreground = book.Formats().MakeColor(colour);
    f.fill.background = book.Formats().MakeColor(colour);
}
void NoFill(sheet::Workbook& book, sheet::CellFormat& f) {
    f.fill.pattern = 0;
    f.fill.foreground = book.Formats().MakeColor(0xFFFFFF);
    f.fill.background = book.Formats().MakeColor(0xFFFFFF);
}

} // namespace

// Copies the look of one price cell to the same column on the other sheet. The two sheets number
// their rows separately, hence the two row arguments.
void BillForcedPrices::MirrorPriceCell(int fromSheet, int fromRow, int toRow, int col) {
    sheet::Workbook& book = window_.Bill().Book();
    const int toSheet = fromSheet == cells::TaskSheet ? cells::EditionSheet : cells::TaskSheet;
    // A task with no row on the other sheet has no twin to update.
    if (toRow < cells::kFirstRow || toRow > sheet::kMaxRows)
        return;
    // The twin keeps its content (the presentation cell its reference to the task sheet), and
    // takes the look.
    const bool formula = book.HasFormulaSRC(toSheet, toRow, col);
    // Read before the copy and written back after it, so the twin's reference survives whatever
    // the copy does to the cell.
    const QString kept = formula ? book.FormulaSRC(toSheet, toRow, col) : QString();
    const sheet::Range from{fromRow, col, fromRow, col};
    const sheet::Range to{toRow, col, toRow, col};
    book.Ranges().CopyCells(toSheet, to, book, fromSheet, from, sheet::CopyKind::Formats);
    if (formula)
        book.SetFormulaSRC(toSheet, toRow, col, kept);
}

// Applies an entry in the price or coefficient column to the task record and queues the sheet
// work. The record's fields are set at once, without Edit or Update here, so the caller must have
// it open for editing and store it. Cell writes and looks go into the after list, to be run in
// order once the entry is accepted. The text argument is both the entry and the result: it comes
// back as what the active cell should hold.
bool BillForcedPrices::ForcedPriceRule(db::Recordset& task, QString& text, int taskRow, int presentationRow,
                                       bool onTaskSheet, std::vector<std::function<void()>>& after) {
    sheet::Workbook& book = window_.Bill().Book();
    const int c = book.Col();
    const Poste::RowFont font = window_.NTp;
    const int32_t forcedFill = window_.ForcedCellsColor;
    const int32_t unforcedFill = window_.UnForcedCellsColor;
    // Taken now because the entry will replace the cell's reference; it is handed back through
    // text at the end.
    const QString formula =
        onTaskSheet ? QString() : book.FormulaSRC(cells::EditionSheet, presentationRow, c);
    const int activeRow = onTaskSheet ? taskRow : presentationRow;
    const int activeSheet = onTaskSheet ? cells::TaskSheet : cells::EditionSheet;
    const int twinRow = onTaskSheet ? presentationRow : taskRow;
    const auto look = [&](int sheetNumber, int row, const std::function<void(sheet::CellFormat&)>& change) {
        cells::Format(book, sheetNumber, row, c, row, c, change);
    };
    // The look of the active cell in two steps with the twin mirrored between them: the twin
    // takes the first look, the active cell ends with the second.
    const auto twoLooks = [&, activeRow, activeSheet,
                           twinRow](std::function<void(sheet::CellFormat&)> first,
                                    std::function<void(sheet::CellFormat&)> second) {
        // The step runs after this method has ended, so everything except the workbook is captured
        // by copy. Capturing the locals by reference would leave it reading dead variables.
        after.push_back([=, this, &book] {
            cells::Format(book, activeSheet, activeRow, c, activeRow, c, first);
            MirrorPriceCell(activeSheet, activeRow, twinRow, c);
            cells::Format(book, activeSheet, activeRow, c, activeRow, c, second);
        });
    };
    (void)look;
    // The column alone chooses the field: any column other than unit price and total counts as the
    // coefficient.
    const QString field = c == cells::kUnitPrice ? L("WPRForcedPricePerUnit")
                          : c == cells::kTotal   ? L("WPRForcedTotalPrice")
                                                 : L("WPRForcedCoeff");
    QString entry;
    if (!basic::Trim(text).isEmpty()) {
        double number = 0;
        basic::TryParseNumber(basic::Trim(text), number);
        // The row look belongs to the presentation sheet and the sheet look to the task sheet. The
        // first step therefore always carries the look meant for the twin, and the second the one
        // meant for the active cell.
        const auto rowLook = [&book, font](sheet::CellFormat& f) { RowFontLook(book, f, font, true, kRed); };
        const auto sheetLook = [&book](sheet::CellFormat& f) { SheetFontLook(book, f, true, kRed); };
        const auto fill = [&book, forcedFill](sheet::CellFormat& f) { SolidFill(book, f, forcedFill); };
        if (onTaskSheet)
            twoLooks(
                [=](sheet::CellFormat& f) {
                    rowLook(f);
                    fill(f);
                },
                sheetLook);
        else
            twoLooks(
                [=](sheet::CellFormat& f) {
                    sheetLook(f);
                    fill(f);
                },
                rowLook);
        task.Fields(L("WPRForcedMode")) = true;
        task.Fields(field) = number;
        // On the task sheet the typed text goes back as it is. From the presentation sheet the
        // number is written with 15 significant digits, as it is parsed again below for the task
        // sheet's cell.
        entry = onTaskSheet ? text : QString::number(number, 'g', 15);
        after.push_back(
            [&book, taskRow] { book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kForced, -1); });
    } else if (c != cells::kCoeff) {
        // A blank in a price column releases the price. The text stays red when the row's build-up
        // mark is -1, so a cell can be red without its price being forced here.
        const bool red = book.NumberSRC(cells::TaskSheet, taskRow, cells::kFromBuildUp) == -1;
        const int32_t colour = red ? kRed : 0;
        const auto rowLook = [&book, font, colour](sheet::CellFormat& f) {
            RowFontLook(book, f, font, font.Bold, colour);
        };
        const auto sheetLook = [&book, colour](sheet::CellFormat& f) {
            SheetFontLook(book, f, false, colour);
        };
        const auto fill = [&book, unforcedFill](sheet::CellFormat& f) { SolidFill(book, f, unforcedFill); };
        // Unlike a forced price, both steps set the fill, so each sheet ends with the unforced
        // colour.
        if (onTaskSheet)
            twoLooks(
                [=](sheet::CellFormat& f) {
                    rowLook(f);
                    fill(f);
                },
                [=](sheet::CellFormat& f) {
                    sheetLook(f);
                    fill(f);
                });
        else
            twoLooks(
                [=](sheet::CellFormat& f) {
                    sheetLook(f);
                    fill(f);
                },
                [=](sheet::CellFormat& f) {
                    rowLook(f);
                    fill(f);
                });
        // The released cell shows the cost from the build-up with six decimals; a missing cost
        // gives 0.000000.
        const QVariant cost = task.Fields(L("WPRPRDataFromMinute")).Value();
        entry = basic::Format(cost.isNull() ? 0.0 : cost.toDouble(), QStringLiteral("0.000000"));
        // Unit price and total are released together, whichever of the two was blanked, since one
        // left behind would still force the other.
        task.Fields(L("WPRForcedPricePerUnit")) = QVariant();
        task.Fields(L("WPRForcedTotalPrice")) = QVariant();
        // A forced coefficient still holds the task in forced mode, so the flag and the sheet's
        // mark are dropped only when that is empty too.
        if (task.Fields(L("WPRForcedCoeff")).IsNull()) {
            task.Fields(L("WPRForcedMode")) = false;
            after.push_back(
                [&book, taskRow] { book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kForced, 0); });
        }
    } else {
        const auto rowLook = [&book, font](sheet::CellFormat& f) {
            RowFontLook(book, f, font, font.Bold, 0);
            NoFill(book, f);
        };
        const auto sheetLook = [&book](sheet::CellFormat& f) {
            SheetFontLook(book, f, false, 0);
            NoFill(book, f);
        };
        if (onTaskSheet)
            twoLooks(rowLook, sheetLook);
        else
            twoLooks(sheetLook, rowLook);
        // The released cell goes back to the task's own coefficient, read from a different field
        // than the forced one being cleared.
        const QVariant coeff = task.Fields(L("WPRCoeff")).Value();
        entry = basic::Format(coeff.isNull() ? 0.0 : coeff.toDouble(), QStringLiteral("0.000000"));
        task.Fields(L("WPRForcedCoeff")) = QVariant();
        // Only the price that fits the task's way of pricing keeps it forced. A task priced by
        // total with an empty forced total leaves forced mode, even if a forced unit price is
        // still stored.
        const bool byTotal = task.Fields(L("WPRByTotal")).Value().toBool();
        if ((byTotal && task.Fields(L("WPRForcedTotalPrice")).IsNull()) ||
            (!byTotal && task.Fields(L("WPRForcedPricePerUnit")).IsNull())) {
            task.Fields(L("WPRForcedMode")) = false;
            after.push_back(
                [&book, taskRow] { book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kForced, 0); });
        }
    }
    if (onTaskSheet) {
        text = entry;
    } else {
        // The task sheet's cell takes the value; the presentation cell keeps its reference.
        double value = 0;
        basic::TryParseNumber(entry, value);
        // Queued like the looks, so the value reaches the task sheet first and the presentation
        // cell shows it through its reference.
        after.push_back(
            [&book, taskRow, c, value] { book.SetNumberSRC(cells::TaskSheet, taskRow, c, value); });
        text = QLatin1Char('=') + formula;
    }
    // Last in the list: the information is read again only once the cells and marks above are
    // written.
    after.push_back([this] { window_.Tree().ReadInformation(false); });
    return true;
}

void BillForcedPrices::RemoveAllForcedPrices(int16_t& index) {
    // 0 removes the forced prices of the bill, 1 those of the build-ups; other values do nothing,
    // not even ask.
    if (index != 0 && index != 1)
        return;
    const QString question =
        index == 0 ? T("Tous les prix forcés présents dans le bordereau vont être supprimés. Le devis sera "
                       "automatiquement réindexé !")
                   : T("Tous les prix forcés présents dans les minutes vont être supprimés.");
    if (ui::MsgBox(question + QStringLiteral("\r\r") + T("Confirmez-vous ?"),
                   ui::vbYesNo + ui::vbQuestion + ui::vbDefaultButton2, QString()) != ui::vbYes)
        return;
    ui::SetBusyCursor(true);
    // The destructor puts the pointer back on every way out, including the early returns below.
    // The error message therefore still shows under the busy pointer.
    struct Pointer {
        ~Pointer() { ui::SetBusyCursor(false); }
    } pointer;
    try {
        // The changes count only from Commit onward. An error before it goes to the catch, which
        // returns before the quotation is marked modified.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        if (index == 0) {
            // Only the flags: the next recalculation gives every unforced task its own values in
            // the forced fields.
            state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = ?"), {false});
        } else {
            state_.MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET SupplyKind = ? WHERE LineNumber = ?"), {0, 0});
            state_.MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = ?"), {0});
        }
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the forced prices were not removed:" << e.what();
        ui::MsgBox(T("Impossible de supprimer les prix forcés : rien n'a été modifié.") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
        return;
    }
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    // The updates went straight to the database, so the open recordset still holds the old flags
    // until it is queried again.
    if (state_.WPRCloneRecordset)
        LogFailureOf("bill: the task recordset after the removal",
                     [&] { state_.WPRCloneRecordset->Requery(); });
    // Forced prices in the build-ups feed every task's cost, so everything is marked for
    // recalculation; the order of the tasks is untouched and no reindexing is needed.
    if (index == 1) {
        ForMainOnly::MarkAllForRecalc();
        ForMainOnly::SetGlobalPVIsWrong(-1);
        window_.SharedFlagForcedMinute = false;
        LogFailureOf("bill: the task shown again", [&] { window_.Tree().ReadInformation(false); });
        return;
    }
    ForMainOnly::SetGlobalPVIsWrong(-1);
    LogFailureOf("bill: the task shown again", [&] { window_.Tree().ReadInformation(false); });
    // The tree is reloaded before the reindexing, and a failure in either refresh is only logged,
    // so the reindexing announced in the question still takes place.
    LogFailureOf("bill: the tree reloaded", [&] { window_.Tree().ReloadingTree(); });
    window_.ReindexCurrentFile(true);
}

void BillForcedPrices::MnuSubEditItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuSubEditItem_Click(%1)").arg(index));
    // RemoveAllForcedPrices takes a 16-bit reference, which the menu's int cannot bind to.
    int16_t where = int16_t(index);
    RemoveAllForcedPrices(where);
}

void BillForcedPrices::Timer3_Timer() {
    // The timer fires once per start; otherwise the hint would come back at every interval.
    window_.Timer3->SetEnabled(false);
    ui::TextBox* tip = window_.Text2;
    const sheet::Workbook& book = window_.Bill().Book();
    const int r = book.Row();
    const int c = book.Col();
    if (r < cells::kFirstRow || r > book.LastDataRow()) {
        tip->setVisible(false);
        return;
    }
    // Leaves the hint as it is: only the task sheet carries the forced mark and the columns tested
    // below.
    if (book.Sheet() != cells::TaskSheet)
        return;
    bool forced = false;
    try {
        // Three conditions: the row is marked forced, the column is 5, 6 or 7, and the row has a
        // position, which leaves out rows that are not tasks. A failed read leaves forced false,
        // and the hint is hidden.
        forced = book.NumberSRC(cells::TaskSheet, r, cells::kForced) != 0 && Within(c, 5, 7) &&
                 !basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::kPosition)).isEmpty();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the forced mark was not read:" << e.what();
    }
    if (!forced || book.ActiveCellText().isEmpty()) {
        tip->setVisible(false);
        return;
    }
    // Centred under the cell, or over it when the window has no room below.
    const QWidget* grid = window_.F1Book1(0);
    const auto* control = qobject_cast<const ui::SheetControl*>(grid);
    const QRect cell = control ? control->View().CellRectangle(r, c) : QRect();
    const QPoint corner = ui::ToTwips(grid->pos());
    // Half the difference in width goes to each side: over a cell 900 twips wide, the 1700 wide
    // hint starts 400 twips left of it.
    const int left = corner.x() + cell.left() - (kTipWidth - cell.width()) / 2;
    const int height = ui::ToTwips(tip->height());
    // The hint overlaps the cell by 50 twips. It stays below only if its lower edge is more than
    // 300 twips above the window's height: in a window 6000 high, top + height must be under 5700.
    int top = corner.y() + cell.bottom() - 50;
    if (!(ui::ToTwips(window_.height()) - 300 > top + height))
        top = corner.y() + cell.top() + 50 - height;
    tip->setGeometry(ui::ToPixels(QRect(left, top, kTipWidth, height)));

    struct Hint {
        const char* label;
        const char* field;
        const char* format;
    };
    static constexpr Hint kHints[] = {{"PU non forcé", "WPRPricePerUnit", "0.00"},
                                      {"PT non forcé", "WPRtotalPrice", "0.00"},
                                      {"K non forcé", "WPRCoeff", "0.000000"}};
    // The index is in range because forced requires a column from 5 to 7: 5 gives the unit price,
    // 6 the total, 7 the coefficient. The order of kHints must follow the columns.
    const Hint& hint = kHints[c - 5];
    const QString key = basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::kKey));
    const int level = Wendrix::GetIndexLevel(key);
    QString value = QStringLiteral("#N/A");
    // The amount is not known when the total for the task's level reads #N/A, nor, for the
    // coefficient, while the selling prices are marked wrong.
    const bool unknown = basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::LevelTotalColumn(level))) ==
                             QLatin1String("#N/A") ||
                         (c == 7 && window_.GlobalPVIsWrong);
    if (!unknown) {
        // The text is replaced only once the field has been read, so a task that cannot be found
        // leaves #N/A in the hint.
        LogFailureOf("bill: the unforced amount", [&] {
            window_.Bill().WithTask(key, [&](db::Recordset& task) {
                const QVariant v = task.Fields(L(hint.field)).Value();
                value = basic::Format(v.isNull() ? 0.0 : v.toDouble(), QString::fromLatin1(hint.format));
            });
        });
    }
    tip->SetText(T(hint.label) + QStringLiteral("\r\n") + value);
    tip->setVisible(true);
    // Switching it off and on restarts the full delay, so a hint that has just moved to another
    // cell is not hidden by the previous one's countdown.
    window_.Timer4->SetEnabled(false);
    window_.Timer4->SetEnabled(true);
}

void BillForcedPrices::Timer4_Timer() {
    window_.Timer4->SetEnabled(false);
    window_.Text2->setVisible(false);
}
