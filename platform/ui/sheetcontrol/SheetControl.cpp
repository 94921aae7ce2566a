/*
 * Ties a sheet view, scroll bars, a cell editor and sheet tabs to one workbook, either the
 * control's own or one set from outside. Changes to the active cell, the selection or the sheet
 * run through ChangeSelection, which compares the state before and after, then redraws and emits
 * SelChange only if something differs. The book's signals come back through ConnectBook and drop
 * the cached geometry before scroll bars, tabs and view are brought up to date. The shared flag
 * syncing_ keeps updates made by code from being taken for user input. Rows, columns and sheets
 * count from 1.
 */
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QHash>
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

// "$A$1", "B7", "$3" (a row), "C" (a column): one end of a range of the selection text.
struct RefEnd {
    int row = 0; // 0: a whole column
    int col = 0; // 0: a whole row
};

// Parses one end, or nothing if it is malformed. Row 0 and column 0 mean "not given" in the
// result, so a typed row 0 is refused rather than read as a whole column.
std::optional<RefEnd> ParseEnd(const QString& text) {
    // Both groups may be empty, so "" and "$" match as well; the test below turns them away. At
    // most five digits get through, so toInt cannot overflow.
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

// Both ends must be of the same kind: "A1:B2", "3:5" and "A:C" pass, "A1:3" does not. The corners
// may come in any order: "B7:A3" gives rows 3 to 7 and columns 1 to 2, and "C:A" gives columns 1
// to 3 over all rows.
std::optional<sheet::Range> ParseRange(const QString& text) {
    const QStringList ends = text.split(QLatin1Char(':'));
    if (ends.size() > 2)
        return std::nullopt;
    // split returns at least one element, even for empty text, so front() is valid here.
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

// A range of one cell gives a single reference; anything larger gives its first and last corner,
// whole rows and columns included.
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
    display_.vbar_ = new QScrollBar(Qt::Vertical, this);
    display_.hbar_ = new QScrollBar(Qt::Horizontal, this);
    // A child of the view, not of the control, so its position is in view coordinates. The event
    // filter lets the control see the editor's events before the editor does.
    edit_.editor_ = new QLineEdit(view_);
    edit_.editor_->setFrame(false);
    edit_.editor_->hide();
    edit_.editor_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control goes on to the view.
    setFocusProxy(view_);
    resize(400, 300);

    // Values set by code while syncing_ is on must not come back as a scroll by the user.
    connect(display_.vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            geometry_.SetTopRow(v);
    });
    connect(display_.hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            geometry_.SetLeftColumn(v);
    });
    input_.dropTarget_ = std::make_unique<DropTarget>(
        *view_,
        [this](const DragSource& source, QPoint p, int state, bool& accept) {
            // The drop target reports points of the view, while the events carry positions in the
            // control, hence the mapping before the conversion.
            const QPoint c = view_->mapTo(this, p);
            // Allowed unless a DragOver handler clears the flag during the emit. It is read
            // straight afterwards, so handlers have to run synchronously to have a say.
            input_.dropAllowed_ = true;
            emit DragOver(index_, source, geometry_.MouseX(c), geometry_.MouseY(c), state);
            accept = input_.dropAllowed_;
        },
        [this](const DragSource& source, QPoint p) {
            const QPoint c = view_->mapTo(this, p);
            emit DragDrop(index_, source, geometry_.MouseX(c), geometry_.MouseY(c));
        });
    ConnectBook();
    display_.SyncControls();
}

SheetControl::~SheetControl() {
    // The control's own book is a child object and is deleted only by the base class destructor.
    // Without the disconnect its destroyed signal would run the handler below on members that are
    // already gone.
    for (auto& c : bookConnections_)
        disconnect(c);
}

sheet::Workbook& SheetControl::Book() {
    return book_ ? *book_ : *ownBook_;
}

const sheet::Workbook& SheetControl::Book() const {
    return book_ ? *book_ : *ownBook_;
}

// Null goes back to the control's own book; a book from outside is not taken over as a child.
// Editor, drop-down and object drag end first, while Book() still returns the old book they belong
// to.
void SheetControl::SetWorkbook(sheet::Workbook* book) {
    if (edit_.editing_)
        edit_.CloseEditor();
    objects_.CloseDropDown();
    objects_.objectDrag_.reset();
    for (auto& c : bookConnections_)
        disconnect(c);
    // The handles must go before ConnectBook adds new ones, or the list would keep dead
    // connections.
    bookConnections_.clear();
    book_ = book ? book : ownBook_;
    ConnectBook();
    geometry_.Invalidate();
    display_.SyncControls();
    Redraw();
}

// Connects to whatever Book() returns now, so book_ has to be set before the call and the old
// connections dropped, otherwise signals would be handled twice.
void SheetControl::ConnectBook() {
    sheet::Workbook* b = &Book();
    bookConnections_.push_back(connect(b, &sheet::Workbook::Changed, this, [this] {
        geometry_.Invalidate();
        // Sheets renamed, added or removed by code show in the tabs at once.
        const bool wasSyncing = syncing_;
        // Rebuilding the tabs can make the tab bar emit currentChanged, which would switch sheets.
        // The former value is put back, not false, because this signal may arrive in the middle of
        // another sync.
        syncing_ = true;
        display_.UpdateTabs();
        syncing_ = wasSyncing;
        Redraw();
    }));
    bookConnections_.push_back(
        connect(b, &sheet::Workbook::StartRecalc, this, [this] { emit StartRecalc(index_); }));
    bookConnections_.push_back(
        connect(b, &sheet::Workbook::EndRecalc, this, [this] { emit EndRecalc(index_); }));
    bookConnections_.push_back(connect(b, &sheet::Workbook::SheetChanged, this, [this] {
        geometry_.Invalidate();
        display_.SyncControls();
        Redraw();
    }));
    // At this signal only the QObject part of the book is left, so nothing may call into it any
    // more. book_ therefore moves to the own book before anything that asks Book(), and the
    // handles are just cleared, since Qt drops the connections of a destroyed sender itself.
    bookConnections_.push_back(connect(b, &QObject::destroyed, this, [this] {
        bookConnections_.clear();
        book_ = ownBook_;
        edit_.editing_ = false;
        objects_.objectDrag_.reset();
        objects_.CloseDropDown();
        ConnectBook();
        geometry_.Invalidate();
        display_.SyncControls();
    }));
}

int SheetControl::ActiveSheet() const {
    return Book().Sheet();
}

void SheetControl::SetActiveSheet(int sheet) {
    if (sheet == Book().Sheet())
        return;
    // The edit ends before the switch, while the sheet it was made on is still the active one.
    edit_.FinishCellEdit();
    objects_.CloseDropDown();
    // A different sheet counts as a changed selection, so SelChange comes before SheetChange
    // unless it is suspended.
    ChangeSelection([&] { Book().SetSheet(sheet); });
    geometry_.Invalidate();
    display_.SyncControls();
    Redraw();
    emit SheetChange(index_, sheet);
}

// ---- selection ---------------------------------------------------------------------------------

void SheetControl::ChangeSelection(const std::function<void()>& change) {
    // A copy, not a reference: change() alters the view in place, and a reference would compare
    // the new state with itself.
    const sheet::SheetView before = Book().Display().View();
    const int sheetBefore = Book().Sheet();
    const std::vector<int> objectsBefore = Book().SheetAt(0).selectedObjects;
    change();
    // Read again through Book(), because the change may have made another sheet the active one.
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
    // Deselecting objects and moving the cell form one change, so listeners get a single
    // SelChange, and none if both end up as they were.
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

// Ranges are joined by commas, as in "$B$2:$C$4,$E$1". The text is empty while objects are
// selected, even though the cell ranges still exist underneath.
QString SheetControl::SelectionRange() const {
    if (Book().Objects().SelectedObjectCount() > 0)
        return {};
    QStringList parts;
    for (const sheet::Range& r : Book().Selections().Selection())
        parts << AbsoluteRange(r);
    return parts.join(QLatin1Char(','));
}

void SheetControl::SetSelectionRange(const QString& reference) {
    // Empty pieces are skipped, so "A1,,B2" counts as two ranges, while "" and "," hold none and
    // are refused.
    const QStringList parts = reference.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 1000)
        sheet::Fail(sheet::err::InvalidArgument);
    // Every piece is parsed before the selection is touched, so one bad piece leaves the old
    // selection as it was. The code counts on Fail not returning: the dereference below needs a
    // parsed range.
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
    // Reports 0 while objects are selected; GetSelection makes no such exception and still returns
    // the cell ranges.
    return Book().Objects().SelectedObjectCount() > 0 ? 0 : Book().Selections().SelectedRangeCount();
}

sheet::Range SheetControl::GetSelection(int index) const {
    // The index counts from 0, unlike rows and columns.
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
    // Only the first range counts; others are dropped. With B4:D6 selected and C5 active, rows 4
    // to 6 are selected in full and C5 stays active.
    const sheet::Range f = Book().Selections().Selection().front();
    // Read before the selection changes, so that the same cell can be made active again
    // afterwards.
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
    // Switching the mode off leaves the current selection alone; switching it on selects the
    // active row at once.
    wholeRowMode_ = on;
    if (on)
        SelectCurrentRow();
}

// ---- moves -------------------------------------------------------------------------------------

void SheetControl::MoveUp(int rows) {
    MoveActive(-rows, 0, false);
}

void SheetControl::MoveDown(int rows) {
    MoveActive(rows, 0, false);
}

void SheetControl::PageUp() {
    // One row less than the geometry holds, so 20 rows move by 19 and one row of the old page
    // stays in sight. The size is cast to int before the subtraction, as an unsigned 0 - 1 would
    // wrap; max still gives a step of one when there are no rows or just one.
    MoveActive(-std::max(1, int(geometry_.Geo().rows.size()) - 1), 0, false);
}

void SheetControl::PageDown() {
    MoveActive(std::max(1, int(geometry_.Geo().rows.size()) - 1), 0, false);
}

void SheetControl::MoveActive(int dRows, int dCols, bool extend) {
    // In whole-row mode extending is ignored and the move is handled like a plain one.
    if (extend && !wholeRowMode_) {
        // Shift+arrow moves the far corner of the selection; the active cell stays the anchor.
        const sheet::Range f = Book().Selections().Selection().front();
        const int ar = Row(), ac = CurrentColumn();
        // The far corner is the edge the active cell is not on. With B2 active in B2:D5, one step
        // down takes row 5 to 6 and gives B2:D6; with B5 active in B2:B5, the far row is 2, so a
        // step down shrinks the range.
        int farRow = f.row1 == ar ? f.row2 : f.row1;
        int farCol = f.col1 == ac ? f.col2 : f.col1;
        farRow = geometry_.NextShownRow(farRow, dRows);
        farCol = geometry_.NextShownCol(farCol, dCols);
        ChangeSelection([&] {
            Book().Objects().ClearObjectSelection();
            Book().Selections().SetSelection(ar, ac, farRow, farCol);
            // Set after the selection, so the active cell stays put whichever way the range grows.
            Book().SetActiveCell(ar, ac);
        });
        input_.anchorRow_ = farRow;
        input_.anchorCol_ = farCol;
        const int oldR = Row(), oldC = CurrentColumn();
        (void)oldR;
        (void)oldC;
        return;
    }
    // A direction without a step keeps its row or column as it is, without asking for the next
    // shown one.
    const int r = dRows ? geometry_.NextShownRow(Row(), dRows) : Row();
    const int c = dCols ? geometry_.NextShownCol(CurrentColumn(), dCols) : CurrentColumn();
    if (wholeRowMode_) {
        // The whole row is selected, but the active cell keeps its column.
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
    input_.anchorRow_ = r;
    input_.anchorCol_ = c;
    geometry_.ShowActiveCell();
}

bool SheetControl::AutoRecalc() const {
    return Book().Calc().AutoRecalc();
}

void SheetControl::SetAutoRecalc(bool on) {
    // Read before the setter, so only a real switch from off to on recalculates.
    const bool wasOn = Book().Calc().AutoRecalc();
    Book().Calc().SetAutoRecalc(on);
    // What changed while it was off shows its results as soon as it is on again.
    if (on && !wasOn)
        Book().Calc().Recalc();
}

bool SheetControl::Repaint() const {
    return Book().RepaintOn();
}

void SheetControl::SetRepaint(bool on) {
    if (on == Book().RepaintOn())
        return;
    // Painting is held back twice: Qt stops updating the view, and Redraw asks for nothing while
    // the book's flag is off.
    view_->setUpdatesEnabled(on);
    Book().SetRepaint(on);
    if (on) {
        // Redraw requests were dropped in the meantime, so geometry, scroll bars and view are all
        // brought up to date here, geometry first because the rest relies on it.
        geometry_.Invalidate();
        display_.SyncControls();
        view_->update();
    }
}

void SheetControl::Drag(const QPixmap& icon) {
    const QWidget* form = window();
    DragSource source;
    source.controlName = objectName();
    source.formName = form ? form->objectName() : QString();
    source.control = this;
    StartDrag(*this, source, icon);
}

// ---- child widgets -----------------------------------------------------------------------------

void SheetControl::resizeEvent(QResizeEvent*) {
    // What fits into the control depends on its size, so the cached geometry has to go before the
    // scroll bars are set from it.
    geometry_.Invalidate();
    display_.SyncControls();
}

// The tab bar is built at the first show that needs it (SyncControls builds it once the control
// is visible): many grids hide their tabs before they are ever shown.
void SheetControl::showEvent(QShowEvent*) {
    if (!display_.tabs_ && Book().ShowTabs() && Book().NumSheets() > 0)
        display_.SyncControls();
}

void SheetControlDisplay::BuildTabs() {
    tabs_ = new QTabBar(&c_);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // Tabs count from 0 and sheets from 1, so tab 0 selects sheet 1. The index is -1 when the bar
    // has no current tab.
    QObject::connect(tabs_, &QTabBar::currentChanged, &c_, [this](int i) {
        if (!c_.syncing_ && i >= 0)
            c_.SetActiveSheet(i + 1);
    });
    UpdateTabs();
    tabs_->show();
}

int SheetControlDisplay::TabHeight() const {
    if (tabs_)
        return tabs_->sizeHint().height();
    // Before the bar is built the layout keeps its place: the height a bar of the control's font
    // takes, measured once per font (it does not depend on the sheets' names). Asked at every
    // scroll-bar sync: the control keeps the height of the font it last had, and the font's key
    // is built only when that font changes.
    const QFont font = c_.font();
    // A negative height means nothing has been measured yet.
    if (tabHeightOfFont_ >= 0 && font == tabHeightFont_)
        return tabHeightOfFont_;
    // Shared by all controls, so many grids with the same font measure once. It has no lock and
    // the probe is a widget, so this belongs to the GUI thread.
    static QHash<QString, int> heights;
    const QString key = font.key();
    auto found = heights.constFind(key);
    if (found == heights.constEnd()) {
        QTabBar probe;
        // Shape, base and expanding must match BuildTabs; otherwise the reserved height differs
        // from the real bar and the layout jumps once the bar is built.
        probe.setShape(QTabBar::RoundedSouth);
        probe.setDrawBase(false);
        probe.setExpanding(false);
        probe.setFont(font);
        probe.addTab(QStringLiteral("Feuil1"));
        found = heights.insert(key, probe.sizeHint().height());
    }
    // Font and height are stored together, since the early return above trusts the height only for
    // this font.
    tabHeightFont_ = font;
    tabHeightOfFont_ = *found;
    return tabHeightOfFont_;
}

void SheetControl::Redraw() {
    // A request made while repainting is off is not remembered; SetRepaint updates the whole view
    // when it is switched on again.
    if (Book().RepaintOn())
        view_->update();
}

} // namespace ui
