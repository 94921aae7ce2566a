/*
 * Converts between cells, twips and pixels for the sheet shown in the view, and moves its scroll
 * position. Most answers come from one cached layout that Geo() builds on demand from the zoom,
 * headings, frozen panes, top-left cell and view size; Invalidate() must follow a change to any of
 * these, or later queries use stale positions. Scrolling goes through SetTopLeft, which clamps and
 * stores the cell, then NoteTopLeft, which drops the cache and refreshes what depends on it.
 * Cached bands are in unzoomed twips, heading and frozen sizes in view pixels.
 */
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <algorithm>
#include <cmath>

#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetGridView.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"

namespace ui {

namespace {

// Binary search, so the bands must be in ascending index order. Null means the index has no band
// in this list; callers then work the position out another way.
const CellBand* BandOf(const std::vector<CellBand>& bands, int index) {
    auto it = std::lower_bound(bands.begin(), bands.end(), index,
                               [](const CellBand& b, int v) { return b.index < v; });
    return it != bands.end() && it->index == index ? &*it : nullptr;
}

// The offset is in the bands' own unzoomed twips, counted from the start of their pane. The end of
// a band is exclusive: with bands 0 to 300 and 300 to 600, offset 300 belongs to the second.
const CellBand* BandAt(const std::vector<CellBand>& bands, double offset) {
    for (const CellBand& b : bands)
        if (offset >= b.start && offset < b.start + b.size)
            return &b;
    return nullptr;
}

} // namespace

int SheetControlGeometry::TopRow() const {
    return c_.Book().Display().View().topRow;
}

int SheetControlGeometry::LeftColumn() const {
    return c_.Book().Display().View().leftCol;
}

// Called after the new position is stored, with the old one passed in, so the event is raised only
// when something moved. The cache is dropped before the editor is placed, because PlaceEditor
// reads cell positions from it.
void SheetControlGeometry::NoteTopLeft(int oldTop, int oldLeft) {
    if (oldTop == TopRow() && oldLeft == LeftColumn())
        return;
    c_.objects_.CloseDropDown();
    Invalidate();
    c_.display_.SyncControls();
    c_.edit_.PlaceEditor();
    c_.Redraw();
    emit c_.TopLeftChanged(c_.index_);
}

void SheetControlGeometry::SetTopLeft(int row, int col) {
    const int oldTop = TopRow(), oldLeft = LeftColumn();
    const sheet::SheetView& v = c_.Book().Display().View();
    // The scrolling pane starts after the frozen rows: with 3 frozen rows, a request for row 2
    // becomes 4. The inner min keeps the lower bound from passing the upper one when every row is
    // frozen, which std::clamp does not allow.
    row = std::clamp(row, std::min(v.frozenRows + 1, c_.Book().MaxRow()), c_.Book().MaxRow());
    col = std::clamp(col, std::min(v.frozenCols + 1, c_.Book().MaxCol()), c_.Book().MaxCol());
    c_.Book().Display().SetTopLeft(row, col);
    NoteTopLeft(oldTop, oldLeft);
}

void SheetControlGeometry::SetTopRow(int row) {
    SetTopLeft(row, LeftColumn());
}

void SheetControlGeometry::SetLeftColumn(int col) {
    SetTopLeft(TopRow(), col);
}

// Scrolls no further than needed, each axis on its own. A cell in a frozen row or column leaves
// that axis alone; one before the top-left becomes the first shown, one past the far edge the last
// that fits.
void SheetControlGeometry::ShowActiveCell() {
    const sheet::SheetView& v = c_.Book().Display().View();
    int top = v.topRow, left = v.leftCol;
    const int r = c_.Row(), c = c_.CurrentColumn();
    if (r > v.frozenRows) {
        if (r < top)
            top = r;
        else if (r > BottomVisibleRow()) {
            // Walk up from the row until the view's height is used: only the rows that fit.
            const Geometry& g = Geo();
            // Dividing by u gives the space in unzoomed twips, the unit of RowHeight. With 1000
            // available and rows of 300, going to row 20 adds up 300, 600, 900, then 1200 is too
            // much, so row 18 becomes the top. A row taller than the view becomes the top itself.
            const double avail = (c_.view_->height() - g.headH - g.frozenH) / g.u;
            double used = c_.Book().Layout().RowHeight(r);
            top = r;
            for (int k = r - 1; k > v.frozenRows; --k) {
                if (!c_.Book().Layout().IsRowVisible(k))
                    continue;
                used += c_.Book().Layout().RowHeight(k);
                if (used > avail)
                    break;
                top = k;
            }
        }
    }
    if (c > v.frozenCols) {
        if (c < left)
            left = c;
        else if (c > RightVisibleColumn()) {
            const Geometry& g = Geo();
            const double avail = (c_.view_->width() - g.headW - g.frozenW) / g.u;
            double used = c_.Book().Layout().ColWidthTwips(c);
            left = c;
            for (int k = c - 1; k > v.frozenCols; --k) {
                if (!c_.Book().Layout().IsColumnVisible(k))
                    continue;
                used += c_.Book().Layout().ColWidthTwips(k);
                if (used > avail)
                    break;
                left = k;
            }
        }
    }
    SetTopLeft(top, left);
}

// Last row of the scrolling pane that fits completely; the half pixel absorbs rounding. When none
// fits, the top row is returned, so ShowActiveCell does not scroll away from an oversized row
// already at the top.
int SheetControlGeometry::BottomVisibleRow() const {
    const Geometry& g = Geo();
    int last = TopRow();
    for (const CellBand& b : g.rows)
        if (g.headH + g.frozenH + (b.start + b.size) * g.u <= c_.view_->height() + 0.5)
            last = b.index;
    return last;
}

int SheetControlGeometry::RightVisibleColumn() const {
    const Geometry& g = Geo();
    int last = LeftColumn();
    for (const CellBand& b : g.cols)
        if (g.headW + g.frozenW + (b.start + b.size) * g.u <= c_.view_->width() + 0.5)
            last = b.index;
    return last;
}

// Moves by shown rows, passing hidden ones without counting them, and stops at the sheet's edge.
// With row 5 hidden, step 2 from row 4 ends on row 7. If the last rows are hidden, a move down
// runs to the end and then walks back to the last shown row.
int SheetControlGeometry::NextShownRow(int row, int step) const {
    const int maxRow = c_.Book().MaxRow();
    int r = row;
    int moved = 0;
    while (moved < std::abs(step)) {
        const int next = r + (step > 0 ? 1 : -1);
        if (next < 1 || next > maxRow)
            break;
        r = next;
        if (c_.Book().Layout().IsRowVisible(r))
            ++moved;
    }
    // Never rest on a hidden row.
    while (!c_.Book().Layout().IsRowVisible(r) && r > 1)
        --r;
    return r;
}

int SheetControlGeometry::NextShownCol(int col, int step) const {
    const int maxCol = c_.Book().MaxCol();
    int c = col;
    int moved = 0;
    while (moved < std::abs(step)) {
        const int next = c + (step > 0 ? 1 : -1);
        if (next < 1 || next > maxCol)
            break;
        c = next;
        if (c_.Book().Layout().IsColumnVisible(c))
            ++moved;
    }
    while (!c_.Book().Layout().IsColumnVisible(c) && c > 1)
        --c;
    return c;
}

// References obtained from Geo() are dead after this call; fetch them again.
void SheetControlGeometry::Invalidate() {
    geo_.reset();
}

const SheetControlGeometry::Geometry& SheetControlGeometry::Geo() const {
    if (geo_)
        return *geo_;
    Geometry g;
    const sheet::Workbook& b = c_.Book();
    const sheet::SheetView& v = b.Display().View();
    const CellPainter cp(b);
    // Pixels per unzoomed twip, so every size multiplied by it already includes the zoom.
    g.u = v.zoom / 100.0 / TwipsPerPixel;
    g.headW = v.rowHeadings ? cp.RowHeadingWidth() * g.u : 0;
    g.headH = v.colHeadings ? cp.ColHeadingHeight() * g.u : 0;
    g.frozenRows = cp.RowBands(1, v.frozenRows);
    g.frozenCols = cp.ColBands(1, v.frozenCols);
    g.frozenH = (g.frozenRows.empty() ? 0 : g.frozenRows.back().start + g.frozenRows.back().size) * g.u;
    g.frozenW = (g.frozenCols.empty() ? 0 : g.frozenCols.back().start + g.frozenCols.back().size) * g.u;
    // Space left for the scrolling pane, in unzoomed twips, rounded up so that a partly visible
    // last row is still covered. A view smaller than its headings counts as 0 here, and at least 1
    // twip is requested below.
    const int h = int(std::ceil(std::max(0.0, c_.view_->height() - g.headH - g.frozenH) / g.u));
    const int w = int(std::ceil(std::max(0.0, c_.view_->width() - g.headW - g.frozenW) / g.u));
    // Starting after the frozen rows keeps them from appearing in both panes.
    g.rows = cp.RowsFrom(std::max(v.topRow, v.frozenRows + 1), std::max(h, 1));
    g.cols = cp.ColsFrom(std::max(v.leftCol, v.frozenCols + 1), std::max(w, 1));
    geo_ = std::move(g);
    return *geo_;
}

// Top of a row in view pixels, also for rows scrolled out of sight, where the result may be
// negative or beyond the view.
double SheetControlGeometry::RowY(int row) const {
    const Geometry& g = Geo();
    const sheet::Workbook& b = c_.Book();
    if (const CellBand* f = BandOf(g.frozenRows, row))
        return g.headH + f->start * g.u;
    const double mainTop = g.headH + g.frozenH;
    if (g.rows.empty())
        return mainTop;
    const int first = g.rows.front().index, last = g.rows.back().index;
    if (row >= first && row <= last) {
        // A row without a band of its own takes the top of the next one: with bands for rows 5 and
        // 7, row 6 gets the top of row 7.
        for (const CellBand& r : g.rows)
            if (r.index >= row)
                return mainTop + r.start * g.u;
    }
    if (row < first) {
        double y = mainTop;
        // Rows above the pane are measured backwards from its top: if the pane starts at row 10
        // and rows 8 and 9 are 20 pixels each, row 8 lies 40 pixels above it.
        for (int k = row; k < first; ++k)
            if (k >= 1 && b.Layout().IsRowVisible(k))
                y -= b.Layout().RowHeight(k) * g.u;
        return y;
    }
    double y = mainTop + (g.rows.back().start + g.rows.back().size) * g.u;
    for (int k = last + 1; k < row && k <= b.MaxRow(); ++k)
        if (b.Layout().IsRowVisible(k))
            y += b.Layout().RowHeight(k) * g.u;
    return y;
}

// Column counterpart of RowY, with the same cases.
double SheetControlGeometry::ColX(int col) const {
    const Geometry& g = Geo();
    const sheet::Workbook& b = c_.Book();
    if (const CellBand* f = BandOf(g.frozenCols, col))
        return g.headW + f->start * g.u;
    const double mainLeft = g.headW + g.frozenW;
    if (g.cols.empty())
        return mainLeft;
    const int first = g.cols.front().index, last = g.cols.back().index;
    if (col >= first && col <= last) {
        for (const CellBand& c : g.cols)
            if (c.index >= col)
                return mainLeft + c.start * g.u;
    }
    if (col < first) {
        double x = mainLeft;
        for (int k = col; k < first; ++k)
            if (k >= 1 && b.Layout().IsColumnVisible(k))
                x -= b.Layout().ColWidthTwips(k) * g.u;
        return x;
    }
    double x = mainLeft + (g.cols.back().start + g.cols.back().size) * g.u;
    for (int k = last + 1; k < col && k <= b.MaxCol(); ++k)
        if (b.Layout().IsColumnVisible(k))
            x += b.Layout().ColWidthTwips(k) * g.u;
    return x;
}

// Expects ordered corners, which RangeToTwips ensures, and returns view pixels.
QRectF SheetControlGeometry::RangeRect(const sheet::Range& r) const {
    // The far edge is the last row's own bottom: the next row may lie in another pane.
    const sheet::Workbook& b = c_.Book();
    const double u = Geo().u;
    // A hidden last row adds no height, since its RowY is already where the range ends.
    const double bottom =
        RowY(r.row2) + (b.Layout().IsRowVisible(r.row2) ? b.Layout().RowHeight(r.row2) * u : 0);
    const double right =
        ColX(r.col2) + (b.Layout().IsColumnVisible(r.col2) ? b.Layout().ColWidthTwips(r.col2) * u : 0);
    return QRectF(QPointF(ColX(r.col1), RowY(r.row1)), QPointF(right, bottom));
}

// Adds the view's position to the rectangle, then converts to twips as seen on screen, zoom
// included. The corners may come in any order.
QRect SheetControlGeometry::RangeToTwips(int row1, int col1, int row2, int col2, bool* visible) const {
    const sheet::Range r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                         std::max(col1, col2)};
    const QRectF px = RangeRect(r).translated(c_.view_->pos());
    if (visible) {
        const Geometry& g = Geo();
        // The cell area is the view without its headings, frozen panes included. Partial overlap
        // is enough to count as visible, but a range of zero width or height does not.
        const QRectF cells(QPointF(g.headW, g.headH) + QPointF(c_.view_->pos()),
                           QSizeF(c_.view_->size()) - QSizeF(g.headW, g.headH));
        *visible = px.intersects(cells) && px.width() > 0 && px.height() > 0;
    }
    return QRect(int(std::lround(px.left() * TwipsPerPixel)), int(std::lround(px.top() * TwipsPerPixel)),
                 int(std::lround(px.width() * TwipsPerPixel)), int(std::lround(px.height() * TwipsPerPixel)));
}

QRect SheetControlGeometry::CellRectangle(int row, int col, bool* visible) const {
    return RangeToTwips(row, col, row, col, visible);
}

int SheetControlGeometry::RowTopTwips(int row) const {
    return int(std::lround((RowY(row) + c_.view_->y()) * TwipsPerPixel));
}

// On-screen height: a row of 300 twips at 200 % gives 600.
int SheetControlGeometry::RowHeightTwips(int row) const {
    const sheet::Workbook& b = c_.Book();
    return b.Layout().IsRowVisible(row)
               ? int(std::lround(b.Layout().RowHeight(row) * Geo().u * TwipsPerPixel))
               : 0;
}

// Gives 0 over a heading and -1 where no band lies, such as beyond the sheet's last row; callers
// must handle both before using the result as a cell.
void SheetControlGeometry::HitTestPixels(QPointF p, int& row, int& col) const {
    const Geometry& g = Geo();
    auto find = [&](double pos, double head, double frozen, const std::vector<CellBand>& fz,
                    const std::vector<CellBand>& main) {
        if (pos < head)
            return 0;
        // Each pane's bands count from its own start. With a 20 pixel heading, 40 pixels frozen
        // and u at 0.1, position 50 is offset 300 in the frozen pane, and 70 is offset 100 in the
        // scrolling one.
        const CellBand* b =
            pos < head + frozen ? BandAt(fz, (pos - head) / g.u) : BandAt(main, (pos - head - frozen) / g.u);
        return b ? b->index : -1;
    };
    row = find(p.y(), g.headH, g.frozenH, g.frozenRows, g.rows);
    col = find(p.x(), g.headW, g.frozenW, g.frozenCols, g.cols);
}

// Takes the view's position off again, the reverse of RangeToTwips.
void SheetControlGeometry::HitTest(int xTwips, int yTwips, int& row, int& col) const {
    const QPointF p = QPointF(xTwips, yTwips) / double(TwipsPerPixel) - QPointF(c_.view_->pos());
    HitTestPixels(p, row, col);
}

// The x value only fills the parameter: each axis is resolved separately, so the row depends on y
// alone.
int SheetControlGeometry::RowAtPosition(int yTwips) const {
    int row = 0, col = 0;
    HitTest(int(RowHeadingWidthTwips()) + 1, yTwips, row, col);
    return row;
}

int SheetControlGeometry::ColumnAtPosition(int xTwips) const {
    int row = 0, col = 0;
    HitTest(xTwips, ColHeadingHeightTwips() + 1, row, col);
    return col;
}

int SheetControlGeometry::RowHeadingWidthTwips() const {
    return int(std::lround(Geo().headW * TwipsPerPixel));
}

int SheetControlGeometry::ColHeadingHeightTwips() const {
    return int(std::lround(Geo().headH * TwipsPerPixel));
}

int SheetControlGeometry::WidthTwips() const {
    return c_.width() * TwipsPerPixel;
}

int SheetControlGeometry::HeightTwips() const {
    return c_.height() * TwipsPerPixel;
}

// Converts units only; the view's position is not added, so the result keeps the origin of the
// point passed in.
int SheetControlGeometry::MouseX(QPointF p) const {
    return int(std::lround(p.x() * TwipsPerPixel));
}

int SheetControlGeometry::MouseY(QPointF p) const {
    return int(std::lround(p.y() * TwipsPerPixel));
}

} // namespace ui
