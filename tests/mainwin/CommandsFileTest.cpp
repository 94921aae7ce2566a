// The file, window and help commands as the dispatcher routes them.
#include "mainwin/MainUpdateCheck.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/forms/AdvancedCache.h"
#include "quotewin/shell/Poste.h"
#include "tests/mainwin/DispatchFixture.h"

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

// Thrown in place of ending the process, so that the test can go on and check what happened before
// the program's end.
struct ProgramEnded {};

// The idle delay and the site address are globals that these tests change, so the fixture resets
// both before the base class closes its own things.
class CommandsFileTest : public testsupport::DispatchFixture {
protected:
    void TearDown() override {
        IdleDisconnectDelay = 0;
        FirstSiteAddress.clear();
        DispatchFixture::TearDown();
    }
};

TEST_F(CommandsFileTest, TheCacheToolShowsTheCacheSettingsWithNoQuotationOpen) {
    // The action is queued before the click: it presses the form's button as soon as the form
    // opens, so the click can return.
    ui::TestScript::AnswerFormAs<AdvancedCache>([](AdvancedCache& form) { form.Command2_Click(); });
    Click(QStringLiteral("ID_Performances"));
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(CommandsFileTest, WithAQuotationOpenTheCacheToolTellsWhereItsCopyIsAndTheIdleDelay) {
    ASSERT_TRUE(OpenIn(QStringLiteral("A")));
    const QString working = CurrentSlot().QuotationFilePaths;
    // The message about the cached copy depends on the two paths being different. If they were
    // equal, the loop below would be testing the other message.
    ASSERT_NE(working.compare(ForMainOnly::GetQuotationPath(CurrentQuotationSlot), Qt::CaseInsensitive), 0);
    const QString CRLF = QStringLiteral("\r\n");
    const QString last = QStringLiteral("Si vous souhaitez modifier les paramètres de cache disque, vous "
                                        "devez au préalable fermer tous les devis "
                                        "ouverts.");
    struct Case {
        // Delays given in minutes are rounded, a half going to the even number: 90 s is 1.5 and
        // gives 2, 150 s is 2.5 and also gives 2, 330 s is 5.5 and gives 6. 45 stays in seconds, 0
        // reads as 2 minutes and 10000 as never.
        int seconds;
        const char* delay;
    } cases[] = {{90, "2 minutes."}, {150, "2 minutes."}, {45, "45 secondes."},
                 {0, "2 minutes."},  {10000, "jamais."},  {330, "6 minutes."}};
    for (const Case& c : cases) {
        IdleDisconnectDelay = c.seconds;
        // Without this, the messages of earlier turns would add up and the count of one would fail
        // from the second turn on.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_Performances"));
        const QString delay =
            QStringLiteral("La durée de fermeture automatique des bases de données est : ") +
            QString::fromUtf8(c.delay);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << c.seconds;
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("Le fichier courant se trouve dans le cache et a pour nom :") + CRLF + CRLF +
                      working + CRLF + CRLF + delay + CRLF + CRLF + last)
            << c.seconds;
        EXPECT_EQ(messages[0].title, QStringLiteral("Informations de sécurité"));
        EXPECT_EQ(messages[0].icon, ui::vbInformation);
    }
    // A quotation worked on in place.
    ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths =
        ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    // Both paths are now the same, so the message opens differently and names no file, but it
    // still ends with the delay and the advice on the settings.
    IdleDisconnectDelay = 45;
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Performances"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Le devis courant n'est pas en mémoire cache.") + CRLF + CRLF +
                             QStringLiteral("La durée de fermeture automatique des bases de données est : 45 "
                                            "secondes.") +
                             CRLF + CRLF + last));
}

// Close and Save As are dispatched with no answer queued and must leave the quotation open, the
// journal empty and the user undisturbed. The save then has to run and write its file.
TEST_F(CommandsFileTest, InTheReorganisationViewOnlyTheSaveActs) {
    Poste* w = OpenIn(QStringLiteral("T"));
    ASSERT_TRUE(w);
    // The routes of the view, whatever its tool states let the user reach.
    Dispatch(QStringLiteral("ID_Fermerdevis"));
    Dispatch(QStringLiteral("ID_SAVE_AS"));
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_TRUE(Journal().isEmpty());
    EXPECT_TRUE(NoMessageShown());

    // Queued just before the save, so that the two refused commands above cannot use it up.
    AnswerZipWindow();
    Dispatch(QStringLiteral("ID_Save"));
    // value(0) gives an empty string for an empty journal, so a save that never ran fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(Journal().value(0), QStringLiteral("MnuFileItem_Click(4)"));
    // The quotation was created as Rue.dev; the packed file beside it proves that the save went
    // through to the disk.
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Rue.DVZ"))) << testsupport::ScriptLog();
}

TEST_F(CommandsFileTest, TheSaveAndSaveAsOfEachViewGoThroughItsOwnMenu) {
    struct Case {
        const char* view;
        const char* tool;
        // The first calls expected, from the view's own menu routine down to the shared one, which
        // gets 5 for Save As and 4 for Save. Later calls are not compared.
        QStringList calls;
    } cases[] = {
        {"B", "ID_SAVE_AS", {"MnuFileItem_Click(5)"}},
        {"M", "ID_SAVE_AS", {"CommitAndBeginTrans(true,)", "MMnuFileItem_Click(5)", "MnuFileItem_Click(5)"}},
        {"N", "ID_SAVE_AS", {"CommitAndBeginTrans(true,)", "MMnuFileItem_Click(5)", "MnuFileItem_Click(5)"}},
        {"E", "ID_SAVE_AS", {"ESaveAS()", "MnuFileItem_Click(5)"}},
        {"E", "ID_Save", {"ErecordMnu_Click()", "MnuFileItem_Click(4)"}},
    };
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        w->TheWhereAmIStringValue = QString::fromLatin1(c.view);
        ClearJournal();
        // Save As asks for the new name, here refused; the save packs the quotation.
        if (QByteArray(c.tool) == "ID_SAVE_AS")
            ui::TestScript::AnswerCancel();
        else
            AnswerZipWindow();
        // A real click, so it relies on the tool states left by the opening in A; the loop changes
        // just the view letter.
        Click(QString::fromLatin1(c.tool));
        EXPECT_EQ(Journal().mid(0, c.calls.size()), c.calls) << c.view << c.tool;
    }
}

// With no quotation open, the click must neither start a reindexing nor show a message.
TEST_F(CommandsFileTest, TheOptimisationOfTheCurrentQuotationNeedsAQuotation) {
    Click(QStringLiteral("ID_Optimiserledeviscourant"));
    EXPECT_FALSE(ForMainOnly::ReindexInProgress);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(CommandsFileTest, TheUpdateIsRefusedWhileAQuotationIsOpen) {
    ASSERT_TRUE(OpenIn(QStringLiteral("A")));
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_MiseAjourWEB..."));
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral(
                  "Fermez tous les devis ouverts SVP avant de procéder à une mise à jour du logiciel !"));
    EXPECT_EQ(messages[0].title,
              QStringLiteral("La mise à jour ne peut être effectuée lorsque un devis est ouvert"));
    // The refusal must leave the user's quotation open rather than close it to make way for the
    // update.
    EXPECT_EQ(OpenCount(), 1);
}

TEST_F(CommandsFileTest, WithoutAQuotationTheUpdateShowsTheVersionThenTheUpdatePageAndEnds) {
    FirstSiteAddress = QStringLiteral("https://maj.zexora.test");
    Wendrix::SetEndProgramHandler([](int) { throw ProgramEnded{}; });
    // The three numbers are joined by dots in the message: 6, 4 and 12 give 6.4.12.
    main_->UpdateCheck().ProgramVersion = {6, 4, 12};
    ui::TestScript::Answer(ui::vbOK);
    // Called as the control calls it: the end of the program leaves through the dispatcher.
    EXPECT_THROW(main_->SSToolBarsMDIZX_ToolClick(Tool(QStringLiteral("ID_MiseAjourWEB..."))), ProgramEnded);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("Numéro de version installée"));
    EXPECT_EQ(messages[0].text,
              QStringLiteral("La version actuellement installée sur votre ordinateur est 6.4.12\r\r"
                             "La page de Web mise à jour va maintenant être affichée."));
    // The log also holds the version message, so the launches are picked out and written as their
    // kind, a space and the address.
    QStringList launches;
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::Launch)
            launches << r.launchKind + QLatin1Char(' ') + r.text;
    // The page address is the configured site followed by a fixed path, and it is opened once.
    EXPECT_EQ(launches, QStringList{QStringLiteral("OpenUrl https://maj.zexora.test/upgrade/upgradefr.htm")});
    // The gate is open again after the way out.
    EXPECT_TRUE(ToolEventsEnabled);
}

TEST_F(CommandsFileTest, QuittingCommitsAndClosesEveryQuotationThroughItsCloseCommand) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // A QPointer becomes null when its window is destroyed, so the test can tell whether the
    // journal may still be read after the quit.
    const QPointer<Poste> window(w);
    // The glossary finds no line under the cursor of the new quotation; its undo point is set.
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Glossaire"));
    // Drops the entries made by the glossary, so that what is left comes from quitting alone.
    ClearJournal();
    Click(QStringLiteral("ID_Quitter"));
    EXPECT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    ASSERT_TRUE(window);
    // The undo point is committed once, before the window's close with its prompt.
    EXPECT_EQ(Journal(*window), QStringList{"CommitAndBeginTrans(true,)"});
    // Once the commit has closed the undo point, nothing is left to undo and the tool must be
    // disabled.
    EXPECT_FALSE(Tool(QStringLiteral("ID_Annuler")).Enabled());
}

} // namespace
