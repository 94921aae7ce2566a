#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

namespace ui {

class ImageList;

// Orders of a sorted list view.
enum ListSortOrder { lvwAscending = 0, lvwDescending = 1 };

// The list view of the forms in report mode: columns with headers and widths (twips; a column of
// width 0 carries hidden ids), rows with a text per column, icons, bold and dimmed rows, single or
// extended selection, in-place editing of the first column with cancellable before/after events.
// Rows are 1-based as before (ListItems(1) is the first). A model/view list underneath, so that
// ten thousand rows fill and scroll at once.
// Sorting: while Sorted is on, rows stay in the order of the SortKey column (1-based, like every
// column here; texts compared as the language's text comparison does: letters in French order,
// without regard to case)
// and SortOrder, new and changed rows included; row indexes follow the order shown. Switching
// Sorted off keeps the order the rows have. With SetSortOnColumnClick a header click sorts by
// its column (a second click on the same column reverses the order) before ColumnClick comes.
class ListView : public QTreeWidget {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);

    // --- Columns (1-based)
    int AddColumn(const QString& header, int widthTwips, Qt::Alignment alignment = Qt::AlignLeft);
    int Columns() const { return columnCount(); }
    void ClearColumns();
    int ColumnWidthTwips(int column) const;
    void SetColumnWidthTwips(int column, int widthTwips);
    QString ColumnHeader(int column) const;
    void SetHideColumnHeaders(bool hide);

    // --- Rows (1-based)
    // Appends a row (texts of the first columns) and returns its index; a key already used
    // raises 35602.
    int AddItem(const QStringList& texts, const QString& key = {}, int smallIcon = 0);
    // Appends many rows at once: what a full refill uses.
    void AddItems(const QList<QStringList>& rows);
    void RemoveItem(int index);
    void Clear();
    int Count() const { return topLevelItemCount(); }

    // Column 1 is the row's own text, further columns its sub-items. An index out of range
    // raises 35600.
    QString Text(int index, int column = 1) const;
    void SetText(int index, int column, const QString& text);
    QString Key(int index) const;
    // Index of a key, 0 when none.
    int IndexOf(const QString& key) const;
    QVariant Tag(int index) const;
    void SetTag(int index, const QVariant& tag);
    int SmallIcon(int index) const;
    void SetSmallIcon(int index, int image);
    bool Bold(int index) const;
    void SetBold(int index, bool bold);
    bool Ghosted(int index) const;
    void SetGhosted(int index, bool ghosted);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    // Indexes of the selected rows, ascending.
    QList<int> SelectedIndexes() const;
    // The current row, 0 when none; setting selects it alone and scrolls to it.
    int SelectedItem() const;
    void SetSelectedItem(int index);
    void EnsureVisible(int index);
    // The row under a point in twips over the viewport, 0 when none.
    int HitTest(int xTwips, int yTwips) const;

    void SetImageList(const ImageList* images);
    void SetMultiSelect(bool multi);
    void SetHideSelection(bool hide);
    // Automatic editing of the first column (F2 or a slow second click), or only through
    // StartLabelEdit (manual, the default).
    void SetLabelEditAutomatic(bool automatic);
    // Starts editing the current row's text.
    void StartLabelEdit();

    // --- Sorting
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int SortKey() const { return sortKey_; }
    // A column out of range raises 35600.
    void SetSortKey(int column);
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order);
    bool SortOnColumnClick() const { return sortOnClick_; }
    void SetSortOnColumnClick(bool on) { sortOnClick_ = on; }

signals:
    void ItemClick(int index);
    void Click();
    void DblClick();
    void ColumnClick(int column);
    // Before editing starts: set cancel non-zero to refuse.
    void BeforeLabelEdit(int& cancel);
    // When editing ends with Enter or a click elsewhere: set cancel to keep the old text, or change
    // newText. Escape ends editing without this event.
    void AfterLabelEdit(int& cancel, QString& newText);
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void GotFocus();
    void LostFocus();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ListViewEditor;
    QTreeWidgetItem* Row(int index) const;
    QTreeWidgetItem* MakeRow(const QStringList& texts, const QString& key, int smallIcon);
    void ApplyHideSelection();
    void FinishEdit(QTreeWidgetItem* item, const QString& typed);
    void Resort();
    void HeaderClicked(int section);

    QHash<QString, QTreeWidgetItem*> byKey_;
    const ImageList* images_ = nullptr;
    bool hideSelection_ = true;
    bool editing_ = false;
    bool sorted_ = false;
    int sortKey_ = 1;
    int sortOrder_ = lvwAscending;
    bool sortOnClick_ = false;
};

} // namespace ui
