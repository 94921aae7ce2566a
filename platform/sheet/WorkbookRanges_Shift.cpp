// Cells given way for and closed up over: rows, columns and parts of them inserted and deleted,
// with the formulas, merges, breaks, headings and drawings that follow them.
#include <QMap>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/Formula.h"

namespace sheet {

namespace {

bool HasContentsIn(const Worksheet& ws, int row1, int row2, int col1, int col2) {
    const int last = std::min(row2, ws.RowCount());
    for (int r = std::max(1, row1); r <= last; ++r)
        for (const CellRec& c : ws.RowRecords()[r - 1].cells)
            if (c.col >= col1 && c.col <= col2 && ws.HasContents(c))
                return true;
    return false;
}

// Moves the span lo..hi of one axis past `count` lines inserted or deleted at `start`; false when
// nothing of the span is left.
bool ShiftSpan(int& lo, int& hi, int start, int count, bool insert, int limit) {
    if (insert) {
        if (lo >= start) {
            lo += count;
            hi += count;
        } else if (hi >= start)
            hi += count;
        if (lo > limit)
            return false;
        hi = std::min(hi, limit);
        return true;
    }
    const int d1 = start, d2 = start + count - 1;
    if (lo > d2) {
        lo -= count;
        hi -= count;
    } else if (hi >= d1) {
        if (lo >= d1 && hi <= d2)
            return false;
        const int keepBefore = std::max(0, std::min(hi, d1 - 1) - lo + 1);
        const int keepAfter = std::max(0, hi - std::max(lo - 1, d2));
        lo = std::min(lo, d1);
        hi = lo + keepBefore + keepAfter - 1;
    }
    return true;
}

// Shifts the rows (or columns) of merges, breaks and headings past an insertion or deletion.
void ShiftMerges(std::vector<Range>& merges, const Range& area, Shift shift, int count, bool insert) {
    std::vector<Range> out;
    const bool down = shift == Shift::Down;
    for (Range m : merges) {
        const bool spans =
            down ? m.col1 >= area.col1 && m.col2 <= area.col2 : m.row1 >= area.row1 && m.row2 <= area.row2;
        if (!spans) {
            const Range band = down ? Range{area.row1, area.col1, kMaxRows, area.col2}
                                    : Range{area.row1, area.col1, area.row2, kMaxCols};
            if (!m.Intersects(band))
                out.push_back(m);
            continue; // a merge cut by the shifted block no longer holds together
        }
        const bool kept = down ? ShiftSpan(m.row1, m.row2, area.row1, count, insert, kMaxRows)
                               : ShiftSpan(m.col1, m.col2, area.col1, count, insert, kMaxCols);
        if (kept && (m.row1 != m.row2 || m.col1 != m.col2))
            out.push_back(m);
    }
    merges = std::move(out);
}

void ShiftSet(std::set<int>& s, int at, int count, bool insert, int limit) {
    std::set<int> out;
    for (int v : s) {
        if (v < at)
            out.insert(v);
        else if (insert) {
            if (v + count <= limit)
                out.insert(v + count);
        } else if (v >= at + count)
            out.insert(v - count);
    }
    s = std::move(out);
}

void ShiftMap(QMap<int, QString>& m, int at, int count, bool insert, int limit) {
    QMap<int, QString> out;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        const int v = it.key();
        if (v < at)
            out.insert(v, it.value());
        else if (insert) {
            if (v + count <= limit)
                out.insert(v + count, it.value());
        } else if (v >= at + count)
            out.insert(v - count, it.value());
    }
    m = std::move(out);
}

// Where a row now lies once the blocks (row before which, count; increasing, apart, rows as
// they were) opened: opening them one by one from the last up moves a row by every block at or
// above it, the sheet's end holding back only what ends past it.
int LoweredPast(const std::vector<std::pair<int, int>>& blocks, const std::vector<int>& through, int row) {
    const auto it = std::upper_bound(blocks.begin(), blocks.end(), row,
                                     [](int r, const std::pair<int, int>& b) { return r < b.first; });
    return it == blocks.begin() ? row : row + through[size_t(it - blocks.begin()) - 1];
}

} // namespace

void WorkbookRanges::ShiftPastBlocks(Worksheet& ws, const std::vector<std::pair<int, int>>& blocks) {
    std::vector<int> through; // rows opened up to the end of each block
    through.reserve(blocks.size());
    int opened = 0;
    for (const auto& b : blocks)
        through.push_back(opened += b.second);
    const auto moved = [&](int row) { return LoweredPast(blocks, through, row); };
    std::set<int> breaks;
    for (int v : ws.rowBreaks)
        if (const int now = moved(v); now <= kMaxRows)
            breaks.insert(breaks.end(), now);
    ws.rowBreaks = std::move(breaks);
    QMap<int, QString> headings;
    for (auto it = ws.rowHeadings.cbegin(); it != ws.rowHeadings.cend(); ++it)
        if (const int now = moved(it.key()); now <= kMaxRows)
            headings.insert(now, it.value());
    ws.rowHeadings = std::move(headings);
    // Whole rows opened never cut a merge: each keeps its columns and grows by the rows opened
    // inside it, dropped only when the sheet's end pushes its first row off.
    std::vector<Range> merges;
    merges.reserve(ws.merges.size());
    for (Range m : ws.merges) {
        m.row1 = moved(m.row1);
        if (m.row1 > kMaxRows)
            continue;
        m.row2 = std::min(kMaxRows, moved(m.row2));
        if (m.row1 != m.row2 || m.col1 != m.col2)
            merges.push_back(m);
    }
    ws.merges = std::move(merges);
}

// ---- insert and delete --------------------------------------------------------------------------

void WorkbookRanges::InsertRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser) {
    InsertCells(0,
                Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)},
                shift, asUser);
}

void WorkbookRanges::DeleteRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser) {
    DeleteCells(0,
                Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)},
                shift, asUser);
}

void WorkbookRanges::InsertCells(int sheet, const Range& range, Shift shift, bool asUser) {
    wb().Check(range);
    // Cells moved: a look kept of the former places no longer fits them.
    wb().formatPoint_.reset();
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (asUser && ws.protectedOn)
        wb().RequireUnlocked(s, range, {});
    // Whole rows opened while nothing is recalculated leave the formulas they move pending;
    // anything else moves them as they are.
    bool later = false;
    if (shift == Shift::Down) {
        const int count = range.Rows();
        if (HasContentsIn(ws, kMaxRows - count + 1, kMaxRows, range.col1, range.col2))
            Fail(err::SheetLimit);
        if (range.IsWholeRows()) {
            later = wb().Calc().PrepareRowsOpening(s - 1, range.row1, count);
            OpenRows(ws, range);
        } else {
            wb().Calc().SettleShifts();
            for (int r = std::min(ws.RowCount(), kMaxRows); r >= range.row1; --r) {
                auto recs = ws.Extract(r, range.col1, range.col2);
                if (r + count > kMaxRows) {
                    for (CellRec& c : recs)
                        ws.Release(c);
                } else {
                    ws.Place(r + count, std::move(recs));
                }
            }
        }
    } else {
        const int count = range.Cols();
        if (HasContentsIn(ws, range.row1, range.row2, kMaxCols - count + 1, kMaxCols))
            Fail(err::SheetLimit);
        wb().Calc().SettleShifts();
        const int last = std::min(range.row2, ws.RowCount());
        for (int r = range.row1; r <= last; ++r) {
            auto recs = ws.Extract(r, range.col1, kMaxCols);
            std::vector<CellRec> kept;
            for (CellRec& c : recs) {
                if (int(c.col) + count > kMaxCols) {
                    ws.Release(c);
                    continue;
                }
                c.col = uint16_t(c.col + count);
                kept.push_back(c);
            }
            ws.Place(r, std::move(kept));
        }
        if (range.IsWholeCols()) {
            auto& cols = ws.Cols();
            std::move_backward(cols.begin() + (range.col1 - 1), cols.end() - count, cols.end());
            const ColRec like = range.col1 > 1 ? cols[range.col1 - 2] : ColRec{};
            for (int c = range.col1; c < range.col1 + count; ++c)
                cols[c - 1] = ColRec{like.width, like.style, false};
            ShiftSet(ws.colBreaks, range.col1, count, true, kMaxCols);
            ShiftMap(ws.colHeadings, range.col1, count, true, kMaxCols);
        }
    }
    if (!(shift == Shift::Down && range.IsWholeRows())) {
        ShiftMerges(ws.merges, range, shift, shift == Shift::Down ? range.Rows() : range.Cols(), true);
        wb().Objects().ShiftObjects(ws, range, shift, shift == Shift::Down ? range.Rows() : range.Cols(), true);
    }
    if (later && wb().FormulaCount() + wb().names_.size() > 0)
        wb().Calc().RowsOpenedLater(s - 1, formula::InsertedRows({{range.row1, range.Rows()}}));
    else
        wb().Calc().FormulasShifted(ws.id, range, shift, true);
    wb().Touched(s, Range::All());
}

void WorkbookRanges::InsertRows(int sheet, std::vector<std::pair<int, int>> blocks, bool asUser) {
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<int, int>> apart;
    for (const auto& b : blocks) {
        if (b.second <= 0)
            continue;
        if (!apart.empty() && b.first == apart.back().first)
            apart.back().second += b.second;
        else
            apart.push_back(b);
    }
    // Each block where it lands once the blocks above it opened.
    int opened = 0;
    for (const auto& [at, count] : apart) {
        wb().Check(Range::Rows(at + opened, at + opened + count - 1));
        opened += count;
    }
    if (apart.size() <= 1) {
        if (!apart.empty())
            InsertCells(sheet, Range::Rows(apart[0].first, apart[0].first + apart[0].second - 1), Shift::Down,
                        asUser);
        return;
    }
    wb().formatPoint_.reset();
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (asUser && ws.protectedOn) {
        int above = 0;
        for (const auto& [at, count] : apart) {
            wb().RequireUnlocked(s, Range::Rows(at + above, at + above + count - 1), {});
            above += count;
        }
    }
    // Refused before anything moves, where one block after another would stop halfway.
    if (HasContentsIn(ws, kMaxRows - opened + 1, kMaxRows, 1, kMaxCols))
        Fail(err::SheetLimit);
    const bool later = wb().Calc().PrepareRowsOpening(s - 1, apart.front().first, opened);
    // From the last block up, the row each opens before is still where it was. Merges, breaks
    // and headings are moved once for all the blocks: a pass over them each would cost the
    // blocks times what the sheet holds.
    OpenRowBlocks(ws, apart, opened);
    ShiftPastBlocks(ws, apart);
    if (later)
        wb().Calc().RowsOpenedLater(s - 1, formula::InsertedRows(std::move(apart)));
    else
        wb().Calc().RowsInserted(ws.id, formula::InsertedRows(std::move(apart)));
    wb().Touched(s, Range::All());
}

namespace {

// The record of a row opened before `row`: the look of the row above, not its contents.
RowRec LookAbove(const Worksheet& ws, int row) {
    RowRec like;
    if (row <= 1)
        return like;
    const RowRec& above = ws.RowRecords()[size_t(row - 2)];
    like.height = above.height;
    like.style = above.style;
    like.hasStyle = above.hasStyle;
    for (const CellRec& c : above.cells)
        if (c.style != (above.hasStyle ? above.style : ws.ColAt(c.col).style)) {
            CellRec f;
            f.col = c.col;
            f.style = c.style;
            like.cells.push_back(f);
        }
    return like;
}

} // namespace

void WorkbookRanges::OpenRowBlocks(Worksheet& ws, const std::vector<std::pair<int, int>>& blocks, int opened) {
    auto& rows = ws.RowRecords();
    if (int(rows.size()) + opened > kMaxRows) {
        // Rows pushed off the sheet's end: each block, from the last up, drops what it pushes off.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            OpenRows(ws, Range::Rows(it->first, it->first + it->second - 1), false);
        return;
    }
    // Each block takes the look of the row above it as it was; one past the rows in use opens
    // nothing, and neither do those under it.
    std::vector<RowStore<RowRec>::Run> runs;
    runs.reserve(blocks.size());
    for (const auto& [at, count] : blocks) {
        if (at - 1 > int(rows.size()))
            break;
        runs.push_back({size_t(at - 1), size_t(count), LookAbove(ws, at)});
    }
    rows.InsertRuns(runs);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        wb().Objects().ShiftObjects(ws, Range::Rows(it->first, it->first + it->second - 1), Shift::Down, it->second,
                                    true);
}

void WorkbookRanges::OpenRows(Worksheet& ws, const Range& range, bool shiftMarks) {
    const int count = range.Rows();
    auto& rows = ws.RowRecords();
    // Drop what would leave the sheet, then open the gap in one move.
    if (int(rows.size()) + count > kMaxRows) {
        for (int r = kMaxRows - count + 1; r <= int(rows.size()); ++r)
            for (CellRec& c : rows[r - 1].cells)
                ws.Release(c);
        rows.resize(kMaxRows - count);
    }
    if (range.row1 - 1 <= int(rows.size()))
        rows.insert(rows.begin() + (range.row1 - 1), size_t(count), LookAbove(ws, range.row1));
    if (shiftMarks) {
        ShiftSet(ws.rowBreaks, range.row1, count, true, kMaxRows);
        ShiftMap(ws.rowHeadings, range.row1, count, true, kMaxRows);
        ShiftMerges(ws.merges, range, Shift::Down, count, true);
    }
    wb().Objects().ShiftObjects(ws, range, Shift::Down, count, true);
}

void WorkbookRanges::DeleteCells(int sheet, const Range& range, Shift shift, bool asUser) {
    wb().Check(range);
    wb().formatPoint_.reset();
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (asUser && ws.protectedOn)
        wb().RequireUnlocked(s, range, {});
    // Formulas left pending are named by where they were before the openings: cells closing up
    // must find them up to date.
    wb().Calc().SettleShifts();
    if (shift == Shift::Up && range.IsWholeRows()) {
        CloseUpRows(ws, range);
        ws.Compact();
        wb().Calc().FormulasShifted(ws.id, range, shift, false);
        wb().Touched(s, Range::All());
        return;
    }
    if (shift == Shift::Up) {
        const int count = range.Rows();
        for (int r = range.row1; r <= std::min(range.row2, ws.RowCount()); ++r)
            for (CellRec& c : ws.Extract(r, range.col1, range.col2))
                ws.Release(c);
        for (int r = range.row2 + 1; r <= ws.RowCount(); ++r)
            ws.Place(r - count, ws.Extract(r, range.col1, range.col2));
    } else {
        const int count = range.Cols();
        const int last = std::min(range.row2, ws.RowCount());
        for (int r = range.row1; r <= last; ++r) {
            auto recs = ws.Extract(r, range.col1, kMaxCols);
            std::vector<CellRec> kept;
            for (CellRec& c : recs) {
                if (c.col <= range.col2) {
                    ws.Release(c);
                    continue;
                }
                c.col = uint16_t(c.col - count);
                kept.push_back(c);
            }
            ws.Place(r, std::move(kept));
        }
        if (range.IsWholeCols()) {
            auto& cols = ws.Cols();
            std::move(cols.begin() + range.col2, cols.end(), cols.begin() + (range.col1 - 1));
            std::fill(cols.end() - count, cols.end(), ColRec{});
            ShiftSet(ws.colBreaks, range.col1, count, false, kMaxCols);
            ShiftMap(ws.colHeadings, range.col1, count, false, kMaxCols);
        }
    }
    ShiftMerges(ws.merges, range, shift, shift == Shift::Up ? range.Rows() : range.Cols(), false);
    wb().Objects().ShiftObjects(ws, range, shift, shift == Shift::Up ? range.Rows() : range.Cols(), false);
    ws.Compact();
    wb().Calc().FormulasShifted(ws.id, range, shift, false);
    wb().Touched(s, Range::All());
}

void WorkbookRanges::DeleteRows(int sheet, std::vector<std::pair<int, int>> blocks, bool asUser) {
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<int, int>> apart;
    for (const auto& b : blocks) {
        wb().Check(Range::Rows(b.first, b.second));
        if (!apart.empty() && b.first <= apart.back().second + 1)
            apart.back().second = std::max(apart.back().second, b.second);
        else
            apart.push_back(b);
    }
    if (apart.size() <= 1) {
        if (!apart.empty())
            DeleteCells(sheet, Range::Rows(apart[0].first, apart[0].second), Shift::Up, asUser);
        return;
    }
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (asUser && ws.protectedOn)
        for (const auto& [first, last] : apart)
            wb().RequireUnlocked(s, Range::Rows(first, last), {});
    wb().Calc().SettleShifts();
    // From the last block up, each block's rows are still where they were.
    for (auto it = apart.rbegin(); it != apart.rend(); ++it)
        CloseUpRows(ws, Range::Rows(it->first, it->second));
    ws.Compact();
    wb().Calc().RowsDeleted(ws.id, formula::DeletedRows(std::move(apart)));
    wb().Touched(s, Range::All());
}

void WorkbookRanges::CloseUpRows(Worksheet& ws, const Range& range) {
    const int count = range.Rows();
    auto& rows = ws.Rows();
    const int first = range.row1 - 1;
    const int last = std::min(int(rows.size()), range.row2);
    for (int r = first; r < last; ++r)
        for (CellRec& c : rows[r].cells)
            ws.Release(c);
    if (first < last)
        rows.erase(rows.begin() + first, rows.begin() + last);
    ShiftSet(ws.rowBreaks, range.row1, count, false, kMaxRows);
    ShiftMap(ws.rowHeadings, range.row1, count, false, kMaxRows);
    ShiftMerges(ws.merges, range, Shift::Up, count, false);
    wb().Objects().ShiftObjects(ws, range, Shift::Up, count, false);
}

} // namespace sheet
