// Creation of a quotation database with its initial rows, against a baseline of raw SQLite
// writing the same number of rows into one plain table of a new file in one transaction.
#include "platform/fs/Path.h"
#include "quotefile/CommonCreateDev.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_CreateQuotationDatabase(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QString native = Folder().path() + QStringLiteral("/q%1.dev").arg(n++);
        CommonCreateDev::CreateQuotationDatabase(fs::ToWindows(native), true, false, false);
        state.PauseTiming();
        QFile::remove(native);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateQuotationDatabase)->Unit(benchmark::kMillisecond);

void BM_BaselineRawSqlite(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QByteArray native = (Folder().path() + QStringLiteral("/raw%1.db").arg(n++)).toUtf8();
        sqlite3* db = nullptr;
        sqlite3_open(native.constData(), &db);
        sqlite3_exec(db, "BEGIN; CREATE TABLE t(label TEXT, value REAL);", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &s, nullptr);
        for (int i = 0; i < 665; ++i) {
            sqlite3_bind_text(s, 1, "KForTime00", -1, SQLITE_STATIC);
            sqlite3_bind_double(s, 2, i);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        QFile::remove(QString::fromUtf8(native));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BaselineRawSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
