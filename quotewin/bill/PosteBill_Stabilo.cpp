// The highlighter over the task sheet and the bill of quantities: a tool only arms it. The cursor
// becomes the marker's, cells are not edited meanwhile, and on the bill of quantities the next drag
// draws the zone to mark; the eraser marks nothing but takes marks away.
#include "quotewin/bill/PosteBill.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/Cursors.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"

namespace {

constexpr int kEraserImage = 7;
constexpr int kEraserMarker = 7;
// The sheet control's custom pointer, and its mode in which a drag draws a rectangle.
constexpr int kCustomPointer = 99;
constexpr int kDrawZone = 2;

} // namespace

void PosteBill::SetStabilo(int colour, int pointer) {
    sheet::Workbook& book = Book();
    book.Selections().SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(0));
    if (grid) {
        grid->Display().SetMouseIcon(ui::StabiloPicture(pointer));
        grid->Display().SetMousePointer(kCustomPointer);
    }
    HighlighterColor = int16_t(colour);
    book.Protection().SetAllowInCellEditing(false);
    const bool zone = pointer != kEraserImage && book.Sheet() == BillCells::EditionSheet;
    if (grid)
        grid->Objects().SetToolMode(zone ? kDrawZone : 0);
    if (!zone && pointer == kEraserImage)
        HighlighterColor = kEraserMarker;
}
