/*
 * Keeps a single-column Qt tree whose nodes are named by string keys: byKey_ leads from a key to
 * its item, and KeyRole on the item leads back. Calls resolve the key first and then work on Qt's
 * own structure for parents, order and open state. Picture numbers and tags are item data, so they
 * travel with a node that moves; ShowPicture turns the numbers into an icon when style, image list
 * or open state changes. Qt's signals and input events go out again as the tree's own events, with
 * mouse positions in twips. Code that adds, renames or removes nodes must keep byKey_, KeyRole and
 * dropHighlight_ in step.
 */
#include "platform/ui/controls/TreeView.h"

#include "platform/basic/Error.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/KeyDispatch.h"
#include "platform/ui/metrics/Twips.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <functional>

namespace ui {
namespace {

// Each value sits in column 0 of the item under its role. A role that was never set reads as 0
// through toInt, which is how a node without an expanded picture is recognised.
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int SelectedImageRole = Qt::UserRole + 2;
constexpr int ExpandedImageRole = Qt::UserRole + 3;
constexpr int TagRole = Qt::UserRole + 4;
// The picture the node shows now (IconFor's pair), so that a node whose picture stays is not
// given it again: each change of an item's icon is a change of the model that the view follows.
constexpr int ShownPictureRole = Qt::UserRole + 5;

// Keys given to nodes added without one: a form cannot name them, so they cannot collide with
// its own keys.
const QString kPrivatePrefix = QStringLiteral("\x01node");

// The odd styles of TreeStyle are the ones with pictures: 1, 3, 5 and 7.
bool ShowsPictures(int style) {
    return style % 2 == 1;
}
bool ShowsPlusMinus(int style) {
    return style == 2 || style == 3 || style == 6 || style == 7;
}

// Visits the item before its children, at every depth. The action must not delete the item or
// change its children, because the loop reads them after the call.
void ForEachInSubtree(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& act) {
    act(item);
    for (int i = 0; i < item->childCount(); ++i)
        ForEachInSubtree(item->child(i), act);
}

} // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    header()->hide();
    // With one height for all rows Qt need not measure each of them, which matters for large
    // trees. The price is that no single node can have a taller row.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDropIndicatorShown(false);
    setIndentation(ToPixels(150));
    // Without tracking, Qt sends moves only while a button is held, and MouseMove would not be
    // raised on plain hovering.
    setMouseTracking(true);
    KeyMap::InstallObserver();
    ApplyHideSelection();
    // Only a node with an expanded picture changes its picture as it opens or closes.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Qt emits this signal once the state has changed, so ShowPicture already reads the new
        // one. The picture is set before Expand goes out, so a handler finds the node as it now
        // looks.
        if (item->data(0, ExpandedImageRole).toInt() > 0)
            ShowPicture(item);
        emit Expand(Key(item));
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, ExpandedImageRole).toInt() > 0)
            ShowPicture(item);
        emit Collapse(Key(item));
    });
    // Drags arrive at the viewport, whose pixels are the ones HitTest takes in twips.
    dropTarget_ = std::make_unique<DropTarget>(
        *viewport(),
        [this](const DragSource& source, QPoint p, int state, bool&) {
            const QPoint t = TwipsAt(p);
            emit DragOver(source, t.x(), t.y(), state);
        },
        [this](const DragSource& source, QPoint p) {
            const QPoint t = TwipsAt(p);
            emit DragDrop(source, t.x(), t.y());
        });
}

TreeView::~TreeView() = default;

// A null item gives "". Parent, FirstRoot, HitTest and FirstVisible rely on that to turn Qt's null
// result into "none" without a test of their own.
QString TreeView::Key(const QTreeWidgetItem* item) const {
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString TreeView::KeyOf(const QTreeWidgetItem* item) const {
    return Key(item);
}

// The lookup that does not raise: an unknown key gives null here, where Need stops with an error.
QTreeWidgetItem* TreeView::ItemOf(const QString& key) const {
    return byKey_.value(key, nullptr);
}

// Callers dereference the result without testing it, so they depend on Raise not returning.
QTreeWidgetItem* TreeView::Need(const QString& key) const {
    QTreeWidgetItem* item = byKey_.value(key, nullptr);
    if (!item)
        basic::Raise(treeerr::NodeNotFound, QStringLiteral("Élément introuvable : ") + key);
    return item;
}

// Builds the icon for a pair of picture numbers once and shares it between the nodes that show the
// same pair. No image list, or a number of 0 or less, gives an empty icon.
QIcon TreeView::IconFor(int image, int selectedImage) const {
    if (!images_ || image <= 0)
        return {};
    // Packs both numbers into one cache key: image 3 with selected image 4 gives
    // 0x0000000300000004. The cast through quint32 keeps a negative number from spreading its sign
    // bits over the other half.
    const quint64 id =
        (static_cast<quint64>(static_cast<quint32>(image)) << 32) | static_cast<quint32>(selectedImage);
    auto found = icons_.constFind(id);
    if (found != icons_.constEnd())
        return *found;
    QIcon icon;
    icon.addPixmap(images_->Picture(image), QIcon::Normal);
    // A node without a selected picture keeps its normal one while selected; without this pixmap
    // Qt would derive a tinted one for the Selected mode.
    const QPixmap selected = images_->Picture(selectedImage > 0 ? selectedImage : image);
    icon.addPixmap(selected, QIcon::Selected);
    icons_.insert(id, icon);
    return icon;
}

// Works out which pair the node should show now and touches the item only if that differs from the
// recorded pair. With image 1 and expanded image 2, the pair is (1, 0) while closed and (2, 0)
// while open. It is const because it changes the item and the mutable icon cache, not the tree's
// own fields.
void TreeView::ShowPicture(QTreeWidgetItem* item, bool force) const {
    int image = 0;
    int selectedImage = 0;
    // In a style without pictures both numbers stay 0 and the icon is removed, but the stored
    // numbers remain for a later SetStyle to bring back.
    if (ShowsPictures(style_) && images_) {
        image = item->data(0, ImageRole).toInt();
        const int expandedImage = item->data(0, ExpandedImageRole).toInt();
        if (expandedImage > 0 && item->isExpanded())
            image = expandedImage;
        selectedImage = image > 0 ? item->data(0, SelectedImageRole).toInt() : 0;
    }
    // Same packing as the key in IconFor, with 0 standing for no picture.
    const qint64 shown =
        image > 0 ? (static_cast<qint64>(static_cast<quint32>(image)) << 32) | static_cast<quint32>(selectedImage) : 0;
    // A new item has no recorded pair, so the value is invalid and the icon is set the first time.
    // The pair does not say which image list it came from, hence force when the list is replaced.
    const QVariant before = item->data(0, ShownPictureRole);
    if (!force && before.isValid() && before.toLongLong() == shown)
        return;
    item->setData(0, ShownPictureRole, shown);
    item->setIcon(0, IconFor(image, selectedImage));
}

QString TreeView::Add(const QString& relative, int relationship, const QString& key, const QString& text,
                      int image, int selectedImage) {
    QTreeWidgetItem* rel = nullptr;
    // tvwChild is looked up even with an empty relative, because a child cannot be placed without
    // a parent. The other relationships with an empty relative mean the root level.
    if (!relative.isEmpty() || relationship == tvwChild) {
        rel = byKey_.value(relative, nullptr);
        if (!rel)
            basic::Raise(treeerr::BadIndentation, QStringLiteral("Mauvaise mise en retrait du plan"));
    }
    // The counter only goes up, and Clear leaves it alone, so a private key is not handed out
    // twice.
    const QString k = key.isEmpty() ? kPrivatePrefix + QString::number(++privateKeys_) : key;
    // The key's place, found once: taken, it is left as it was.
    QTreeWidgetItem*& slot = byKey_[k];
    if (slot)
        basic::Raise(treeerr::KeyNotUnique, QStringLiteral("La clé n'est pas unique dans la collection"));
    auto* item = new QTreeWidgetItem;
    slot = item;
    item->setText(0, text);
    item->setData(0, KeyRole, k);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    // Items start with Qt's policy of showing a box only when they have children, so just the
    // styles without boxes need a change.
    if (!ShowsPlusMinus(style_))
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    // Given its picture before it joins the tree: the view has nothing to follow yet.
    ShowPicture(item);

    // At the root level without a relative, tvwPrevious has nothing to stand before and so acts
    // like tvwFirst; the rest append.
    if (!rel) {
        if (relationship == tvwFirst || relationship == tvwPrevious)
            insertTopLevelItem(0, item);
        else
            addTopLevelItem(item);
    } else if (relationship == tvwChild) {
        rel->addChild(item);
    } else {
        QTreeWidgetItem* parent = rel->parent();
        const int count = parent ? parent->childCount() : topLevelItemCount();
        // Position of the relative among its siblings, taken before the insertion shifts them.
        // Among A, B, C with B as the relative, at is 1: tvwNext inserts at 2, tvwPrevious at 1,
        // tvwFirst at 0, and tvwLast keeps count, which is 3.
        const int at = parent ? parent->indexOfChild(rel) : indexOfTopLevelItem(rel);
        int position = count;
        switch (relationship) {
        case tvwFirst:
            position = 0;
            break;
        case tvwNext:
            position = at + 1;
            break;
        case tvwPrevious:
            position = at;
            break;
        default:
            break;
        }
        if (parent)
            parent->insertChild(position, item);
        else
            insertTopLevelItem(position, item);
    }
    return k;
}

// Drops the keys of a whole subtree. It must run while the items still exist, since the keys are
// read from them; deleting first would leave dangling pointers in byKey_.
void TreeView::Forget(QTreeWidgetItem* item) {
    ForEachInSubtree(item, [this](QTreeWidgetItem* i) {
        const QString k = Key(i);
        byKey_.remove(k);
        if (k == dropHighlight_)
            dropHighlight_.clear();
    });
}

void TreeView::Remove(const QString& key) {
    QTreeWidgetItem* item = Need(key);
    Forget(item);
    // Qt's item destructor detaches the item from the tree and deletes its children with it.
    delete item;
}

void TreeView::Clear() {
    // A tree cleared is mostly filled again with as many nodes.
    const qsizetype nodes = byKey_.size();
    // The map is emptied before Qt deletes the items, so nothing called during clear() can reach a
    // dying item by its key.
    byKey_.clear();
    byKey_.reserve(nodes);
    dropHighlight_.clear();
    clear();
}

QString TreeView::Text(const QString& key) const {
    return Need(key)->text(0);
}
void TreeView::SetText(const QString& key, const QString& text) {
    Need(key)->setText(0, text);
}

QString TreeView::FullPath(const QString& key) const {
    QStringList parts;
    // Climbs from the node to its root, putting each text in front: for C under B under A the list
    // grows C, B C, A B C and joins to A\B\C with the default separator.
    for (const QTreeWidgetItem* i = Need(key); i; i = i->parent())
        parts.prepend(i->text(0));
    return parts.join(separator_);
}

void TreeView::SetKey(const QString& key, const QString& newKey) {
    QTreeWidgetItem* item = Need(key);
    // Has to come before the test below, which would find the node's own key and report it as
    // taken.
    if (newKey == key)
        return;
    if (byKey_.contains(newKey))
        basic::Raise(treeerr::KeyNotUnique, QStringLiteral("La clé n'est pas unique dans la collection"));
    // The key is held in three places, the map, the item and perhaps dropHighlight_, and all three
    // change here together.
    byKey_.remove(key);
    byKey_.insert(newKey, item);
    item->setData(0, KeyRole, newKey);
    if (dropHighlight_ == key)
        dropHighlight_ = newKey;
}

QVariant TreeView::Tag(const QString& key) const {
    return Need(key)->data(0, TagRole);
}
void TreeView::SetTag(const QString& key, const QVariant& tag) {
    Need(key)->setData(0, TagRole, tag);
}

QString TreeView::Parent(const QString& key) const {
    return Key(Need(key)->parent());
}

void TreeView::SetParent(const QString& key, const QString& newParent) {
    QTreeWidgetItem* item = Need(key);
    // Need raises for an unknown parent before anything has moved, so a failed call leaves the
    // tree as it was.
    QTreeWidgetItem* target = newParent.isEmpty() ? nullptr : Need(newParent);
    // The climb starts at the target itself, so it catches both the node as its own parent and a
    // target deeper in its subtree.
    for (QTreeWidgetItem* t = target; t; t = t->parent())
        if (t == item)
            basic::Raise(treeerr::InvalidMove,
                         QStringLiteral("Impossible de déplacer un élément sous lui-même"));
    // Qt keeps the open state of a branch in the view: note it before the move and restore it.
    QList<QTreeWidgetItem*> open;
    ForEachInSubtree(item, [&open](QTreeWidgetItem* i) {
        if (i->isExpanded())
            open.append(i);
    });
    // Read before the move, because taking the item out makes Qt choose another current item.
    const bool wasCurrent = currentItem() == item;
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    if (target)
        target->addChild(item);
    else
        addTopLevelItem(item);
    // Reopening the branches is not a user-visible opening, so no Expand event may come from it.
    // Their pictures need no refresh either, as each item carries its icon along.
    const QSignalBlocker quiet(this);
    for (QTreeWidgetItem* i : open)
        i->setExpanded(true);
    if (wasCurrent)
        setCurrentItem(item);
}

int TreeView::Children(const QString& key) const {
    return Need(key)->childCount();
}

QString TreeView::Child(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    return item->childCount() ? Key(item->child(0)) : QString();
}

QString TreeView::LastChild(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    return item->childCount() ? Key(item->child(item->childCount() - 1)) : QString();
}

QString TreeView::Next(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    // A root has no parent item in Qt, so its siblings are read from the tree's top level instead.
    // Previous and LastSibling split the same way.
    if (QTreeWidgetItem* parent = item->parent()) {
        const int at = parent->indexOfChild(item);
        return at + 1 < parent->childCount() ? Key(parent->child(at + 1)) : QString();
    }
    const int at = indexOfTopLevelItem(item);
    return at + 1 < topLevelItemCount() ? Key(topLevelItem(at + 1)) : QString();
}

QString TreeView::Previous(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    if (QTreeWidgetItem* parent = item->parent()) {
        const int at = parent->indexOfChild(item);
        return at > 0 ? Key(parent->child(at - 1)) : QString();
    }
    const int at = indexOfTopLevelItem(item);
    return at > 0 ? Key(topLevelItem(at - 1)) : QString();
}

QString TreeView::FirstSibling(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    return item->parent() ? Key(item->parent()->child(0)) : Key(topLevelItem(0));
}

QString TreeView::LastSibling(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    if (QTreeWidgetItem* parent = item->parent())
        return Key(parent->child(parent->childCount() - 1));
    return Key(topLevelItem(topLevelItemCount() - 1));
}

QString TreeView::Root(const QString& key) const {
    QTreeWidgetItem* item = Need(key);
    while (item->parent())
        item = item->parent();
    return Key(item);
}

QString TreeView::FirstRoot() const {
    return Key(topLevelItem(0));
}

int TreeView::Level(const QString& key) const {
    int level = 1;
    // Counts the ancestors on top of 1: a root has none and gives 1, a grandchild of a root gives
    // 3.
    for (QTreeWidgetItem* i = Need(key)->parent(); i; i = i->parent())
        ++level;
    return level;
}

bool TreeView::Expanded(const QString& key) const {
    return Need(key)->isExpanded();
}
// The picture and the Expand or Collapse event follow from the signals connected in the
// constructor, so nothing else is done here.
void TreeView::SetExpanded(const QString& key, bool expanded) {
    Need(key)->setExpanded(expanded);
}

int TreeView::Image(const QString& key) const {
    return Need(key)->data(0, ImageRole).toInt();
}
void TreeView::SetImage(const QString& key, int image) {
    QTreeWidgetItem* item = Need(key);
    // The number is stored whatever the style; ShowPicture decides whether it is visible now. The
    // two other picture setters do the same.
    item->setData(0, ImageRole, image);
    ShowPicture(item);
}
int TreeView::SelectedImage(const QString& key) const {
    return Need(key)->data(0, SelectedImageRole).toInt();
}
void TreeView::SetSelectedImage(const QString& key, int image) {
    QTreeWidgetItem* item = Need(key);
    item->setData(0, SelectedImageRole, image);
    ShowPicture(item);
}
int TreeView::ExpandedImage(const QString& key) const {
    return Need(key)->data(0, ExpandedImageRole).toInt();
}
void TreeView::SetExpandedImage(const QString& key, int image) {
    QTreeWidgetItem* item = Need(key);
    item->setData(0, ExpandedImageRole, image);
    ShowPicture(item);
}

bool TreeView::Bold(const QString& key) const {
    return Need(key)->font(0).bold();
}
void TreeView::SetBold(const QString& key, bool bold) {
    QTreeWidgetItem* item = Need(key);
    QFont f = item->font(0);
    f.setBold(bold);
    item->setFont(0, f);
}

// The tree keeps only the pointer, so the list must live as long as it is set here; null takes the
// pictures away. The cached icons were made from the former list and go first. The redraw is
// forced because the numbers stay equal while the pictures behind them differ.
void TreeView::SetImageList(const ImageList* images) {
    images_ = images;
    icons_.clear();
    for (QTreeWidgetItem* item : std::as_const(byKey_))
        ShowPicture(item, true);
}

void TreeView::EnsureVisible(const QString& key) {
    QTreeWidgetItem* item = Need(key);
    // Opens only the ancestors, not the node itself, and raises Expand for those that were closed.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        if (!p->isExpanded())
            p->setExpanded(true);
    scrollToItem(item);
}

QString TreeView::SelectedItem() const {
    QTreeWidgetItem* item = currentItem();
    // Current and selected are separate states in Qt, so an item that is merely current does not
    // count as the selection.
    return item && item->isSelected() ? Key(item) : QString();
}

void TreeView::SetSelectedItem(const QString& key) {
    if (key.isEmpty()) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    QTreeWidgetItem* item = Need(key);
    setCurrentItem(item);
    // setCurrentItem alone may not select an item that was already current, so the selection is
    // stated outright.
    item->setSelected(true);
}

void TreeView::ExpandAll() {
    // Qt sends no itemExpanded for this call, so the handler that changes pictures does not run
    // and the loop below takes its place.
    expandAll();
    // Only a node with children shows an expanded picture.
    for (QTreeWidgetItem* item : std::as_const(byKey_))
        if (item->childCount() > 0 && item->data(0, ExpandedImageRole).toInt() > 0)
            ShowPicture(item);
}

QString TreeView::HitTest(int xTwips, int yTwips) const {
    return Key(itemAt(ToPixels(xTwips), ToPixels(yTwips)));
}

QRect TreeView::NodeRect(const QString& key) const {
    return visualItemRect(Need(key));
}

void TreeView::SetDropHighlight(const QString& key) {
    if (!dropHighlight_.isEmpty())
        if (QTreeWidgetItem* old = byKey_.value(dropHighlight_, nullptr))
            old->setBackground(0, QBrush());
    // Cleared before Need can raise, so that an unknown key leaves no highlight recorded.
    dropHighlight_.clear();
    if (key.isEmpty())
        return;
    QTreeWidgetItem* item = Need(key);
    // The Active brush is named explicitly because ApplyHideSelection may have blended the
    // Inactive one into the background.
    item->setBackground(0, palette().brush(QPalette::Active, QPalette::Highlight));
    dropHighlight_ = key;
}

QString TreeView::FirstVisible() const {
    return Key(itemAt(0, 0));
}

void TreeView::SetStyle(int style) {
    // Out-of-range styles go to the nearest end: 9 becomes 7 and -1 becomes 0.
    style_ = std::clamp(style, 0, 7);
    // Boxes at the roots need both a style with boxes and root lines. SetLineStyle computes the
    // same condition, so the two may be called in either order.
    setRootIsDecorated(ShowsPlusMinus(style_) && lineStyle_ == 1);
    const auto policy = ShowsPlusMinus(style_) ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                               : QTreeWidgetItem::DontShowIndicator;
    for (QTreeWidgetItem* item : std::as_const(byKey_)) {
        item->setChildIndicatorPolicy(policy);
        ShowPicture(item);
    }
}

void TreeView::SetLineStyle(int lineStyle) {
    lineStyle_ = lineStyle;
    setRootIsDecorated(ShowsPlusMinus(style_) && lineStyle_ == 1);
}

void TreeView::SetIndentationTwips(int twipsValue) {
    // A negative indentation counts as 0.
    setIndentation(std::max(0, ToPixels(twipsValue)));
}

void TreeView::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    ApplyHideSelection();
}

// Hides the selection by painting it, in the palette group used without focus, in the colours of
// ordinary rows; the selection itself stays and SelectedItem still reports it. To show it again,
// the colours come from a fresh default palette, since this widget's own have been overwritten.
void TreeView::ApplyHideSelection() {
    QPalette p = palette();
    const QPalette standard = QPalette();
    if (hideSelection_) {
        p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Inactive, QPalette::Base));
        p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   p.brush(QPalette::Inactive, QPalette::Text));
    } else {
        p.setBrush(QPalette::Inactive, QPalette::Highlight,
                   standard.brush(QPalette::Inactive, QPalette::Highlight));
        p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   standard.brush(QPalette::Inactive, QPalette::HighlightedText));
    }
    setPalette(p);
}

void TreeView::SetLabelEdit(bool automatic) {
    setEditTriggers(automatic ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                              : QAbstractItemView::NoEditTriggers);
    // Qt opens an editor only when the trigger is set and the item is flagged editable, so both
    // are changed.
    for (QTreeWidgetItem* item : std::as_const(byKey_))
        item->setFlags(automatic ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

// Converts the way back from HitTest: the pixel (10, 4) becomes (150, 60) twips at 15 per pixel.
QPoint TreeView::TwipsAt(const QPoint& p) const {
    return {ToTwips(p.x()), ToTwips(p.y())};
}

void TreeView::mousePressEvent(QMouseEvent* event) {
    // A right press is kept from Qt, which would otherwise select the node under it. For the other
    // buttons Qt goes first, so the selection is already up to date when MouseDown is raised.
    if (event->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(event);
    const QPoint t = TwipsAt(event->position().toPoint());
    emit MouseDown(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()), t.x(), t.y());
}

void TreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton)
        QTreeWidget::mouseReleaseEvent(event);
    const QPoint t = TwipsAt(event->position().toPoint());
    emit MouseUp(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()), t.x(), t.y());
    if (event->button() == Qt::LeftButton) {
        // Looked up only after MouseUp has been handled, so a handler that removed nodes leaves no
        // stale item here. Over empty space NodeClick is left out and Click still comes.
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            emit NodeClick(Key(item));
        emit Click();
    }
}

void TreeView::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    const QPoint t = TwipsAt(event->position().toPoint());
    // Uses buttons(), the ones held down, because button() is empty for a move.
    emit MouseMove(KeyMap::MouseButton(event->buttons()), KeyMap::ShiftMask(event->modifiers()), t.x(),
                   t.y());
}

// Qt sends press, release, double click, release, so DblClick arrives after a first Click and the
// last release raises NodeClick and Click again.
void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void TreeView::keyPressEvent(QKeyEvent* event) {
    // Qt's own key handling is passed along as a callback, while on release it is called directly
    // after the dispatch.
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QTreeWidget::keyPressEvent(e); });
}

void TreeView::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QTreeWidget::keyReleaseEvent(event);
}

void TreeView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    emit GotFocus();
}

void TreeView::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    emit LostFocus();
}

void TreeView::Drag(const QPixmap& icon) {
    // The drag source is identified by the object names of the tree and of its window, so a
    // handler can tell trees on different forms apart.
    const QWidget* form = window();
    StartDrag(*this, DragSource{objectName(), form ? form->objectName() : QString(), {}}, icon);
}

} // namespace ui
