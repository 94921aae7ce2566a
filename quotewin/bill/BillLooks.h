#pragma once
#include "platform/sheet/Workbook.h"
#include "quotewin/shell/PosteControls.h"

#include <cstdint>

// The looks a price cell of the bill takes in turn.
namespace BillLooks {

// The two looks a price cell takes in turn: the task-row font of the bill of quantities, and the
// task sheet's own Arial 8.
inline void RowFontLook(sheet::Workbook& book, sheet::CellFormat& f, const PosteControls::RowFont& font, bool bold, int32_t colour) {
    f.font.name = font.Name;
    f.font.size20 = int16_t(font.Size * 20);
    f.font.bold = bold;
    f.font.italic = font.Italic;
    f.font.underline = font.Underline;
    f.font.strikeout = font.Strikeout;
    f.font.color = book.Formats().MakeColor(colour);
}
inline void SheetFontLook(sheet::Workbook& book, sheet::CellFormat& f, bool bold, int32_t colour) {
    f.font.name = QStringLiteral("Arial");
    f.font.size20 = 160;
    f.font.bold = bold;
    f.font.italic = f.font.underline = f.font.strikeout = false;
    f.font.color = book.Formats().MakeColor(colour);
}
} // namespace BillLooks
