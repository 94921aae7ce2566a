#pragma once
#include <QString>
#include <cstdint>
#include <optional>

class Poste;

// The build-up sheet of a quotation window laid again after its lines or its layout changed, and
// the column its cursor is best put in.
namespace ForMainOnly {

// Lays the sheet again on the task (the first task named in the sheet's task column when empty)
// and, when row is above 0, puts the cursor on (row, column), with whole rows first..last selected
// again when restoreSelection (a range reaching a row without task shrinks to the cursor's cell)
// and topRow the first row shown when given. Without a task to show, says "Erreur, réindexez le
// devis SVP !", leaves the sheet as it is and returns false.
bool ReloadMinuteGrid(Poste& window, int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                      int32_t selectionLastRow, const QString& taskIndex,
                      std::optional<int32_t> topRow = std::nullopt);
// The cursor, the selection and the first row shown put back as ReloadMinuteGrid puts them, on a
// sheet whose lines are as laid: for a command that wrote nothing into them.
void PlaceMinuteCursor(Poste& window, int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                       int32_t selectionLastRow, std::optional<int32_t> topRow = std::nullopt);
// The same on the current quotation window; false without one.
bool ReloadMinuteGrid(int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                      int32_t selectionLastRow, const QString& taskIndex,
                      std::optional<int32_t> topRow = std::nullopt);
// Columns and headings built again from the layout in force, then the rows laid.
void RebindMinuteGrid(Poste& window);
void RebindMinuteGrid();
// The first column from 4 to 256 that is shown and wider than 90 twips, else 4: columns 1 to 3
// hold the lines' hidden keys.
int FindFirstWideColumn(const Poste& window);
int FindFirstWideColumn();

} // namespace ForMainOnly
