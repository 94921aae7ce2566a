// The figures a table keeps for all its recordsets (its row count and the ladder of each index),
// kept until rows are added or deleted; the fixed read-ahead of a grid's page; bookmarks of a
// large key set.
#include "DbFixture.h"

#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"

namespace {

using namespace db;

class FiguresTest : public DbTest {
protected:
    DatabasePtr d;
    static constexpr int kRows = 3000;

    void SetUp() override {
        d = Create();
        MakeTable(*d, QStringLiteral("Articles"),
                  {TextField(QStringLiteral("Name"), 20), TextField(QStringLiteral("Kind"), 20),
                   db::Field(QStringLiteral("Notes"), dbMemo)},
                  {{QStringLiteral("ByName"), {QStringLiteral("Name"), QStringLiteral("Kind")}},
                   {QStringLiteral("ByKind"), {QStringLiteral("Kind"), QStringLiteral("Name")}}});
        d->Execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?1) "
                                  "INSERT INTO Articles (Name, Kind, Notes) SELECT 'n' || substr('0000' || x, "
                                  "-4), CASE WHEN x % 9 = 0 THEN NULL ELSE 'k' || (x % 7) END, 'long text' FROM n"),
                   {kRows - 1});
        Reopen();
    }
    // A connection of its own, which keeps no figures yet.
    void Reopen() {
        d->Close();
        d = db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    }
    detail::Connection& Conn() const { return *d->Conn(); }
    RecordsetPtr Table(const QString& index) const {
        auto rs = d->OpenRecordset(QStringLiteral("Articles"), dbOpenTable);
        rs->SetIndex(index);
        return rs;
    }
    struct Counts {
        uint64_t counts, ladders;
        bool operator==(const Counts&) const = default;
    };
    Counts Taken() const { return {Conn().countsTaken, Conn().laddersBuilt}; }
    // What a grid asks at each move: the count and the percent position of a row.
    static void Ask(Recordset& rs) {
        rs.RecordCount();
        rs.MoveFirst();
        rs.Move(1500);
        rs.PercentPosition();
    }
};

TEST_F(FiguresTest, CountAndLaddersServeEveryRecordsetUntilRowsAreAddedOrDeleted) {
    const Counts start = Taken();
    Ask(*Table(QStringLiteral("ByName")));
    const Counts once = Taken();
    EXPECT_EQ(once, (Counts{start.counts + 1, start.ladders + 1}));

    // Other recordsets of the table, and changes of a row's values, use what was computed, a key
    // changed in place too.
    auto other = Table(QStringLiteral("ByName"));
    Ask(*other);
    d->Execute(QStringLiteral("UPDATE Articles SET Notes = 'other' WHERE Name = 'n0007'"));
    d->Execute(QStringLiteral("UPDATE Articles SET Kind = 'k9' WHERE Name = 'n0007'"));
    Ask(*Table(QStringLiteral("ByName")));
    EXPECT_EQ(Taken(), once);
    // A row moved to the end of 3,000 rows, a rung every 3: the last gap grows past a rung and a
    // quarter, and the ladder is built again.
    other->Edit();
    other->Fields(QStringLiteral("Name")).SetValue(QStringLiteral("zz renamed"));
    other->Update();
    EXPECT_NEAR(other->PercentPosition(), 100.0, 0.1) << "the renamed row sorts last";
    EXPECT_EQ(other->OrderPosition(), kRows - 1);
    EXPECT_EQ(Taken(), (Counts{once.counts, once.ladders + 1}));

    // Each index has its ladder, built once.
    Ask(*Table(QStringLiteral("ByKind")));
    Ask(*Table(QStringLiteral("ByKind")));
    EXPECT_EQ(Taken(), (Counts{once.counts, once.ladders + 2}));

    // The count and the ladders follow this connection's own rows, added or deleted by a recordset
    // or by a statement; the count is taken again after a rollback or another connection's commit,
    // the ladder then too, and after a row added into a gap of a rung (3 rows). The figures are
    // right.
    struct Step {
        const char* what;
        std::function<void()> change;
        int32_t rows;
        bool counted; // the count is taken again
        bool laddered; // the ladder is built again
    };
    auto ws = db::DBEngine().DefaultWorkspace();
    const Step steps[] = {
        {"added",
         [&] {
             auto rs = Table(QStringLiteral("ByName"));
             rs->AddNew();
             rs->Fields(QStringLiteral("Name")).SetValue(QStringLiteral("n9999"));
             rs->Update();
         },
         kRows + 1, false, true},
        {"deleted", [&] { d->Execute(QStringLiteral("DELETE FROM Articles WHERE Name = 'n0001'")); }, kRows, false,
         false},
        {"rolled back",
         [&] {
             ws->BeginTrans();
             d->Execute(QStringLiteral("INSERT INTO Articles (Name) VALUES ('tmp')"));
             EXPECT_EQ(Table(QStringLiteral("ByName"))->RecordCount(), kRows + 1);
             ws->Rollback();
         },
         kRows, true, true},
        {"added elsewhere",
         [&] {
             auto elsewhere = db::DBEngine().CreateWorkspace(QStringLiteral("other"));
             auto e = elsewhere->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
             e->Execute(QStringLiteral("INSERT INTO Articles (Name) VALUES ('other')"));
             e->Close();
         },
         kRows + 1, true, true},
    };
    for (const Step& step : steps) {
        const Counts before = Taken();
        step.change();
        auto rs = Table(QStringLiteral("ByName"));
        EXPECT_EQ(rs->RecordCount(), step.rows) << step.what;
        rs->MoveLast();
        EXPECT_NEAR(rs->PercentPosition(), 100.0 * (step.rows - 1) / step.rows, 100.0 / 1024) << step.what;
        EXPECT_EQ(rs->OrderPosition(), step.rows - 1) << step.what;
        EXPECT_EQ(Taken().counts > before.counts, step.counted) << step.what;
        EXPECT_EQ(Taken().ladders > before.ladders, step.laddered) << step.what;
    }
}

TEST_F(FiguresTest, RowsWrittenThroughTheConnectionKeepTheCountAndThePositionsRight) {
    Ask(*Table(QStringLiteral("ByName")));
    const auto truth = [&] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(Conn().Handle(), "SELECT count(*) FROM Articles", -1, &s, nullptr);
        const int32_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    };
    struct Case {
        const char* what;
        const char* sql;
        bool counted; // the count is taken again
    };
    const Case cases[] = {
        {"rows added by one statement",
         "INSERT INTO Articles (Name, Kind) SELECT 'm' || Name, Kind FROM Articles WHERE Name < 'n0100'", false},
        {"rows deleted by one statement", "DELETE FROM Articles WHERE Name >= 'n2900'", false},
        {"a row replaced on its row id", "INSERT OR REPLACE INTO Articles (\"_rid\", Name) VALUES (5, 'replaced')",
         false},
        {"a statement refused after its first row",
         "INSERT INTO Articles (\"_rid\", Name) VALUES (1000000, 'first'), (6, 'taken')", true},
        {"a row added after that", "INSERT INTO Articles (Name) VALUES ('n5000')", false},
    };
    for (const Case& c : cases) {
        const uint64_t before = Conn().countsTaken;
        try {
            d->Execute(QString::fromLatin1(c.sql));
        } catch (const basic::Error&) {
        }
        const int32_t n = truth();
        auto rs = Table(QStringLiteral("ByName"));
        EXPECT_EQ(rs->RecordCount(), n) << c.what;
        EXPECT_EQ(Conn().countsTaken > before, c.counted) << c.what;
        rs->MoveLast();
        EXPECT_NEAR(rs->PercentPosition(), 100.0 * (n - 1) / n, 100.0 / 1024) << c.what;
        rs->MoveFirst();
        rs->Move(n / 2);
        EXPECT_NEAR(rs->PercentPosition(), 100.0 * (n / 2) / n, 100.0 / 1024) << c.what;
    }
}

TEST_F(FiguresTest, RowsWrittenThroughTheConnectionKeepTheLadderAndEveryPlaceExact) {
    // 40,000 rows, a rung every 40.
    constexpr int kBig = 40000;
    d->Execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?1) "
                              "INSERT INTO Articles (Name, Kind) SELECT 'b' || substr('00000' || x, -5), 'k' FROM n"),
               {kBig - kRows - 1});
    Reopen();
    auto grid = Table(QStringLiteral("ByName"));
    grid->MoveFirst();
    grid->Move(kBig / 2);
    grid->PercentPosition();
    struct Case {
        const char* what;
        const char* sql;
        bool rebuilt;
    };
    // The 'b' rows come first, in the order of their numbers: 'b00040' and 'b00120' are rows of rungs.
    const Case cases[] = {
        {"five rows deleted", "DELETE FROM Articles WHERE Name >= 'b10000' AND Name < 'b10005'", false},
        {"five rows added, one at the top", "INSERT INTO Articles (Name) VALUES ('c1'), ('c2'), ('c3'), ('c4'), ('a1')",
         false},
        {"the row of a rung deleted", "DELETE FROM Articles WHERE Name = 'b00040'", false},
        {"keys changed: rows moved",
         "UPDATE Articles SET Name = 'b25000' || Name WHERE Name >= 'b20000' AND Name < 'b20008'", false},
        {"a rung's key changed", "UPDATE Articles SET Name = 'y' || Name WHERE Name = 'b00120'", false},
        {"100 rows deleted", "DELETE FROM Articles WHERE Name >= 'b30000' AND Name < 'b30100'", false},
        {"the same rows added again",
         "WITH RECURSIVE n(x) AS (SELECT 30000 UNION ALL SELECT x + 1 FROM n WHERE x < 30099) "
         "INSERT INTO Articles (Name, Kind) SELECT 'b' || x, 'k' FROM n",
         false},
        {"rows added into one gap past a rung and a quarter",
         "INSERT INTO Articles (Name) SELECT 'b25001' || Name FROM Articles WHERE Name >= 'b10100' AND Name < 'b10111'",
         true},
    };
    for (const Case& c : cases) {
        const uint64_t before = Conn().laddersBuilt;
        d->Execute(QString::fromLatin1(c.sql));
        auto rs = Table(QStringLiteral("ByName"));
        const int32_t n = rs->RecordCount();
        rs->MoveFirst();
        rs->MoveLast();
        (void)rs->PercentPosition();
        EXPECT_EQ(Conn().laddersBuilt > before, c.rebuilt) << c.what;
        // Every place, walked to from the first row: its percent position within a rung, its
        // exact place both ways, and the percent position going back to it.
        auto walked = Table(QStringLiteral("ByName"));
        walked->MoveFirst();
        int32_t at = 0;
        for (const int32_t to : {0, 1, 39, 40, 41, 79, 80, 119, 120, kBig / 4, kBig / 2, kBig / 2 + 7, n - 2, n - 1}) {
            walked->Move(to - at);
            at = to;
            const QString bookmark = walked->Bookmark();
            rs->SetBookmark(bookmark);
            // Within the largest gap the ladder keeps: a rung and a quarter.
            EXPECT_NEAR(rs->PercentPosition(), 100.0 * at / n, 100.0 * 51 / n) << c.what << " " << at;
            EXPECT_EQ(rs->OrderPosition(), at) << c.what << " " << at;
            rs->MoveFirst();
            rs->SetOrderPosition(at);
            EXPECT_EQ(rs->Bookmark(), bookmark) << c.what << " " << at;
            rs->SetPercentPosition(100.0 * at / n);
            EXPECT_LE(std::abs(rs->OrderPosition() - at), 51) << c.what << " " << at;
        }
        EXPECT_EQ(Conn().laddersBuilt > before, c.rebuilt) << c.what;
    }
}

TEST_F(FiguresTest, RowsNearTheTopNeedNoLadderAndGetTheLaddersAnswer) {
    // 3000 rows, 3 a rung: a walk back of up to 3000 / 16 = 187 rows replaces the scan of the
    // index. Rows with Null keys come first in the order of ByKind.
    struct Case {
        const char* index;
        int32_t moves;
        bool ladder;
    };
    for (const Case& c : {Case{"ByName", 0, false}, Case{"ByName", 100, false}, Case{"ByName", 187, false},
                          Case{"ByName", 188, true}, Case{"ByKind", 0, false}, Case{"ByKind", 187, false},
                          Case{"ByKind", 1500, true}}) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.moves);
        Reopen();
        auto rs = Table(QString::fromLatin1(c.index));
        rs->MoveFirst();
        rs->Move(c.moves);
        const uint64_t before = Conn().laddersBuilt;
        EXPECT_DOUBLE_EQ(rs->PercentPosition(), 100.0 * (c.moves / 3 * 3) / kRows);
        EXPECT_EQ(Conn().laddersBuilt - before, c.ladder ? 1u : 0u);
    }
}

TEST_F(FiguresTest, AFixedReadAheadReadsAPageInOneBatchWithoutTheLongFields) {
    for (const bool dynaset : {false, true}) {
        RecordsetPtr rs = dynaset ? d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("Kind IS NOT NULL"),
                                                   {}, QStringLiteral("Name, Kind"))
                                  : Table(QStringLiteral("ByName"));
        rs->SetReadAhead(50);
        const uint64_t before = rs->RowsRead();
        if (dynaset)
            rs->SetAbsolutePosition(700);
        else
            rs->Seek(QStringLiteral(">="), QStringLiteral("n0700"));
        QStringList names;
        for (int i = 0; i < 50; ++i) {
            if (i > 0)
                rs->MoveNext();
            names << rs->Fields(QStringLiteral("Name")).Value().toString();
        }
        EXPECT_EQ(rs->RowsRead() - before, 50u) << "one page in one read: " << dynaset;
        EXPECT_EQ(names.size(), 50);
        EXPECT_EQ(names.front().left(3), QStringLiteral("n07")) << dynaset;
        // A long field is read only when asked for.
        EXPECT_EQ(rs->Fields(QStringLiteral("Notes")).Value().toString(), QStringLiteral("long text"));

        rs->SetReadAhead(1);
        const uint64_t single = rs->RowsRead();
        rs->MoveFirst();
        rs->MoveLast();
        EXPECT_EQ(rs->RowsRead() - single, 2u) << dynaset;
        EXPECT_EQ(rs->Fields(QStringLiteral("Name")).Value().toString(), QStringLiteral("n2999")) << dynaset;
    }
}

TEST_F(FiguresTest, BookmarksOfALargeKeySetLandOnTheirPlace) {
    auto dyn = d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("jetlike(?1, Kind)"),
                              {QStringLiteral("k[1-3]")}, QStringLiteral("Kind, Name"));
    const int32_t n = dyn->RecordCount();
    ASSERT_GT(n, 1000);
    for (int32_t at : {0, 1, n / 2, n - 1}) {
        dyn->SetAbsolutePosition(at);
        const QString mark = dyn->Bookmark();
        dyn->MoveFirst();
        dyn->SetBookmark(mark);
        EXPECT_EQ(dyn->AbsolutePosition(), at);
    }
    dyn->AddNew();
    dyn->Fields(QStringLiteral("Name")).SetValue(QStringLiteral("new"));
    dyn->Fields(QStringLiteral("Kind")).SetValue(QStringLiteral("k2"));
    dyn->Update();
    const QString added = dyn->LastModified();
    dyn->MoveFirst();
    dyn->SetBookmark(added);
    EXPECT_EQ(dyn->AbsolutePosition(), n) << "an added row joins the end of the key set";
    auto table = Table(QStringLiteral("ByName"));
    table->Seek(QStringLiteral("="), QStringLiteral("n0000"));
    EXPECT_EQ(ErrorOf([&] { dyn->SetBookmark(table->Bookmark()); }), err::InvalidBookmark)
        << "a row outside the key set";
}

TEST(JetLikePatternTest, AnUnclosedBracketIsRefused) {
    const struct {
        const char* pattern;
        bool valid;
    } cases[] = {{"*relais ###V*", true}, {"[a-c]*", true}, {"[!a-c]?", true}, {"a[b]c[d]", true},
                 {"*[abc*", false},       {"[a]b[", false}, {"", true},         {"]x", true}};
    for (const auto& c : cases)
        EXPECT_EQ(JetLikePatternValid(QString::fromUtf8(c.pattern)), c.valid) << c.pattern;
}

} // namespace
