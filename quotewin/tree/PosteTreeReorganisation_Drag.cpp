// What is dragged over and dropped on the tree: in the reorganisation view a task node moves with
// its sub-tree after or under the node it is dropped on, the user choosing which; only the tree
// changes until the view is left. A splitter dropped on the tree sets the width of the tree pane.
#include "quotewin/tree/PosteTreeBranches.h"
#include "quotewin/tree/PosteTreeReorganisation.h"

#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PasteTree2.h"
#include "quotewin/tree/ReorgNodeTag.h"

#include <QPointer>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QString kTotal = QStringLiteral("0A");
// The node that stands for the moved task while its sub-tree moves under it.
const QString kStandIn = QStringLiteral("SKEY");
constexpr int kSameLevel = 1;
constexpr int kNextLevel = 2;

bool IsSplitter(const ui::DragSource& source) {
    return source.IsControl(QStringLiteral("Frame1")) || source.IsControl(QStringLiteral("Frame3")) ||
           source.IsControl(QStringLiteral("Frame5"));
}

bool Inside(const ui::TreeView& tree, const QString& key, const QString& branch) {
    for (QString above = tree.Parent(key); !above.isEmpty(); above = tree.Parent(above))
        if (above == branch)
            return true;
    return false;
}

// The node shows an option: its own picture says so, or the picture of a forced or by-total task
// hides the mark of its row.
bool ShowsOption(const ui::TreeView& tree, const QString& key) {
    const int selected = tree.SelectedImage(key);
    if (selected == PosteTree::PicOption || selected == PosteTree::PicOptionBranchOpen)
        return true;
    const int picture = tree.Image(key);
    const int16_t stored = reorgnode::StoredOption(tree.Tag(key));
    return (picture == PosteTree::PicForced || picture == PosteTree::PicByTotal) &&
           (stored == 1 || stored == 3);
}

void SetPictures(ui::TreeView& tree, const QString& key, int picture, int selected, int expanded) {
    tree.SetImage(key, picture);
    tree.SetSelectedImage(key, selected);
    tree.SetExpandedImage(key, expanded);
}

// A task left without sub-tasks: an option branch stays an option.
void ShowAsTask(ui::TreeView& tree, const QString& key) {
    if (tree.Image(key) == PosteTree::PicOptionBranch)
        SetPictures(tree, key, PosteTree::PicOption, PosteTree::PicOption, PosteTree::PicOption);
    else
        SetPictures(tree, key, PosteTree::PicTask, PosteTree::PicTaskSelected, PosteTree::PicTask);
}

} // namespace

void PosteTreeReorganisation::StartNodeDrag() {
    const QString source = DragSourceNode;
    if (source.isEmpty() || !tree_.CatalogTree->Exists(source) || PosteTree::IsReservedKey(source))
        return;
    QPointer<Poste> alive(&window_);
    DraggingNode = true;
    DraggedNodeKey = source;
    core::MainWindowLink* main = core::MainWindow();
    const QString status = main ? main->StatusText(1) : QString();
    if (main)
        main->SetStatusText(1, source);
    tree_.CatalogTree->Drag(tree_.pictures_->Picture(
        tree_.CatalogTree->Children(source) == 0 ? PosteTree::PicTask : PosteTree::PicBranch));
    if (!alive)
        return;
    // Dropped, abandoned by Escape or let go outside the tree: the drag is over.
    DraggingNode = false;
    DragSourceNode.clear();
    if (tree_.CatalogTree->Exists(tree_.CatalogTree->DropHighlight()))
        tree_.CatalogTree->SetDropHighlight(QString());
    if (main)
        main->SetStatusText(1, status);
}

void PosteTreeReorganisation::Catalog_DragOver(const ui::DragSource& /*source*/, int x, int y,
                                               int /*state*/) {
    if (state_.Quitting)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    if (view == QLatin1String("A")) {
        // The selected task stays shown while a splitter passes over the tree.
        const QString selected = tree_.CatalogTree->SelectedItem();
        if (!selected.isEmpty())
            tree_.Catalog_NodeClick(selected);
    } else if (view == QLatin1String("T") && DraggingNode) {
        tree_.CatalogTree->SetDropHighlight(tree_.CatalogTree->HitTest(x, y));
    }
}

void PosteTreeReorganisation::Catalog_DragDrop(const ui::DragSource& source, int x, int y) {
    if (state_.Quitting)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    if (IsSplitter(source) && !source.Is(tree_.CatalogTree)) {
        // The drop's x counts from the tree's own left edge, as the tree reports it.
        const int left = ui::ToTwips(tree_.CatalogTree->x());
        if (view == QLatin1String("M") || view == QLatin1String("N"))
            window_.SplitterDropped(u'M', left + x);
        else
            window_.SplitterDropped(state_.BillBook->Sheet() == BillCells::TaskSheet ? u'A' : u'B', left + x);
        return;
    }
    // Only a node of this tree moves, and only in the reorganisation view.
    if (view != QLatin1String("T") || !source.Is(tree_.CatalogTree) || !DraggingNode)
        return;
    struct DropEnd {
        PosteTreeReorganisation& area;
        ~DropEnd() {
            ui::TreeView& tree = *area.tree_.CatalogTree;
            if (tree.Exists(tree.DropHighlight()))
                tree.SetDropHighlight(QString());
            area.DraggingNode = false;
            area.DragSourceNode.clear();
        }
    } end{*this};
    tree_.CatalogTree->SetDropHighlight(tree_.CatalogTree->HitTest(x, y));
    const QString target = tree_.CatalogTree->DropHighlight();
    if (target.isEmpty())
        return;
    const QString dragged = DraggedNodeKey;
    if (dragged == kTotal) {
        ui::MsgBox(T(QStringLiteral("Ne pas déplacer la tache 1 !")), ui::vbExclamation);
        return;
    }
    // A parameter node holds no task, and a branch goes neither after nor under one of its own
    // tasks: as on itself, nothing moves.
    if (target == dragged || !tree_.CatalogTree->Exists(dragged) || PosteTree::IsReservedKey(target) ||
        Inside(*tree_.CatalogTree, target, dragged))
        return;
    int& answer = tree_.Branches().IndexForPaste;
    {
        PasteTree2 dialog(answer, &window_);
        ui::ShowModal(dialog, window_);
    }
    if (answer == kSameLevel) {
        if (target == kTotal) {
            ui::MsgBox(T(QStringLiteral("Impossible de coller une tache à ce Niveau")), ui::vbExclamation);
            return;
        }
        MoveAtTargetLevel(dragged, target);
    } else if (answer == kNextLevel) {
        if (tree_.CatalogTree->SelectedItem() == kTotal) {
            ui::MsgBox(T(QStringLiteral("Impossible de coller une tache à ce Niveau")), ui::vbExclamation);
            return;
        }
        MoveUnderTarget(dragged, target);
    }
}

void PosteTreeReorganisation::MoveAtTargetLevel(const QString& dragged, const QString& target) {
    ui::TreeView& tree = *tree_.CatalogTree;
    const QString formerParent = tree.Parent(dragged);
    const QString newParent = tree.Parent(target);
    if (newParent != formerParent && tree.Children(newParent) >= PosteTree::MostSubTasks) {
        PosteTree::TellSubTaskLimit();
        return;
    }
    window_.ReorganisationChanged = true;
    std::vector<QString> children;
    for (QString child = tree.Child(dragged); !child.isEmpty(); child = tree.Next(child))
        children.push_back(child);
    const bool onlyChild = tree.Children(formerParent) == 1;
    const int formerPictures[] = {tree.Image(formerParent), tree.SelectedImage(formerParent),
                                  tree.ExpandedImage(formerParent)};
    bool standIn = false;
    try {
        tree.Add(target, ui::tvwNext, kStandIn, tree.Text(dragged), tree.Image(dragged),
                 tree.SelectedImage(dragged));
        standIn = true;
        tree.SetTag(kStandIn, tree.Tag(dragged));
        tree.SetDropHighlight(kStandIn);
        // The sub-tree moves with it and keeps its order.
        for (const QString& child : children)
            tree.SetParent(child, kStandIn);
        // A task without sub-tasks is never shown open.
        if (!children.empty())
            tree.SetExpanded(kStandIn, true);
        if (onlyChild)
            ShowAsTask(tree, formerParent);
        else
            tree.SetExpandedImage(formerParent, tree.Image(formerParent) == PosteTree::PicOptionBranch
                                                    ? PosteTree::PicOptionBranchOpen
                                                    : PosteTree::PicBranchOpen);
        tree.Remove(dragged);
    } catch (const basic::Error& e) {
        // The tree is put back as it was: the sub-tree under the dragged node, no stand-in.
        qCDebug(lcQuotewin) << "reorganisation: the move at the target's level failed:" << e.what();
        if (tree.Exists(dragged)) {
            for (const QString& child : children)
                if (tree.Exists(child))
                    tree.SetParent(child, dragged);
            SetPictures(tree, formerParent, formerPictures[0], formerPictures[1], formerPictures[2]);
        }
        if (standIn && tree.Exists(kStandIn))
            tree.Remove(kStandIn);
        return;
    }
    const bool underOption = tree.Image(newParent) == PosteTree::PicOptionBranch;
    if (tree.Children(kStandIn) > 0)
        tree.SetExpandedImage(kStandIn, tree.Image(kStandIn) == PosteTree::PicOptionBranch
                                            ? PosteTree::PicOptionBranchOpen
                                            : PosteTree::PicBranchOpen);
    else if (underOption)
        SetPictures(tree, kStandIn, PosteTree::PicOption, PosteTree::PicOption, PosteTree::PicOption);
    else
        SetPictures(tree, kStandIn, PosteTree::PicTask, PosteTree::PicTaskSelected, PosteTree::PicBranchOpen);
    tree.SetKey(kStandIn, dragged);
    tree.SetSelectedItem(dragged);
    if (underOption && tree.Children(dragged) > 0) {
        SetPictures(tree, dragged, PosteTree::PicOptionBranch, PosteTree::PicOptionBranchOpen,
                    PosteTree::PicOptionBranchOpen);
        tree_.SetBranchImages(dragged);
    }
}

void PosteTreeReorganisation::MoveUnderTarget(const QString& dragged, const QString& target) {
    ui::TreeView& tree = *tree_.CatalogTree;
    const QString formerParent = tree.Parent(dragged);
    if (formerParent != target && tree.Children(target) >= PosteTree::MostSubTasks) {
        PosteTree::TellSubTaskLimit();
        return;
    }
    window_.ReorganisationChanged = true;
    if (tree.Children(target) == 0 &&
        ui::MsgBox(T(QStringLiteral("Voulez-vous détruire la minute : ")) + tree.Text(target) +
                       QLatin1Char('?'),
                   ui::vbOKCancel | ui::vbCritical, T(QStringLiteral("Détruire la minute"))) != ui::vbOK)
        return;
    // A task that shows an option, or lies in an option branch, becomes an option branch.
    const QString above = tree.Parent(target);
    const bool optionBranch = tree.Image(target) == PosteTree::PicOptionBranch || ShowsOption(tree, target) ||
                              (!above.isEmpty() && tree.Image(above) == PosteTree::PicOptionBranch);
    try {
        tree.SetParent(dragged, target);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "reorganisation: the move under the target failed:" << e.what();
        return;
    }
    if (formerParent != target && tree.Children(formerParent) == 0)
        ShowAsTask(tree, formerParent);
    if (optionBranch)
        SetPictures(tree, target, PosteTree::PicOptionBranch, PosteTree::PicOptionBranchOpen,
                    PosteTree::PicOptionBranchOpen);
    else
        SetPictures(tree, target, PosteTree::PicBranch, PosteTree::PicBranchOpen, PosteTree::PicBranchOpen);
    tree.SetExpanded(target, true);
    tree.SetSelectedItem(target);
    if (!optionBranch)
        return;
    // What is dropped into an option branch takes the option pictures, all the way down.
    if (tree.Children(dragged) == 0) {
        SetPictures(tree, dragged, PosteTree::PicOption, PosteTree::PicOption, PosteTree::PicOption);
    } else {
        SetPictures(tree, dragged, PosteTree::PicOptionBranch, PosteTree::PicOptionBranchOpen,
                    PosteTree::PicOptionBranchOpen);
        tree_.SetBranchImages(dragged);
    }
}
