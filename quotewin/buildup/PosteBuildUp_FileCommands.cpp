// The file and screen menus of the build-up view: the quotation saved with its sheet left open,
// saved under another name, the task block printed, and every sheet laid again where it stood.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

void PosteBuildUpCommands::MMnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuFileItem_Click(%1)").arg(index));
    RunInFrame([&] {
        switch (index) {
        case 4:
            buildUp_.CollapseMinuteSelection();
            ui::DoEvents();
            // The sheet's figures reach its task and line 0 first; the sheet stays open.
            buildUp_.CloseTheTask(false, false, false);
            // The window's save: the failure told, the backup folders trimmed after a success only.
            window_.MnuFileItem_Click(4);
            window_.GiveFocusTOActiveControl();
            buildUp_.Book().SetRepaint(true);
            break;
        case 5:
            buildUp_.CollapseMinuteSelection();
            ui::DoEvents();
            window_.MnuFileItem_Click(5);
            buildUp_.Book().SetRepaint(true);
            break;
        default:
            break;
        }
    });
}

void PosteBuildUpCommands::MmnuScreenItem_Click(int index) {
    state_.Journal(QStringLiteral("MmnuScreenItem_Click(%1)").arg(index));
    RunInFrame([&] {
        if (index != 11)
            return;
        if (window_.MText2)
            window_.MText2->setVisible(false);
        if (ui::ToolRegistry* tools = Poste::MainTools()) {
            ToolEventsEnabled = false;
            const auto back = qScopeGuard([] { ToolEventsEnabled = true; });
            LogFailureOf("build-up: the tool of all the sheets", [&] {
                ui::Tool* tool = tools->Find(QStringLiteral("ID_Affichertouteslesminutes"));
                if (!tool)
                    return;
                tool->SetVisible(false);
                tool->SetEnabled(false);
                if (tool->IsCheck())
                    tool->SetState(1);
            });
        }
        // The sheet laid again with the cursor and the first row where they were.
        sheet::Workbook& book = buildUp_.Book();
        const sheet::SheetView view = book.View();
        LogFailureOf("build-up: every sheet laid again", [&] {
            buildUp_.BindToODBC();
            book.SetActiveCell(view.activeRow, view.activeCol);
            book.SetTopLeft(view.topRow, view.leftCol);
            if (auto* control = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)))
                control->ShowActiveCell();
        });
    });
}
