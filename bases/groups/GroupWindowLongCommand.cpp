/*
 * Disables a group window's controls for the length of a scope and, when asked, hides five of its
 * parts, then undoes both once.
 */
#include "bases/groups/GroupWindowLongCommand.h"

#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QPushButton>

GroupWindowLongCommand::GroupWindowLongCommand(ListGroupMatrix& window, bool hideParts)
    : window_(&window), hidden_(hideParts) {
    window.EnableDisable(false, false);
    window.State().DoNotEnableAnyWay = true;
    if (!hideParts)
        return;
    parts_ = {window.Frame7, window.F1BookGROUP[0], window.F1BookGROUP[1], window.TreeView1, window.Command2};
    for (size_t i = 0; i < parts_.size(); ++i) {
        // Asked relative to the window, so a part counts as visible even while the window itself
        // is not shown, and is shown again at the end.
        visible_[i] = parts_[i]->isVisibleTo(&window);
        parts_[i]->hide();
    }
}

GroupWindowLongCommand::~GroupWindowLongCommand() {
    End();
}

void GroupWindowLongCommand::End() {
    if (ended_)
        return;
    ended_ = true;
    if (!window_ || window_->State().unloaded_)
        return;
    window_->State().DoNotEnableAnyWay = false;
    window_->EnableDisable(true, false);
    if (hidden_)
        for (size_t i = 0; i < parts_.size(); ++i)
            parts_[i]->setVisible(visible_[i]);
}
