// Pricing one typed line of a build-up sheet of 9,999 lines and moving the task's totals, against
// a baseline in the same run. The entry: a price typed into a line in the middle of the block, the
// edit prepared (the line found, the undo point opened, the line buffered), the value checked and
// stored, the line priced from its row into its record, the task's totals moved and the row laid
// again. The baseline: the raw SQLite read of the same line and the update of the fields the
// pricing writes, in its own transaction, on a copy of the same working file, and a plain write of
// the row's cells into a copy of the same sheet.
// With kinds shown as columns, a price typed into another kind's block of a line in the middle of
// the block makes a folded line under it (the lines after it moved down, the sheet laid again):
// against the raw statements that move the lines, make the line and mark the two, and the raw
// query and plain write of the block's rows. And a quantity typed on the first line of a print
// group of 100 lines, the question answered Yes: against the raw read and update of the group's
// lines and the plain write of their rows.
#include "bench/support/BuildUpLineBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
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
        buildUp.Pricing().StoreMinuteEntry(text, false);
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

// --- The kind blocks and the print groups, on the same sheet laid again with supply kinds 1 to 5
// and labour kinds 1 to 5 as columns, its last line given up (a folded line needs room), and lines
// 1001 to 1100 a print group.
constexpr int kCarrier = 4981; // supply kind 1, labour kind 1: a line the blocks show
constexpr int kGroupFirst = 1001, kGroupLines = 100;
bool g_kindsLaid = false;

int RowOfLine(int line) {
    const sheet::Workbook& book = g_window->BuildUp().Book();
    const QString task = QString::fromUtf8(g_task);
    for (int r = 1; r <= book.LastDataRow(1); ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task && book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
            return r;
    return 0;
}

bool KindsLaid() {
    if (g_kindsLaid)
        return true;
    g_kindsLaid = true;
    const db::DatabasePtr& d = g_window->State().MinuteObjectDatabase;
    const QString task = QString::fromUtf8(g_task);
    d->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, kBlockLines});
    d->Execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE TaskIndex = ? AND LineNumber > ? AND LineNumber < ?"),
               {QStringLiteral("  G       "), task, kGroupFirst, kGroupFirst + kGroupLines});
    d->Execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
               {QStringLiteral("  F       "), task, kGroupFirst});
    QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    for (int r = 0; r < 10; ++r) {
        s.ColumnPlacement[0][size_t(r)] = int16_t(r < 5 ? r + 1 : 100 + r - 4);
        s.ColumnPlacement[1][size_t(r)] = 2;
    }
    ForMainOnly::RebindMinuteGrid(*g_window);
    g_window->BuildUp().GetLastLineOfTask();
    ui::TestScript::ClearLog();
    // The baselines from here on work on the sheet as it is now laid, kinds as columns and their
    // totals included, and write the cells of a group line's row.
    if (RowOfLine(kGroupFirst) > 0) {
        g_bookCopy = g_window->BuildUp().Book().Clone();
        g_cells = benchsupport::PlainCellsOfRow(g_window->BuildUp(), RowOfLine(kGroupFirst));
    }
    return g_window->State().ThereAreRowInColsShown && g_window->BuildUp().LastLineOfTask == kBlockLines - 1 &&
           RowOfLine(kCarrier) > 0;
}

void BM_KindEntryMakesAFoldedLineIn9999Lines(benchmark::State& state) {
    if (!KindsLaid()) {
        state.SkipWithError("the kinds were not laid as columns");
        return;
    }
    PosteBuildUp& buildUp = g_window->BuildUp();
    sheet::Workbook& book = buildUp.Book();
    const int col = buildUp.TheColOfSupplyKind[2];
    int n = 0;
    bool made = true;
    for (auto _ : state) {
        const int row = RowOfLine(kCarrier);
        book.SetActiveCell(row, col);
        if (!buildUp.Line().PrepareMinuteEdit()) {
            state.SkipWithError("the edit could not be prepared");
            return;
        }
        QString text = QString::number(Typed(++n));
        buildUp.Pricing().StoreMinuteEntry(text, false);
        state.PauseTiming();
        buildUp.GetLastLineOfTask();
        made = made && buildUp.LastLineOfTask == kBlockLines && book.TextSRC(1, row + 1, buildUp.TheMarkerCol) == QLatin1String("H");
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        // The entry taken back for the next one.
        g_window->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!made)
        state.SkipWithError("no folded line was made under the carrier");
    state.counters["rows"] = book.LastDataRow(1);
}

// The block's rows read raw and written plainly into the sheet's copy, as a binding lays them.
void LayTheBlock(sqlite3* db, const std::vector<std::pair<int, QByteArray>>& columns, sheet::Workbook& book, int firstRow) {
    QByteArray sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i].second;
    sql += " FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber";
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    sqlite3_bind_text(s, 1, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
    for (int row = firstRow; sqlite3_step(s) == SQLITE_ROW; ++row)
        for (size_t i = 0; i < columns.size(); ++i) {
            if (sqlite3_column_type(s, int(i)) == SQLITE_TEXT)
                book.SetTextSRC(1, row, columns[i].first,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, int(i))),
                                                  sqlite3_column_bytes(s, int(i))));
            else if (sqlite3_column_type(s, int(i)) != SQLITE_NULL)
                book.SetNumberSRC(1, row, columns[i].first, sqlite3_column_double(s, int(i)));
        }
    sqlite3_finalize(s);
}

std::vector<std::pair<int, QByteArray>> BoundColumns() {
    std::vector<std::pair<int, QByteArray>> columns;
    PosteBuildUp& b = g_window->BuildUp();
    for (int c = 1; c <= b.TheLastBoundCol; ++c)
        if (const int field = b.GetTheStoredColInt(c); field >= 0 && field < int(MinuteFieldCatalogue.size()))
            columns.emplace_back(c, MinuteFieldCatalogue[size_t(field)].FieldName.toUtf8());
    return columns;
}

void BM_BaselineMakeTheLineAndLayTheBlock(benchmark::State& state) {
    if (!KindsLaid()) {
        state.SkipWithError("the kinds were not laid as columns");
        return;
    }
    const benchsupport::RawQuery raw(g_fileCopy, "SELECT 1", SQLITE_OPEN_READWRITE);
    sqlite3* db = raw.Connection();
    const char* statements[] = {
        "UPDATE Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = ?1 AND LineNumber > ?2",
        "UPDATE Minute SET LineNumber = LineNumber - 19999 WHERE TaskIndex = ?1 AND LineNumber >= 20000",
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, SupplyKind, LocalDouble, "
        "PriceOff, CoeffOnPrice, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, EncodingFreeNumField, IndexForWholeMinute) "
        "SELECT TaskIndex, ?2 + 1, Description, Unit, Quantity, 12, 2, 0, 0, 1, 0, '', 0, 1, 2, 0 FROM Minute "
        "WHERE TaskIndex = ?1 AND LineNumber = ?2",
        "UPDATE Minute SET EncodingFreeNumField = 1 WHERE TaskIndex = ?1 AND LineNumber = ?2"};
    std::vector<sqlite3_stmt*> prepared;
    for (const char* sql : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        prepared.push_back(st);
    }
    const std::vector<std::pair<int, QByteArray>> columns = BoundColumns();
    const int firstRow = RowOfLine(1);
    // Laid into a copy of its own: the plain values it writes over the copy's formulas would
    // otherwise leave the group's baseline, which follows, nothing to recalculate.
    const std::unique_ptr<sheet::Workbook> laid = g_bookCopy->Clone();
    sheet::Workbook& book = *laid;
    bool done = true;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : prepared) {
            sqlite3_bind_text(st, 1, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
            if (sqlite3_bind_parameter_count(st) > 1)
                sqlite3_bind_int(st, 2, kCarrier);
            done = sqlite3_step(st) == SQLITE_DONE && done;
            sqlite3_reset(st);
        }
        book.Calc().SetAutoRecalc(false);
        LayTheBlock(db, columns, book, firstRow);
        book.Calc().SetAutoRecalc(true);
        book.Calc().Recalc();
        state.PauseTiming();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    for (sqlite3_stmt* st : prepared)
        sqlite3_finalize(st);
    if (!done)
        state.SkipWithError("the baseline's statements failed");
}

void BM_GroupQuantityAdjustsA100LineGroup(benchmark::State& state) {
    if (!KindsLaid()) {
        state.SkipWithError("the kinds were not laid as columns");
        return;
    }
    PosteBuildUp& buildUp = g_window->BuildUp();
    sheet::Workbook& book = buildUp.Book();
    const int row = RowOfLine(kGroupFirst);
    const int col = buildUp.GetTheColFromField(int16_t(BuildUpFields::Quantity));
    int n = 0;
    for (auto _ : state) {
        book.SetActiveCell(row, col);
        if (!buildUp.Line().PrepareMinuteEdit()) {
            state.SkipWithError("the edit could not be prepared");
            return;
        }
        ui::TestScript::Answer(ui::vbYes);
        QString text = QString::number(2 + ++n % 2);
        buildUp.Pricing().StoreMinuteEntry(text, false);
        if (ui::TestScript::Messages().size() != 1) {
            state.SkipWithError("the question was not asked once");
            return;
        }
        ui::TestScript::ClearLog();
    }
    // The group's last line followed its first.
    const double first = book.NumberSRC(1, row, col), last = book.NumberSRC(1, row + kGroupLines - 1, col);
    if (first != 2 + n % 2 || last <= 0)
        state.SkipWithError("the group did not follow its first line");
    state.counters["lines"] = kGroupLines;
}

void BM_BaselineUpdateTheGroupAndWriteItsRows(benchmark::State& state) {
    if (!KindsLaid()) {
        state.SkipWithError("the kinds were not laid as columns");
        return;
    }
    const benchsupport::RawQuery read(g_fileCopy,
                                      "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= ?2 AND LineNumber < ?3 "
                                      "ORDER BY LineNumber",
                                      SQLITE_OPEN_READWRITE);
    sqlite3* db = read.Connection();
    sqlite3_stmt* select = read.Statement();
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE Minute SET Quantity = ?1, EncodingFreeTextField = ?2, TotalSupply = ?3, TotalCost = ?4, "
                       "FreeDouble1 = ?5, LineSellingPrice = ?6, AlterDate = ?7 WHERE TaskIndex = ?8 AND LineNumber = ?9",
                       -1, &update, nullptr);
    sheet::Workbook& book = *g_bookCopy;
    const int firstRow = RowOfLine(kGroupFirst);
    int n = 0;
    bool stored = true;
    for (auto _ : state) {
        const double q = 2 + ++n % 2;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(select, 1, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
        sqlite3_bind_int(select, 2, kGroupFirst);
        sqlite3_bind_int(select, 3, kGroupFirst + kGroupLines);
        std::vector<std::pair<int, double>> lines;
        book.Calc().SetAutoRecalc(false);
        while (sqlite3_step(select) == SQLITE_ROW)
            lines.emplace_back(sqlite3_column_int(select, 1), sqlite3_column_double(select, 4));
        sqlite3_reset(select);
        for (size_t i = 0; i < lines.size(); ++i) {
            const double quantity = i == 0 ? q : lines[i].second * q / lines[0].second;
            const double supply = quantity * 10;
            sqlite3_bind_double(update, 1, quantity);
            sqlite3_bind_text(update, 2, "12346.986", -1, SQLITE_STATIC);
            sqlite3_bind_double(update, 3, supply);
            sqlite3_bind_double(update, 4, supply);
            sqlite3_bind_double(update, 5, 12);
            sqlite3_bind_double(update, 6, supply * 1.2);
            sqlite3_bind_double(update, 7, 46000.5);
            sqlite3_bind_text(update, 8, g_task.constData(), int(g_task.size()), SQLITE_STATIC);
            sqlite3_bind_int(update, 9, lines[i].first);
            stored = sqlite3_step(update) == SQLITE_DONE && stored;
            sqlite3_reset(update);
            for (const Cell& cell : g_cells) {
                const int r = firstRow + int(i);
                if (cell.number)
                    book.SetNumberSRC(1, r, cell.col, cell.value + quantity);
                else
                    book.SetTextSRC(1, r, cell.col, cell.text);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        book.Calc().SetAutoRecalc(true);
        book.Calc().Recalc();
    }
    sqlite3_finalize(update);
    if (!stored)
        state.SkipWithError("the baseline did not update the group");
    state.counters["lines"] = kGroupLines;
}

BENCHMARK(BM_TypedPricePricedOn9999Lines)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadUpdateAndWriteTheRow)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindEntryMakesAFoldedLineIn9999Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMakeTheLineAndLayTheBlock)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupQuantityAdjustsA100LineGroup)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUpdateTheGroupAndWriteItsRows)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_TypedPricePricedOn9999Lines/iterations:50", "BM_BaselineReadUpdateAndWriteTheRow/iterations:50"},
         {"BM_KindEntryMakesAFoldedLineIn9999Lines/iterations:5", "BM_BaselineMakeTheLineAndLayTheBlock/iterations:5"},
         {"BM_GroupQuantityAdjustsA100LineGroup/iterations:10", "BM_BaselineUpdateTheGroupAndWriteItsRows/iterations:10"}},
        [] {
            g_bookCopy.reset();
            g_window = nullptr;
        });
}
