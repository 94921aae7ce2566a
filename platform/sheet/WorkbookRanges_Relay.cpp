// Rows laid again over themselves: a sheet that shows a view of records (a build-up sheet laid
// from its lines) is emptied and written again on every change. Deleting the rows frees every
// row's records and walks the formula index to shift it; emptying them in place keeps the
// records' room for the next writes and drops the index at once, which is only the same as a
// deletion when nothing outside the rows could see the difference.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/Formula.h"

#include <algorithm>

namespace sheet {

bool WorkbookRanges::RowsEmptiedInPlace(int s, int row1, int row2) const {
    const Worksheet& ws = wb().sheets_[s - 1];
    // A deletion would move what lies below; headings, breaks and drawings move with the rows.
    if (ws.RowCount() > row2 || !ws.objects.empty() || !ws.merges.empty())
        return false;
    if (ws.rowBreaks.lower_bound(row1) != ws.rowBreaks.end())
        return false;
    if (!ws.rowHeadings.isEmpty() && ws.rowHeadings.lastKey() > row2)
        return false;
    // A reference into the rows from outside them would turn into #REF! on a deletion.
    for (const Worksheet& other : wb().sheets_)
        if (&other != &ws && other.FormulaCount() > 0)
            return false;
    for (int r = 1; r < std::min(row1, ws.RowCount() + 1); ++r)
        for (const CellRec& c : ws.Rows()[size_t(r - 1)].cells)
            if (c.flags & kHasFormula)
                return false;
    for (const auto& [key, entry] : wb().names_)
        if (entry.compiled && !entry.compiled->References(entry.hostSheetId).empty())
            return false;
    return true;
}

void WorkbookRanges::LayAgainOver(int sheet, int row1, int row2, const std::function<void()>& lay) {
    const Range rows = Range::Rows(row1, row2);
    wb().Check(rows);
    const int s = wb().Resolve(sheet);
    if (!RowsEmptiedInPlace(s, row1, row2)) {
        DeleteCells(sheet, rows, Shift::Up);
        lay();
        return;
    }
    wb().formatPoint_.reset();
    Worksheet& ws = wb().sheets_[s - 1];
    for (int r = row1; r <= std::min(row2, ws.RowCount()); ++r) {
        RowRec& row = ws.Rows()[size_t(r - 1)];
        for (CellRec& c : row.cells)
            ws.Release(c);
        row.cells.clear();
        row.height = -1;
        row.hidden = false;
        row.hasStyle = false;
        row.style = 0;
    }
    for (auto it = ws.rowHeadings.lowerBound(row1); it != ws.rowHeadings.end();)
        it = ws.rowHeadings.erase(it);
    // No formula is left in the workbook: the index starts again empty, as a deletion leaves it.
    wb().access_->Recalc().RebuildKeepingResults();
    wb().Touched(s, Range::All());
    lay();
    ws.Compact();
}

} // namespace sheet
