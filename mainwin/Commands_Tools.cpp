// The commands of the later families that are needed already: the tools menus' maintenance of
// files and of the management register, the defaults of new quotations, and the build-up commands
// of the display, highlighter, format, calculation and data families that open undo points. Their
// families complete them; the views whose routines are not built yet do nothing until then.
#include "mainwin/CommandTable.h"

#include "bases/articles/RemisesManager.h"
#include "bases/files/ForMainOnly_BaseConverter.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/GetInternetAddress.h"
#include "bases/files/Wendrix_WebUpdate.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "mainwin/MDIZX_File.h"
#include "management/ManagementForm.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/GlobalEnvir.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace Commands {

namespace {

// Grouping or separating lines for printing needs the lines of the groups shown: the user is
// asked to show them, and the command itself then waits for the next click.
bool GroupsShown(Context& c) {
    PosteBuildUp& buildUp = c.window->BuildUp();
    if (!buildUp.TheRowsAreShownGrouped)
        return true;
    const int answer = ui::MsgBox(
        Localize::TranslateText(QStringLiteral("Déployez les groupes SVP pour utiliser cette fonction.")) +
            QStringLiteral("\r\r") + Localize::TranslateText(QStringLiteral("Déployer maintenant ?")),
        ui::vbYesNo | ui::vbQuestion,
        Localize::TranslateText(QStringLiteral("Les groupes ne sont pas affichés")));
    if (answer == ui::vbYes) {
        buildUp.TheRowsAreShownGrouped = false;
        buildUp.Commands().ShowTheRowsGrouped();
    } else {
        c.window->GiveFocusTOActiveControl();
    }
    return false;
}

template <int Color, int Pointer> void Highlighter(Context& c) {
    c.window->BuildUp().Commands().SetStabilo(Color, Pointer);
}

// The style tools pass their new state for their own style and leave the two others.
template <int Style> void MinuteStyle(Context& c) {
    int styles[3] = {-1, -1, -1};
    styles[Style] = c.toolState;
    c.window->BuildUp().Commands().MinuteSetFont(styles[0], styles[1], styles[2]);
}

// The reindex the user asks for, then the tree put back on the current task.
void Reindex(Context& c) {
    c.window->ReindexCurrentFile(true);
    try {
        c.window->Tree().ResetTreePosition(true, false);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "reindex: the tree's position was not reset:" << e.what();
    }
}

} // namespace

const std::vector<Row>& ToolRows() {
    // The maintenance of a file the user chooses works in every view, after the commit of the
    // current quotation's undo point when one is open.
    static const std::vector<Row> rows = {
        {{"ID_KillDvOrBs"}, {{"*", [](Context&) { ForMainOnly::DeleteQuotationOrBaseFile(); }}}},
        {{"ID_Réparerundevisouunebase..."},
         {{"*", [](Context&) { ForMainOnly::RepairOrOptimizeFile(ForMainOnly::RepairMode); }, Undo::Commit}}},
        {{"ID_Optimiserundevisouunebase..."},
         {{"*", [](Context&) { ForMainOnly::RepairOrOptimizeFile(ForMainOnly::OptimizeMode); },
           Undo::Commit}}},
        {{"ID_ConvertirenZexora3.x(16bits)"},
         {{"*", [](Context&) { ForMainOnly::RepairOrOptimizeFile(ForMainOnly::ConvertTo16BitsMode); },
           Undo::Commit}}},
        {{"ID_ConvertirenZexora4.x(32bits)"},
         {{"*", [](Context&) { ForMainOnly::RepairOrOptimizeFile(ForMainOnly::ConvertTo32BitsMode); },
           Undo::Commit}}},
        {{"ID_NewQuotationParms"},
         {{"XABE", [](Context& c) { c.main.ShowDefaultFile(); }},
          {"M", [](Context& c) { c.main.ShowDefaultFile(); }, Undo::Commit}}},
        {{"ID_Gestiondesdevis..."},
         {{"AB", [](Context& c) { c.window->MnuToolsItem_Click(1); }},
          {"M", [](Context&) { ForMainOnly::ShowManagementForm(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuToolsItem_Click(1); }}}},
        {{"ID_Réinitialiserlagestion"},
         {{"AB", [](Context& c) { c.window->MnuToolsItem_Click(2); }},
          {"M", [](Context&) { ForMainOnly::DeleteManagementData(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuToolsItem_Click(2); }}}},
        {{"ID_Grouperàl'impression"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuEditItem_Click(13); }, Undo::Point, "grouper",
           NoStep, nullptr, GroupsShown}}},
        {{"ID_Sépareràl'impression"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuEditItem_Click(14); }, Undo::Point, "séparer",
           NoStep, nullptr, GroupsShown}}},
        // The highlighter decides itself where it acts; only the build-up view opens an undo point.
        {{"ID_GommeStabilo"},
         {{"M", Highlighter<0, 7>, Undo::Point, "effacer marqueur"}, {"ATBNE", Highlighter<0, 7>}}},
        {{"ID_Bleu"}, {{"M", Highlighter<2, 0>, Undo::Point, "marqueur bleu"}, {"ATBNE", Highlighter<2, 0>}}},
        {{"ID_Jaune"},
         {{"M", Highlighter<3, 1>, Undo::Point, "marqueur jaune"}, {"ATBNE", Highlighter<3, 1>}}},
        {{"ID_Mauve"},
         {{"M", Highlighter<1, 2>, Undo::Point, "marqueur mauve"}, {"ATBNE", Highlighter<1, 2>}}},
        {{"ID_Orange"},
         {{"M", Highlighter<4, 3>, Undo::Point, "marqueur orange"}, {"ATBNE", Highlighter<4, 3>}}},
        {{"ID_Rose"}, {{"M", Highlighter<6, 4>, Undo::Point, "marqueur rose"}, {"ATBNE", Highlighter<6, 4>}}},
        {{"ID_Vert"}, {{"M", Highlighter<5, 5>, Undo::Point, "marqueur vert"}, {"ATBNE", Highlighter<5, 5>}}},
        {{"ID_Italic_Minutes"}, {{"+", MinuteStyle<0>, Undo::Point, "italique"}}},
        {{"ID_Bold_Minutes"}, {{"+", MinuteStyle<1>, Undo::Point, "gras"}}},
        {{"ID_Underline_Minutes"}, {{"+", MinuteStyle<2>, Undo::Point, "souligné"}}},
        // --- The recalculations: partial (3), cost prices (4), global (5), each view through its
        // own calculation menu; the partial one has no tool in views A and B.
        {{"ID_Somme"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuCalcItem_Click(3); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuCalcItem_Click(3); }}}},
        {{"ID_SommePR"},
         {{"AB", [](Context& c) { c.window->Bill().MnuCalcItem_Click(4); }},
          {"M", [](Context& c) { c.window->BuildUp().Commands().MMnuCalcItem_Click(4); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuCalcItem_Click(4); }}}},
        {{"ID_SommePRPV", "ID_SommePV"},
         {{"AB", [](Context& c) { c.window->Bill().MnuCalcItem_Click(5); }},
          {"M", [](Context& c) { c.window->BuildUp().Commands().MMnuCalcItem_Click(5); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuCalcItem_Click(5); }}}},
        {{"ID_Modificationsautomatiques"},
         {{"ABN", [](Context& c) { c.window->Bill().MnuCalcItem_Click(11); }},
          {"M", [](Context& c) { c.window->BuildUp().Commands().MMnuCalcItem_Click(11); }, Undo::Point,
           "modifications automatiques"},
          {"E", [](Context& c) { c.window->Environment().EMnuCalcItem_Click(11); }}}},
        // --- The bill's own commands: statistics, calculator, the forced-price tool, the tax and
        // euro lines, and the environment's iteration limits.
        {{"ID_Statistiques"}, {{"AB", [](Context& c) { c.window->Bill().StatMeUp(); }}}},
        {{"ID_Calculatrice"}, {{"AB", [](Context& c) { c.window->Bill().MnuCalcItem_Click(7); }}}},
        {{"ID_Force"},
         {{"AB", [](Context& c) { c.window->Bill().ModeSelected(c.toolState != 0 ? 2 : 3); }}}},
        {{"ID_Total_Unite"},
         {{"ABM", [](Context& c) { c.window->Bill().ModeSelected(c.toolState != 0 ? 0 : 1); }}}},
        {{"ID_Variante"},
         {{"AB", [](Context& c) { c.window->Bill().ModeSelected(c.toolState != 0 ? 4 : 5); }}}},
        {{"ID_MentionsspécTVAEURO"}, {{"B", [](Context& c) { c.window->Bill().ShowTVAEUROForm(); }}}},
        // The coefficients of the current task, whichever view shows it.
        {{"ID_Coefficientsbordereau"},
         {{"ABE", [](Context& c) { c.window->Bill().Command2_Click(); }},
          {"M", [](Context& c) { c.window->Bill().Command2_Click(); }, Undo::Commit}}},
        {{"ID_Iteration"}, {{"E", [](Context& c) { c.window->Environment().DefineIterations(); }}}},
        {{"ID_Reportersurtoutledevis"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuCalcItem_Click(13); }, Undo::Point,
           "reporter sur tout..."}}},
        {{"ID_Mettreàjourligne(s)"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuDataItem_Click(5); }, Undo::Point,
           "mettre à jour ligne(s)"}}},
        {{"ID_Réindexerledevis"}, {{"ABE", Reindex}, {"M", Reindex, Undo::Commit}}},
        // --- The nomenclature: the current line's values carried to its group of rows.
        {{"ID_Reporterlesvaleurs"}, {{"N", [](Context& c) { c.window->BuildUp().ReportAllValues(); }}}},
        // --- environment workbook: the jumps to the rate sheets and the environment variables.
        {{"ID_SPKinds"}, {{"+", [](Context& c) { c.window->Environment().GoDirectlyToEnviron(0); }}}},
        {{"ID_WFKinds"}, {{"+", [](Context& c) { c.window->Environment().GoDirectlyToEnviron(1); }}}},
        {{"ID_Currencies"}, {{"+", [](Context& c) { c.window->Environment().GoDirectlyToEnviron(2); }}}},
        // --- The environment workbook taken from another quotation, and its exchange with the
        // spreadsheet application.
        {{"ID_Chargerfeuillecomplète"},
         {{"E", [](Context& c) { c.window->Environment().ELoadFullSheetMnu_Click(); }}}},
        {{"ID_WorkSheetMsExcel"}, {{"E", [](Context& c) { c.window->Environment().XportToExcel(); }}}},
        {{"ID_ImportEnviron"}, {{"E", [](Context& c) { c.window->Environment().ImportFromExcel(); }}}},
        // --- The selling prices of a group base forced into the build-up lines.
        {{"ID_Marchésaubordereau"},
         {{"AB", [](Context& c) { c.window->MnuToolsItem_Click(3); }},
          {"M",
           [](Context& c) {
               c.window->MnuToolsItem_Click(3);
               c.window->GiveFocusTOActiveControl();
           },
           Undo::Commit}}},
        {{"ID_Variablesd'environnement"},
         {{"AB", [](Context&) { ForMainOnly::ShowGlobalEnvir(); }},
          {"M", [](Context&) { ForMainOnly::ShowGlobalEnvir(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().EMnuToolsItem_Click(5); }}}},
        // --- Database windows: the main window's access to the bases, in every view; in the
        // build-up view the opener offers the quotation's automatic base first.
        // The discount manager keeps no undo point of the build-up view open while it is shown.
        {{"ID_GestionRemises"},
         {{"ABEX", [](Context& c) { RemisesManager::Show(&c.main); }},
          {"M", [](Context& c) { RemisesManager::Show(&c.main); }, Undo::Commit}}},
        {{"ID_AccessData"},
         {{"*",
           [](Context& c) {
               BaseKindFilter = QStringLiteral("ANY");
               bool direct = false;
               ForMainOnly::OpenDatabaseWindow(QString(), direct, &c.main);
           }}}},
        // --- Downloaded bases and the converter: the sites and the network, the outside updater,
        // and the converter reached directly without a quotation, through the data menus with one.
        {{"ID_AdressesWeb"},
         {{"*",
           [](Context& c) {
               DialogText1.clear();
               GetInternetAddress dialog(&c.main);
               ui::ShowModal(dialog);
           }}}},
        {{"ID_UpdateBaseWeb"}, {{"*", [](Context&) { Wendrix::RunWebUpdate(); }}}},
        {{"ID_Conversionenbased'articles"},
         {{"X", [](Context&) { ForMainOnly::RunBaseConverter(); }},
          {"AB", [](Context& c) { c.window->MnuDataItem_Click(4); }},
          {"M", [](Context& c) { c.window->BuildUp().Commands().MMnuDataItem_Click(12); }}}},
        // --- The report generator: the build-up sheet goes back into its task first (after its
        // undo point is committed); in the environment the selling prices are out of date.
        {{"ID_Generateuretats"},
         {{"ABN", [](Context& c) { c.window->ReportHandOff().BuildReportAndPrint(false); }},
          {"M",
           [](Context& c) {
               c.window->CloseTheTask(false, false, false);
               c.window->ReportHandOff().BuildReportAndPrint(false);
           },
           Undo::Commit},
          {"E",
           [](Context& c) {
               ForMainOnly::SetGlobalPVIsWrong(-1);
               ui::DoEvents();
               c.window->ReportHandOff().BuildReportAndPrint(false);
           }}}},
    };
    return rows;
}

} // namespace Commands
