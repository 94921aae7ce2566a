// The commands of the organisation menu and of the tree's pop-up menu.
#include "mainwin/CommandTable.h"

#include "core/Localize.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/PosteTreeCreation.h"

#include <QLabel>

namespace Commands {

namespace {

// A new task, or a new sub-task of the current one. Over the bill sheet, whose refill the user
// would see row by row, the wait panel stands in for the sheet while the task is made; the sheet
// shows again on every way out.
void CreateTask(Context& c, bool subTask) {
    Poste& w = *c.window;
    QWidget* bill = w.F1Book1(0);
    struct ShowBillAgain {
        Poste& w;
        QWidget* bill;
        ~ShowBillAgain() {
            w.SSPanel5->setVisible(false);
            bill->setVisible(true);
        }
    } again{w, bill};
    if (w.State().BillBook->Sheet() == 2) {
        bill->setVisible(false);
        w.SSPanel5->setText(Localize::TranslateText(subTask ? QStringLiteral("Création nouveau sous poste...")
                                                            : QStringLiteral("Création nouveau poste...")));
        w.SSPanel5->setVisible(true);
        w.SSPanel5->raise();
        w.SSPanel5->setFocus(Qt::OtherFocusReason);
    }
    if (subTask)
        w.Tree().Creation().NewUnderTask();
    else
        w.Tree().Creation().NewTask();
}

void DeleteTask(Context& c) {
    // The bill's selection names the task to delete, and the one that is current afterwards.
    c.window->F1Book1_SelChange(0);
    c.window->Tree().MnuEditItemKillTask_Click();
    c.window->F1Book1_SelChange(0);
}

constexpr unsigned Structure = LockTest | TreeCheck;

} // namespace

const std::vector<Row>& TreeRows() {
    static const std::vector<Row> rows = {
        {{"ID_Couperunposteouunebranche"},
         {{"AB", [](Context& c) { c.window->Tree().MnuEditItemCut_Click(); }, Undo::None, nullptr,
           Structure}}},
        {{"ID_Copierunposteouunebranche"},
         {{"AB", [](Context& c) { c.window->Tree().MnuEditItemCopy_Click(); }}}},
        {{"ID_Collerunposteouunebranche"},
         {{"AB", [](Context& c) { c.window->Tree().MnuEditItemPaste_Click(); }, Undo::None, nullptr,
           Structure}}},
        {{"ID_Nouveauposte"},
         {{"ABT", [](Context& c) { CreateTask(c, false); }, Undo::None, nullptr, Structure},
          {"M", [](Context& c) { c.window->BuildUp().Commands().MMnuEditItem_Click(16); }, Undo::Point,
           "nouveau poste"}}},
        {{"ID_Nouveausous-poste"},
         {{"AB", [](Context& c) { CreateTask(c, true); }, Undo::None, nullptr, Structure}}},
        {{"ID_Détruireposte"}, {{"AB", DeleteTask, Undo::None, nullptr, Structure}}},
        {{"ID_Développertouteslesbranches"},
         {{"AB", [](Context& c) { c.window->Tree().MnuEditItemDevelop_Click(); }}}},
        {{"ID_RenumAllTasks"}, {{"AB", [](Context& c) { c.window->Tree().Renumerote(); }}}},
        {{"ID_Supprimertouteslesoptions..."},
         {{"AB", [](Context& c) { c.window->Bill().CellCommands().MnuEditItemKillOptions_Click(); }}}},
        {{"ID_Danslebordereau"}, {{"AB", [](Context& c) { c.window->Bill().ForcedPrices().MnuSubEditItem_Click(0); }}}},
        {{"ID_Danslesminutes"}, {{"AB", [](Context& c) { c.window->Bill().ForcedPrices().MnuSubEditItem_Click(1); }}}},
        {{"ID_Simulation"}, {{"A", [](Context&) { ForMainOnly::ShowSimulations(); }}}},
        {{"ID_Partage"}, {{"A", [](Context&) { ForMainOnly::ShowSharing(); }}}},
        {{"ID_Posteprécédent", "ID_Postesuivant", "ID_Insérerenvironnement", "ID_Détruireenvironnement"}, {}},
    };
    return rows;
}

} // namespace Commands
