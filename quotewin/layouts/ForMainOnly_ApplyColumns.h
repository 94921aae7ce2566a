#pragma once

class Poste;

namespace ForMainOnly {

// The column layout dialog opened on the layout of the current quotation's view (the nomenclature's
// when DialogText2 is "NOMS"); once validated, the layout becomes the stored layout of that view and
// the sheet is laid again with it. A cancel changes nothing.
void ApplyColumnAttributes();
void ApplyColumnAttributes(Poste& window);

} // namespace ForMainOnly
