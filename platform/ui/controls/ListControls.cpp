/*
 * Gives Qt's combo box and list widget properties reached by index, numbered errors for a bad
 * index, and signals for the form's handlers. Much of the code decides when a change counts as a
 * Click: choosing an item does, even the one already chosen, while filling, removing and clearing
 * stay silent. The combo box silences itself by blocking its signals, the list by raising a
 * counter that its signal handlers test. Key presses go through the shared dispatcher before Qt's
 * own handler, and focus signals follow that handler.
 */
#include "platform/ui/controls/ListControls.h"

#include "platform/basic/Error.h"
#include "platform/ui/controls/KeyDispatch.h"
#include "platform/ui/metrics/Twips.h"

#include <QDrag>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace ui {
namespace {

// Holds the integer attached to each item, apart from its text; an item that was given none reads
// as 0.
constexpr int DataRole = Qt::UserRole;

[[noreturn]] void BadIndex() {
    basic::Raise(381, QStringLiteral("Index de tableau de propriétés incorrect"));
}

} // namespace

// --- ComboBox

ComboBox::ComboBox(int style, QWidget* parent) : QComboBox(parent) {
    // Otherwise Enter in an editable combo box would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    KeyMap::InstallObserver();
    SetStyle(style);
    // Runs for changes made by the user and by code alike. When the user picks another item Qt
    // sends this signal before activated, so changed_ tells the handler below that Click has
    // already gone out.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        changed_ = true;
        if (index >= 0)
            emit Click();
    });
    // Choosing the item already shown is a choice too, though the index does not change.
    connect(this, &QComboBox::activated, this, [this] {
        if (!changed_)
            emit Click();
        changed_ = false;
    });
}

void ComboBox::SetStyle(int style) {
    style_ = style;
    const bool editable = style != vbComboDropdownList;
    if (editable == isEditable())
        return;
    setEditable(editable);
    if (editable) {
        // Connected at each switch to editable, because Qt then creates a new line edit.
        // textEdited reports typing only; SetText emits Change itself.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit Change(); });
    }
}

void ComboBox::Check(int index) const {
    if (index < 0 || index >= count())
        BadIndex();
}

// Returns the first match, ignoring case, so a caller that needs the exact spelling must compare
// again.
int ComboBox::FindItem(const QString& text) const {
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ComboBox::AddItem(const QString& text, int index) {
    // -1 lets the control choose the place, and count() is allowed because it appends.
    if (index < -1 || index > count())
        BadIndex();
    int at = index < 0 ? count() : index;
    // The new item goes after its equals: adding "BETA" to "Alpha", "beta" gives position 2. An
    // explicit index overrides the order.
    if (sorted_ && index < 0) {
        at = 0;
        while (at < count() && itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    // A new item never becomes the choice by itself.
    const int current = currentIndex();
    const QString typed = isEditable() ? currentText() : QString();
    {
        // Qt may select the first item put into an empty combo box. The choice is set back to none
        // with signals blocked, so no Click escapes; that also empties the edit field, hence the
        // typed text is restored.
        const QSignalBlocker quiet(this);
        insertItem(at, text);
        if (current < 0)
            setCurrentIndex(-1);
        if (isEditable() && current < 0)
            setEditText(typed);
    }
    newIndex_ = at;
}

void ComboBox::RemoveItem(int index) {
    Check(index);
    removeItem(index);
}

void ComboBox::Clear() {
    const QSignalBlocker quiet(this);
    clear();
    if (isEditable())
        setEditText({});
    newIndex_ = -1;
}

QString ComboBox::List(int index) const {
    Check(index);
    return itemText(index);
}

void ComboBox::SetList(int index, const QString& text) {
    Check(index);
    setItemText(index, text);
}

int ComboBox::ItemData(int index) const {
    Check(index);
    return itemData(index, DataRole).toInt();
}

void ComboBox::SetItemData(int index, int data) {
    Check(index);
    setItemData(index, data, DataRole);
}

void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= count())
        basic::Raise(basic::err::InvalidPropertyValue);
    // Qt reports nothing when the index stays the same, so Click is emitted by hand. Index -1
    // gives no Click on either path.
    if (index == currentIndex()) {
        if (index >= 0)
            emit Click();
        return;
    }
    setCurrentIndex(index);
}

void ComboBox::SetText(const QString& text) {
    if (isEditable()) {
        const int found = FindItem(text);
        // Only an exact match selects the item, which emits Click before Change. With "Paris" in
        // the list, "paris" stays free text and the index becomes -1.
        if (found >= 0 && itemText(found) == text) {
            SetListIndex(found);
        } else {
            const QSignalBlocker quiet(this);
            setCurrentIndex(-1);
            setEditText(text);
        }
        emit Change();
        return;
    }
    // Without an edit field the text must name an item, though case does not matter here.
    const int found = FindItem(text);
    if (found < 0)
        basic::Raise(383, QStringLiteral("Propriété 'Text' en lecture seule"));
    SetListIndex(found);
}

void ComboBox::showPopup() {
    // A change made earlier by code may have left the flag set; the user's next choice of the same
    // item would then give no Click.
    changed_ = false;
    // Sent before the list opens, so a handler can still fill it.
    emit DropDown();
    if (!listSuppressed_)
        QComboBox::showPopup();
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    // Keys can choose an item too, so the flag starts afresh here as in showPopup.
    changed_ = false;
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QComboBox::keyPressEvent(e); });
}

void ComboBox::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QComboBox::keyReleaseEvent(event);
}

void ComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    emit GotFocus();
}

void ComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    emit LostFocus();
}

// --- ListBox

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item drags would move items behind the forms' backs: drags here are manual only.
    setDragEnabled(false);
    KeyMap::InstallObserver();
    // Watches the viewport, where the items are drawn, so positions are relative to the first
    // visible row and not to the outer border.
    dropTarget_ = std::make_unique<DropTarget>(
        *viewport(),
        [this](const DragSource& source, QPoint p, int state, bool&) {
            emit DragOver(source, ToTwips(p.x()), ToTwips(p.y()), state);
        },
        [this](const DragSource& source, QPoint p) {
            emit DragDrop(source, ToTwips(p.x()), ToTwips(p.y()));
        });
    // Single selection reports through the current row and multiple selection through the handler
    // below. Each tests the mode, so one action does not give two Clicks.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (quiet_ == 0 && row >= 0 && multiSelect_ == vbMultiSelectNone)
            emit Click();
    });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (quiet_ == 0 && multiSelect_ != vbMultiSelectNone)
            emit Click();
    });
}

ListBox::~ListBox() = default;

void ListBox::Drag(int action) {
    if (action == vbCancelDrag) {
        if (dragging_)
            QDrag::cancel();
        return;
    }
    if (action != vbBeginDrag || dragging_)
        return;
    // While the flag is set, a second begin is ignored and a cancel takes effect. The guard clears
    // it when the function is left, by an exception too.
    dragging_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{dragging_};
    const QWidget* form = window();
    // The window's name goes with the source, or an empty one when the list is itself the window.
    DragSource source{objectName(), form && form != this ? form->objectName() : QString(), {}, this};
    StartDrag(*this, source, dragIcon_);
}

void ListBox::SetMultiSelect(int kind) {
    multiSelect_ = kind;
    setSelectionMode(kind == vbMultiSelectSimple     ? QAbstractItemView::MultiSelection
                     : kind == vbMultiSelectExtended ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
}

void ListBox::Check(int index) const {
    if (index < 0 || index >= count())
        BadIndex();
}

// Binary search for the first item greater than the text, so equals keep their order of arrival.
// With "Ant", "Bee", "Cat", the text "bee" looks at 1 and then 2, and returns 2. It relies on the
// items being in order already, which an explicit index or SetList can upset.
int ListBox::SortedPosition(const QString& text) const {
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (item(mid)->text().compare(text, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ListBox::AddItem(const QString& text, int index) {
    if (index < -1 || index > count())
        BadIndex();
    const int at = sorted_ && index < 0 ? SortedPosition(text) : index < 0 ? count() : index;
    ++quiet_;
    insertItem(at, text);
    --quiet_;
    newIndex_ = at;
}

void ListBox::AddItems(const QStringList& texts) {
    if (sorted_) {
        // Each text needs its own search, as the ones before it have already moved the positions.
        for (const QString& t : texts)
            AddItem(t);
        return;
    }
    ++quiet_;
    addItems(texts);
    --quiet_;
    newIndex_ = count() - 1;
}

void ListBox::RemoveItem(int index) {
    Check(index);
    ++quiet_;
    // takeItem hands ownership to the caller, so the item must be deleted here. Qt may move the
    // current row to a neighbour, which the counter keeps from being reported as a Click.
    delete takeItem(index);
    --quiet_;
}

void ListBox::Clear() {
    ++quiet_;
    clear();
    --quiet_;
    newIndex_ = -1;
}

QString ListBox::List(int index) const {
    Check(index);
    return item(index)->text();
}

void ListBox::SetList(int index, const QString& text) {
    Check(index);
    item(index)->setText(text);
}

int ListBox::ItemData(int index) const {
    Check(index);
    return item(index)->data(DataRole).toInt();
}

void ListBox::SetItemData(int index, int data) {
    Check(index);
    item(index)->setData(DataRole, data);
}

void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= count())
        basic::Raise(basic::err::InvalidPropertyValue);
    if (index == -1) {
        ++quiet_;
        setCurrentRow(-1);
        // Current row and selection are separate in Qt, so both are cleared.
        clearSelection();
        --quiet_;
        return;
    }
    if (multiSelect_ == vbMultiSelectNone) {
        if (index == currentRow())
            emit Click();
        else
            setCurrentRow(index);
        return;
    }
    // In a multiple-selection list the index moves the focus mark only.
    ++quiet_;
    // NoUpdate keeps the selected rows as they are. The signal handlers stay silent, so Click is
    // emitted once below.
    setCurrentRow(index, QItemSelectionModel::NoUpdate);
    --quiet_;
    emit Click();
}

bool ListBox::Selected(int index) const {
    Check(index);
    return item(index)->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
    Check(index);
    // Here selecting a row means choosing it, with its Click, while deselecting gives none and
    // leaves the current row in place. With multiple selection Click comes only if the selection
    // really changes.
    if (multiSelect_ == vbMultiSelectNone) {
        if (selected)
            SetListIndex(index);
        else if (item(index)->isSelected())
            item(index)->setSelected(false);
        return;
    }
    item(index)->setSelected(selected);
}

int ListBox::TopIndex() const {
    QListWidgetItem* top = itemAt(0, 0);
    // With no item at the top left corner, a filled list answers 0 and an empty one -1.
    return top ? row(top) : (count() ? 0 : -1);
}

void ListBox::SetTopIndex(int index) {
    Check(index);
    scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

int ListBox::HitTest(int xTwips, int yTwips) const {
    QListWidgetItem* it = itemAt(ToPixels(xTwips), ToPixels(yTwips));
    return it ? row(it) : -1;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    // Qt goes first, so a press that changes the row sends Click before MouseDown, and a handler
    // sees the new row.
    QListWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    emit MouseDown(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()),
                   ToTwips(p.x()), ToTwips(p.y()));
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    emit MouseUp(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()), ToTwips(p.x()),
                 ToTwips(p.y()));
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    // Qt's handler gets the key only if no form handler set it to 0, and gets the other character
    // if KeyPress changed it.
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QListWidget::keyPressEvent(e); });
}

void ListBox::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QListWidget::keyReleaseEvent(event);
}

void ListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    emit GotFocus();
}

void ListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    emit LostFocus();
}

} // namespace ui
