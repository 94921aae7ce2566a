#pragma once

// The small launchers that the tree commands of the main window call on the current quotation.
namespace ForMainOnly {

// Tells the user that the structure of the quotation is locked, and where to unlock it.
void ShowStructureLocked();
// The quantity scenarios of the current quotation, then the focus back on it. The scenarios
// come with the printing of quotations; until then only the call is journaled on the window.
void ShowSimulations();

} // namespace ForMainOnly
