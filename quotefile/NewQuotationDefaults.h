#pragma once
#include <QString>

// What every new quotation starts from: the master quotation it copies and the management base it
// is declared in, each with whether it is used (settings of core/Globals.h). The window that
// chooses them is forms/DefaultFile.
namespace NewQuotationDefaults {

struct Choice {
    QString masterQuotation;
    bool useMasterQuotation = false;
    QString managementBase;
    bool useManagementBase = false;
};

// The settings as they are now.
Choice Current();
// Puts the settings back as they were (a cancelled choice).
void Restore(const Choice& choice);
// Keeps the choice of uses: a use without its file is off. Then the settings file is written.
void Keep(bool useMasterQuotation, bool useManagementBase);

} // namespace NewQuotationDefaults
