#pragma once
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"
#include "platform/ui/sheetcontrol/CellPainter.h"

namespace ui {

class SheetControl;

// Which of a sheet control's rows and columns are in view and where they fall: the scroll
// position, the bands in view (frozen and scrolling), their pixel positions in the grid view, and
// the same positions in twips from the control's corner as callers see them, with the hit tests
// that go the other way. Reached by SheetControl::View().
class SheetControlGeometry {
public:
    explicit SheetControlGeometry(SheetControl& control) : c_(control) {}

    int TopRow() const;
    void SetTopRow(int row);
    int LeftColumn() const;
    void SetLeftColumn(int col);
    void SetTopLeft(int row, int col);
    // Scrolls so that the active cell is in view.
    void ShowActiveCell();
    // The lowest row (right-most column) wholly inside the view, at least the top row.
    int BottomVisibleRow() const;
    int RightVisibleColumn() const;

    // Rectangle of a range in twips from the control's corner; `visible` tells whether any part
    // of it is in view. Rows and columns out of view are placed where they would be.
    QRect RangeToTwips(int row1, int col1, int row2, int col2, bool* visible = nullptr) const;
    QRect CellRectangle(int row, int col, bool* visible = nullptr) const;
    int RowTopTwips(int row) const;
    int RowHeightTwips(int row) const;
    // Row and column under a point in twips: row 0 on the column headings, column 0 on the row
    // headings, -1 outside the sheet's cells.
    void HitTest(int xTwips, int yTwips, int& row, int& col) const;
    int RowAtPosition(int yTwips) const;
    int ColumnAtPosition(int xTwips) const;
    int RowHeadingWidthTwips() const;
    int ColHeadingHeightTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    // Where the visible rows and columns fall, in pixels of the grid view.
    struct Geometry {
        double u = 1.0 / 15; // pixels per twip of the sheet (zoom included)
        double headW = 0;    // row-heading strip
        double headH = 0;    // column-heading strip
        std::vector<CellBand> frozenRows, frozenCols, rows, cols;
        double frozenH = 0, frozenW = 0;
    };
    const Geometry& Geo() const;
    // Raises TopLeftChanged when the scroll position moved.
    void NoteTopLeft(int oldTop, int oldLeft);
    void Invalidate();
    // Pixel positions of a row's top and a column's left edge (placed beyond the view when out).
    double RowY(int row) const;
    double ColX(int col) const;
    QRectF RangeRect(const sheet::Range& range) const;
    void HitTestPixels(QPointF p, int& row, int& col) const;
    int NextShownRow(int row, int step) const;
    int NextShownCol(int col, int step) const;
    int MouseX(QPointF p) const;
    int MouseY(QPointF p) const;

    SheetControl& c_;
    mutable std::optional<Geometry> geo_;
};

} // namespace ui
