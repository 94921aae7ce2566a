#pragma once
#include <QString>

namespace sheet {
class Workbook;
}

// The template every new calculation sheet of an article starts from (DefSheet.VTS of the
// program folder): the labels of the results in row 1 and the results in row 2 (unit price,
// discount as a fraction, unit time), which start as the article's own figures through its
// names. It is made here, cell by cell, and laid out by the first start.
namespace DefSheetTemplate {

QString FileName();
// Replaces the whole content of `book` with the template.
void Build(sheet::Workbook& book);
// Writes the template into `folder` (a Windows path ending with "\") unless a file of that name is
// there already; a failure is logged and leaves the folder as it was.
void LayOut(const QString& folder);

} // namespace DefSheetTemplate
