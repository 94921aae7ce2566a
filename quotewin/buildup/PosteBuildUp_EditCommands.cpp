// The edit menu of the build-up sheet: whole lines cut, copied and pasted through the copy buffer,
// empty lines inserted, lines deleted, a value filled down and the search, all framed alike and
// made of the three blocks written once below: the copy into the buffer, the finding (and deleting)
// of lines, and the paste from the buffer.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "core/InsertDeleteLine.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/FindTextInMinute.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>

namespace {

using namespace BuildUpFields;

// During a move the moved lines are numbered above any line's number.
constexpr int32_t kShiftOffset = 20000;

// Null when the widget at 2 is not a SheetControl, so callers test the pointer before they use it.
ui::SheetControl* ControlOf(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(2));
}

// An edit still open in a cell is finished first, so that the commands read and move rows holding
// what was typed.
void EndCellEdit(Poste& window) {
    LogFailureOf("build-up: the cell's edit ended", [&] {
        if (auto* control = ControlOf(window); control && control->Editing().EditInProgress())
            control->Editing().FinishCellEdit();
    });
}

// The buffer database is the main window's; a program whose buffer could not be opened has none.
bool BufferUsable() {
    // Both tests are needed: the pointer may be null, and a database object may exist without
    // being open. The user is told here, so callers only have to leave.
    if (BufferDatabase && BufferDatabase->IsOpen())
        return true;
    ui::MsgBox(T("Le tampon de copie n'est pas disponible."), ui::vbCritical, QString());
    return false;
}

// A write of the buffer that failed: its transaction has left it as it was.
void TellBufferFailure(const std::exception& e) {
    qCWarning(lcQuotewin) << "build-up: the copy buffer was not written:" << e.what();
    // Only a basic::Error carries a number and a description to show. For another exception the
    // user reads the first sentence alone, and its text goes to the log.
    const auto* error = dynamic_cast<const basic::Error*>(&e);
    ui::MsgBox(T("Le tampon de copie n'a pas pu être écrit : il est resté tel qu'il était.") +
                   (error ? ForMainOnly::ErrorLines(error->Number(), error->Description()) : QString()),
               ui::vbCritical, QString());
}

// The fields a fill down writes, by class: text and source base fill as they are, numbers make the
// sheet's figures stale.
enum class FillClass { None, Text, Source, Number };

// Decides both whether a field can be filled and what follows: None makes FillDown beep and leave,
// while Number alone makes it ask for a recalculation.
FillClass FillClassOf(int field) {
    switch (field) {
    case Description:
    case Unit:
    case Supplier:
    case Reference:
    case Familly:
    case UserDefinedField:
    case FreeUSERTextField:
        return FillClass::Text;
    case DatabaseSource:
        return FillClass::Source;
    case Quantity:
    case PricePerUnit:
    case LocalDouble:
    case SupplyKind:
    case PriceOff:
    case CoeffOnPrice:
    case TimePerUnit:
    case TimeKind:
    case CoeffOnTime:
    case FreeDouble2:
        return FillClass::Number;
    default:
        // The free numbers are taken as one range of field numbers, so a field added between
        // FirstFreeNumber and LastField counts as a number without a case of its own.
        return field >= FirstFreeNumber && field <= LastField ? FillClass::Number : FillClass::None;
    }
}

QString LimitReached() {
    return T("Vous avez atteint la limite des lignes") + QLatin1Char('\r') + T("pour une minute, soit 9999.") +
           QLatin1Char('\r') + T("Il est impossible d'insérer de nouvelles") + QLatin1Char('\r') + T("données.");
}

// A sheet row that shows a line: its task's key and a line number from 1 on.
bool IsLineRow(const sheet::Workbook& book, int row) {
    const std::optional<double> line = book.TryNumberSRC(1, row, PosteBuildUp::LineColumn);
    return IsKey(book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn)) && line && *line >= 1;
}

} // namespace

// --- The menu and its frame

void PosteBuildUpCommands::MMnuEditItem_Click(int index) {
    // A tool clicked again journals the line of its click before, shared.
    static int journalledIndex = 0;
    static QString journalled;
    // The empty test covers the first call, when journalledIndex is still 0 and an index of 0
    // would otherwise look already journalled.
    if (journalled.isEmpty() || journalledIndex != index) {
        journalled = QStringLiteral("MMnuEditItem_Click(") + QString::number(index) + QLatin1Char(')');
        journalledIndex = index;
    }
    state_.Journal(journalled);
    // Each item: whether it marks the quotation changed once its line is found, and its work.
    struct Item {
        // Several menu numbers can lead to the same work, as 3 and 24 both cut.
        std::array<int, 3> numbers;
        // True when the record cursor must stand on the sheet cursor's line before the work runs.
        // The search does without it.
        bool positioned;
        bool marksChanged;
        void (PosteBuildUpCommands::*run)();
    };
    static constexpr Item kItems[] = {
        {{3, 24, 0}, true, true, &PosteBuildUpCommands::CutLines},
        {{4, 22, 0}, true, false, &PosteBuildUpCommands::CopyLines},
        {{5, 23, 0}, true, true, &PosteBuildUpCommands::PasteLines},
        {{8, 0, 0}, true, true, &PosteBuildUpCommands::DeleteSelected},
        {{9, 0, 0}, true, true, &PosteBuildUpCommands::FillDown},
        {{11, 0, 0}, true, false, &PosteBuildUpCommands::GlossaryItem},
        {{19, 0, 0}, false, false, &PosteBuildUpCommands::SearchLines},
    };
    // The lambda captures by reference, which holds because RunEditItem calls it before returning
    // and does not keep it.
    RunEditItem([&] {
        // 7 inserts before the cursor's line and 70 after it. They stay out of the table because
        // their work takes an argument.
        if (index == 7 || index == 70) {
            if (PositionOnCursorLine(true))
                InsertLines(index == 70);
            return;
        }
        // 13 and 14 are passed on without placing the record cursor or marking the quotation
        // changed here.
        if (index == 13 || index == 14) {
            GroupLinesForPrint(index == 13);
            return;
        }
        for (const Item& item : kItems)
            if (std::find(item.numbers.begin(), item.numbers.end(), index) != item.numbers.end()) {
                // When the line cannot be found the work is skipped, not run on whatever record is
                // current. An index that matches no entry does nothing.
                if (!item.positioned || PositionOnCursorLine(item.marksChanged))
                    (this->*item.run)();
                return;
            }
    });
}

// The open edit is ended before the cursor is tested, and nothing runs on line zero. RunInFrame
// ends the edit again because it can also be called without this test.
void PosteBuildUpCommands::RunEditItem(const std::function<void()>& item) {
    EndCellEdit(window_);
    if (buildUp_.Cursor().OnLineZero())
        return;
    RunInFrame(item);
}

// Runs the work with the windows locked and the grid disabled. Both are undone on leaving the
// block, even when the work throws; the focus comes last because Qt gives none to a disabled
// widget.
void PosteBuildUpCommands::RunInFrame(const std::function<void()>& work) {
    QWidget* grid = window_.F1Book1(2);
    EndCellEdit(window_);
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        if (grid)
            grid->setEnabled(false);
        // Declared after the lock and so destroyed before it: the grid is enabled again while the
        // other windows are still locked.
        const auto enabled = qScopeGuard([grid] {
            if (grid)
                grid->setEnabled(true);
        });
        work();
    }
    window_.GiveFocusTOActiveControl();
}

// Puts the record cursor on the sheet cursor's line for the item about to run. False means there
// is no such line: the selection is only adjusted, and the quotation is not marked.
bool PosteBuildUpCommands::PositionOnCursorLine(bool marksChanged) {
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        buildUp_.Cursor().AdjustMinuteSelection();
        return false;
    }
    // The marks are set before the work starts, so a command that is then refused or cancelled
    // still leaves the quotation marked as changed.
    if (marksChanged) {
        window_.SetNeedToSave();
        window_.SetNeedEnvirRefresh(true);
    }
    return true;
}

// Notes the cursor and the rows of the first selected range, for the reload after a command.
// Without a selection firstRow and lastRow keep the values Place starts with.
PosteBuildUpCommands::Place PosteBuildUpCommands::NotePlace() const {
    const sheet::Workbook& book = *state_.BuildUpBook;
    Place place;
    place.row = book.Row();
    place.column = book.Col();
    if (!book.Selections().Selection().empty()) {
        place.firstRow = book.Selections().Selection().front().row1;
        place.lastRow = book.Selections().Selection().front().row2;
    }
    return place;
}

void PosteBuildUpCommands::ReloadAt(const Place& place) {
    LogFailureOf("build-up: the sheet laid again", [&] {
        ForMainOnly::ReloadMinuteGrid(window_, place.row, place.column, false, 0, 0, QString());
    });
}

// Moves the cursor to the first row of a selection of several rows, in the same column. With rows
// 12 to 15 selected and the cursor on 15, both the active cell and place.row become 12, a row that
// still makes sense once the lines below it have gone.
void PosteBuildUpCommands::CursorToTop(Place& place) {
    sheet::Workbook& book = buildUp_.Book();
    if (book.Selections().Selection().empty())
        return;
    const sheet::Range range = book.Selections().Selection().front();
    if (range.row1 == range.row2)
        return;
    book.SetActiveCell(range.row1, book.Col());
    place.row = range.row1;
}

// The common end of the commands. It can be called on an early return too, since it touches no
// line and tests for a missing timer.
void PosteBuildUpCommands::Finish() {
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    window_.GiveFocusTOActiveControl();
    buildUp_.Book().SetRepaint(true);
}

int32_t PosteBuildUpCommands::AskLineCount(const QString& caption) {
    // The dialog's answer is read from this global, so it is cleared first: a dialog closed
    // without an answer then gives 0, not the count of the time before.
    InsertDeleteLineCount = 0;
    InsertDeleteLine dialog(&window_);
    dialog.setWindowTitle(caption);
    dialog.adjustSize();
    const QRect over = window_.frameGeometry();
    dialog.move(Wendrix::GetCenteredLeft(over.left(), over.width(), dialog.width()),
                Wendrix::GetCenteredTop(over.top(), over.height(), dialog.height()));
    ui::ShowModal(dialog);
    // A negative count becomes 0, which the callers take as nothing to do.
    return std::max<int32_t>(0, InsertDeleteLineCount);
}

// The argument opens the message and is completed by the words saying that the lines are
// unchanged, so it has no final stop. Where a transaction is used it is declared inside the try
// block, and has therefore ended before the handler calls this.
void PosteBuildUpCommands::TellNotDone(const QString& what, const std::exception& e) {
    qCWarning(lcQuotewin) << "build-up:" << what << "failed:" << e.what();
    const auto* error = dynamic_cast<const basic::Error*>(&e);
    ui::MsgBox(what + T(" : la minute est restée telle qu'elle était.") +
                   (error ? ForMainOnly::ErrorLines(error->Number(), error->Description()) : QString()),
               ui::vbCritical, QString());
}

// --- Block A

bool PosteBuildUpCommands::CopyLinesToBuffer(const QString& key, bool cut, int glossaryEntry) {
    // The selection is read again here, so the caller need not have done it. The cut flag only
    // chooses the wording of the message: no line leaves the quotation in this method.
    buildUp_.Cursor().AdjustMinuteSelection();
    if (buildUp_.SelectedFirstLine < 1 || buildUp_.SelectedLastLine < 1) {
        ui::MsgBox(cut ? T("Vous devez sélectionner des lignes pour pouvoir les couper !")
                       : T("Vous devez sélectionner des lignes pour pouvoir les copier !"),
                   ui::vbExclamation, QString());
        return false;
    }
    if (!BufferUsable())
        return false;
    ui::BusyCursor hourglass;
    // The ends are put in order, so a selection held as 12 to 8 is copied as 8 to 12.
    const int32_t first = std::min(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    const int32_t last = std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    try {
        BuildUpLineBuffer(*BufferDatabase)
            .Write(key, window_.OwnSlot()->QuotationFilePaths, state_.TaskCurrentlyOpen, first, last,
                   buildUp_.MinuteInErrorCalc, glossaryEntry);
    } catch (const std::exception& e) {
        // The failure is told here, and false tells the caller only that nothing new is in the
        // buffer.
        TellBufferFailure(e);
        return false;
    }
    return true;
}

// --- Block B

std::optional<PosteBuildUpCommands::Span> PosteBuildUpCommands::FindLinesToDeleteOrInsert(int item) {
    sheet::Workbook& book = buildUp_.Book();
    // Gives the first line and the count a command works on, from the selected lines or else from
    // the cursor's row, and leaves the record cursor on that line. An empty result means the task
    // has no line there or after.
    buildUp_.Cursor().AdjustMinuteSelection();
    Span span;
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
        span.count = buildUp_.SelectedLastLine - buildUp_.SelectedFirstLine + 1;
        span.first = buildUp_.SelectedFirstLine;
    } else {
        // Only the menu items that insert or delete ask for a count when no whole line is
        // selected. A cancelled question still returns a span, with a count of 0, on which the
        // callers change nothing.
        if (item == 7 || item == 8 || item == 70) {
            buildUp_.SelectedFirstLine = buildUp_.SelectedLastLine = 0;
            span.count = AskLineCount(item == 8 ? T("Détruire lignes") : T("Insérer lignes"));
        }
        span.first = int32_t(book.NumberSRC(1, book.Row(), PosteBuildUp::LineColumn));
    }
    const QString task = state_.TaskCurrentlyOpen;
    // The seek takes the first record at or after the line in task and line order. Past the task's
    // last line that record can belong to the next task, hence the test of its key as well as
    // NoMatch.
    buildUp_.MRecordset->Seek(QStringLiteral(">="), task, span.first);
    if (buildUp_.MRecordset->NoMatch() || TextOf(buildUp_.MRecordset->Fields(TaskIndex)) != task) {
        buildUp_.SeekMinuteToTaskEnd();
        return std::nullopt;
    }
    return span;
}

void PosteBuildUpCommands::DeleteLines(Span span) {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    const QString task = state_.TaskCurrentlyOpen;
    // Deletes the span, closes the gap in the numbers, lowers the totals held in memory and places
    // the record cursor. It opens no transaction itself: its three callers hold one, since a
    // failure between the statements would leave the task half renumbered.
    buildUp_.GetLastLineOfTask();
    const int32_t S = span.first;
    const int32_t c = std::min(span.count, buildUp_.LastLineOfTask - S + 1);
    if (c <= 0)
        return;
    ui::BusyCursor hourglass;
    // What the deleted lines added to the task's totals; a total missing on a line counts as 0.
    double supply = 0, hours = 0, labour = 0;
    // The sums must be read before the DELETE, as the rows are gone afterwards. TOTAL gives 0
    // where SUM would give NULL when no row has a value.
    d->ReadRows(L("SELECT TOTAL(TotalSupply), TOTAL(TotalTime), TOTAL(TotalAmountForTime) FROM Minute "
                  "WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?"),
                {task, S, S + c}, [&](const db::RowView& row) {
                    supply = row.Number(0);
                    hours = row.Number(1);
                    labour = row.Number(2);
                });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    d->Execute(L("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?"), {task, S, S + c});
    // The later lines close the gap through numbers above any line's: a unique index met half-way
    // never sees two lines on one number.
    d->Execute(L("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? AND LineNumber >= ? AND "
                 "LineNumber < ?"),
               {kShiftOffset, task, S + c, kShiftOffset});
    d->Execute(L("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= ?"),
               {kShiftOffset + c, task, kShiftOffset});
    // A task keeps a line 1 to type into: the empty one when every line went.
    bool lineOne = false;
    d->ReadRows(L("SELECT 1 FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {task},
                [&](const db::RowView&) { lineOne = true; });
    if (!lineOne)
        buildUp_.InsertEmptyLine(task, 1);
    // The deleted amounts are taken off the totals instead of adding up the whole task again.
    // PRtotal holds the supply and labour amounts, not the hours. These members are outside the
    // database transaction, so a rollback does not restore them.
    buildUp_.PxTotalFo -= supply;
    buildUp_.NbHrsTotal -= hours;
    buildUp_.PxTotalMo -= labour;
    buildUp_.PRtotal -= supply + labour;
    buildUp_.GetLastLineOfTask();
    // The cursor goes to the line that took the place of the first deleted one, or to the new last
    // line when the end was deleted: with 8 to 10 of 10 gone, that is 7.
    const int32_t at = std::min(S, buildUp_.LastLineOfTask);
    buildUp_.MRecordset->Seek(QStringLiteral(">="), task, at);
    if (buildUp_.MRecordset->NoMatch() || TextOf(buildUp_.MRecordset->Fields(TaskIndex)) != task)
        buildUp_.SeekMinuteToTaskEnd();
    else if (at == 1)
        buildUp_.MinuteStartBookmark = buildUp_.MRecordset->Bookmark();
}

// --- Block C

std::optional<int32_t> PosteBuildUpCommands::LinesToPaste(const QString& key, int glossaryEntry) {
    // Makes every check a paste needs before a line is touched, and returns the number of lines
    // waiting, at least 1. Each refusal has already been told to the user.
    buildUp_.GetLastLineOfTask();
    // A task already at the last line number takes no paste, even when selected lines would be
    // replaced.
    if (buildUp_.LastLineOfTask >= PosteBuildUp::LastLineNumber) {
        ui::MsgBox(LimitReached(), ui::vbExclamation, QString());
        return std::nullopt;
    }
    if (!BufferUsable())
        return std::nullopt;
    int32_t n = 0;
    try {
        BuildUpLineBuffer buffer(*BufferDatabase);
        // Rows a failed command left under the task's own key are no lines of any buffer.
        buffer.RemoveRowsOf(state_.TaskCurrentlyOpen);
        n = buffer.Count(key);
    } catch (const std::exception& e) {
        TellBufferFailure(e);
        return std::nullopt;
    }
    if (n < 1) {
        // An entry above 0 names a glossary memory, written with two digits: entry 7 is shown as
        // 07. With 0 the message speaks of the copy buffer.
        ui::MsgBox(glossaryEntry > 0 ? T("La mémoire N° ") + QStringLiteral("%1").arg(glossaryEntry, 2, 10, QLatin1Char('0')) +
                                           T(" du glossaire ne contient aucune ligne !")
                                     : T("Le tampon de copie ne contient aucune ligne !"),
                   ui::vbExclamation, QString());
        return std::nullopt;
    }
    return n;
}

int32_t PosteBuildUpCommands::PasteBufferBefore(const QString& key, int32_t n) {
    ui::BusyCursor hourglass;
    const BuildUpLineBuffer buffer(*BufferDatabase);
    // The lines are read before anything moves: a buffer that cannot be read changes nothing.
    BuildUpLineBuffer::Lines lines = buffer.Read(key, n, *state_.MinuteObjectDatabase);
    // Read before room is made, as the lines from here on are then renumbered. The record cursor
    // must already stand on the line to paste before, and the number read becomes that of the
    // first pasted line.
    const int32_t at = buildUp_.MRecordset->Fields(LineNumber).asInt();
    // Set before the insertion, so the caller recalculates even when a later step throws.
    buildUp_.MinuteInErrorCalc = true;
    // The count is limited to the last line number before it is narrowed, so it fits in 16 bits.
    // The result is how many lines found room, which can be fewer than asked.
    const int16_t k = buildUp_.InsertLinesJustRecall(int16_t(std::min<int32_t>(n, PosteBuildUp::LastLineNumber)));
    if (k < n)
        ui::MsgBox(T("Vous atteignez la limite des lignes pour une minute, soit 9999.") + QLatin1Char('\r') +
                       T("Seules les ") + QString::number(k) + T(" lignes pourront être insérées."),
                   ui::vbExclamation, QString());
    while (!lines.numbers.empty() && lines.numbers.back() > k)
        lines.numbers.pop_back();
    BuildUpLineBuffer::Paste(*state_.MinuteObjectDatabase, state_.TaskCurrentlyOpen, at, lines);
    buildUp_.GetLastLineOfTask();
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    return at;
}

// --- The items

void PosteBuildUpCommands::CutLines() {
    // The lines are staged, deleted from the task, then stored as the new buffer. Staging comes
    // before the transaction on the quotation, so a failure there leaves the task untouched.
    Place place = NotePlace();
    CursorToTop(place);
    const auto relay = [&] {
        // The recalculation lays the sheet again at the cursor.
        buildUp_.Cursor().CollapseMinuteSelection();
        buildUp_.MinuteRecalcTask();
        Finish();
    };
    buildUp_.Cursor().AdjustMinuteSelection();
    // Tested here as well as in the search for the lines, because without a selection that search
    // would fall back on the cursor's row.
    if (buildUp_.SelectedFirstLine < 1 || buildUp_.SelectedLastLine < 1) {
        ui::MsgBox(T("Vous devez sélectionner des lignes pour pouvoir les couper !"), ui::vbExclamation, QString());
        relay();
        return;
    }
    if (!BufferUsable()) {
        Finish();
        return;
    }
    const QString task = state_.TaskCurrentlyOpen;
    const int32_t first = std::min(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    const int32_t last = std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    BuildUpLineBuffer buffer(*BufferDatabase);
    try {
        ui::BusyCursor hourglass;
        // The rows wait under the task's own key, apart from CopyKey, so the earlier buffer stays
        // in place until Store runs.
        buffer.Stage(window_.OwnSlot()->QuotationFilePaths, task, first, last);
    } catch (const std::exception& e) {
        TellBufferFailure(e);
        Finish();
        return;
    }
    ui::DoEvents();
    // The lines leave the quotation and become the buffer together, or neither happens.
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        const std::optional<Span> span = FindLinesToDeleteOrInsert(3);
        if (span)
            DeleteLines(*span);
        // Stored after the deletion but before the commit: if the buffer refuses, the exception
        // also takes the deletion back.
        buffer.Store(task, BuildUpLineBuffer::CopyKey, buildUp_.MinuteInErrorCalc);
        transaction.Commit();
    } catch (const std::exception& e) {
        LogFailureOf("build-up: the staged lines dropped", [&] { buffer.Unstage(task); });
        TellNotDone(T("Les lignes sélectionnées n'ont pas pu être coupées"), e);
        // DeleteLines may already have lowered the totals in memory, which the transaction does
        // not restore, so the task is marked to be calculated again.
        buildUp_.MinuteInErrorCalc = true;
    }
    relay();
}

void PosteBuildUpCommands::CopyLines() {
    buildUp_.Cursor().AdjustMinuteSelection();
    // The result is not needed: a refusal or a failure has been told, and a copy changes nothing
    // in the task that would call for a reload.
    CopyLinesToBuffer(BuildUpLineBuffer::CopyKey, false, 0);
    window_.GiveFocusTOActiveControl();
    buildUp_.Book().SetRepaint(true);
}

void PosteBuildUpCommands::PasteLines() {
    Place place = NotePlace();
    buildUp_.Cursor().AdjustMinuteSelection();
    CursorToTop(place);
    ui::BusyCursor hourglass;
    // Adjusted a second time because CursorToTop may have moved the active cell since the first.
    buildUp_.Cursor().AdjustMinuteSelection();
    // The buffer and the limit first: a refused paste changes nothing, the selected lines stay.
    const std::optional<int32_t> n = LinesToPaste(BuildUpLineBuffer::CopyKey, 0);
    if (!n) {
        Finish();
        return;
    }
    const QString task = state_.TaskCurrentlyOpen;
    int32_t at = 0;
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
            // The selected lines are replaced. When they reach the task's last line an empty line
            // after them keeps a line to paste before: it stays after the pasted ones.
            if (std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine) >= buildUp_.LastLineOfTask &&
                buildUp_.LastLineOfTask < PosteBuildUp::LastLineNumber) {
                buildUp_.InsertEmptyLine(task, buildUp_.LastLineOfTask + 1);
                buildUp_.MinuteInErrorCalc = true;
                ++buildUp_.LastLineOfTask;
            }
            // Item 5 asks no question, and the selection gives the span. DeleteLines leaves the
            // record cursor where PasteBufferBefore reads its place.
            if (const std::optional<Span> span = FindLinesToDeleteOrInsert(5))
                DeleteLines(*span);
        }
        at = PasteBufferBefore(BuildUpLineBuffer::CopyKey, *n);
        transaction.Commit();
    } catch (const PosteBuildUp::LinesNotMoved&) {
        // The user was told; what the command changed before went back with its transaction.
    } catch (const std::exception& e) {
        TellNotDone(T("Les lignes n'ont pas pu être collées"), e);
    }
    LogFailureOf("build-up: the line cursor after the paste", [&] {
        buildUp_.MRecordset->Seek(QStringLiteral(">="), task, std::max(at, 1));
        if (buildUp_.MRecordset->NoMatch() || TextOf(buildUp_.MRecordset->Fields(TaskIndex)) != task)
            buildUp_.SeekMinuteToTaskEnd();
    });
    buildUp_.Cursor().CollapseMinuteSelection();
    // Only one of the two is needed, since the recalculation lays the sheet again itself.
    if (buildUp_.MinuteInErrorCalc)
        buildUp_.MinuteRecalcTask();
    else
        ReloadAt(place);
    Finish();
}

void PosteBuildUpCommands::InsertLines(bool after) {
    // Inserts by one of three routes: one line appended after the last, as many lines as rows
    // shown when kinds are in columns, or the span selected or asked for. All but the refusals
    // then meet below to place the record cursor, work out the folds and lay the sheet again.
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* control = ControlOf(window_);
    const QString task = state_.TaskCurrentlyOpen;
    const bool kindsInColumns = state_.ThereAreRowInColsShown;
    // After a carrier row of the lines in columns, the new line comes after its folded rows.
    if (after && kindsInColumns && !WholeRows(book) &&
        book.TextSRC(1, book.Row(), buildUp_.TheMarkerCol) == QLatin1String("C")) {
        // The folded rows marked H under a carrier marked C belong with it. With C on row 10 and H
        // on 11 and 12, the cursor moves to 12 and the new line comes below them, not inside the
        // run.
        int row = book.Row();
        while (row + 1 < book.LastUsedRow() && book.TextSRC(1, row + 1, buildUp_.TheMarkerCol) == QLatin1String("H"))
            ++row;
        book.SetActiveCell(row, book.Col());
    }
    // Noted after the move past the folded rows, so the reload starts from the row really used.
    Place place = NotePlace();
    buildUp_.Cursor().AdjustMinuteSelection();
    const bool whole = buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0;
    int32_t S = 0;
    bool done = false;
    try {
        // Inserting after a line is turned into inserting before the next one, which needs a
        // following line. Without one, the new line is appended.
        if (after && !whole) {
            const int below = book.Row() + 1;
            if (IsLineRow(book, below)) {
                // The new line goes before the line that follows: its whole row selected.
                if (control)
                    control->Display().SetSelectionDisplay(0);
                // Selecting the whole row makes the steps below find a selected line, so one line
                // is inserted without asking for a count.
                book.Selections().SetSelection(below, 1, below, kLastSheetColumn);
                book.SetActiveCell(below, place.column);
                buildUp_.Cursor().AdjustMinuteSelection();
                buildUp_.MRecordset->Seek(QStringLiteral("="), task,
                                          int32_t(book.NumberSRC(1, below, PosteBuildUp::LineColumn)));
                ui::DoEvents();
            } else {
                // The last line: one more is appended after it, within the limit of 9,999 lines.
                const int32_t line = int32_t(book.NumberSRC(1, book.Row(), PosteBuildUp::LineColumn)) + 1;
                if (line > PosteBuildUp::LastLineNumber) {
                    ui::MsgBox(LimitReached(), ui::vbExclamation, QString());
                    Finish();
                    return;
                }
                buildUp_.InsertEmptyLine(book.TextSRC(1, book.Row(), PosteBuildUp::TaskKeyColumn), line);
                buildUp_.GetLastLineOfTask();
                S = line;
                // The line is already in, so both insertion routes below are skipped.
                done = true;
            }
            place.row = below;
        }
        if (!done && kindsInColumns) {
            // Rows as shown: a line spread over kind columns counts once.
            int c = 0;
            // Hidden rows are left out: if rows 10 to 14 are selected and 11 and 12 are folded, 3
            // lines are inserted. Nothing selected gives 0 and inserts nothing.
            if (!book.Selections().Selection().empty())
                for (int r = book.Selections().Selection().front().row1;
                     r <= book.Selections().Selection().front().row2; ++r)
                    c += book.Layout().IsRowVisible(r) ? 1 : 0;
            // Read before the insertion, while the record cursor is still on the line the new ones
            // go before.
            S = buildUp_.MRecordset->Fields(LineNumber).asInt();
            if (c > 0)
                buildUp_.InsertEmptyMinuteLines(int16_t(std::min(c, PosteBuildUp::LastLineNumber)));
        } else if (!done) {
            // Both numbers are treated alike by the search: the selected lines give the count,
            // else it is asked for.
            const std::optional<Span> span = FindLinesToDeleteOrInsert(after ? 70 : 7);
            if (!span) {
                Finish();
                return;
            }
            S = span->first;
            if (span->count > 0)
                buildUp_.InsertEmptyMinuteLines(int16_t(std::min(span->count, PosteBuildUp::LastLineNumber)));
        }
    } catch (const PosteBuildUp::LinesNotMoved&) {
        // The user was told and the lines are as they were.
    } catch (const std::exception& e) {
        TellNotDone(T("Les lignes n'ont pas pu être insérées"), e);
    }
    LogFailureOf("build-up: the line cursor after the insertion", [&] {
        buildUp_.MRecordset->Seek(QStringLiteral(">="), task, S);
        if (buildUp_.MRecordset->NoMatch() || TextOf(buildUp_.MRecordset->Fields(TaskIndex)) != task)
            buildUp_.SeekMinuteToTaskEnd();
    });
    if (after)
        buildUp_.Cursor().CollapseMinuteSelection();
    // The folds must be worked out before the reload that shows them. This call also gives up
    // empty folded lines of the task, but a line with neither a supply nor a labour kind never
    // folds, so blank new lines are kept.
    LogFailureOf("build-up: the lines in columns", [&] { buildUp_.DefineIfRowsShouldBeShown(true); });
    LogFailureOf("build-up: the sheet laid again", [&] {
        ForMainOnly::ReloadMinuteGrid(window_, place.row, place.column, whole, place.firstRow, place.lastRow,
                                      QString());
    });
    if (control)
        control->Display().SetSelectionDisplay(1);
    window_.GiveFocusTOActiveControl();
    book.SetRepaint(true);
}

void PosteBuildUpCommands::DeleteSelected() {
    Place place = NotePlace();
    buildUp_.Cursor().AdjustMinuteSelection();
    CursorToTop(place);
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        // Without a selection the user is asked how many lines to delete from the cursor's row on.
        // An answer of 0 commits an unchanged task.
        if (const std::optional<Span> span = FindLinesToDeleteOrInsert(8))
            DeleteLines(*span);
        transaction.Commit();
    } catch (const std::exception& e) {
        TellNotDone(T("Les lignes sélectionnées n'ont pas pu être détruites"), e);
        // DeleteLines may have read the last line after its deletion. Once that is rolled back the
        // number no longer fits, so it is read again.
        buildUp_.GetLastLineOfTask();
    }
    if (!buildUp_.RecalcSuspended)
        buildUp_.Cursor().CollapseMinuteSelection();
    buildUp_.MinuteRecalcTask();
    Finish();
}

void PosteBuildUpCommands::FillDown() {
    sheet::Workbook& book = buildUp_.Book();
    const Place place = NotePlace();
    buildUp_.Cursor().AdjustMinuteSelection();
    // The fill starts from the cursor's line alone, and the count comes from the dialog, so a
    // selection of whole lines is given up.
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0)
        buildUp_.Cursor().CollapseMinuteSelection();
    // The field comes from the sheet's column through the stored column table, and the same number
    // then selects both the value and the database column.
    const int field = buildUp_.GetTheStoredColInt(book.Col());
    const FillClass kind = FillClassOf(field);
    if (kind == FillClass::None) {
        ui::Beep();
        return;
    }
    if (buildUp_.TheRowsAreShownGrouped) {
        if (ui::MsgBox(T("Vous devez déployez les groupes pour employer cette fonction.") + QStringLiteral("\r\r") +
                           T("Souhaitez vous déployer les groupes maintenant ?"),
                       ui::vbQuestion | ui::vbYesNo, T("Recopie vers le bas impossible")) == ui::vbYes) {
            // Cleared before the call, which sets the tool's state from this flag. The fill itself
            // is not done: the user gives the command again once the groups are open.
            buildUp_.TheRowsAreShownGrouped = false;
            ShowTheRowsGrouped();
            Finish();
            return;
        }
    } else if (const int32_t c = AskLineCount(T("Recopier vers le bas")); c > 0) {
        const QString task = state_.TaskCurrentlyOpen;
        try {
            const QVariant value = buildUp_.MRecordset->Fields(field).Value();
            const int32_t from = buildUp_.MRecordset->Fields(LineNumber).asInt();
            // The next c lines of the task, as the records follow each other: one statement.
            state_.MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET \"%1\" = ? WHERE TaskIndex = ? AND LineNumber IN (SELECT LineNumber "
                               "FROM Minute WHERE TaskIndex = ? AND LineNumber > ? AND LineNumber < ? ORDER BY "
                               "LineNumber LIMIT ?)")
                    .arg(buildUp_.MRecordset->Fields(field).Name()),
                {value, task, task, from, EndOfTask, c});
            // A text or a source enters no calculation, so the sheet is only laid again for those.
            if (kind == FillClass::Number)
                buildUp_.MinuteInErrorCalc = true;
        } catch (const std::exception& e) {
            TellNotDone(T("La recopie vers le bas n'a pas pu être faite"), e);
        }
    }
    EndCellEdit(window_);
    ui::DoEvents();
    if (buildUp_.MinuteInErrorCalc)
        buildUp_.MinuteRecalcTask();
    else
        ReloadAt(place);
    Finish();
}

void PosteBuildUpCommands::SearchLines() {
    buildUp_.Cursor().AdjustMinuteSelection();
    // With whole lines selected the command only collapses the selection, and no search is opened.
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
        buildUp_.Cursor().CollapseMinuteSelection();
        ui::DoEvents();
    } else {
        // The dialog answers through this global, so an OK left by an earlier dialog must be
        // cleared before it opens.
        DialogText1.clear();
        {
            // The inner block destroys the dialog before the search starts, so it is no longer
            // there while the search works on the sheet.
            FindTextInMinute dialog(window_, &window_);
            ui::ShowModal(dialog);
        }
        if (DialogText1 == QLatin1String("OK")) {
            // The answer is used up at once, so it cannot be taken for that of a later dialog.
            DialogText1.clear();
            ui::DoEvents();
            buildUp_.AssignCloneRecordset();
            FindTextInMinutes();
        }
    }
    buildUp_.Book().SetRepaint(true);
}
