// Many formulas written in one pass: a block whose columns each take a formula copied down its
// rows (a report's kind columns) stores its records and registers its readings once for all the
// columns, instead of once for each.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/WorkbookRanges.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace sheet {

void WorkbookRanges::SetFormulasCopiedToCells(int sheet, const std::vector<CopiedFormula>& formulas) {
    // Every text is compiled, and every cell checked, before anything is written.
    std::vector<std::shared_ptr<formula::Formula>> compiled;
    compiled.reserve(formulas.size());
    size_t count = 0;
    for (const CopiedFormula& f : formulas) {
        compiled.push_back(CompileForCells(sheet, f.cells, f.text));
        count += f.cells.size();
    }
    // Each cell with the formula that names it last, row by row.
    std::vector<std::tuple<int, int, uint32_t>> cells;
    cells.reserve(count);
    for (size_t i = 0; i < formulas.size(); ++i)
        for (const auto& [row, col] : formulas[i].cells)
            cells.emplace_back(row, col, uint32_t(i));
    if (cells.empty())
        return;
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<std::pair<int, int>> places;
    std::vector<uint32_t> from;
    places.reserve(cells.size());
    from.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto [row, col, f] = cells[i];
        if (i + 1 < cells.size() && std::get<0>(cells[i + 1]) == row && std::get<1>(cells[i + 1]) == col)
            continue;
        places.emplace_back(row, col);
        from.push_back(f);
    }
    std::vector<std::shared_ptr<formula::Formula>> made;
    made.reserve(places.size());
    size_t next = 0;
    const std::vector<formula::CellKey> keys = StoreInCells(sheet, places, [&](int row, int col) {
        // The cells come in the order they were given; a search only if that ever changes.
        size_t at = next;
        if (at >= places.size() || places[at] != std::pair{row, col})
            at = size_t(std::lower_bound(places.begin(), places.end(), std::pair{row, col}) - places.begin());
        next = at + 1;
        const auto [row0, col0] = formulas[from[at]].cells.front();
        return made.emplace_back(CopyAt(compiled[from[at]], row0, col0, row, col));
    });
    CopiesStored(sheet, keys, made);
}

} // namespace sheet
