#include "quotewin/tree/PosteTreeBranches.h"
#include "quotewin/tree/PosteTreeCreation.h"
#include "quotewin/tree/PosteTreeReorganisation.h"
#include "platform/basic/Strings.h"
#include "platform/ui/toolbars/ToolRegistry.h"

#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Pictures of our own for the fixed meanings of the node pictures: folders for branches (blue for
// options), sheets for tasks coloured by how they are priced, and the parameter nodes' signs.
std::unique_ptr<ui::ImageList> MakeNodePictures() {
    enum Shape { Folder, OpenFolder, Sheet, Disc, Box, Empty };
    struct Drawing {
        Shape shape;
        QColor colour;
    };
    const Drawing drawings[] = {
        {Folder, QColor(214, 170, 40)},      // 1 branch
        {OpenFolder, QColor(240, 200, 80)},  // 2 branch, open
        {Sheet, Qt::white},                  // 3 task
        {Disc, QColor(60, 120, 200)},        // 4 hourly rates
        {Disc, QColor(40, 160, 70)},         // 5 currencies
        {Empty, Qt::transparent},            // 6 unused
        {Sheet, QColor(150, 190, 240)},      // 7 option
        {Sheet, QColor(230, 80, 70)},        // 8 forced price
        {Sheet, QColor(245, 170, 60)},       // 9 priced by total
        {Box, QColor(150, 100, 50)},         // 10 supplies
        {Folder, QColor(70, 120, 210)},      // 11 option branch
        {OpenFolder, QColor(110, 160, 240)}, // 12 option branch, open
        {Sheet, QColor(255, 255, 170)},      // 13 task, selected
    };
    auto pictures = std::make_unique<ui::ImageList>();
    for (const Drawing& d : drawings) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setPen(d.shape == Empty ? Qt::transparent : QColor(60, 60, 60));
        p.setBrush(d.colour);
        switch (d.shape) {
        case Folder:
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 5, 2);
            break;
        case OpenFolder:
            p.drawRect(1, 4, 13, 10);
            p.drawLine(3, 7, 14, 7);
            break;
        case Sheet:
            p.drawRect(3, 1, 10, 13);
            p.drawLine(5, 5, 11, 5);
            p.drawLine(5, 8, 11, 8);
            break;
        case Disc:
            p.drawEllipse(2, 2, 11, 11);
            break;
        case Box:
            p.drawRect(2, 4, 11, 9);
            p.drawLine(2, 7, 13, 7);
            break;
        case Empty:
            break;
        }
        p.end();
        pictures->Add(picture);
    }
    return pictures;
}

} // namespace

PosteTree::PosteTree(Poste& window, PosteState& state)
    : PosteArea(window, state), CatalogTree(new ui::TreeView(&window)), pictures_(MakeNodePictures()),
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
    return CatalogTree->Children(key) == 0 || CatalogTree->Expanded(key);
}

std::optional<QString> PosteTree::NodeFullPath(const QString& key) const {
    if (!CatalogTree->Exists(key))
        return std::nullopt;
    return CatalogTree->FullPath(key);
}
