// Database layer against raw SQLite on the same file in the same run: walks of 100,000 lines in
// index order both ways and through a dynaset, reading their prices alone or every field, a loop
// of seeks on a two-field unique index, a loop that updates 100,000 lines outside transactions
// (the layer's implicit batches commit every 10,000 rows, the baseline once), many small keyed
// queries each opened and read; on a base of
// 1,000,000 articles, a seek on the
// five-field index with a page of 50 rows, percent-position jumps and a filter; and the creation of
// a quotation file.
#include "bench/support/RawFileImage.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"
#include "platform/db/VectorUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 100000;
constexpr int kTasks = 1000;

// The task of a line: lines are dealt to the tasks in turn.
QString TaskKey(int line) {
    return QStringLiteral("%1").arg(line % kTasks, 16, 16, QLatin1Char('0')).toUpper();
}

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
            rs->Fields(0) = TaskKey(i);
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

// Runs the layer's form and the raw form of the same work once per iteration, timing each, and
// reports both. `before` and `after` run untimed around them (fresh targets, closing, extra figures).
// Each side starts with the vector registers cleared, so that neither pays for what the other's
// last copy left in them (see VectorUnit.h).
template <class Layer, class Raw, class Before = void (*)(), class After = void (*)()>
void Compare(
    benchmark::State& state, Layer&& layer, Raw&& raw, Before&& before = [] {}, After&& after = [] {}) {
    double layerMs = 0, rawMs = 0;
    for (auto _ : state) {
        before();
        db::detail::SettleVectorUnit();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(layer());
        db::detail::SettleVectorUnit();
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(raw());
        auto t2 = Clock::now();
        after();
        layerMs += Ms(t0, t1);
        rawMs += Ms(t1, t2);
    }
    Report(state, layerMs, rawMs);
}

// One raw statement run `rounds` times: `bind(stmt, round)` before each round, `row(stmt)` for each
// row it returns.
template <class Bind, class Row>
void RawLoop(sqlite3* db, const QByteArray& sql, int rounds, Bind&& bind, Row&& row) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
    for (int i = 0; i < rounds; ++i) {
        bind(s, i);
        while (sqlite3_step(s) == SQLITE_ROW)
            row(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

QString Text(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
}

// A walk of the lines reads either their prices alone, or every field: the task and the
// description decoded, the line number and the price summed. The raw query selects just what the
// walk reads, in the same order.
enum Read { kPrices = 0, kEveryField = 1 };
const char* const kSelectPrices = "SELECT PricePerUnit FROM Minute ";
const char* const kSelectLines = "SELECT TaskIndex, LineNumber, Description, PricePerUnit FROM Minute ";
const char* const kLineOrder = "ORDER BY TaskIndex, LineNumber, _rid";
const char* const kLineOrderDesc = "ORDER BY TaskIndex DESC, LineNumber DESC, _rid DESC";

double RawWalk(sqlite3* db, const char* order, Read read) {
    double sum = 0;
    RawLoop(
        db, QByteArray(read == kPrices ? kSelectPrices : kSelectLines) + order, 1, [](sqlite3_stmt*, int) {},
        [&](sqlite3_stmt* s) {
            if (read == kPrices) {
                sum += sqlite3_column_double(s, 0);
                return;
            }
            Text(s, 0);
            sum += sqlite3_column_int(s, 1);
            Text(s, 2);
            sum += sqlite3_column_double(s, 3);
        });
    return sum;
}

// A table-type recordset in the order of one of its indexes.
db::RecordsetPtr OpenOnIndex(db::Database& d, const char* table, const char* index) {
    auto rs = d.OpenRecordset(QString::fromLatin1(table));
    rs->SetIndex(QString::fromLatin1(index));
    return rs;
}

// The layer's walk of a recordset from one end to the other, reading what `read` says.
double ReadLine(db::Recordset& rs, Read read) {
    if (read == kPrices)
        return rs.Fields(3).Value().toDouble();
    rs.Fields(0).Value().toString();
    const double line = rs.Fields(1).Value().toInt();
    rs.Fields(2).Value().toString();
    return line + rs.Fields(3).Value().toDouble();
}
double Walk(db::Recordset& rs, bool forward, Read read) {
    double sum = 0;
    if (forward) {
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
            sum += ReadLine(rs, read);
    } else {
        for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious())
            sum += ReadLine(rs, read);
    }
    return sum;
}

// The lines in task order on the table's index, against the raw query in the same direction;
// state.range(0) says what the walk reads.
void WalkIndexOrder(benchmark::State& state, bool forward) {
    Data& f = Fixture();
    const Read read = Read(state.range(0));
    Compare(
        state,
        [&] {
            auto rs = OpenOnIndex(*f.d, "Minute", "IndexOnTaskAndLine");
            return Walk(*rs, forward, read);
        },
        [&] { return RawWalk(f.Raw(), forward ? kLineOrder : kLineOrderDesc, read); });
}
void BM_WalkIndexOrder(benchmark::State& state) {
    WalkIndexOrder(state, true);
}
BENCHMARK(BM_WalkIndexOrder)->Arg(kPrices)->Arg(kEveryField)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same walk from the last line back to the first.
void BM_WalkIndexOrderBackward(benchmark::State& state) {
    WalkIndexOrder(state, false);
}
BENCHMARK(BM_WalkIndexOrderBackward)->Arg(kPrices)->Arg(kEveryField)->Unit(benchmark::kMillisecond)->Iterations(3);

// A dynaset of every line in task order walked forward (state.range(0) == 1) or backward, reading
// what state.range(1) says: the key set is built once, the rows are read live. The baseline reads
// the same rows in one ordered query.
void BM_DynasetWalk(benchmark::State& state) {
    Data& f = Fixture();
    const bool forward = state.range(0) == 1;
    const Read read = Read(state.range(1));
    Compare(
        state,
        [&] {
            auto rs = f.d->OpenDynaset(QStringLiteral("Minute"), {}, {},
                                       QStringLiteral("\"TaskIndex\", \"LineNumber\""));
            return Walk(*rs, forward, read);
        },
        [&] { return RawWalk(f.Raw(), forward ? kLineOrder : kLineOrderDesc, read); });
}
BENCHMARK(BM_DynasetWalk)
    ->Args({1, kPrices})
    ->Args({-1, kPrices})
    ->Args({1, kEveryField})
    ->Args({-1, kEveryField})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Seeks on the two-field index, each reading the description and the price of the line found.
void BM_SeekLoop(benchmark::State& state) {
    Data& f = Fixture();
    constexpr int kSeeks = 10000;
    Compare(
        state,
        [&] {
            auto rs = OpenOnIndex(*f.d, "Minute", "IndexOnTaskAndLine");
            double sum = 0;
            for (int i = 0; i < kSeeks; ++i) {
                const int line = (i * 7919) % kLines;
                rs->Seek(QStringLiteral(">="), TaskKey(line), line / kTasks);
                rs->Fields(2).Value().toString();
                sum += rs->Fields(3).Value().toDouble();
            }
            return sum;
        },
        [&] {
            double sum = 0;
            RawLoop(
                f.Raw(),
                QByteArray("SELECT Description, PricePerUnit FROM Minute WHERE (TaskIndex, LineNumber) >= (?1, ?2) ") +
                    kLineOrder + " LIMIT 1",
                kSeeks,
                [](sqlite3_stmt* s, int i) {
                    const int line = (i * 7919) % kLines;
                    const QByteArray key = TaskKey(line).toUtf8();
                    sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(s, 2, line / kTasks);
                },
                [&](sqlite3_stmt* s) {
                    Text(s, 0);
                    sum += sqlite3_column_double(s, 1);
                });
            return sum;
        });
}
BENCHMARK(BM_SeekLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateEveryLine(benchmark::State& state) {
    Data& f = Fixture();
    Compare(
        state,
        [&] {
            auto rs = f.d->OpenRecordset(QStringLiteral("Minute"));
            for (; !rs->EOF_(); rs->MoveNext()) {
                rs->Edit();
                rs->Fields(3) = rs->Fields(3).Value().toDouble() + 1;
                rs->Update();
            }
            db::DBEngine().FlushAll();
            return 0;
        },
        [&] {
            sqlite3_exec(f.Raw(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            std::vector<std::pair<sqlite3_int64, double>> rows;
            RawLoop(
                f.Raw(), "SELECT _rid, PricePerUnit FROM Minute ORDER BY _rid", 1, [](sqlite3_stmt*, int) {},
                [&](sqlite3_stmt* s) {
                    rows.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_double(s, 1));
                });
            RawLoop(
                f.Raw(), "UPDATE Minute SET PricePerUnit = ?1 WHERE _rid = ?2", int(rows.size()),
                [&](sqlite3_stmt* s, int i) {
                    sqlite3_bind_double(s, 1, rows[size_t(i)].second - 1);
                    sqlite3_bind_int64(s, 2, rows[size_t(i)].first);
                },
                [](sqlite3_stmt*) {});
            sqlite3_exec(f.Raw(), "COMMIT", nullptr, nullptr, nullptr);
            return 0;
        });
}
BENCHMARK(BM_UpdateEveryLine)->Unit(benchmark::kMillisecond)->Iterations(6);

// The 100,000 lines copied into another file, fields matched by name: the layer's copy against
// the raw attach and INSERT ... SELECT of the same rows.
void BM_CopyLinesToAnotherFile(benchmark::State& state) {
    Data& f = Fixture();
    int n = 0;
    db::DatabasePtr target, rawTarget;
    auto makeTarget = [&](const QString& name) {
        auto d =
            db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(f.dir.path() + name, db::dbLangGeneral);
        db::DBEngine().CopyTableDef(*f.d, QStringLiteral("Minute"), *d, false);
        db::DBEngine().FlushAll();
        return d;
    };
    Compare(
        state,
        [&] {
            db::CopyOptions o;
            db::DBEngine().CopyRows(*f.d, QStringLiteral("Minute"), *target, QStringLiteral("Minute"), o);
            db::DBEngine().FlushAll();
            return 0;
        },
        [&] {
            sqlite3* r = rawTarget->Conn()->Handle();
            const QByteArray from = QFile::encodeName(f.path);
            RawLoop(
                r, "ATTACH DATABASE ?1 AS src", 1,
                [&](sqlite3_stmt* s, int) {
                    sqlite3_bind_text(s, 1, from.constData(), -1, SQLITE_TRANSIENT);
                },
                [](sqlite3_stmt*) {});
            sqlite3_exec(
                r,
                "BEGIN IMMEDIATE; INSERT INTO main.Minute (TaskIndex, LineNumber, Description, PricePerUnit) "
                "SELECT TaskIndex, LineNumber, Description, PricePerUnit FROM src.Minute ORDER BY _rid; "
                "COMMIT; DETACH DATABASE src",
                nullptr, nullptr, nullptr);
            return 0;
        },
        [&] {
            target = makeTarget(QStringLiteral("/copy%1.dev").arg(n));
            rawTarget = makeTarget(QStringLiteral("/raw%1.dev").arg(n));
            ++n;
        },
        [&] {
            target->Close();
            rawTarget->Close();
        });
}
BENCHMARK(BM_CopyLinesToAnotherFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Many small keyed queries, as a report opens one per task: the first lines of a task, each query
// opened as a snapshot and read to its end. The baseline steps one prepared statement, bound anew
// for each task, reading the same columns.
void BM_KeyedQueryOpens(benchmark::State& state) {
    Data& f = Fixture();
    constexpr int kQueries = 2000;
    constexpr int kLinesPerQuery = 3;
    const QString sql = QStringLiteral(
        "SELECT LineNumber, Description, PricePerUnit FROM Minute WHERE TaskIndex = ?1 AND LineNumber < ?2 "
        "ORDER BY LineNumber");
    Compare(
        state,
        [&] {
            double sum = 0;
            for (int i = 0; i < kQueries; ++i) {
                auto rs = f.d->OpenRecordset(sql, db::dbOpenSnapshot, {TaskKey(i), kLinesPerQuery});
                for (; !rs->EOF_(); rs->MoveNext()) {
                    sum += rs->Fields(0).Value().toInt();
                    rs->Fields(1).Value().toString();
                    sum += rs->Fields(2).Value().toDouble();
                }
            }
            return sum;
        },
        [&] {
            double sum = 0;
            RawLoop(
                f.Raw(), sql.toUtf8(), kQueries,
                [](sqlite3_stmt* s, int i) {
                    const QByteArray key = TaskKey(i).toUtf8();
                    sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(s, 2, kLinesPerQuery);
                },
                [&](sqlite3_stmt* s) {
                    sum += sqlite3_column_int(s, 0);
                    Text(s, 1);
                    sum += sqlite3_column_double(s, 2);
                });
            return sum;
        });
}
BENCHMARK(BM_KeyedQueryOpens)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- a base of 1,000,000 articles ---

constexpr int kArticles = 1000000;
const char* const kKeys[] = {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"};

QString ArticleText(int field, int i) {
    static const char* const words[] = {"Câble",   "Disjoncteur", "Prise",   "Interrupteur", "Gaine",
                                        "Boîtier", "Relais",      "Tableau", "Éclairage",    "Fusible"};
    switch (field) {
    case 0:
        return QStringLiteral("%1 %2 réf %3").arg(QString::fromUtf8(words[(i * 7) % 10])).arg(i % 977).arg(i);
    case 1:
        return QStringLiteral("R%1").arg((i * 7919) % kArticles, 7, 10, QLatin1Char('0'));
    case 2:
        return QStringLiteral("Fournisseur %1").arg(i % 61);
    case 3:
        return QStringLiteral("FAM%1").arg(i % 113);
    default:
        return QStringLiteral("U%1").arg(i % 7);
    }
}

struct Articles {
    QTemporaryDir dir;
    db::DatabasePtr d;
    Articles() {
        d = db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(dir.path() + QStringLiteral("/bench.zxb"),
                                                                    db::dbLangGeneral);
        auto t = d->CreateTableDef(QStringLiteral("Articles"));
        for (int k = 0; k < 5; ++k) {
            db::Field f(QString::fromLatin1(kKeys[k]), db::dbText, k == 0 ? 250 : 50);
            f.SetAllowZeroLength(true);
            t->Fields().Append(f);
        }
        t->Fields().Append(db::Field(QStringLiteral("HardPrice"), db::dbDouble));
        t->Fields().Append(db::Field(QStringLiteral("SpreadSheet"), db::dbMemo));
        db::Index x = t->CreateIndex(QStringLiteral("IndexOnDescription"));
        for (const char* k : kKeys)
            x.AppendField(QString::fromLatin1(k));
        t->Indexes().Append(x);
        d->TableDefs().Append(t);
        auto ws = db::DBEngine().DefaultWorkspace();
        ws->BeginTrans();
        for (int i = 0; i < kArticles; ++i)
            d->Execute(QStringLiteral(
                           "INSERT INTO \"Articles\" (\"Description\", \"Reference\", \"Supplier\", "
                           "\"Familly\", \"UserDefinedField\", \"HardPrice\") VALUES (?1,?2,?3,?4,?5,?6)"),
                       {ArticleText(0, i), ArticleText(1, i), ArticleText(2, i), ArticleText(3, i),
                        ArticleText(4, i), i * 0.25});
        ws->CommitTrans();
    }
    sqlite3* Raw() { return d->Conn()->Handle(); }
};

Articles& ArticleBase() {
    static Articles a;
    return a;
}

const char* const kSelectArticle =
    "SELECT _rid, Description, Reference, Supplier, Familly, UserDefinedField, "
    "HardPrice FROM Articles ";
const char* const kArticleOrder =
    " ORDER BY Description, Reference, Supplier, Familly, UserDefinedField, _rid";

// What a grid row reads: the five keys and the price.
double ReadRawArticle(sqlite3_stmt* s) {
    for (int c = 1; c <= 5; ++c)
        Text(s, c);
    return sqlite3_column_double(s, 6);
}
double ReadArticle(db::Recordset& rs) {
    for (int c = 0; c < 5; ++c)
        rs.Fields(c).Value().toString();
    return rs.Fields(5).Value().toDouble();
}

// The typed search of the article window: a seek on the five keys, then a page of 50 rows.
void BM_ArticleSeekAndPage(benchmark::State& state) {
    Articles& a = ArticleBase();
    constexpr int kPages = 200;
    Compare(
        state,
        [&] {
            auto rs = OpenOnIndex(*a.d, "Articles", "IndexOnDescription");
            double sum = 0;
            for (int p = 0; p < kPages; ++p) {
                const int i = (p * 4999) % kArticles;
                rs->Seek(QStringLiteral(">="),
                         QVariantList{ArticleText(0, i), ArticleText(1, i), QString(), QString(), QString()});
                for (int r = 0; r < 50 && !rs->NoMatch() && !rs->EOF_(); ++r, rs->MoveNext())
                    sum += ReadArticle(*rs);
            }
            return sum;
        },
        [&] {
            double sum = 0;
            RawLoop(
                a.Raw(),
                QByteArray(kSelectArticle) +
                    "WHERE (Description, Reference, Supplier, Familly, UserDefinedField) >= "
                    "(?1,?2,'','','')" +
                    kArticleOrder + " LIMIT 50",
                kPages,
                [](sqlite3_stmt* s, int p) {
                    const int i = (p * 4999) % kArticles;
                    const QByteArray k0 = ArticleText(0, i).toUtf8(), k1 = ArticleText(1, i).toUtf8();
                    sqlite3_bind_text(s, 1, k0.constData(), int(k0.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(s, 2, k1.constData(), int(k1.size()), SQLITE_TRANSIENT);
                },
                [&](sqlite3_stmt* s) { sum += ReadRawArticle(s); });
            return sum;
        });
}
BENCHMARK(BM_ArticleSeekAndPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scroll-bar jumps: a percent position, then the row there. The baseline knows the row at each
// position beforehand and reads it by its key; the layer's ladder of positions is built likewise
// before the timed jumps, by a first jump. What each preparation costs is shown apart: the ladder's
// one scan of the index (ladder_ms) and the baseline's own look-up of the rows (raw_positions_ms).
void BM_ArticlePercentJump(benchmark::State& state) {
    Articles& a = ArticleBase();
    constexpr int kJumps = 20;
    std::vector<sqlite3_int64> rids;
    auto t0 = Clock::now();
    RawLoop(
        a.Raw(), QByteArray("SELECT _rid FROM Articles ") + kArticleOrder + " LIMIT 1 OFFSET ?1", kJumps,
        [&](sqlite3_stmt* s, int j) {
            sqlite3_bind_int64(s, 1, sqlite3_int64(kArticles) * ((j * 37) % kJumps) / kJumps);
        },
        [&](sqlite3_stmt* s) { rids.push_back(sqlite3_column_int64(s, 0)); });
    auto t1 = Clock::now();
    OpenOnIndex(*a.d, "Articles", "IndexOnDescription")->SetPercentPosition(50);
    auto t2 = Clock::now();
    Compare(
        state,
        [&] {
            auto rs = OpenOnIndex(*a.d, "Articles", "IndexOnDescription");
            double sum = 0;
            for (int j = 0; j < kJumps; ++j) {
                rs->SetPercentPosition(100.0 * ((j * 37) % kJumps) / kJumps);
                sum += ReadArticle(*rs);
            }
            return sum;
        },
        [&] {
            double sum = 0;
            RawLoop(
                a.Raw(), QByteArray(kSelectArticle) + "WHERE _rid = ?1", int(rids.size()),
                [&](sqlite3_stmt* s, int j) { sqlite3_bind_int64(s, 1, rids[size_t(j)]); },
                [&](sqlite3_stmt* s) { sum += ReadRawArticle(s); });
            return sum;
        });
    state.counters["raw_positions_ms"] = Ms(t0, t1);
    state.counters["ladder_ms"] = Ms(t1, t2);
}
BENCHMARK(BM_ArticlePercentJump)->Unit(benchmark::kMillisecond)->Iterations(2);

// The article filter: the matching rows' key set in the order of the sort key's index.
void BM_ArticleFilter(benchmark::State& state) {
    Articles& a = ArticleBase();
    const QString pattern = QStringLiteral("*relais ###*");
    Compare(
        state,
        [&] {
            auto rs = a.d->OpenDynaset(
                QStringLiteral("Articles"), QStringLiteral("jetlike(?1, \"Description\")"), {pattern},
                QStringLiteral("\"Description\",\"Reference\",\"Supplier\",\"Familly\","
                               "\"UserDefinedField\""));
            const int n = rs->RecordCount();
            state.counters["rows"] = double(n);
            return n;
        },
        [&] {
            const QByteArray p = pattern.toUtf8();
            std::vector<sqlite3_int64> keys;
            RawLoop(
                a.Raw(),
                QByteArray("SELECT _rid FROM Articles WHERE jetlike(?1, Description)") + kArticleOrder, 1,
                [&](sqlite3_stmt* s, int) {
                    sqlite3_bind_text(s, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
                },
                [&](sqlite3_stmt* s) { keys.push_back(sqlite3_column_int64(s, 0)); });
            return keys.size();
        });
}
BENCHMARK(BM_ArticleFilter)->Unit(benchmark::kMillisecond)->Iterations(2);

// A new quotation file: two tables of many fields with their indexes. The baseline creates the same
// tables with plain SQLite statements in one transaction; the second baseline builds the very file
// the layer writes (its column definitions with their named checks, its catalogue rows) with raw
// SQLite, which shows what the layer itself costs.
void BM_CreateQuotation(benchmark::State& state) {
    constexpr int kFields = 96;
    double same = 0;
    int n = 0;
    benchsupport::FileImage image;
    std::unique_ptr<QTemporaryDir> dir;
    auto file = [&](char kind) {
        return dir->path() + QStringLiteral("/%1%2.dev").arg(QLatin1Char(kind)).arg(n);
    };
    Compare(
        state,
        [&] {
            auto d = db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(file('q'), db::dbLangGeneral);
            for (const char* name : {"WordProc", "Minute"}) {
                auto t = d->CreateTableDef(QString::fromLatin1(name));
                for (int f = 0; f < kFields; ++f) {
                    db::Field fd(QStringLiteral("F%1").arg(f), f % 3 == 0 ? db::dbText : db::dbDouble, 40);
                    fd.SetAllowZeroLength(true);
                    if (f % 3 != 0)
                        fd.SetDefaultValue(QStringLiteral("0"));
                    t->Fields().Append(fd);
                }
                db::Index x = t->CreateIndex(QStringLiteral("MasterIndex"));
                x.AppendField(QStringLiteral("F0"));
                x.AppendField(QStringLiteral("F1"));
                x.SetUnique(true);
                t->Indexes().Append(x);
                d->TableDefs().Append(t);
            }
            d->Close();
            return 0;
        },
        [&] {
            sqlite3* raw3 = nullptr;
            sqlite3_open_v2(QFile::encodeName(file('r')).constData(), &raw3,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            sqlite3_exec(raw3, "PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr);
            for (const char* name : {"WordProc", "Minute"}) {
                QByteArray ddl =
                    QByteArray("CREATE TABLE ") + name + "(_rid INTEGER PRIMARY KEY AUTOINCREMENT";
                for (int f = 0; f < kFields; ++f)
                    ddl +=
                        ", F" + QByteArray::number(f) + (f % 3 == 0 ? " VARCHAR(40)" : " DOUBLE DEFAULT 0");
                ddl += ")";
                sqlite3_exec(raw3, ddl.constData(), nullptr, nullptr, nullptr);
                sqlite3_exec(
                    raw3,
                    (QByteArray("CREATE UNIQUE INDEX ix_") + name + " ON " + name + "(F0, F1)").constData(),
                    nullptr, nullptr, nullptr);
            }
            sqlite3_exec(raw3, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(raw3);
            return 0;
        },
        [&] { dir = std::make_unique<QTemporaryDir>(); },
        [&] {
            if (image.IsEmpty())
                image = benchsupport::ImageOf(file('q'));
            auto t0 = Clock::now();
            benchsupport::BuildRaw(file('s'), image);
            same += Ms(t0, Clock::now());
            ++n;
        });
    const double layer = state.counters["layer_ms"];
    state.counters["raw_same_file_ms"] = same / double(state.iterations());
    state.counters["ratio_same_file"] = same > 0 ? layer * double(state.iterations()) / same : 0;
}
BENCHMARK(BM_CreateQuotation)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
