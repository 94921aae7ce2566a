#pragma once

// The visible and enabled states of the main window's tools.
namespace GestionSSMenu {

// Hides the tools the user removed from the menus ([NoVisibleMenu] of the preferences) and marks
// them as hidden by the user (TagVariant 1).
void HideToolsFromIni();
// Gives every tool the state of the current context; the tool clicks stay off meanwhile.
void UpdateMenusForContext(bool keepRepaintOff);

} // namespace GestionSSMenu
