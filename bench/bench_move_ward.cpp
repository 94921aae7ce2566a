// The step to the next task without sub-tasks of the button bar (MDIZX::MoveWard) on the quotation
// of the main road (2,000 tasks, 100,000 build-up lines): from the last task of a chapter over the
// next chapter's branch to its first task, its build-up sheet opened, against the same task made
// current, its sheet opened and the focus given back directly, in the same run.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "platform/db/Recordset.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
const QString g_from = testsupport::RealisticTaskIndex(1, 79);
const QString g_to = testsupport::RealisticTaskIndex(2, 1);

bool OpenLargeQuotation() {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Pas.DEV"),
                                                testsupport::RealisticContent(benchsupport::MainRoadShape()));
    if (!g_window)
        return false;
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    return true;
}

// The task the step starts from made current, no build-up sheet open.
void StartFrom() {
    g_window->BuildUp().CloseTheTask(false, false, false);
    g_window->Tree().SetNormalAsClone(g_from);
}

// Both roads taken once before either is timed: the first opening of a build-up sheet after the
// quotation's own opening pays for caches that every later one finds warm, and it would otherwise
// fall on whichever benchmark runs first.
void WarmBothRoads() {
    StartFrom();
    g_program->Main().MoveWard(false);
    StartFrom();
    g_window->Tree().SetNormalAsClone(g_to);
    MovingBetweenTasks = true;
    g_window->Tree().OpenTask();
}

bool Arrived(benchmark::State& state) {
    const QString at = g_window->State().WPRCloneRecordset->Fields(QStringLiteral("WPRIndex")).asText();
    if (at != g_to || g_window->State().TaskCurrentlyOpen != g_to) {
        state.SkipWithError("the step did not reach its task");
        return false;
    }
    return true;
}

void BM_MoveWardOverABranch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StartFrom();
        state.ResumeTiming();
        g_program->Main().MoveWard(false);
    }
    Arrived(state);
}

void BM_BaselineOpenTheTaskDirectly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StartFrom();
        state.ResumeTiming();
        g_window->Tree().SetNormalAsClone(g_to);
        MovingBetweenTasks = true;
        g_window->Tree().OpenTask();
        g_window->GiveFocusTOActiveControl();
    }
    Arrived(state);
}

} // namespace

BENCHMARK(BM_MoveWardOverABranch)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpenTheTaskDirectly)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            if (!OpenLargeQuotation())
                return false;
            WarmBothRoads();
            return true;
        },
        {{"BM_MoveWardOverABranch/iterations:20", "BM_BaselineOpenTheTaskDirectly/iterations:20"}},
        [] { g_window = nullptr; });
}
