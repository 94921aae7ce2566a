#pragma once
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/Printer.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

class QWidget;

namespace ui {

// Flags of the print dialog, as the callers pass them (the common dialog's printer flags are the
// same numbers).
namespace printflags {
inline constexpr int Selection = 0x1;   // out: the user chose to print the selection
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
    int flags = 0; // printflags; Selection or PageNums is set on return by the user's choice
};

// What the user chose in a print or set-up dialog: the answer a test script gives to the printer
// dialogs, written with ToVariant(). In the map a missing key leaves that setting as it was.
struct PrinterChoice {
    QString printerName; // "PDF" for the program's PDF printer; empty keeps the printer
    int copies = 1;
    bool pageRange = false; // pages fromPage..toPage
    bool selection = false;
    int fromPage = 0;
    int toPage = 0;
    int orientation = vbPRORPortrait;
    int paperSize = PaperA4; // Windows paper code

    QVariant ToVariant() const;
};

// Both dialogs work on a printer object and, once confirmed, leave the choice on it: shown for
// ui::ThePrinter(), the chosen printer becomes the program's current printer. Cancelling changes
// nothing and opens no document. The printer "PDF" is always one of the choices.
//
// In test mode the dialog is the script's: a record of kind Printer with the text "Imprimer" or
// "Configuration de l'impression", the request's flags, the printer's name as the default text and
// as arguments the copies, first page, last page, minimum and maximum. The answer is a
// PrinterChoice map (or cancel).

// The print dialog: printer, copies and the part to print. False when cancelled.
bool AskPrint(Printer& printer, PrintRequest& request, QWidget* owner = nullptr);

// The set-up dialog: printer, paper and orientation. False when cancelled.
bool AskPrinterSetup(Printer& printer, QWidget* owner = nullptr);

// Applies the values of an answer map to a printer and a request (both optional).
void ApplyPrintAnswer(const QVariantMap& answer, Printer* printer, PrintRequest* request);

} // namespace ui
