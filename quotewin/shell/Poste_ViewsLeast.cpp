// The environment's side of the view switch: the environment workbook is read when the quotation
// is loaded, and entering E only lays its view out, so that the sheet the caller made active (a
// rate tool's sheet, the one left last time) is the one shown. Leaving it keeps the sheet it was
// on and writes the environment's coefficients into the tasks.
#include "quotewin/shell/Poste.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <exception>

void Poste::SetupEnvironView() {
    try {
        environment_->SetupEnvironView();
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "environment view not laid out:" << e.what();
    }
}
