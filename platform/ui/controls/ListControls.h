#pragma once
#include "platform/ui/windows/DragDrop.h"

#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QString>
#include <memory>

namespace ui {

// Combo box kinds.
enum ComboStyle { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };
// List box selection kinds.
enum ListMultiSelect { vbMultiSelectNone = 0, vbMultiSelectSimple = 1, vbMultiSelectExtended = 2 };
// Actions of a control's Drag method; the cancel is named apart from the message boxes' vbCancel.
enum DragAction { vbCancelDrag = 0, vbBeginDrag = 1, vbEndDrag = 2 };

// The combo box of the forms, with the original's semantics: items by 0-based index, ListIndex
// -1 for none; a sorted combo places each new item in text order (without regard to case) and
// NewIndex tells where; setting ListIndex by code raises Click as a choice of the user does;
// typing into an editable combo raises Change; DropDown comes just before the list opens (a
// handler may open a chooser instead and suppress the list); key events by reference.
class ComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ComboBox(int style = vbComboDropdown, QWidget* parent = nullptr);

    int Style() const { return style_; }
    void SetStyle(int style);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }

    void AddItem(const QString& text, int index = -1);
    // Out-of-range indexes raise 381.
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;
    void SetList(int index, const QString& text);
    int ItemData(int index) const;
    void SetItemData(int index, int data);
    int NewIndex() const { return newIndex_; }

    int ListIndex() const { return currentIndex(); }
    // -1 clears the choice; other out-of-range values raise 380.
    void SetListIndex(int index);
    QString Text() const { return currentText(); }
    // An editable combo shows the text; a list-only combo chooses the item with exactly this text
    // (without regard to case) and raises 383 when there is none.
    void SetText(const QString& text);
    // Index of the first item with this text (without regard to case), -1 when none.
    int FindItem(const QString& text) const;

    // While set, a drop-down request raises DropDown and shows no list.
    void SetListSuppressed(bool suppressed) { listSuppressed_ = suppressed; }

    void showPopup() override;

signals:
    void Click();
    void Change();
    void DropDown();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Check(int index) const;
    int style_ = vbComboDropdown;
    bool sorted_ = false;
    bool listSuppressed_ = false;
    bool changed_ = false;
    int newIndex_ = -1;
};

// The list box of the forms: items by 0-based index, ListIndex -1 for none, sorted lists,
// single, simple or extended multiple selection with Selected(i) and SelCount, ItemData,
// TopIndex; setting ListIndex or Selected by code raises Click, as the original did.
// Manual drags: Drag(vbBeginDrag) drags the list itself with its DragIcon as the pointer until
// the button is released (or Drag(vbCancelDrag)); the list under the pointer receives DragOver
// (enter, over, leave) and DragDrop with the source, whose control tells which list it was.
// Coordinates of the drag events are twips over the list's viewport, as HitTest takes them.
class ListBox : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    int MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(int kind);

    void AddItem(const QString& text, int index = -1);
    void AddItems(const QStringList& texts);
    // Out-of-range indexes raise 381.
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;
    void SetList(int index, const QString& text);
    int ItemData(int index) const;
    void SetItemData(int index, int data);
    int NewIndex() const { return newIndex_; }

    int ListIndex() const { return currentRow(); }
    void SetListIndex(int index);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const { return static_cast<int>(selectedItems().size()); }
    int TopIndex() const;
    void SetTopIndex(int index);
    // The item under a point in twips, -1 when none.
    int HitTest(int xTwips, int yTwips) const;

    // --- Manual drag
    QPixmap DragIcon() const { return dragIcon_; }
    void SetDragIcon(const QPixmap& icon) { dragIcon_ = icon; }
    // vbBeginDrag starts the drag and returns once it ended: the release of the button drops it
    // where the pointer is, so vbEndDrag has nothing left to do; vbCancelDrag ends a running drag
    // without a drop.
    void Drag(int action = vbBeginDrag);
    bool Dragging() const { return dragging_; }

signals:
    void Click();
    void DblClick();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void GotFocus();
    void LostFocus();
    // A drag of the program's over the list (state DropEnter, DropLeave, DropOver) and its drop;
    // drags of other programs never arrive.
    void DragOver(const ui::DragSource& source, int x, int y, int state);
    void DragDrop(const ui::DragSource& source, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Check(int index) const;
    int SortedPosition(const QString& text) const;
    bool sorted_ = false;
    int multiSelect_ = vbMultiSelectNone;
    int newIndex_ = -1;
    int quiet_ = 0;
    QPixmap dragIcon_;
    bool dragging_ = false;
    std::unique_ptr<DropTarget> dropTarget_;
};

} // namespace ui
