// "Minutes seulement" built by the engine's minutes area, without the window's driver around it, on
// quotations of 1,000 and 2,000 tasks of 25 build-up lines (about 31,000 and 62,000 report rows;
// 2,000 tasks of 50 lines would pass the sheet's 65,536 rows), with a layout of 20 field columns;
// the same with 3 kind groups and a tenth of the lines heads or members of a block, their free
// numeric fields written back; against a baseline in the same run: one raw SQLite query returning
// the same lines in task and line order, written cell by cell (20 values a row) into a plain sheet
// with one fill per task. Also the first display while the window loads, in the real window
// offscreen, on 200 and 2,000 tasks. The report window is the one the generator starts on a
// quotation opened in its window and handed over by that window. ZX6_BENCH_REPORT_DUMP=FILE writes
// the reports of 2,000 tasks cell by cell into FILE and FILE.kinds, to compare two builds.
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/minutes/ReportMinutes.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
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
std::map<std::pair<int, bool>, Quotation> g_quotations;

// The fields the layout shows, in this order; the others keep a column of no width.
constexpr int kShown[] = {19, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 28, 36};

// One line in ten the head or a member of a block of supply kind 1, each with a free numeric
// field of 1: what the write-back changes, laid again before each timed build.
const char* const kBlocks =
    "UPDATE Minute SET FreeUSERNumField01 = 1, SupplyKind = 1, EncodingFreeNumField = CASE WHEN LineNumber % 20 = 1 "
    "THEN 1 WHEN LineNumber % 20 = 2 THEN 2 ELSE 0 END WHERE LineNumber > 0";

// A quotation of `tasks` tasks in 20 chapters of 25 lines each; with `blocks`, one line in ten the
// head or a member of a block of supply kind 1, each with a free numeric field.
void Build(int tasks, bool blocks) {
    Quotation& q = g_quotations[{tasks, blocks}];
    q.path = testsupport::TestQuotationFolder + QStringLiteral("Minutes%1%2.DEV").arg(tasks).arg(blocks ? "K" : "");
    testsupport::BuildQuotation(q.path, testsupport::RealisticContent({20, tasks / 20, tasks * 26}));
    q.tasks = tasks;
    q.lines = tasks * 25;
    if (!blocks)
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(fs::ToNative(q.path)).constData(), &db) == SQLITE_OK) {
        db::detail::RegisterFunctions(db);
        sqlite3_exec(db, kBlocks, nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// The report window on the quotation (see bench_report_build), its timed builds minutes-only.
class Generator : public benchsupport::ReportGeneratorBench {
public:
    explicit Generator(const Quotation& q) : ReportGeneratorBench(*g_program, q.path, 6) {}

    // The layout of 20 field columns, with three kind groups when asked.
    void SetLayout(bool kinds) {
        ReportGen& report = Window();
        for (ColumnDefinition& d : report.ColumnDefinerWorkArray)
            d.position = 0;
        int position = 0;
        for (int d : kShown) {
            report.ColumnDefinerWorkArray[size_t(d)].position = int16_t(++position);
            report.ColumnDefinerWorkArray[size_t(d)].width = 1000;
        }
        for (auto& row : report.DisplayInRowsWorkArray)
            row.fill(0);
        if (kinds) {
            report.DisplayInRowsWorkArray[0] = {1, 2, 101, 0, 0, 0, 0, 0, 0, 0};
            report.DisplayInRowsWorkArray[1] = {2, 99, 99, 0, 0, 0, 0, 0, 0, 0};
        }
    }
};

class MinutesCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        quotation = &g_quotations[{int(state.range(0)), state.range(1) != 0}];
        generator = std::make_unique<Generator>(*quotation);
    }
    void TearDown(benchmark::State&) override { generator.reset(); }
    const Quotation* quotation = nullptr;
    std::unique_ptr<Generator> generator;
};

// Arguments: tasks, blocks (the quotation with heads and members, laid with kinds as columns).
BENCHMARK_DEFINE_F(MinutesCase, BM_MinutesReport)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    const bool kinds = state.range(1) != 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.SetLayout(kinds);
        if (kinds)
            g->QuotationDatabase->Execute(QString::fromLatin1(kBlocks));
        g->TheReportGenIsLoaded = true;
        state.ResumeTiming();
        g->Engine().Minutes().BuildMinutesReport();
        rows = g->ReportRowCount;
    }
    if (rows < quotation->lines || (kinds && !g->TypesShownAsColumns))
        state.SkipWithError("the report was not laid in full");
    state.counters["report_rows"] = rows;
    const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
    if (!dump.isEmpty() && quotation->tasks == 2000)
        benchsupport::DumpReport(*g->Book[1], dump + (kinds ? QStringLiteral(".kinds") : QString()));
}

// The build the window makes while it loads: the first screens only.
BENCHMARK_DEFINE_F(MinutesCase, BM_FirstDisplay)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    for (auto _ : state) {
        g->TheReportGenIsLoaded = false;
        g->Timer1_Timer();
    }
    if (!g->ShouldRepaginate)
        state.SkipWithError("the first display was not partial");
}

// The same lines from one raw query, 20 values a row into a plain sheet, one fill per task.
void BM_RawQueryIntoSheet(benchmark::State& state) {
    const Quotation& q = g_quotations[{int(state.range(0)), false}];
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fs::ToNative(q.path)).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    const char* sql = "SELECT TaskIndex, Reference, Description, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
                      "PriceOff, CoeffOnPrice, TotalSupply, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, "
                      "TotalAmountForTime, TotalCost, Supplier, LineSellingPrice, FreeUSERNumField01 FROM Minute WHERE "
                      "LineNumber > 0 ORDER BY TaskIndex, LineNumber";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        int row = 3;
        QString task;
        int first = 0;
        const auto fill = [&] {
            if (first > 0)
                book.Formats().FormatRange(1, sheet::Range{first, 1, row, 24}, [](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground.value = 0xC0DFFF;
                });
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            if (index != task) {
                fill();
                task = index;
                row += 4;
                first = row;
            }
            ++row;
            for (int c = 1; c < 21; ++c) {
                if (c == 1 || c == 2 || c == 3 || c == 12 || c == 18)
                    book.SetTextSRC(1, row, c + 3, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
                else
                    book.SetNumberSRC(1, row, c + 3, sqlite3_column_double(s, c));
            }
        }
        fill();
        sqlite3_reset(s);
        rows = row;
        benchmark::DoNotOptimize(book.LastDataRow(1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows < q.lines)
        state.SkipWithError("the query did not return every line");
}

BENCHMARK_REGISTER_F(MinutesCase, BM_MinutesReport)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RawQueryIntoSheet)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_REGISTER_F(MinutesCase, BM_FirstDisplay)->Args({200, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    for (const auto& [tasks, blocks] : {std::pair{200, false}, std::pair{1000, false}, std::pair{2000, false}, std::pair{2000, true}})
        Build(tasks, blocks);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string m = "MinutesCase/BM_MinutesReport/";
    reporter.PrintRatio(m + "2000/0/iterations:3", m + "1000/0/iterations:3");
    reporter.PrintRatio(m + "2000/0/iterations:3", "BM_RawQueryIntoSheet/2000/iterations:3");
    reporter.PrintRatio(m + "2000/1/iterations:3", m + "2000/0/iterations:3");
    reporter.PrintRatio("MinutesCase/BM_FirstDisplay/2000/0/iterations:5", "MinutesCase/BM_FirstDisplay/200/0/iterations:5");
    g_program.reset();
    return 0;
}
