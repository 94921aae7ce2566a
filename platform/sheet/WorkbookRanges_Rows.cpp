// A row's cells written in one pass: a sheet laid from records writes a row of values at a time,
// and one write per cell looks the row's records up twice and moves them once per cell.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/WorkbookRanges.h"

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

bool WorkbookRanges::RowLooksLike(int sheet, int row, int model) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    static const RowRec kBlank;
    const RowRec* a = ws.RowAt(row);
    const RowRec* b = ws.RowAt(model);
    const RowRec& x = a ? *a : kBlank;
    const RowRec& y = b ? *b : kBlank;
    if (x.height != y.height || x.hidden != y.hidden || x.hasStyle != y.hasStyle ||
        (x.hasStyle && x.style != y.style))
        return false;
    // A cell without a record shows its row's format, or its column's: the same in both rows.
    const auto shown = [&](const RowRec& r, const CellRec* c, int col) {
        return c ? c->style : r.hasStyle ? r.style : ws.ColAt(col).style;
    };
    auto i = x.cells.begin();
    auto j = y.cells.begin();
    while (i != x.cells.end() || j != y.cells.end()) {
        const int ci = i != x.cells.end() ? int(i->col) : kMaxCols + 1;
        const int cj = j != y.cells.end() ? int(j->col) : kMaxCols + 1;
        const int col = std::min(ci, cj);
        const CellRec* ri = ci == col ? &*i : nullptr;
        const CellRec* rj = cj == col ? &*j : nullptr;
        if (shown(x, ri, col) != shown(y, rj, col))
            return false;
        // The copy clears the formats of a record the model has no cell for to the default, even
        // where the record showed its column's format as the model's blank cell does.
        if (ri && !rj && ri->style != 0)
            return false;
        i += ri ? 1 : 0;
        j += rj ? 1 : 0;
    }
    return true;
}

} // namespace sheet
