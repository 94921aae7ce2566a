/*
 * Runs the engine's dialogs on the workbook shown. The usual path is to finish the cell edit, show
 * the dialog and pass its answer through AfterDialog, which refreshes the control and raises
 * Modified. Dialogs that can move the selection or replace the content run inside ChangeSelection,
 * so that SelChange follows from what they did. Printing, preview and the file dialogs bypass
 * AfterDialog and raise no Modified.
 */
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FileDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/FindReplaceDialog.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/NameDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/ObjectFormatDialog.h"
#include "platform/ui/sheetcontrol/dialogs/PageSetupDialog.h"
#include "platform/ui/sheetcontrol/dialogs/SizeDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/WorkbookDesigner.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"

namespace ui {

// The forms learn of changes made through the engine's own dialogs the way they learn of typing:
// one Modified after the dialog, and only when the user confirmed a change.
bool SheetControlDialogs::AfterDialog(bool confirmed) {
    // The refresh runs after a cancel as well; the answer is handed back unchanged so that callers
    // can return it directly.
    c_.geometry_.Invalidate();
    c_.display_.SyncControls();
    c_.Redraw();
    if (confirmed)
        emit c_.Modified(c_.index_);
    return confirmed;
}

bool SheetControlDialogs::FontDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowFontDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::AlignmentDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowAlignmentDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::BorderDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowBorderDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::PatternDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowPatternDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::NumberFormatDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowNumberFormatDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::ProtectionDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowProtectionDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::FormatCellsDialog(FormatPage start) {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowFormatCellsDialog(c_.Book(), start, &c_));
}

bool SheetControlDialogs::ColumnWidthDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowColumnWidthDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::RowHeightDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowRowHeightDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::DefineNameDialog() {
    c_.edit_.FinishCellEdit();
    return AfterDialog(ui::ShowDefineNameDialog(c_.Book(), &c_));
}

bool SheetControlDialogs::GotoDialog() {
    c_.edit_.FinishCellEdit();
    bool moved = false;
    // Read before the dialog runs, because NoteTopLeft needs the old corner once the view may have
    // moved.
    const int oldTop = c_.geometry_.TopRow(), oldLeft = c_.geometry_.LeftColumn();
    const int oldSheet = c_.ActiveSheet();
    c_.ChangeSelection([&] { moved = ui::ShowGotoDialog(c_.Book(), &c_); });
    if (c_.ActiveSheet() != oldSheet) {
        // Geometry and bars are brought to the new sheet before the event, so that a SheetChange
        // handler does not meet those of the old one.
        c_.geometry_.Invalidate();
        c_.display_.SyncControls();
        emit c_.SheetChange(c_.index_, c_.ActiveSheet());
    }
    c_.geometry_.NoteTopLeft(oldTop, oldLeft);
    if (moved)
        c_.geometry_.ShowActiveCell();
    // AfterDialog(false) returns false, so the result is `moved`. It stands on the left because
    // `||` would otherwise skip the refresh after a successful move.
    return AfterDialog(false) || moved;
}

bool SheetControlDialogs::FindReplaceDialog(bool replace) {
    c_.edit_.FinishCellEdit();
    bool changed = false;
    const int oldSheet = c_.ActiveSheet();
    c_.ChangeSelection([&] { changed = ui::ShowFindReplaceDialog(c_.Book(), replace, &c_); });
    if (c_.ActiveSheet() != oldSheet)
        emit c_.SheetChange(c_.index_, c_.ActiveSheet());
    // Done whether or not anything was replaced, since a plain search can move the active cell
    // too.
    c_.geometry_.ShowActiveCell();
    return AfterDialog(changed);
}

bool SheetControlDialogs::PageSetupDialog() {
    c_.edit_.FinishCellEdit();
    // A copy, not a reference, to compare with afterwards: OK pressed on unchanged settings counts
    // as no change, returns false and raises no Modified.
    const sheet::PageSetup before = c_.Book().Print().Page();
    const bool ok = ui::ShowPageSetupDialog(c_.Book(), 0, &c_);
    return AfterDialog(ok && !(c_.Book().Print().Page() == before));
}

bool SheetControlDialogs::PrinterSetupDialog(Printer& printer) {
    c_.edit_.FinishCellEdit();
    const sheet::PageSetup before = c_.Book().Print().Page();
    const bool ok = PrinterSetupForSheet(c_.Book(), 0, printer);
    AfterDialog(ok && !(c_.Book().Print().Page() == before));
    // Unlike PageSetupDialog, this returns the user's answer itself: OK with the page left as it
    // was gives true, without Modified.
    return ok;
}

bool SheetControlDialogs::PrintDialog(Printer& printer, const QString& fileName) {
    c_.edit_.FinishCellEdit();
    return PrintSheetWithDialog(c_.Book(), 0, printer, fileName);
}

void SheetControlDialogs::PrintPreviewDialog(const QString& fileName) {
    c_.edit_.FinishCellEdit();
    ShowPrintPreview(c_.Book(), 0, &c_, fileName);
}

bool SheetControlDialogs::ObjectFormatDialog() {
    c_.edit_.FinishCellEdit();
    if (c_.Book().Objects().SelectedObjectCount() == 0)
        return false;
    const int id = c_.Book().Objects().SelectedObjectId(1);
    const bool changed = ui::ShowObjectFormatDialog(c_.Book(), id, &c_);
    // The object's own event comes first, then the general Modified from AfterDialog.
    if (changed)
        emit c_.ObjectEvent(c_.index_, 2, id);
    return AfterDialog(changed);
}

bool SheetControlDialogs::OpenFileDialog(QString& path, sheet::FileType& type) {
    c_.edit_.FinishCellEdit();
    // Work on a copy, so that a cancel or a failed read leaves the caller's path as it was.
    QString chosen = path;
    if (!AskOpenWorkbookName(chosen, &c_))
        return false;
    type = c_.Book().Read(chosen);
    path = chosen;
    c_.geometry_.Invalidate();
    c_.display_.SyncControls();
    c_.Redraw();
    // Raised directly, not through ChangeSelection: the cells under the selection are new even
    // where its position is the same.
    emit c_.SelChange(c_.index_);
    return true;
}

bool SheetControlDialogs::SaveFileAsDialog(QString& path, sheet::FileType& type) {
    c_.edit_.FinishCellEdit();
    QString chosen = path;
    sheet::FileType chosenType = type;
    if (!AskSaveWorkbookName(chosen, chosenType, &c_))
        return false;
    // Written before the outputs are set, so a write error leaves the caller with the old path and
    // type.
    c_.Book().Write(chosen, chosenType);
    path = chosen;
    type = chosenType;
    return true;
}

bool SheetControlDialogs::WorkbookDesigner() {
    c_.edit_.FinishCellEdit();
    std::unique_ptr<sheet::Workbook> edited = ShowWorkbookDesigner(c_.Book(), &c_);
    // A null result means the user cancelled, and the workbook has not been touched.
    if (!edited)
        return false;
    c_.ChangeSelection([&] { c_.Book().RestoreFrom(*edited); });
    // Set after the restore, so that the workbook counts as modified whatever the copy's own flag
    // said.
    c_.Book().SetModified(true);
    return AfterDialog(true);
}

} // namespace ui
