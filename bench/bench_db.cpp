// Database layer against raw SQLite on the same file in the same run: walks of 100,000 lines in
// index order both ways and through a dynaset, a loop of seeks on a two-field unique index, a loop
// that updates 100,000 lines in one implicit batch; on a base of 1,000,000 articles, a seek on the
// five-field index with a page of 50 rows, percent-position jumps and a filter; and the creation of
// a quotation file.
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"

#include <QCoreApplication>
#include <QFile>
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

// The same walk from the last line back to the first, against the raw query in descending order.
void BM_WalkIndexOrderBackward(benchmark::State& state) {
    Data& f = Fixture();
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = f.d->OpenRecordset(QStringLiteral("Minute"));
        rs->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
        double sum = 0;
        for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
            sum += rs->Fields(3).Value().toDouble();
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.Raw(),
                           "SELECT _rid, TaskIndex, LineNumber, Description, PricePerUnit FROM Minute "
                           "ORDER BY TaskIndex DESC, LineNumber DESC, _rid DESC",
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
BENCHMARK(BM_WalkIndexOrderBackward)->Unit(benchmark::kMillisecond)->Iterations(3);

// A dynaset of every line in task order walked forward (state.range(0) == 1) or backward: the key
// set is built once, the rows are read live. The baseline reads the same rows in one ordered query.
void BM_DynasetWalk(benchmark::State& state) {
    Data& f = Fixture();
    const bool forward = state.range(0) == 1;
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = f.d->OpenDynaset(QStringLiteral("Minute"), {}, {},
                                   QStringLiteral("\"TaskIndex\", \"LineNumber\""));
        double sum = 0;
        if (forward) {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                sum += rs->Fields(3).Value().toDouble();
        } else {
            for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
                sum += rs->Fields(3).Value().toDouble();
        }
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.Raw(),
                           forward
                               ? "SELECT _rid, TaskIndex, LineNumber, Description, PricePerUnit FROM Minute "
                                 "ORDER BY TaskIndex, LineNumber, _rid"
                               : "SELECT _rid, TaskIndex, LineNumber, Description, PricePerUnit FROM Minute "
                                 "ORDER BY TaskIndex DESC, LineNumber DESC, _rid DESC",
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
BENCHMARK(BM_DynasetWalk)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// The 100,000 lines copied into another file, fields matched by name: the layer's copy against
// the raw attach and INSERT ... SELECT of the same rows.
void BM_CopyLinesToAnotherFile(benchmark::State& state) {
    Data& f = Fixture();
    double layer = 0, raw = 0;
    int n = 0;
    for (auto _ : state) {
        auto makeTarget = [&](const QString& name) {
            auto d = db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(f.dir.path() + name,
                                                                             db::dbLangGeneral);
            db::DBEngine().CopyTableDef(*f.d, QStringLiteral("Minute"), *d, false);
            db::DBEngine().FlushAll();
            return d;
        };
        auto target = makeTarget(QStringLiteral("/copy%1.dev").arg(n));
        auto rawTarget = makeTarget(QStringLiteral("/raw%1.dev").arg(n));
        ++n;
        auto t0 = Clock::now();
        db::CopyOptions o;
        db::DBEngine().CopyRows(*f.d, QStringLiteral("Minute"), *target, QStringLiteral("Minute"), o);
        db::DBEngine().FlushAll();
        auto t1 = Clock::now();
        sqlite3* r = rawTarget->Conn()->Handle();
        sqlite3_stmt* at = nullptr;
        sqlite3_prepare_v2(r, "ATTACH DATABASE ?1 AS src", -1, &at, nullptr);
        const QByteArray from = QFile::encodeName(f.path);
        sqlite3_bind_text(at, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(at);
        sqlite3_finalize(at);
        sqlite3_exec(
            r,
            "BEGIN IMMEDIATE; INSERT INTO main.Minute (TaskIndex, LineNumber, Description, PricePerUnit) "
            "SELECT TaskIndex, LineNumber, Description, PricePerUnit FROM src.Minute ORDER BY _rid; "
            "COMMIT; DETACH DATABASE src",
            nullptr, nullptr, nullptr);
        auto t2 = Clock::now();
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
        target->Close();
        rawTarget->Close();
    }
    Report(state, layer, raw);
}
BENCHMARK(BM_CopyLinesToAnotherFile)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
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
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = a.d->OpenRecordset(QStringLiteral("Articles"));
        rs->SetIndex(QStringLiteral("IndexOnDescription"));
        double sum = 0;
        for (int p = 0; p < kPages; ++p) {
            const int i = (p * 4999) % kArticles;
            rs->Seek(QStringLiteral(">="),
                     QVariantList{ArticleText(0, i), ArticleText(1, i), QString(), QString(), QString()});
            for (int r = 0; r < 50 && !rs->NoMatch() && !rs->EOF_(); ++r, rs->MoveNext())
                sum += ReadArticle(*rs);
        }
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(
            a.Raw(),
            (QByteArray(kSelectArticle) +
             "WHERE (Description, Reference, Supplier, Familly, UserDefinedField) >= (?1,?2,'','','')" +
             kArticleOrder + " LIMIT 50")
                .constData(),
            -1, &s, nullptr);
        double rawSum = 0;
        for (int p = 0; p < kPages; ++p) {
            const int i = (p * 4999) % kArticles;
            const QByteArray k0 = ArticleText(0, i).toUtf8(), k1 = ArticleText(1, i).toUtf8();
            sqlite3_bind_text(s, 1, k0.constData(), int(k0.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, k1.constData(), int(k1.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                rawSum += ReadRawArticle(s);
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
BENCHMARK(BM_ArticleSeekAndPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scroll-bar jumps: a percent position, then the row there.
void BM_ArticlePercentJump(benchmark::State& state) {
    Articles& a = ArticleBase();
    constexpr int kJumps = 20;
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = a.d->OpenRecordset(QStringLiteral("Articles"));
        rs->SetIndex(QStringLiteral("IndexOnDescription"));
        double sum = 0;
        for (int j = 0; j < kJumps; ++j) {
            rs->SetPercentPosition(100.0 * ((j * 37) % kJumps) / kJumps);
            sum += ReadArticle(*rs);
        }
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(a.Raw(),
                           (QByteArray(kSelectArticle) + kArticleOrder + " LIMIT 1 OFFSET ?1").constData(),
                           -1, &s, nullptr);
        double rawSum = 0;
        for (int j = 0; j < kJumps; ++j) {
            sqlite3_bind_int64(s, 1, sqlite3_int64(kArticles) * ((j * 37) % kJumps) / kJumps);
            if (sqlite3_step(s) == SQLITE_ROW)
                rawSum += ReadRawArticle(s);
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
BENCHMARK(BM_ArticlePercentJump)->Unit(benchmark::kMillisecond)->Iterations(2);

// The article filter: the matching rows' key set in the order of the sort key's index.
void BM_ArticleFilter(benchmark::State& state) {
    Articles& a = ArticleBase();
    const QString pattern = QStringLiteral("*relais ###*");
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto rs = a.d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("jetlike(?1, \"Description\")"),
                                   {pattern},
                                   QStringLiteral("\"Description\",\"Reference\",\"Supplier\",\"Familly\","
                                                  "\"UserDefinedField\""));
        const int n = rs->RecordCount();
        auto t1 = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(
            a.Raw(),
            (QByteArray("SELECT _rid FROM Articles WHERE jetlike(?1, Description)") + kArticleOrder)
                .constData(),
            -1, &s, nullptr);
        const QByteArray p = pattern.toUtf8();
        sqlite3_bind_text(s, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        std::vector<sqlite3_int64> keys;
        while (sqlite3_step(s) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(n + keys.size());
        state.counters["rows"] = double(n);
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
    }
    Report(state, layer, raw);
}
BENCHMARK(BM_ArticleFilter)->Unit(benchmark::kMillisecond)->Iterations(2);

// The statements and catalogue rows of a file of the layer, to build the same file again with raw
// SQLite.
struct FileImage {
    QList<QByteArray> ddl;
    struct Table {
        QByteArray insert;
        std::vector<QVariantList> rows;
    };
    std::vector<Table> rows;
};

FileImage ImageOf(const QString& path) {
    FileImage image;
    sqlite3* r = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &r, SQLITE_OPEN_READONLY, nullptr);
    db::detail::RegisterFunctions(r);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(r,
                       "SELECT sql, type, name FROM sqlite_schema WHERE sql IS NOT NULL AND name <> "
                       "'sqlite_sequence' ORDER BY rowid",
                       -1, &s, nullptr);
    QList<QByteArray> catalogue;
    while (sqlite3_step(s) == SQLITE_ROW) {
        image.ddl << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
        if (name.startsWith("MSysDao") &&
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "table") == 0)
            catalogue << name;
    }
    sqlite3_finalize(s);
    for (const QByteArray& name : catalogue) {
        FileImage::Table t;
        sqlite3_prepare_v2(r, ("SELECT * FROM \"" + name + "\"").constData(), -1, &s, nullptr);
        const int n = sqlite3_column_count(s);
        t.insert = "INSERT INTO \"" + name + "\" VALUES (";
        for (int c = 0; c < n; ++c)
            t.insert += c ? ",?" : "?";
        t.insert += ")";
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < n; ++c)
                row << (sqlite3_column_type(s, c) == SQLITE_INTEGER
                            ? QVariant(qlonglong(sqlite3_column_int64(s, c)))
                            : QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, c)))));
            t.rows.push_back(row);
        }
        sqlite3_finalize(s);
        image.rows.push_back(t);
    }
    sqlite3_close_v2(r);
    return image;
}

void BuildRaw(const QString& path, const FileImage& image) {
    sqlite3* raw3 = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw3, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    db::detail::RegisterFunctions(raw3);
    sqlite3_exec(raw3, "PRAGMA page_size=4096; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr);
    for (const QByteArray& ddl : image.ddl)
        sqlite3_exec(raw3, ddl.constData(), nullptr, nullptr, nullptr);
    for (const FileImage::Table& t : image.rows) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw3, t.insert.constData(), -1, &s, nullptr);
        for (const QVariantList& row : t.rows) {
            for (int c = 0; c < row.size(); ++c) {
                if (row[c].typeId() == QMetaType::LongLong) {
                    sqlite3_bind_int64(s, c + 1, row[c].toLongLong());
                } else {
                    const QByteArray text = row[c].toByteArray();
                    sqlite3_bind_text(s, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(raw3, "PRAGMA application_id=1515730500; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw3);
}

// A new quotation file: two tables of many fields with their indexes. The baseline creates the same
// tables with plain SQLite statements in one transaction; the second baseline builds the very file
// the layer writes (its column definitions with their named checks, its catalogue rows) with raw
// SQLite, which shows what the layer itself costs.
void BM_CreateQuotation(benchmark::State& state) {
    constexpr int kFields = 96;
    double layer = 0, raw = 0, same = 0;
    int n = 0;
    FileImage image;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto t0 = Clock::now();
        {
            auto d = db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(
                dir.path() + QStringLiteral("/q%1.dev").arg(n), db::dbLangGeneral);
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
        }
        auto t1 = Clock::now();
        {
            sqlite3* raw3 = nullptr;
            sqlite3_open_v2(QFile::encodeName(dir.path() + QStringLiteral("/r%1.dev").arg(n)).constData(),
                            &raw3, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
        }
        auto t2 = Clock::now();
        if (image.ddl.isEmpty())
            image = ImageOf(dir.path() + QStringLiteral("/q%1.dev").arg(n));
        auto t3 = Clock::now();
        BuildRaw(dir.path() + QStringLiteral("/s%1.dev").arg(n), image);
        auto t4 = Clock::now();
        ++n;
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
        same += Ms(t3, t4);
    }
    Report(state, layer, raw);
    state.counters["raw_same_file_ms"] = same / double(state.iterations());
    state.counters["ratio_same_file"] = same > 0 ? layer / same : 0;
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
