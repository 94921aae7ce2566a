/*
 * Rebuilds the caller's workbook in place as two named sheets with zeros in the first four cells
 * of row 1.
 */
#include "quotewin/bill/BufSheetTemplate.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillTemplate.h"

namespace BufSheetTemplate {

QString FileName() {
    return QStringLiteral("BufSheet.VTS");
}

void Build(sheet::Workbook& book) {
    book.ClearWorkbook();
    book.SetNumSheets(2);
    book.SetSheetName(BillTemplate::TaskSheet, QStringLiteral("Arborescence"));
    book.SetSheetName(BillTemplate::EditionSheet, QStringLiteral("Edition"));
    for (int column = 1; column <= 4; ++column) {
        book.SetNumberSRC(BillTemplate::TaskSheet, 1, column, 0);
        book.SetNumberSRC(BillTemplate::EditionSheet, 1, column, 0);
    }
    book.SetSheet(BillTemplate::TaskSheet);
    // Comes last, so that the edits above do not leave the fresh book marked as changed.
    book.SetModified(false);
}

} // namespace BufSheetTemplate
