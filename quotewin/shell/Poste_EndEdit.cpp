// The end of an in-cell edit on the three sheets: the one road by which a typed value reaches the
// quotation. Build-up values go to the build-up storage, bill values to the bill storage, and
// environment values through the rules of the rate sheets to the rate tables; then the quotation
// is marked modified and the edit tools come back.
#include "quotewin/shell/Poste.h"

#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <QScopeGuard>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;

} // namespace

void Poste::F1Book1_EndEdit(int index, QString& editString, bool& cancel) {
    if (state_.RunningRecall)
        return;
    const bool erase = EraseToolWasEnabled && TheWhereAmIStringValue != QLatin1String("N");
    const auto eraseBack = [erase] {
        if (!erase)
            return;
        if (ui::ToolRegistry* bars = MainTools()) {
            core::ToolStates tools(*bars);
            tools.SetEnabled(QStringLiteral("ID_Effacer"), true);
        }
    };
    switch (index) {
    case BuildUpGrid:
        buildUp_->SheetEvents().EndEditBuildUp(editString);
        return;
    case BillGrid: {
        eraseBack();
        int16_t refused = cancel ? -1 : 0;
        bill_->StoreBordereauEntry(editString, refused);
        cancel = refused != 0;
        // The option whose quantity was accepted is marked as an option with its quantity set.
        if (!cancel && OptionQuantityEdit) {
            LogFailureOf("bill: the option mark", [&] {
                bill_->WithTask(bill_->TaskKeyOfRow(state_.BillBook->Row()), [](db::Recordset& task) {
                    task.Edit();
                    task.Fields(QStringLiteral("WPRIsAnOption")) = 2;
                    task.Update();
                });
            });
        }
        OptionQuantityEdit = false;
        SetNeedEnvirRefresh(true);
        break;
    }
    case EnvironmentGrid:
        EnvironEditInProgress = false;
        eraseBack();
        if (environment_->CheckRateSheetLocked(false)) {
            cancel = true;
            if (auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[EnvironmentGrid]))
                grid->Editing().CancelCellEdit();
            FocusViewControl();
            return;
        }
        if (!environment_->ApplyEnvironEntryRules(editString, cancel))
            return;
        break;
    default:
        return;
    }
    SetNeedToSave();
    // After a refusal the edit goes on, or the control's cancel event releases the tools.
    if (!cancel) {
        const bool taskSheet = index == BillGrid && state_.BillBook->Sheet() == BillCells::TaskSheet;
        menus_.EditToolRelease(taskSheet ? PosteMenus::EditRelease::TaskSheetEnd
                                         : PosteMenus::EditRelease::SheetEnd,
                               index == BillGrid);
    }
    FocusViewControl();
}
