#pragma once
#include <QString>
#include <vector>

// What the .xlsx writer library has no call for, added to the package it wrote: the workbook's
// palette as the file's indexed colours, the black-and-white print switch of each sheet, and the
// lines, rectangles, ovals, arcs and text boxes of the sheets as drawing shapes.
namespace sheet {

class Workbook;

namespace XlsxPackage {

// True when the workbook has something the writer library leaves out.
bool NeedsAmending(const Workbook& book);

// Amends the finished package at `nativePath` in place. `fileSheets[k]` is the workbook sheet the
// package wrote as its (k + 1)th worksheet. Raises CannotWriteFile when the package cannot be read
// or rewritten; the package may then be incomplete, so the caller drops it.
void Amend(const Workbook& book, const QString& nativePath, const std::vector<int>& fileSheets);

} // namespace XlsxPackage

} // namespace sheet
