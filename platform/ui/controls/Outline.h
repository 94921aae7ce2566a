#pragma once
#include <QPixmap>
#include <QString>
#include <QTreeWidget>
#include <vector>

namespace ui {

// Pictures of an outline item.
enum OutlinePicture { outClosed = 0, outOpen = 1, outLeaf = 2 };

// The outline of the task pickers: a flat list of items addressed by index (0-based, so that an
// item's index is the task's position), each with a text, an indent (1 for the top level), and a
// picture. An item has sub-items when the next one is indented deeper; collapsing an item hides
// every following item indented deeper than it. An indent deeper than the previous item's + 1
// cannot be shown and raises 32001.
// Events: Expand/Collapse whenever an item opens or closes (by the user's click on its picture,
// the + and - keys, or by code); DblClick; Enter and Escape reach KeyPress (13, 27).
class Outline : public QTreeWidget {
    Q_OBJECT

public:
    explicit Outline(QWidget* parent = nullptr);

    // Appends an item (index -1) or inserts it before `index`; indent 1, leaf picture, open.
    void AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return static_cast<int>(rows_.size()); }

    // Out-of-range indexes raise 381.
    QString List(int index) const;
    void SetList(int index, const QString& text);
    int Indent(int index) const;
    void SetIndent(int index, int indent);
    bool HasSubItems(int index) const;
    bool Expanded(int index) const;
    void SetExpanded(int index, bool expanded);
    // Whether the item is shown (none of its ancestors is collapsed).
    bool IsItemVisible(int index);
    int PictureType(int index) const;
    void SetPictureType(int index, int picture);

    // The selected item, -1 when none.
    int ListIndex() const;
    void SetListIndex(int index);

    // The three pictures of every item (defaults are drawn here).
    void SetPictureClosed(const QPixmap& picture);
    void SetPictureOpen(const QPixmap& picture);
    void SetPictureLeaf(const QPixmap& picture);

signals:
    void Click();
    void DblClick();
    void Expand(int index);
    void Collapse(int index);
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct Row {
        int indent = 1;
        bool expanded = true;
        int picture = outLeaf;
    };
    void Check(int index) const;
    void UpdateVisibility(int from);
    void Refresh();
    void ShowPicture(int index);
    int IndexOf(const QTreeWidgetItem* item) const;
    int IndentPixels(int indent) const;

    std::vector<Row> rows_;
    QPixmap pictures_[3];
    bool dirty_ = false;
};

} // namespace ui
