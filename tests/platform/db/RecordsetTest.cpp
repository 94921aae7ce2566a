#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/RowWriter.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

using namespace db;

// Rows with Nulls and duplicate keys, and a model of the index order to check the cursor against.
class RecordsetTest : public DbTest {
protected:
    struct ModelRow {
        qlonglong rid;
        QVariant a, b, c;
    };
    DatabasePtr d;
    std::vector<ModelRow> model;

    void SetUp() override {
        d = Create();
        MakeTable(*d, QStringLiteral("Articles"),
                  {TextField(QStringLiteral("A"), 10), Field(QStringLiteral("B"), dbLong),
                   TextField(QStringLiteral("C"), 10)},
                  {{QStringLiteral("Idx"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
        std::mt19937 gen(7);
        const QVariant texts[] = {QVariant(),
                                  QStringLiteral(""),
                                  QStringLiteral("abc"),
                                  QStringLiteral("ABC"),
                                  QStringLiteral("élan"),
                                  QStringLiteral("elan"),
                                  QStringLiteral("Zinc")};
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (int i = 0; i < 150; ++i) {
            ModelRow r;
            r.a = texts[gen() % 7];
            r.b = gen() % 5 == 0 ? QVariant() : QVariant(int(gen() % 4));
            r.c = texts[gen() % 7];
            rs->AddNew();
            rs->Fields(0) = r.a;
            rs->Fields(1) = r.b;
            rs->Fields(2) = r.c;
            rs->Update();
            r.rid = rs->LastModified().section(QLatin1Char(':'), 1).toLongLong();
            model.push_back(r);
        }
        std::sort(model.begin(), model.end(),
                  [](const ModelRow& x, const ModelRow& y) { return Less(x, y); });
    }

    static int Cmp(const QVariant& x, const QVariant& y, bool text) {
        if (IsNull(x) || IsNull(y))
            return IsNull(x) == IsNull(y) ? 0 : IsNull(x) ? -1 : 1;
        if (text)
            return compareText(x.toString(), y.toString());
        return x.toInt() < y.toInt() ? -1 : x.toInt() > y.toInt() ? 1 : 0;
    }
    static int CmpKeys(const ModelRow& r, const QVariantList& k) {
        const QVariant* cols[] = {&r.a, &r.b, &r.c};
        for (int j = 0; j < k.size(); ++j)
            if (int c = Cmp(*cols[j], k[j], j != 1))
                return c;
        return 0;
    }
    static bool Less(const ModelRow& x, const ModelRow& y) {
        if (int c = CmpKeys(x, {y.a, y.b, y.c}))
            return c < 0;
        return x.rid < y.rid;
    }
    static qlonglong RidOf(Recordset& rs) { return rs.Bookmark().section(QLatin1Char(':'), 1).toLongLong(); }
};

TEST_F(RecordsetTest, SeeksMatchTheModelOnEveryComparisonAndKeyCount) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("idx"));
    const QVariant probesA[] = {QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("ÉLAN"),
                                QStringLiteral("b"), QStringLiteral("zz")};
    const QVariant probesB[] = {0, 2, 9};
    const QVariant probesC[] = {QStringLiteral("elan"), QStringLiteral("a")};
    const char* ops[] = {"=", ">=", ">", "<=", "<"};
    int checked = 0;
    for (const auto& a : probesA)
        for (const auto& b : probesB)
            for (const auto& c : probesC)
                for (int m = 1; m <= 3; ++m)
                    for (const char* op : ops) {
                        QVariantList keys = QVariantList{a, b, c}.mid(0, m);
                        const QString o = QLatin1String(op);
                        std::optional<qlonglong> want;
                        if (o == QLatin1String("=") || o.startsWith(QLatin1Char('>'))) {
                            for (const auto& r : model) {
                                int cmp = CmpKeys(r, keys);
                                if (o == QLatin1String("=")    ? cmp == 0
                                    : o == QLatin1String(">=") ? cmp >= 0
                                                               : cmp > 0) {
                                    want = r.rid;
                                    break;
                                }
                            }
                        } else {
                            for (auto it = model.rbegin(); it != model.rend(); ++it) {
                                int cmp = CmpKeys(*it, keys);
                                if (o == QLatin1String("<=") ? cmp <= 0 : cmp < 0) {
                                    want = it->rid;
                                    break;
                                }
                            }
                        }
                        rs->Seek(o, keys);
                        ASSERT_EQ(rs->NoMatch(), !want.has_value()) << op << " m=" << m;
                        if (want)
                            EXPECT_EQ(RidOf(*rs), *want)
                                << op << " m=" << m << " " << a.toString().toStdString();
                        else
                            EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), err::NoCurrentRecord);
                        ++checked;
                    }
    EXPECT_EQ(checked, 5 * 3 * 2 * 3 * 5);
    EXPECT_EQ(ErrorOf([&] { rs->Seek(QStringLiteral("="), QVariantList{QVariant()}); }),
              err::InvalidArgument);
}

// Walks decode each text into the storage of the row read before it: texts longer and shorter than
// the one before, accented, outside the basic plane or holding a Null character read back exactly,
// through a table, a dynaset and a snapshot alike.
TEST_F(RecordsetTest, TextsReadBackExactlyWhateverTheTextBeforeThem) {
    MakeTable(*d, QStringLiteral("Texts"),
              {Field(QStringLiteral("N"), dbLong), TextField(QStringLiteral("T"), 250)},
              {{QStringLiteral("ByN"), {QStringLiteral("N")}}});
    const QString texts[] = {QStringLiteral("a fairly long plain text to leave a large buffer"),
                             QStringLiteral("métré"),
                             QString(),
                             QStringLiteral(""),
                             QStringLiteral("x"),
                             QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80 \xe6\x97\xa5\xe6\x9c\xac"),
                             QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
                             QStringLiteral("Œuvre"),
                             QStringLiteral("plain again")};
    auto w = d->OpenRecordset(QStringLiteral("Texts"));
    // Enough rows for several batches, so that rows are read into storage that held other texts.
    constexpr int kRows = 300;
    const int kinds = int(std::size(texts));
    for (int i = 0; i < kRows; ++i) {
        w->AddNew();
        w->Fields(0) = i;
        w->Fields(1) = texts[i % kinds].isNull() ? QVariant() : QVariant(texts[i % kinds]);
        w->Update();
    }
    auto check = [&](Recordset& rs, bool forward, const char* what) {
        int i = forward ? 0 : kRows - 1;
        for (forward ? rs.MoveFirst() : rs.MoveLast(); forward ? !rs.EOF_() : !rs.BOF();
             forward ? rs.MoveNext() : rs.MovePrevious(), i += forward ? 1 : -1) {
            const QVariant v = rs.Fields(QStringLiteral("T")).Value();
            const QString& want = texts[i % kinds];
            ASSERT_EQ(IsNull(v), want.isNull()) << what << " row " << i;
            if (!want.isNull()) {
                ASSERT_EQ(v.toString(), want) << what << " row " << i;
            }
        }
        EXPECT_EQ(i, forward ? kRows : -1) << what;
    };
    auto table = d->OpenRecordset(QStringLiteral("Texts"));
    table->SetIndex(QStringLiteral("ByN"));
    auto dynaset = d->OpenDynaset(QStringLiteral("Texts"), {}, {}, QStringLiteral("\"N\""));
    auto snapshot =
        d->OpenRecordset(QStringLiteral("SELECT * FROM \"Texts\" ORDER BY \"N\""), dbOpenSnapshot);
    for (bool forward : {true, false}) {
        check(*table, forward, "table");
        check(*dynaset, forward, "dynaset");
        check(*snapshot, forward, "snapshot");
    }
}

TEST_F(RecordsetTest, WalksVisitEveryRowOnceInIndexOrderBothWays) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("Idx"));
    std::vector<qlonglong> forward, backward;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        forward.push_back(RidOf(*rs));
    for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
        backward.push_back(RidOf(*rs));
    std::vector<qlonglong> want;
    for (const auto& r : model)
        want.push_back(r.rid);
    EXPECT_EQ(forward, want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(backward, want);
    EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), err::NoCurrentRecord);
    EXPECT_EQ(rs->RecordCount(), 150);
}

// Keys that read otherwise than stored (a Boolean stored as 5 reads -1, a currency reads scaled)
// continue a walk from the stored value: with a read-ahead of two rows every other move asks for
// the rows after or before the last one read, from its key.
TEST_F(RecordsetTest, WalksOnKeysReadOtherwiseThanStoredVisitEveryRow) {
    struct Case {
        const char* name;
        int16_t type;
        const char* stored[3];
    };
    const Case cases[] = {{"Boolean", dbBoolean, {"0", "5", "-1"}},
                          {"Currency", dbCurrency, {"12500", "-3", "12500"}},
                          {"Text", dbText, {"'b'", "'a'", "NULL"}},
                          {"Long", dbLong, {"2", "NULL", "-7"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QStringLiteral("K") + QLatin1String(c.name);
        MakeTable(*d, table, {Field(QStringLiteral("K"), c.type), Field(QStringLiteral("Seq"), dbLong)},
                  {{QStringLiteral("ByK"), {QStringLiteral("K"), QStringLiteral("Seq")}}});
        for (int i = 0; i < 12; ++i)
            d->Execute(QStringLiteral("INSERT INTO \"%1\" (\"K\", \"Seq\") VALUES (%2, %3)")
                           .arg(table, QLatin1String(c.stored[i % 3]))
                           .arg(i % 4));
        std::vector<qlonglong> want;
        std::vector<QVariant> wantKeys;
        auto order = d->OpenRecordset(
            QStringLiteral("SELECT \"_rid\", \"K\" FROM \"%1\" ORDER BY \"K\", \"Seq\", \"_rid\"").arg(table),
            dbOpenSnapshot);
        for (; !order->EOF_(); order->MoveNext()) {
            want.push_back(order->Fields(0).Value().toLongLong());
            wantKeys.push_back(order->Fields(1).Value());
        }
        // Without reading the key field, then reading it at every row: a field the walk reads
        // is converted as each row is read, yet the next rows are still found from the stored key.
        for (const bool readKey : {false, true}) {
            SCOPED_TRACE(readKey ? "key read" : "key not read");
            auto rs = d->OpenRecordset(table);
            rs->SetIndex(QStringLiteral("ByK"));
            rs->SetReadAhead(2);
            // Bounded: a key continued from the wrong value can turn a walk into a loop.
            std::vector<qlonglong> forward, backward;
            std::vector<QVariant> keysForward, keysBackward;
            for (rs->MoveFirst(); !rs->EOF_() && forward.size() <= want.size(); rs->MoveNext()) {
                forward.push_back(RidOf(*rs));
                if (readKey)
                    keysForward.push_back(rs->Fields(0).Value());
            }
            for (rs->MoveLast(); !rs->BOF() && backward.size() <= want.size(); rs->MovePrevious()) {
                backward.push_back(RidOf(*rs));
                if (readKey)
                    keysBackward.push_back(rs->Fields(0).Value());
            }
            std::vector<qlonglong> wantBack(want.rbegin(), want.rend());
            EXPECT_EQ(forward, want);
            EXPECT_EQ(backward, wantBack);
            if (readKey) {
                EXPECT_EQ(keysForward, wantKeys);
                EXPECT_EQ(keysBackward, std::vector<QVariant>(wantKeys.rbegin(), wantKeys.rend()));
            }
        }
    }
}

// A dynaset's rows read the same whatever came between: moves both ways across its windows,
// jumps to bookmarks, fields read or not, edits of the current row.
TEST_F(RecordsetTest, DynasetRowsReadTheSameWhateverTheMovesBetweenThem) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    for (int i = 0; i < 300; ++i) {
        rs->AddNew();
        rs->Fields(0) = QStringLiteral("n%1").arg(i);
        rs->Fields(1) = i;
        rs->Update();
    }
    std::map<qlonglong, std::pair<QVariant, QVariant>> want; // row id: A, B
    auto all = d->OpenRecordset(QStringLiteral("SELECT \"_rid\", \"A\", \"B\" FROM \"Articles\""), dbOpenSnapshot);
    for (; !all->EOF_(); all->MoveNext())
        want[all->Fields(0).Value().toLongLong()] = {all->Fields(1).Value(), all->Fields(2).Value()};
    auto dyn = d->OpenDynaset(QStringLiteral("Articles"), {}, {}, QStringLiteral("\"B\", \"A\""));
    std::vector<qlonglong> keyset; // the dynaset's order, fixed at opening
    for (dyn->MoveFirst(); !dyn->EOF_(); dyn->MoveNext())
        keyset.push_back(RidOf(*dyn));
    ASSERT_EQ(keyset.size(), want.size());
    std::vector<QString> marks;
    std::mt19937 gen(3);
    dyn->MoveFirst();
    for (int step = 0; step < 1500; ++step) {
        const unsigned what = gen() % 20;
        if (what < 9) {
            dyn->MoveNext();
            if (dyn->EOF_())
                dyn->MoveLast();
        } else if (what < 16) {
            dyn->MovePrevious();
            if (dyn->BOF())
                dyn->MoveFirst();
        } else if (what < 18 && !marks.empty()) {
            dyn->SetBookmark(marks[gen() % marks.size()]);
        } else if (what == 18) {
            dyn->Edit();
            const QVariant b = QVariant(int(gen() % 1000));
            dyn->Fields(1) = b;
            dyn->Update();
            want[RidOf(*dyn)].second = b;
        } else {
            marks.push_back(dyn->Bookmark());
        }
        if (gen() % 3 == 0)
            continue; // a move without reading
        ASSERT_EQ(RidOf(*dyn), keyset[size_t(dyn->AbsolutePosition())]) << step;
        const auto& w = want.at(RidOf(*dyn));
        ASSERT_EQ(dyn->Fields(0).Value(), w.first) << step;
        ASSERT_EQ(dyn->Fields(1).Value(), w.second) << step;
    }
}

// Each row of a dynaset's window lands on its own place in the key set whatever its row id: row ids
// far apart (a negative one, ones near the top of the range) and windows wider than the usual,
// both ways, the rows read as a query in the same order reads them.
TEST_F(RecordsetTest, DynasetWindowsPutEachRowInItsPlaceWhateverTheRowIds) {
    MakeTable(*d, QStringLiteral("Lines"), {TextField(QStringLiteral("T"), 12), Field(QStringLiteral("K"), dbLong)});
    struct Case {
        const char* what;
        QString rows;  // the INSERT of the rows, as (row id, T, K)
        int readAhead; // 0: the windows grow as the walk goes on
    };
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const Case cases[] = {
        {"row ids close together", count.arg(3000) + QStringLiteral("SELECT i, 't' || i, (i * 7919) % 211 FROM n"), 0},
        {"row ids spread over the whole range",
         count.arg(600) +
             QStringLiteral("SELECT CASE i % 4 WHEN 0 THEN i WHEN 1 THEN -i * 1000003 WHEN 2 THEN 4611686018427387904 + i "
                            "ELSE 1125899906842624 * i END, 't' || i, (i * 7919) % 97 FROM n"),
         0},
        {"a window of more rows than any other", count.arg(70000) + QStringLiteral("SELECT i, 't' || i, (i * 7919) % 1009 FROM n"),
         70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->Execute(QStringLiteral("DELETE FROM \"Lines\""));
        d->Execute(QStringLiteral("INSERT INTO \"Lines\" (\"_rid\", \"T\", \"K\") ") + c.rows);
        std::vector<std::pair<qlonglong, QString>> want;
        // The row ids as texts: a snapshot reads a column of integers as long integers.
        auto all = d->OpenRecordset(
            QStringLiteral("SELECT CAST(\"_rid\" AS TEXT), \"T\" FROM \"Lines\" ORDER BY \"K\", \"_rid\""), dbOpenSnapshot);
        for (; !all->EOF_(); all->MoveNext())
            want.emplace_back(all->Fields(0).Value().toLongLong(), all->Fields(1).Value().toString());
        auto dyn = d->OpenDynaset(QStringLiteral("Lines"), {}, {}, QStringLiteral("\"K\""));
        dyn->SetReadAhead(c.readAhead);
        std::vector<std::pair<qlonglong, QString>> forward, backward;
        for (dyn->MoveFirst(); !dyn->EOF_(); dyn->MoveNext())
            forward.emplace_back(RidOf(*dyn), dyn->Fields(0).Value().toString());
        for (dyn->MoveLast(); !dyn->BOF(); dyn->MovePrevious())
            backward.emplace_back(RidOf(*dyn), dyn->Fields(0).Value().toString());
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(forward.size(), want.size());
        EXPECT_TRUE(forward == want);
        EXPECT_TRUE(backward == want);
    }
}

// After some rows a recordset reads only the fields its caller reads; a field read for the first
// time later on, on any kind of recordset, reads its value all the same, as do the fields of an
// index chosen afterwards.
TEST_F(RecordsetTest, FieldsFirstReadLateInAWalkReadTheirValues) {
    Field memo(QStringLiteral("M"), dbMemo);
    memo.SetAllowZeroLength(true);
    MakeTable(*d, QStringLiteral("Wide"),
              {Field(QStringLiteral("K"), dbLong), TextField(QStringLiteral("T1"), 20),
               Field(QStringLiteral("N"), dbDouble), TextField(QStringLiteral("T2"), 20), memo},
              {{QStringLiteral("ByK"), {QStringLiteral("K")}}, {QStringLiteral("ByT2"), {QStringLiteral("T2")}}});
    constexpr int kRows = 300;
    std::vector<QString> t1(kRows), t2(kRows), m(kRows);
    {
        auto w = d->OpenRecordset(QStringLiteral("Wide"));
        for (int k = 0; k < kRows; ++k) {
            t1[k] = QStringLiteral("un %1").arg(k);
            t2[k] = QStringLiteral("deux %1").arg((k * 37) % kRows, 3, 10, QLatin1Char('0'));
            m[k] = QStringLiteral("mémo %1").arg(k);
            w->AddNew();
            w->Fields(0) = k;
            w->Fields(1) = t1[k];
            w->Fields(2) = k * 0.5;
            w->Fields(3) = t2[k];
            w->Fields(4) = m[k];
            w->Update();
        }
    }
    enum Kind { ByIndex, StorageOrder, Dynaset };
    for (Kind kind : {ByIndex, StorageOrder, Dynaset}) {
        SCOPED_TRACE(int(kind));
        RecordsetPtr rs = kind == Dynaset ? d->OpenDynaset(QStringLiteral("Wide"), {}, {}, QStringLiteral("\"K\""))
                                          : d->OpenRecordset(QStringLiteral("Wide"));
        if (kind == ByIndex)
            rs->SetIndex(QStringLiteral("ByK"));
        int i = 0;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext(), ++i) {
            const int k = rs->Fields(0).Value().toInt();
            ASSERT_EQ(k, i);
            ASSERT_EQ(rs->Fields(2).Value().toDouble(), k * 0.5);
            if (i >= 100) {
                ASSERT_EQ(rs->Fields(1).Value().toString(), t1[k]) << k;
            }
            if (i >= 200) {
                ASSERT_EQ(rs->Fields(3).Value().toString(), t2[k]) << k;
                ASSERT_EQ(rs->Fields(4).Value().toString(), m[k]) << k;
            }
            if (i == 250) {
                t1[k] = QStringLiteral("changé %1").arg(int(kind));
                rs->Edit();
                rs->Fields(1) = t1[k];
                rs->Update();
            }
        }
        ASSERT_EQ(i, kRows);
        for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious()) {
            const int k = rs->Fields(0).Value().toInt();
            ASSERT_EQ(rs->Fields(1).Value().toString(), t1[k]) << k;
        }
        if (kind != ByIndex)
            continue;
        // Walked on an index whose field no caller read so far.
        rs = d->OpenRecordset(QStringLiteral("Wide"));
        rs->SetIndex(QStringLiteral("ByK"));
        rs->MoveFirst();
        for (int j = 0; j < 100; ++j, rs->MoveNext())
            ASSERT_EQ(rs->Fields(2).Value().toDouble(), j * 0.5);
        rs->SetIndex(QStringLiteral("ByT2"));
        QString before;
        int n = 0;
        for (rs->MoveFirst(); !rs->EOF_() && n <= kRows; rs->MoveNext(), ++n) {
            const int k = rs->Fields(0).Value().toInt();
            ASSERT_LT(before, t2[k]);
            before = t2[k];
        }
        EXPECT_EQ(n, kRows);
    }
}

TEST_F(RecordsetTest, WritesBetweenMovesAndKeyChangesKeepTheCursorOnItsRow) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("Idx"));
    rs->MoveFirst();
    for (int i = 0; i < 10; ++i)
        rs->MoveNext();
    const qlonglong rid = RidOf(*rs);
    const QString mark = rs->Bookmark();
    rs->Edit();
    rs->Fields(QStringLiteral("A")) = QStringLiteral("zzzz");
    rs->Update();
    EXPECT_EQ(RidOf(*rs), rid);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_()) << "the row now sorts last";
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->Fields(QStringLiteral("A")).Value().toString(), QStringLiteral("zzzz"));
    // A walk that writes every row still meets each row once.
    int n = 0;
    rs->SetIndex({});
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        rs->Edit();
        rs->Fields(QStringLiteral("C")) = QStringLiteral("w");
        rs->Update();
        ++n;
    }
    EXPECT_EQ(n, 150);
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), err::RecordDeleted);
    const QString gone =
        QStringLiteral("%1:%2").arg(mark.section(QLatin1Char(':'), 0, 0)).arg(model.front().rid);
    rs->MoveNext();
    EXPECT_FALSE(rs->EOF_());
    auto other = d->OpenRecordset(QStringLiteral("Articles"));
    EXPECT_EQ(ErrorOf([&] { other->SetBookmark(QStringLiteral("99:1")); }), err::InvalidBookmark);
    EXPECT_EQ(ErrorOf([&] { other->SetBookmark(QStringLiteral("garbage")); }), err::InvalidBookmark);
}

// Rows read by one pass over the table and written by their ids, while a cursor stands in a walk:
// it stays on its row, and it reads every row, those it had read ahead included, as written.
TEST_F(RecordsetTest, RowsWrittenByTheirIdsLeaveTheCursorWhereItStands) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex({}); // the order of storage, which the writes do not change
    rs->MoveFirst();
    for (int i = 0; i < 5; ++i)
        rs->MoveNext();
    const qlonglong here = RidOf(*rs);
    std::vector<qlonglong> rids;
    d->ReadRows(QStringLiteral("SELECT \"_rid\" FROM \"Articles\""), {},
                [&](const RowView& row) { rids.push_back(row.Value(0).toLongLong()); });
    ASSERT_EQ(rids.size(), 150u);
    for (qlonglong rid : rids) {
        rs->EditRow(rid);
        rs->Fields(QStringLiteral("C")) = QStringLiteral("r%1").arg(rid);
        rs->Update();
    }
    EXPECT_EQ(RidOf(*rs), here);
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("r%1").arg(here));
    int after = 0;
    for (rs->MoveNext(); !rs->EOF_(); rs->MoveNext()) {
        EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("r%1").arg(RidOf(*rs)));
        ++after;
    }
    EXPECT_EQ(after, 150 - 6);
    EXPECT_EQ(ErrorOf([&] {
                  rs->EditRow(rids.back() + 1000);
                  rs->Fields(QStringLiteral("C")) = QStringLiteral("x");
                  rs->Update();
              }),
              err::RecordDeleted);
}

// Rows written again with sets of changed fields that come back in turn, and more sets than are
// kept: each write stores its own fields' values and leaves the others as they were.
TEST_F(RecordsetTest, WritesOfSetsOfFieldsInTurnStoreEachItsOwnFields) {
    const struct {
        const char* fields; // of A, B and C
        bool second;        // on the second row rather than the first
    } steps[] = {{"B", false}, {"ABC", false}, {"B", true},  {"ABC", false}, {"C", true}, {"A", false},
                 {"AC", true}, {"BC", false},  {"B", false}, {"", true},     {"ABC", true}, {"AB", false},
                 {"B", true},  {"A", false},   {"C", false}};
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex({});
    rs->MoveFirst();
    const qlonglong first = RidOf(*rs);
    rs->MoveNext();
    const qlonglong second = RidOf(*rs);
    const auto stored = [&](qlonglong rid) {
        QVariantList row;
        d->ReadRows(QStringLiteral("SELECT \"A\", \"B\", \"C\" FROM \"Articles\" WHERE \"_rid\" = ?1"), {rid},
                    [&](const RowView& r) { row = {r.Value(0), r.Value(1), r.Value(2)}; });
        return row;
    };
    std::map<qlonglong, QVariantList> want = {{first, stored(first)}, {second, stored(second)}};
    int n = 0;
    for (const auto& step : steps) {
        const qlonglong rid = step.second ? second : first;
        rs->SetBookmark(QStringLiteral("%1:%2").arg(rs->Bookmark().section(QLatin1Char(':'), 0, 0)).arg(rid));
        rs->Edit();
        ++n;
        for (const char* f = step.fields; *f; ++f) {
            const int i = *f - 'A';
            const QVariant v = i == 1 ? QVariant(100 + n) : QVariant(QStringLiteral("%1%2").arg(QLatin1Char(*f)).arg(n));
            rs->Fields(i) = v;
            want[rid][i] = v;
        }
        rs->Update();
        for (const qlonglong r : {first, second})
            EXPECT_EQ(stored(r), want[r]) << step.fields << " written, step " << n << ", row " << r;
    }
}

// The same fields of many rows rewritten by their ids through one prepared statement: the values
// land converted as the fields store them, a cursor standing in a walk reads them at its next
// move, each refusal is the one an edit meets, the rights are those of the handle, and the writes
// belong to the workspace's transaction.
TEST_F(RecordsetTest, RowWritersWriteTypedValuesUnderTheRulesOfAnEdit) {
    auto w = DBEngine().DefaultWorkspace();
    auto& file = d;
    MakeTable(*file, QStringLiteral("Prices"),
              {TextField(QStringLiteral("Unit"), 5), Field(QStringLiteral("Total"), dbDouble),
               Field(QStringLiteral("Coeff"), dbSingle), Field(QStringLiteral("Kind"), dbInteger),
               TextField(QStringLiteral("Code"), 5, false)});
    auto rs = file->OpenRecordset(QStringLiteral("Prices"));
    for (int i = 0; i < 40; ++i) {
        rs->AddNew();
        rs->Fields(QStringLiteral("Code")) = QStringLiteral("c%1").arg(i);
        rs->Update();
    }
    std::vector<int64_t> rids;
    file->ReadRows(QStringLiteral("SELECT \"_rid\" FROM \"Prices\""), {},
                   [&](const RowView& row) { rids.push_back(row.Value(0).toLongLong()); });
    ASSERT_EQ(rids.size(), 40u);
    rs->MoveFirst();
    rs->Move(3);
    const qlonglong here = RidOf(*rs);

    RowWriter writer(*rs, {1, 2, 3, 0});
    w->BeginTrans();
    for (int64_t rid : rids) {
        writer.SetNumber(0, double(rid) / 4);
        writer.SetNumber(1, 1.1);
        writer.SetNumber(2, double(rid % 3) + 0.5); // rounded to even as the field stores it
        writer.SetText(3, rid % 2 ? QStringLiteral("h") : QString());
        writer.Write(rid);
    }
    EXPECT_EQ(RidOf(*rs), here);
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const qlonglong rid = RidOf(*rs);
        EXPECT_EQ(rs->Fields(QStringLiteral("Total")).Value().toDouble(), double(rid) / 4);
        EXPECT_EQ(rs->Fields(QStringLiteral("Coeff")).Value().toDouble(), double(float(1.1)));
        EXPECT_EQ(rs->Fields(QStringLiteral("Kind")).Value().toInt(), int(std::nearbyint(double(rid % 3) + 0.5)));
        EXPECT_EQ(rs->Fields(QStringLiteral("Unit")).Value(), rid % 2 ? QVariant(QStringLiteral("h")) : QVariant());
    }

    // Refused before anything is written, with the numbers of an edit.
    RowWriter codes(*rs, {4, 1});
    EXPECT_EQ(ErrorOf([&] { writer.SetText(3, QStringLiteral("heures")); }), err::FieldTooSmall);
    EXPECT_EQ(ErrorOf([&] { writer.SetNumber(0, std::nan("")); }), err::NumericOverflow);
    EXPECT_EQ(ErrorOf([&] { writer.SetNumber(1, 1e39); }), err::NumericOverflow);
    EXPECT_EQ(ErrorOf([&] { writer.SetNumber(2, 40000); }), err::NumericOverflow);
    EXPECT_EQ(ErrorOf([&] { codes.SetText(0, QStringLiteral("")); }), err::ZeroLength);
    EXPECT_EQ(ErrorOf([&] { writer.Write(rids.back() + 1000); }), err::RecordDeleted);
    w->Rollback();
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(QStringLiteral("Total")).Value(), QVariant()) << "taken back with the transaction";

    WriteFilter prices;
    prices.protectedFields = {QStringLiteral("coeff")};
    file->SetWriteFilter(prices);
    auto kept = file->OpenRecordset(QStringLiteral("Prices"));
    EXPECT_EQ(ErrorOf([&] { RowWriter(*kept, {1, 2}); }), err::ReadOnly);
    EXPECT_NO_THROW(RowWriter(*kept, {1}));
    prices.refuseAll = true;
    file->SetWriteFilter(prices);
    EXPECT_EQ(ErrorOf([&] { RowWriter(*kept, {1}); }), err::ReadOnly);
}

// A walk over one table while rows of another are written between its moves, as the lines of each
// task are priced under the task's record: the rows it read stand and are read once; a change of
// its own table, through a statement or another recordset, or taken back by a rollback, is read
// again, on the current row and on the rows read ahead.
TEST_F(RecordsetTest, AWalkKeepsItsRowsWhileOnlyOtherTablesAreWritten) {
    MakeTable(*d, QStringLiteral("Lines"), {Field(QStringLiteral("Task"), dbLong), Field(QStringLiteral("Total"), dbDouble)});
    auto lines = d->OpenRecordset(QStringLiteral("Lines"));
    for (int i = 0; i < 3; ++i) {
        lines->AddNew();
        lines->Fields(QStringLiteral("Task")) = i;
        lines->Update();
    }
    std::vector<int64_t> lineRids;
    d->ReadRows(QStringLiteral("SELECT \"_rid\" FROM \"Lines\""), {},
                [&](const RowView& row) { lineRids.push_back(row.Value(0).toLongLong()); });
    RowWriter writer(*lines, {1});
    auto w = DBEngine().DefaultWorkspace();
    const auto& conn = *d->Conn();
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("Idx"));
    w->BeginTrans();
    rs->MoveFirst();
    const uint64_t before = conn.rowsRead;
    size_t n = 0;
    for (; !rs->EOF_(); rs->MoveNext(), ++n) {
        ASSERT_LT(n, model.size());
        EXPECT_EQ(RidOf(*rs), model[n].rid);
        for (int64_t rid : lineRids) {
            writer.SetNumber(0, double(n));
            writer.Write(rid);
        }
        EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value(), model[n].c) << n;
    }
    EXPECT_EQ(n, model.size());
    EXPECT_LT(conn.rowsRead - before, model.size()) << "rows read again after writes to another table only";
    w->CommitTrans();

    // Its own table written by a statement, on the current row and on a row read ahead (in the
    // order of storage, which the writes do not change).
    std::vector<ModelRow> byRid = model;
    std::sort(byRid.begin(), byRid.end(), [](const ModelRow& x, const ModelRow& y) { return x.rid < y.rid; });
    rs->SetIndex({});
    rs->MoveFirst();
    rs->MoveNext();
    writer.SetNumber(0, -1);
    writer.Write(lineRids[0]);
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"C\" = 'now' WHERE \"_rid\" IN (?1, ?2)"),
               {byRid[1].rid, byRid[2].rid});
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("now"));
    rs->MoveNext();
    EXPECT_EQ(RidOf(*rs), byRid[2].rid);
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("now"));
    // Through another recordset.
    auto other = d->OpenRecordset(QStringLiteral("Articles"));
    other->EditRow(byRid[2].rid);
    other->Fields(QStringLiteral("C")) = QStringLiteral("other");
    other->Update();
    writer.Write(lineRids[1]);
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("other"));
    // A change read inside a transaction and taken back with it.
    w->BeginTrans();
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"C\" = 'undone' WHERE \"_rid\" IN (?1, ?2)"),
               {byRid[3].rid, byRid[4].rid});
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value().toString(), QStringLiteral("undone"));
    w->Rollback();
    writer.Write(lineRids[2]);
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value(), byRid[3].c);
    rs->MoveNext();
    EXPECT_EQ(RidOf(*rs), byRid[4].rid);
    EXPECT_EQ(rs->Fields(QStringLiteral("C")).Value(), byRid[4].c);
}

TEST_F(RecordsetTest, DynasetsSnapshotsAndFinds) {
    auto dyn =
        d->OpenRecordset(QStringLiteral("SELECT * FROM \"Articles\" WHERE \"B\" = ?1 ORDER BY \"A\", \"C\""),
                         dbOpenDynaset, {2});
    const auto expected =
        std::count_if(model.begin(), model.end(), [](const ModelRow& r) { return r.b == QVariant(2); });
    EXPECT_EQ(dyn->RecordCount(), expected);
    EXPECT_EQ(ErrorOf([&] { dyn->Seek(QStringLiteral("="), QStringLiteral("x")); }), err::NotAllowedForType);
    dyn->FindFirst(QStringLiteral("A = ? AND C <> 'zzz'"), {QStringLiteral("ABC")});
    ASSERT_FALSE(dyn->NoMatch());
    EXPECT_EQ(compareText(dyn->Fields(QStringLiteral("A")).Value().toString(), QStringLiteral("abc")), 0);
    const int32_t at = dyn->AbsolutePosition();
    dyn->FindNext(QStringLiteral("[A] = ?1"), {QStringLiteral("abc")});
    if (!dyn->NoMatch()) {
        EXPECT_GT(dyn->AbsolutePosition(), at);
    }
    dyn->FindFirst(QStringLiteral("A = 'no such'"));
    EXPECT_TRUE(dyn->NoMatch());
    EXPECT_EQ(ErrorOf([&] { dyn->Fields(0).Value(); }), err::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { dyn->FindFirst(QStringLiteral("A = \"x\"")); }), err::InvalidArgument);

    auto like = d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("jetlike(?1, \"A\")"),
                               {QStringLiteral("?lan")});
    EXPECT_EQ(like->RecordCount(), std::count_if(model.begin(), model.end(), [](const ModelRow& r) {
                  return !IsNull(r.a) && JetLike(r.a.toString(), u"?lan");
              }));

    auto snap = d->OpenRecordset(
        QStringLiteral("SELECT \"A\", count(*) AS n FROM \"Articles\" GROUP BY \"A\" ORDER BY \"A\""),
        dbOpenSnapshot);
    EXPECT_EQ(snap->Fields(QStringLiteral("A")).Type(), dbText);
    EXPECT_FALSE(snap->Updatable());
    EXPECT_EQ(ErrorOf([&] { snap->Edit(); }), err::ReadOnly);
    int64_t total = 0;
    for (; !snap->EOF_(); snap->MoveNext())
        total += snap->Fields(1).Value().toLongLong();
    EXPECT_EQ(total, 150);
    snap->Close();
    EXPECT_EQ(ErrorOf([&] { snap->MoveFirst(); }), err::ObjectClosed);
}

// An index asked again keeps the cursor where it stands, with the row as this process last wrote
// it; a change of index keeps the current record and walks on in the new order, both ways.
TEST_F(RecordsetTest, AnIndexAskedAgainKeepsTheRowAndAnotherOneWalksOnInItsOrder) {
    // K ascending is T descending.
    MakeTable(*d, QStringLiteral("Twice"), {Field(QStringLiteral("K"), dbLong), TextField(QStringLiteral("T"), 10)},
              {{QStringLiteral("ByK"), {QStringLiteral("K")}}, {QStringLiteral("ByT"), {QStringLiteral("T")}}});
    for (int k = 0; k < 20; ++k)
        d->Execute(QStringLiteral("INSERT INTO Twice (K, T) VALUES (?, ?)"), {k, QStringLiteral("t%1").arg(99 - k)});
    auto rs = d->OpenRecordset(QStringLiteral("Twice"));
    auto k = [&] { return rs->Fields(QStringLiteral("K")).Value().toInt(); };
    rs->SetIndex(QStringLiteral("ByK"));
    rs->MoveFirst();
    for (int i = 0; i < 5; ++i)
        rs->MoveNext();
    ASSERT_EQ(k(), 5);
    // Written meanwhile by a statement and by another cursor.
    d->Execute(QStringLiteral("UPDATE Twice SET T = 'same' WHERE K = 5"));
    rs->SetIndex(QStringLiteral("byk"));
    EXPECT_EQ(rs->Index(), QStringLiteral("ByK"));
    EXPECT_EQ(k(), 5);
    EXPECT_EQ(rs->Fields(QStringLiteral("T")).Value().toString(), QStringLiteral("same"));
    {
        auto other = d->OpenRecordset(QStringLiteral("Twice"));
        other->SetIndex(QStringLiteral("ByK"));
        other->Seek(QStringLiteral("="), 5);
        other->Edit();
        other->Fields(QStringLiteral("T")) = QStringLiteral("t94");
        other->Update();
    }
    rs->SetIndex(QStringLiteral("ByK"));
    EXPECT_EQ(rs->Fields(QStringLiteral("T")).Value().toString(), QStringLiteral("t94"));
    rs->MoveNext();
    EXPECT_EQ(k(), 6);
    rs->MovePrevious();
    EXPECT_EQ(k(), 5);
    // Another index: the same row, then the neighbours in T's order.
    rs->SetIndex(QStringLiteral("ByT"));
    EXPECT_EQ(k(), 5);
    rs->MoveNext();
    EXPECT_EQ(k(), 4);
    rs->SetIndex(QStringLiteral("ByT"));
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(k(), 6);
    rs->SetIndex(QStringLiteral("ByK"));
    EXPECT_EQ(k(), 6);
    rs->MovePrevious();
    EXPECT_EQ(k(), 5);
    // A seek in the index asked again.
    rs->SetIndex(QStringLiteral("ByK"));
    rs->Seek(QStringLiteral(">="), 12);
    EXPECT_EQ(k(), 12);
    // The storage order, asked twice, and a name that is no index.
    rs->SetIndex(QStringLiteral("ByT"));
    rs->SetIndex({});
    rs->SetIndex({});
    EXPECT_EQ(rs->Index(), QString());
    EXPECT_EQ(k(), 12);
    rs->MoveNext();
    EXPECT_EQ(k(), 13);
    EXPECT_EQ(ErrorOf([&] { rs->SetIndex(QStringLiteral("Nope")); }), err::NotAnIndex);
    EXPECT_EQ(rs->Index(), QString());
    EXPECT_EQ(k(), 13);
}

// A change of index keeps the current record, in every state it can be in, and walks on from it
// to its neighbours in the new order, both ways: landed by a seek, its key field already read,
// just written through this cursor, or read by a walk narrowed to another field.
TEST_F(RecordsetTest, AChangeOfIndexWalksOnFromTheCurrentRecordWhateverItHasRead) {
    MakeTable(*d, QStringLiteral("Orders"),
              {Field(QStringLiteral("K"), dbLong), Field(QStringLiteral("F"), dbBoolean),
               Field(QStringLiteral("C"), dbCurrency), TextField(QStringLiteral("T"), 10),
               Field(QStringLiteral("X"), dbDouble)},
              {{QStringLiteral("ByK"), {QStringLiteral("K")}},
               {QStringLiteral("ByF"), {QStringLiteral("F"), QStringLiteral("K")}},
               {QStringLiteral("ByC"), {QStringLiteral("C")}},
               {QStringLiteral("ByT"), {QStringLiteral("T")}}});
    constexpr int kRows = 300;
    {
        auto w = d->OpenRecordset(QStringLiteral("Orders"));
        for (int k = 0; k < kRows; ++k) {
            w->AddNew();
            w->Fields(QStringLiteral("K")) = k;
            w->Fields(QStringLiteral("F")) = k % 3 == 0;
            w->Fields(QStringLiteral("C")) = (k * 7 % 10) * 1.25;
            w->Fields(QStringLiteral("T")) = QStringLiteral("t%1").arg(k * 13 % kRows, 3, 10, QLatin1Char('0'));
            w->Fields(QStringLiteral("X")) = k * 0.5;
            w->Update();
        }
    }
    // The keys in the order of an index, from a cursor of its own.
    const auto order = [&](const QString& index) {
        auto fresh = d->OpenRecordset(QStringLiteral("Orders"));
        fresh->SetIndex(index);
        std::vector<int> keys;
        for (fresh->MoveFirst(); !fresh->EOF_(); fresh->MoveNext())
            keys.push_back(fresh->Fields(QStringLiteral("K")).Value().toInt());
        return keys;
    };
    auto rs = d->OpenRecordset(QStringLiteral("Orders"));
    const auto k = [&] { return rs->Fields(QStringLiteral("K")).Value().toInt(); };
    // From the current record, two steps forward and three back in the index's order.
    const auto walksOn = [&](const QString& index, const char* state) {
        const std::vector<int> keys = order(index);
        const int at = k();
        const auto here = std::find(keys.begin(), keys.end(), at);
        ASSERT_NE(here, keys.end()) << state;
        const size_t i = size_t(here - keys.begin());
        ASSERT_TRUE(i >= 2 && i + 2 < keys.size()) << state << " " << index.toStdString();
        rs->SetIndex(index);
        EXPECT_EQ(k(), at) << state << " " << index.toStdString();
        rs->MoveNext();
        EXPECT_EQ(k(), keys[i + 1]) << state << " " << index.toStdString();
        rs->MoveNext();
        EXPECT_EQ(k(), keys[i + 2]) << state << " " << index.toStdString();
        rs->MovePrevious();
        rs->MovePrevious();
        rs->MovePrevious();
        EXPECT_EQ(k(), keys[i - 1]) << state << " " << index.toStdString();
    };
    const QStringList indexes = {QStringLiteral("ByF"), QStringLiteral("ByC"), QStringLiteral("ByT"),
                                 QStringLiteral("ByK")};
    for (const QString& index : indexes) {
        rs->SetIndex(QStringLiteral("ByK"));
        rs->Seek(QStringLiteral("="), 100);
        walksOn(index, "landed by a seek");
    }
    for (const QString& index : indexes) {
        rs->SetIndex(QStringLiteral("ByK"));
        rs->Seek(QStringLiteral("="), 101);
        for (const char* field : {"F", "C", "T"})
            (void)rs->Fields(QString::fromLatin1(field)).Value();
        walksOn(index, "its fields read");
    }
    int written = 0;
    for (const QString& index : indexes) {
        rs->SetIndex(QStringLiteral("ByK"));
        rs->Seek(QStringLiteral("="), 150);
        rs->Edit();
        ++written;
        rs->Fields(QStringLiteral("F")) = written % 2 == 0;
        rs->Fields(QStringLiteral("C")) = 3.75 + written;
        rs->Fields(QStringLiteral("T")) = QStringLiteral("t150-%1").arg(written);
        rs->Update();
        walksOn(index, "written through the cursor");
    }
    // A walk reading one field only narrows what the cursor reads.
    for (const QString& index : indexes) {
        rs->SetIndex(QStringLiteral("ByK"));
        double sum = 0;
        for (rs->MoveFirst(); !rs->EOF_() && k() < 200; rs->MoveNext())
            sum += rs->Fields(QStringLiteral("X")).Value().toDouble();
        EXPECT_GT(sum, 0);
        walksOn(index, "read by a narrowed walk");
    }
}

// Walks repeated over the same rows, as a sheet's recalculation walks its task again and again,
// refill the rows of spent batches: each row read shows its own values, whatever the row whose
// buffers it took held (a Null, a text, another type, a large field), in every order and after
// short batches, a walk past the end, seeks and index changes.
TEST_F(RecordsetTest, WalksRepeatedOverTheirRowsShowEachRowsOwnValues) {
    Field memo(QStringLiteral("M"), dbMemo);
    memo.SetAllowZeroLength(true);
    MakeTable(*d, QStringLiteral("Again"),
              {Field(QStringLiteral("K"), dbLong), TextField(QStringLiteral("T"), 30), Field(QStringLiteral("N"), dbDouble),
               memo, Field(QStringLiteral("G"), dbLong)},
              {{QStringLiteral("ByK"), {QStringLiteral("K")}},
               {QStringLiteral("ByGK"), {QStringLiteral("G"), QStringLiteral("K")}}});
    constexpr int kRows = 1500;
    struct Want {
        QVariant t, n, m;
    };
    std::vector<Want> want(kRows);
    {
        auto w = d->OpenRecordset(QStringLiteral("Again"));
        for (int k = 0; k < kRows; ++k) {
            Want& r = want[size_t(k)];
            r.t = k % 5 == 0 ? QVariant() : QVariant(QStringLiteral("texte %1").arg(k, k % 3 ? 1 : 12, 10, QLatin1Char('0')));
            r.n = k % 7 == 0 ? QVariant() : QVariant(k * 0.25);
            r.m = k % 4 == 0 ? QVariant() : QVariant(QStringLiteral("mémo %1").arg(k));
            w->AddNew();
            w->Fields(0) = k;
            w->Fields(1) = r.t;
            w->Fields(2) = r.n;
            w->Fields(3) = r.m;
            w->Fields(4) = k % 3;
            w->Update();
        }
    }
    auto rs = d->OpenRecordset(QStringLiteral("Again"));
    const auto check = [&](bool memos, const char* what) {
        const int k = rs->Fields(0).Value().toInt();
        const Want& r = want[size_t(k)];
        const QVariant t = rs->Fields(1).Value(), n = rs->Fields(2).Value();
        ASSERT_EQ(IsNull(t), IsNull(r.t)) << what << ' ' << k;
        ASSERT_EQ(t.toString(), r.t.toString()) << what << ' ' << k;
        ASSERT_EQ(IsNull(n), IsNull(r.n)) << what << ' ' << k;
        ASSERT_EQ(n.toDouble(), r.n.toDouble()) << what << ' ' << k;
        if (memos) {
            const QVariant m = rs->Fields(3).Value();
            ASSERT_EQ(IsNull(m), IsNull(r.m)) << what << ' ' << k;
            ASSERT_EQ(m.toString(), r.m.toString()) << what << ' ' << k;
        }
    };
    // From a seek to the end, forwards, or to the first row, backwards: the last batch of each
    // comes short and the walk goes past the end.
    const auto walk = [&](int from, int dir, bool memos, const char* what) {
        rs->Seek(dir > 0 ? QStringLiteral(">=") : QStringLiteral("<="), from);
        int k = from, seen = 0;
        for (; dir > 0 ? !rs->EOF_() : !rs->BOF(); dir > 0 ? rs->MoveNext() : rs->MovePrevious(), k += dir) {
            ASSERT_EQ(rs->Fields(0).Value().toInt(), k) << what;
            check(memos, what);
            ++seen;
        }
        EXPECT_EQ(seen, dir > 0 ? kRows - from : from + 1) << what;
    };
    rs->SetIndex(QStringLiteral("ByK"));
    for (int round = 0; round < 3; ++round) {
        walk(0, 1, round > 0, "whole walk");
        walk(900, 1, round > 1, "from the middle");
        walk(1000, -1, true, "backwards");
        walk(kRows - 70, 1, false, "a short walk");
    }
    // Another order, in which the rows come otherwise grouped, and back.
    rs->SetIndex(QStringLiteral("ByGK"));
    int seen = 0, group = 0, before = -1;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext(), ++seen) {
        const int k = rs->Fields(0).Value().toInt(), g = rs->Fields(4).Value().toInt();
        ASSERT_EQ(g, k % 3);
        ASSERT_TRUE(g > group || (g == group && k > before)) << k;
        group = g;
        before = k;
        check(true, "by group");
    }
    EXPECT_EQ(seen, kRows);
    rs->SetIndex(QStringLiteral("ByK"));
    walk(0, 1, true, "after the other order");

    // A bookmark and a percent position leave the rows read ahead for the next walk to refill:
    // the rows it reads show their own values, and those the caller kept from the rows before
    // stay what they were.
    std::vector<std::pair<int, QVariant>> kept;
    rs->Seek(QStringLiteral(">="), 100);
    for (int i = 0; i < 60; ++i, rs->MoveNext())
        kept.emplace_back(rs->Fields(0).Value().toInt(), rs->Fields(1).Value());
    rs->Seek(QStringLiteral(">="), 700);
    const QString at700 = rs->Bookmark();
    const auto walkOn = [&](int rows, const char* what) {
        for (int i = 0; i < rows && !rs->EOF_(); ++i, rs->MoveNext())
            check(true, what);
    };
    for (int round = 0; round < 2; ++round) {
        rs->SetBookmark(at700);
        ASSERT_EQ(rs->Fields(0).Value().toInt(), 700);
        walkOn(60, "after a bookmark");
        rs->SetPercentPosition(30);
        walkOn(60, "after a percent position");
    }
    for (const auto& [key, text] : kept)
        EXPECT_EQ(text.toString(), want[size_t(key)].t.toString()) << key;
}

// Opening lands on the first record and a step back from a seek lands on the record before it,
// each reading no batch it would not walk; walks that go on from there, and walks in two orders
// taken in turn, still meet every record once in their order.
TEST_F(RecordsetTest, TheOpeningAndAStepBackAfterASeekReadWhatTheyLandOnAndWalksGoOn) {
    constexpr int kRows = 300;
    MakeTable(*d, QStringLiteral("Walked"),
              {Field(QStringLiteral("K"), dbLong), TextField(QStringLiteral("T"), 10), TextField(QStringLiteral("W"), 20)},
              {{QStringLiteral("ByK"), {QStringLiteral("K")}}, {QStringLiteral("ByT"), {QStringLiteral("T")}}});
    for (int k = 0; k < kRows; ++k)
        d->Execute(QStringLiteral("INSERT INTO Walked (K, T, W) VALUES (?, ?, ?)"),
                   {k, QStringLiteral("t%1").arg(999 - k), QStringLiteral("w%1").arg(k)});
    auto rs = d->OpenRecordset(QStringLiteral("Walked"));
    auto k = [&] { return rs->Fields(QStringLiteral("K")).Value().toInt(); };
    EXPECT_EQ(rs->RowsRead(), 1u);
    EXPECT_EQ(k(), 0);
    // Walked whole from the opening.
    for (int i = 1; i < kRows; ++i) {
        rs->MoveNext();
        ASSERT_EQ(k(), i);
    }
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    // A step back from a seek, then a walk back to the top.
    rs->SetIndex(QStringLiteral("ByK"));
    rs->Seek(QStringLiteral("<="), 150);
    const uint64_t before = rs->RowsRead();
    rs->MovePrevious();
    EXPECT_EQ(k(), 149);
    EXPECT_LE(rs->RowsRead() - before, 2u);
    for (int i = 148; i >= 0; --i) {
        rs->MovePrevious();
        ASSERT_EQ(k(), i);
    }
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    // After a seek forward, one step back and on again forward.
    rs->Seek(QStringLiteral(">="), 200);
    rs->MovePrevious();
    EXPECT_EQ(k(), 199);
    for (int i = 200; i < 210; ++i) {
        rs->MoveNext();
        ASSERT_EQ(k(), i);
    }
    // Two orders in turn, each walked both ways and sought, a field read for the first time
    // along the way.
    for (int round = 0; round < 3; ++round) {
        rs->SetIndex(QStringLiteral("ByT"));
        rs->Seek(QStringLiteral(">="), QStringLiteral("t%1").arg(999 - 100 - round));
        ASSERT_EQ(k(), 100 + round) << round;
        rs->MoveNext();
        EXPECT_EQ(k(), 99 + round) << round;
        rs->MovePrevious();
        rs->MovePrevious();
        EXPECT_EQ(k(), 101 + round) << round;
        rs->SetIndex(QStringLiteral("ByK"));
        EXPECT_EQ(k(), 101 + round) << round;
        rs->MoveNext();
        EXPECT_EQ(k(), 102 + round) << round;
        if (round == 2) {
            EXPECT_EQ(rs->Fields(QStringLiteral("W")).Value().toString(), QStringLiteral("w104"));
        }
        rs->MovePrevious();
        EXPECT_EQ(k(), 101 + round) << round;
    }
    rs->SetIndex(QStringLiteral("ByT"));
    rs->MoveFirst();
    for (int i = kRows - 1; i >= 0; --i) {
        ASSERT_EQ(k(), i);
        ASSERT_EQ(rs->Fields(QStringLiteral("W")).Value().toString(), QStringLiteral("w%1").arg(i));
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF_());
    // A clone walks in its source's order from a place of its own, and in another order too.
    const db::RecordsetPtr twin = rs->Clone();
    const auto twinK = [&] { return twin->Fields(QStringLiteral("K")).Value().toInt(); };
    EXPECT_EQ(twin->Index(), QStringLiteral("ByT"));
    twin->Seek(QStringLiteral(">="), QStringLiteral("t%1").arg(999 - 50));
    EXPECT_EQ(twinK(), 50);
    twin->MovePrevious();
    EXPECT_EQ(twinK(), 51);
    twin->MoveNext();
    twin->MoveNext();
    EXPECT_EQ(twinK(), 49);
    EXPECT_EQ(twin->Fields(QStringLiteral("T")).Value().toString(), QStringLiteral("t950"));
    EXPECT_TRUE(rs->EOF_());
    twin->SetIndex(QStringLiteral("ByK"));
    twin->MovePrevious();
    EXPECT_EQ(twinK(), 48);
    // A clone of a cursor just opened walks the whole table.
    const db::RecordsetPtr opened = d->OpenRecordset(QStringLiteral("Walked"));
    const db::RecordsetPtr copy = opened->Clone();
    copy->MoveFirst();
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(copy->Fields(QStringLiteral("W")).Value().toString(), QStringLiteral("w%1").arg(i));
        copy->MoveNext();
    }
    EXPECT_TRUE(copy->EOF_());
}

TEST_F(RecordsetTest, EmptyRecordsetAndUpdateWithoutEdit) {
    MakeTable(*d, QStringLiteral("Empty"), {Field(QStringLiteral("X"), dbLong)});
    auto rs = d->OpenRecordset(QStringLiteral("Empty"));
    EXPECT_TRUE(rs->BOF());
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), err::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::UpdateWithoutEdit);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(0) = 1; }), err::UpdateWithoutEdit);
    d->Close();
    EXPECT_EQ(ErrorOf([&] { rs->BOF(); }), err::ObjectClosed);
}

} // namespace

namespace {

// Percent positions of a table follow the index order to within 1/1024 of the table, Null keys
// and duplicates included, and follow the table when rows are added.
TEST_F(RecordsetTest, PercentPositionsFollowTheIndexOrder) {
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("Idx"));
    for (int i = 0; i < 2400; ++i) {
        rs->AddNew();
        rs->Fields(0) = i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("k%1").arg(i % 37));
        rs->Fields(1) = i % 11;
        rs->Update();
    }
    auto ranks = [&] {
        std::vector<qlonglong> order;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            order.push_back(RidOf(*rs));
        return order;
    };
    std::vector<qlonglong> order = ranks();
    const double n = double(order.size());
    const double tolerance = 100.0 / 1024 + 100.0 / n;
    for (double p : {0.0, 0.1, 12.5, 50.0, 99.9, 100.0}) {
        rs->SetPercentPosition(p);
        const auto at = std::find(order.begin(), order.end(), RidOf(*rs)) - order.begin();
        EXPECT_NEAR(100.0 * double(at) / n, std::min(p, 100.0 * (n - 1) / n), tolerance) << p;
    }
    for (size_t i : {size_t(0), size_t(5), order.size() / 3, order.size() - 1}) {
        rs->SetBookmark(
            QStringLiteral("%1:%2").arg(rs->Bookmark().section(QLatin1Char(':'), 0, 0)).arg(order[i]));
        EXPECT_NEAR(rs->PercentPosition(), 100.0 * double(i) / n, tolerance) << i;
    }
    // Rows added at the end of the order move the last percent with them.
    for (int i = 0; i < 1200; ++i) {
        rs->AddNew();
        rs->Fields(0) = QStringLiteral("zz%1").arg(i);
        rs->Update();
    }
    order = ranks();
    rs->SetPercentPosition(100);
    const auto last = std::find(order.begin(), order.end(), RidOf(*rs)) - order.begin();
    EXPECT_GE(double(last), double(order.size()) * (1 - 1.0 / 1024) - 2);
}

} // namespace
