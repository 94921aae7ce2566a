// Pricing one typed line of a build-up sheet of 9,999 lines and moving the task's totals, against
// a baseline in the same run. The entry: a price typed into a line in the middle of the block, the
// edit prepared (the line found, the undo point opened, the line buffered), the value checked and
// stored, the line priced from its row into its record, the task's totals moved and the row laid
// again. The baseline: the raw SQLite read of the same line and the update of the fields the
// pricing writes, in its own transaction, on a copy of the same working file, and a plain write of
// the row's cells into a copy of the same sheet.
#include "bench/support/BuildUpLineBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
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
QByteArray g_fileCopy;
std::unique_ptr<sheet::Workbook> g_bookCopy;
using Cell = benchsupport::BuildUpLineCell;
std::vector<Cell> g_cells;

// The price of the n-th entry: never the one before it.
double Typed(int n) {
    return 10 + n % 97;
}

bool Open() {
    benchsupport::BuildUpLine line;
    const bool ready = benchsupport::OpenBuildUpLine(
        *g_program, QStringLiteral("Prix.DEV"), testsupport::RealisticPricedContent({1, 1, kBlockLines + 1}), kLine,
        int16_t(BuildUpFields::PricePerUnit), line);
    g_window = line.window;
    g_task = line.task;
    g_row = line.row;
    g_col = line.col;
    g_cells = std::move(line.cells);
    g_fileCopy = line.fileCopy;
    g_bookCopy = std::move(line.bookCopy);
    return ready;
}

double Stored(const char* field) {
    const db::RecordsetPtr r = g_window->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT ") + QLatin1String(field) +
            QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        db::dbOpenSnapshot, {QString::fromUtf8(g_task), kLine});
    const double v = r->EOF_() ? -1 : r->Fields(0).Value().toDouble();
    r->Close();
    return v;
}

void BM_TypedPricePricedOn9999Lines(benchmark::State& state) {
    PosteBuildUp& buildUp = g_window->BuildUp();
    sheet::Workbook& book = buildUp.Book();
    int n = 0;
    for (auto _ : state) {
        book.SetActiveCell(g_row, g_col);
        if (!buildUp.Line().PrepareMinuteEdit()) {
            state.SkipWithError("the edit could not be prepared");
            return;
        }
        QString text = QString::number(Typed(++n));
        buildUp.StoreMinuteEntry(text, false);
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
    }
    const double supply = Stored("TotalSupply");
    if (Stored("PricePerUnit") != Typed(n) || supply <= 0 || book.NumberSRC(1, g_row, g_col) != Typed(n) ||
        book.NumberSRC(1, g_row, buildUp.GetTheColFromField(int16_t(BuildUpFields::TotalSupply))) != supply)
        state.SkipWithError("the typed price was not stored, priced and shown");
    state.counters["rows"] = book.LastDataRow(1);
}

// The line read, the priced fields updated in a transaction, the row's cells written.
void BM_BaselineReadUpdateAndWriteTheRow(benchmark::State& state) {
    const benchsupport::RawQuery read(g_fileCopy, "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber = ?2",
                                      SQLITE_OPEN_READWRITE);
    if (!read.Error().empty()) {
        static std::string error;
        error = read.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = read.Connection();
    sqlite3_stmt* select = read.Statement();
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(db,
                           "UPDATE Minute SET PricePerUnit = ?1, TotalSupply = ?2, TotalCost = ?3, FreeDouble1 = ?4, "
                           "LineSellingPrice = ?5, TimeUnit = ?6, AlterDate = ?7 WHERE TaskIndex = ?8 AND "
                           "LineNumber = ?9",
                           -1, &update, nullptr) != SQLITE_OK) {
        state.SkipWithError("the baseline's update was not prepared");
        return;
    }
    sheet::Workbook& book = *g_bookCopy;
    int n = 0;
    bool stored = true;
    for (auto _ : state) {
        const double price = Typed(++n);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(select, 1, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
        sqlite3_bind_int(select, 2, kLine);
        double quantity = 0;
        if (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(select); ++c) {
                if (c == 4)
                    quantity = sqlite3_column_double(select, c);
                else
                    benchmark::DoNotOptimize(sqlite3_column_value(select, c));
            }
        }
        sqlite3_reset(select);
        const double supply = quantity * price;
        sqlite3_bind_double(update, 1, price);
        sqlite3_bind_double(update, 2, supply);
        sqlite3_bind_double(update, 3, supply);
        sqlite3_bind_double(update, 4, price * 1.2);
        sqlite3_bind_double(update, 5, supply * 1.2);
        sqlite3_bind_text(update, 6, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(update, 7, 46000.5);
        sqlite3_bind_text(update, 8, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
        sqlite3_bind_int(update, 9, kLine);
        stored = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1 && stored;
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        for (const Cell& cell : g_cells) {
            if (cell.col == g_col)
                book.SetNumberSRC(1, g_row, cell.col, price);
            else if (cell.number)
                book.SetNumberSRC(1, g_row, cell.col, cell.value);
            else
                book.SetTextSRC(1, g_row, cell.col, cell.text);
        }
    }
    sqlite3_finalize(update);
    if (!stored)
        state.SkipWithError("the baseline did not update the line");
    state.counters["cells"] = double(g_cells.size());
}

BENCHMARK(BM_TypedPricePricedOn9999Lines)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadUpdateAndWriteTheRow)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_TypedPricePricedOn9999Lines/iterations:50", "BM_BaselineReadUpdateAndWriteTheRow/iterations:50"}},
        [] {
            g_bookCopy.reset();
            g_window = nullptr;
        });
}
