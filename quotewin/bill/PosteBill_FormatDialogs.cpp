/*
 * Runs the sheet control's own font, alignment and column width dialogs from the bill's menu. The
 * handlers that open a dialog journal the click, run it through WithProtectionOff, refresh the
 * toolbar state it may have changed and then hand the focus back. They ignore the helper's result,
 * so the refresh and the focus follow even when no dialog could be shown.
 */
#include "quotewin/bill/PosteBill.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/shell/Poste.h"

namespace {

// A dialog of the bill control over its selection, with the sheet's protection off while it is
// up and back on afterwards whatever the dialog did.
template <typename Dialog> bool WithProtectionOff(Poste& window, sheet::Workbook& book, Dialog dialog) {
    auto* grid = qobject_cast<ui::SheetControl*>(window.F1Book1(0));
    if (!grid)
        return false;
    // Both flags are set before the dialog opens, so a cancelled dialog also leaves the quote
    // marked for saving.
    window.SetNeedToSave();
    window.SetNeedEnvirRefresh(true);
    // Remembered so that a sheet that was unprotected before stays unprotected afterwards.
    const bool protectedBefore = book.Protected();
    book.SetProtected(false);
    struct Restore {
        sheet::Workbook& book;
        bool on;
        ~Restore() { book.SetProtected(on); }
    } restore{book, protectedBefore};
    return dialog(*grid);
}

} // namespace

void PosteBill::FontMnu_Click() {
    state_.Journal(QStringLiteral("FontMnu_Click()"));
    WithProtectionOff(window_, Book(), [](ui::SheetControl& grid) { return grid.FontDialog(); });
    UpdateFace();
    UpdateCBOFontAndSize();
    window_.GiveFocusTOActiveControl();
}

void PosteBill::AlignMnu_Click() {
    state_.Journal(QStringLiteral("AlignMnu_Click()"));
    WithProtectionOff(window_, Book(), [](ui::SheetControl& grid) { return grid.AlignmentDialog(); });
    UpdateAlignButtons();
    window_.GiveFocusTOActiveControl();
}

void PosteBill::ColumnWidth() {
    state_.Journal(QStringLiteral("ColumnWidth()"));
    WithProtectionOff(window_, Book(), [](ui::SheetControl& grid) { return grid.ColumnWidthDialog(); });
    window_.GiveFocusTOActiveControl();
}

void PosteBill::RowHeightMnu_Click() {
    state_.Journal(QStringLiteral("RowHeightMnu_Click()"));
}
