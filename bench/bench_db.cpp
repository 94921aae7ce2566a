// Database layer against raw SQLite on the same file in the same run: a walk of 100,000 lines in
// index order, a loop of seeks on a two-field unique index, and 100,000 inserts in one batch.
#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 100000;
constexpr int kTasks = 1000;

struct Data {
    QTemporaryDir dir;
    db::DatabasePtr d;
    QString path;
    Data() {
        path = dir.path() + QStringLiteral("/bench.dev");
        d = db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(path, db::dbLangGeneral);
        auto t = d->CreateTableDef(QStringLiteral("Minute"));
        db::Field task(QStringLiteral("TaskIndex"), db::dbText, 16);
        t->Fields().Append(task);
        t->Fields().Append(db::Field(QStringLiteral("LineNumber"), db::dbLong));
        db::Field desc(QStringLiteral("Description"), db::dbText, 250);
        desc.SetAllowZeroLength(true);
        t->Fields().Append(desc);
        t->Fields().Append(db::Field(QStringLiteral("PricePerUnit"), db::dbDouble));
        db::Index x = t->CreateIndex(QStringLiteral("IndexOnTaskAndLine"));
        x.AppendField(QStringLiteral("TaskIndex"));
        x.AppendField(QStringLiteral("LineNumber"));
        x.SetUnique(true);
        t->Indexes().Append(x);
        d->TableDefs().Append(t);
        auto rs = d->OpenRecordset(QStringLiteral("Minute"));
        for (int i = 0; i < kLines; ++i) {
            rs->AddNew();
            rs->Fields(0) = QStringLiteral("%1").arg(i % kTasks, 16, 16, QLatin1Char('0')).toUpper();
            rs->Fields(1) = i / kTasks;
            rs->Fields(2) = QStringLiteral("Ligne de métré %1").arg(i);
            rs->Fields(3) = i * 0.5;
            rs->Update();
        }
        db::DBEngine().FlushAll();
    }
    sqlite3* Raw() { return d->Conn()->Handle(); }
};

Data& Fixture() {
    static Data data;
    return data;
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void Report(benchmark::State& state, double layer, double raw) {
    state.counters["layer_ms"] = layer / double(state.iterations());
    state.counters["raw_ms"] = raw / double(state.iterations());
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}

void BM_WalkIndexOrder(benchmark::State& state) {
    Data& f = Fixture();
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = f.d->OpenRecordset(QStringLiteral("Minute"));
        rs->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
        double sum = 0;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            sum += rs->Fields(3).Value().toDouble();
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.Raw(),
                           "SELECT _rid, TaskIndex, LineNumber, Description, PricePerUnit FROM Minute "
                           "ORDER BY TaskIndex, LineNumber, _rid",
                           -1, &s, nullptr);
        double rawSum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
            rawSum += sqlite3_column_double(s, 4);
        }
        sqlite3_finalize(s);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum + rawSum);
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
    }
    Report(state, layer, raw);
}
BENCHMARK(BM_WalkIndexOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeekLoop(benchmark::State& state) {
    Data& f = Fixture();
    constexpr int kSeeks = 10000;
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = f.d->OpenRecordset(QStringLiteral("Minute"));
        rs->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
        double sum = 0;
        for (int i = 0; i < kSeeks; ++i) {
            const int line = (i * 7919) % kLines;
            rs->Seek(QStringLiteral(">="),
                     QStringLiteral("%1").arg(line % kTasks, 16, 16, QLatin1Char('0')).toUpper(),
                     line / kTasks);
            sum += rs->Fields(3).Value().toDouble();
        }
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.Raw(),
                           "SELECT _rid, TaskIndex, LineNumber, Description, PricePerUnit FROM Minute WHERE "
                           "(TaskIndex, LineNumber) >= (?1, ?2) ORDER BY TaskIndex, LineNumber, _rid LIMIT 1",
                           -1, &s, nullptr);
        double rawSum = 0;
        for (int i = 0; i < kSeeks; ++i) {
            const int line = (i * 7919) % kLines;
            const QByteArray key =
                QStringLiteral("%1").arg(line % kTasks, 16, 16, QLatin1Char('0')).toUpper().toUtf8();
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, line / kTasks);
            if (sqlite3_step(s) == SQLITE_ROW) {
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
                rawSum += sqlite3_column_double(s, 4);
            }
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum + rawSum);
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
    }
    Report(state, layer, raw);
}
BENCHMARK(BM_SeekLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateEveryLine(benchmark::State& state) {
    Data& f = Fixture();
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = f.d->OpenRecordset(QStringLiteral("Minute"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            rs->Edit();
            rs->Fields(3) = rs->Fields(3).Value().toDouble() + 1;
            rs->Update();
        }
        db::DBEngine().FlushAll();
        auto t1 = Clock::now();
        sqlite3_exec(f.Raw(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* sel = nullptr;
        sqlite3_stmt* upd = nullptr;
        sqlite3_prepare_v2(f.Raw(), "SELECT _rid, PricePerUnit FROM Minute ORDER BY _rid", -1, &sel, nullptr);
        sqlite3_prepare_v2(f.Raw(), "UPDATE Minute SET PricePerUnit = ?1 WHERE _rid = ?2", -1, &upd, nullptr);
        std::vector<std::pair<sqlite3_int64, double>> rows;
        while (sqlite3_step(sel) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(sel, 0), sqlite3_column_double(sel, 1));
        for (auto& [rid, v] : rows) {
            sqlite3_bind_double(upd, 1, v - 1);
            sqlite3_bind_int64(upd, 2, rid);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
        sqlite3_exec(f.Raw(), "COMMIT", nullptr, nullptr, nullptr);
        auto t2 = Clock::now();
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
    }
    Report(state, layer, raw);
}
BENCHMARK(BM_UpdateEveryLine)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
