#pragma once
#include "bases/articles/ListArtMatrixArea.h"

#include <QString>

// The family tree of an article window: the base's flat table `TreeTable` (or, for a downloaded
// base whose discounts lie in the discount file, its supplier's discount codes) shown as the tree
// view TreeView1 beside the grid, the click on a family that shows the whole base from its first
// article, the creation of the table and its editor. TheTreeField says which article field holds
// the family code (the numbering of FamilyTree::kCodeFields).
class ListArtTree : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    // At each opening of the base: the discount tree built at once, then `TreeTable` opened on
    // `TreeIndex` when the base has one, and its tree built.
    void OpenTreeTable();
    // Asks whether to add a tree to a base without one and adds it with the user's "RW" right on
    // the articles of the base's folder. True when the window still has no tree table (refused,
    // or failed after its warning); false at once when it has one already.
    bool CreateTreeTable();
    // Fills TreeView1 from the tree table or the discount codes; every step that fails is
    // skipped, an unreadable table giving an empty tree.
    void BuildFamilyTree();
    // Shows the whole base in the sort key of the family's field, from the family's first article.
    void TreeView1_NodeClick(const QString& key);
    // The tree editor on `TreeTable`, then the tree built again after a save.
    void EditFamilyTree();

    int TheTreeField = 2;
};
