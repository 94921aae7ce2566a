// The print entries of the report window: the report book's print options, the printer's choice
// and the print dialog opened for a preview or for printing only.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"

#include <cmath>
#include "platform/ui/Timer.h"
#include "reportgen/window/ConfigPrinter.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"

// Moves print settings between the report state, the parameter sheet in Book(2) and the page setup
// of the report in Book(1), and leads the print commands to the preview. A page setup is read
// whole, changed and written back, so settings not touched keep their values. The printer dialog's
// answer arrives in the global DialogText1, which AfterConfigPrinter reads and clears.
// PrintCommand records the kind of output in JustPrint, and OpenPrintDialog stops before the
// preview when prices must be recalculated.
void ReportOutputs::SetPrintParms() {
    sheet::Workbook& report = *s_.Book[1];
    try {
        sheet::PageSetup page = report.Print().Page(1);
        page.printGridLines = false;
        page.printHeadings = false;
        page.printTitles.clear();
        const double top = CorrectedHeaderDistance(9), bottom = CorrectedHeaderDistance(10);
        // The sheet holds millimetres and the page setup takes inches, hence 25.4: 13 mm become
        // about 0.51.
        page.headerMargin = top / 25.4;
        page.footerMargin = bottom / 25.4;
        page.centerHorizontally = s_.HorizPrint;
        page.centerVertically = s_.VerticPrint;
        report.Print().SetPageSetup(page, 1);
    } catch (const std::exception&) {
    }
    ui::DoEvents();
}

// Zero or less becomes 10 and more than 50 becomes 50, and the corrected value is written back so
// that sheet and print agree. The return value is rounded: 7.4 stays in the cell and gives 7.
int ReportOutputs::CorrectedHeaderDistance(int cell) {
    sheet::Workbook& templ = *s_.Book[2];
    const double mm = templ.NumberSRC(2, cell, 1);
    const double corrected = mm <= 0 ? 10 : mm > 50 ? 50 : mm;
    if (corrected != mm)
        templ.SetNumberSRC(2, cell, 1, corrected);
    return int(std::lround(corrected));
}

void ReportOutputs::ShowConfigPrinter() {
    const int sheet = s_.Book[2]->Sheet();
    {
        ConfigPrinter dialog(w_);
        ui::ShowModal(dialog, w_);
    }
    // The dialog works on the parameter sheet; the build and the header pages find theirs again.
    s_.Book[2]->SetSheet(sheet);
}

void ReportOutputs::AfterConfigPrinter() {
    if (DialogText1 == QStringLiteral("CANCELED")) {
        DialogText1.clear();
        return;
    }
    w_.Build().ApplyPageSetup();
    sheet::Workbook& report = *s_.Book[1];
    sheet::Workbook& templ = *s_.Book[2];
    // Both limits are accepted: 0 and 50 stay, while a top margin of 51 becomes 13.
    const auto outside = [](int mm) { return mm < 0 || mm > 50; };
    if (outside(s_.ReportTopMargin))
        s_.ReportTopMargin = 13;
    if (outside(s_.ReportBottomMargin))
        s_.ReportBottomMargin = 13;
    if (outside(s_.ReportLeftMargin))
        s_.ReportLeftMargin = 10;
    if (outside(s_.ReportRightMargin))
        s_.ReportRightMargin = 10;
    // Read after ApplyPageSetup, so that the write below does not put older settings back over its
    // work.
    sheet::PageSetup page = report.Print().Page(1);
    if (s_.ReportOrientation != 1 && s_.ReportOrientation != 2) {
        s_.ReportOrientation = 1;
        page.landscape = false;
    }
    // The order here fixes the rows: the top margin goes to row 90, the orientation to 94 and the
    // vertical centring to 96. Yes and no are stored as -1 and 0. A new value needs the loop's
    // limit raised too.
    const int values[] = {s_.ReportTopMargin, s_.ReportBottomMargin, s_.ReportLeftMargin, s_.ReportRightMargin,
                          s_.ReportOrientation, s_.HorizPrint ? -1 : 0, s_.VerticPrint ? -1 : 0};
    for (int i = 0; i < 7; ++i)
        templ.SetNumberSRC(2, 90 + i, 1, values[i]);
    templ.SetNumberSRC(2, 100, 1, s_.BlackWhite ? -1 : 0);
    page.centerHorizontally = s_.HorizPrint;
    page.centerVertically = s_.VerticPrint;
    page.blackAndWhite = s_.BlackWhite;
    report.Print().SetPageSetup(page, 1);
    if (s_.ShowOnlyTheMinutes) {
        s_.TheReportGenIsLoaded = false;
        w_.Timer5->SetEnabled(false);
    }
    // The breaks in place were laid for the former page settings.
    w_.Pages().RemoveAllPageBreaks();
    DialogText1.clear();
}

void ReportOutputs::ShowPreview() {
    // The preview counts and shows every page of the report.
    w_.Build().LayWholeBill();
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
    // Set before the dialog opens and not reset here, so the value of the last command stays in
    // force.
    JustPrint = justPrint ? -1 : 0;
    OpenPrintDialog();
}
