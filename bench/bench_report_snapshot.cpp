// Snapshots of the report kept in the quotation, in the engine's snapshot area without a window, on
// "Bordereau avec minutes" of the main road's quotation (25 chapters of 79 tasks, 100,000 build-up
// lines) built and paged to its end: a store of the report sheet and the template into PhotoTable,
// against the same two workbooks written to files plus a raw SQLite insert of the same bytes into a
// table of the same shape; a load (the record read, both workbooks read, the window's state
// rebuilt on the template, the report sheet replaced), against the two files read plus the raw
// select of the record, with the read, the show, the rebuild and the reading of the two workbooks
// each measured apart; the list of 20 snapshots against the raw query of its fields. The raw connections are held open and use the durability the quotation's
// own connection uses (full synchronous writes, a rollback journal).
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotewin/shell/Poste.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportSnapshots.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_quotation = nullptr;

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The report built and paged by the engine on a state of its own, with no window at all, as the
// generator's start leaves its state.
struct EngineReport {
    ReportGenState state;
    NoReportWindow none;
    ReportEngine engine{state, none};
    int rows = 0;
    int pages = 0;

    bool Build() {
        SystemFolder = Wendrix::GetSystemDirectory();
        PassThroughReportGen::LoadGeneratorSettings();
        PassThroughReportGen::InitMinuteColumnNames();
        state.PageSep = QStringLiteral("  ");
        state.OptionsHeaderTitle = QStringLiteral("OPTIONS & VARIANTES");
        state.KeepFoldState = true;
        state.LoadMinuteFontDefaults();
        if (!engine.Build().LoadQuotationData())
            return false;
        engine.Build().Timer1_Timer();
        engine.Build().SetReportTypeFlags(0);
        engine.Build().Timer1_Timer();
        // A report past the sheet's rows stops on its message; what fits is the report.
        ui::TestScript::Answer(ui::vbOK);
        engine.Pages().PositionPageBreaks(false, 65535, true, false);
        ui::TestScript::Reset();
        const sheet::Workbook& r = *state.Book[1];
        rows = r.LastDataRow(1);
        pages = 1;
        for (int row = 1; row <= rows; ++row)
            pages += r.TextSRC(1, row, 1) == state.PageSep ? 1 : 0;
        return rows > 0;
    }
    ReportSnapshots& Snapshots() { return engine.Snapshots(); }
    QString WorkingCopy() const { return state.QuotationDatabase->Name(); }
};
std::unique_ptr<EngineReport> g_report;

// The bytes the snapshot keeps, as the engine's own file format writes them, and the two
// workbooks as they were stored, which the baselines write and read.
QByteArray g_reportBytes;
QByteArray g_templateBytes;
std::unique_ptr<sheet::Workbook> g_reportBook;
std::unique_ptr<sheet::Workbook> g_templateBook;
const QString& ReportFile() {
    static const QString path = Dir().filePath(QStringLiteral("report.zxw"));
    return path;
}
const QString& TemplateFile() {
    static const QString path = Dir().filePath(QStringLiteral("template.zxw"));
    return path;
}

// A raw connection held open, with the quotation connection's durability.
sqlite3* OpenRaw(const QString& path, bool readOnly) {
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(native.constData(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // The collation the quotation's text columns and indexes are declared with.
    db::detail::RegisterFunctions(db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return db;
}

// A database beside the quotation holding PhotoTable as the store created it, statement for
// statement.
sqlite3* BaselineDatabase() {
    static sqlite3* db = [] {
        const QString path = Dir().filePath(QStringLiteral("baseline.db"));
        QFile::remove(path);
        sqlite3* quotation = OpenRaw(g_report->WorkingCopy(), true);
        sqlite3* out = OpenRaw(path, false);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(quotation, "SELECT sql FROM sqlite_master WHERE tbl_name = 'PhotoTable' AND sql IS NOT NULL "
                                      "ORDER BY type DESC",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            sqlite3_exec(out, reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), nullptr, nullptr, nullptr);
        sqlite3_finalize(s);
        sqlite3_close(quotation);
        return out;
    }();
    return db;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_StoreSnapshot(benchmark::State& state) {
    ReportSnapshots& snapshots = g_report->Snapshots();
    for (auto _ : state) {
        const QString failure = snapshots.Store(QStringLiteral("Banc d'essai"), QStringLiteral("Version remise"));
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
    }
    state.counters["report_rows"] = g_report->rows;
    state.counters["pages"] = g_report->pages;
    state.counters["stored_MB"] = double(g_reportBytes.size() + g_templateBytes.size()) / (1 << 20);
}
BENCHMARK(BM_StoreSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineWritesAndRawInsert(benchmark::State& state) {
    sqlite3* db = BaselineDatabase();
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO PhotoTable (SpreadsheetImage, ThePhotoName, ThePhotoComment, ThePhotoDate, "
                               "SpreadsheetBook2) VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    double date = 46000;
    for (auto _ : state) {
        g_reportBook->WriteNative(ReportFile());
        g_templateBook->WriteNative(TemplateFile());
        Exec(db, "BEGIN");
        sqlite3_bind_blob(insert, 1, g_reportBytes.constData(), int(g_reportBytes.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "Banc d'essai", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "Version remise", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, date += 1.0 / 86400);
        sqlite3_bind_blob(insert, 5, g_templateBytes.constData(), int(g_templateBytes.size()), SQLITE_STATIC);
        const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (!inserted || !Exec(db, "COMMIT")) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    sqlite3_finalize(insert);
}
BENCHMARK(BM_BaselineWritesAndRawInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty snapshots in the quotation: the ones stored so far, and copies of the last one.
void FillToTwenty() {
    std::vector<ReportSnapshots::Line> lines;
    g_report->Snapshots().List(lines);
    db::Database& d = *g_report->state.QuotationDatabase;
    for (int k = int(lines.size()); k < ReportSnapshots::kMaxSnapshots; ++k)
        d.Execute(QStringLiteral("INSERT INTO PhotoTable (SpreadsheetImage, ThePhotoName, ThePhotoComment, ThePhotoDate, "
                                 "SpreadsheetBook2) SELECT SpreadsheetImage, ThePhotoName || ?1, ThePhotoComment, "
                                 "ThePhotoDate + ?1 / 86400.0, SpreadsheetBook2 FROM PhotoTable WHERE \"_rid\" = ?2"),
                  {k, QVariant::fromValue<qlonglong>(lines.back().rowId)});
    // The writes made outside a transaction are committed as the program commits them when idle.
    db::DBEngine().Idle();
}

void BM_ListTwentySnapshots(benchmark::State& state) {
    FillToTwenty();
    std::vector<ReportSnapshots::Line> lines;
    for (auto _ : state) {
        g_report->Snapshots().List(lines);
        benchmark::DoNotOptimize(lines.data());
    }
    if (lines.size() != size_t(ReportSnapshots::kMaxSnapshots))
        state.SkipWithError("the list does not hold the twenty snapshots");
}
BENCHMARK(BM_ListTwentySnapshots)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_BaselineRawList(benchmark::State& state) {
    FillToTwenty();
    sqlite3* db = OpenRaw(g_report->WorkingCopy(), true);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"_rid\", ThePhotoName, ThePhotoComment, ThePhotoDate FROM PhotoTable ORDER BY ThePhotoDate",
                       -1, &s, nullptr);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 2));
            benchmark::DoNotOptimize(sqlite3_column_double(s, 3));
            ++count;
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (count != ReportSnapshots::kMaxSnapshots)
        state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
}
BENCHMARK(BM_BaselineRawList)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int64_t LastRowId() {
    std::vector<ReportSnapshots::Line> lines;
    g_report->Snapshots().List(lines);
    return lines.empty() ? 0 : lines.back().rowId;
}

void BM_LoadSnapshot(benchmark::State& state) {
    const int64_t rowId = LastRowId();
    ReportSnapshots& snapshots = g_report->Snapshots();
    for (auto _ : state) {
        QByteArray report, templ;
        QString failure = snapshots.Read(rowId, report, templ);
        if (failure.isEmpty())
            failure = snapshots.Show(report, templ);
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
    }
    if (g_report->state.Book[1]->LastDataRow(1) != g_report->rows)
        state.SkipWithError("the stored report was not shown");
}
BENCHMARK(BM_LoadSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

// The record's read alone, and the show alone from the bytes read (both workbooks read, the
// window's state rebuilt, the sheet replaced).
void BM_LoadSnapshotReadAlone(benchmark::State& state) {
    const int64_t rowId = LastRowId();
    for (auto _ : state) {
        QByteArray report, templ;
        if (!g_report->Snapshots().Read(rowId, report, templ).isEmpty()) {
            state.SkipWithError("the record was not read");
            break;
        }
    }
}
BENCHMARK(BM_LoadSnapshotReadAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSnapshotShowAlone(benchmark::State& state) {
    for (auto _ : state)
        if (!g_report->Snapshots().Show(g_reportBytes, g_templateBytes).isEmpty()) {
            state.SkipWithError("the snapshot was not shown");
            break;
        }
}
BENCHMARK(BM_LoadSnapshotShowAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rebuild of the window's state on the stored template alone, as the show runs it.
void BM_LoadSnapshotRebuildAlone(benchmark::State& state) {
    for (auto _ : state)
        g_report->engine.Pages().RemoveAllPageBreaks();
}
BENCHMARK(BM_LoadSnapshotRebuildAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two workbooks read into fresh workbooks of the engine alone.
void BM_ParseBothWorkbooks(benchmark::State& state) {
    for (auto _ : state) {
        sheet::Workbook report, templ;
        report.FromBytes(g_reportBytes);
        templ.FromBytes(g_templateBytes);
        benchmark::DoNotOptimize(report.LastDataRow(1));
    }
}
BENCHMARK(BM_ParseBothWorkbooks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineFileReadsAndRawSelect(benchmark::State& state) {
    const int64_t rowId = LastRowId();
    g_reportBook->WriteNative(ReportFile());
    g_templateBook->WriteNative(TemplateFile());
    sqlite3* db = OpenRaw(g_report->WorkingCopy(), true);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT SpreadsheetImage, SpreadsheetBook2 FROM PhotoTable WHERE \"_rid\" = ?1", -1, &s,
                       nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, rowId);
        if (sqlite3_step(s) != SQLITE_ROW) {
            state.SkipWithError("the record was not read");
            break;
        }
        const QByteArray report(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
        const QByteArray templ(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
        sqlite3_reset(s);
        benchmark::DoNotOptimize(report.size() + templ.size());
        sheet::Workbook reportBook, templateBook;
        reportBook.ReadNative(ReportFile());
        templateBook.ReadNative(TemplateFile());
        benchmark::DoNotOptimize(reportBook.LastDataRow(1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_BaselineFileReadsAndRawSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    const QString path = testsupport::TestQuotationFolder + QStringLiteral("Photos.DEV");
    testsupport::BuildQuotation(path, testsupport::RealisticPricedContent({25, 79, 100000}));
    g_quotation = g_program->OpenFile(path);
    if (!g_quotation)
        return 1;
    benchsupport::WriteHandOver(*g_quotation);
    g_report = std::make_unique<EngineReport>();
    if (!g_report->Build())
        return 1;
    g_reportBytes = g_report->state.Book[1]->ToBytes();
    g_templateBytes = g_report->state.Book[2]->ToBytes();
    g_reportBook = std::make_unique<sheet::Workbook>();
    g_reportBook->FromBytes(g_reportBytes);
    g_templateBook = std::make_unique<sheet::Workbook>();
    g_templateBook->FromBytes(g_templateBytes);
    // The first store, which creates the table and its index, is not among the timed ones.
    if (!g_report->Snapshots().Store(QStringLiteral("Premier"), QString()).isEmpty())
        return 1;
    db::DBEngine().Idle();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_StoreSnapshot/iterations:3", "BM_BaselineWritesAndRawInsert/iterations:3");
    reporter.PrintRatio("BM_ListTwentySnapshots/iterations:2000", "BM_BaselineRawList/iterations:2000");
    reporter.PrintRatio("BM_LoadSnapshot/iterations:3", "BM_BaselineFileReadsAndRawSelect/iterations:3");
    reporter.PrintRatio("BM_LoadSnapshotRebuildAlone/iterations:3", "BM_LoadSnapshot/iterations:3");
    // The load without the rebuild on the template, which the baseline has nothing of.
    const auto& t = reporter.perIteration;
    if (t.count("BM_LoadSnapshot/iterations:3") && t.count("BM_LoadSnapshotRebuildAlone/iterations:3") &&
        t.count("BM_BaselineFileReadsAndRawSelect/iterations:3"))
        std::printf("ratio (BM_LoadSnapshot - BM_LoadSnapshotRebuildAlone) / BM_BaselineFileReadsAndRawSelect = %.2f\n",
                    (t.at("BM_LoadSnapshot/iterations:3") - t.at("BM_LoadSnapshotRebuildAlone/iterations:3")) /
                        t.at("BM_BaselineFileReadsAndRawSelect/iterations:3"));
    g_report.reset();
    g_reportBook.reset();
    g_templateBook.reset();
    g_quotation->State().NeedToSave = 0;
    g_quotation->MnuFileItem_Click(3);
    g_program.reset();
    return 0;
}
