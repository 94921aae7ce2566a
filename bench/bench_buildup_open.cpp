// The opening of the build-up sheet, against baselines in the same run.
// 1. OpenQuotation with its binding on a quotation of 2,000 tasks and 100,000 build-up lines, the
//    window at a fixed height (the blocks of three window heights laid, the columns built again):
//    against a raw SQLite query of the build-up lines of the tasks laid and a plain loop writing
//    their values into the same cells of the sheet.
// 2. The binding of one block of 9,999 lines, its columns rebuilt and two formula columns present:
//    against a raw SQLite query of the same 9,999 rows and a plain loop writing the same cells,
//    the formulas included, recalculated once.
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kBlockLines = 9999;
// The window's fixed size, in pixels.
constexpr int kWindowWidth = 1200, kWindowHeight = 700;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_workingCopy;
bool g_blockOpen = false;

using benchsupport::Laid;
Laid g_laid;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

Laid ReadLaid() {
    return benchsupport::ReadLaid(BuildUp());
}

void OpenTheTask() {
    QString key = g_task;
    BuildUp().ODBCIsBinded = false;
    BuildUp().OpenQuotation(key, false);
}

bool OpenQuotationOf(const testsupport::QuotationContent& content, const QString& name, const QString& task) {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, name, content);
    if (!g_window)
        return false;
    g_window->resize(kWindowWidth, kWindowHeight);
    g_task = task;
    const int position = benchsupport::ScreenPositionOf(content, task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    g_workingCopy = benchsupport::WorkingCopyFileName();
    OpenTheTask();
    g_laid = ReadLaid();
    return !g_laid.tasks.empty() && g_laid.tasks.front().key == task.toUtf8();
}

bool OpenLargeQuotation() {
    return OpenQuotationOf(testsupport::RealisticContent(benchsupport::MainRoadShape()), QStringLiteral("Minutes.DEV"),
                           benchsupport::MainRoadTask());
}

// The quotation of one task of 9,999 lines in place of the large one, two formula columns in its
// layout: one on the quantity and a rate, one summed in the total row.
bool OpenOneLargeBlock() {
    if (g_blockOpen)
        return true;
    benchsupport::CloseWithoutSaving(g_window);
    g_blockOpen = true;
    if (!OpenQuotationOf(testsupport::RealisticContent({1, 1, kBlockLines + 1}), QStringLiteral("Bloc.DEV"),
                         testsupport::RealisticTaskIndex(1, 1)))
        return false;
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    const int first = g_laid.tasks.front().firstRow;
    const QString q = Wendrix::GetColumnLetters(BuildUp().GetTheColFromField(4));
    slot.HourlyRatesInBase[20] = 40;
    slot.MinuteColumns[36].position = 90;
    slot.MinuteColumns[36].width = 900;
    slot.MinuteColumns[36].formula = QStringLiteral("=%1%2*MO20+%1$%2").arg(q).arg(first);
    slot.MinuteColumns[37].position = 91;
    slot.MinuteColumns[37].width = 900;
    slot.MinuteColumns[37].formula = QStringLiteral("@=%1%2+1").arg(q).arg(first);
    OpenTheTask();
    g_laid = ReadLaid();
    return BuildUp().TheMinuteHandlesFormulas && g_laid.tasks.size() == 1 && g_laid.tasks.front().lines == kBlockLines;
}

void BM_OpenQuotationWithBinding(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BuildUp().CloseTheTask(false, false, false);
        state.ResumeTiming();
        OpenTheTask();
    }
    state.counters["tasks"] = double(ReadLaid().tasks.size());
    state.counters["rows"] = BuildUp().Book().LastDataRow(1);
}

void BM_BindOneBlockOf9999Lines(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    for (auto _ : state) {
        BuildUp().ODBCIsBinded = false;
        BuildUp().BindToODBC();
    }
    const Laid laid = ReadLaid();
    if (laid.formulas.size() != g_laid.formulas.size() || laid.rows != kBlockLines)
        state.SkipWithError("the block was not laid with its formulas");
    state.counters["rows"] = laid.rows;
}

void QueryAndWrite(benchmark::State& state) {
    benchsupport::QueryAndWrite(state, BuildUp(), g_laid, g_workingCopy);
}

void BM_BaselineQueryAndWriteOfTheLaidTasks(benchmark::State& state) {
    QueryAndWrite(state);
}

void BM_BaselineQueryAndWriteOfTheBlock(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    QueryAndWrite(state);
}

BENCHMARK(BM_OpenQuotationWithBinding)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteOfTheLaidTasks)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindOneBlockOf9999Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteOfTheBlock)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_OpenQuotationWithBinding/iterations:20", "BM_BaselineQueryAndWriteOfTheLaidTasks/iterations:20"},
         {"BM_BindOneBlockOf9999Lines/iterations:5", "BM_BaselineQueryAndWriteOfTheBlock/iterations:5"}},
        [] { g_window = nullptr; });
}
