// Opening and saving a large quotation through the program's own file commands, against a
// baseline in the same run: the unzip tool on the same .DVZ, a raw SQLite read of every row of
// every table of the file it gives, and the zip tool on that file again.
#include "bench/support/RatioReporter.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/Folders.h"
#include "platform/zip/Archive.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/ZipUnzip.h"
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
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// With the total and the chapters' own rows: 2,001 rows of tasks; 100,000 build-up lines, the
// tasks' header lines among them.
constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

const QString Quotation = testsupport::TestQuotationFolder + QStringLiteral("Grand.DVZ");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
basic::TestClock* g_clock = nullptr;
QString g_baselineFolder;

// The large quotation, compressed, as the open command finds it.
void PrepareQuotation() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kLines;
    testsupport::BuildCompressedQuotation(Quotation, testsupport::RealisticContent(shape));
}

// The open command with its file dialog answered, then the compression window.
bool OpenThroughCommand() {
    ui::TestScript::AnswerPaths({Quotation});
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
        const bool opened = OpenThroughCommand();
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
    if (!OpenThroughCommand() || !ScriptFailures().isEmpty()) {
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

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(g_baselineFolder);
    p.start(program, arguments);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Every column of every row of every table, so that SQLite really decodes the whole file.
qint64 ReadEveryRow(const QByteArray& path) {
    sqlite3* db = nullptr;
    qint64 cells = 0;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& t : tables) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\"").c_str(), -1, &s, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    cells += sqlite3_column_bytes(s, c) >= 0;
                else
                    cells += sqlite3_column_double(s, c) >= -1e308;
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return cells;
}

void BM_BaselineUnzipReadZip(benchmark::State& state) {
    const QString archive = fs::ToNative(Quotation);
    for (auto _ : state) {
        state.PauseTiming();
        QDir(g_baselineFolder + QStringLiteral("/out")).removeRecursively();
        QFile::remove(g_baselineFolder + QStringLiteral("/again.zip"));
        state.ResumeTiming();
        if (!RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive,
                                               QStringLiteral("-d"), QStringLiteral("out")})) {
            state.SkipWithError("unzip failed");
            break;
        }
        // Item 0, under whatever name the last save gave it.
        const QStringList unpacked = QDir(g_baselineFolder + QStringLiteral("/out")).entryList(QDir::Files);
        const QString dev = unpacked.isEmpty() ? QString() : QStringLiteral("out/") + unpacked.first();
        const qint64 cells = ReadEveryRow(QFile::encodeName(g_baselineFolder + QLatin1Char('/') + dev));
        if (cells <= 0) {
            state.SkipWithError("the unpacked file could not be read");
            break;
        }
        state.counters["cells"] = double(cells);
        state.counters["dvz_MB"] = QFileInfo(archive).size() / 1e6;
        if (!RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-5"), QStringLiteral("-j"),
                                             QStringLiteral("again.zip"), dev})) {
            state.SkipWithError("zip failed");
            break;
        }
    }
}

BENCHMARK(BM_OpenQuotation)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveQuotation)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUnzipReadZip)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!testsupport::UseFreshRoot(root))
        return 3;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    ui::TestScript::Install();
    ui::TestScript::Reset();
    g_baselineFolder = root.path() + QStringLiteral("/baseline");
    QDir().mkpath(g_baselineFolder);
    {
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
        g_clock = &clock;
        try {
            g_program = std::make_unique<testsupport::ProgramUnderTest>();
            PrepareQuotation();
        } catch (const basic::Error& e) {
            std::fprintf(stderr, "setup failed: %s\n", e.what());
            return 4;
        }
        benchmark::Initialize(&argc, argv);
        benchsupport::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        auto ratio = [&](const char* ours, const char* base) {
            const auto a = reporter.perIteration.find(std::string(ours) + "/iterations:3");
            const auto b = reporter.perIteration.find(std::string(base) + "/iterations:3");
            if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
                return;
            std::printf("ratio %s / %s = %.2f\n", ours, base, a->second / b->second);
        };
        ratio("BM_OpenQuotation", "BM_BaselineUnzipReadZip");
        ratio("BM_SaveQuotation", "BM_BaselineUnzipReadZip");
        const auto o = reporter.perIteration.find("BM_OpenQuotation/iterations:3");
        const auto s = reporter.perIteration.find("BM_SaveQuotation/iterations:3");
        const auto b = reporter.perIteration.find("BM_BaselineUnzipReadZip/iterations:3");
        if (o != reporter.perIteration.end() && s != reporter.perIteration.end() &&
            b != reporter.perIteration.end() && b->second > 0)
            std::printf("ratio open+save / BM_BaselineUnzipReadZip = %.2f\n",
                        (o->second + s->second) / b->second);
        benchmark::Shutdown();
        g_program.reset();
        g_clock = nullptr;
    }
    ui::TestScript::Uninstall();
    return 0;
}
