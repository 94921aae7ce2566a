// The mouse on the reference tree: a press takes the node's group, a move with the button down
// drags a group node out of the window, as the list's rows are dragged, to the build-up sheet that
// inserts it.
#include "bases/groups/GroupWindowTree.h"

#include "bases/Log.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/DragDrop.h"

namespace {

// The band at the top of the tree that a press leaves alone (its height in the reduced window),
// and the strip of the lines on its left.
constexpr int kTitleBand = 510;
constexpr int kReducedTitleBand = 255;
constexpr int kLinesStrip = 180;
constexpr int kFolderImage = 1;

} // namespace

void GroupWindowTree::TreeView1_MouseDown(int button, int shift, int x, int y) {
    Q_UNUSED(shift);
    window_.ReinitTimer10();
    const int band = state_.SharedModeEdit == ListGroupMatrix::ModeReduced ? kReducedTitleBand : kTitleBand;
    if (!(button & ui::vbLeftButton) || state_.SharedModeEdit == ListGroupMatrix::ModeEdit || y <= band ||
        x <= kLinesStrip)
        return;
    try {
        ui::TreeView& tree = *window_.TreeView1;
        const QString node = tree.HitTest(x, y);
        if (!node.isEmpty() && node != tree.SelectedItem()) {
            tree.SetSelectedItem(node);
            window_.SSPanel3->SetCaption(QString());
            window_.SSPanel3->hide();
        }
        state_.DragSourceNode_ = tree.SelectedItem();
        bool nomatch = false;
        window_.List().ConforGroupRecordsetToGrid(nomatch);
        window_.Content().Timer1_Timer();
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "group window: the press on the tree was not followed:" << e.what();
    }
}

void GroupWindowTree::TreeView1_MouseMove(int button, int shift, int x, int y) {
    Q_UNUSED(shift);
    if (!(button & ui::vbLeftButton) || state_.SharedModeEdit == ListGroupMatrix::ModeEdit || ui::DragInProgress())
        return;
    ui::TreeView& tree = *window_.TreeView1;
    const QString node = tree.HitTest(x, y);
    if (node.isEmpty() || tree.Image(node) == kFolderImage)
        return;
    window_.Insertion().StartGroupDrag(tree, QStringLiteral("TreeView1"));
}

void GroupWindowTree::TreeView1_DragDrop(const ui::DragSource& source, int x, int y) {
    Q_UNUSED(source);
    Q_UNUSED(x);
    Q_UNUSED(y);
    ui::TreeView& tree = *window_.TreeView1;
    if (tree.DropHighlight() != state_.DragSourceNode_)
        tree.SetDropHighlight(QString());
}
