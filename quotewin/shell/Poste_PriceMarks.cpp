#include "quotewin/shell/Poste.h"

#include "quotewin/bill/PosteBill.h"

void Poste::WriteRecalcInAllWPRRecords() {
    bill_->WriteRecalcInAllWPRRecords();
}

QuotationSlot* Poste::OwnSlot() {
    return QuotationIDValue >= 0 && QuotationIDValue < ForMainOnly::QuotationSlotCount()
               ? &ForMainOnly::Slot(QuotationIDValue)
               : nullptr;
}
