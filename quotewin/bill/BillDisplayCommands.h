#pragma once
#include "quotewin/shell/PosteArea.h"

// The bill's display commands, owned by the bill: row heights, column widths, grid lines, frozen
// panes, zoom, names, find and go-to. The choices that travel with the quotation are kept in the
// setting cells of the presentation sheet: T1 (rows sized by hand), W1 and X1 (the grid lines of
// the presentation and of the task sheet).
class BillDisplayCommands : public PosteArea {
public:
    using PosteArea::PosteArea;

    // Rows sized by hand (true) or fitted to the designations (false, every row fitted now).
    void AutoRowSettings(bool manual);
    // The control's row-height dialog on the selection; the bill's pop-up item opens the same.
    void RowHeight();
    void RowHeightMnu_Click();
    // The control's column-width dialog, the working columns J to Z kept hidden.
    void ColumnWidth();
    // The grid lines of the active sheet, kept in W1 (presentation) or X1 (task sheet).
    void SheetShowGridLines(bool show);
    // The bill's two heading rows frozen or freed (view B), the build-up's columns (view M).
    void FreesPanesToggle();
    // The zoom of the bill in percent, a pending cell edit ended first.
    void SetViewScale(int zoomIn);
    void NameMnu_Click();
    void DefinedName();
    void PasteNameMenu_Click();
    // The find dialog over the bill, then the toolbar and the tree follow the cell found.
    void FindMnu_Click();
    void GotoMnu_Click();

private:
    // The bill's heading rows frozen or freed, and the print titles when they are freed.
    void ToggleBillPanes();
    void AfterPanes();
};
