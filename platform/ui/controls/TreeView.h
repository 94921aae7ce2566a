#pragma once
#include "platform/ui/windows/DragDrop.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <memory>

namespace ui {

class ImageList;

// Where TreeView::Add places a node relative to another.
enum TreeRelationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };
// Drawing styles 0-7: text only up to lines, plus/minus boxes, pictures and text.
enum TreeStyle {
    tvwTextOnly = 0,
    tvwPictureText = 1,
    tvwPlusMinusText = 2,
    tvwPlusPictureText = 3,
    tvwTreelinesText = 4,
    tvwTreelinesPictureText = 5,
    tvwTreelinesPlusMinusText = 6,
    tvwTreelinesPlusMinusPictureText = 7,
};
namespace treeerr {
inline constexpr int NodeNotFound = 35601;
inline constexpr int KeyNotUnique = 35602;
// The node named as the relative of an addition does not exist: the tree cannot be built in the
// order given (an outline whose indentation skips a level ends here).
inline constexpr int BadIndentation = 32001;
inline constexpr int InvalidMove = 35614;
} // namespace treeerr

// The tree view of the forms (Catalog, TreeView1, ...): nodes by key, model/view underneath, so
// that trees of twenty thousand nodes fill and scroll at once. Every operation names its node by
// key (keys are compared exactly, as before); a key that no node has raises 35601.
// Mouse coordinates of the events and of HitTest are twips over the tree's viewport.
// Events follow the control the forms were written for: a left press selects and raises
// MouseDown; the release raises MouseUp, then NodeClick (over a node) and Click; a right press
// leaves the selection alone; Expand/Collapse come whenever a node opens or closes (by the user
// or by code); a selection made by code raises no NodeClick.
class TreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // --- Nodes
    // Adds a node and returns its key. Without a relative the node goes at the root level (first
    // or last root for tvwFirst/tvwPrevious, last root otherwise). With a relative: tvwFirst and
    // tvwLast make it the first/last sibling of the relative, tvwNext/tvwPrevious put it just
    // after/before it, tvwChild makes it the relative's last child. A relative that does not exist
    // raises 32001; a key already used raises 35602; an empty key gets a private one.
    QString Add(const QString& relative, int relationship, const QString& key, const QString& text,
                int image = 0, int selectedImage = 0);
    // Removes a node with everything under it.
    void Remove(const QString& key);
    void Clear();
    int Count() const { return static_cast<int>(byKey_.size()); }
    bool Exists(const QString& key) const { return byKey_.contains(key); }

    QString Text(const QString& key) const;
    void SetText(const QString& key, const QString& text);
    // The texts from the root down to the node, joined by PathSeparator ("\").
    QString FullPath(const QString& key) const;
    QString PathSeparator() const { return separator_; }
    void SetPathSeparator(const QString& separator) { separator_ = separator; }
    // Gives the node a new key; 35602 when that key is taken.
    void SetKey(const QString& key, const QString& newKey);
    QVariant Tag(const QString& key) const;
    void SetTag(const QString& key, const QVariant& tag);

    // --- Family ("" when there is none)
    QString Parent(const QString& key) const;
    // Moves the node with its subtree to be the last child of newParent ("" = last root); moving
    // a node under itself or its own descendants raises 35614.
    void SetParent(const QString& key, const QString& newParent);
    int Children(const QString& key) const;
    QString Child(const QString& key) const; // first child
    QString LastChild(const QString& key) const;
    QString Next(const QString& key) const;
    QString Previous(const QString& key) const;
    QString FirstSibling(const QString& key) const;
    QString LastSibling(const QString& key) const;
    QString Root(const QString& key) const;
    QString FirstRoot() const;
    // Depth of a node: 1 for a root.
    int Level(const QString& key) const;

    // --- State and pictures (indexes into the image list, 0 = none)
    bool Expanded(const QString& key) const;
    void SetExpanded(const QString& key, bool expanded);
    int Image(const QString& key) const;
    void SetImage(const QString& key, int image);
    int SelectedImage(const QString& key) const;
    void SetSelectedImage(const QString& key, int image);
    int ExpandedImage(const QString& key) const;
    void SetExpandedImage(const QString& key, int image);
    bool Bold(const QString& key) const;
    void SetBold(const QString& key, bool bold);
    void SetImageList(const ImageList* images);

    // Opens every node at once, each showing its expanded picture; no Expand event comes.
    void ExpandAll();
    // Opens every ancestor and scrolls the node into view.
    void EnsureVisible(const QString& key);
    // The selected node, "" when none; setting selects without raising NodeClick ("" clears).
    QString SelectedItem() const;
    void SetSelectedItem(const QString& key);
    // The node under a point in twips over the viewport, "" when none.
    QString HitTest(int xTwips, int yTwips) const;
    // The node's line in pixels over the viewport, as the tree draws it now.
    QRect NodeRect(const QString& key) const;
    // Starts a manual drag of this tree with its icon; returns when dropped or cancelled.
    void Drag(const QPixmap& icon = {});
    // The node shown as the target of a drag, "" when none.
    QString DropHighlight() const { return dropHighlight_; }
    void SetDropHighlight(const QString& key);
    // The first node shown at the top of the viewport, "" for an empty tree.
    QString FirstVisible() const;

    // --- Appearance
    void SetStyle(int style);
    int Style() const { return style_; }
    // Lines between the roots too (tvwRootLines = 1) or only below them (tvwTreeLines = 0).
    void SetLineStyle(int lineStyle);
    // Indentation of each level, in twips.
    void SetIndentationTwips(int twips);
    // Hidden selection while the tree has no focus.
    void SetHideSelection(bool hide);
    bool HideSelection() const { return hideSelection_; }
    // Automatic label editing (F2 or a slow second click); off by default.
    void SetLabelEdit(bool automatic);

    // The node of a Qt item, "" for none.
    QString KeyOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const QString& key) const;

signals:
    void Click();
    void NodeClick(const QString& key);
    void DblClick();
    void Expand(const QString& key);
    void Collapse(const QString& key);
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void GotFocus();
    void LostFocus();
    // A drag of the program's over the tree (state DropEnter, DropLeave, DropOver) and its drop,
    // at a point in twips over the viewport; drags from other programs never arrive.
    void DragOver(const ui::DragSource& source, int x, int y, int state);
    void DragDrop(const ui::DragSource& source, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QTreeWidgetItem* Need(const QString& key) const;
    QString Key(const QTreeWidgetItem* item) const;
    void Forget(QTreeWidgetItem* item);
    // Gives the node the picture of its state; `force` when the pictures themselves changed.
    void ShowPicture(QTreeWidgetItem* item, bool force = false) const;
    QIcon IconFor(int image, int selectedImage) const;
    void ApplyHideSelection();
    QPoint TwipsAt(const QPoint& viewportPixels) const;

    QHash<QString, QTreeWidgetItem*> byKey_;
    QString separator_ = QStringLiteral("\\");
    QString dropHighlight_;
    const ImageList* images_ = nullptr;
    mutable QHash<quint64, QIcon> icons_;
    int style_ = tvwTreelinesPlusMinusPictureText;
    int lineStyle_ = 0;
    bool hideSelection_ = true;
    quint64 privateKeys_ = 0;
    std::unique_ptr<DropTarget> dropTarget_;
};

} // namespace ui
