/*
 * Runs the engine's dialogs on the control's workbook and reports the outcome to the form. Each
 * dialog method starts with FinishCellEdit, so that text still in the cell editor is offered to
 * the book before the dialog reads it. The result then goes through AfterDialog, which refreshes
 * the control and raises Modified for a confirmed change; printing, saving and opening a file
 * follow paths of their own. Dialogs that can move the selection run inside ChangeSelection.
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
bool SheetControl::AfterDialog(bool confirmed) {
    // The refresh also runs after a cancelled dialog, and it comes before Modified, so a handler
    // meets a control that is already up to date.
    Invalidate();
    SyncControls();
    Redraw();
    if (confirmed)
        emit Modified(index_);
    return confirmed;
}

bool SheetControl::FontDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowFontDialog(Book(), this));
}

bool SheetControl::AlignmentDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowAlignmentDialog(Book(), this));
}

bool SheetControl::BorderDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowBorderDialog(Book(), this));
}

bool SheetControl::PatternDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowPatternDialog(Book(), this));
}

bool SheetControl::NumberFormatDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowNumberFormatDialog(Book(), this));
}

bool SheetControl::ProtectionDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowProtectionDialog(Book(), this));
}

bool SheetControl::FormatCellsDialog(FormatPage start) {
    FinishCellEdit();
    return AfterDialog(ui::ShowFormatCellsDialog(Book(), start, this));
}

bool SheetControl::ColumnWidthDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowColumnWidthDialog(Book(), this));
}

bool SheetControl::RowHeightDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowRowHeightDialog(Book(), this));
}

bool SheetControl::DefineNameDialog() {
    FinishCellEdit();
    return AfterDialog(ui::ShowDefineNameDialog(Book(), this));
}

bool SheetControl::GotoDialog() {
    FinishCellEdit();
    bool moved = false;
    // Position and sheet are read before the dialog, because it may change both and the events
    // below depend on the difference.
    const int oldTop = TopRow(), oldLeft = LeftColumn();
    const int oldSheet = ActiveSheet();
    ChangeSelection([&] { moved = ui::ShowGotoDialog(Book(), this); });
    if (ActiveSheet() != oldSheet) {
        Invalidate();
        SyncControls();
        emit SheetChange(index_, ActiveSheet());
    }
    NoteTopLeft(oldTop, oldLeft);
    if (moved)
        ShowActiveCell();
    // AfterDialog has to stand on the left: with moved first, the short circuit would skip the
    // refresh after a successful jump. It is given false because going to a cell changes no
    // content, so the result is just moved.
    return AfterDialog(false) || moved;
}

bool SheetControl::FindReplaceDialog(bool replace) {
    FinishCellEdit();
    bool changed = false;
    const int oldSheet = ActiveSheet();
    ChangeSelection([&] { changed = ui::ShowFindReplaceDialog(Book(), replace, this); });
    if (ActiveSheet() != oldSheet)
        emit SheetChange(index_, ActiveSheet());
    // Runs whatever the result, since a search can move the active cell without replacing
    // anything.
    ShowActiveCell();
    return AfterDialog(changed);
}

bool SheetControl::PageSetupDialog() {
    FinishCellEdit();
    // A copy, not a reference: it is compared with the setup after the dialog, so confirming
    // without a change raises no Modified.
    const sheet::PageSetup before = Book().Print().Page();
    const bool ok = ui::ShowPageSetupDialog(Book(), 0, this);
    return AfterDialog(ok && !(Book().Print().Page() == before));
}

bool SheetControl::PrinterSetupDialog(Printer& printer) {
    FinishCellEdit();
    const sheet::PageSetup before = Book().Print().Page();
    const bool ok = PrinterSetupForSheet(Book(), 0, printer);
    // The result of AfterDialog is dropped on purpose: the caller learns whether the dialog was
    // confirmed, not whether the page setup changed.
    AfterDialog(ok && !(Book().Print().Page() == before));
    return ok;
}

bool SheetControl::PrintDialog(Printer& printer, const QString& fileName) {
    FinishCellEdit();
    return PrintSheetWithDialog(Book(), 0, printer, fileName);
}

void SheetControl::PrintPreviewDialog(const QString& fileName) {
    FinishCellEdit();
    ShowPrintPreview(Book(), 0, this, fileName);
}

bool SheetControl::ObjectFormatDialog() {
    FinishCellEdit();
    if (Book().Objects().SelectedObjectCount() == 0)
        return false;
    // Selected objects are numbered from 1. With several selected, the dialog gets the first one's
    // id.
    const int id = Book().Objects().SelectedObjectId(1);
    const bool changed = ui::ShowObjectFormatDialog(Book(), id, this);
    if (changed)
        emit ObjectEvent(index_, 2, id);
    return AfterDialog(changed);
}

bool SheetControl::OpenFileDialog(QString& path, sheet::FileType& type) {
    FinishCellEdit();
    // The dialog works on a copy, and path is assigned only after Read returns, so a cancelled or
    // failed opening leaves the caller's path as it was.
    QString chosen = path;
    if (!AskOpenWorkbookName(chosen, this))
        return false;
    type = Book().Read(chosen);
    path = chosen;
    Invalidate();
    SyncControls();
    Redraw();
    // Opening replaces the content but is not reported as a user's change: SelChange is raised,
    // not Modified.
    emit SelChange(index_);
    return true;
}

bool SheetControl::SaveFileAsDialog(QString& path, sheet::FileType& type) {
    FinishCellEdit();
    QString chosen = path;
    sheet::FileType chosenType = type;
    if (!AskSaveWorkbookName(chosen, chosenType, this))
        return false;
    // The caller's path and type are updated only after Write returns; if it throws, they still
    // name the former file.
    Book().Write(chosen, chosenType);
    path = chosen;
    type = chosenType;
    return true;
}

bool SheetControl::WorkbookDesigner() {
    FinishCellEdit();
    // The designer hands back a separate workbook, owned here until the method ends, or null when
    // there is nothing to take over.
    std::unique_ptr<sheet::Workbook> edited = ShowWorkbookDesigner(Book(), this);
    if (!edited)
        return false;
    ChangeSelection([&] { Book().RestoreFrom(*edited); });
    // Set after the restore, so that the book ends up marked as modified whatever state was copied
    // in.
    Book().SetModified(true);
    return AfterDialog(true);
}

} // namespace ui
