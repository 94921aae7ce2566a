// The selection of the three sheets kept within the shapes each sheet allows, and the window
// brought in line with it: the tool states, the sum of the selection in the status bar, the
// environment's tab, the task tree, the build-up sheet's line bar and totals, and the hint of
// forced prices. The bill's update is costly: it runs when code asks for it (SelChangeFromCode),
// which the key and mouse releases do, and not at each step of a moving cursor.
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <initializer_list>
#include <optional>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;

} // namespace

void Poste::F1Book1_SelChange(int index) {
    state_.Journal(QStringLiteral("F1Book1_SelChange(%1)").arg(index));
    SheetSelectionChanged(index);
}

void Poste::SheetSelectionChanged(int index) {
    if (WindowsLocked)
        return;
    switch (index) {
    case BillGrid:
        bill_->SelChangeBill();
        break;
    case EnvironmentGrid:
        environment_->SelChangeEnvironment();
        break;
    case BuildUpGrid:
        if (TheWhereAmIStringValue == QLatin1String("N"))
            nomenclature_->SelChangeNomenclature();
        else
            buildUp_->SheetEvents().SelChangeBuildUp();
        break;
    default:
        break;
    }
}

// --- The environment

// --- The build-up sheet and the nomenclature

// --- The bill workbook
