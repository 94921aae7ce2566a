// Reorganisation mode of the task tree (view T). The tree that reorganises the tasks comes with
// the reorganisation itself; meanwhile the view shows the standard tree, which nothing in the
// view may change: it takes no label edit and no drop while the mode lasts.
#include "quotewin/tree/PosteTree.h"

#include "platform/ui/controls/TreeView.h"

void PosteTree::BuildReorganisationTree(bool /*flag*/) {
    if (InReorganisation)
        return;
    InReorganisation = true;
    reorgAcceptedDrops_ = CatalogTree->acceptDrops();
    reorgEditTriggers_ = int(CatalogTree->editTriggers());
    CatalogTree->setAcceptDrops(false);
    CatalogTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PosteTree::RetourNormal() {
    if (!InReorganisation)
        return;
    InReorganisation = false;
    CatalogTree->setAcceptDrops(reorgAcceptedDrops_);
    CatalogTree->setEditTriggers(QAbstractItemView::EditTriggers(reorgEditTriggers_));
}
