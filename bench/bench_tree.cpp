// Building the task tree of a quotation of 2,000 tasks from its task table, against a baseline in
// the same run: a raw SQLite query of the same rows and a plain loop adding the same keyed nodes
// with their texts to the same tree widget. And the checks of the task table that come before the
// tree at every load, on the same sound table, against a raw SQLite read of the rows they look at.
#include "bench/support/ProgramBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

// The total, 25 chapters and 79 tasks in each: 2,001 nodes.
constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_workingCopy;

bool OpenLargeQuotation() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kChapters * kTasksPerChapter;
    const QString dvz = testsupport::TestQuotationFolder + QStringLiteral("Arbre.DVZ");
    testsupport::BuildCompressedQuotation(dvz, testsupport::RealisticContent(shape));
    testsupport::AnswerCompressionWindow();
    g_program->Main().FileToOpen = dvz;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_workingCopy =
        QFile::encodeName(fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths));
    return true;
}

void BM_ReloadingTree(benchmark::State& state) {
    for (auto _ : state) {
        if (!g_window->Tree().ReloadingTree()) {
            state.SkipWithError("the tree did not load");
            break;
        }
    }
    state.counters["nodes"] = g_window->Tree().CatalogTree->Count();
}

// The same rows in screen order straight from SQLite, each node added under the last node of the
// level above it, with its key and its text.
void BM_BaselineQueryAndPlainAdds(benchmark::State& state) {
    ui::TreeView& tree = *g_window->Tree().CatalogTree;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(g_workingCopy,
                                       "SELECT WPRIndex, WPRPosOnScreen, WPRLabel FROM WordProc "
                                       "ORDER BY WPRPosOnScreen, WPRIndex COLLATE BINARY");
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    for (auto _ : state) {
        tree.Clear();
        std::array<QString, 9> lastOfLevel;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            const QString key = QString::number(sqlite3_column_int(s, 1)) + QLatin1Char('A');
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
            const int level = PosteTree::ReturnIndent(index);
            tree.Add(level <= 1 ? QString() : lastOfLevel[size_t(level - 1)],
                     level <= 1 ? ui::tvwLast : ui::tvwChild, key, text);
            lastOfLevel[size_t(level)] = key;
        }
        sqlite3_reset(s);
    }
    state.counters["nodes"] = tree.Count();
}

// The checks find nothing to repair here: they read, order and walk the rows, and write nothing.
void BM_TaskTableChecks(benchmark::State& state) {
    for (auto _ : state) {
        const PosteTree::LoadRepairs repairs = g_window->Tree().CheckAndRepairTaskTable();
        if (repairs.written || repairs.abandoned) {
            state.SkipWithError("the sound table was repaired");
            break;
        }
    }
}

// The same five fields of every row in index order, straight from SQLite.
void BM_BaselineIndexOrderRead(benchmark::State& state) {
    const benchsupport::RawQuery query(g_workingCopy,
                                       "SELECT rowid, WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc "
                                       "ORDER BY WPRIndex COLLATE BINARY, WPRPosOnScreen");
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    for (auto _ : state) {
        int64_t rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            const QString label = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
            const QString third = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
            rows += sqlite3_column_int64(s, 0) + sqlite3_column_int(s, 2) + index.size() + label.size() +
                    third.size();
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_ReloadingTree)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskTableChecks)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineIndexOrderRead)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndPlainAdds)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    {
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
        try {
            g_program = std::make_unique<testsupport::ProgramUnderTest>();
            if (!OpenLargeQuotation()) {
                std::fprintf(stderr, "the quotation did not open\n");
                return 4;
            }
        } catch (const basic::Error& e) {
            std::fprintf(stderr, "setup failed: %s\n", e.what());
            return 4;
        }
        benchmark::Initialize(&argc, argv);
        benchsupport::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto ours = reporter.perIteration.find("BM_ReloadingTree/iterations:10");
        const auto base = reporter.perIteration.find("BM_BaselineQueryAndPlainAdds/iterations:10");
        if (ours != reporter.perIteration.end() && base != reporter.perIteration.end() && base->second > 0)
            std::printf("ratio BM_ReloadingTree / BM_BaselineQueryAndPlainAdds = %.2f\n",
                        ours->second / base->second);
        reporter.PrintRatio("BM_TaskTableChecks/iterations:10", "BM_BaselineIndexOrderRead/iterations:10");
        benchmark::Shutdown();
        g_window = nullptr;
        g_program.reset();
    }
    ui::TestScript::Uninstall();
    return 0;
}
