/*
 * Converts between three ways of saying where a drawing object lies: its stored anchor (cell plus
 * offset in twips), fractional cell coordinates, and a rectangle in twips measured from an origin
 * cell. PositionOf and AnchorAt go back and forth between the first two, and ObjectRectTwips turns
 * an anchor into the rectangle that ObjectAt tests points against. Sizes come from the workbook's
 * layout at the moment of the call, with hidden rows and columns counted as zero, so nothing here
 * has to be refreshed after a resize. ObjectHandles and ResizedFrame work on plain rectangles and
 * share one numbering of the handles.
 */
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "platform/sheet/Workbook.h"

namespace ui {

namespace {

// Has the same signature as VisibleColWidth so that Split and FractionalAt can take either one as
// their size function. The layout calls take the row or column before the sheet, the reverse of
// the order here.
int VisibleRowHeight(const sheet::Workbook& book, int sheet, int row) {
    return book.Layout().RowHidden(row, sheet) ? 0 : book.Layout().RowHeight(row, sheet);
}

int VisibleColWidth(const sheet::Workbook& book, int sheet, int col) {
    return book.Layout().ColHidden(col, sheet) ? 0 : book.Layout().ColWidthTwips(col, sheet);
}

// Fraction of a cell an offset in twips stands for; a collapsed cell has none.
double Fraction(int offset, int size) {
    if (size <= 0)
        return 0;
    // An offset larger than the cell, as after the column was narrowed, stops at the far edge: 900
    // twips in a 600 wide column gives 1.0, not 1.5.
    return std::clamp(double(offset) / size, 0.0, 1.0);
}

// Splits a fractional coordinate into its cell and the offset inside it.
void Split(double v, int limit, int sizeOf(const sheet::Workbook&, int, int), const sheet::Workbook& book,
           int sheet, int& cell, int& offset) {
    // The upper bound is limit + 1 because the far edge of the last cell is a valid position.
    v = std::clamp(v, 1.0, double(limit) + 1.0);
    cell = int(std::floor(v));
    double frac = v - cell;
    // Only that far edge gets here. It is written as the last cell with a full offset, since there
    // is no cell after it to hold offset 0.
    if (cell > limit) {
        cell = limit;
        frac = 1.0;
    }
    // For example 3.5 with a column 3 of 960 twips becomes cell 3, offset 480. In a hidden cell
    // the offset is 0, so the fraction is lost and reads back as 3.0.
    offset = int(std::lround(frac * sizeOf(book, sheet, cell)));
}

} // namespace

// A full offset yields the next cell's near edge: column 2 with an offset equal to its width gives
// 3.0, which AnchorAt would write as column 3, offset 0. The place is the same though the anchor
// differs.
ObjectPosition PositionOf(const sheet::Workbook& book, const sheet::DrawingObject& o, int sheet) {
    ObjectPosition p;
    p.x1 = o.col1 + Fraction(o.dx1, VisibleColWidth(book, sheet, o.col1));
    p.y1 = o.row1 + Fraction(o.dy1, VisibleRowHeight(book, sheet, o.row1));
    p.x2 = o.col2 + Fraction(o.dx2, VisibleColWidth(book, sheet, o.col2));
    p.y2 = o.row2 + Fraction(o.dy2, VisibleRowHeight(book, sheet, o.row2));
    return p;
}

ObjectPosition GetObjectPosition(const sheet::Workbook& book, int id, int sheet) {
    return PositionOf(book, book.Objects().Object(id, sheet), sheet);
}

void AnchorAt(const sheet::Workbook& book, sheet::DrawingObject& o, const ObjectPosition& position,
              int sheet) {
    // Sorting keeps the first anchor at the top left and the second at the bottom right, even when
    // the caller passes swapped corners.
    const double x1 = std::min(position.x1, position.x2), x2 = std::max(position.x1, position.x2);
    const double y1 = std::min(position.y1, position.y2), y2 = std::max(position.y1, position.y2);
    Split(x1, sheet::kMaxCols, VisibleColWidth, book, sheet, o.col1, o.dx1);
    Split(x2, sheet::kMaxCols, VisibleColWidth, book, sheet, o.col2, o.dx2);
    Split(y1, sheet::kMaxRows, VisibleRowHeight, book, sheet, o.row1, o.dy1);
    Split(y2, sheet::kMaxRows, VisibleRowHeight, book, sheet, o.row2, o.dy2);
}

void SetObjectPosition(sheet::Workbook& book, int id, double x1, double y1, double x2, double y2, int sheet) {
    // The anchor is changed on a copy, and the sheet sees the move only through SetObject.
    sheet::DrawingObject o = book.Objects().Object(id, sheet);
    AnchorAt(book, o, {x1, y1, x2, y2}, sheet);
    book.Objects().SetObject(o, sheet);
}

double RowSpanTwips(const sheet::Workbook& book, int sheet, int from, int to) {
    double sum = 0;
    // The sum covers the lower index up to, but not including, the higher one: from 2 to 5 adds
    // rows 2, 3 and 4, and from 5 to 2 gives the same total negated.
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int r = std::max(1, lo); r < hi && r <= sheet::kMaxRows; ++r)
        sum += VisibleRowHeight(book, sheet, r);
    return to >= from ? sum : -sum;
}

double ColSpanTwips(const sheet::Workbook& book, int sheet, int from, int to) {
    double sum = 0;
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int c = std::max(1, lo); c < hi && c <= sheet::kMaxCols; ++c)
        sum += VisibleColWidth(book, sheet, c);
    return to >= from ? sum : -sum;
}

QRectF ObjectRectTwips(const sheet::Workbook& book, const sheet::DrawingObject& o, int originRow,
                       int originCol, int sheet) {
    // Offsets are cut to the present cell size, so an object whose anchor column was narrowed or
    // hidden still starts inside that column.
    const double left =
        ColSpanTwips(book, sheet, originCol, o.col1) + std::min(o.dx1, VisibleColWidth(book, sheet, o.col1));
    const double top =
        RowSpanTwips(book, sheet, originRow, o.row1) + std::min(o.dy1, VisibleRowHeight(book, sheet, o.row1));
    // Taking the first offset out again gives the left edge of col1, from which only the columns
    // between the two anchors have to be added.
    const double right = left - std::min(o.dx1, VisibleColWidth(book, sheet, o.col1)) +
                         ColSpanTwips(book, sheet, o.col1, o.col2) +
                         std::min(o.dx2, VisibleColWidth(book, sheet, o.col2));
    const double bottom = top - std::min(o.dy1, VisibleRowHeight(book, sheet, o.row1)) +
                          RowSpanTwips(book, sheet, o.row1, o.row2) +
                          std::min(o.dy2, VisibleRowHeight(book, sheet, o.row2));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

int ObjectAt(const sheet::Workbook& book, const QPointF& twips, int originRow, int originCol, int sheet) {
    // Four screen pixels either side of a line's stroke.
    constexpr double kLineSlack = 60;
    const auto& objects = book.SheetAt(sheet).objects;
    // Objects are painted from first to last, so walking backwards finds the one on top first.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!it->visible)
            continue;
        const QRectF r = ObjectRectTwips(book, *it, originRow, originCol, sheet);
        if (it->type == sheet::ObjectType::Line) {
            const QLineF line(r.topLeft(), r.bottomRight());
            const double len = line.length();
            double dist;
            // A line shorter than one twip has no usable direction and would make the division
            // below blow up, so it is treated as a point.
            if (len < 1) {
                dist = QLineF(r.topLeft(), twips).length();
            } else {
                const QPointF d = line.p2() - line.p1();
                const QPointF v = twips - line.p1();
                // Projects the point onto the line and stops at its ends. For a line from (0,0) to
                // (1000,0) and the point (1040,30), t is 1.04 cut to 1, the distance is 50 and the
                // line is hit.
                const double t = std::clamp((v.x() * d.x() + v.y() * d.y()) / (len * len), 0.0, 1.0);
                dist = QLineF(line.pointAt(t), twips).length();
            }
            if (dist <= kLineSlack)
                return it->id;
        } else if (r.contains(twips)) {
            return it->id;
        }
    }
    return 0;
}

namespace {

// Walks cells from `origin` by `twips`, whatever side: the cell reached and the fraction of it.
double FractionalAt(const sheet::Workbook& book, int sheet, int origin, double twips, int limit,
                    int sizeOf(const sheet::Workbook&, int, int)) {
    int cell = std::clamp(origin, 1, limit);
    double rest = twips;
    if (rest >= 0) {
        for (;; ++cell) {
            const int size = sizeOf(book, sheet, cell);
            // The strict comparison steps over cells of size 0, which also keeps them out of the
            // division. With columns of 960 twips, 1440 from column 1 leaves 480 in column 2 and
            // gives 2.5.
            if (rest < size)
                return cell + rest / size;
            if (cell == limit)
                return limit + 1.0;
            rest -= size;
        }
    }
    // Going back, each earlier cell's size is added until the rest is no longer negative: -240
    // from column 3 with a column 2 of 960 leaves 720 and gives 2.75.
    while (cell > 1) {
        --cell;
        const int size = sizeOf(book, sheet, cell);
        rest += size;
        if (rest >= 0)
            return size > 0 ? cell + rest / size : cell;
    }
    return 1.0;
}

} // namespace

double FractionalColumnAt(const sheet::Workbook& book, int sheet, int originCol, double twips) {
    return FractionalAt(book, sheet, originCol, twips, sheet::kMaxCols, VisibleColWidth);
}

double FractionalRowAt(const sheet::Workbook& book, int sheet, int originRow, double twips) {
    return FractionalAt(book, sheet, originRow, twips, sheet::kMaxRows, VisibleRowHeight);
}

std::vector<QPointF> ObjectHandles(const QRectF& r, bool isLine) {
    // The two ends of a line come first so that handles 0 and 1 mean the same corners for lines
    // and for other objects. Reordering the points means reordering kEdges in ResizedFrame too.
    std::vector<QPointF> points{r.topLeft(), r.bottomRight()};
    if (!isLine) {
        const QPointF c = r.center();
        points.insert(points.end(),
                      {r.topRight(), r.bottomLeft(), QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()),
                       QPointF(r.left(), c.y()), QPointF(r.right(), c.y())});
    }
    return points;
}

QRectF ResizedFrame(const QRectF& frame, int handle, const QPointF& d) {
    double left = frame.left(), top = frame.top(), right = frame.right(), bottom = frame.bottom();
    // Which edges each handle drags: left, top, right, bottom.
    static constexpr bool kEdges[8][4] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1},
                                          {0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    if (handle < 0 || handle > 7)
        return frame;
    const bool* e = kEdges[handle];
    if (e[0])
        left += d.x();
    if (e[1])
        top += d.y();
    if (e[2])
        right += d.x();
    if (e[3])
        bottom += d.y();
    // An edge dragged past its opposite swaps with it: the left edge of a frame from 0 to 100
    // moved by 120 gives 100 to 120. The dragged edge is then the right one, so the same handle
    // number applied to this result would move the other edge.
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

} // namespace ui
