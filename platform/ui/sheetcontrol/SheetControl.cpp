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

QColor ColorOf(int32_t value) {
    const uint32_t v = uint32_t(value);
    if ((v & SystemColorFlag) && (v & 0x7FFFFF00u) == 0)
        return FromWinColor(v);
    if (value < 0)
        return Qt::white;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// "$A$1", "B7", "$3" (a row), "C" (a column): one end of a range of the selection text.
struct RefEnd {
    int row = 0; // 0: a whole column
    int col = 0; // 0: a whole row
};

std::optional<RefEnd> ParseEnd(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{0,2})\\$?([0-9]{0,5})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    RefEnd e;
    if (!m.captured(1).isEmpty()) {
        e.col = sheet::ColumnFromLetters(m.captured(1));
        if (e.col == 0)
            return std::nullopt;
    }
    if (!m.captured(2).isEmpty()) {
        e.row = m.captured(2).toInt();
        if (e.row < 1 || e.row > sheet::kMaxRows)
            return std::nullopt;
    }
    return e;
}

std::optional<sheet::Range> ParseRange(const QString& text) {
    const QStringList ends = text.split(QLatin1Char(':'));
    if (ends.size() > 2)
        return std::nullopt;
    const auto a = ParseEnd(ends.front());
    const auto b = ends.size() == 2 ? ParseEnd(ends.back()) : a;
    if (!a || !b || (a->row == 0) != (b->row == 0) || (a->col == 0) != (b->col == 0))
        return std::nullopt;
    // A single end must be a cell; "3" or "C" alone are no ranges.
    if (ends.size() == 1 && (a->row == 0 || a->col == 0))
        return std::nullopt;
    sheet::Range r;
    r.row1 = a->row ? std::min(a->row, b->row) : 1;
    r.row2 = a->row ? std::max(a->row, b->row) : sheet::kMaxRows;
    r.col1 = a->col ? std::min(a->col, b->col) : 1;
    r.col2 = a->col ? std::max(a->col, b->col) : sheet::kMaxCols;
    return r;
}

const CellBand* BandOf(const std::vector<CellBand>& bands, int index) {
    auto it = std::lower_bound(bands.begin(), bands.end(), index,
                               [](const CellBand& b, int v) { return b.index < v; });
    return it != bands.end() && it->index == index ? &*it : nullptr;
}

const CellBand* BandAt(const std::vector<CellBand>& bands, double offset) {
    for (const CellBand& b : bands)
        if (offset >= b.start && offset < b.start + b.size)
            return &b;
    return nullptr;
}

QString AbsoluteRange(const sheet::Range& r) {
    const QString a = sheet::CellReference(r.row1, r.col1, true);
    if (r.row1 == r.row2 && r.col1 == r.col2)
        return a;
    return a + QLatin1Char(':') + sheet::CellReference(r.row2, r.col2, true);
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

SheetControl::SheetControl(QWidget* parent) : QWidget(parent) {
    ownBook_ = new sheet::Workbook(this);
    book_ = ownBook_;
    view_ = new SheetGridView(*this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    editor_ = new QLineEdit(view_);
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(view_);
    resize(400, 300);

    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            SetTopRow(v);
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            SetLeftColumn(v);
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (!syncing_ && i >= 0)
            SetActiveSheet(i + 1);
    });
    dropTarget_ = std::make_unique<DropTarget>(
        *view_,
        [this](const DragSource& source, QPoint p, int state, bool& accept) {
            const QPoint c = view_->mapTo(this, p);
            dropAllowed_ = true;
            emit DragOver(index_, source, MouseX(c), MouseY(c), state);
            accept = dropAllowed_;
        },
        [this](const DragSource& source, QPoint p) {
            const QPoint c = view_->mapTo(this, p);
            emit DragDrop(index_, source, MouseX(c), MouseY(c));
        });
    ConnectBook();
    SyncControls();
}

SheetControl::~SheetControl() {
    for (auto& c : bookConnections_)
        disconnect(c);
}

sheet::Workbook& SheetControl::Book() {
    return book_ ? *book_ : *ownBook_;
}

const sheet::Workbook& SheetControl::Book() const {
    return book_ ? *book_ : *ownBook_;
}

void SheetControl::SetWorkbook(sheet::Workbook* book) {
    if (editing_)
        CloseEditor();
    CloseDropDown();
    objectDrag_.reset();
    for (auto& c : bookConnections_)
        disconnect(c);
    bookConnections_.clear();
    book_ = book ? book : ownBook_;
    ConnectBook();
    Invalidate();
    SyncControls();
    Redraw();
}

void SheetControl::ConnectBook() {
    sheet::Workbook* b = &Book();
    bookConnections_.push_back(connect(b, &sheet::Workbook::Changed, this, [this] {
        Invalidate();
        // Sheets renamed, added or removed by code show in the tabs at once.
        const bool wasSyncing = syncing_;
        syncing_ = true;
        UpdateTabs();
        syncing_ = wasSyncing;
        Redraw();
    }));
    bookConnections_.push_back(
        connect(b, &sheet::Workbook::StartRecalc, this, [this] { emit StartRecalc(index_); }));
    bookConnections_.push_back(
        connect(b, &sheet::Workbook::EndRecalc, this, [this] { emit EndRecalc(index_); }));
    bookConnections_.push_back(connect(b, &sheet::Workbook::SheetChanged, this, [this] {
        Invalidate();
        SyncControls();
        Redraw();
    }));
    bookConnections_.push_back(connect(b, &QObject::destroyed, this, [this] {
        bookConnections_.clear();
        book_ = ownBook_;
        editing_ = false;
        objectDrag_.reset();
        CloseDropDown();
        ConnectBook();
        Invalidate();
        SyncControls();
    }));
}

int SheetControl::ActiveSheet() const {
    return Book().Sheet();
}

void SheetControl::SetActiveSheet(int sheet) {
    if (sheet == Book().Sheet())
        return;
    FinishCellEdit();
    CloseDropDown();
    ChangeSelection([&] { Book().SetSheet(sheet); });
    Invalidate();
    SyncControls();
    Redraw();
    emit SheetChange(index_, sheet);
}

// ---- selection ---------------------------------------------------------------------------------

void SheetControl::ChangeSelection(const std::function<void()>& change) {
    const sheet::SheetView before = Book().Display().View();
    const int sheetBefore = Book().Sheet();
    const std::vector<int> objectsBefore = Book().SheetAt(0).selectedObjects;
    change();
    const sheet::SheetView& after = Book().Display().View();
    if (sheetBefore == Book().Sheet() && before.activeRow == after.activeRow &&
        before.activeCol == after.activeCol && before.selection == after.selection &&
        objectsBefore == Book().SheetAt(0).selectedObjects)
        return;
    Redraw();
    if (!SelChangeSuspended())
        emit SelChange(index_);
}

int SheetControl::Row() const {
    return Book().Row();
}

void SheetControl::SetRow(int row) {
    SetActiveCell(row, CurrentColumn());
}

int SheetControl::CurrentColumn() const {
    return Book().Col();
}

void SheetControl::SetCurrentColumn(int col) {
    SetActiveCell(Row(), col);
}

void SheetControl::SetActiveCell(int row, int col) {
    ChangeSelection([&] {
        Book().Objects().ClearObjectSelection();
        Book().SetActiveCell(row, col);
    });
}

void SheetControl::SetSelection(int row1, int col1, int row2, int col2) {
    ChangeSelection([&] {
        Book().Objects().ClearObjectSelection();
        Book().Selections().SetSelection(row1, col1, row2, col2);
    });
}

void SheetControl::SetSelection(const std::vector<sheet::Range>& ranges) {
    ChangeSelection([&] {
        Book().Objects().ClearObjectSelection();
        Book().Selections().SetSelection(ranges);
    });
}

int SheetControl::SelStartRow() const {
    return Book().Selections().SelStartRow();
}
int SheetControl::SelEndRow() const {
    return Book().Selections().SelEndRow();
}
int SheetControl::SelectionFirstColumn() const {
    return Book().Selections().SelStartCol();
}
int SheetControl::SelectionLastColumn() const {
    return Book().Selections().SelEndCol();
}

QString SheetControl::SelectionRange() const {
    if (Book().Objects().SelectedObjectCount() > 0)
        return {};
    QStringList parts;
    for (const sheet::Range& r : Book().Selections().Selection())
        parts << AbsoluteRange(r);
    return parts.join(QLatin1Char(','));
}

void SheetControl::SetSelectionRange(const QString& reference) {
    const QStringList parts = reference.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 1000)
        sheet::Fail(sheet::err::InvalidArgument);
    std::vector<sheet::Range> ranges;
    for (const QString& p : parts) {
        const auto r = ParseRange(p);
        if (!r)
            sheet::Fail(sheet::err::InvalidArgument);
        ranges.push_back(*r);
    }
    SetSelection(ranges);
}

int SheetControl::SelectedRangeCount() const {
    return Book().Objects().SelectedObjectCount() > 0 ? 0 : Book().Selections().SelectedRangeCount();
}

sheet::Range SheetControl::GetSelection(int index) const {
    const auto& sel = Book().Selections().Selection();
    if (index < 0 || index >= int(sel.size()))
        sheet::Fail(sheet::err::InvalidArgument);
    return sel[size_t(index)];
}

void SheetControl::ReduceSelectionToActiveCell() {
    const int r = Row(), c = CurrentColumn();
    SetSelection(r, c, r, c);
}

void SheetControl::SelectWholeRows() {
    const sheet::Range f = Book().Selections().Selection().front();
    const int r = Row(), c = CurrentColumn();
    ChangeSelection([&] {
        Book().Selections().SetSelection(f.row1, 1, f.row2, sheet::kMaxCols);
        Book().SetActiveCell(r, c);
    });
}

void SheetControl::SelectCurrentRow() {
    const int r = Row(), c = CurrentColumn();
    ChangeSelection([&] {
        Book().Selections().SetSelection(r, 1, r, sheet::kMaxCols);
        Book().SetActiveCell(r, c);
    });
}

void SheetControl::SetWholeRowSelection(bool on) {
    wholeRowMode_ = on;
    if (on)
        SelectCurrentRow();
}

void SheetControl::SetSelectionDisplay(int mode) {
    selectionDisplay_ = std::clamp(mode, 0, 2);
    Redraw();
}

// ---- scrolling ---------------------------------------------------------------------------------

int SheetControl::TopRow() const {
    return Book().Display().View().topRow;
}

int SheetControl::LeftColumn() const {
    return Book().Display().View().leftCol;
}

void SheetControl::NoteTopLeft(int oldTop, int oldLeft) {
    if (oldTop == TopRow() && oldLeft == LeftColumn())
        return;
    CloseDropDown();
    Invalidate();
    SyncControls();
    PlaceEditor();
    Redraw();
    emit TopLeftChanged(index_);
}

void SheetControl::SetTopLeft(int row, int col) {
    const int oldTop = TopRow(), oldLeft = LeftColumn();
    const sheet::SheetView& v = Book().Display().View();
    row = std::clamp(row, std::min(v.frozenRows + 1, Book().MaxRow()), Book().MaxRow());
    col = std::clamp(col, std::min(v.frozenCols + 1, Book().MaxCol()), Book().MaxCol());
    Book().Display().SetTopLeft(row, col);
    NoteTopLeft(oldTop, oldLeft);
}

void SheetControl::SetTopRow(int row) {
    SetTopLeft(row, LeftColumn());
}

void SheetControl::SetLeftColumn(int col) {
    SetTopLeft(TopRow(), col);
}

void SheetControl::ShowActiveCell() {
    const sheet::SheetView& v = Book().Display().View();
    int top = v.topRow, left = v.leftCol;
    const int r = Row(), c = CurrentColumn();
    if (r > v.frozenRows) {
        if (r < top)
            top = r;
        else if (r > BottomVisibleRow()) {
            // Walk up from the row until the view's height is used: only the rows that fit.
            const Geometry& g = Geo();
            const double avail = (view_->height() - g.headH - g.frozenH) / g.u;
            double used = Book().Layout().RowHeight(r);
            top = r;
            for (int k = r - 1; k > v.frozenRows; --k) {
                if (!Book().Layout().IsRowVisible(k))
                    continue;
                used += Book().Layout().RowHeight(k);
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
            const double avail = (view_->width() - g.headW - g.frozenW) / g.u;
            double used = Book().Layout().ColWidthTwips(c);
            left = c;
            for (int k = c - 1; k > v.frozenCols; --k) {
                if (!Book().Layout().IsColumnVisible(k))
                    continue;
                used += Book().Layout().ColWidthTwips(k);
                if (used > avail)
                    break;
                left = k;
            }
        }
    }
    SetTopLeft(top, left);
}

int SheetControl::BottomVisibleRow() const {
    const Geometry& g = Geo();
    int last = TopRow();
    for (const CellBand& b : g.rows)
        if (g.headH + g.frozenH + (b.start + b.size) * g.u <= view_->height() + 0.5)
            last = b.index;
    return last;
}

int SheetControl::RightVisibleColumn() const {
    const Geometry& g = Geo();
    int last = LeftColumn();
    for (const CellBand& b : g.cols)
        if (g.headW + g.frozenW + (b.start + b.size) * g.u <= view_->width() + 0.5)
            last = b.index;
    return last;
}

void SheetControl::MoveUp(int rows) {
    MoveActive(-rows, 0, false);
}

void SheetControl::MoveDown(int rows) {
    MoveActive(rows, 0, false);
}

void SheetControl::PageUp() {
    MoveActive(-std::max(1, int(Geo().rows.size()) - 1), 0, false);
}

void SheetControl::PageDown() {
    MoveActive(std::max(1, int(Geo().rows.size()) - 1), 0, false);
}

int SheetControl::NextShownRow(int row, int step) const {
    const int maxRow = Book().MaxRow();
    int r = row;
    int moved = 0;
    while (moved < std::abs(step)) {
        const int next = r + (step > 0 ? 1 : -1);
        if (next < 1 || next > maxRow)
            break;
        r = next;
        if (Book().Layout().IsRowVisible(r))
            ++moved;
    }
    // Never rest on a hidden row.
    while (!Book().Layout().IsRowVisible(r) && r > 1)
        --r;
    return r;
}

int SheetControl::NextShownCol(int col, int step) const {
    const int maxCol = Book().MaxCol();
    int c = col;
    int moved = 0;
    while (moved < std::abs(step)) {
        const int next = c + (step > 0 ? 1 : -1);
        if (next < 1 || next > maxCol)
            break;
        c = next;
        if (Book().Layout().IsColumnVisible(c))
            ++moved;
    }
    while (!Book().Layout().IsColumnVisible(c) && c > 1)
        --c;
    return c;
}

void SheetControl::MoveActive(int dRows, int dCols, bool extend) {
    if (extend && !wholeRowMode_) {
        // Shift+arrow moves the far corner of the selection; the active cell stays the anchor.
        const sheet::Range f = Book().Selections().Selection().front();
        const int ar = Row(), ac = CurrentColumn();
        int farRow = f.row1 == ar ? f.row2 : f.row1;
        int farCol = f.col1 == ac ? f.col2 : f.col1;
        farRow = NextShownRow(farRow, dRows);
        farCol = NextShownCol(farCol, dCols);
        ChangeSelection([&] {
            Book().Objects().ClearObjectSelection();
            Book().Selections().SetSelection(ar, ac, farRow, farCol);
            Book().SetActiveCell(ar, ac);
        });
        anchorRow_ = farRow;
        anchorCol_ = farCol;
        const int oldR = Row(), oldC = CurrentColumn();
        (void)oldR;
        (void)oldC;
        return;
    }
    const int r = dRows ? NextShownRow(Row(), dRows) : Row();
    const int c = dCols ? NextShownCol(CurrentColumn(), dCols) : CurrentColumn();
    if (wholeRowMode_) {
        ChangeSelection([&] {
            Book().Objects().ClearObjectSelection();
            Book().Selections().SetSelection(r, 1, r, sheet::kMaxCols);
            Book().SetActiveCell(r, c);
        });
    } else {
        ChangeSelection([&] {
            Book().Objects().ClearObjectSelection();
            Book().Selections().SetSelection(r, c, r, c);
        });
    }
    anchorRow_ = r;
    anchorCol_ = c;
    ShowActiveCell();
}

bool SheetControl::AutoRecalc() const {
    return Book().Calc().AutoRecalc();
}

void SheetControl::SetAutoRecalc(bool on) {
    const bool wasOn = Book().Calc().AutoRecalc();
    Book().Calc().SetAutoRecalc(on);
    // What changed while it was off shows its results as soon as it is on again.
    if (on && !wasOn)
        Book().Calc().Recalc();
}

// ---- frozen panes ------------------------------------------------------------------------------

int SheetControl::FrozenRows() const {
    return Book().Display().View().frozenRows;
}
int SheetControl::FrozenColumns() const {
    return Book().Display().View().frozenCols;
}
void SheetControl::SetFrozenRows(int rows) {
    SetFrozenPanes(rows, FrozenColumns());
}
void SheetControl::SetFrozenColumns(int cols) {
    SetFrozenPanes(FrozenRows(), cols);
}

void SheetControl::SetFrozenPanes(int rows, int cols) {
    Book().Display().SetFrozenPanes(rows, cols);
    // The scrolling part starts below the frozen rows.
    SetTopLeft(std::max(TopRow(), rows + 1), std::max(LeftColumn(), cols + 1));
    Invalidate();
    SyncControls();
    Redraw();
}

// ---- display switches --------------------------------------------------------------------------

bool SheetControl::Repaint() const {
    return Book().RepaintOn();
}

void SheetControl::SetRepaint(bool on) {
    if (on == Book().RepaintOn())
        return;
    view_->setUpdatesEnabled(on);
    Book().SetRepaint(on);
    if (on) {
        Invalidate();
        SyncControls();
        view_->update();
    }
}

bool SheetControl::GridLinesShown() const {
    return Book().Display().View().gridLines;
}
void SheetControl::SetGridLinesShown(bool shown) {
    Book().Display().SetGridLines(shown);
    Redraw();
}
bool SheetControl::RowHeadingsShown() const {
    return Book().Display().View().rowHeadings;
}
bool SheetControl::ColHeadingsShown() const {
    return Book().Display().View().colHeadings;
}
void SheetControl::SetRowHeadingsShown(bool shown) {
    Book().Display().SetHeadingsShown(shown, ColHeadingsShown());
    Invalidate();
    Redraw();
}
void SheetControl::SetColHeadingsShown(bool shown) {
    Book().Display().SetHeadingsShown(RowHeadingsShown(), shown);
    Invalidate();
    Redraw();
}

void SheetControl::SetShowHScrollBar(int mode) {
    hScrollMode_ = std::clamp(mode, 0, 2);
    SyncControls();
}

void SheetControl::SetShowVScrollBar(int mode) {
    vScrollMode_ = std::clamp(mode, 0, 2);
    SyncControls();
}

bool SheetControl::ShowTabs() const {
    return Book().ShowTabs();
}

void SheetControl::SetShowTabs(bool shown) {
    Book().SetShowTabs(shown);
    SyncControls();
}

int SheetControl::ViewScale() const {
    return Book().Display().View().zoom;
}

void SheetControl::SetViewScale(int percent) {
    if (percent < 10 || percent > 400)
        sheet::Fail(sheet::err::InvalidArgument);
    Book().Display().SetZoom(percent);
    Invalidate();
    SyncControls();
    PlaceEditor();
    Redraw();
}

void SheetControl::SetBackgroundColor(int32_t color) {
    background_ = color;
    Redraw();
}

void SheetControl::SetOutsideColor(int32_t color) {
    outside_ = color;
    Redraw();
}

void SheetControl::SetBorderStyle(int style) {
    borderStyle_ = style ? 1 : 0;
    SyncControls();
    update();
}

void SheetControl::SetMousePointer(int pointer) {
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
    if (pointer == 99 && !mouseIcon_.isNull())
        view_->setCursor(QCursor(mouseIcon_));
    else if (pointer == 0)
        view_->unsetCursor();
    else
        view_->setCursor(shape);
}

void SheetControl::SetMouseIcon(const QPixmap& icon) {
    mouseIcon_ = icon;
    if (mousePointer_ == 99)
        SetMousePointer(99);
}

void SheetControl::Drag(const QPixmap& icon) {
    const QWidget* form = window();
    DragSource source;
    source.controlName = objectName();
    source.formName = form ? form->objectName() : QString();
    source.control = this;
    StartDrag(*this, source, icon);
}

// ---- geometry ----------------------------------------------------------------------------------

void SheetControl::Invalidate() {
    geo_.reset();
}

const SheetControl::Geometry& SheetControl::Geo() const {
    if (geo_)
        return *geo_;
    Geometry g;
    const sheet::Workbook& b = Book();
    const sheet::SheetView& v = b.Display().View();
    const CellPainter cp(b);
    g.u = v.zoom / 100.0 / TwipsPerPixel;
    g.headW = v.rowHeadings ? cp.RowHeadingWidth() * g.u : 0;
    g.headH = v.colHeadings ? cp.ColHeadingHeight() * g.u : 0;
    g.frozenRows = cp.RowBands(1, v.frozenRows);
    g.frozenCols = cp.ColBands(1, v.frozenCols);
    g.frozenH = (g.frozenRows.empty() ? 0 : g.frozenRows.back().start + g.frozenRows.back().size) * g.u;
    g.frozenW = (g.frozenCols.empty() ? 0 : g.frozenCols.back().start + g.frozenCols.back().size) * g.u;
    const int h = int(std::ceil(std::max(0.0, view_->height() - g.headH - g.frozenH) / g.u));
    const int w = int(std::ceil(std::max(0.0, view_->width() - g.headW - g.frozenW) / g.u));
    g.rows = cp.RowsFrom(std::max(v.topRow, v.frozenRows + 1), std::max(h, 1));
    g.cols = cp.ColsFrom(std::max(v.leftCol, v.frozenCols + 1), std::max(w, 1));
    geo_ = std::move(g);
    return *geo_;
}

double SheetControl::RowY(int row) const {
    const Geometry& g = Geo();
    const sheet::Workbook& b = Book();
    if (const CellBand* f = BandOf(g.frozenRows, row))
        return g.headH + f->start * g.u;
    const double mainTop = g.headH + g.frozenH;
    if (g.rows.empty())
        return mainTop;
    const int first = g.rows.front().index, last = g.rows.back().index;
    if (row >= first && row <= last) {
        for (const CellBand& r : g.rows)
            if (r.index >= row)
                return mainTop + r.start * g.u;
    }
    if (row < first) {
        double y = mainTop;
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

double SheetControl::ColX(int col) const {
    const Geometry& g = Geo();
    const sheet::Workbook& b = Book();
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

QRectF SheetControl::RangeRect(const sheet::Range& r) const {
    // The far edge is the last row's own bottom: the next row may lie in another pane.
    const sheet::Workbook& b = Book();
    const double u = Geo().u;
    const double bottom =
        RowY(r.row2) + (b.Layout().IsRowVisible(r.row2) ? b.Layout().RowHeight(r.row2) * u : 0);
    const double right =
        ColX(r.col2) + (b.Layout().IsColumnVisible(r.col2) ? b.Layout().ColWidthTwips(r.col2) * u : 0);
    return QRectF(QPointF(ColX(r.col1), RowY(r.row1)), QPointF(right, bottom));
}

QRect SheetControl::RangeToTwips(int row1, int col1, int row2, int col2, bool* visible) const {
    const sheet::Range r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                         std::max(col1, col2)};
    const QRectF px = RangeRect(r).translated(view_->pos());
    if (visible) {
        const Geometry& g = Geo();
        const QRectF cells(QPointF(g.headW, g.headH) + QPointF(view_->pos()),
                           QSizeF(view_->size()) - QSizeF(g.headW, g.headH));
        *visible = px.intersects(cells) && px.width() > 0 && px.height() > 0;
    }
    return QRect(int(std::lround(px.left() * TwipsPerPixel)), int(std::lround(px.top() * TwipsPerPixel)),
                 int(std::lround(px.width() * TwipsPerPixel)), int(std::lround(px.height() * TwipsPerPixel)));
}

QRect SheetControl::CellRectangle(int row, int col, bool* visible) const {
    return RangeToTwips(row, col, row, col, visible);
}

int SheetControl::RowTopTwips(int row) const {
    return int(std::lround((RowY(row) + view_->y()) * TwipsPerPixel));
}

int SheetControl::RowHeightTwips(int row) const {
    const sheet::Workbook& b = Book();
    return b.Layout().IsRowVisible(row)
               ? int(std::lround(b.Layout().RowHeight(row) * Geo().u * TwipsPerPixel))
               : 0;
}

void SheetControl::HitTestPixels(QPointF p, int& row, int& col) const {
    const Geometry& g = Geo();
    auto find = [&](double pos, double head, double frozen, const std::vector<CellBand>& fz,
                    const std::vector<CellBand>& main) {
        if (pos < head)
            return 0;
        const CellBand* b =
            pos < head + frozen ? BandAt(fz, (pos - head) / g.u) : BandAt(main, (pos - head - frozen) / g.u);
        return b ? b->index : -1;
    };
    row = find(p.y(), g.headH, g.frozenH, g.frozenRows, g.rows);
    col = find(p.x(), g.headW, g.frozenW, g.frozenCols, g.cols);
}

void SheetControl::HitTest(int xTwips, int yTwips, int& row, int& col) const {
    const QPointF p = QPointF(xTwips, yTwips) / double(TwipsPerPixel) - QPointF(view_->pos());
    HitTestPixels(p, row, col);
}

int SheetControl::RowAtPosition(int yTwips) const {
    int row = 0, col = 0;
    HitTest(int(RowHeadingWidthTwips()) + 1, yTwips, row, col);
    return row;
}

int SheetControl::ColumnAtPosition(int xTwips) const {
    int row = 0, col = 0;
    HitTest(xTwips, ColHeadingHeightTwips() + 1, row, col);
    return col;
}

int SheetControl::RowHeadingWidthTwips() const {
    return int(std::lround(Geo().headW * TwipsPerPixel));
}

int SheetControl::ColHeadingHeightTwips() const {
    return int(std::lround(Geo().headH * TwipsPerPixel));
}

int SheetControl::WidthTwips() const {
    return width() * TwipsPerPixel;
}

int SheetControl::HeightTwips() const {
    return height() * TwipsPerPixel;
}

int SheetControl::MouseX(QPointF p) const {
    return int(std::lround(p.x() * TwipsPerPixel));
}

int SheetControl::MouseY(QPointF p) const {
    return int(std::lround(p.y() * TwipsPerPixel));
}

// ---- child widgets -----------------------------------------------------------------------------

void SheetControl::resizeEvent(QResizeEvent*) {
    Invalidate();
    SyncControls();
}

void SheetControl::SyncControls() {
    syncing_ = true;
    const int frame = borderStyle_ ? 1 : 0;
    const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
    const sheet::Workbook& b = Book();
    const sheet::SheetView& v = b.Display().View();
    const bool tabsShown = b.ShowTabs() && b.NumSheets() > 0;
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int tabH = tabsShown ? std::max(tabs_->sizeHint().height(), sb) : 0;

    // Automatic bars show when the sheet's rows (columns) do not all fit.
    auto fits = [&](bool rows) {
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
    const int bottom = std::max(hOn ? sb : 0, tabH);
    view_->setGeometry(inner.adjusted(0, 0, -right, -bottom));
    vbar_->setVisible(vOn);
    if (vOn)
        vbar_->setGeometry(inner.right() - sb + 1, inner.top(), sb, inner.height() - bottom);
    tabs_->setVisible(tabsShown);
    const int tabW = tabsShown ? std::min(inner.width() / 2, tabs_->sizeHint().width()) : 0;
    if (tabsShown)
        tabs_->setGeometry(inner.left(), inner.bottom() - tabH + 1, tabW, tabH);
    hbar_->setVisible(hOn);
    if (hOn)
        hbar_->setGeometry(inner.left() + tabW, inner.bottom() - sb + 1, inner.width() - tabW - right, sb);

    vbar_->setRange(std::min(v.frozenRows + 1, b.MaxRow()), b.MaxRow());
    vbar_->setValue(v.topRow);
    hbar_->setRange(std::min(v.frozenCols + 1, b.MaxCol()), b.MaxCol());
    hbar_->setValue(v.leftCol);
    Invalidate();
    const Geometry& g = Geo();
    vbar_->setPageStep(std::max(1, int(g.rows.size()) - 1));
    hbar_->setPageStep(std::max(1, int(g.cols.size()) - 1));
    UpdateTabs();
    syncing_ = false;
}

void SheetControl::UpdateTabs() {
    const sheet::Workbook& b = Book();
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

void SheetControl::Redraw() {
    if (Book().RepaintOn())
        view_->update();
}

// ---- painting ----------------------------------------------------------------------------------

void SheetControl::Paint(QPainter& p) {
    const Geometry& g = Geo();
    const sheet::Workbook& b = Book();
    const sheet::SheetView& v = b.Display().View();
    const CellPainter cp(b);
    CellPaintOptions o;
    o.gridLines = v.gridLines;
    o.background = ColorOf(background_);
    p.fillRect(view_->rect(), ColorOf(outside_));

    const QPointF cells(g.headW, g.headH);
    const QPointF main = cells + QPointF(g.frozenW, g.frozenH);
    cp.PaintCells(p, g.frozenRows, g.frozenCols, cells, g.u, o);
    cp.PaintCells(p, g.rows, g.frozenCols, QPointF(cells.x(), main.y()), g.u, o);
    CellPaintOptions scrolled = o;
    scrolled.overflowFromCol = v.frozenCols + 1;
    cp.PaintCells(p, g.frozenRows, g.cols, QPointF(main.x(), cells.y()), g.u, scrolled);
    cp.PaintCells(p, g.rows, g.cols, main, g.u, scrolled);

    PaintObjectPanes(p, g);
    PaintObjectDrag(p);

    PaintSelection(p, g);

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
    if (g.frozenH > 0)
        p.drawLine(QLineF(0, main.y(), view_->width(), main.y()));
    if (g.frozenW > 0)
        p.drawLine(QLineF(main.x(), 0, main.x(), view_->height()));
}

std::vector<ObjectViewport> SheetControl::Panes(const Geometry& g) const {
    std::vector<ObjectViewport> panes;
    const QSizeF size(view_->size());
    const double mainX = g.headW + g.frozenW, mainY = g.headH + g.frozenH;
    const int firstRow = g.rows.empty() ? TopRow() : g.rows.front().index;
    const int firstCol = g.cols.empty() ? LeftColumn() : g.cols.front().index;
    auto add = [&](bool frozenRow, bool frozenCol) {
        const double x = frozenCol ? g.headW : mainX;
        const double y = frozenRow ? g.headH : mainY;
        const double w = frozenCol ? g.frozenW : size.width() - mainX;
        const double h = frozenRow ? g.frozenH : size.height() - mainY;
        if (w <= 0 || h <= 0)
            return;
        ObjectViewport vp;
        vp.firstRow = frozenRow ? 1 : firstRow;
        vp.firstCol = frozenCol ? 1 : firstCol;
        vp.origin = QPointF(x, y);
        vp.unitsPerTwip = g.u;
        vp.clip = QRectF(x, y, w, h);
        panes.push_back(vp);
    };
    add(true, true);
    add(true, false);
    add(false, true);
    add(false, false);
    return panes;
}

void SheetControl::PaintObjectPanes(QPainter& p, const Geometry& g) {
    const sheet::Workbook& b = Book();
    if (b.Objects().ObjectCount() == 0)
        return;
    const auto panes = Panes(g);
    for (const ObjectViewport& vp : panes)
        PaintObjects(p, b, 0, vp);
    if (b.Objects().SelectedObjectCount() == 0 || selectionDisplay_ == 0)
        return;
    // Handles at the corners and the middles of the sides of every selected object, in each pane
    // that shows it.
    const double s = 3;
    for (const ObjectViewport& vp : panes) {
        p.save();
        p.setClipRect(vp.clip);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            if (!b.Objects().HasObject(id))
                continue;
            const sheet::DrawingObject& o = b.Objects().Object(id);
            if (o.row2 < vp.firstRow || o.col2 < vp.firstCol)
                continue;
            const QRectF r = ObjectFrame(vp, o);
            if (!r.adjusted(-s, -s, s, s).intersects(vp.clip))
                continue;
            for (const QPointF& pt : ObjectHandles(r, o.type == sheet::ObjectType::Line))
                p.drawRect(QRectF(pt - QPointF(s, s), QSizeF(2 * s, 2 * s)));
        }
        p.restore();
    }
}

int SheetControl::ObjectAtPixels(QPointF p) const {
    const sheet::Workbook& b = Book();
    if (b.Objects().ObjectCount() == 0)
        return 0;
    for (const ObjectViewport& vp : Panes(Geo()))
        if (vp.clip.contains(p))
            return ObjectAt(b, (p - vp.origin) / vp.unitsPerTwip, vp.firstRow, vp.firstCol);
    return 0;
}

int SheetControl::ObjectAtPosition(int xTwips, int yTwips) const {
    return ObjectAtPixels(QPointF(xTwips, yTwips) / double(TwipsPerPixel) - QPointF(view_->pos()));
}

void SheetControl::PaintSelection(QPainter& p, const Geometry& g) {
    if (selectionDisplay_ == 0 || Book().Objects().SelectedObjectCount() > 0)
        return;
    const bool full = selectionDisplay_ == 2 || view_->hasFocus() || editor_->hasFocus();
    p.save();
    p.setClipRect(QRectF(g.headW, g.headH, view_->width() - g.headW, view_->height() - g.headH));
    const auto& sel = Book().Selections().Selection();
    const int ar = Row(), ac = CurrentColumn();
    const QRectF active = RangeRect(sheet::Range::Cell(ar, ac));
    const bool onlyActive = sel.size() == 1 && sel.front().Rows() == 1 && sel.front().Cols() == 1;
    if (full && !onlyActive) {
        for (const sheet::Range& r : sel)
            p.fillRect(RangeRect(r), QColor(0, 0, 128, 50));
        // The active cell stays as it is, so that its contents read as they will be edited.
        const CellPainter cp(Book());
        CellPaintOptions o;
        o.gridLines = Book().Display().View().gridLines;
        o.background = ColorOf(background_);
        cp.PaintCells(p, cp.RowBands(ar, ar), cp.ColBands(ac, ac), active.topLeft(), g.u, o);
    }
    p.setBrush(Qt::NoBrush);
    if (sel.size() == 1 && !onlyActive) {
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(RangeRect(sel.front()).adjusted(1, 1, -1, -1));
    }
    p.setPen(QPen(Qt::black, full ? 2 : 1));
    p.drawRect(active.adjusted(1, 1, -1, -1));
    p.restore();
}

} // namespace ui
