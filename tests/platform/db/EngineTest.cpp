/*
 * Tests of the database engine against real files: error numbers on opening, file sharing,
 * transactions, index rules, read-only access, compaction, syncing and copying rows. The fixture
 * writes a small database with one empty table and closes it before the test body runs. Tests then
 * open it through workspaces, which own both the database handles and the transactions, so two
 * workspaces stand for two independent users within one process. Failures are checked by the
 * number of the engine error raised, and effects by counting or reading rows afterwards.
 */
#include "DbFixture.h"

#include "platform/db/Connection.h"

#include <QFile>
#include <sqlite3.h>

namespace {

using namespace db;

class EngineTest : public DbTest {
protected:
    QString path;
    void SetUp() override {
        path = PathOf(QStringLiteral("quote.dev"));
        auto d = DBEngine().DefaultWorkspace()->CreateDatabaseNative(path, dbLangGeneral);
        // The table declares two fields, yet the INSERT statements below give three values. The
        // first goes to the row id column that the engine puts in front, and NULL lets SQLite
        // choose the number.
        MakeTable(
            *d, QStringLiteral("OptionsTable"),
            {TextField(QStringLiteral("OptionLabel"), 40), Field(QStringLiteral("OptionValue"), dbDouble)},
            {{QStringLiteral("OptionIndex"), {QStringLiteral("OptionLabel")}, true, true}});
        // The handle must be closed here, because an open one would make the exclusive opening in
        // a later test fail with FileInUse.
        d->Close();
    }
    // Opens a fresh recordset on the given handle, so the result is what that handle sees now,
    // including uncommitted rows of its own workspace.
    int Count(Database& d) { return d.OpenRecordset(QStringLiteral("OptionsTable"))->RecordCount(); }
};

TEST_F(EngineTest, OpeningFailuresCarryTheEngineNumbers) {
    auto ws = DBEngine().DefaultWorkspace();
    QFile legacy(PathOf(QStringLiteral("old.dev")));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise count as empty: 4 bytes, 15 of text and a final zero make 20, followed by 2000
    // zeros.
    legacy.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, '\0'));
    legacy.close();
    QFile text(PathOf(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabaseNative(PathOf(QStringLiteral("none.dev"))); }),
              err::FileNotFound);
    // A missing folder is told apart from a missing file in an existing folder, and a folder given
    // as the file itself counts as a bad path too.
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabaseNative(PathOf(QStringLiteral("no/dir.dev"))); }),
              err::InvalidPath);
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabaseNative(dir.path()); }), err::InvalidPath);
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabaseNative(text.fileName()); }), err::NotADatabase);
    // ErrorOf returns the number alone, so the sub-reason needs a catch of its own. It separates
    // an old engine's file from other content, such as the text file above, that shares the same
    // number. FAIL() ends the test if nothing is thrown.
    try {
        ws->OpenDatabaseNative(legacy.fileName());
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Number(), err::NotADatabase);
        EXPECT_EQ(e.SubReason(), kLegacyEngineFile);
    }
    EXPECT_EQ(ErrorOf([&] { ws->CreateDatabaseNative(path, dbLangGeneral); }), err::DatabaseExists);
    // The file name is free here, so the refusal comes from the language argument and not from an
    // existing file.
    EXPECT_EQ(ErrorOf([&] {
                  ws->CreateDatabaseNative(PathOf(QStringLiteral("x.dev")), QStringLiteral(";LANGID=0x040C"));
              }),
              err::InvalidArgument);
}

TEST_F(EngineTest, ExclusiveAndSharedInsideTheProcess) {
    auto ws = DBEngine().DefaultWorkspace();
    auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
    auto shared1 = ws->OpenDatabaseNative(path);
    auto shared2 = other->OpenDatabaseNative(path);
    // The second argument asks for exclusive use. It is refused while shared handles are open, and
    // line by line below the reverse holds: an exclusive handle keeps out even a shared opening.
    EXPECT_EQ(ErrorOf([&] { other->OpenDatabaseNative(path, true); }), err::FileInUse);
    shared1->Close();
    shared2->Close();
    auto excl = ws->OpenDatabaseNative(path, true);
    EXPECT_EQ(ErrorOf([&] { other->OpenDatabaseNative(path); }), err::FileInUse);
    excl->Close();
    // Zero means that no error was raised: once the exclusive handle is closed, the file can be
    // compacted.
    EXPECT_EQ(ErrorOf([&] { DBEngine().CompactDatabaseNative(path, PathOf(QStringLiteral("c.dev"))); }), 0);
    other->Close();
}

TEST_F(EngineTest, OneTransactionCoversBothHandlesOfAWorkspace) {
    auto mine = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
    auto wpr = mine->OpenDatabaseNative(path);
    auto minute = mine->OpenDatabaseNative(path);
    auto buffer = DBEngine().DefaultWorkspace()->CreateDatabaseNative(PathOf(QStringLiteral("GLBUFFER.TMP")),
                                                                      dbLangGeneral);
    MakeTable(*buffer, QStringLiteral("B"), {Field(QStringLiteral("X"), dbLong)});
    // The transaction belongs to the workspace, so it covers both of its databases handles, while
    // the buffer file, opened in the default workspace, stays outside it and keeps its row after
    // the rollback.
    mine->BeginTrans();
    wpr->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
                 {QStringLiteral("Version"), 603});
    EXPECT_EQ(Count(*minute), 1) << "seen through the other handle before commit";
    buffer->Execute(QStringLiteral("INSERT INTO \"B\" VALUES (NULL, 1)"));
    mine->Rollback();
    EXPECT_EQ(Count(*wpr), 0);
    EXPECT_EQ(buffer->OpenRecordset(QStringLiteral("B"))->RecordCount(), 1) << "other workspace untouched";

    mine->BeginTrans();
    minute->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
                    {QStringLiteral("A"), 1});
    mine->CommitTrans();
    EXPECT_EQ(ErrorOf([&] { mine->CommitTrans(); }), err::NoTransaction);
    EXPECT_EQ(Count(*wpr), 1);
    // Five nested levels are accepted and a sixth is refused without disturbing them. Row B is
    // written at level 5 and dropped by the rollback, row C is written at level 4, and CommitAll
    // ends the four levels left. Rows A and C remain, which gives the count of 2.
    for (int i = 0; i < 5; ++i)
        mine->BeginTrans();
    EXPECT_EQ(ErrorOf([&] { mine->BeginTrans(); }), err::TooManyTransactions);
    wpr->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
                 {QStringLiteral("B"), 2});
    mine->Rollback(); // innermost level only
    EXPECT_EQ(Count(*wpr), 1);
    wpr->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
                 {QStringLiteral("C"), 3});
    mine->CommitAll();
    EXPECT_FALSE(mine->InTransaction());
    EXPECT_EQ(Count(*wpr), 2);
    mine->Close();
    // Closing the workspace also closed the databases opened through it.
    EXPECT_EQ(ErrorOf([&] { wpr->Execute(QStringLiteral("DELETE FROM \"OptionsTable\"")); }),
              err::ObjectClosed);
}

// A transaction taken for writing holds the file from its first statement: another writer is met
// at the start, not at the first write, and a refused start leaves no level behind.
TEST_F(EngineTest, AnImmediateTransactionHoldsTheFileFromItsFirstStatement) {
    auto first = DBEngine().CreateWorkspace(QStringLiteral("first"));
    auto second = DBEngine().CreateWorkspace(QStringLiteral("second"));
    auto a = first->OpenDatabaseNative(path);
    auto b = second->OpenDatabaseNative(path);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"OptionsTable\"");
    first->BeginImmediateTrans();
    EXPECT_EQ(a->OpenRecordset(count, dbOpenSnapshot)->Fields(0).asInt(), 0);
    // Starting raises no error although the file is held. The lock is requested by the first
    // statement, so even the plain count below is refused.
    second->BeginImmediateTrans();
    const int refused = ErrorOf([&] { b->OpenRecordset(count, dbOpenSnapshot); });
    EXPECT_TRUE(refused == err::Locked || refused == err::LockedByUser) << refused;
    second->Rollback();
    first->CommitTrans();
    second->BeginImmediateTrans();
    b->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
               {QStringLiteral("X"), 1});
    second->CommitTrans();
    EXPECT_EQ(Count(*a), 1);
    // A plain transaction after it begins as before, deferred.
    first->BeginTrans();
    second->BeginTrans();
    // Both transactions just read, so neither needs the write lock and they can be open side by
    // side.
    EXPECT_EQ(Count(*a), 1);
    EXPECT_EQ(Count(*b), 1);
    first->Rollback();
    second->Rollback();
    first->Close();
    second->Close();
}

TEST_F(EngineTest, UniqueAndPrimaryIndexRules) {
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(path);
    auto rs = d->OpenRecordset(QStringLiteral("OptionsTable"));
    rs->AddNew();
    rs->Fields(QStringLiteral("OptionLabel")) = QStringLiteral("Envir_Word");
    rs->Update();
    rs->AddNew();
    // Differs from the stored label in the case of one letter. The index compares without regard
    // to case, so this is a duplicate, and the upper-case Seek below finds the row for the same
    // reason.
    rs->Fields(QStringLiteral("OptionLabel")) = QStringLiteral("Envir_word");
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::DuplicateKey);
    rs->CancelUpdate();
    rs->AddNew();
    // The label was never set and is Null, which the primary index does not accept.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::NullInIndex);
    rs->CancelUpdate();
    rs->SetIndex(QStringLiteral("OptionIndex"));
    rs->Seek(QStringLiteral("="), QStringLiteral("ENVIR_WORD"));
    EXPECT_FALSE(rs->NoMatch());
}

TEST_F(EngineTest, ReadOnlyOpeningRefusesWrites) {
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(path, false, true);
    EXPECT_FALSE(d->Updatable());
    EXPECT_EQ(ErrorOf([&] { d->Execute(QStringLiteral("DELETE FROM \"OptionsTable\"")); }), err::ReadOnly);
    auto rs = d->OpenRecordset(QStringLiteral("OptionsTable"));
    // The refusal comes at AddNew already, before any value is set or Update is called.
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }), err::ReadOnly);
    d->Close();
    QFile::setPermissions(path, QFile::ReadOwner);
    // Root is not bound by file permissions and could still open the file for writing, so the
    // check is skipped for it.
    if (::geteuid() != 0) {
        EXPECT_EQ(ErrorOf([&] { DBEngine().DefaultWorkspace()->OpenDatabaseNative(path); }),
                  err::CannotOpenForWriting);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(EngineTest, CompactionKeepsRowsOrderBookmarksAndSetsTheVersion) {
    QString mark;
    // Without an index set, the recordset walks the rows in storage order. Pairing the bookmark
    // with the value lets one comparison cover both order and bookmarks.
    auto storageOrder = [](Database& d) {
        std::vector<std::pair<QString, int>> rows;
        auto rs = d.OpenRecordset(QStringLiteral("OptionsTable"));
        for (; !rs->EOF_(); rs->MoveNext())
            rows.emplace_back(rs->Bookmark(), rs->Fields(QStringLiteral("OptionValue")).Value().toInt());
        return rows;
    };
    std::vector<std::pair<QString, int>> before;
    {
        auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(path);
        for (int i = 0; i < 20; ++i)
            d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
                       {QStringLiteral("L%1").arg(i), i});
        d->Execute(QStringLiteral("DELETE FROM \"OptionsTable\" WHERE \"OptionValue\" < 5"));
        // Values 5 to 19 are left, 15 rows. Changing the labels of 6, 9, 12, 15 and 18 makes label
        // order differ from storage order: "AL12" would sort first, while storage still starts
        // with 5.
        d->Execute(
            QStringLiteral("UPDATE \"OptionsTable\" SET \"OptionLabel\" = 'A' || \"OptionLabel\" WHERE "
                           "\"OptionValue\" % 3 = 0"));
        before = storageOrder(*d);
        auto rs = d->OpenRecordset(QStringLiteral("OptionsTable"));
        // Three rows on from value 5 is value 8, which the same bookmark must find in the
        // compacted file.
        rs->Move(3);
        mark = rs->Bookmark();
        d->Close();
    }
    const QString target = PathOf(QStringLiteral("Last compacted.dev"));
    DBEngine().CompactDatabaseNative(path, target, dbLangGeneral, dbVersion20);
    EXPECT_EQ(ErrorOf([&] { DBEngine().CompactDatabaseNative(path, target); }), err::DatabaseExists);
    auto c = DBEngine().DefaultWorkspace()->OpenDatabaseNative(target);
    EXPECT_EQ(c->Version(), QStringLiteral("2.0"));
    auto rs = c->OpenRecordset(QStringLiteral("OptionsTable"));
    EXPECT_EQ(rs->RecordCount(), 15);
    EXPECT_EQ(rs->Fields(QStringLiteral("OptionValue")).Value().toInt(), 5) << "storage order kept";
    EXPECT_EQ(storageOrder(*c), before);
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->Fields(QStringLiteral("OptionValue")).Value().toInt(), 8);
}

// A new file's first batch is written without the journal's syncs and synced once at its end;
// every later commit syncs in full.
TEST_F(EngineTest, NewFileSyncsInFullAfterItsFirstCommit) {
    // Asks SQLite for the connection's current sync mode: 0 is OFF, 2 is FULL. If the statement
    // cannot be prepared or gives no row, the result is -1, which matches neither expectation.
    auto synchronous = [](Database& d) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(d.Conn()->Handle(), "PRAGMA synchronous", -1, &s, nullptr);
        const int mode = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return mode;
    };
    auto d =
        DBEngine().DefaultWorkspace()->CreateDatabaseNative(PathOf(QStringLiteral("new.dev")), dbLangGeneral);
    MakeTable(*d, QStringLiteral("T"), {Field(QStringLiteral("X"), dbLong)});
    EXPECT_EQ(synchronous(*d), 0);
    // Ends the new file's first batch, after which the mode goes from OFF to FULL. A file that
    // already exists is in FULL mode when opened, as the last check shows.
    DBEngine().FlushAll();
    EXPECT_EQ(synchronous(*d), 2);
    d->Execute(QStringLiteral("INSERT INTO \"T\" VALUES (NULL, 1)"));
    d->Close();
    auto again = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("new.dev")));
    EXPECT_EQ(again->OpenRecordset(QStringLiteral("T"))->RecordCount(), 1);
    EXPECT_EQ(synchronous(*again), 2);
}

TEST_F(EngineTest, CopyRowsMatchesFieldsByName) {
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(path);
    d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, ?1, ?2)"),
               {QStringLiteral("A"), 1.5});
    Field extra = TextField(QStringLiteral("Extra"), 10);
    extra.SetDefaultValue(QStringLiteral("'def'"));
    // The two shared fields stand in the opposite order to the source, so copying by position
    // would mix up "A" and 1.5. The extra field has no source and takes its default, a quoted SQL
    // literal that yields def.
    MakeTable(*d, QStringLiteral("Second"),
              {Field(QStringLiteral("OptionValue"), dbDouble), TextField(QStringLiteral("OptionLabel"), 40),
               extra});
    EXPECT_EQ(DBEngine().CopyRows(*d, QStringLiteral("OptionsTable"), *d, QStringLiteral("Second")), 1);
    auto rs = d->OpenRecordset(QStringLiteral("Second"));
    EXPECT_EQ(rs->Fields(QStringLiteral("OptionLabel")).Value().toString(), QStringLiteral("A"));
    EXPECT_EQ(rs->Fields(QStringLiteral("OptionValue")).Value().toDouble(), 1.5);
    EXPECT_EQ(rs->Fields(QStringLiteral("Extra")).Value().toString(), QStringLiteral("def"));
    // Copying back fails because Extra has no counterpart in the target. The label "A" is already
    // there as well, but the unknown field is the error reported.
    EXPECT_EQ(ErrorOf([&] {
                  DBEngine().CopyRows(*d, QStringLiteral("Second"), *d, QStringLiteral("OptionsTable"));
              }),
              err::UnknownInsertField);
}

} // namespace
