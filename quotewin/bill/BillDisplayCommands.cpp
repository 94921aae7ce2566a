// The bill's display commands: how the bill shows, not what its cells hold.
#include "quotewin/bill/BillDisplayCommands.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillFormatCommands.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/PosteTree.h"

namespace {

using namespace BillCells;

// Column numbers on row 1 of the presentation sheet: 20 is T, 23 is W, 24 is X.
constexpr int kRowsManualCell = 20, kBillGridCell = 23, kTaskGridCell = 24;
constexpr int kFirstWorkingColumn = 10;

ui::SheetControl* BillGrid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(0));
}

// A dialog of the control on the bill, the quotation marked modified, protection off meanwhile.
template <typename Dialog> void BillDialog(Poste& window, Dialog dialog) {
    // The dialog runs only if the bill's grid exists. The quotation is marked modified before it
    // opens, so cancelling it leaves the mark set.
    ui::SheetControl* grid = BillGrid(window);
    if (!grid)
        return;
    window.SetNeedToSave();
    window.SetNeedEnvirRefresh(true);
    // Protection stays off until this function returns, which also covers what the callback does
    // after its dialog, such as hiding columns in ColumnWidth.
    EnvironGuards::ProtectionOff unprotected(grid->Book(), true);
    dialog(*grid);
}

} // namespace

void BillDisplayCommands::AutoRowSettings(bool manual) {
    state_.Journal(QStringLiteral("AutoRowSettings(%1)").arg(manual ? "true" : "false"));
    PosteBill& bill = window_.Bill();
    sheet::Workbook& book = bill.Book();
    bill.SetRowManual = manual;
    // The choice is held twice: in the bill for this session and in the setting cell for the saved
    // quotation, where -1 stands for true.
    book.SetNumberSRC(EditionSheet, 1, kRowsManualCell, manual ? -1 : 0);
    // Only the designation column decides the fitted heights. The lower limit of 1 keeps the range
    // valid when the sheet has no used row.
    if (!manual)
        book.Layout().SetRowHeightAuto(1, kDesignation, std::max(book.LastUsedRow(EditionSheet), 1), kDesignation, true,
                              EditionSheet);
    window_.SetNeedToSave();
}

void BillDisplayCommands::RowHeight() {
    state_.Journal(QStringLiteral("RowHeight()"));
    BillDialog(window_, [](ui::SheetControl& grid) { grid.Dialogs().RowHeightDialog(); });
}

void BillDisplayCommands::RowHeightMnu_Click() {
    state_.Journal(QStringLiteral("RowHeightMnu_Click()"));
    BillDialog(window_, [](ui::SheetControl& grid) { grid.Dialogs().RowHeightDialog(); });
}

void BillDisplayCommands::ColumnWidth() {
    state_.Journal(QStringLiteral("ColumnWidth()"));
    BillDialog(window_, [](ui::SheetControl& grid) {
        grid.Dialogs().ColumnWidthDialog();
        // The working columns stay out of sight whatever the selection reached.
        grid.Book().Layout().SetColHidden(kFirstWorkingColumn, BillZones::kLastZColumn, true);
        grid.update();
    });
    // Outside the callback, so the focus goes back even when there was no grid to open a dialog
    // on.
    window_.GiveFocusTOActiveControl();
}

void BillDisplayCommands::SheetShowGridLines(bool show) {
    state_.Journal(QStringLiteral("SheetShowGridLines(%1)").arg(show ? "true" : "false"));
    sheet::Workbook& book = window_.Bill().Book();
    // Both settings live on the presentation sheet, whichever sheet is active; the active one only
    // decides which of the two cells is written.
    book.SetNumberSRC(EditionSheet, 1, book.Sheet() == EditionSheet ? kBillGridCell : kTaskGridCell, show ? -1 : 0);
    book.Display().SetGridLines(show);
    window_.SetNeedToSave();
}

void BillDisplayCommands::FreesPanesToggle() {
    state_.Journal(QStringLiteral("FreesPanesToggle()"));
    // Held until the method returns, so that the selections made while toggling do not set off the
    // sheet's events.
    const RecallGuard recall(state_.RunningRecall);
    const QString view = window_.TheWhereAmIStringValue;
    if (view == u'B')
        ToggleBillPanes();
    else if (view == u'M')
        window_.BuildUp().Commands().FreezeMinutePanes();
    else
        return;
    AfterPanes();
}

void BillDisplayCommands::ToggleBillPanes() {
    sheet::Workbook& book = window_.Bill().Book();
    // The present state is read from the view itself: no frozen row means freeze, anything else
    // means free.
    if (book.Display().View().frozenRows == 0) {
        book.Display().SetFrozenPanes(2, 0);
        // An active cell in the two headings would sit inside the frozen part, so it moves down to
        // the first task row in the same column.
        if (book.Row() < kFirstRow)
            book.SetActiveCell(kFirstRow, std::max(book.Col(), 1));
        return;
    }
    book.Display().SetFrozenPanes(0, 0);
    // The print titles below are taken from the reference of a selection, which forces the user's
    // own selection to be replaced for a moment; it is noted here with the active cell and
    // restored afterwards.
    const std::vector<sheet::Range> selection = book.Selections().Selection();
    const int row = book.Row(), col = book.Col();
    // Rows 1 and 2 across columns 1 to 256: the headings repeat on each printed page now that they
    // are no longer frozen.
    book.Selections().SetSelection(1, 1, 2, 256);
    book.Print().SetPrintTitles(book.Selections().SelectionReference());
    if (!selection.empty())
        book.Selections().SetSelection(selection);
    // After the selection, because restoring that can move the active cell.
    book.SetActiveCell(std::max(row, 1), std::max(col, 1));
    // A view that started right under the frozen headings would now hide them, so it scrolls back
    // to row 1 and keeps its left column.
    if (book.Display().View().topRow == kFirstRow)
        book.Display().SetTopLeft(1, book.Display().View().leftCol);
}

void BillDisplayCommands::AfterPanes() {
    // The tool-state engine shows the one of the two pane tools that applies.
    if (MainMenuLink* menus = MainMenus())
        menus->UpdateMenusForContext(false);
    window_.GiveFocusTOActiveControl();
}

void BillDisplayCommands::SetViewScale(int zoomIn) {
    ui::SheetControl* grid = BillGrid(window_);
    // A scale of zero or less is ignored, and a pending edit is then left open.
    if (!grid || zoomIn <= 0)
        return;
    grid->Editing().EndEditing();
    // Events run once so that the ended edit is dealt with at the old scale, and again below so
    // that the new scale is in place before the focus moves.
    ui::DoEvents();
    grid->Display().SetViewScale(zoomIn);
    ui::DoEvents();
    window_.GiveFocusTOActiveControl();
}

void BillDisplayCommands::NameMnu_Click() {
    state_.Journal(QStringLiteral("NameMnu_Click()"));
    DefinedName();
}

void BillDisplayCommands::DefinedName() {
    BillDialog(window_, [](ui::SheetControl& grid) { grid.Dialogs().DefineNameDialog(); });
}

void BillDisplayCommands::PasteNameMenu_Click() {
    state_.Journal(QStringLiteral("PasteNameMenu_Click()"));
    // The names are the environment's: they mean nothing in the bill, and "=name" written into the
    // hidden environment workbook would replace a cell the user cannot see.
    BillFormatCommands::ShowRefusal(BillFormatCommands::Refusal::R1);
    window_.GiveFocusTOActiveControl();
}

void BillDisplayCommands::FindMnu_Click() {
    state_.Journal(QStringLiteral("FindMnu_Click()"));
    {
        // The inner block destroys the dialog before the selection and the tree are worked on.
        FindDlg dialog(window_, &window_);
        ui::ShowModal(dialog, window_);
    }
    // The toolbar follows the cell found as if the user had moved there; the tree is put on its
    // task with the sheet's events quiet, so that the tree's own selection does not move the bill.
    try {
        // Set before the call so that the selection handler can tell this move from one made by
        // hand.
        window_.SelChangeFromCode = true;
        window_.F1Book1_SelChange(0);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the selection after a search:" << e.what();
    }
    // Taken only after the selection handler has run, since that one has to do its full work. Each
    // of the two steps has its own catch, so a failure in the first does not keep the tree from
    // following.
    const RecallGuard recall(state_.RunningRecall);
    try {
        window_.Tree().ResetTreePosition(false, false);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the tree after a search:" << e.what();
    }
    if (QWidget* grid = window_.F1Book1(0))
        grid->setFocus();
}

void BillDisplayCommands::GotoMnu_Click() {
    state_.Journal(QStringLiteral("GotoMnu_Click()"));
    // Going to a cell changes nothing in the quotation, so BillDialog, which marks it modified and
    // lifts the protection, is not used here.
    if (ui::SheetControl* grid = BillGrid(window_))
        grid->Dialogs().GotoDialog();
}
