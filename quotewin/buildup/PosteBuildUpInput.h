#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

// The keyboard, the mouse and the wheel on the build-up sheet (grid 2), owned by the build-up: the
// table of the keys of view M (vertical and page moves over the visible rows, the crossing into
// the block of the next or the previous task at the ends of the sheet, Shift selections of whole
// lines that never leave their task, the shortcuts and Delete), the pick lists that a letter opens,
// the key up that opens the task under the cursor, the clicks that keep a selection inside one
// task and the widths dragged in the caption rows. Keys are Windows virtual-key codes with the
// 1/2/4 shift mask; positions twips from the sheet control's corner.
class PosteBuildUpInput : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // --- The keys (PosteBuildUp_Keys.cpp); the window holds the busy flag around KeyDown.
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);

    // --- The mouse and the wheel (PosteBuildUp_Mouse.cpp).
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void CellDblClick(int row, int col);
    // One notch: +1 up, -1 down; three cursor keys in view M, three visible rows in view N.
    void Wheel(int direction);

    // The sheet control's height in twips: the page moves and the crossings measure by it.
    int SheetHeight() const;

private:
    void VerticalMove(int step, bool withShift);
    void PageMove(bool down, bool withShift);
    // The blocks laid again from the next or the previous tasks, the cursor in them; false when
    // there is none and nothing moved.
    bool CrossTheBottom();
    bool CrossTheTop();
    void SelectionAfterMove(bool withShift);
    void MoveLeft();
    void MoveRight();
    void MoveHome();
    void MoveEnd();
    void DeleteKey();
    // The task index in column 2 of a row, empty for a row that holds none.
    QString TaskOfRow(int row) const;
};
