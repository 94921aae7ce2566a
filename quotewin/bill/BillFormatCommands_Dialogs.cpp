#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/PosteState.h"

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
    window.SetNeedToSave();
    window.SetNeedEnvirRefresh(true);
    const bool protectedBefore = book.Protection().Protected();
    book.Protection().SetProtected(false);
    struct Restore {
        sheet::Workbook& book;
        bool on;
        ~Restore() { book.Protection().SetProtected(on); }
    } restore{book, protectedBefore};
    return dialog(*grid);
}

} // namespace

void BillFormatCommands::FontMnu_Click() {
    state_.Journal(QStringLiteral("FontMnu_Click()"));
    PosteBill& bill = window_.Bill();
    WithProtectionOff(window_, bill.Book(), [](ui::SheetControl& grid) { return grid.Dialogs().FontDialog(); });
    UpdateFace();
    UpdateCBOFontAndSize();
    window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::AlignMnu_Click() {
    state_.Journal(QStringLiteral("AlignMnu_Click()"));
    PosteBill& bill = window_.Bill();
    WithProtectionOff(window_, bill.Book(), [](ui::SheetControl& grid) { return grid.Dialogs().AlignmentDialog(); });
    UpdateAlignButtons();
    window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::ColumnWidth() {
    state_.Journal(QStringLiteral("ColumnWidth()"));
    WithProtectionOff(window_, window_.Bill().Book(),
                      [](ui::SheetControl& grid) { return grid.Dialogs().ColumnWidthDialog(); });
    window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::RowHeightMnu_Click() {
    state_.Journal(QStringLiteral("RowHeightMnu_Click()"));
}
