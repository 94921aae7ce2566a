// The editing and task-tree commands as the dispatcher routes them.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

// Compared whole with the text the user is shown, so the wording and the bare carriage returns
// must match character for character. The lock test also searches for it to prove that a copy was
// not refused.
const QString LockMessage = QStringLiteral("Cette opération n'est pas autorisée car la structure de votre de "
                                           "devis est verrouillée !\r\rVous pouvez la "
                                           "déverrouiller dans l'onglet 'Arborescence' du menu 'Option'.");

// What the wait panel says each time it shows.
class PanelWatch : public QObject {
public:
    // Installing the filter in the constructor means the watch must exist before the click under
    // test; a show that happened earlier is not recorded.
    explicit PanelWatch(QLabel& panel) : panel_(panel) { panel.installEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShowToParent is sent when the panel itself is shown, even if a window above it is
        // hidden, so the record does not depend on the main window being on screen. The text is
        // read at that moment, so it has to be set before the show.
        if (watched == &panel_ && event->type() == QEvent::ShowToParent)
            shown << panel_.text();
        // Returning false lets the panel handle the event as usual; the watch observes without
        // changing what is shown.
        return false;
    }

private:
    QLabel& panel_;
};

// Tests share the process-wide nomenclature clipboard, so the fixture empties it after each one. A
// test usually queues the answers to coming dialogs first, then clicks or dispatches a tool, then
// reads the window's journal of calls.
class CommandsEditingTest : public testsupport::DispatchFixture {
protected:
    // The clipboard is a global that outlives the window. Left filled, the text copied by one test
    // would be there for the next.
    void TearDown() override {
        NomenclatureCellClipboard.clear();
        DispatchFixture::TearDown();
    }
};

// An undo point is opened in view M, then the undo tool is dispatched with each other view letter
// set. An empty journal shows that no routine ran, and the transaction still being open shows that
// nothing was rolled back or committed.
TEST_F(CommandsEditingTest, UndoActsOnlyInTheBuildUpView) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The glossary finds no line under the cursor of the new quotation; its undo point is set.
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Glossaire"));
    ASSERT_TRUE(Tool(QStringLiteral("ID_Annuler")).Enabled());
    for (const char* view : {"A", "T", "B", "N", "E"}) {
        w->TheWhereAmIStringValue = QString::fromLatin1(view);
        ClearJournal();
        // The dispatcher is called directly, so the visible or enabled state of the tool cannot be
        // what stops the undo.
        Dispatch(QStringLiteral("ID_Annuler"));
        EXPECT_TRUE(Journal().isEmpty()) << view;
        EXPECT_TRUE(w->TransactionOpen) << view;
    }
}

TEST_F(CommandsEditingTest, TheNomenclatureCopiesTheTextOfOneCellWithoutTheSystemClipboard) {
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    // A known text in the system clipboard makes any write to it visible: it is compared again
    // after both the copy and the paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("ce que l'utilisateur avait copié"));
    sheet::Workbook& nomenclature = *w->State().BuildUpBook;
    nomenclature.SetTextRC(4, 3, QStringLiteral("Vis 4x40"));
    nomenclature.SetActiveCell(4, 3);
    Click(QStringLiteral("ID_Copy"));
    EXPECT_EQ(NomenclatureCellClipboard, QStringLiteral("Vis 4x40"));
    // The paste is played as a typed edit: on a row that holds no line the start of the edit
    // refuses it, and the copied text stays for the next paste.
    nomenclature.SetActiveCell(9, 3);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Edition impossible !")});
    EXPECT_EQ(nomenclature.TextRC(9, 3), QString());
    EXPECT_EQ(NomenclatureCellClipboard, QStringLiteral("Vis 4x40"));
    // The journal was last emptied by OpenIn, before the copy. The paste being its first entry
    // therefore also shows that the copy journaled nothing.
    EXPECT_EQ(Journal().value(0), QStringLiteral("PasteInNOM()"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ce que l'utilisateur avait copié"));
}

// Each of the five commands that change the structure must give one refusal and run no routine;
// the copy, which changes nothing, must still reach its own routine.
TEST_F(CommandsEditingTest, ALockedStructureRefusesWhatChangesItAndStillCopies) {
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    w->LockTheStructure = true;
    for (const char* id : {"ID_Couperunposteouunebranche", "ID_Collerunposteouunebranche", "ID_Nouveauposte",
                           "ID_Nouveausous-poste", "ID_Détruireposte"}) {
        // The log is emptied on each turn so that the count of one below belongs to this command
        // alone.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        // The ASSERT inside Click leaves only Click, so a missing tool is reported there while
        // this loop goes on to the message checks.
        Click(QString::fromUtf8(id));
        const auto messages = ui::TestScript::Messages();
        // This one stops the test, because the next lines read the first message and would run
        // past the end of an empty list.
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_EQ(messages[0].text, LockMessage) << id;
        EXPECT_EQ(messages[0].title, QStringLiteral("Structure verrouillée")) << id;
        EXPECT_EQ(messages[0].icon, ui::vbExclamation) << id;
    }
    // The journal is not cleared inside the loop, so this one check covers all five refused
    // commands.
    EXPECT_TRUE(Journal().isEmpty()) << Journal().join(' ').toStdString();
    ui::TestScript::ClearLog();
    // The copy of the total asks its own question, which the user declines.
    w->Tree().CatalogTree->SetSelectedItem(QStringLiteral("0A"));
    ui::TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_Copierunposteouunebranche"));
    EXPECT_EQ(Journal(), QStringList{QStringLiteral("MnuEditItemCopy_Click()")});
    EXPECT_EQ(ui::TestScript::FindMessage(LockMessage), nullptr);
}

// The same command is tried on both sheets of the bill. On sheet 1 the wait panel must stay
// hidden; on sheet 2 each command shows it with its own text, and afterwards the panel is hidden
// and the sheet is back.
TEST_F(CommandsEditingTest, ANewTaskOverTheBillShowsTheWaitPanelInsteadOfTheSheet) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    PanelWatch watch(*w->SSPanel5);
    QWidget* bill = w->F1Book1(0);
    w->Tree().CatalogTree->SetSelectedItem(QStringLiteral("1A"));
    // The task sheet: nothing to hide.
    w->State().BillBook->SetSheet(1);
    Click(QStringLiteral("ID_Nouveauposte"));
    EXPECT_TRUE(watch.shown.isEmpty());
    // The bill sheet.
    w->State().BillBook->SetSheet(2);
    Click(QStringLiteral("ID_Nouveauposte"));
    Click(QStringLiteral("ID_Nouveausous-poste"));
    // The list builds up over the whole test, so it proves both the order of the two texts and
    // that the panel was shown just once per command.
    EXPECT_EQ(watch.shown, (QStringList{"Création nouveau poste...", "Création nouveau sous poste..."}));
    // isHidden reports whether the widget itself was hidden, not whether it is on screen, so both
    // checks hold even if a parent window is not visible.
    EXPECT_TRUE(w->SSPanel5->isHidden());
    EXPECT_FALSE(bill->isHidden());
}

// Each command is run twice, first on a matching bill and then on one that differs. The journal
// must begin with the command's own calls and end with the tree check, followed by a reindexing
// only when the bill differs, and then by the return of the focus.
TEST_F(CommandsEditingTest, EveryChangeOfTheStructureEndsWithTheTreeCheck) {
    struct Case {
        const char* id;
        // The calls expected at the start of the journal, in order. Others may come between them
        // and the tail without failing the test.
        QStringList routine;
    } cases[] = {
        {"ID_Couperunposteouunebranche", {"MnuEditItemCut_Click()"}},
        {"ID_Collerunposteouunebranche", {"MnuEditItemPaste_Click()"}},
        {"ID_Nouveauposte", {"NewTask()"}},
        {"ID_Nouveausous-poste", {"NewUnderTask()"}},
        {"ID_Détruireposte", {"F1Book1_SelChange(0)", "MnuEditItemKillTask_Click()", "F1Book1_SelChange(0)"}},
    };
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    // The matching pass has to come first: the test never puts the changed cell back, so a
    // differing bill could carry over into it.
    for (bool differs : {false, true}) {
        for (const Case& c : cases) {
            // The commands act on the first task; a bill whose main part ends above its first task
            // differs.
            w->Tree().CatalogTree->SetSelectedItem(QStringLiteral("1A"));
            // Written again for each case, so that every command of the second pass starts from a
            // differing bill whatever the one before did to it.
            if (differs)
                w->State().BillBook->SetNumberSRC(2, 1, 13, 2);
            // Emptied after the selection and the cell change, so that anything they journal is
            // not taken for the start of the routine.
            ClearJournal();
            // The quotation's one task may not be cut, and its deletion is declined.
            if (QString::fromUtf8(c.id) == QLatin1String("ID_Couperunposteouunebranche"))
                ui::TestScript::Answer(ui::vbOK);
            if (QString::fromUtf8(c.id) == QStringLiteral("ID_Détruireposte"))
                ui::TestScript::Answer(ui::vbCancel);
            // The paste dialog is closed without choosing.
            if (QString::fromUtf8(c.id) == QLatin1String("ID_Collerunposteouunebranche"))
                ui::TestScript::AnswerForm(QStringLiteral("PasteTree"), [](QWidget& form) { form.close(); });
            Click(QString::fromUtf8(c.id));
            // The tail has two entries for a matching bill and three for a differing one. With the
            // three calls of the deletion, a differing bill thus needs a journal of at least six
            // entries.
            QStringList tail{QStringLiteral("CheckTreeIntegrity(true)")};
            if (differs)
                tail << QStringLiteral("ReindexCurrentFile(true)");
            tail << QStringLiteral("GiveFocusTOActiveControl()");
            const QStringList journal = Journal();
            // The routine's own calls come first, the check and what follows it last.
            ASSERT_GE(journal.size(), c.routine.size() + tail.size()) << c.id << differs;
            EXPECT_EQ(journal.mid(0, c.routine.size()), c.routine) << c.id << differs;
            // Counted from the end: with nine entries and a tail of three, the comparison starts
            // at index 6.
            EXPECT_EQ(journal.mid(journal.size() - tail.size()), tail) << c.id << differs;
            // The tail alone would not notice a second check made earlier by the routine itself.
            EXPECT_EQ(journal.count(QStringLiteral("CheckTreeIntegrity(true)")), 1) << c.id << differs;
        }
    }
    // The copy changes nothing of the structure: no check.
    ClearJournal();
    w->Tree().CatalogTree->SetSelectedItem(QStringLiteral("0A"));
    ui::TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_Copierunposteouunebranche"));
    EXPECT_EQ(Journal(), QStringList{QStringLiteral("MnuEditItemCopy_Click()")});
}

// Both tools are first shown to work in view A, so that the silence in the other views is due to
// the view and not to dead tools.
TEST_F(CommandsEditingTest, ScenariosAndSharingActOnlyInTheTaskView) {
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    ui::TestScript::AnswerFormAs<Sharing>([](Sharing& dialog) { dialog.Command3_Click(); });
    Click(QStringLiteral("ID_Partage"));
    Click(QStringLiteral("ID_Simulation"));
    // Looks for the call anywhere in the journal, since the sharing command ran before it without
    // the journal being cleared.
    EXPECT_TRUE(Journal().contains(QStringLiteral("ShowSimulations()")));
    for (const char* view : {"T", "B", "M", "N", "E"}) {
        // Only the view letter changes; the test does not refresh the tool states. A disabled
        // action ignores its trigger, and the click would then prove nothing about the dispatcher.
        w->TheWhereAmIStringValue = QString::fromLatin1(view);
        ClearJournal();
        ui::TestScript::ClearLog();
        Click(QStringLiteral("ID_Partage"));
        Click(QStringLiteral("ID_Simulation"));
        EXPECT_TRUE(Journal().isEmpty()) << view;
        // The whole log is checked, not just the messages, so a form opened by either tool would
        // also fail.
        EXPECT_TRUE(ui::TestScript::Log().empty()) << view;
    }
}

// One window serves the whole table. Each row sets the view, queues the answer its command will
// ask for, dispatches the tool and looks for the expected call.
TEST_F(CommandsEditingTest, TheEditToolsReachTheAreaOfEachView) {
    struct Case {
        const char* view;
        const char* id;
        // The exact journal text with its arguments. They can depend on the view: clearing gives a
        // first argument of 0 in A and 2 in M.
        const char* call;
    } cases[] = {
        {"A", "ID_Copy", "CopyAValueIn1()"},
        {"A", "ID_Paste", "PasteAValueIn1()"},
        {"A", "ID_Effacer", "F1Book1_KeyDown(0,46,0)"},
        {"M", "ID_Effacer", "F1Book1_KeyDown(2,46,0)"},
        {"B", "ID_Cut", "CutMnu_Click()"},
        {"E", "ID_Cut", "ECutMnu_Click()"},
        {"B", "ID_Insérer", "InsertMnu_Click()"},
        {"E", "ID_InsererCLC", "EInsertMnu_Click()"},
        {"B", "ID_InsérerAvant", "InsertMnu_Click()"},
        {"B", "ID_Détruireligne_Minutes", "KillMnu_Click()"},
        {"E", "ID_KillCLC", "EKillMnu_Click()"},
        {"A", "ID_Rechercher", "FindMnu_Click()"},
        {"N", "ID_Rechercher", "FindDlg.Show()"},
        {"E", "ID_Allerà...", "EGotoMnu_Click()"},
        {"B", "ID_Définirunnom...", "NameMnu_Click()"},
        {"E", "ID_Collerunnom...", "EpasteNameMnu_Click()"},
        {"M", "ID_CopyCell", "CopyOneCell()"},
        {"M", "ID_Sélectionnertout", "SelectAllMinute()"},
        {"M", "ID_AddBookmark", "AddBookmark()"},
        {"M", "ID_RemoveBookmark", "RemoveZeBookmark()"},
        {"B", "ID_EffacerTout", "ClearAllData()"},
        {"E", "ID_EffacerToutENV", "ClearAllData()"},
        {"E", "ID_FindReplace", "FindAndReplace()"},
        {"B", "ID_Danslebordereau", "MnuSubEditItem_Click(0)"},
        {"A", "ID_Danslesminutes", "MnuSubEditItem_Click(1)"},
        {"B", "ID_RenumAllTasks", "Renumerote()"},
        {"A", "ID_Supprimertouteslesoptions...", "MnuEditItemKillOptions_Click()"},
    };
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        w->TheWhereAmIStringValue = QString::fromLatin1(c.view);
        ClearJournal();
        // The renumbering and the removals of forced prices ask first; declined, they change nothing.
        const QString id = QString::fromUtf8(c.id);
        if (id == QLatin1String("ID_RenumAllTasks") || id == QLatin1String("ID_Danslebordereau") ||
            id == QLatin1String("ID_Danslesminutes"))
            ui::TestScript::Answer(ui::vbNo);
        // The dialogs the members show, closed at once; the environment's insertion and deletion
        // refuse the price summary that its second sheet shows at A1.
        const QString view = QString::fromLatin1(c.view);
        if (id == QLatin1String("ID_Rechercher") || id == QLatin1String("ID_RemoveBookmark") ||
            id == QString::fromUtf8("ID_Définirunnom...") ||
            id == QLatin1String("ID_FindReplace") || id == QLatin1String("ID_Collerunnom...") ||
            (view == QLatin1String("E") && id == QString::fromUtf8("ID_Allerà...")))
            ui::TestScript::AnswerForm([](QWidget& f) { f.close(); });
        if (view == QLatin1String("E") && (id == QLatin1String("ID_InsererCLC") || id == QLatin1String("ID_KillCLC")))
            ui::TestScript::Answer(ui::vbOK);
        // The bill's commands refuse the task sheet's cell the window opened on; the removal of
        // every option asks first.
        if ((view == QLatin1String("A") && id == QLatin1String("ID_Paste")) ||
            (view == QLatin1String("B") &&
             (id.startsWith(QString::fromUtf8("ID_Insérer")) || id == QString::fromUtf8("ID_Détruireligne_Minutes") ||
              id == QLatin1String("ID_EffacerTout"))))
            ui::TestScript::Answer(ui::vbOK);
        if (id == QLatin1String("ID_Supprimertouteslesoptions..."))
            ui::TestScript::Answer(ui::vbNo);
        // The Delete key sent to the build-up sheet and a bookmark, with no sheet open, are refused
        // on its row.
        if ((QString::fromUtf8(c.call).startsWith(QLatin1String("F1Book1_KeyDown")) && view == QLatin1String("M")) ||
            id == QLatin1String("ID_AddBookmark"))
            ui::TestScript::Answer(ui::vbOK);
        // Dispatched rather than clicked, because the tool states still date from the opening in A
        // while the rows belong to several views.
        Dispatch(QString::fromUtf8(c.id));
        // The call may stand anywhere in the journal, so a commit or a change of focus around it
        // does not matter.
        EXPECT_TRUE(Journal().contains(QString::fromUtf8(c.call))) << c.view << c.id;
    }
    // Tools no view acts on.
    w->TheWhereAmIStringValue = QStringLiteral("M");
    ClearJournal();
    for (const char* id : {"ID_Graphiqueétendu", "ID_Texteétendu", "ID_Calculétendu", "ID_Editerletexte"})
        Click(QString::fromUtf8(id));
    EXPECT_TRUE(Journal().isEmpty());
}

} // namespace
