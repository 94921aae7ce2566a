// A group line's article found again in its source base, without any window: real bases made by
// the creation routines, dated issues of a downloaded base, a discount file, calculation sheets.
#include "bases/groups/GroupSourceLookup.h"

#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "tests/bases/groups/GroupWindowFixture.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QFile>

namespace {

using namespace testsupport;
using ui::TestScript;
using Outcome = GroupSourceLookup::Outcome;

// The flags stand in the order of Request::keys: description, reference, family, supplier, user
// field. A checked box whose key is empty does not restrict the search, since lines built without
// a family still find articles of family F1.
constexpr std::array<bool, 5> kAllKeys{true, true, true, true, true};

// The helpers write real files into two folders with different rules: folder 9 holds downloaded
// bases, where issue dates and the discount file count, while folder 3 holds ordinary ones. The
// tests differ mostly in which of the two they fill.
class GroupSourceLookupTest : public GroupWindowTest {
protected:
    // Removes the files but leaves subfolders alone. A lookup that still has a base of this folder
    // open should be gone before the call, which is why the callers keep theirs in a narrower
    // scope.
    void ClearFolder9() {
        QDir folder(NativeFolder(9));
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
    }
    // The last two keys stay empty, so a request is sought by description, reference and family at
    // most; an omitted argument leaves its key empty too.
    static GroupSourceLookup::Request Line(int path, const QString& base, const QString& description,
                                           const QString& reference = {}, const QString& family = {}) {
        GroupSourceLookup::Request r;
        r.path = path;
        r.baseName = base;
        r.keys = {description, reference, family, QString(), QString()};
        return r;
    }
    // Adds one record and hands the path back, so that the call can wrap MakeBase and still yield
    // the base's path. Family F1 and price 10 are there unless the caller gives others.
    static QString Article(const QString& path, const QString& description, const QString& reference,
                           const QVariantMap& more = {}) {
        QVariantMap fields{{QStringLiteral("Description"), description}, {QStringLiteral("Reference"), reference},
                           {QStringLiteral("Familly"), QStringLiteral("F1")}, {QStringLiteral("HardPrice"), 10.0}};
        // The caller's fields go in last because insert replaces the value of an existing key: a
        // "Familly" of CU in more takes the place of F1 instead of standing beside it.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            fields.insert(it.key(), it.value());
        AddArticleFields(path, fields);
        return path;
    }
    // A calculation sheet whose row 2 holds price, discount and time (texts as given, numbers as numbers).
    static QByteArray Sheet(const QVariantList& row2) {
        // Columns count from 1 while the list counts from 0, so the first value, the price, lands
        // in row 2, column 1.
        sheet::Workbook book;
        for (int c = 0; c < row2.size(); ++c) {
            if (row2[c].typeId() == QMetaType::QString)
                book.SetTextRC(2, c + 1, row2[c].toString());
            else
                book.SetNumberRC(2, c + 1, row2[c].toDouble());
        }
        // The SpreadSheet field takes the bytes of a workbook file, so the book is written to disk
        // and read back. Every call uses the same name, and the file is deleted once its bytes are
        // in memory.
        const QString file = TempFolder + QStringLiteral("lookup.vts");
        book.Write(file);
        const QByteArray bytes = fs::ReadAllBytes(file);
        fs::Kill(file);
        return bytes;
    }
    // A downloaded base of folder 9 with its header, and the discount file made for it.
    static QString WebBase(const QString& file, const QString& type = QStringLiteral("Tarif avec CODE REMISE"),
                           const QString& madeFor = {}, const QString& supplier = QStringLiteral(" fab1 ")) {
        // The default supplier " fab1 " differs from the FAB1 of the discount file in case and
        // outer spaces, so a discount found through this base also shows that neither matters.
        const QString path = MakeBase(9, file, Temporary::ArticleKind::Standard, 0);
        WriteSupplierHeader(path, type, supplier, file);
        Article(path, QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("Familly"), QStringLiteral("CU")}});
        Article(path, QStringLiteral("Coude"), QStringLiteral("C1"), {{QStringLiteral("Familly"), QStringLiteral("XX")}});
        DiscountHeaderRow header;
        header.codeFab = QStringLiteral("FAB1");
        // Without madeFor the discount file is declared for this very base; another name makes the
        // two disagree, which is how the wrong date case is set up.
        header.databaseName = madeFor.isEmpty() ? file : madeFor;
        // Only family CU gets a discount, 35. Tube T1 belongs to it, while Coude C1 has family XX
        // and therefore stands for an article without an entry.
        DiscountRow cu;
        cu.codeFab = QStringLiteral("FAB1");
        cu.famPR = QStringLiteral("CU");
        cu.currentMonth = 35.0;
        WriteDiscountFile(Path(9, QStringLiteral("Remises.rem")), {header}, {cu});
        return path;
    }
};

// As a plain number 1299 is greater than 0305, yet 0305 must win: the digits are ordered as month
// and year, 12/99 before 03/05. The descriptions differ between these two issues so that a wrong
// choice shows in the article as well.
TEST_F(GroupSourceLookupTest, ADatedLineTakesTheNewestIssueOfItsFamilyEvenWhenItsOwnIsGone) {
    Article(MakeBase(9, QStringLiteral("Tarif [0305].ZXB"), Temporary::ArticleKind::Standard, 0),
            QStringLiteral("Tube"), QStringLiteral("T1"));
    Article(MakeBase(9, QStringLiteral("Tarif [1299].ZXB"), Temporary::ArticleKind::Standard, 0),
            QStringLiteral("Tube ancien"), QStringLiteral("T1"));
    const QString folder = DataPaths[9];
    // The 0105 issue asked for does not exist yet at this point; it is created further down. The
    // name alone is enough to lead to its family.
    EXPECT_EQ(GroupSourceLookup::ResolveIssue(folder, 9, QStringLiteral("Tarif [0105].ZXB")),
              QStringLiteral("Tarif [0305].ZXB"));
    // A name with the ~WEB mark in place of a date resolves to the newest issue as well, and the
    // result has the spelling of the file found, not the lower case extension of the request.
    EXPECT_EQ(GroupSourceLookup::ResolveIssue(folder, 9, QStringLiteral("Tarif [~WEB].zxb")),
              QStringLiteral("Tarif [0305].ZXB"));
    // Outside the download folders a bracketed date is part of an ordinary name.
    EXPECT_EQ(GroupSourceLookup::ResolveIssue(folder, 3, QStringLiteral("Tarif [0105].ZXB")),
              QStringLiteral("Tarif [0105].ZXB"));
    // Now the line's own issue exists and holds T1 too, so the reference alone would be found in
    // either base. The opened file name below tells that the newer one was still preferred.
    Article(MakeBase(9, QStringLiteral("Tarif [0105].ZXB"), Temporary::ArticleKind::Standard, 0),
            QStringLiteral("Tube"), QStringLiteral("T1"));
    // Only the reference counts on a dated base, whatever the boxes say.
    GroupSourceLookup lookup({false, false, false, false, false}, true);
    // Description and family are wrong on purpose: if either took part in the search, the article
    // would not be found.
    const auto found = lookup.Locate(Line(9, QStringLiteral("Tarif [0105].ZXB"), QStringLiteral("autre libellé"),
                                          QStringLiteral("T1"), QStringLiteral("autre famille")));
    ASSERT_EQ(found.outcome, Outcome::Found) << found.status.toStdString();
    // The comparison is case sensitive: the opened name ends in .zxb although ResolveIssue gives
    // .ZXB for the same file.
    EXPECT_EQ(found.openedFileName, QStringLiteral("Tarif [0305].zxb"));
    EXPECT_EQ(found.Field("Description").toString(), QStringLiteral("Tube"));
    EXPECT_EQ(found.pathNumber, 9);
}

TEST_F(GroupSourceLookupTest, TheBoxesChooseTheKeysOfOrdinaryBasesAndManySharedFirstKeysStillFindTheArticle) {
    const QString path = MakeBase(3, QStringLiteral("Plomberie.ZXB"), Temporary::ArticleKind::Standard, 0);
    // All 300 records share the description, so an index on it leads only to the start of a long
    // run. The price equals the number in the reference, which identifies the record reached: R007
    // costs 7, R250 costs 250.
    for (int i = 0; i < 300; ++i)
        Article(path, QStringLiteral("Tube"), QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')),
                {{QStringLiteral("HardPrice"), double(i)}});
    {
        GroupSourceLookup lookup(kAllKeys, true);
        // Base name, description and reference are all in another case than stored, and the match
        // must still succeed. R250 lies deep in the run of equal descriptions, so stopping after
        // the first few would miss it.
        const auto far = lookup.Locate(Line(3, QStringLiteral("plomberie.zxb"), QStringLiteral("tube"), QStringLiteral("r250")));
        ASSERT_EQ(far.outcome, Outcome::Found) << far.status.toStdString();
        EXPECT_EQ(far.Field("HardPrice").toDouble(), 250.0);
        EXPECT_EQ(far.status, QStringLiteral("Ok ! article trouvé"));
        // The description exists 300 times but never with this reference, so the search must end
        // at the close of the run and not settle for a record that matches only the first key.
        const auto none = lookup.Locate(Line(3, QStringLiteral("Plomberie.ZXB"), QStringLiteral("Tube"), QStringLiteral("R999")));
        EXPECT_EQ(none.outcome, Outcome::Unresolved);
        EXPECT_EQ(none.status, QStringLiteral("ARTICLE INTROUVABLE"));
        EXPECT_EQ(none.report, QStringLiteral("Article introuvable"));
    }
    // The description unchecked: the reference alone finds it; every box unchecked: the first
    // record in the user field's order.
    GroupSourceLookup byReference({false, true, true, true, true}, true);
    EXPECT_EQ(byReference.Locate(Line(3, QStringLiteral("Plomberie.ZXB"), QStringLiteral("Autre"), QStringLiteral("R007")))
                  .Field("HardPrice")
                  .toDouble(),
              7.0);
    GroupSourceLookup none({false, false, false, false, false}, true);
    // Neither "Autre" nor "X" is in the base; with no box checked the keys are not compared, and a
    // base with records gives a result regardless.
    EXPECT_EQ(none.Locate(Line(3, QStringLiteral("Plomberie.ZXB"), QStringLiteral("Autre"), QStringLiteral("X"))).outcome,
              Outcome::Found);
    // The first key that is filled in chooses the index: family at 2 comes before supplier at 3.
    // With nothing filled in the choice falls on 4, the user field.
    EXPECT_EQ(GroupSourceLookup::ChosenIndex({QString(), QString(), QStringLiteral("F"), QStringLiteral("S"), QString()}), 2);
    EXPECT_EQ(GroupSourceLookup::ChosenIndex({}), 4);
}

TEST_F(GroupSourceLookupTest, MissingEmptyForeignAndReadOnlyBases) {
    MakeBase(3, QStringLiteral("Vide.ZXB"), Temporary::ArticleKind::Standard, 0);
    const QString path = Article(MakeBase(3, QStringLiteral("Lecture.ZXB"), Temporary::ArticleKind::Standard, 0),
                                 QStringLiteral("Tube"), QStringLiteral("T1"));
    // Opening for writing creates a file of zero bytes: the name and extension are those of a
    // base, but the content is not.
    QFile(fs::ToNative(Path(3, QStringLiteral("Faux.ZXB")))).open(QIODevice::WriteOnly);
    // The base is write protected before the lookup opens it, so a lookup that insisted on write
    // access would fail on it.
    QFile::setPermissions(fs::ToNative(path), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    GroupSourceLookup lookup(kAllKeys, true);
    struct Case {
        const char* base;
        const char* status;
        const char* report;
    };
    // Two of the names carry a folder part. They get the same answer as a missing file even though
    // Lecture.ZXB itself exists in folder 3, so a line cannot lead out of its own folder. A base
    // that opens but has no records has a status of its own.
    const Case cases[] = {
        {"Absente.ZXB", "INVALIDE OU MANQUANT", "Article invalide ou manquant"},
        {"Faux.ZXB", "INVALIDE OU MANQUANT", "Article invalide ou manquant"},
        {"..\\P3\\Lecture.ZXB", "INVALIDE OU MANQUANT", "Article invalide ou manquant"},
        {"sub/Lecture.ZXB", "INVALIDE OU MANQUANT", "Article invalide ou manquant"},
        {"Vide.ZXB", "BASE VIDE", "La base est vide"},
    };
    // One lookup serves all the cases, so a base that fails to open must leave it able to open the
    // next one; the read-only base after the loop depends on that too.
    for (const Case& c : cases) {
        const auto r = lookup.Locate(Line(3, QString::fromUtf8(c.base), QStringLiteral("Tube")));
        EXPECT_EQ(r.outcome, Outcome::Unresolved) << c.base;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status)) << c.base;
        EXPECT_EQ(r.report, QString::fromUtf8(c.report)) << c.base;
    }
    const auto readOnly = lookup.Locate(Line(3, QStringLiteral("Lecture.ZXB"), QStringLiteral("Tube")));
    EXPECT_EQ(readOnly.outcome, Outcome::Found) << readOnly.status.toStdString();
    // The lookup lives until the end of the test, so it is closed explicitly before the file's
    // permissions change.
    lookup.Close();
    // Nothing was written into it.
    QFile::setPermissions(fs::ToNative(path), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(GroupSourceLookupTest, TheCalculationSheetGivesPriceDiscountAndTimeWithinTheirBounds) {
    const QString path = MakeBase(3, QStringLiteral("Calcul.ZXB"), Temporary::ArticleKind::Standard, 0);
    // The sheet holds the discount as a fraction and the result gives it in percent: 0.15 becomes
    // 15. Price and time come through unchanged, and the price keeps its third decimal.
    Article(path, QStringLiteral("Normal"), QStringLiteral("N"), {{QStringLiteral("SpreadSheet"), Sheet({120.456, 0.15, 1.5})}});
    // Each value breaks one bound and is clamped, not rejected: the price -5 becomes 0, the
    // discount 1.5 would be 150 percent and stops at 99, the time 1e20 stops at 99999999999999.
    Article(path, QStringLiteral("Excès"), QStringLiteral("E"), {{QStringLiteral("SpreadSheet"), Sheet({-5.0, 1.5, 1e20})}});
    // Only the price cell is a text; the valid discount and time do not save the line, which
    // becomes unresolved.
    Article(path, QStringLiteral("Texte"), QStringLiteral("T"), {{QStringLiteral("SpreadSheet"), Sheet({QStringLiteral("x"), 0.1, 1.0})}});
    GroupSourceLookup lookup(kAllKeys, true);
    const auto normal = lookup.Locate(Line(3, QStringLiteral("Calcul.ZXB"), QStringLiteral("Normal")));
    ASSERT_TRUE(normal.fromCalcSheet) << normal.status.toStdString();
    EXPECT_DOUBLE_EQ(normal.calcPrice, 120.456);
    EXPECT_DOUBLE_EQ(normal.calcDiscount, 15.0);
    EXPECT_DOUBLE_EQ(normal.calcTime, 1.5);
    const auto excess = lookup.Locate(Line(3, QStringLiteral("Calcul.ZXB"), QStringLiteral("Excès")));
    EXPECT_EQ(excess.calcPrice, 0.0);
    EXPECT_EQ(excess.calcDiscount, 99.0);
    EXPECT_EQ(excess.calcTime, 99999999999999.0);
    const auto text = lookup.Locate(Line(3, QStringLiteral("Calcul.ZXB"), QStringLiteral("Texte")));
    EXPECT_EQ(text.outcome, Outcome::Unresolved);
    EXPECT_EQ(text.status, QStringLiteral("ERREUR / CALC. ETENDU"));
    EXPECT_EQ(text.report, QStringLiteral("Erreur du calcul calcul étendu de l'article"));
}

TEST_F(GroupSourceLookupTest, ADiscountCodedBaseTakesItsFamilyDiscountAndWarnsUntilTheUserSaysNo) {
    const QString base = QStringLiteral("Fab [0305].ZXB");
    WebBase(base);
    const QString other = QStringLiteral("Fab2 [0305].ZXB");
    Article(MakeBase(9, other, Temporary::ArticleKind::Standard, 0), QStringLiteral("Joint"), QStringLiteral("J1"),
            {{QStringLiteral("Familly"), QStringLiteral("ZZ")}});
    // The header of the second base names the first one, the name for which the discount file was
    // made. The same Remises.rem thus fits both, and family ZZ is simply missing from it.
    WriteSupplierHeader(Path(9, other), QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral("FAB1"), base);
    // The second argument is false here, where message boxes are expected; the test of the
    // downloaded base's problems passes true and expects none.
    GroupSourceLookup lookup(kAllKeys, false);
    const auto tube = lookup.Locate(Line(9, base, QString(), QStringLiteral("T1")));
    ASSERT_EQ(tube.outcome, Outcome::Found) << tube.status.toStdString();
    EXPECT_TRUE(tube.discountFromFile);
    EXPECT_EQ(tube.fileDiscount, 35.0);
    const QString warning = QStringLiteral("La remise de l'article courant n'est pas présente dans le fichier "
                                           "'Remises.rem'\r\nL'article va être importé avec une remise zéro.\r\n\r\n"
                                           "Voulez vous continuer à être averti de ce type d'erreurs jusqu'à la fin de "
                                           "l'import du groupe ?");
    // Clearing the log makes the count below cover only the lookups that follow.
    TestScript::ClearLog();
    // The answers are used in order: Yes to the first elbow keeps the warnings on, No to the
    // second ends them, so the third passes silently. Three lookups give two messages.
    TestScript::Answers({ui::vbYes, ui::vbNo});
    for (int i = 0; i < 3; ++i) {
        // Family XX has no entry, so the discount is zero each time, whether or not the warning is
        // shown.
        const auto elbow = lookup.Locate(Line(9, base, QString(), QStringLiteral("C1")));
        EXPECT_EQ(elbow.fileDiscount, 0.0);
    }
    // A second base of the same transfer: no warning after the No.
    EXPECT_EQ(lookup.Locate(Line(9, other, QString(), QStringLiteral("J1"))).fileDiscount, 0.0);
    // This has to be an ASSERT: the lines after it index the log and need both entries.
    ASSERT_EQ(TestScript::Log().size(), 2u) << ScriptLog();
    EXPECT_EQ(TestScript::Log()[0].text, warning);
    EXPECT_EQ(TestScript::Log()[1].text, warning);
}

TEST_F(GroupSourceLookupTest, TheProblemsOfADownloadedBaseHaveTheirStatusAndReport) {
    const QString base = QStringLiteral("Fab [0305].ZXB");
    struct Case {
        const char* type;
        const char* madeFor;
        bool removeFile;
        bool damageFile;
        Outcome outcome;
        const char* status;
        const char* report;
    };
    // An Unresolved outcome still brings the article, and only the first lookup reports the
    // problem; Abandon is expected where the discount file is missing or unreadable. The two
    // Abandon cases differ in status according to whether the file is there.
    const Case cases[] = {
        {"Tarif public", "", false, false, Outcome::Unresolved, "CHEMIN INCORRECT", "Le chemin est incorrect"},
        {"Tarif avec CODE REMISE", "", true, false, Outcome::Abandon, "REMISES INTROUVABLES",
         "Le fichier remises.rem ou la table de remises est introuvable"},
        {"Tarif avec CODE REMISE", "Autre [0105].ZXB", false, false, Outcome::Unresolved, "MAUVAISE DATE REMISES",
         "La date d'actualisation des remises associée ne correspond pas"},
        {"Tarif avec CODE REMISE", "", false, true, Outcome::Abandon, "REMISES INACCESSIBLES",
         "Fichier remises inaccessible"},
    };
    for (const Case& c : cases) {
        // The cases reuse the same file names, so each must start from an empty folder; the
        // previous lookup has already gone out of scope with its iteration.
        ClearFolder9();
        WebBase(base, QString::fromUtf8(c.type), QString::fromUtf8(c.madeFor));
        const QString file = fs::ToNative(Path(9, QStringLiteral("Remises.rem")));
        if (c.removeFile)
            QFile::remove(file);
        // The damage comes after WebBase, which writes a valid discount file. Truncating keeps the
        // file in place but leaves nothing of a base in it.
        if (c.damageFile) {
            QFile f(file);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("not a base");
        }
        // A fresh lookup per case is needed because a problem is reported once per base and
        // transfer, and the base name is the same throughout.
        GroupSourceLookup lookup(kAllKeys, true);
        const auto r = lookup.Locate(Line(9, base, QString(), QStringLiteral("T1")));
        EXPECT_EQ(r.outcome, c.outcome) << c.status;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status));
        EXPECT_EQ(r.report, QString::fromUtf8(c.report));
        if (c.outcome == Outcome::Unresolved) {
            // The line is still sought and written: the article came.
            EXPECT_EQ(r.Field("Reference").toString(), QStringLiteral("T1")) << c.status;
            // Reported once per base and transfer.
            EXPECT_EQ(lookup.Locate(Line(9, base, QString(), QStringLiteral("T1"))).outcome, Outcome::Found);
        }
    }
    // A supplier the discount file does not know.
    ClearFolder9();
    // The discount file still lists only FAB1, so the supplier INCONNU of the base's header has no
    // counterpart in it.
    WebBase(base, QStringLiteral("Tarif avec CODE REMISE"), {}, QStringLiteral("INCONNU"));
    GroupSourceLookup lookup(kAllKeys, true);
    const auto unknown = lookup.Locate(Line(9, base, QString(), QStringLiteral("T1")));
    EXPECT_EQ(unknown.status, QStringLiteral("CODE FAB INTROUVABLE"));
    EXPECT_EQ(unknown.report, QStringLiteral("Code fabricant introuvable"));
    EXPECT_TRUE(NoMessageShown());
}

} // namespace
