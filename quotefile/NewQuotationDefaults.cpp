/*
 * Reads, restores and stores the four global settings a new quotation starts from; Current taken
 * before a change gives Restore what it needs to undo it.
 */
#include "quotefile/NewQuotationDefaults.h"

#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Strings.h"

namespace NewQuotationDefaults {

Choice Current() {
    return {MasterQuotationFile, UseMasterQuotation, ManagementBaseFile, UseManagementBase};
}

void Restore(const Choice& choice) {
    MasterQuotationFile = choice.masterQuotation;
    UseMasterQuotation = choice.useMasterQuotation;
    ManagementBaseFile = choice.managementBase;
    UseManagementBase = choice.useManagementBase;
}

void Keep(bool useMasterQuotation, bool useManagementBase) {
    // A path of blanks counts as no file; the path itself is left as it is.
    UseMasterQuotation = useMasterQuotation && !basic::Trim(MasterQuotationFile).isEmpty();
    UseManagementBase = useManagementBase && !basic::Trim(ManagementBaseFile).isEmpty();
    Wendrix::SaveSettings();
}

} // namespace NewQuotationDefaults
