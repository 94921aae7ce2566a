/*
 * Answers the menu and format commands of the build-up sheet. Each handler first writes its call,
 * with its arguments, to the journal. File items 4 and 5 are then handed to the window, and
 * calculation items 3 to 5 run the recalculations through the main window link. A recalculation
 * holds the other windows locked and the sheet disabled until the sheet is back, then gives the
 * focus back last.
 */
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

void PosteBuildUp::MMnuEditItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuEditItem_Click(") + QString::number(index) + QLatin1Char(')'));
}

void PosteBuildUp::MMnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuFileItem_Click(%1)").arg(index));
    // The open build-up sheet keeps nothing apart from the quotation yet: saving it is saving the
    // quotation through the window.
    if (index == 4 || index == 5)
        window_.MnuFileItem_Click(index);
}

void PosteBuildUp::CopyOneCell() {
    state_.Journal(QStringLiteral("CopyOneCell()"));
}

void PosteBuildUp::PasteOneCell() {
    state_.Journal(QStringLiteral("PasteOneCell()"));
}

void PosteBuildUp::TransferLineFromBordToMin() {
    state_.Journal(QStringLiteral("TransferLineFromBordToMin()"));
}

void PosteBuildUp::SelectAllMinute() {
    state_.Journal(QStringLiteral("SelectAllMinute()"));
}

void PosteBuildUp::MMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuCalcItem_Click(%1)").arg(index));
    core::MainWindowLink* main = core::MainWindow();
    if (index < 3 || index > 5 || !main)
        return;
    // The recalculations: the open sheet first, then the cost prices (4) or everything (5), the
    // sheet laid again where its cursor was.
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
    // A disabled widget takes no keys or mouse, so the events let through by DoEvents below cannot
    // edit the sheet while its figures are being recalculated.
    QWidget* grid = window_.F1Book1(2);
    if (grid)
        grid->setEnabled(false);
    const auto sheetBack = [&] {
        if (grid)
            grid->setEnabled(true);
        Book().SetRepaint(true);
    };
    // Covers a recalculation that throws: declared after the lock, it runs before the lock goes.
    // The normal end dismisses it and makes the same call by hand, so that the focus is given
    // after the unlocking.
    auto giveBack = qScopeGuard(sheetBack);
    LogFailureOf("build-up: the pending line", [&] {
        if (MRecordset && MRecordset->EditMode() != db::dbEditNone)
            MRecordset->Update();
    });
    // Runs for all three items: 3 stops here, 4 goes on to CalculPr and 5 to CalculGlobal.
    main->CalculPartiel();
    if (index != 3) {
        ui::DoEvents();
        // Taken before the calculation because the reload below needs the old cursor, top row and
        // selected rows. Of several selected ranges only the first is kept.
        const sheet::SheetView view = Book().View();
        int32_t firstRow = 0, lastRow = 0;
        if (!view.selection.empty()) {
            firstRow = view.selection.front().row1;
            lastRow = view.selection.front().row2;
        }
        AdjustMinuteSelection();
        const bool reselect = SelectedFirstLine > 0 && SelectedLastLine > 0;
        if (index == 4)
            main->CalculPr();
        else
            main->CalculGlobal();
        MinuteInErrorCalc = false;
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

void PosteBuildUp::MMnuDataItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuDataItem_Click(%1)").arg(index));
}

void PosteBuildUp::MinuteSetFont(int italic, int bold, int underline) {
    state_.Journal(QStringLiteral("MinuteSetFont(%1,%2,%3)").arg(italic).arg(bold).arg(underline));
}

void PosteBuildUp::SetStabilo(int color, int pointer) {
    state_.Journal(QStringLiteral("SetStabilo(%1,%2)").arg(color).arg(pointer));
}

void PosteBuildUp::ShowTheRowsGrouped() {
    state_.Journal(QStringLiteral("ShowTheRowsGrouped()"));
}
