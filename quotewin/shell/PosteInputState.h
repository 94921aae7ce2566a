#pragma once
#include <QString>
#include <cstdint>

namespace ui {
class DropLine;
class MouseWheel;
} // namespace ui

// Where the keyboard, the mouse, the wheel and the drops on a quotation window's three sheets
// stand between two events: the key of the build-up sheet being handled, the anchors of line and
// cell selections, the press-and-hold on a price, the drop under way and the window's wheel hook.
// The window's key, mouse, wheel and drop handlers keep them; an area that needs one reads it
// through the window.
struct PosteInputState {
    // A key of the build-up sheet is being handled: a key that arrives meanwhile is dropped, and
    // the key press and key up of that sheet ignore theirs.
    bool MinuteKeyDownBusy = false;
    // The task of the line anchor (MouseDownRow) and the build-up cell pressed last.
    QString MouseDownTaskKey;
    int32_t MouseDownCellRow = 0;
    int32_t MouseDownCellColumn = 0;
    // The cell where a Shift selection on the bill workbook started.
    int32_t BordereauAnchorRow = 0;
    int32_t BordereauAnchorColumn = 0;
    // A press on a price of the bill has lasted long enough: its release switches the task
    // between unit and total price by the column under the pointer.
    bool PriceToggleArmed = false;
    // The warning about specific columns was shown in this window.
    bool SpecColsWarningShown = false;
    // The build-up row a dragged article or group would be dropped on (0: no drop there), and the
    // window dragged from: its id plus 1000 for an article window, plus 10000 for a group window.
    int32_t DropRow = 0;
    int32_t DropSourceId = 0;
    // The drop line over the build-up sheet, and the wheel hook pointed at the view's sheet.
    ui::DropLine* Frame7 = nullptr;
    ui::MouseWheel* MWheel1 = nullptr;
};
