#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <chrono>
#include <tuple>

namespace {

using namespace db;

// A table whose five-field index holds Nulls and duplicates, with a brute-force model of the
// index order (Null first, texts as the collation compares them, the row id last).
class CursorTest : public DbTest {
protected:
    struct ModelRow {
        qlonglong rid;
        QVariantList key;
    };
    static constexpr bool kText[] = {true, false, true, false, true};
    DatabasePtr d;
    std::vector<ModelRow> model;

    void SetUp() override {
        d = Create();
        MakeTable(*d, QStringLiteral("Articles"),
                  {TextField(QStringLiteral("A"), 10), Field(QStringLiteral("B"), dbLong),
                   TextField(QStringLiteral("C"), 10), Field(QStringLiteral("D"), dbDouble),
                   TextField(QStringLiteral("E"), 10), Field(QStringLiteral("Price"), dbDouble)},
                  {{QStringLiteral("Five"),
                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                     QStringLiteral("E")}}});
        std::mt19937 gen(11);
        const QVariant texts[] = {QVariant(),
                                  QStringLiteral(""),
                                  QStringLiteral("abc"),
                                  QStringLiteral("ABC"),
                                  QStringLiteral("élan"),
                                  QStringLiteral("Zinc")};
        auto pick = [&](int field) -> QVariant {
            if (gen() % 6 == 0)
                return {};
            return kText[field] ? texts[1 + gen() % 5] : QVariant(int(gen() % 3));
        };
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (int i = 0; i < 240; ++i) {
            ModelRow r;
            for (int f = 0; f < 5; ++f)
                r.key << pick(f);
            if (i % 7 == 0 && !model.empty())
                r.key = model[gen() % model.size()].key; // whole-key duplicates
            rs->AddNew();
            for (int f = 0; f < 5; ++f)
                rs->Fields(f) = r.key[f];
            rs->Update();
            r.rid = RidOfMark(rs->LastModified());
            model.push_back(r);
        }
        Sort();
    }

    void Sort() {
        std::sort(model.begin(), model.end(), [](const ModelRow& x, const ModelRow& y) {
            if (int c = CmpKeys(x, y.key))
                return c < 0;
            return x.rid < y.rid;
        });
    }
    static int Cmp(const QVariant& x, const QVariant& y, bool text) {
        if (IsNull(x) || IsNull(y))
            return IsNull(x) == IsNull(y) ? 0 : IsNull(x) ? -1 : 1;
        if (text)
            return compareText(x.toString(), y.toString());
        return x.toDouble() < y.toDouble() ? -1 : x.toDouble() > y.toDouble() ? 1 : 0;
    }
    static int CmpKeys(const ModelRow& r, const QVariantList& k) {
        for (int j = 0; j < k.size(); ++j)
            if (int c = Cmp(r.key[j], k[j], kText[j]))
                return c;
        return 0;
    }
    static qlonglong RidOfMark(const QString& mark) { return mark.section(QLatin1Char(':'), 1).toLongLong(); }
    static qlonglong RidOf(Recordset& rs) { return RidOfMark(rs.Bookmark()); }
    std::vector<qlonglong> ModelRids() const {
        std::vector<qlonglong> out;
        for (const auto& r : model)
            out.push_back(r.rid);
        return out;
    }
    RecordsetPtr Indexed() {
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        rs->SetIndex(QStringLiteral("Five"));
        return rs;
    }
};

TEST_F(CursorTest, SeeksOnOneToFiveKeysMatchTheModel) {
    auto rs = Indexed();
    std::mt19937 gen(5);
    const QVariant textProbes[] = {QStringLiteral(""), QStringLiteral("ABC"), QStringLiteral("ELAN"),
                                   QStringLiteral("b"), QStringLiteral("zz")};
    for (int round = 0; round < 40; ++round) {
        // Half the probes are keys of stored rows, so that equality and ties are met.
        QVariantList probe;
        const ModelRow& some = model[gen() % model.size()];
        for (int f = 0; f < 5; ++f) {
            QVariant v = round % 2 ? some.key[f] : QVariant();
            if (IsNull(v))
                v = kText[f] ? textProbes[gen() % 5] : QVariant(int(gen() % 4) - 1);
            probe << v;
        }
        for (int m = 1; m <= 5; ++m)
            for (const char* op : {"=", ">=", ">", "<=", "<"}) {
                const QString o = QLatin1String(op);
                const QVariantList keys = probe.mid(0, m);
                std::optional<qlonglong> want;
                auto accepts = [&](int c) {
                    return o == QLatin1String("=")    ? c == 0
                           : o == QLatin1String(">=") ? c >= 0
                           : o == QLatin1String(">")  ? c > 0
                           : o == QLatin1String("<=") ? c <= 0
                                                      : c < 0;
                };
                if (o.startsWith(QLatin1Char('<'))) {
                    for (auto it = model.rbegin(); it != model.rend() && !want; ++it)
                        if (accepts(CmpKeys(*it, keys)))
                            want = it->rid;
                } else {
                    for (auto it = model.begin(); it != model.end() && !want; ++it)
                        if (accepts(CmpKeys(*it, keys)))
                            want = it->rid;
                }
                rs->Seek(o, keys);
                ASSERT_EQ(rs->NoMatch(), !want.has_value()) << op << " on " << m << " keys, round " << round;
                if (want)
                    EXPECT_EQ(RidOf(*rs), *want) << op << " on " << m << " keys, round " << round;
                else
                    EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), err::NoCurrentRecord);
            }
    }
    EXPECT_EQ(ErrorOf([&] {
                  rs->Seek(QStringLiteral(">="), QVariantList{1, 2, 3, 4, 5, 6});
              }),
              err::InvalidArgument);
}

// A seek followed by moves reads the rows after the one found with it, as many as the moves that
// followed the previous seek: whatever that number, the moves give the index order, and a write
// between the seek and the moves is seen.
TEST_F(CursorTest, MovesAfterASeekFollowTheIndexWhateverTheReadAhead) {
    auto rs = Indexed();
    auto writer = d->OpenRecordset(QStringLiteral("Articles"));
    std::mt19937 gen(17);
    const int walks[] = {0, 60, 3, 60, 0, 1, 45, 200};
    int round = 0;
    for (int moves : walks)
        for (int m = 1; m <= 5; ++m, ++round) {
            const ModelRow& some = model[gen() % model.size()];
            QVariantList keys = some.key.mid(0, m);
            for (int j = 0; j < m; ++j)
                if (IsNull(keys[j]))
                    keys[j] = kText[j] ? QVariant(QStringLiteral("abc")) : QVariant(1);
            const bool strict = round % 2 == 1;
            auto from = std::find_if(model.begin(), model.end(), [&](const ModelRow& r) {
                const int c = CmpKeys(r, keys);
                return strict ? c > 0 : c >= 0;
            });
            // Half the rounds, a Null-key twin of the row after the first is added once the seek is
            // done: it sorts somewhere after the row found, and the moves must meet it in its place.
            rs->Seek(QLatin1String(strict ? ">" : ">="), keys);
            ASSERT_EQ(rs->NoMatch(), from == model.end()) << round;
            if (from == model.end())
                continue;
            ASSERT_EQ(RidOf(*rs), from->rid) << round;
            const qlonglong found = from->rid;
            const size_t at = size_t(from - model.begin());
            if (round % 4 == 0 && at + 2 < model.size()) {
                ModelRow twin{0, model[at + 2].key};
                twin.key[4] = QVariant();
                writer->AddNew();
                for (int f = 0; f < 5; ++f)
                    writer->Fields(f) = twin.key[f];
                writer->Update();
                twin.rid = RidOfMark(writer->LastModified());
                model.push_back(twin);
                Sort();
            }
            std::vector<qlonglong> got, want;
            const auto start =
                std::find_if(model.begin(), model.end(), [&](const ModelRow& r) { return r.rid == found; });
            for (auto it = start; it != model.end() && int(want.size()) <= moves; ++it)
                want.push_back(it->rid);
            for (int i = 0; i <= moves && !rs->EOF_(); ++i, rs->MoveNext())
                got.push_back(RidOf(*rs));
            EXPECT_EQ(got, want) << moves << " moves after a seek on " << m << " keys";
        }
}

// Backward walks take a short road when no Null key can come between two rows and the long one
// otherwise; both must give the model order, also when writes between moves add Null keys.
TEST_F(CursorTest, WalksAgreeWithTheModelBothWaysWhileRowsChange) {
    auto rs = Indexed();
    std::vector<qlonglong> backward;
    for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
        backward.push_back(RidOf(*rs));
    std::vector<qlonglong> want = ModelRids();
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(backward, want);

    // Twins of some rows with a Null in a later key sort just before them. A write through
    // another handle at every step makes each move query from the current row, and halfway back
    // one more twin is added among the rows still to come: the walk meets every row once, in its
    // place.
    auto writer = d->OpenRecordset(QStringLiteral("Articles"));
    auto addTwin = [&](const ModelRow& of, int nullAt) {
        ModelRow twin{0, of.key};
        twin.key[nullAt] = QVariant();
        writer->AddNew();
        for (int f = 0; f < 5; ++f)
            writer->Fields(f) = twin.key[f];
        writer->Update();
        twin.rid = RidOfMark(writer->LastModified());
        return twin;
    };
    std::vector<ModelRow> twins;
    for (size_t i = 3; i < model.size(); i += 17)
        twins.push_back(addTwin(model[i], int(1 + i % 4)));
    model.insert(model.end(), twins.begin(), twins.end());
    Sort();
    const ModelRow target = model[model.size() / 4];
    backward.clear();
    int step = 0;
    for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious(), ++step) {
        backward.push_back(RidOf(*rs));
        d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"Price\" = ?1 WHERE \"_rid\" = ?2"),
                   {step, backward.back()});
        if (step == int(model.size()) / 2)
            model.push_back(addTwin(target, 4));
    }
    Sort();
    want = ModelRids();
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(backward, want);

    std::vector<qlonglong> forward;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        forward.push_back(RidOf(*rs));
    EXPECT_EQ(forward, ModelRids());
}

// Dynasets read their rows by batches of the key set: rows deleted or changed by another connection
// of the process, or through the dynaset itself, are never served from an old batch.
TEST_F(CursorTest, DynasetBatchesFollowWritesFromAnyConnection) {
    d->Close();
    d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    auto dyn = d->OpenDynaset(QStringLiteral("Articles"), {}, {}, QStringLiteral("\"Price\", \"A\""));
    std::vector<qlonglong> keyset;
    for (dyn->MoveFirst(); !dyn->EOF_(); dyn->MoveNext())
        keyset.push_back(RidOf(*dyn));
    ASSERT_EQ(keyset.size(), model.size());
    std::vector<qlonglong> back;
    for (dyn->MoveLast(); !dyn->BOF(); dyn->MovePrevious())
        back.push_back(RidOf(*dyn));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, keyset);

    auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
    auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    dyn->MoveFirst();
    dyn->MoveNext();
    // Rows 2 and 3 of the key set are in the batch already read; another connection deletes one
    // and reprices the other.
    od->Execute(QStringLiteral("DELETE FROM \"Articles\" WHERE \"_rid\" = ?1"), {keyset[2]});
    od->Execute(QStringLiteral("UPDATE \"Articles\" SET \"Price\" = 99 WHERE \"_rid\" = ?1"), {keyset[3]});
    dyn->MoveNext();
    EXPECT_EQ(RidOf(*dyn), keyset[3]) << "the deleted row is passed over";
    EXPECT_EQ(dyn->Fields(QStringLiteral("Price")).Value().toDouble(), 99.0);
    dyn->Edit();
    dyn->Fields(QStringLiteral("Price")) = 7.5;
    dyn->Update();
    dyn->MovePrevious();
    EXPECT_EQ(RidOf(*dyn), keyset[1]);
    dyn->MoveNext();
    EXPECT_EQ(dyn->Fields(QStringLiteral("Price")).Value().toDouble(), 7.5);
    EXPECT_EQ(dyn->RecordCount(), int(keyset.size()));
    other->Close();
}

// Order positions of a table, got and set, against the model, on a table large enough that most
// rows lie between two rungs of the percent ladder; they follow rows added later.
// An index whose first key alone may be Null, as the description of an article base: the walk
// back takes the plain range of the index and then the rows of a Null first key, the lowest of
// all, in the model order, from the last row, from a seek in the middle, by short and long reads.
TEST_F(DbTest, BackwardWalksOverANullableFirstKeyReachTheNullsLast) {
    DatabasePtr d = Create();
    db::Field b(QStringLiteral("B"), dbLong);
    b.SetRequired(true);
    db::Field c = TextField(QStringLiteral("C"), 10);
    c.SetRequired(true);
    MakeTable(*d, QStringLiteral("Articles"), {TextField(QStringLiteral("A"), 10), b, c},
              {{QStringLiteral("Three"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    struct Model {
        QVariant a;
        int b;
        QString c;
        qlonglong rid;
    };
    std::vector<Model> model;
    {
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (int i = 0; i < 300; ++i) {
            Model m{i % 10 == 3 ? QVariant() : QVariant(QStringLiteral("a%1").arg(i % 37)), i % 4,
                    QStringLiteral("c%1").arg(i % 3), 0};
            rs->AddNew();
            rs->Fields(0) = m.a;
            rs->Fields(1) = m.b;
            rs->Fields(2) = m.c;
            rs->Update();
            m.rid = rs->LastModified().section(QLatin1Char(':'), 1).toLongLong();
            model.push_back(m);
        }
    }
    std::sort(model.begin(), model.end(), [](const Model& x, const Model& y) {
        if (IsNull(x.a) != IsNull(y.a))
            return IsNull(x.a);
        if (!IsNull(x.a))
            if (const int t = compareText(x.a.toString(), y.a.toString()))
                return t < 0;
        if (x.b != y.b)
            return x.b < y.b;
        if (const int t = compareText(x.c, y.c))
            return t < 0;
        return x.rid < y.rid;
    });
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("Three"));
    for (const int ahead : {0, 25, 200}) {
        rs->SetReadAhead(ahead);
        for (const size_t from : {model.size() - 1, model.size() / 2, size_t(40)}) {
            rs->Seek(QStringLiteral("="), {model[from].a.isNull() ? QVariant(QStringLiteral("a0")) : model[from].a,
                                           model[from].b, model[from].c});
            if (model[from].a.isNull())
                continue;
            // The seek finds the first of equal keys.
            size_t at = from;
            while (at > 0 && !IsNull(model[at - 1].a) && model[at - 1].a == model[at].a &&
                   model[at - 1].b == model[at].b && model[at - 1].c == model[at].c)
                --at;
            std::vector<qlonglong> got, want;
            for (; !rs->BOF(); rs->MovePrevious())
                got.push_back(rs->Bookmark().section(QLatin1Char(':'), 1).toLongLong());
            for (size_t i = at + 1; i-- > 0;)
                want.push_back(model[i].rid);
            EXPECT_EQ(got, want) << "read ahead " << ahead << ", from " << from;
        }
    }
}

// Cursors of one order made one after the other walk back alike: the later ones take the backward
// queries the first built on its connection. Two files whose tables differ only in whether the
// second key may be Null keep their own: the walk back of the second sees its Nulls.
TEST_F(DbTest, FreshCursorsWalkBackAsTheFirstOfTheirOrderOnEachFile) {
    const auto build = [&](const QString& name, bool nullable) {
        DatabasePtr d = Create(name);
        db::Field b(QStringLiteral("B"), dbLong);
        b.SetRequired(!nullable);
        MakeTable(*d, QStringLiteral("Articles"), {TextField(QStringLiteral("A"), 10), b},
                  {{QStringLiteral("Two"), {QStringLiteral("A"), QStringLiteral("B")}}});
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        // Row i: A "a<i % 3>", B i % 4, or Null for every fifth row where it may be.
        for (int i = 0; i < 60; ++i) {
            rs->AddNew();
            rs->Fields(0) = QStringLiteral("a%1").arg(i % 3);
            rs->Fields(1) = nullable && i % 5 == 0 ? QVariant() : QVariant(i % 4);
            rs->Update();
        }
        return d;
    };
    const auto walkBack = [](Database& d) {
        auto rs = d.OpenRecordset(QStringLiteral("Articles"));
        rs->SetIndex(QStringLiteral("Two"));
        // Short reads: the walk goes on from row to row by the backward queries.
        rs->SetReadAhead(3);
        std::vector<QString> got;
        for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
            got.push_back(rs->Fields(0).Value().toString() + QLatin1Char('/') +
                          (rs->Fields(1).Value().isNull() ? QStringLiteral("-") : rs->Fields(1).Value().toString()) +
                          QLatin1Char('/') + rs->Bookmark().section(QLatin1Char(':'), 1));
        return got;
    };
    // The order of the index, read forward by a query of its own.
    const auto expected = [](Database& d) {
        std::vector<QString> want;
        auto q = d.OpenRecordset(
            QStringLiteral("SELECT \"A\", \"B\", \"_rid\" FROM \"Articles\" ORDER BY \"A\", \"B\", \"_rid\""),
            dbOpenSnapshot);
        for (; !q->EOF_(); q->MoveNext())
            want.push_back(q->Fields(0).Value().toString() + QLatin1Char('/') +
                           (q->Fields(1).Value().isNull() ? QStringLiteral("-") : q->Fields(1).Value().toString()) +
                           QLatin1Char('/') + q->Fields(2).Value().toString());
        std::reverse(want.begin(), want.end());
        return want;
    };
    DatabasePtr required = build(QStringLiteral("required.dev"), false);
    DatabasePtr nullable = build(QStringLiteral("nullable.dev"), true);
    const std::vector<QString> wantRequired = expected(*required), wantNullable = expected(*nullable);
    ASSERT_EQ(wantNullable.size(), 60u);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(walkBack(*required), wantRequired) << round;
        EXPECT_EQ(walkBack(*nullable), wantNullable) << round;
    }
}

TEST_F(CursorTest, OrderPositionsOfATableFollowTheIndex) {
    auto rs = Indexed();
    for (int i = 0; i < 2600; ++i) {
        ModelRow r{0,
                   {i % 3 ? QVariant(QStringLiteral("k%1").arg(i % 41)) : QVariant(), i % 5, QVariant(),
                    QVariant(), QStringLiteral("x")}};
        rs->AddNew();
        for (int f = 0; f < 5; ++f)
            rs->Fields(f) = r.key[f];
        rs->Update();
        r.rid = RidOfMark(rs->LastModified());
        model.push_back(r);
    }
    Sort();
    EXPECT_EQ(ErrorOf([&] { rs->AbsolutePosition(); }), err::NotAllowedForType);
    for (size_t at : {size_t(0), size_t(1), size_t(1023), size_t(1500), model.size() - 1}) {
        rs->SetOrderPosition(int32_t(at));
        EXPECT_EQ(RidOf(*rs), model[at].rid) << at;
        EXPECT_EQ(rs->OrderPosition(), int32_t(at));
        rs->SetBookmark(QStringLiteral("%1:%2")
                            .arg(rs->Bookmark().section(QLatin1Char(':'), 0, 0))
                            .arg(model[model.size() - 1 - at].rid));
        EXPECT_EQ(rs->OrderPosition(), int32_t(model.size() - 1 - at)) << at;
    }
    rs->SetOrderPosition(10);
    rs->MoveNext();
    EXPECT_EQ(RidOf(*rs), model[11].rid) << "moves go on from the position";
    // A row added in front of every other moves them all one place on.
    rs->AddNew();
    rs->Update();
    model.insert(model.begin(), ModelRow{RidOfMark(rs->LastModified()), {}});
    rs->SetBookmark(
        QStringLiteral("%1:%2").arg(rs->Bookmark().section(QLatin1Char(':'), 0, 0)).arg(model[10].rid));
    EXPECT_EQ(rs->OrderPosition(), 10);
    EXPECT_EQ(ErrorOf([&] { rs->SetOrderPosition(int32_t(model.size())); }), err::InvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->SetOrderPosition(-1); }), err::InvalidArgument);
    rs->Seek(QStringLiteral("="), QStringLiteral("no such"));
    EXPECT_EQ(rs->OrderPosition(), -1);

    auto dyn = d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("\"B\" = ?1"), {2});
    dyn->SetOrderPosition(3);
    EXPECT_EQ(dyn->OrderPosition(), 3);
    EXPECT_EQ(dyn->AbsolutePosition(), 3);
}

// Renumbering lines in two shifts under an open cursor (first out of the way, then into place)
// leaves it on the same row; a stored bookmark outlives closing, reopening and the row's new keys,
// and a deleted row's bookmark never lands on another row.
TEST_F(CursorTest, BookmarksSurviveKeyShiftsAndReopening) {
    auto rs = Indexed();
    rs->Seek(QStringLiteral(">="), QVariantList{QStringLiteral("abc"), 1});
    ASSERT_FALSE(rs->NoMatch());
    const qlonglong rid = RidOf(*rs);
    const QString mark = rs->Bookmark();
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"B\" = \"B\" + 20000 WHERE \"B\" IS NOT NULL"));
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"B\" = \"B\" - 19990 WHERE \"B\" >= 20000"));
    EXPECT_EQ(RidOf(*rs), rid);
    const int shifted = rs->Fields(QStringLiteral("B")).Value().toInt();
    EXPECT_GE(shifted, 10);
    rs->MoveNext();
    if (!rs->EOF_()) {
        rs->MovePrevious();
        EXPECT_EQ(RidOf(*rs), rid) << "the walk goes on from the row's new key";
    }
    d->Close();

    d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    auto again = Indexed();
    again->SetBookmark(mark);
    EXPECT_EQ(RidOf(*again), rid);
    EXPECT_EQ(again->Fields(QStringLiteral("B")).Value().toInt(), shifted);
    auto dyn = d->OpenDynaset(QStringLiteral("Articles"));
    dyn->SetBookmark(mark);
    EXPECT_EQ(RidOf(*dyn), rid) << "table and dynaset bookmarks are interchangeable";
    again->Delete();
    EXPECT_EQ(ErrorOf([&] { dyn->SetBookmark(mark); }), err::RecordDeleted);
    EXPECT_EQ(ErrorOf([&] { again->SetBookmark(mark); }), err::RecordDeleted);
}

// The bookmark of the row as read names that row whatever a write did to it since, and never
// another: the way back by it lands on the row while it is there and refuses it once it is gone;
// without a current row there is none.
TEST_F(CursorTest, ABookmarkAsReadNamesTheRowReadAndTheWayBackChecksIt) {
    const struct {
        const char* meanwhile;
        const char* sql; // run through another statement after the row was read
        bool seekNothing;
        bool deleteThroughTheCursor;
        int32_t asRead; // 0, or the error the bookmark as read raises
        int32_t back;   // 0, or the error the way back raises
    } cases[] = {
        {"nothing", nullptr, false, false, 0, 0},
        {"the row changed", "UPDATE \"Articles\" SET \"Price\" = 7 WHERE \"_rid\" = ?1", false, false, 0, 0},
        {"the row re-keyed", "UPDATE \"Articles\" SET \"B\" = 99 WHERE \"_rid\" = ?1", false, false, 0, 0},
        {"another row deleted",
         "DELETE FROM \"Articles\" WHERE \"_rid\" = (SELECT MAX(\"_rid\") FROM \"Articles\" WHERE \"_rid\" <> ?1)",
         false, false, 0, 0},
        {"the row deleted", "DELETE FROM \"Articles\" WHERE \"_rid\" = ?1", false, false, 0, err::RecordDeleted},
        {"deleted through the cursor", nullptr, false, true, err::RecordDeleted, 0},
        {"a seek that found nothing", nullptr, true, false, err::NoCurrentRecord, 0},
    };
    // Each case on the first row of the order, another one after each case that deletes or
    // re-keys its row.
    for (const auto& c : cases) {
        auto rs = Indexed();
        rs->MoveFirst();
        ASSERT_FALSE(rs->EOF_()) << c.meanwhile;
        const qlonglong rid = RidOf(*rs);
        const QString mark = rs->Bookmark();
        auto other = Indexed();
        other->MoveLast();
        if (c.sql)
            d->Execute(QString::fromLatin1(c.sql), {rid});
        if (c.deleteThroughTheCursor)
            rs->Delete();
        if (c.seekNothing)
            rs->Seek(QStringLiteral("="), QStringLiteral("no such"));
        QString asRead;
        EXPECT_EQ(ErrorOf([&] { asRead = rs->BookmarkAsRead(); }), c.asRead) << c.meanwhile;
        if (c.asRead != 0)
            continue;
        EXPECT_EQ(asRead, mark) << c.meanwhile;
        EXPECT_EQ(ErrorOf([&] { other->SetBookmark(asRead); }), c.back) << c.meanwhile;
        if (c.back == 0) {
            EXPECT_EQ(RidOf(*other), rid) << c.meanwhile;
        }
    }
}

// A walk long enough for its read-ahead to grow to thousands of rows, on a narrow table, while
// another connection deletes and re-keys rows inside the batch being served, the current row
// among them: every move lands on the first row after the current one's place as it was read,
// as a model of the index says.
// Run with the lines dealt to the tasks in turn, so that the index order is not the storage order
// (true), and with each task's lines added together, so that it is (false): a walk reads the
// table differently in the two cases.
class LongWalkTest : public DbTest, public ::testing::WithParamInterface<bool> {
protected:
    using Place = std::tuple<QString, int, qlonglong>; // task, line, row id: the index order
    static constexpr int kTasks = 120;
    static constexpr int kLines = 100;
    DatabasePtr d;
    std::set<Place> model;

    static QString Task(int t) { return QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0')); }

    void SetUp() override {
        d = Create();
        MakeTable(*d, QStringLiteral("Lines"),
                  {TextField(QStringLiteral("Task"), 8), Field(QStringLiteral("Line"), dbLong),
                   Field(QStringLiteral("Price"), dbDouble)},
                  {{QStringLiteral("TaskAndLine"), {QStringLiteral("Task"), QStringLiteral("Line")}, true}});
        auto ws = DBEngine().DefaultWorkspace();
        ws->BeginTrans();
        qlonglong rid = 0;
        for (int i = 0; i < kTasks * kLines; ++i) {
            const int task = GetParam() ? i % kTasks : i / kLines;
            const int line = GetParam() ? i / kTasks : i % kLines;
            d->Execute(QStringLiteral("INSERT INTO \"Lines\" (\"Task\", \"Line\", \"Price\") VALUES (?1, ?2, ?3)"),
                       {Task(task), line, i * 0.5});
            model.insert({Task(task), line, ++rid});
        }
        ws->CommitTrans();
    }
    static qlonglong RidOfMark(const QString& mark) { return mark.section(QLatin1Char(':'), 1).toLongLong(); }
    static qlonglong RidOf(Recordset& rs) { return RidOfMark(rs.Bookmark()); }
    Place PlaceOfRid(qlonglong rid) const {
        for (const Place& p : model)
            if (std::get<2>(p) == rid)
                return p;
        ADD_FAILURE() << "row " << rid << " is not in the model";
        return {};
    }
};

TEST_P(LongWalkTest, RowsChangedByAnotherConnectionInsideALongBatchAreMetWhereTheModelSays) {
    d->Close();
    d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
    auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    auto rekey = [&](qlonglong rid, const QString& task, int line) {
        od->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Task\" = ?1, \"Line\" = ?2 WHERE \"_rid\" = ?3"),
                    {task, line, rid});
        model.erase(PlaceOfRid(rid));
        model.insert({task, line, rid});
    };
    auto remove = [&](qlonglong rid) {
        od->Execute(QStringLiteral("DELETE FROM \"Lines\" WHERE \"_rid\" = ?1"), {rid});
        model.erase(PlaceOfRid(rid));
    };
    // The writes of each walk, by the number of moves made when they happen: `cur` is the current
    // row as read, `near` a row a few places further on in the walk's direction.
    using Writes = std::function<void(const Place& cur, const Place& near)>;
    struct Case {
        const char* what;
        int dir;
        std::map<int, Writes> writes;
    };
    const Case cases[] = {
        {"forward",
         1,
         {{5000,
           [&](const Place& cur, const Place& near) {
               remove(std::get<2>(cur));
               rekey(std::get<2>(near), Task(0), 900); // from the batch's rest to the rows met already
               rekey(std::get<2>(*model.begin()), std::get<0>(cur), std::get<1>(cur) + 1000); // just ahead
           }},
          {9000, [&](const Place& cur, const Place&) { rekey(std::get<2>(cur), Task(9999), 0); }},
          {9001,
           [&](const Place& cur, const Place&) {
               auto writer = od->OpenRecordset(QStringLiteral("Lines"));
               writer->AddNew();
               writer->Fields(QStringLiteral("Task")) = std::get<0>(cur);
               writer->Fields(QStringLiteral("Line")) = std::get<1>(cur) + 2000;
               writer->Update();
               model.insert({std::get<0>(cur), std::get<1>(cur) + 2000, RidOfMark(writer->LastModified())});
           }}}},
        {"backward",
         -1,
         {{6000,
           [&](const Place& cur, const Place& near) {
               remove(std::get<2>(cur));
               rekey(std::get<2>(near), Task(9998), 0); // to the rows met already
           }},
          {6001, [&](const Place& cur, const Place&) { rekey(std::get<2>(cur), Task(0), -5); }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rs = d->OpenRecordset(QStringLiteral("Lines"));
        rs->SetIndex(QStringLiteral("TaskAndLine"));
        c.dir > 0 ? rs->MoveFirst() : rs->MoveLast();
        Place at = c.dir > 0 ? *model.begin() : *model.rbegin();
        int moves = 0;
        double prices = 0;
        for (;;) {
            ASSERT_EQ(RidOf(*rs), std::get<2>(at)) << "after " << moves << " moves";
            prices += rs->Fields(QStringLiteral("Price")).Value().toDouble();
            if (auto w = c.writes.find(moves); w != c.writes.end()) {
                auto it = model.find(at);
                for (int k = 0; k < 3 && it != (c.dir > 0 ? std::prev(model.end()) : model.begin()); ++k)
                    it = c.dir > 0 ? std::next(it) : std::prev(it);
                w->second(at, *it);
            }
            c.dir > 0 ? rs->MoveNext() : rs->MovePrevious();
            ++moves;
            // The next row is the first after the place the current one was read at.
            auto next = c.dir > 0 ? model.upper_bound(at) : model.lower_bound(at);
            if (c.dir > 0 ? next == model.end() : next == model.begin()) {
                EXPECT_TRUE(c.dir > 0 ? rs->EOF_() : rs->BOF());
                break;
            }
            ASSERT_FALSE(c.dir > 0 ? rs->EOF_() : rs->BOF()) << "after " << moves << " moves";
            at = c.dir > 0 ? *next : *std::prev(next);
        }
        EXPECT_GT(moves, kTasks * kLines - 10);
        EXPECT_GT(prices, 0);
        EXPECT_GT(rs->RowsRead(), uint64_t(moves)) << "the writes made the walk read rows again";
    }
    other->Close();
}

// Another program deletes rows while a walk serves a batch read before: nothing of this process
// sees the write, so the walk learns of it only from the file. The current row and the rows after
// it are gone when the walk needs the current row's key, which was not read with the row: the
// walk goes on at the first row still there, as the model says, even when every row of the batch
// after the current one is gone.
TEST_P(LongWalkTest, RowsDeletedByAnotherProgramBeforeTheWalkNeededTheirKeysArePassedOver) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf(QStringLiteral("test.dev")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(detail::RegisterFunctions(other), SQLITE_OK);
    sqlite3_busy_timeout(other, 2000);
    auto removeRaw = [&](qlonglong rid) {
        const QByteArray sql = "DELETE FROM \"Lines\" WHERE \"_rid\" = " + QByteArray::number(rid);
        ASSERT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        model.erase(PlaceOfRid(rid));
    };
    auto rs = d->OpenRecordset(QStringLiteral("Lines"));
    rs->SetIndex(QStringLiteral("TaskAndLine"));
    rs->MoveFirst();
    Place at = *model.begin();
    int moves = 0;
    for (;;) {
        ASSERT_EQ(RidOf(*rs), std::get<2>(at)) << "after " << moves << " moves";
        rs->Fields(QStringLiteral("Price")).Value().toDouble();
        if (moves == 3000 || moves == 7000) {
            // The current row and the next few (at 3,000), or every row up to well past the end
            // of any batch (at 7,000).
            const int gone = moves == 3000 ? 4 : 2500;
            auto it = model.find(at);
            std::vector<qlonglong> rids;
            for (int k = 0; k < gone && it != model.end(); ++k, ++it)
                rids.push_back(std::get<2>(*it));
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            for (qlonglong rid : rids)
                removeRaw(rid);
            ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            // Past the few milliseconds within which the walk trusts its batch without looking.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        rs->MoveNext();
        ++moves;
        auto next = model.upper_bound(at);
        if (next == model.end()) {
            EXPECT_TRUE(rs->EOF_());
            break;
        }
        ASSERT_FALSE(rs->EOF_()) << "after " << moves << " moves";
        at = *next;
    }
    EXPECT_GT(moves, kTasks * kLines - 2600);
    sqlite3_close(other);
}

// A walk inside a transaction lands on a row that the transaction moved; the transaction is rolled
// back before the walk goes on, and the row with it. The walk goes on from the row's place as it
// was read, not from the place the rollback gave back to it.
TEST_P(LongWalkTest, AWalkGoesOnFromWhereItReadARowThatARollbackMovesBack) {
    auto ws = DBEngine().DefaultWorkspace();
    const Place moved = *std::next(model.begin(), 5010); // a row of an early task
    const Place after = *model.lower_bound({Task(61), 0, 0}); // the first row after its new place
    ws->BeginTrans();
    d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Task\" = ?1, \"Line\" = 500 WHERE \"_rid\" = ?2"),
               {Task(60), std::get<2>(moved)});
    auto rs = d->OpenRecordset(QStringLiteral("Lines"));
    rs->SetIndex(QStringLiteral("TaskAndLine"));
    int moves = 0;
    for (rs->MoveFirst(); !rs->EOF_() && RidOf(*rs) != std::get<2>(moved); rs->MoveNext(), ++moves)
        rs->Fields(QStringLiteral("Price")).Value().toDouble();
    ASSERT_FALSE(rs->EOF_());
    EXPECT_GT(moves, 6000) << "met at its new place";
    ws->Rollback();
    rs->MoveNext();
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(RidOf(*rs), std::get<2>(after));
}

// A step back from the row a seek found lands on the row before it in the index, whatever came
// between the two: nothing, a move away and back, the row's key changed through the cursor, a row
// added or removed just below it; on a unique index and on one that holds duplicates; inside a
// transaction and outside one.
TEST_F(DbTest, AStepBackAfterASeekLandsOnTheRowBeforeWhateverCameBetween) {
    enum class Between { Nothing, AwayAndBack, KeyChanged, AddedBelow, RemovedBelow };
    struct Case {
        const char* op;
        const char* index;
        QVariantList probe;
        Between between;
    };
    const QString lines = QStringLiteral("Lines");
    const QString byTask = QStringLiteral("Task");
    const QVariant none;
    const std::vector<Case> cases = {
        {"=", "TaskAndLine", {QStringLiteral("T1"), 5}, Between::Nothing},
        {"<=", "TaskAndLine", {QStringLiteral("T1"), 5}, Between::Nothing},
        {"<=", "TaskAndLine", {QStringLiteral("T2"), 1}, Between::Nothing},  // a Null line below it
        {"=", "TaskAndLine", {QStringLiteral("T3"), 2}, Between::Nothing},   // the task before below it
        {"=", "TaskAndLine", {QStringLiteral("T1"), 0}, Between::Nothing},   // the first row
        {"<=", "TaskAndLine", {QStringLiteral("T3"), 1}, Between::Nothing},  // found below the probe
        {"<=", "TaskAndLine", {QStringLiteral("T1"), 4}, Between::Nothing},  // below it in its own task
        {"<=", "TaskAndLine", {QStringLiteral("T4"), 3}, Between::AwayAndBack},
        {"=", "TaskAndLine", {QStringLiteral("T1"), 5}, Between::AwayAndBack},
        {"=", "TaskAndLine", {QStringLiteral("T1"), 2}, Between::KeyChanged},
        {"<=", "TaskAndLine", {QStringLiteral("T1"), 5}, Between::AddedBelow},
        {"=", "TaskAndLine", {QStringLiteral("T4"), 1}, Between::RemovedBelow},
        {"<=", "Task", {QStringLiteral("T1")}, Between::Nothing}, // the last of its duplicates
        {"=", "Task", {QStringLiteral("T2")}, Between::Nothing},
    };
    const auto ridOf = [](Recordset& rs) { return rs.Bookmark().section(QLatin1Char(':'), 1).toLongLong(); };
    auto ws = DBEngine().DefaultWorkspace();
    int n = 0;
    for (const Case& c : cases)
        for (const bool inTransaction : {false, true}) {
            const QString what = QStringLiteral("%1 %2 on %3, case %4%5")
                                     .arg(QLatin1String(c.op), c.probe.first().toString(), QLatin1String(c.index))
                                     .arg(n)
                                     .arg(inTransaction ? QStringLiteral(" in a transaction") : QString());
            DatabasePtr d = Create(QStringLiteral("step%1.dev").arg(n++));
            MakeTable(*d, lines,
                      {TextField(QStringLiteral("Task"), 8), Field(QStringLiteral("Line"), dbLong),
                       Field(QStringLiteral("Price"), dbDouble)},
                      {{QStringLiteral("TaskAndLine"), {QStringLiteral("Task"), QStringLiteral("Line")}, true},
                       {byTask, {QStringLiteral("Task")}, false}});
            const std::vector<std::pair<const char*, QVariant>> rows = {
                {"T1", 1}, {"T1", 0}, {"T1", 5}, {"T1", 2}, {"T2", none}, {"T2", 1}, {"T2", 2},
                {"T3", 5}, {"T3", 2}, {"T4", none}, {"T4", 0}, {"T4", 1}};
            for (const auto& [task, line] : rows)
                d->Execute(QStringLiteral("INSERT INTO \"Lines\" (\"Task\", \"Line\") VALUES (?1, ?2)"),
                           {QString::fromLatin1(task), line});
            if (inTransaction)
                ws->BeginTrans();
            auto rs = d->OpenRecordset(lines);
            rs->SetIndex(QLatin1String(c.index));
            rs->Seek(QLatin1String(c.op), c.probe);
            ASSERT_FALSE(rs->NoMatch()) << what.toStdString();
            const qlonglong found = ridOf(*rs);
            switch (c.between) {
            case Between::Nothing:
                break;
            case Between::AwayAndBack:
                rs->MoveNext();
                rs->MovePrevious();
                ASSERT_EQ(ridOf(*rs), found) << what.toStdString();
                break;
            case Between::KeyChanged:
                rs->Edit();
                rs->Fields(QStringLiteral("Line")) = 9; // now after the task's line 5
                rs->Update();
                break;
            case Between::AddedBelow:
                d->Execute(QStringLiteral("INSERT INTO \"Lines\" (\"Task\", \"Line\") VALUES ('T1', 3)"));
                break;
            case Between::RemovedBelow:
                d->Execute(QStringLiteral("DELETE FROM \"Lines\" WHERE \"Task\" = 'T4' AND \"Line\" = 0"));
                break;
            }
            // The order as a fresh cursor walks it forward, the rows as they are now.
            std::vector<qlonglong> order;
            auto fresh = d->OpenRecordset(lines);
            fresh->SetIndex(QLatin1String(c.index));
            for (fresh->MoveFirst(); !fresh->EOF_(); fresh->MoveNext())
                order.push_back(ridOf(*fresh));
            const auto at = std::find(order.begin(), order.end(), ridOf(*rs));
            ASSERT_NE(at, order.end()) << what.toStdString();
            rs->MovePrevious();
            if (at == order.begin())
                EXPECT_TRUE(rs->BOF()) << what.toStdString();
            else
                EXPECT_EQ(ridOf(*rs), *std::prev(at)) << what.toStdString();
            if (inTransaction)
                ws->Rollback();
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LongWalkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dealt" : "InOrder"; });

} // namespace
