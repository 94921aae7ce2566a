/*
 * Finds the quotation slot of this window, or null when its ID lies outside the table.
 */
#include "quotewin/shell/Poste.h"

QuotationSlot* Poste::OwnSlot() {
    return QuotationIDValue >= 0 && QuotationIDValue < ForMainOnly::QuotationSlotCount()
               ? &ForMainOnly::Slot(QuotationIDValue)
               : nullptr;
}
