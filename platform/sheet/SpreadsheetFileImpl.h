#pragma once
// What the files of the spreadsheet exchange share (SpreadsheetFile*.cpp only): which libraries
// the build has, and the readers that Read hands each kind of file to.
#include <QByteArray>
#include <QString>

#include "platform/sheet/SheetTypes.h"

#if __has_include(<xlsxwriter.h>)
#define ZX6_HAVE_XLSXWRITER 1
#endif
#if __has_include(<orcus/orcus_xlsx.hpp>)
#define ZX6_HAVE_ORCUS 1
#endif
#if __has_include(<freexl.h>)
#define ZX6_HAVE_FREEXL 1
#endif

namespace sheet {

class Workbook;

namespace SpreadsheetFile {

// Text files carry numbers with "." (other programs) or with the regional separator (ours).
CellValue TextFieldValue(const QString& field);

// Each reader fills a fresh workbook, which Read then hands over whole.
// A text file, its separator found from its first line: Text for tabs, else Csv.
FileType ReadDelimited(Workbook& book, const QByteArray& bytes);
#ifdef ZX6_HAVE_ORCUS
// An .xlsx or .ods package.
void ReadPackage(Workbook& book, const QByteArray& bytes);
#endif
// The view, page setup, print area, page breaks and protection of each sheet of an .xlsx package
// and its palette, over the cells a package reader has put in `book`.
void ReadPackageSettings(Workbook& book, const QString& nativePath);
#ifdef ZX6_HAVE_FREEXL
// A legacy .xls file from version 5 on, as values.
void ReadLegacyXls(Workbook& book, const QString& nativePath);
#endif

} // namespace SpreadsheetFile

} // namespace sheet
