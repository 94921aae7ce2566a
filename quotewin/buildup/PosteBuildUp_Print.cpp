/*
 * Runs the printer setup on the scratch workbook: nothing happens when no function supplies that
 * workbook or it supplies none, and a setup error is only logged.
 */
#include "quotewin/buildup/PosteBuildUp.h"

#include "platform/basic/Error.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

void PosteBuildUp::MinuteConfigPrinter() {
    sheet::Workbook* buffer = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!buffer)
        return;
    try {
        ui::PrinterSetupForSheet(*buffer, 0, ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the printer setup failed:" << e.what();
    }
}
