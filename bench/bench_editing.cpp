// A typed entry on the build-up sheet of one task of 9,999 lines, against a baseline in the same
// run. The entry: a quantity typed into a line in the middle of the block, from the start of the
// edit through its end, the line's record stored and the row shown again by the control. The
// baseline: the raw SQLite update of the same line's quantity in its own transaction, on a copy of
// the same working file, and a plain write of the row's cells into a copy of the same sheet; a
// second baseline writes the typed cell alone.
#include "bench/support/BuildUpLineBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kBlockLines = 9999;
// The line typed into: the middle of the block.
constexpr int kLine = 5000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_task;
int g_row = 0, g_col = 0;
// The copies the baseline works on.
QByteArray g_fileCopy;
std::unique_ptr<sheet::Workbook> g_bookCopy;
// The row's cells as laid: each bound column, its number or its text.
using Cell = benchsupport::BuildUpLineCell;
std::vector<Cell> g_cells;

ui::SheetControl& Grid() {
    return *qobject_cast<ui::SheetControl*>(g_window->F1Book1(2));
}

// The quantity of the n-th entry: never the one before it.
double Typed(int n) {
    return 1 + n % 97;
}

bool Open() {
    benchsupport::BuildUpLine line;
    const bool ready = benchsupport::OpenBuildUpLine(
        *g_program, QStringLiteral("Saisie.DEV"), testsupport::RealisticContent({1, 1, kBlockLines + 1}), kLine,
        int16_t(BuildUpFields::Quantity), line);
    g_window = line.window;
    g_task = line.task;
    g_row = line.row;
    g_col = line.col;
    g_cells = std::move(line.cells);
    g_fileCopy = line.fileCopy;
    g_bookCopy = std::move(line.bookCopy);
    return ready;
}

// The quantity that the window's connection reads from the line typed into.
double StoredQuantity() {
    const db::RecordsetPtr r = g_window->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT Quantity FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        db::dbOpenSnapshot, {QString::fromUtf8(g_task), kLine});
    const double v = r->EOF_() ? -1 : r->Fields(0).Value().toDouble();
    r->Close();
    return v;
}

void BM_TypedQuantityOn9999Lines(benchmark::State& state) {
    ui::SheetControl& grid = Grid();
    int n = 0;
    for (auto _ : state) {
        grid.Book().SetActiveCell(g_row, g_col);
        grid.Editing().StartCellEdit();
        grid.Editing().SetEditText(QString::number(Typed(++n)));
        grid.Editing().FinishCellEdit();
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
    }
    if (grid.Editing().EditInProgress() || StoredQuantity() != Typed(n) ||
        g_window->BuildUp().Book().NumberSRC(1, g_row, g_col) != Typed(n))
        state.SkipWithError("the typed quantity was not stored into its line and its cell");
    state.counters["rows"] = g_window->BuildUp().Book().LastDataRow(1);
}

// The update, then the row's cells written, or the typed cell alone: the cell that the window
// writes until the line is priced as it is typed.
void Baseline(benchmark::State& state, bool wholeRow) {
    const benchsupport::RawQuery update(
        g_fileCopy, "UPDATE Minute SET Quantity = ?1 WHERE TaskIndex = ?2 AND LineNumber = ?3",
        SQLITE_OPEN_READWRITE);
    if (!update.Error().empty()) {
        static std::string error;
        error = update.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = update.Connection();
    sqlite3_stmt* s = update.Statement();
    sheet::Workbook& book = *g_bookCopy;
    int n = 0;
    bool stored = true;
    for (auto _ : state) {
        const double quantity = Typed(++n);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_double(s, 1, quantity);
        sqlite3_bind_text(s, 2, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, kLine);
        stored = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(db) == 1 && stored;
        sqlite3_reset(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (!wholeRow)
            book.SetNumberSRC(1, g_row, g_col, quantity);
        else
            for (const Cell& cell : g_cells) {
                if (cell.col == g_col)
                    book.SetNumberSRC(1, g_row, cell.col, quantity);
                else if (cell.number)
                    book.SetNumberSRC(1, g_row, cell.col, cell.value);
                else
                    book.SetTextSRC(1, g_row, cell.col, cell.text);
            }
    }
    if (!stored)
        state.SkipWithError("the baseline did not update the line");
    state.counters["cells"] = wholeRow ? double(g_cells.size()) : 1;
}

void BM_BaselineUpdateAndWriteTheRow(benchmark::State& state) {
    Baseline(state, true);
}
void BM_BaselineUpdateAndWriteTheCell(benchmark::State& state) {
    Baseline(state, false);
}

BENCHMARK(BM_TypedQuantityOn9999Lines)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUpdateAndWriteTheRow)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUpdateAndWriteTheCell)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_TypedQuantityOn9999Lines/iterations:50", "BM_BaselineUpdateAndWriteTheRow/iterations:50"},
         {"BM_TypedQuantityOn9999Lines/iterations:50", "BM_BaselineUpdateAndWriteTheCell/iterations:50"}},
        [] {
            g_bookCopy.reset();
            g_window = nullptr;
        });
}
