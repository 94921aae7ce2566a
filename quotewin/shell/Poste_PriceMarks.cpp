#include "quotewin/shell/Poste.h"

#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"

void Poste::WriteRecalcInAllWPRRecords() {
    if (state_.WPRObject && state_.WPRObject->IsOpen())
        state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ?"), {true});
    // The bill's pricing of the tasks comes with its own commands; until then its formulas are
    // brought up to date with the marks.
    state_.BillBook->Recalc();
}

QuotationSlot* Poste::OwnSlot() {
    return QuotationIDValue >= 0 && QuotationIDValue < ForMainOnly::QuotationSlotCount()
               ? &ForMainOnly::Slot(QuotationIDValue)
               : nullptr;
}
