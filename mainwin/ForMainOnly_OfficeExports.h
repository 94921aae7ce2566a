#pragma once
#include <QString>

// The office exports of the quotation window.
namespace ForMainOnly {

// The sheet of the current view (task sheet, bill, build-up block or nomenclature) written as a
// workbook in the private temporary folder and opened in the spreadsheet application.
void ExportBordereauToExcel();
// Where that workbook is written.
QString BillExportFile();

} // namespace ForMainOnly
