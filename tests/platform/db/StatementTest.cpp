#include "tests/platform/db/DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/RunCache.h"
#include "platform/db/Statement.h"

namespace {

class StatementTest : public DbTest {
protected:
    db::DatabasePtr Base() {
        db::DatabasePtr d = Create();
        MakeTable(*d, QStringLiteral("Lines"),
                  {db::Field(QStringLiteral("Number"), db::dbLong), TextField(QStringLiteral("Label"), 20),
                   db::Field(QStringLiteral("Price"), db::dbDouble)},
                  {{QStringLiteral("ByNumber"), {QStringLiteral("Number")}, true}});
        return d;
    }
    static QStringList Rows(db::Database& d) {
        QStringList rows;
        d.ReadRows(QStringLiteral("SELECT Number, Label, Price FROM Lines ORDER BY Number"), {},
                   [&](const db::RowView& r) {
                       rows << QStringLiteral("%1|%2|%3").arg(r.Text(0), r.IsNull(1) ? QStringLiteral("null") : r.Text(1),
                                                              r.Text(2));
                   });
        return rows;
    }
};

// One statement runs for many rows inside the workspace's transaction, each slot keeping its value
// until set again; a failed row raises the engine's error and the rollback takes every row back.
TEST_F(StatementTest, RunsForManyRowsInsideTheTransaction) {
    db::DatabasePtr d = Base();
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    {
        db::Statement insert(*d, QStringLiteral("INSERT INTO Lines (Number, Label, Price) VALUES (?1, ?2, ?3)"));
        insert.SetNumber(3, 2.5);
        for (int n = 1; n <= 3; ++n) {
            insert.SetInteger(1, n);
            if (n == 2)
                insert.SetNull(2);
            else
                insert.SetText(2, QStringLiteral("Ligne é%1").arg(n));
            EXPECT_EQ(insert.Run(), 1);
        }
        insert.SetInteger(1, 1);
        EXPECT_EQ(ErrorOf([&] { insert.Run(); }), 3022) << "the unique index refuses a second row 1";
        EXPECT_EQ(ErrorOf([&] { insert.SetText(4, QString()); }), db::err::ItemNotFound);
    }
    ws->CommitTrans();
    EXPECT_EQ(Rows(*d), (QStringList{"1|Ligne é1|2.5", "2|null|2.5", "3|Ligne é3|2.5"}));

    ws->BeginTrans();
    db::Statement remove(*d, QStringLiteral("DELETE FROM Lines WHERE Number >= ?1"));
    remove.SetInteger(1, 2);
    EXPECT_EQ(remove.Run(), 2);
    ws->Rollback();
    EXPECT_EQ(Rows(*d).size(), 3);
    d->Close();
}

// The refusals of Execute hold for the whole statement: a read-only handle, a protected field of
// the rights, a change of the schema.
TEST_F(StatementTest, RefusesWhatExecuteRefuses) {
    Base()->Close();
    db::DatabasePtr readOnly = db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")),
                                                                                      false, true);
    EXPECT_EQ(ErrorOf([&] { db::Statement(*readOnly, QStringLiteral("DELETE FROM Lines")); }), db::err::ReadOnly);
    EXPECT_EQ(ErrorOf([&] { db::Statement(*readOnly, QStringLiteral("SELECT COUNT(*) FROM Lines")).Run(); }), 0);
    readOnly->Close();
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    db::WriteFilter filter;
    filter.protectedFields = {QStringLiteral("price")};
    d->SetWriteFilter(filter);
    EXPECT_EQ(ErrorOf([&] { db::Statement(*d, QStringLiteral("UPDATE Lines SET Price = 1")); }), db::err::ReadOnly);
    EXPECT_EQ(ErrorOf([&] { db::Statement(*d, QStringLiteral("UPDATE Lines SET Label = 'x'")); }), 0);
    EXPECT_EQ(ErrorOf([&] { db::Statement(*d, QStringLiteral("DROP TABLE Lines")); }), db::err::InvalidArgument);
    d->Close();
}

} // namespace

namespace {

// A run's larger cache holds for its scope only, and a closed file neither takes it nor fails.
TEST_F(StatementTest, ARunCacheGivesTheUsualSizeBackAtItsEnd) {
    db::DatabasePtr d = Base();
    const int usual = d->SetCacheSize(16000);
    d->SetCacheSize(usual);
    {
        const db::RunCache cache(d, 300000);
        EXPECT_EQ(d->SetCacheSize(300000), 300000) << "the run's size holds inside the scope";
    }
    EXPECT_EQ(d->SetCacheSize(usual), usual) << "the usual size is back after it";
    d->Close();
    EXPECT_NO_THROW({ const db::RunCache closed(d, 300000); });
}

} // namespace
