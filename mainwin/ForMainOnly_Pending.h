#pragma once
#include <functional>

class Poste;

// The dialogs and exports that the main window's commands open on behalf of later parts of the
// program: the office exports, the search prefixes, the tender service and the branch picker of the nomenclature. Until each
// comes, its launcher shows nothing and records its call on the current quotation window (the
// program's log alone with no quotation open); the tool-state engine keeps their tools disabled.
namespace ForMainOnly {

// The quotation's fields as a mail-merge source for the word processor (the management window's
// hook when the office exports have set it).
void ExportQuotationToWordMerge();
// The order form of the tender service.
void ShowPennatOrder();

} // namespace ForMainOnly
