#include "mainwin/ForMainOnly_Pending.h"

#include "core/ForMainOnly_Slots.h"
#include "exchange/pennat/PennatOrder.h"
#include "mainwin/Log.h"
#include "management/ManagementForm.h"
#include "quotewin/shell/Poste.h"

namespace ForMainOnly {

namespace {

void Record(const QString& call) {
    if (auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow()))
        window->State().Journal(call);
    qCInfo(lcMainwin) << call << "is not available yet";
}

} // namespace

void ExportQuotationToWordMerge() {
    if (ExportToWordMerge)
        ExportToWordMerge();
    else
        Record(QStringLiteral("ExportToWordMerge()"));
}

void ShowPennatOrder() {
    PennatOrder::ShowOverMain();
}

} // namespace ForMainOnly
