// Lines merged into one row of the minutes-only report: with kinds shown as columns, the members
// of a block folded into the head line's row and their free numeric fields consolidated into the
// head line of the working copy; in the grouped mode, the lines of an assembly summed into its head.
#include "reportgen/engine/minutes/ReportMinutes.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookLayout.h"
#include "platform/sheet/WorkbookRanges.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/MinuteSheetColumns.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/minutes/ReportMinutesWalk.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

using namespace MinuteFields;
using ReportMinutesLines::MinuteLine;

namespace {

// Marks for the helper column. EndTaskKindColumns reads kFolded to leave a row out of a kind's
// formulas, since that row's values already stand in the head's row.
const QString kHead = QStringLiteral("C");
const QString kFolded = QStringLiteral("H");

// The lists are filled with zeros by ResetRegisters, so kind 0 counts as listed as long as one of
// the ten places is unused. The comparison is made in doubles: a kind of 2.5 matches nothing.
bool Listed(const std::array<int16_t, 10>& list, double kind) {
    return std::any_of(list.begin(), list.end(), [&](int16_t k) { return double(k) == kind; });
}

// A coefficient of 0 or 1 counts as not filled in, so by itself it does not keep a line on a row
// of its own.
bool NotZeroOrOne(double v) {
    return v != 0 && v != 1;
}

constexpr int kTotals[] = {TotalSupply, TotalTime, TotalAmountForTime, TotalCost};

// A task's write-back failed: its transaction is rolled back, as far as it can be.
void TakeBackWriteBack() {
    try {
        // Runs inside the handler of the failure that made it necessary. A second failure is only
        // logged here, so that the first one is the one rethrown and shown to the user.
        TheWorkspace->Rollback();
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "minutes report: the write-back could not be taken back:" << e.what();
    }
}

} // namespace

// Turns the sums gathered in the head's row of the sheet into updates of the head line. It works
// from task.headRow and task.headLine, so it must run before either of them moves to another block
// or is cleared.
void ReportMinutes::WritePendingSums(Walk& walk, TaskData& task) {
    if (!task.pending)
        return;
    task.pending = false;
    MinuteLine& head = task.lines[task.headLine];
    for (int f = FirstFreeMinuteField; f < MinuteFieldCount; ++f) {
        const int c = ColumnOf(f);
        if (c < 1)
            continue;
        // The sheet cell is the running sum: it began with the head's own value and FoldKindLine
        // added each member to it. A head of 2 with a member of 3 reads 5 here, and 5 is queued
        // for the head line.
        const double cell = walk.report.NumberSRC(1, task.headRow, c);
        if (head.IsNull(f) || head.Num(f) != cell) {
            task.headUpdates.push_back({head.Num(LineNumber), f, cell});
            // The line in memory follows the queued value, so a later call for the same head
            // queues only what has changed since.
            head.number[size_t(f)] = cell;
            head.null[size_t(f)] = false;
        }
    }
}

// Sorts one line by the state in its EncodingFreeNumField: 1 opens a block, 2 folds into the open
// block's head, anything else is an ordinary line. Returns true for a line that stays a row of its
// own and false for one handled here as head or member.
bool ReportMinutes::FoldKindLine(Walk& walk, TaskData& task, size_t j) {
    sheet::Workbook& report = walk.report;
    MinuteLine& line = task.lines[j];
    const int32_t row = task.s + int32_t(j);
    const auto mark = [&](const QString& m) { report.SetTextSRC(1, row, MinuteHelperColumn, m); };
    // Clears the state in the working copy, through a queued update, and in memory, so that the
    // line is no longer taken for part of a block. A state that is already 0 queues nothing.
    const auto resetState = [&] {
        if (line.Num(EncodingFreeNumField) != 0)
            task.memberUpdates.push_back({line.Num(LineNumber), EncodingFreeNumField, 0});
        line.number[size_t(EncodingFreeNumField)] = 0;
    };
    // A line with price data whose supply kind has no column group cannot be shown in the head's
    // row, so it must keep its own. A unit price of 12 with an unlisted kind is enough; the same
    // line with price, currency and discount at 0 and a coefficient of 1 is not.
    const bool ownSupply = !Listed(KindColumnLists[0], line.Num(SupplyKind)) &&
                           (line.Num(PricePerUnit) != 0 || line.Num(LocalDouble) != 0 || line.Num(PriceOff) != 0 ||
                            NotZeroOrOne(line.Num(CoeffOnPrice)));
    const bool ownTime = !Listed(KindColumnLists[1], line.Num(TimeKind)) &&
                         (line.Num(TimePerUnit) != 0 || NotZeroOrOne(line.Num(CoeffOnTime)));
    const double state = line.Num(EncodingFreeNumField);
    // Tested before the state, so that such a line stays visible even when it is marked as a
    // member. task.headRow is left alone: members that follow still fold into the same head.
    if (ownSupply || ownTime) {
        WritePendingSums(walk, task);
        resetState();
        return true;
    }
    // The sums of the previous block are written first, because the next two lines replace the
    // head they belong to.
    if (state == 1) {
        WritePendingSums(walk, task);
        task.headRow = row;
        task.headLine = j;
        mark(kHead);
        // The head's own totals go in as plain numbers, the starting values onto which the
        // members' totals are added.
        for (int f : kTotals)
            if (const int c = ColumnOf(f); c >= 1)
                report.SetNumberSRC(1, row, c, line.Num(f));
        if (!line.IsNull(LineSellingPrice))
            if (const int c = ColumnOf(LineSellingPrice); c >= 1)
                report.SetNumberSRC(1, row, c, line.Num(LineSellingPrice));
        // Null fields are skipped, so their cells receive no 0 from here.
        if (UserNumFieldsShown)
            for (int f = FirstFreeMinuteField; f < MinuteFieldCount; ++f)
                if (const int c = ColumnOf(f); c >= 1 && !line.IsNull(f))
                    report.SetNumberSRC(1, row, c, line.Num(f));
        return false;
    }
    if (state == 2 && task.headRow > 0) {
        const int32_t head = task.headRow;
        mark(kFolded);
        // The row is hidden and not deleted: rows are computed as task.s plus the line's position,
        // and a deletion would shift every later line.
        report.Layout().SetRowHidden(row, row, true, 1);
        const int supply = int(line.Num(SupplyKind));
        // The bounds come first because the kind is used as an index. A kind without a group has
        // -1 in SupplyKindColumns, and groups start at column 4, hence the test against 3.
        if (supply >= 0 && supply < 100 && SupplyKindColumns[size_t(supply)] > 3 && Listed(KindColumnLists[0], supply)) {
            const int c = SupplyKindColumns[size_t(supply)];
            // Price, currency, discount and coefficient go to c, c + 1, c + 2 and c + 3, the same
            // order as the sources listed in EndTaskKindColumns. The two must change together.
            report.SetNumberSRC(1, head, c, line.Num(PricePerUnit));
            const double currency = line.Num(LocalDouble);
            // Only a currency from 1 to 99 has a code to look up; another value stays a number in
            // the cell.
            if (currency > 0 && currency < 100)
                report.SetTextSRC(1, head, c + 1, MinuteLayout::KindCellText(int(currency), HandOver.CurrencyCodes[size_t(currency)]));
            else
                report.SetNumberSRC(1, head, c + 1, currency);
            report.SetNumberSRC(1, head, c + 2, line.Num(PriceOff));
            if (line.Num(CoeffOnPrice) != 1)
                report.SetNumberSRC(1, head, c + 3, line.Num(CoeffOnPrice));
        }
        const int labour = int(line.Num(TimeKind));
        // The same bounds as for the supply kind, but a labour group has three columns: time per
        // unit, its unit and the coefficient. A coefficient of 1 is not written.
        if (labour >= 0 && labour < 100 && LabourKindColumns[size_t(labour)] > 3 && Listed(KindColumnLists[1], labour)) {
            const int c = LabourKindColumns[size_t(labour)];
            report.SetNumberSRC(1, head, c, line.Num(TimePerUnit));
            report.SetTextSRC(1, head, c + 1, line.Text(TimeUnit));
            if (line.Num(CoeffOnTime) != 1)
                report.SetNumberSRC(1, head, c + 2, line.Num(CoeffOnTime));
        }
        // Adds onto what the head's cell already holds: a head total of 100 with members of 20 and
        // 5 ends at 125. A field without a column is passed over.
        const auto add = [&](int f) {
            if (const int c = ColumnOf(f); c >= 1)
                report.SetNumberSRC(1, head, c, report.NumberSRC(1, head, c) + line.Num(f));
        };
        for (int f : kTotals)
            add(f);
        if (!line.IsNull(LineSellingPrice))
            add(LineSellingPrice);
        // Free numeric fields are moved, not copied. With 4 in the head and 6 in the member, the
        // head's cell becomes 10, the member is zeroed in memory and by a queued update, and the
        // head line receives its 10 through WritePendingSums. Without the zeroing the 6 would
        // count twice when the lines are read again.
        if (UserNumFieldsShown)
            for (int f = FirstFreeMinuteField; f < MinuteFieldCount; ++f)
                if (ColumnOf(f) >= 1 && !line.IsNull(f) && line.Num(f) != 0) {
                    add(f);
                    task.memberUpdates.push_back({line.Num(LineNumber), f, 0});
                    line.number[size_t(f)] = 0;
                    task.pending = true;
                }
        return false;
    }
    // Reached by ordinary lines and by members that have no open head. The latter lose their state
    // and stay ordinary rows; an ordinary line closes the block, so a member after it finds no
    // head.
    WritePendingSums(walk, task);
    if (state == 2) {
        resetState();
    } else {
        task.headRow = 0;
    }
    return true;
}

// Finishes a task once its lines are folded: the last head's sums are queued, the kind columns of
// the rows still visible get formulas, and the kind numbers become texts. That order matters,
// because the sums need headRow and the formulas need the kinds as numbers.
void ReportMinutes::EndTaskKindColumns(Walk& walk, TaskData& task) {
    sheet::Workbook& report = walk.report;
    WritePendingSums(walk, task);
    task.headRow = 0;
    if (task.n < 1)
        return;
    const int32_t first = task.s;
    const int32_t end = task.s + task.n - 1;
    const int supplyCol = ColumnOf(SupplyKind);
    const int labourCol = ColumnOf(TimeKind);
    // The formulas of every group, written and registered at once.
    std::vector<sheet::WorkbookRanges::CopiedFormula> formulas;
    for (int c = 4; c <= state_.LastColumn; ++c) {
        const int source = MinuteColumnSources[size_t(c)];
        const bool supply = source >= 1001 && source <= 1099;
        const bool labour = source >= 1101 && source <= 1199;
        // A group is handled once, at its first column, where groupSub_ is 0; its other columns
        // are reached from there.
        if ((!supply && !labour) || groupSub_[size_t(c)] != 0)
            continue;
        // Supply sources run from 1001 and labour sources from 1101, so 1003 is supply kind 3 and
        // 1105 is labour kind 5.
        const int kind = source - (supply ? 1000 : 1100);
        const int kindCol = supply ? supplyCol : labourCol;
        if (kindCol < 1)
            continue;
        const std::vector<int> sources = supply ? std::vector<int>{PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice}
                                                : std::vector<int>{TimePerUnit, TimeUnit, CoeffOnTime};
        std::vector<int32_t> rows;
        for (int32_t row = first; row <= end; ++row) {
            // A folded row keeps its kind number but has already given its values to the head, so
            // it takes no formula.
            if (report.TextSRC(1, row, MinuteHelperColumn) == kFolded)
                continue;
            if (report.NumberSRC(1, row, kindCol) != kind)
                continue;
            rows.push_back(row);
        }
        if (rows.empty())
            continue;
        // Each column of the group reads the same column of each row. Columns whose sources lie
        // side by side in the same order take one formula, written in the first and copied over
        // them all: the copy shifts its column as it shifts its row.
        for (size_t o = 0; o < sources.size();) {
            const int from = ColumnOf(sources[o]);
            size_t past = o + 1;
            // A field without a column has nothing to refer to, so its place in the group gets no
            // formula.
            if (from < 1) {
                o = past;
                continue;
            }
            // Looks for the longest run of neighbouring source columns. With sources in columns
            // 10, 11, 12 and 20, the first three share one formula and the fourth takes its own,
            // since 20 is not 13.
            while (past < sources.size() && ColumnOf(sources[past]) == from + int(past - o))
                ++past;
            sheet::WorkbookRanges::CopiedFormula& f = formulas.emplace_back();
            // A relative reference to the first row and the first column of the run. It fits the
            // first cell listed below, so that cell must stay first.
            f.text = Wendrix::GetColumnLetters(from) + QString::number(rows.front());
            f.cells.reserve(rows.size() * (past - o));
            for (const int32_t row : rows)
                for (size_t k = o; k < past; ++k)
                    f.cells.emplace_back(int(row), c + int(k));
            o = past;
        }
    }
    report.Ranges().SetFormulasCopiedToCells(1, formulas);
    // Each text is built once per walk and then reused, because the same few kinds come back in
    // row after row.
    const auto kindText = [&](int set, int k, const QString& name) -> const QString& {
        QString& text = walk.kindTexts[size_t(set)][size_t(k)];
        if (text.isEmpty())
            text = MinuteLayout::KindCellText(k, name);
        return text;
    };
    // Done last: once a kind's number has been replaced by its text, the comparison with the kind
    // above could no longer find the row.
    for (int32_t row = first; row <= end; ++row) {
        if (supplyCol >= 1)
            if (const double k = report.NumberSRC(1, row, supplyCol); k > 0 && k < 100)
                report.SetTextSRC(1, row, supplyCol, kindText(0, int(k), HandOver.SupplyKindNames[size_t(k)]));
        if (labourCol >= 1)
            if (const double k = report.NumberSRC(1, row, labourCol); k > 0 && k < 100)
                report.SetTextSRC(1, row, labourCol, kindText(1, int(k), HandOver.HourlyRateNames[size_t(k)]));
    }
}

// Hands the task's queued updates to the commit thread as one transaction and returns without
// waiting for it. With nothing to write, no job is started and beforeCommit is not called.
void ReportMinutes::WriteBack(Walk& walk, TaskData& task, std::function<void()> beforeCommit) {
    if (task.headUpdates.empty() && task.memberUpdates.empty())
        return;
    // The heads receive their sums before the members are zeroed.
    std::vector<TaskData::Update> updates = std::move(task.headUpdates);
    updates.insert(updates.end(), task.memberUpdates.begin(), task.memberUpdates.end());
    task.memberUpdates.clear();
    if (!walk.commits)
        walk.commits = std::make_unique<ReportMinutesLines::CommitThread>();
    // Rows of this task read before this transaction's writes are not laid.
    std::erase_if(walk.ready, [&](const ReportMinutesLines::TaskRows& r) { return r.index == task.index; });
    // Rows of this task that were read ahead alongside an earlier block may predate these writes.
    // Marked stale, they are dropped by SettleCommits instead of being laid.
    for (Walk::Committing& earlier : walk.committing)
        if (earlier.aheadIndex == task.index)
            earlier.stale = true;
    // The transaction syncs the file several times when it commits: the next blocks are laid
    // meanwhile, and the walk waits for it before it uses the file again (SettleCommits). One
    // transaction per task: a failure anywhere takes the task's writes back, so no value is lost
    // between the heads and the members.
    const uint64_t job = walk.commits->Start([&walk, file = state_.QuotationDatabase.get(), index = task.index,
                                              updates = std::move(updates), beforeCommit = std::move(beforeCommit)] {
        // Stands outside the try block: if the transaction cannot begin, there is nothing to roll
        // back and the error goes straight to the thread's loop.
        TheWorkspace->BeginTrans();
        try {
            for (const TaskData::Update& u : updates) {
                // One statement per field, prepared at its first use and kept in the walk for
                // later tasks. The field name is part of the SQL text because a column name cannot
                // be bound as a parameter.
                std::unique_ptr<db::Statement>& update = walk.writeBack[size_t(u.field)];
                if (!update)
                    update = std::make_unique<db::Statement>(
                        *file, QStringLiteral("UPDATE Minute SET ") +
                                   MinuteFieldCatalogue[size_t(u.field)].FieldName +
                                   QStringLiteral(" = ?1 WHERE TaskIndex = ?2 AND LineNumber = ?3"));
                update->SetNumber(1, u.value);
                update->SetText(2, index);
                update->SetNumber(3, u.line);
                update->Run();
            }
            // Called inside the transaction, so that an exception from it also takes the updates
            // back.
            beforeCommit();
            TheWorkspace->CommitTrans();
        } catch (...) {
            TakeBackWriteBack();
            throw;
        }
    });
    // Keeps what SettleCommits needs if this job fails: where the task's rows lie and the
    // repagination flag as it stood, together with the rows read ahead.
    walk.committing.push_back(Walk::Committing{job, task.index, task.s, task.n, state_.ShouldRepaginate, task.aheadRow,
                                               task.aheadIndex, task.ahead, false});
}

// Waits for the jobs up to upTo and returns true if none failed. After a failure it takes the
// report back to the end of the failed task, tells the user, stops the walk and returns false.
bool ReportMinutes::SettleCommits(Walk& walk, uint64_t upTo) {
    if (walk.committing.empty())
        return true;
    // Capped at the last job queued, because a wait for a number not yet given out would not end.
    const uint64_t last = std::min(upTo, walk.committing.back().job);
    uint64_t failedJob = 0;
    const std::exception_ptr failure = walk.commits->Wait(last, failedJob);
    if (!failure) {
        while (!walk.committing.empty() && walk.committing.front().job <= last) {
            Walk::Committing& done = walk.committing.front();
            // Rows read ahead become ready only now, after their block is committed, and only if
            // they were in fact read and no later write made them stale.
            if (done.ahead && *done.ahead && !done.stale)
                walk.ready.push_back(std::move(**done.ahead));
            walk.committing.pop_front();
        }
        return true;
    }
    // The transactions queued after the failed one never ran.
    Walk::Committing done;
    // Copied out before the queue is cleared, since the repair below needs the failed task's rows.
    for (const Walk::Committing& c : walk.committing)
        if (c.job == failedJob)
            done = c;
    walk.committing.clear();
    walk.ready.clear();
    try {
        std::rethrow_exception(failure);
    } catch (const basic::Error& e) {
        // What the walk laid after that task goes: the two cells its totals row received, and
        // every row below it.
        sheet::Workbook& report = walk.report;
        // For a task at row 10 with 5 lines, the lines fill rows 10 to 14 and the totals stand in
        // row 16. Everything from row 17 goes and the walk is set to row 18.
        const int32_t totals = done.s + done.n + 1;
        for (int f : {int(Quantity), int(Unit)})
            if (const int c = ColumnOf(f); c >= 1)
                report.Ranges().ClearCells(1, sheet::Range::Cell(totals, c), sheet::ClearKind::Contents);
        if (const int used = report.LastUsedRow(1); used > totals)
            report.Ranges().DeleteCells(1, sheet::Range::Rows(totals + 1, used), sheet::Shift::Up);
        state_.ShouldRepaginate = done.shouldRepaginate;
        ui::MsgBox(WriteBackFailedMessage(done.index, e.Description()), ui::vbCritical, QString());
        walk.r = totals + 2;
        walk.stopped = true;
        return false;
    }
}

namespace ReportMinutesLines {

// Shared by the walk's thread and the worker. Everything but the thread handle is read and written
// under the lock, and a change the other side may be waiting for is announced through the
// condition.
struct CommitThread::State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<uint64_t, std::function<void()>>> jobs;
    // The last number given, and the last job that ended (run or dropped).
    uint64_t started = 0;
    uint64_t ended = 0;
    bool quit = false;
    // A failure not yet collected, and its job.
    std::exception_ptr failure;
    uint64_t failedJob = 0;
    std::thread thread;

    void Loop() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [&] { return quit || !jobs.empty(); });
            // An empty queue after the wait means quit was set. Jobs still queued at that moment
            // are run first.
            if (jobs.empty())
                return;
            auto [number, work] = std::move(jobs.front());
            jobs.pop_front();
            // The lock is released while the job runs, so that Start and Wait are not held up by a
            // slow commit.
            hold.unlock();
            std::exception_ptr failed;
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
            }
            // Destroys the job and what it captured before its number is reported as ended, so
            // nothing of it is left when a waiter goes on.
            work = nullptr;
            hold.lock();
            ended = number;
            if (failed) {
                failure = failed;
                failedJob = number;
                // The transactions behind it must not run: the walk stops at the failed task.
                if (!jobs.empty())
                    ended = jobs.back().first;
                // If job 3 fails with 4 and 5 queued, ended goes to 5, so a wait for either of
                // them returns instead of blocking.
                jobs.clear();
            }
            changed.notify_all();
        }
    }
};

CommitThread::CommitThread() : state_(std::make_unique<State>()) {}

CommitThread::~CommitThread() {
    {
        std::unique_lock<std::mutex> hold(state_->lock);
        // Lets the queued transactions finish before the thread is told to quit. The lock must be
        // released before the join, because the loop needs it to see quit. A failure nobody
        // collected is dropped here.
        state_->changed.wait(hold, [&] { return state_->ended == state_->started; });
        state_->quit = true;
    }
    state_->changed.notify_all();
    if (state_->thread.joinable())
        state_->thread.join();
}

uint64_t CommitThread::Start(std::function<void()> job) {
    // The thread is created with the first job, so a walk that writes nothing back starts none.
    if (!state_->thread.joinable())
        state_->thread = std::thread([s = state_.get()] { s->Loop(); });
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        number = ++state_->started;
        // While a failure waits to be collected, a new job is counted as ended without being run.
        // The walk can then queue behind a failed task without writing, and a wait for the new
        // number still returns.
        if (state_->failure)
            state_->ended = number;
        else
            state_->jobs.emplace_back(number, std::move(job));
    }
    state_->changed.notify_all();
    return number;
}

std::exception_ptr CommitThread::Wait(uint64_t job, uint64_t& failedJob) {
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->changed.wait(hold, [&] { return state_->ended >= job; });
    // A failure of a later job stays in place for a later call: Wait(2) returns null even if job 3
    // has already failed.
    if (!state_->failure || state_->failedJob > job)
        return nullptr;
    failedJob = state_->failedJob;
    // Handing the failure over also clears it, which lets Start accept jobs again.
    return std::exchange(state_->failure, nullptr);
}

} // namespace ReportMinutesLines

// Reads the third character of FreeField: F opens a group, G is a member, anything else is an
// ordinary line. Members are only hidden here; their sums are taken when the next head or ordinary
// line arrives, so a group that runs to the last line needs a ConsolidateGroup call from outside.
void ReportMinutes::GroupLine(Walk& walk, TaskData& task, size_t j) {
    sheet::Workbook& report = walk.report;
    const int32_t row = task.s + int32_t(j);
    const QString flags = task.lines[j].Text(FreeField);
    const QChar code = flags.size() >= 3 ? flags.at(2) : QLatin1Char(' ');
    const auto lockRow = [&] {
        report.Formats().FormatRange(1, sheet::Range{row, 1, row, std::max(state_.LastColumn, 1)},
                           [](sheet::CellFormat& f) { f.locked = true; });
    };
    if (code == QLatin1Char('G')) {
        report.Layout().SetRowHidden(row, row, true, 1);
        report.SetTextSRC(1, row, MinuteHelperColumn, kFolded);
        lockRow();
        return;
    }
    if (code == QLatin1Char('F')) {
        report.SetTextSRC(1, row, MinuteHelperColumn, kHead);
        lockRow();
        // The previous group ends on the row above, and must be summed before groupHead is
        // replaced.
        ConsolidateGroup(walk, row - 1);
        walk.groupHead = row;
        return;
    }
    ConsolidateGroup(walk, row - 1);
    walk.groupHead = 0;
}

// Sums the rows from walk.groupHead to end, both included, into the head's row, then works out
// unit values that fit the sums. Without an open group it does nothing.
void ReportMinutes::ConsolidateGroup(Walk& walk, int32_t end) {
    const int32_t g = walk.groupHead;
    if (g < 1 || end < g)
        return;
    sheet::Workbook& report = walk.report;
    const auto col = [&](int f) { return ColumnOf(f); };
    // Zeroes the column in every row, the head included, and then writes the sum into the head, so
    // the column's total stays the same: 10, 20 and 30 become 60, 0 and 0. Returns 0 if the field
    // has no column.
    const auto moveSum = [&](int f) {
        const int c = col(f);
        if (c < 1)
            return 0.0;
        double sum = 0;
        for (int32_t row = g; row <= end; ++row) {
            sum += report.NumberSRC(1, row, c);
            report.SetNumberSRC(1, row, c, 0);
        }
        report.SetNumberSRC(1, g, c, sum);
        return sum;
    };
    const auto zero = [&](int32_t row, int f) {
        if (const int c = col(f); c >= 1)
            report.SetNumberSRC(1, row, c, 0);
    };
    const double supply = moveSum(TotalSupply);
    if (const int c = col(Unit); c >= 1 && report.TextSRC(1, g, c).trimmed().isEmpty())
        report.SetTextSRC(1, g, c, QStringLiteral("Ens."));
    double quantity = col(Quantity) >= 1 ? report.NumberSRC(1, g, col(Quantity)) : 1;
    // The unit values below divide by the quantity, so 0 becomes 1, in the sheet as well. The
    // column must exist here, since a missing one gave 1 above.
    if (quantity == 0) {
        quantity = 1;
        report.SetNumberSRC(1, g, col(Quantity), 1);
    }
    if (const int c = col(PricePerUnit); c >= 1)
        report.SetNumberSRC(1, g, c, supply / quantity);
    // The unit price is now the summed supply over the quantity, 300 over 4 giving 75. The
    // currency, kind, discount and coefficient belonged to the head's former price and would no
    // longer fit it.
    for (int f : {int(LocalDouble), int(SupplyKind), int(PriceOff), int(CoeffOnPrice)})
        zero(g, f);
    const double time = moveSum(TotalTime);
    if (const int c = col(TimePerUnit); c >= 1)
        report.SetNumberSRC(1, g, c, time / quantity);
    for (int f : {int(TimeUnit), int(TimeKind), int(CoeffOnTime)})
        zero(g, f);
    moveSum(TotalAmountForTime);
    moveSum(TotalCost);
    // Must come before FreeDouble1 receives the rounded unit price at the end, which it would
    // otherwise wipe out.
    for (int32_t row = g; row <= end; ++row)
        for (int f : {int(KSPForSupply), int(KSPForTime), int(FreeDouble1), int(FreeDouble2)})
            zero(row, f);
    const double selling = moveSum(LineSellingPrice);
    // The unit price is rounded first and the line's price is built from it, so that the two agree
    // in print: 100 over 3 at two decimals gives 33.33, and the line shows 99.99.
    const double unit = Wendrix::RoundValue(selling / quantity, RoundingDecimals(PassedSharedRoundedMinute));
    if (const int c = col(LineSellingPrice); c >= 1)
        report.SetNumberSRC(1, g, c, unit * quantity);
    if (const int c = col(FreeDouble1); c >= 1)
        report.SetNumberSRC(1, g, c, unit);
}
