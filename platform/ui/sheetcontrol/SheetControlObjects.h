#pragma once
#include <QPointF>
#include <QRectF>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sheet/DrawingObject.h"
#include "platform/ui/sheetcontrol/SheetControlGeometry.h"

class QListWidget;
class QPainter;

namespace ui {

class SheetControl;
struct ObjectViewport;

// The drawing objects of a sheet control: tool modes that draw or place them, the hit test, moving
// and resizing them with the mouse, painting them in each pane, and the open list of a drop-down
// list object. Reached by SheetControl::Objects().
class SheetControlObjects {
public:
    explicit SheetControlObjects(SheetControl& control) : c_(control) {}

    // 0 normal selection, 2 the next drag draws a rectangle object that becomes the selected one.
    int ToolMode() const { return toolMode_; }
    void SetToolMode(int mode) { toolMode_ = mode; }
    // The next drag places an object of this type (check box, drop-down list); any mouse up ends.
    void BeginObjectInsertion(sheet::ObjectType type) { insertType_ = type; }
    bool ObjectInsertionPending() const { return insertType_.has_value(); }
    // The topmost visible object under a point in twips from the control's corner; 0 when none.
    int ObjectAtPosition(int xTwips, int yTwips) const;
    // Whether the user may move selected objects by dragging them and resize them by their
    // handles. A protected sheet never allows it.
    bool ObjectEditing() const { return objectEditing_; }
    void SetObjectEditing(bool on) { objectEditing_ = on; }
    // The list of a drop-down list object, opened under its field as a click opens it; choosing an
    // entry (click, or arrows and Enter) writes its number into the linked cell. Escape, a click
    // elsewhere or scrolling close it unchosen.
    void OpenDropDown(int objectId);
    void CloseDropDown();
    // The drop-down list object whose list is open; 0 when none.
    int OpenDropDownId() const { return dropId_; }

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    using Geometry = SheetControlGeometry::Geometry;
    // The four panes (frozen corner, frozen rows, frozen columns, scrolling part) as object
    // viewports; empty panes are left out.
    std::vector<ObjectViewport> Panes(const Geometry& g) const;
    void PaintObjectPanes(QPainter& painter, const Geometry& g);
    // Object under a point of the grid view, 0 when none.
    int ObjectAtPixels(QPointF p) const;
    // Selects or operates an object under a press; false when the press is on no object.
    bool PressOnObject(QPointF local, Qt::MouseButton button, int shift);
    void FinishToolDrag(QPointF end);
    // Moving and resizing objects with the mouse.
    bool ObjectsEditable() const;
    QRectF ObjectFrame(const ObjectViewport& pane, const sheet::DrawingObject& object) const;
    // Starts a resize when the press is on a handle of a selected object.
    bool PressOnHandle(QPointF local);
    void BeginObjectMove(QPointF local);
    // The frames being dragged as they would be dropped now, in pixels of the grid view.
    std::vector<std::pair<int, QRectF>> DraggedFrames() const;
    void FinishObjectDrag();
    void PaintObjectDrag(QPainter& painter) const;
    void UpdateObjectCursor(QPointF local);
    void ChooseDropDown(int row);

    SheetControl& c_;
    int toolMode_ = 0;
    std::optional<sheet::ObjectType> insertType_;
    // A tool drag in progress.
    bool toolDrag_ = false;
    QPointF toolStart_;
    QPointF toolEnd_;

    // An object drag: the pane it started in, the frames at the press, the handle (-1 moves).
    struct ObjectDrag {
        int handle = -1;
        QPointF start;
        QPointF now;
        int firstRow = 1;
        int firstCol = 1;
        QPointF origin;
        double u = 1.0 / 15;
        std::vector<std::pair<int, QRectF>> frames;
        int reduceTo = 0; // the object a click without a drag selects alone
    };
    std::optional<ObjectDrag> objectDrag_;
    bool objectEditing_ = true;
    bool objectCursor_ = false;
    QListWidget* dropList_ = nullptr;
    int dropId_ = 0;
};

} // namespace ui
