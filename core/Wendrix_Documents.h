#pragma once

// The fixed documents and the on-line pages that the help tools open. The documents open in the
// viewer WordView.exe of the program folder; a viewer or document that cannot be started shows
// "Impossible de trouver ..." and nothing else happens.
namespace Wendrix {

// The price-schedule document.
void ShowPricesDocument();
// The document of the new features.
void ShowWhatsNewDocument();
// The help document.
void ShowHelpDocument();
// The product site's documentation and the maker's user manual, in the desktop's browser.
void OpenOnlineDocumentation();
void OpenOnlineManual();

} // namespace Wendrix
