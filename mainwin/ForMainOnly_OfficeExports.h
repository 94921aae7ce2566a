#pragma once
#include <QString>

// The office exports of the quotation window.
namespace ForMainOnly {

// The sheet of the current view (task sheet, bill, build-up block or nomenclature) written as a
// workbook in the private temporary folder and opened in the spreadsheet application.
void ExportBordereauToExcel();
// Where that workbook is written.
QString BillExportFile();

// The form letter: the current quotation's record (its file, client, revision, environment
// variables and totals in figures and in words) written as the merge source beside a template the
// user picks, then the word processor started on that template. Set as the management window's
// request for a letter.
void ExportQuotationToWordMerge();
// The merge source of a template: "ZXWORDFS.XLS" in the template's folder, the name the templates
// link to.
QString MergeSourceFile(const QString& templatePath);

} // namespace ForMainOnly
