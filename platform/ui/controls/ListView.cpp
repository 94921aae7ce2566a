/*
 * Gives a QTreeWidget the behaviour of a flat multi-column list whose rows and columns count from
 * 1, with 0 for no row. Methods that take a row index resolve it through Row, which raises on a
 * bad one. Keys, tags and icon numbers travel as data in a row's first column, while byKey_ maps
 * keys to row pointers and must change together with the rows. The sort fields hold the wanted
 * order and Resort applies it. A label edit passes through edit, the delegate and FinishEdit, with
 * an event on either side that can cancel it.
 */
#include "platform/ui/controls/ListView.h"

#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/KeyDispatch.h"
#include "platform/ui/metrics/Twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace ui {

namespace {
// All four roles are stored on column 0 only, whichever column is shown or sorted, so reads and
// writes must both name column 0.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int IconRole = Qt::UserRole + 2;
constexpr int GhostedRole = Qt::UserRole + 3;

// Both the binary search in AddItem and the full sort through ListRow compare here, so a row
// inserted singly lands where a sort would put it.
bool Less(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) {
    return basic::StrComp(a.text(column), b.text(column), basic::vbTextCompare) < 0;
}

// A row compares by the text of the column the view sorts on.
class ListRow final : public QTreeWidgetItem {
public:
    // Reads the column from the view, so it works only for rows already in it; a row outside any
    // view compares by column 0.
    bool operator<(const QTreeWidgetItem& other) const override {
        return Less(*this, other, treeWidget() ? treeWidget()->sortColumn() : 0);
    }
};
} // namespace

// Hands the edited text to the view's AfterLabelEdit instead of writing it straight away.
class ListViewEditor final : public QStyledItemDelegate {
public:
    // The view is also the QObject parent, so the delegate is destroyed with it and view_ needs no
    // check.
    explicit ListViewEditor(ListView* view) : QStyledItemDelegate(view), view_(view) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        view_->FinishEdit(view_->itemFromIndex(index), line->text());
    }
    // Enter ends the edit here and now: left to go on, the key reaches the window's default
    // button, which would then act on the former text before the queued end of edit takes the new
    // one.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // The commit must come before the close: it leads to setModelData, which reads the
                // text from the editor.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ListView* view_;
};

// Editing starts switched off, so a label opens only through StartLabelEdit until
// SetLabelEditAutomatic(true). The last section does not stretch, which keeps its width at what
// the caller set.
ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ListViewEditor(this));
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    KeyMap::InstallObserver();
    ApplyHideSelection();
    connect(header(), &QHeaderView::sectionClicked, this, &ListView::HeaderClicked);
}

// Returns the 1-based number of the new column: the first call finds 0 columns and returns 1. The
// count grows before the width is set because SetColumnWidthTwips rejects columns that do not
// exist yet. MakeRow copies the alignment into each row, so rows added earlier do not take it
// over.
int ListView::AddColumn(const QString& headerText, int widthTwips, Qt::Alignment alignment) {
    const int column = columnCount();
    setColumnCount(column + 1);
    QTreeWidgetItem* h = headerItem();
    h->setText(column, headerText);
    h->setTextAlignment(column, alignment | Qt::AlignVCenter);
    SetColumnWidthTwips(column + 1, widthTwips);
    return column + 1;
}

void ListView::ClearColumns() {
    Clear();
    setColumnCount(0);
}

// A hidden column reports 0, matching the width that hides it in SetColumnWidthTwips.
int ListView::ColumnWidthTwips(int column) const {
    if (column < 1 || column > columnCount())
        basic::Raise(35600, QStringLiteral("Index hors limites"));
    return header()->isSectionHidden(column - 1) ? 0 : ToTwips(columnWidth(column - 1));
}

// A width of zero or less hides the column and a positive one shows it again. The test is on
// pixels, so a small width in twips that converts to 0 pixels hides it too.
void ListView::SetColumnWidthTwips(int column, int widthTwips) {
    if (column < 1 || column > columnCount())
        basic::Raise(35600, QStringLiteral("Index hors limites"));
    const int pixels = ToPixels(widthTwips);
    header()->setSectionHidden(column - 1, pixels <= 0);
    if (pixels > 0)
        setColumnWidth(column - 1, pixels);
}

QString ListView::ColumnHeader(int column) const {
    return headerItem()->text(column - 1);
}

void ListView::SetHideColumnHeaders(bool hide) {
    header()->setVisible(!hide);
}

// Builds a row without placing it: the caller must add it to the view at once, since byKey_
// already points to it. A key in use raises 35602 before anything is allocated. An empty key is
// not registered, so any number of rows may go without one.
QTreeWidgetItem* ListView::MakeRow(const QStringList& texts, const QString& key, int smallIcon) {
    if (!key.isEmpty() && byKey_.contains(key))
        basic::Raise(35602, QStringLiteral("La clé n'est pas unique dans la collection"));
    auto* item = new ListRow;
    // At least one text is kept even before columns exist. With 2 columns and 4 texts, the last 2
    // texts are dropped; with fewer texts than columns, the rest stay blank.
    const int columns = std::max(1, columnCount());
    for (int c = 0; c < texts.size() && c < columns; ++c) {
        item->setText(c, texts[c]);
        item->setTextAlignment(c, Qt::Alignment(headerItem()->textAlignment(c)));
    }
    item->setData(0, KeyRole, key);
    // The number is kept even without an image list, so that SetImageList can draw the icon later.
    item->setData(0, IconRole, smallIcon);
    if (images_ && smallIcon > 0)
        item->setIcon(0, images_->Icon(smallIcon));
    // Rows added after SetLabelEditAutomatic(true) need the flag as well, as that method only
    // reaches the rows present at the time.
    if (editTriggers() != QAbstractItemView::NoEditTriggers)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (!key.isEmpty())
        byKey_.insert(key, item);
    return item;
}

// Returns the 1-based index the row ended up at, which in a sorted list need not be the last.
int ListView::AddItem(const QStringList& texts, const QString& key, int smallIcon) {
    QTreeWidgetItem* row = MakeRow(texts, key, smallIcon);
    if (!sorted_) {
        addTopLevelItem(row);
        return topLevelItemCount();
    }
    // Into its place: a list filled row by row stays sorted without sorting it again each time.
    const bool descending = sortOrder_ == lvwDescending;
    // A sort key beyond the last column falls back to the last one: key 5 with 3 columns gives
    // index 2. The column is passed to Less explicitly because the new row is not in the view yet
    // and could not look it up.
    const int column = std::min(sortKey_, std::max(1, columnCount())) - 1;
    // Finds the first place whose row must come after the new one. Adding "c" to a, c, c, e: mid 2
    // is "c", not greater, so lo becomes 3; mid 3 is "e", so hi becomes 3. The row goes in at 3,
    // behind both equals, and 4 is returned.
    int lo = 0;
    int hi = topLevelItemCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const QTreeWidgetItem& at = *topLevelItem(mid);
        // Equal texts keep the order they came in.
        if (descending ? !Less(at, *row, column) : !Less(*row, at, column))
            lo = mid + 1;
        else
            hi = mid;
    }
    insertTopLevelItem(lo, row);
    return lo + 1;
}

// Adds rows without keys or icons in one go and sorts once at the end, instead of searching a
// place for each. In a sorted list the new rows may end up scattered among the old.
void ListView::AddItems(const QList<QStringList>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& texts : rows)
        items.append(MakeRow(texts, {}, 0));
    addTopLevelItems(items);
    Resort();
}

// Accepts 1 to the row count and raises 35600 otherwise, so the 0 that IndexOf or HitTest return
// for no row must be tested before it is passed on.
QTreeWidgetItem* ListView::Row(int index) const {
    if (index < 1 || index > topLevelItemCount())
        basic::Raise(35600, QStringLiteral("Index hors limites"));
    return topLevelItem(index - 1);
}

// The key goes first, while the row can still be read; otherwise byKey_ would keep a pointer to a
// deleted row. Deleting the item also takes it out of the view, and the indexes of later rows drop
// by one.
void ListView::RemoveItem(int index) {
    QTreeWidgetItem* item = Row(index);
    byKey_.remove(item->data(0, KeyRole).toString());
    delete item;
}

// The rows are deleted by clear(), so the pointers in byKey_ have to go with them.
void ListView::Clear() {
    byKey_.clear();
    clear();
}

QString ListView::Text(int index, int column) const {
    return Row(index)->text(column - 1);
}
// A change in the sort column can move the row, after which index may name another one: in a, b, c
// sorted ascending, setting row 1 to "z" makes it row 3 and "b" row 1.
void ListView::SetText(int index, int column, const QString& text) {
    Row(index)->setText(column - 1, text);
    if (column == sortKey_)
        Resort();
}
QString ListView::Key(int index) const {
    return Row(index)->data(0, KeyRole).toString();
}

// The map holds pointers rather than positions, since sorting, inserting and removing shift the
// rows; the index is worked out anew at each call. An unknown key gives 0.
int ListView::IndexOf(const QString& key) const {
    QTreeWidgetItem* item = byKey_.value(key, nullptr);
    return item ? indexOfTopLevelItem(item) + 1 : 0;
}

QVariant ListView::Tag(int index) const {
    return Row(index)->data(0, TagRole);
}
void ListView::SetTag(int index, const QVariant& tag) {
    Row(index)->setData(0, TagRole, tag);
}
int ListView::SmallIcon(int index) const {
    return Row(index)->data(0, IconRole).toInt();
}
// An image of 0 or less removes the icon. The number is stored in any case and takes effect once
// an image list is set.
void ListView::SetSmallIcon(int index, int image) {
    QTreeWidgetItem* item = Row(index);
    item->setData(0, IconRole, image);
    item->setIcon(0, images_ && image > 0 ? images_->Icon(image) : QIcon());
}

bool ListView::Bold(int index) const {
    return Row(index)->font(0).bold();
}
// The font is set cell by cell; Bold reads only the first cell, which stands for the whole row.
void ListView::SetBold(int index, bool bold) {
    QTreeWidgetItem* item = Row(index);
    for (int c = 0; c < columnCount(); ++c) {
        QFont f = item->font(c);
        f.setBold(bold);
        item->setFont(c, f);
    }
}

bool ListView::Ghosted(int index) const {
    return Row(index)->data(0, GhostedRole).toBool();
}
void ListView::SetGhosted(int index, bool ghosted) {
    QTreeWidgetItem* item = Row(index);
    item->setData(0, GhostedRole, ghosted);
    // An empty brush clears the cell's own colour, so the row goes back to the normal text colour.
    // The grey is taken from the palette at this moment and does not follow later palette changes.
    const QBrush brush = ghosted ? palette().brush(QPalette::Disabled, QPalette::Text) : QBrush();
    for (int c = 0; c < columnCount(); ++c)
        item->setForeground(c, brush);
}

bool ListView::Selected(int index) const {
    return Row(index)->isSelected();
}
void ListView::SetSelected(int index, bool selected) {
    Row(index)->setSelected(selected);
}

// selectedItems promises no order, hence the sort. A caller that removes rows by these indexes
// must go from the last to the first, because each removal shifts the rows behind it.
QList<int> ListView::SelectedIndexes() const {
    QList<int> indexes;
    for (QTreeWidgetItem* item : selectedItems())
        indexes.append(indexOfTopLevelItem(item) + 1);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// This is the current row, which under multiple selection need not be a selected one.
int ListView::SelectedItem() const {
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) + 1 : 0;
}

// Index 0 drops both the current row and the selection, which Qt keeps apart. Any other index
// selects that row alone, even under multiple selection.
void ListView::SetSelectedItem(int index) {
    if (index == 0) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    QTreeWidgetItem* item = Row(index);
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(item);
}

void ListView::EnsureVisible(int index) {
    scrollToItem(Row(index));
}

int ListView::HitTest(int xTwips, int yTwips) const {
    QTreeWidgetItem* item = itemAt(ToPixels(xTwips), ToPixels(yTwips));
    return item ? indexOfTopLevelItem(item) + 1 : 0;
}

// Only the pointer is kept, and later rows and icon changes read through it, so the image list
// must outlive that use or be replaced with null. Null removes the icons but leaves each row's
// number in place.
void ListView::SetImageList(const ImageList* images) {
    images_ = images;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const int image = item->data(0, IconRole).toInt();
        item->setIcon(0, images_ && image > 0 ? images_->Icon(image) : QIcon());
    }
}

void ListView::SetMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    ApplyHideSelection();
}

// Hiding works by colour alone: with the Inactive highlight set to the normal background and text
// colours, a selected row looks like the others while the view lacks focus, yet stays selected.
// Showing it again takes the colours from a default palette, since the view's own have been
// overwritten.
void ListView::ApplyHideSelection() {
    QPalette p = palette();
    const QPalette standard;
    p.setBrush(QPalette::Inactive, QPalette::Highlight,
               hideSelection_ ? p.brush(QPalette::Inactive, QPalette::Base)
                              : standard.brush(QPalette::Inactive, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               hideSelection_ ? p.brush(QPalette::Inactive, QPalette::Text)
                              : standard.brush(QPalette::Inactive, QPalette::HighlightedText));
    setPalette(p);
}

// Qt opens an editor by itself only when both the view's triggers and the row's flags allow it, so
// the two are changed together.
void ListView::SetLabelEditAutomatic(bool automatic) {
    setEditTriggers(automatic ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                              : QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        item->setFlags(automatic ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
}

void ListView::StartLabelEdit() {
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    // Without automatic editing rows lack this flag, and Qt refuses to edit a row that is not
    // editable.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // AllEditTriggers passes the test in edit() whatever triggers are set, so BeforeLabelEdit is
    // raised here too and may still cancel.
    edit(indexFromItem(item, 0), QAbstractItemView::AllEditTriggers, nullptr);
}

bool ListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only the first column holds the label, so a request on another cell of the row is sent
    // there.
    const QModelIndex first = index.siblingAtColumn(0);
    // A slow second click only arms a delayed start, which comes back here as AllEditTriggers.
    if (trigger == SelectedClicked)
        return QTreeWidget::edit(first, trigger, event);
    // Foretells whether Qt would open an editor, so that BeforeLabelEdit is not raised for
    // requests that lead nowhere, such as a mere change of the current row, or while an edit is
    // already running.
    const bool starts = !editing_ && first.isValid() && (first.flags() & Qt::ItemIsEditable) &&
                        (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (!starts)
        return QTreeWidget::edit(first, trigger, event);
    int cancel = 0;
    emit BeforeLabelEdit(cancel);
    if (cancel != 0)
        return false;
    editing_ = QTreeWidget::edit(first, trigger, event);
    return editing_;
}

// An edit given up with Escape closes without passing through FinishEdit, so editing_ is cleared
// here as well. Left set, it would make edit() take the next start for a running edit and skip
// BeforeLabelEdit.
void ListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeWidget::closeEditor(editor, hint);
    editing_ = false;
}

// The handler of AfterLabelEdit may replace the text through its reference, or set cancel to a
// nonzero value to keep the old label. The row is sorted again only if the label column is the
// sort key.
void ListView::FinishEdit(QTreeWidgetItem* item, const QString& typed) {
    editing_ = false;
    if (!item)
        return;
    int cancel = 0;
    QString text = typed;
    emit AfterLabelEdit(cancel, text);
    if (cancel == 0) {
        item->setText(0, text);
        if (sortKey_ == 1)
            Resort();
    }
}

// Switching sorting off leaves the rows in their present order, as the order they were added in is
// not kept.
void ListView::SetSorted(bool sorted) {
    sorted_ = sorted;
    header()->setSortIndicatorShown(sorted);
    Resort();
}

void ListView::SetSortKey(int column) {
    // While there are no columns, a key of 1 or more is accepted, so the order can be chosen
    // before the columns are added.
    if (column < 1 || (columnCount() > 0 && column > columnCount()))
        basic::Raise(35600, QStringLiteral("Index hors limites"));
    sortKey_ = column;
    Resort();
}

void ListView::SetSortOrder(int order) {
    sortOrder_ = order == lvwDescending ? lvwDescending : lvwAscending;
    Resort();
}

void ListView::Resort() {
    if (!sorted_ || columnCount() == 0)
        return;
    const Qt::SortOrder order = sortOrder_ == lvwDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The fallback to the last column applies to this sort only; sortKey_ keeps its value and
    // counts again once enough columns exist.
    const int column = std::min(sortKey_, columnCount()) - 1;
    // The rows read the column to compare from the header's indicator; sortItems keeps the
    // current row and the selection on their rows.
    header()->setSortIndicator(column, order);
    sortItems(column, order);
}

// Section numbers start at 0 and the event's at 1. A first click on section 2 sorts column 3
// ascending, a second one turns it descending, and a click on another column starts ascending
// again. The sort comes before ColumnClick, so its handler already finds the new order.
void ListView::HeaderClicked(int section) {
    if (sortOnClick_) {
        const int column = section + 1;
        if (sorted_ && column == sortKey_)
            sortOrder_ = sortOrder_ == lvwAscending ? lvwDescending : lvwAscending;
        else
            sortOrder_ = lvwAscending;
        sortKey_ = column;
        sorted_ = true;
        header()->setSortIndicatorShown(true);
        Resort();
    }
    emit ColumnClick(section + 1);
}

// The tree handles the release first, so handlers find its state up to date. Over a row ItemClick
// comes before Click; over empty space only Click is raised.
void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
        emit ItemClick(indexOfTopLevelItem(item) + 1);
    emit Click();
}

// Qt sends a release after each of the two presses, so a double click raises Click, DblClick and
// Click again.
void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

// The tree's own handling goes in as a callback, which leaves it to DispatchKeyPress whether and
// when it runs. On a key release the tree is called directly, after the dispatch.
void ListView::keyPressEvent(QKeyEvent* event) {
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QTreeWidget::keyPressEvent(e); });
}

void ListView::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QTreeWidget::keyReleaseEvent(event);
}

void ListView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    emit GotFocus();
}

void ListView::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    if (!editing_)
        emit LostFocus();
}

} // namespace ui
