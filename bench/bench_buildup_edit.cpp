// The line commands of the build-up sheet on a task of 5,000 lines open in the real window, against
// baselines in the same run.
// 1. The copy of the 5,000 lines into the copy buffer: against the raw SQLite statements writing
//    the same rows into the buffer file (attach, insert of the same columns, header line) in one
//    transaction.
// 2. The paste of the 5,000 lines before line 1 of the task cut down to 4,000 lines (a paste of
//    5,000 into 5,000 would pass the limit of 9,999 lines), the sheet laid again: against the raw
//    statements on both files (the task's lines moved through the two-step offset, the buffer's
//    rows inserted from the attached buffer) and a plain loop writing the 9,000 rows' cells into
//    the sheet.
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/BranchPlan.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kLines = 5000, kKept = 4000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_workingCopy, g_buffer, g_columns;
benchsupport::Laid g_laid;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

int BufferCount() {
    return BuildUpLineBuffer(*BufferDatabase).Count(BuildUpLineBuffer::CopyKey);
}

int TaskLines() {
    int n = 0;
    g_window->State().MinuteObjectDatabase->ReadRows(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"), {g_task},
        [&](const db::RowView& row) { n = int(row.Number(0)); });
    return n;
}

void SelectEveryLine() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    book.SetSelection(first, 1, first + kLines - 1, BuildUpFields::kLastSheetColumn);
    book.SetActiveCell(first, BuildUp().GetTheColFromField(BuildUpFields::Description));
}

void CursorOnLineOne() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    const int col = BuildUp().GetTheColFromField(BuildUpFields::Description);
    book.SetSelection(first, col, first, col);
    book.SetActiveCell(first, col);
}

bool Open() {
    g_program->Main().MDIForm_Load();
    const testsupport::QuotationContent content = testsupport::RealisticContent({1, 1, kLines + 1});
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Lignes.DEV"), content);
    if (!g_window || !BufferDatabase)
        return false;
    g_window->resize(1200, 700);
    g_task = testsupport::RealisticTaskIndex(1, 1);
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(benchsupport::ScreenPositionOf(content, g_task)));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    g_workingCopy = benchsupport::WorkingCopyFileName();
    g_buffer = QFile::encodeName(fs::ToNative(TempFolder + QStringLiteral("GLBUFFER.TMP")));
    g_laid = benchsupport::ReadLaid(BuildUp());
    if (g_laid.tasks.empty() || g_laid.tasks.front().lines != kLines)
        return false;
    // The buffer's columns the copy carries, as the command takes them from the table's definition.
    g_columns = branchops::SharedColumns(*BufferDatabase, QStringLiteral("Minute"),
                                         *g_window->State().MinuteObjectDatabase, QStringLiteral("Minute"),
                                         {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")})
                    .toUtf8();
    return true;
}

// The task cut down to its first 4,000 lines once, the sheet laid again, for the pastes.
void KeepFirstLinesForThePaste() {
    static bool done = false;
    if (done)
        return;
    done = true;
    g_window->State().MinuteObjectDatabase->Execute(
        QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > ?"), {g_task, kKept});
    BuildUp().ODBCIsBinded = false;
    BuildUp().BindToODBC();
    g_laid = benchsupport::ReadLaid(BuildUp());
}

// A connection of the baseline to a file of the program, with the file's collation and functions.
sqlite3* OpenRaw(const QByteArray& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db::detail::RegisterFunctions(db);
    return db;
}

// A statement of the baseline; false, the run marked failed, when SQLite refused it.
bool Run(benchmark::State& state, sqlite3* db, const QByteArray& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    static std::string message;
    message = error ? error : "sqlite error";
    sqlite3_free(error);
    state.SkipWithError(message.c_str());
    return false;
}

void BM_CopyLinesIntoTheBuffer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SelectEveryLine();
        state.ResumeTiming();
        BuildUp().Commands().MMnuEditItem_Click(4);
    }
    if (BufferCount() != kLines)
        state.SkipWithError("the lines did not reach the buffer");
    state.counters["lines"] = BufferCount();
}

void BM_BaselineRawCopyIntoTheBuffer(benchmark::State& state) {
    const QByteArray key = BuildUpLineBuffer::CopyKey.toUtf8(), task = g_task.toUtf8();
    const QByteArray copy = "INSERT INTO main.Minute (TaskIndex, LineNumber, " + g_columns + ") SELECT '" + key +
                            "', LineNumber, " + g_columns + " FROM quote.Minute WHERE TaskIndex = '" + task +
                            "' AND LineNumber >= 1 AND LineNumber <= " + QByteArray::number(kLines) +
                            " ORDER BY LineNumber";
    const QByteArray header = "INSERT INTO main.Minute (TaskIndex, LineNumber, PricePerUnit, TotalSupply, TotalTime, "
                              "TotalAmountForTime) SELECT '" +
                              key + "', 0, COUNT(*), TOTAL(TotalSupply), TOTAL(TotalTime), TOTAL(TotalAmountForTime) "
                                    "FROM main.Minute WHERE TaskIndex = '" +
                              key + "' AND LineNumber >= 1";
    for (auto _ : state) {
        sqlite3* db = OpenRaw(g_buffer);
        const bool done = Run(state, db, "ATTACH DATABASE '" + g_workingCopy + "' AS quote") &&
                          Run(state, db, "BEGIN") &&
                          Run(state, db, "DELETE FROM main.Minute WHERE TaskIndex = '" + key + "'") &&
                          Run(state, db, copy) && Run(state, db, header) && Run(state, db, "COMMIT") &&
                          Run(state, db, "DETACH DATABASE quote");
        sqlite3_close(db);
        if (!done)
            return;
    }
    state.counters["lines"] = BufferCount();
}

void BM_PasteLinesBeforeLineOne(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    int pasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_window->CommitAndBeginTrans(false, QStringLiteral("coller ligne(s)"));
        CursorOnLineOne();
        state.ResumeTiming();
        BuildUp().Commands().MMnuEditItem_Click(5);
        state.PauseTiming();
        pasted = TaskLines();
        g_window->RollBackTheTrans();
        ui::DoEvents();
        state.ResumeTiming();
    }
    if (pasted != kKept + kLines || TaskLines() != kKept)
        state.SkipWithError("the paste did not give 9,000 lines, or its undo did not take them back");
    state.counters["lines"] = pasted;
}

void BM_BaselineRawPasteAndLay(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    const QByteArray key = BuildUpLineBuffer::CopyKey.toUtf8(), task = g_task.toUtf8();
    const QByteArray n = QByteArray::number(kLines);
    const QByteArray paste = "INSERT INTO main.Minute (TaskIndex, LineNumber, " + g_columns + ") SELECT '" + task +
                             "', LineNumber, " + g_columns + " FROM buffer.Minute WHERE TaskIndex = '" + key +
                             "' AND LineNumber >= 1 AND LineNumber <= " + n + " ORDER BY LineNumber";
    const QByteArray sql = benchsupport::LaidColumnsQuery(g_laid);
    const std::vector<bool> formulaColumn = benchsupport::FormulaColumns(BuildUp(), g_laid);
    sheet::Workbook& book = BuildUp().Book();
    int rows = 0;
    for (auto _ : state) {
        sqlite3* db = OpenRaw(g_workingCopy);
        bool done = Run(state, db, "ATTACH DATABASE '" + g_buffer + "' AS buffer") && Run(state, db, "BEGIN") &&
                    Run(state, db,
                        "UPDATE main.Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = '" + task +
                            "' AND LineNumber >= 1 AND LineNumber < 20000") &&
                    Run(state, db,
                        "UPDATE main.Minute SET LineNumber = LineNumber - 20000 + " + n + " WHERE TaskIndex = '" +
                            task + "' AND LineNumber >= 20000") &&
                    Run(state, db, paste);
        sqlite3_stmt* s = nullptr;
        if (done && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            book.SetAutoRecalc(false);
            rows = benchsupport::WriteQueriedRows(book, s, g_laid, formulaColumn, g_laid.tasks.front().firstRow);
            book.SetAutoRecalc(true);
            sqlite3_finalize(s);
        }
        state.PauseTiming();
        done = Run(state, db, "ROLLBACK") && done;
        sqlite3_close(db);
        state.ResumeTiming();
        if (!done)
            return;
    }
    if (rows != kKept + kLines)
        state.SkipWithError("the baseline did not lay 9,000 rows");
    state.counters["lines"] = rows;
}

BENCHMARK(BM_CopyLinesIntoTheBuffer)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawCopyIntoTheBuffer)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteLinesBeforeLineOne)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawPasteAndLay)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_CopyLinesIntoTheBuffer/iterations:10", "BM_BaselineRawCopyIntoTheBuffer/iterations:10"},
         {"BM_PasteLinesBeforeLineOne/iterations:5", "BM_BaselineRawPasteAndLay/iterations:5"}},
        [] {
            g_window = nullptr;
            BufferRecordset.reset();
            BufferDatabase.reset();
        });
}
