// Rows laid again over themselves: a sheet that shows a view of records (a build-up sheet laid
// from its lines) is emptied and written again on every change. Deleting the rows frees every
// row's records and walks the formula index to shift it; emptying them in place keeps the
// records' room for the next writes and drops the index at once, which is only the same as a
// deletion when nothing outside the rows could see the difference.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/Formula.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace sheet {

namespace {

// The value records of the rows being laid again, held aside while the lay runs: a row the lay
// writes with the same values takes its records back instead of freeing and making them again.
// Records that only carry a format are not held (an emptied row has none) nor are formulas (the
// formula index starts again empty).
struct HeldRows {
    const Workbook* book = nullptr;
    int sheet = 0; // resolved
    int row1 = 0;
    std::vector<std::vector<CellRec>> rows;
    HeldRows* outer = nullptr;
};

thread_local HeldRows* t_held = nullptr;

// Whether the records hold exactly the non-empty values of `cells` (ascending distinct columns).
bool SameValues(const Worksheet& ws, const std::vector<CellRec>& held,
                const std::vector<std::pair<int, CellValue>>& cells) {
    size_t i = 0;
    int previous = 0;
    for (const auto& [col, value] : cells) {
        if (col <= previous)
            return false;
        previous = col;
        if (value.kind == CellKind::Empty)
            continue;
        if (i == held.size())
            return false;
        const CellRec& rec = held[i++];
        if (rec.col != col || rec.kind != uint8_t(value.kind))
            return false;
        if (value.kind == CellKind::Text ? ws.Text(rec) != value.text
                                         : std::bit_cast<uint64_t>(rec.number) != std::bit_cast<uint64_t>(value.number))
            return false;
    }
    return i == held.size();
}

} // namespace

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
    // Told from the formula's own items, as its list of references would give them, without
    // making the list for each name.
    const auto readsCells = [](const formula::Formula& f) {
        return std::any_of(f.Refs().begin(), f.Refs().end(), [](const formula::Formula::RefItem& r) {
            return !r.invalid && r.sheet != formula::Formula::kUnknownSheet;
        });
    };
    for (const auto& [key, entry] : wb().names_)
        if (entry.compiled && readsCells(*entry.compiled))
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
    HeldRows held;
    held.book = &wb();
    held.sheet = s;
    held.row1 = row1;
    held.rows.resize(size_t(std::max(0, std::min(row2, ws.RowCount()) - row1 + 1)));
    for (int r = row1; r <= std::min(row2, ws.RowCount()); ++r) {
        RowRec& row = ws.Rows()[size_t(r - 1)];
        std::vector<CellRec>& values = held.rows[size_t(r - row1)];
        values = std::move(row.cells);
        row.cells.clear();
        std::erase_if(values, [&ws](CellRec& c) {
            if (c.flags & kHasFormula)
                ws.Release(c);
            return c.kind == uint8_t(CellKind::Empty);
        });
        row.height = -1;
        row.hidden = false;
        row.hasStyle = false;
        row.style = 0;
    }
    // Looked at first without a write, which would copy headings another holder shares.
    if (std::as_const(ws.rowHeadings).lowerBound(row1) != ws.rowHeadings.cend())
        for (auto it = ws.rowHeadings.lowerBound(row1); it != ws.rowHeadings.end();)
            it = ws.rowHeadings.erase(it);
    // No formula is left in the workbook: the index starts again empty, as a deletion leaves it.
    wb().access_->Recalc().RebuildKeepingResults();
    wb().Touched(s, Range::All());
    // Whatever ends the lay, the records no row took back are freed.
    struct FreeUnclaimed {
        HeldRows& held;
        Worksheet& ws;
        ~FreeUnclaimed() {
            t_held = held.outer;
            for (std::vector<CellRec>& values : held.rows)
                for (CellRec& c : values)
                    ws.Release(c);
        }
    } unclaimed{held, ws};
    held.outer = t_held;
    t_held = &held;
    lay();
    ws.Compact();
}

void WorkbookRanges::SetLaidRowValues(int sheet, int row, const std::vector<std::pair<int, CellValue>>& cells) {
    HeldRows* held = t_held;
    if (held && held->book == &wb() && row >= held->row1 && row - held->row1 < int(held->rows.size()) &&
        wb().Resolve(sheet) == held->sheet) {
        std::vector<CellRec>& values = held->rows[size_t(row - held->row1)];
        Worksheet& ws = wb().sheets_[held->sheet - 1];
        const RowRec* now = ws.RowAt(row);
        if (!values.empty() && (!now || now->cells.empty()) && SameValues(ws, values, cells)) {
            RowRec& r = ws.TouchRow(row);
            for (CellRec& c : values)
                c.style = r.hasStyle ? r.style : ws.ColAt(c.col).style;
            r.cells = std::move(values);
            values.clear();
            if (wb().FormulaCount() > 0)
                for (const CellRec& c : r.cells)
                    wb().access_->Recalc().ValueChanged(formula::CellKey{ws.id, row, int(c.col)});
            wb().Touched(held->sheet, Range{row, int(r.cells.front().col), row, int(r.cells.back().col)});
            return;
        }
        // No later row can take these records: they are freed now, and their room serves the
        // row's new ones as an emptied row's would.
        if (!values.empty() && (!now || now->cells.empty())) {
            for (CellRec& c : values)
                ws.Release(c);
            values.clear();
            if (now)
                std::swap(ws.TouchRow(row).cells, values);
        }
    }
    SetRowValues(sheet, row, cells);
}

} // namespace sheet
