// The article window's side of its side windows: the tools that open and close them, a side
// window passing from one article window to another, the follow-up that reloads them after a
// move, the closings with the window, the old bases without the attachment fields, and the one
// instance of the program that may hold their scratch files.
#include "tests/bases/articles/SideWindowFixture.h"

#include "platform/db/TableLayout.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/Path.h"

#include <QTest>

namespace {

using ui::TestScript;
using namespace testsupport;

// Drives the article window's tools on real bases and checks that three views of a side window
// agree: the loaded instance of its kind, its global open flag and the state of its tool. A press
// toggles, so the order of presses matters throughout. Scripted answers are queued before the
// press that raises the message, and the log is cleared first, so that what is checked afterwards
// comes from that step alone.
class SideWindowsTest : public SideWindowTest {
protected:
    // A base of an older version: the fields of the fourteen first columns only.
    static QString MakeOldBase(int n, const QString& name) {
        // The old layout is today's standard one cut to its first fourteen fields, so it stays old
        // only while the attachment fields stand after the fourteenth.
        db::TableLayout layout = Temporary::ArticlesLayout(Temporary::ArticleKind::Standard);
        layout.fields.resize(14);
        auto d = db::DBEngine().DefaultWorkspace()->CreateDatabase(Path(n, name), db::dbLangGeneral);
        db::CreateTableFromLayout(*d, layout);
        // Closed before the articles are added, since AddArticles is given the path and not this
        // open database.
        d->Close();
        AddArticles(Path(n, name), 3);
        return Path(n, name);
    }
    // The names of the side windows in the order they hide.
    struct HideOrder : QObject {
        QStringList hidden;
        // Returning false lets the hide go on to the window, so watching the order does not change
        // it. Windows are recorded by object name, and only the instances on which the filter was
        // installed are seen.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Hide)
                hidden << o->objectName();
            return false;
        }
    };
    // Call it only with the three windows closed: a press on the tool of an open window would
    // close it. The opening order, text, picture, sheet, is the reverse of the order in which they
    // are expected to hide, so a closing that simply followed the opening order would be noticed.
    static void OpenAll(ListArtMatrix& w) {
        for (const char* tool : {"ID_Text", "ID_Graphic", "ID_Calcul"})
            Press(w, tool);
    }
    static bool AnyLoaded() {
        return ArticleSideWindow::Loaded(Kind::Calc) || ArticleSideWindow::Loaded(Kind::Text) ||
               ArticleSideWindow::Loaded(Kind::Picture);
    }
};

TEST_F(SideWindowsTest, EachToolOpensItsWindowPressedAndClosesItReleased) {
    MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), false);
    ASSERT_NE(w, nullptr) << ScriptLog();
    struct Case {
        const char* tool;
        Kind kind;
        bool* flag;
    };
    // The flags are held by address because they are read again after each press; a copied value
    // would show only the state before the first one.
    const Case cases[] = {{"ID_Calcul", Kind::Calc, &ArticleSheetWindowOpen},
                          {"ID_Text", Kind::Text, &ArticleTextWindowOpen},
                          {"ID_Graphic", Kind::Picture, &ArticleGraphicWindowOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(ToolOf(*w, QString::fromLatin1(c.tool)).Enabled());
        Press(*w, c.tool);
        ArticleSideWindow* side = ArticleSideWindow::Loaded(c.kind);
        ASSERT_NE(side, nullptr) << ScriptLog();
        EXPECT_TRUE(*c.flag);
        EXPECT_EQ(side->IdentifiedID, w->MyID);
        EXPECT_TRUE(side->isVisible());
        EXPECT_EQ(ToolOf(*w, QString::fromLatin1(c.tool)).State(), 1);
        // The prefix follows the layout: the window was opened without the edit layout, hence
        // CONSULTATION. In the edit layout the titles begin with EDITION.
        EXPECT_EQ(side->windowTitle(), QStringLiteral("CONSULTATION : Calcule"));
        // The second press on the same tool closes the window, which also leaves nothing open when
        // the next case starts.
        Press(*w, c.tool);
        EXPECT_EQ(ArticleSideWindow::Loaded(c.kind), nullptr);
        EXPECT_FALSE(*c.flag);
        EXPECT_EQ(ToolOf(*w, QString::fromLatin1(c.tool)).State(), 0);
    }
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// There is one side window of a kind for the whole program, and IdentifiedID names the article
// window that it serves. The second window's press must therefore change that owner, load the
// other article and release the first window's tool, all without a press on the first window.
TEST_F(SideWindowsTest, ASecondArticleWindowTakesASideWindowFromTheFirst) {
    MakeAttachmentBase();
    ListArtMatrix* first = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), false);
    ASSERT_NE(first, nullptr);
    MakeBase(4, QStringLiteral("Autre.zxb"), Temporary::ArticleKind::Standard, 0);
    // The only article of an otherwise empty base, so the second window stands on it without a
    // GoTo.
    AddArticle(Path(4, QStringLiteral("Autre.zxb")), With(Keys(QStringLiteral("Ailleurs")), {{QStringLiteral("SpreadSheet"), PricingSheet()}}));
    ListArtMatrix* second = Open(4, QStringLiteral("Autre.zxb"));
    ASSERT_NE(second, nullptr);
    Press(*first, "ID_Calcul");
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->IdentifiedID, first->MyID);
    Press(*second, "ID_Calcul");
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->IdentifiedID, second->MyID);
    // Only the end of the title is compared, the part that names the article; the prefix depends
    // on the mode, which is not the subject here.
    EXPECT_TRUE(Sheet()->windowTitle().endsWith(QStringLiteral(" : Ailleurs"))) << Sheet()->windowTitle().toStdString();
    EXPECT_EQ(ToolOf(*first, QStringLiteral("ID_Calcul")).State(), 0);
    EXPECT_EQ(ToolOf(*second, QStringLiteral("ID_Calcul")).State(), 1);
    // The first window's follow-up leaves the second window's sheet alone.
    GoTo(*first, QStringLiteral("Nu"));
    // Leaves the follow-up time to run. Without the wait the title would be checked before a wrong
    // reload could have replaced "Ailleurs" with "Nu".
    Wait(300);
    EXPECT_TRUE(Sheet()->windowTitle().endsWith(QStringLiteral(" : Ailleurs"))) << Sheet()->windowTitle().toStdString();
}

TEST_F(SideWindowsTest, TheFollowUpReloadsEachOpenSideWindowWithoutRecordingAndTheMoveRecordsTheText) {
    const QString path = MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), true);
    ASSERT_NE(w, nullptr);
    OpenAll(*w);
    ASSERT_TRUE(Sheet() && LongText() && Picture());
    EXPECT_EQ(LongText()->VisualWriter1->PlainText(), QStringLiteral("Texte du calcul"));
    // isVisibleTo asks whether the picture is shown within its own window, whatever the state of
    // that window on the screen.
    EXPECT_TRUE(Picture()->Picture1->isVisibleTo(Picture()));

    // The user adds to the text, then goes back to the grid and down one article.
    Activate(LongText());
    // The key clicks go to the application's focus widget, so the text window must be active and
    // its inner editor focused before they are sent.
    LongText()->VisualWriter1->Text->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" et plus"));
    EXPECT_TRUE(LongText()->TextChanged());
    GoTo(*w, QStringLiteral("Calcule"));
    // In the order of descriptions "Image" follows "Calcule", so one row down lands on an article
    // that has a picture but neither sheet nor text.
    MoveGrid(*w, VkDown);
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("DataTextString")).toString().trimmed().isEmpty(), false);
    ui::RichTextEditor read;
    // The field holds rich text, so it is read back through an editor and compared as plain text.
    // Searching for the added words alone leaves open where the caret stood when they were typed.
    read.SetTextRTF(Stored(path, QStringLiteral("Calcule"), QStringLiteral("DataTextString")).toString().trimmed());
    EXPECT_TRUE(read.PlainText().contains(QStringLiteral("et plus"))) << read.PlainText().toStdString();
    // The three windows show the next article: "Image", a picture without sheet or text.
    EXPECT_EQ(Sheet()->windowTitle(), QStringLiteral("EDITION ARTICLE : Image"));
    // An article without a sheet does not close the sheet window: it stays open, without a sheet,
    // and its label says that the data is not available.
    EXPECT_FALSE(Sheet()->SheetPresent());
    EXPECT_EQ(Picture()->windowTitle(), QStringLiteral("EDITION : Image"));
    EXPECT_TRUE(Picture()->Picture1->isVisibleTo(Picture()));
    EXPECT_EQ(LongText()->windowTitle(), QStringLiteral("EDITION ARTICLE : Image"));
    EXPECT_TRUE(LongText()->VisualWriter1->PlainText().isEmpty());
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("TempText.TMP")));
    EXPECT_EQ(Sheet()->Label1->text(), QStringLiteral("Données non disponibles"));
    // A reload writes nothing: the next article's fields are as they were.
    EXPECT_TRUE(Stored(path, QStringLiteral("Image"), QStringLiteral("DataTextString")).isNull() ||
                Stored(path, QStringLiteral("Image"), QStringLiteral("DataTextString")).toString().isEmpty());
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// Each stage needs the side windows open again, because the stage before has closed them; the
// windows are the same three, but the event that closes them differs.
TEST_F(SideWindowsTest, ModesCompactionDisconnectionBaseChangeAndUnloadCloseThemInTheirOrder) {
    MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), false);
    ASSERT_NE(w, nullptr);
    HideOrder order;
    OpenAll(*w);
    // Installed after the opening, since the filter needs the loaded instances. The reopened
    // windows further down are not watched, so the order is checked for the change of mode only.
    for (Kind k : {Kind::Calc, Kind::Picture, Kind::Text})
        ArticleSideWindow::Loaded(k)->installEventFilter(&order);
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    EXPECT_FALSE(AnyLoaded());
    EXPECT_EQ(order.hidden, (QStringList{QStringLiteral("WorkSheet"), QStringLiteral("GraphicSheet"), QStringLiteral("AuxWProc")}));
    // Reopened, a side window has the edit tools.
    GoTo(*w, QStringLiteral("Calcule"));
    Press(*w, "ID_Calcul");
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_TRUE(Sheet()->Picture1->isVisible());
    // The compaction of the base closes them before it closes the base, and reloads the window.
    Press(*w, "ID_Text");
    Press(*w, "ID_Graphic");
    // Makes sure that all three are open; otherwise the checks after the compaction would pass
    // with nothing to close.
    ASSERT_TRUE(ArticleTextWindowOpen && ArticleGraphicWindowOpen && ArticleSheetWindowOpen);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo); // the old file is not kept
    Press(*w, "ID_Optimize");
    EXPECT_FALSE(AnyLoaded());
    EXPECT_FALSE(ArticleTextWindowOpen || ArticleGraphicWindowOpen || ArticleSheetWindowOpen);
    ASSERT_FALSE(w->OpenFailed()) << ScriptLog();
    // An answer left over would mean that the compaction never asked its question, and so perhaps
    // never ran.
    EXPECT_TRUE(TestScript::Unused().empty()) << ScriptLog();
    ClickTool(*w, QStringLiteral("ID_Reduced"));
    EXPECT_FALSE(AnyLoaded());
    ClickTool(*w, QStringLiteral("ID_Large"));
    GoTo(*w, QStringLiteral("Calcule"));
    OpenAll(*w);
    EXPECT_TRUE(ArticleTextWindowOpen && ArticleGraphicWindowOpen && ArticleSheetWindowOpen);
    // The reduction, and the disconnection that follows it after the idle delay.
    ClickTool(*w, QStringLiteral("ID_Reduce"));
    EXPECT_TRUE(w->Reduced());
    EXPECT_FALSE(AnyLoaded());
    w->RestoreWindow();
    GoTo(*w, QStringLiteral("Calcule"));
    OpenAll(*w);
    // The idle delay is played by calling the timer's handler directly. The loop stops at the
    // disconnection, and at eight calls in any case, so a window that never disconnects fails the
    // next check instead of hanging the test.
    for (int i = 0; i < 8 && !w->Disconnected(); ++i)
        w->Timer10_Timer();
    ASSERT_TRUE(w->Disconnected());
    EXPECT_FALSE(AnyLoaded());
    w->RestoreWindow();
    GoTo(*w, QStringLiteral("Calcule"));
    OpenAll(*w);
    // Another base chosen for the window.
    MakeBase(3, QStringLiteral("Suivante.zxb"));
    // The folder and the chooser's answer are set before the click, because the click runs the
    // choice of the base.
    CurrentPathNumber = 3;
    AnswerChooser(QStringLiteral("Suivante.zxb"));
    ClickTool(*w, QStringLiteral("ID_Base"));
    Settle();
    // The window keeps its base name in proper case, so the expected path goes through the same
    // conversion.
    ASSERT_EQ(w->ZeFullBaseName, basic::ProperCase(Path(3, QStringLiteral("Suivante.zxb")))) << ScriptLog();
    EXPECT_FALSE(AnyLoaded());
    OpenAll(*w);
    // Unloading the article window with all three open must also lower the flags and remove the
    // sheet's scratch file.
    w->UnloadMe();
    Settle();
    EXPECT_FALSE(AnyLoaded());
    EXPECT_FALSE(ArticleTextWindowOpen || ArticleGraphicWindowOpen || ArticleSheetWindowOpen);
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("ArtSheet.TMP")));
}

TEST_F(SideWindowsTest, AnOldBaseAsksToAddTheFieldsAndIsOpenedAgainOnceUpgraded) {
    const QString path = MakeOldBase(3, QStringLiteral("Ancienne.zxb"));
    ListArtMatrix* w = Open(3, QStringLiteral("Ancienne.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QString question =
        QStringLiteral("Cette base d'articles ne comporte pas de champ pour les données spécifiques aux textes !\r\n\r\n"
                       "Voulez-vous ajouter les champs nécessaires à la base ?");
    TestScript::ClearLog();
    // A refusal must leave no trace: no window, the tool released and the flag down.
    TestScript::Answer(ui::vbNo);
    Press(*w, "ID_Text");
    EXPECT_TRUE(MessageShown(question)) << ScriptLog();
    EXPECT_EQ(TestScript::Messages().front().icon, ui::vbQuestion);
    EXPECT_EQ(LongText(), nullptr);
    EXPECT_EQ(ToolOf(*w, QStringLiteral("ID_Text")).State(), 0);
    EXPECT_FALSE(ArticleTextWindowOpen);

    // Two messages follow the press: the question, answered yes, then the notice that the fields
    // were added, answered OK.
    TestScript::Answers({ui::vbYes, ui::vbOK});
    Press(*w, "ID_Graphic");
    Settle();
    EXPECT_TRUE(MessageShown(QStringLiteral("L'adjonction de champs a été correctement réalisée. Ouvrez à nouveau la base "
                                            "de données pour les utiliser.")))
        << ScriptLog();
    // A successful upgrade closes the article window, so w must not be used again until Open gives
    // it a new one.
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_EQ(Picture(), nullptr);
    // Opened again on the upgraded base, the window shows the side windows.
    w = Open(3, QStringLiteral("Ancienne.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    TestScript::ClearLog();
    Press(*w, "ID_Text");
    EXPECT_NE(LongText(), nullptr) << ScriptLog();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    (void)path;
}

TEST_F(SideWindowsTest, AFailedUpgradeLeavesTheWindowOnItsOldBase) {
    MakeOldBase(3, QStringLiteral("Figee.zxb"));
    WriteRights(3, QStringLiteral("RW"));
    ListArtMatrix* w = Open(3, QStringLiteral("Figee.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    // Another user's write holds the base: the write test of the upgrade fails.
    auto other = db::Engine::Instance().CreateWorkspace(QStringLiteral("other"));
    auto d = other->OpenDatabase(Path(3, QStringLiteral("Figee.zxb")));
    other->BeginTrans();
    d->Execute(QStringLiteral("UPDATE Articles SET Unit = 'l'"));
    TestScript::ClearLog();
    TestScript::Answers({ui::vbYes, ui::vbOK});
    Press(*w, "ID_Calcul");
    // Rolled back and closed before the checks, so that the base is free again when the window's
    // recordset is read.
    other->Rollback();
    d->Close();
    other->Close();
    EXPECT_EQ(TestScript::Messages().size(), 2u) << ScriptLog();
    EXPECT_EQ(Sheet(), nullptr);
    // Checked before w is used again: had the upgrade gone through, the window would be closed, as
    // in the test above.
    ASSERT_EQ(ArticleWindowsInUse(), 1);
    ASSERT_NE(w->ListArtArticleRecordset, nullptr);
    EXPECT_EQ(Shown(*w).size(), 3);
    EXPECT_FALSE(w->ListArtArticleRecordset->HasField(QStringLiteral("SpreadSheet")));
}

TEST_F(SideWindowsTest, WithoutArticleRightsOrWhileAnotherSessionHoldsTheScratchFilesNothingOpens) {
    MakeBase(3, QStringLiteral("Vide.zxb"), Temporary::ArticleKind::Standard, 0);
    ListArtMatrix* empty = Open(3, QStringLiteral("Vide.zxb"));
    ASSERT_NE(empty, nullptr);
    TestScript::ClearLog();
    Press(*empty, "ID_Calcul");
    EXPECT_EQ(Sheet(), nullptr);
    // An empty base is refused with a single beep; no answer is queued because no message is
    // expected.
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(ToolOf(*empty, QStringLiteral("ID_Calcul")).State(), 1) << "the tool stays as the click left it";
    empty->UnloadMe();
    Settle();

    // Read-only rights in the edit layout: the rights test refuses with its message.
    MakeBase(4, QStringLiteral("Lecture.zxb"));
    WriteRights(4, QStringLiteral("RO"));
    ListArtMatrix* readOnly = Open(4, QStringLiteral("Lecture.zxb"));
    ASSERT_NE(readOnly, nullptr);
    ClickTool(*readOnly, QStringLiteral("ID_EditMode"));
    // Read-only rights do not prevent the edit layout itself; the refusal comes when the side
    // window is asked for.
    ASSERT_EQ(readOnly->SharedModeEdit, 1);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Press(*readOnly, "ID_Text");
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Vous ne pouvez modifier cette base car vous ne disposez pas")))
        << ScriptLog();
    EXPECT_EQ(LongText(), nullptr);
    readOnly->UnloadMe();
    Settle();

    MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), true);
    ASSERT_NE(w, nullptr);

    // Another session of the program holds the scratch files.
    fs::OpenOptions options;
    // The lock file may not exist yet, so opening it may create it.
    options.create = true;
    fs::FileLock held = fs::FileLock::Open(fs::ToNative(ArticleSideWindow::ScratchLockFile()), fs::Access::ReadWrite,
                                           fs::Share::LockReadWrite, options);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Press(*w, "ID_Graphic");
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Les fenêtres de calcul, de texte et de graphique des articles "
                                                        "sont déjà ouvertes dans une autre session de Zexora.")))
        << ScriptLog();
    EXPECT_EQ(Picture(), nullptr);
    held.Release();
    TestScript::ClearLog();
    Press(*w, "ID_Graphic");
    // Two presses are needed because the refused one left the tool pressed: the first only
    // releases it and the second opens the window. Had the first opened the window, the second
    // would have closed it.
    Press(*w, "ID_Graphic");
    EXPECT_NE(Picture(), nullptr) << ScriptLog();
}

TEST_F(SideWindowsTest, TheLongTextOpensLowerInConsultationAndKeepsTheEditModeHeight) {
    MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Texte"), false);
    ASSERT_NE(w, nullptr);
    // A remembered edit height, larger than the 3700 twips at which the window opens in
    // consultation, so the two cannot be confused.
    ArticleTextWindowHeight = 5000;
    Press(*w, "ID_Text");
    ASSERT_NE(LongText(), nullptr);
    // Left, top, width and height in twips. The fixture has set the remembered place and width to
    // zero, so these are the values used when nothing is remembered.
    EXPECT_EQ(LongText()->WindowTwips(), QRect(30, 30, 6645, 3700));
    EXPECT_TRUE(LongText()->VisualWriter1->ReadOnly());
    EXPECT_FALSE(LongText()->VWRuler1->isVisible());
    Activate(LongText());
    // Leaving the text window is followed by two checks that belong together: the width has gone
    // from 0 to 6645, so the place was recorded, while the height is still 5000 and not 3700.
    Activate(w->window());
    EXPECT_EQ(ArticleTextWindowHeight, 5000);
    EXPECT_EQ(ArticleTextWindowWidth, 6645);
}

} // namespace
