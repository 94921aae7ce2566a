/*
 * Writes the states of the main window's tools while the tool events are off and the toolbars
 * undrawn. A caller creates a ToolStates, writes through it and lets it end; the setters look each
 * tool up by id and skip one that is missing. ToolEventsEnabled is shared with the rest of the
 * program, so nested scopes must end in the reverse of the order they began.
 */
#include "core/ToolStates.h"

#include "core/Globals.h"
#include "core/Log.h"
#include "platform/ui/toolbars/ToolRegistry.h"

namespace core {

ToolEventsOff::ToolEventsOff() : before_(ToolEventsEnabled) {
    ToolEventsEnabled = false;
}

// Back as it was: a change made while a command runs or the windows are locked must not open
// the gate before they end.
ToolEventsOff::~ToolEventsOff() {
    ToolEventsEnabled = before_;
}

// Inside another ToolStates this one finds the repaint off and by default leaves it off, so the
// drawing waits for the outer one.
ToolStates::ToolStates(ui::ToolRegistry& bars) : bars_(bars), repaintAfter_(bars.Repaint()) {
    bars_.SetRepaint(false);
}

// This body runs before gate_ is destroyed, so the repaint comes back while the tool events are
// still off.
ToolStates::~ToolStates() {
    bars_.SetRepaint(repaintAfter_);
}

ui::Tool* ToolStates::DesignTool(ui::ToolRegistry& bars, const QString& id) {
    ui::Tool* tool = bars.Find(id);
    Q_ASSERT_X(tool, "DesignTool", qPrintable(id));
    if (!tool)
        qCWarning(lcCore) << "the tool set has no tool" << id;
    return tool;
}

ui::Tool* ToolStates::Tool(const QString& id) const {
    return DesignTool(bars_, id);
}

bool ToolStates::UserHidden(const ui::Tool& tool) {
    // A tag that is unset or not a number reads as 0, hence not hidden.
    return tool.TagVariant().toInt() == 1;
}

void ToolStates::Show(ui::Tool& tool, bool visible) {
    tool.SetVisible(visible && !UserHidden(tool));
}

void ToolStates::SetVisible(const QString& id, bool visible) {
    if (ui::Tool* tool = Tool(id))
        Show(*tool, visible);
}

void ToolStates::SetEnabled(const QString& id, bool enabled) {
    if (ui::Tool* tool = Tool(id))
        tool->SetEnabled(enabled);
}

void ToolStates::SetState(const QString& id, int state) {
    if (ui::Tool* tool = Tool(id))
        tool->SetState(state);
}

void ToolStates::SetCaption(const QString& id, const QString& caption) {
    if (ui::Tool* tool = Tool(id))
        tool->SetName(caption);
}

void ToolStates::SetTip(const QString& id, const QString& tip) {
    if (ui::Tool* tool = Tool(id))
        tool->SetToolTipText(tip);
}

void ToolStates::SelectItem(const QString& id, int index) {
    ui::Tool* tool = Tool(id);
    if (!tool)
        return;
    // A list of 3 items takes indexes up to 2.
    if (index >= tool->ListCount()) {
        qCWarning(lcCore) << "tools: the combo" << id << "has no item" << index;
        return;
    }
    tool->SetListIndex(index);
}

void ToolStates::SetToolbarVisible(const QString& name, bool visible) {
    ui::Band* band = bars_.FindBand(name);
    if (!band)
        return;
    band->SetFlag(true);
    band->SetVisible(visible);
    band->SetFlag(false);
}

} // namespace core
