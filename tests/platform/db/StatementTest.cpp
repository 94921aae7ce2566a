#include "tests/platform/db/DbFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/RunCache.h"
#include "platform/db/Statement.h"
#include "platform/db/TextReuse.h"

#include <sqlite3.h>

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

// A query prepared once reads its rows as ReadRows shows them, run after run with its slots as
// last set, and stops where the caller says; a write is not a query.
TEST_F(StatementTest, AQueryReadsItsRowsRunAfterRunUntilTheCallerStops) {
    db::DatabasePtr d = Base();
    d->Execute(QStringLiteral("INSERT INTO Lines (Number, Label, Price) VALUES (1, 'un', 1.5), (2, NULL, 2), "
                              "(3, 'trois', 3.25)"));
    db::Statement find(
        *d, QStringLiteral("SELECT Number, Label, Price FROM Lines WHERE Number >= ?1 ORDER BY Number"));
    const auto read = [&](int first, int most) {
        QStringList rows;
        find.SetInteger(1, first);
        const int seen = find.Read([&](const db::RowView& r) {
            rows << QStringLiteral("%1|%2|%3")
                        .arg(r.Value(0).toString(), r.IsNull(1) ? QStringLiteral("null") : r.Text(1),
                             r.Text(2));
            return int(rows.size()) < most;
        });
        EXPECT_EQ(seen, rows.size());
        return rows;
    };
    EXPECT_EQ(read(1, 10), (QStringList{"1|un|1.5", "2|null|2", "3|trois|3.25"}));
    EXPECT_EQ(read(2, 1), QStringList{"2|null|2"});
    EXPECT_EQ(read(4, 10), QStringList{});
    EXPECT_EQ(read(1, 1), QStringList{"1|un|1.5"});
    db::Statement insert(*d, QStringLiteral("INSERT INTO Lines (Number) VALUES (9)"));
    EXPECT_EQ(ErrorOf([&] { insert.Read([](const db::RowView&) { return true; }); }),
              db::err::InvalidArgument);
    d->Close();
}

// A query kept prepared by the connection is the same query each time it is made again: every
// slot Null at first (not the last user's values), two of one text alive at once each read their
// own rows, and only a read is kept.
TEST_F(StatementTest, AQueryKeptByTheConnectionStartsAfreshEachTime) {
    db::DatabasePtr d = Base();
    d->Execute(QStringLiteral("INSERT INTO Lines (Number, Label, Price) VALUES (1, 'un', 1.5), (2, NULL, 2)"));
    const QString sql = QStringLiteral("SELECT Number FROM Lines WHERE Number >= ?1 OR ?2 IS NULL ORDER BY Number");
    const auto numbers = [](db::Statement& q) {
        QStringList seen;
        q.Read([&](const db::RowView& r) {
            seen << r.Text(0);
            return true;
        });
        return seen.join(u',');
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db::Statement first(*d, sql, db::Statement::KeptByTheConnection);
        EXPECT_EQ(numbers(first), QStringLiteral("1,2")) << "?2 starts Null";
        first.SetInteger(1, 2);
        first.SetInteger(2, 0);
        EXPECT_EQ(numbers(first), QStringLiteral("2"));
        db::Statement second(*d, sql, db::Statement::KeptByTheConnection);
        second.SetInteger(1, 1);
        second.SetInteger(2, 0);
        EXPECT_EQ(numbers(second), QStringLiteral("1,2"));
        EXPECT_EQ(numbers(first), QStringLiteral("2"));
    }
    EXPECT_EQ(ErrorOf([&] {
                  db::Statement(*d, QStringLiteral("DELETE FROM Lines"), db::Statement::KeptByTheConnection);
              }),
              db::err::InvalidArgument);
    EXPECT_EQ(Rows(*d).size(), 2);
    d->Close();
}

// The read lock held from one read to the next keeps a writer of the file out until it is given
// back; the reads meanwhile see the file as it was when the hold began.
TEST_F(StatementTest, AHeldReadLockKeepsWritersOutUntilReleased) {
    Base()->Close();
    const QString path = PathOf(QStringLiteral("test.dev"));
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(path, false, true);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    const auto write = [&](int number) {
        const QByteArray sql = "INSERT INTO Lines (Number) VALUES (" + QByteArray::number(number) + ")";
        return sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
    };
    db::Statement count(*d, QStringLiteral("SELECT COUNT(*) FROM Lines"));
    const auto rows = [&] {
        int n = -1;
        count.Read([&](const db::RowView& r) {
            n = int(r.Number(0));
            return false;
        });
        return n;
    };
    {
        db::ReadHold hold(*d);
        hold.Hold();
        EXPECT_TRUE(hold.Held());
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(write(1), SQLITE_BUSY);
        EXPECT_EQ(rows(), 0);
        hold.Release();
        EXPECT_FALSE(hold.Held());
        EXPECT_EQ(write(1), SQLITE_OK);
        EXPECT_EQ(rows(), 1);
        hold.Hold();
        EXPECT_EQ(write(2), SQLITE_BUSY);
    }
    // Given back when it goes.
    EXPECT_EQ(write(2), SQLITE_OK);
    EXPECT_EQ(rows(), 2);
    sqlite3_close(writer);
    d->Close();
}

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

namespace {

// A walk that keeps the last texts of a column gives every row its own text, as RowView::Text
// reads it: texts that alternate, more of them than are kept, coming back after others, an empty
// one, a Null, a number and bytes.
TEST_F(StatementTest, TextsKeptFromRowToRowAreEachRowsOwn) {
    db::DatabasePtr d = Create();
    const char* values = "('Heure'),('Jour'),('Heure'),('Jour'),('a'),('b'),('c'),('d'),('e'),('Heure'),('b'),"
                         "(''),(NULL),('é'),(12.5),(X'4A6F7572'),('Jour'),(NULL),('Jour')";
    db::TextReuse viaText, viaRead;
    QStringList expected, read, taken;
    d->ReadRows(QStringLiteral("SELECT column1 FROM (VALUES %1)").arg(QString::fromLatin1(values)), {},
                [&](const db::RowView& r) {
                    expected << (r.IsNull(0) ? QStringLiteral("<null>") : r.Text(0));
                    read << viaText.Text(r, 0);
                    QString into = QStringLiteral("<left>");
                    taken << (viaRead.Read(r, 0, into) ? into : QStringLiteral("<null>") + into);
                });
    ASSERT_EQ(expected.size(), 19);
    QStringList expectedTexts = expected;
    expectedTexts.replaceInStrings(QStringLiteral("<null>"), QString());
    EXPECT_EQ(read, expectedTexts);
    expected.replaceInStrings(QStringLiteral("<null>"), QStringLiteral("<null><left>"));
    EXPECT_EQ(taken, expected);
}

// A row read from one file is written into another as it is stored, whatever the field: the
// currency stays scaled as it is kept, the Null stays Null; bytes already in UTF-8 are bound as
// they are, and bytes of nothing make an empty text, not a Null.
TEST_F(StatementTest, ARowCopiedAsStoredKeepsEveryValueAndTypeInAnotherFile) {
    const std::vector<db::Field> fields = {db::Field(QStringLiteral("Number"), db::dbLong), TextField(QStringLiteral("Label"), 20),
                                           db::Field(QStringLiteral("Price"), db::dbDouble),
                                           db::Field(QStringLiteral("Amount"), db::dbCurrency),
                                           db::Field(QStringLiteral("Done"), db::dbBoolean)};
    db::DatabasePtr source = Create(QStringLiteral("source.dev"));
    MakeTable(*source, QStringLiteral("Lines"), fields);
    source->Execute(QStringLiteral("INSERT INTO Lines (Number, Label, Price, Amount, Done) VALUES "
                                   "(1, 'Coudé', 2.5, 123456, -1), (2, NULL, NULL, NULL, 0)"));
    db::DatabasePtr target = Create(QStringLiteral("target.dev"));
    MakeTable(*target, QStringLiteral("Lines"), fields);
    db::Statement insert(*target, QStringLiteral("INSERT INTO Lines (Number, Label, Price, Amount, Done) VALUES "
                                                 "(?1, ?2, ?3, ?4, ?5)"));
    source->ReadRows(QStringLiteral("SELECT Number, Label, Price, Amount, Done FROM Lines ORDER BY Number"), {},
                     [&](const db::RowView& r) {
                         for (int c = 0; c < 5; ++c)
                             insert.SetStored(c + 1, r, c);
                         insert.Run();
                     });
    insert.SetInteger(1, 3);
    insert.SetUtf8(2, std::string_view());
    insert.Run();
    insert.SetInteger(1, 4);
    const QByteArray utf8 = QStringLiteral("Tôle").toUtf8();
    insert.SetUtf8(2, std::string_view(utf8.constData(), size_t(utf8.size())));
    insert.Run();
    const auto stored = [](db::Database& d) {
        QStringList rows;
        d.ReadRows(QStringLiteral("SELECT quote(Number), quote(Label), quote(Price), quote(Amount), quote(Done) "
                                  "FROM Lines ORDER BY Number"),
                   {}, [&](const db::RowView& r) {
                       QStringList cells;
                       for (int c = 0; c < 5; ++c)
                           cells << r.Text(c);
                       rows << cells.join(QLatin1Char('|'));
                   });
        return rows;
    };
    QStringList expected = stored(*source);
    expected << QStringLiteral("3|''|NULL|NULL|0") << QStringLiteral("4|'Tôle'|NULL|NULL|0");
    EXPECT_EQ(stored(*target), expected);
    EXPECT_EQ(expected[0], QStringLiteral("1|'Coudé'|2.5|123456|-1"));
    source->Close();
    target->Close();
}

int PragmaOf(db::Database& d, const char* pragma) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.Conn()->Handle(), pragma, -1, &s, nullptr);
    const int value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return value;
}

// The sort helpers come with sorts that spill into temporary files, which they can share, and go
// with them; a scratch file commits without syncs, and a failed transaction is still taken back
// by its journal kept in memory.
TEST_F(StatementTest, SortHelpersSortThroughFilesAndAScratchFileStillRollsBack) {
    db::DatabasePtr d = Base();
    d->SetSortThreads(3);
    EXPECT_EQ(PragmaOf(*d, "PRAGMA threads"), 3);
    EXPECT_EQ(PragmaOf(*d, "PRAGMA temp_store"), 1) << "file";
    d->SetSortThreads(0);
    EXPECT_EQ(PragmaOf(*d, "PRAGMA threads"), 0);
    EXPECT_EQ(PragmaOf(*d, "PRAGMA temp_store"), 2) << "memory, as every handle opens";

    d->SetScratchWrites();
    EXPECT_EQ(PragmaOf(*d, "PRAGMA synchronous"), 0);
    d->Execute(QStringLiteral("INSERT INTO Lines (Number, Label) VALUES (1, 'un')"));
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    db::Statement insert(*d, QStringLiteral("INSERT INTO Lines (Number, Label) VALUES (?1, 'deux')"));
    insert.SetInteger(1, 2);
    insert.Run();
    insert.SetInteger(1, 1);
    EXPECT_EQ(ErrorOf([&] { insert.Run(); }), 3022);
    ws->Rollback();
    EXPECT_EQ(Rows(*d), QStringList{QStringLiteral("1|un|")});
    d->Close();
}

} // namespace
