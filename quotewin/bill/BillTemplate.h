#pragma once
#include <QString>

namespace sheet {
class Workbook;
}

// The template every bill starts from: the task sheet "Arborescence" and the presentation sheet
// "Edition", their header rows 1 and 2, column widths, the settings cells of the presentation
// sheet and its six drawing objects. It is made here, cell by cell, so that what a bill starts
// from can be read and reviewed; a PstSheet.VTS in the program folder, when there is one, takes
// its place.
namespace BillTemplate {

inline constexpr int TaskSheet = 1;
inline constexpr int EditionSheet = 2;

// The file name in the program folder.
QString FileName();
// Replaces the whole content of `book` with the template.
void Build(sheet::Workbook& book);
// Reads the template into `book`: the program folder's file when it exists, else the built-in
// one. Raises the workbook's error (and leaves `book` as it was) when the file cannot be read.
void Load(sheet::Workbook& book, const QString& programFolder);

} // namespace BillTemplate
