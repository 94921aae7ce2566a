#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>

// The printouts of the bill, owned by the bill: the bill printed or previewed in one of its
// layouts, every setting the printout changes put back afterwards, and the page commands (print
// area, print titles, page and printer setup).
class BillPrint : public PosteArea {
public:
    using PosteArea::PosteArea;

    // The bill printed (layouts 1 to 4 of DialogNumber10) or previewed (11 to 14); every setting
    // the printout changes is put back afterwards, whichever way it ends.
    void PrintSpreadSheet();
    // The last row of a layout's print area: the total row and the free lines under it when the
    // options below them are few, else the bill's last row.
    static int PrintAreaEnd(int totalRow, int lastRow, int freeBottomLines);
    // The selection as the print area, stored with the quotation; as the print titles (whole rows
    // or columns, panes free).
    void SetPrintArea();
    void SetPrintTitles();
    void PageSetup();
    void ConfigPrinter();
    // The bill printed with the printer dialog as it stands; failures are ignored.
    void C_Print();

private:
    void PrintNow(bool preview, const QString& fileName);
};
