#pragma once
#include <QString>

namespace sheet {
class Workbook;
}

// The template of the copy buffer's workbook: the task sheet and the presentation sheet of a
// bill, empty, with the bookkeeping cells of row 1 (the buffered rows of both sheets) at 0. Made
// here so that a copy never depends on an installed file.
namespace BufSheetTemplate {

// The name the template has in the program folder.
QString FileName();
// Replaces the whole content of `book` with the template.
void Build(sheet::Workbook& book);

} // namespace BufSheetTemplate
