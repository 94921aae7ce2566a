#pragma once
#include <cstdint>

class Poste;

// The calculation engine of the build-up sheets, as far as one sheet needs it: with DialogText5
// "RECALCUL", DialogText6 other than "CALCALLTASKS" and DialogText8 a task key, the totals of the
// task's lines 1 to 9,999 are summed and written into its line 0 (Unit emptied), and returned in
// DialogNumber2 to DialogNumber5 (supplies, hours, labour, cost) with DialogNumber6 -1. A failure
// writes "RECALC!" into line 0 and leaves DialogNumber6 at 0; so does every other request, whose
// runs over the whole quotation come with the pricing of the lines.
namespace ForMainOnly {

void RecalcMinutes(Poste& window, int16_t onlyThisMinute);
// The same on the current quotation window.
void RecalcMinutes(int16_t onlyThisMinute);

} // namespace ForMainOnly
