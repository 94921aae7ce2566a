#include "quotewin/tree/PosteTree.h"

#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"

PosteTree::PosteTree(Poste& window, PosteState& state)
    : PosteArea(window, state), CatalogTree(new ui::TreeView(&window)) {
    CatalogTree->setObjectName(QStringLiteral("Catalog"));
    CatalogTree->setHeaderHidden(true);
    QObject::connect(CatalogTree, &ui::TreeView::Collapse, CatalogTree,
                     [this](const QString& key) { Catalog_Collapse(key); });
    QObject::connect(CatalogTree, &ui::TreeView::Expand, CatalogTree,
                     [this](const QString& key) { Catalog_Expand(key); });
}

std::optional<bool> PosteTree::TaskNodeIsExpanded(const QString& key) const {
    if (!CatalogTree->Exists(key))
        return std::nullopt;
    return CatalogTree->Children(key) == 0 || CatalogTree->Expanded(key);
}

std::optional<QString> PosteTree::NodeFullPath(const QString& key) const {
    if (!CatalogTree->Exists(key))
        return std::nullopt;
    return CatalogTree->FullPath(key);
}

void PosteTree::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    if (index >= 0 && size_t(index) < SignetsDeCetteForme.size())
        SignetsDeCetteForme[size_t(index)] = text;
}

QString PosteTree::ReadSignetsDeCetteForme(int16_t index) const {
    if (index < 0 || size_t(index) >= SignetsDeCetteForme.size())
        return {};
    return SignetsDeCetteForme[size_t(index)];
}

void PosteTree::FillTheBookmarkBox() {
    // Gaps left by deleted bookmarks close up, keeping the order the user made them in.
    std::array<QString, 25> packed;
    size_t n = 0;
    for (const QString& text : SignetsDeCetteForme)
        if (!text.isEmpty())
            packed[n++] = text;
    SignetsDeCetteForme = packed;
}
