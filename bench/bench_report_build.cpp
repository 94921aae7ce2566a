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
#include "bench/support/RawStatement.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "bench/support/Timing.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/ReportBuild.h"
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
#include <QHash>
#include <QPointer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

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
    const benchsupport::RawStatement query(
        state, q.path,
        "SELECT Reference, Description, Unit, Quantity, TotalCost, FreeDouble1, FreeDouble2, LineSellingPrice, "
        "TimePerUnit FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber");
    if (!query)
        return;
    sqlite3_stmt* s = query.get();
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
    if (rows < q.lines)
        state.SkipWithError("the query did not return every line");
}

// The work the first screen cannot leave out, done the plainest fast way. The bill report is laid
// in parts: the first screen needs the bill's headings and first rows (as many as the report lays
// before the first page) and its bottom (the total lines and the free area), with their cells and
// formats (one copy of the sheet's first rows, the engine's cheapest, and the bottom's cells
// copied), framed, filled white and given the coefficient column's format once each, their task
// rows numbered for the detail; then the first batch of build-up lines read by one raw query (the
// detail's fields and batch size, the connection held open) and the lines of the tasks the first
// screen shows written under their bill rows, nine values a line, into rows opened under each task.
// The rows between wait, as they do in the report, but here without even their heights. Setup
// (outside the timed work): one first screen of the report, for the row it stops at.
class RawFirstScreen {
public:
    RawFirstScreen(benchmark::State& state, Generator& g, const Quotation& q)
        : query_(state, q.path,
                 "SELECT TaskIndex, LineNumber, Description, Reference, Unit, FreeField, Quantity, TotalCost, "
                 "PricePerUnit, TimePerUnit, PriceOff, LocalDouble, CoeffOnPrice, TimeKind, CoeffOnTime, "
                 "FreeDouble1, FreeDouble2, LineSellingPrice FROM Minute WHERE TaskIndex >= ?1 "
                 "ORDER BY TaskIndex, LineNumber LIMIT ?2") {
        if (!g) {
            state.SkipWithError("the report window did not start on the quotation");
            return;
        }
        g->Timer1_Timer();
        stopRow_ = g->LastLineMade;
        bill_ = g->Book[3].get();
        M_ = int(std::lround(bill_->NumberSRC(2, 1, 13)));
        lastRow_ = M_ + HandOver.FreeBottomLines;
        framed_ = M_ + HandOver.MaxiTotalLine;
        firstRows_ = std::min(M_ - 1, 2 + ReportBuild::kFirstBillRows);
    }
    explicit operator bool() const { return bill_ && query_; }

    // One raw first screen; the build-up lines it laid.
    int Run() {
        sqlite3_stmt* s = query_.get();
        const sheet::Workbook& bill = *bill_;
        const int M = M_;
        const int lastRow = lastRow_;
        sheet::Workbook book;
        book.Ranges().CopySheetFrom(bill, 2, 1, 3, 12, firstRows_);
        book.Ranges().CopyCells(1, sheet::Range{M, 1, lastRow, 12}, bill, 2, sheet::Range{M, 1, lastRow, 12},
                                sheet::CopyKind::Formats);
        book.Ranges().CopyCells(1, sheet::Range{M, 1, lastRow, 12}, bill, 2, sheet::Range{M, 1, lastRow, 12},
                                sheet::CopyKind::Values);
        int order = 10000;
        QString first;
        // The first rows and the bottom, as runs of rows.
        const std::pair<int, int> runs[] = {{1, firstRows_}, {M, lastRow}};
        for (const auto& [r1, r2] : runs) {
            sheet::BorderChange frame;
            frame.outline = 2;
            frame.bottom = 0;
            book.Selections().SetSelection(r1, 1, std::min(r2, framed_), 9, 1);
            book.Formats().SetBorders(frame);
            book.Selections().SetSelection(std::max(3, r1), 1, std::min(r2, framed_), 9, 1);
            book.Formats().SetPattern(0, 0xFFFFFF, 0xFFFFFF);
            book.Selections().SetSelection(r1, 7, r2, 7, 1);
            book.Formats().SetNumberFormat(QStringLiteral("0.0000"));
            for (int r = std::max(3, r1); r <= r2; ++r) {
                const QString mark = book.TextSRC(1, r, 10);
                if (mark.size() > 2) {
                    book.SetNumberSRC(1, r, 11, order);
                    order += 10000;
                }
                if (first.isEmpty() && mark.size() == 16)
                    first = mark;
            }
        }
        // The first batch, each task's lines apart.
        QHash<QString, std::vector<Line>> lines;
        const QByteArray key = first.toUtf8();
        sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, 4096);
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                     sqlite3_column_bytes(s, c));
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (sqlite3_column_int(s, 1) == 0)
                continue;
            Line l{text(2), text(3), text(4), {}};
            for (int c = 0; c < 6; ++c)
                l.figures[c] = sqlite3_column_double(s, 6 + c);
            lines[text(0)].push_back(std::move(l));
        }
        sqlite3_reset(s);
        // The lines of the tasks down to the first screen's last row, under their bill rows.
        int laid = 0;
        for (int r = 3; r <= stopRow_ && r <= book.LastDataRow(1); ++r) {
            const auto found = lines.constFind(book.TextSRC(1, r, 10));
            if (found == lines.constEnd() || found->empty())
                continue;
            const int n = int(found->size());
            book.Ranges().InsertCells(1, sheet::Range::Rows(r + 1, r + n), sheet::Shift::Down);
            for (int i = 0; i < n; ++i) {
                const Line& l = (*found)[size_t(i)];
                book.SetTextSRC(1, r + 1 + i, 1, l.reference);
                book.SetTextSRC(1, r + 1 + i, 2, l.description);
                book.SetTextSRC(1, r + 1 + i, 3, l.unit);
                for (int c = 0; c < 6; ++c)
                    book.SetNumberSRC(1, r + 1 + i, 4 + c, l.figures[c]);
            }
            laid += n;
            r += n;
        }
        benchmark::DoNotOptimize(book.LastDataRow(1));
        return laid;
    }

private:
    struct Line {
        QString description, reference, unit;
        double figures[6];
    };
    benchsupport::RawStatement query_;
    const sheet::Workbook* bill_ = nullptr;
    int stopRow_ = 0;
    int M_ = 0;
    int lastRow_ = 0;
    int framed_ = 0;
    int firstRows_ = 0;
};

BENCHMARK_DEFINE_F(ReportCase, BM_RawFirstScreen)(benchmark::State& state) {
    RawFirstScreen raw(state, *generator, *quotation);
    if (!raw)
        return;
    int laid = 0;
    for (auto _ : state)
        laid = raw.Run();
    state.counters["lines_laid"] = laid;
    if (laid == 0)
        state.SkipWithError("no build-up line was laid");
}

// The first screen against its raw first screen on the same report window, in turn (each first as
// often as second): the time is the first screens', the counters the raw first screens' mean and
// the ratio of the two sums, both measured over the same stretches of the machine's time. The two
// cases run apart swing by half from run to run on this shared machine; this ratio does not.
BENCHMARK_DEFINE_F(ReportCase, BM_FirstScreenAgainstRaw)(benchmark::State& state) {
    // Its setup is a first screen of the report, so both start warm.
    RawFirstScreen raw(state, *generator, *quotation);
    if (!raw)
        return;
    Generator& g = *generator;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double oursMs = 0;
    double rawMs = 0;
    int laid = 0;
    bool shown = true;
    bool oursFirst = false;
    const auto timedRaw = [&] {
        state.PauseTiming();
        const auto start = Clock::now();
        laid = raw.Run();
        rawMs += since(start);
        state.ResumeTiming();
    };
    for (auto _ : state) {
        if (!oursFirst)
            timedRaw();
        const auto start = Clock::now();
        g->Timer1_Timer();
        oursMs += since(start);
        shown = shown && g->ReportSheetShown;
        if (oursFirst)
            timedRaw();
        oursFirst = !oursFirst;
    }
    if (!shown)
        state.SkipWithError("the report was not shown");
    else if (laid == 0)
        state.SkipWithError("no build-up line was laid");
    const double turns = double(state.iterations());
    state.counters["ours_ms"] = turns > 0 ? oursMs / turns : 0;
    state.counters["raw_ms"] = turns > 0 ? rawMs / turns : 0;
    state.counters["ratio"] = rawMs > 0 ? oursMs / rawMs : 0;
}

// The first screen at 2,000 tasks against 200, the two in turn (each first as often as second):
// each side starts the report window on its quotation untimed (the generator holds one
// quotation's hand-over at a time, so the two windows cannot stay open side by side) and times a
// first screen after the one its start runs. The two cases run apart swung by half from run to run
// on this shared machine. The time is the 2,000-task first screens'; counters `small_ms` and
// `growth`, the ratio of the two sums.
void BM_FirstScreenGrowth(benchmark::State& state) {
    std::optional<Generator> small, large;
    bool started = true, shown = true;
    const auto start = [&](std::optional<Generator>& g, int tasks) {
        small.reset();
        large.reset();
        g.emplace(g_quotations[{tasks, 25}]);
        started = started && bool(*g);
    };
    const auto firstScreen = [&](std::optional<Generator>& g) {
        if (!*g)
            return;
        (*g)->Timer1_Timer();
        shown = shown && (*g)->ReportSheetShown;
    };
    const benchsupport::InTurnSums sums = benchsupport::RunInTurn(
        state, [&] { start(large, 2000); }, [&] { firstScreen(large); }, [&] { start(small, 200); },
        [&] { firstScreen(small); });
    small.reset();
    large.reset();
    if (!started || !shown) {
        state.SkipWithError(started ? "the report was not shown" : "the report window did not start on the quotation");
        return;
    }
    const double rounds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["small_ms"] = sums.without / rounds;
    state.counters["growth"] = sums.without > 0 ? sums.with / sums.without : 0;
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
BENCHMARK_REGISTER_F(ReportCase, BM_RawFirstScreen)->Args({200, 25})->Args({2000, 25})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_REGISTER_F(ReportCase, BM_FirstScreenAgainstRaw)
    ->Args({2000, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_FirstScreenGrowth)->Unit(benchmark::kMillisecond)->Iterations(12);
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
    const std::string raw1 = "ReportCase/BM_RawFirstScreen/";
    reporter.PrintRatio(raw1 + "2000/25/iterations:5", raw1 + "200/25/iterations:5");
    reporter.PrintRatio("ReportCase/BM_FirstScreen/2000/25/iterations:5", raw1 + "2000/25/iterations:5");
    reporter.PrintRatio("ReportCase/BM_FirstScreen/200/25/iterations:5", raw1 + "200/25/iterations:5");
    reporter.PrintRatio("ReportCase/BM_OverflowReached/2000/50/iterations:2", build + "2000/25/iterations:3");
    g_program.reset();
    return 0;
}
