// Rows laid again over themselves: a sheet that shows a view of records (a build-up sheet laid
// from its lines) is emptied and written again on every change. Deleting the rows frees every
// row's records and walks the formula index to shift it; emptying them in place keeps the
// records' room for the next writes and drops the index at once, which is only the same as a
// deletion when nothing outside the rows could see the difference.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/Formula.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace sheet {

namespace {

// The value records of the rows being laid again, held aside while the lay runs: a row the lay
// writes takes back the records of a row that held the same texts, keeping the records whose
// values did not change, instead of freeing them and making them again. Records that only carry
// a format are not held (an emptied row has none) nor are formulas (the formula index starts
// again empty).
struct HeldRows {
    const Workbook* book = nullptr;
    int sheet = 0; // resolved
    int row1 = 0;
    std::vector<std::vector<CellRec>> rows;
    HeldRows* outer = nullptr;
    // Lines inserted or deleted above move the rows after them by the same count: the distance
    // from the last row laid to the held row it took back is tried first for the next.
    int shift = 0;
    // Held rows by the hash of their texts, made on the first row whose own and shifted rows do
    // not match; given up after a run of rows it finds nothing for, as in a lay of other lines.
    std::vector<std::pair<size_t, int>> byTexts;
    bool indexed = false;
    int misses = 0;
};

thread_local HeldRows* t_held = nullptr;

constexpr int kMissesBeforeGivingUp = 16;

size_t TextsHash(size_t h, int col, const QString& text) {
    return h ^ (qHash(text) + 0x9e3779b97f4a7c15ULL * size_t(col) + (h << 6) + (h >> 2));
}

size_t HeldTextsHash(const Worksheet& ws, const std::vector<CellRec>& held) {
    size_t h = 0;
    for (const CellRec& c : held)
        if (c.kind == uint8_t(CellKind::Text))
            h = TextsHash(h, c.col, ws.Text(c));
    return h;
}

size_t LaidTextsHash(const std::vector<std::pair<int, CellValue>>& cells) {
    size_t h = 0;
    for (const auto& [col, value] : cells)
        if (value.kind == CellKind::Text)
            h = TextsHash(h, col, value.text);
    return h;
}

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

// Whether the records hold exactly the texts of `cells` (ascending distinct columns), whatever
// their other values: the texts are what taking records back saves writing.
bool SameTexts(const Worksheet& ws, const std::vector<CellRec>& held,
               const std::vector<std::pair<int, CellValue>>& cells) {
    auto it = held.begin();
    const auto nextText = [&] {
        while (it != held.end() && it->kind != uint8_t(CellKind::Text))
            ++it;
    };
    nextText();
    for (const auto& [col, value] : cells) {
        if (value.kind != CellKind::Text)
            continue;
        if (it == held.end() || it->col != col || ws.Text(*it) != value.text)
            return false;
        ++it;
        nextText();
    }
    return it == held.end();
}

// How many of `cells` hold a value, or 0 when their columns are not ascending and distinct (the
// row is then written cell by cell).
size_t ValuesInOrder(const std::vector<std::pair<int, CellValue>>& cells) {
    size_t n = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0 && cells[i].first <= cells[i - 1].first)
            return 0;
        n += cells[i].second.kind != CellKind::Empty ? 1 : 0;
    }
    return n;
}

// The held row, other than the row's own, whose records `row` takes back; -1 when none.
int MovedRowFor(const Worksheet& ws, HeldRows& held, int row, const std::vector<std::pair<int, CellValue>>& cells) {
    const int count = int(held.rows.size());
    const auto usable = [&](int h) { return h >= 0 && h < count && !held.rows[size_t(h)].empty(); };
    const int own = row - held.row1;
    if (held.shift != 0 && usable(own + held.shift) && SameTexts(ws, held.rows[size_t(own + held.shift)], cells))
        return own + held.shift;
    if (held.misses >= kMissesBeforeGivingUp)
        return -1;
    if (!held.indexed) {
        held.indexed = true;
        held.byTexts.reserve(size_t(count - own));
        for (int h = own + 1; h < count; ++h)
            if (!held.rows[size_t(h)].empty())
                held.byTexts.emplace_back(HeldTextsHash(ws, held.rows[size_t(h)]), h);
        std::sort(held.byTexts.begin(), held.byTexts.end());
    }
    const size_t hash = LaidTextsHash(cells);
    auto it = std::lower_bound(held.byTexts.begin(), held.byTexts.end(), std::pair<size_t, int>{hash, own + 1});
    for (; it != held.byTexts.end() && it->first == hash; ++it)
        if (usable(it->second) && SameTexts(ws, held.rows[size_t(it->second)], cells)) {
            held.misses = 0;
            return it->second;
        }
    ++held.misses;
    return -1;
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
        const int own = row - held->row1;
        Worksheet& ws = wb().sheets_[held->sheet - 1];
        const RowRec* now = ws.RowAt(row);
        // The row laid again as it was: its records go back as they are.
        std::vector<CellRec>& same = held->rows[size_t(own)];
        if (!same.empty() && (!now || now->cells.empty()) && SameValues(ws, same, cells)) {
            RowRec& r = ws.TouchRow(row);
            for (CellRec& c : same)
                c.style = r.hasStyle ? r.style : ws.ColAt(c.col).style;
            r.cells = std::move(same);
            same.clear();
            held->shift = 0;
            if (wb().FormulaCount() > 0)
                for (const CellRec& c : r.cells)
                    wb().access_->Recalc().ValueChanged(formula::CellKey{ws.id, row, int(c.col)});
            wb().Touched(held->sheet, Range{row, int(r.cells.front().col), row, int(r.cells.back().col)});
            return;
        }
        if (!now || now->cells.empty()) {
            int from = -1;
            const size_t n = ValuesInOrder(cells);
            if (n > 0) {
                if (!held->rows[size_t(own)].empty() && SameTexts(ws, held->rows[size_t(own)], cells))
                    from = own;
                else
                    from = MovedRowFor(ws, *held, row, cells);
            }
            // No later row takes the row's own records: they are freed now, and their room serves
            // the row's new ones as an emptied row's would.
            std::vector<CellRec>& mine = held->rows[size_t(own)];
            if (from != own && !mine.empty()) {
                for (CellRec& c : mine)
                    ws.Release(c);
                mine.clear();
                if (now && from < 0)
                    std::swap(ws.TouchRow(row).cells, mine);
            }
            if (from >= 0) {
                held->shift = from - own;
                for (const auto& [col, value] : cells)
                    wb().Check(row, col);
                std::vector<CellRec>& values = held->rows[size_t(from)];
                RowRec& r = ws.TouchRow(row);
                // A record keeps its value when the lay writes the same one (the texts are, as
                // SameTexts found), and takes the style an empty row's new record takes.
                const auto put = [&](CellRec& rec, const CellValue& value) {
                    const bool same = value.kind == CellKind::Text ||
                                      (rec.kind == uint8_t(value.kind) &&
                                       std::bit_cast<uint64_t>(rec.number) == std::bit_cast<uint64_t>(value.number));
                    if (!same)
                        ws.SetValue(rec, value);
                    rec.style = r.hasStyle ? r.style : ws.ColAt(rec.col).style;
                };
                bool sameColumns = values.size() == n;
                for (size_t i = 0, k = 0; i < cells.size() && sameColumns; ++i)
                    if (cells[i].second.kind != CellKind::Empty)
                        sameColumns = values[k++].col == cells[i].first;
                if (sameColumns) {
                    for (size_t i = 0, k = 0; i < cells.size(); ++i)
                        if (cells[i].second.kind != CellKind::Empty)
                            put(values[k++], cells[i].second);
                    r.cells = std::move(values);
                } else {
                    std::vector<CellRec> out;
                    out.reserve(n);
                    size_t j = 0;
                    for (const auto& [col, value] : cells) {
                        if (value.kind == CellKind::Empty)
                            continue;
                        while (j < values.size() && values[j].col < col)
                            ws.Release(values[j++]);
                        CellRec rec;
                        if (j < values.size() && values[j].col == col)
                            rec = values[j++];
                        else
                            rec.col = uint16_t(col);
                        put(rec, value);
                        out.push_back(rec);
                    }
                    while (j < values.size())
                        ws.Release(values[j++]);
                    r.cells = std::move(out);
                }
                values.clear();
                if (wb().FormulaCount() > 0)
                    for (const CellRec& c : r.cells)
                        wb().access_->Recalc().ValueChanged(formula::CellKey{ws.id, row, int(c.col)});
                wb().Touched(held->sheet, Range{row, int(r.cells.front().col), row, int(r.cells.back().col)});
                return;
            }
        }
    }
    SetRowValues(sheet, row, cells);
}

} // namespace sheet
