#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

#include "platform/sheet/SheetTypes.h"

// Exchange with the spreadsheet application: .xlsx written with libxlsxwriter; .xlsx, .ods and
// .csv read with liborcus; legacy .xls read as values with libfreexl; tab- or comma-separated
// text. Readers replace the whole content of the workbook, as reading a workbook file does.
namespace sheet {

class Workbook;

namespace SpreadsheetFile {

// Writes every sheet: values, formulas with their results, formats, row heights, column widths,
// hidden rows and columns, merges, names, grid-line switch, zoom, frozen panes, protection, page
// setup with the black-and-white switch, page breaks, the palette, pictures and the lines,
// rectangles, ovals, arcs and text boxes. The file is written beside the target and renamed over
// it, so a failed export leaves the target as it was.
void WriteXlsx(const Workbook& book, const QString& nativePath);

// Reads a file of the spreadsheet application or a text file; `bytes` is its whole content.
// Returns the type read. A legacy .xls that is too old raises UnsupportedOldFormat, anything
// unreadable DamagedFile; the workbook is then left as it was.
FileType Read(Workbook& book, const QString& nativePath, const QByteArray& bytes);

// Cells of one sheet (0: the active one) as text, one row a line, with displayed texts; fields
// holding the separator, a quote or a line break are quoted. UTF-8.
QByteArray ToDelimitedText(const Workbook& book, int sheet, QChar separator);
// Fills the active sheet from delimited text: numbers written with "." or the regional
// separator become numbers, anything else text.
void FromDelimitedText(Workbook& book, const QString& text, QChar separator);

// Whether the build has each reader and writer.
bool CanWriteXlsx();
bool CanReadXlsx();
bool CanReadXls();

} // namespace SpreadsheetFile

} // namespace sheet
