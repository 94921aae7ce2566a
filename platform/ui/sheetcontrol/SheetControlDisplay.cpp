/*
 * Lays out and paints the control from two sets of settings: those of the sheet or workbook
 * (frozen panes, grid lines, headings, zoom, tabs), kept in the workbook, and those of the control
 * (bar modes, colours, border, pointer, selection style), kept here. A setter stores its value,
 * then invalidates the geometry, places the child widgets again or redraws, as far as the change
 * reaches. SyncControls sizes the grid view, bars and tabs and copies the workbook's position into
 * them. Paint then draws the panes, objects, selection and headings from the cached geometry.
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

// Ordinary colours hold red in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. A
// flagged system colour must have nothing but its index in the low byte; other negative values,
// such as -1, come out white.
QColor ColorOf(int32_t value) {
    const uint32_t v = uint32_t(value);
    if ((v & SystemColorFlag) && (v & 0x7FFFFF00u) == 0)
        return FromWinColor(v);
    if (value < 0)
        return Qt::white;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

void SheetControlDisplay::SetSelectionDisplay(int mode) {
    // 0 draws no selection, 1 draws it in full while the grid or the editor has the focus, 2 draws
    // it in full at all times. Values outside are clamped, so 5 acts as 2.
    selectionDisplay_ = std::clamp(mode, 0, 2);
    c_.Redraw();
}

int SheetControlDisplay::FrozenRows() const {
    return c_.Book().Display().View().frozenRows;
}
int SheetControlDisplay::FrozenColumns() const {
    return c_.Book().Display().View().frozenCols;
}
void SheetControlDisplay::SetFrozenRows(int rows) {
    SetFrozenPanes(rows, FrozenColumns());
}
void SheetControlDisplay::SetFrozenColumns(int cols) {
    SetFrozenPanes(FrozenRows(), cols);
}

// The top-left cell is pushed out of the frozen part but not pulled back: freezing 2 rows turns
// top row 1 into 3, leaves 10 at 10, and unfreezing does not scroll.
void SheetControlDisplay::SetFrozenPanes(int rows, int cols) {
    c_.Book().Display().SetFrozenPanes(rows, cols);
    // The scrolling part starts below the frozen rows.
    c_.geometry_.SetTopLeft(std::max(c_.geometry_.TopRow(), rows + 1), std::max(c_.geometry_.LeftColumn(), cols + 1));
    c_.geometry_.Invalidate();
    SyncControls();
    c_.Redraw();
}

bool SheetControlDisplay::GridLinesShown() const {
    return c_.Book().Display().View().gridLines;
}
void SheetControlDisplay::SetGridLinesShown(bool shown) {
    c_.Book().Display().SetGridLines(shown);
    c_.Redraw();
}
bool SheetControlDisplay::RowHeadingsShown() const {
    return c_.Book().Display().View().rowHeadings;
}
bool SheetControlDisplay::ColHeadingsShown() const {
    return c_.Book().Display().View().colHeadings;
}
void SheetControlDisplay::SetRowHeadingsShown(bool shown) {
    c_.Book().Display().SetHeadingsShown(shown, ColHeadingsShown());
    // Headings take room from the cells, so the cached geometry is stale; grid lines take none and
    // need just a redraw.
    c_.geometry_.Invalidate();
    c_.Redraw();
}
void SheetControlDisplay::SetColHeadingsShown(bool shown) {
    c_.Book().Display().SetHeadingsShown(RowHeadingsShown(), shown);
    c_.geometry_.Invalidate();
    c_.Redraw();
}

void SheetControlDisplay::SetShowHScrollBar(int mode) {
    // 0 hides the bar, 1 shows it, 2 shows it when the sheet does not fit.
    hScrollMode_ = std::clamp(mode, 0, 2);
    SyncControls();
}

void SheetControlDisplay::SetShowVScrollBar(int mode) {
    vScrollMode_ = std::clamp(mode, 0, 2);
    SyncControls();
}

void SheetControlDisplay::SetShowScrollBars(int hMode, int vMode) {
    hScrollMode_ = std::clamp(hMode, 0, 2);
    vScrollMode_ = std::clamp(vMode, 0, 2);
    SyncControls();
}

bool SheetControlDisplay::ShowTabs() const {
    return c_.Book().ShowTabs();
}

void SheetControlDisplay::SetShowTabs(bool shown) {
    c_.Book().SetShowTabs(shown);
    SyncControls();
}

int SheetControlDisplay::ViewScale() const {
    return c_.Book().Display().View().zoom;
}

void SheetControlDisplay::SetViewScale(int percent) {
    // 10 and 400 themselves are accepted; anything outside is refused before the zoom changes.
    if (percent < 10 || percent > 400)
        sheet::Fail(sheet::err::InvalidArgument);
    c_.Book().Display().SetZoom(percent);
    c_.geometry_.Invalidate();
    SyncControls();
    // An open editor has to follow its cell, which has a new place and size once the zoom and
    // layout are done.
    c_.edit_.PlaceEditor();
    c_.Redraw();
}

void SheetControlDisplay::SetBackgroundColor(int32_t color) {
    background_ = color;
    c_.Redraw();
}

void SheetControlDisplay::SetOutsideColor(int32_t color) {
    outside_ = color;
    c_.Redraw();
}

void SheetControlDisplay::SetBorderStyle(int style) {
    // Any non-zero style means a one-pixel frame. It lies outside the grid view, so the control
    // itself is updated as well.
    borderStyle_ = style ? 1 : 0;
    SyncControls();
    c_.update();
}

void SheetControlDisplay::SetMousePointer(int pointer) {
    mousePointer_ = pointer;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (pointer) {
    case 2:
        shape = Qt::CrossCursor;
        break;
    case 3:
        shape = Qt::IBeamCursor;
        break;
    case 5:
    case 15:
        shape = Qt::SizeAllCursor;
        break;
    case 6:
        shape = Qt::SizeBDiagCursor;
        break;
    case 7:
        shape = Qt::SizeVerCursor;
        break;
    case 8:
        shape = Qt::SizeFDiagCursor;
        break;
    case 9:
        shape = Qt::SizeHorCursor;
        break;
    case 10:
        shape = Qt::UpArrowCursor;
        break;
    case 11:
        shape = Qt::WaitCursor;
        break;
    case 12:
        shape = Qt::ForbiddenCursor;
        break;
    case 13:
        shape = Qt::BusyCursor;
        break;
    case 14:
        shape = Qt::WhatsThisCursor;
        break;
    default:
        break;
    }
    // 99 without an icon falls through to the arrow, as do unlisted numbers. 0 removes the cursor,
    // so that the grid view takes its parent's.
    if (pointer == 99 && !mouseIcon_.isNull())
        c_.view_->setCursor(QCursor(mouseIcon_));
    else if (pointer == 0)
        c_.view_->unsetCursor();
    else
        c_.view_->setCursor(shape);
}

void SheetControlDisplay::SetMouseIcon(const QPixmap& icon) {
    mouseIcon_ = icon;
    // Icon and pointer may be set in either order; an icon set under another pointer waits until
    // 99 is chosen.
    if (mousePointer_ == 99)
        SetMousePointer(99);
}

void SheetControlDisplay::SyncControls() {
    // Setting ranges, values and the current tab below can fire the widgets' change signals; the
    // flag marks these as the control's own, not the user's, and must stay up until the end.
    c_.syncing_ = true;
    const int frame = borderStyle_ ? 1 : 0;
    const QRect inner = c_.rect().adjusted(frame, frame, -frame, -frame);
    const sheet::Workbook& b = c_.Book();
    const sheet::SheetView& v = b.Display().View();
    const bool tabsShown = b.ShowTabs() && b.NumSheets() > 0;
    const int sb = c_.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Tabs are built late, once the control is visible. Until then tabs_ is null while their
    // height is already reserved, hence the tests of tabs_ below.
    if (tabsShown && !tabs_ && c_.isVisible())
        BuildTabs();
    const int tabH = tabsShown ? std::max(TabHeight(), sb) : 0;

    // Automatic bars show when the sheet's rows (columns) do not all fit.
    auto fits = [&](bool rows) {
        // `u` is pixels per twip. With 15 twips to a pixel, 300 pixels hold 4500 twips at 100% and
        // 2250 at 200%. Bands are laid out from row or column 1 to just past that extent; the
        // sheet fits if the last one is reached and ends within it.
        const CellPainter cp(b);
        const double u = v.zoom / 100.0 / TwipsPerPixel;
        const int extent = int((rows ? inner.height() : inner.width()) / u);
        const auto bands = rows ? cp.RowsFrom(1, extent + 1) : cp.ColsFrom(1, extent + 1);
        const int last = rows ? b.MaxRow() : b.MaxCol();
        const int used = bands.empty() ? 0 : bands.back().start + bands.back().size;
        return bands.empty() || (bands.back().index >= last && used <= extent);
    };
    const bool vOn = vScrollMode_ == 1 || (vScrollMode_ == 2 && !fits(true));
    const bool hOn = hScrollMode_ == 1 || (hScrollMode_ == 2 && !fits(false));
    const int right = vOn ? sb : 0;
    // Tabs and horizontal bar share one strip, as high as the taller of them.
    const int bottom = std::max(hOn ? sb : 0, tabH);
    c_.view_->setGeometry(inner.adjusted(0, 0, -right, -bottom));
    vbar_->setVisible(vOn);
    // QRect::right() is the last pixel inside, hence the + 1: for pixels 0 to 199 and a 17-pixel
    // bar, it starts at 183 and ends at 199.
    if (vOn)
        vbar_->setGeometry(inner.right() - sb + 1, inner.top(), sb, inner.height() - bottom);
    if (tabs_)
        tabs_->setVisible(tabsShown);
    // Tabs get at most half the width and the horizontal bar the rest, less the corner under the
    // vertical bar: 600 wide with tabs wanting 400 gives 300 for tabs and, beside a 17-pixel bar,
    // 283 for the scroll bar.
    const int tabW = tabsShown && tabs_ ? std::min(inner.width() / 2, tabs_->sizeHint().width()) : 0;
    if (tabsShown && tabs_)
        tabs_->setGeometry(inner.left(), inner.bottom() - tabH + 1, tabW, tabH);
    hbar_->setVisible(hOn);
    if (hOn)
        hbar_->setGeometry(inner.left() + tabW, inner.bottom() - sb + 1, inner.width() - tabW - right, sb);

    // Scrolling starts below the frozen rows: 2 frozen of 100 gives 3 to 100. The min keeps the
    // range valid when all rows are frozen. The range comes before the value, which Qt clamps to
    // it.
    vbar_->setRange(std::min(v.frozenRows + 1, b.MaxRow()), b.MaxRow());
    vbar_->setValue(v.topRow);
    hbar_->setRange(std::min(v.frozenCols + 1, b.MaxCol()), b.MaxCol());
    hbar_->setValue(v.leftCol);
    // The grid view may have a new size, so the visible rows and columns are worked out again
    // before they are counted. A page is one less than that count, 19 for 20 rows, so that one
    // stays in sight.
    c_.geometry_.Invalidate();
    const SheetControlGeometry::Geometry& g = c_.geometry_.Geo();
    vbar_->setPageStep(std::max(1, int(g.rows.size()) - 1));
    hbar_->setPageStep(std::max(1, int(g.cols.size()) - 1));
    UpdateTabs();
    c_.syncing_ = false;
}

void SheetControlDisplay::UpdateTabs() {
    if (!tabs_)
        return;
    const sheet::Workbook& b = c_.Book();
    // Tabs are matched by position, not identity: when B of A, B, C is deleted, the last tab goes
    // and the second is renamed C.
    while (tabs_->count() > b.NumSheets())
        tabs_->removeTab(tabs_->count() - 1);
    for (int s = 1; s <= b.NumSheets(); ++s) {
        if (s > tabs_->count())
            tabs_->addTab(b.SheetName(s));
        else if (tabs_->tabText(s - 1) != b.SheetName(s))
            tabs_->setTabText(s - 1, b.SheetName(s));
    }
    tabs_->setCurrentIndex(b.Sheet() - 1);
}

// Later layers cover earlier ones, so the order matters: cells, objects, selection, then headings
// over whatever reaches into their area, and the pane edges on top.
void SheetControlDisplay::Paint(QPainter& p) {
    const SheetControlGeometry::Geometry& g = c_.geometry_.Geo();
    const sheet::Workbook& b = c_.Book();
    const sheet::SheetView& v = b.Display().View();
    const CellPainter cp(b);
    CellPaintOptions o;
    o.gridLines = v.gridLines;
    o.background = ColorOf(background_);
    p.fillRect(c_.view_->rect(), ColorOf(outside_));

    const QPointF cells(g.headW, g.headH);
    const QPointF main = cells + QPointF(g.frozenW, g.frozenH);
    cp.PaintCells(p, g.frozenRows, g.frozenCols, cells, g.u, o);
    cp.PaintCells(p, g.rows, g.frozenCols, QPointF(cells.x(), main.y()), g.u, o);
    CellPaintOptions scrolled = o;
    // The first unfrozen column, 3 with two frozen; the two panes of frozen columns keep the
    // default.
    scrolled.overflowFromCol = v.frozenCols + 1;
    cp.PaintCells(p, g.frozenRows, g.cols, QPointF(main.x(), cells.y()), g.u, scrolled);
    cp.PaintCells(p, g.rows, g.cols, main, g.u, scrolled);

    c_.objects_.PaintObjectPanes(p, g);
    c_.objects_.PaintObjectDrag(p);

    PaintSelection(p, g);

    // Only bands on screen are looked at, so a selection of whole columns costs no more than a
    // small one. Overlapping ranges may enter a number twice.
    std::vector<int> selRows, selCols;
    for (const sheet::Range& r : b.Selections().Selection()) {
        for (const auto* bands : {&g.frozenRows, &g.rows})
            for (const CellBand& band : *bands)
                if (band.index >= r.row1 && band.index <= r.row2)
                    selRows.push_back(band.index);
        for (const auto* bands : {&g.frozenCols, &g.cols})
            for (const CellBand& band : *bands)
                if (band.index >= r.col1 && band.index <= r.col2)
                    selCols.push_back(band.index);
    }
    if (selectionDisplay_ == 0) {
        selRows.clear();
        selCols.clear();
    }
    if (g.headH > 0) {
        const int h = cp.ColHeadingHeight();
        cp.PaintColumnHeadings(p, g.frozenCols, QPointF(cells.x(), 0), h, g.u, o, selCols);
        cp.PaintColumnHeadings(p, g.cols, QPointF(main.x(), 0), h, g.u, o, selCols);
    }
    if (g.headW > 0) {
        const int w = cp.RowHeadingWidth();
        cp.PaintRowHeadings(p, g.frozenRows, QPointF(0, cells.y()), w, g.u, o, selRows);
        cp.PaintRowHeadings(p, g.rows, QPointF(0, main.y()), w, g.u, o, selRows);
    }
    if (g.headW > 0 && g.headH > 0)
        p.fillRect(QRectF(0, 0, g.headW, g.headH), o.headingBackground);
    // The edges of the frozen panes.
    p.setPen(QPen(Qt::black, 0));
    // The edges start at 0 and so run across the headings too.
    if (g.frozenH > 0)
        p.drawLine(QLineF(0, main.y(), c_.view_->width(), main.y()));
    if (g.frozenW > 0)
        p.drawLine(QLineF(main.x(), 0, main.x(), c_.view_->height()));
}

void SheetControlDisplay::PaintSelection(QPainter& p, const SheetControlGeometry::Geometry& g) {
    if (selectionDisplay_ == 0 || c_.Book().Objects().SelectedObjectCount() > 0)
        return;
    // The editor's focus counts as the grid's, so the selection does not fade while the user types
    // in a cell.
    const bool full = selectionDisplay_ == 2 || c_.view_->hasFocus() || c_.edit_.editor_->hasFocus();
    p.save();
    // Keeps the outlines of partly scrolled ranges off the headings.
    p.setClipRect(QRectF(g.headW, g.headH, c_.view_->width() - g.headW, c_.view_->height() - g.headH));
    const auto& sel = c_.Book().Selections().Selection();
    const int ar = c_.Row(), ac = c_.CurrentColumn();
    const QRectF active = c_.geometry_.RangeRect(sheet::Range::Cell(ar, ac));
    const bool onlyActive = sel.size() == 1 && sel.front().Rows() == 1 && sel.front().Cols() == 1;
    if (full && !onlyActive) {
        for (const sheet::Range& r : sel)
            p.fillRect(c_.geometry_.RangeRect(r), QColor(0, 0, 128, 50));
        // The active cell stays as it is, so that its contents read as they will be edited.
        const CellPainter cp(c_.Book());
        CellPaintOptions o;
        o.gridLines = c_.Book().Display().View().gridLines;
        // Same grid lines and background as in Paint, or the repainted active cell would stand out
        // from its neighbours.
        o.background = ColorOf(background_);
        cp.PaintCells(p, cp.RowBands(ar, ar), cp.ColBands(ac, ac), active.topLeft(), g.u, o);
    }
    p.setBrush(Qt::NoBrush);
    // The outline of the range is drawn for a single range, with or without focus; several ranges
    // show by their tint alone. The inset keeps the two-pixel pen inside the cells.
    if (sel.size() == 1 && !onlyActive) {
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(c_.geometry_.RangeRect(sel.front()).adjusted(1, 1, -1, -1));
    }
    p.setPen(QPen(Qt::black, full ? 2 : 1));
    p.drawRect(active.adjusted(1, 1, -1, -1));
    p.restore();
}

} // namespace ui
