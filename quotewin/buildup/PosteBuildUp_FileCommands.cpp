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

#include "platform/basic/Clock.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"

#include <QScopeGuard>

void PosteBuildUpCommands::MMnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuFileItem_Click(%1)").arg(index));
    RunInFrame([&] {
        switch (index) {
        case 4:
            buildUp_.Cursor().CollapseMinuteSelection();
            ui::DoEvents();
            // The sheet's figures reach its task and line 0 first; the sheet stays open.
            buildUp_.CloseTheTask(false, false, false);
            // The window's save: the failure told, the backup folders trimmed after a success only.
            window_.MnuFileItem_Click(4);
            window_.GiveFocusTOActiveControl();
            buildUp_.Book().SetRepaint(true);
            break;
        case 5:
            buildUp_.Cursor().CollapseMinuteSelection();
            ui::DoEvents();
            window_.MnuFileItem_Click(5);
            buildUp_.Book().SetRepaint(true);
            break;
        case 8:
            PreviewTheSheet();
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
        const sheet::SheetView view = book.Display().View();
        LogFailureOf("build-up: every sheet laid again", [&] {
            buildUp_.BindToODBC();
            book.SetActiveCell(view.activeRow, view.activeCol);
            book.Display().SetTopLeft(view.topRow, view.leftCol);
            if (auto* control = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)))
                control->View().ShowActiveCell();
        });
    });
}

void PosteBuildUpCommands::PreviewTheSheet() {
    using BuildUpFields::T;
    // A row without a line (a header, a total) prints nothing: the refusals have told the user.
    if (!buildUp_.Cursor().SetTheMinuteRecordset() || buildUp_.Cursor().OnLineZero())
        return;
    bool failed = false;
    ForMainOnly::CopySheetToBuffer(window_, failed);
    sheet::Workbook* buffer = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (failed || !buffer)
        return;
    // The buffer is the main window's scratch book: emptied again whatever the preview did.
    const auto reset = qScopeGuard([buffer] {
        LogFailureOf("build-up: the print buffer emptied", [&] { buffer->ClearWorkbook(); });
    });
    constexpr int kSheet = 1;
    sheet::PageSetup page = buffer->Print().Page(kSheet);
    if (window_.TheWhereAmIStringValue == QLatin1String("N")) {
        const ui::Tool* tree = Poste::MainTools() ? Poste::MainTools()->Find(QStringLiteral("ID_SelectTheTree")) : nullptr;
        page.header = T("NOMENCLATURE : ") + window_.windowTitle() + QStringLiteral(" - ") +
                      (tree ? tree->Text() : QString());
    } else {
        page.header = T("MINUTE : ") + window_.windowTitle();
    }
    page.footer = QStringLiteral("Zexora V6") + QString(30, u' ') + T("Page &P/&N") + QString(20, u' ') + T("Date ") +
                  basic::Clock::Current().Now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // A listing: one page wide, as many pages tall as it takes.
    page.printGridLines = false;
    page.printHeadings = false;
    page.scale = 100;
    page.fitToPage = true;
    page.fitWidth = 1;
    page.fitHeight = 1000;
    try {
        buffer->Print().SetPageSetup(page, kSheet);
        ui::ShowPrintPreview(*buffer, kSheet, &window_);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the print preview failed:" << e.what();
        ui::MsgBox(T("L'aperçu avant impression n'a pas pu être affiché.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
    }
}
