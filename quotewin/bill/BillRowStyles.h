#pragma once
#include "quotewin/shell/PosteArea.h"

#include <cstdint>
#include <optional>

// The row styles of the bill, owned by the bill: the looks of task, sub-total and grand-total
// rows held in the style cells of the bill sheet, applied to the rows, copied from another
// quotation, and the settings kept with them.
class BillRowStyles : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The row styles (BillRowStyles.cpp)
    // The row styles of task, sub-total and grand-total rows.
    void X_AssignFontsAndAlignment();
    // The settings kept in the bill sheet: rows sized by hand, and the three tree widths.
    void LoadRowStyles();
    // The styles and settings of the style cells; X_AssignFontsAndAlignment applies them.
    // Styles copied from another quotation's P1:Z2, applied.
    void X_GetAndAssignFontsAndAlignement();
    // The font (alignment when forAlignment) of the task rows (0), the sub-totals (1) or the grand
    // total (2) through the control's dialog on its style cell, then applied to the rows; the
    // task rows always end in black.
    void SetTheFontsMenu(int kind, bool forAlignment);
    int16_t MTHAlign = 4;
    bool MTbWordWrap = true;
    int16_t MTVAlign = 2;
    int16_t MTnOrientation = 0;

private:
    // A style cell: the look of a cell of the sheet (none when fromRow is 0), the size as its
    // text, and the mark that makes it valid.
    void MarkStyleCell(int col, int fromRow, int fromCol, int16_t size, std::optional<int32_t> fontColour);
    void ApplySubTotalAndTotalStyles(int lastRow);
    // The task-row font on the rows with a key; refreshTemplates also gives it to the rows
    // without one and refreshes S1, X1 and Y1.
    void ApplyTaskRowStyle(int lastRow, bool refreshTemplates);
};
