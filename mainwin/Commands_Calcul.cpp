// The calculation, pricing and environment tools of the main window: the recalculations through
// the calculation menu of each view (3 partial, 4 cost prices, 5 global, 7 the calculator, 9 the
// statistics, 11 the automatic modifications, 12 the anomalies, 13 a value carried over the whole
// quotation), the bill's pricing switches, the coefficients, the management register, the rate
// sheets of the environment and the parameters of another quotation. A recalculation from the
// build-up view is never undoable: it commits the open undo point first.
#include "mainwin/CommandTable.h"

#include "core/Globals.h"
#include "management/ManagementForm.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/GlobalEnvir.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

template <int Item> void BuildUpCalc(Context& c) {
    c.window->BuildUp().Commands().MMnuCalcItem_Click(Item);
}

template <int Item> void BillCalc(Context& c) {
    c.window->Bill().MnuCalcItem_Click(Item);
}

template <int Item> void EnvironCalc(Context& c) {
    c.window->Environment().Commands().EMnuCalcItem_Click(Item);
}

// The bill's pricing switches: one routine, a number for the pressed state and the next for the
// released one; any other state calls nothing.
template <int Pressed> void PricingSwitch(Context& c) {
    if (c.toolState == 1)
        c.window->Bill().CellCommands().ModeSelected(Pressed);
    else if (c.toolState == 0)
        c.window->Bill().CellCommands().ModeSelected(Pressed + 1);
}

template <int Sheet> void RateSheet(Context& c) {
    c.window->Environment().GoDirectlyToEnviron(Sheet);
}

} // namespace

const std::vector<Row>& CalculRows() {
    static const std::vector<Row> rows = {
        // --- The recalculations; the partial one has no tool in views A and B.
        {{"ID_Somme"}, {{"M", BuildUpCalc<3>, Undo::Commit}, {"E", EnvironCalc<3>}}},
        {{"ID_SommePR"}, {{"AB", BillCalc<4>}, {"M", BuildUpCalc<4>, Undo::Commit}, {"E", EnvironCalc<4>}}},
        {{"ID_SommePRPV", "ID_SommePV"},
         {{"AB", BillCalc<5>}, {"M", BuildUpCalc<5>, Undo::Commit}, {"E", EnvironCalc<5>}}},
        {{"ID_Calculatrice"}, {{"AB", BillCalc<7>}, {"ME", BuildUpCalc<7>}}},
        {{"ID_Statistiques"},
         {{"AB", [](Context& c) { c.window->Bill().StatMeUp(); }}, {"M", BuildUpCalc<9>, Undo::Commit}}},
        {{"ID_Modificationsautomatiques"},
         {{"ABN", BillCalc<11>},
          {"M", BuildUpCalc<11>, Undo::Point, "modifications automatiques"},
          {"E", EnvironCalc<11>}}},
        {{"ID_Reportersurtoutledevis"}, {{"M", BuildUpCalc<13>, Undo::Point, "reporter sur tout..."}}},
        {{"ID_Rechercherdesanomalies"}, {{"M", BuildUpCalc<12>, Undo::Commit}}},
        // --- The bill's display and pricing switches, whatever the view shows.
        {{"ID_Total_Unite"}, {{"+", PricingSwitch<0>}}},
        {{"ID_Force"}, {{"+", PricingSwitch<2>}}},
        {{"ID_Variante"}, {{"+", PricingSwitch<4>}}},
        // The pricing mode is a combo: its handler serves it.
        {{"ID_Mode"}, {}},
        {{"ID_Colonnesàdonnéesspécifiques"}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().AssignSpecCols(); }}}},
        {{"ID_MentionsspécTVAEURO"}, {{"B", [](Context& c) { c.window->Bill().TaxLines().ShowTVAEUROForm(); }}}},
        // The coefficients of the current task, whichever view shows it.
        {{"ID_Coefficientsbordereau"},
         {{"ABE", [](Context& c) { c.window->Bill().Coefficients().Command2_Click(); }},
          {"M", [](Context& c) { c.window->Bill().Coefficients().Command2_Click(); }, Undo::Commit}}},
        // --- The tools menus: the price schedules, the management register and its reset, the
        // environment variables.
        {{"ID_Marchésaubordereau"},
         {{"AB", [](Context& c) { c.window->Menus().MnuToolsItem_Click(3); }},
          {"M",
           [](Context& c) {
               c.window->Menus().MnuToolsItem_Click(3);
               c.window->GiveFocusTOActiveControl();
           },
           Undo::Commit}}},
        {{"ID_Gestiondesdevis..."},
         {{"AB", [](Context& c) { c.window->Menus().MnuToolsItem_Click(1); }},
          {"M", [](Context&) { ForMainOnly::ShowManagementForm(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().Commands().EMnuToolsItem_Click(1); }}}},
        {{"ID_Réinitialiserlagestion"},
         {{"AB", [](Context& c) { c.window->Menus().MnuToolsItem_Click(2); }},
          {"M", [](Context&) { ForMainOnly::DeleteManagementData(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().Commands().EMnuToolsItem_Click(2); }}}},
        {{"ID_Variablesd'environnement"},
         {{"AB", [](Context&) { ForMainOnly::ShowGlobalEnvir(); }},
          {"M", [](Context&) { ForMainOnly::ShowGlobalEnvir(); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().Commands().EMnuToolsItem_Click(5); }}}},
        // --- The environment workbook: the jumps to the rate sheets, the iteration limits.
        {{"ID_SPKinds"}, {{"+", RateSheet<0>}}},
        {{"ID_WFKinds"}, {{"+", RateSheet<1>}}},
        {{"ID_Currencies"}, {{"+", RateSheet<2>}}},
        {{"ID_Iteration"}, {{"E", [](Context& c) { c.window->Environment().Commands().DefineIterations(); }}}},
        {{"ID_ImportEnviron"}, {{"E", [](Context& c) { c.window->Environment().Imports().ImportFromExcel(); }}}},
        {{"ID_Chargerfeuillecomplète"},
         {{"E", [](Context& c) { c.window->Environment().Imports().ELoadFullSheetMnu_Click(); }}}},
        // The parameters of another quotation; from the build-up view the calling window's number
        // is cleared once the undo point is committed.
        {{"ID_Chargerparamètres"},
         {{"ABE", [](Context& c) { c.window->Menus().MnuVentilItem_Click(8); }},
          {"M",
           [](Context& c) {
               DialogNumber10 = 0;
               c.window->Menus().MMnuVentilItem_Click(8);
           },
           Undo::Commit}}},
    };
    return rows;
}

} // namespace Commands
