/*
 * Exercises moving rows and table definitions between two database files, and the write filter
 * that guards a file. SetUp builds an old file with five rows and an empty new one whose Minute
 * table has a different set of fields and a unique index. The tests then copy through CopyRows,
 * through a statement on an attached file, or through CopyTableDef, and compare the target with
 * values worked out from those five rows. Both handles belong to the fixture; a test that closes
 * old itself must also reset it or open it again, since TearDown closes whatever is still set.
 */
#include "DbFixture.h"

#include <QFile>

namespace {

using namespace db;

// An old and a new quotation file: the old one with its lines, the new one in the current layout
// (one field more, one field less).
class TransferTest : public DbTest {
protected:
    DatabasePtr old, fresh;
    void SetUp() override {
        old = Create(QStringLiteral("old.dev"));
        MakeTable(*old, QStringLiteral("Minute"),
                  {TextField(QStringLiteral("TaskIndex"), 16), Field(QStringLiteral("LineNumber"), dbLong),
                   TextField(QStringLiteral("Description"), 250), Field(QStringLiteral("Gone"), dbDouble),
                   Field(QStringLiteral("Kind"), dbInteger)});
        auto rs = old->OpenRecordset(QStringLiteral("Minute"));
        // Gives the rows T0/10, T1/9, T0/8, T1/7 and T0/6, with Kind 0, 1, 2, Null and 4.
        // LineNumber falls as rows are added, so a copy in storage order can be told from one
        // sorted by the index.
        for (int i = 0; i < 5; ++i) {
            rs->AddNew();
            rs->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("T%1").arg(i % 2);
            rs->Fields(QStringLiteral("LineNumber")) = 10 - i;
            rs->Fields(QStringLiteral("Description")) = QStringLiteral("ligne é %1").arg(i);
            rs->Fields(QStringLiteral("Kind")) = i == 3 ? QVariant() : QVariant(i);
            rs->Update();
        }
        fresh = Create(QStringLiteral("new.dev"));
        Field added(QStringLiteral("Added"), dbDouble);
        added.SetDefaultValue(QStringLiteral("7"));
        // Lower case on purpose: the old file spells it Kind, so the copy has to match field names
        // without regard to case.
        Field kind(QStringLiteral("kind"), dbInteger);
        kind.SetDefaultValue(QStringLiteral("5"));
        // Gone is absent here and Added is new, so a copy meets both an unknown source field and a
        // target field that has no source.
        MakeTable(*fresh, QStringLiteral("Minute"),
                  {TextField(QStringLiteral("TaskIndex"), 16), Field(QStringLiteral("LineNumber"), dbLong),
                   TextField(QStringLiteral("Description"), 250), kind, added},
                  {{QStringLiteral("IndexOnTaskAndLine"),
                    {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")},
                    true}});
    }
    void TearDown() override {
        // A test may have reset its handle, so a null pointer is skipped.
        if (old)
            old->Close();
        if (fresh)
            fresh->Close();
    }
    // Reads a table in the order the recordset gives it, each field as text. Null becomes <null>,
    // so that it does not look like a zero-length text.
    static std::vector<QStringList> Rows(Database& d, const QString& table = QStringLiteral("Minute")) {
        std::vector<QStringList> out;
        auto rs = d.OpenRecordset(table);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList r;
            for (int i = 0; i < rs->FieldCount(); ++i)
                r << (rs->Fields(i).IsNull() ? QStringLiteral("<null>") : rs->Fields(i).Value().toString());
            out.push_back(r);
        }
        return out;
    }
};

// Whether the copy runs as one statement through an attachment (both handles idle) or row by row
// (inside a transaction), the rows that arrive are the same.
TEST_F(TransferTest, CopyBetweenFilesMatchesFieldsByNameEitherWay) {
    struct Case {
        const char* name;
        bool inTransaction;
    };
    for (const Case& c : {Case{"idle handles", false}, Case{"inside a transaction", true}}) {
        SCOPED_TRACE(c.name);
        // Empties the target between the two passes; otherwise the second copy would meet the keys
        // FF/9 and FF/7 of the first in the unique index.
        fresh->Execute(QStringLiteral("DELETE FROM \"Minute\""));
        auto ws = DBEngine().DefaultWorkspace();
        if (c.inTransaction)
            ws->BeginTrans();
        CopyOptions o;
        // Lets the copy drop Gone, which the target does not have. Without it the copy fails, as
        // the end of this test shows.
        o.skipUnknown = true;
        o.nullToDefault = true;
        // The parameter is t1 while the rows hold T1: the comparison ignores case and picks the
        // rows with LineNumber 9 and 7.
        o.where = QStringLiteral("\"TaskIndex\" = ?1");
        o.params = {QStringLiteral("t1")};
        // Replaces the value written to the target; the condition above still tests TaskIndex as
        // the source holds it.
        o.overrides[QStringLiteral("TaskIndex")] = QStringLiteral("FF");
        EXPECT_EQ(DBEngine().CopyRows(*old, QStringLiteral("Minute"), *fresh, QStringLiteral("Minute"), o),
                  2);
        if (c.inTransaction)
            ws->CommitTrans();
        const auto rows = Rows(*fresh);
        ASSERT_EQ(rows.size(), 2u);
        // Storage order kept; Null took the default; the field the old file lacked its default.
        EXPECT_EQ(rows[0], (QStringList{"FF", "9", "ligne é 1", "1", "7"}));
        // This source row has a Null Kind: nullToDefault turns it into 5, the default of the
        // target field. Added has no source at all and gets 7.
        EXPECT_EQ(rows[1], (QStringList{"FF", "7", "ligne é 3", "5", "7"}));
    }
    // With default options the source field Gone, unknown to the target, is an error and is not
    // dropped silently.
    EXPECT_EQ(ErrorOf([&] {
                  DBEngine().CopyRows(*old, QStringLiteral("Minute"), *fresh, QStringLiteral("Minute"));
              }),
              err::UnknownInsertField);
}

TEST_F(TransferTest, OneStatementCopyIsAllOrNothingUnderTheTargetRules) {
    // Takes the key T0/8, which the third source row also has. T0/10 and T1/9 come before it and
    // would fit, so a copy that stopped halfway would leave more than one row.
    fresh->Execute(QStringLiteral("INSERT INTO \"Minute\" (\"TaskIndex\", \"LineNumber\") VALUES ('T0', 8)"));
    CopyOptions o;
    o.skipUnknown = true;
    EXPECT_EQ(ErrorOf([&] {
                  DBEngine().CopyRows(*old, QStringLiteral("Minute"), *fresh, QStringLiteral("Minute"), o);
              }),
              err::DuplicateKey);
    EXPECT_EQ(Rows(*fresh).size(), 1u);
    // The attachment is gone: the file can be opened exclusively again.
    old->Close();
    // Drops the last handle of this test on the old file, so if the exclusive open fails,
    // something left by the copy is holding it.
    old.reset();
    EXPECT_NO_THROW(
        DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("old.dev")), true)->Close());
}

TEST_F(TransferTest, AttachedFileServesInsertSelectAndIsHeld) {
    auto ws = DBEngine().DefaultWorkspace();
    const QString oldPath = PathOf(QStringLiteral("old.dev"));
    // Create holds the file exclusively, which shuts out even an attachment from the same process.
    EXPECT_EQ(ErrorOf([&] { fresh->AttachNative(oldPath, QStringLiteral("src")); }), err::FileInUse)
        << "held exclusively by this process";
    old->Close();
    // Opened again without the exclusive flag, so that the handle and the attachment can share the
    // file.
    old = ws->OpenDatabaseNative(oldPath);
    {
        // The attachment lasts as long as this pointer; the enclosing block ends it before the
        // exclusive open further down.
        AttachmentPtr a = fresh->AttachNative(oldPath, QStringLiteral("src"));
        fresh->Execute(
            QStringLiteral("INSERT INTO \"Minute\" (\"TaskIndex\",\"LineNumber\",\"Description\") "
                           "SELECT \"TaskIndex\",\"LineNumber\",\"Description\" FROM src.\"Minute\" "
                           "WHERE \"LineNumber\" >= ?1"),
            {8});
        // The source has line numbers 10, 9, 8, 7 and 6, and the condition >= 8 lets three
        // through.
        EXPECT_EQ(Rows(*fresh).size(), 3u);
        EXPECT_EQ(ErrorOf([&] { fresh->Execute(QStringLiteral("DELETE FROM src.\"Minute\"")); }),
                  err::ReadOnly)
            << "read-only attachment";
        // With this handle gone the attachment alone holds the file, and that is enough to refuse
        // an exclusive open.
        old->Close();
        old.reset();
        EXPECT_EQ(ErrorOf([&] { ws->OpenDatabaseNative(oldPath, true); }), err::FileInUse);
    }
    EXPECT_NO_THROW(ws->OpenDatabaseNative(oldPath, true)->Close());

    QFile text(PathOf(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A file that exists and can be read but holds no database must give a different error from a
    // file that is missing, which is tried next.
    text.write(QByteArray(4096, 'x'));
    text.close();
    EXPECT_EQ(ErrorOf([&] { fresh->AttachNative(text.fileName(), QStringLiteral("src")); }),
              err::NotADatabase);
    EXPECT_EQ(
        ErrorOf([&] { fresh->AttachNative(PathOf(QStringLiteral("none.dev")), QStringLiteral("src")); }),
        err::FileNotFound);
    // The second argument is a schema name that statements use, as in src."Minute", so text that
    // is not a plain name is refused.
    EXPECT_EQ(ErrorOf([&] { fresh->AttachNative(oldPath, QStringLiteral("x; DROP")); }),
              err::InvalidArgument);
    ws->BeginTrans();
    // The same call succeeded above once the file was shared, so the open transaction is what
    // makes it fail here.
    EXPECT_EQ(ErrorOf([&] { fresh->AttachNative(oldPath, QStringLiteral("src")); }), err::InvalidArgument);
    ws->Rollback();
    EXPECT_EQ(ErrorOf([&] { fresh->Execute(QStringLiteral("ATTACH DATABASE ?1 AS x"), {oldPath}); }),
              err::InvalidArgument)
        << "files are attached through the layer only";
}

TEST_F(TransferTest, CopyTableDefCarriesFieldsIndexesAndRows) {
    Field memo(QStringLiteral("Notes"), dbMemo);
    // The third argument turns zero-length text off, a setting the copy has to carry over.
    Field code = TextField(QStringLiteral("Code"), 20, false);
    code.SetDefaultValue(QStringLiteral("\"Non spécifié\""));
    MakeTable(*old, QStringLiteral("Kordanex"), {code, memo, Field(QStringLiteral("Flag"), dbBoolean)},
              {{QStringLiteral("CodeIndex"), {QStringLiteral("Code")}, true}});
    old->Execute(
        QStringLiteral("INSERT INTO \"Kordanex\" (\"Code\", \"Notes\", \"Flag\") VALUES ('b', 'x', -1), "
                       "('A', NULL, 0)"));
    // The empty name keeps the table's own name, and the last argument widens Code from 20 to 60.
    // Table and field are both given in lower case and must still be found.
    DBEngine().CopyTableDef(*old, QStringLiteral("kordanex"), *fresh, true, {},
                            {{QStringLiteral("code"), 60}});
    const TableInfo& t = fresh->TableDefs()[QStringLiteral("Kordanex")]->Info();
    ASSERT_EQ(t.fields.size(), 3u);
    EXPECT_EQ(t.fields[0].size, 60);
    EXPECT_FALSE(t.fields[0].allowZeroLength);
    EXPECT_EQ(t.fields[0].defaultValue, QStringLiteral("\"Non spécifié\""));
    EXPECT_EQ(t.fields[1].type, dbMemo);
    EXPECT_EQ(t.fields[2].type, dbBoolean);
    ASSERT_EQ(t.indexes.size(), 1u);
    EXPECT_TRUE(t.indexes[0].unique);
    auto rs = fresh->OpenRecordset(QStringLiteral("Kordanex"));
    // The index has to be chosen before Seek, which looks the key up in it. The key B finds the
    // row stored as b.
    rs->SetIndex(QStringLiteral("CodeIndex"));
    rs->Seek(QStringLiteral("="), QStringLiteral("B"));
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields(QStringLiteral("Flag")).Value().toInt(), -1);
    // The copied unique index ignores case as well: a collides with the stored A.
    EXPECT_EQ(
        ErrorOf([&] { fresh->Execute(QStringLiteral("INSERT INTO \"Kordanex\" (\"Code\") VALUES ('a')")); }),
        err::DuplicateKey);
    EXPECT_EQ(ErrorOf([&] { DBEngine().CopyTableDef(*old, QStringLiteral("Kordanex"), *fresh, false); }),
              err::TableExists);
    // A failed copy leaves no half table behind.
    DBEngine().CopyTableDef(*old, QStringLiteral("Kordanex"), *fresh, false, QStringLiteral("Short"),
                            {{QStringLiteral("Code"), 12}});
    // The copy before this one took the structure without rows and succeeded at width 12. Its
    // table is removed so that the next failure cannot come from the name being taken.
    fresh->TableDefs().Delete(QStringLiteral("Short"));
    // Eighteen characters: they fit the source width of 20 but not the 12 asked for in the copy.
    old->Execute(QStringLiteral("INSERT INTO \"Kordanex\" (\"Code\") VALUES ('longer than twelve')"));
    EXPECT_EQ(ErrorOf([&] {
                  DBEngine().CopyTableDef(*old, QStringLiteral("Kordanex"), *fresh, true,
                                          QStringLiteral("Short"), {{QStringLiteral("Code"), 12}});
              }),
              err::FieldTooSmall);
    EXPECT_FALSE(fresh->TableExists(QStringLiteral("Short")));
}

// Rights: read-only refuses every write; "prices kept" refuses changing protected fields of
// existing rows through any path, while new rows may carry them.
TEST_F(TransferTest, WriteFilterIsOneGateForEveryWriter) {
    // Table and field are named in lower case here and as Minute and Kind in the file, so the
    // filter must match without regard to case.
    WriteFilter prices;
    prices.table = QStringLiteral("minute");
    prices.protectedFields = {QStringLiteral("kind")};
    old->SetWriteFilter(prices);
    auto rs = old->OpenRecordset(QStringLiteral("Minute"));
    rs->Edit();
    rs->Fields(QStringLiteral("Kind")) = 99;
    // Edit and the assignment pass; the protected field is refused when the row is about to be
    // written.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::ReadOnly);
    // Discards the pending 99, so the next Edit starts from the stored row.
    rs->CancelUpdate();
    rs->Edit();
    rs->Fields(QStringLiteral("Description")) = QStringLiteral("autre");
    EXPECT_NO_THROW(rs->Update());
    rs->AddNew();
    rs->Fields(QStringLiteral("Kind")) = 42;
    EXPECT_NO_THROW(rs->Update());
    EXPECT_EQ(ErrorOf([&] { old->Execute(QStringLiteral("UPDATE \"Minute\" SET \"Kind\" = 1")); }),
              err::ReadOnly);
    EXPECT_NO_THROW(old->Execute(QStringLiteral("UPDATE \"Minute\" SET \"Gone\" = 1")));

    WriteFilter readOnly;
    readOnly.refuseAll = true;
    // The recordset was opened before this filter was set and must obey it all the same.
    old->SetWriteFilter(readOnly);
    // Here Edit and AddNew are themselves refused, before anything is assigned. The copy would
    // also fail on Added, a field the old file lacks, so ReadOnly shows that the filter is
    // consulted before field names are matched.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { rs->Edit(); }, [&] { rs->AddNew(); }, [&] { rs->Delete(); },
             [&] { old->Execute(QStringLiteral("DELETE FROM \"Minute\"")); },
             [&] { DBEngine().CopyRows(*fresh, QStringLiteral("Minute"), *old, QStringLiteral("Minute")); }})
        EXPECT_EQ(ErrorOf(write), err::ReadOnly);
    // Five rows from SetUp and the one added under the first filter; none of the refused writes
    // changed the count.
    EXPECT_EQ(Rows(*old).size(), 6u);
    EXPECT_NO_THROW(old->Execute(QStringLiteral("SELECT count(*) FROM \"Minute\"")));
}

} // namespace
