#pragma once
#include <QPointF>
#include <memory>
#include <optional>

#include "platform/ui/windows/DragDrop.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace ui {

class SheetControl;

// The keys and the mouse on a sheet control's grid: the built-in key actions, selecting by
// pressing and dragging, resizing rows and columns by their edges, and drops from other controls.
// Its switches are reached by SheetControl::Mouse().
class SheetControlInput {
public:
    explicit SheetControlInput(SheetControl& control) : c_(control) {}

    // With the sheet unprotected and resizing allowed (the workbook's AllowResize), the right
    // edge of a column is dragged in the column headings and in the frozen title rows, the bottom
    // edge of a row in the row headings; the new size is the workbook's at each move.
    bool ResizingWithMouse() const { return edgeDrag_.has_value(); }
    // Whether a press of the right button first moves the selection to the cell under it (on by
    // default); a form that places the cursor itself for its context menus switches it off.
    bool RightButtonSelects() const { return rightButtonSelects_; }
    void SetRightButtonSelects(bool on) { rightButtonSelects_ = on; }
    // Whether a double click on the active cell opens its editor (on by default); a form that
    // decides itself what a double click does switches it off.
    bool DoubleClickEdits() const { return doubleClickEdits_; }
    void SetDoubleClickEdits(bool on) { doubleClickEdits_ = on; }
    // While a DragOver handler runs: whether a drop at that point is taken. The handler refuses
    // it with false, and the pointer then shows that nothing would be dropped there.
    void SetDropAllowed(bool allowed) { dropAllowed_ = allowed; }

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;

    void HandleKeyPress(QKeyEvent* event);
    void HandleKeyRelease(QKeyEvent* event);
    // Returns true when the key's built-in action ran.
    bool BuiltInKey(int keyCode, int shift);
    void HandleMousePress(QMouseEvent* event);
    void HandleMouseMove(QMouseEvent* event);
    void HandleMouseRelease(QMouseEvent* event);
    void HandleDoubleClick(QMouseEvent* event);
    void HandleWheel(QWheelEvent* event);
    void SelectFromPress(int row, int col, int shift);
    void ExtendTo(int row, int col);
    // A column's right edge or a row's bottom edge under a point of the grid view, where the
    // sheet allows it to be dragged.
    struct EdgeDrag {
        bool column = true;
        int index = 0;
        double start = 0;
        int startSize = 0;
    };
    std::optional<EdgeDrag> EdgeAt(QPointF local) const;
    void DragEdge(QPointF local);

    SheetControl& c_;
    std::unique_ptr<DropTarget> dropTarget_;
    // The anchor of the selection being dragged.
    int anchorRow_ = 1;
    int anchorCol_ = 1;
    bool dragging_ = false;
    bool headingDrag_ = false;
    std::optional<EdgeDrag> edgeDrag_;
    bool edgeCursor_ = false;
    bool rightButtonSelects_ = true;
    bool doubleClickEdits_ = true;
    bool dropAllowed_ = true;
};

} // namespace ui
