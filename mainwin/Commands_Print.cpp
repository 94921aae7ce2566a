// The print tools of the main window, by view: the bill's printouts and page commands, the
// environment's printout, and the printer of the build-up sheets' print buffer; the hand-over to
// the report generator, the exports to the office programs, the site follow-up and the tender
// service, the settings that belong to no quotation and the outside programs.
#include "mainwin/CommandTable.h"

#include "bases/files/GetInternetAddress.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "mainwin/ForMainOnly_OfficeExports.h"
#include "mainwin/ForMainOnly_Pending.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "mainwin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

// The sheet control's own preview of the bill workbook as it stands.
void PreviewBill(Context& c) {
    if (auto* grid = qobject_cast<ui::SheetControl*>(c.window->F1Book1(0))) {
        try {
            grid->Dialogs().PrintPreviewDialog();
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill preview failed:" << e.what();
        }
    }
}

} // namespace

const std::vector<Row>& PrintRows() {
    static const std::vector<Row> rows = {
        {{"ID_Imprimer"},
         {{"AB", [](Context& c) { c.window->Menus().PrintSheet(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EmPrintEnviron(false); }},
          {"MN", [](Context& c) { c.window->BuildUp().Commands().MMnuFileItem_Click(8); }, Undo::Commit}}},
        {{"ID_Aperçuavantimpression"},
         {{"B", PreviewBill}, {"E", [](Context& c) { c.window->Environment().Commands().EmPrintEnviron(true); }}}},
        {{"ID_Zoned'impression"}, {{"B", [](Context& c) { c.window->Bill().Print().SetPrintArea(); }}}},
        {{"ID_Impressiondestitres"}, {{"B", [](Context& c) { c.window->Bill().Print().SetPrintTitles(); }}}},
        {{"ID_Miseenpage"}, {{"B", [](Context& c) { c.window->Bill().Print().PageSetup(); }}}},
        {{"ID_Configurerl'imprimante"},
         {{"B", [](Context& c) { c.window->Bill().Print().ConfigPrinter(); }},
          {"MN", [](Context& c) { c.window->BuildUp().MinuteConfigPrinter(); }}}},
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
        // --- The exports.
        {{"ID_DocumentMsWord"}, {{"AB", [](Context&) { ForMainOnly::ExportQuotationToWordMerge(); }}}},
        {{"ID_WorkSheetMsExcel"},
         {{"ABMN", [](Context&) { ForMainOnly::ExportBordereauToExcel(); }},
          {"E", [](Context& c) { c.window->Environment().Imports().XportToExcel(); }}}},
        {{"ID_ExportsSuivi"},
         {{"ABE", [](Context& c) { c.window->ReportHandOff().ExportToWorkFollower(false); }},
          {"M", [](Context& c) { c.window->ReportHandOff().ExportToWorkFollower(false); }, Undo::Commit}}},
        {{"ID_Exporterpennat"},
         {{"ABE", [](Context& c) { c.window->ReportHandOff().PennatExternal(); }},
          {"M", [](Context& c) { c.window->ReportHandOff().PennatExternal(); }, Undo::Commit}}},
        {{"ID_Importerpennat"},
         {{"XABE", [](Context&) { ForMainOnly::ImportPennatFile(); }},
          {"M", [](Context&) { ForMainOnly::ImportPennatFile(); }, Undo::Commit}}},
        {{"ID_Commanderuneprestation"}, {{"*", [](Context&) { ForMainOnly::ShowPennatOrder(); }}}},
        // --- The outside programs and the portal.
        {{"ID_BasesKordanex"}, {{"*", [](Context&) { ForMainOnly::StartPriceListProgram(); }}}},
        {{"ID_Helvo"}, {{"*", [](Context&) { ForMainOnly::StartSiteProgram(); }}}},
        {{"ID_Tendrel"}, {{"*", [](Context&) { ForMainOnly::OpenTendersPortal(); }}}},
        // --- The settings that belong to no quotation.
        {{"ID_NewQuotationParms"},
         {{"XABE", [](Context& c) { c.main.ShowDefaultFile(); }},
          {"M", [](Context& c) { c.main.ShowDefaultFile(); }, Undo::Commit}}},
        {{"ID_AdressesWeb"},
         {{"*",
           [](Context& c) {
               DialogText1.clear();
               GetInternetAddress dialog(&c.main);
               ui::ShowModal(dialog);
           }}}},
    };
    return rows;
}

} // namespace Commands
