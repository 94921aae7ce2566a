#include "quotefile/QuotationFileLink.h"

#include "core/ForMainOnlySlots.h"

QuotationFileLink* CurrentQuotationFile() {
    return dynamic_cast<QuotationFileLink*>(ForMainOnly::CurrentQuotationWindow());
}
