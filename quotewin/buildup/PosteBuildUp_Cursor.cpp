// The cursor of the build-up sheet and the data under it: the line cursor put on the line of the
// cursor's row, the header rows that no command acts on, the task whose block the cursor entered
// opened in place of the open one (the bill following it), the jump to a bookmark, the line bar
// and the page bar beside the sheet, and the selection of a task's block.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <algorithm>

namespace {

using namespace BuildUpFields;

// Told at every click of a line command on a header row: made once, as the translation of a
// text gives back the same text for as long as the program runs.
const QString& NotALine() {
    static const QString text =
        T("Cette fontion n'est pas applicable à la sélection !") + QStringLiteral("\r\r") +
        T("Placez le curseur sur une ligne de 'minute' valide et non pas sur une entête de minute.");
    return text;
}

ui::SheetControl* Control(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(2));
}

// The page bar rests in the middle of its range: a move either way is one page.
constexpr int kPageBarRest = 50;

} // namespace

static void BillFollowsTask(PosteState& state);

// Puts the line cursor on the record of the active row, and tells the user when it cannot. Success
// also names the row's task in TaskCurrentlyOpen without opening its sheet, so a caller must not
// take true to mean that the task was switched. In the nomenclature the answer is true with no
// seek made.
bool PosteBuildUpCursor::SetTheMinuteRecordset() {
    if (InNomenclature(window_))
        return true;
    const sheet::Workbook& book = buildUp_.Book();
    const int r = book.Row();
    const QString key = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
    const std::optional<double> line = book.TryNumberSRC(1, r, PosteBuildUp::LineColumn);
    if (!key.isEmpty() && line && *line >= 0 && *line <= PosteBuildUp::LastLineNumber &&
        buildUp_.MRecordset) {
        try {
            buildUp_.MRecordset->Seek(QStringLiteral("="), key, int32_t(*line));
            if (!buildUp_.MRecordset->NoMatch()) {
                state_.TaskCurrentlyOpen = key;
                return true;
            }
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "build-up: the cursor's line was not sought:" << e.what();
        }
    }
    ui::MsgBox(NotALine(), ui::vbInformation, QString());
    window_.GiveFocusTOActiveControl();
    return false;
}

namespace {

// The header test of OnLineZero and OnLineZeroNoMessage.
bool HeaderTest(PosteBuildUp& b, Poste& window, PosteState& state, bool message) {
    // True means that the command must stop, false that it may act on the row. The nomenclature
    // has no header rows to refuse, so it passes at once.
    if (InNomenclature(window))
        return false;
    try {
        const sheet::Workbook& book = b.Book();
        const int r = book.Row();
        const std::optional<double> line = book.TryNumberSRC(1, r, PosteBuildUp::LineColumn);
        // A cell without a number counts as a header just as 0 does: 0 or an empty cell stops the
        // command, 1 lets it through.
        if (!line || *line < 1) {
            if (message)
                ui::MsgBox(NotALine(), ui::vbInformation, QString());
            window.GiveFocusTOActiveControl();
            return true;
        }
        const QString key = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
        QuotationSlot* slot = window.OwnSlot();
        const QString current = slot ? slot->CurrentTaskKeys : QString();
        // The task is opened when the row belongs to another one, and also when either record of
        // the open task is empty, since a command would then have no task to work on.
        if (key != current || state.TaskCurrentlyOpen.isEmpty() || current.isEmpty()) {
            // The task switch opens the task of the line cursor's record: that of the row.
            if (b.MRecordset && IsKey(key))
                b.MRecordset->Seek(QStringLiteral("="), key, int32_t(*line));
            // The opening reads its task from the record and not from the row, hence the seek just
            // before it.
            b.Cursor().OpenTaskOfCurrentLine();
        }
        // Read from the slot again, not from the copy taken above, because the opening may have
        // changed the key. A key AB1 is stored with a double quote on either side.
        if (slot)
            slot->CurrentTaskKeyQuoted = QLatin1Char('"') + slot->CurrentTaskKeys + QLatin1Char('"');
        return false;
    } catch (const basic::Error& e) {
        // A test that could not be made counts as a header: the command is held back rather than
        // run on an unknown line.
        qCDebug(lcQuotewin) << "build-up: the header test failed:" << e.what();
        return true;
    }
}

} // namespace

// The focus goes back to the active control with or without the message, so the silent form
// differs by the message box alone.
bool PosteBuildUpCursor::OnLineZero() {
    return HeaderTest(buildUp_, window_, state_, true);
}

bool PosteBuildUpCursor::OnLineZeroNoMessage() {
    return HeaderTest(buildUp_, window_, state_, false);
}

// Makes the task of the line cursor's record the open one: the old task is closed, the key read
// from the record, the quotation opened on it, then the header and the bill brought along. The
// caller must have placed MRecordset first. In the nomenclature nothing is opened, and the tree
// alone follows the row.
void PosteBuildUpCursor::OpenTaskOfCurrentLine() {
    if (window_.MTimer2)
        window_.MTimer2->SetEnabled(false);
    // With the timer stopped and the mark cleared first, an opening asked for directly is not
    // repeated by a delayed one still waiting.
    PendingTaskOpen.clear();
    if (InNomenclature(window_)) {
        LogFailureOf("nomenclature: the task of the row in the tree", [&] {
            const db::RecordsetPtr& tasks = state_.WPRMouseRecordset;
            if (!tasks)
                return;
            if (tasks->Index().compare(L("MasterIndex"), Qt::CaseInsensitive) != 0)
                tasks->SetIndex(L("MasterIndex"));
            const sheet::Workbook& book = buildUp_.Book();
            // Seeks the first entry at or after the key with 0 as second value, so an entry whose
            // second value is higher is still reached. NoMatch means that nothing in the index
            // comes that late.
            tasks->Seek(QStringLiteral(">="),
                        basic::Trim(book.TextSRC(1, book.Row(), PosteBuildUp::TaskKeyColumn)), 0);
            if (tasks->NoMatch())
                return;
            ui::TreeView& tree = *window_.Tree().CatalogTree;
            const QString node = PosteTree::NodeKey(tasks->Fields(L("WPRPosOnScreen")).asInt());
            if (tree.Exists(node)) {
                tree.SetSelectedItem(node);
                tree.EnsureVisible(node);
            }
        });
        if (window_.Timer1)
            window_.Timer1->SetEnabled(true);
        return;
    }
    CollapseMinuteSelection();
    buildUp_.CloseTheTask(false, false, false);
    // While this is set, PositionMinuteOnLine does not start another opening when the cursor moves
    // under it. The guard clears it on every way out, an exception included.
    buildUp_.SwitchingTask = true;
    const auto cleared = qScopeGuard([this] { buildUp_.SwitchingTask = false; });
    QuotationSlot* slot = window_.OwnSlot();
    QString key;
    try {
        // Fails when the cursor stands on no record, for example past the end. The first line's
        // task is then taken instead, and should that fail too the key stays empty.
        key = TextOf(buildUp_.MRecordset->Fields(TaskIndex));
    } catch (const basic::Error&) {
        LogFailureOf("build-up: the line cursor's first line", [&] {
            buildUp_.MRecordset->MoveFirst();
            key = TextOf(buildUp_.MRecordset->Fields(TaskIndex));
        });
    }
    if (slot)
        slot->OpenMinuteTaskKeys = key;
    LogFailureOf("build-up: the task under the cursor opened", [&] {
        state_.TaskCurrentlyOpen = key;
        buildUp_.OpenQuotation(key, false);
        if (slot)
            slot->OpenMinuteTaskKeys = key;
    });
    LogFailureOf("build-up: the task's header", [&] { buildUp_.View().EmulateMinuteForm_Activate(); });
    if (window_.TheWhereAmIStringValue == QLatin1String("M"))
        LogFailureOf("build-up: the bill on the task", [&] { BillFollowsTask(state_); });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}

// Fires once per wait, since the opening stops the timer itself. The task comes from the record
// that PositionMinuteOnLine left in place; PendingTaskOpen only marks that an opening is due.
void PosteBuildUpCursor::MTimer2_Timer() {
    OpenTaskOfCurrentLine();
}

// Selects the whole block of keyed rows around the cursor, over all the sheet's columns. Nothing
// is done without an open task, and a row whose line cannot be found leaves the selection
// unextended. AdjustMinuteSelection follows the collapse on both of the remaining paths.
void PosteBuildUpCursor::SelectAllMinute() {
    state_.Journal(QStringLiteral("SelectAllMinute()"));
    if (state_.TaskCurrentlyOpen.isEmpty())
        return;
    CollapseMinuteSelection();
    if (!SetTheMinuteRecordset()) {
        AdjustMinuteSelection();
        window_.GiveFocusTOActiveControl();
        return;
    }
    AdjustMinuteSelection();
    sheet::Workbook& book = buildUp_.Book();
    const int row = book.Row(), col = book.Col();
    const int last = book.LastUsedRow();
    const auto keyed = [&](int r) {
        return !basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn)).isEmpty();
    };
    int top = row, bottom = row;
    // Each walk looks at the neighbour before stepping, so both bounds stay on keyed rows and
    // within the sheet. With the cursor on 7, keys on 5 to 9 and none on 4 or 10, rows 5 to 9 are
    // selected.
    while (top > 1 && keyed(top - 1))
        --top;
    while (bottom < last && keyed(bottom + 1))
        ++bottom;
    book.Selections().SetSelection(top, 1, bottom, kLastSheetColumn);
    // Comes after the selection so that the cursor ends on the cell it started from, not at a
    // corner of the block.
    book.SetActiveCell(row, col);
}

// The bill's cursor on the row of the open task, on whichever of its two sheets it shows.
static void BillFollowsTask(PosteState& state) {
    // Looks for the task in the key column of the task sheet, whichever sheet is shown. A row
    // without key met before the task is reported as an anomaly and ends the search; a task that
    // is not there leaves the cursor alone.
    sheet::Workbook* bill = state.BillBook;
    if (!bill)
        return;
    const QString task = state.TaskCurrentlyOpen;
    const int last = bill->LastUsedRow(BillCells::TaskSheet);
    for (int r = BillCells::kFirstRow; r <= last; ++r) {
        const QString key = basic::Trim(bill->TextSRC(BillCells::TaskSheet, r, BillCells::kKey));
        if (key.isEmpty()) {
            ui::MsgBox(T("Anomalie rencontrée au positionnement. Essayez de réindexer le devis SVP !"),
                       ui::vbCritical, QString());
            return;
        }
        if (key != task)
            continue;
        NoRepaint hold(*bill);
        const int sheet = bill->Sheet();
        // The task sheet takes the row found, the other sheet the row number stored in that row.
        // With the task on row 12 and 240 in its kLastRow cell, the cursor goes to 12 on the first
        // and to 240 on the second. A figure below 1 moves nothing.
        const int target =
            sheet == BillCells::TaskSheet ? r : int(bill->NumberSRC(BillCells::TaskSheet, r, BillCells::kLastRow));
        if (target >= 1)
            bill->SetActiveCell(target, bill->Col(sheet), sheet);
        return;
    }
}

// Brings the line cursor to the record of the active row and, where the row belongs to another
// task, gets that task opened or marked for opening. The active cell may be moved on the way, so
// callers must read the row again afterwards.
void PosteBuildUpCursor::PositionMinuteOnLine() {
    sheet::Workbook& book = buildUp_.Book();
    const int last = book.LastUsedRow();
    // The last used row is not a place for the cursor: with 40 as last row, a cursor on 40 or
    // lower goes to 39.
    if (book.Row() >= last && last > 1) {
        NoRepaint hold(book);
        book.SetActiveCell(last - 1, book.Col());
    }
    if (InNomenclature(window_) || !buildUp_.MRecordset)
        return;
    // A row that gives no usable key and line sends the cursor to the row before the last for a
    // second and final try. A key and line that are usable but missing from the table end the
    // method at once with a message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int row = book.Row();
        // The total row of a block, drawn with a thin bottom border, stands for the block's last line.
        if (row > 1 && book.Formats().FormatSRC(1, row, book.Col()).borders[sheet::kBottom].style == 1)
            --row;
        QString key = basic::Trim(book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn));
        const int32_t line = int32_t(book.NumberSRC(1, row, PosteBuildUp::LineColumn));
        // Kept only to come back to should the seek fail; the way back checks the line is there.
        QString bookmark;
        LogFailureOf("build-up: the line cursor's place",
                     [&] { bookmark = buildUp_.MRecordset->BookmarkAsRead(); });
        // A row without key borrows the first key found below it, while the line number remains
        // the one read on the row itself. With nothing on row 10 and the next key on row 12, the
        // task of row 12 is sought.
        for (int r = book.Row() + 1; key.isEmpty() && r <= last; ++r)
            key = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
        if (IsKey(key) && line >= 0 && line <= PosteBuildUp::LastLineNumber) {
            bool found = false;
            try {
                buildUp_.MRecordset->Seek(QStringLiteral("="), key, line);
                found = !buildUp_.MRecordset->NoMatch();
            } catch (const basic::Error& e) {
                qCDebug(lcQuotewin) << "build-up: the line was not sought:" << e.what();
            }
            if (!found) {
                ui::MsgBox(T("Impossible de positionner le curseur dans la base !") + QStringLiteral("\r\r") +
                               T("Essayez de réindexer le devis SVP."),
                           ui::vbCritical, QString());
                LogFailureOf("build-up: the line cursor back", [&] {
                    if (!bookmark.isEmpty())
                        buildUp_.MRecordset->SetBookmark(bookmark);
                });
                return;
            }
            // A block of another task than the open one makes it the open task, the bill following;
            // an opening under way positions its own sheet. A cursor key only marks it: the key's
            // release opens it once the user stops moving (MTimer2).
            if (key != LastPositionedTask && key != buildUp_.OpenTaskKey() && !buildUp_.OpeningSheet &&
                !buildUp_.SwitchingTask && window_.MinuteKeyMoveActive) {
                PendingTaskOpen = key;
            } else if (key != LastPositionedTask && key != buildUp_.OpenTaskKey() && !buildUp_.OpeningSheet &&
                       !buildUp_.SwitchingTask) {
                // Opening a task may lay the sheet again and move the cursor, so the user's
                // selection and active cell are copied beforehand and put back after it.
                const std::vector<sheet::Range> selection = book.Selections().Selection();
                const int r = book.Row(), c = book.Col();
                OpenTaskOfCurrentLine();
                LogFailureOf("build-up: the selection back", [&] {
                    book.Selections().SetSelection(selection);
                    book.SetActiveCell(r, c);
                });
                // The opening left the line cursor on the task's start: back on the line.
                LogFailureOf("build-up: the line cursor on the line",
                             [&] { buildUp_.MRecordset->Seek(QStringLiteral("="), key, line); });
            }
            // Remembered even when the opening was only marked, so that further moves within the
            // same block neither mark nor open it again.
            LastPositionedTask = key;
            return;
        }
        NoRepaint hold(book);
        book.SetActiveCell(std::max(1, last - 1), book.Col());
    }
}

// Fits the line bar to the block around the active row, its values being sheet rows.
// ScrollMinimum, ScrollMaximum and ScrollRow keep the result for the short way below, which spares
// the walk while the cursor stays in the same block.
void PosteBuildUpCursor::SetMinuteScrollRange() {
    LogFailureOf("build-up: the line bar", [&] {
        const sheet::Workbook& book = buildUp_.Book();
        const int r = book.Row();
        const int m = book.LastUsedRow();
        const auto key = [&](int row) { return book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn); };
        // Within the lines of the task the bar spans, only its value moves: walking a block of
        // thousands of lines at each key would be felt.
        if (ScrollRow > 0 && r >= ScrollMinimum && r <= ScrollMaximum && ScrollMaximum <= m &&
            !key(r).isEmpty() && key(r) == key(ScrollRow)) {
            ScrollRow = r;
            if (QScrollBar* bar = window_.VScroll1) {
                // Qt signals a changed value from within setValue. The flag makes VScroll1_Change
                // ignore it; otherwise the bar would move the cursor that it is only meant to
                // follow.
                ScrollUpdating = true;
                const auto done = qScopeGuard([this] { ScrollUpdating = false; });
                bar->setValue(std::clamp(ScrollRow, ScrollMinimum, ScrollMaximum));
            }
            return;
        }
        const auto firstCell = [&](int row) { return book.TextSRC(1, row, PosteBuildUp::WholeIndexColumn); };
        // Up from a row of task k: the first row of another task with a first cell, plus 2.
        const auto upFrom = [&](int from, const QString& k) {
            // Both conditions are needed: a row with another key but an empty first cell is passed
            // over. If row 8 is the first to meet them, the block starts on row 10; if no row
            // does, it starts on 1.
            for (int row = from; row >= 1; --row)
                if (key(row) != k && !firstCell(row).isEmpty())
                    return row + 2;
            return 1;
        };
        // Down from a row without key: past the next block of keyed rows.
        const auto downPastBlock = [&](int from) {
            // The first loop passes the rows without key, the second runs to the first empty first
            // cell. From row 1, with keys from row 4 and first cells filled up to row 9, the
            // result is 10. Neither goes beyond m - 1.
            int row = from;
            while (row <= m - 1 && key(row).isEmpty())
                ++row;
            for (; row <= m - 1; ++row)
                if (firstCell(row).isEmpty())
                    return row;
            return m - 1;
        };
        int minimum = 1, maximum = std::max(1, m - 1);
        if (!key(r).isEmpty()) {
            // On a keyed row the span runs down to the first row without key, that row included:
            // with keys on 10 to 20 the maximum is 21, or m - 1 when no such row follows.
            minimum = upFrom(r, key(r));
            maximum = m - 1;
            for (int row = r; row <= m - 1; ++row)
                if (key(row).isEmpty()) {
                    maximum = row;
                    break;
                }
        } else if (r < 2) {
            minimum = 1;
            maximum = downPastBlock(r);
        } else if (!key(r - 1).isEmpty()) {
            // The row right under a block still counts as that block's. With the last key on row
            // 20 and the cursor on 21, the span ends on 21 and its start is sought from row 20.
            maximum = r;
            minimum = upFrom(r - 1, key(r - 1));
        } else {
            minimum = 1;
            // Further below a block the span belongs to the next one: with the last key above on
            // row 20 and the cursor on 23, it starts on 22.
            for (int row = r; row >= 1; --row)
                if (!key(row).isEmpty()) {
                    minimum = row + 2;
                    break;
                }
            maximum = downPastBlock(r);
        }
        // The bar holds 16-bit values.
        ScrollMinimum = std::clamp(minimum, 0, 32767);
        // Raised to the minimum where the walk gave less, because std::clamp below needs its lower
        // bound not to exceed the upper one.
        ScrollMaximum = std::clamp(std::max(maximum, minimum), 0, 32767);
        ScrollRow = std::clamp(r, 0, 32767);
        if (QScrollBar* bar = window_.VScroll1) {
            ScrollUpdating = true;
            const auto done = qScopeGuard([this] { ScrollUpdating = false; });
            // The range goes first: Qt holds a value within the range in force, so a new row set
            // before it could be cut to the old block.
            bar->setRange(ScrollMinimum, ScrollMaximum);
            bar->setValue(std::clamp(ScrollRow, ScrollMinimum, ScrollMaximum));
            bar->setPageStep(1);
        }
    });
}

// Takes the bar's value as the row to go to and keeps the column. Changes made by
// SetMinuteScrollRange itself are let pass.
void PosteBuildUpCursor::VScroll1_Change() {
    if (ScrollUpdating || !window_.VScroll1)
        return;
    LogFailureOf("build-up: the line bar's move", [&] {
        ui::SheetControl* grid = Control(window_);
        // Ended while the active cell is still the one being typed in; the move comes after.
        if (grid && grid->Editing().EditInProgress())
            grid->Editing().FinishCellEdit();
        sheet::Workbook& book = buildUp_.Book();
        book.SetActiveCell(window_.VScroll1->value(), book.Col());
        if (grid)
            grid->View().ShowActiveCell();
    });
    window_.GiveFocusTOActiveControl();
}

// Turns a move of the page bar into one page key on the sheet, then puts the bar back in the
// middle so that it can be moved either way again. PageScrolling keeps that return, which signals
// a change too, from counting as another move.
void PosteBuildUpCursor::VScroll2_Change() {
    QScrollBar* bar = window_.VScroll2;
    if (PageScrolling || !bar)
        return;
    PageScrolling = true;
    const auto done = qScopeGuard([this] { PageScrolling = false; });
    bar->setEnabled(false);
    ui::SheetControl* grid = Control(window_);
    LogFailureOf("build-up: the edit ended", [&] {
        if (grid && grid->Editing().EditInProgress())
            grid->Editing().FinishCellEdit();
    });
    const int value = bar->value();
    if (value != kPageBarRest) {
        // Only the side counts, not the distance: 51 and 90 both send 34 once, 49 and 10 both send
        // 33 once.
        int key = value > kPageBarRest ? 34 : 33;
        window_.F1Book1_KeyDown(2, key, 0);
        // The task of the block the page reached opens once the bar rests, as after a key.
        if (!PendingTaskOpen.isEmpty() && window_.MTimer2)
            window_.MTimer2->SetEnabled(true);
    }
    bar->setValue(kPageBarRest);
    if (grid) {
        grid->View().ShowActiveCell();
        grid->setFocus(Qt::OtherFocusReason);
    }
    bar->setEnabled(true);
}

// Goes to the bookmark numbered TheBMKToReach: its stored text gives a number, the number a line
// of the Minute table, and PutCursorOnLine the row. When any of these steps finds nothing, the
// user is told, the bookmark is erased and the box filled again.
void PosteBuildUpCursor::Timer12_Timer() {
    sheet::Workbook& book = buildUp_.Book();
    // Column and left column are noted before anything else, since reaching the line may lay the
    // sheet again.
    const int column = book.Col();
    const int leftColumn = book.Display().View().leftCol;
    ForMainOnly::EnableAllWindows(false);
    const auto unlock = qScopeGuard([&] {
        ForMainOnly::EnableAllWindows(true);
        window_.GiveFocusTOActiveControl();
    });
    // Stopped at once so that one request makes one jump.
    if (window_.Timer12)
        window_.Timer12->SetEnabled(false);
    const int16_t index = TheBMKToReach;
    QString key;
    int32_t line = 0;
    const QString text = index >= 0 && index <= 24 ? window_.ReadSignetsDeCetteForme(index) : QString();
    if (text.contains(QLatin1Char('|'))) {
        QString number = text.section(QLatin1Char('|'), 0, 0);
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        LogFailureOf("build-up: the bookmark's line", [&] {
            bool ok = false;
            const double mark = number.trimmed().toDouble(&ok);
            if (!ok)
                return;
            const db::RecordsetPtr r = state_.MinuteObjectDatabase->OpenRecordset(
                L("SELECT TaskIndex, LineNumber FROM Minute WHERE FreeUSERNumField60 = ?"), db::dbOpenSnapshot,
                {mark});
            if (!r->EOF_()) {
                key = TextOf(r->Fields(0));
                line = r->Fields(1).IsNull() ? 0 : r->Fields(1).asInt();
            }
            r->Close();
        });
    }
    // A bookmark must stand on a real line, hence 1 as the lowest number where the cursor methods
    // also accept 0.
    if (IsKey(key) && line >= 1 && line <= PosteBuildUp::LastLineNumber) {
        ui::SetBusyCursor(false);
        if (PutCursorOnLine(key, line, column, leftColumn)) {
            ui::SetBusyCursor(false);
            return;
        }
    }
    ui::MsgBox(T("Le signet spécifié n'existe plus dans le devis. La ligne a probablement été supprimée."),
               ui::vbInformation, T("Signet introuvable"));
    if (index >= 0 && index <= 24)
        window_.WriteSignetsDeCetteForme(index, QString());
    window_.FillTheBookmarkBox();
}

// Puts the cursor on a task's line and opens the task, returning false when the line is not found
// even after the sheet was laid again on that task. Without a left column the sideways scroll is
// left as the moves make it.
bool PosteBuildUpCursor::PutCursorOnLine(const QString& key, int32_t line, int column,
                                         std::optional<int> leftColumn) {
    sheet::Workbook& book = buildUp_.Book();
    const auto rowOf = [&]() {
        // Rows count from 1, so 0 can stand for not found. A cell without a number gives an empty
        // optional, which equals no line.
        for (int r = 1, last = book.LastUsedRow(); r <= last; ++r)
            if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == key &&
                book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
                return r;
        return 0;
    };
    book.SetRepaint(false);
    int row = rowOf();
    const bool firstTime = row > 0;
    if (!row) {
        LogFailureOf("build-up: the sheet on the line's task",
                     [&] { ForMainOnly::ReloadMinuteGrid(window_, 0, 0, false, 0, 0, key); });
        row = rowOf();
    }
    ui::SheetControl* grid = Control(window_);
    if (row > 0) {
        book.SetActiveCell(row, column);
        // Rows down from the top that leave the sheet's foot empty: the last rows fill it.
        if (firstTime && grid) {
            // Done only if the line was already on the sheet, whose scroll position is then still
            // the user's. The heights of the visible rows from the top row to the last are added
            // up to see whether they fill the view.
            const int height = grid->View().HeightTwips();
            int shown = 0;
            for (int r = book.Display().View().topRow, last = book.LastUsedRow(); r <= last; ++r)
                if (book.Layout().IsRowVisible(r))
                    shown += book.Layout().RowHeight(r);
            if (shown < height) {
                int top = book.LastUsedRow(), sum = 0;
                // Climbs from the last row while another row still leaves room. With a view of
                // 6000, rows of 300 and 100 as last row, it stops at 81, and rows 81 to 100 fill
                // the view exactly. Hidden rows add no height.
                while (top > 1 && sum + book.Layout().RowHeight(top) < height) {
                    if (book.Layout().IsRowVisible(top))
                        sum += book.Layout().RowHeight(top);
                    --top;
                }
                book.Display().SetTopLeft(std::max(1, top), book.Display().View().leftCol);
            }
        }
    }
    // Before the early return, so that painting comes back on whether or not the line was found.
    book.SetRepaint(true);
    if (row <= 0)
        return false;
    book.SetActiveCell(row, column);
    book.Selections().SetSelection(row, column, row, column);
    // After the cell is set, as reaching it may scroll the sheet sideways.
    if (leftColumn)
        book.Display().SetTopLeft(book.Display().View().topRow, *leftColumn);
    if (grid)
        grid->View().ShowActiveCell();
    PositionMinuteOnLine();
    // The positioning may have only marked the task, during a cursor key move, or skipped it as
    // the last one positioned. A jump needs it open now.
    if (key != buildUp_.OpenTaskKey())
        OpenTaskOfCurrentLine();
    return true;
}
