// The dispatch of the main window's tools: the gate, the routes of the command table by view,
// the undo step before the routine, the recent-file and window-list tools, and the toolbar
// control attached to the window with its layout.
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/WhatsNew.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CurrentQuotation.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/MdiArea.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"

#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

namespace {

const QString RecentFileCategory = QStringLiteral("Appel");
const QString WindowListGroup = QStringLiteral("WindowList");
const QString UndoToolId = QStringLiteral("ID_Annuler");

Poste* WindowOf(int16_t slot) {
    return Poste::OfSlot(slot);
}

using MainContext::CurrentView;
using MainContext::CurrentWindow;

// The tool's name as the user reads it in the menus.
QString CommandName(const QString& id, const QString& caption) {
    const QString name = QString(caption).remove(QLatin1Char('&')).trimmed();
    return name.isEmpty() ? id.mid(3) : name;
}

// One command at a time: a click that arrives while a command runs (its routine lets pending
// events run, a dialog of it is open) is dropped, and the tool events are off meanwhile. On every
// way out the tool events are on again, and the windows that a failing routine left locked are
// unlocked.
class CommandScope {
public:
    explicit CommandScope(bool& running) : running_(running), lockedBefore_(WindowsLocked) {
        running_ = true;
        ToolEventsEnabled = false;
    }
    ~CommandScope() {
        if (WindowsLocked && !lockedBefore_ && !OutsideProgramRunning) {
            qCWarning(lcMainwin) << "a command left the windows locked: they are unlocked";
            LongOperationRunning = false;
            ClosingQuotationWindow = false;
            OpeningQuotation = false;
            try {
                ForMainOnly::EnableAllWindows(true);
            } catch (const std::exception& e) {
                qCWarning(lcMainwin) << "unlocking the windows after a command:" << e.what();
            }
        }
        ToolEventsEnabled = true;
        running_ = false;
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    bool& running_;
    bool lockedBefore_;
};

// The routes of a tool's id. The table never changes; a click of the tool clicked last (most
// clicks) finds its id's very text again, which it keeps alive: the same text is the same id,
// and its routes are not looked up again.
const Commands::Table::Routes* RoutesOf(const QString& id) {
    static QString lastId;
    static const Commands::Table::Routes* lastRoutes = nullptr;
    if (id.isNull() || id.constData() != lastId.constData() || id.size() != lastId.size()) {
        lastRoutes = Commands::Table::Instance().Find(id);
        lastId = id;
    }
    return lastRoutes;
}

// The undo point's label of a route, translated: the table never changes, nor does a
// translation, so each route's label is made once, at its first point.
QString PointLabel(const Commands::Route& route) {
    static QHash<const Commands::Route*, QString> labels;
    auto found = labels.find(&route);
    if (found == labels.end())
        found = labels.insert(&route, Localize::TranslateText(QString::fromUtf8(route.label)));
    return found.value();
}

void ReportFailure(const QString& name, const std::exception& failure) {
    QString details;
    if (const auto* e = dynamic_cast<const basic::Error*>(&failure))
        details = ForMainOnly::ErrorLines(e->Number(), e->Description());
    else
        details = QStringLiteral("\r\r") + QString::fromUtf8(failure.what());
    ui::SetBusyCursor(false);
    ui::MsgBox(Localize::TranslateText(QStringLiteral("La commande « ")) + name +
                   Localize::TranslateText(QStringLiteral(" » n'a pas pu aboutir.")) + details,
               ui::vbCritical);
}

// The route of the tool's row for the view of the current quotation, in the order of the row.
void RunRoute(MDIZX& main, const Commands::Table::Routes& routes, const QString& id, int toolState) {
    const QChar view = CurrentView();
    const int index = Commands::ViewIndex(view);
    const Commands::Route* route = index >= 0 ? routes[size_t(index)] : nullptr;
    if (!route)
        return;
    Poste* window = view == u'X' ? nullptr : CurrentWindow();
    if (view != u'X' && !window) {
        qCWarning(lcMainwin) << "command" << id << "in view" << view << "without a current quotation window";
        return;
    }
    Commands::Context context{main, window, view, id, toolState};
    if ((route->steps & Commands::LockTest) && window && window->LockTheStructure) {
        ForMainOnly::ShowStructureLocked();
        return;
    }
    if (route->prelude)
        route->prelude(context);
    if (route->check && !route->check(context))
        return;
    if (window && route->undo != Commands::Undo::None) {
        // The old point's tool state and the new one's reach the widgets once: most commands
        // relabel the undo tool with the caption it had, which then changes nothing on screen.
        const ui::RepaintSuspension oneUpdate(*main.SSToolBarsMDIZX);
        if (route->undo == Commands::Undo::Commit)
            window->CommitAndBeginTrans(true, QString());
        else
            window->CommitAndBeginTrans(false, PointLabel(*route));
    }
    if (route->action)
        route->action(context);
    if ((route->steps & Commands::TreeCheck) && window) {
        bool differs = false;
        ForMainOnly::CheckTreeIntegrity(differs, true);
        if (differs)
            window->ReindexCurrentFile(true);
        window->GiveFocusTOActiveControl();
    }
}

} // namespace

void MDIZX::InstallCommandDispatch() {
    ui::ToolBarsControl& bars = *SSToolBarsMDIZX;
    if (dispatchInstalled_)
        return;
    dispatchInstalled_ = true;
    // The window attaches its control when it is built; a control attached nowhere yet is
    // attached here.
    if (!bars.Window())
        bars.Attach(*this);
    connect(&bars, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        if (tool)
            SSToolBarsMDIZX_ToolClick(*tool);
    });
    connect(&bars, &ui::ToolBarsControl::ComboSelect, this, [this](ui::Tool* tool) {
        if (tool)
            ToolBarsComboSelect(*tool);
    });
    connect(&bars, &ui::ToolBarsControl::ComboDropDown, this, [this](ui::Tool* tool, bool* cancel) {
        bool ignored = false;
        if (tool)
            ToolBarsComboDropDown(*tool, cancel ? *cancel : ignored);
    });
    // The control's own customisation never opens: the program's dialog takes its place.
    connect(&bars, &ui::ToolBarsControl::CustomizeRequest, this, [this](bool* cancel) {
        bool ignored = false;
        ToolBarsCustomizeRequest(cancel ? *cancel : ignored);
    });
    connect(&bars, &ui::ToolBarsControl::Change, this, &MDIZX::ToolBarsSaveLayout);
    ForMainOnly::EnableToolBars = [this](bool enable) {
        GestionSSMenu::EnableToolBars(*SSToolBarsMDIZX, enable);
    };
    // F10 takes the keyboard to the menu bar, on its first menu shown.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QMenuBar* bar = SSToolBarsMDIZX->MenuBar();
        if (!bar || !bar->isEnabled())
            return;
        for (QAction* menu : bar->actions())
            if (menu->isVisible() && menu->isEnabled()) {
                bar->setFocus(Qt::ShortcutFocusReason);
                bar->setActiveAction(menu);
                return;
            }
    });
}

void MDIZX::SSToolBarsMDIZX_ToolClick(ui::Tool& tool) {
    if (WhatsNewShown)
        if (WhatsNew* news = WhatsNew::Current())
            news->close();
    if (!ToolEventsEnabled) {
        qCWarning(lcMainwin) << "click on" << tool.ID() << "dropped: the tools are closed";
        return;
    }
    if (commandRunning_ || ForMainOnly::RecalcRunning()) {
        qCWarning(lcMainwin) << "click on" << tool.ID() << "dropped: a command runs";
        return;
    }
    if (HighlighterColor > 0)
        ForMainOnly::EndStabiloMode();
    // What the steps read of the tool, before a routine can remove it (the window list).
    const QString id = tool.ID();
    const QString category = tool.Category();
    const QString group = tool.Group();
    const int state = tool.State();
    const QString caption = tool.Name();
    CommandScope scope(commandRunning_);
    try {
        if (const Commands::Table::Routes* routes = RoutesOf(id))
            RunRoute(*this, *routes, id, state);
        if (category == RecentFileCategory)
            OpenRecentFileOfTool(id);
        if (group == WindowListGroup)
            SwitchToWindowOfTool(id);
    } catch (const std::exception& failure) {
        qCWarning(lcMainwin) << "command" << id << "failed:" << failure.what();
        ReportFailure(CommandName(id, caption), failure);
    }
}

void MDIZX::OpenRecentFileOfTool(const QString& id) {
    FileToOpen = ForMainOnly::RecentFileValue(id.mid(3));
    if (FileToOpen.size() <= 3)
        return;
    if (CurrentView() == u'M')
        if (Poste* window = CurrentWindow())
            window->CommitAndBeginTrans(true, QString());
    MnuFileItem_Click(11);
}

void MDIZX::SwitchToWindowOfTool(const QString& id) {
    const int16_t old = CurrentQuotationSlot;
    // The window-list tools are "ID_0" followed by the slot.
    const int16_t slot = int16_t(id.mid(4).toInt());
    Poste* from = WindowOf(old);
    Poste* to = WindowOf(slot);
    for (Poste* window : {from, to})
        if (window) {
            window->NoResize = true;
            window->SSPanel5->setVisible(true);
            window->SSPanel5->raise();
            window->SSPanel5->setFocus(Qt::OtherFocusReason);
        }
    if (to) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(to->parentWidget()))
            MdiArea()->setActiveSubWindow(frame);
        to->setFocus(Qt::OtherFocusReason);
        // The activation makes it the current quotation, when the area has not passed it on.
        if (CurrentQuotationSlot != slot)
            to->Form_Activate();
    }
    ui::DoEventsExceptUserInput();
    for (Poste* window : {from, to})
        if (window) {
            window->NoResize = false;
            window->SSPanel5->setVisible(false);
        }
    ui::DoEventsExceptUserInput();
    if (Poste* current = WindowOf(CurrentQuotationSlot))
        current->Form_Resize();
}

QString MDIZX::LayoutFile(QChar view) {
    switch (view.unicode()) {
    case u'X':
        return QStringLiteral("ATBSaveMDI.atb");
    case u'A':
        return QStringLiteral("ATBSaveARB.atb");
    case u'T':
        return QStringLiteral("ATBSaveTRV.atb");
    case u'B':
        return QStringLiteral("ATBSaveBOR.atb");
    case u'M':
        return QStringLiteral("ATBSaveMIN.atb");
    case u'N':
        return QStringLiteral("ATBSaveNOM.atb");
    case u'E':
        return QStringLiteral("ATBSaveENV.atb");
    default:
        return QString();
    }
}

void MDIZX::ToolBarsSaveLayout(int code) {
    if (code == 9) {
        LayoutChanged = true;
        return;
    }
    if (code == 0) {
        GestionSSMenu::ToolStates(*SSToolBarsMDIZX).SetState(QStringLiteral("ID_MarquageauStabilo"), 0);
    } else if (code != 10 || !LayoutChanged) {
        return;
    }
    const QString file = LayoutFile(CurrentView());
    if (!file.isEmpty() && !SSToolBarsMDIZX->SaveLayout(ProgramFolder + file)) {
        qCWarning(lcMainwin) << "the toolbar layout was not saved into" << file;
        ToolPersonalization::TellNotSaved();
    }
}

void MDIZX::ArrangeWindows(int kind) {
    ui::MdiArea::ArrangeWindows(*MdiArea(), kind);
}

void MDIZX::SetUndoTool(bool enabled, const QString& caption, const QString& tip) {
    GestionSSMenu::ToolStates tools(*SSToolBarsMDIZX);
    // Exactly as the design stores it: the undo tool is relabelled by most build-up commands, so
    // it is found once per control. The control's generation tells a new control at the address
    // of an old one apart, and changes when a tool is removed; a tool added later cannot take the
    // exact id of one already there.
    static struct {
        const ui::ToolRegistry* bars = nullptr;
        quint64 generation = 0;
        ui::Tool* tool = nullptr;
    } exact;
    const ui::ToolRegistry& bars = *SSToolBarsMDIZX;
    if (exact.bars != &bars || exact.generation != bars.Generation() || !exact.tool) {
        exact.bars = &bars;
        exact.generation = bars.Generation();
        exact.tool = bars.FindExact(UndoToolId);
    }
    ui::Tool* undo = exact.tool;
    if (!undo)
        undo = tools.Tool(UndoToolId);
    if (!undo)
        return;
    undo->SetEnabled(enabled);
    undo->SetName(caption);
    undo->SetToolTipText(tip);
}
