// The small dialogs of the article window: the name dialog in its contexts (the calculation
// sheet, the quotation's environment from the bill and from the environment, a group's
// calculation workbook), the size dialog's "&Tous les articles" on a filtered window, the
// progress window that stays above everything, and the help on the filter's wildcards.
#include "tests/bases/articles/SideWindowFixture.h"

#include "bases/articles/HelpOnFilter.h"
#include "bases/articles/PasteName.h"
#include "bases/articles/SheetSize.h"
#include "bases/articles/ShowRecord.h"
#include "bases/groups/ListGroupMatrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/QuotationFileLink.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using ui::TestScript;
using namespace testsupport;

class SheetDialogsTest : public SideWindowTest {
protected:
    void TearDown() override {
        DialogText5.clear();
        DialogText6.clear();
        DialogText7.clear();
        DialogText9.clear();
        SideWindowTest::TearDown();
    }
    // The names a dialog offers, and then the one clicked (none with -1).
    static void AnswerPasteName(QStringList& offered, int chosen, QString* title = nullptr) {
        TestScript::AnswerFormAs<PasteName>([&offered, chosen, title](PasteName& f) {
            for (int i = 0; i < f.List1->count(); ++i)
                offered << f.List1->item(i)->text();
            if (title)
                *title = f.windowTitle() + QLatin1Char('|') + f.Command1->text();
            if (chosen >= 0)
                f.List1->setCurrentRow(chosen);
            else
                f.List1->clearSelection(), f.List1->setCurrentRow(-1);
            f.Command1->click();
            if (f.isVisible())
                f.Command2->click();
        });
    }
};

TEST_F(SheetDialogsTest, TheNameDialogListsSortedNamesForItsContextAndTellsAnEmptyList) {
    sheet::Workbook group;
    for (const char* n : {"WRITE_ENV_RATE", "ENV_RATE", "env_bas", "Taux", "WRITE", "ENV"})
        group.DefinedNames().SetDefinedName(QString::fromLatin1(n), QStringLiteral("1"));
    using C = PasteName::Context;
    EXPECT_EQ(PasteName::NamesFor(group, C::GroupFormulas),
              (QStringList{QStringLiteral("ENV"), QStringLiteral("env_bas"), QStringLiteral("ENV_RATE"),
                           QStringLiteral("Taux"), QStringLiteral("WRITE")}));
    EXPECT_EQ(PasteName::NamesFor(group, C::GroupVariables), QStringList{QStringLiteral("WRITE_ENV_RATE")});
    EXPECT_EQ(PasteName::NamesFor(group, C::Quotation).size(), 6);

    // The calculation sheet's context with no name: the message, and the dialog goes.
    DialogText9 = QStringLiteral("INWORKSHEET");
    TestScript::Answer(ui::vbOK);
    {
        PasteName dialog;
        EXPECT_EQ(dialog.WhichContext(), C::Sheet);
        EXPECT_EQ(ui::ShowModal(dialog), QDialog::Rejected);
    }
    EXPECT_TRUE(MessageShown(QStringLiteral("Aucun nom n'est défini dans cet article !")));
    // No quotation open: the environment has no names to offer.
    DialogText9.clear();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    {
        PasteName dialog;
        EXPECT_EQ(dialog.WhichContext(), C::Quotation);
    }
    EXPECT_TRUE(MessageShown(QStringLiteral("Aucun nom n'est défini dans cette feuille !")));
    for (const auto& [five, six, message] :
         {std::tuple{"INGROUPS", "", "Aucun nom n'est défini dans ce groupe !"},
          std::tuple{"INGROUPS", "TOWRITE", "Aucune variable d'environnement n'est définie dans ce projet !"}}) {
        DialogText5 = QString::fromLatin1(five);
        DialogText6 = QString::fromLatin1(six);
        DialogNumber6 = 7;
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        PasteName dialog;
        EXPECT_TRUE(MessageShown(QString::fromUtf8(message))) << ScriptLog();
    }
}

// The environment's names go into its own workbook; the bill's command refuses them, since
// writing one there would replace a cell of a workbook the bill's user cannot see.
TEST_F(SheetDialogsTest, TheEnvironmentPastesANameIntoItsWorkbookAndTheBillRefuses) {
    Poste* quotation = OpenIn(QStringLiteral("B"));
    ASSERT_NE(quotation, nullptr);
    sheet::Workbook& environment = CurrentQuotationFile()->EnvironmentWorkbook();
    environment.DefinedNames().SetDefinedName(QStringLiteral("ENV_Zone"), QStringLiteral("3"));
    environment.DefinedNames().SetDefinedName(QStringLiteral("Coef"), QStringLiteral("2"));
    environment.Protection().SetProtected(false, environment.Sheet());
    environment.SetActiveCell(40, 3);
    QStringList offered;
    QString title;
    // Beside the quotation's own names (its file, its management data), sorted.
    QStringList names;
    for (int i = 1; i <= environment.DefinedNames().NameCount(); ++i)
        names << environment.DefinedNames().NameAt(i);
    names.sort(Qt::CaseInsensitive);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    quotation->Bill().Display().PasteNameMenu_Click();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Cette fonction n'est pas applicable à la zone sélectionnée !")});
    EXPECT_EQ(environment.FormulaRC(40, 3), QString());
    AnswerPasteName(offered, int(names.indexOf(QStringLiteral("ENV_Zone"))), &title);
    quotation->Environment().Commands().EpasteNameMnu_Click();
    EXPECT_EQ(offered, names);
    EXPECT_TRUE(offered.contains(QStringLiteral("Coef")));
    EXPECT_EQ(title, QStringLiteral("Coller un nom|&Coller le nom"));
    EXPECT_EQ(environment.FormulaRC(40, 3), QStringLiteral("ENV_Zone"));
    EXPECT_EQ(environment.NumberRC(40, 3), 3.0);
    EXPECT_TRUE(CurrentQuotationFile()->GetRecordEnvironSheet());

    // Nothing chosen: the message, the dialog stays.
    offered.clear();
    TestScript::ClearLog();
    TestScript::AnswerFormAs<PasteName>([](PasteName& f) {
        f.List1->setCurrentRow(-1);
        TestScript::Answer(ui::vbOK);
        f.Command1->click();
        EXPECT_TRUE(f.isVisible());
        f.Command2->click();
    });
    quotation->Environment().Commands().EpasteNameMnu_Click();
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    EXPECT_EQ(TestScript::Messages().front().text, QStringLiteral("Acune valeur n'est sélectionnée !"));
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Pas de sélection"));

    // A locked cell of a protected sheet refuses it in the dialog, when the dialog is shown over
    // the environment workbook by another caller than its own command, which refuses the cell
    // before showing it.
    environment.SetActiveCell(41, 3);
    environment.Protection().SetProtected(true, environment.Sheet());
    TestScript::ClearLog();
    AnswerPasteName(offered, 0);
    TestScript::Answer(ui::vbOK);
    DialogText9.clear();
    DialogText5.clear();
    PasteName::ShowOver(*quotation);
    EXPECT_TRUE(MessageShown(QStringLiteral("Vous ne pouvez coller un nom dans des cellules verrouillées.")))
        << ScriptLog();
    EXPECT_EQ(environment.FormulaRC(41, 3), QString());
}

TEST_F(SheetDialogsTest, AllTheListedArticlesTakeTheSizeInOneGoAndTheShownSheetToo) {
    const QString path = MakeAttachmentBase();
    for (int i = 0; i < 5; ++i)
        AddArticle(path, With(Keys(QStringLiteral("Lot %1").arg(i)), {{QStringLiteral("NbRow"), 4}, {QStringLiteral("NbCol"), 8}}));
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Lot 2"), true);
    ASSERT_NE(w, nullptr);
    // The window lists the lots only.
    w->Combo1->SetText(QStringLiteral("Lot*"));
    int key = VkReturn;
    w->Grid().Combo1_KeyDown(key, 0);
    ASSERT_EQ(w->ListArtArticleRecordset->RecordCount(), 5);
    GoTo(*w, QStringLiteral("Lot 2"));
    Wait(300);
    Press(*w, "ID_Calcul");
    WorkSheet* s = Sheet();
    ASSERT_NE(s, nullptr);
    s->Command1->click();
    TestScript::ClearLog();
    const QString question = QStringLiteral(
        "Les dimensions spécifiées seront assignées aux articles affichés (5). Si des données hors de ces limites "
        "existent déjà pour d'autres articles, elles seront définitivement perdues.\r\n\r\nSouhaitez-vous continuer ?");
    TestScript::AnswerFormAs<SheetSize>([](SheetSize& f) {
        f.Text1->setText(QStringLiteral("999"));
        f.Text2->setText(QStringLiteral("300"));
        TestScript::Answer(ui::vbNo);
        f.Command3->click();
        EXPECT_TRUE(f.isVisible());
        TestScript::Answer(ui::vbYes);
        f.Command3->click();
    });
    s->SSCommand1->click();
    ASSERT_EQ(TestScript::Messages().size(), 2u) << ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].text, question);
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbQuestion);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Stored(path, QStringLiteral("Lot %1").arg(i), QStringLiteral("NbRow")).toInt(), 999) << i;
        EXPECT_EQ(Stored(path, QStringLiteral("Lot %1").arg(i), QStringLiteral("NbCol")).toInt(), 255) << i;
    }
    // What the window does not list keeps its counts.
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("NbRow")).toInt(), 4);
    EXPECT_EQ(s->F1Book1->Book().MaxRow(), 999);
    EXPECT_EQ(s->F1Book1->Book().MaxCol(), 255);
    EXPECT_TRUE(w->F1BookART->isVisible());
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_EQ(w->ListArtArticleRecordset->Bookmark(), s->ShownBookmark());
    // The shown sheet was recorded first: the created sheet is the article's.
    EXPECT_FALSE(Stored(path, QStringLiteral("Lot 2"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
}

TEST_F(SheetDialogsTest, TheProgressWindowStaysOnTopAndOnlyItsOperationClosesIt) {
    ShowRecord progress;
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.isModal());
    // No quotation: the user field's usual name, cut to ten characters.
    EXPECT_EQ(progress.Label6->text(), QStringLiteral("Champ util :"));
    progress.show();
    progress.Label7->setText(QStringLiteral("Vis"));
    EXPECT_FALSE(progress.close());
    EXPECT_TRUE(progress.isVisible());
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.isVisible());
    progress.Finish();
    EXPECT_FALSE(progress.isVisible());

    Poste* quotation = OpenIn(QStringLiteral("M"));
    ASSERT_NE(quotation, nullptr);
    QuotationSlots[size_t(CurrentQuotationSlot)].MinuteColumns[21].name = QStringLiteral("  Repère chantier");
    ShowRecord named;
    // The first ten characters, then trimmed.
    EXPECT_EQ(named.Label6->text(), QStringLiteral("Repère c :"));
}

TEST_F(SheetDialogsTest, TheFilterButtonShowsTheWildcardsUntilFermerOrEscape) {
    ListArtMatrix* w = Open(3, MakeBase(3, QStringLiteral("Aide.zxb")).section(QLatin1Char('\\'), -1));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Command1->isEnabled());
    QStringList patterns;
    TestScript::AnswerFormAs<HelpOnFilter>([&patterns](HelpOnFilter& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Aide sur le filtre"));
        for (int r = 0; r < f.Grid->rowCount(); ++r)
            patterns << f.Grid->item(r, 0)->text() + QStringLiteral(" = ") + f.Grid->item(r, 1)->text();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    w->Command1->click();
    ASSERT_EQ(patterns.size(), 7);
    EXPECT_EQ(patterns[0], QStringLiteral("* = tout caractère ou chiffre, série de caractère ou de chiffres"));
    EXPECT_EQ(patterns[5], QStringLiteral("[!K-S] = tout caractère sauf ceux compris entre K et S"));
    EXPECT_EQ(patterns[6], QStringLiteral("*relais ###V* = les articles comportant le mot 'relais' suivi d'un espace, "
                                          "de trois chiffres et de la lettre V"));
    TestScript::AnswerFormAs<HelpOnFilter>([](HelpOnFilter& f) {
        EXPECT_EQ(f.Command1->text(), QStringLiteral("&Fermer"));
        f.Command1->click();
    });
    w->Command1->click();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

} // namespace
