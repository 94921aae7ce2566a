// The report window's toolbar control on a real report: its bars and tools as the window shows
// them, and clicks through the control's own user entry, routed by the one click handler.
#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolLooks.h"
#include "platform/winsys/LaunchHook.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "platform/ui/controls/Buttons.h"
#include "reportgen/window/LettersSums.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/SelectTree.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include "platform/basic/Conversions.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QToolBar>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPointer>

namespace {

using namespace PassThroughReportGen;

// Each test starts on a real quotation with its report window already open. Derived fixtures
// change the size of the quotation through Shape and otherwise share this start. The tests drive
// the bars and then read the result from the window's flags, its workbooks and the log of scripted
// dialogs.
class ReportToolsTest : public testsupport::ReportWindowFixture {
protected:
    // The base set-up comes first because it prepares what StartOnQuotation uses. A fatal
    // assertion inside a called function leaves that function alone, so the failure is looked up
    // here before g_ is dereferenced.
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(path_, Shape());
        if (HasFatalFailure())
            return;
        // The control belongs to the window. This pointer is borrowed for the length of the test
        // and is never deleted here.
        bars_ = g_->SSActiveToolBars1;
        ASSERT_NE(bars_, nullptr);
    }
    // SetUp calls this, not a constructor, so an override in a derived fixture takes effect.
    virtual testsupport::QuotationShape Shape() const { return {3, 8, 60}; }
    // Writes a band as its tool ids in order with "/" for each separator. Comparing the joined
    // string therefore checks order and grouping together.
    QStringList BandTools(const QString& band) const {
        QStringList ids;
        for (const ui::ToolEntry& e : bars_->Bands(band).Entries())
            ids << (e.IsSeparator() ? QStringLiteral("/") : e.tool->ID());
        return ids;
    }

    const QString path_ = Folder + QStringLiteral("Chantier sud.DEV");
    ui::ToolBarsControl* bars_ = nullptr;
};

TEST_F(ReportToolsTest, TheThreeBarsCarryTheirToolsInOrderWithKindsAndTips) {
    // The ids contain no spaces, so these strings can be split on spaces again further down to
    // give the list of placed tools.
    const QString exporter = QStringLiteral(
        "ID_Fermer / ID_LoadProfil ID_RecordProfil / ID_Imprimer ID_PrintPreview ID_ConfPrinter / ID_SendMail ID_Word "
        "ID_Export ID_Macro / ID_Type / ID_PVPR");
    const QString edition = QStringLiteral(
        "ID_Importergraphique ID_Collerunnom / ID_Cut ID_Copy ID_Paste ID_Font ID_Size ID_Bold ID_Italic ID_Underline / "
        "ID_AlignLeft ID_Center ID_AlignRight ID_Fusionneretcentrer / ID_Bordure ID_Formatcellule / ID_MoreLines "
        "ID_LessLines ID_AddColumn ID_KillColumn / ID_Remplissage ID_Couleurdecaractères / ID_SpecialData "
        "ID_FormatSpecial ID_AddTotal ID_SeeAllCols / ID_PRValid ID_PVValid");
    const QString edition2 = QStringLiteral(
        "ID_ZoomAvant ID_ZoomArrière / ID_FirstPage ID_CommonPage ID_OptionPage ID_LastPage / ID_Photo ID_Album "
        "ID_ApplyCurrentValues / ID_MatchTree ID_Conformer / ID_CalcPV / ID_InsertPageBreak ID_Supprimertouslessauts "
        "ID_Reinit ID_FormatMinutes ID_ShowHideBord ID_Showgrouped / ID_DisplayRef ID_MaskDetail ID_NoGroup / ID_NSZero "
        "ID_Formatnombre ID_Letters / ID_DisplayColumn ID_Percent ID_Help");
    EXPECT_EQ(BandTools(QStringLiteral("Exporter")).join(u' '), exporter);
    EXPECT_EQ(BandTools(QStringLiteral("Edition")).join(u' '), edition);
    EXPECT_EQ(BandTools(QStringLiteral("Edition2")).join(u' '), edition2);
    // Every tool the control defines stands on one bar, but for the three placed nowhere.
    QStringList placed = (exporter + u' ' + edition + u' ' + edition2).split(u' ');
    // The separators must go before the counting below, or every "/" would be taken for a placed
    // tool.
    placed.removeAll(QStringLiteral("/"));
    QStringList unplaced;
    for (const auto& tool : bars_->AllTools())
        if (!placed.contains(tool->ID()))
            unplaced << tool->ID();
    // The list is built in the order of AllTools, so this also fixes the order in which the three
    // tools are defined.
    EXPECT_EQ(unplaced, (QStringList{QStringLiteral("ID_Zoned'impression"), QStringLiteral("ID_Miseenpage"),
                                     QStringLiteral("ID_SommePRPV")}));
    // A tool standing on two bars would appear twice in placed but once in AllTools, making the
    // sum one too high. With 3 unplaced tools, placed must hold exactly the remaining ids, each a
    // single time.
    EXPECT_EQ(placed.size() + unplaced.size(), bars_->AllTools().size()) << "no tool on two places";

    struct Case {
        const char* id;
        ui::ToolKind kind;
        const char* tip;
    };
    // A sample across the bars: plain buttons, check tools and a combo, including ids and tips
    // with accents.
    const Case cases[] = {
        {"ID_Fermer", ui::ToolKind::Button, "Retour au devis"},
        {"ID_SendMail", ui::ToolKind::Button,
         "Envoyer une copie Ms Excel ne comportant que les valeurs via le système de messagerie..."},
        {"ID_Type", ui::ToolKind::Combo, "Type d'édition"},
        {"ID_Bold", ui::ToolKind::Check, "&Gras"},
        {"ID_Fusionneretcentrer", ui::ToolKind::Check, "Fusionner et centrer"},
        {"ID_MoreLines", ui::ToolKind::Button,
         "Ajouter une ligne (en bas s'il n'ya pas de sélection ou au niveau de la sélection)"},
        {"ID_PVValid", ui::ToolKind::Check, "Imposer des PV valides pour les colonnes spéciales de cet état"},
        {"ID_ZoomArrière", ui::ToolKind::Button, "Zoom arrière"},
        {"ID_LastPage", ui::ToolKind::Check, "Mentions en dernière page..."},
        {"ID_ShowHideBord", ui::ToolKind::Check, "N'afficher qu'une ligne de bordereau ou toutes les lignes"},
        {"ID_DisplayRef", ui::ToolKind::Check,
         "Afficher les références des articles dans la première colonne (machés au bordereau)"},
        {"ID_Help", ui::ToolKind::Button, "Accès à l'aide en ligne..."},
    };
    for (const Case& c : cases) {
        // The table holds UTF-8 bytes. Reading them as Latin-1 would turn "ID_ZoomArrière" into an
        // id that matches no tool.
        const ui::Tool& tool = bars_->Tools(QString::fromUtf8(c.id));
        EXPECT_EQ(tool.Kind(), c.kind) << c.id;
        EXPECT_EQ(tool.ToolTipText(), QString::fromUtf8(c.tip)) << c.id;
    }
    // The two price-validity tools are one option group: pressing one releases the other.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    // Two OK answers are queued beforehand, since a message raised by a click has to be answered
    // while that click is still running. The order of the clicks matters too: the second tool ends
    // at 1, and the first can be back at 0 only because it was released.
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_PRValid")));
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_PVValid")));
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_PRValid")).State(), 0);
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_PVValid")).State(), 1);
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_Size")).Text(), QStringLiteral("10"));
}

// The generator's tools show images of the program's looks, as the main window's do, rather than
// the letter drawn for a tool that has none.
TEST_F(ReportToolsTest, EveryToolOnTheBarsHasALookOfTheProgram) {
    // The ids are gathered and compared once at the end, so a failure names all the tools without
    // a look instead of stopping at the first. Combos are left out because they show a text field,
    // not an image.
    QStringList without;
    for (const char* band : {"Exporter", "Edition", "Edition2"})
        for (const ui::ToolEntry& e : bars_->Bands(QString::fromLatin1(band)).Entries())
            if (!e.IsSeparator() && !e.tool->IsCombo() && !ui::FindToolLook(e.tool->ID()))
                without << e.tool->ID();
    EXPECT_EQ(without, QStringList());
}

TEST_F(ReportToolsTest, ClicksReachTheirCommandsUnlessMutedAndTheLastPageToolOnlyTogglesItself) {
    // The zoom is read from the sheet's own view and must agree with the window's ZoomScale before
    // the click. Otherwise the comparison afterwards would start from two different values.
    const int before = g_->Book[1]->Display().View(1).zoom;
    ASSERT_EQ(g_->ZoomScale, before);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_ZoomAvant")));
    // The expected value comes from the window's own stepping function, so the test doesn't depend
    // on the size of a zoom step.
    EXPECT_EQ(g_->ZoomScale, ReportGen::ZoomedScale(before, true));
    EXPECT_FALSE(g_->ToolEventsMuted) << "released after the command";

    // A click while a command runs, or while the program sets tool states, is ignored.
    for (bool* flag : {&g_->ToolEventsMuted, &g_->ToolStatesUpdating}) {
        *flag = true;
        // The control accepts the click and returns true even though the handler drops it. That is
        // why the proof lies in the unchanged zoom and not in the return value. Each flag is
        // raised alone, so either one must be enough to block the command.
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_ZoomArrière")));
        EXPECT_EQ(g_->Book[1]->Display().View(1).zoom, ReportGen::ZoomedScale(before, true));
        *flag = false;
    }

    // The print tool goes to the print entry: prices to recalculate open no dialog, the
    // recalculation question is armed instead.
    PassedGlobalPVIsWrong = true;
    // The timer is switched off first so that finding it enabled after the click can be put down
    // to the click.
    g_->Timer4->SetEnabled(false);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Imprimer")));
    EXPECT_TRUE(ui::TestScript::Log().empty()) << ui::TestScript::DescribeLog().join(u'\n').toStdString();
    EXPECT_EQ(g_->Outputs().JustPrint, -1);
    EXPECT_TRUE(g_->Timer4->Enabled());
    // This is a global that outlives the window, so it is put back before the next step.
    PassedGlobalPVIsWrong = false;

    // The caption and row count are taken before the click, to show that the tool changed its own
    // state and nothing in the report.
    const QString caption = g_->windowTitle();
    const int rows = g_->Book[1]->LastUsedRow(1);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_LastPage")));
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_LastPage")).State(), 1) << "left as the click made it";
    EXPECT_EQ(g_->windowTitle(), caption);
    EXPECT_EQ(g_->Book[1]->LastUsedRow(1), rows);
    EXPECT_TRUE(ui::TestScript::Log().empty());
}

TEST_F(ReportToolsTest, EditingToolsRefuseTheTemplateRowsAndADrawnObjectInTheHeaderEditor) {
    // This tool opens the header editor, whose template is Book[2]. It is clicked again at the end
    // of the test to leave it.
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_FirstPage")));
    sheet::Workbook& templ = *g_->Book[2];
    templ.SetSheet(1);
    templ.Selections().SetSelection(3, 2, 8, 2, 1);
    // The message opens inside the click, so its answer has to be waiting before UserClick is
    // called.
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Bold")));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible d'éditer ou d'insérer dans la zone sélectionnée !")});
    EXPECT_FALSE(g_->ToolEventsMuted);

    // No cells selected: a drawn object. The copy tells why; the selection goes back to A1.
    ui::TestScript::ClearLog();
    // The fields not set here keep their defaults. The object just has to exist and be selectable.
    sheet::DrawingObject logo;
    logo.row1 = 2;
    logo.row2 = 4;
    logo.col2 = 3;
    // AddObject returns what SelectObject needs to find the new object. Selecting it takes the
    // place of the cell selection, which is the case under test.
    templ.Objects().SelectObject(templ.Objects().AddObject(logo, 1), false, 1);
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Copy")));
    EXPECT_EQ(templ.Objects().SelectedObjectCount(1), 0);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Il est impossible de copier un graphique dans les entêtes !")});
    // The size is asserted first because front() on an empty selection is undefined.
    ASSERT_EQ(templ.Selections().Selection(1).size(), 1u);
    EXPECT_EQ(templ.Selections().Selection(1).front().row1, 1);
    EXPECT_EQ(templ.Selections().Selection(1).front().col1, 1);
    EXPECT_FALSE(g_->ToolEventsMuted);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_FirstPage")));
}

// Locking works through the list of ReportToolIds, while unlocking works out again which tools the
// present state allows. The second half therefore changes one input and unlocks once more.
TEST_F(ReportToolsTest, LockingDisablesEveryToolAndUnlockingKeepsTheExceptions) {
    g_->LockMainBar();
    for (const QString& id : ReportGen::ReportToolIds())
        EXPECT_FALSE(bars_->Tools(id).Enabled()) << id.toStdString();
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Bold")).Enabled()) << "the header editor's tools are not the report's";
    // A disabled tool makes UserClick return false, unlike a muted click, which is accepted and
    // then ignored by the handler.
    EXPECT_FALSE(bars_->UserClick(QStringLiteral("ID_ZoomAvant"))) << "a locked tool takes no click";
    PassedGlobalPVIsWrong = false;
    g_->UnlockMainBar();
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_ZoomAvant")).Enabled());
    EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_CalcPV")).Enabled()) << "no prices to recalculate";
    // These two expectations are computed from the window's state, so they hold whatever report
    // type the quotation opened on.
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_PVPR")).Enabled(), g_->Build().SellingPricesRequired());
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_MaskDetail")).Enabled(), g_->WithMinutesDetail || g_->MarketBordereau);
    PassedGlobalPVIsWrong = true;
    // There is no lock before this call. UnlockMainBar enables the tools from the current flags
    // each time, so it also serves to refresh them after a flag changes.
    g_->UnlockMainBar();
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_CalcPV")).Enabled());
}

TEST_F(ReportToolsTest, TheToolsOfEachReportModeAreShownEnabledAndPressedAsItNeeds) {
    // One row gives a tool's expected visibility in two modes: the minutes-only report and the
    // ordinary bill.
    struct Case {
        const char* id;
        bool visibleMinutes, visibleBill;
    };
    const Case cases[] = {
        {"ID_FormatMinutes", true, false}, {"ID_Letters", false, true},   {"ID_DisplayRef", false, true},
        {"ID_NSZero", false, false},       {"ID_MaskDetail", false, true}, {"ID_Word", false, true},
        {"ID_Formatnombre", true, true},   {"ID_Conformer", true, false},  {"ID_ShowHideBord", true, false},
        {"ID_Showgrouped", true, false},
    };
    // The mode is set through the window's flags, and the bars follow when UpdateToolStates is
    // called. In this first mode, for example, ID_FormatMinutes must be hidden and ID_Letters
    // visible.
    g_->ShowOnlyTheMinutes = false;
    g_->FamiliesWithBase = false;
    g_->UpdateToolStates();
    for (const Case& c : cases)
        EXPECT_EQ(bars_->Tools(QString::fromUtf8(c.id)).Visible(), c.visibleBill) << c.id;
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Percent")).Enabled());

    // The two display flags get opposite values, so the pressed states checked below, 1 and 0,
    // can't both come from the same default.
    g_->ShowOnlyTheMinutes = true;
    g_->DisplayAllTheBordLines = true;
    g_->ShowGrouped = false;
    g_->UpdateToolStates();
    for (const Case& c : cases)
        EXPECT_EQ(bars_->Tools(QString::fromUtf8(c.id)).Visible(), c.visibleMinutes) << c.id;
    EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_Percent")).Enabled());
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_FormatMinutes")).Enabled());
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_ShowHideBord")).State(), 1);
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_Showgrouped")).State(), 0);

    // The families with base show the references' zeros tool in place of the references one.
    g_->ShowOnlyTheMinutes = false;
    g_->FamiliesWithBase = true;
    // Set to false on purpose: UpdateToolStates doesn't just read the flags, in this mode it also
    // turns DisplayRefOn back on, as checked below.
    g_->DisplayRefOn = false;
    g_->UpdateToolStates();
    EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_DisplayRef")).Visible());
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_NSZero")).Visible());
    EXPECT_TRUE(g_->DisplayRefOn);
    g_->FamiliesWithBase = false;
}

} // namespace

namespace {

// Adds the choice of a report type by its visible text. Choosing a type can ask a question and
// rebuild the report, so a test queues its answers before calling Choose.
class ReportTypeTest : public ReportToolsTest {
protected:
    // findText gives -1 for an unknown text, and this is caught before the index is used. The
    // assertions return from this helper alone: the test is marked as failed but its next lines
    // still run.
    void Choose(const QString& type) {
        const int index = g_->ID_Type->findText(type);
        ASSERT_GE(index, 0) << type.toStdString();
        // Through the real combo of the "Exporter" bar, as the user picks an entry.
        ASSERT_TRUE(bars_->UserComboChoose(g_->ID_Type->Tool(), index));
    }
    // Asked when entering the minutes-only mode. Leaving it asks a differently worded question, so
    // that text is spelled out where it is needed.
    const QString minutesQuestion_ =
        QStringLiteral("Le fait d'activer le mode 'Minute seulement' réinitialise le profil courant.\r\rVoulez vous "
                       "néanmoins continuer ?");
};

TEST_F(ReportTypeTest, TheBuiltTypeAgainDoesNothingAndNoToTheMinutesOnlyPutsTheComboBack) {
    const QString built = g_->LastBuiltReportType;
    ASSERT_EQ(g_->ID_Type->currentText(), built);
    // A marker written straight into the report. A rebuild would write the cell again, so finding
    // the marker later proves that none took place.
    g_->Book[1]->SetTextSRC(1, 3, 2, QStringLiteral("marque"));
    Choose(built);
    EXPECT_EQ(g_->Book[1]->TextSRC(1, 3, 2), QStringLiteral("marque")) << "nothing rebuilt";
    EXPECT_TRUE(ui::TestScript::Log().empty());
    EXPECT_FALSE(g_->ToolEventsMuted);

    // The No must leave everything as it was: the mode flag, the marker and the last built type.
    ui::TestScript::Answer(ui::vbNo);
    Choose(QStringLiteral("Minutes seulement"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{minutesQuestion_});
    EXPECT_FALSE(g_->ShowOnlyTheMinutes);
    EXPECT_EQ(g_->Book[1]->TextSRC(1, 3, 2), QStringLiteral("marque"));
    // The combo isn't put back within the click but a little later, by a timer. The test clock has
    // to move on before its text is read.
    clock_.Advance(250);
    EXPECT_EQ(g_->ID_Type->currentText(), built) << "the combo back on the report shown";
    EXPECT_EQ(g_->LastBuiltReportType, built);
    EXPECT_FALSE(g_->ToolEventsMuted);
}

// The two directions are tested in one run because the second question is asked only when the
// minutes-only mode is already on.
TEST_F(ReportTypeTest, EnteringAndLeavingTheMinutesOnlyReportResetsTheProfileAndBuildsTheChosenType) {
    ui::TestScript::Answer(ui::vbYes);
    Choose(QStringLiteral("Minutes seulement"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{minutesQuestion_});
    EXPECT_TRUE(g_->ShowOnlyTheMinutes);
    EXPECT_EQ(g_->LastBuiltReportType, QStringLiteral("Minutes seulement")) << testsupport::ScriptLog();
    // After the profile reset, no generic profile may remain in the program folder.
    EXPECT_FALSE(fs::FileExists(ProgramFolder + PassThroughReportGen::GenericProfileName));

    // Without this the texts read below would still include the first question.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    Choose(QStringLiteral("Bordereau sans minutes"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fait de sortir du mode 'Minute seulement' réinitialise le profil "
                                         "courant.\r\rVoulez vous néanmoins continuer ?")});
    EXPECT_FALSE(g_->ShowOnlyTheMinutes);
    EXPECT_FALSE(g_->WithMinutesDetail);
    EXPECT_EQ(g_->LastBuiltReportType, QStringLiteral("Bordereau sans minutes"));
    EXPECT_EQ(g_->ID_Type->currentText(), QStringLiteral("Bordereau sans minutes"));
    EXPECT_FALSE(g_->ToolEventsMuted);
}

// The three price-related inputs are set up first: the report needs selling prices, the prices are
// marked as wrong and the timer is off. Whether the timer starts then depends on the chosen view
// alone.
TEST_F(ReportTypeTest, APriceViewChosenSwitchesThePriceColumnsKeepsThemInTheTemplateAndAsksForPrices) {
    // When no selling prices are required, the ID_PVPR tool is disabled and the choices below
    // could not be made.
    ASSERT_TRUE(g_->Build().SellingPricesRequired());
    g_->SpecialColumnsShown = false;
    PassedGlobalPVIsWrong = true;
    g_->Timer4->SetEnabled(false);
    // An assertion inside a lambda returns from the lambda, not from the test, and requires it to
    // return nothing.
    const auto choose = [&](int index) {
        ASSERT_TRUE(bars_->UserComboChoose(g_->ID_PVPR->Tool(), index));
    };
    choose(1); // "Déboursé"
    const sheet::Workbook& report = *g_->Book[1];
    // Column 9 isn't hidden in this view but reduced to a strip of 30 twips, so its width and its
    // hidden flag are checked separately.
    EXPECT_EQ(report.Layout().ColWidthTwips(9, 1), 30) << "the view's width kept through the rebuild";
    EXPECT_FALSE(report.Layout().ColHidden(5, 1));
    EXPECT_FALSE(report.Layout().ColHidden(6, 1));
    EXPECT_TRUE(report.Layout().ColHidden(7, 1));
    EXPECT_TRUE(report.Layout().ColHidden(8, 1));
    EXPECT_FALSE(report.Layout().ColHidden(9, 1));
    // The view is stored in the template as well, because a later rebuild takes its layout from
    // there.
    EXPECT_TRUE(g_->Book[2]->Layout().ColHidden(8, 1)) << "the profile keeps the view";
    EXPECT_FALSE(g_->Timer4->Enabled()) << "the cost view needs no selling prices";
    EXPECT_FALSE(g_->ToolEventsMuted);

    choose(2); // "Toutes données"
    // Columns 5 to 9 are the price columns. This view has to bring back the ones the previous view
    // hid.
    for (int c = 5; c <= 9; ++c)
        EXPECT_FALSE(report.Layout().ColHidden(c, 1)) << c;
    // The strip of 30 twips must return to a real width, which is taken from the current sheet of
    // Book[3].
    EXPECT_EQ(report.Layout().ColWidthTwips(9, 1),
              g_->Book[3]->Layout().ColWidthTwips(9, g_->Book[3]->Sheet()));
    EXPECT_TRUE(g_->Timer4->Enabled()) << "the recalculation question comes next";
    EXPECT_EQ(g_->Timer4Request, 0);
}

using ReportLayoutTest = ReportToolsTest;

TEST_F(ReportLayoutTest, ANarrowReportIsCentredAndAWideOneFillsTheWindowWithItsBar) {
    sheet::Workbook& report = *g_->Book[1];
    const int last = report.LastUsedColumn(1);
    // Guarantees that the range from column 2 to the last one, hidden next, isn't empty or
    // reversed.
    ASSERT_GE(last, 2);
    // With all other columns hidden, the report's width is that of column 1 alone, so the figures
    // below can be worked out by hand.
    report.Layout().SetColHidden(2, last, true, 1);
    report.Layout().SetColHidden(1, 1, false, 1);
    report.Layout().SetColWidthTwips(1, 1, 8000, 1);
    report.Display().SetZoom(100, 1);
    // All sizes are in twips. At 100 % the report is 8000 wide and the sheet gets 250 more, giving
    // 8250. Centring it in 12000 leaves (12000 - 8250) / 2 = 1875 on the left.
    const ReportGen::ReportPlacement narrow = g_->PlaceReport(12000, 9000);
    EXPECT_EQ(narrow.reportWidth, 8000);
    EXPECT_EQ(narrow.left, 1875);
    EXPECT_EQ(narrow.width, 8250);
    EXPECT_FALSE(narrow.horizontalBar);
    // The report under the tool panel, the window's bar at its right edge.
    EXPECT_EQ(narrow.top, 830);
    EXPECT_EQ(narrow.height, 9000 - 1390);
    EXPECT_EQ(narrow.panelWidth, 12000 - 120);
    EXPECT_EQ(narrow.scrollLeft, 1875 + 8250 - 250);
    EXPECT_EQ(narrow.scrollHeight, 9000 - 1350);
    report.Display().SetZoom(150, 1);
    // At 150 % the 8000 become 12000, which no longer fits. The sheet then starts at 0 and takes
    // the window's width less 120, that is 11880. The horizontal bar appears and shortens the
    // vertical one by 260, from 9000 - 1350 to 9000 - 1610.
    const ReportGen::ReportPlacement wide = g_->PlaceReport(12000, 9000);
    EXPECT_EQ(wide.reportWidth, 12000);
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(wide.width, 11880);
    EXPECT_TRUE(wide.horizontalBar);
    EXPECT_EQ(wide.scrollLeft, 12000 - 340);
    EXPECT_EQ(wide.scrollHeight, 9000 - 1610);
    // Two rows of tools while the header editor shows "Edition", one otherwise.
    for (const bool edition : {true, false}) {
        // PlaceReport looks at the visibility of the bar on each call, so switching it is enough.
        // The second row of tools adds 420 twips to the panel.
        bars_->ToolbarSetVisible(QStringLiteral("Edition"), edition);
        EXPECT_EQ(g_->PlaceReport(12000, 9000).panelHeight, edition ? 1250 : 830);
    }
}

// A smaller window folds tools, the report type and price view among them, behind the bars'
// overflow buttons.
TEST_F(ReportLayoutTest, TheWindowOpensOnTheWholeScreen) {
    EXPECT_TRUE(g_->windowState() & Qt::WindowMaximized);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The normal geometry is the size the window returns to when it is no longer maximised: the
    // available screen less 300 twips each way.
    EXPECT_EQ(g_->normalGeometry().size(), screen - ui::ToPixels(QSize(300, 300)));
}

// The report is browsed as pages: no spreadsheet headings nor sheet tabs, and in a window wide
// enough its last column ends inside the sheet, left of the window's scroll bar.
TEST_F(ReportLayoutTest, TheReportShowsWholeColumnsWithoutSpreadsheetHeadings) {
    // The window opens maximised, so it is brought back to its normal state before it is given a
    // size of its own.
    g_->setWindowState(Qt::WindowNoState);
    // PlaceReport is called with zero sizes just for the report's width. Adding 2000 twips makes
    // the window wide enough for the last column to fit.
    g_->resize(ui::ToPixels(QSize(g_->PlaceReport(0, 0).reportWidth + 2000, 9000)));
    // Called directly so that the layout is up to date here, whether or not the resize event has
    // been handled yet.
    g_->ArrangeControls();
    ui::SheetControl& view = *g_->ReportView;
    EXPECT_FALSE(view.Display().RowHeadingsShown());
    EXPECT_FALSE(view.Display().ColHeadingsShown());
    EXPECT_FALSE(view.Display().ShowTabs());
    int last = g_->LastColumn;
    // Hidden columns at the end have no visible edge to measure, so the search goes back to the
    // last one shown and stops at column 1 at the latest.
    while (last > 1 && g_->Book[1]->Layout().ColHidden(last, 1))
        --last;
    const QRect cell = view.View().CellRectangle(1, last);
    // The cell rectangle is in twips, so the view's pixel width is converted before the
    // comparison. The 230 twips are the room kept for the scroll bar.
    EXPECT_LE(cell.right(), ui::ToTwips(view.width()) - 230) << "column " << last;
}

TEST_F(ReportLayoutTest, TheWindowKeepsItsMinimumSizeAndCannotStayMinimised) {
    // Both sides are below the minimum of 2500 by 2000 twips, so the window must come out at
    // exactly the minimum.
    g_->resize(ui::ToPixels(QSize(2000, 1500)));
    EXPECT_EQ(g_->size(), ui::ToPixels(QSize(2500, 2000)));
    g_->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(g_->windowState() & Qt::WindowMinimized);

    // A close while a build runs is refused; the window stays usable and closes afterwards.
    g_->BuildInProgress = true;
    EXPECT_FALSE(g_->close());
    EXPECT_TRUE(g_->isVisible());
    // The flag has to be cleared, or the window would also refuse the close at the end of the
    // test.
    g_->BuildInProgress = false;
}

// A report of 200 tasks whose first pagination stops at the window's bottom, moved as a user
// moves it: keys typed on the report, the arrows and the track of the window's scroll bar, the
// wheel turned over the report. Each move reaches the report's key handling, which paginates on.
class ReportScrollTest : public ReportToolsTest {
protected:
    // 10 by 20 gives the 200 tasks, enough for the first pagination to stop early.
    testsupport::QuotationShape Shape() const override { return {10, 20, 400}; }
    void SetUp() override {
        ReportToolsTest::SetUp();
        // A finished pagination raises LastLineMade far above the row numbers. A smaller value
        // means there are pages left for the moves to add.
        ASSERT_LT(g_->LastLineMade, 100001) << "the first pass paginates as far as the window shows";
        // Keys are sent to the widget that has the focus, and a window must be active before one
        // of its children can hold it. The focus may land on a child of the report view, hence the
        // check through InsideReport.
        QApplication::setActiveWindow(g_);
        g_->ReportView->setFocus();
        ASSERT_TRUE(InsideReport(QApplication::focusWidget()));
    }
    // Climbs from the widget to its parents until it meets the report view. A null widget, when
    // nothing has the focus, gives false.
    bool InsideReport(QWidget* w) const {
        for (; w; w = w->parentWidget())
            if (w == g_->ReportView)
                return true;
        return false;
    }
    // A move is felt: the report's key handler ran, the cursor moved by `rows` (a page: more than
    // one), and what is paginated grew or stayed complete.
    void ExpectMoved(const char* how, int before, int rows, int paginatedBefore) {
        // Names the move in each failure message, as all moves share these checks.
        SCOPED_TRACE(how);
        EXPECT_TRUE(g_->KeyHandlingFlag);
        // The value of rows chooses between two checks. With 1 the cursor must move by exactly one
        // row; with 2 or 3 it must move by more than one, as the size of a page or a wheel step
        // isn't fixed here. From row 10, a call with 3 accepts row 12.
        if (rows > 1)
            EXPECT_GT(g_->ReportView->Row(), before + 1);
        else
            EXPECT_EQ(g_->ReportView->Row(), before + rows);
        EXPECT_GE(g_->LastLineMade, paginatedBefore);
    }
    // The flag is cleared and the position noted before the move, so a handler run left over from
    // an earlier move can't make this one pass.
    template <class Move> void Check(const char* how, int rows, Move move) {
        g_->KeyHandlingFlag = false;
        const int row = g_->ReportView->Row(), made = g_->LastLineMade;
        move();
        ExpectMoved(how, row, rows, made);
    }
};

TEST_F(ReportScrollTest, KeysTheScrollBarAndTheWheelMoveTheReportAndPaginateOn) {
    // The scroll bar rests at 5000 and its distance from there stands for a key: one step gives an
    // arrow, 1000 gives a page, and the side gives the direction. At rest there is no key, hence
    // 0.
    EXPECT_EQ(ReportGen::ScrollKeyOf(5001), 40);
    EXPECT_EQ(ReportGen::ScrollKeyOf(6000), 34);
    EXPECT_EQ(ReportGen::ScrollKeyOf(4999), 38);
    EXPECT_EQ(ReportGen::ScrollKeyOf(4000), 33);
    EXPECT_EQ(ReportGen::ScrollKeyOf(5000), 0);
    const int firstPass = g_->LastLineMade;
    Check("Down typed", 1, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); });
    Check("Page Down typed", 2, [&] {
        // The focus widget is looked up for each key, in case handling the previous one moved the
        // focus.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    });
    EXPECT_GT(g_->LastLineMade, firstPass) << "paging down paginated further";

    // triggerAction takes the same path as a user's click on the bar. The move is passed on to the
    // report, then the bar returns to 5000, so it can be pushed in either direction again.
    Check("the bar's down arrow", 1, [&] { g_->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    EXPECT_EQ(g_->VScroll1->value(), 5000);
    Check("the bar's track", 2, [&] { g_->VScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    EXPECT_EQ(g_->VScroll1->value(), 5000);
    EXPECT_TRUE(InsideReport(QApplication::focusWidget())) << "the bar gives the focus back to the report";

    Check("a wheel notch towards the user", 3, [&] {
        const QPoint at(40, 40);
        // A real wheel event reaches the child under the pointer, not the sheet control around it.
        // The event is therefore sent to that child, with the position converted to its own
        // coordinates.
        QWidget* under = g_->ReportView->childAt(at);
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(g_->ReportView, at);
        // In Qt, 120 units of angle are one notch of a common wheel, and a negative value turns it
        // towards the user.
        QWheelEvent notch(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &notch);
    });

    // While the report is laid out, typed keys do nothing, characters included.
    g_->KeysBlocked = true;
    // The row and its text are kept because a typed character could do harm in two ways: by
    // opening an edit or by replacing the cell.
    const int row = g_->ReportView->Row();
    const QString cell = g_->Book[1]->TextSRC(1, row, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(g_->ReportView->Row(), row);
    EXPECT_FALSE(g_->ReportView->Editing().EditInProgress());
    EXPECT_EQ(g_->Book[1]->TextSRC(1, row, 2), cell);
    g_->KeysBlocked = false;
}

// Timer6 does the release and is started by the first build. The test follows it from armed,
// through one firing, to staying off.
TEST_F(ReportLayoutTest, TheTopMostOrderIsReleasedOnceAfterTheFirstBuild) {
    ASSERT_TRUE(g_->ReportDisplayedOnce);
    EXPECT_TRUE(g_->windowFlags() & Qt::WindowStaysOnTopHint) << "shown above the main program";
    EXPECT_TRUE(g_->Timer6->Enabled()) << "started by the first build";
    g_->Timer4->SetEnabled(false); // the price check is not what this looks at
    // Moving the test clock past the timer's delay fires it without any real waiting.
    clock_.Advance(1500);
    EXPECT_TRUE(g_->TopmostReleased);
    EXPECT_FALSE(g_->Timer6->Enabled());
    EXPECT_FALSE(g_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(g_->isVisible());
    // Removing the page breaks stands for the later build. The timer must stay off after it.
    g_->Pages().RemoveAllPageBreaks();
    EXPECT_FALSE(g_->Timer6->Enabled()) << "no later build starts it again";
}

// The window is shown again when it lets the top-most order go; a question it is asking then (the
// price check of the first build) must stay in front: under the window nobody can answer it and
// the window looks frozen.
TEST_F(ReportLayoutTest, AQuestionOpenWhenTheTopMostOrderIsReleasedStaysInFront) {
    ASSERT_TRUE(g_->Timer6->Enabled());
    // The price check would otherwise open its own question and take the place of the one under
    // test.
    g_->Timer4->SetEnabled(false);
    QDialog question;
    // Modal for the whole application, as a message box is, but opened with show() so that the
    // test goes on running while it is open.
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    question.activateWindow();
    // Activation arrives through the event loop, so events are processed before the state is
    // checked, and again after the release.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &question);
    clock_.Advance(1500);
    QApplication::processEvents();
    // If the release had not happened, the question would be in front anyway and the last check
    // would prove nothing.
    ASSERT_FALSE(g_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::activeWindow(), &question);
}

TEST_F(ReportTypeTest, ASortedMarketInABordereauOrientedQuotationShowingSellingPricesEndsAsTheBillWithMinutes) {
    // The environment word is a global. It is kept here and put back right after the choice, ahead
    // of the assertions that could leave the test early.
    const int16_t envir = PassedEnvirWord;
    // Clears one bit and leaves the others. The cast to unsigned keeps the sign out of the
    // calculation: -1 is 0xFFFF, which becomes 0xDFFF, or -8193 as a signed value.
    PassedEnvirWord = int16_t(uint16_t(envir) & ~0x2000u);
    sheet::Workbook& report = *g_->Book[1];
    // The warning concerns detailed prices on display, so column 8 is made visible with a real
    // width, and the assertion below makes sure it lies within the report.
    report.Layout().SetColHidden(8, 8, false, 1);
    report.Layout().SetColWidthTwips(8, 8, 1000, 1);
    ASSERT_GE(g_->LastColumn, 8);
    ui::TestScript::Answer(ui::vbOK);
    Choose(QStringLiteral("Marchés au bordereau (lignes triées)"));
    PassedEnvirWord = envir;
    const QStringList texts = ui::TestScript::MessageTexts();
    // Exactly one message is required, both to rule out a second question and to make front()
    // valid.
    ASSERT_EQ(texts.size(), 1) << testsupport::ScriptLog();
    EXPECT_EQ(texts.front(), QStringLiteral("Pour ce type d'édition, le mode de calcul de votre devis doit être 'Orienté "
                                            "minutes' à moins de ne pas afficher le détail chiffré des postes !\r\r"
                                            "Les prix détaillés des postes vont être masqués."));
    // The combo ends on a different type from the one chosen, as the warning's outcome replaces
    // the choice.
    EXPECT_EQ(g_->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    EXPECT_FALSE(g_->BordereauModeWarningArmed) << "armed only for the rebuild";
    EXPECT_FALSE(g_->MarketBordereau);
}

} // namespace

namespace {

using ReportWindowTest = ReportToolsTest;

TEST_F(ReportWindowTest, TheReportCombosStandOnTheExporterBarAndNoOtherBarOrMenuIsLeft) {
    for (const char* id : {"ID_Type", "ID_PVPR"}) {
        const ui::Tool& combo = bars_->Tools(QString::fromUtf8(id));
        EXPECT_TRUE(combo.Visible()) << id;
        // A visible tool isn't enough: its action must exist and sit on the "Exporter" bar itself.
        QAction* action = bars_->Action(QString::fromUtf8(id));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(bars_->ToolBar(QStringLiteral("Exporter"))->actions().contains(action)) << id;
    }
    EXPECT_EQ(g_->ID_Type->currentText(), g_->LastBuiltReportType);
    QStringList bars;
    for (const QToolBar* bar : g_->findChildren<QToolBar*>())
        bars << bar->objectName();
    // Sorted because the order in which the children are found says nothing about the bars.
    bars.sort();
    EXPECT_EQ(bars, (QStringList{"Edition", "Edition2", "Exporter"}));
    for (const QAction* action : g_->findChildren<QAction*>())
        EXPECT_FALSE(action->text().contains(QStringLiteral("Quitter"))) << action->objectName().toStdString();
}

TEST_F(ReportWindowTest, AFontChosenOnTheProtectedRowsOrWithNothingSelectedChangesNothing) {
    sheet::Workbook& templ = *g_->Book[2];
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_FirstPage")));
    templ.SetSheet(1);
    // The same tool is used for both refusals, with a different entry each time.
    ui::Tool& size = bars_->Tools(QStringLiteral("ID_Size"));
    templ.Selections().SetSelection(3, 1, 8, 2, 1);
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(bars_->UserComboChoose(size, 4));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible d'éditer cette zone !")});
    ui::TestScript::ClearLog();
    // Row 9 lies outside the protected rows. The refusal that follows must therefore come from the
    // selected object, not from the place of the cells.
    templ.Selections().SetSelection(9, 1, 9, 2, 1);
    templ.Objects().SelectObject(templ.Objects().AddObject(sheet::DrawingObject{}, 1), false, 1);
    ASSERT_TRUE(bars_->UserComboChoose(size, 5));
    // This case gives a beep and no message, so the log must hold that single entry.
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log().front().kind, ui::DialogKind::Beep);
    EXPECT_EQ(templ.Selections().Selection(1).front(), sheet::Range::Cell(1, 1));
    EXPECT_FALSE(g_->ToolEventsMuted);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_FirstPage")));
}

TEST_F(ReportWindowTest, KindsShownAsColumnsKeepTheGroupDetailOffAfterEveryUnlock) {
    // The two flags contradict each other on purpose: grouped detail can't be shown while the
    // kinds are columns. The unlock has to settle it by clearing ShowGrouped, releasing the tool
    // and disabling it.
    g_->ShowGrouped = true;
    g_->TypesShownAsColumns = true;
    bars_->SetState(QStringLiteral("ID_Showgrouped"), 1);
    g_->LockMainBar();
    EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_Fermer")).Enabled());
    g_->UnlockMainBar();
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Fermer")).Enabled());
    EXPECT_FALSE(g_->ShowGrouped);
    EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_Showgrouped")).Enabled());
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_Showgrouped")).State(), 0);
    g_->TypesShownAsColumns = false;
    // Once the cause is gone, a further unlock must make the tool available again. The block is
    // worked out each time and isn't permanent.
    g_->UnlockMainBar();
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Showgrouped")).Enabled());
}

// The dialogs of later commands answer as cancelled: their tools rebuild nothing, and leave
// the exchange strings empty.
TEST_F(ReportWindowTest, ToolsOfDialogsNotYetThereRebuildNothing) {
    g_->ShowOnlyTheMinutes = false;
    // The marker would be overwritten by a rebuild, so it is checked again after each tool.
    g_->Book[1]->SetTextSRC(1, 3, 2, QStringLiteral("marque"));
    // The branch picker and the words dialog cancelled, the blank report refused.
    ui::TestScript::AnswerFormAs<ReportSelectTree>([](ReportSelectTree& d) {
        // The dialog's timer handler is called directly, so its delayed work is done before the
        // dialog is cancelled.
        d.Timer1_Timer();
        d.Command2->click();
    });
    ui::TestScript::AnswerFormAs<LettersSums>([](LettersSums& d) { d.Command2->click(); });
    // The answers are queued ahead of the loop. Of its four tools, ID_LastPage uses none of them.
    ui::TestScript::Answer(ui::vbNo);
    for (const char* id : {"ID_MatchTree", "ID_Letters", "ID_LastPage", "ID_Reinit"}) {
        // A disabled tool would do nothing at all and pass the checks below without proving
        // anything.
        ASSERT_TRUE(bars_->Tools(QString::fromUtf8(id)).Enabled()) << id;
        bars_->UserClick(bars_->Tools(QString::fromUtf8(id)));
        EXPECT_EQ(g_->Book[1]->TextSRC(1, 3, 2), QStringLiteral("marque")) << id;
        EXPECT_TRUE(DialogText1.isEmpty() && DialogText2.isEmpty() && DialogText7.isEmpty() && DialogText9.isEmpty())
            << id;
        EXPECT_FALSE(g_->ToolEventsMuted) << id;
    }
    EXPECT_EQ(bars_->Tools(QStringLiteral("ID_LastPage")).State(), 1) << "left as the click made it";
}

// The pages of a real report of some length as the window cuts them: every page is full up to
// the row that would overflow it, under the common header, and paging down completes the pass.
class ReportPagesTest : public ReportToolsTest {
protected:
    // 6 by 12 gives 72 tasks, enough for several pages yet short enough to page through to the
    // end.
    testsupport::QuotationShape Shape() const override { return {6, 12, 20}; }
};

TEST_F(ReportPagesTest, TheRealReportIsCutIntoFullPagesAndPagingDownCompletesIt) {
    ASSERT_TRUE(g_->ReportSheetShown);
    g_->Timer4->SetEnabled(false);
    sheet::Workbook& report = *g_->Book[1];
    const sheet::Workbook& templ = *g_->Book[2];
    // Both blocks are lifted so that the Page Down keys below reach the report and its events are
    // handled.
    g_->KeysBlocked = false;
    g_->SheetEventsMuted = false;
    ASSERT_LT(g_->LastLineMade, 100000) << "the first pass stops at the window";
    QApplication::setActiveWindow(g_);
    g_->ReportView->setFocus();
    // The limit of 500 ends the loop should the pagination never complete. The assertion after it
    // then reports the failure.
    for (int i = 0; i < 500 && g_->LastLineMade < 100000; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        // Moves the view 40 rows on so that the next key asks for rows not yet paginated. The last
        // used row is read again each time, because page headers add rows to the report.
        g_->ReportView->View().SetTopRow(std::min(report.LastUsedRow(1), g_->ReportView->View().TopRow() + 40));
    }
    // The loop stops at any value from 100000 up. A completed pass is marked by exactly this one.
    ASSERT_EQ(g_->LastLineMade, 10000000);
    EXPECT_FALSE(g_->IntegrityCheckFailed);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const int last = report.LastUsedRow(1);
    // The first header is copied from sheet 1 of the template, starting at its row 7: report row 1
    // matches template row 7.
    for (int r = 1; r <= g_->FirstHeaderRows; ++r)
        EXPECT_EQ(report.TextSRC(1, r, 2), templ.TextSRC(1, 6 + r, 2)) << r;
    std::vector<int> separators;
    // A page boundary is recognised by the separator text in column 1. The rows are collected in
    // ascending order, which the walk over the pages relies on.
    for (int r = 1; r <= last; ++r)
        if (report.TextSRC(1, r, 1) == g_->PageSep)
            separators.push_back(r);
    ASSERT_GE(separators.size(), 2u) << "a report of several pages";
    // Height of a row as printed: nothing when hidden, otherwise scaled and rounded row by row. At
    // 90 % a height of 400 counts as 360. Rounding the total instead could differ by a few units
    // and upset the comparisons at the page limit.
    const auto scaled = [&](int r) {
        return report.Layout().RowHidden(r, 1)
                   ? 0
                   : basic::CLng(report.Layout().RowHeight(r, 1) * g_->Pages().FitScalePercent / 100.0);
    };
    int pageStart = 1;
    for (const int sep : separators) {
        EXPECT_EQ(report.Layout().RowHeight(sep, 1), 400);
        EXPECT_EQ(report.Formats().PatternSRC(1, sep, 1).foreground.value, 0xC0C0C0);
        // The rows right after a separator repeat the common header, in text and height, from
        // sheet 3 of the template.
        for (int h = 1; h <= g_->CommonHeaderRows; ++h) {
            EXPECT_EQ(report.TextSRC(1, sep + h, 2), templ.TextSRC(3, h, 2)) << sep;
            EXPECT_EQ(report.Layout().RowHeight(sep + h, 1), templ.Layout().RowHeight(h, 3)) << sep;
        }
        // Full: the rows of the page stay under the printable height, the row that opens the
        // next page, under its header, would take it over.
        int64_t height = 0;
        // The separator itself isn't counted. The common header is, from the second page on,
        // because the next page starts just after the separator.
        for (int r = pageStart; r < sep; ++r)
            height += scaled(r);
        EXPECT_LT(height, g_->Pages().PrintableHeight) << "page ending at " << sep;
        // With 3 header rows and a separator at row 50, the row tested is 54, the first one after
        // the header. If the limit were 15000, a page of 14800 followed by a row of 300 would be
        // correctly cut, as 15100 goes over.
        EXPECT_GE(height + scaled(sep + g_->CommonHeaderRows + 1), g_->Pages().PrintableHeight) << "page ending at " << sep;
        pageStart = sep + 1;
    }
    // Without its headers the report is the built one again, its lines in their order.
    g_->Pages().RemovePageHeadersFrom(0);
    double previous = 0;
    for (int r = 1; r <= report.LastUsedRow(1); ++r) {
        EXPECT_NE(report.TextSRC(1, r, 1), g_->PageSep) << r;
        const double n = report.TryNumberSRC(1, r, 111).value_or(0.0);
        // Rows without a number read as 0 and are compared with the previous value itself, so they
        // pass. The sequence 5, 0, 6 is in order, while 5, 4 fails.
        EXPECT_GE(n == 0 ? previous : n, previous) << r;
        previous = std::max(previous, n);
    }
}

} // namespace
