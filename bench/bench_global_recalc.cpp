// The global recalculation of selling prices, the program's headline figure: the main window's
// command on an open quotation of 2,000 tasks and 100,000 build-up lines spread over the rate
// tables, every pass included (the build-up sheets, the environment and its refresh, the
// coefficients into the tasks, the bill, the totals check), in pricing mode 0 and in pricing mode
// 1; against a baseline in the same run: a raw SQLite scan that reads the same rows and fields of
// Minute and WordProc and sums them. The refresh of the environment's figures alone is measured
// against a raw SQLite scan of the same lines summed per kind, currency, manufacturer, family and
// user field in a plain loop.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/Recalcul.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <array>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_file;
int g_leaves = 0;

bool OpenQuotation() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Global.DEV");
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent({25, 79, 100000});
    for (const testsupport::QuotationTask& t : content.tasks)
        g_leaves += t.isAMinute.value_or(false) ? 1 : 0;
    testsupport::BuildQuotation(dev, content);
    g_window = g_program->OpenFile(dev);
    if (!g_window)
        return false;
    g_file = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    // Manufacturers, families and user fields listed.
    g_window->EnvirWord = int16_t(g_window->EnvirWord | 7);
    return true;
}

// The progress windows of the run left to run to their end, and whatever the run asks answered.
void AnswerTheRun() {
    ui::TestScript::Reset();
    for (int k = 0; k < 4; ++k)
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 600000; waited += 5)
                ui::LetTimePass(5);
        });
}

// The pricing mode chosen as the user chooses it, in the main toolbar's combo of the environment's
// view: the environment is laid out for the mode, which setting the mode alone would not do.
bool ChooseMode(int mode) {
    if (g_window->PVMode == mode)
        return true;
    const QString view = g_window->TheWhereAmIStringValue;
    g_window->MenuStrip(QStringLiteral("E"));
    ui::TestScript::Reset();
    // The warning of the nested calculations, from mode 0 to mode 1.
    ui::TestScript::Answer(ui::vbOK);
    ui::ToolBarsControl& bars = *g_program->Main().SSToolBarsMDIZX;
    const bool chosen = bars.UserComboChoose(bars.Tools(QStringLiteral("ID_Mode")), mode);
    ui::TestScript::Reset();
    g_window->MenuStrip(view);
    return chosen && g_window->PVMode == mode;
}

void BM_CalculGlobal(benchmark::State& state) {
    const int mode = int(state.range(0));
    if (!ChooseMode(mode)) {
        state.SkipWithError("the pricing mode could not be chosen");
        return;
    }
    MDIZX& main = g_program->Main();
    for (auto _ : state) {
        state.PauseTiming();
        AnswerTheRun();
        state.ResumeTiming();
        main.CalculGlobal();
        state.PauseTiming();
        const bool sound = DialogNumber6 == -1 && !LongOperationRunning;
        const QStringList failures = ui::TestScript::TakeFailures();
        state.ResumeTiming();
        if (!sound) {
            state.SkipWithError("the recalculation did not run to its end");
            break;
        }
        if (!failures.isEmpty())
            state.counters["unanswered"] = double(failures.size());
    }
    ui::TestScript::Reset();
}

// The refresh of the environment's figures as view E's calculation runs it, the sheets priced.
void BM_EnvironmentRefresh(benchmark::State& state) {
    if (!ChooseMode(0)) {
        state.SkipWithError("the pricing mode could not be chosen");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        AnswerTheRun();
        g_window->NeedEnvirRefresh = false;
        state.ResumeTiming();
        g_window->Environment().GetAllDataForEnvironnement(false);
    }
    ForMainOnly::EnableAllWindows(true);
    ui::TestScript::Reset();
}

sqlite3* OpenRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(g_file));
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return nullptr;
    }
    db::detail::RegisterFunctions(db);
    return db;
}

// The rows and fields of Minute the pricing reads and those of WordProc the bill reads, by raw
// SQLite, summed per task.
void BM_BaselineRawScanOfThePrices(benchmark::State& state) {
    sqlite3* db = OpenRaw(state);
    if (!db)
        return;
    sqlite3_stmt* lines = nullptr;
    sqlite3_stmt* tasks = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT TaskIndex, LineNumber, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, "
                           "CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime, FreeDouble2, FreeField, TotalSupply, "
                           "TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice, FreeDouble1, KSPForSupply, "
                           "KSPForTime, Supplier, Familly, UserDefinedField FROM Minute",
                           -1, &lines, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT WPRIndex, WPRPosOnScreen, WPRQuantity, WPRInternalQuantity, WPRPRDataFromMinute, "
                           "WPRPVFromMinute, WPRDataIsWrong, WPRForcedMode, WPRTotalPrice FROM WordProc",
                           -1, &tasks, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_finalize(lines);
        sqlite3_close(db);
        return;
    }
    size_t seen = 0;
    for (auto _ : state) {
        std::unordered_map<std::string, std::array<double, 6>> sums;
        while (sqlite3_step(lines) == SQLITE_ROW) {
            const char* task = reinterpret_cast<const char*>(sqlite3_column_text(lines, 0));
            std::array<double, 6>& sum = sums[task ? task : ""];
            double values = 0;
            for (int c = 2; c <= 11; ++c)
                values += sqlite3_column_double(lines, c);
            sum[0] += values;
            for (int c = 13; c <= 17; ++c)
                sum[size_t(c - 12)] += sqlite3_column_double(lines, c);
            for (int c : {12, 21, 22, 23})
                benchmark::DoNotOptimize(sqlite3_column_text(lines, c));
            benchmark::DoNotOptimize(sqlite3_column_double(lines, 18) + sqlite3_column_double(lines, 19) +
                                     sqlite3_column_double(lines, 20));
        }
        sqlite3_reset(lines);
        double total = 0;
        while (sqlite3_step(tasks) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(tasks, 0));
            for (int c = 1; c <= 8; ++c)
                total += sqlite3_column_double(tasks, c);
        }
        sqlite3_reset(tasks);
        benchmark::DoNotOptimize(total);
        seen = sums.size();
    }
    sqlite3_finalize(lines);
    sqlite3_finalize(tasks);
    sqlite3_close(db);
    if (int(seen) < g_leaves)
        state.SkipWithError("the scan did not reach every task");
}

// The lines the refresh reads, by raw SQLite, summed per supply and labour kind, currency line,
// manufacturer, family and user field in a plain loop.
void BM_BaselineRawScanPerKind(benchmark::State& state) {
    sqlite3* db = OpenRaw(state);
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

BENCHMARK(BM_CalculGlobal)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawScanOfThePrices)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvironmentRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawScanPerKind)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotation(); },
        {{"BM_CalculGlobal/0/iterations:2", "BM_BaselineRawScanOfThePrices/iterations:10"},
         {"BM_CalculGlobal/1/iterations:2", "BM_BaselineRawScanOfThePrices/iterations:10"},
         {"BM_EnvironmentRefresh/iterations:3", "BM_BaselineRawScanPerKind/iterations:10"}},
        [] { g_window = nullptr; });
}
