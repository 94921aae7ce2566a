#pragma once
#include <QPointF>
#include <QRectF>
#include <vector>

#include "platform/sheet/DrawingObject.h"

namespace sheet {
class Workbook;
}

namespace ui {

// Where an object lies in fractional column and row units: 3.0 is the left (top) edge of column
// (row) 3 and 3.5 its middle, so a frame from 2.0 to 4.0 covers columns 2 and 3 exactly.
struct ObjectPosition {
    double x1 = 1;
    double y1 = 1;
    double x2 = 2;
    double y2 = 2;
    bool operator==(const ObjectPosition&) const = default;
};

ObjectPosition GetObjectPosition(const sheet::Workbook& book, int id, int sheet = 0);
ObjectPosition PositionOf(const sheet::Workbook& book, const sheet::DrawingObject& object, int sheet = 0);
// Moves the object; coordinates given in any order, kept inside the sheet.
void SetObjectPosition(sheet::Workbook& book, int id, double x1, double y1, double x2, double y2,
                       int sheet = 0);
// The anchor of a position, written into `object`.
void AnchorAt(const sheet::Workbook& book, sheet::DrawingObject& object, const ObjectPosition& position,
              int sheet = 0);

// Offsets in twips between the top edge of row `from` and the top edge of row `to` (negative when
// `to` is above), hidden rows counting nothing; the same for columns. Only the rows in between are
// read, so a view near its objects stays cheap on a full sheet.
double RowSpanTwips(const sheet::Workbook& book, int sheet, int from, int to);
double ColSpanTwips(const sheet::Workbook& book, int sheet, int from, int to);

// The fractional column (row) at an offset in twips from the left (top) edge of column (row)
// `origin`: the inverse of the spans above, hidden columns (rows) taking no room. Offsets before
// the first column (row) give 1, beyond the last the far edge of the sheet.
double FractionalColumnAt(const sheet::Workbook& book, int sheet, int originCol, double twips);
double FractionalRowAt(const sheet::Workbook& book, int sheet, int originRow, double twips);

// Where the handles of a selected object's frame lie: the two corners a line runs between, and for
// every other object also the two other corners and the middles of the sides. The order is the
// handle numbers of ResizedFrame.
std::vector<QPointF> ObjectHandles(const QRectF& frame, bool isLine);
// The frame after dragging handle `handle` (an index into ObjectHandles) by `delta`; corners move
// both edges they touch, side middles one. The result is normalised.
QRectF ResizedFrame(const QRectF& frame, int handle, const QPointF& delta);

// The object's frame in twips relative to the top-left corner of cell (originRow, originCol).
QRectF ObjectRectTwips(const sheet::Workbook& book, const sheet::DrawingObject& object, int originRow = 1,
                       int originCol = 1, int sheet = 0);

// The topmost visible object under a point given in twips from the corner of (originRow,
// originCol); 0 when there is none. Lines are hit within a few pixels of their stroke.
int ObjectAt(const sheet::Workbook& book, const QPointF& twips, int originRow = 1, int originCol = 1,
             int sheet = 0);

} // namespace ui
