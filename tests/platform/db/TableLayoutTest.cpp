/*
 * Checks that tables built from a declared layout read back from the database as declared, and
 * that a failed build leaves nothing of the table. Options() supplies one sample layout, which the
 * tests use whole, spoil in one place, or strip of its indexes. ExpectStoredAsLaidOut then
 * compares a stored table with a layout, field by field and index by index. Two of the tests close
 * the file and open it again before comparing, so that the comparison runs on a newly opened
 * database. The third builds the indexes after the rows are in and compares on the handle that is
 * still open.
 */
#include "DbFixture.h"

#include "platform/db/TableLayout.h"

using namespace db;

namespace {

// Every property a layout declares, each on some field or index with the other values around it.
TableLayout Options() {
    // A default is the text of an expression, so a text default carries its own quotes: "\"Non
    // spécifié\"" fills a new row with Non spécifié, and "\"\"" declares a zero-length text where
    // QString() declares no default. Code is a Text field of size 0, so that the standard text
    // width is covered as well as the explicit widths 40 and 20.
    return {
        QStringLiteral("OptionsTable"),
        {{QStringLiteral("OptionLabel"), dbText, 40, QString(), false, true},
         {QStringLiteral("Kind"), dbText, 20, QStringLiteral("\"Non spécifié\""), true, false},
         {QStringLiteral("Line"), dbLong, 0, QStringLiteral("0"), false, true},
         {QStringLiteral("OptionValue"), dbDouble, 0, QStringLiteral("0"), false, false},
         {QStringLiteral("Ratio"), dbSingle, 0, QString(), false, false},
         {QStringLiteral("Shown"), dbBoolean, 0, QString(), false, false},
         {QStringLiteral("Position"), dbInteger, 0, QStringLiteral("-1"), false, false},
         {QStringLiteral("Note"), dbMemo, 0, QStringLiteral("\"\""), true, false},
         {QStringLiteral("Data"), dbLongBinary, 0, QString(), false, false},
         {QStringLiteral("Code"), dbText, 0, QString(), true, false}},
        {{QStringLiteral("OptionIndex"), {QStringLiteral("OptionLabel")}, true, true, false},
         {QStringLiteral("KindIndex"), {QStringLiteral("Kind"), QStringLiteral("Line")}, false, true, true},
         {QStringLiteral("CodeIndex"), {QStringLiteral("Code")}, false, false, true},
         {QStringLiteral("ValueIndex"), {QStringLiteral("OptionValue")}, false, false, false}}};
}

class TableLayoutTest : public DbTest {
protected:
    // The table as a later opening of the file reads it.
    static void ExpectStoredAsLaidOut(Database& d, const QString& table, const TableLayout& layout) {
        SCOPED_TRACE(table.toStdString());
        auto t = d.TableDefs()[table];
        EXPECT_EQ(t->Name(), table);
        // ASSERT leaves this helper when the counts differ, which keeps the loop below from
        // indexing past the end of layout.fields.
        ASSERT_EQ(t->Fields().Count(), int(layout.fields.size()));
        for (int i = 0; i < t->Fields().Count(); ++i) {
            const FieldLayout& e = layout.fields[size_t(i)];
            const Field f = t->Fields()[i];
            SCOPED_TRACE(e.name.toStdString());
            EXPECT_EQ(f.Name(), e.name);
            EXPECT_EQ(f.OrdinalPosition(), i);
            EXPECT_EQ(f.Type(), e.type);
            // A declared size of 0 stands for the default width: OptionLabel is compared with
            // StandardSize(dbText, 40), Code with StandardSize(dbText, kDefaultTextSize).
            EXPECT_EQ(f.Size(), StandardSize(e.type, e.size > 0 ? e.size : kDefaultTextSize));
            EXPECT_EQ(f.DefaultValue(), e.defaultValue);
            EXPECT_EQ(f.AllowZeroLength(), e.allowZeroLength);
            EXPECT_EQ(f.Required(), e.required);
        }
        ASSERT_EQ(t->Indexes().Count(), int(layout.indexes.size()));
        for (const db::IndexLayout& e : layout.indexes) {
            SCOPED_TRACE(e.name.toStdString());
            // Looked up by name, so the order in which the database lists its indexes is not part
            // of the check; for fields the order is checked.
            const Index x = t->Indexes()[e.name];
            EXPECT_EQ(x.FieldNames(), e.fields);
            EXPECT_EQ(x.Primary(), e.primary);
            EXPECT_EQ(x.Unique(), e.unique);
            EXPECT_EQ(x.IgnoreNulls(), e.ignoreNulls);
        }
    }
};

TEST_F(TableLayoutTest, TableReadsBackAsItsLayoutDeclaresIt) {
    const TableLayout layout = Options();
    {
        auto d = Create();
        CreateTableFromLayout(*d, layout);
        // The third argument replaces the name in the layout, so one layout can build several
        // tables in the same file, each with indexes of the same names.
        CreateTableFromLayout(*d, layout, QStringLiteral("SecondOptionsTable"));
        d->Close();
    }
    auto d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    ExpectStoredAsLaidOut(*d, QStringLiteral("OptionsTable"), layout);
    ExpectStoredAsLaidOut(*d, QStringLiteral("SecondOptionsTable"), layout);

    // The declared rules hold on rows: defaults fill a new row, a required field refuses Null, a
    // primary index refuses a second row of its key.
    auto rs = d->OpenRecordset(QStringLiteral("OptionsTable"));
    rs->AddNew();
    EXPECT_EQ(rs->Fields(QStringLiteral("Kind")).Value().toString(), QStringLiteral("Non spécifié"));
    EXPECT_EQ(rs->Fields(QStringLiteral("Position")).Value().toInt(), -1);
    rs->Fields(QStringLiteral("OptionLabel")) = QStringLiteral("Recalc_Always");
    // Line has the default 0, so Null must be assigned explicitly to reach the required rule. The
    // assignment itself is accepted; Update is what refuses it.
    rs->Fields(QStringLiteral("Line")) = QVariant();
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::RequiredNull);
    // The refused Update keeps the new row pending: setting the one bad field and calling Update
    // again stores it, without a second AddNew.
    rs->Fields(QStringLiteral("Line")) = 1;
    rs->Update();
    rs->AddNew();
    // Line is left to its default 0 here, so the repeated OptionLabel is what the engine has to
    // refuse.
    rs->Fields(QStringLiteral("OptionLabel")) = QStringLiteral("Recalc_Always");
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::DuplicateKey);
    rs->CancelUpdate();
    rs->Close();
}

// A layout that fails on the way leaves no table behind, whether the failure comes from a field
// (before the table exists) or from an index (after), and the caller sees the engine's own error;
// inside a transaction the work done before it still commits.
TEST_F(TableLayoutTest, FailureHalfWayLeavesNoTableAndRaisesTheEngineError) {
    struct Case {
        const char* name;
        // Changes one thing in a fresh copy of Options(), so each case has a single cause of
        // failure.
        std::function<void(TableLayout&)> spoil;
        int error;
    };
    const std::vector<Case> cases = {
        {"second field of the same name",
         [](TableLayout& t) {
             // Differs from the field Kind by case alone: field names are compared without regard
             // to case.
             t.fields.push_back({QStringLiteral("kind"), dbDouble, 0, QString()});
         },
         err::InvalidArgument},
        {"Text field longer than the engine allows",
         [](TableLayout& t) {
             // One character over the limit. The field keeps its name and place, so ValueIndex
             // still finds its field and the width is what fails.
             t.fields[3] = {QStringLiteral("OptionValue"), dbText, kMaxTextSize + 1, QString()};
         },
         err::InvalidArgument},
        {"second index of the same name",
         [](TableLayout& t) {
             t.indexes.push_back({QStringLiteral("CODEINDEX"), {QStringLiteral("Line")}});
         },
         err::IndexExists},
        {"index on a missing field",
         [](TableLayout& t) {
             // The first field of the index exists and the second does not, so a check of the
             // first alone would let it through.
             t.indexes.push_back(
                 {QStringLiteral("LostIndex"), {QStringLiteral("Kind"), QStringLiteral("Lost")}});
         },
         err::ItemNotFound},
        {"index on a memo",
         [](TableLayout& t) {
             // Inserted at position 1, between indexes that are valid, so the failure does not
             // come at either end of the list.
             t.indexes.insert(t.indexes.begin() + 1, {QStringLiteral("NoteIndex"), {QStringLiteral("Note")}});
         },
         err::InvalidArgument},
    };
    auto ws = DBEngine().DefaultWorkspace();
    for (const bool inTransaction : {false, true}) {
        for (size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(std::string(c.name) + (inTransaction ? " in a transaction" : ""));
            // Each case gets a file of its own, for example case2_1.dev for the third case in a
            // transaction, so tables left by one case cannot disturb the next.
            const QString file = QStringLiteral("case%1_%2.dev").arg(k).arg(inTransaction);
            auto d = Create(file);
            TableLayout before = Options();
            before.name = QStringLiteral("Before");
            // Begun before the first table is made, so the commit below has to keep Before
            // although a later step in the same transaction failed.
            if (inTransaction)
                ws->BeginTrans();
            CreateTableFromLayout(*d, before);
            TableLayout spoilt = Options();
            c.spoil(spoilt);
            EXPECT_EQ(ErrorOf([&] { CreateTableFromLayout(*d, spoilt); }), c.error);
            // Checked while the transaction is still open: the failed table must be gone at once,
            // not after the commit.
            EXPECT_FALSE(d->TableExists(spoilt.name));
            if (inTransaction)
                ws->CommitTrans();
            // Nothing of the failed table is left in the catalogue: the right layout goes in after it.
            CreateTableFromLayout(*d, Options());
            d->Close();
            auto back = ws->OpenDatabaseNative(PathOf(file));
            ExpectStoredAsLaidOut(*back, QStringLiteral("Before"), before);
            ExpectStoredAsLaidOut(*back, spoilt.name, Options());
            back->Close();
        }
    }
}

// Indexes built once the rows are in: one the rows do not allow fails, the table and its rows stay.
TEST_F(TableLayoutTest, IndexesAppendedLaterLeaveTheTableWhenTheyFail) {
    auto d = Create();
    TableLayout fieldsOnly = Options();
    fieldsOnly.indexes.clear();
    CreateTableFromLayout(*d, fieldsOnly);
    auto rs = d->OpenRecordset(QStringLiteral("OptionsTable"));
    // Both rows share the OptionLabel Twice, which the primary index cannot take. Their Line
    // values 0 and 1 keep the pair (Kind, Line) distinct, so KindIndex would accept them.
    for (int k = 0; k < 2; ++k) {
        rs->AddNew();
        rs->Fields(QStringLiteral("OptionLabel")) = QStringLiteral("Twice");
        rs->Fields(QStringLiteral("Line")) = k;
        rs->Update();
    }
    rs->Close();
    EXPECT_EQ(ErrorOf([&] { AppendIndexesFromLayout(*d, QStringLiteral("OptionsTable"), Options()); }),
              err::DuplicateKey);
    // ASSERT, because the next line dereferences the table definition.
    ASSERT_TRUE(d->TableExists(QStringLiteral("OptionsTable")));
    EXPECT_EQ(d->TableDefs()[QStringLiteral("OptionsTable")]->RecordCount(), 2);

    d->Execute(QStringLiteral("UPDATE \"OptionsTable\" SET \"OptionLabel\" = ?1 WHERE \"Line\" = ?2"),
               {QStringLiteral("Once"), 1});
    // The whole index list is passed again, so an index left over from the failed attempt would
    // clash with its own name here.
    AppendIndexesFromLayout(*d, QStringLiteral("OptionsTable"), Options());
    ExpectStoredAsLaidOut(*d, QStringLiteral("OptionsTable"), Options());
}

} // namespace
