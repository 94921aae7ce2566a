#pragma once
#include <QString>
#include <cstdint>

namespace ui {
class ToolRegistry;
}

// What the quotation-file routines need of the main window's menus: the window list (one entry per
// open quotation) and the tool states of the active view. The main window implements it beside
// core::MainWindowLink, so the file code never depends on the main window's library above it.
class MainMenuLink {
public:
    virtual ~MainMenuLink() = default;

    // Adds the entry of a quotation whose window now exists, keyed by its slot; two quotations of
    // the same name are told apart by their folders.
    virtual void AddWindowListItem(const QString& quotationPath, int16_t slot) = 0;
    // Removes the entry of the current quotation.
    virtual void RemoveWindowListItem() = 0;
    // The entries again from the paths of the open slots, the current one checked.
    virtual void RebuildWindowList() = 0;
    // The hidden tools, the recent files and the window list for the active view.
    virtual void RefreshMenus() = 0;
    // Every tool's state for the active view.
    virtual void UpdateMenusForContext(bool keepRepaintOff) = 0;
    // The undo tool: its caption and tip on every instance, and whether it can be clicked. Changed
    // with the tool events off, so the dispatcher never takes the change for a click.
    virtual void SetUndoTool(bool /*enabled*/, const QString& /*caption*/, const QString& /*tip*/) {}
    // The control that holds the main window's tools, for the windows that show their state
    // (the task tools follow the selected task); nullptr when there is none.
    virtual ui::ToolRegistry* MainTools() { return nullptr; }
    // Shows one of the main window's pop-up menus under the pointer; its tools reach the
    // dispatcher like any other click.
    virtual void PopupMenu(const QString& /*menuId*/) {}
};

// The main window's menus; nullptr when there is no main window or it offers no menus.
MainMenuLink* MainMenus();
