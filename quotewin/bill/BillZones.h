#pragma once
#include "platform/sheet/SheetTypes.h"

#include <optional>

namespace sheet {
class Workbook;
}

// Where the user may change the bill of quantities. Everything on the presentation sheet is
// computed from the task sheet except three zones: the designation column B of the task blocks,
// the free columns from AA, and the comment lines under the tax lines. The zones follow from the
// grand-total row G (M1), the tax lines T under it, the rows F kept under the total for the tax
// and comment lines, and the key column J, which is filled on every heading, sub-total and total
// row. The cell commands, the typed entries and the formatting commands all ask this model.
namespace BillZones {

inline constexpr int kFirstFreeColumn = 27;
inline constexpr int kLastZColumn = 26;

struct Layout {
    // G, T, F and the sheet's last row (K1, the row marked "LAST ROW").
    int grandTotal = 0;
    int taxLines = 0;
    int freeLines = 0;
    int lastRow = 0;

    bool HasComment() const { return freeLines > taxLines; }
    bool InComment(int row) const {
        return HasComment() && row > grandTotal + taxLines && row <= grandTotal + freeLines;
    }
    // The totals, tax and currency lines, comment zone, option title and the two rows under it.
    bool InBottomBand(int row) const { return row >= grandTotal && row < grandTotal + freeLines + 4; }
    // The first task row of the option section.
    int OptionSectionStart() const { return grandTotal + freeLines + 4; }
};

// The layout of the bill's presentation sheet; nothing when M1 or K1 do not name rows of the
// sheet in the right order (a damaged bill).
std::optional<Layout> Read(const sheet::Workbook& book, int taxLines, int freeLines);

// s <= e and c1 <= c2.
sheet::Range Ordered(const sheet::Range& range);
// Both columns from AA on.
inline bool InFreeColumns(const sheet::Range& r) {
    return r.col1 >= kFirstFreeColumn && r.col2 >= kFirstFreeColumn;
}
// The answer of the zone test on an ordered selection: 1 wholly in the comment zone, 2 across the
// grand total or the end of the comment zone, 0 anywhere else (and on any other sheet, in the
// free columns, or with no comment zone).
int FreeAreaAnswer(const Layout& layout, bool presentationActive, const sheet::Range& ordered);

// A heading, sub-total or total row: column J of the presentation sheet holds something.
bool KeyRow(const sheet::Workbook& book, int row);
// The blank row at the end of a task block, just above the next key row.
bool MandatoryBlankRow(const sheet::Workbook& book, int row);

} // namespace BillZones

// The flag that keeps the sheets' event handlers out while a command moves the selection itself:
// set for the guard's life and put back as it was on every way out.
class RecallGuard {
public:
    explicit RecallGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~RecallGuard() { flag_ = was_; }
    RecallGuard(const RecallGuard&) = delete;
    RecallGuard& operator=(const RecallGuard&) = delete;

private:
    bool& flag_;
    bool was_;
};
