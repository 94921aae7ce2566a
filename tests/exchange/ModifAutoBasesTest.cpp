// The request window over real article bases opened from the article window, and the modes of
// conditions only: the sheet carried into articles or removed, the specific base made of lines.
#include "tests/exchange/ModifAutoFixture.h"

#include "bases/files/CreateDataFile.h"
#include "bases/files/GetMultiBases.h"
#include "exchange/RequestFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/Outline.h"
#include "quotewin/tree/Poste2.h"

#include <QLabel>
#include <QTimer>

namespace {

using testsupport::TaskIndex;
using ui::TestScript;

// Runs the request window on real article base files and checks the result in three places: the
// window's labels, the logged messages and the rows read back from the files. A test makes its
// bases, registers what the scripted forms and messages will answer, then opens the window,
// because the answers are used while the window is open. Base runs go through an article window or
// through the shared DialogNumber and BaseToOpen globals; the specific base is made from a
// quotation's menu. Labels are copied out inside the callback, and the articles are read after the
// window has closed.
class ModifAutoBasesTest : public testsupport::ModifAutoTest {
protected:
    // A folder-1 file that is no base at all.
    static QString DamagedBase(const QString& name) {
        // The 23-character text repeated 40 times gives a file of 920 bytes, so the run meets
        // content it cannot open as a base rather than an empty or absent file.
        const QString path = Path(1, name);
        fs::WriteAllBytesAtomic(path, QByteArray("ceci n'est pas une base").repeated(40));
        return path;
    }
    // Messages give the path in capitals, while the files are made as .ZXB and the scope writes
    // .zxb; capitals on the expected side make the two spellings meet.
    static QString Upper(const QString& path) { return path.toUpper(); }
};

// The damaged and the empty base stand between two good ones in the scope, so the results in
// Stock, the last one, prove that a base that fails does not end the run.
TEST_F(ModifAutoBasesTest, EveryBaseOfTheScopeIsRunUnderItsOwnRightsAndAFailingOneIsTold) {
    const QString tarif = MakeBase(1, QStringLiteral("Tarif.ZXB"));
    const QString stock = MakeFilledBase(1, QStringLiteral("Stock.ZXB"), 40);
    const QString empty = MakeBase(1, QStringLiteral("Vide.ZXB"), Temporary::ArticleKind::Standard, 0);
    DamagedBase(QStringLiteral("Casse.ZXB"));
    ListArtMatrix* w = Open(1, QStringLiteral("Tarif.ZXB"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    TestScript::ClearLog();
    QString status, total;
    QStringList counters;
    InBaseWindow(*w, [&](ModifAuto& f) {
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("Tarif.zxb ; "));
        EXPECT_TRUE(f.Button[0]->isEnabled());
        // The scope is written straight into the box, each name followed by " ; ", the form the
        // window itself gave for its single base.
        f.Text1->setPlainText(QStringLiteral("Tarif.zxb ; Casse.zxb ; Vide.zxb ; Stock.zxb ; "));
        Type(f, QStringLiteral("SI [Famille] = \"F1\" ALORS EFFACER_LIGNE ; SI [Famille] = \"F1\" ALORS [Remise] = 9 ; "
                               "SI [Description] <> \"\" ALORS [Description] = [Description] + \"bis\" ;"));
        // One OK for the damaged base and one for the empty base, queued before the click because
        // the messages come up during the run.
        TestScript::Answers({ui::vbOK, ui::vbOK});
        f.Button[5]->click();
        status = f.Label3->text();
        total = f.Label5->text();
        for (int k = 0; k < 3; ++k)
            counters << f.Label4[size_t(k)]->text();
    });
    // The run still ends as finished although two of its four bases were refused.
    EXPECT_EQ(status, QStringLiteral("Terminé"));
    EXPECT_EQ(total, QStringLiteral("40/40"));
    // The figures are those of the last base alone. In Stock the first request erases 1 of 40
    // articles, the second finds no F1 article left, and the third changes the 39 that remain. Had
    // Tarif been added in, the first figure would be 2.
    EXPECT_EQ(counters, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("39")}));
    // The article of family F1 is gone and the later requests passed it over.
    EXPECT_EQ(ArticleCount(tarif), 2);
    // The request joins "bis" without a space, yet the article is looked up with one: the join
    // puts it in. The lookup goes by the new description, so it also proves that the third request
    // was written.
    EXPECT_EQ(ArticleField(tarif, QStringLiteral("Article 0000 bis"), QStringLiteral("Familly")).toString(),
              QStringLiteral("F0"));
    EXPECT_EQ(ArticleCount(stock), 39);
    EXPECT_EQ(ArticleCount(empty), 0);
    const ui::DialogRecord* damaged =
        TestScript::FindMessageStartingWith(QStringLiteral("Traitement du fichier : ") + Upper(Path(1, QStringLiteral("Casse.zxb"))) +
                                            QStringLiteral(" IMPOSSIBLE !\r\n\r\n"));
    EXPECT_NE(damaged, nullptr) << testsupport::ScriptLog();
    // A base without articles gets the same opening words as a damaged one; only this beginning is
    // checked, not the reason that follows.
    EXPECT_NE(TestScript::FindMessageStartingWith(QStringLiteral("Traitement du fichier : ") +
                                                  Upper(Path(1, QStringLiteral("Vide.zxb"))) + QStringLiteral(" IMPOSSIBLE !")),
              nullptr);
}

TEST_F(ModifAutoBasesTest, PricesReadOnlyAndMissingFieldsAreRefusedBeforeAnyArticleChanges) {
    const QString tarif = MakeBase(1, QStringLiteral("Tarif.ZXB"));
    // The rights are written before the article window opens, so that the window and the runs
    // started from it work under them.
    WriteRights(1, QStringLiteral("RWEP"));
    ListArtMatrix* w = Open(1, QStringLiteral("Tarif.ZXB"));
    ASSERT_NE(w, nullptr);
    const QString upper = Upper(Path(1, QStringLiteral("Tarif.zxb")));
    struct Refusal {
        const char* request;
        QString message;
    };
    // Four refusals: a price field as result, the same name in small letters, which is not
    // accepted as a result field, an erasure, and a field refused although it stands only in the
    // condition. The messages spell some field names otherwise than the requests do, so the
    // expected texts must not be aligned with them.
    const std::vector<Refusal> cases = {
        {"SI [Remise] = 0 ALORS [Prix_unitaire] = 5 ;",
         QStringLiteral("Vous ne pouvez employer le champ 'Prix_Unitaire' sur la base ") + upper +
             QStringLiteral(" car il s'agit d'une base cryptée ou bien vous ne disposez pas de droits sur les prix.")},
        {"SI [Remise] = 0 ALORS [prix_unitaire] = 5 ;",
         QStringLiteral("Le résultat d'une requète doit porter sur\run champ ou effacer une ligne.\rCe n'est pas le cas "
                        "pour la requête N° 1")},
        {"SI [Remise] = 0 ALORS EFFACER_LIGNE ;",
         QStringLiteral("Vous ne pouvez effacer des articles de la base ") + upper +
             QStringLiteral(" car vous ne disposez pas de droits sur les prix.\rErreur dans la requête N° 1")},
        {"SI [Prix_Unit_Forcé] = 0 ALORS [Remise] = 5 ;",
         QStringLiteral("Vous ne pouvez employer le champ 'Prix_Unit-Forcé' sur cette base car elle n'a pas été dédiée "
                        "aux marchés au bordereau à sa création.")},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.request);
        // The log is emptied for each case, so a message left by an earlier request cannot satisfy
        // the check.
        TestScript::ClearLog();
        InBaseWindow(*w, [&](ModifAuto& f) {
            Type(f, QString::fromUtf8(c.request));
            TestScript::Answer(ui::vbOK);
            f.Button[5]->click();
            // After a refusal the window leaves text selected in the request box.
            EXPECT_FALSE(f.Text2->textCursor().selectedText().isEmpty());
        });
        EXPECT_TRUE(testsupport::MessageShown(c.message)) << testsupport::ScriptLog();
        // Both are checked after each case: 3 articles show that nothing was erased, and the price
        // of 10 that the assignment of 5 was not written.
        EXPECT_EQ(ArticleCount(tarif), 3);
        EXPECT_EQ(ArticleField(tarif, QStringLiteral("Article 0000"), QStringLiteral("HardPrice")).toDouble(), 10.0);
    }
    // The fields that are not prices may still be written.
    InBaseWindow(*w, [&](ModifAuto& f) {
        Type(f, QStringLiteral("SI [Remise] = 0 ALORS [Fabricant] = \"Acme\" ;"));
        f.Button[5]->click();
    });
    EXPECT_EQ(ArticleField(tarif, QStringLiteral("Article 0001"), QStringLiteral("Supplier")).toString(), QStringLiteral("Acme"));
}

// The window is opened directly, without an article window, so the test itself sets the folder
// number, the base and the four mode numbers that the window reads from globals.
TEST_F(ModifAutoBasesTest, AReadOnlyBaseIsRefusedAndTheStopEndsBetweenBases) {
    const QString a = MakeFilledBase(2, QStringLiteral("Alpha.ZXB"), 30);
    const QString b = MakeFilledBase(2, QStringLiteral("Beta.ZXB"), 30);
    WriteRights(2, QStringLiteral("RO"));
    CurrentPathNumber = 2;
    BaseToOpen = a;
    DialogNumber8 = 0, DialogNumber9 = 0, DialogNumber2 = 0, DialogNumber3 = 0;
    TestScript::ClearLog();
    TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
        f.Text1->setPlainText(QStringLiteral("Alpha.zxb ; "));
        Type(f, QStringLiteral("SI [Remise] = 0 ALORS [Fabricant] = \"Acme\" ;"));
        TestScript::Answer(ui::vbOK);
        f.Button[5]->click();
        f.Button[8]->click();
    });
    ModifAuto::ShowCentred(nullptr);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Traitement du fichier : ") + Upper(Path(2, QStringLiteral("Alpha.zxb"))) +
                                          QStringLiteral(" IMPOSSIBLE !\r\n\r\nVous ne disposez pas des droits d'écriture sur "
                                                         "cette base.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(ArticleCount(a, QStringLiteral("Supplier = 'Acme'")), 0);

    WriteRights(2, QStringLiteral("RW"));
    QString status;
    TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
        f.Text1->setPlainText(QStringLiteral("Alpha.zxb ; Beta.zxb ; A ;"));
        Type(f, QStringLiteral("SI [Remise] = 0 ALORS [Fabricant] = \"Acme\" ;"));
        // Queued before the run starts, the click on the stop button is delivered when the run
        // first lets events through. Placed after the next line it would come too late, since that
        // click returns only when the run is over.
        QTimer::singleShot(0, &f, [&f] { f.Command1->click(); });
        f.Button[5]->click();
        status = f.Label3->text();
        // The same button that stopped the run now leaves its panel, before the window is closed.
        f.Command1->click();
        f.Button[8]->click();
    });
    ModifAuto::ShowCentred(nullptr);
    EXPECT_EQ(status, QStringLiteral("Non terminé !!!"));
    // The moment of the stop is not fixed, so 0 to 29 changed articles pass; Beta, next in the
    // scope, must have none.
    EXPECT_LT(ArticleCount(a, QStringLiteral("Supplier = 'Acme'")), 30);
    EXPECT_EQ(ArticleCount(b, QStringLiteral("Supplier = 'Acme'")), 0);
}

TEST_F(ModifAutoBasesTest, TheSheetIsCarriedIntoMatchingArticlesOrRemovedAndAnUnreadableOneIsTold) {
    const QString base = MakeBase(1, QStringLiteral("Tarif.ZXB"));
    ListArtMatrix* w = Open(1, QStringLiteral("Tarif.ZXB"));
    ASSERT_NE(w, nullptr);
    const QString sheet = TempFolder + QStringLiteral("ArtSheet.TMP");
    const QByteArray bytes = QByteArray("feuille de calcul ").repeated(3000);
    fs::WriteAllBytesAtomic(sheet, bytes);
    // One run in the sheet mode: 0 in removal carries the sheet file into the articles, -1 empties
    // their sheets. The requests have a condition and no ALORS part. The globals are set again for
    // each run and put back to 0 afterwards, so that no later window opens in this mode.
    const auto run = [&](double removal, const QString& request, std::vector<int> answers) {
        DialogNumber8 = 0, DialogNumber9 = -1, DialogNumber2 = -1, DialogNumber3 = removal;
        BaseToOpen = base;
        TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
            EXPECT_FALSE(f.Button[3]->isEnabled());
            Type(f, request);
            for (int answer : answers)
                TestScript::Answer(answer);
            f.Button[5]->click();
            // The panel shows only if the run started; after a No to the warning there may be none
            // to leave.
            if (f.SSFrame3->isVisible())
                f.Command1->click();
            f.Button[8]->click();
        });
        ModifAuto::ShowCentred(w);
        DialogNumber9 = DialogNumber2 = DialogNumber3 = 0;
    };
    TestScript::ClearLog();
    // Answered No, the run must leave the articles without a sheet; the second button is the
    // default one.
    run(0, QStringLiteral("SI [Famille] = \"F1\" OU [Famille] = \"F2\";"), {ui::vbNo});
    EXPECT_EQ(TestScript::Messages().front().text,
              QStringLiteral("ATTENTION : Les éventuels calculs étendus présents dans les articles ciblés par la requête "
                             "vont être remplacés.\r\rEtes-vous sûr de vouloir continuer ?"));
    EXPECT_EQ(TestScript::Messages().front().defaultButton, ui::vbDefaultButton2);
    EXPECT_TRUE(ArticleField(base, QStringLiteral("Article 0001"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    // F1 and F2 match articles 0001 and 0002, which receive the 54000 bytes unchanged; article
    // 0000 is outside the condition and stays empty.
    run(0, QStringLiteral("SI [Famille] = \"F1\" OU [Famille] = \"F2\";"), {ui::vbYes});
    for (const char* d : {"Article 0001", "Article 0002"})
        EXPECT_EQ(ArticleField(base, QString::fromLatin1(d), QStringLiteral("SpreadSheet")).toByteArray(), bytes) << d;
    EXPECT_TRUE(ArticleField(base, QStringLiteral("Article 0000"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    // A sheet file that cannot be read: told, the articles keep their sheets, the run ends normally.
    fs::Kill(sheet);
    // A folder under the sheet's name makes the path exist while reading it as a file fails.
    fs::MkDir(sheet);
    TestScript::ClearLog();
    run(0, QStringLiteral("SI [Description] <> \"\";"), {ui::vbYes, ui::vbOK});
    EXPECT_EQ(ArticleField(base, QStringLiteral("Article 0001"), QStringLiteral("SpreadSheet")).toByteArray(), bytes);
    // Exactly two messages, the warning and one error, although the condition fits every article
    // with a description: the error is not repeated for each article.
    ASSERT_EQ(TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(TestScript::Messages().back().text, QStringLiteral("Erreur d'accès au chemin/fichier"));
    EXPECT_EQ(TestScript::Messages().back().icon, ui::vbCritical);
    // The removal empties the sheet and both counts.
    run(-1, QStringLiteral("SI [Famille] = \"F1\";"), {ui::vbYes});
    EXPECT_TRUE(ArticleField(base, QStringLiteral("Article 0001"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    EXPECT_EQ(ArticleField(base, QStringLiteral("Article 0001"), QStringLiteral("NbRow")).toInt(), 0);
    // Article 0002 belongs to F2, so its sheet must survive a removal aimed at F1.
    EXPECT_EQ(ArticleField(base, QStringLiteral("Article 0002"), QStringLiteral("SpreadSheet")).toByteArray(), bytes);
}

TEST_F(ModifAutoBasesTest, ASpecificBaseIsMadeOfTheMatchingLinesOnceForEachFiveKeys) {
    testsupport::QuotationContent content = Content();
    // A second Cloison with the same supplier but another task, another quantity and no time per
    // unit, to show that such differences do not make a second article.
    content.lines.push_back(Line({1, 2, 1}, 3, QStringLiteral("Cloison"), 3, {{QStringLiteral("Supplier"), QStringLiteral("Acme")}}));
    Poste* w = OpenQuotation(content);
    ASSERT_NE(w, nullptr);
    // Makes the base through the data menu. The task chooser's answer must be registered before
    // Button[0] and the file form's before Button[5], as those clicks open them. With create false
    // the file form is cancelled, and then no run panel may appear.
    const auto generate = [&](bool create) {
        TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Générer base spécifique..."));
            TestScript::AnswerFormAs<Poste2>([](Poste2& d) {
                d.Outline->SetListIndex(0);
                d.Command1_Click();
            });
            f.Button[0]->click();
            TestScript::AnswerFormAs<CreateDataFile>([create](CreateDataFile& c) {
                c.GetFileName->setText(QStringLiteral("Chantier"));
                c.Button[create ? 0 : 1]->click();
            });
            f.Button[5]->click();
            EXPECT_EQ(f.SSFrame3->isVisible(), create);
            if (f.SSFrame3->isVisible())
                f.Command1->click();
            f.Button[8]->click();
        });
        w->Menus().Data(2);
    };
    // The cancelled pass comes first, while there is neither a file nor a source mark that a
    // successful pass could have left.
    generate(false);
    EXPECT_FALSE(fs::FileExists(Path(1, QStringLiteral("Chantier.ZXB"))));
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("DatabaseSource")).toString(), QString());

    generate(true);
    const QString created = Path(1, QStringLiteral("Chantier.ZXB"));
    ASSERT_TRUE(fs::FileExists(created)) << testsupport::ScriptLog();
    // Cloison, Enduit, Dalle, Chape, Peinture: the second Cloison of the same keys adds nothing.
    EXPECT_EQ(ArticleCount(created), 5);
    EXPECT_EQ(ArticleField(created, QStringLiteral("Dalle"), QStringLiteral("Reference")).toString(), QStringLiteral("D1"));
    EXPECT_EQ(ArticleField(created, QStringLiteral("Enduit"), QStringLiteral("HardPrice")).toDouble(), 7.5);
    // The 2 hours come from the first Cloison; the later one carries no time and does not
    // overwrite it.
    EXPECT_EQ(ArticleField(created, QStringLiteral("Cloison"), QStringLiteral("WorkTime")).toDouble(), 2.0);
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("DatabaseSource")).toString(), QStringLiteral("01 - Chantier.ZXB"));
    // The repeated Cloison added no article but is still marked with the new base as its source,
    // folder number first.
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 3, QStringLiteral("DatabaseSource")).toString(), QStringLiteral("01 - Chantier.ZXB"));
    EXPECT_EQ(LineField(*w, {1, 1, 2}, 1, QStringLiteral("DatabaseSource")).toString(), QStringLiteral("01 - Chantier.ZXB"));
    // A line without quantity was not taken.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 1, QStringLiteral("DatabaseSource")).toString(), QString());
}

// Checks where the scope comes from: the chooser fills it, whereas a loaded request file does not.
TEST_F(ModifAutoBasesTest, TheBaseChooserGivesTheScopeOfTheBaseModes) {
    MakeBase(1, QStringLiteral("Tarif.ZXB"));
    MakeBase(1, QStringLiteral("Autre.ZXB"));
    ListArtMatrix* w = Open(1, QStringLiteral("Tarif.ZXB"));
    ASSERT_NE(w, nullptr);
    QString scope;
    InBaseWindow(*w, [&](ModifAuto& f) {
        TestScript::AnswerFormAs<GetMultiBases>([](GetMultiBases& g) {
            for (int i = 0; i < g.List1->ListCount(); ++i)
                g.List1->SetSelected(i, true);
            g.Command1_Click();
        });
        f.Button[0]->click();
        scope = f.Text1->toPlainText();
        EXPECT_TRUE(DialogText1.isEmpty());
    });
    EXPECT_TRUE(scope.contains(QStringLiteral(" ; "))) << scope.toStdString();
    // The separator also follows the last name, so two chosen bases give two separators, not one.
    EXPECT_EQ(scope.count(QStringLiteral(" ; ")), 2) << scope.toStdString();
    // A request file brings its requests; its scope gives way to the window's base.
    const QString file = TempFolder + QStringLiteral("Bases.REQ");
    // The file is encoded with a scope other than the window's, so the check on Text1 can tell
    // which of the two was kept.
    fs::WriteAllBytesAtomic(file, RequestFile::Encode({QStringLiteral("Autre.zxb ; Vieille.zxb ; "),
                                                       QStringLiteral("SI [Remise] = 0 ALORS [Remise] = 1 ;"), QString()}));
    InBaseWindow(*w, [&](ModifAuto& f) {
        TestScript::AnswerPaths({file});
        f.Button[6]->click();
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("Tarif.zxb ; "));
        EXPECT_EQ(f.Text2->toPlainText(), QStringLiteral("SI [Remise] = 0 ALORS [Remise] = 1 ;"));
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Bases.REQ"));
    });
}

} // namespace
