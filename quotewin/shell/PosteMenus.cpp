// The window's own menus (the numbered edit commands, the tools menu, the options, the help),
// the format bar that follows the active cell, and the troubleshooting switch of the splitter.
#include "quotewin/shell/PosteMenus.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "management/ManagementForm.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/GrpAutoBuild.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/BPUControl.h"
#include "quotewin/options/OptionForm.h"

namespace {

// The cast gives null when the control at that index is no sheet control, so callers test the
// pointer before they end an edit through it.
ui::SheetControl* Grid(Poste& window, int index) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(index));
}

// The sheet whose in-cell edit a command of the view ends: the build-up sheet in M and N, the
// bill in A and B, the environment in E; none in T.
ui::SheetControl* EditedGrid(Poste& window) {
    // The whole text is compared with one letter, so an empty or longer text matches no view and
    // the caller gets null: there is then no edit to cancel.
    const QString view = window.TheWhereAmIStringValue;
    if (view == u'M' || view == u'N')
        return Grid(window, 2);
    if (view == u'A' || view == u'B')
        return Grid(window, 0);
    if (view == u'E')
        return Grid(window, 1);
    return nullptr;
}

// The program's help menu serves the item.
void MainHelpItem(int index) {
    // Without a main window the help item is dropped silently.
    if (core::MainWindowLink* main = core::MainWindow())
        main->MnuHelpItem_Click(index);
}

// A value that is not a boolean counts as true when it converts to a number other than 0: -1 gives
// true, while a null value or a text that is no number converts to 0 and gives false.
bool TrueValue(const QVariant& v) {
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
}

} // namespace

// The order of the letters is the numbering of the menu: 2 gives M. A number outside 0 to 3 gives
// a null text rather than a read past the table.
QString PosteMenus::PopUpEditView(int index) {
    static const char* const views[] = {"A", "B", "M", "E"};
    return index >= 0 && index < 4 ? QString::fromLatin1(views[index]) : QString();
}

void PosteMenus::PopUpEditItem_Click(int index) {
    switch (index) {
    // The four view commands share one call, the letter coming from PopUpEditView: item 3 opens
    // the strip for E.
    case 0:
    case 1:
    case 2:
    case 3:
        window_.MenuStrip(PopUpEditView(index));
        break;
    case 7:
        window_.Bill().CellCommands().CutMnu_Click();
        break;
    case 8:
        window_.Bill().CellCommands().CopyMnu_Click();
        break;
    case 9:
        window_.Bill().CellCommands().PasteMnu_Click();
        break;
    case 10:
        window_.Bill().CellCommands().DeleteMnu_Click();
        break;
    case 12:
        window_.Bill().CellCommands().InsertMnu_Click();
        break;
    case 13:
        window_.Bill().CellCommands().KillMnu_Click();
        break;
    case 15:
        window_.Bill().FormatCommands().FontMnu_Click();
        break;
    case 16:
        window_.Bill().FormatCommands().AlignMnu_Click();
        break;
    case 17:
        window_.Bill().Display().ColumnWidth();
        break;
    case 18:
        window_.Bill().Display().RowHeightMnu_Click();
        break;
    case 19:
        // The tax and euro lines come with the bill's own editing.
        qCWarning(lcQuotewin) << "edit menu: the tax and euro lines dialog is not available";
        break;
    // Numbers without a case, such as 4, 11 or 14, run no command but still reach the focus call
    // below.
    default:
        break;
    }
    window_.GiveFocusTOActiveControl();
}

void PosteMenus::MnuToolsItem_Click(int index) {
    switch (index) {
    case 1:
        ForMainOnly::ShowManagementForm();
        break;
    case 2:
        ForMainOnly::DeleteManagementData();
        break;
    case 3: {
        // The case has its own braces because the dialog is a local object: without them the later
        // cases would jump over its construction, which C++ refuses.
        BPUControl dialog(window_, &window_);
        ui::ShowModal(dialog, window_);
        break;
    }
    case 4: {
        // The busy cursor covers only the reading of the task table; it is taken off before the
        // message or the dialog, both of which wait for the user.
        ui::SetBusyCursor(true);
        // The first task in screen order says whether its prices were computed; the task cursor
        // keeps the index it was on.
        bool wrong = window_.GlobalPVIsWrong;
        // This is a reference to the window's member, not a copy of the pointer, so the tests made
        // after the dialog see the recordset the window holds by then.
        const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
        QString index;
        if (tasks) {
            // Kept before the order is changed, because both the step after the read and the one
            // after the dialog compare with it.
            index = tasks->Index();
            try {
                // The order must be set before the move, or the first row would be the first of
                // another index.
                tasks->SetIndex(QStringLiteral("ScreenIndex"));
                tasks->MoveFirst();
                // An empty table has no row to read, and the window's own flag then decides alone.
                // When that flag is already set, the field is not read at all.
                if (!tasks->EOF_())
                    wrong = wrong || TrueValue(tasks->Fields(QStringLiteral("WPRDataIsWrong")).Value());
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "tools menu: the first task was not read:" << e.what();
            }
            // Outside the try block, so the index also goes back after a read that failed with the
            // new order already set.
            if (tasks->Index() != index)
                tasks->SetIndex(index);
        }
        ui::SetBusyCursor(false);
        // One sign is enough to refuse: the window's flag or the mark on the first task. The
        // return leaves before the dialog is built.
        if (wrong) {
            ui::MsgBox(Localize::TranslateText(QStringLiteral(
                           "Lancez un recalcul des prix de vente avant de créer une base de groupe "
                           "spécifique à un devis.")),
                       ui::vbCritical, QString());
            return;
        }
        {
            // The inner block destroys the dialog before the task cursor is moved again.
            GrpAutoBuild dialog(window_, &window_);
            ui::ShowModal(dialog, window_);
        }
        // The walk moved the task cursor: it goes back to its index, on its first row.
        if (tasks && tasks->IsOpen()) {
            // A failure here is only logged, since the dialog has already done its work by then.
            try {
                if (tasks->Index() != index)
                    tasks->SetIndex(index);
                // Both ends true at once means an empty recordset, which has no first row to move
                // to.
                if (!(tasks->BOF() && tasks->EOF_()))
                    tasks->MoveFirst();
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "tools menu: the task cursor was not put back:" << e.what();
            }
        }
        break;
    }
    default:
        break;
    }
}

void PosteMenus::OptionMenu() {
    // The edit is cancelled before the windows are locked, so no cell is left open under the
    // dialog.
    if (ui::SheetControl* grid = EditedGrid(window_))
        grid->Editing().CancelCellEdit();
    {
        // The guard lives as long as this block: the windows are released before the layout and
        // the focus call that follow it.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
        OptionForm form(&window_);
        ui::ShowModal(form, window_);
        // Done while the windows are still locked, and only with sheet 1 of the bill workbook
        // active; the hook is tested because it may not be set.
        if (state_.BillBook->Sheet() == 1 && ForMainOnly::ShowShareAndSimColumns)
            ForMainOnly::ShowShareAndSimColumns();
    }
    // A layout that fails is logged and goes no further, so the focus still returns to the view.
    try {
        window_.Form_Resize();
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "options: the window was not laid out again:" << e.what();
    }
    window_.GiveFocusTOActiveControl();
}

void PosteMenus::ClearAllData() {
    state_.Journal(QStringLiteral("ClearAllData()"));
    // Bill and environment take different paths: B goes through the bill's own command, E works
    // directly on its workbook and needs one to be there. In the other views the call is journaled
    // and clears nothing.
    if (window_.TheWhereAmIStringValue == QLatin1String("B"))
        window_.Bill().CellCommands().ClearAllData();
    else if (window_.TheWhereAmIStringValue == QLatin1String("E") && state_.EnvironBook)
        BillCellCommands::ClearAllOfSelection(*state_.EnvironBook);
}

// --- The help and screen menus

void PosteMenus::MnuHelpItem_Click(int index) {
    MainHelpItem(index);
}

// Unlike the options command, this one ends the edit of the build-up sheet whatever view is shown,
// then passes the item on.
void PosteMenus::MMnuHelpItem_Click(int index) {
    if (ui::SheetControl* grid = Grid(window_, 2))
        grid->Editing().CancelCellEdit();
    MainHelpItem(index);
}

void PosteMenus::MnuScreenItem_Click(int index) {
    ScreenMenu(index);
}

void PosteMenus::ScreenMenu(int /*index*/) {}
