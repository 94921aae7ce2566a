/*
 * Builds the tree control of a quotation window with its pictures and three helper areas, and
 * answers two questions about its nodes by key. The control belongs to the window, while the
 * pictures and the helpers belong to this object and go with it.
 */
#include "quotewin/tree/PosteTreeBranches.h"
#include "quotewin/tree/PosteTreeCreation.h"
#include "quotewin/tree/PosteTreeReorganisation.h"
#include "platform/basic/Strings.h"
#include "platform/ui/toolbars/ToolRegistry.h"

#include "core/TaskTreeNodes.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"

// The members are built in the order the class declares them, so the tree control and its pictures
// exist before the helpers receive this object.
PosteTree::PosteTree(Poste& window, PosteState& state)
    : PosteArea(window, state), CatalogTree(new ui::TreeView(&window)), pictures_(TaskTreeNodes::MakePictures()),
      branches_(std::make_unique<PosteTreeBranches>(*this, window, state)),
      reorganisation_(std::make_unique<PosteTreeReorganisation>(*this, window, state)),
      creation_(std::make_unique<PosteTreeCreation>(*this, window, state)) {
    CatalogTree->setObjectName(QStringLiteral("Catalog"));
    CatalogTree->SetImageList(pictures_.get());
    CatalogTree->setHeaderHidden(true);
    QObject::connect(CatalogTree, &ui::TreeView::Collapse, CatalogTree,
                     [this](const QString& key) { Catalog_Collapse(key); });
    QObject::connect(CatalogTree, &ui::TreeView::Expand, CatalogTree,
                     [this](const QString& key) { Catalog_Expand(key); });
}

// The tree outlives the area (it is a child of the window): it lets go of the pictures first.
PosteTree::~PosteTree() {
    CatalogTree->SetImageList(nullptr);
}

std::optional<bool> PosteTree::TaskNodeIsExpanded(const QString& key) const {
    if (!CatalogTree->Exists(key))
        return std::nullopt;
    // A node without children counts as expanded, so false means a branch that is really folded.
    return CatalogTree->Children(key) == 0 || CatalogTree->Expanded(key);
}

std::optional<QString> PosteTree::NodeFullPath(const QString& key) const {
    if (!CatalogTree->Exists(key))
        return std::nullopt;
    return CatalogTree->FullPath(key);
}
