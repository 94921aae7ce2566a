/*
 * Forwards the main window's order command to PennatOrder, keeping no state.
 */
#include "mainwin/ForMainOnly_Pending.h"

#include "exchange/pennat/PennatOrder.h"

namespace ForMainOnly {

void ShowPennatOrder() {
    PennatOrder::ShowOverMain();
}

} // namespace ForMainOnly
