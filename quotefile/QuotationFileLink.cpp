#include "quotefile/QuotationFileLink.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"

QuotationFileLink* CurrentQuotationFile() {
    // The window counts from its creation: the opening loads its sheets before the slot is in use.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<QuotationFileLink*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}
