/*
 * Checks that the schema a program defines through the db layer is the schema it later gets back
 * from the file: tables, fields, defaults and indexes. The tests work on real database files,
 * often closed and opened again or changed through a second workspace, so that what a session
 * remembers can be set against what the file holds. MakeTable builds the tables, TableDefs reads
 * them back, and recordsets or statements show what the schema means for stored values. ErrorOf
 * turns a refused operation into its error code for comparison.
 */
#include "DbFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

namespace {

using namespace db;

class SchemaTest : public DbTest {};

// The first handle lives and is closed in its own scope, so the checks below it can rely only on
// what a new opening finds in the file.
TEST_F(SchemaTest, SchemaReadsBackExactlyAfterReopening) {
    {
        auto d = Create();
        Field label = TextField(QStringLiteral("OptionLabel"), 40);
        Field memo(QStringLiteral("DataTextString"), dbMemo);
        memo.SetAllowZeroLength(true);
        Field flag(QStringLiteral("WPRIsAMinute"), dbBoolean);
        Field pos(QStringLiteral("WPRPosOnScreen"), dbInteger);
        pos.SetDefaultValue(QStringLiteral("0"));
        Field coeff(QStringLiteral("WPRCoeff"), dbSingle);
        coeff.SetDefaultValue(QStringLiteral("1"));
        Field kind = TextField(QStringLiteral("Kind"), 20);
        // A default value is kept as the text of an expression, so a string default carries its
        // own quotes. The definition must return them unchanged, while a new record must hold the
        // evaluated text without them; both are checked below.
        kind.SetDefaultValue(QStringLiteral("\"Non spécifié\""));
        Field blob(QStringLiteral("DataString"), dbLongBinary);
        MakeTable(*d, QStringLiteral("WordProc"),
                  {label, memo, flag, pos, coeff, kind, blob, Field(QStringLiteral("Price"), dbDouble),
                   Field(QStringLiteral("When"), dbDate), Field(QStringLiteral("Line"), dbLong),
                   Field(QStringLiteral("Path"), dbByte)},
                  {{QStringLiteral("MasterIndex"),
                    {QStringLiteral("OptionLabel"), QStringLiteral("WPRPosOnScreen")},
                    true,
                    true},
                   {QStringLiteral("ScreenIndex"), {QStringLiteral("WPRPosOnScreen")}, false, false}});
        d->Close();
    }
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    EXPECT_EQ(d->Version(), QStringLiteral("3.0"));
    // The lower-case lookup must find the table, and Name() must still give the spelling used at
    // creation. The later lookups of "kind" and "masterindex" ask the same of fields and indexes.
    auto t = d->TableDefs()[QStringLiteral("wordproc")];
    EXPECT_EQ(t->Name(), QStringLiteral("WordProc"));
    ASSERT_EQ(t->Fields().Count(), 11);
    // Sizes after reading back: a text keeps its declared length, a memo or long binary reports 0,
    // and the other kinds report a fixed width, such as 2 for dbInteger and 8 for dbDate.
    struct Expect {
        const char* name;
        int type;
        int size;
    } expected[] = {{"OptionLabel", dbText, 40},
                    {"DataTextString", dbMemo, 0},
                    {"WPRIsAMinute", dbBoolean, 1},
                    {"WPRPosOnScreen", dbInteger, 2},
                    {"WPRCoeff", dbSingle, 4},
                    {"Kind", dbText, 20},
                    {"DataString", dbLongBinary, 0},
                    {"Price", dbDouble, 8},
                    {"When", dbDate, 8},
                    {"Line", dbLong, 4},
                    {"Path", dbByte, 1}};
    // Fields must come back in the order they were given to MakeTable, with ordinals counted from
    // 0.
    for (int i = 0; i < 11; ++i) {
        Field f = t->Fields()[i];
        EXPECT_EQ(f.Name(), QLatin1String(expected[i].name));
        EXPECT_EQ(f.Type(), expected[i].type) << expected[i].name;
        EXPECT_EQ(f.Size(), expected[i].size) << expected[i].name;
        EXPECT_EQ(f.OrdinalPosition(), i);
    }
    EXPECT_EQ(t->Fields()[QStringLiteral("kind")].DefaultValue(), QStringLiteral("\"Non spécifié\""));
    EXPECT_TRUE(t->Fields()[QStringLiteral("OptionLabel")].AllowZeroLength());
    ASSERT_EQ(t->Indexes().Count(), 2);
    Index master = t->Indexes()[QStringLiteral("masterindex")];
    EXPECT_TRUE(master.Primary());
    EXPECT_TRUE(master.Unique());
    EXPECT_EQ(master.FieldNames(),
              (QStringList{QStringLiteral("OptionLabel"), QStringLiteral("WPRPosOnScreen")}));
    EXPECT_FALSE(t->Indexes()[QStringLiteral("ScreenIndex")].Unique());

    // Defaults are in the copy buffer of AddNew.
    auto rs = d->OpenRecordset(QStringLiteral("WordProc"));
    // Two fields without a default differ here: the Boolean starts at 0, while the Double starts
    // as Null. CancelUpdate then drops the pending record, so the table stays empty.
    rs->AddNew();
    EXPECT_EQ(rs->Fields(QStringLiteral("Kind")).Value().toString(), QStringLiteral("Non spécifié"));
    EXPECT_EQ(rs->Fields(QStringLiteral("WPRIsAMinute")).Value().toInt(), 0);
    EXPECT_EQ(rs->Fields(QStringLiteral("WPRCoeff")).Value().toDouble(), 1.0);
    EXPECT_TRUE(rs->Fields(QStringLiteral("Price")).IsNull());
    rs->CancelUpdate();

    // No declared type gives numeric affinity to texts or blobs.
    sqlite3* raw = d->Conn()->Handle();
    // SQLite derives a column's affinity from its declared type, and a type name it finds no known
    // fragment in, such as MEMO, gets NUMERIC. A text of '007' stored in such a column would
    // become the integer 7. The declared types are therefore read straight from SQLite, beneath
    // the db layer.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT name, type FROM pragma_table_info('WordProc')", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        EXPECT_FALSE(type.startsWith(QLatin1String("MEMO")) || type.startsWith(QLatin1String("LONGBINARY")))
            << type.toStdString();
    }
    // The statement was prepared directly on the raw handle, so the test owns it and has to
    // release it.
    sqlite3_finalize(s);
}

// The creating session learns its own tables and indexes without reading the catalogue again: what
// it sees must be exactly what a later opening reads from the file.
TEST_F(SchemaTest, CatalogueOfTheCreatingSessionIsTheOneReadBack) {
    // Flattens a table's description into strings: one for the table, then one per field, then one
    // per index. Ids, attributes and the index's SQL name are included, so a difference in
    // internal bookkeeping fails the comparison as well as a visible one. The brackets make an
    // empty default value show up as [].
    auto describe = [](const TableInfo& t) {
        QStringList out{t.name + QLatin1Char('#') + QString::number(t.id) + QLatin1Char('/') +
                        QString::number(t.attributes)};
        for (const FieldInfo& f : t.fields)
            out << QStringLiteral("%1 %2 %3 %4 %5 [%6] %7 %8")
                       .arg(f.name)
                       .arg(f.type)
                       .arg(f.size)
                       .arg(f.allowZeroLength)
                       .arg(f.required)
                       .arg(f.defaultValue)
                       .arg(f.ordinal)
                       .arg(f.attributes);
        for (const IndexInfo& x : t.indexes)
            out << QStringLiteral("%1 (%2) %3 %4 %5 %6 %7")
                       .arg(x.name, x.fields.join(QLatin1Char(',')))
                       .arg(x.primary)
                       .arg(x.unique)
                       .arg(x.ignoreNulls)
                       .arg(x.id)
                       .arg(x.sqlName);
        return out;
    };
    std::vector<QStringList> seen;
    {
        auto d = Create();
        Field label = TextField(QStringLiteral("OptionLabel"), 40, false);
        label.SetRequired(true);
        Field kind = TextField(QStringLiteral("Kind"), 20);
        kind.SetDefaultValue(QStringLiteral("\"Non spécifié\""));
        // The first index names its field as "optionlabel" although the field is "OptionLabel".
        // Whatever spelling the creating session reports for it must be the one a later opening
        // reports too.
        MakeTable(*d, QStringLiteral("OptionsTable"),
                  {label, kind, Field(QStringLiteral("OptionValue"), dbDouble),
                   Field(QStringLiteral("On"), dbBoolean)},
                  {{QStringLiteral("OptionIndex"), {QStringLiteral("optionlabel")}, false, true},
                   {QStringLiteral("KindIndex"), {QStringLiteral("Kind"), QStringLiteral("OptionValue")}}});
        MakeTable(*d, QStringLiteral("Minute"), {TextField(QStringLiteral("TaskIndex"), 16)});
        auto minute = d->TableDefs()[QStringLiteral("Minute")];
        // This index is added to a table that already exists, a different path from the indexes
        // passed to MakeTable above. Both paths have to leave the session with the same knowledge
        // as the file.
        db::Index later = minute->CreateIndex(QStringLiteral("IndexOnTask"));
        later.AppendField(QStringLiteral("TaskIndex"));
        later.SetUnique(true);
        minute->Indexes().Append(later);
        auto ws = DBEngine().DefaultWorkspace();
        // The table is created inside a transaction that is undone, so the session must also
        // forget what it learned about the table when it was created.
        ws->BeginTrans();
        MakeTable(*d, QStringLiteral("Undone"), {Field(QStringLiteral("X"), dbLong)});
        ws->Rollback();
        EXPECT_FALSE(d->TableExists(QStringLiteral("Undone")));
        // The file's catalogue version comes back with the rollback: a table made after it is
        // the only one that version then names.
        MakeTable(*d, QStringLiteral("Later"), {Field(QStringLiteral("Y"), dbLong)});
        EXPECT_FALSE(d->TableExists(QStringLiteral("Undone")));
        EXPECT_TRUE(d->TableExists(QStringLiteral("Later")));
        // A level that creates nothing keeps what the catalogue knows.
        ws->BeginTrans();
        d->Execute(QStringLiteral("INSERT INTO Later (Y) VALUES (1)"));
        ws->Rollback();
        EXPECT_TRUE(d->TableExists(QStringLiteral("Later")));
        // The rollback removes the inserted row but not the table, which was made before this
        // transaction began.
        EXPECT_EQ(d->OpenRecordset(QStringLiteral("Later"))->RecordCount(), 0);
        // The descriptions are taken before Close, while they still come from the session that
        // made the tables. Their order fixes the indexes used below: seen[0] is OptionsTable and
        // seen[1] is Minute.
        for (const char* name : {"OptionsTable", "Minute"})
            seen.push_back(describe(d->TableDefs()[QLatin1String(name)]->Info()));
        d->Close();
    }
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    EXPECT_EQ(describe(d->TableDefs()[QStringLiteral("OptionsTable")]->Info()), seen[0]);
    EXPECT_EQ(describe(d->TableDefs()[QStringLiteral("Minute")]->Info()), seen[1]);
    // One table line, one field and one index make 3. This keeps the comparison above from passing
    // on two descriptions that both lack the index added later.
    EXPECT_EQ(seen[1].size(), 3);
}

// A table added through another connection is listed at once, without reopening.
TEST_F(SchemaTest, TableAddedElsewhereIsSeenWithoutReopening) {
    Create()->Close();
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    // Counting first makes this handle read its list of tables before the other workspace changes
    // the file, so an outdated list would show up as a count that has not moved.
    const int before = d->TableDefs().Count();
    auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace002#"));
    auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    MakeTable(*od, QStringLiteral("PhotoTable"),
              {TextField(QStringLiteral("PhotoName"), 50), Field(QStringLiteral("Photo"), dbLongBinary)});
    other->Close();
    EXPECT_EQ(d->TableDefs().Count(), before + 1);
    EXPECT_EQ(d->TableDefs()[QStringLiteral("phototable")]->Fields().Count(), 2);
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("PhotoTable"))->RecordCount(), 0);
}

// The same query opened again after its table was made anew with another type for the field
// reads the field as its new type says, whether this connection or another one changed the table
// and whatever road reads it. The stored value is the same before and after (50000): only a
// catalogue checked at the second opening reads it as the currency 5.
TEST_F(SchemaTest, AQueryOpenedAgainReadsItsFieldsAsTheSchemaNowSays) {
    // One way of reading the first field of Prices. The flag elsewhere tells whether the table is
    // remade through a second workspace or through the same handle that reads it.
    struct Case {
        const char* name;
        bool elsewhere;
        std::function<QVariant(Database&)> read;
    };
    const QString sql = QStringLiteral("SELECT \"Amount\" FROM \"Prices\" WHERE \"Amount\" > ?1");
    const std::vector<Case> cases = {
        {"snapshot, this connection", false,
         [&](Database& d) { return d.OpenRecordset(sql, dbOpenSnapshot, {0})->Fields(0).Value(); }},
        {"snapshot, another connection", true,
         [&](Database& d) { return d.OpenRecordset(sql, dbOpenSnapshot, {0})->Fields(0).Value(); }},
        {"rows walked, another connection", true,
         [&](Database& d) {
             // The variant starts out invalid, so a read that delivers no row converts to 0 and
             // fails both the check for 50000 and the one for 5.
             QVariant v;
             d.ReadRows(sql, {0}, [&](const RowView& r) { v = r.Value(0); });
             return v;
         }},
        {"statement kept by the connection, another connection", true,
         [&](Database& d) {
             QVariant v;
             db::Statement kept(d, sql, db::Statement::KeptByTheConnection);
             kept.SetNumber(1, 0);
             kept.Read([&](const RowView& r) {
                 v = r.Value(0);
                 return false;
             });
             return v;
         }},
        {"table, another connection", true,
         [](Database& d) { return d.OpenRecordset(QStringLiteral("Prices"))->Fields(0).Value(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, t0.dev, t1.dev and so on, so that nothing one case leaves behind
        // can help or disturb the next.
        const QString file = QStringLiteral("t%1.dev").arg(n++);
        Create(file)->Close();
        auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(file));
        // Leaves the file with a Prices table of the given type holding exactly one row, removing
        // an earlier one first. It takes the database as a parameter so that the same steps can
        // run on the reading handle or on another one.
        auto fill = [](Database& on, int16_t type, const QVariant& value) {
            if (on.TableExists(QStringLiteral("Prices")))
                on.TableDefs().Delete(QStringLiteral("Prices"));
            MakeTable(on, QStringLiteral("Prices"), {Field(QStringLiteral("Amount"), type)});
            auto rs = on.OpenRecordset(QStringLiteral("Prices"));
            rs->AddNew();
            rs->Fields(0) = value;
            rs->Update();
            rs->Close();
            DBEngine().FlushAll();
        };
        fill(*d, dbLong, 50000);
        // This first read is needed for the test to mean anything: it gives the handle a chance to
        // keep what it knows of the query and its field type before the table changes.
        EXPECT_EQ(c.read(*d).toLongLong(), 50000);
        if (c.elsewhere) {
            auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace003#"));
            fill(*other->OpenDatabaseNative(PathOf(file)), dbCurrency, 5.0);
            other->Close();
        } else {
            fill(*d, dbCurrency, 5.0);
        }
        // Confirms the premise in the file itself: a currency is stored as an integer scaled by
        // 10000, so 5.0 is held as 5.0 x 10000 = 50000, the same number the Long held. A reader
        // still using the old type would return 50000 below instead of 5.
        ASSERT_EQ(d->OpenRecordset(QStringLiteral("SELECT count(*) FROM \"Prices\" WHERE \"Amount\" = 50000"),
                                   dbOpenSnapshot)
                      ->Fields(0)
                      .Value()
                      .toInt(),
                  1);
        EXPECT_DOUBLE_EQ(c.read(*d).toDouble(), 5.0);
        d->Close();
    }
    // A query that finds no row has let go of the file's lock when its columns are looked up:
    // their fields are still those of the schema as it is now.
    Create(QStringLiteral("empty.dev"))->Close();
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("empty.dev")));
    MakeTable(*d, QStringLiteral("Prices"), {Field(QStringLiteral("Amount"), dbLong)});
    DBEngine().FlushAll();
    // The table has no rows here, so there is no value to compare and the field's type is checked
    // instead.
    auto typeRead = [&] { return d->OpenRecordset(sql, dbOpenSnapshot, {0})->Fields(0).Type(); };
    EXPECT_EQ(typeRead(), dbLong);
    auto other = DBEngine().CreateWorkspace(QStringLiteral("#Workspace003#"));
    {
        auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("empty.dev")));
        od->TableDefs().Delete(QStringLiteral("Prices"));
        MakeTable(*od, QStringLiteral("Prices"), {Field(QStringLiteral("Amount"), dbCurrency)});
    }
    other->Close();
    EXPECT_EQ(typeRead(), dbCurrency);
}

TEST_F(SchemaTest, TableDefsListsUserTablesThenSystemOnesAndReportsMissingNames) {
    auto d = Create();
    // B is made before A so that the expected order, B then A, shows creation order and could not
    // come from sorting by name.
    MakeTable(*d, QStringLiteral("B"), {Field(QStringLiteral("X"), dbLong)});
    MakeTable(*d, QStringLiteral("A"), {Field(QStringLiteral("X"), dbLong)});
    auto defs = d->TableDefs();
    ASSERT_GE(defs.Count(), 2);
    EXPECT_EQ(defs[0]->Name(), QStringLiteral("B"));
    EXPECT_EQ(defs[1]->Name(), QStringLiteral("A"));
    // Whatever follows the two user tables must be a system table, by its name and by its
    // attribute bit. The loop accepts a list that ends after the user tables.
    for (int i = 2; i < defs.Count(); ++i) {
        EXPECT_TRUE(defs[i]->Name().startsWith(QLatin1String("MSys")));
        EXPECT_NE(defs[i]->Attributes() & dbSystemObject, 0);
    }
    // The same missing name gives different errors by route: the collection reports an item not
    // found, while opening a recordset reports no such table.
    EXPECT_EQ(ErrorOf([&] { defs[QStringLiteral("Missing")]; }), err::ItemNotFound);
    EXPECT_EQ(ErrorOf([&] { d->OpenRecordset(QStringLiteral("Missing")); }), err::NoSuchTable);
    // "a" collides with the existing "A", since table names are compared without regard to case.
    EXPECT_EQ(ErrorOf([&] { MakeTable(*d, QStringLiteral("a"), {Field(QStringLiteral("X"), dbLong)}); }),
              err::TableExists);
    auto rs = d->OpenRecordset(QStringLiteral("A"));
    EXPECT_EQ(ErrorOf([&] { rs->SetIndex(QStringLiteral("Nope")); }), err::NotAnIndex);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Nope")); }), err::ItemNotFound);
}

TEST_F(SchemaTest, AppendedFieldsAreNullInExistingRowsAndBooleansFalse) {
    auto d = Create();
    MakeTable(*d, QStringLiteral("Minute"), {TextField(QStringLiteral("TaskIndex"), 16)});
    // The row has to exist before the fields are appended, as the test is about what the new
    // columns hold in older rows.
    d->Execute(QStringLiteral("INSERT INTO \"Minute\" (\"TaskIndex\") VALUES (?1)"), {QStringLiteral("T1")});
    auto t = d->TableDefs()[QStringLiteral("Minute")];
    Field k(QStringLiteral("KSPForSupply"), dbSingle);
    // A default applies only to records added afterwards: T1 must read Null here, not 1, while T2,
    // added below, must read 1.
    k.SetDefaultValue(QStringLiteral("1"));
    t->Fields().Append(k);
    t->Fields().Append(Field(QStringLiteral("IsOption"), dbBoolean));
    EXPECT_EQ(t->Fields().Count(), 3);
    auto rs = d->OpenRecordset(QStringLiteral("Minute"));
    EXPECT_TRUE(rs->Fields(QStringLiteral("KSPForSupply")).IsNull());
    EXPECT_EQ(rs->Fields(QStringLiteral("IsOption")).Value().toInt(), 0);
    rs->AddNew();
    rs->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("T2");
    rs->Update();
    // Moves to the record just added. Without this step the next check could read T1, whose
    // KSPForSupply is Null.
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields(QStringLiteral("KSPForSupply")).Value().toDouble(), 1.0);
}

TEST_F(SchemaTest, DeletingRenamingAndIndexRules) {
    auto d = Create();
    MakeTable(*d, QStringLiteral("Minute"),
              {TextField(QStringLiteral("TaskIndex"), 16), Field(QStringLiteral("LineNumber"), dbLong),
               Field(QStringLiteral("Extra"), dbDouble), Field(QStringLiteral("Last"), dbDouble)},
              {{QStringLiteral("IndexOnTaskAndLine"),
                {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")},
                true}});
    auto t = d->TableDefs()[QStringLiteral("Minute")];
    // LineNumber is part of IndexOnTaskAndLine, so its deletion is refused. Extra belongs to no
    // index and can go.
    EXPECT_EQ(ErrorOf([&] { t->Fields().Delete(QStringLiteral("LineNumber")); }), err::FieldInIndex);
    t->Fields().Delete(QStringLiteral("Extra"));
    ASSERT_EQ(t->Fields().Count(), 3);
    // With Extra gone the ordinals close up: Last moves from position 3 to 2, leaving no gap.
    EXPECT_EQ(t->Fields()[2].Name(), QStringLiteral("Last"));
    EXPECT_EQ(t->Fields()[2].OrdinalPosition(), 2);
    // The name differs from the existing index only in case, and the field is another one, yet the
    // append must be refused because the name alone decides.
    db::Index again = t->CreateIndex(QStringLiteral("indexontaskandline"));
    again.AppendField(QStringLiteral("Last"));
    EXPECT_EQ(ErrorOf([&] { t->Indexes().Append(again); }), err::IndexExists);
    // Index names belong to their table: a renamed table keeps its index, a new one may reuse it.
    t->SetName(QStringLiteral("SecondMinute"));
    MakeTable(*d, QStringLiteral("Minute"), {TextField(QStringLiteral("TaskIndex"), 16)},
              {{QStringLiteral("IndexOnTaskAndLine"), {QStringLiteral("TaskIndex")}, true}});
    // SQLite itself allows an index name only once in a schema, so two tables showing the same
    // index name depend on the visible name being kept apart from the SQL one.
    EXPECT_TRUE(d->IndexExists(QStringLiteral("SecondMinute"), QStringLiteral("IndexOnTaskAndLine")));
    EXPECT_TRUE(d->IndexExists(QStringLiteral("Minute"), QStringLiteral("IndexOnTaskAndLine")));
    d->TableDefs().Delete(QStringLiteral("SecondMinute"));
    EXPECT_FALSE(d->TableExists(QStringLiteral("SecondMinute")));
    // The earlier definition stood for the table that was renamed and has now been deleted, so the
    // new Minute is looked up afresh. Its index must have survived the deletion of the other
    // table's index of the same name.
    t = d->TableDefs()[QStringLiteral("Minute")];
    t->Indexes().Delete(QStringLiteral("IndexOnTaskAndLine"));
    EXPECT_EQ(t->Indexes().Count(), 0);
}

} // namespace
