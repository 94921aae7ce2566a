/*
 * Shows an outline as a flat tree widget whose depth exists only as numbers. Each item lives
 * twice, as an entry in rows_ and as a top-level tree item at the same index, and methods that add
 * or remove must change both. The indent is also copied into the item's data, where the delegate
 * reads it to shift the drawing. Changes to indents, open states or the set of items mark
 * visibility as stale, and one later pass hides what lies under collapsed items. Mouse and
 * keyboard go through the same SetExpanded as code does, so they raise the same events.
 */
#include "platform/ui/controls/Outline.h"

#include "platform/basic/Error.h"
#include "platform/ui/controls/KeyDispatch.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {
namespace {

constexpr int IndentRole = Qt::UserRole;
// Used for drawing and, through IndentPixels, for finding clicks on the picture; both must use the
// same step.
constexpr int kStepPixels = 16;

QPixmap DefaultPicture(int kind) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    if (kind == outLeaf) {
        painter.setBrush(Qt::white);
        painter.drawRect(3, 1, 8, 11);
    } else {
        painter.setBrush(QColor(255, 220, 120));
        painter.drawRect(1, 3, 11, 8);
        painter.drawLine(4, 7, 9, 7);
        // The horizontal stroke alone reads as a minus; the closed picture adds the vertical one
        // to make a plus.
        if (kind == outClosed)
            painter.drawLine(6, 5, 6, 9);
    }
    return p;
}

// Draws each item shifted by its indent: the outline has no parent items, only depths.
class IndentDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        // Level 1 is not shifted and level 3 moves by 32 pixels; an item without indent data reads
        // as 0 and is raised to 1.
        const int indent = std::max(1, index.data(IndentRole).toInt());
        shifted.rect.adjust((indent - 1) * kStepPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    // Widens the hint by the same shift, so that deep items still have room for their whole text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += (std::max(1, index.data(IndentRole).toInt()) - 1) * kStepPixels;
        return s;
    }
};

} // namespace

Outline::Outline(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    setItemDelegate(new IndentDelegate(this));
    KeyMap::InstallObserver();
    for (int k = 0; k < 3; ++k)
        pictures_[k] = DefaultPicture(k);
}

int Outline::IndentPixels(int indent) const {
    return (std::max(1, indent) - 1) * kStepPixels;
}

void Outline::Check(int index) const {
    if (index < 0 || index >= ListCount())
        basic::Raise(381, QStringLiteral("Index de tableau de propriétés incorrect"));
}

int Outline::IndexOf(const QTreeWidgetItem* item) const {
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

// An index of -1 or ListCount() appends. The new item takes the indent of the one before it, or 1
// at the top: inserted after an item of indent 3, it starts at 3.
void Outline::AddItem(const QString& text, int index) {
    if (index < -1 || index > ListCount())
        basic::Raise(381, QStringLiteral("Index de tableau de propriétés incorrect"));
    const int at = index < 0 ? ListCount() : index;
    const int indent = at > 0 ? rows_[static_cast<size_t>(at - 1)].indent : 1;
    rows_.insert(rows_.begin() + at, Row{indent, true, outLeaf});
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, IndentRole, indent);
    insertTopLevelItem(at, item);
    ShowPicture(at);
    UpdateVisibility(at);
}

void Outline::RemoveItem(int index) {
    Check(index);
    rows_.erase(rows_.begin() + index);
    // Taking the item out of the tree hands its ownership to the caller, hence the delete.
    delete takeTopLevelItem(index);
    UpdateVisibility(std::max(0, index - 1));
}

void Outline::Clear() {
    rows_.clear();
    clear();
}

QString Outline::List(int index) const {
    Check(index);
    return topLevelItem(index)->text(0);
}

void Outline::SetList(int index, const QString& text) {
    Check(index);
    topLevelItem(index)->setText(0, text);
}

int Outline::Indent(int index) const {
    Check(index);
    return rows_[static_cast<size_t>(index)].indent;
}

void Outline::SetIndent(int index, int indent) {
    Check(index);
    // The first item counts as following an indent of 0, so it can only have 1; after an item of
    // indent 2, the values 1 to 3 are accepted.
    const int previous = index > 0 ? rows_[static_cast<size_t>(index - 1)].indent : 0;
    if (indent < 1 || indent > previous + 1)
        basic::Raise(32001, QStringLiteral("Mauvaise mise en retrait du plan"));
    rows_[static_cast<size_t>(index)].indent = indent;
    topLevelItem(index)->setData(0, IndentRole, indent);
    UpdateVisibility(std::max(0, index - 1));
}

// Looking at the next item is enough, since sub-items directly follow their parent; the last item
// has none.
bool Outline::HasSubItems(int index) const {
    Check(index);
    return index + 1 < ListCount() &&
           rows_[static_cast<size_t>(index + 1)].indent > rows_[static_cast<size_t>(index)].indent;
}

bool Outline::Expanded(int index) const {
    Check(index);
    return rows_[static_cast<size_t>(index)].expanded;
}

void Outline::SetExpanded(int index, bool expanded) {
    Check(index);
    Row& row = rows_[static_cast<size_t>(index)];
    // Setting the state an item already has raises no event. The picture is not touched here:
    // PictureType stays what the caller set.
    if (row.expanded == expanded)
        return;
    row.expanded = expanded;
    UpdateVisibility(index);
    if (expanded)
        emit Expand(index);
    else
        emit Collapse(index);
}

bool Outline::IsItemVisible(int index) {
    Check(index);
    // Brings pending changes into force first, so the answer is right even within the handler that
    // made them.
    Refresh();
    return !topLevelItem(index)->isHidden();
}

// Hidden states are recomputed in one pass once the changes of a handler are done (or when a
// caller asks), so that filling an outline item by item stays linear.
void Outline::UpdateVisibility(int) {
    // A pass is already queued and will cover this change too.
    if (dirty_)
        return;
    dirty_ = true;
    QMetaObject::invokeMethod(this, &Outline::Refresh, Qt::QueuedConnection);
}

void Outline::Refresh() {
    // A direct call may have done the work before the queued one arrives, which then ends here.
    if (!dirty_)
        return;
    dirty_ = false;
    std::vector<int> closed; // indents of the collapsed items in force
    for (int i = 0; i < ListCount(); ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        // Leaves the collapsed items that this one is not under. With indents 1, 2, 3, 1 and the
        // first item collapsed, the second and third are hidden; the fourth removes the 1 from the
        // stack and shows.
        while (!closed.empty() && closed.back() >= row.indent)
            closed.pop_back();
        const bool hidden = !closed.empty();
        if (topLevelItem(i)->isHidden() != hidden)
            topLevelItem(i)->setHidden(hidden);
        // Pushed only after the item's own state is set, so a collapsed item hides those below it
        // but not itself.
        if (!row.expanded)
            closed.push_back(row.indent);
    }
}

int Outline::PictureType(int index) const {
    Check(index);
    return rows_[static_cast<size_t>(index)].picture;
}

void Outline::SetPictureType(int index, int picture) {
    Check(index);
    // The value is used as an index into pictures_, so it is forced into 0 to 2; a 5 becomes 2.
    rows_[static_cast<size_t>(index)].picture = std::clamp(picture, 0, 2);
    ShowPicture(index);
}

void Outline::ShowPicture(int index) {
    topLevelItem(index)->setIcon(0, QIcon(pictures_[rows_[static_cast<size_t>(index)].picture]));
}

void Outline::SetPictureClosed(const QPixmap& picture) {
    pictures_[outClosed] = picture;
    // Items hold an icon made from the picture, so a new picture has to be given to them again.
    for (int i = 0; i < ListCount(); ++i)
        ShowPicture(i);
}
void Outline::SetPictureOpen(const QPixmap& picture) {
    pictures_[outOpen] = picture;
    for (int i = 0; i < ListCount(); ++i)
        ShowPicture(i);
}
void Outline::SetPictureLeaf(const QPixmap& picture) {
    pictures_[outLeaf] = picture;
    for (int i = 0; i < ListCount(); ++i)
        ShowPicture(i);
}

int Outline::ListIndex() const {
    QTreeWidgetItem* item = currentItem();
    // An item can be current without being selected; that counts as no selection.
    return item && item->isSelected() ? IndexOf(item) : -1;
}

void Outline::SetListIndex(int index) {
    if (index == -1) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    Check(index);
    setCurrentItem(topLevelItem(index));
    topLevelItem(index)->setSelected(true);
}

void Outline::mousePressEvent(QMouseEvent* event) {
    // Hidden states may still be pending; they are settled first so that the click meets the rows
    // as they should be shown.
    Refresh();
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const int index = IndexOf(item);
    if (index < 0 || !HasSubItems(index))
        return;
    // A click on the picture opens or closes the item.
    const QRect r = visualItemRect(item);
    // The row's rectangle knows nothing of the delegate's shift, so it is added here: at indent 3
    // the clickable band starts 32 pixels further right, and it is 8 pixels wider than the icon
    // size.
    const int left = r.left() + IndentPixels(rows_[static_cast<size_t>(index)].indent);
    if (event->position().x() >= left && event->position().x() < left + iconSize().width() + 8)
        SetExpanded(index, !Expanded(index));
}

void Outline::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Click();
}

void Outline::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void Outline::keyPressEvent(QKeyEvent* event) {
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) {
        const int index = ListIndex();
        // Plus and minus are taken only for an item with sub-items, and are used up even if it is
        // already in that state; otherwise the tree widget gets them.
        if (index >= 0 && HasSubItems(index) && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus)) {
            SetExpanded(index, e->key() == Qt::Key_Plus);
            e->accept();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    });
}

void Outline::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QTreeWidget::keyReleaseEvent(event);
}

} // namespace ui
