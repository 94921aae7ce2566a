// Loading and storing the 37-sheet environment workbook of an open quotation, against baselines in
// the same run. The load (the working file extracted from the quotation, read, checked, named,
// completed and shown) against the raw SQLite read of the same stored blob plus the engine's raw
// read of the same workbook file; the store (the working file written aside and renamed, then
// stored into the quotation) against the engine's raw write of the same workbook plus the raw
// SQLite write of the blob.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_path;
// Scratch workbook file shared by EnvironmentBytes and both baselines, each of which overwrites it
// before reading it back, so nothing in it has to survive from one use to the next.
QString g_rawFile;

// The template with a year's worth of rates and labels, as a quotation in use carries it.
QByteArray EnvironmentBytes() {
    sheet::Workbook book;
    EnvironTemplate::Build(book);
    // Each of the three sheets gets 99 rows of three cells, 891 cells in all. On sheet 3, row 5
    // holds "Type 1 de la feuille 3", 62.5 and 3.75, and row 103 holds "Type 99 de la feuille 3",
    // 1287.5 and 77.25.
    for (int s : {3, 4, 8}) {
        book.Protection().SetProtected(false, s);
        for (int r = 5; r <= 103; ++r) {
            book.SetTextSRC(s, r, 2, QStringLiteral("Type %1 de la feuille %2").arg(r - 4).arg(s));
            book.SetNumberSRC(s, r, 3, r * 12.5);
            book.SetNumberSRC(s, r, 4, r * 0.75);
        }
        book.Protection().SetProtected(true, s);
    }
    // The blob is the content of a workbook file, so the book goes through the disk and its bytes
    // are read back. The load baseline does the reverse, writing the blob to a file before reading
    // it as a workbook.
    book.Write(g_rawFile, sheet::FileType::Workbook);
    QFile file(fs::ToNative(g_rawFile));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Returns a connection that the caller must close, or null if the quotation cannot be opened. The
// flags leave out SQLITE_OPEN_CREATE, so a missing file is an error and not a new empty database.
sqlite3* OpenRaw(bool write) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(g_path));
    if (sqlite3_open_v2(native.constData(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and it has to be closed
        // too; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Gives the stored workbook's bytes, or an empty array if the query fails, the table has no row or
// the blob is empty. The bytes are copied into the array before the statement is finalized,
// because SQLite's pointer is not valid after that.
QByteArray ReadBlob(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    QByteArray bytes;
    if (sqlite3_prepare_v2(db, "SELECT DataString, CurrentSheet FROM EnvironTable LIMIT 1", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    return bytes;
}

// Null unless exactly one quotation is open. The setup in main uses this to tell whether the
// opening worked, and the teardown to tell whether there is a window left to close.
Poste* Window() {
    return testsupport::OpenQuotationCount() == 1 ? testsupport::CurrentQuotationWindow() : nullptr;
}

void BM_LoadEnvironment(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    PosteEnvironment& env = w->Environment();
    for (auto _ : state) {
        state.PauseTiming();
        // Every round starts with no working file and both loaded flags down, so that it does not
        // begin from what the previous round left. The deletion is kept out of the timing.
        ForMainOnly::DeleteFileIfExists(ForMainOnly::EnvironmentSheetFile(CurrentQuotationSlot));
        env.EnvironIsLoadedYet = false;
        env.DataSheetIsLoaded = false;
        state.ResumeTiming();
        env.EmulateEnvironForm_Load();
        env.EnvironForm_Activate();
    }
    state.counters["sheets"] = env.Book().NumSheets();
    if (!ui::TestScript::MessageTexts().isEmpty())
        state.SkipWithError("a message showed during the load");
}

void BM_BaselineLoadEnvironment(benchmark::State& state) {
    sheet::Workbook book;
    // One connection for the whole run, as the window keeps its own open.
    sqlite3* db = OpenRaw(false);
    for (auto _ : state) {
        const QByteArray bytes = db ? ReadBlob(db) : QByteArray();
        QFile file(fs::ToNative(g_rawFile));
        // A failed open gives empty bytes and ends here as well. They are tested first, so the
        // scratch file is not truncated when there is nothing to write.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the stored environment could not be read");
            // Leaves the loop rather than the function, so that the connection is still closed
            // below.
            break;
        }
        // Flushes the buffered bytes to disk; the workbook opens the file by name and could
        // otherwise find it incomplete.
        file.close();
        book.Read(g_rawFile);
    }
    sqlite3_close(db);
    state.counters["sheets"] = book.NumSheets();
}

void BM_StoreEnvironment(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    PosteEnvironment& env = w->Environment();
    for (auto _ : state) {
        state.PauseTiming();
        w->State().UnloadIsOver = false;
        state.ResumeTiming();
        // Must come before the recordset steps: it writes the working file that LoadFileIntoField
        // then puts into the DataString field.
        env.EOverUnload();
        // The store's own steps on the window's connection; the bill sheet that the save stores
        // beside it is not the environment's.
        auto rs = w->MinuteObject()->OpenRecordset(QStringLiteral("EnvironTable"), db::dbOpenTable);
        rs->MoveFirst();
        rs->Edit();
        const QString failure =
            Wendrix::LoadFileIntoField(rs->Fields(QStringLiteral("DataString")),
                                       ForMainOnly::EnvironmentSheetFile(CurrentQuotationSlot));
        rs->Fields(QStringLiteral("CurrentSheet")) = env.CurrentTabVCI;
        rs->Update();
        rs->Close();
        // Tested only after Update and Close, so that the early return leaves no edit or recordset
        // open.
        if (!failure.isEmpty()) {
            state.SkipWithError("the environment was not stored");
            return;
        }
    }
    if (!ui::TestScript::MessageTexts().isEmpty())
        state.SkipWithError("a message showed during the store");
}

void BM_BaselineStoreEnvironment(benchmark::State& state) {
    Poste* w = Window();
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    const sheet::Workbook& book = w->Environment().Book();
    // A connection of its own beside the window's, open for the whole run.
    sqlite3* db = OpenRaw(true);
    sqlite3_stmt* s = nullptr;
    // The subquery limits the update to the row with the lowest rowid. If the preparation fails
    // there is no statement to finalize, only the connection to close.
    if (!db || sqlite3_prepare_v2(db,
                                  "UPDATE EnvironTable SET DataString = ?, CurrentSheet = 3 WHERE rowid = "
                                  "(SELECT MIN(rowid) FROM EnvironTable)",
                                  -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the quotation could not be written");
        return;
    }
    for (auto _ : state) {
        const_cast<sheet::Workbook&>(book).Write(g_rawFile, sheet::FileType::Workbook);
        QFile file(fs::ToNative(g_rawFile));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        // SQLITE_STATIC makes SQLite use the array's memory without copying it, so bytes must live
        // until the step is done. The next round binds its own array before stepping again.
        sqlite3_bind_blob(s, 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        // With no explicit BEGIN, each step commits its own transaction, so the cost of the commit
        // is part of the time measured.
        sqlite3_step(s);
        // A statement that has been stepped must be reset before it accepts new bindings; without
        // this the next round's bind would fail.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The iteration count becomes part of the reported name, as in "BM_LoadEnvironment/iterations:10".
// The pairs in main spell these names out, so a changed count must be changed there too.
BENCHMARK(BM_LoadEnvironment)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLoadEnvironment)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreEnvironment)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineStoreEnvironment)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            // Both paths must be set before EnvironmentBytes and BuildQuotation run, since the
            // first writes to g_rawFile and the second creates the quotation at g_path.
            g_path = testsupport::TestQuotationFolder + QStringLiteral("Environnement.DEV");
            g_rawFile = TempFolder + QStringLiteral("RAWENV.VTS");
            testsupport::QuotationShape shape;
            shape.chapters = 2;
            shape.tasksPerChapter = 5;
            shape.lines = 20;
            testsupport::QuotationContent content = testsupport::RealisticContent(shape);
            content.environment = EnvironmentBytes();
            content.environmentSheet = 3;
            testsupport::BuildQuotation(g_path, content);
            g_program->Main().FileToOpen = g_path;
            g_program->Main().MnuFileItem_Click(11);
            if (!Window())
                return false;
            // Messages shown while the quotation opened are dropped here, so that they do not
            // count against the load and store, which fail on any message in the log.
            ui::TestScript::ClearLog();
            return true;
        },
        {{"BM_LoadEnvironment/iterations:10", "BM_BaselineLoadEnvironment/iterations:10"},
         {"BM_StoreEnvironment/iterations:10", "BM_BaselineStoreEnvironment/iterations:10"}},
        [] {
            if (Poste* w = Window()) {
                w->MnuFileItem_Click(3);
                ui::DoEvents();
            }
        });
}
