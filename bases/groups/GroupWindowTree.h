#pragma once
#include "bases/groups/GroupWindowArea.h"
#include "platform/ui/controls/ImageList.h"

#include <QString>

namespace ui {
struct DragSource;
}

// The reference tree of a group window: the groups of the base hung under the folders of
// TreeGroupsTable by their references, shown instead of the list in the tree order, its
// pictures, the move to a node's group and the tree's type-ahead; the creation of the table and
// its editor.
class GroupWindowTree : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void BuildGroupTree();
    // Adds TreeGroupsTable to the base, silently; HasTreeTable says whether the base has one now.
    void CreateTreeGroupsTable();
    // The tree editor on TreeGroupsTable, then the tree built again after a save.
    void EditGroupTree();
    void SelectTreeNodeGroup();
    void TreeView1_NodeClick(const QString& key);
    void TreeView1_KeyUp(int& keyCode, int shift);
    void TreeView1_KeyDown(int& keyCode, int shift);
    void TreeView1_KeyPress(int& keyAscii);
    // The mouse on the tree (twips over its viewport): a press below the title band and right of
    // the lines takes its node's group; a move with the button down drags a group node out, to the
    // build-up sheet that takes it; a drop on the tree itself only clears its highlight.
    void TreeView1_MouseDown(int button, int shift, int x, int y);
    void TreeView1_MouseMove(int button, int shift, int x, int y);
    void TreeView1_DragDrop(const ui::DragSource& source, int x, int y);
    void TreeView1_GotFocus();
    void TreeView1_LostFocus();
    // The corner panel holding the quantity typed for the selected group node: shown over the
    // tree while it holds one, outside edit mode.
    void ShowQuantityPanel();
    void TypeAheadInTree(const QString& text);
    bool TreeNodeIsGroup(const QString& key) const;
    // The pictures of the folders and groups, which the window lends to TreeView1.
    ui::ImageList& Images() { return treeImages_; }

private:
    ui::ImageList treeImages_;
};
