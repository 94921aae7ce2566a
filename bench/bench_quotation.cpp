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
#include "platform/db/Collation.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/Folders.h"
#include "platform/zip/Archive.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/TestRoot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79; // with the chapters' own rows: 2,000 rows of tasks
constexpr int kLines = 100000;

const QString Folder = QStringLiteral("C:\\DEVIS\\");
const QString Cache = QStringLiteral("C:\\CacheZXV\\");
const QString Quotation = Folder + QStringLiteral("Grand.DVZ");

std::unique_ptr<MDIZX> g_main;
basic::TestClock* g_clock = nullptr;
QString g_baselineFolder;

QByteArray Native(const QString& windowsPath) {
    return QFile::encodeName(fs::ToNative(windowsPath));
}

QString TaskIndex(int chapter, int task) {
    return QStringLiteral("%1").arg(chapter, 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(task, 2, 10, QLatin1Char('0')) + QString(12, QLatin1Char('0'));
}

// An INSERT naming every column of the table: the given values where the caller has one, else the
// column's own default (the engine numbers its row ids itself), else an empty text or a zero, so that no NOT
// NULL column is left out.
struct RowWriter {
    RowWriter(sqlite3* db, const char* table, const std::map<std::string, int>& given) {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + table + ")").c_str(), -1, &info, nullptr);
        std::string names, values;
        int n = 0;
        while (sqlite3_step(info) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
            const bool hasDefault = sqlite3_column_type(info, 4) != SQLITE_NULL;
            std::string value;
            if (const auto g = given.find(name); g != given.end())
                value = "?" + std::to_string(g->second);
            else if (hasDefault || name == "_rid")
                continue;
            else
                value = (type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos)
                            ? "''"
                            : "0";
            names += (n ? "," : "") + ("\"" + name + "\"");
            values += (n ? "," : "") + value;
            ++n;
        }
        sqlite3_finalize(info);
        const std::string sql =
            std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + values + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw basic::Error(1, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~RowWriter() { sqlite3_finalize(stmt); }
    void Text(int k, const QByteArray& text) {
        sqlite3_bind_text(stmt, k, text.constData(), -1, SQLITE_TRANSIENT);
    }
    void Number(int k, double v) { sqlite3_bind_double(stmt, k, v); }
    void Write(sqlite3* db) {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw basic::Error(2, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
};

// A new quotation database filled with the tasks and their build-up lines in one transaction,
// then compressed to the .DVZ that the benchmarks open.
void PrepareQuotation() {
    const QString dev = Folder + QStringLiteral("Source.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    sqlite3* db = nullptr;
    sqlite3_open(Native(dev).constData(), &db);
    // The text indexes of the file follow the engine's own order.
    db::detail::RegisterFunctions(db);
    sqlite3_exec(db, "BEGIN; DELETE FROM WordProc; DELETE FROM Minute;", nullptr, nullptr, nullptr);
    {
        RowWriter task(db, "WordProc",
                       {{"WPRIndex", 1},
                        {"WPRPosOnScreen", 2},
                        {"WPRLabel", 3},
                        {"WPRUnit", 4},
                        {"WPRQuantity", 5},
                        {"WPRPricePerUnit", 6},
                        {"WPRtotalPrice", 7},
                        {"WPRIsAMinute", 8},
                        {"WPRDataMemo", 9}});
        int position = 0;
        for (int c = 1; c <= kChapters; ++c)
            for (int t = 0; t <= kTasksPerChapter; ++t) {
                const bool chapter = t == 0;
                task.Text(1, TaskIndex(c, t).toLatin1());
                task.Number(2, position++);
                task.Text(3, chapter ? QByteArray::number(c)
                                     : QByteArray::number(c) + '.' + QByteArray::number(t));
                task.Text(4, chapter ? QByteArray() : QByteArray("m2"));
                task.Number(5, chapter ? 0 : 10 + t);
                task.Number(6, chapter ? 0 : 12.5 * t);
                task.Number(7, chapter ? 0 : (10 + t) * 12.5 * t);
                task.Number(8, chapter ? 0 : -1);
                task.Text(9, (chapter ? QByteArray("Lot ") : QByteArray("Fourniture et pose, ouvrage ")) +
                                 QByteArray::number(position));
                task.Write(db);
            }
    }
    {
        RowWriter line(db, "Minute",
                       {{"TaskIndex", 1},
                        {"LineNumber", 2},
                        {"Description", 3},
                        {"Unit", 4},
                        {"Quantity", 5},
                        {"PricePerUnit", 6},
                        {"TotalSupply", 7},
                        {"TimePerUnit", 8},
                        {"TotalTime", 9},
                        {"TotalCost", 10},
                        {"Supplier", 11},
                        {"Reference", 12}});
        constexpr int tasks = kChapters * kTasksPerChapter;
        for (int i = 0; i < kLines; ++i) {
            const int t = i % tasks;
            const double q = 1 + i % 17;
            const double price = 3.25 + i % 101;
            line.Text(1, TaskIndex(1 + t / kTasksPerChapter, 1 + t % kTasksPerChapter).toLatin1());
            line.Number(2, 1 + i / tasks);
            line.Text(3, "Tube cuivre ecroui diametre " + QByteArray::number(10 + i % 40) + " mm, ref " +
                             QByteArray::number(i));
            line.Text(4, "ml");
            line.Number(5, q);
            line.Number(6, price);
            line.Number(7, q * price);
            line.Number(8, 0.15);
            line.Number(9, q * 0.15);
            line.Number(10, q * price + q * 0.15 * 42);
            line.Text(11, "Fournisseur " + QByteArray::number(i % 12));
            line.Text(12, "R" + QByteArray::number(100000 + i));
            line.Write(db);
        }
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    zip::CreateNative(fs::ToNative(Quotation), {zip::Source{fs::ToNative(dev), QStringLiteral("Grand.DEV")}});
    QFile::remove(fs::ToNative(dev));
}

// The globals and the main window with its file commands, as the program sets them up, on a
// manual clock so that the compression window runs its job at once instead of after its delay.
void SetUpProgram() {
    Wendrix::SetEndProgramHandler([](int code) { throw basic::Error(9999, QString::number(code)); });
    Localize::InitWorkspace();
    SystemFolder = Wendrix::GetSystemDirectory();
    TempFolder = winsys::TempFolder();
    ProgramFolder = QStringLiteral("C:\\ZX6\\");
    for (const QString& f : {QStringLiteral("C:\\ZX6"), QStringLiteral("C:\\DEVIS"),
                             QStringLiteral("C:\\WINDOWS"), QStringLiteral("C:\\WINDOWS\\SYSTEM")})
        if (!fs::FolderExists(f))
            fs::MkDir(f);
    CacheDrive = QStringLiteral("C");
    QuotationFolder.clear();
    LastQuotationFolder = Folder;
    UseMasterQuotation = false;
    MasterQuotationFile.clear();
    ClosingForUpdate = true;
    WindowsLocked = false;
    LongOperationRunning = false;
    MDIZX::NetworkCheck = [] { return false; };
    MDIZX::CacheFreeMegabytes = [] { return 5000; };
    ForMainOnly::ResetQuotationSlots();
    g_main = std::make_unique<MDIZX>();
    g_main->InstallFileCommands();
}

void TearDownProgram() {
    QuotationSlots.clear();
    ForMainOnly::ResetQuotationSlots();
    ui::DoEvents();
    g_main.reset();
    Poste::MainFileCommand = nullptr;
    ForMainOnly::SetRecentFileTool = nullptr;
    MDIZX::NetworkCheck = nullptr;
    MDIZX::CacheFreeMegabytes = nullptr;
    Wendrix::SetEndProgramHandler({});
    ClosingForUpdate = false;
}

void AnswerZipWindow() {
    ui::TestScript::AnswerFormAs<ZipUnzip>([](ZipUnzip&) { g_clock->Advance(300); });
}

Poste* Current() {
    return dynamic_cast<Poste*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}

int OpenCount() {
    int n = 0;
    for (const QuotationSlot& s : QuotationSlots)
        n += s.QuotationSlotInUse ? 1 : 0;
    return n;
}

// The open command with its file dialog answered, then the compression window.
bool OpenThroughCommand() {
    ui::TestScript::AnswerPaths({Quotation});
    AnswerZipWindow();
    g_main->MnuFileItem_Click(2);
    return OpenCount() == 1;
}

// The files only: the program expects its folders to stay.
void EmptyFolder(const QString& folder) {
    QDir dir(fs::ToNative(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Closes the open quotation and empties the folders that every open and save leaves copies in.
void CloseAndClean() {
    if (Poste* w = Current()) {
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
    for (const QString& f : {Cache, QStringLiteral("C:\\LastSaveZXV\\"), QStringLiteral("C:\\RecoverZXV\\")})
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
        Current()->SetNeedToSave();
        AnswerZipWindow();
        state.ResumeTiming();
        Current()->MnuFileItem_Click(4);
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
            SetUpProgram();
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
        TearDownProgram();
        g_clock = nullptr;
    }
    ui::TestScript::Uninstall();
    return 0;
}
