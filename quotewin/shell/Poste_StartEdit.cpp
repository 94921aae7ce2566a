// The start of an in-cell edit on the three sheets: what may be edited, sheet by sheet and column
// by column, the text the editor opens with, what the end of the edit needs to remember, and the
// edit tools locked for the time of the edit.
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;

using BuildUpFields::T;

} // namespace

void Poste::F1Book1_StartEdit(int index, QString& editString, bool& cancel) {
    if (state_.RunningRecall)
        return;
    // The bill's storage compares what is typed with the text the cell showed.
    state_.TextAtEditStart.clear();
    OptionQuantityEdit = false;
    switch (index) {
    case BillGrid:
        bill_->StartEditBill(editString, cancel);
        break;
    case EnvironmentGrid:
        environment_->StartEditEnvironment(cancel);
        break;
    case BuildUpGrid:
        buildUp_->SheetEvents().StartEditBuildUp(editString, cancel);
        break;
    default:
        break;
    }
    // The key that started this edit is spent.
    EditStartedWithF2 = false;
}
