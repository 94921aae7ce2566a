// The undo of a build-up command: the window's undo after 50 lines were inserted into a task of
// 1,000 lines (the point rolled back, the sheet reopened on the task where the user was, its
// totals computed again), against a baseline in the same run: a raw ROLLBACK TO SAVEPOINT of the
// same insert on a copy of the same file, followed by a raw query reading that task's lines.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kTaskLines = 1000;
constexpr int kInserted = 50;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_baselineCopy;

bool OpenQuotationInBuildUpView() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Annuler.DEV");
    // One chapter of one task: its header line and its 1,000 lines.
    testsupport::BuildQuotation(dev, testsupport::RealisticContent({1, 1, kTaskLines + 1}));
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_task = testsupport::RealisticTaskIndex(1, 1);
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    QString key = g_task;
    g_window->BuildUp().OpenQuotation(key, false);
    if (!ForMainOnly::ReloadMinuteGrid(*g_window, 400, 4, false, 400, 400, g_task, 380))
        return false;
    // The baseline works on its own copy, so that neither side waits for the other's locks.
    const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    g_baselineCopy = QFile::encodeName(copy);
    return true;
}

void InsertThroughTheWindow() {
    const db::DatabasePtr& d = g_window->State().MinuteObjectDatabase;
    for (int i = 1; i <= kInserted; ++i)
        d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) "
                                  "VALUES (?, ?, ?, ?)"),
                   {g_task, kTaskLines + i, QStringLiteral("Ligne insérée %1").arg(i), double(i)});
}

// The rows of the sheet that show a line of the task.
int LaidLines() {
    const sheet::Workbook& book = g_window->BuildUp().Book();
    int lines = 0;
    for (int r = 1, last = book.LastDataRow(1); r <= last; ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == g_task &&
            book.NumberSRC(1, r, PosteBuildUp::LineColumn) > 0)
            ++lines;
    return lines;
}

void BM_RollBackTheTrans(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_window->CommitAndBeginTrans(false, QStringLiteral("insérer ligne(s)"));
        InsertThroughTheWindow();
        state.ResumeTiming();
        g_window->RollBackTheTrans();
    }
    const int lines = LaidLines();
    if (lines != kTaskLines)
        state.SkipWithError("the undo did not bring the task back to its lines");
    state.counters["rows"] = lines;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The same insert under a savepoint, rolled back, and the task's lines read with the fields the
// sheet shows.
void BM_BaselineRollbackToSavepointAndRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_baselineCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the copy could not be opened");
        return;
    }
    // The file's text columns are declared with the program's collation.
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* read = nullptr;
    const QByteArray task = g_task.toUtf8();
    sqlite3_prepare_v2(
        db, "INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) VALUES (?1, ?2, ?3, ?4)", -1,
        &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT IndexForWholeMinute, TaskIndex, LineNumber, Description, Unit, Quantity, "
                       "PricePerUnit, TotalSupply, TimePerUnit, TotalTime, TotalCost FROM Minute "
                       "WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber",
                       -1, &read, nullptr);
    if (!insert || !read) {
        static std::string error;
        error = sqlite3_errmsg(db);
        sqlite3_finalize(insert);
        sqlite3_finalize(read);
        sqlite3_close(db);
        state.SkipWithError(error.c_str());
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Exec(db, "SAVEPOINT undo_point");
        for (int i = 1; i <= kInserted; ++i) {
            const QByteArray text = QStringLiteral("Ligne insérée %1").arg(i).toUtf8();
            sqlite3_bind_text(insert, 1, task.constData(), int(task.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, kTaskLines + i);
            sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        state.ResumeTiming();
        Exec(db, "ROLLBACK TO SAVEPOINT undo_point");
        Exec(db, "RELEASE SAVEPOINT undo_point");
        sqlite3_bind_text(read, 1, task.constData(), int(task.size()), SQLITE_TRANSIENT);
        rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < 11; ++c) {
                if (c == 1 || c == 3 || c == 4)
                    benchmark::DoNotOptimize(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, c)),
                                          sqlite3_column_bytes(read, c)));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(read, c));
            }
        }
        sqlite3_reset(read);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(read);
    sqlite3_close(db);
    if (rows != kTaskLines)
        state.SkipWithError("the baseline did not read the task's lines");
    state.counters["rows"] = rows;
}

BENCHMARK(BM_RollBackTheTrans)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRollbackToSavepointAndRead)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotationInBuildUpView(); },
        {{"BM_RollBackTheTrans/iterations:20", "BM_BaselineRollbackToSavepointAndRead/iterations:20"}},
        [] {
            QFile::remove(QFile::decodeName(g_baselineCopy));
            g_window = nullptr;
        });
}
