// The print tools of the main window, by view: the bill's printouts and page commands, the
// environment's printout, and the printer of the build-up sheets' print buffer.
#include "mainwin/CommandTable.h"

#include "platform/basic/Error.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "mainwin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

// The sheet control's own preview of the bill workbook as it stands.
void PreviewBill(Context& c) {
    if (auto* grid = qobject_cast<ui::SheetControl*>(c.window->F1Book1(0))) {
        try {
            grid->PrintPreviewDialog();
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "bill preview failed:" << e.what();
        }
    }
}

} // namespace

const std::vector<Row>& PrintRows() {
    static const std::vector<Row> rows = {
        {{"ID_Imprimer"},
         {{"AB", [](Context& c) { c.window->PrintSheet(); }},
          {"E", [](Context& c) { c.window->Environment().EmPrintEnviron(false); }},
          {"MN", [](Context& c) { c.window->BuildUp().Commands().MMnuFileItem_Click(8); }, Undo::Commit}}},
        {{"ID_Aperçuavantimpression"},
         {{"B", PreviewBill}, {"E", [](Context& c) { c.window->Environment().EmPrintEnviron(true); }}}},
        {{"ID_Zoned'impression"}, {{"B", [](Context& c) { c.window->Bill().SetPrintArea(); }}}},
        {{"ID_Impressiondestitres"}, {{"B", [](Context& c) { c.window->Bill().SetPrintTitles(); }}}},
        {{"ID_Miseenpage"}, {{"B", [](Context& c) { c.window->Bill().PageSetup(); }}}},
        {{"ID_Configurerl'imprimante"},
         {{"B", [](Context& c) { c.window->Bill().ConfigPrinter(); }},
          {"MN", [](Context& c) { c.window->BuildUp().MinuteConfigPrinter(); }}}},
    };
    return rows;
}

} // namespace Commands
