/*
 * Finds the current slot's window as an ArticleTransferLink; an out-of-range slot or a window of
 * another type gives nullptr.
 */
#include "quotefile/ArticleTransferLink.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"

ArticleTransferLink* CurrentArticleTransferLink() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<ArticleTransferLink*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}
