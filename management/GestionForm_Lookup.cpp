// The three lists the whole register shares (project kinds, estimators, business managers): a new
// entry asked for, refused when the list holds it already, appended to the register and chosen.
#include "management/GestionForm.h"

#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The wording for one list: the two lines of the prompt, joined by a carriage return, the title of
// the input box, and the start of the message for an entry that exists already.
struct LookupTexts {
    const char* firstLine;
    const char* secondLine;
    const char* title;
    const char* duplicate;
};
// In the order of ManagementRegister::Lookup.
constexpr LookupTexts kTexts[] = {
    {"Entrez le libellé du nouveau type ", "de projet", "Type de projet", "Le type de projet "},
    {"Entrez le nom du nouveau", "chiffreur", "Nouveau chiffreur", "Le chiffreur "},
    {"Entrez le nom du nouveau", "chargé d'affaires", "Nouveau chargé d'affaires", "Le chargé d'affaires "},
};

} // namespace

// Asks for an entry, has the register store it and selects it in the matching combo. The combo
// changes only after the register answers Added, so it does not show an entry that was not stored.
// A blank or cancelled input ends it silently.
void GestionForm::AddLookupEntry(ManagementRegister::Lookup list) {
    if (!Register || ReadOnlyManagement)
        return;
    const LookupTexts& texts = kTexts[int(list)];
    QString entry = basic::Trim(ui::InputBox(T(texts.firstLine) + QStringLiteral("\r") + T(texts.secondLine),
                                             T(texts.title), QString()));
    if (entry.isEmpty())
        return;
    // The register cuts the text to the same 50 characters, the size of its text field, so the
    // combo shows exactly what was stored.
    entry = basic::Left(entry, 50);
    ui::SetBusyCursor(true);
    ManagementRegister::LookupOutcome outcome;
    {
        // The guard covers just the register call, which can pause for a second between its tries,
        // and is gone before a message box opens.
        GestionFormBusy busy(*this);
        outcome = Register->AddLookupEntry(list, entry);
    }
    ui::SetBusyCursor(false);
    switch (outcome) {
    case ManagementRegister::LookupOutcome::Duplicate:
        ui::MsgBox(T(texts.duplicate) + entry + T(" existe déjà dans la base ") + GestionDatabase +
                       QStringLiteral("."),
                   ui::vbExclamation, QString());
        return;
    case ManagementRegister::LookupOutcome::Failed:
        ui::MsgBox(AccessMessage(GestionDatabase), ui::vbCritical, QString());
        return;
    case ManagementRegister::LookupOutcome::Added:
        break;
    }
    ui::ComboBox* combo = list == ManagementRegister::Lookup::ProjectKind ? ProjectKind
                          : list == ManagementRegister::Lookup::WhoQuote  ? WhoQuote
                                                                          : WhoManage;
    combo->AddItem(entry);
    // NewIndex gives the place the entry really took, which in a sorted combo need not be the
    // last.
    combo->SetListIndex(combo->NewIndex());
}
