// Creating each kind of base, against a raw SQLite script creating the same tables and indexes.
#include "bases/files/Temporary.h"
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <sqlite3.h>

namespace {

// Native path of C:\Create. Both benchmarks write here, so the creation and the raw script use the
// same disk.
QString g_native;

// No comma at the end: ArticleScript appends either nothing or text that begins with ", ".
const char* const kArticleColumns =
    "Description TEXT, Reference TEXT, Familly TEXT, UserDefinedField TEXT, Supplier TEXT, Unit TEXT, "
    "Currencies TEXT, SupplyKind INTEGER, WorkTime REAL, KindOfWork INTEGER, HardPrice REAL, PriceOff REAL, "
    "BaseDate REAL, AlterDate REAL, NbCol INTEGER, NbRow INTEGER, RealDotWidth INTEGER, RealDotHeight "
    "INTEGER, "
    "PrintedWidth INTEGER, SpreadSheet BLOB, Graphic BLOB, GraphicFormat INTEGER, DataTextString TEXT, "
    "LastUserInformation TEXT";

// sqlite3_open creates the missing file and sqlite3_exec runs all the statements of the script in
// turn. Opening and closing are part of the measured time, as a creation has to make a new file
// too.
void RawScript(const QString& file, const QByteArray& script) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// One transaction holds the whole script, so SQLite commits once and not after each statement.
// `extra` follows directly after the last common column: with an empty one the table ends in
// "LastUserInformation TEXT);", with the forced price in "LastUserInformation TEXT,
// SellingPriceForced REAL DEFAULT 0);".
QByteArray ArticleScript(const char* extra, bool virtualInfo) {
    QByteArray s = "BEGIN; CREATE TABLE Articles (" + QByteArray(kArticleColumns) + extra + ");";
    // The same five columns in each index, with another one leading each time.
    s += "CREATE INDEX i1 ON Articles (Description, Reference, Supplier, Familly, UserDefinedField);"
         "CREATE INDEX i2 ON Articles (Reference, Description, Supplier, Familly, UserDefinedField);"
         "CREATE INDEX i3 ON Articles (Supplier, Description, Reference, Familly, UserDefinedField);"
         "CREATE INDEX i4 ON Articles (Familly, Description, Reference, Supplier, UserDefinedField);"
         "CREATE INDEX i5 ON Articles (UserDefinedField, Description, Reference, Supplier, Familly);";
    if (virtualInfo)
        s += "CREATE TABLE VirtualInfo (CreatingDate REAL DEFAULT 0);";
    return s + "COMMIT;";
}

// Also a single transaction. The unique index a1 lets an order number come back in another group
// but not in the same one: the pairs (1, 0) and (2, 0) can stand together, a second (1, 0) is
// refused.
const QByteArray kGroupScript =
    "BEGIN;"
    "CREATE TABLE Groups (GroupName TEXT DEFAULT 'Non spécifié', MasterGroupIndex INTEGER, GroupReference "
    "TEXT "
    "DEFAULT 'Non spécifiée', GroupUnit TEXT DEFAULT 'Non spécifiée', GroupSellingPrice REAL DEFAULT 0, "
    "XtendedCalc TEXT);"
    "CREATE INDEX g1 ON Groups (GroupName); CREATE INDEX g2 ON Groups (GroupReference);"
    "CREATE TABLE TreeGroupsTable (GroupName TEXT DEFAULT 'Non spécifié', MasterGroupIndex INTEGER, "
    "GroupReference TEXT DEFAULT 'Non spécifiée', GroupUnit TEXT DEFAULT 'Non spécifiée', GroupSellingPrice "
    "REAL "
    "DEFAULT 0, XtendedCalc TEXT);"
    "CREATE INDEX t1 ON TreeGroupsTable (GroupName); CREATE INDEX t2 ON TreeGroupsTable (GroupReference);"
    "CREATE TABLE ArticlesInGroup (ArticleOrder INTEGER DEFAULT 0, ArticleDescription TEXT, ArticleReference "
    "TEXT, ArticleFamilly TEXT, ArticleSupplier TEXT, ArticleUserField TEXT, ArticleQuantity REAL DEFAULT 0, "
    "ArticlePath INTEGER DEFAULT 0, ArticleDatabase TEXT, ArticleFutureUse TEXT, AuxGroupIndex INTEGER "
    "DEFAULT 0);"
    "CREATE UNIQUE INDEX a1 ON ArticlesInGroup (AuxGroupIndex, ArticleOrder);"
    "COMMIT;";

// 0 standard, 1 forced price, 2 virtual, 3 group base.
QByteArray RawOf(int kind) {
    // The benchmarks are registered for 0 to 3, so `default` stands for the group base.
    switch (kind) {
    case 0:
        return ArticleScript("", false);
    case 1:
        return ArticleScript(", SellingPriceForced REAL DEFAULT 0", false);
    case 2:
        return ArticleScript(", SellingPriceForced REAL DEFAULT 0, DatabaseSourcePath INTEGER DEFAULT 0, "
                             "DatabaseSourceName TEXT",
                             true);
    default:
        return kGroupScript;
    }
}

void BM_Create(benchmark::State& state) {
    // DenseRange(0, 3) runs the function once for each kind, and range(0) is the kind of the
    // present run.
    const int kind = int(state.range(0));
    // Each kind has its own file, NEW0.ZXB to NEW3.ZXB. The group base gets the same extension, as
    // the name is passed on unchanged.
    const QString name = QStringLiteral("NEW%1.ZXB").arg(kind);
    for (auto _ : state) {
        // Each creation starts without a file, and the time of the removal is not counted. In the
        // first iteration there may be nothing to remove, which does no harm.
        state.PauseTiming();
        QFile::remove(g_native + u'/' + name);
        state.ResumeTiming();
        bool failed = false;
        // Group bases have a creation function of their own. For the others two flags choose the
        // kind: the first is true for kind 1, the second for kind 2, and both are false for the
        // standard base.
        if (kind == 3)
            Temporary::CreateGroupDatabase(QStringLiteral("C:\\Create\\"), name, failed, 0, true, false);
        else
            Temporary::CreateArticleDatabase(QStringLiteral("C:\\Create\\"), name, failed, 0, true, kind == 1,
                                             kind == 2, false, false);
        if (failed) {
            // SkipWithError only records the error; the break is what leaves the loop.
            state.SkipWithError("creation failed");
            break;
        }
    }
}

// The raw script, measured as the creation is: the mean of as many runs, the old file removed
// untimed before each.
void BM_RawScript(benchmark::State& state) {
    // Built before the loop, so putting the text together is not measured.
    const QByteArray raw = RawOf(int(state.range(0)));
    // One file serves all four kinds. Without the removal below, CREATE TABLE would meet the table
    // of the run before and fail.
    const QString rawFile = g_native + QStringLiteral("/RAW.DB");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(rawFile);
        state.ResumeTiming();
        RawScript(rawFile, raw);
    }
}

// The names become "BM_Create/2/iterations:20" and the like. main builds the same texts for the
// ratios, so a new range or iteration count must be changed there too.
BENCHMARK(BM_Create)->DenseRange(0, 3)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawScript)->DenseRange(0, 3)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Create");
    // SQLite creates a missing file but not a missing folder, so the folder must exist before the
    // raw script runs.
    QDir().mkpath(g_native);
    benchmark::Initialize(&argc, argv);
    // The ratios are asked of this reporter after the run, when it has received the results of
    // both series.
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Standard, forced price, virtual and group bases.
    for (int kind = 0; kind <= 3; ++kind)
        reporter.PrintRatio("BM_Create/" + std::to_string(kind) + "/iterations:20",
                            "BM_RawScript/" + std::to_string(kind) + "/iterations:20");
    benchmark::Shutdown();
    return 0;
}
