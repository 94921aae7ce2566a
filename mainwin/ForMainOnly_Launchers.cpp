#include "mainwin/ForMainOnly_Launchers.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/shell/Poste.h"

namespace ForMainOnly {

void ShowStructureLocked() {
    ui::MsgBox(
        Localize::TranslateText(QStringLiteral(
            "Cette opération n'est pas autorisée car la structure de votre de devis est verrouillée !")) +
            QStringLiteral("\r\r") +
            Localize::TranslateText(QStringLiteral(
                "Vous pouvez la déverrouiller dans l'onglet 'Arborescence' du menu 'Option'.")),
        ui::vbExclamation, Localize::TranslateText(QStringLiteral("Structure verrouillée")));
}

void ShowSimulations() {
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    if (!window)
        return;
    window->State().Journal(QStringLiteral("ShowSimulations()"));
    window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly
