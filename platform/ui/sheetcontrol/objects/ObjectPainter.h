#pragma once
#include <QPointF>
#include <QRectF>

class QPainter;

namespace sheet {
class Workbook;
}

namespace ui {

// Where a painted area of a sheet lies on the painter: the sheet cell whose top-left corner is at
// `origin`, the scale, and the part of the painter the objects may cover.
struct ObjectViewport {
    int firstRow = 1;
    int firstCol = 1;
    QPointF origin;
    double unitsPerTwip = 1.0 / 15;
    QRectF clip; // empty: no clipping
    // Printing leaves out objects that are not printable and draws no selection handles.
    bool printing = false;
    bool blackAndWhite = false;
};

// Paints the visible objects of a sheet in drawing order. Objects ending above the first row or
// left of the first column are skipped without being measured.
void PaintObjects(QPainter& painter, const sheet::Workbook& book, int sheet, const ObjectViewport& viewport);

} // namespace ui
