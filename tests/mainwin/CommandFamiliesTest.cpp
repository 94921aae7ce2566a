// The command families of the main window's tools, its combos and its data and parameter menus,
// through the real toolbar control on a real quotation in each view.
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "mainwin/ForMainOnly_Pending.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/DataMenuDialogs.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/SelectTree.h"
#include "platform/ui/TestScript.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QFontDatabase>

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

// Expected texts built with this constant break their lines with a bare carriage return, while
// other messages in these tests use "\r\n". An expected text has to carry the same kind of break
// as the message it is compared with.
const QString CR = QStringLiteral("\r");

// Adds to DispatchFixture the resets and journal checks that these tests share. A typical test
// opens a quotation in a view named by its letter, scripts the answers its dialogs will need,
// dispatches a tool's id and then reads the journal of calls. The answers come before the dispatch
// because the forms and messages are met while it runs.
class CommandFamiliesTest : public testsupport::DispatchFixture {
protected:
    // The dialog hooks and the Dialog globals outlive a test. Several hooks capture locals of
    // their test by reference, so one left in place would write into dead variables when a later
    // test reached it. The two temporary files are removed for the same reason: they would still
    // be there for the next test to find.
    void TearDown() override {
        DataMenuDialogs::ModifAuto = nullptr;
        DataMenuDialogs::LoadParam = nullptr;
        DataMenuDialogs::AppendToModifAutoReport = nullptr;
        WindowsLocked = false;
        DialogText4.clear();
        ForMainOnly::DeleteFileIfExists(ChoicesFile());
        ForMainOnly::DeleteFileIfExists(ErrorsFile());
        DispatchFixture::TearDown();
    }
    // The progress window of a recalculation, run to its end.
    void AnswerRecalculation() {
        // Nothing is clicked or closed here. Moving the fixture's clock forward by 100 while the
        // form is shown is the whole answer.
        ui::TestScript::AnswerForm(QStringLiteral("Recalcul"), [this](QWidget&) { clock_.Advance(100); });
    }
    // The update dialog passes its choices to the update through this file. Tests write it in the
    // dialog's place, so the name must stay the same as the one the update reads.
    static QString ChoicesFile() { return winsys::TempFolder() + QStringLiteral("Update.TMP"); }
    static QString ErrorsFile() { return winsys::TempFolder() + QStringLiteral("UDTERROR.TMP"); }

    // `expected` appears in the journal in its order, other calls between them allowed.
    static ::testing::AssertionResult Called(const QStringList& expected) {
        const QStringList journal = Journal();
        qsizetype at = 0;
        for (const QString& call : expected) {
            // Each search starts after the previous match. With a journal X, A, Y, B and A, B
            // expected, A is found at 1 and B, searched from 2, at 3. With B, A expected, B is
            // found at 3, the search for A starts at 4 and fails.
            at = journal.indexOf(call, at);
            if (at < 0)
                return ::testing::AssertionFailure()
                       << call.toStdString() << " missing from: " << journal.join(" | ").toStdString();
            // Steps past the entry just matched, so a call expected twice needs two entries in the
            // journal instead of matching the same one again.
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
    // Compares the beginning of the entry only, so a plain commit, "(true,)", and a named undo
    // point, "(false,gras)", both count.
    static bool Opened() {
        for (const QString& call : Journal())
            if (call.startsWith(QLatin1String("CommitAndBeginTrans(")))
                return true;
        return false;
    }
    void Choose(const char* id, int index) {
        EXPECT_TRUE(Bars().UserComboChoose(Tool(QString::fromUtf8(id)), index)) << id;
    }
    // Tool ids contain accented letters and the sources are UTF-8, hence fromUtf8. A refused text
    // is recorded as a failure under the tool's id and the test goes on.
    void Type(const char* id, const QString& text) {
        EXPECT_TRUE(Bars().UserComboType(Tool(QString::fromUtf8(id)), text)) << id;
    }
};

// One row per view and tool. The row's calls are looked for in order and its undo flag is compared
// with the journal, so a routine reached without its commit, or with one it should not have, fails
// on the row that names it.
TEST_F(CommandFamiliesTest, EachToolReachesItsRoutineWithItsUndoRule) {
    struct Case {
        const char* view;
        const char* id;
        QStringList calls; // empty: nothing at all
        bool undoOpened;   // a commit or an undo point before the routine
        // What the real routine asks on this quotation: a message answered OK, or its form.
        const char* answers = nullptr;
    };
    // Because Called respects order, the two ID_ExportsSuivi rows check different things: in view
    // B a commit must follow ExportToWorkFollower(false), in view M one must precede it. Calls
    // that a row does not list may still be in the journal, so a row proves presence and order,
    // not absence.
    const Case cases[] = {
        // A recalculation from the build-up view commits the open undo point first; elsewhere none.
        {"M", "ID_Somme", {"CommitAndBeginTrans(true,)", "MMnuCalcItem_Click(3)"}, true, ""},
        {"E", "ID_Somme", {"EMnuCalcItem_Click(3)"}, false},
        // Two ids, one routine.
        {"B", "ID_SommePV", {"MnuCalcItem_Click(5)"}, false, "Recalcul"},
        {"B", "ID_SommePRPV", {"MnuCalcItem_Click(5)"}, false, "Recalcul"},
        {"M", "ID_Modificationsautomatiques",
         {"CommitAndBeginTrans(false,modifications automatiques)", "MMnuCalcItem_Click(11)"}, true},
        {"E", "ID_Iteration", {"DefineIterations()"}, false, "Iterate"},
        // Data.
        {"M", "ID_Mettreàjourligne(s)", {"CommitAndBeginTrans(false,mettre à jour ligne(s))", "MMnuDataItem_Click(5)"},
         true, ""},
        {"M", "ID_AccessData", {"CallTheArticleBase()"}, false, "GetDataF"},
        {"B", "ID_Réindexerledevis", {"MnuDataItem_Click(20)", "ReindexCurrentFile(true)"}, false},
        // Formats: the bill's, and the build-up styles whose undo point opens in every view.
        // The bill's border refuses the window's first cell, outside the free area.
        {"B", "ID_Bordure", {"BorderMnu_Click()"}, false, ""},
        {"T", "ID_Bordure", {}, false},
        {"B", "ID_Bold", {"TheToolFormat(NOBOLD)"}, false},
        {"A", "ID_AlignRight", {"ToolAlign(1)"}, false},
        {"B", "ID_Policesdessoustotaux", {"SetTheFontsMenu(1,false)"}, false, "FontDialog"},
        {"M", "ID_Bold_Minutes", {"CommitAndBeginTrans(false,gras)", "MinuteSetFont(-1,0,-1)"}, true, ""},
        {"B", "ID_Italic_Minutes", {"CommitAndBeginTrans(false,italique)"}, true, ""},
        // Display.
        {"B", "ID_Afficherlagrille", {"SheetShowGridLines(true)"}, false},
        {"B", "ID_Libérerlesvolets", {"FreesPanesToggle()"}, false},
        // The build-up's columns do not fit the window the test shows: told.
        {"M", "ID_Figerlesvolets", {"FreesPanesToggle()"}, false, ""},
        {"M", "ID_Affichertouteslesminutes", {"CommitAndBeginTrans(true,)", "MmnuScreenItem_Click(11)"}, true},
        {"M", "ID_PresMinutes", {"CommitAndBeginTrans(true,)", "ApplyColumnAttributes()"}, true, "MinutesAttrib"},
        {"N", "ID_RefreshNOM", {"RefreshTheNoms()"}, false},
        // The export asks for grouped rows first; declined, it exports nothing.
        {"N", "ID_Exportverssystèmedecommande", {"ExportToNomOrder()"}, false, "Non"},
        // The highlighters: an undo point in the build-up view only; the eraser passes 0.
        {"M", "ID_Jaune", {"CommitAndBeginTrans(false,marqueur jaune)", "SetStabilo(3,1)"}, true, ""},
        {"B", "ID_GommeStabilo", {"SetStabilo(0,7)"}, false},
        // Exports and parameters.
        // The site export of this quotation, whose price columns are hidden, first redistributes
        // the prices; it commits the undo point in every view before it writes its files, and
        // stops at the missing program's message.
        {"B", "ID_ExportsSuivi", {"ExportToWorkFollower(false)", "CommitAndBeginTrans(true,)"}, true, "Recalcul"},
        {"M", "ID_ExportsSuivi", {"CommitAndBeginTrans(true,)", "ExportToWorkFollower(false)"}, true, "Recalcul"},
        {"E", "ID_Exporterpennat", {"PennatExternal()"}, false, ""},
        {"B", "ID_Chargerparamètres", {"MnuVentilItem_Click(8)", "MMnuVentilItem_Click(8)", "LoadParam.Show()"},
         false},
    };
    // Every row has its own window, closed at the end of the row. The ASSERT on the window leaves
    // the whole test, so the rows after a quotation that fails to open are not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.id);
        Poste* w = OpenIn(QString::fromLatin1(c.view));
        ASSERT_TRUE(w);
        // A null answer scripts nothing, "" an OK, "Non" a No and "Recalcul" the progress window;
        // other text is the name of a form to close. The empty string is tested first, since the
        // last branch would otherwise take it for a form's name.
        if (c.answers && !*c.answers)
            ui::TestScript::Answer(ui::vbOK);
        else if (c.answers && QLatin1String(c.answers) == QLatin1String("Non"))
            ui::TestScript::Answer(ui::vbNo);
        else if (c.answers && QLatin1String(c.answers) == QLatin1String("Recalcul")) {
            AnswerRecalculation();
            // Of the rows marked Recalcul, the site export alone also needs an OK, for the message
            // it stops at. The two sum tools have just the progress window.
            if (QLatin1String(c.id) == QLatin1String("ID_ExportsSuivi"))
                ui::TestScript::Answer(ui::vbOK);
        }
        else if (c.answers)
            ui::TestScript::AnswerForm(QString::fromLatin1(c.answers), [](QWidget& form) { form.close(); });
        // Read as Latin-1, the two UTF-8 bytes of "é" in ID_Réindexerledevis would become two
        // characters and the id would no longer match its tool.
        Dispatch(QString::fromUtf8(c.id));
        // An empty list needs its own check, because Called succeeds on any journal when nothing
        // is expected. The undo flag is not consulted here: an empty journal already excludes a
        // commit.
        if (c.calls.isEmpty()) {
            EXPECT_TRUE(Journal().isEmpty()) << Journal().join(" | ").toStdString();
        } else {
            EXPECT_TRUE(Called(c.calls));
            EXPECT_EQ(Opened(), c.undoOpened);
        }
        CloseWindow(w);
    }
}

// Each refusal must consist of one message naming the program or address concerned. The program
// cases use a missing file, the address cases an undefined address and one with a scheme that is
// not accepted.
TEST_F(CommandFamiliesTest, AnOutsideProgramOrAddressThatCannotServeIsNamedAndNothingStarts) {
    // Writes one preference into the section from which the outside programs and addresses are
    // read. The value stays in the preference file until the section is removed after the loop.
    const auto set = [](const QString& key, const QString& value) {
        winsys::WritePrivateProfileString(ForMainOnly::OutsideProgramsSection, key, value,
                                          ToolPersonalization::PreferenceFile);
    };
    const struct {
        const char* id;
        const char* key;
        const char* value;
        QString message;
    } cases[] = {
        {"ID_Helvo", "", "",
         QStringLiteral("Impossible de trouver C:\\Program Files\\HELVO\\Hel-VO Pro\\HelVOPro.exe\r\n"
                        "Installez HELVO à partir du CD Zexora SVP.")},
        {"ID_Helvo", "SiteProgram", "C:\\Nulle part\\site.exe",
         QStringLiteral("Impossible de trouver C:\\Nulle part\\site.exe\r\nInstallez HELVO à partir du CD Zexora SVP.")},
        {"ID_Tendrel", "", "", QStringLiteral("L'adresse du portail des marchés publics n'est pas définie.")},
        {"ID_Tendrel", "TendersPortal", "javascript:alert(1)",
         QStringLiteral("L'adresse du portail des marchés publics n'est pas valide : javascript:alert(1)")},
    };
    // The order of the rows matters. A preference set by one row is still there for the next, so
    // the row without a key has to come before the row that sets one for the same tool.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.value);
        if (*c.key)
            set(QString::fromLatin1(c.key), QString::fromUtf8(c.value));
        ui::TestScript::Answer(ui::vbOK);
        Dispatch(QString::fromUtf8(c.id));
        EXPECT_TRUE(MessageShown(c.message));
        // Exactly one entry means that the message was the only thing shown. The log is emptied
        // afterwards so that the next row counts from zero again.
        EXPECT_EQ(ui::TestScript::Log().size(), 1u);
        ui::TestScript::ClearLog();
    }
    // Without a key or a value the whole section is removed, as with the Windows function of the
    // same name, so neither preference reaches the next case or a later test.
    winsys::WritePrivateProfileString(ForMainOnly::OutsideProgramsSection, std::nullopt, std::nullopt,
                                      ToolPersonalization::PreferenceFile);
    // The price-list program is looked for beside the running program only.
    ui::TestScript::Answer(ui::vbOK);
    Dispatch(QStringLiteral("ID_BasesKordanex"));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const QString text = ui::TestScript::Messages().front().text;
    // The folder between the two ends depends on where the test program runs, so only the fixed
    // beginning and the file name are compared.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Impossible de trouver "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\\ZX6Batx.exe"))) << text.toStdString();
}

// Two dialogs receive their context through globals: the layout dialog reads DialogText2, the
// parameter dialog DialogNumber10. Both are looked at while the dialog is up, since their value
// after the dispatch would not show what the dialog was given.
TEST_F(CommandFamiliesTest, TheLayoutDialogLearnsWhichLayoutsAndTheParametersClearTheCallingWindow) {
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    // Emptied first, so that whatever the form finds in it was put there by the dispatch.
    DialogText2.clear();
    QString asked;
    ui::TestScript::AnswerForm(QStringLiteral("MinutesAttrib"), [&](QWidget& form) {
        // Has to be copied while the form is open: by the time Dispatch returns, the text has been
        // cleared again, as checked below.
        asked = DialogText2;
        form.close();
    });
    Dispatch(QStringLiteral("ID_PresMinutes"));
    EXPECT_EQ(asked, QStringLiteral("NOMS"));
    EXPECT_TRUE(DialogText2.isEmpty());
    EXPECT_TRUE(Called({"CommitAndBeginTrans(true,)", "ApplyColumnAttributes()"}));

    // From the build-up view the number is cleared after the commit, and the windows and the
    // build-up sheet are usable again when the dialog has gone.
    w->TheWhereAmIStringValue = QStringLiteral("M");
    // The view is changed by writing its letter on the open window. The main window must then be
    // told, so that its tools follow the new view before the next dispatch.
    main_->UpdateMenusForContext(false);
    ClearJournal();
    DialogNumber10 = 7;
    // Neither starting value can pass for the expected one: -1 would mean that the hook never ran,
    // 7 that the number was not cleared before the dialog. Only 0 proves both.
    double seen = -1;
    DataMenuDialogs::LoadParam = [&](Poste&) { seen = DialogNumber10; };
    // No build-up sheet is open: its recalculation says so.
    ui::TestScript::Answer(ui::vbOK);
    Dispatch(QStringLiteral("ID_Chargerparamètres"));
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(Called({"CommitAndBeginTrans(true,)", "MMnuVentilItem_Click(8)", "LoadParam.Show()"}));
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(main_->isEnabled());
    // The sheet may be absent, in which case there is nothing to check.
    if (QWidget* grid = w->F1Book1(2)) {
        EXPECT_TRUE(grid->isEnabled());
    }
    CloseWindow(w);
}

// The load hook replaces the window's choice string as the dialog would, and the command must then
// compare it with the lines the bill holds. A needless reindex is as much a failure here as a
// missing one.
TEST_F(CommandFamiliesTest, ParametersThatChangeTheLinesUnderTheTotalReindexTheQuotation) {
    // The loaded choice of tax, euro and comment lines against the rows the bill holds for them.
    const struct {
        const char* loaded;
        bool reindexed;
    } cases[] = {{"1100000000", true}, {"0010000003", true}, {"0000000000", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        Poste* w = OpenIn(QStringLiteral("B"));
        ASSERT_TRUE(w);
        // The bill starts with no line chosen and none held under the total, so a loaded string
        // with a non-zero digit is a change, and the all-zero or empty one is not.
        w->TVAEuroString = QStringLiteral("0000000000");
        w->FreeBottomLines = 0;
        DataMenuDialogs::LoadParam = [&](Poste& window) { window.TVAEuroString = QString::fromLatin1(c.loaded); };
        // Drops what was recorded so far, so that a reindex found below can only come from loading
        // the parameters.
        ClearJournal();
        Dispatch(QStringLiteral("ID_Chargerparamètres"));
        EXPECT_EQ(Journal().contains(QStringLiteral("ReindexCurrentFile(true)")), c.reindexed)
            << Journal().join(" | ").toStdString();
        // The long-operation flag and the main window have to be restored on both paths, with and
        // without the reindex.
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_TRUE(main_->isEnabled());
        CloseWindow(w);
    }
}

TEST_F(CommandFamiliesTest, TheGridToolShowsOrHidesTheEnvironmentSheetsLinesInViewE) {
    Poste* w = OpenIn(QStringLiteral("E"));
    ASSERT_TRUE(w);
    // Both states are tried, so the result does not depend on how the sheet began: a tool that did
    // nothing would leave the lines as they were and fail one of the two passes.
    for (const int state : {0, 1}) {
        SCOPED_TRACE(state);
        // Dispatch receives only the id, so the tool's new state is set on the tool beforehand.
        Tool(QStringLiteral("ID_Afficherlagrille")).SetState(state);
        Dispatch(QStringLiteral("ID_Afficherlagrille"));
        EXPECT_EQ(w->State().EnvironBook->Display().View().gridLines, state == 1);
    }
    CloseWindow(w);
}

// The same tool is dispatched from view A at the end of the last test, so this checks a rule of
// view B, not that the tool has no use anywhere.
TEST_F(CommandFamiliesTest, ToolsWhoseRoutineIsToComeStayDisabledInTheirViews) {
    const struct {
        const char* view;
        const char* id;
    } cases[] = {{"B", "ID_Générerbasespécifique"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.id);
        Poste* w = OpenIn(QString::fromLatin1(c.view));
        ASSERT_TRUE(w);
        EXPECT_FALSE(Tool(QString::fromUtf8(c.id)).Enabled());
        CloseWindow(w);
    }
}

// With the rows grouped, the command stops at its question whichever answer is given. Yes shows
// the groups, No leaves them alone, and in neither case is MMnuEditItem_Click(13) reached or an
// undo point opened.
TEST_F(CommandFamiliesTest, GroupingAsksForTheGroupsToBeShownAndDoesNothingElse) {
    for (const int answer : {ui::vbYes, ui::vbNo}) {
        SCOPED_TRACE(answer);
        Poste* w = OpenIn(QStringLiteral("M"));
        ASSERT_TRUE(w);
        w->BuildUp().TheRowsAreShownGrouped = true;
        ui::TestScript::Answer(answer);
        Dispatch(QStringLiteral("ID_Grouperàl'impression"));
        EXPECT_TRUE(MessageShown(QStringLiteral("Déployez les groupes SVP pour utiliser cette fonction.") + CR + CR +
                                 QStringLiteral("Déployer maintenant ?")));
        EXPECT_FALSE(Opened());
        EXPECT_FALSE(Journal().contains(QStringLiteral("MMnuEditItem_Click(13)")));
        // Yes clears the flag and redraws through ShowTheRowsGrouped(); No leaves the flag true
        // and the call out of the journal. Flag and redraw have to change together.
        EXPECT_EQ(w->BuildUp().TheRowsAreShownGrouped, answer != ui::vbYes);
        EXPECT_EQ(Journal().contains(QStringLiteral("ShowTheRowsGrouped()")), answer == ui::vbYes);
        CloseWindow(w);
    }
}

// Both tools are toggles that are already down when their routine refuses. The routine has to put
// the state back to 0, or the button would show a mode that is not in force.
TEST_F(CommandFamiliesTest, TheGroupDetailAndTheHighlighterRefuseWithTheirToolReleased) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    w->State().ThereAreRowInColsShown = true;
    const QString detail = QStringLiteral("ID_Masquerledétaildesgroupes");
    Tool(detail).SetState(1);
    ui::TestScript::Answer(ui::vbOK);
    Dispatch(detail);
    EXPECT_TRUE(MessageShown(QStringLiteral("Des lignes sont affichées en colonnes !") + CR + CR +
                             QStringLiteral("Dans ce mode, il est impossible de masquer les groupes.")));
    EXPECT_EQ(Tool(detail).State(), 0);
    EXPECT_FALSE(w->BuildUp().TheRowsAreShownGrouped);
    EXPECT_FALSE(Journal().contains(QStringLiteral("ShowTheRowsGrouped()")));

    // Shown as rows again, the detail hides: grouped means the detail is hidden.
    w->State().ThereAreRowInColsShown = false;
    // The refusal above was checked by the absence of ShowTheRowsGrouped() and this part by its
    // presence, so each needs a journal of its own.
    ClearJournal();
    Tool(detail).SetState(1);
    Dispatch(detail);
    EXPECT_TRUE(w->BuildUp().TheRowsAreShownGrouped);
    EXPECT_TRUE(Journal().contains(QStringLiteral("ShowTheRowsGrouped()")));

    ui::TestScript::ClearLog();
    // A value of 1 marks the colours as used for the selling price lines, which is the condition
    // that makes the highlighter refuse.
    w->SurlinedPVLines = 1;
    const QString marker = QStringLiteral("ID_MarquageauStabilo");
    Tool(marker).SetState(1);
    ui::TestScript::Answer(ui::vbOK);
    Dispatch(marker);
    EXPECT_TRUE(MessageShown(
        QStringLiteral("La fonction 'Marqueurs dans les minutes' est désactivée car le marquage de couleur est "
                       "utilisé pour repèrer les lignes entrant dans la composition du prix de vente.") +
        QStringLiteral("\r\n\r\n") + QStringLiteral("Consultez l'onglet 'Données' du menu 'Options' pour la réactiver.")));
    EXPECT_EQ(Tool(marker).State(), 0);
    w->SurlinedPVLines = 0;
    CloseWindow(w);
}

// The switches do not build the nomenclature themselves. They store their setting, ask a build in
// progress to stop through ExitPaging and start Timer11, whose tick does the rebuild.
TEST_F(CommandFamiliesTest, TheNomenclatureSwitchesRebuildItOnceLater) {
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    const QString grouped = QStringLiteral("ID_GroupedStatus");
    Tool(grouped).SetList({QStringLiteral("Détail"), QStringLiteral("Groupé"), QStringLiteral("Sous-totaux")});
    // The combo and the window both start at choice 2, so the zeros expected below show that row
    // mode resets the two of them and does not leave the combo behind.
    Tool(grouped).SetListIndex(2);
    w->NomGroupTheRows = 2;
    Tool(QStringLiteral("ID_Modeligne")).SetState(1);
    Dispatch(QStringLiteral("ID_Modeligne"));
    EXPECT_TRUE(w->NomRowMode);
    EXPECT_EQ(w->NomGroupTheRows, 0);
    EXPECT_EQ(Tool(grouped).ListIndex(), 0);
    EXPECT_FALSE(Tool(grouped).Enabled());
    EXPECT_TRUE(w->State().ExitPaging);
    EXPECT_TRUE(w->Timer11->Enabled());

    Tool(QStringLiteral("ID_RemoveNonValuedRows")).SetState(1);
    Dispatch(QStringLiteral("ID_RemoveNonValuedRows"));
    EXPECT_TRUE(w->NomHideNVRows);
    Tool(QStringLiteral("ID_Modeligne")).SetState(0);
    Dispatch(QStringLiteral("ID_Modeligne"));
    EXPECT_FALSE(w->NomRowMode);
    // Leaving row mode makes the grouping combo available again; it was disabled because row mode
    // and grouping exclude each other.
    EXPECT_TRUE(Tool(grouped).Enabled());
    // Three switches have been dispatched by now, yet one tick adds one rebuild and stops the
    // timer. The tick is called directly, so the test does not wait for the delay.
    const int rebuilds = w->Nomenclature().Rebuilds;
    w->Nomenclature().Timer11_Timer();
    EXPECT_EQ(w->Nomenclature().Rebuilds, rebuilds + 1);
    EXPECT_FALSE(w->Timer11->Enabled());
    CloseWindow(w);
}

TEST_F(CommandFamiliesTest, TheZoomIsAppliedAQuarterOfASecondLaterInTheBillAndTheEnvironmentOnly) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    sheet::Workbook* bill = w->State().BillBook;
    ASSERT_TRUE(bill);
    // Blanks around the number are accepted. The 85 waits in TempValZoom until Timer6 ticks, and
    // the sheet is changed only then.
    Type("ID_Zoom...", QStringLiteral(" 85 %"));
    EXPECT_EQ(w->TempValZoom, 85);
    EXPECT_TRUE(w->Timer6->Enabled());
    EXPECT_EQ(w->Timer6->Interval(), 250);
    w->Timer6_Timer();
    EXPECT_EQ(bill->Display().View().zoom, 85);
    // The timer has to stop itself, or the same zoom would be applied again at each interval.
    EXPECT_FALSE(w->Timer6->Enabled());

    // No "%", a number out of the sheet's range, or the build-up view: nothing changes.
    Type("ID_Zoom...", QStringLiteral("120"));
    // Text without a percent sign is ignored in silence, so no answer is scripted for it. The
    // value out of range that follows does get a message, but starts no timer either.
    EXPECT_FALSE(w->Timer6->Enabled());
    ui::TestScript::Answer(ui::vbOK);
    Type("ID_Zoom...", QStringLiteral("5 %"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Le zoom doit être compris entre 10 % et 400 %.")));
    EXPECT_FALSE(w->Timer6->Enabled());
    w->TheWhereAmIStringValue = QStringLiteral("M");
    main_->UpdateMenusForContext(false);
    main_->ToolBarsComboSelect(Tool(QStringLiteral("ID_Zoom...")));
    EXPECT_FALSE(w->Timer6->Enabled());
    // Still the first zoom: none of the three refused attempts reached the bill.
    EXPECT_EQ(bill->Display().View().zoom, 85);
    CloseWindow(w);
}

TEST_F(CommandFamiliesTest, TheFontCombosChangeTheSheetOrTheTaskFontsAndRefuseWhatIsNoFont) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // Taken from the families installed where the test runs, so no particular font has to exist
    // there.
    const QString family = families.last();
    Poste* w = OpenIn(QStringLiteral("E"));
    ASSERT_TRUE(w);
    sheet::Workbook* environ = w->State().EnvironBook;
    ASSERT_TRUE(environ);
    Type("ID_Font", family);
    EXPECT_EQ(environ->Formats().GetFont().name, family);
    const QString saved = DecimalSeparator;
    // The size is typed with a comma, so the separator is fixed for the test instead of depending
    // on the regional settings.
    DecimalSeparator = QStringLiteral(",");
    Type("ID_Size", QStringLiteral("12,5"));
    // The sheet keeps sizes in twentieths of a point: 12.5 × 20 = 250. The half point survives
    // here, unlike in the task fonts below.
    EXPECT_EQ(environ->Formats().GetFont().size20, 250);
    ui::TestScript::ClearLog();
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Type("ID_Font", QStringLiteral("Pas une police"));
    EXPECT_TRUE(MessageShown(QStringLiteral("La police « Pas une police » n'est pas installée sur cet ordinateur.")));
    Type("ID_Size", QStringLiteral("grand"));
    EXPECT_TRUE(MessageShown(QStringLiteral("La taille « grand » n'est pas une taille de police valide.")));
    // A refused name or size must leave the font as it was, including the half that was not being
    // changed.
    EXPECT_EQ(environ->Formats().GetFont().name, family);
    EXPECT_EQ(environ->Formats().GetFont().size20, 250);

    // On the bill's task rows the size goes to the task fonts, in whole points rounded half to even.
    w->TheWhereAmIStringValue = QStringLiteral("B");
    main_->UpdateMenusForContext(false);
    w->State().BillBook->Selections().SetSelection(5, 3, 5, 3);
    ClearJournal();
    Type("ID_Size", QStringLiteral("12,5"));
    // Restored before the ASSERT that follows, which would otherwise leave the test on failure
    // with the comma still set for later tests.
    DecimalSeparator = saved;
    ASSERT_FALSE(Journal().isEmpty());
    EXPECT_TRUE(Journal().last().startsWith(QStringLiteral("AssignFonts(")));
    // 12.5 lies midway between 12 and 13 and goes to the even one, 12. Ordinary rounding up would
    // give 13 and fail here.
    EXPECT_TRUE(Journal().last().contains(QStringLiteral(",12,")));
    EXPECT_TRUE(Journal().last().endsWith(QStringLiteral(",4)")));
    CloseWindow(w);
}

TEST_F(CommandFamiliesTest, TheNomenclatureCombosRebuildOnlyForANewChoice) {
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    PosteState& nomenclature = w->State();
    // The lists as the nomenclature gives them.
    const QStringList keys = {QStringLiteral("Code"), QStringLiteral("Désignation"), QStringLiteral("Fournisseur")};
    Tool(QStringLiteral("ID_KeyOne")).SetList(keys);
    Tool(QStringLiteral("ID_KeyTwo")).SetList(keys);
    // The same sort key again builds nothing; another one builds once.
    w->TheKeyOne = 1;
    Tool(QStringLiteral("ID_KeyOne")).SetListIndex(1);
    main_->ToolBarsComboSelect(Tool(QStringLiteral("ID_KeyOne")));
    EXPECT_FALSE(w->Timer11->Enabled());
    Tool(QStringLiteral("ID_KeyTwo")).SetListIndex(2);
    main_->ToolBarsComboSelect(Tool(QStringLiteral("ID_KeyTwo")));
    EXPECT_EQ(w->TheKeyTwo, 2);
    EXPECT_TRUE(w->Timer11->Enabled());
    // Running the tick also stops the timer, so the next check of Timer11 starts from a stopped
    // one.
    w->Nomenclature().Timer11_Timer();

    // A key chosen during a build stops it, even the same key.
    nomenclature.TheNomInPaging = true;
    nomenclature.ExitPaging = false;
    main_->ToolBarsComboSelect(Tool(QStringLiteral("ID_KeyTwo")));
    EXPECT_TRUE(nomenclature.ExitPaging);
    EXPECT_TRUE(w->Timer11->Enabled());
    w->Nomenclature().Timer11_Timer();
    nomenclature.TheNomInPaging = false;

    // The branch: picked in its dialog as the list drops down, rebuilt only when it changed.
    int shown = 0;
    // Scripts the answer for one showing of the branch dialog. It cancels, so the dialog itself
    // never changes the branch, and the counter tells whether it was shown at all.
    const auto pickBranch = [&] {
        ui::TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
            ++shown;
            // The tree is built on the dialog's first tick; "&Annuler" answers only then.
            basic::TestClock::Active()->Advance(300);
            d.Command2->Press();
        });
    };
    ui::Tool& selector = Tool(QStringLiteral("ID_SelectTheTree"));
    bool cancel = false;
    // While the windows are locked, neither dropping the branch list down nor choosing a mode may
    // have an effect.
    WindowsLocked = true;
    pickBranch();
    main_->ToolBarsComboDropDown(selector, cancel);
    EXPECT_EQ(shown, 0);
    main_->ToolBarsComboSelect(Tool(QStringLiteral("ID_Mode")));
    EXPECT_TRUE(Journal().filter(QStringLiteral("ECboModeCheck")).isEmpty());
    WindowsLocked = false;
    // No new answer is scripted here: the one prepared before the locked attempt was not used and
    // serves now, which brings the count to 1.
    main_->ToolBarsComboDropDown(selector, cancel);
    EXPECT_EQ(shown, 1);
    // The dialog was cancelled, so the new branch is written directly, after the list dropped down
    // and before the selection. That is the moment at which a choice in the dialog would have
    // changed it.
    w->State().TheNomTreeSelector = QStringLiteral("0101000000000000");
    main_->ToolBarsComboSelect(selector);
    EXPECT_TRUE(w->Timer11->Enabled());
    w->Nomenclature().Timer11_Timer();
    ClearJournal();
    pickBranch();
    main_->ToolBarsComboDropDown(selector, cancel);
    EXPECT_EQ(shown, 2);
    main_->ToolBarsComboSelect(selector);
    // The dialog was shown a second time but the branch stayed the same, so the selection starts
    // no rebuild.
    EXPECT_FALSE(w->Timer11->Enabled());
    CloseWindow(w);
}

// The update runs on two conditions: its dialog is accepted and the choices file has been written.
// The test covers a refusal with an old file present, a confirmed update, and one requested by the
// automatic modifications.
TEST_F(CommandFamiliesTest, AnUpdateConfirmedByItsDialogCountsItsLinesAndLeavesNothingBehind) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    // A choices file left by an earlier run confirms nothing.
    {
        fs::File stale;
        stale.Open(ChoicesFile(), fs::OpenMode::Output);
        stale.Print(QStringLiteral("stale"));
        stale.Close();
    }
    // Closed without a choice: nothing runs.
    ui::TestScript::AnswerForm(QStringLiteral("Transfer"), [](QWidget& form) { static_cast<QDialog&>(form).reject(); });
    Dispatch(QStringLiteral("ID_Actualisertoutledevis"));
    EXPECT_TRUE(Called({"MnuDataItem_Click(1)", "Transfer.Show()"}));
    // The old file must be gone even though the update did not run, or it could pass for a
    // confirmation later.
    EXPECT_FALSE(fs::FileExists(ChoicesFile()));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();

    // Confirmed: the update runs over every task and its count is told, its error list shown.
    ClearJournal();
    // Does what the dialog does on confirmation: writes the choices file, then accepts. The file
    // needs its 17 answer lines before the name of the base, and must be closed before accept()
    // lets the update read it.
    const auto confirm = [&](QWidget& form) {
        fs::File choices;
        choices.Open(ChoicesFile(), fs::OpenMode::Output);
        for (int i = 0; i < 17; ++i)
            choices.Print(QStringLiteral("Y"));
        choices.Print(QStringLiteral("01 - Absente.zxb"));
        choices.Close();
        static_cast<QDialog&>(form).accept();
    };
    // Kept across both confirmed runs. It reaches 1 in the first and must still be 1 after the
    // second, which shows that the list was not opened again.
    int errorListsShown = 0;
    const auto countList = [&](QWidget& form) {
        ++errorListsShown;
        static_cast<QDialog&>(form).accept();
    };
    // The confirmed run meets four things: the choice dialog, the recalculation, the message with
    // the count and the error list. The later run has no answer for the error list, because its
    // errors go to the report.
    ui::TestScript::AnswerForm(QStringLiteral("Transfer"), confirm);
    AnswerRecalculation();
    ui::TestScript::Answer(ui::vbOK);
    ui::TestScript::AnswerForm(QStringLiteral("UDTErrors"), countList);
    Dispatch(QStringLiteral("ID_Actualisertoutledevis"));
    EXPECT_TRUE(MessageShown(QStringLiteral("0 ligne(s) ont été mises à jour !")));
    EXPECT_EQ(errorListsShown, 1);
    EXPECT_FALSE(fs::FileExists(ChoicesFile()));
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_TRUE(DialogText6.isEmpty());

    // Asked by an automatic-modification run: the errors go into that run's report instead.
    ui::TestScript::ClearLog();
    // This text tells the update who asked for it. The command is then called through Menus() and
    // not through a tool, as there is no click in this case.
    DialogText4 = QStringLiteral("MODIFAUTO");
    QStringList appended;
    DataMenuDialogs::AppendToModifAutoReport = [&](Poste&, const QStringList& lines) { appended = lines; };
    ui::TestScript::AnswerForm(QStringLiteral("Transfer"), confirm);
    AnswerRecalculation();
    ui::TestScript::Answer(ui::vbOK);
    w->Menus().Data(1);
    EXPECT_FALSE(appended.isEmpty());
    EXPECT_EQ(errorListsShown, 1);
    // Once its lines have been handed to the report, the error file must not stay behind.
    EXPECT_FALSE(fs::FileExists(ErrorsFile()));
    CloseWindow(w);
}

// ModifAutoApplied decides what follows the dialog. Without a hook it stays unset and no rebuild
// is started; with one, view N rebuilds its nomenclature later through Timer11, while view B just
// gets the focus back.
TEST_F(CommandFamiliesTest, TheAutomaticModificationsBringTheWindowUpToDateOnlyWhenTheyRan) {
    for (const char* view : {"N", "B"}) {
        SCOPED_TRACE(view);
        Poste* w = OpenIn(QString::fromLatin1(view));
        ASSERT_TRUE(w);
        w->Menus().ModifAutomatique();
        EXPECT_TRUE(Called({"ModifAutomatique()", "ModifAuto.Show()"}));
        EXPECT_FALSE(w->Timer11->Enabled());
        ClearJournal();
        DataMenuDialogs::ModifAuto = [](Poste&) { ModifAutoApplied = true; };
        w->Menus().ModifAutomatique();
        if (*view == 'N') {
            EXPECT_TRUE(w->State().ExitPaging);
            EXPECT_TRUE(w->Timer11->Enabled());
            w->Nomenclature().Timer11_Timer();
        } else {
            EXPECT_FALSE(w->Timer11->Enabled());
            EXPECT_TRUE(Journal().contains(QStringLiteral("GiveFocusTOActiveControl()")));
        }
        if (QWidget* grid = w->F1Book1(2)) {
            EXPECT_TRUE(grid->isEnabled());
        }
        // Removed inside the loop because the next view begins with the case where nothing was
        // applied; a hook still in place would apply modifications there too.
        DataMenuDialogs::ModifAuto = nullptr;
        CloseWindow(w);
    }
    // The mode that generates a base tells the dialog so.
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    // Set to 0 so that the -1 found afterwards must have been written by the dispatch.
    DialogNumber9 = 0;
    Dispatch(QStringLiteral("ID_Générerbasespécifique"));
    EXPECT_EQ(DialogNumber9, -1);
    EXPECT_EQ(DialogNumber8, 0);
    EXPECT_TRUE(Called({"MnuDataItem_Click(2)", "ModifAuto.Show()"}));
    CloseWindow(w);
}

} // namespace
