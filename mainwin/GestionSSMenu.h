#pragma once

class QString;
namespace ui {
class Tool;
class ToolRegistry;
} // namespace ui

// The tool-state module of the main window's toolbar control: which menus, toolbars and tools
// show and can be clicked in the context of the current quotation. The states of each view come
// with the views; until then every context keeps the tools of the main window with no quotation
// open (view X) as the design has them.
namespace GestionSSMenu {

// Hides every tool that the user removed from the menus (section [NoVisibleMenu] of ZXV.INI)
// and marks it TagVariant 1; an id that names no tool is skipped.
void HideToolsFromIni();
// Brings the tools in line with the context, with the tool events off meanwhile. The toolbars
// are drawn at the end unless keepRepaintOff or a long operation runs (EnableToolBars draws them
// when the windows are enabled again).
void UpdateMenusForContext(bool keepRepaintOff);
// Sets ToolEventsEnabled, and enables or disables the whole control.
void EnableToolBars(bool enable);

// The same on a given control; the forms above act on the main window's.
void HideToolsFromIni(ui::ToolRegistry& bars);
void UpdateMenusForContext(ui::ToolRegistry& bars, bool keepRepaintOff);
void EnableToolBars(ui::ToolRegistry& bars, bool enable);

// A tool of the design set, by its id in any letter case; nullptr when the set lacks it, which is
// a fault of the design: asserted in a debug build, logged in a release build, and the caller
// skips the tool.
ui::Tool* DesignTool(ui::ToolRegistry& bars, const QString& id);

// The tool events off while tools change, so that no change is taken for a click; back as they
// were on every way out.
class ToolEventsOff {
public:
    ToolEventsOff();
    ~ToolEventsOff();
    ToolEventsOff(const ToolEventsOff&) = delete;
    ToolEventsOff& operator=(const ToolEventsOff&) = delete;

private:
    bool before_;
};

} // namespace GestionSSMenu
