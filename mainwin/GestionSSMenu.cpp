#include "mainwin/GestionSSMenu.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

namespace GestionSSMenu {

namespace {

ui::ToolRegistry* MainBars() {
    auto* main = dynamic_cast<MDIZX*>(core::MainWindow());
    return main ? main->SSToolBarsMDIZX : nullptr;
}

// The menus of the menu bar with no quotation open: the main window's own file, data, options,
// tools and help menus; the menus of the views and the five context menus stay hidden.
struct Shown {
    const char* id;
    bool visible;
};
const Shown MenusOfTheMainWindow[] = {
    {"ID_Fichier", true},
    {"ID_Fichierminutes", false},
    {"ID_Fichierenvironnement", false},
    {"ID_EditionBDR", false},
    {"ID_Editionminutes", false},
    {"ID_Editionenvironnement", false},
    {"ID_EditionNOM", false},
    {"ID_Organisation", false},
    {"ID_Calcul", false},
    {"ID_Format", false},
    {"ID_DonnéesMDI", true},
    {"ID_Données", false},
    {"ID_Donnéesminutes", false},
    {"ID_Options", true},
    {"ID_Outils", false},
    {"ID_OutilsMDI", true},
    {"ID_Ecran", false},
    {"ID_Help", true},
    {"ID_PopUpEditArborescence", false},
    {"ID_PopUpEditBordereau", false},
    {"ID_PopUpEditMinutes", false},
    {"ID_PopUpEditEnvironnement", false},
    {"ID_PopUpEditCatalog", false},
};
const Shown ToolBarsOfTheMainWindow[] = {{"General", true}, {"Poste", false}, {"Marqueurs", false}};

void SetupToolsForMainWindow(ui::ToolRegistry& bars) {
    for (const Shown& menu : MenusOfTheMainWindow)
        if (ui::Tool* tool = DesignTool(bars, QString::fromUtf8(menu.id)))
            tool->SetVisible(menu.visible);
    for (const Shown& band : ToolBarsOfTheMainWindow)
        if (ui::Band* bar = bars.FindBand(QString::fromUtf8(band.id))) {
            bar->SetFlag(true);
            bar->SetVisible(band.visible);
            bar->SetFlag(false);
        }
    // The window list marks the quotation that is current.
    if (ui::Tool* current = bars.Find(MDIZX::WindowListId(CurrentQuotationSlot)))
        current->SetState(1);
}

} // namespace

ui::Tool* DesignTool(ui::ToolRegistry& bars, const QString& id) {
    ui::Tool* tool = bars.Find(id);
    Q_ASSERT_X(tool, "GestionSSMenu::DesignTool", qPrintable(id));
    if (!tool)
        qCWarning(lcMainwin) << "the tool set has no tool" << id;
    return tool;
}

ToolEventsOff::ToolEventsOff() : before_(ToolEventsEnabled) {
    ToolEventsEnabled = false;
}

// Back as it was: a change made while a command runs or the windows are locked must not open
// the gate before they end.
ToolEventsOff::~ToolEventsOff() {
    ToolEventsEnabled = before_;
}

void HideToolsFromIni(ui::ToolRegistry& bars) {
    try {
        ToolPersonalization::HideToolsOfPreferences(bars);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "menus: the tools hidden by the user were not hidden:" << e.what();
    }
}

void UpdateMenusForContext(ui::ToolRegistry& bars, bool keepRepaintOff) {
    {
        ToolEventsOff off;
        bars.SetRepaint(false);
        SetupToolsForMainWindow(bars);
        if (!LongOperationRunning && !keepRepaintOff)
            bars.SetRepaint(true);
    }
    // The tools are in line with the context: clicks are taken again.
    ToolEventsEnabled = true;
}

void EnableToolBars(ui::ToolRegistry& bars, bool enable) {
    ToolEventsEnabled = enable;
    bars.SetRepaint(false);
    bars.SetEnabled(enable);
    bars.SetRepaint(true);
}

void HideToolsFromIni() {
    if (ui::ToolRegistry* bars = MainBars())
        HideToolsFromIni(*bars);
}

void UpdateMenusForContext(bool keepRepaintOff) {
    if (ui::ToolRegistry* bars = MainBars())
        UpdateMenusForContext(*bars, keepRepaintOff);
}

void EnableToolBars(bool enable) {
    if (ui::ToolRegistry* bars = MainBars())
        EnableToolBars(*bars, enable);
    else
        ToolEventsEnabled = enable;
}

} // namespace GestionSSMenu
