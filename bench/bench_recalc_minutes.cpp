// The recalculation of every build-up sheet of an open quotation of 2,000 tasks and 100,000 lines
// spread over the rate tables, every line priced again (as after a change of the rates), in the
// progress window that shows its task and its lines; against a baseline in the same run: a raw
// SQLite scan reading the same rows and fields of table Minute and summing them per task. For
// scale, a second reference writes the ten results of every line back by raw SQLite, as the
// engine writes them, in a copy of the file, and a third the run's raw limit: the lines read per
// task in their order, written, each sheet's totals and task record with its amounts per kind
// written (bench/support/RawReprice.h), apart and in turn. The longest wait between two changes
// of the window's labels is printed too.
#include "bench/support/RawReprice.h"
#include "bench/support/RawRewrite.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/ui/Timer.h"
#include "printing/Recalcul.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_file;
int g_leaves = 0;
int64_t g_longestGapNs = 0;

bool OpenQuotation() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Minutes.DEV");
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent({25, 79, 100000});
    for (const testsupport::QuotationTask& t : content.tasks)
        g_leaves += t.isAMinute.value_or(false) ? 1 : 0;
    testsupport::BuildQuotation(dev, content);
    g_window = g_program->OpenFile(dev);
    if (!g_window)
        return false;
    // The quotation's rate tables as its loading read them: currencies, labour kinds in hours and
    // in days; and selling coefficients of every kind.
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    g_file = slot.QuotationFilePaths;
    if (slot.CurrencyRates[3] != 1.05 || slot.HourlyRateUnitsPerHour[3] != 7 || slot.HourlyRatesInBase[3] != 36 ||
        !slot.HourlyRateNames[3].startsWith(QLatin1String("[Jour]")))
        return false;
    for (int k = 0; k < 100; ++k) {
        slot.SupplyCoefficients[size_t(k)] = 1.15 + 0.01 * (k % 10);
        slot.LabourCoefficients[size_t(k)] = 1.3 + 0.01 * (k % 10);
    }
    g_window->PVMode = 1;
    return true;
}

// The progress window the cost recalculation runs in, shown, its longest wait between two
// changes of its labels kept in g_longestGapNs.
struct ProgressWindow {
    Recalcul window{&g_program->Main()};
    QElapsedTimer clock;
    int64_t last = 0;
    int pass = 0;
    ProgressWindow() {
        window.Timer1->SetEnabled(false);
        window.show();
        QObject::connect(&window, &Recalcul::ProgressShown, &window, [this] {
            const int64_t now = clock.nsecsElapsed();
            g_longestGapNs = std::max<int64_t>(g_longestGapNs, now - last);
            last = now;
        });
    }
    ~ProgressWindow() {
        DialogText6.clear();
        window.hide();
    }
    // New labour rates, so that every line's figures really change, and the run asked for as the
    // bill asks for it; untimed.
    void Prepare() {
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        ++pass;
        for (int k = 1; k <= 10; ++k)
            slot.HourlyRatesInBase[size_t(k)] = 30 + 2 * k + pass;
        g_window->State().CalcReallyEverything = true;
        DialogText5 = QStringLiteral("RECALCUL");
        DialogText6 = QStringLiteral("CALCALLTASKS");
        DialogText8 = ForMainOnly::Slot(CurrentQuotationSlot).CurrentTaskKeys;
        DialogNumber6 = -1;
    }
    // The run itself, the part a case times.
    void Run() {
        clock.start();
        last = 0;
        ForMainOnly::RecalcMinutes(*g_window, 0);
        g_longestGapNs = std::max<int64_t>(g_longestGapNs, clock.nsecsElapsed() - last);
    }
    static bool Priced() { return DialogNumber6 == -1 && g_window->State().CalcReallyEverything; }
};

// The engine over every task with the progress window shown, as the cost recalculation runs it
// from the bill, its writes committed into the file; each run after a change of the labour
// rates, so that every line's figures really change.
void BM_RecalcMinutes(benchmark::State& state) {
    ProgressWindow progress;
    benchsupport::SettleTheDiskOf(g_file);
    for (auto _ : state) {
        state.PauseTiming();
        progress.Prepare();
        state.ResumeTiming();
        progress.Run();
        state.PauseTiming();
        const bool priced = ProgressWindow::Priced();
        state.ResumeTiming();
        if (!priced) {
            state.SkipWithError("the sheets were not all priced");
            break;
        }
    }
    state.counters["longest_gap_ms"] = double(g_longestGapNs) / 1e6;
}

// The same rows and fields of Minute read by raw SQLite and summed per task.
void BM_BaselineRawScanSummingPerTask(benchmark::State& state) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(g_file));
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    const char* sql =
        "SELECT TaskIndex, LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, "
        "TimePerUnit, TimeKind, CoeffOnTime, FreeDouble2, FreeField, TotalSupply, TotalTime, TotalAmountForTime, "
        "TotalCost, LineSellingPrice, FreeDouble1, KSPForSupply, KSPForTime FROM Minute";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    size_t tasks = 0;
    benchsupport::SettleTheDisk(native);
    for (auto _ : state) {
        std::unordered_map<std::string, std::array<double, 5>> sums;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const char* task = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::array<double, 5>& sum = sums[task ? task : ""];
            const double q = sqlite3_column_double(s, 2);
            double values = 0;
            for (int c = 3; c <= 11; ++c)
                values += sqlite3_column_double(s, c);
            benchmark::DoNotOptimize(sqlite3_column_text(s, 12));
            benchmark::DoNotOptimize(values);
            sum[0] += q * sqlite3_column_double(s, 3);
            for (int c = 13; c <= 16; ++c)
                sum[size_t(c - 12)] += sqlite3_column_double(s, c);
            benchmark::DoNotOptimize(sqlite3_column_double(s, 17) + sqlite3_column_double(s, 18) +
                                     sqlite3_column_double(s, 19) + sqlite3_column_double(s, 20));
        }
        sqlite3_reset(s);
        tasks = sums.size();
        benchmark::DoNotOptimize(sums);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (int(tasks) < g_leaves)
        state.SkipWithError("the scan did not reach every task");
}

// The same rows read by raw SQLite and the results of every line written back by rowid.
void BM_ReferenceRawRewriteEveryLine(benchmark::State& state) {
    benchsupport::RawRewriteEveryLine(state, g_file, g_leaves);
}

// The raw limit of the same run (bench/support/RawReprice.h), pricing mode 1: each task's record
// gets its amounts per kind.
void BM_LimitRawRepriceEveryTask(benchmark::State& state) {
    benchsupport::RawRepriceEveryTask(state, g_file, g_leaves, {true, true, false});
}

// The same run against its raw limit, the two in turn (each first as often as second), so that
// both are measured over the same minutes of a shared machine: each round runs the engine on the
// open quotation (the case's time) and the limit on a fresh copy of the working file (counter
// `limit_ms`), the copy made and on the disk before either side is timed, the disk settled
// between the two sides; counter `ratio`, the engine's time over the limit's.
void BM_RecalcMinutesAgainstLimit(benchmark::State& state) {
    ProgressWindow progress;
    benchsupport::SettleTheDiskOf(g_file);
    double ours = 0, limit = 0;
    const char* why = nullptr;
    bool limitFirst = false;
    int pass = 0;
    const auto runLimit = [&](benchsupport::RawReprice& raw) {
        if (!raw.Failure()) {
            QElapsedTimer clock;
            clock.start();
            raw.Run(++pass);
            limit += double(clock.nsecsElapsed()) / 1e6;
        }
        if (const char* unsound = raw.Unsound(g_leaves))
            why = unsound;
        benchsupport::SettleTheDiskOf(g_file);
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<benchsupport::RawReprice>(g_file, benchsupport::RepriceWork{true, true, false});
        benchsupport::SettleTheDiskOf(g_file);
        if (limitFirst)
            runLimit(*raw);
        progress.Prepare();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        progress.Run();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        ours += ms;
        if (!ProgressWindow::Priced())
            why = "the sheets were not all priced";
        benchsupport::SettleTheDiskOf(g_file);
        if (!limitFirst && !why)
            runLimit(*raw);
        raw.reset();
        benchsupport::SettleTheDiskOf(g_file);
        limitFirst = !limitFirst;
        state.ResumeTiming();
        if (why)
            break;
    }
    if (why) {
        state.SkipWithError(why);
        return;
    }
    const double rounds = double(state.iterations());
    state.counters["limit_ms"] = rounds > 0 ? limit / rounds : 0;
    state.counters["ratio"] = limit > 0 ? ours / limit : 0;
}

BENCHMARK(BM_RecalcMinutes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawScanSummingPerTask)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceRawRewriteEveryLine)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitRawRepriceEveryTask)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcMinutesAgainstLimit)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotation(); },
        {{"BM_RecalcMinutes/iterations:3", "BM_BaselineRawScanSummingPerTask/iterations:10"},
         {"BM_RecalcMinutes/iterations:3", "BM_ReferenceRawRewriteEveryLine/iterations:3"},
         {"BM_RecalcMinutes/iterations:3", "BM_LimitRawRepriceEveryTask/iterations:3"}},
        [] { g_window = nullptr; });
    if (status == 0)
        std::printf("longest wait between two changes of the progress labels: %.1f ms (at most 500 ms)\n",
                    double(g_longestGapNs) / 1e6);
    return status;
}
