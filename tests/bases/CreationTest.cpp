/*
 * Checks the routines that create article and group bases by making real files and reading their
 * layout back through the database layer. Tables of expected fields and indexes describe each kind
 * of base, and ExpectFields compares them with what the layer reports, position by position.
 * Article bases are also read with the sqlite3 shell, so a fault shared by the layer's writing and
 * reading would still show. Other tests cover refused layouts, an existing file that must survive,
 * and the defaults and unique key of group bases.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/Temporary.h"
#include "platform/db/Schema.h"

#include <vector>

namespace {

using ui::TestScript;

// One expected column. `size` is the size after StandardSize, thus 0 for a memo and the byte width
// for numbers and dates. `defaultValue` is the default as an expression, so a text default carries
// its own quotes and an empty string means no default.
struct Expected {
    const char* name;
    int16_t type;
    int32_t size;
    const char* defaultValue;
};

// The 24 columns that article bases of every kind tested here begin with. Their order counts, as
// ExpectFields and the sqlite3 check both compare by position.
const std::vector<Expected> kStandardArticle = {
    {"Description", db::dbText, 255, ""},   {"Reference", db::dbText, 50, ""},
    {"Familly", db::dbText, 20, ""},        {"UserDefinedField", db::dbText, 20, ""},
    {"Supplier", db::dbText, 20, ""},       {"Unit", db::dbText, 10, ""},
    {"Currencies", db::dbText, 3, ""},      {"SupplyKind", db::dbInteger, 2, ""},
    {"WorkTime", db::dbDouble, 8, ""},      {"KindOfWork", db::dbInteger, 2, ""},
    {"HardPrice", db::dbDouble, 8, ""},     {"PriceOff", db::dbDouble, 8, ""},
    {"BaseDate", db::dbDate, 8, ""},        {"AlterDate", db::dbDate, 8, ""},
    {"NbCol", db::dbInteger, 2, ""},        {"NbRow", db::dbInteger, 2, ""},
    {"RealDotWidth", db::dbInteger, 2, ""}, {"RealDotHeight", db::dbInteger, 2, ""},
    {"PrintedWidth", db::dbInteger, 2, ""}, {"SpreadSheet", db::dbMemo, 0, ""},
    {"Graphic", db::dbMemo, 0, ""},         {"GraphicFormat", db::dbInteger, 2, ""},
    {"DataTextString", db::dbMemo, 0, ""},  {"LastUserInformation", db::dbText, 25, ""}};
// Follows the standard columns in forced-price bases and in virtual ones too, which makes 25
// columns for the former.
const Expected kForced = {"SellingPriceForced", db::dbDouble, 8, "0"};
// With the next one, only in virtual bases, after the forced price: 24 + 1 + 2 = 27 columns.
const Expected kSourcePath = {"DatabaseSourcePath", db::dbInteger, 2, "0"};
const Expected kSourceName = {"DatabaseSourceName", db::dbText, 255, ""};

// Each index covers the same five fields and starts with the one it sorts by; the other four keep
// the order description, reference, supplier, family, user field.
const std::vector<std::pair<const char*, QStringList>> kArticleIndexes = {
    {"IndexOnDescription", {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"}},
    {"IndexOnReference", {"Reference", "Description", "Supplier", "Familly", "UserDefinedField"}},
    {"IndexOnSupplier", {"Supplier", "Description", "Reference", "Familly", "UserDefinedField"}},
    {"IndexOnFamilly", {"Familly", "Description", "Reference", "Supplier", "UserDefinedField"}},
    {"IndexOnUserDefinedKey", {"UserDefinedField", "Description", "Reference", "Supplier", "Familly"}}};

void ExpectFields(const db::TableInfo& t, const std::vector<Expected>& expected) {
    // Stops here on a different count, since the loop indexes both lists with the same i. The
    // assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(t.fields.size(), expected.size()) << t.name.toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        const db::FieldInfo& f = t.fields[i];
        // Adds the column's name to failures in the loop, which would otherwise not tell which
        // column was wrong.
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(f.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(f.type, expected[i].type);
        EXPECT_EQ(db::StandardSize(f.type, f.size), expected[i].size);
        EXPECT_EQ(f.defaultValue, QString::fromUtf8(expected[i].defaultValue));
        EXPECT_FALSE(f.required);
        // Empty strings only matter for text and memo columns, so the flag is left unchecked for
        // the other types.
        if (f.type == db::dbText || f.type == db::dbMemo) {
            EXPECT_TRUE(f.allowZeroLength);
        }
    }
}

// One base to create. `version3` chooses between format 3.0 and 2.0; `forced` and `virtualBase`
// choose the kind, with both false for a standard base.
struct ArticleCase {
    const char* file;
    bool version3, forced, virtualBase;
};

class ArticleCreation : public BasesTest, public ::testing::WithParamInterface<ArticleCase> {};

TEST_P(ArticleCreation, LayoutReadsBackExactly) {
    const ArticleCase c = GetParam();
    // Starts as true, so a routine that forgets to report success fails the test.
    bool failed = true;
    Temporary::CreateArticleDatabase(Folder(), c.file, failed, 0, c.version3, c.forced, c.virtualBase, false,
                                     false);
    ASSERT_FALSE(failed) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());

    std::vector<Expected> fields = kStandardArticle;
    // A virtual base has the forced price column even though its case leaves `forced` false.
    if (c.forced || c.virtualBase)
        fields.push_back(kForced);
    if (c.virtualBase) {
        fields.push_back(kSourcePath);
        fields.push_back(kSourceName);
    }
    auto d = Open(PathOf(c.file));
    EXPECT_EQ(d->Version(), c.version3 ? QStringLiteral("3.0") : QStringLiteral("2.0"));
    EXPECT_EQ(Temporary::UserTables(*d),
              (c.virtualBase ? QStringList{"Articles", "VirtualInfo"} : QStringList{"Articles"}));
    const db::TableInfo articles = d->TableDefs()["Articles"]->Info();
    ExpectFields(articles, fields);
    // The kind of an article base is told from its column count alone: 24 is standard, 25 forced
    // price, 27 virtual. A column added to one layout must therefore not make its count equal to
    // another's.
    EXPECT_EQ(Temporary::KindOfFieldCount(int(articles.fields.size())),
              c.virtualBase ? Temporary::ArticleKind::Virtual
              : c.forced    ? Temporary::ArticleKind::ForcedPrice
                            : Temporary::ArticleKind::Standard);
    ASSERT_EQ(articles.indexes.size(), kArticleIndexes.size());
    for (const auto& [name, keys] : kArticleIndexes) {
        // Looked up by name, so the order of the indexes is free. The check that follows keeps a
        // negative position from being used as a subscript.
        const int i = articles.IndexIndex(QString::fromUtf8(name));
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(articles.indexes[i].fields, keys) << name;
        // Must not be unique, or the second of the two identical articles added below would be
        // refused.
        EXPECT_FALSE(articles.indexes[i].unique) << name;
    }
    if (c.virtualBase)
        ExpectFields(d->TableDefs()["VirtualInfo"]->Info(), {{"CreatingDate", db::dbDouble, 8, "0"}});

    // Two articles with the same five keys live side by side.
    auto rs = d->OpenRecordset("Articles");
    // Supplier, family and user field stay unset in both rows, so all five keys match.
    for (int i = 0; i < 2; ++i) {
        rs->AddNew();
        rs->Fields("Description").SetValue(QStringLiteral("Tube cuivre"));
        rs->Fields("Reference").SetValue(QStringLiteral("TC12"));
        rs->Update();
    }
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->Close();
    // Closed before another process reads the file.
    d->Close();

    // The file seen without the layer: a real SQLite database whose table holds the two rows
    // under the same columns, in order (after the layer's own row id).
    const QString native = NativeOf(c.file);
    // NOT INDEXED makes SQLite count the rows of the table itself instead of taking the count from
    // an index.
    EXPECT_EQ(Sqlite(native, "SELECT count(*) FROM Articles NOT INDEXED;"), "2");
    // Leaves out `_rid`, the row id the layer adds, which is not part of the expected layout.
    const QString columns = Sqlite(
        native, "SELECT group_concat(name, ',') FROM pragma_table_info('Articles') WHERE name <> '_rid';");
    QStringList names;
    for (const Expected& e : fields)
        names << QString::fromUtf8(e.name);
    EXPECT_EQ(columns, names.join(','));
}

// The three kinds, each in both formats. The file names differ only for readability of the
// results, as each test has its own folder.
INSTANTIATE_TEST_SUITE_P(Kinds, ArticleCreation,
                         ::testing::Values(ArticleCase{"STD3.ZXB", true, false, false},
                                           ArticleCase{"STD2.ZXB", false, false, false},
                                           ArticleCase{"PRIX3.ZXB", true, true, false},
                                           ArticleCase{"PRIX2.ZXB", false, true, false},
                                           ArticleCase{"VIRT3.VDB", true, false, true},
                                           ArticleCase{"VIRT2.VDB", false, false, true}));

// These two layouts are turned down through `failed` alone: no message to the user and no file
// left behind.
TEST_F(BasesTest, PriceListAndDownloadedLayoutsAreRefusedWithoutAFile) {
    for (const auto& [priceList, header] : {std::pair{true, false}, std::pair{false, true}}) {
        // Starts as false here, the reverse of the creation test, so the refusal has to be
        // reported actively.
        bool failed = false;
        Temporary::CreateArticleDatabase(Folder(), "TARIF.ZXB", failed, 0, true, false, false, priceList,
                                         header);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(QFile::exists(NativeOf("TARIF.ZXB")));
    }
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// Builds the start of the message shown when a base cannot be created; the engine's own
// description follows it. Article bases break the advice into short lines with carriage returns,
// group bases leave it as one run of text.
QString CreationMessage(const QString& path, int number, bool articleLayout) {
    QString text = "Le fichier\r" + path + "\rne peut être créé.\r";
    text += articleLayout
                ? QStringLiteral("Vérifiez qu'il n'est pas employé\rpar un autre utilisateur,\rque le "
                                 "disque sélectionné soit accessible\ren écriture et qu'il ne soit "
                                 "pas plein !\r")
                : QStringLiteral("Vérifiez qu'il n'est pas employé par un autre utilisateur, que le "
                                 "disque sélectionné soit accessible en écriture et qu'il ne soit pas "
                                 "plein !\r");
    // The text already ends in a carriage return, so the one added here leaves a blank line before
    // the number. The number is padded to six digits: 42 would give 000042.
    return text + "\rErreur N°" + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + "\r";
}

TEST_F(BasesTest, CreatingOverAnExistingFileLeavesItIntact) {
    for (const bool article : {true, false}) {
        const QString name = article ? QStringLiteral("EXISTE.ZXB") : QStringLiteral("EXISTE.GRP");
        {
            // The inner block closes the file, so its content is on disk before the creation is
            // tried.
            QFile f(NativeOf(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("pas une base");
        }
        // Queued beforehand, because the failed creation shows a message box that needs an answer.
        TestScript::Answer(ui::vbOK);
        bool failed = false;
        if (article)
            Temporary::CreateArticleDatabase(Folder(), name, failed, 0, true, false, false, false, false);
        else
            Temporary::CreateGroupDatabase(Folder(), name, failed, 0, true, false);
        EXPECT_TRUE(failed);
        // The old content must survive byte for byte: the routine may neither empty nor replace a
        // file that is already there.
        EXPECT_EQ(Bytes(NativeOf(name)), QByteArray("pas une base"));
        const auto messages = TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        const QString prefix = CreationMessage(PathOf(name), db::err::DatabaseExists, article);
        // The message names the file by its Windows path, while the engine's description is built
        // with the native path.
        EXPECT_EQ(messages[0].text,
                  prefix + db::Error(db::err::DatabaseExists, NativeOf(name)).Description());
        EXPECT_EQ(messages[0].icon, ui::vbCritical);
        EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty);
        // Without this the second pass would also count the message of the first.
        TestScript::ClearLog();
    }
}

// The columns shared by the two group tables. The inner quotes belong to the default expression; a
// new record gets the bare text without them.
const std::vector<Expected> kGroupFields = {{"GroupName", db::dbText, 254, "\"Non spécifié\""},
                                            {"MasterGroupIndex", db::dbLong, 4, ""},
                                            {"GroupReference", db::dbText, 20, "\"Non spécifiée\""},
                                            {"GroupUnit", db::dbText, 20, "\"Non spécifiée\""},
                                            {"GroupSellingPrice", db::dbDouble, 8, "0"},
                                            {"XtendedCalc", db::dbMemo, 0, ""}};
// The eleven columns of an article line in a group. AuxGroupIndex and ArticleOrder together form
// its unique key.
const std::vector<Expected> kGroupLines = {
    {"ArticleOrder", db::dbInteger, 2, "0"},   {"ArticleDescription", db::dbText, 255, ""},
    {"ArticleReference", db::dbText, 50, ""},  {"ArticleFamilly", db::dbText, 20, ""},
    {"ArticleSupplier", db::dbText, 20, ""},   {"ArticleUserField", db::dbText, 20, ""},
    {"ArticleQuantity", db::dbDouble, 8, "0"}, {"ArticlePath", db::dbByte, 1, "0"},
    {"ArticleDatabase", db::dbText, 40, ""},   {"ArticleFutureUse", db::dbText, 20, ""},
    {"AuxGroupIndex", db::dbLong, 4, "0"}};

TEST_F(BasesTest, GroupBaseLayoutDefaultsAndUniqueLinePlace) {
    // The price-list flag is accepted for group bases, whereas the article routine refuses it;
    // here it only adds a twelfth column to the lines.
    for (const bool priceList : {false, true}) {
        const QString name = priceList ? QStringLiteral("TARIF.GRP") : QStringLiteral("LOTS.GRP");
        bool failed = true;
        Temporary::CreateGroupDatabase(Folder(), name, failed, 0, true, priceList);
        ASSERT_FALSE(failed) << testsupport::ScriptLog();
        auto d = Open(PathOf(name));
        EXPECT_EQ(Temporary::UserTables(*d), (QStringList{"Groups", "TreeGroupsTable", "ArticlesInGroup"}));
        // Both tables have the same columns and the same two indexes.
        for (const char* table : {"Groups", "TreeGroupsTable"}) {
            const db::TableInfo t = d->TableDefs()[table]->Info();
            ExpectFields(t, kGroupFields);
            ASSERT_EQ(t.indexes.size(), 2u);
            EXPECT_EQ(t.indexes[t.IndexIndex("IndexOnGroupName")].fields, QStringList{"GroupName"});
            EXPECT_EQ(t.indexes[t.IndexIndex("IndexOnGroupReference")].fields, QStringList{"GroupReference"});
        }
        std::vector<Expected> lines = kGroupLines;
        if (priceList)
            lines.push_back({"KordanexQuantity", db::dbDouble, 8, "0"});
        const db::TableInfo t = d->TableDefs()["ArticlesInGroup"]->Info();
        ExpectFields(t, lines);
        ASSERT_EQ(t.indexes.size(), 1u);
        EXPECT_EQ(t.indexes[0].fields, (QStringList{"AuxGroupIndex", "ArticleOrder"}));
        // Two lines of one group cannot take the same place, but the same place may occur in
        // different groups.
        EXPECT_TRUE(t.indexes[0].unique);

        // Defaults of a new group; two groups may share a name.
        auto g = d->OpenRecordset("Groups");
        for (int i = 0; i < 2; ++i) {
            g->AddNew();
            // The only field set, so the name, reference, unit and price read below come from the
            // defaults. Both groups thus get the same name, and both must be stored.
            g->Fields("MasterGroupIndex").SetValue(i + 1);
            g->Update();
        }
        g->MoveFirst();
        EXPECT_EQ(g->Fields("GroupName").Value().toString(), QStringLiteral("Non spécifié"));
        EXPECT_EQ(g->Fields("GroupReference").Value().toString(), QStringLiteral("Non spécifiée"));
        EXPECT_EQ(g->Fields("GroupUnit").Value().toString(), QStringLiteral("Non spécifiée"));
        EXPECT_EQ(g->Fields("GroupSellingPrice").Value().toDouble(), 0.0);
        EXPECT_EQ(g->RecordCount(), 2);
        g->Close();

        auto l = d->OpenRecordset("ArticlesInGroup");
        l->AddNew();
        l->Fields("AuxGroupIndex").SetValue(1);
        l->Fields("ArticleOrder").SetValue(3);
        l->Update();
        l->AddNew();
        // Repeats the pair (1, 3) of the line just stored, which the unique index must refuse.
        l->Fields("AuxGroupIndex").SetValue(1);
        l->Fields("ArticleOrder").SetValue(3);
        // Stays 0 if no error is thrown, so an accepted duplicate fails the comparison below.
        int number = 0;
        try {
            l->Update();
        } catch (const basic::Error& e) {
            number = e.Number();
        }
        EXPECT_EQ(number, db::err::DuplicateKey);
        // Drops the refused record, still pending after the failed Update, before the recordset is
        // closed.
        l->CancelUpdate();
        l->Close();
        d->Close();
    }
}

} // namespace
