#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>

namespace ui {

class Printer;

// Flags of the print dialog, as the callers pass them.
namespace printflags {
inline constexpr int PageNums = 0x2;    // out: the user chose a page range
inline constexpr int NoSelection = 0x4; // the "selection" choice is not offered
inline constexpr int NoPageNums = 0x8;  // no page range can be chosen
inline constexpr int PrintSetup = 0x40; // the set-up dialog instead of the print dialog
} // namespace printflags

// What the print dialog is asked and what it answers.
struct PrintRequest {
    int copies = 1;
    int fromPage = 0; // 0 = not preset
    int toPage = 0;
    int minPage = 1;
    int maxPage = 9999;
    int flags = 0; // printflags; PageNums is set on return when a range was chosen
};

// Shows the print dialog for `printer` and applies the choice to it (printer, copies). Returns
// false when the user cancelled: nothing was changed and no document was opened. The printer
// "PDF" is one of the choices.
//
// In test mode the dialog is the script's (kind Printer, text "Imprimer"); the answer's value is a
// QVariantMap with any of "printerName", "copies", "pageRange", "fromPage", "toPage", "paperSize",
// "orientation": the map of the common dialog's printer choice. Cancel cancels.
bool AskPrint(Printer& printer, PrintRequest& request);

// The set-up dialog: printer, paper and orientation; false when cancelled. In test mode the
// script's dialog of kind Printer with the text "Configuration de l'impression".
bool AskPrinterSetup(Printer& printer);

// Applies the values of an answer map to a printer and a request (both optional): the common
// dialog's printer choice (its ToVariant) makes the choice of its dialogs the current printer
// this way.
void ApplyPrintAnswer(const QVariantMap& answer, Printer* printer, PrintRequest* request);

// Hook through which the common dialog may take over the interactive dialogs outside test mode;
// empty = the Qt print dialogs.
using PrintDialogHook = std::function<bool(Printer&, PrintRequest&)>;
void SetPrintDialogHook(PrintDialogHook hook);

} // namespace ui
