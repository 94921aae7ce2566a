#pragma once
#include "platform/ui/toolbars/ToolRegistry.h"

namespace MainToolSet {

// The design content of the main window's control, which holds every menu and toolbar of the
// main window and of the quotation windows: the bands "Menu" (the menu bar), "General", "Poste"
// and "Marqueurs", every menu with its entries, the tools placed nowhere (offered to
// customisation), and the ids that only the dispatch tables name (defined hidden so that the
// dispatcher and the state engine find them). `ID_Zoom` is a second spelling of `ID_Zoom...`.
// The combo lists are filled by the main window at start-up.
void Build(ui::ToolRegistry& registry);

} // namespace MainToolSet
