// The commands of the tools menus that maintain files and the management register, and the
// defaults of new quotations. Their families come with the data, printing and calculation
// commands; the views whose routines are not built yet do nothing until then.
#include "mainwin/CommandTable.h"

#include "mainwin/MDIZX.h"
#include "mainwin/MDIZX_File.h"
#include "management/ManagementForm.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/ForMainOnly_Repair.h"

namespace Commands {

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
         {{"M", [](Context&) { ForMainOnly::ShowManagementForm(); }, Undo::Commit}}},
        {{"ID_Réinitialiserlagestion"},
         {{"M", [](Context&) { ForMainOnly::DeleteManagementData(); }, Undo::Commit}}},
    };
    return rows;
}

} // namespace Commands
