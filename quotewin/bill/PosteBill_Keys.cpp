// The keys of the bill workbook. The window moves the cursor itself on both of its sheets: the
// technical columns J to Z are always hidden, rows 1 and 2 are title rows, the task sheet is a list
// beside the tree with one cell selected at a time, and the bill of quantities has its free area
// from column AA. Ctrl and Alt shortcuts are the toolbar's on this workbook.
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <cmath>

namespace {

// These are the virtual key codes of Windows. Page Up to Down run from 33 to 40 without a gap,
// which the range test of CursorKey relies on.
constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
              kDown = 40, kDelete = 46, kF2 = 113, kF4 = 115;
// These are bits that add up in the shift argument: Shift with Ctrl gives 3.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
// The bill itself ends at column I; the free area starts at AA.
constexpr int kLastBillColumn = 9;
// The arrows jump over these columns on the bill: Right from column 9 lands on 27, and Left from
// 27 lands on 9.
constexpr int kFirstTechnicalColumn = 10, kLastTechnicalColumn = 26;
constexpr int kFirstFreeColumn = 27;
// A column of the task sheet narrower than this counts as hidden.
constexpr int kNarrowColumn = 100;

bool CursorKey(int key) {
    return key >= kPageUp && key <= kDown;
}

ui::SheetControl* Grid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(0));
}

bool ColumnShown(const sheet::Workbook& book, int col) {
    return !book.Layout().ColHidden(col) && book.Layout().ColWidthTwips(col) > kNarrowColumn;
}

} // namespace

// Takes the nearest shown column to the left. When there is none, the second loop takes the
// leftmost shown column, so a cursor already there stays put and one on a hidden column still
// reaches a shown one. With 2 and 4 shown, 4 gives 2 and 2 gives 2.
int PosteBill::FindPrevVisibleColumn() {
    const sheet::Workbook& book = Book();
    const int current = book.Col();
    const int last = book.MaxCol();
    for (int c = current - 1; c >= 1; --c)
        if (ColumnShown(book, c))
            return c;
    for (int c = 1; c <= last; ++c)
        if (ColumnShown(book, c))
            return c;
    return current;
}

// Mirrors the search to the left: the next shown column, or else the rightmost shown one. The
// current column comes back only when the sheet shows none at all or it is itself the rightmost.
int PosteBill::FindNextVisibleColumn() {
    const sheet::Workbook& book = Book();
    const int current = book.Col();
    const int last = book.MaxCol();
    if (current < 256)
        for (int c = current + 1; c <= last; ++c)
            if (ColumnShown(book, c))
                return c;
    for (int c = last; c >= 1; --c)
        if (ColumnShown(book, c))
            return c;
    return current;
}

// Setting keyCode to 0 keeps the key from the control, which would otherwise act on it as well. F4
// and F2 are dealt with before the test on Ctrl and Alt, so they work whatever modifier is held.
void PosteBillInput::KeyDown(int& keyCode, int shift) {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (HighlighterColor > 0)
        ForMainOnly::EndStabiloMode();
    if (keyCode == kF4) {
        keyCode = 0;
        window_.MenuStrip(QStringLiteral("M"));
        return;
    }
    const bool taskSheet = book.Sheet() == BillCells::TaskSheet;
    const int col = book.Col();
    if (keyCode == kF2) {
        // Columns 1 to 4 can be edited on both sheets; 41 to 46 are added on the task sheet, and
        // 27 onwards on the bill. F2 in column 5 is therefore dropped.
        const bool editable = (col >= 1 && col <= 4) || (taskSheet ? col >= 41 && col <= 46 : col >= kFirstFreeColumn);
        if (!editable) {
            keyCode = 0;
            return;
        }
        window_.EditStartedWithF2 = true;
    }
    window_.BordereauKeyIsDown = true;
    // The mouse lifts the protection while it is over a resizing zone, so a key pressed there must
    // put it back first.
    book.Protection().SetProtected(true);
    if (shift & (kCtrl | kAlt)) {
        keyCode = 0;
        return;
    }
    if (!grid)
        return;
    const std::vector<sheet::Range>& selection = book.Selections().Selection();
    const bool single = selection.size() == 1 && selection.front().Rows() == 1 && selection.front().Cols() == 1;
    // The anchor is taken only while one cell is selected, so repeated Shift moves extend from the
    // same start. From row 5, Shift and Down twice select rows 5 to 6, then 5 to 7, with the
    // anchor still at 5.
    if (shift == kShift && single) {
        window_.BordereauAnchorRow = book.Row();
        window_.BordereauAnchorColumn = book.Col();
    }
    // Without a modifier, a wider selection shrinks to the active cell before the key acts.
    if (shift == 0 && !single)
        grid->SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
    if (CursorKey(keyCode)) {
        int row = book.Row(), column = book.Col();
        // The target is worked out in local copies, and the cursor moves only if it differs.
        // ShiftSelection must come after that move, because it reads the new position from the
        // book.
        Move(keyCode, row, column);
        if (row != book.Row() || column != book.Col())
            grid->SetActiveCell(row, column);
        if (shift == kShift)
            ShiftSelection();
        // The task sheet keeps to one cell, so a rectangle just drawn with Shift is reduced to the
        // active cell again.
        if (taskSheet && !(book.Selections().Selection().size() == 1 &&
                           book.Selections().Selection().front().Rows() == 1 &&
                           book.Selections().Selection().front().Cols() == 1))
            grid->SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
        keyCode = 0;
        LogFailureOf("bill: the cursor in view", [&] { grid->View().ShowActiveCell(); });
        return;
    }
    if (keyCode == kDelete && shift == 0 && taskSheet) {
        bill_.CellCommands().C_Clear();
        // The clear stores what it empties: the control's own Delete would empty cells behind the
        // quotation's back.
        keyCode = 0;
    }
}

// Changes row and col in place and leaves them alone where there is nowhere to go. It does not set
// the active cell, which is left to KeyDown, but the bill sheet's paging also scrolls the view.
void PosteBillInput::Move(int keyCode, int& row, int& col) {
    sheet::Workbook& book = bill_.Book();
    const bool taskSheet = book.Sheet() == BillCells::TaskSheet;
    const int lastRow = book.MaxRow();
    const int lastCol = book.MaxCol();
    const int frozen = book.Display().View().frozenRows;
    switch (keyCode) {
    case kDown:
        if (row < lastRow) {
            if (!taskSheet) {
                ++row;
            } else {
                // Folded rows are passed over. If all the rows below are hidden, the cursor stays
                // where it is.
                for (int r = row + 1; r <= lastRow; ++r)
                    if (!book.Layout().RowHidden(r)) {
                        row = r;
                        break;
                    }
            }
        }
        break;
    case kUp:
        if (taskSheet) {
            for (int r = row - 1; r >= BillCells::kFirstRow; --r)
                if (!book.Layout().RowHidden(r)) {
                    row = r;
                    break;
                }
        } else if ((frozen == 2 && row > 3) || (frozen == 0 && row > 1)) {
            // With the two title rows frozen the cursor stops at row 3; with nothing frozen it can
            // reach row 1.
            --row;
        }
        break;
    case kLeft:
        if (taskSheet)
            col = bill_.FindPrevVisibleColumn();
        else if (col >= kFirstTechnicalColumn && col <= kFirstFreeColumn)
            col = kLastBillColumn;
        else if (col > 1)
            --col;
        break;
    case kRight:
        if (taskSheet)
            col = bill_.FindNextVisibleColumn();
        else if (col < lastCol)
            col = col >= kLastBillColumn && col <= kLastTechnicalColumn ? kFirstFreeColumn : col + 1;
        break;
    case kEnd:
        // On the bill, repeated presses go in stages: from column 4 to 9, then to the last column,
        // then to the last row holding data. The task sheet starts at the second stage.
        if (!taskSheet && col < kLastBillColumn) {
            col = kLastBillColumn;
        } else if (col < lastCol) {
            col = lastCol;
        } else {
            int r = std::max(1, book.LastDataRow());
            // Climbs from the last data row to one that is shown, but no higher than the current
            // row.
            if (taskSheet)
                while (r > row && book.Layout().RowHidden(r))
                    --r;
            row = r;
        }
        break;
    case kHome:
        // The first press goes to column 1, a second one to the first row below the titles.
        if (frozen == 2 || frozen == 0) {
            if (col == 1)
                row = frozen == 2 ? 3 : 1;
            else
                col = 1;
        }
        break;
    case kPageDown:
        if (taskSheet)
            PageDownTaskSheet(row);
        else
            PageDownBillSheet(row);
        break;
    case kPageUp:
        if (taskSheet)
            PageUpTaskSheet(row);
        else
            PageUpBillSheet(row);
        break;
    default:
        break;
    }
}

namespace {

// The task sheet pages by rows of the standard height.
int TaskSheetPage(const Poste& window) {
    // The cast serves only to reach the control, which is just read here. A height of 5000 twips
    // gives 20 rows; without a control the page is 0.
    const auto* grid = qobject_cast<const ui::SheetControl*>(const_cast<Poste&>(window).F1Book1(0));
    return grid ? int(std::lround(grid->View().HeightTwips() / 250.0)) : 0;
}

} // namespace

void PosteBillInput::PageDownTaskSheet(int& row) const {
    const sheet::Workbook& book = bill_.Book();
    const int page = TaskSheetPage(window_);
    const int last = std::max(1, book.LastDataRow());
    int target = last;
    int count = 0;
    // The current row counts as the first. With a page of 20 and no hidden rows, the 18th row
    // counted from row 3 is row 20. When too few rows are left, the target stays the last data
    // row.
    for (int r = row; r <= last; ++r)
        if (!book.Layout().RowHidden(r) && ++count == page - 2) {
            target = r;
            break;
        }
    // The last data row may itself be hidden, so the target climbs to a shown row or stops at the
    // first task row.
    while (target > BillCells::kFirstRow && book.Layout().RowHidden(target))
        --target;
    row = target;
}

void PosteBillInput::PageUpTaskSheet(int& row) const {
    const sheet::Workbook& book = bill_.Book();
    const int page = TaskSheetPage(window_);
    const int last = std::max(1, book.LastDataRow());
    int target = BillCells::kFirstRow;
    int count = 0;
    // Counts shown rows upwards in the same way; from row 40 with a page of 20, it stops at row
    // 23.
    for (int r = row; r >= BillCells::kFirstRow; --r)
        if (!book.Layout().RowHidden(r) && ++count == page - 2) {
            target = r;
            break;
        }
    // The first task row can be hidden too, and the search for a shown one then goes downwards.
    while (target < last && book.Layout().RowHidden(target))
        ++target;
    row = target;
}

// Scrolls the view first, then picks the cursor's row from where the view ended up. The order
// matters, since the bottom row can only be measured once the new top row is set.
void PosteBillInput::PageDownBillSheet(int& row) {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    try {
        const int zoom = book.Display().View().zoom;
        // A hidden row counts for nothing, and the others count at the current zoom: 300 twips at
        // 150 give 450.
        const auto height = [&](int r) {
            return book.Layout().IsRowVisible(r) ? book.Layout().RowHeight(r) * zoom / 100 : 0;
        };
        const int sheetHeight = grid->View().HeightTwips();
        const int last = std::max(1, book.LastDataRow());
        // The top of the last page: the rows that fill the sheet up to the last row holding data.
        int lastPageTop = 0;
        // The two title rows take their share of the height before any row of data is added.
        int sum = height(1) + height(2);
        for (int r = last; r >= std::max(3, last - 50); --r) {
            sum += height(r);
            if (sum > sheetHeight - 1500) {
                lastPageTop = r;
                break;
            }
        }
        // At most 51 rows are measured. If they do not fill the sheet, the page starts at the
        // highest of them, never above row 3.
        if (lastPageTop == 0)
            lastPageTop = std::max(3, last - 50);
        // Probes upwards from the foot of the sheet in steps of 50 twips until a row numbered 4 or
        // more answers. The row before it is returned, as the one found may be cut off; 4 is the
        // least answer.
        const auto bottomRow = [&] {
            for (int y = sheetHeight; y >= 200; y -= 50) {
                const int found = grid->View().RowAtPosition(y);
                if (found >= 4)
                    return std::max(4, found - 1);
            }
            return 4;
        };
        const int formerTop = grid->View().TopRow();
        const int bottom = bottomRow();
        // The new top is near the old bottom, so a little of the former page stays in view, but it
        // does not pass the top of the last page. With a bottom of 24 and a last page starting at
        // 80, the top becomes 23.
        grid->View().SetTopRow(lastPageTop < bottom - 1 ? lastPageTop : bottom - 1);
        const int newBottom = bottomRow();
        const int top = grid->View().TopRow();
        if (top == lastPageTop) {
            row = last;
        } else if (top > formerTop || top >= last - 5) {
            row = newBottom - 1;
        } else {
            // The view did not get further down, so it is pushed on by one row and the key still
            // has an effect.
            grid->View().SetTopRow(formerTop + 1);
            row = formerTop + 1;
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: a step of the page down was left out:" << e.what();
    }
}

void PosteBillInput::PageUpBillSheet(int& row) {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    try {
        const int zoom = book.Display().View().zoom;
        const int limit = book.Display().View().frozenRows == 2 ? 3 : 1;
        const int sheetHeight = grid->View().HeightTwips();
        const int top = grid->View().TopRow();
        int newTop = limit;
        int sum = 0;
        // The former top row is added first, so it belongs to the page being shown. The row that
        // passes the limit becomes the new top and takes the cursor.
        for (int r = top; r >= std::max(limit, top - 50); --r) {
            if (book.Layout().IsRowVisible(r))
                sum += book.Layout().RowHeight(r) * zoom / 100;
            if (sum > sheetHeight - 1500) {
                newTop = r;
                break;
            }
        }
        grid->View().SetTopRow(newTop);
        row = newTop;
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: a step of the page up was left out:" << e.what();
    }
}

// Draws the rectangle between the anchor kept by KeyDown and the active cell.
void PosteBillInput::ShiftSelection() {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    // The selection handler takes no notice of the rectangle being drawn.
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    const auto back = qScopeGuard([&] { state_.RunningRecall = recall; });
    try {
        // An anchor in the frozen title rows is brought down to row 3, so the titles stay out of
        // the rectangle.
        if (book.Display().View().frozenRows > 0)
            window_.BordereauAnchorRow = std::max(3, int(window_.BordereauAnchorRow));
        window_.BordereauAnchorColumn = std::max(1, int(window_.BordereauAnchorColumn));
        const int row = book.Row(), col = book.Col();
        grid->SetSelection(std::min(row, int(window_.BordereauAnchorRow)), std::min(col, int(window_.BordereauAnchorColumn)),
                           std::max(row, int(window_.BordereauAnchorRow)), std::max(col, int(window_.BordereauAnchorColumn)));
        // The active cell goes back to the moving end: with the anchor at row 10 and the cursor at
        // 8, rows 8 to 10 are selected and the next arrow starts from 8.
        grid->SetActiveCell(row, col);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the Shift selection was left out:" << e.what();
    }
}

// The selection change is replayed on release, so a key held down and repeating brings it about
// once, at the end.
void PosteBillInput::KeyUp(int& /*keyCode*/, int /*shift*/) {
    window_.ReplayBillSelChange();
    bill_.Book().Protection().SetProtected(true);
    bill_.FormatCommands().ShowNames();
}

void PosteBillInput::Wheel(int direction) {
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    // The wheel works by moving the cursor, so an edit in progress is cancelled first.
    if (grid->Editing().EditInProgress())
        grid->Editing().CancelCellEdit();
    grid->Display().SetSelectionDisplay(0);
    const auto display = qScopeGuard([grid] { grid->Display().SetSelectionDisplay(1); });
    const int key = direction < 0 ? kDown : kUp;
    // Three rows per notch, each through the window's key handler. The code is copied afresh each
    // time because KeyDown sets it to 0.
    for (int i = 0; i < 3; ++i) {
        int code = key;
        window_.F1Book1_KeyDown(0, code, 0);
    }
    // One release ends the three presses, so the selection change is replayed once per notch.
    int code = key;
    window_.F1Book1_KeyUp(0, code, 0);
    ui::DoEvents();
    if (window_.TheWhereAmIStringValue == QLatin1String("B"))
        grid->View().ShowActiveCell();
}
