// Widening the keys of a base of 100,000 articles, against a raw SQLite copy of the same rows into
// a new file with the same five indexes (INSERT INTO ... SELECT in one transaction).
#include "bases/files/Temporary.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Number of rows, and also the modulus that shuffles the descriptions in Prepare.
constexpr int kRows = 100000;

QString g_native; // folder
QString g_narrow; // the prepared narrow base, native
// Seconds for one raw copy. main sets it before the benchmarks run, as BM_WidenBase divides by it.
double g_baseline = 0;

// The program's own functions take this Windows form of the path; QFile and raw SQLite take
// g_native. Both mean the same folder.
QString Win(const QString& name) {
    return QStringLiteral("C:\\Widen\\") + name;
}

void Prepare() {
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Widen");
    QDir().mkpath(g_native);
    auto d = db::DBEngine().DefaultWorkspace()->CreateDatabase(Win("NARROW.ZXB"), db::dbLangGeneral);
    db::TableLayout t = Temporary::ArticlesLayout(Temporary::ArticleKind::Standard);
    // The first two fields are made narrower than in the standard layout, which gives the check
    // something to widen. The positions depend on the field order of ArticlesLayout.
    t.fields[0].size = 50;
    t.fields[1].size = 20;
    // The prepared base has no indexes from the layout, so the inserts below have none to keep up
    // to date.
    t.indexes.clear();
    db::CreateTableFromLayout(*d, t);
    // A single transaction for the 100,000 inserts, committed before the base is closed.
    auto ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    // 7919 shares no factor with 100,000, so every description number comes up exactly once, but
    // out of order: i = 1 gives 7919, i = 13 gives 2947. The largest product, 99,999 x 7919 =
    // 791,892,081, still fits an int. Families and suppliers repeat, with 40 and 25 different
    // values.
    for (int i = 0; i < kRows; ++i)
        d->Execute(
            QStringLiteral("INSERT INTO Articles (Description, Reference, Familly, Supplier, HardPrice, "
                           "Unit) VALUES (?1, ?2, ?3, ?4, ?5, 'U')"),
            {QStringLiteral("Article numéro %1").arg(i * 7919 % kRows), QStringLiteral("R%1").arg(i),
             QStringLiteral("F%1").arg(i % 40), QStringLiteral("S%1").arg(i % 25), i * 0.5});
    ws->CommitTrans();
    d->Close();
    g_narrow = g_native + QStringLiteral("/NARROW.ZXB");
}

// An error is printed and the caller goes on with its next statement. SQLite allocates the
// message, so sqlite3_free must release it.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

// Uses g_narrow, so Prepare must have run. The old target is removed first, since the table can be
// created only once in a file.
void RawCopy() {
    const QString target = g_native + QStringLiteral("/RAW.ZXB");
    QFile::remove(target);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(target).constData(), &db);
    // The files' own text order, which their indexes and those of the copy follow.
    db::detail::RegisterFunctions(db);
    const QByteArray attach = "ATTACH '" + QFile::encodeName(g_narrow) + "' AS old";
    Exec(db, attach.constData());
    Exec(db, "BEGIN");
    // WHERE 0 is never true: the statement takes over the column names and types without a row.
    Exec(db, "CREATE TABLE Articles AS SELECT * FROM old.Articles WHERE 0");
    Exec(db, "INSERT INTO Articles SELECT * FROM old.Articles");
    // The indexes come after the rows, so each is built in one go instead of growing with every
    // insert. JETGENERAL is not a collation of SQLite itself; it must be registered on this
    // connection first.
    Exec(db, "CREATE INDEX i1 ON Articles (Description COLLATE JETGENERAL, Reference COLLATE JETGENERAL, "
             "Supplier COLLATE JETGENERAL, Familly COLLATE JETGENERAL, UserDefinedField COLLATE JETGENERAL)");
    Exec(db, "CREATE INDEX i2 ON Articles (Reference COLLATE JETGENERAL, Description COLLATE JETGENERAL, "
             "Supplier COLLATE JETGENERAL, Familly COLLATE JETGENERAL, UserDefinedField COLLATE JETGENERAL)");
    Exec(db,
         "CREATE INDEX i3 ON Articles (Supplier COLLATE JETGENERAL, Description COLLATE JETGENERAL, "
         "Reference COLLATE JETGENERAL, Familly COLLATE JETGENERAL, UserDefinedField COLLATE JETGENERAL)");
    Exec(db,
         "CREATE INDEX i4 ON Articles (Familly COLLATE JETGENERAL, Description COLLATE JETGENERAL, Reference "
         "COLLATE JETGENERAL, Supplier COLLATE JETGENERAL, UserDefinedField COLLATE JETGENERAL)");
    Exec(db,
         "CREATE INDEX i5 ON Articles (UserDefinedField COLLATE JETGENERAL, Description COLLATE JETGENERAL, "
         "Reference COLLATE JETGENERAL, Supplier COLLATE JETGENERAL, Familly COLLATE JETGENERAL)");
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The first lambda prepares a run and the second does the work to be timed. The result is in
// seconds like g_baseline, hence the factor 1000 for the printout.
void BM_WidenBase(benchmark::State& state) {
    const QString work = g_native + QStringLiteral("/WORK.ZXB");
    const double per = benchsupport::Measure(
        state, g_baseline,
        [&] {
            // Widening changes the file, so each run needs a new narrow copy. QFile::copy does not
            // overwrite, so the old one goes first.
            QFile::remove(work);
            QFile::copy(g_narrow, work);
            // Reset comes first, so that it cannot discard the answer set for this run.
            ui::TestScript::Reset();
            ui::TestScript::Answer(1);
        },
        [&] {
            if (!Wendrix::CheckArticleDatabase(Win("WORK.ZXB")))
                state.SkipWithError("widening failed");
        });
    std::printf("widening %.1f ms, raw copy %.1f ms, ratio %.2f\n", per * 1000, g_baseline * 1000,
                per / g_baseline);
}

BENCHMARK(BM_WidenBase)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    // The order matters: the raw copy reads the base made by Prepare, and the benchmark needs the
    // baseline time.
    Prepare();
    g_baseline = benchsupport::Best(3, RawCopy);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
