// The find-next searches of the build-up view on the main road's quotation (2,000 tasks, 100,000
// lines), in the real window, against baselines in the same run.
// 1. A whole-quotation text search in the six fields whose only match is on the line before the
//    start, so that the walk goes round the whole quotation: against one raw SELECT of the same
//    fields of every line in index order with the same text test in a loop.
// 2. A whole-quotation anomaly search on a quotation without anomaly: against the same raw SELECT
//    of the fields the tests read, with the same tests in a loop.
// 3. The cursor put on a match in a task whose block the sheet does not lay (the sheet laid on
//    it, the task opened): against laying the sheet on that task alone.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/LineSearch.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

const QString kText = QStringLiteral("Repère introuvable");
constexpr int kAllFields = 1 | 2 | 4 | 8 | 16 | 32;
constexpr int kWholeQuotation = 256;
constexpr int kAnomalies = 1 | 2 | 32;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
int g_taskPosition = -1;
// The last task of the quotation, far below the open one: the sheet does not lay its block.
const QString kFarTask = testsupport::RealisticTaskIndex(25 - 1, 79 - 1);

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

int RowOf(int line) {
    return benchsupport::RowOfLine(*g_window, g_task, line);
}

bool OpenLargeQuotation() {
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent(benchsupport::MainRoadShape());
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Chercher.DEV"), content);
    if (!g_window)
        return false;
    g_window->resize(1200, 700);
    g_task = benchsupport::MainRoadTask();
    // No line is incomplete for the anomaly tests; one line holds the text, line 1 of the task.
    const db::DatabasePtr& d = g_window->State().MinuteObjectDatabase;
    d->Execute(QStringLiteral("UPDATE Minute SET TimeKind = 1 WHERE TimeKind = 0"));
    d->Execute(QStringLiteral("UPDATE Minute SET SupplyKind = 1 WHERE SupplyKind = 0"));
    d->Execute(QStringLiteral("UPDATE Minute SET Description = 'Ligne' WHERE TRIM(COALESCE(Description, '')) = ''"));
    d->Execute(QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 1"), {kText, g_task});
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_taskPosition = position;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    ui::TestScript::ClearLog();
    g_window->State().SharedTextToFind = kText;
    return g_window->State().TaskCurrentlyOpen == g_task && RowOf(2) > 0;
}

// The cursor on line 2 of the task, as a click puts it.
void CursorOnLineTwo() {
    const int row = RowOf(2);
    BuildUp().Book().Selections().SetSelection(row, BuildUp().ThePositionOfDescro, row, BuildUp().ThePositionOfDescro);
    BuildUp().Book().SetActiveCell(row, BuildUp().ThePositionOfDescro);
}

void BM_TextSearchRoundTheQuotation(benchmark::State& state) {
    FindInMinuteColumns = int16_t(kAllFields | kWholeQuotation);
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        CursorOnLineTwo();
        state.ResumeTiming();
        BuildUp().Commands().FindTextInMinutes();
        found = found && BuildUp().Book().Row() == RowOf(1);
    }
    FindInMinuteColumns = 1;
    if (!found || !ui::TestScript::Log().empty())
        state.SkipWithError("the search did not stop on the line before its start");
}

void BM_AnomalySearchWithoutAnomaly(benchmark::State& state) {
    AnomalyCheckFlags = int16_t(kAnomalies);
    for (auto _ : state) {
        state.PauseTiming();
        CursorOnLineTwo();
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        state.ResumeTiming();
        BuildUp().Commands().FindMinuteAnomalies();
    }
    AnomalyCheckFlags = 35;
    const QStringList shown = ui::TestScript::MessageTexts();
    if (shown != QStringList{QStringLiteral("Aucune anomalie rencontrée dans le devis !")})
        state.SkipWithError("the search found an anomaly");
}

// The sheet back on the bench's task, opened as a click in the tree opens it; false when the far
// task's block is then laid too.
bool BackOnTheTask() {
    ForMainOnly::ReloadMinuteGrid(*g_window, 0, 0, false, 0, 0, g_task);
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(g_taskPosition));
    ui::DoEvents();
    return g_window->State().TaskCurrentlyOpen == g_task && RowOf(1) > 0 &&
           benchsupport::RowOfLine(*g_window, kFarTask, 1) == 0;
}

// The timed work from the bench's task each time; `done` tells whether it reached the far task.
// One untimed round first: the first switch of the session to the far task reads its lines from
// the disk and starts the file's first write, which the routine that runs second would not pay.
template <typename Work, typename Done> void FromTheTask(benchmark::State& state, Work work, Done done) {
    bool ok = BackOnTheTask() && work();
    for (auto _ : state) {
        state.PauseTiming();
        if (!BackOnTheTask()) {
            state.SkipWithError("the far task is laid with the bench's task");
            break;
        }
        state.ResumeTiming();
        ok = work() && ok;
    }
    if (!ok || !done())
        state.SkipWithError("the far task's line was not reached");
    BackOnTheTask();
}

void BM_PlaceOnATaskNotLaid(benchmark::State& state) {
    FromTheTask(
        state,
        [] {
            return BuildUp().Cursor().PutCursorOnLine(kFarTask, 1, BuildUp().ThePositionOfDescro,
                                                      std::nullopt);
        },
        [] { return g_window->State().TaskCurrentlyOpen == kFarTask; });
}

void BM_BaselineReloadTheTask(benchmark::State& state) {
    FromTheTask(
        state, [] { return ForMainOnly::ReloadMinuteGrid(*g_window, 0, 0, false, 0, 0, kFarTask); },
        [] { return benchsupport::RowOfLine(*g_window, kFarTask, 1) > 0; });
}

QString Text(sqlite3_stmt* s, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
}

// The raw walk: every line in index order, line 0 and folded lines left out, the test on each.
template <typename Test> void RawWalk(benchmark::State& state, const char* select, Test test) {
    const benchsupport::RawQuery read(benchsupport::WorkingCopyFileName(), select);
    if (!read.Error().empty()) {
        static std::string error;
        error = read.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3_stmt* s = read.Statement();
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            if (sqlite3_column_int(s, 1) != 0 && sqlite3_column_int(s, 2) != 2 && test(s))
                ++matches;
        sqlite3_reset(s);
    }
    state.counters["matches"] = matches;
}

void BM_BaselineRawTextWalk(benchmark::State& state) {
    RawWalk(state,
            "SELECT TaskIndex, LineNumber, EncodingFreeNumField, Description, Unit, Reference, Familly, Supplier, "
            "UserDefinedField FROM Minute ORDER BY TaskIndex, LineNumber",
            [](sqlite3_stmt* s) {
                for (int c = 3; c <= 8; ++c)
                    if (LineSearch::ContainsText(Text(s, c), kText, false, false))
                        return true;
                return false;
            });
}

void BM_BaselineRawAnomalyWalk(benchmark::State& state) {
    RawWalk(state,
            "SELECT TaskIndex, LineNumber, EncodingFreeNumField, TimePerUnit, PricePerUnit, Quantity, TimeKind, "
            "SupplyKind, LocalDouble, Description, Reference FROM Minute ORDER BY TaskIndex, LineNumber",
            [](sqlite3_stmt* s) {
                LineSearch::LineFigures f;
                f.timePerUnit = sqlite3_column_double(s, 3);
                f.pricePerUnit = sqlite3_column_double(s, 4);
                f.quantity = sqlite3_column_double(s, 5);
                f.timeKind = sqlite3_column_int(s, 6);
                f.supplyKind = sqlite3_column_int(s, 7);
                f.currency = sqlite3_column_int(s, 8);
                f.description = Text(s, 9);
                f.reference = Text(s, 10);
                return !LineSearch::FirstAnomaly(f, kAnomalies).isEmpty();
            });
}

BENCHMARK(BM_TextSearchRoundTheQuotation)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawTextWalk)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnomalySearchWithoutAnomaly)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawAnomalyWalk)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceOnATaskNotLaid)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReloadTheTask)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_TextSearchRoundTheQuotation/iterations:3", "BM_BaselineRawTextWalk/iterations:3"},
         {"BM_AnomalySearchWithoutAnomaly/iterations:3", "BM_BaselineRawAnomalyWalk/iterations:3"},
         {"BM_PlaceOnATaskNotLaid/iterations:20", "BM_BaselineReloadTheTask/iterations:20"}},
        [] { g_window = nullptr; });
}
