#pragma once
#include <functional>

class Poste;

// The dialogs and exports that the main window's commands open on behalf of later parts of the
// program: the search prefixes, the tender service and the branch picker of the nomenclature. Until each
// comes, its launcher shows nothing and records its call on the current quotation window (the
// program's log alone with no quotation open); the tool-state engine keeps their tools disabled.
namespace ForMainOnly {

// The order form of the tender service.
void ShowPennatOrder();

} // namespace ForMainOnly
