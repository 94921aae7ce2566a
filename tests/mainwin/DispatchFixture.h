#pragma once
// The real main window with its toolbar control and its file commands, and a quotation open in the
// view a test asks for; tools are clicked as the user clicks them, through their actions.
#include "mainwin/MDIZX.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QAction>

namespace testsupport {

class DispatchFixture : public OpenQuotationFixture {
protected:
    ui::ToolBarsControl& Bars() { return *main_->SSToolBarsMDIZX; }
    ui::Tool& Tool(const QString& id) { return Bars().Tools(id); }

    // The user's click on a tool: its action triggered, as a menu entry, a button or a shortcut
    // triggers it.
    void Click(const QString& id) {
        QAction* action = Bars().Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        action->trigger();
    }

    // The dispatcher served a click on a tool, whether or not the tool states of the view let
    // the user reach it: for the routes of the command table alone.
    void Dispatch(const QString& id) { main_->SSToolBarsMDIZX_ToolClick(Tool(id)); }

    // A new quotation shown in the given view, its tools as the view leaves them, with nothing
    // journaled yet.
    Poste* OpenIn(const QString& view) {
        Poste* window = NewQuotation(QStringLiteral("Rue.dev"));
        EXPECT_NE(window, nullptr) << ScriptLog();
        if (!window)
            return nullptr;
        window->TheWhereAmIStringValue = view;
        main_->UpdateMenusForContext(false);
        window->State().CommandJournal.clear();
        ui::TestScript::ClearLog();
        return window;
    }

    static QStringList Journal(const Poste& window) {
        QStringList calls;
        for (const QString& call : window.CommandJournal())
            calls << call;
        return calls;
    }
    static QStringList Journal() { return Current() ? Journal(*Current()) : QStringList(); }
    static void ClearJournal() {
        if (Current())
            Current()->State().CommandJournal.clear();
    }

    // The file commands of the main window as they are asked for, instead of running them.
    void RecordFileCommands() {
        main_->FileCommand = [this](int index) {
            fileCommands_ << QString::number(index) + ' ' + main_->FileToOpen;
        };
    }
    QStringList fileCommands_;
};

} // namespace testsupport
