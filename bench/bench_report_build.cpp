// The build of "Bordereau avec minutes" in the report window, expanded to its end, on quotations
// of 1,000 and 2,000 tasks of 25 build-up lines (about 30,000 and 60,000 report rows); against a
// baseline in the same run that does less: one raw SQLite query returning the same Minute rows in
// task and line order, written cell by cell (nine values a row) into a plain sheet of the workbook
// engine, without the template, the formats or the formulas of the report. Also the first screen
// (the build until the report is shown) on 200 and 2,000 tasks, and a quotation of 2,000 tasks with
// 100,000 lines, which cannot fit the sheet and ends on the overflow message. The report window is
// the one the generator starts on a quotation opened in its window and handed over by that window,
// as the program does. The quotations are built before the benchmarks run, the report window of
// each case is started by its fixture; ZX6_BENCH_REPORT_DUMP=FILE writes the expanded report of
// 2,000 tasks cell by cell into FILE, to compare two builds of the program.
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;

struct Quotation {
    QString path;
    int tasks = 0;
    int lines = 0;
};
std::map<std::pair<int, int>, Quotation> g_quotations;

// A quotation of `tasks` tasks in 20 chapters, each task with its header line and `perTask` lines.
void Build(int tasks, int perTask) {
    Quotation& q = g_quotations[{tasks, perTask}];
    q.path = testsupport::TestQuotationFolder + QStringLiteral("Etat%1x%2.DEV").arg(tasks).arg(perTask);
    const int chapters = 20;
    testsupport::BuildQuotation(q.path, testsupport::RealisticContent({chapters, tasks / chapters, tasks * (perTask + 1)}));
    q.tasks = tasks;
    q.lines = tasks * perTask;
}

// The timed builds are rebuilds of "Bordereau avec minutes".
class Generator : public benchsupport::ReportGeneratorBench {
public:
    explicit Generator(const Quotation& q) : ReportGeneratorBench(*g_program, q.path, 0) {}
};

// The report window on a quotation, started before the case runs and closed after it.
class ReportCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        const int tasks = int(state.range(0));
        quotation = &g_quotations[{tasks, tasks == 2000 && state.range(1) == 50 ? 50 : 25}];
        generator = std::make_unique<Generator>(*quotation);
    }
    void TearDown(benchmark::State&) override { generator.reset(); }
    const Quotation* quotation = nullptr;
    std::unique_ptr<Generator> generator;
};

BENCHMARK_DEFINE_F(ReportCase, BM_BuildWithMinutesToItsEnd)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        g->Timer1_Timer();
        g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        rows = g->Book[1]->LastDataRow(1);
    }
    if (g->PaginationBlocked || rows < quotation->lines)
        state.SkipWithError("the report was not expanded to its end");
    state.counters["report_rows"] = rows;
    const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
    if (!dump.isEmpty() && quotation->tasks == 2000)
        benchsupport::DumpReport(*g->Book[1], dump);
}

BENCHMARK_DEFINE_F(ReportCase, BM_FirstScreen)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    for (auto _ : state)
        g->Timer1_Timer();
    if (!g->ReportSheetShown)
        state.SkipWithError("the report was not shown");
}

// Arguments: 2,000 tasks of 50 lines.
BENCHMARK_DEFINE_F(ReportCase, BM_OverflowReached)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    bool told = false;
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        g->Timer1_Timer();
        g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        told = g->PaginationBlocked && ui::TestScript::Messages().size() == 1;
    }
    if (!told)
        state.SkipWithError("the overflow was not reached");
}

// One raw query of the same rows, written cell by cell into a plain sheet, nine values a row: no
// template, no formats, no formulas.
void BM_RawQueryIntoSheet_NoTemplateFormatsOrFormulas(benchmark::State& state) {
    const Quotation& q = g_quotations[{int(state.range(0)), 25}];
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(q.path));
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    const char* sql = "SELECT Reference, Description, Unit, Quantity, TotalCost, FreeDouble1, FreeDouble2, "
                      "LineSellingPrice, TimePerUnit FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        int row = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++row;
            for (int c = 0; c < 3; ++c)
                book.SetTextSRC(1, row, c + 1,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            for (int c = 3; c < 9; ++c)
                book.SetNumberSRC(1, row, c + 1, sqlite3_column_double(s, c));
        }
        sqlite3_reset(s);
        rows = row;
        benchmark::DoNotOptimize(book.LastDataRow(1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows < q.lines)
        state.SkipWithError("the query did not return every line");
}

BENCHMARK_REGISTER_F(ReportCase, BM_BuildWithMinutesToItsEnd)
    ->Args({1000, 25})
    ->Args({2000, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RawQueryIntoSheet_NoTemplateFormatsOrFormulas)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_REGISTER_F(ReportCase, BM_FirstScreen)->Args({200, 25})->Args({2000, 25})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_REGISTER_F(ReportCase, BM_OverflowReached)->Args({2000, 50})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    for (const auto& [tasks, perTask] : {std::pair{200, 25}, std::pair{1000, 25}, std::pair{2000, 25}, std::pair{2000, 50}})
        Build(tasks, perTask);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string build = "ReportCase/BM_BuildWithMinutesToItsEnd/";
    const std::string raw = "BM_RawQueryIntoSheet_NoTemplateFormatsOrFormulas/";
    reporter.PrintRatio(build + "1000/25/iterations:3", raw + "1000/iterations:3");
    reporter.PrintRatio(build + "2000/25/iterations:3", raw + "2000/iterations:3");
    reporter.PrintRatio(build + "2000/25/iterations:3", build + "1000/25/iterations:3");
    reporter.PrintRatio("ReportCase/BM_FirstScreen/2000/25/iterations:5", "ReportCase/BM_FirstScreen/200/25/iterations:5");
    reporter.PrintRatio("ReportCase/BM_OverflowReached/2000/50/iterations:2", build + "2000/25/iterations:3");
    g_program.reset();
    return 0;
}
