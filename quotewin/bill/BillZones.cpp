/*
 * Takes the zone bounds from row 1 of the edition sheet and tests rows and selections against
 * them. Read supplies the Layout for FreeAreaAnswer, whose selection must pass through Ordered
 * first. The key tests read the sheet at each call and need no Layout.
 */
#include "quotewin/bill/BillZones.h"

#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillCells.h"

#include <algorithm>

namespace BillZones {

std::optional<Layout> Read(const sheet::Workbook& book, int taxLines, int freeLines) {
    if (book.NumSheets() < BillCells::EditionSheet)
        return std::nullopt;
    const std::optional<double> g = book.TryNumberSRC(BillCells::EditionSheet, 1, BillCells::kHeadingRow);
    const std::optional<double> last = book.TryNumberSRC(BillCells::EditionSheet, 1, BillCells::kPosition);
    // The range tests precede the int casts, so an oversized number is refused before it is
    // converted; 12.5 then fails as not whole.
    if (!g || !last || *g < BillCells::kFirstRow || *last < *g || *last > sheet::kMaxRows ||
        *g != int(*g) || *last != int(*last))
        return std::nullopt;
    return Layout{int(*g), taxLines, freeLines, int(*last)};
}

sheet::Range Ordered(const sheet::Range& r) {
    return {std::min(r.row1, r.row2), std::min(r.col1, r.col2), std::max(r.row1, r.row2),
            std::max(r.col1, r.col2)};
}

int FreeAreaAnswer(const Layout& layout, bool presentationActive, const sheet::Range& sel) {
    const int g = layout.grandTotal, t = layout.taxLines, f = layout.freeLines;
    if (f - t <= 0)
        return 0;
    if (!presentationActive || InFreeColumns(sel))
        return 0;
    if (sel.row1 > g + t && sel.row2 <= g + f)
        return 1;
    if (sel.row1 <= g && sel.row2 > g)
        return 2;
    // With g = 50, t = 2, f = 5 the zone is rows 53 to 55: row 56 alone still gives 2, rows 52 to
    // 54 give 0.
    if (sel.row1 <= g + f + 1 && sel.row2 > g + f)
        return 2;
    return 0;
}

bool KeyRow(const sheet::Workbook& book, int row) {
    if (row < 1 || row > sheet::kMaxRows)
        return false;
    return !basic::Trim(book.TextSRC(BillCells::EditionSheet, row, BillCells::kKey)).isEmpty();
}

bool MandatoryBlankRow(const sheet::Workbook& book, int row) {
    return row < sheet::kMaxRows && KeyRow(book, row + 1);
}

} // namespace BillZones
