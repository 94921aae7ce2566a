// The keys of the reference tree: the tree's own moves, type-ahead into the search box, the
// quantity of the selected group typed with Ctrl into the corner panel, and folding.
#include "bases/groups/GroupWindowTree.h"

#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

namespace {

// Page Up, Page Down, Up, Down.
bool IsNavigationKey(int keyCode) {
    return keyCode == 33 || keyCode == 34 || keyCode == 38 || keyCode == 40;
}

QString Separator() {
    return DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator;
}

} // namespace

void GroupWindowTree::ShowQuantityPanel() {
    if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit)
        return;
    ui::Panel3D& panel = *window_.SSPanel3;
    if (!TreeNodeIsGroup(window_.TreeView1->SelectedItem()) || panel.Caption().isEmpty()) {
        panel.hide();
        return;
    }
    panel.show();
    panel.raise();
}

void GroupWindowTree::TreeView1_KeyDown(int& keyCode, int shift) {
    window_.ReinitTimer10();
    const int typed = keyCode;
    Wendrix::MapNumPadKey(keyCode);
    ui::Panel3D& panel = *window_.SSPanel3;
    const QString caption = panel.Caption();
    const bool ctrl = (shift & ui::vbCtrlMask) != 0;
    // The separator keys, whatever the separator is mapped to: "." and Delete share a code.
    const bool separator = typed == 188 || typed == 190 || (typed == 110 && keyCode != 9) ||
                           (keyCode == basic::Asc(Separator()) && typed != 46);
    const bool digit = keyCode >= '0' && keyCode <= '9';
    const bool letter = keyCode >= 'A' && keyCode <= 'Z';
    if (IsNavigationKey(keyCode)) {
        state_.TreeKeyNavigation_ = true;
        panel.SetCaption(QString());
    } else if (letter || ((digit || separator) && !ctrl)) {
        // The search box takes the character and searches from the first node.
        panel.SetCaption(QString());
        state_.SearchBoxActive_ = true;
        window_.Text1->SetText(separator ? Separator() : QString(QChar(keyCode)));
        keyCode = 0;
    } else if (separator) {
        if (caption.contains(Separator())) {
            keyCode = 0;
            return;
        }
        panel.SetCaption(caption + Separator());
        keyCode = 0;
    } else if (digit) {
        if (caption.size() < 7)
            panel.SetCaption(caption == QLatin1String("0") ? QString(QChar(keyCode)) : caption + QChar(keyCode));
        keyCode = 0;
    } else if (keyCode == 8) {
        panel.SetCaption(caption.left(caption.size() - 1));
        keyCode = 0;
    } else if (keyCode == 9 || typed == 46) {
        panel.SetCaption(QString());
        keyCode = 0;
        return;
    } else if (keyCode == 32) {
        const QString node = window_.TreeView1->SelectedItem();
        if (!node.isEmpty() && !TreeNodeIsGroup(node))
            window_.TreeView1->SetExpanded(node, !window_.TreeView1->Expanded(node));
        keyCode = 0;
        return;
    } else if (keyCode == 37 || keyCode == 39) {
        return;
    } else {
        keyCode = 0;
        return;
    }
    ShowQuantityPanel();
    if (!state_.SearchBoxActive_)
        window_.TreeView1->setFocus();
}

void GroupWindowTree::TreeView1_KeyPress(int& keyAscii) {
    // The tree's own search by the first letters never runs: the search box does it.
    keyAscii = 0;
    ShowQuantityPanel();
    window_.F1BookGROUP[1]->setFocus();
    if (state_.SearchBoxActive_)
        window_.Text1->setFocus();
    else
        window_.TreeView1->setFocus();
}

void GroupWindowTree::TreeView1_GotFocus() {
    state_.SearchBoxActive_ = false;
}

void GroupWindowTree::TreeView1_LostFocus() {
    state_.TreeKeyNavigation_ = false;
}
