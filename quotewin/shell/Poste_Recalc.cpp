/*
 * Hands recalculation to ForMainOnly; a stop request only raises a flag.
 */
#include "quotewin/shell/Poste.h"

#include "quotewin/environment/ForMainOnly_Recalc.h"

void Poste::RunRecalcEngine() {
    ForMainOnly::RecalcMinutes(0);
}

void Poste::RequestRecalcStop() {
    state_.GlobalCancel = true;
}
