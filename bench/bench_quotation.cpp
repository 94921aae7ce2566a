// Opening and saving a large quotation through the program's own file commands, at 2,000 and at
// 8,000 tasks, against baselines in the same run on the same files: the unzip tool on the .DVZ for
// the open, and the zip tool at level 5 on the file it gives for the save. Opening reads only what
// the window shows first, so the first baseline of the open does not read the rows either; the
// second reads with raw SQLite what the loading of the window reads: the tasks, the rate tables,
// the stored sheets and the first build-up block.
// The open command also builds the quotation window (its tree, its lists), which is the window's
// own cost: the file layer's part of the open is timed apart, from the same file, as the steps the
// command runs for it (the archive unpacked by the program's archive code, the stored bill read
// from its field, loaded, and its formulas brought to the program's formula language).
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/Folders.h"
#include "platform/zip/Archive.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// With the total and the chapters' own rows: 2,001 or 8,001 rows of tasks; 100,000 build-up
// lines, the tasks' header lines among them. The benchmarks' argument picks the size.
// A chapter holds at most 255 tasks: the larger quotation has more chapters.
constexpr int kChapters[] = {25, 100};
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

QString Quotation(int size) {
    return testsupport::TestQuotationFolder +
           (size == 0 ? QStringLiteral("Grand.DVZ") : QStringLiteral("Enorme.DVZ"));
}

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
basic::TestClock* g_clock = nullptr;
QString g_baselineFolder;

bool OpenThroughCommand(int size);
void CloseAndClean();

// The large quotations, compressed, as the open command finds them: saved once by the program,
// so that they carry their bill as every quotation the program saved does.
bool PrepareQuotations() {
    for (int size = 0; size < 2; ++size) {
        testsupport::QuotationShape shape;
        shape.chapters = kChapters[size];
        shape.tasksPerChapter = kTasksPerChapter;
        shape.lines = kLines;
        testsupport::BuildCompressedQuotation(Quotation(size), testsupport::RealisticContent(shape));
        if (!OpenThroughCommand(size))
            return false;
        testsupport::CurrentQuotationWindow()->SetNeedToSave();
        testsupport::AnswerCompressionWindow();
        testsupport::CurrentQuotationWindow()->MnuFileItem_Click(4);
        const bool saved = ForMainOnly::LastSaveSucceeded;
        CloseAndClean();
        if (!saved || !ui::TestScript::TakeFailures().isEmpty())
            return false;
    }
    return true;
}

// The open command with its file dialog answered, then the compression window.
bool OpenThroughCommand(int size) {
    ui::TestScript::AnswerPaths({Quotation(size)});
    testsupport::AnswerCompressionWindow();
    g_program->Main().MnuFileItem_Click(2);
    return testsupport::OpenQuotationCount() == 1;
}

// The files only: the program expects its folders to stay.
void EmptyFolder(const QString& folder) {
    QDir dir(fs::ToNative(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Closes the open quotation and empties the folders that every open and save leaves copies in.
void CloseAndClean() {
    if (Poste* w = testsupport::CurrentQuotationWindow()) {
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
    for (const QString& f : {testsupport::TestCacheFolder, QStringLiteral("C:\\LastSaveZXV\\"),
                             QStringLiteral("C:\\RecoverZXV\\")})
        EmptyFolder(f);
    g_clock->Advance(60000);
}

// The dialogs that no answer fitted, or empty; told to the run only once its timing is running
// again, as the library requires.
QString ScriptFailures() {
    QStringList failures = ui::TestScript::TakeFailures();
    if (failures.size() > 3)
        failures = failures.mid(0, 3) << QStringLiteral("...");
    return failures.join(QStringLiteral(" | "));
}

void Fail(benchmark::State& state, const QString& message) {
    static std::string kept;
    kept = message.toStdString();
    state.SkipWithError(kept.c_str());
}

void BM_OpenQuotation(benchmark::State& state) {
    for (auto _ : state) {
        const bool opened = OpenThroughCommand(int(state.range(0)));
        state.PauseTiming();
        const QString failures = ScriptFailures();
        CloseAndClean();
        state.ResumeTiming();
        if (!failures.isEmpty() || !opened) {
            Fail(state, QStringLiteral("the quotation did not open cleanly: ") + failures);
            break;
        }
    }
}

void BM_SaveQuotation(benchmark::State& state) {
    if (!OpenThroughCommand(int(state.range(0))) || !ScriptFailures().isEmpty()) {
        CloseAndClean();
        Fail(state, QStringLiteral("the quotation did not open"));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        g_clock->Advance(5000);
        testsupport::CurrentQuotationWindow()->SetNeedToSave();
        testsupport::AnswerCompressionWindow();
        state.ResumeTiming();
        testsupport::CurrentQuotationWindow()->MnuFileItem_Click(4);
        state.PauseTiming();
        const bool saved = ForMainOnly::LastSaveSucceeded;
        const QString failures = ScriptFailures();
        EmptyFolder(QStringLiteral("C:\\LastSaveZXV\\"));
        state.ResumeTiming();
        if (!failures.isEmpty() || !saved) {
            Fail(state, QStringLiteral("the save did not succeed: ") + failures);
            break;
        }
    }
    CloseAndClean();
}

// The file layer's steps of an open of the quotation of the size, into `book`; false when one
// failed. The caller drops the workbook outside the timing, as the window keeps its own.
bool OpenFileLayer(int size, sheet::Workbook& book) {
    const QString working = testsupport::TestCacheFolder + QStringLiteral("LAYER.DEV");
    zip::Extract(Quotation(size), 0, working);
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(working);
    QByteArray bytes;
    {
        const ForMainOnly::MappedLargeReads mapped(*d);
        auto rs = d->OpenRecordset(QStringLiteral("EnvironTable"), db::dbOpenTable);
        rs->MoveFirst();
        rs->MoveNext();
        bytes = Wendrix::FieldBytes(rs->Fields(QStringLiteral("DataString")));
        rs->Close();
    }
    d->Close();
    book.FromBytes(bytes);
    PosteEnvironment::SetSI(book, 2);
    return book.NumSheets() >= 2;
}

void BM_OpenFileLayer(benchmark::State& state) {
    for (auto _ : state) {
        bool opened = false;
        QString failure;
        auto book = std::make_unique<sheet::Workbook>();
        try {
            opened = OpenFileLayer(int(state.range(0)), *book);
        } catch (const basic::Error& e) {
            failure = e.Description();
        }
        state.PauseTiming();
        book.reset();
        EmptyFolder(testsupport::TestCacheFolder);
        state.ResumeTiming();
        if (!opened) {
            Fail(state, QStringLiteral("the file layer did not open the quotation: ") + failure);
            break;
        }
    }
}

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(g_baselineFolder);
    p.start(program, arguments);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The .DVZ of the size unpacked into the baseline folder; the path of its item 0 (under whatever
// name the last save gave it), empty when unzip failed.
QString Unzip(int size) {
    QDir(g_baselineFolder + QStringLiteral("/out")).removeRecursively();
    if (!RunTool(QStringLiteral("unzip"),
                 {QStringLiteral("-q"), QStringLiteral("-o"), fs::ToNative(Quotation(size)),
                  QStringLiteral("-d"), QStringLiteral("out")}))
        return {};
    const QStringList unpacked = QDir(g_baselineFolder + QStringLiteral("/out")).entryList(QDir::Files);
    return unpacked.isEmpty() ? QString() : QStringLiteral("out/") + unpacked.first();
}

void BM_BaselineUnzip(benchmark::State& state) {
    const int size = int(state.range(0));
    for (auto _ : state) {
        if (Unzip(size).isEmpty()) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
    state.counters["dvz_MB"] = QFileInfo(fs::ToNative(Quotation(size))).size() / 1e6;
}

void BM_BaselineZip5(benchmark::State& state) {
    const int size = int(state.range(0));
    const QString dev = Unzip(size); // before the loop: not timed
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_baselineFolder + QStringLiteral("/again.zip"));
        state.ResumeTiming();
        if (dev.isEmpty() ||
            !RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-5"), QStringLiteral("-j"),
                                             QStringLiteral("again.zip"), dev})) {
            state.SkipWithError("zip failed");
            break;
        }
    }
}

// Every row of the queries the window's loading needs, each value read as the engine gives it;
// false when the file could not be read.
bool ReadLikeTheLoading(const QString& nativePath) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(nativePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The program's own text orders are the engine's; a plain byte order stands for them here.
    sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* d, int, const char* name) {
        sqlite3_create_collation(d, name, SQLITE_UTF8, nullptr,
                                 [](void*, int na, const void* a, int nb, const void* b) {
                                     const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
                                     return c != 0 ? c : na - nb;
                                 });
    });
    static const char* const queries[] = {
        "SELECT * FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex",
        "SELECT * FROM SupplyKind ORDER BY LineNumberSupplyKind",
        "SELECT * FROM CurrencyTable ORDER BY LineNumberDouble",
        "SELECT * FROM HoursRates ORDER BY LineNumberHoursRates",
        "SELECT * FROM OptionsTable",
        "SELECT * FROM EnvironTable",
        "SELECT * FROM Minute WHERE TaskIndex = (SELECT MIN(TaskIndex) FROM Minute WHERE LineNumber > 0) "
        "ORDER BY LineNumber",
    };
    bool ok = true;
    int64_t bytes = 0;
    for (const char* sql : queries) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "baseline read: %s: %s\n", sql, sqlite3_errmsg(db));
            ok = false;
            break;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                bytes += sqlite3_column_type(st, c) == SQLITE_BLOB
                             ? sqlite3_column_bytes(st, c)
                             : int64_t(sqlite3_column_double(st, c)) & 1;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return ok;
}

void BM_BaselineUnzipAndRead(benchmark::State& state) {
    const int size = int(state.range(0));
    for (auto _ : state) {
        const QString dev = Unzip(size);
        if (dev.isEmpty() || !ReadLikeTheLoading(g_baselineFolder + QLatin1Char('/') + dev)) {
            state.SkipWithError("unzip or read failed");
            break;
        }
    }
}

// The check of the file's pages that the opening now runs (inside BM_OpenQuotation), alone, on
// the same file unpacked: it is to stay a small part of the opening.
void BM_QuickCheckAtOpening(benchmark::State& state) {
    const int size = int(state.range(0));
    const QString dev = Unzip(size); // before the loop: not timed
    if (dev.isEmpty()) {
        state.SkipWithError("unzip failed");
        return;
    }
    const db::DatabasePtr d =
        db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(g_baselineFolder + QLatin1Char('/') + dev, true);
    // What the opening checks: every table but the build-up lines (ForMainOnly::ReadQuotationHeader).
    QStringList tables;
    for (int i = 0; i < d->TableDefs().Count(); ++i)
        if (const QString name = d->TableDefs()[i]->Name();
            !name.startsWith(QLatin1String("MSys")) && name != QLatin1String("Minute"))
            tables << name;
    for (auto _ : state) {
        try {
            d->CheckStructure(tables);
        } catch (const basic::Error& e) {
            Fail(state, e.Description());
            break;
        }
    }
    d->Close();
}

// The quick check of the whole file, which the opening does not run: the build-up lines and their
// indexes alone make it cost a third of the opening.
void BM_WholeQuickCheck(benchmark::State& state) {
    const QString dev = Unzip(int(state.range(0)));
    const db::DatabasePtr d =
        db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(g_baselineFolder + QLatin1Char('/') + dev, true);
    for (auto _ : state)
        d->CheckStructure();
    d->Close();
}

BENCHMARK(BM_OpenQuotation)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheckAtOpening)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeQuickCheck)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFileLayer)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveQuotation)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUnzip)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUnzipAndRead)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineZip5)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    g_baselineFolder = setup.RootPath() + QStringLiteral("/baseline");
    QDir().mkpath(g_baselineFolder);
    {
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
        g_clock = &clock;
        try {
            g_program = std::make_unique<testsupport::ProgramUnderTest>();
            if (!PrepareQuotations()) {
                std::fprintf(stderr, "setup failed: the quotations were not saved once\n");
                return 4;
            }
        } catch (const basic::Error& e) {
            std::fprintf(stderr, "setup failed: %s\n", e.what());
            return 4;
        }
        benchmark::Initialize(&argc, argv);
        benchsupport::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        auto ratio = [&](const char* ours, const char* base, int size) {
            const std::string suffix = "/" + std::to_string(size) + "/iterations:3";
            const auto a = reporter.perIteration.find(ours + suffix);
            const auto b = reporter.perIteration.find(base + suffix);
            if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
                return;
            std::printf("ratio %s / %s at %d tasks = %.2f\n", ours, base, size == 0 ? 2000 : 8000,
                        a->second / b->second);
        };
        for (int size = 0; size < 2; ++size) {
            ratio("BM_OpenQuotation", "BM_BaselineUnzip", size);
            ratio("BM_OpenQuotation", "BM_BaselineUnzipAndRead", size);
            ratio("BM_OpenFileLayer", "BM_BaselineUnzip", size);
            ratio("BM_SaveQuotation", "BM_BaselineZip5", size);
            ratio("BM_QuickCheckAtOpening", "BM_OpenQuotation", size);
            ratio("BM_WholeQuickCheck", "BM_OpenQuotation", size);
        }
        benchmark::Shutdown();
        g_program.reset();
        g_clock = nullptr;
    }
    ui::TestScript::Uninstall();
    return 0;
}
