#include "mainwin/GestionSSMenu.h"

#include "core/MainWindowLink.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

namespace GestionSSMenu {

namespace {

MDIZX* MainWindow() {
    return dynamic_cast<MDIZX*>(core::MainWindow());
}

} // namespace

void HideToolsFromIni() {
    if (MDIZX* main = MainWindow())
        ToolPersonalization::HideToolsOfPreferences(*main->SSToolBarsMDIZX);
}

void UpdateMenusForContext(bool keepRepaintOff) {
    if (MDIZX* main = MainWindow())
        main->UpdateMenusForContext(keepRepaintOff);
}

} // namespace GestionSSMenu
