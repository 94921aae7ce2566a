// The pricing of a leaf by unit or by total, and the bill's three mode tools: the input cell, its
// look, its lock and a forced cost move from one price column to the other.
#include "quotewin/bill/BillCellCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillLooks.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace {

namespace cells = BillCells;
constexpr int32_t kBlack = 0;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// Serves the field names of the task record, while T serves the messages shown to the user.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The look an input cell hands over: everything but the lock, which the caller sets.
sheet::CellFormat Unfilled(sheet::CellFormat f) {
    // The format comes in by value, so the caller's own copy keeps its fill.
    f.fill.pattern = 0;
    return f;
}

} // namespace

// Tools 0 and 1 choose pricing by total and by unit, 4 and 5 turn the task option on and off, 2
// explains how to force a price, and 3 releases the forced values of the current task. Other
// numbers do nothing.
void BillCellCommands::ModeSelected(int16_t n) {
    sheet::Workbook& book = window_.Bill().Book();
    switch (n) {
    case 0:
    case 1:
        ToggleUnitTotal(n == 0);
        return;
    case 4:
    case 5:
        ToggleTaskOption(n == 4);
        return;
    default:
        break;
    }
    if (n == 2) {
        // This bit of EnvirWord decides between the message that forbids forcing here and the one
        // that explains it.
        if (window_.EnvirWord & 0x800)
            ui::MsgBox(
                T("En mode 'Application directe de coefficients', il n'est pas possible de forcer des prix "
                  "à ce niveau. Forcez vos prix dans les minutes !"),
                ui::vbCritical, QString());
        else
            ui::MsgBox(
                T("Pour forcer un prix, saisisez simplement une valeur dans la case du PR et/ou dans la "
                  "case du coefficient !"),
                ui::vbExclamation, QString());
        // The tool goes back up without running its command again.
        if (ui::ToolRegistry* tools = Poste::MainTools()) {
            ToolEventsEnabled = false;
            LogFailureOf("bill: the forced-price tool",
                         [&] { tools->SetState(QStringLiteral("ID_Force"), 0); });
            ToolEventsEnabled = true;
        }
        return;
    }
    if (n != 3)
        return;
    // The current task's forced cost, then its coefficient, released as the Delete key and an
    // empty entry release them.
    const QString key = window_.Bill().TaskKeyOfRow(book.Row());
    // Stays false, meaning priced by unit, unless the record says otherwise.
    bool byTotal = false;
    LogFailureOf("bill: the task's pricing", [&] {
        window_.Bill().WithTask(
            key, [&](db::Recordset& task) { byTotal = task.Fields(L("WPRByTotal")).Value().toBool(); });
    });
    const int savedCol = book.Col();
    // A task priced by total visits columns 6 and 7, one priced by unit columns 5 and 7. The
    // active cell is moved to each because StoreBordereauEntry is given no cell.
    for (const int col : {byTotal ? cells::kTotal : cells::kUnitPrice, cells::kCoeff}) {
        book.SetActiveCell(book.Row(), col);
        QString empty;
        int16_t cancel = 0;
        window_.Bill().StoreBordereauEntry(empty, cancel);
        // The cell is emptied after the entry has gone through; a cancelled entry leaves its
        // content in place, and the loop still goes on to the next column.
        if (cancel == 0) {
            // The flag is raised for the cell write alone and then set back to its former value,
            // so a recall already running stays marked as running.
            const bool recall = state_.RunningRecall;
            state_.RunningRecall = true;
            book.SetActiveCellEntry(empty);
            state_.RunningRecall = recall;
        }
    }
    book.SetActiveCell(book.Row(), savedCol);
}

// Finds the task behind the active row of either sheet, refuses tasks that have children in the
// tree, and leaves the change itself to SwitchPricingMode. If the build-up sheet is on display, it
// is then loaded again at the same position.
void BillCellCommands::ToggleUnitTotal(bool total) {
    state_.Journal(QStringLiteral("ToggleUnitTotal(%1)").arg(total ? -1 : 0));
    sheet::Workbook& book = window_.Bill().Book();
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
    PosteTree& tree = window_.Tree();
    tree.ReadInformation(false);
    const bool presentation = book.Sheet() == cells::EditionSheet;
    int row = book.Row();
    if (presentation) {
        RecallGuard recall(state_.RunningRecall);
        // On the presentation sheet the active cell may stand below the row that carries the key.
        // With the key on row 10 and the cell on row 12, the walk goes 12, 11, 10; it stops at row
        // 3 at the latest.
        while (row > cells::kFirstRow && !BillZones::KeyRow(book, row))
            --row;
        book.SetActiveCell(row, book.Col());
    }
    const QString key = window_.Bill().TaskKeyOfRow(row);
    // The link between the sheets sits in different columns: column 12 of a presentation row holds
    // the task row, while column 13 of a task row holds the presentation row.
    const int t = presentation ? int(book.NumberSRC(cells::EditionSheet, row, cells::kLastRow)) : row;
    // Key and row must both be valid before the task sheet is read at t; otherwise the position is
    // -1 and the user hears a beep.
    const bool known = key.size() == 16 && t >= cells::kFirstRow && t <= sheet::kMaxRows;
    const int position = known ? int(book.NumberSRC(cells::TaskSheet, t, cells::kPosition)) : -1;
    const QString node = PosteTree::NodeKey(position);
    if (!known) {
        ui::Beep();
    } else if (tree.CatalogTree->Exists(node) && tree.CatalogTree->Children(node) > 0) {
        ui::MsgBox(T("Un total ou sous total ne peut passer en mode total !"), ui::vbExclamation, QString());
        // The tool goes back up without running its command again.
        if (ui::ToolRegistry* tools = Poste::MainTools()) {
            ToolEventsEnabled = false;
            LogFailureOf("bill: the unit/total tool",
                         [&] { tools->SetState(QStringLiteral("ID_Total_Unite"), 0); });
            ToolEventsEnabled = true;
        }
    } else {
        SwitchPricingMode(key, t, total);
        ForMainOnly::SetGlobalPVIsWrong(-1);
    }
    // The build-up sheet shows the task's pricing: laid again where it stood.
    if (window_.TheWhereAmIStringValue == QLatin1String("M") && state_.BuildUpBook) {
        const sheet::Workbook& minutes = *state_.BuildUpBook;
        // The view is copied before the reload, so the active cell, selection and top row passed
        // to ReloadMinuteGrid are those from before it.
        const sheet::SheetView view = minutes.Display().View();
        // With no selection the active cell stands in as a one-cell range, so there are always
        // bounds to pass on.
        const sheet::Range selection = view.selection.empty()
                                           ? sheet::Range::Cell(view.activeRow, view.activeCol)
                                           : view.selection.front();
        LogFailureOf("bill: the build-up sheet after a change of pricing mode", [&] {
            PosteBuildUp& buildUp = window_.BuildUp();
            buildUp.Cursor().AdjustMinuteSelection();
            ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, selection.IsWholeRows(),
                                          selection.row1, selection.row2, QString(), view.topRow);
            buildUp.Cursor().OpenTaskOfCurrentLine();
        });
    }
    // Released here rather than at the end of the scope, so that the windows are unlocked before
    // the focus is handed back.
    lock.Release();
    window_.GiveFocusTOActiveControl();
}

// Exchanges the roles of the unit price and total cells of one task: the record first, then the
// task sheet, then the looks on the presentation sheet. Here t is the task-sheet row and total the
// wanted mode.
void BillCellCommands::SwitchPricingMode(const QString& key, int t, bool total) {
    sheet::Workbook& book = window_.Bill().Book();
    bool byTotal = false;
    window_.Bill().WithTask(
        key, [&](db::Recordset& task) { byTotal = task.Fields(L("WPRByTotal")).Value().toBool(); });
    // Without this exit, asking for the current mode again would copy the computed cell over the
    // input cell.
    if (byTotal == total)
        return;
    // Switching to total takes the input from column 5 (E) to column 6 (F); switching to unit
    // takes it back.
    const int oldCol = total ? cells::kUnitPrice : cells::kTotal;
    const int newCol = total ? cells::kTotal : cells::kUnitPrice;
    const int e = int(book.NumberSRC(cells::TaskSheet, t, cells::kHeadingRow));
    // A task without a valid presentation row is still switched; its task-sheet cells alone
    // change.
    const bool twins = e >= cells::kFirstRow && e <= sheet::kMaxRows;

    // Everything the cells become is worked out before anything is written, and the record is
    // written first: a refused write leaves the bill as it was.
    const sheet::CellFormat taskOld = book.Formats().FormatSRC(cells::TaskSheet, t, oldCol);
    // Without a presentation cell the task cell's own format stands in, because the bold and
    // colour of the new input cell are taken from this one.
    const sheet::CellFormat shownOld =
        twins ? book.Formats().FormatSRC(cells::EditionSheet, e, oldCol) : taskOld;
    // An input typed as a formula moves as a formula, not as its result, so it goes on calculating
    // in the new column.
    const bool inputIsFormula = book.HasFormulaSRC(cells::TaskSheet, t, oldCol);
    const QString inputFormula = inputIsFormula ? book.FormulaSRC(cells::TaskSheet, t, oldCol) : QString();
    const double input = inputIsFormula ? 0 : book.NumberSRC(cells::TaskSheet, t, oldCol);
    const QString r = QString::number(t);
    // The unit price of a total without a quantity is nothing, as the filling writes it.
    const QString computed =
        total ? QStringLiteral("IF(D%1=0,F%1*0,F%1/D%1)").arg(r) : QStringLiteral("E%1*D%1").arg(r);

    try {
        window_.Bill().WithTask(key, [&](db::Recordset& task) {
            task.Edit();
            task.Fields(L("WPRByTotal")).SetValue(total);
            const char* from = total ? "WPRForcedPricePerUnit" : "WPRForcedTotalPrice";
            const char* to = total ? "WPRForcedTotalPrice" : "WPRForcedPricePerUnit";
            // A forced price follows the input unconverted: a forced unit price of 12 becomes a
            // forced total of 12. The old field is set to null so that the price is not forced in
            // both modes; with nothing forced, neither field is touched.
            const QVariant forced = task.Fields(L(from)).Value();
            if (!forced.isNull()) {
                task.Fields(L(to)).SetValue(forced);
                task.Fields(L(from)).SetValue(QVariant());
            }
            task.Update();
        });
    } catch (const basic::Error& err) {
        qCWarning(lcQuotewin) << "bill: the pricing mode of" << key << "was not stored:" << err.what();
        // The edit opened on the record is cancelled, and the return below comes before the first
        // cell is written, so record and sheets both stay in the old mode.
        LogFailureOf("bill: the refused pricing mode",
                     [&] { window_.Bill().WithTask(key, [](db::Recordset& task) { task.CancelUpdate(); }); });
        ui::MsgBox(T("Le mode de calcul du poste n'a pas pu être changé :") + QStringLiteral("\r") +
                       err.Description(),
                   ui::vbCritical, QString());
        return;
    }

    const Poste::RowFont rowFont = window_.NTp;
    RecallGuard recall(state_.RunningRecall);
    // Held until the method returns, so the formulas are not recalculated between the writes, when
    // the two cells do not yet agree.
    const auto hold = book.Calc().DeferRecalc();
    // Task sheet: the new input cell takes the number and the look the old one had, in the sheet's
    // Arial 8; the old one becomes the locked formula, unfilled, in black.
    if (inputIsFormula)
        book.SetFormulaSRC(cells::TaskSheet, t, newCol, inputFormula);
    else
        book.SetNumberSRC(cells::TaskSheet, t, newCol, input);
    // The format comes from the old task cell, but bold and colour come from the old presentation
    // cell. The lock is lifted because this cell now takes the user's entry.
    book.Formats().FormatRange(cells::TaskSheet, sheet::Range::Cell(t, newCol), [&](sheet::CellFormat& f) {
        f = taskOld;
        f.locked = false;
        BillLooks::SheetFontLook(book, f, shownOld.font.bold, book.Formats().Resolve(shownOld.font.color));
    });
    // Written after the new input cell, whose own formula is gone by now. In the reverse order E
    // and F would refer to each other until the second write.
    book.SetFormulaSRC(cells::TaskSheet, t, oldCol, computed);
    book.Formats().FormatRange(cells::TaskSheet, sheet::Range::Cell(t, oldCol), [&](sheet::CellFormat& f) {
        f = Unfilled(taskOld);
        f.locked = true;
        BillLooks::SheetFontLook(book, f, false, kBlack);
    });
    // The sheet carries the mode as -1 or 0 beside the record's field, so both must change
    // together.
    book.SetNumberSRC(cells::TaskSheet, t, cells::kByTotal, total ? -1 : 0);
    // Presentation sheet: the twins keep their references to the task sheet and swap their looks.
    if (twins) {
        // Formats alone change here; writing a value into these cells would break their references
        // to the task sheet.
        book.Formats().FormatRange(cells::EditionSheet, sheet::Range::Cell(e, newCol),
                                   [&](sheet::CellFormat& f) {
                                       f = shownOld;
                                       f.locked = false;
                                   });
        book.Formats().FormatRange(cells::EditionSheet, sheet::Range::Cell(e, oldCol),
                                   [&](sheet::CellFormat& f) {
                                       f = Unfilled(shownOld);
                                       f.locked = true;
                                       // The former input cell gives up its own bold and colour
                                       // for the row font in black, as an ordinary computed cell
                                       // of the row.
                                       BillLooks::RowFontLook(book, f, rowFont, rowFont.Bold, kBlack);
                                   });
    }
    // Called once both sheets show the new mode, so the tree reads the bill after the change.
    window_.Tree().ReadInformation(false);
}
