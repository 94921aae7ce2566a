// The keys of the build-up sheet. In view M the window moves the cursor itself and consumes the
// cursor keys: the sheet shows the blocks of consecutive leaf tasks, with rows the user never
// stands on (continuation rows of lines spread over kind columns, rows of no height) and a last
// row that takes no cursor; Down on the row before the last and Up on the first row lay the
// blocks again from the next or the previous tasks, keeping the cursor where it stood in the
// window. Shift selects whole lines from the anchor, never beyond the anchor's task. In view N the
// nomenclature moves its cursor itself.
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QPushButton>
#include <QScopeGuard>
#include <cmath>
#include <vector>

namespace {

using namespace BuildUpFields;

constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
              kDown = 40, kDelete = 46, kShiftKey = 16, kF2 = 113, kF3 = 114, kF4 = 115, kF9 = 120;
// Bits of the shift mask, so Shift with Ctrl arrives as 3. The handlers compare the whole mask
// with ==, and a further modifier therefore makes a shortcut not match.
constexpr int kShift = 1, kCtrl = 2;
// The item of the build-up edit menu that inserts lines under the current one, and the one that
// deletes the selected lines.
constexpr int kInsertLinesBelow = 70;
constexpr int kDeleteLines = 8;
// A page is this share of the sheet's height.
constexpr double kPageShare = 0.8;
// Crossing the top walks back over this many tasks at most, and estimates a block never shown
// from its lines.
constexpr int kTasksWalkedBack = 21;
// Both estimates are in twips, like the height they are summed against: a block whose last line is
// 10 counts for 255 * 10 + 765 = 3315.
constexpr int kEstimatedLineHeight = 255;
constexpr int kEstimatedBlockExtra = 765;
constexpr int kEditButtonHeight = 255;

// Null when the control is not a SheetControl, which is why the callers test the result before
// they move the cursor.
ui::SheetControl* Grid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(2));
}

// The sheet disabled and its repainting off while its blocks are laid again; both as they were on
// every way out, and the focus back on the sheet when it was enabled.
class SheetHeld {
public:
    // Only the control is disabled here, after its state has been noted. Repainting is turned off
    // by the crossing methods themselves, once they know where the blocks are to start.
    SheetHeld(ui::SheetControl* grid, sheet::Workbook& book)
        : grid_(grid), book_(book), enabled_(grid && grid->isEnabled()) {
        if (grid_)
            grid_->setEnabled(false);
    }
    // Repainting is turned on whatever it was before. The focus comes after the enabling, because
    // a disabled widget does not take it.
    ~SheetHeld() {
        book_.SetRepaint(true);
        if (grid_) {
            grid_->setEnabled(enabled_);
            if (enabled_)
                grid_->setFocus(Qt::OtherFocusReason);
        }
    }
    // A copy would run the restoring destructor a second time, so there is one holder for each
    // crossing.
    SheetHeld(const SheetHeld&) = delete;
    SheetHeld& operator=(const SheetHeld&) = delete;

private:
    ui::SheetControl* grid_;
    sheet::Workbook& book_;
    bool enabled_;
};

// The row that shows a task's line, 0 when the sheet does not show it.
int RowOfLine(const sheet::Workbook& book, const QString& task, int32_t line) {
    // Rows count from 1, which leaves 0 free to mean not found. The task and the line must both
    // match, since line numbers start again in each task; the first match from the top is taken.
    for (int r = 1, last = book.MaxRow(); r <= last; ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task &&
            book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
            return r;
    return 0;
}

} // namespace

// In twips, the unit in which the row heights are summed against it; 0 without a sheet.
int PosteBuildUpInput::SheetHeight() const {
    const ui::SheetControl* grid = Grid(window_);
    return grid ? grid->View().HeightTwips() : 0;
}

// Empty for a row whose key column holds no valid task key. The callers use that to tell a row
// that belongs to a task from one that does not.
QString PosteBuildUpInput::TaskOfRow(int row) const {
    const QString key = basic::Trim(buildUp_.Book().TextSRC(1, row, PosteBuildUp::TaskKeyColumn));
    return IsKey(key) ? key : QString();
}

// Setting keyCode to 0 consumes the key; a key that leaves here unchanged goes on to the sheet.
// The order matters: Ctrl+Down must be caught before the cursor keys, and the Shift key's own
// press must set the anchor before any move with Shift can use it.
void PosteBuildUpInput::KeyDown(int& keyCode, int shift) {
    const QString& view = window_.TheWhereAmIStringValue;
    const bool viewM = view == QLatin1String("M");
    const bool viewN = view == QLatin1String("N");
    ui::SheetControl* grid = Grid(window_);
    sheet::Workbook& book = buildUp_.Book();
    // Drops an edit still open in a cell, so that the menu or the search does not start on top of
    // it.
    const auto cancelEdit = [&] {
        if (grid && grid->Editing().EditInProgress())
            grid->Editing().CancelCellEdit();
    };
    // The shortcuts of the window.
    if (keyCode == kF4 && shift == 0 && (viewM || viewN)) {
        cancelEdit();
        keyCode = 0;
        window_.MenuStrip(window_.BordereauViewLast ? QStringLiteral("B") : QStringLiteral("A"));
        return;
    }
    if ((keyCode == kF9 || keyCode == kF3) && shift == 0 && viewM) {
        // Remembered now, because keyCode is cleared before the choice between the two searches is
        // made.
        const bool find = keyCode == kF3;
        cancelEdit();
        window_.CommitAndBeginTrans(true, QString());
        keyCode = 0;
        buildUp_.AssignCloneRecordset();
        if (find)
            buildUp_.Commands().FindTextInMinutes();
        else
            buildUp_.Commands().FindMinuteAnomalies();
        return;
    }
    if (keyCode == kDown && (shift == kCtrl || shift == (kCtrl | kShift)) && viewM) {
        // Cleared before the test for line zero, so the key is consumed there too and does not
        // move the cursor instead of inserting.
        keyCode = 0;
        if (buildUp_.Cursor().OnLineZero())
            return;
        window_.CommitAndBeginTrans(false, T("insérer ligne(s)"));
        buildUp_.Commands().MMnuEditItem_Click(kInsertLinesBelow);
        return;
    }
    if (keyCode == kDelete) {
        // Delete acts only without modifiers and in views M and N, but it is consumed in every
        // case, so the sheet never handles it by itself.
        if (shift == 0 && (viewM || viewN))
            DeleteKey();
        keyCode = 0;
        return;
    }
    // The Shift key's own press, whether or not its event already counts it in the mask.
    if (keyCode == kShiftKey && (shift == kShift || shift == 0) && viewM) {
        // The current row and its task become the anchor that VerticalMove, PageMove and
        // SelectionAfterMove measure from. A row without a task cannot be an anchor, so the
        // selection is collapsed instead. The key itself is not consumed.
        const int row = book.Row();
        const QString task = TaskOfRow(row);
        if (!task.isEmpty()) {
            window_.MouseDownRow = row;
            window_.MouseDownTaskKey = task;
        } else {
            buildUp_.Cursor().CollapseMinuteSelection();
        }
        return;
    }
    if (viewN && keyCode == kF2) {
        // Only noted; keyCode stays as it is, so F2 still reaches the sheet.
        window_.EditStartedWithF2 = true;
        return;
    }
    if (!viewM)
        return;
    // Without a modifier, a selection or an anchor left from earlier is dropped before the cursor
    // moves. This holds for whatever key gets this far in view M, not just for the cursor keys.
    if (shift == 0 && (window_.MouseDownRow > 0 || WholeRows(book)))
        buildUp_.Cursor().CollapseMinuteSelection();
    // Only Shift alone extends the selection: Ctrl+Shift+Up moves like a plain Up.
    const bool withShift = shift == kShift;
    switch (keyCode) {
    case kDown:
        // LastMoveDirection is 0 for down, 1 for up, 2 for left and 3 for right. The page keys
        // count as down and up, Home as left and End as right. It is set before the move, so that
        // code which runs during the move already finds the new direction.
        window_.LastMoveDirection = 0;
        VerticalMove(1, withShift);
        break;
    case kUp:
        window_.LastMoveDirection = 1;
        VerticalMove(-1, withShift);
        break;
    case kPageDown:
        window_.LastMoveDirection = 0;
        PageMove(true, withShift);
        break;
    case kPageUp:
        window_.LastMoveDirection = 1;
        PageMove(false, withShift);
        break;
    case kLeft:
        window_.LastMoveDirection = 2;
        MoveLeft();
        break;
    case kRight:
        window_.LastMoveDirection = 3;
        MoveRight();
        break;
    case kHome:
        window_.LastMoveDirection = 2;
        MoveHome();
        break;
    case kEnd:
        window_.LastMoveDirection = 3;
        MoveEnd();
        break;
    default:
        // Other keys leave with keyCode unchanged and without scrolling, so that typing still
        // reaches the cell.
        return;
    }
    keyCode = 0;
    // Done once for all the moves, after the blocks may have been laid again.
    if (grid)
        LogFailureOf("build-up: the cursor in view", [&] { grid->View().ShowActiveCell(); });
}

// Moves by one visible row, or crosses to the neighbouring tasks at either end of the sheet, then
// extends the selection if Shift is held.
void PosteBuildUpInput::VerticalMove(int step, bool withShift) {
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    // The landing row is looked up before anything moves. If it belongs to another task than the
    // anchor, or to none, the key does nothing: Shift+Down on the last line of the anchor's task
    // leaves both cursor and selection alone.
    if (withShift && window_.MouseDownRow > 0 &&
        TaskOfRow(buildUp_.Cursor().GetRowAfterVisibleMoves(step)) != window_.MouseDownTaskKey)
        return;
    {
        // Marks the cell changes of this block as coming from the keyboard. The guard clears the
        // flag when the block ends, even by an exception, and thus before SelectionAfterMove sets
        // the selection.
        window_.MinuteKeyMoveActive = true;
        const auto moved = qScopeGuard([this] { window_.MinuteKeyMoveActive = false; });
        const int row = book.Row();
        if (step > 0) {
            // With LastMinuteRow() at 40, row 38 still moves within the sheet and row 39 crosses,
            // since row 40 takes no cursor.
            if (row < buildUp_.Cursor().LastMinuteRow() - 1)
                grid->SetActiveCell(buildUp_.Cursor().GetRowAfterVisibleMoves(1), book.Col());
            else
                CrossTheBottom();
        } else {
            if (row >= 2)
                grid->SetActiveCell(buildUp_.Cursor().GetRowAfterVisibleMoves(-1), book.Col());
            else
                CrossTheTop();
        }
        buildUp_.Cursor().SetMinuteScrollRange();
    }
    SelectionAfterMove(withShift);
}

// Adds up the heights of the visible rows from the cursor on and stops on the row that takes the
// sum past the page. With a page of 8000 twips and rows of 300, the 27th row brings it to 8100;
// the start row is counted, so the cursor moves 26 rows.
void PosteBuildUpInput::PageMove(bool down, bool withShift) {
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    const int start = book.Row();
    if (TaskOfRow(start).isEmpty())
        buildUp_.Cursor().CollapseMinuteSelection();
    const auto go = [&](int row) { grid->SetActiveCell(row, book.Col()); };
    {
        window_.MinuteKeyMoveActive = true;
        const auto moved = qScopeGuard([this] { window_.MinuteKeyMoveActive = false; });
        const double page = kPageShare * SheetHeight();
        const int step = down ? 1 : -1;
        // The last row that may hold the cursor in this direction, never less than 1 even on an
        // empty sheet.
        const int endRow = down ? std::max(1, buildUp_.Cursor().LastMinuteRow() - 1) : 1;
        const bool anchored = withShift && window_.MouseDownRow > 0;
        const QString startTask = book.TextSRC(1, start, PosteBuildUp::TaskKeyColumn);
        int sum = 0;
        int lastVisible = start;
        int stoppedAt = 0;
        for (int r = start; down ? r <= endRow : r >= endRow; r += step) {
            // With an anchor, the page ends on the last visible row of the starting task, which
            // also keeps it from crossing to other tasks.
            if (anchored && book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) != startTask) {
                stoppedAt = lastVisible;
                break;
            }
            // Hidden rows neither use up the page nor serve as a place to stop.
            if (!book.Layout().IsRowVisible(r))
                continue;
            lastVisible = r;
            sum += book.Layout().RowHeight(r);
            if (sum > page) {
                stoppedAt = r;
                break;
            }
        }
        // 0 means that the rows ran out before the page was full.
        if (stoppedAt > 0) {
            go(stoppedAt);
        } else {
            // The end of the sheet: the blocks continue from the next or the previous tasks, and
            // the page goes on there for what is left of it.
            go(endRow);
            // What the rows of the old blocks did not use: 8000 - 5100 leaves 2900. In the new
            // blocks the count starts again at the row where the crossing put the cursor, and with
            // rows of 300 it stops on the tenth, at 3000.
            const double remaining = std::round(page - sum);
            if (down)
                CrossTheBottom();
            else
                CrossTheTop();
            // Read again, because the crossing may have laid other blocks with another number of
            // rows.
            const int newEnd = down ? std::max(1, buildUp_.Cursor().LastMinuteRow() - 1) : 1;
            // Stands when the new blocks end before the remainder is used up, or when no crossing
            // took place.
            int target = newEnd;
            sum = 0;
            for (int r = book.Row(); down ? r <= newEnd : r >= newEnd; r += step) {
                if (!book.Layout().IsRowVisible(r))
                    continue;
                sum += book.Layout().RowHeight(r);
                if (sum > page || sum > remaining) {
                    target = r;
                    break;
                }
            }
            go(target);
        }
        buildUp_.Cursor().SetMinuteScrollRange();
    }
    SelectionAfterMove(withShift);
}

bool PosteBuildUpInput::CrossTheBottom() {
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return false;
    // Optional so that it can be released early: when there is no next task, the sheet must be
    // enabled again before the focus is given back.
    std::optional<SheetHeld> held;
    held.emplace(grid, book);
    const int current = book.Row();
    const int col = book.Col();
    // How far the cursor stands below the first row shown.
    int offset = 0;
    // Measured before the blocks are laid again, since the rows and the top row change then.
    // Hidden rows take no room and are left out.
    for (int r = grid->View().TopRow(); r < current; ++r)
        if (book.Layout().IsRowVisible(r))
            offset += book.Layout().RowHeight(r);
    const int lastRow = buildUp_.Cursor().LastMinuteRow();
    QString firstTask;
    for (int r = 1; r <= lastRow && firstTask.isEmpty(); ++r)
        firstTask = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
    // The last task is read from the row above the cursor. On row 1 there is none, and so nothing
    // to continue from.
    const QString lastTask = current > 1 ? TaskOfRow(current - 1) : QString();
    const QString next = lastTask.isEmpty() ? QString() : window_.Tree().GetNextMinuteTask(lastTask);
    if (next.isEmpty()) {
        held.reset();
        window_.FocusViewControl();
        return false;
    }
    // The sheet is laid from a task far enough back that the blocks above the cursor still fill
    // the window.
    QString startTask;
    // Only one task is shown, so none of the later blocks could serve as a start: the sheet begins
    // with the next task.
    if (firstTask == lastTask) {
        startTask = next;
    } else {
        const int height = SheetHeight();
        int sum = 0;
        // Climbs from the bottom until the rows passed are higher than the window, and starts from
        // the task found there. The first task is ruled out, so that the new layout begins further
        // on than the present one; if no other task qualifies, the last one is the start.
        for (int r = lastRow - 1; r >= 1 && startTask.isEmpty(); --r) {
            if (!book.Layout().RowHidden(r))
                sum += book.Layout().RowHeight(r);
            const QString task = TaskOfRow(r);
            if (sum > height && !task.isEmpty() && task != firstTask)
                startTask = task;
        }
        if (startTask.isEmpty())
            startTask = lastTask;
    }
    book.SetRepaint(false);
    state_.TaskCurrentlyOpen = startTask;
    buildUp_.BindToODBC();
    int found = RowOfLine(book, next, 1);
    // The blocks laid from startTask did not reach the next task, so they are laid once more with
    // that task at the top.
    if (found == 0) {
        state_.TaskCurrentlyOpen = next;
        buildUp_.BindToODBC();
        found = RowOfLine(book, next, 1);
    }
    // Asked for again after BindToODBC, so that the cursor and the top row are set without a paint
    // in between, whatever state that call leaves.
    book.SetRepaint(false);
    if (found > 0) {
        grid->SetActiveCell(found, col);
        int top = found;
        // Looks for the top row that leaves the same height above the cursor as before. With an
        // offset of 900, rows of 300 and the line found on row 20, rows 19, 18 and 17 add up to
        // 900 and row 17 becomes the top.
        if (offset > 0) {
            int sum = 0;
            top = 0;
            for (int r = found - 1; r >= 1; --r) {
                if (!book.Layout().RowHidden(r))
                    sum += book.Layout().RowHeight(r);
                if (sum >= offset) {
                    top = r;
                    break;
                }
            }
        }
        if (top > 0) {
            // If the rows above the cursor are too few to make up the offset, top is still 0; the
            // sheet then shows its first row and scrolls only as far as the cursor needs.
            grid->View().SetTopRow(top);
        } else {
            grid->View().SetTopRow(1);
            grid->View().ShowActiveCell();
        }
    }
    return found > 0;
}

// Works in two steps: it first walks back through the stored lines to list enough previous tasks
// to fill the window, then lays the sheet from the farthest of them that still shows the last line
// of the task just above. False when there is no such task or line.
bool PosteBuildUpInput::CrossTheTop() {
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return false;
    // Held until every return below, so the sheet gets its state and focus back even when nothing
    // is laid.
    SheetHeld held(grid, book);
    const int col = book.Col();
    QString firstTask;
    for (int r = book.Row(), last = buildUp_.Cursor().LastMinuteRow() - 1; r <= last && firstTask.isEmpty();
         ++r)
        firstTask = TaskOfRow(r);
    if (firstTask.isEmpty())
        return false;
    const db::RecordsetPtr& lines = buildUp_.TableRecordset;
    if (!lines)
        return false;
    const int height = SheetHeight();
    // The last line of the task directly above the first one shown, where the cursor is to arrive.
    struct Target {
        QString task;
        int32_t line = 0;
    };
    std::optional<Target> target;
    std::vector<QString> listed;
    int sum = 0;
    int walked = 0;
    // One walk back along the screen order; each task's block is sized from its stored height,
    // else from its line count.
    window_.Tree().WalkMinuteTasks(firstTask, -1, [&](const QString& task) {
        try {
            // The seek at or before the end of the task lands on its last line. A task without
            // lines lands on another task's record or on none, hence the comparison of the key;
            // returning false ends the walk.
            lines->Seek(QStringLiteral("<="), task, EndOfTask);
            if (lines->NoMatch() || TextOf(lines->Fields(TaskIndex)) != task)
                return false;
            const int32_t lastLine = lines->Fields(LineNumber).asInt();
            lines->Seek(QStringLiteral("="), task, 0);
            if (lines->NoMatch())
                return false;
            // Set by the first task walked only, the nearest one; the tasks after it just add
            // height above.
            if (!target)
                target = Target{task, lastLine};
            listed.push_back(task);
            const double stored = NumberOf(lines->Fields(PriceOff));
            sum += stored > 0 ? int(stored) : kEstimatedLineHeight * lastLine + kEstimatedBlockExtra;
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "build-up: the previous tasks were not read:" << e.what();
            return false;
        }
        // Goes on until the listed blocks are higher than the window or the limit of tasks is
        // reached.
        return ++walked < kTasksWalkedBack && sum <= height;
    });
    if (!target)
        return false;
    book.SetRepaint(false);
    // The list runs from the nearest task to the farthest, so it is read backwards: the farthest
    // start gives the most rows above the cursor. If the target line does not show from there, the
    // next nearer task is tried.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        state_.TaskCurrentlyOpen = *it;
        buildUp_.BindToODBC();
        book.SetRepaint(false);
        const int r = RowOfLine(book, target->task, target->line);
        if (r == 0)
            continue;
        const int lastTarget = buildUp_.Cursor().LastMinuteRow() - 1;
        // The height that the rows under the target line can fill. If it covers the window, the
        // row after that line can be the top row.
        int below = 0;
        for (int k = r + 1; k <= lastTarget; ++k)
            if (!book.Layout().RowHidden(k))
                below += book.Layout().RowHeight(k);
        int top = r + 1;
        if (below < height) {
            // Too little lies below, so the top row is counted up from the end instead, to avoid
            // empty space at the bottom. With a height of 10000, rows of 300 and the last one at
            // 50, row 17 brings the sum to 10200 and the top is row 16.
            int filled = 0;
            for (int k = lastTarget; k >= 1; --k) {
                if (!book.Layout().RowHidden(k))
                    filled += book.Layout().RowHeight(k);
                if (filled >= height) {
                    if (k - 1 >= 1)
                        top = k - 1;
                    break;
                }
            }
        }
        grid->SetActiveCell(r + 1, col);
        grid->View().SetTopRow(std::max(1, top));
        return true;
    }
    return false;
}

// Selects whole rows from the anchor to the cursor after a move with Shift. Without Shift or an
// anchor it does nothing.
void PosteBuildUpInput::SelectionAfterMove(bool withShift) {
    if (!withShift || window_.MouseDownRow <= 0)
        return;
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    const int row = book.Row(), col = book.Col();
    // A move that ended in another task, for instance by crossing, gives up the selection, since a
    // selection must stay within the anchor's task.
    if (TaskOfRow(row) != window_.MouseDownTaskKey) {
        buildUp_.Cursor().CollapseMinuteSelection();
        return;
    }
    // The anchor may lie on either side of the cursor: anchor 12 and cursor 9 select rows 9 to 12.
    const int from = std::min(row, int(window_.MouseDownRow)), to = std::max(row, int(window_.MouseDownRow));
    // One row without a task in between is enough to leave the selection as it is.
    for (int r = from; r <= to; ++r)
        if (TaskOfRow(r).isEmpty())
            return;
    NoRepaint hold(book);
    if (!grid)
        return;
    // One update of the selection for the whole move.
    grid->SuspendSelChange();
    {
        // Resumes notifications before SheetSelectionChanged is called below, so the window hears
        // of the finished selection and not of its two steps.
        const auto resume = qScopeGuard([grid] { grid->ResumeSelChange(); });
        grid->SetSelection(from, 1, to, kLastSheetColumn);
        // Comes after SetSelection to put the cursor back on the row and column the move reached,
        // inside the selected rows.
        grid->SetActiveCell(row, col);
    }
    window_.SheetSelectionChanged(2);
}

// Goes to the nearest visible column on the left, but not past the first visible one from column 4
// on. With column 4 hidden and 5 and 6 visible, it moves from 6 to 5 and stays there.
void PosteBuildUpInput::MoveLeft() {
    sheet::Workbook& book = buildUp_.Book();
    const int last = book.MaxCol();
    const int frozen = book.Display().View().frozenCols;
    const int current = book.Col();
    int reference = last - 1;
    for (int c = 4; c <= last - 2; ++c)
        if (book.Layout().IsColumnVisible(c)) {
            reference = c;
            break;
        }
    if (reference >= current)
        return;
    // Frozen columns are never entered, even when they are visible.
    for (int c = current - 1; c > frozen && c >= 1; --c)
        if (book.Layout().IsColumnVisible(c)) {
            if (ui::SheetControl* grid = Grid(window_))
                grid->SetActiveCell(book.Row(), c);
            return;
        }
}

// The counterpart of MoveLeft: the search for the limit runs down from the last column to 5, and
// falls back to 4 when none of them is visible.
void PosteBuildUpInput::MoveRight() {
    sheet::Workbook& book = buildUp_.Book();
    const int last = book.MaxCol();
    const int current = book.Col();
    int reference = 4;
    for (int c = last; c >= 5; --c)
        if (book.Layout().IsColumnVisible(c)) {
            reference = c;
            break;
        }
    if (current >= reference)
        return;
    for (int c = current + 1; c < last; ++c)
        if (book.Layout().IsColumnVisible(c)) {
            if (ui::SheetControl* grid = Grid(window_))
                grid->SetActiveCell(book.Row(), c);
            return;
        }
}

void PosteBuildUpInput::MoveHome() {
    sheet::Workbook& book = buildUp_.Book();
    const int last = book.MaxCol();
    const int frozen = book.Display().View().frozenCols;
    int target = last - 1;
    // Starts after the frozen columns but not before column 4: with 5 frozen columns the search
    // begins at 6, with 2 at 4. If nothing up to last - 2 is visible, the column before the last
    // is taken.
    for (int c = std::max(4, frozen + 1); c <= last - 2; ++c)
        if (book.Layout().IsColumnVisible(c)) {
            target = c;
            break;
        }
    if (ui::SheetControl* grid = Grid(window_); grid && target >= 1)
        grid->SetActiveCell(book.Row(), target);
}

// Takes the last visible column from the right, or column 4 when there is none from 5 on.
void PosteBuildUpInput::MoveEnd() {
    sheet::Workbook& book = buildUp_.Book();
    int target = 4;
    for (int c = book.MaxCol(); c >= 5; --c)
        if (book.Layout().IsColumnVisible(c)) {
            target = c;
            break;
        }
    if (ui::SheetControl* grid = Grid(window_))
        grid->SetActiveCell(book.Row(), target);
}

// Deletes whole lines when lines are selected in the build-up, and otherwise clears the current
// cell. In the nomenclature only the cell is concerned.
void PosteBuildUpInput::DeleteKey() {
    const bool nomenclature = InNomenclature(window_);
    if (!nomenclature) {
        if (buildUp_.Cursor().OnLineZero())
            return;
        // Brings the selected first and last line up to date before they are read; both must be
        // above 0 for the lines to be deleted.
        buildUp_.Cursor().AdjustMinuteSelection();
        if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
            window_.CommitAndBeginTrans(false, T("détruire ligne(s)"));
            buildUp_.Commands().MMnuEditItem_Click(kDeleteLines);
            return;
        }
    }
    bool cancel = false;
    // The same checks as for an edit stand before the clearing: first whether the cell may be
    // edited, then whether the line can be prepared. Either one ends the key without a change.
    buildUp_.SheetEvents().CheckMinuteCellEditable(cancel);
    if (cancel) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    if (!buildUp_.Line().PrepareMinuteEdit())
        return;
    QString text;
    buildUp_.Pricing().StoreMinuteEntry(text, true);
    sheet::Workbook& book = buildUp_.Book();
    const int row = book.Row(), col = book.Col();
    if (col > 0 && col == buildUp_.GetTheColFromField(Description)) {
        LogFailureOf("build-up: the description's row", [&] {
            // The row's height follows the text that is left. The hiding comes after it, so that a
            // row marked H which is visible once resized is hidden again.
            book.Layout().SetRowHeightAuto(row, col, row, col);
            if (!nomenclature && state_.ThereAreRowInColsShown && book.Layout().IsRowVisible(row) &&
                book.TextSRC(1, row, buildUp_.TheMarkerCol) == QLatin1String("H"))
                book.Layout().SetRowHidden(row, row, true);
        });
    }
}

// After Down or Up without Shift, a pending task is left to MTimer2, so a run of quick moves need
// not open each task passed. Another key stops that timer and opens the task at once; in the
// nomenclature this happens for each key released.
void PosteBuildUpInput::KeyUp(int& keyCode, int shift) {
    const bool nomenclature = InNomenclature(window_);
    if (!buildUp_.Cursor().PendingTaskOpen.isEmpty() || nomenclature) {
        if (!nomenclature && shift == 0 && (keyCode == kDown || keyCode == kUp)) {
            if (window_.MTimer2)
                window_.MTimer2->SetEnabled(true);
        } else {
            if (window_.MTimer2)
                window_.MTimer2->SetEnabled(false);
            buildUp_.Cursor().OpenTaskOfCurrentLine();
        }
    }
    buildUp_.Cursor().AdjustMinuteSelection();
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}

void PosteBuildUpInput::KeyPress(int& keyAscii) {
    sheet::Workbook& book = buildUp_.Book();
    // Typing must be visible, so repainting is turned on if something left it off.
    if (!book.RepaintOn())
        book.SetRepaint(true);
    // Must come before front(), which is undefined on an empty list.
    if (book.Selections().Selection().empty())
        return;
    const sheet::Range sel = book.Selections().Selection().front();
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    // A selection that takes in column 1, such as the whole lines that SelectionAfterMove selects,
    // is not a cell to type into.
    if (sel.col1 < 2 || sel.col2 > 255)
        return;
    const int row = book.Row(), col = book.Col();
    const sheet::CellFormat& format = book.Formats().FormatSRC(0, row, col);
    // Digits go into the cell; a locked one, which the protection keeps them out of, refuses them
    // in the sheet's own words, as it refuses the other characters.
    if (digit && !format.locked)
        return;
    // Shows the message, swallows the character and returns the focus, which the message box had
    // taken.
    const auto refuse = [&](const QString& message, const QString& title) {
        ui::MsgBox(message, ui::vbExclamation, title);
        keyAscii = 0;
        window_.FocusViewControl();
    };
    if (InNomenclature(window_)) {
        const bool black = format.fill.pattern == 1 && book.Formats().Resolve(format.fill.foreground) == 0 &&
                           book.Formats().Resolve(format.fill.background) == 0;
        if (black || format.locked)
            return refuse(T("Edition impossible !"), QString());
    } else if (format.locked) {
        // While the rows are grouped, a locked cell may open up again once the groups are
        // expanded, so the message asks for that instead of a flat refusal.
        if (buildUp_.TheRowsAreShownGrouped)
            return refuse(T("Déployez les groupes SVP si vous souhaitez éditer ce champ SVP."),
                          T("Edition impossible !"));
        return refuse(T("Edition impossible !"), QString());
    }
    // A pick list serves a single row, so a selection over several rows opens none.
    if (sel.row1 != sel.row2 || digit)
        return;

    // The list of the column: the currency in the second column of a supply kind's group, and the
    // lists of the three coded fields.
    const int code = buildUp_.GetTheStoredColInt(col);
    ui::ListBox* list = nullptr;
    int16_t kind = 0;
    if (code >= PosteBuildUp::KindColumnCode && code <= PosteBuildUp::KindColumnCode + 99) {
        // The columns of one group share a code, and the second is the one whose left neighbour
        // has the code while the one before that does not. If columns 8, 9 and 10 share it, only 9
        // qualifies. The test col < 3 keeps the lookup from reaching column 0.
        if (col >= 2 && buildUp_.GetTheStoredColInt(col - 1) == code &&
            (col < 3 || buildUp_.GetTheStoredColInt(col - 2) != code)) {
            list = buildUp_.PickLists().CurrencyList;
            kind = 4;
        }
    } else if (code == LocalDouble) {
        list = buildUp_.PickLists().CurrencyList;
        kind = 4;
    } else if (code == SupplyKind) {
        list = buildUp_.PickLists().SupplyList;
        kind = 6;
    } else if (code == TimeKind) {
        list = buildUp_.PickLists().HoursList;
        kind = 5;
    }
    ui::SheetControl* grid = Grid(window_);
    if (!list || !grid)
        return;
    // The line must be ready for editing before the list is shown; if it is not, the character is
    // swallowed and no list opens.
    if (!buildUp_.Line().PrepareMinuteEdit()) {
        keyAscii = 0;
        return;
    }
    // The character only opens the list and must not be typed into the cell as well.
    keyAscii = 0;

    // On the cell's top-left corner, kept inside the sheet with the button under it.
    const QRect cell = ui::ToPixels(grid->View().CellRectangle(row, col));
    const QRect area = grid->geometry();
    const int button = ui::ToPixels(kEditButtonHeight);
    // The cell's rectangle is relative to the sheet, while the list is placed in the coordinates
    // of the sheet's own geometry, hence the sum.
    QPoint at = area.topLeft() + cell.topLeft();
    // The list and its button move up together: with the bottom at 599, a list of 200 and a button
    // of 17, the list starts at 382 at the lowest. The sheet's top edge wins when both do not fit.
    if (at.y() + list->height() + button > area.bottom())
        at.setY(std::max(area.top(), area.bottom() - list->height() - button));
    if (at.x() + list->width() > area.right())
        at.setX(std::max(area.left(), area.right() - list->width()));
    list->move(at);
    // The entry of the cell's number ("07 - ..." selects the seventh); none for 0 or a text.
    bool ok = false;
    const int number = basic::Trim(book.TextSRC(0, row, col)).left(2).toInt(&ok);
    // A number beyond the list's count also gives -1, which clears the list's choice below instead
    // of selecting a missing row.
    const int entry = ok && number >= 1 && number <= list->count() ? number - 1 : -1;
    // Created at the first use and kept for the next ones; as its parent, the window deletes it.
    if (!window_.EditButton) {
        window_.EditButton = new QPushButton(&window_);
        window_.EditButton->setObjectName(QStringLiteral("EditButton"));
    }
    window_.EditButton->setText(T("Editer"));
    window_.EditButton->setGeometry(at.x(), at.y() + list->height(), list->width(), button);
    window_.EditButton->setVisible(true);
    window_.EditButton->raise();
    list->setVisible(true);
    list->raise();
    // Set while the focus goes to the list and its entry is chosen, so that handlers can tell
    // these changes from the user's own choice. The guard clears it on every way out.
    window_.PickListOpening = true;
    const auto opened = qScopeGuard([this] { window_.PickListOpening = false; });
    list->setFocus(Qt::OtherFocusReason);
    // Chosen once the list has the focus, which would otherwise make its first entry current.
    LogFailureOf("build-up: the pick list's entry", [&] {
        if (entry >= 0)
            list->setCurrentRow(entry);
        else
            list->SetListIndex(-1);
    });
    // Records which list is open: 4 for currencies, 5 for hours and 6 for supplies.
    window_.PickListKind = kind;
    ui::SetBusyCursor(false);
}
