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

void PosteBuildUpCommands::MMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuCalcItem_Click(%1)").arg(index));
    core::MainWindowLink* main = core::MainWindow();
    if (index < 3 || index > 5 || !main)
        return;
    // The recalculations: the open sheet first, then the cost prices (4) or everything (5), the
    // sheet laid again where its cursor was.
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
    QWidget* grid = window_.F1Book1(2);
    if (grid)
        grid->setEnabled(false);
    const auto sheetBack = [&] {
        if (grid)
            grid->setEnabled(true);
        buildUp_.Book().SetRepaint(true);
    };
    auto giveBack = qScopeGuard(sheetBack);
    LogFailureOf("build-up: the pending line", [&] {
        if (buildUp_.MRecordset && buildUp_.MRecordset->EditMode() != db::dbEditNone)
            buildUp_.MRecordset->Update();
    });
    main->CalculPartiel();
    if (index != 3) {
        ui::DoEvents();
        const sheet::SheetView view = buildUp_.Book().View();
        int32_t firstRow = 0, lastRow = 0;
        if (!view.selection.empty()) {
            firstRow = view.selection.front().row1;
            lastRow = view.selection.front().row2;
        }
        buildUp_.AdjustMinuteSelection();
        const bool reselect = buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0;
        if (index == 4)
            main->CalculPr();
        else
            main->CalculGlobal();
        buildUp_.MinuteInErrorCalc = false;
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, reselect, firstRow, lastRow,
                                          QString(), view.topRow);
        });
    }
    window_.Timer1->SetEnabled(true);
    giveBack.dismiss();
    sheetBack();
    lock.Release();
    window_.GiveFocusTOActiveControl();
}

void PosteBuildUpCommands::MMnuDataItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuDataItem_Click(%1)").arg(index));
    if (index != 12)
        return;
    // The outside base converter: no line of the sheet is needed, the windows stay locked while it
    // starts.
    if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)); grid && grid->EditInProgress())
        grid->FinishCellEdit();
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        ForMainOnly::RunBaseConverter();
        ui::DoEvents();
        window_.Timer1->SetEnabled(true);
    }
    window_.GiveFocusTOActiveControl();
    ui::SetBusyCursor(false);
}

void PosteBuildUpCommands::FindTextInMinutes() {
    state_.Journal(QStringLiteral("FindTextInMinutes()"));
}

void PosteBuildUpCommands::FindMinuteAnomalies() {
    state_.Journal(QStringLiteral("FindMinuteAnomalies()"));
}
