#pragma once
// What the topic files of the minutes-only report share while one build walks the bill: one
// build-up line as read, one task's block, and the walk's rows, accumulators and branch labels.
#include "platform/db/Statement.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "reportgen/engine/minutes/ReportMinutes.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sheet {
class Workbook;
}

namespace ReportMinutesLines {

// The fields of a line that hold texts: those the catalogue says, the task key and the data string.
constexpr bool IsTextField(int field) {
    return field == MinuteFields::TaskIndex || field == MinuteFields::DataTextString || MinuteFields::StoredAsText(field);
}

// A text field's place among the text fields, -1 for the others.
inline constexpr std::array<int8_t, MinuteFieldCount> kTextSlots = [] {
    std::array<int8_t, MinuteFieldCount> places{};
    int8_t next = 0;
    for (int f = 0; f < MinuteFieldCount; ++f)
        places[size_t(f)] = IsTextField(f) ? next++ : int8_t(-1);
    return places;
}();
inline constexpr size_t kTextFieldCount = size_t(*std::max_element(kTextSlots.begin(), kTextSlots.end()) + 1);

// A line of table Minute, its 96 fields by their place: Nulls read as 0 or empty. Only the text
// fields keep a text, so that the lines of a task stay small enough to be read and laid in cache.
struct MinuteLine {
    std::array<double, MinuteFieldCount> number{};
    std::array<bool, MinuteFieldCount> null{};
    std::array<QString, kTextFieldCount> texts;
    double Num(int field) const { return number[size_t(field)]; }
    const QString& Text(int field) const {
        static const QString none;
        const int slot = kTextSlots[size_t(field)];
        return slot >= 0 ? texts[size_t(slot)] : none;
    }
    // For a text field only.
    void SetText(int field, QString text) { texts[size_t(kTextSlots[size_t(field)])] = std::move(text); }
    bool IsNull(int field) const { return null[size_t(field)]; }
};

// A task's row of the task table.
struct WordProcRow {
    double quantity = 1;
    QString unit;
    bool byTotal = false;
    int32_t position = 0;
};

// What a task's block is laid from, as read from the working copy: its lines and its row of the
// task table.
struct TaskRows {
    // The bill row and the task index the rows were read for.
    int32_t billRow = 0;
    QString index;
    // The task has a build-up sheet (its line 0).
    bool headerLine = false;
    // The last line's number (the rows its block reserves) and the lines read, up to it.
    int32_t n = 0;
    std::vector<MinuteLine> lines;
    std::optional<WordProcRow> wordProc;
};

// Rows a transaction reads for a task to come, filled on the commit thread.
using RowsAhead = std::shared_ptr<std::optional<TaskRows>>;

// The one thread besides the main one that a build uses: it runs the write-back's transactions,
// one after the other in the order they were started, while the main thread lays the next
// blocks, so that the laying does not wait for the commits' syncs, nor the next transaction for
// the main thread to wake. Nothing else uses the file while a transaction runs: the main thread
// waits for every one started before it reads or writes the file itself, or shows anything.
class CommitThread {
public:
    CommitThread();
    // Lets the transactions started run to their end.
    ~CommitThread();
    CommitThread(const CommitThread&) = delete;
    CommitThread& operator=(const CommitThread&) = delete;
    // Queues `job` after those started before; its number, counted from 1. After a job failed,
    // those queued behind it, and those started until its failure is collected, never run.
    uint64_t Start(std::function<void()> job);
    // Waits until the jobs up to number `job` have ended. When one of them failed: its failure,
    // once, with its number in `failedJob`.
    std::exception_ptr Wait(uint64_t job, uint64_t& failedJob);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ReportMinutesLines

struct ReportMinutes::TaskData {
    QString index;
    int level = 0;
    int32_t billRow = 0;
    double quantity = 1;
    QString unit;
    bool byTotal = false;
    // The first line row, the rows reserved (the last line's number) and the lines read.
    int32_t s = 0;
    int32_t n = 0;
    std::vector<ReportMinutesLines::MinuteLine> lines;
    // The "@" user columns, summed in the totals rows.
    std::vector<int> userTotalColumns;
    // Kinds as columns: the open block's head row and line, its pending sums.
    int32_t headRow = 0;
    size_t headLine = 0;
    bool pending = false;
    // The values the consolidation writes back, in the order they are written: the heads' sums
    // first, then the members' zeros and the display states reset.
    struct Update {
        double line = 0;
        int field = 0;
        double value = 0;
    };
    std::vector<Update> headUpdates;
    std::vector<Update> memberUpdates;
    // The task whose rows the write-back's transaction reads before its commit (bill row 0:
    // none), and where they go.
    int32_t aheadRow = 0;
    QString aheadIndex;
    ReportMinutesLines::RowsAhead ahead;
};

struct ReportMinutes::Walk {
    Walk(sheet::Workbook& r, sheet::Workbook& t, sheet::Workbook& b) : report(r), templ(t), bill(b) {}
    sheet::Workbook& report;
    sheet::Workbook& templ;
    sheet::Workbook& bill;
    int32_t r = 4;
    // Accumulators by level 1..8 and by report column; the branch labels by level.
    std::array<std::vector<double>, 9> acc;
    std::array<QString, 9> branchLabel;
    std::array<QString, 9> branchUnit;
    std::array<double, 9> branchQuantity{};
    // The total columns of the task last written, for the branch boxes.
    std::vector<int> totalColumns;
    // The level of the last task laid whose branches are still open (0: none).
    int openLevel = 0;
    // The last used row of the bill's printable sheet, -1 until it is first needed.
    int32_t billEditionRows = -1;
    // Grouped lines: the open group's head row.
    int32_t groupHead = 0;
    // The walk stopped (a write-back failed, the sheet is full).
    bool stopped = false;
    // The report rows measured for the first display, and their height so far.
    int32_t measuredRow = 1;
    int64_t measuredTwips = 0;
    // The texts of the supply kinds [0] and labour rates [1] by number, made when first shown.
    std::array<std::array<QString, 100>, 2> kindTexts;
    // The write-back's update of each field, prepared when first needed and run for every line
    // of every task it writes.
    std::array<std::unique_ptr<db::Statement>, MinuteFieldCount> writeBack;
    // Rows of tasks to come, read by transactions that have ended, not yet laid.
    std::vector<ReportMinutesLines::TaskRows> ready;
    // The transactions started and not yet waited for, oldest first: the task of each, what its
    // failure takes back, and the rows it reads ahead (stale once the same task is written back
    // by a later transaction).
    struct Committing {
        uint64_t job = 0;
        QString index;
        int32_t s = 0;
        int32_t n = 0;
        bool shouldRepaginate = false;
        int32_t aheadRow = 0;
        QString aheadIndex;
        ReportMinutesLines::RowsAhead ahead;
        bool stale = false;
    };
    std::deque<Committing> committing;
    std::unique_ptr<ReportMinutesLines::CommitThread> commits;
};
