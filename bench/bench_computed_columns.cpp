// The computed free columns and the application of a layout, against baselines in the same run.
// 1. ForMainOnly::WriteSpecialColumns over the 100,000 lines of the main road's quotation with
//    three formula columns (twice the quantity, the quantity at the rate MO03, the first free
//    column plus one), every result changed: against one raw SQLite SELECT of the same fields, the
//    three formulas computed in plain code and the changed values written by one prepared UPDATE
//    in one transaction, on a copy of the same file.
// 2. The same walk with nothing changed: against the same SELECT and computation alone.
// 3. The layout applied in the build-up view on a task of 9,999 lines (the dialog validated as it
//    opens): against ForMainOnly::RebindMinuteGrid and ReloadMinuteGrid of the same task.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/forms/MinutesAttrib.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/layouts/ForMainOnly_ApplyColumns.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QFile>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kBlockLines = 9999;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_copy;
double g_rate = 0;
bool g_blockOpen = false;

void ResetFreeFields(const QByteArray& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.constData(), &db);
    sqlite3_exec(db, "UPDATE Minute SET FreeUSERNumField01 = 0, FreeUSERNumField02 = 0, FreeUSERNumField03 = 0",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

bool OpenMainRoad() {
    const testsupport::QuotationContent content = testsupport::RealisticContent(benchsupport::MainRoadShape());
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Colonnes.DEV"), content);
    if (!g_window)
        return false;
    const int position = benchsupport::ScreenPositionOf(content, benchsupport::MainRoadTask());
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    slot.HourlyRatesInBase[3] = g_rate = 41.5;
    for (int f = 36; f <= 38; ++f) {
        slot.MinuteColumns[size_t(f)].position = int16_t(60 + f);
        slot.MinuteColumns[size_t(f)].width = 900;
    }
    ForMainOnly::RebindMinuteGrid(*g_window);
    const auto letters = [](int field) {
        return Wendrix::GetColumnLetters(g_window->BuildUp().GetTheColFromField(int16_t(field))) + QStringLiteral("2");
    };
    slot.MinuteColumns[36].formula = QStringLiteral("=%1*2").arg(letters(4));
    slot.MinuteColumns[37].formula = QStringLiteral("=%1*MO03").arg(letters(4));
    slot.MinuteColumns[38].formula = QStringLiteral("=%1+1").arg(letters(36));
    ForMainOnly::RebindMinuteGrid(*g_window);
    // The baselines work on a copy: the window's transaction holds the working copy.
    g_window->CommitAndBeginTrans(true, QString());
    g_copy = benchsupport::WorkingCopyFileName() + "-baseline";
    QFile::remove(QFile::decodeName(g_copy));
    return g_window->BuildUp().TheMinuteHandlesFormulas &&
           QFile::copy(QFile::decodeName(benchsupport::WorkingCopyFileName()), QFile::decodeName(g_copy));
}

// The fields read, the three formulas computed, and (when `write`) the values that changed written.
int64_t PlainWalk(bool write) {
    benchsupport::RawQuery read(g_copy,
                                "SELECT TaskIndex, LineNumber, Quantity, FreeUSERNumField01, FreeUSERNumField02, "
                                "FreeUSERNumField03 FROM Minute ORDER BY TaskIndex, LineNumber",
                                SQLITE_OPEN_READWRITE);
    sqlite3_stmt* update = nullptr;
    sqlite3* db = read.Connection();
    if (write) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "UPDATE Minute SET FreeUSERNumField01 = ?, FreeUSERNumField02 = ?, FreeUSERNumField03 = ? "
                           "WHERE TaskIndex = ? AND LineNumber = ?",
                           -1, &update, nullptr);
    }
    int64_t changed = 0;
    sqlite3_stmt* s = read.Statement();
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_int(s, 1) == 0)
            continue;
        const double q = sqlite3_column_double(s, 2);
        const double a = q * 2, b = q * g_rate, c = a + 1;
        if (a == sqlite3_column_double(s, 3) && b == sqlite3_column_double(s, 4) && c == sqlite3_column_double(s, 5))
            continue;
        ++changed;
        if (!write)
            continue;
        sqlite3_bind_double(update, 1, a);
        sqlite3_bind_double(update, 2, b);
        sqlite3_bind_double(update, 3, c);
        sqlite3_bind_value(update, 4, sqlite3_column_value(s, 0));
        sqlite3_bind_int(update, 5, sqlite3_column_int(s, 1));
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    if (write) {
        sqlite3_finalize(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return changed;
}

void BM_WriteSpecialColumns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_window->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = 0, FreeUSERNumField02 = 0, FreeUSERNumField03 = 0"));
        state.ResumeTiming();
        ForMainOnly::WriteSpecialColumns(*g_window);
    }
}

void BM_BaselineSelectComputeUpdate(benchmark::State& state) {
    int64_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetFreeFields(g_copy);
        state.ResumeTiming();
        changed = PlainWalk(true);
    }
    state.counters["lines"] = double(changed);
}

void BM_WriteSpecialColumnsUnchanged(benchmark::State& state) {
    ForMainOnly::WriteSpecialColumns(*g_window);
    for (auto _ : state)
        ForMainOnly::WriteSpecialColumns(*g_window);
}

void BM_BaselineSelectAndComputeAlone(benchmark::State& state) {
    PlainWalk(true);
    int64_t changed = 0;
    for (auto _ : state)
        changed = PlainWalk(false);
    state.counters["changed"] = double(changed);
}

// --- The layout applied on one task of 9,999 lines.
bool OpenOneLargeBlock() {
    if (g_blockOpen)
        return true;
    g_blockOpen = true;
    benchsupport::CloseWithoutSaving(g_window);
    const testsupport::QuotationContent content = testsupport::RealisticContent({1, 1, kBlockLines + 1});
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Bloc.DEV"), content);
    if (!g_window)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(
        PosteTree::NodeKey(benchsupport::ScreenPositionOf(content, testsupport::RealisticTaskIndex(1, 1))));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    return g_window->BuildUp().Book().LastDataRow(1) >= kBlockLines;
}

void BM_ApplyColumnAttributes(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    for (auto _ : state) {
        ui::TestScript::AnswerFormAs<MinutesAttrib>([](MinutesAttrib& d) { d.Command1[3]->click(); });
        ForMainOnly::ApplyColumnAttributes(*g_window);
    }
    state.counters["rows"] = g_window->BuildUp().Book().LastDataRow(1);
}

void BM_BaselineRebindAndReload(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    for (auto _ : state) {
        ForMainOnly::RebindMinuteGrid(*g_window);
        ForMainOnly::ReloadMinuteGrid(*g_window, 2, 4, false, 0, 0, QString());
    }
}

BENCHMARK(BM_WriteSpecialColumns)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineSelectComputeUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSpecialColumnsUnchanged)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineSelectAndComputeAlone)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyColumnAttributes)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRebindAndReload)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenMainRoad(); },
        {{"BM_WriteSpecialColumns/iterations:3", "BM_BaselineSelectComputeUpdate/iterations:3"},
         {"BM_WriteSpecialColumnsUnchanged/iterations:3", "BM_BaselineSelectAndComputeAlone/iterations:3"},
         {"BM_ApplyColumnAttributes/iterations:5", "BM_BaselineRebindAndReload/iterations:5"}},
        [] { g_window = nullptr; });
}
