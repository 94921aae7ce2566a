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

void PosteBuildUpCommands::MMnuEditItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuEditItem_Click(") + QString::number(index) + QLatin1Char(')'));
    switch (index) {
    case 8:
        DeleteSelectedMinuteLines();
        break;
    case 13:
    case 14:
        RunEditItem([&] { GroupLinesForPrint(index == 13); });
        break;
    default:
        break;
    }
}

void PosteBuildUpCommands::RunEditItem(const std::function<void()>& item) {
    QWidget* grid = window_.F1Book1(2);
    LogFailureOf("build-up: the cell's edit ended", [&] {
        if (auto* control = qobject_cast<ui::SheetControl*>(grid); control && control->EditInProgress())
            control->FinishCellEdit();
    });
    if (buildUp_.OnLineZero())
        return;
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        if (grid)
            grid->setEnabled(false);
        const auto enabled = qScopeGuard([grid] {
            if (grid)
                grid->setEnabled(true);
        });
        item();
    }
    window_.GiveFocusTOActiveControl();
}

void PosteBuildUpCommands::DeleteSelectedMinuteLines() {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    const QString task = state_.TaskCurrentlyOpen;
    // The lines selected now, not those of a selection the user has since left.
    buildUp_.AdjustMinuteSelection();
    if (!d || !d->IsOpen() || task.size() != 16 || buildUp_.SelectedFirstLine < 1 || buildUp_.SelectedLastLine < buildUp_.SelectedFirstLine)
        return;
    const int32_t first = buildUp_.SelectedFirstLine, last = buildUp_.SelectedLastLine;
    // The lines after the deleted ones close the gap, moved through numbers above any line's.
    constexpr int32_t kShiftOffset = 20000;
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        d->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ?"),
                   {task, first, last});
        d->Execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? AND LineNumber > ? "
                                  "AND LineNumber < ?"),
                   {kShiftOffset, task, last, kShiftOffset});
        d->Execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= ?"),
                   {kShiftOffset + (last - first + 1), task, kShiftOffset});
        // A task keeps a line 1 to type into: the empty one when every line went.
        const db::RecordsetPtr lineOne = d->OpenRecordset(
            QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), db::dbOpenSnapshot,
            {task});
        const bool none = lineOne->EOF_();
        lineOne->Close();
        if (none)
            buildUp_.InsertEmptyLine(task, 1);
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the selected lines were not deleted:" << e.what();
        ui::MsgBox(BuildUpFields::T("Les lignes sélectionnées n'ont pas pu être détruites : la minute est restée telle "
                                    "qu'elle était.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return;
    }
    buildUp_.GetLastLineOfTask();
    LogFailureOf("build-up: the line cursor after the deletion", [&] {
        buildUp_.MRecordset->Seek(QStringLiteral("="), task, first);
        if (buildUp_.MRecordset->NoMatch())
            buildUp_.SeekMinuteToTaskEnd();
    });
    if (!buildUp_.RecalcSuspended) {
        buildUp_.CollapseMinuteSelection();
        buildUp_.MinuteRecalcTask();
    }
}

void PosteBuildUpCommands::MMnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuFileItem_Click(%1)").arg(index));
    // The open build-up sheet keeps nothing apart from the quotation yet: saving it is saving the
    // quotation through the window.
    if (index == 4 || index == 5)
        window_.MnuFileItem_Click(index);
}

void PosteBuildUpCommands::CopyOneCell() {
    state_.Journal(QStringLiteral("CopyOneCell()"));
}

void PosteBuildUpCommands::PasteOneCell() {
    state_.Journal(QStringLiteral("PasteOneCell()"));
}

void PosteBuildUpCommands::TransferLineFromBordToMin() {
    state_.Journal(QStringLiteral("TransferLineFromBordToMin()"));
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
