#pragma once

namespace ForMainOnly {

// Shows the management window of the current quotation modally, centred on the screen. The
// window may ask for the cover letter by leaving "LAUNCHMSWORD" in DialogText1; it is shown again
// after the letter. DialogText1 is empty afterwards.
void ShowManagementForm();
// Produces the cover letter of the current quotation; set by the office-export subsystem, which
// owns it. Unset, no letter is made.
inline void (*ExportToWordMerge)() = nullptr;

} // namespace ForMainOnly
