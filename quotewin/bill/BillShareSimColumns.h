#pragma once
#include "quotewin/shell/PosteArea.h"

// The sharing column AO (the owner of each leaf task) and the five quantity-scenario columns AP
// to AT of the task sheet, owned by the bill: shown, hidden and laid out after the window's two
// flags. Their values are the filling's; only their look, their headings and their locks are
// set here.
class BillShareSimColumns : public PosteArea {
public:
    using PosteArea::PosteArea;

    static constexpr int kOwnerColumn = 41;
    static constexpr int kFirstScenarioColumn = 42;
    static constexpr int kLastScenarioColumn = 46;
    static constexpr int kOwnerWidth = 5500;

    // The columns the task sheet uses for the two flags: A to I alone, to AO with the sharing
    // column, to AT with the scenarios. The filling, the view switch and the layout all read it.
    static int UsedColumns(bool share, bool simulation);
    // The task sheet laid out for the window's flags, whatever sheet is active; the selection
    // comes back, its column kept within the columns used, and the clipboard is not touched.
    void ShowShareAndSimColumns();

private:
    // The heading rows, borders, fills and locks of AO to AT.
    void LayOutColumns(int lastRow);
};
