#pragma once

class Poste;

namespace ForMainOnly {

// Fills the main window's print buffer from the build-up sheet of the window: in view M the block
// of the task under the cursor down to its "Total du poste :" row, in view N the whole
// nomenclature. The buffer holds the column headings on row 1 and the rows under them with the
// values, formats, widths and hidden rows the user sees, without the technical columns nor the
// hidden or narrow ones, with its print area and the heading row repeated on every page. Failed is
// true when nothing was copied: the cursor below the last task's total (after telling the user),
// or a copy the workbook refused (after showing its error; the buffer is then empty).
void CopySheetToBuffer(Poste& window, bool& Failed);
// The same on the current quotation window; Failed without one.
void CopySheetToBuffer(bool& Failed);

} // namespace ForMainOnly
