#include "quotewin/tree/ForMainOnly_TreeCheck.h"

#include "core/ForMainOnly_Slots.h"
#include "quotewin/shell/Poste.h"

namespace ForMainOnly {

void CheckTreeIntegrity(bool& differs, bool silent) {
    if (auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow()))
        window->State().Journal(QStringLiteral("CheckTreeIntegrity(%1)")
                                    .arg(silent ? QStringLiteral("true") : QStringLiteral("false")));
    differs = CompareTreeWithTaskRecords && CompareTreeWithTaskRecords();
}

} // namespace ForMainOnly
