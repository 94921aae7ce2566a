/*
 * Drives quotations through the File menu, the view switches, the management commands and the
 * optimise command, then looks at what ended up in the working copy, the compressed file and the
 * main window's ID_Ecran tool. Dialogs are answered by script, so an answer has to be queued
 * before the click that raises its dialog. Menu actions go to the current Poste, and
 * CurrentQuotationSlot tells which quotation that is; opening, creating or closing one can move
 * it, so tests that need an earlier slot keep a copy. Database checks read the working copy at
 * QuotationFilePaths, not the compressed file.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "management/GestionForm.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "tests/support/RegisterBuilder.h"
#include "tests/support/TypeInto.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/ForMainOnly_StoredSheets.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The file side of the quotation window: its workbooks reach the file, its entry in the main
// window's window list follows it, and its management record and the optimise command.
class QuotationWindowFileTest : public testsupport::OpenQuotationFixture {
protected:
    // Returns the captions of the whole ID_Ecran tool, design entries included. Callers that want
    // the quotations alone take the list before opening one and cut that many captions off the
    // front.
    QStringList WindowList() const {
        return main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Ecran")).EntryCaptions();
    }
    static bool ManagementData() { return ForMainOnly::HasManagementData(); }
};

TEST_F(QuotationWindowFileTest, TheSavedEnvironmentAndBillComeBackAtTheNextOpening) {
    const QString dvz = SavedCompressed(QStringLiteral("Chantier"));
    Poste* w = Current();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // The second sheet has to exist before it can be selected and written to. The SRC calls take
    // sheet, row and column in that order.
    w->Environment().Book().SetNumSheets(2);
    w->Environment().Book().SetSheet(2);
    w->Environment().Book().SetTextSRC(2, 4, 3, QStringLiteral("Béton armé"));
    w->Environment().Book().SetFormulaSRC(2, 5, 3, QStringLiteral("ENV_NomDeFichier"));
    w->Bill().Book().SetTextSRC(1, 3, 2, QStringLiteral("Lot 1 - Gros oeuvre"));
    // The cells were written straight into the workbook, so the test raises the flag itself; the
    // save is expected to lower it again.
    w->State().RecordEnvironSheet = true;
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_FALSE(w->State().RecordEnvironSheet);
    // The selected sheet is stored with the environment: exactly one EnvironTable row must hold
    // sheet 2.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("EnvironTable"),
                   QStringLiteral("CurrentSheet = 2")),
              1);

    // Item 3 closes the quotation. Pending events are run before the count is read, so that the
    // window is really gone when the file is opened again.
    w->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    w = Current();
    EXPECT_EQ(w->Environment().Book().Sheet(), 2);
    EXPECT_EQ(w->Environment().Book().TextSRC(2, 4, 3), QStringLiteral("Béton armé"));
    // The file's name is defined again when the quotation loads, so the formula shows it.
    EXPECT_EQ(w->Environment().Book().TextSRC(2, 5, 3).toUpper(), QStringLiteral("CHANTIER.DVZ"));
    EXPECT_EQ(w->Bill().Book().TextSRC(1, 3, 2), QStringLiteral("Lot 1 - Gros oeuvre"));
    // The scratch file of the environment does not outlive the opening.
    EXPECT_FALSE(fs::FileExists(ForMainOnly::EnvironmentSheetFile(CurrentQuotationSlot)));
}

TEST_F(QuotationWindowFileTest, TheWindowListHasOneEntryPerOpenQuotation) {
    // The design entries before the list (the views' states may change their captions).
    const QStringList design = WindowList();
    // Counted apart from the captions because EntryCount also includes the separator, which has no
    // caption. Two quotations therefore add two captions but three entries.
    const int designEntries = main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Ecran")).EntryCount();
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr) << testsupport::ScriptLog();
    // The next NewQuotation makes its own slot current, and this one is needed later to find the
    // first quotation's entry by its id.
    const int16_t rue = CurrentQuotationSlot;
    ASSERT_NE(NewQuotation(QStringLiteral("pont.dev")), nullptr) << testsupport::ScriptLog();
    // A caption is four spaces and the file name without its extension, with a capital first:
    // rue.dev becomes "    Rue". Entries follow the order of opening.
    EXPECT_EQ(WindowList().mid(design.size()),
              QStringList({QStringLiteral("    Rue"), QStringLiteral("    Pont")}));
    const ui::Tool& pont = main_->SSToolBarsMDIZX->Tools(MDIZX::WindowListId(CurrentQuotationSlot));
    EXPECT_EQ(pont.Group(), QStringLiteral("WindowList"));
    // State 1 marks the entry of the current quotation; the other one must be at 0.
    EXPECT_EQ(pont.State(), 1);
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(MDIZX::WindowListId(rue)).State(), 0);
    // The separator comes once, between the design entries and the first quotation.
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Ecran")).EntryCount(), designEntries + 3);

    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    EXPECT_EQ(WindowList().mid(design.size()), QStringList(QStringLiteral("    Rue")));

    // Save As gives the entry the new name.
    ASSERT_EQ(CurrentQuotationSlot, rue);
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Voie.dev")});
    Current()->MnuFileItem_Click(5);
    EXPECT_EQ(WindowList().mid(design.size()), QStringList(QStringLiteral("    Voie")))
        << testsupport::ScriptLog();
    // Save As keeps the slot, so the id made from it still finds the entry under its new caption.
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(MDIZX::WindowListId(rue)).State(), 1);
}

TEST_F(QuotationWindowFileTest, AViewSwitchLeavesTheWindowListAsItWouldBeMadeAgain) {
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr) << testsupport::ScriptLog();
    const int16_t rue = CurrentQuotationSlot;
    ASSERT_NE(NewQuotation(QStringLiteral("pont.dev")), nullptr) << testsupport::ScriptLog();
    const int16_t pont = CurrentQuotationSlot;
    ui::ToolRegistry& bars = *main_->SSToolBarsMDIZX;
    // The full list is kept here, design captions included, so the loop also fails if a view
    // switch alters one of those.
    const QStringList listed = WindowList();
    const int entries = bars.Tools(QStringLiteral("ID_Ecran")).EntryCount();
    // View A comes twice so that it is reached once from B and once from M.
    for (const char* view : {"B", "A", "M", "A"}) {
        Current()->MenuStrip(QString::fromLatin1(view));
        EXPECT_EQ(WindowList(), listed) << view;
        EXPECT_EQ(bars.Tools(QStringLiteral("ID_Ecran")).EntryCount(), entries) << view;
        EXPECT_EQ(bars.Tools(MDIZX::WindowListId(pont)).State(), 1) << view;
        EXPECT_EQ(bars.Tools(MDIZX::WindowListId(rue)).State(), 0) << view;
    }
    // An entry changed meanwhile is made again at the next switch.
    bars.Tools(MDIZX::WindowListId(rue)).SetVisible(false);
    // Hidden and renamed together, so the next switch has to restore both. The loop ended in view
    // A, which makes B a real change of view.
    bars.Tools(MDIZX::WindowListId(rue)).SetName(QStringLiteral("Autre"));
    Current()->MenuStrip(QStringLiteral("B"));
    EXPECT_TRUE(bars.Tools(MDIZX::WindowListId(rue)).Visible());
    EXPECT_EQ(WindowList(), listed);
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Ecran")).EntryCount(), entries);
    EXPECT_EQ(bars.Tools(MDIZX::WindowListId(pont)).State(), 1);
}

// Two open quotations of one name are told apart by their folders; once one of them takes
// another name the folders go, and the view switches that follow show the list as it is then.
TEST_F(QuotationWindowFileTest, TheFoldersInTheWindowListFollowTheQuotationsPaths) {
    const QStringList design = WindowList();
    ASSERT_TRUE(QDir().mkpath(fs::ToNative(Folder + QStringLiteral("B"))));
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr) << testsupport::ScriptLog();
    clock_.Advance(1000); // the working copies are named after the file and the second
    ASSERT_NE(NewQuotation(QStringLiteral("B\\rue.dev")), nullptr) << testsupport::ScriptLog();
    // The folder is shown in lower case after the name: the subfolder made as B appears as b.
    const QStringList oneName{QStringLiteral("    Rue (C:\\devis)"), QStringLiteral("    Rue (C:\\devis\\b)")};
    const QStringList twoNames{QStringLiteral("    Rue"), QStringLiteral("    Voie")};
    struct Step {
        const char* what; // a view letter, or "save as"
        QStringList listed;
    };
    // The steps share the same two quotations, so their order counts: two switches while the names
    // are equal, the renaming, then two switches that must not bring the folders back.
    const Step steps[] = {
        {"B", oneName}, {"A", oneName}, {"save as", twoNames}, {"M", twoNames}, {"A", twoNames},
    };
    for (const Step& step : steps) {
        // Wrapped in QLatin1String to compare the characters; two plain char pointers would be
        // compared by address.
        if (QLatin1String(step.what) == QLatin1String("save as")) {
            ui::TestScript::AnswerPaths({Folder + QStringLiteral("Voie.dev")});
            // The second quotation is the current one, so it becomes Voie while the first keeps
            // its place and its name.
            Current()->MnuFileItem_Click(5);
        } else {
            Current()->MenuStrip(QString::fromLatin1(step.what));
        }
        EXPECT_EQ(WindowList().mid(design.size()), step.listed) << step.what << testsupport::ScriptLog();
    }
}

TEST_F(QuotationWindowFileTest, ANewQuotationIsDeclaredInTheManagementWindowAndTheDeclarationMayGo) {
    // The base must be switched on, named and built before the quotation is created, since the
    // declaration takes place during the creation.
    UseManagementBase = true;
    ManagementBaseFile = Folder + QStringLiteral("Registre.zxc");
    testsupport::BuildRegister(ManagementBaseFile);
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Ecole.dev")});
    ui::TestScript::Answer(ui::vbYes);
    testsupport::AnswerManagementWindow([](GestionForm& form) {
        // This text is what the query on "QUO-Title" looks for afterwards, accent included.
        testsupport::TypeInto(form.Devis[0], QStringLiteral("École des Tilleuls"));
        form.Command1[4]->click();
    });
    main_->MnuFileItem_Click(1);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(ManagementData());
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable"),
                   QStringLiteral("\"QUO-Title\" = ?"), {QStringLiteral("École des Tilleuls")}),
              1);
    // The declaration changes the quotation after its creation, so it has to count as unsaved.
    EXPECT_NE(Current()->State().NeedToSave, 0);

    const QString warning =
        QStringLiteral(
            "ATTENTION : La gestion sera détruite de votre poste et vous pourrez en créer une nouvelle "
            "mais, seul votre administrateur peut détruire ce qui a déjà été déclaré en base centrale.") +
        CR + CR + QStringLiteral("Etes-vous certain de vouloir détruire la gestion ?");
    // No at the second question keeps it.
    ui::TestScript::Answers({ui::vbYes, ui::vbNo});
    // Two questions are asked in turn, and the warning is the second; a No there must leave the
    // data in place.
    ForMainOnly::DeleteManagementData();
    EXPECT_TRUE(testsupport::MessageShown(warning));
    EXPECT_TRUE(ManagementData());

    // Two answers for the questions and one for the message that reports the deletion.
    ui::TestScript::Answers({ui::vbYes, ui::vbYes, ui::vbOK});
    ForMainOnly::DeleteManagementData();
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("La gestion a été détruite")));
    EXPECT_FALSE(ManagementData());
    // Without a condition Rows counts the whole table, so the records themselves must be gone from
    // the working copy.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable")), 0);

    ui::TestScript::Answer(ui::vbOK);
    // With nothing left to delete no question is asked: one message, one OK.
    ForMainOnly::DeleteManagementData();
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Le devis courant ne comporte aucune donnée de gestion !")));
}

TEST_F(QuotationWindowFileTest, TheOptimiseCommandCompactsTheWorkingCopyBeforeItGoesBack) {
    const QString dvz = SavedCompressed(QStringLiteral("Opti"));
    const QString working = CurrentSlot().QuotationFilePaths;
    const QStringList archivesBefore = FilesIn(QStringLiteral("C:\\LastSaveZXV\\"));
    // The clock counts milliseconds, so this is five seconds; the time in the name of the copy
    // expected below, 10.30.05, includes them.
    clock_.Advance(5000);
    AnswerZipWindow();
    main_->OptimizeCurrentQuotation();
    EXPECT_FALSE(ForMainOnly::ReindexInProgress);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_EQ(CurrentSlot().QuotationFilePaths, working);
    EXPECT_TRUE(fs::FileExists(working));
    // The names are joined and searched for a fragment, so the test does not depend on the rest of
    // the name or on its case.
    EXPECT_TRUE(FilesIn(Cache).join('|').contains(QStringLiteral("avant optimisation du 03.02.2026 10.30.05"),
                                                  Qt::CaseInsensitive))
        << FilesIn(Cache).join('|').toStdString();
    // The compacted copy must not remain under its own name; the working copy is still found at
    // its former path.
    EXPECT_FALSE(fs::FileExists(ForMainOnly::CompactedCopyName(working)));
    EXPECT_EQ(FilesIn(QStringLiteral("C:\\LastSaveZXV\\")).size(), archivesBefore.size() + 1);
    // After being written again the compressed file must still be held by the open quotation.
    EXPECT_TRUE(fs::IsInUse(dvz));
    // The window goes on with the compacted copy.
    EXPECT_TRUE(Current()->State().MinuteObjectDatabase && Current()->State().MinuteObjectDatabase->IsOpen());
}

} // namespace
