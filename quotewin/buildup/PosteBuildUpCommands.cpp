/*
 * Handles the data menu of the build-up view, where only item 12 does anything: it ends a cell
 * edit in progress, starts the base converter under a window lock, then gives the focus back.
 */
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "bases/files/ForMainOnly_BaseConverter.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

void PosteBuildUpCommands::MMnuDataItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuDataItem_Click(%1)").arg(index));
    // Other items are journaled, then ignored.
    if (index != 12)
        return;
    // The outside base converter: no line of the sheet is needed, the windows stay locked while it
    // starts.
    if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)); grid && grid->Editing().EditInProgress())
        grid->Editing().FinishCellEdit();
    {
        // The guard lives only in this block, so the lock has ended before the focus is given back
        // below.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        ForMainOnly::RunBaseConverter();
        ui::DoEvents();
        window_.Timer1->SetEnabled(true);
    }
    window_.GiveFocusTOActiveControl();
    ui::SetBusyCursor(false);
}
