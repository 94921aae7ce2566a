// The group check through the real group window: the current group or every group of the base
// looked up in the real article bases, the report UDTERROR.TMP read back line by line, the error
// list shown over the window, the stop button between two groups, and the window put back after
// every way out.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowChecks.h"
#include "bases/groups/GroupWindowList.h"
#include "platform/fs/File.h"
#include "platform/fs/TextFile.h"
#include "quotefile/forms/UDTErrors.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace testsupport;
using ui::TestScript;

class GroupChecksTest : public GroupInsertTest {
protected:
    void SetUp() override {
        GroupInsertTest::SetUp();
        RemoveReport();
    }
    void TearDown() override {
        RemoveReport();
        GroupInsertTest::TearDown();
    }
    static QString Report() { return GroupWindowChecks::ReportPath(); }
    static void RemoveReport() {
        const QString native = fs::ToNative(Report());
        QFile::setPermissions(native, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(native);
    }
    static QStringList ReportLines() { return fs::ReadTextLines(Report()); }
    // What the window shows once the check is over, as it was before it.
    static void ExpectRestored(ListGroupMatrix& w) {
        EXPECT_TRUE(w.F1BookGROUP[0]->isVisibleTo(&w));
        EXPECT_TRUE(w.F1BookGROUP[0]->isEnabled());
        EXPECT_TRUE(w.F1BookGROUP[1]->isVisibleTo(&w));
        EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));
        EXPECT_FALSE(w.State().ControlsDisabled());
        EXPECT_FALSE(w.State().DoNotEnableAnyWay);
        EXPECT_FALSE(w.Checks().Running());
        EXPECT_TRUE(w.SSActiveToolBars1->Tools(QStringLiteral("ID_CheckGroup")).Enabled());
    }
    // The content sheet as the display laid it, cell by cell, with the states of its tools.
    static QStringList SheetLook(ListGroupMatrix& w) {
        const sheet::Workbook& book = w.F1BookGROUP[1]->Book();
        QStringList look;
        for (int r = 1; r <= std::max(2, book.MaxRow(1)); ++r) {
            look << QString::number(book.Layout().RowHeight(r, 1));
            for (int c = 1; c <= 11; ++c) {
                const sheet::CellFormat& f = book.Formats().FormatSRC(1, r, c);
                look << book.TextSRC(1, r, c) + QStringLiteral("|%1|%2|%3|%4|%5")
                                                    .arg(f.fill.pattern)
                                                    .arg(book.Formats().Resolve(f.fill.foreground))
                                                    .arg(f.alignment.horizontal)
                                                    .arg(f.locked)
                                                    .arg(f.borders[sheet::kLeft].style);
            }
        }
        for (const char* tool :
             {"ID_Copier", "ID_Coller", "ID_KillArticles", "ID_Bold", "ID_Print", "ID_Cancel"})
            look << QString::fromLatin1(tool) +
                        (w.SSActiveToolBars1->Tools(QString::fromLatin1(tool)).Enabled()
                             ? QStringLiteral(" on")
                             : QStringLiteral(" off"));
        return look;
    }
};

TEST_F(GroupChecksTest, TheWholeBaseIsCheckedInListOrderAndItsFaultsAreListed) {
    MakePlumbing();
    MakeSiteWithAMissingArticle();
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    SelectRow(*w, 3);
    Pass(250);
    const QStringList look = SheetLook(*w);
    QString shown;
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerFormAs<UDTErrors>([&](UDTErrors& list) {
        shown = list.Text();
        list.Command1->click();
    });
    ClickTool(*w, "ID_CheckGroup");
    const QString question = QStringLiteral("Vous pouvez contrôler tous les groupes ou seulement le groupe sur lequel "
                                            "se trouve le curseur.\r\n\r\nVoulez vous contrôler toute la base ?");
    EXPECT_EQ(TitleOf(question), QStringLiteral("Contrôler tout ?"));
    const QStringList expected = {QString(), QStringLiteral("RA / A"), QString(), QStringLiteral("Groupe OK"),
                                  QString(), QStringLiteral("RB / B"), QString(),
                                  QStringLiteral("Introuvable / X9 : Article introuvable"),
                                  QString(), QStringLiteral("RC / C"), QString(), QStringLiteral("Groupe OK")};
    EXPECT_EQ(ReportLines(), expected);
    EXPECT_EQ(shown, expected.join(QLatin1Char('\n')));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    // The window is back on the group it showed, nothing was inserted anywhere.
    ExpectRestored(*w);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 3);
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1003);
    EXPECT_EQ(SheetLook(*w), look);
    EXPECT_EQ(w->Checks().Label31()->Caption(), QStringLiteral("Analyse de tous les groupes de la base en cours..."));
    EXPECT_EQ(w->Checks().Label30()->Caption(), QStringLiteral("LIBELLE : C\nREFERENCE : RC"));
    EXPECT_FALSE(QFile::exists(fs::ToNative(TransferFile::Path())));
}

// Two groups of the same name and reference, as an older base may hold: each is checked once,
// with its own lines, the walk taking the recordset's next record rather than the first match.
TEST_F(GroupChecksTest, TwoGroupsOfTheSameNameAndReferenceAreEachCheckedWithTheirOwnLines) {
    MakePlumbing();
    const QString path = MakeGroups(2, QStringLiteral("Doubles.GRP"),
                                    {{QStringLiteral("A"), QStringLiteral("RA"), 1001},
                                     {QStringLiteral("A"), QStringLiteral("RA"), 1002},
                                     {QStringLiteral("C"), QStringLiteral("RC"), 1003}});
    AddLines(path, 1001, {Line(2, QStringLiteral("Tube"), QStringLiteral("T1"))});
    AddLines(path, 1002, {Line(1, QStringLiteral("Introuvable"), QStringLiteral("X9"))});
    AddLines(path, 1003, {Line(1, QStringLiteral("Vanne"), QStringLiteral("V1"))});
    ListGroupMatrix* w = Open(2, QStringLiteral("Doubles.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerFormAs<UDTErrors>([](UDTErrors& list) { list.Command1->click(); });
    ClickTool(*w, "ID_CheckGroup");
    const QStringList lines = ReportLines();
    EXPECT_EQ(lines.count(QStringLiteral("RA / A")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Groupe OK")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Introuvable / X9 : Article introuvable")), 1);
    EXPECT_EQ(lines.size(), 12);
    ExpectRestored(*w);
}

// Groups whose lines go to more article bases than the walk keeps open, back and forth: every
// line is found in its own base whether that base was kept, left or never opened, and the list
// comes back to its row with the search box showing that row's group.
TEST_F(GroupChecksTest, LinesOverManyBasesAreFoundInTheirOwnBaseAllAlongTheWalk) {
    constexpr int kBases = 20;
    const auto baseName = [](int b) { return QStringLiteral("Base%1.ZXB").arg(b, 2, 10, QLatin1Char('0')); };
    for (int b = 0; b < kBases; ++b) {
        const QString base = MakeBase(3, baseName(b), Temporary::ArticleKind::Standard, 0);
        AddArticleFields(base, {{QStringLiteral("Description"), QStringLiteral("Article %1").arg(b)},
                                {QStringLiteral("Reference"), QStringLiteral("R%1").arg(b)},
                                {QStringLiteral("Unit"), QStringLiteral("U")}});
    }
    const QString path = MakeGroups(2, QStringLiteral("Bases.GRP"),
                                    {{QStringLiteral("A"), QStringLiteral("RA"), 1001},
                                     {QStringLiteral("B"), QStringLiteral("RB"), 1002},
                                     {QStringLiteral("C"), QStringLiteral("RC"), 1003}});
    // A: every base in turn; B: the first, the last and the second again, and the article of one
    // base sought in another; C: a base that does not exist, then the first base.
    std::vector<LineRow> a;
    for (int b = 0; b < kBases; ++b)
        a.push_back(Line(1, QStringLiteral("Article %1").arg(b), QStringLiteral("R%1").arg(b), baseName(b)));
    AddLines(path, 1001, a);
    AddLines(path, 1002,
             {Line(1, QStringLiteral("Article 0"), QStringLiteral("R0"), baseName(0)),
              Line(1, QStringLiteral("Article 19"), QStringLiteral("R19"), baseName(19)),
              Line(1, QStringLiteral("Article 19"), QStringLiteral("R19"), baseName(1)),
              Line(1, QStringLiteral("Article 1"), QStringLiteral("R1"), baseName(1))});
    AddLines(path, 1003,
             {Line(1, QStringLiteral("Article 5"), QStringLiteral("R5"), QStringLiteral("Absente.ZXB")),
              Line(1, QStringLiteral("Article 0"), QStringLiteral("R0"), baseName(0))});
    ListGroupMatrix* w = Open(2, QStringLiteral("Bases.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    SelectRow(*w, 2);
    Pass(250);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerFormAs<UDTErrors>([](UDTErrors& list) { list.Command1->click(); });
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(ReportLines(), (QStringList{QString(), QStringLiteral("RA / A"), QString(),
                                          QStringLiteral("Groupe OK"), QString(), QStringLiteral("RB / B"),
                                          QString(), QStringLiteral("Article 19 / R19 : Article introuvable"),
                                          QString(), QStringLiteral("RC / C"), QString(),
                                          QStringLiteral("Article 5 / R5 : Article invalide ou manquant")}));
    ExpectRestored(*w);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 2);
    EXPECT_EQ(w->Text1->text(), QStringLiteral("B"));
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002);
}

// The current group alone: its heading in upper case, "Groupe OK" and "Pas d'erreur !"; the
// panel without its stop button.
TEST_F(GroupChecksTest, TheCurrentGroupAloneGivesItsHeadingInUpperCaseAndNoError) {
    MakePlumbing();
    const QString path = MakeGroups(2, QStringLiteral("Murs.GRP"),
                                    {{QStringLiteral("Mur béton"), QStringLiteral("mb-01"), 1001},
                                     {QStringLiteral("Cloison"), QStringLiteral("cl-01"), 1002}});
    AddLines(path, 1001, {Line(2, QStringLiteral("Tube"), QStringLiteral("T1"))});
    AddLines(path, 1002, {Line(1, QStringLiteral("Robinet"), QStringLiteral("R9"))});
    ListGroupMatrix* w = Open(2, QStringLiteral("Murs.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    SelectRow(*w, 2); // by name: Cloison, Mur béton
    Pass(250);
    TestScript::ClearLog();
    TestScript::Answers({ui::vbNo, ui::vbOK});
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(ReportLines(), (QStringList{QString(), QStringLiteral("MB-01 / MUR BÉTON"), QString(),
                                          QStringLiteral("Groupe OK")}));
    EXPECT_EQ(TitleOf(QStringLiteral("Pas d'erreur !")), QStringLiteral("OK"));
    EXPECT_FALSE(w->Checks().Command1()->isVisibleTo(w));
    EXPECT_EQ(w->Checks().Label31()->Caption(), QStringLiteral("Analyse du groupe en cours..."));
    ExpectRestored(*w);
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1001);
}

// The stop button, pressed while the first group is checked: that group is finished, the walk
// stops before the next one and says so.
TEST_F(GroupChecksTest, TheStopButtonEndsTheWalkAfterTheGroupBeingChecked) {
    MakePlumbing();
    MakeSite();
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    TestScript::ClearLog();
    TestScript::Answers({ui::vbYes, ui::vbOK});
    bool pressed = false;
    QString caption;
    QTimer::singleShot(0, w, [&] {
        QPushButton* stop = w->Checks().Command1();
        ASSERT_NE(stop, nullptr);
        ASSERT_TRUE(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        pressed = true;
        caption = stop->text();
    });
    ClickTool(*w, "ID_CheckGroup");
    ASSERT_TRUE(pressed);
    EXPECT_EQ(caption, QStringLiteral("&Arrêt demandé"));
    EXPECT_EQ(ReportLines(), (QStringList{QString(), QStringLiteral("RA / A"), QString(), QStringLiteral("Groupe OK"),
                                          QStringLiteral("PROCESSUS STOPPE PAR L'UTILISATEUR")}));
    EXPECT_EQ(TitleOf(QStringLiteral("Processus interrompu par l'utilisateur !")), QStringLiteral("Interruption"));
    ExpectRestored(*w);
}

// The ways a check does not start or does not get far: the tree order kept, Cancel, a report
// that cannot be deleted, a report an update is writing.
TEST_F(GroupChecksTest, ARefusedOrImpossibleCheckLeavesTheWindowAsItWas) {
    MakePlumbing();
    const QString path = MakeSite();
    AddGroups(path, {{QStringLiteral("Réseau"), QStringLiteral("R"), 0}}, QStringLiteral("TreeGroupsTable"));
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    w->List().Label2_Click();
    w->List().Label2_Click();
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    const QString treeQuestion = QStringLiteral("Le contrôle des groupes ne peut pas être réalisé lorsque "
                                                "l'arborescence est affichée.\r\n\r\nSouhaitez vous modifier le "
                                                "classement dès maintenant ?");
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(TitleOf(treeQuestion), QStringLiteral("Classement incorrect"));
    EXPECT_EQ(TestScript::MessageTexts().size(), 1);
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_TRUE(w->TreeView1->isVisibleTo(w));
    EXPECT_FALSE(QFile::exists(fs::ToNative(Report())));

    // Yes leaves the tree for the name order; Cancel then stops before anything is written.
    TestScript::Answers({ui::vbYes, ui::vbCancel});
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByName);
    EXPECT_FALSE(QFile::exists(fs::ToNative(Report())));
    EXPECT_TRUE(w->F1BookGROUP[0]->isVisibleTo(w));
    EXPECT_FALSE(w->State().ControlsDisabled());

    // A former report that cannot be deleted: the Part's message, the window put back.
    fs::WriteTextLines(Report(), {QStringLiteral("ancien")});
    QFile::setPermissions(fs::ToNative(Report()), QFile::ReadOwner);
    TestScript::ClearLog();
    TestScript::Answers({ui::vbYes, ui::vbOK});
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(TestScript::MessageTexts().value(1),
              QStringLiteral("Impossible de détruire le fichier temporaire ") + Report());
    EXPECT_EQ(ReportLines(), QStringList{QStringLiteral("ancien")});
    ExpectRestored(*w);
    RemoveReport();

    // The report held by a quotation's update that runs: the check is refused.
    fs::File update;
    update.Open(Report(), fs::OpenMode::Output);
    TestScript::ClearLog();
    TestScript::Answers({ui::vbYes, ui::vbOK});
    ClickTool(*w, "ID_CheckGroup");
    EXPECT_EQ(TestScript::MessageTexts().value(1), QStringLiteral("Une mise à jour est déjà en cours."));
    update.Close();
    ExpectRestored(*w);
}

} // namespace
