#pragma once
#include "quotewin/shell/PosteArea.h"

class PosteBill;

// The keyboard, the mouse and the wheel on the bill workbook (grid 0), owned by the bill: the key
// table of its two sheets (the cursor keys jump over the hidden technical columns J to Z, Home and
// End go where a user of the bill expects, Shift draws a rectangle from its anchor on the bill of
// quantities, Ctrl and Alt are the toolbar's, F2 edits only the editable columns), the page moves,
// the context menus and the specific columns of the free area, the press and hold on a price that
// switches a task between unit and total price, and the title band where columns are resized.
// Keys are Windows virtual-key codes with the 1/2/4 shift mask; positions twips from the sheet
// control's corner.
class PosteBillInput : public PosteArea {
public:
    PosteBillInput(Poste& window, PosteState& state, PosteBill& bill) : PosteArea(window, state), bill_(bill) {}

    // --- The keys (PosteBill_Keys.cpp)
    void KeyDown(int& keyCode, int shift);
    void KeyUp(int& keyCode, int shift);
    // One notch of the wheel in views A and B: +1 up, -1 down.
    void Wheel(int direction);

    // --- The mouse (PosteBill_Mouse.cpp)
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void CellDblClick(int row, int col);
    // Timer2: the price switch armed after a press held on a price.
    void PriceHeld();
    // Column col of the free area made a specific-data column: the warning the first time, the
    // dialog on the column's two texts, then its look and its texts.
    void SpecificColumn(int col);

private:
    // The moves of the cursor keys; the row and column they lead to.
    void Move(int keyCode, int& row, int& col);
    void PageDownTaskSheet(int& row) const;
    void PageUpTaskSheet(int& row) const;
    void PageDownBillSheet(int& row);
    void PageUpBillSheet(int& row);
    void ShiftSelection();
    // The context menu of the bill of quantities, the cursor placed first on the rows that take it.
    void BillSheetMenu(int row, int col);

    PosteBill& bill_;
};
