// The global recalculation of selling prices, the program's headline figure: the main window's
// command on an open quotation of 2,000 tasks and 100,000 build-up lines spread over the rate
// tables, every pass included (the build-up sheets, the environment and its refresh, the
// coefficients into the tasks, the bill, the totals check), in pricing modes 0 and 1, each chosen
// as the user chooses it:
// - after a change of the labour rates typed into the environment, so that every line changes,
//   against the raw limit of that work (every line's inputs read and its nine priced fields
//   written back by rowid, raw SQLite); and on 8,000 tasks and 400,000 lines, against the
//   2,000-task run and the raw limit at that size;
// - run again with nothing changed, against a raw SQLite scan that reads the same rows and fields
//   of Minute and WordProc and sums them, and against its raw limit, the three also in turn;
// - against the spreadsheet a contractor would price in instead: the same lines written as an
//   .xlsx workbook as a spreadsheet user builds it, recalculated in full by the office suite.
// The refresh of the environment's figures alone is measured against a raw SQLite scan of the same
// lines summed per kind, currency, manufacturer, family and user field in a plain loop.
// Each run is also measured against its raw limit, the work the command cannot leave out done by
// raw SQLite (bench/support/RawReprice.h): the raw rewrite and the scan above read the rows in
// stored order and write no task record, no sheet totals and no bill.
// The quotations are built and opened before the benchmarks run.
#include "bench/support/PricedQuotation.h"
#include "bench/support/RawReprice.h"
#include "bench/support/RawRewrite.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/Recalcul.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <xlsxwriter.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;

struct Quotation {
    Poste* window = nullptr;
    QString file;
    int leaves = 0;
    // The labour rates typed into the environment so far; the prices are those of the last run
    // when nothing changed since.
    int ratePass = 0;
    bool current = false;
};
// By task count: 2,000 and 8,000.
std::map<int, Quotation> g_quotations;

bool Open(int tasks) {
    Quotation& q = g_quotations[tasks];
    const int chapters = tasks / 80;
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Global%1.DEV").arg(tasks);
    testsupport::QuotationContent content = testsupport::RealisticPricedContent({chapters, 79, tasks * 50});
    // Otherwise the environment's refresh and the bill's totals would add up no line at all.
    testsupport::CountEveryChapterOnce(content);
    for (const testsupport::QuotationTask& t : content.tasks)
        q.leaves += t.isAMinute.value_or(false) ? 1 : 0;
    testsupport::BuildQuotation(dev, content);
    q.window = g_program->OpenFile(dev);
    if (!q.window)
        return false;
    q.file = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    // Manufacturers, families and user fields listed.
    q.window->EnvirWord = int16_t(q.window->EnvirWord | 7);
    return true;
}

// The large quotation only when a benchmark of it may run: a run filtered to other cases (to
// profile one of them) does not wait for its building.
bool g_withLarge = true;

bool OpenQuotations() {
    return (!g_withLarge || Open(8000)) && Open(2000);
}

// The window of the quotation made the current one, as a click on it does.
Quotation* Activate(benchmark::State& state, int tasks) {
    const auto found = g_quotations.find(tasks);
    if (found == g_quotations.end() || !found->second.window) {
        state.SkipWithError("the quotation was not opened");
        return nullptr;
    }
    found->second.window->Form_Activate();
    return &found->second;
}


// The pricing mode chosen as the user chooses it, in the main toolbar's combo of the environment's
// view: the environment is laid out for the mode, which setting the mode alone would not do.
bool ChooseMode(Quotation& q, int mode) {
    Poste* w = q.window;
    if (w->PVMode == mode)
        return true;
    q.current = false;
    const QString view = w->TheWhereAmIStringValue;
    w->MenuStrip(QStringLiteral("E"));
    ui::TestScript::Reset();
    // The warning of the nested calculations, from mode 0 to mode 1.
    ui::TestScript::Answer(ui::vbOK);
    ui::ToolBarsControl& bars = *g_program->Main().SSToolBarsMDIZX;
    const bool chosen = bars.UserComboChoose(bars.Tools(QStringLiteral("ID_Mode")), mode);
    ui::TestScript::Reset();
    w->MenuStrip(view);
    return chosen && w->PVMode == mode;
}

// The quotation of `tasks` tasks made current and priced in `mode`; nullptr, the case failed, when
// either cannot be.
Quotation* Prepare(benchmark::State& state, int tasks, int mode) {
    Quotation* q = Activate(state, tasks);
    if (q && !ChooseMode(*q, mode)) {
        state.SkipWithError("the pricing mode could not be chosen");
        return nullptr;
    }
    return q;
}

// New labour rates typed into the environment's labour sheet, as the user changes them: the next
// global recalculation finds them and prices every line again.
void ChangeLabourRates(Quotation& q) {
    namespace map = EnvironCellMap;
    sheet::Workbook& book = q.window->Environment().Book();
    ++q.ratePass;
    for (int k = 1; k <= 10; ++k)
        book.SetNumberSRC(map::LabourSheet, map::FirstEntryRow + k, map::LabourRateCol, 30 + 2 * k + q.ratePass);
    q.current = false;
}

// The rows changed in the quotation's file, through the lines' connection and, when the tasks have
// one of their own, through the tasks' one.
int64_t RowsWritten(Quotation& q) {
    const PosteState& state = q.window->State();
    sqlite3* lines = state.MinuteObjectDatabase->Conn()->Handle();
    sqlite3* tasks = state.WPRObject ? state.WPRObject->Conn()->Handle() : lines;
    return sqlite3_total_changes64(lines) + (tasks != lines ? sqlite3_total_changes64(tasks) : 0);
}

// One global recalculation as the main window's command runs it; false when it did not run to its
// end.
bool Recalculate(benchmark::State& state) {
    state.PauseTiming();
    benchsupport::AnswerTheRecalculation();
    state.ResumeTiming();
    g_program->Main().CalculGlobal();
    state.PauseTiming();
    const bool sound = DialogNumber6 == -1 && !LongOperationRunning;
    const QStringList failures = ui::TestScript::TakeFailures();
    if (!failures.isEmpty())
        state.counters["unanswered"] = double(failures.size());
    state.ResumeTiming();
    return sound;
}

// Arguments: the pricing mode, the task count.
void BM_CalculGlobalEveryLineChanged(benchmark::State& state) {
    Quotation* opened = Prepare(state, int(state.range(1)), int(state.range(0)));
    if (!opened)
        return;
    Quotation& q = *opened;
    int64_t written = 0;
    benchsupport::SettleTheDiskOf(q.file);
    for (auto _ : state) {
        state.PauseTiming();
        ChangeLabourRates(q);
        const int64_t before = RowsWritten(q);
        state.ResumeTiming();
        if (!Recalculate(state)) {
            state.SkipWithError("the recalculation did not run to its end");
            break;
        }
        written = RowsWritten(q) - before;
        q.current = true;
    }
    state.counters["rows_written"] = double(written);
    if (written < q.leaves)
        state.SkipWithError("the lines were not all written again");
    ui::TestScript::Reset();
}

// The 2,000-task quotation made current in `mode`, its prices brought up to date when they are not
// (a case run alone), the disk settled; nullptr, the case failed, when it cannot be.
Quotation* UpToDate(benchmark::State& state, int mode) {
    Quotation* q = Prepare(state, 2000, mode);
    if (q && !q->current) {
        benchsupport::AnswerTheRecalculation();
        g_program->Main().CalculGlobal();
        ui::TestScript::TakeFailures();
        q->current = true;
    }
    if (q)
        benchsupport::SettleTheDiskOf(q->file);
    return q;
}

// The same command again with nothing changed since the run before (the one above, of the same
// mode): it finds every line up to date and writes none.
void BM_CalculGlobalNothingChanged(benchmark::State& state) {
    Quotation* opened = UpToDate(state, int(state.range(0)));
    if (!opened)
        return;
    Quotation& q = *opened;
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t before = RowsWritten(q);
        state.ResumeTiming();
        if (!Recalculate(state)) {
            state.SkipWithError("the recalculation did not run to its end");
            break;
        }
        written = RowsWritten(q) - before;
    }
    state.counters["rows_written"] = double(written);
    ui::TestScript::Reset();
}

// The refresh of the environment's figures as view E's calculation runs it, the sheets priced, one
// line written since the refresh before (as by any edit), so that the lines are read again.
void BM_EnvironmentRefresh(benchmark::State& state) {
    Quotation* opened = Prepare(state, 2000, 0);
    if (!opened)
        return;
    Quotation& q = *opened;
    benchsupport::SettleTheDiskOf(q.file);
    for (auto _ : state) {
        state.PauseTiming();
        q.window->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET Supplier = Supplier WHERE _rid = (SELECT min(_rid) FROM Minute)"));
        benchsupport::AnswerTheRecalculation();
        q.window->NeedEnvirRefresh = false;
        state.ResumeTiming();
        q.window->Environment().GetAllDataForEnvironnement(false);
    }
    ForMainOnly::EnableAllWindows(true);
    ui::TestScript::Reset();
}

// A read-only connection to the quotation's file with the program's SQL functions, the file settled
// on the disk; nullptr when it does not open.
sqlite3* OpenReadOnly(const QString& file) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(file));
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    db::detail::RegisterFunctions(db);
    benchsupport::SettleTheDisk(native);
    return db;
}

sqlite3* OpenRaw(benchmark::State& state, const QString& file) {
    sqlite3* db = OpenReadOnly(file);
    if (!db)
        state.SkipWithError("the quotation's file did not open");
    return db;
}

// The rows and fields of Minute the pricing reads and those of WordProc the bill reads, by raw
// SQLite, summed per task: its connection and statements held, run as often as asked.
class RawScanOfThePrices {
public:
    explicit RawScanOfThePrices(const QString& file) : db_(OpenReadOnly(file)) {
        if (!db_) {
            failure_ = "the quotation's file did not open";
            return;
        }
        if (sqlite3_prepare_v2(db_,
                               "SELECT TaskIndex, LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
                               "PriceOff, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime, FreeDouble2, FreeField, "
                               "TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice, FreeDouble1, "
                               "KSPForSupply, KSPForTime, Supplier, Familly, UserDefinedField FROM Minute",
                               -1, &lines_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_,
                               "SELECT WPRIndex, WPRPosOnScreen, WPRQuantity, WPRInternalQuantity, "
                               "WPRPRDataFromMinute, WPRPVFromMinute, WPRDataIsWrong, WPRForcedMode, WPRTotalPrice "
                               "FROM WordProc",
                               -1, &tasks_, nullptr) != SQLITE_OK) {
            failure_ = sqlite3_errmsg(db_);
        }
    }
    RawScanOfThePrices(const RawScanOfThePrices&) = delete;
    RawScanOfThePrices& operator=(const RawScanOfThePrices&) = delete;
    ~RawScanOfThePrices() {
        sqlite3_finalize(lines_);
        sqlite3_finalize(tasks_);
        sqlite3_close(db_);
    }
    const char* Failure() const { return failure_.empty() ? nullptr : failure_.c_str(); }

    void Run() {
        std::unordered_map<std::string, std::array<double, 6>> sums;
        while (sqlite3_step(lines_) == SQLITE_ROW) {
            const char* task = reinterpret_cast<const char*>(sqlite3_column_text(lines_, 0));
            std::array<double, 6>& sum = sums[task ? task : ""];
            double values = 0;
            for (int c = 2; c <= 11; ++c)
                values += sqlite3_column_double(lines_, c);
            sum[0] += values;
            for (int c = 13; c <= 17; ++c)
                sum[size_t(c - 12)] += sqlite3_column_double(lines_, c);
            for (int c : {12, 21, 22, 23})
                benchmark::DoNotOptimize(sqlite3_column_text(lines_, c));
            benchmark::DoNotOptimize(sqlite3_column_double(lines_, 18) + sqlite3_column_double(lines_, 19) +
                                     sqlite3_column_double(lines_, 20));
        }
        sqlite3_reset(lines_);
        double total = 0;
        while (sqlite3_step(tasks_) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(tasks_, 0));
            for (int c = 1; c <= 8; ++c)
                total += sqlite3_column_double(tasks_, c);
        }
        sqlite3_reset(tasks_);
        benchmark::DoNotOptimize(total);
        seen_ = sums.size();
    }
    // Why the last run is no scan of `leaves` leaf tasks; nullptr when it is.
    const char* Unsound(int leaves) const {
        if (const char* why = Failure())
            return why;
        return int(seen_) < leaves ? "the scan did not reach every task" : nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* lines_ = nullptr;
    sqlite3_stmt* tasks_ = nullptr;
    std::string failure_;
    size_t seen_ = 0;
};

void BM_BaselineRawScanOfThePrices(benchmark::State& state) {
    const Quotation& q = g_quotations[2000];
    RawScanOfThePrices scan(q.file);
    if (const char* why = scan.Failure()) {
        state.SkipWithError(why);
        return;
    }
    for (auto _ : state)
        scan.Run();
    if (const char* why = scan.Unsound(q.leaves))
        state.SkipWithError(why);
}

// Argument: the task count.
void BM_ReferenceRawRewriteEveryLine(benchmark::State& state) {
    const auto found = g_quotations.find(int(state.range(0)));
    if (found == g_quotations.end()) {
        state.SkipWithError("the quotation was not opened");
        return;
    }
    benchsupport::RawRewriteEveryLine(state, found->second.file, found->second.leaves);
}

// The quotation's bill and environment workbooks copied, as the window shows them in the pricing
// mode chosen: the limit writes its prices into them. A copy's formulas are known to its engine
// from its first recalculation on.
struct BookCopies {
    std::unique_ptr<sheet::Workbook> bill, environment;
    explicit BookCopies(const Quotation& q)
        : bill(q.window->Bill().Book().Clone()), environment(q.window->Environment().Book().Clone()) {
        bill->Calc().Recalc();
        environment->Calc().Recalc();
    }
};

// The raw limit of each run (bench/support/RawReprice.h): arguments, the pricing mode and whether
// every line changes (a run after new rates) or none (the run again).
// A run that writes prices shows them in copies of the quotation's bill and environment
// workbooks, laid out for the mode and taken before the timed loop, so that the window's own sheets
// keep the command's figures.
void BM_LimitRawRepriceEveryTask(benchmark::State& state) {
    const int mode = int(state.range(0));
    Quotation* q = Prepare(state, 2000, mode);
    if (!q)
        return;
    const bool writes = state.range(1) != 0;
    const std::unique_ptr<BookCopies> books = writes ? std::make_unique<BookCopies>(*q) : nullptr;
    benchsupport::RawRepriceEveryTask(state, q->file, q->leaves,
                                      {writes, mode != 0, true, books ? books->bill.get() : nullptr,
                                       books ? books->environment.get() : nullptr});
}

// The main thread's processor time, in ms.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The processor time the main thread spent in the timed work of the in-turn cases, by side.
double g_cpuMs = 0;

double MillisecondsOf(const std::function<void()>& work) {
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_cpuMs += ThreadCpuMs() - cpu;
    return wall;
}

// The command run once after new labour rates, timed by the steady clock (the case's own timer
// left as it is); false with the reason in `why` when it did not run to its end or did not write
// every line again.
bool TimedRecalculation(Quotation& q, double& ms, const char*& why) {
    ChangeLabourRates(q);
    const int64_t before = RowsWritten(q);
    benchsupport::AnswerTheRecalculation();
    ms += MillisecondsOf([] { g_program->Main().CalculGlobal(); });
    ui::TestScript::TakeFailures();
    if (DialogNumber6 != -1 || LongOperationRunning)
        why = "the recalculation did not run to its end";
    else if (RowsWritten(q) - before < q.leaves)
        why = "the lines were not all written again";
    q.current = why == nullptr;
    return why == nullptr;
}

// The end of an in-turn case: the scripted answers cleared, the case failed with `why` if any.
bool EndedSound(benchmark::State& state, const char* why) {
    ui::TestScript::Reset();
    if (why)
        state.SkipWithError(why);
    return why == nullptr;
}

// A total over the rounds of an in-turn case, per round.
double PerRound(const benchmark::State& state, double total) {
    const double rounds = double(state.iterations());
    return rounds > 0 ? total / rounds : 0;
}

// The full run after new rates against its raw limit, the two in turn (each first as often as
// second), so that both are measured over the same minutes of a shared machine: each round runs
// the command on the open quotation (the case's time) and the limit on a fresh copy of the same
// working file and of the window's workbooks (counter `limit_ms`, by the steady clock while the
// case's timer is paused); counter `ratio`, the command's time over the limit's. The copies are
// made, synced and the disk settled before either side of the round is timed, and the disk settled
// again between the two sides and after the copy is deleted, so that neither side waits behind the
// write-back of the other's copy or commit. Eight rounds: on a shared machine one round of the
// command swings by a third from the next, and four of them let one such round decide the ratio.
// Argument: the pricing mode.
void BM_CalculGlobalAgainstLimit(benchmark::State& state) {
    const int mode = int(state.range(0));
    Quotation* opened = Prepare(state, 2000, mode);
    if (!opened)
        return;
    Quotation& q = *opened;
    benchsupport::SettleTheDiskOf(q.file);
    double ours = 0, limit = 0;
    const char* why = nullptr;
    int pass = 0;
    bool limitFirst = false;
    double oursCpu = 0, limitCpu = 0;
    const auto runLimit = [&](benchsupport::RawReprice& raw) {
        const double cpu = g_cpuMs;
        if (!raw.Failure())
            limit += MillisecondsOf([&] { raw.Run(++pass); });
        limitCpu += g_cpuMs - cpu;
        if (const char* unsound = raw.Unsound(q.leaves))
            why = unsound;
        benchsupport::SettleTheDiskOf(q.file);
    };
    for (auto _ : state) {
        state.PauseTiming();
        // The limit's start, the same kind of state whichever side runs first: the workbooks and
        // the working file copied afresh, the copy on the disk.
        auto books = std::make_unique<BookCopies>(q);
        auto raw = std::make_unique<benchsupport::RawReprice>(
            q.file, benchsupport::RepriceWork{true, mode != 0, true, books->bill.get(), books->environment.get()});
        benchsupport::SettleTheDiskOf(q.file);
        if (limitFirst)
            runLimit(*raw);
        state.ResumeTiming();
        double ms = 0;
        const double cpu = g_cpuMs;
        TimedRecalculation(q, ms, why);
        state.PauseTiming();
        oursCpu += g_cpuMs - cpu;
        ours += ms;
        benchsupport::SettleTheDiskOf(q.file);
        if (!limitFirst)
            runLimit(*raw);
        // The copies let go, and the copy's deletion on the disk, before the next round.
        raw.reset();
        books.reset();
        benchsupport::SettleTheDiskOf(q.file);
        limitFirst = !limitFirst;
        state.ResumeTiming();
        if (why)
            break;
    }
    if (!EndedSound(state, why))
        return;
    state.counters["limit_ms"] = PerRound(state, limit);
    state.counters["ratio"] = limit > 0 ? ours / limit : 0;
    // The same over the main thread's processor time: what the machine's load does not move.
    state.counters["cpu_ratio"] = limitCpu > 0 ? oursCpu / limitCpu : 0;
}

// The growth of the full run from 2,000 to 8,000 tasks against the raw rewrite's own growth over
// the same files, all four in turn within each round (mode 0; the order of each round the reverse
// of the round before), each raw rewrite on a fresh copy of the working file taken just before
// and outside any timing. The case's time is the command's at 8,000 tasks; counters `growth` (the
// command's 8,000 over its 2,000), `raw_growth` (the same of the raw rewrite) and `ratio`, the
// first over the second. A round costs about four times the 2,000-task run and the copies.
void BM_GrowthAgainstRawRewrite(benchmark::State& state) {
    Quotation* small = Prepare(state, 2000, 0);
    Quotation* large = small ? Prepare(state, 8000, 0) : nullptr;
    if (!large)
        return;
    for (Quotation* q : {small, large})
        benchsupport::SettleTheDiskOf(q->file);
    double ours[2] = {0, 0}, raw[2] = {0, 0};
    const char* why = nullptr;
    int pass = 0;
    bool reverse = false;
    // Step 0, 1: the command at 2,000 and 8,000 tasks; 2, 3: the raw rewrite at each.
    const auto step = [&](benchmark::State& timed, int which) {
        Quotation& q = which % 2 == 0 ? *small : *large;
        if (which < 2) {
            q.window->Form_Activate();
            const bool timedByCase = which == 1;
            if (timedByCase)
                timed.ResumeTiming();
            TimedRecalculation(q, ours[which], why);
            if (timedByCase)
                timed.PauseTiming();
            return;
        }
        benchsupport::RawRewrite rewrite(q.file);
        if (!rewrite.Failure())
            raw[which - 2] += MillisecondsOf([&] { rewrite.Run(++pass); });
        if (const char* unsound = rewrite.Unsound(q.leaves))
            why = unsound;
    };
    const int inOrder[4] = {0, 2, 1, 3};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4 && !why; ++i)
            step(state, inOrder[reverse ? 3 - i : i]);
        reverse = !reverse;
        state.ResumeTiming();
        if (why)
            break;
    }
    if (!EndedSound(state, why))
        return;
    const double growth = ours[0] > 0 ? ours[1] / ours[0] : 0;
    const double rawGrowth = raw[0] > 0 ? raw[1] / raw[0] : 0;
    state.counters["ours_2000_ms"] = PerRound(state, ours[0]);
    state.counters["raw_2000_ms"] = PerRound(state, raw[0]);
    state.counters["raw_8000_ms"] = PerRound(state, raw[1]);
    state.counters["growth"] = growth;
    state.counters["raw_growth"] = rawGrowth;
    state.counters["ratio"] = rawGrowth > 0 ? growth / rawGrowth : 0;
}

// The run with nothing to do against the read-only scan and against its raw limit (nothing
// written), the three in turn within each round, each side first in one round of three, so that
// all three are measured over the same minutes of a shared machine: the command on the open
// quotation, its prices up to date (the case's time), the scan (counter `scan_ms`) and the limit
// (counter `limit_ms`) on held read-only connections to the same file. Counters `ratio`, the
// command's time over the scan's, and `limit_ratio`, over the limit's. Argument: the pricing mode.
void BM_NothingChangedInTurn(benchmark::State& state) {
    const int mode = int(state.range(0));
    Quotation* opened = UpToDate(state, mode);
    if (!opened)
        return;
    Quotation& q = *opened;
    RawScanOfThePrices scan(q.file);
    benchsupport::RawReprice limit(q.file, benchsupport::RepriceWork{false, mode != 0, true});
    const char* why = scan.Failure() ? scan.Failure() : limit.Failure();
    double ours = 0, scanned = 0, limited = 0;
    int round = 0;
    for (auto _ : state) {
        if (why)
            break;
        state.PauseTiming();
        const int first = round++ % 3;
        for (int i = 0; i < 3 && !why; ++i) {
            switch ((first + i) % 3) {
            case 0: {
                const int64_t before = RowsWritten(q);
                benchsupport::AnswerTheRecalculation();
                state.ResumeTiming();
                ours += MillisecondsOf([] { g_program->Main().CalculGlobal(); });
                state.PauseTiming();
                ui::TestScript::TakeFailures();
                if (DialogNumber6 != -1 || LongOperationRunning)
                    why = "the recalculation did not run to its end";
                else if (RowsWritten(q) != before)
                    why = "the run with nothing to do wrote lines";
                break;
            }
            case 1:
                scanned += MillisecondsOf([&] { scan.Run(); });
                why = scan.Unsound(q.leaves);
                break;
            default:
                limited += MillisecondsOf([&] { limit.Run(round); });
                why = limit.Unsound(q.leaves);
            }
        }
        state.ResumeTiming();
    }
    if (!EndedSound(state, why))
        return;
    state.counters["scan_ms"] = PerRound(state, scanned);
    state.counters["limit_ms"] = PerRound(state, limited);
    state.counters["ratio"] = scanned > 0 ? ours / scanned : 0;
    state.counters["limit_ratio"] = limited > 0 ? ours / limited : 0;
}

// The lines the refresh reads, by raw SQLite, summed per supply and labour kind, currency line,
// manufacturer, family and user field in a plain loop.
void BM_BaselineRawScanPerKind(benchmark::State& state) {
    sqlite3* db = OpenRaw(state, g_quotations[2000].file);
    if (!db)
        return;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT TaskIndex, Quantity, SupplyKind, TotalSupply, CoeffOnPrice, PriceOff, PricePerUnit, "
                           "LocalDouble, TimeKind, TimePerUnit, TotalTime, TotalAmountForTime, CoeffOnTime, Supplier, "
                           "Familly, UserDefinedField FROM Minute WHERE LineNumber BETWEEN 1 AND 9999 "
                           "ORDER BY TaskIndex, LineNumber",
                           -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const auto text = [&](int c) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return std::string(t ? t : "");
    };
    size_t makers = 0;
    for (auto _ : state) {
        std::array<double, 100> supply{}, hours{}, labour{}, currency{};
        std::unordered_map<std::string, std::array<double, 3>> byMaker;
        std::unordered_map<std::string, double> byFamily, byUserField;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const double quantity = sqlite3_column_double(s, 1);
            if (quantity == 0)
                continue;
            const int kind = sqlite3_column_int(s, 2) % 100;
            const double total = sqlite3_column_double(s, 3);
            const double coeff = sqlite3_column_double(s, 4);
            const double off = sqlite3_column_double(s, 5);
            const double pre = coeff == 0 ? total : total / coeff;
            supply[size_t(kind)] += total;
            currency[size_t(sqlite3_column_int(s, 7) % 100)] +=
                sqlite3_column_double(s, 6) * (1 - off / 100) * quantity;
            const int timeKind = sqlite3_column_int(s, 8) % 100;
            const double t = timeKind == 0 ? quantity * sqlite3_column_double(s, 9) : sqlite3_column_double(s, 10);
            hours[size_t(timeKind)] += t;
            labour[size_t(timeKind)] += sqlite3_column_double(s, 11) * (sqlite3_column_double(s, 12) + 1);
            std::array<double, 3>& maker = byMaker[text(13)];
            maker[0] += off == 100 ? pre : pre / (1 - off / 100);
            maker[1] += pre;
            maker[2] += total;
            byFamily[text(14)] += total + t;
            byUserField[text(15)] += total + t;
        }
        sqlite3_reset(s);
        makers = byMaker.size();
        benchmark::DoNotOptimize(supply);
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(labour);
        benchmark::DoNotOptimize(currency);
        benchmark::DoNotOptimize(byFamily);
        benchmark::DoNotOptimize(byUserField);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (makers == 0)
        state.SkipWithError("the scan found no manufacturer");
}

// --- The spreadsheet a contractor would price in instead.
//
// Sheet "Postes" (first): one row per task with its cost and its selling price as SUMIFS over the
// lines, then the bill's totals as sums. Sheet "Lignes": one row per build-up line with its task,
// quantity, unit price, negotiation, discount, time per unit, time coefficient, forced price and
// the kinds and currency line, then the line's supply, hours, labour, cost, unit and line selling
// prices as formulas looking up the rates sheet. Sheet "Taux": per kind, the currency rate, units
// per hour, rate in base and the supply and labour coefficients. The rounding of each figure is
// the program's (the spreadsheet's ROUND rounds halves away from zero, ours to even: a line can
// differ by a cent, so the totals are compared within a cent a hundred lines).
struct SpreadsheetTotals {
    double cost = 0, selling = 0;
    int lines = 0;
};

// Writes the workbook from the lines of the quotation's file and the rate tables of its slot;
// the totals the program stored come back for the check.
bool WriteSpreadsheet(const Quotation& q, const QString& path, SpreadsheetTotals& ours, QString& why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fs::ToNative(q.file)).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        why = QStringLiteral("the quotation's file did not open");
        sqlite3_close(db);
        return false;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT TaskIndex, Quantity, PricePerUnit, CoeffOnPrice, PriceOff, TimePerUnit, CoeffOnTime, "
                       "FreeDouble2, SupplyKind, TimeKind, LocalDouble, TotalCost, LineSellingPrice FROM Minute "
                       "WHERE LineNumber BETWEEN 1 AND 9999 ORDER BY TaskIndex, LineNumber",
                       -1, &s, nullptr);
    const QuotationSlot& slot = ForMainOnly::Slot(q.window->QuotationIDValue);
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* tasksSheet = workbook_add_worksheet(wb, "Postes");
    lxw_worksheet* linesSheet = workbook_add_worksheet(wb, "Lignes");
    lxw_worksheet* rates = workbook_add_worksheet(wb, "Taux");
    for (int k = 0; k < 100; ++k) {
        const lxw_row_t r = lxw_row_t(k + 1);
        worksheet_write_number(rates, r, 0, k, nullptr);
        worksheet_write_number(rates, r, 1, k == 0 ? 1 : slot.CurrencyRates[size_t(k)], nullptr);
        worksheet_write_number(rates, r, 2, slot.HourlyRateUnitsPerHour[size_t(k)], nullptr);
        worksheet_write_number(rates, r, 3, slot.HourlyRatesInBase[size_t(k)], nullptr);
        worksheet_write_number(rates, r, 4, slot.SupplyCoefficients[size_t(k)], nullptr);
        worksheet_write_number(rates, r, 5, slot.LabourCoefficients[size_t(k)], nullptr);
    }
    const int16_t d = q.window->SharedRoundedMinute >= 0 && q.window->SharedRoundedMinute <= 4
                          ? int16_t(2 - q.window->SharedRoundedMinute)
                          : int16_t(0);
    QStringList taskOrder;
    int row = 0;
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        ++row;
        const lxw_row_t r = lxw_row_t(row);
        const int n = row + 1;
        const QString task = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (taskOrder.isEmpty() || taskOrder.back() != task)
            taskOrder << task;
        worksheet_write_string(linesSheet, r, 0, task.toUtf8().constData(), nullptr);
        // Quantity rounded to the quotation's three decimals, as the program prices it.
        worksheet_write_number(linesSheet, r, 1, std::round(sqlite3_column_double(s, 1) * 1000) / 1000, nullptr);
        for (int c = 2; c <= 10; ++c)
            worksheet_write_number(linesSheet, r, lxw_col_t(c), sqlite3_column_double(s, c), nullptr);
        ours.cost += sqlite3_column_double(s, 11);
        ours.selling += sqlite3_column_double(s, 12);
        const auto f = [&](lxw_col_t col, const QString& formula) {
            worksheet_write_formula(linesSheet, r, col, formula.arg(n).toUtf8().constData(), nullptr);
        };
        // B quantity, C unit price, D negotiation, E discount, F time per unit, G time coefficient,
        // H forced price, I supply kind, J time kind, K currency line.
        f(11, QStringLiteral("=ROUND(B%1*ROUND(C%1,2)*IF(ROUND(D%1,4)=0,1,ROUND(D%1,4))*"
                             "IF(K%1=0,1,VLOOKUP(K%1,Taux!$A$2:$F$101,2,0)),2)*(1-ROUND(E%1,3)/100)"));
        f(12, QStringLiteral("=ROUND(B%1*ROUND(F%1,4)*VLOOKUP(J%1,Taux!$A$2:$F$101,3,0)*"
                             "IF(ROUND(G%1,4)=0,1,ROUND(G%1,4)),4)"));
        f(13, QStringLiteral("=ROUND(M%1*VLOOKUP(J%1,Taux!$A$2:$F$101,4,0),4)"));
        f(14, QStringLiteral("=ROUND(L%1+N%1,2)"));
        f(15, QStringLiteral("=IF(B%1=0,0,ROUND(ROUND(VLOOKUP(I%1,Taux!$A$2:$F$101,5,0)*L%1+"
                             "VLOOKUP(J%1,Taux!$A$2:$F$101,6,0)*N%1,%2)/B%1,%2))")
                  .arg(QStringLiteral("%1"), QString::number(d)));
        f(16, QStringLiteral("=IF(B%1=0,0,ROUND(IF(ROUND(H%1,2)=0,P%1,IF(ROUND(H%1,2)=-1,0,ROUND(H%1,2)))*B%1,2))"));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    ours.lines = row;
    const QString last = QString::number(row + 1);
    int t = 0;
    for (const QString& task : taskOrder) {
        ++t;
        const lxw_row_t r = lxw_row_t(t);
        worksheet_write_string(tasksSheet, r, 0, task.toUtf8().constData(), nullptr);
        const QString cost = QStringLiteral("=SUMIFS(Lignes!$O$2:$O$%1,Lignes!$A$2:$A$%1,A%2)").arg(last).arg(t + 1);
        const QString sell = QStringLiteral("=SUMIFS(Lignes!$Q$2:$Q$%1,Lignes!$A$2:$A$%1,A%2)").arg(last).arg(t + 1);
        worksheet_write_formula(tasksSheet, r, 1, cost.toUtf8().constData(), nullptr);
        worksheet_write_formula(tasksSheet, r, 2, sell.toUtf8().constData(), nullptr);
    }
    // The totals in the first row, where the script reads them: B1 the cost, C1 the selling price.
    worksheet_write_string(tasksSheet, 0, 0, "Total", nullptr);
    worksheet_write_formula(tasksSheet, 0, 1, QStringLiteral("=SUM(B2:B%1)").arg(t + 1).toUtf8().constData(), nullptr);
    worksheet_write_formula(tasksSheet, 0, 2, QStringLiteral("=SUM(C2:C%1)").arg(t + 1).toUtf8().constData(), nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) {
        why = QStringLiteral("the workbook was not written");
        return false;
    }
    if (row < q.leaves) {
        why = QStringLiteral("the lines were not all read");
        return false;
    }
    return true;
}

// The office suite's calculateAll() on that workbook through the script of bench/peers, threaded
// group calculation off, its best time reported as this case's time. When the suite or its bridge
// is missing (`scripts/install-deps.sh --bench` installs them) the case fails and says why.
void BM_PeerSpreadsheetCalculateAll(benchmark::State& state) {
    Quotation* opened = Activate(state, 2000);
    if (!opened)
        return;
    Quotation& q = *opened;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("devis.xlsx"));
    SpreadsheetTotals ours;
    QString why;
    if (!ChooseMode(q, 0)) {
        state.SkipWithError("the pricing mode could not be chosen");
        return;
    }
    // Run alone, the case brings the prices up to date first: the workbook is checked against them.
    if (!q.current) {
        benchsupport::AnswerTheRecalculation();
        g_program->Main().CalculGlobal();
        q.current = true;
    }
    if (!WriteSpreadsheet(q, file, ours, why)) {
        state.SkipWithError(("the spreadsheet was not written: " + why).toStdString().c_str());
        return;
    }
    QString out;
    for (auto _ : state) {
        QProcess p;
        // The bridge is built for the system's interpreter.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        // Each recalculation takes long enough that the best of two is a steady figure.
        p.start(python, {QStringLiteral(ZX6_SOURCE_DIR "/bench/peers/calc_recalc.py"), QStringLiteral("--runs=2"), file,
                         QStringLiteral("B1"), QStringLiteral("C1")});
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
        }
        out = QString::fromUtf8(p.readAllStandardOutput());
        const qsizetype at = out.indexOf(QLatin1String("ms="));
        state.SetIterationTime(at < 0 ? 0 : out.mid(at + 3).section(QLatin1Char('\n'), 0, 0).toDouble() / 1000);
    }
    if (out.indexOf(QLatin1String("ms=")) < 0) {
        const QString reason = out.trimmed().isEmpty() ? QStringLiteral("the peer script did not run") : out.trimmed();
        state.SkipWithError(("office suite not measured: " + reason).toStdString().c_str());
        return;
    }
    SpreadsheetTotals theirs;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("cell B1=")))
            theirs.cost = line.section(QLatin1Char('='), 1).toDouble();
        if (line.startsWith(QLatin1String("cell C1=")))
            theirs.selling = line.section(QLatin1Char('='), 1).toDouble();
    }
    const double tolerance = 0.01 * std::max(1, ours.lines / 100);
    state.counters["diff_cost"] = theirs.cost - ours.cost;
    state.counters["diff_selling"] = theirs.selling - ours.selling;
    state.counters["lines"] = ours.lines;
    if (std::fabs(theirs.cost - ours.cost) > tolerance || std::fabs(theirs.selling - ours.selling) > tolerance)
        state.SkipWithError("the spreadsheet's totals differ from the program's");
}

BENCHMARK(BM_CalculGlobalEveryLineChanged)->Args({0, 2000})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculGlobalNothingChanged)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSpreadsheetCalculateAll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculGlobalEveryLineChanged)->Args({1, 2000})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculGlobalNothingChanged)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculGlobalEveryLineChanged)->Args({0, 8000})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawScanOfThePrices)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceRawRewriteEveryLine)->Arg(2000)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitRawRepriceEveryTask)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculGlobalAgainstLimit)->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthAgainstRawRewrite)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NothingChangedInTurn)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvironmentRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawScanPerKind)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_filter=", 0) == 0 && arg.find("8000") == std::string::npos &&
            arg.find("Growth") == std::string::npos)
            g_withLarge = false;
    }
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotations(); },
        {{"BM_CalculGlobalEveryLineChanged/0/2000/iterations:2", "BM_ReferenceRawRewriteEveryLine/2000/iterations:2"},
         {"BM_CalculGlobalEveryLineChanged/1/2000/iterations:2", "BM_ReferenceRawRewriteEveryLine/2000/iterations:2"},
         {"BM_CalculGlobalNothingChanged/0/iterations:2", "BM_BaselineRawScanOfThePrices/iterations:10"},
         {"BM_CalculGlobalNothingChanged/1/iterations:2", "BM_BaselineRawScanOfThePrices/iterations:10"},
         {"BM_CalculGlobalEveryLineChanged/0/8000/iterations:2", "BM_CalculGlobalEveryLineChanged/0/2000/iterations:2"},
         {"BM_ReferenceRawRewriteEveryLine/8000/iterations:2", "BM_ReferenceRawRewriteEveryLine/2000/iterations:2"},
         {"BM_CalculGlobalEveryLineChanged/0/2000/iterations:2", "BM_PeerSpreadsheetCalculateAll/iterations:1/manual_time"},
         {"BM_EnvironmentRefresh/iterations:3", "BM_BaselineRawScanPerKind/iterations:10"},
         {"BM_CalculGlobalEveryLineChanged/0/2000/iterations:2", "BM_LimitRawRepriceEveryTask/0/1/iterations:3"},
         {"BM_CalculGlobalEveryLineChanged/1/2000/iterations:2", "BM_LimitRawRepriceEveryTask/1/1/iterations:3"},
         {"BM_CalculGlobalNothingChanged/0/iterations:2", "BM_LimitRawRepriceEveryTask/0/0/iterations:3"},
         {"BM_CalculGlobalNothingChanged/1/iterations:2", "BM_LimitRawRepriceEveryTask/1/0/iterations:3"}},
        [] { g_quotations.clear(); });
}
