/*
 * Finds the current slot's window; a slot number out of range gives nullptr before any slot is
 * read.
 */
#include "quotefile/QuotationFileWindow.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"

QuotationFileWindow* CurrentQuotationFileWindow() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<QuotationFileWindow*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}
