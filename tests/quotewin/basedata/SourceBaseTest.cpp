// The widget-free rules of the data commands walked as tables: the reading of a line's source
// base, the windows a refresh or a go-to reaches, how an existing article is recognised and
// found, and the fields an article takes from a line.
#include "tests/quotewin/basedata/BaseDataFixture.h"

#include "bases/articles/ArticleWriteGate.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "quotewin/basedata/ArticleRecording.h"
#include "quotewin/basedata/SourceBase.h"

namespace {

using namespace BaseData;

class SourceBaseTest : public testsupport::BaseDataFixture {};

TEST_F(SourceBaseTest, ASourceReferenceNamesABareBaseOfItsDataFolder) {
    struct Case {
        const char* text;
        // Decides what an unreadable folder number becomes. With AsFolderOne, blanks and "xx" are
        // read as folder 1; with AsNone, blanks give no source. A number that can be read but is
        // out of range, such as 00 or 11, is refused even with AsFolderOne.
        BlankPath blank;
        int path;            // 0: no valid base
        const char* name;
    };
    // Folder numbers 1 to 10 are the valid range as walked here. Blanks around the name are
    // dropped while its letter case and inner blanks stay: "10 -   Tarif [0305].ZXB  " gives 10
    // and "Tarif [0305].ZXB". A name with a backslash, a bare ".." or no name at all is refused,
    // because the name is later joined to the folder as plain text and must not lead out of it.
    const Case cases[] = {
        {"03 - Plomberie.zxb", BlankPath::AsNone, 3, "Plomberie.zxb"},
        {"10 -   Tarif [0305].ZXB  ", BlankPath::AsNone, 10, "Tarif [0305].ZXB"},
        {" 7 - Groupes.grp", BlankPath::AsNone, 7, "Groupes.grp"},
        {"   - Plomberie.zxb", BlankPath::AsFolderOne, 1, "Plomberie.zxb"},
        {"   - Plomberie.zxb", BlankPath::AsNone, 0, ""},
        {"xx - Plomberie.zxb", BlankPath::AsFolderOne, 1, "Plomberie.zxb"},
        {"00 - Plomberie.zxb", BlankPath::AsFolderOne, 0, ""},
        {"11 - Plomberie.zxb", BlankPath::AsFolderOne, 0, ""},
        {"01 - ..\\..\\other.ZXB", BlankPath::AsFolderOne, 0, ""},
        {"01 - sub\\other.ZXB", BlankPath::AsFolderOne, 0, ""},
        {"01 - ..", BlankPath::AsFolderOne, 0, ""},
        {"01 - ", BlankPath::AsFolderOne, 0, ""},
        {"", BlankPath::AsFolderOne, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = ReadSourceBase(QString::fromUtf8(c.text), c.blank);
        // Zero can stand for a refusal because folder 0 is itself not a valid reading. The
        // continue keeps a refused case away from the dereferences below.
        if (c.path == 0) {
            EXPECT_FALSE(read.has_value());
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->pathNumber, c.path);
        EXPECT_EQ(read->fileName, QString::fromUtf8(c.name));
        // DataPaths is indexed by the folder number itself, not by the number less one, and the
        // name is appended with no separator added.
        EXPECT_EQ(SourceBasePath(*read), DataPaths[size_t(c.path)] + QString::fromUtf8(c.name));
    }
    EXPECT_EQ(SourceBaseText(7, QStringLiteral(" Groupes.grp")), QStringLiteral("07 - Groupes.grp"));
    EXPECT_TRUE(IsWebBaseName(QStringLiteral("Tarif [0305].zxb")));
    EXPECT_FALSE(IsWebBaseName(QStringLiteral("Tarif [03].zxb")));
    EXPECT_TRUE(EndsWithEditionCode(QStringLiteral("09 - Tarif [0305].zxb")));
    EXPECT_FALSE(EndsWithEditionCode(QStringLiteral("09 - Tarif [0305]x.zxb")));
}

// The refresh: every edition of a web base of the same folder, whatever the case; not another
// folder, not a look-alike name, not a name too short, a folder out of range or a virtual base.
TEST_F(SourceBaseTest, ARefreshReachesTheWindowsOfEveryEditionOfItsBaseInItsFolder) {
    struct Case {
        const char* given;
        int path;
        const char* window;
        int windowPath;
        bool refreshed;
    };
    // For a web base the edition is left out of the comparison: Tarif [0305] reaches TARIF [0106]
    // in folder 9. What is left has to be equal, not just begin alike, so TarifX stays out, and
    // Plomb does not answer for Plomberie.
    const Case cases[] = {
        {"Tarif [0305].zxb", 9, "C:\\D\\P9\\TARIF [0106].ZXB", 9, true},
        {"Tarif [0305].zxb", 9, "C:\\D\\P9\\tarif [0305].zxb", 9, true},
        {"Tarif [0305].zxb", 9, "C:\\D\\P10\\Tarif [0305].zxb", 10, false},
        {"Tarif [0305].zxb", 9, "C:\\D\\P9\\TarifX [0305].zxb", 9, false},
        {"Plomberie.zxb", 3, "C:\\D\\P3\\PLOMBERIE.ZXB", 3, true},
        {"Plomberie.zxb", 3, "C:\\D\\P3\\Plomb.zxb", 3, false},
        {"Groupes.grp", 4, "C:\\D\\P4\\groupes.GRP", 4, true},
        {"a.zx", 3, "C:\\D\\P3\\a.zx", 3, false},
        {"Plomberie.zxb", 0, "C:\\D\\P0\\Plomberie.zxb", 0, false},
        {"Plomberie.zxb", 11, "C:\\D\\P11\\Plomberie.zxb", 11, false},
        {"Virtuelle.vdb", 3, "C:\\D\\P3\\Virtuelle.vdb", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " / " + c.window);
        const auto key = RefreshKeyOf(QString::fromUtf8(c.given), c.path);
        // The key is tested first, so that a name or folder which yields none counts as not
        // refreshed and is not dereferenced.
        const bool refreshed = key && RefreshMatches(*key, c.path, QString::fromUtf8(c.window), c.windowPath);
        EXPECT_EQ(refreshed, c.refreshed);
    }
    ASSERT_TRUE(RefreshKeyOf(QStringLiteral("Groupes.grp"), 4).has_value());
    EXPECT_TRUE(RefreshKeyOf(QStringLiteral("Groupes.grp"), 4)->groupBase);
    // The go-to compares whole paths, cut after the first "[".
    EXPECT_TRUE(GoToMatches(QStringLiteral("C:\\D\\P9\\Tarif [0305].ZXB"), QStringLiteral("c:\\d\\p9\\TARIF [0106].zxb")));
    // A go-to gets no folder numbers, so the folder has to differ in the path text itself: the cut
    // leaves "C:\D\P9\Tarif " against "C:\D\P10\Tarif ".
    EXPECT_FALSE(GoToMatches(QStringLiteral("C:\\D\\P9\\Tarif [0305].ZXB"), QStringLiteral("C:\\D\\P10\\Tarif [0305].ZXB")));
    EXPECT_TRUE(GoToMatches(QStringLiteral("C:\\D\\P3\\Plomberie.zxb"), QStringLiteral("C:\\D\\P3\\PLOMBERIE.ZXB")));
}

// Builds a line from its five keys, in the order description, reference, family, supplier, user
// field. The order matters, as the keys are told apart by position alone. Other values keep their
// defaults, and with no source given databaseSource stays empty.
LineValues KeysLine(std::array<QString, KeyCount> keys, const QString& source = {}) {
    LineValues l;
    l.keys = std::move(keys);
    l.databaseSource = source;
    return l;
}

TEST_F(SourceBaseTest, AnArticleIsRecognisedByTheRuleOfItsBaseAndCommand) {
    const LineValues line = KeysLine({"Tube", "T1", "CU", "FAB", "U1"}, QStringLiteral("03 - plomberie.zxb"));
    LineValues numbered = KeysLine({"Tube", "T1", "CU", "FAB", "RECORD 001"});
    // Marks the user field as a record number, which makes it count even where rows in columns
    // would leave it out.
    numbered.numberedUserField = true;
    const LineValues web = KeysLine({"Tube", "W1", "CU", "FAB", "U1"}, QStringLiteral("09 - tarif [0305].zxb"));
    struct Case {
        const char* name;
        ArticleKeys article;
        const LineValues* line;
        ArticleBaseKind kind;
        ArticleCommand command;
        bool matches;
    };
    ArticleBaseKind real, byReference, columns, virtualBase;
    byReference.byReference = true;
    columns.rowsInColumns = true;
    virtualBase.virtualBase = true;
    // Each article is given as its five keys, then the source name stored with it. By reference,
    // "Autre" against "Tube" does not matter because T1 agrees. With rows in columns, the user
    // field X passes for U1 when recording, but the same pair fails on write-back. A virtual base
    // compares the source too, and for a web source the reference is then enough.
    const Case cases[] = {
        {"all keys, case and trailing blanks aside", {{"TUBE ", "t1", "cu", "fab", "u1"}, {}}, &line, real, ArticleCommand::Record, true},
        {"another user field", {{"Tube", "T1", "CU", "FAB", "U2"}, {}}, &line, real, ArticleCommand::Record, false},
        {"by reference only", {{"Autre", "T1", "", "", ""}, {}}, &line, byReference, ArticleCommand::Record, true},
        {"lines in columns: no user field", {{"Tube", "T1", "CU", "FAB", "X"}, {}}, &line, columns, ArticleCommand::Record, true},
        {"lines in columns: a carrier's number is compared", {{"Tube", "T1", "CU", "FAB", "RECORD 002"}, {}}, &numbered, columns, ArticleCommand::Record, false},
        {"write-back compares it", {{"Tube", "T1", "CU", "FAB", "X"}, {}}, &line, columns, ArticleCommand::WriteBack, false},
        {"virtual: same source, same keys", {{"Tube", "T1", "CU", "FAB", "U1"}, "Plomberie.zxb"}, &line, virtualBase, ArticleCommand::Record, true},
        {"virtual: another source", {{"Tube", "T1", "CU", "FAB", "U1"}, "Autre.zxb"}, &line, virtualBase, ArticleCommand::Record, false},
        {"virtual: web source by reference", {{"", "W1", "", "", ""}, "Tarif [0305].Zxb"}, &web, virtualBase, ArticleCommand::Record, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArticleMatches(c.article, *c.line, LineSourceOf(*c.line), c.kind, c.command), c.matches);
    }
    // The name comes back with a capital, "plomberie.zxb" as "Plomberie.zxb"; QString's == minds
    // letter case, so this line really checks it.
    EXPECT_EQ(LineSourceOf(line).name, QStringLiteral("Plomberie.zxb"));
    EXPECT_TRUE(LineSourceOf(web).web);
}

// The search looks past the seek's own row, up to 101 rows on either side and no further.
TEST_F(SourceBaseTest, TheSearchWalksUpTo101RowsAroundTheSeek) {
    // The 150 filler rows have suppliers A000 to A149, padded to three digits so that text order
    // is number order. A050X then falls right after A050, behind 51 of them, and A149X comes after
    // all 150.
    const QString base = MakeBase(3, QStringLiteral("Walk.zxb"));
    // Rows that sort just after the seek but do not match, then the wanted one.
    for (int i = 0; i < 150; ++i)
        testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 1,
                                                 {{QStringLiteral("Supplier"), QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))}}));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 1, {{QStringLiteral("Supplier"), QStringLiteral("A050X")}, {QStringLiteral("Familly"), QStringLiteral("NEAR")}}));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 1, {{QStringLiteral("Supplier"), QStringLiteral("A149X")}, {QStringLiteral("Familly"), QStringLiteral("FAR")}}));
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base, false, true);
    db::RecordsetPtr articles = d->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
    articles->SetIndex(QStringLiteral("IndexOnDescription"));
    // Makes the test that the search applies to its current row. The lambda keeps only the
    // pointer, which string literals allow because they live as long as the program.
    const auto familyIs = [](const char* family) {
        return [family](db::Recordset& rs) {
            return rs.Fields(QStringLiteral("Familly")).Value().toString() == QLatin1String(family);
        };
    };
    const LineValues line = KeysLine({"Tube", "T1", "", "", ""});
    EXPECT_TRUE(FindArticle(*articles, line, false, familyIs("NEAR")));
    EXPECT_EQ(articles->Fields(QStringLiteral("Supplier")).Value().toString(), QStringLiteral("A050X"));
    // The FAR row is in the base, but more than 101 rows past the seek, so the answer is false.
    EXPECT_FALSE(FindArticle(*articles, line, false, familyIs("FAR")));
    // Backwards from a seek beyond the wanted row.
    const LineValues after = KeysLine({"Tube", "T1", "", "A120", ""});
    // From A120 the wanted A050X lies 70 rows back, A119 down to A051 and then itself, within the
    // 101.
    EXPECT_TRUE(FindArticle(*articles, after, false, familyIs("NEAR")));
    articles->Close();
    d->Close();
}

// The walk by queries of the index finds what the walk through the table finds, on the same row,
// whatever Nulls, blanks, letter case and repeated keys stand around the seek, on either index.
TEST_F(SourceBaseTest, TheWalkByQueriesFindsWhatTheTableWalkFinds) {
    const QString base = MakeBase(3, QStringLiteral("Walk.zxb"));
    // Near-equal keys on purpose: they differ by letter case, a trailing blank or emptiness, where
    // an index order and a query order could part ways.
    const QStringList descriptions{"Tube", "tube", "Tube ", "Coude", ""};
    const QStringList suppliers{"A", "b", "", "B"};
    {
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base);
        db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
        ws->BeginTrans();
        // n runs over all 5 x 4 x 40 = 800 rows while i restarts for each pair. References run T0
        // to T6, so each description and supplier pair holds five or six rows of the same
        // reference: the repeated keys.
        int n = 0;
        for (const QString& description : descriptions)
            for (const QString& supplier : suppliers)
                for (int i = 0; i < 40; ++i, ++n)
                    d->Execute(QStringLiteral("INSERT INTO Articles (Description, Reference, Familly, Supplier, "
                                              "UserDefinedField) VALUES (?1, ?2, ?3, ?4, ?5)"),
                               {description, QStringLiteral("T%1").arg(i % 7), QStringLiteral("F%1").arg(n % 3),
                                supplier, n % 4 == 0 ? QStringLiteral("U") : QString()});
        // The divisors 5, 7, 3 and 11 share no factor, so Nulls fall on fields alone and together:
        // a row whose _rid is a multiple of 35 loses both family and supplier.
        d->Execute(QStringLiteral("UPDATE Articles SET Familly = NULL WHERE _rid % 5 = 0"), {});
        d->Execute(QStringLiteral("UPDATE Articles SET Supplier = NULL WHERE _rid % 7 = 0"), {});
        d->Execute(QStringLiteral("UPDATE Articles SET UserDefinedField = NULL WHERE _rid % 3 = 0"), {});
        d->Execute(QStringLiteral("UPDATE Articles SET Reference = NULL WHERE _rid % 11 = 0"), {});
        ws->CommitTrans();
        d->Close();
    }
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base, false, true);
    db::RecordsetPtr articles = d->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
    ArticleWalk walk(*d, *articles, false);
    int found = 0, probes = 0;
    for (const bool byReference : {false, true}) {
        articles->SetIndex(byReference ? QStringLiteral("IndexOnReference") : QStringLiteral("IndexOnDescription"));
        ArticleBaseKind kind;
        kind.byReference = byReference;
        // Tuba sorts just before Tube and Zinc after the other descriptions; like T9 and supplier
        // Z they are in no row, so the seek also lands between and beyond keys. In all there are 2
        // x 7 x 4 x 5 x 3 x 2 = 1680 probes.
        for (const QString& description : descriptions + QStringList{"Tuba", "Zinc"})
            for (const char* reference : {"T0", "T3", "T9", ""})
                for (const QString& supplier : suppliers + QStringList{"Z"})
                    for (const char* family : {"F0", "F2", ""})
                        for (const char* user : {"", "U"}) {
                            const LineValues line = KeysLine({description, QString::fromLatin1(reference), QString::fromLatin1(family),
                                                              supplier, QString::fromLatin1(user)});
                            const LineSource none;
                            const bool byTable = FindArticle(*articles, line, byReference, [&](db::Recordset& rs) {
                                return RecordMatches(rs, line, none, kind, ArticleCommand::Record);
                            });
                            // Kept now because the second search moves the same recordset.
                            const QString tableRow = byTable ? articles->Bookmark() : QString();
                            const bool byQueries = walk.Find(line, none, kind, ArticleCommand::Record, byReference);
                            ASSERT_EQ(byQueries, byTable) << description.toStdString() << "|" << reference << "|"
                                                          << supplier.toStdString() << "|" << family << "|" << user
                                                          << " by reference " << byReference;
                            if (byTable) {
                                ASSERT_EQ(articles->Bookmark(), tableRow);
                            }
                            found += byTable ? 1 : 0;
                            ++probes;
                        }
    }
    // Two walks that found nothing at all would agree as well. More than 420 of the 1680 probes
    // must succeed and at least one must fail, so both answers are compared.
    EXPECT_GT(found, probes / 4) << "the probes find articles near and far from the seek";
    EXPECT_LT(found, probes);
    articles->Close();
    d->Close();
}

// The mapping, row by row, for each kind of base and command.
TEST_F(SourceBaseTest, AnArticleTakesTheMappedFieldsOfItsBaseKind) {
    LineValues line = KeysLine({"Tube", "T1", "CU", "FAB", "U1"}, QStringLiteral("03 - plomberie.zxb"));
    line.unit = QStringLiteral("m");
    line.currency = 2;
    line.pricePerUnit = 12.5;
    line.priceOff = 10;
    line.timePerUnit = 0.5;
    line.forcedSellingPrice = 30;
    line.alterDate = 45000;
    line.supplyKind = 3;
    line.timeKind = 4;
    // Joins the field names in the order given, so the cases check the order as well as the set.
    const auto names = [](const std::vector<MappedField>& fields) {
        QStringList n;
        for (const MappedField& f : fields)
            n << f.field;
        return n.join(QLatin1Char(','));
    };
    ArticleBaseKind ordinary, forced, virtualBase, readOnly;
    forced.forcedPrice = true;
    virtualBase.virtualBase = true;
    readOnly.pricesReadOnly = true;
    const Currency text{true, QStringLiteral("EUR")};
    struct Case {
        const char* name;
        ArticleBaseKind kind;
        ArticleCommand command;
        const char* fields;
    };
    // forcedPrice adds SellingPriceForced before AlterDate; a virtual base adds that and the two
    // source fields. Read-only prices drop Currencies, PriceOff and HardPrice. Write-back puts
    // Description first, and gives a virtual base none of its extra fields.
    const Case cases[] = {
        {"ordinary", ordinary, ArticleCommand::Record,
         "Reference,Familly,UserDefinedField,Supplier,Unit,Description,Currencies,SupplyKind,KindOfWork,WorkTime,"
         "PriceOff,HardPrice,BaseDate,AlterDate"},
        {"forced price", forced, ArticleCommand::Record,
         "Reference,Familly,UserDefinedField,Supplier,Unit,Description,Currencies,SupplyKind,KindOfWork,WorkTime,"
         "PriceOff,HardPrice,BaseDate,SellingPriceForced,AlterDate"},
        {"virtual", virtualBase, ArticleCommand::Record,
         "Reference,Familly,UserDefinedField,Supplier,Unit,Description,Currencies,SupplyKind,KindOfWork,WorkTime,"
         "PriceOff,HardPrice,BaseDate,SellingPriceForced,AlterDate,DatabaseSourcePath,DatabaseSourceName"},
        {"prices read-only", readOnly, ArticleCommand::Record,
         "Reference,Familly,UserDefinedField,Supplier,Unit,Description,SupplyKind,KindOfWork,WorkTime,BaseDate,AlterDate"},
        {"write-back, virtual fields never", virtualBase, ArticleCommand::WriteBack,
         "Description,Reference,Familly,UserDefinedField,Supplier,Unit,Currencies,SupplyKind,KindOfWork,WorkTime,"
         "PriceOff,HardPrice,BaseDate,AlterDate"},
        {"write-back, forced price", forced, ArticleCommand::WriteBack,
         "Description,Reference,Familly,UserDefinedField,Supplier,Unit,Currencies,SupplyKind,KindOfWork,WorkTime,"
         "PriceOff,HardPrice,BaseDate,SellingPriceForced,AlterDate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(ArticleFields(line, c.kind, c.command, text, 0, 46000)), QString::fromLatin1(c.fields));
    }
    // An absent field gives an invalid QVariant, which converts to 0 or an empty string, so it
    // cannot pass for one of the values expected below.
    const auto value = [](const std::vector<MappedField>& fields, const char* name) {
        for (const MappedField& f : fields)
            if (f.field == QLatin1String(name))
                return f.value;
        return QVariant();
    };
    const auto fields = ArticleFields(line, virtualBase, ArticleCommand::Record, text, 0, 46000);
    EXPECT_EQ(value(fields, "Currencies").toString(), QStringLiteral("EUR"));
    EXPECT_EQ(value(fields, "HardPrice").toDouble(), 12.5);
    EXPECT_EQ(value(fields, "KindOfWork").toInt(), 4);
    // With 0 given as base date, the last argument, 46000, is taken; further down 44000 is given
    // and kept.
    EXPECT_EQ(value(fields, "BaseDate").toDouble(), 46000);
    EXPECT_EQ(value(fields, "DatabaseSourcePath").toInt(), 3);
    EXPECT_EQ(value(fields, "DatabaseSourceName").toString(), QStringLiteral("Plomberie.zxb"));
    EXPECT_EQ(value(ArticleFields(line, ordinary, ArticleCommand::Record, Currency{}, 44000, 46000), "Currencies").toDouble(), 2);
    EXPECT_EQ(value(ArticleFields(line, ordinary, ArticleCommand::Record, Currency{}, 44000, 46000), "BaseDate").toDouble(), 44000);
    // Ties the mapping to the write gate: with read-only prices no field that the gate lists as a
    // price may be among those written.
    for (const MappedField& f : ArticleFields(line, readOnly, ArticleCommand::Record, text, 0, 1))
        EXPECT_FALSE(ArticleWriteGate::PriceFields().contains(f.field)) << f.field.toStdString();
}

} // namespace
