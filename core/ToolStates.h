#pragma once
#include <QString>

namespace ui {
class Tool;
class ToolRegistry;
} // namespace ui

// The one way for any window to write the states of the main window's tools: the tool events
// off meanwhile (no change is taken for a click) and the toolbars drawn once at the end. The
// main window's control comes from MainMenus()->MainTools().
namespace core {

// The tool events off while tools change; back as they were on every way out.
class ToolEventsOff {
public:
    ToolEventsOff();
    ~ToolEventsOff();
    ToolEventsOff(const ToolEventsOff&) = delete;
    ToolEventsOff& operator=(const ToolEventsOff&) = delete;

private:
    bool before_;
};

// While it lives the tool events are off and the toolbars are not drawn; when it ends the events
// are back as they were and the changes are drawn once (unless the repaint was off before, or
// LeaveRepaintOff was asked). Tools are found by id in any letter case; "shown" means shown unless
// the user hid the tool (TagVariant 1).
class ToolStates {
public:
    explicit ToolStates(ui::ToolRegistry& bars);
    ~ToolStates();
    ToolStates(const ToolStates&) = delete;
    ToolStates& operator=(const ToolStates&) = delete;

    ui::ToolRegistry& Bars() const { return bars_; }
    // A tool of the design set; nullptr when the set lacks it, which is a fault of the design:
    // asserted in a debug build, logged in a release build, and the caller skips the tool.
    ui::Tool* Tool(const QString& id) const;
    static ui::Tool* DesignTool(ui::ToolRegistry& bars, const QString& id);

    void SetVisible(const QString& id, bool visible);
    void SetEnabled(const QString& id, bool enabled);
    void SetState(const QString& id, int state);
    void SetCaption(const QString& id, const QString& caption);
    void SetTip(const QString& id, const QString& tip);
    // Selects a combo item; an index the list does not hold is logged and the combo kept.
    void SelectItem(const QString& id, int index);
    // Hides the tool, or shows it unless the user hid it.
    static void Show(ui::Tool& tool, bool visible);
    static bool UserHidden(const ui::Tool& tool);
    // A toolbar ("General", "Poste", "Marqueurs"), with its flag on around the change.
    void SetToolbarVisible(const QString& name, bool visible);
    // The toolbars stay undrawn when this ends: the caller draws them later.
    void LeaveRepaintOff() { repaintAfter_ = false; }
    // The repaint is switched on when this ends, whatever it was before.
    void RepaintAtEnd() { repaintAfter_ = true; }

private:
    ToolEventsOff gate_;
    ui::ToolRegistry& bars_;
    bool repaintAfter_;
};

} // namespace core
