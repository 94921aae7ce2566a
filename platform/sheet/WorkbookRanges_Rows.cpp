// A row's cells written in one pass: a sheet laid from records writes a row of values at a time,
// and one write per cell looks the row's records up twice and moves them once per cell.
#include "platform/sheet/WorkbookRanges.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"

#include <algorithm>

namespace sheet {

void WorkbookRanges::SetRowValues(int sheet, int row, const std::vector<std::pair<int, CellValue>>& cells) {
    bool ascending = true;
    for (size_t i = 1; i < cells.size() && ascending; ++i)
        ascending = cells[i].first > cells[i - 1].first;
    if (!ascending) {
        for (const auto& [col, value] : cells)
            wb().SetValueSRC(sheet, row, col, value);
        return;
    }
    std::vector<uint16_t> cols;
    std::vector<const CellValue*> values;
    cols.reserve(cells.size());
    values.reserve(cells.size());
    for (const auto& [col, value] : cells) {
        wb().Check(row, col);
        // An empty value takes a record away rather than making one.
        if (value.kind == CellKind::Empty) {
            wb().SetValueSRC(sheet, row, col, value);
            continue;
        }
        cols.push_back(uint16_t(col));
        values.push_back(&value);
    }
    if (cols.empty())
        return;
    Worksheet& ws = wb().SheetAt(sheet);
    if (const RowRec* r = ws.RowAt(row))
        for (const CellRec& rec : r->cells)
            if ((rec.flags & kHasFormula) && std::binary_search(cols.begin(), cols.end(), rec.col))
                wb().access_->Recalc().FormulaRemoved(formula::CellKey{ws.id, row, int(rec.col)});
    ws.TouchRun(row, cols.data(), cols.size(), [&](CellRec& rec, size_t i) { ws.SetValue(rec, *values[i]); });
    if (wb().FormulaCount() > 0)
        for (uint16_t col : cols)
            wb().access_->Recalc().ValueChanged(formula::CellKey{ws.id, row, int(col)});
    wb().Touched(wb().Resolve(sheet), Range{row, int(cols.front()), row, int(cols.back())});
}

} // namespace sheet
