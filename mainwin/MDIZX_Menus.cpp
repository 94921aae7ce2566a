/*
 * Passes the window's menu and window-list requests on to GestionSSMenu, nearly all with the
 * toolbar control SSToolBarsMDIZX, which must exist before such a call.
 */
#include "mainwin/MDIZX.h"

#include "mainwin/GestionSSMenu.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

// The main window's side of the link the quotation windows reach its menus and window list by.
QString MDIZX::WindowListId(int16_t slot) {
    return GestionSSMenu::WindowListId(slot);
}

void MDIZX::AddWindowListItem(const QString& quotationPath, int16_t slot) {
    GestionSSMenu::AddWindowListItem(*SSToolBarsMDIZX, quotationPath, slot);
}

void MDIZX::RemoveWindowListItem() {
    GestionSSMenu::RemoveWindowListItem(*SSToolBarsMDIZX);
}

void MDIZX::RebuildWindowList() {
    GestionSSMenu::RebuildWindowList(*SSToolBarsMDIZX);
}

void MDIZX::RefreshMenus() {
    GestionSSMenu::RefreshMenus(*SSToolBarsMDIZX);
}

// Returns the window's own control, not a copy: what a caller changes through it shows in the
// menus the other methods work on.
ui::ToolRegistry* MDIZX::MainTools() {
    return SSToolBarsMDIZX;
}

void MDIZX::PopupMenu(const QString& menuId) {
    SSToolBarsMDIZX->PopupMenu(menuId);
}

void MDIZX::UpdateMenusForContext(bool keepRepaintOff) {
    GestionSSMenu::UpdateMenusForContext(*SSToolBarsMDIZX, keepRepaintOff);
}
