// The print entries of the report window: the report book's print options, the printer's choice
// and the print dialog opened for a preview or for printing only.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"

void ReportOutputs::SetPrintParms() {
    sheet::Workbook& report = *s_.Book[1];
    sheet::Workbook& templ = *s_.Book[2];
    try {
        sheet::PageSetup page = report.Page(1);
        page.printGridLines = false;
        page.printHeadings = false;
        page.printTitles.clear();
        double top = templ.NumberSRC(2, 9, 1), bottom = templ.NumberSRC(2, 10, 1);
        if (top <= 0) {
            top = 10;
            templ.SetNumberSRC(2, 9, 1, top);
        }
        if (bottom <= 0) {
            bottom = 10;
            templ.SetNumberSRC(2, 10, 1, bottom);
        }
        page.headerMargin = top / 25.4;
        page.footerMargin = bottom / 25.4;
        page.centerHorizontally = s_.HorizPrint;
        page.centerVertically = s_.VerticPrint;
        report.SetPageSetup(page, 1);
    } catch (const std::exception&) {
    }
    ui::DoEvents();
}

void ReportOutputs::ConfigPrinter() {
    // Of the page setup, the choice of the printer is here: the PDF printer or a queue of the
    // system. The report's own setup (header, footer, margins) stays as it is, so the callers
    // have nothing to apply.
    ui::CommonDialog dialog(&w_);
    dialog.Flags = ui::cdlPDPrintSetup;
    // The file a set-up dialog may name for the PDF printer is not kept: each print asks for its
    // own, beside the quotation.
    if (dialog.ShowPrinter())
        ui::ThePrinter().SetOutputFile(QString());
    DialogText1 = QStringLiteral("CANCELED");
}

void ReportOutputs::ShowPreview() {
    Preview dialog(w_);
    ui::ShowModal(dialog, w_);
}

void ReportOutputs::OpenPrintDialog() {
    // Prices to recalculate: only the recalculation question, nothing opened.
    if (OutputRefusedForPrices())
        return;
    ShowPreview();
}

void ReportOutputs::PrintCommand(bool justPrint) {
    w_.RebuildBeforeOutput();
    JustPrint = justPrint ? -1 : 0;
    OpenPrintDialog();
}
