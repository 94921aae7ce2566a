#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Parallel.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/CellMap.h"
#include "platform/sheet/formula/DependencyManager.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/FunctionRepository.h"

// Structure operations: move, copy, clear, sort, fill, replace, trim (insertions and deletions
// in WorkbookRanges_Shift.cpp).
namespace sheet {

// ---- move -------------------------------------------------------------------------------------

void WorkbookRanges::MoveRange(int row1, int col1, int row2, int col2, int rowOffset, int colOffset) {
    MoveCells(0,
              Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)},
              rowOffset, colOffset);
}

void WorkbookRanges::MoveCells(int sheet, const Range& range, int dr, int dc) {
    wb().Check(range);
    const Range to{range.row1 + dr, range.col1 + dc, range.row2 + dr, range.col2 + dc};
    wb().Check(to);
    wb().Calc().SettleShifts();
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (dr == 0 && dc == 0)
        return;
    // Take the block out, free what it lands on, put it back shifted.
    std::vector<std::pair<int, std::vector<CellRec>>> block;
    for (int r = range.row1; r <= std::min(range.row2, ws.RowCount()); ++r)
        block.emplace_back(r, ws.Extract(r, range.col1, range.col2));
    std::vector<RowRec> rowAttrs;
    if (range.IsWholeRows())
        for (int r = range.row1; r <= range.row2; ++r) {
            const RowRec* rr = ws.RowAt(r);
            RowRec a;
            if (rr) {
                a.height = rr->height;
                a.hidden = rr->hidden;
                a.style = rr->style;
                a.hasStyle = rr->hasStyle;
            }
            rowAttrs.push_back(a);
        }
    for (int r = to.row1; r <= std::min(to.row2, ws.RowCount()); ++r)
        for (CellRec& c : ws.Extract(r, to.col1, to.col2))
            ws.Release(c);
    for (auto& [r, recs] : block) {
        for (CellRec& c : recs)
            c.col = uint16_t(c.col + dc);
        ws.Place(r + dr, std::move(recs));
    }
    if (range.IsWholeRows()) {
        for (int r = range.row1; r <= range.row2; ++r)
            if (!to.Contains(r, 1) && r <= ws.RowCount()) {
                RowRec& rr = ws.RowRef(r);
                rr.height = -1;
                rr.hidden = false;
                rr.hasStyle = false;
                rr.style = 0;
            }
        for (int i = 0; i < int(rowAttrs.size()); ++i) {
            RowRec& rr = ws.TouchRow(to.row1 + i);
            rr.height = rowAttrs[i].height;
            rr.hidden = rowAttrs[i].hidden;
            rr.style = rowAttrs[i].style;
            rr.hasStyle = rowAttrs[i].hasStyle;
        }
    }
    for (Range& m : ws.merges)
        if (range.Contains(m.row1, m.col1) && range.Contains(m.row2, m.col2))
            m = Range{m.row1 + dr, m.col1 + dc, m.row2 + dr, m.col2 + dc};
    const int id = ws.id;
    ws.Compact();
    wb().Calc().FormulasMovedWithBlock(id, range, dr, dc);
    wb().Touched(s, Range::All());
}

// ---- copy -------------------------------------------------------------------------------------

namespace {

// The cells with their formulas put in the order of their rows and then columns.
void SortByRows(std::vector<formula::CellKey>& cells, std::vector<const formula::Formula*>& formulas,
                std::vector<formula::Offset>& offsets) {
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair{cells[a].row, cells[a].col} < std::pair{cells[b].row, cells[b].col};
    });
    std::vector<formula::CellKey> sortedCells;
    std::vector<const formula::Formula*> sortedFormulas;
    std::vector<formula::Offset> sortedOffsets;
    sortedCells.reserve(order.size());
    sortedFormulas.reserve(order.size());
    sortedOffsets.reserve(order.size());
    for (size_t i : order) {
        sortedCells.push_back(cells[i]);
        sortedFormulas.push_back(formulas[i]);
        sortedOffsets.push_back(offsets[i]);
    }
    cells = std::move(sortedCells);
    formulas = std::move(sortedFormulas);
    offsets = std::move(sortedOffsets);
}

} // namespace

uint32_t WorkbookRanges::MapStyle(const Workbook& src, uint32_t style) {
    if (&src == &wb())
        return style;
    CellFormat f = src.styles_.At(style);
    f.numberFormat = wb().styles_.InternCode(src.styles_.Code(f.numberFormat));
    return wb().styles_.Intern(f);
}

void WorkbookRanges::CopyRange(int dstRow1, int dstCol1, int dstRow2, int dstCol2, const Workbook& src,
                               int srcRow1, int srcCol1, int srcRow2, int srcCol2, CopyKind kind) {
    CopyCells(0,
              Range{std::min(dstRow1, dstRow2), std::min(dstCol1, dstCol2), std::max(dstRow1, dstRow2),
                    std::max(dstCol1, dstCol2)},
              src, 0,
              Range{std::min(srcRow1, srcRow2), std::min(srcCol1, srcCol2), std::max(srcRow1, srcRow2),
                    std::max(srcCol1, srcCol2)},
              kind);
}

void WorkbookRanges::CopyCells(int dstSheet, const Range& dst, const Workbook& src, int srcSheet,
                               const Range& from, CopyKind kind, bool asUser) {
    wb().Check(dst);
    src.Check(from);
    CopyBlock(wb().Resolve(dstSheet), dst, src, srcSheet, from, kind, asUser, true);
}

bool WorkbookRanges::CopyWritesEveryCell(int ds, const Range& target, const Range& dst, const Worksheet& sws,
                                         const Range& from, CopyKind kind, int srcLast, int cellsToCol,
                                         int rowsTo) const {
    if (kind != CopyKind::All || from.IsWholeRows() || from.IsWholeCols() || target.row2 != dst.row2 ||
        target.col2 != dst.col2 || srcLast != from.row2 || rowsTo < from.row2 || cellsToCol < from.col2)
        return false;
    const Worksheet& ws = wb().sheets_[ds - 1];
    if (&sws == &ws && from.Intersects(target))
        return false;
    if (std::any_of(ws.merges.begin(), ws.merges.end(), [&](const Range& m) { return m.Intersects(target); }))
        return false;
    const auto inColumns = [](const std::vector<CellRec>& cells, int c1, int c2) {
        const auto first = std::lower_bound(cells.begin(), cells.end(), c1,
                                            [](const CellRec& c, int v) { return int(c.col) < v; });
        auto last = first;
        while (last != cells.end() && int(last->col) <= c2)
            ++last;
        return std::pair{first, last};
    };
    // Every source cell has its record: each target cell takes a style and a content.
    for (int r = from.row1; r <= from.row2; ++r) {
        if (r > sws.RowCount())
            return false;
        const auto [first, last] = inColumns(sws.RowRecords()[size_t(r) - 1].cells, from.col1, from.col2);
        if (last - first != from.Cols())
            return false;
    }
    // The target holds no value and no formula, left behind a structure change or not.
    const auto& rows = ws.RowRecords();
    for (int r = target.row1; r <= std::min(target.row2, ws.RowCount()); ++r) {
        const auto [first, last] = inColumns(rows[size_t(r) - 1].cells, target.col1, target.col2);
        for (auto c = first; c != last; ++c)
            if (c->kind != 0 || (c->flags & kHasFormula))
                return false;
    }
    return true;
}

void WorkbookRanges::CopyBlock(int ds, const Range& dst, const Workbook& src, int srcSheet, const Range& from,
                               CopyKind kind, bool asUser, bool registerFormulas, int valuesFrom,
                               int cellsToCol, int rowsTo) {
    const Worksheet& sws = src.SheetAt(srcSheet);
    // A destination that is a multiple of the source repeats it; any other takes one copy at its
    // top-left cell.
    const int tilesR = dst.Rows() % from.Rows() == 0 ? dst.Rows() / from.Rows() : 1;
    const int tilesC = dst.Cols() % from.Cols() == 0 ? dst.Cols() / from.Cols() : 1;
    const Range target{dst.row1, dst.col1, std::min(kMaxRows, dst.row1 + tilesR * from.Rows() - 1),
                       std::min(kMaxCols, dst.col1 + tilesC * from.Cols() - 1)};
    if (asUser)
        wb().RequireUnlocked(ds, target,
                             QStringLiteral("Impossible de coller dans des cellules verrouillées"));

    const bool wantContents = kind != CopyKind::Formats;
    const bool wantFormats = kind == CopyKind::All || kind == CopyKind::Formats;
    const bool keepFormulas = kind != CopyKind::Values;
    const int srcLast = std::min(from.row2, sws.RowCount());
    std::vector<RowRec> rowAttrs;
    if (from.IsWholeRows() && wantFormats)
        for (int r = from.row1; r <= std::min(from.row2, rowsTo); ++r) {
            const RowRec* rr = sws.RowAt(r);
            RowRec a;
            if (rr) {
                a.height = rr->height;
                a.hidden = rr->hidden;
                a.style = rr->style;
                a.hasStyle = rr->hasStyle;
            }
            rowAttrs.push_back(a);
        }

    // The styles of another workbook are interned once per source style, in the order of the
    // cells and then of the rows, whatever the copy keeps.
    constexpr uint32_t kUnmapped = ~uint32_t(0);
    std::vector<uint32_t> styleMap;
    // The source's number-format codes not yet interned here by a style mapped ("General" always
    // is): the only order of the copy a cell can show is that of the codes, in its formats.
    std::vector<bool> codeMapped(src.styles_.CodeCount(), false);
    size_t codesUnmapped = codeMapped.size();
    if (!codeMapped.empty()) {
        codeMapped[0] = true;
        --codesUnmapped;
    }
    auto mapStyle = [&](uint32_t st) {
        if (&src == &wb())
            return st;
        if (st >= styleMap.size())
            styleMap.resize(size_t(st) + 1, kUnmapped);
        if (styleMap[st] == kUnmapped) {
            styleMap[st] = MapStyle(src, st);
            const uint16_t code = src.styles_.At(st).numberFormat;
            if (code < codeMapped.size() && !codeMapped[code]) {
                codeMapped[code] = true;
                --codesUnmapped;
            }
        }
        return styleMap[st];
    };
    // The records of a row from `from`'s first column to `lastCol`. A few columns from the first
    // are counted off from the start of the row: a search would read the row's records here and
    // there, each from memory, where a scan reads the first of them in one go.
    const auto span = [&](const RowRec& row, int lastCol) {
        const auto lower = [&](int col) {
            return std::lower_bound(row.cells.begin(), row.cells.end(), col,
                                    [](const CellRec& c, int v) { return int(c.col) < v; });
        };
        if (from.col1 > 1 || lastCol > 16)
            return std::pair{lower(from.col1), lastCol >= kMaxCols ? row.cells.end() : lower(lastCol + 1)};
        auto end = row.cells.begin();
        while (end != row.cells.end() && int(end->col) <= lastCol)
            ++end;
        return std::pair{row.cells.begin(), end};
    };
    const int lastCopied = std::min(from.col2, cellsToCol);
    // The first copy written below takes that order when it lands whole; one cut off at the edge
    // of the sheet is walked first. The cells left out right of `cellsToCol` take part: the styles
    // come in the same order whether they are copied or not.
    if (&src != &wb() && (dst.row1 + from.Rows() - 1 > kMaxRows || dst.col1 + from.Cols() - 1 > kMaxCols)) {
        for (int r = from.row1; r <= srcLast; ++r) {
            const auto [first, last] = span(sws.RowRef(r), from.col2);
            for (auto c = first; c != last; ++c)
                mapStyle(c->style);
        }
        for (const RowRec& a : rowAttrs)
            mapStyle(a.style);
    }

    // A source the target overlaps is read from an excerpt taken before the target is cleared.
    std::optional<Worksheet> excerpt;
    const Worksheet* read = &sws;
    int readRow1 = from.row1;
    if (&sws == &wb().sheets_[ds - 1] && from.Intersects(target)) {
        excerpt.emplace(sws.Excerpt(from));
        read = &*excerpt;
        readRow1 = 1;
    }

    const WorkbookAccess& srcNames = *src.access_;
    // Clearing the target and filling it is one change: its readers are recalculated once.
    auto hold = wb().access_->Recalc().Defer();
    // The engine hears of the formulas the clear removes with those the copy writes, below. A
    // target whose every cell the copy writes whole, and that holds nothing but formats, is
    // written over without the clear: the clear would only drop the records the copy makes again.
    const bool cleared = !CopyWritesEveryCell(ds, target, dst, sws, from, kind, srcLast, cellsToCol, rowsTo) &&
                         ClearBlock(ds, target,
                                    wantContents && wantFormats ? ClearKind::All
                                    : wantContents              ? ClearKind::Contents
                                                                : ClearKind::Formats,
                                    false);
    // A copy of whole rows with their formats makes every row of the target: made at once.
    if (!rowAttrs.empty())
        wb().sheets_[ds - 1].TouchRow(std::min(target.row2, dst.row1 + int(rowAttrs.size()) - 1));

    // The formulas the copy writes are registered together once they are all in; the clear's and
    // what reads the target are told first, before any of them lands. With no formula in the
    // workbook, and none removed by the clear, no formula reads the target.
    Worksheet& ws = wb().sheets_[ds - 1];
    formula::RecalcManager& recalc = wb().access_->Recalc();
    const bool registerEach = registerFormulas && wantContents;
    if (registerEach && (cleared || wb().FormulaCount() > 0))
        recalc.CellsReplaced({formula::Area{ws.id, ToRect(target)}}, {}, {});
    std::vector<formula::CellKey> written;
    std::vector<const formula::Formula*> writtenFormulas;
    std::vector<formula::Offset> writtenOffsets;
    bool anyOffset = false;
    // A formula of another workbook copied many times is rebound to this one's sheets once, and
    // its copies share that.
    const bool reuseRebound = &src != &wb() && tilesR * tilesC > 1;
    std::unordered_map<const FormulaSlot*, std::shared_ptr<formula::Formula>> rebound;

    // Row by row: the source row's records in the columns copied, written into the target row in
    // one run.
    constexpr int kRowsAhead = 4;
    std::vector<CellRec> seg;
    std::vector<uint16_t> cols;
    for (int tr = 0; tr < tilesR; ++tr)
        for (int tc = 0; tc < tilesC; ++tc) {
            const int baseR = dst.row1 + tr * from.Rows();
            const int baseC = dst.col1 + tc * from.Cols();
            const int dRow = baseR - from.row1, dCol = baseC - from.col1;
            for (int r = from.row1; r <= srcLast && r + dRow <= kMaxRows; ++r) {
                const RowRec* row = read->RowAt(r - from.row1 + readRow1);
                // Each row's records lie apart in memory: those of a few rows on are asked for
                // while this one is copied, which a copy of many rows otherwise waits on.
                if (r + kRowsAhead <= srcLast && r + kRowsAhead <= rowsTo)
                    if (const RowRec* ahead = read->RowAt(r + kRowsAhead - from.row1 + readRow1);
                        ahead && !ahead->cells.empty())
                        formula::PrefetchAddress(ahead->cells.data());
                if (!row)
                    continue;
                // The rows left out below `rowsTo` intern their styles as those right of
                // `cellsToCol` do.
                if (r > rowsTo) {
                    if (&src == &wb() || codesUnmapped == 0)
                        break;
                    const auto [first, end] = span(*row, from.col2);
                    for (auto c = first; c != end && c->col + dCol <= kMaxCols; ++c)
                        mapStyle(c->style);
                    continue;
                }
                seg.clear();
                cols.clear();
                const auto [first, last] = span(*row, lastCopied);
                for (auto c = first; c != last && c->col + dCol <= kMaxCols; ++c) {
                    seg.push_back(*c);
                    cols.push_back(uint16_t(c->col + dCol));
                }
                const bool formulasKept = keepFormulas && r < valuesFrom;
                ws.TouchRun(r + dRow, cols.data(), cols.size(), [&](CellRec& rec, size_t i) {
                    const CellRec& c = seg[i];
                    const uint32_t style = mapStyle(c.style);
                    if (wantFormats)
                        rec.style = style;
                    if (!wantContents)
                        return;
                    const FormulaSlot* f = formulasKept ? read->Formula(c) : nullptr;
                    if (f && f->compiled) {
                        FormulaSlot slot;
                        slot.cached = f->cached;
                        const formula::Offset moved{f->offset.dRow + dRow, f->offset.dCol + dCol};
                        std::shared_ptr<formula::Formula>* own = nullptr;
                        if (reuseRebound) {
                            own = &rebound[f];
                            if (!*own) {
                                *own = std::make_shared<formula::Formula>(
                                    f->offset.IsZero() ? *f->compiled : f->compiled->Copied(f->offset));
                                (*own)->RebindSheets(srcNames, *wb().access_);
                            }
                        }
                        if (&src == &wb() && f->compiled->CopiesByOffset(moved.dRow, moved.dCol)) {
                            // Within the workbook the copy shares the source's compiled formula.
                            slot.compiled = f->compiled;
                            slot.offset = moved;
                            anyOffset = anyOffset || !moved.IsZero();
                        } else if (own && (*own)->CopiesByOffset(dRow, dCol)) {
                            slot.compiled = *own;
                            slot.offset = formula::Offset{dRow, dCol};
                            anyOffset = anyOffset || !slot.offset.IsZero();
                        } else {
                            auto copied = std::make_shared<formula::Formula>(
                                f->offset.IsZero() ? f->compiled->Copied(dRow, dCol)
                                                   : f->compiled->Copied(f->offset).Copied(dRow, dCol));
                            if (&src != &wb())
                                copied->RebindSheets(srcNames, *wb().access_);
                            slot.compiled = std::move(copied);
                        }
                        if (registerEach) {
                            written.push_back(formula::CellKey{ws.id, r + dRow, int(cols[i])});
                            writtenFormulas.push_back(slot.compiled.get());
                            writtenOffsets.push_back(slot.offset);
                        }
                        ws.SetFormulaAt(r + dRow, rec, std::move(slot));
                    } else {
                        ws.SetValueOf(rec, *read, c);
                    }
                });
                // The records left out intern their styles after those copied, as copied they
                // would: another workbook's row is not changed by the copy. Once every code of
                // the source is interned, what they would intern differs in no cell's format.
                if (lastCopied < from.col2 && &src != &wb() && codesUnmapped > 0) {
                    const auto end = span(*row, from.col2).second;
                    for (auto c = last; c != end && c->col + dCol <= kMaxCols; ++c)
                        mapStyle(c->style);
                }
            }
            // After the cells, whose formats the copy of whole rows always sets: the rows' own
            // are interned after theirs.
            for (int i = 0; i < int(rowAttrs.size()) && baseR + i <= kMaxRows; ++i) {
                RowRec& rr = ws.TouchRow(baseR + i);
                rr.height = rowAttrs[i].height;
                rr.hidden = rowAttrs[i].hidden;
                rr.style = mapStyle(rowAttrs[i].style);
                rr.hasStyle = rowAttrs[i].hasStyle;
            }
            if (from.IsWholeRows() && wantFormats && &src != &wb())
                for (int r = rowsTo + 1; r <= from.row2 && codesUnmapped > 0; ++r)
                    mapStyle(r <= sws.RowCount() ? sws.Rows()[r - 1].style : 0);
        }
    if (registerEach) {
        // Copies side by side are written tile after tile: the registration takes them row by row.
        if (tilesC > 1)
            SortByRows(written, writtenFormulas, writtenOffsets);
        recalc.FormulasSet(written, writtenFormulas, anyOffset ? &writtenOffsets : nullptr);
    }
    // A copy of formats only changes no formula and no value, and no formula reads a format:
    // nothing is registered or recalculated again.
    hold.Release();
    wb().Touched(ds, target);
}

void WorkbookRanges::CopySheetFrom(const Workbook& src, int srcSheet, int dstSheet, int valuesFrom,
                                   int cellsToCol, int rowsTo) {
    const Worksheet& from = src.SheetAt(srcSheet);
    const int ds = wb().Resolve(dstSheet);
    // The whole sheet is replaced, rows past the copy included: recalculated once at the end.
    auto hold = wb().access_->Recalc().Defer();
    {
        Worksheet& to = wb().sheets_[ds - 1];
        to.ClearAll();
    }
    // Whole rows: the copy brings the rows' heights and formats too. Its formulas are registered
    // with the whole sheet's below.
    if (from.RowCount() > 0)
        CopyBlock(ds, Range{1, 1, from.RowCount(), kMaxCols}, src, srcSheet,
                  Range{1, 1, from.RowCount(), kMaxCols}, CopyKind::All, false, false, valuesFrom,
                  cellsToCol, rowsTo);
    Worksheet& to = wb().sheets_[ds - 1];
    for (int c = 1; c <= kMaxCols; ++c) {
        to.ColAt(c) = from.ColAt(c);
        to.ColAt(c).style = MapStyle(src, from.ColAt(c).style);
    }
    to.maxRow = from.maxRow;
    to.maxCol = from.maxCol;
    to.protectedOn = from.protectedOn;
    to.view = from.view;
    to.page = from.page;
    to.rowBreaks = from.rowBreaks;
    to.colBreaks = from.colBreaks;
    to.merges = from.merges;
    to.rowHeadings = from.rowHeadings;
    to.colHeadings = from.colHeadings;
    to.objects.clear();
    to.selectedObjects.clear();
    for (DrawingObject o : from.objects) {
        o.id = wb().nextObjectId_++;
        to.objects.push_back(o);
    }
    to.Compact();
    wb().Calc().FormulasReplaced({formula::Area{to.id, ToRect(Range::All())}});
    hold.Release();
    wb().Touched(ds, Range::All());
}

// ---- clear ------------------------------------------------------------------------------------

void WorkbookRanges::ClearRange(int row1, int col1, int row2, int col2, ClearKind kind, bool asUser) {
    ClearCells(0,
               Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)},
               kind, asUser);
}

void WorkbookRanges::ClearCells(int sheet, const Range& range, ClearKind kind, bool asUser) {
    wb().Check(range);
    const int s = wb().Resolve(sheet);
    if (asUser)
        wb().RequireUnlocked(s, range,
                             kind == ClearKind::All
                                 ? QStringLiteral("Il est impossible d'effacer des cellules protégées !")
                                 : QStringLiteral("Il est impossible d'effacer des cellules verrouillées."));
    ClearBlock(s, range, kind, true);
}

bool WorkbookRanges::ClearBlock(int s, const Range& range, ClearKind kind, bool notify) {
    Worksheet& ws = wb().sheets_[s - 1];
    const bool contents = kind != ClearKind::Formats;
    const bool formats = kind != ClearKind::Contents;
    if (formats) {
        if (range.IsWholeCols())
            for (int c = range.col1; c <= range.col2; ++c)
                ws.ColAt(c).style = 0;
        if (range.IsWholeRows())
            for (int r = range.row1; r <= std::min(range.row2, ws.RowCount()); ++r) {
                ws.RowRef(r).hasStyle = false;
                ws.RowRef(r).style = 0;
            }
        auto& m = ws.merges;
        m.erase(std::remove_if(m.begin(), m.end(), [&](const Range& x) { return x.Intersects(range); }),
                m.end());
    }
    const int last = std::min(range.row2, ws.RowCount());
    std::vector<formula::CellKey> removed;
    for (int r = range.row1; r <= last; ++r) {
        // Records released or restyled only: a formula left behind opened rows goes as it is.
        auto& cells = ws.RowRecords()[size_t(r) - 1].cells;
        const auto from = std::lower_bound(cells.begin(), cells.end(), range.col1,
                                           [](const CellRec& c, int v) { return int(c.col) < v; });
        // The records that stay close up in one pass: a wide row is not shifted once per cell.
        auto kept = from;
        auto it = from;
        for (; it != cells.end() && it->col <= range.col2; ++it) {
            if (contents) {
                if (it->flags & kHasFormula)
                    removed.push_back(formula::CellKey{ws.id, r, int(it->col)});
                ws.Release(*it);
            }
            const uint32_t fallback = ws.FallbackStyle(r, it->col);
            if (formats)
                it->style = 0;
            if (it->kind == 0 && !(it->flags & kHasFormula) && it->style == fallback)
                continue;
            if (kept != it)
                *kept = *it;
            ++kept;
        }
        cells.erase(kept, it);
    }
    if (formats && !range.IsWholeCols() && !range.IsWholeRows()) {
        // Cells showing a row or column format keep a record of their own with the default.
        const bool colsStyled =
            std::any_of(ws.Cols().begin() + (range.col1 - 1), ws.Cols().begin() + range.col2,
                        [](const ColRec& c) { return c.style != 0; });
        for (int r = range.row1; r <= range.row2; ++r) {
            const RowRec* rr = ws.RowAt(r);
            const bool rowStyled = rr && rr->hasStyle && rr->style != 0;
            if (rowStyled || (colsStyled && !(rr && rr->hasStyle)))
                for (int c = range.col1; c <= range.col2; ++c)
                    if ((rowStyled || (!(rr && rr->hasStyle) && ws.ColAt(c).style != 0)) && !ws.Find(r, c))
                        ws.Touch(r, c).style = 0;
            if (!rowStyled && r > ws.RowCount())
                break;
        }
    }
    ws.Compact();
    if (!notify) {
        wb().Touched(s, range);
    } else if (!removed.empty()) {
        // The formulas removed are told one by one, with the block's readers: no walk of the
        // index over the block looks for them again.
        formula::RecalcManager& recalc = wb().access_->Recalc();
        auto hold = recalc.Defer();
        for (const formula::CellKey& cell : removed)
            recalc.FormulaRemoved(cell);
        recalc.AreaChanged(formula::Area{ws.id, ToRect(range)});
        hold.Release();
        wb().Touched(s, range);
    } else {
        wb().ValuesChanged(s, range);
    }
    return !removed.empty();
}

// ---- sort -------------------------------------------------------------------------------------

namespace {

struct SortValue {
    int rank = 3; // 0 number, 1 text, 2 logical, 3 error, 4 empty
    double number = 0;
    // Texts only: a key is made by a collator, which costs its making.
    std::optional<QCollatorSortKey> key;
};

// The collator of the default locale, case-insensitive, kept per thread: making one looks the
// locale's collation up again, and a report sorts a small range per task. Made again when the
// default locale has changed.
const QCollator& SortCollator() {
    thread_local std::optional<QCollator> collator;
    thread_local QLocale locale;
    const QLocale now;
    if (!collator || now != locale) {
        collator.emplace(now);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        locale = now;
    }
    return *collator;
}

} // namespace

void WorkbookRanges::Sort(int sheet, const Range& range, bool byRows, const std::vector<SortKey>& keys,
                          bool asUser) {
    wb().Check(range);
    if (keys.empty() || keys.size() > 4)
        Fail(err::InvalidArgument);
    const int s = wb().Resolve(sheet);
    Worksheet& ws = wb().sheets_[s - 1];
    if (asUser)
        wb().RequireUnlocked(
            s, range,
            QStringLiteral("Parmi les cellules sélectionnées, il en est qui sont verrouillées. Le tri est "
                           "impossible."));
    // Sorted formulas move as copies: they must be up to date, and reported where they were.
    ws.SettleThrough(range.row2);
    wb().Calc().ReportSettled();
    const QCollator* collator = nullptr;
    const int n = byRows ? std::min(range.row2, std::max(range.row1 - 1, ws.RowCount())) - range.row1 + 1
                         : range.Cols();
    if (n <= 1)
        return;
    auto valueAt = [&](int item, int key) {
        return byRows ? ws.Value(range.row1 + item, key) : ws.Value(key, range.col1 + item);
    };
    std::vector<std::vector<SortValue>> sortKeys(n, std::vector<SortValue>(keys.size()));
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < keys.size(); ++k) {
            const CellValue v = valueAt(i, keys[k].index);
            SortValue& sv = sortKeys[i][k];
            switch (v.kind) {
            case CellKind::Number:
                sv.rank = 0;
                sv.number = v.number;
                break;
            case CellKind::Text:
                sv.rank = 1;
                if (!collator)
                    collator = &SortCollator();
                sv.key = collator->sortKey(v.text);
                break;
            case CellKind::Logical:
                sv.rank = 2;
                sv.number = v.number;
                break;
            case CellKind::Error:
                sv.rank = 3;
                break;
            case CellKind::Empty:
                sv.rank = 4;
                break;
            }
        }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const SortValue& x = sortKeys[a][k];
            const SortValue& y = sortKeys[b][k];
            if (x.rank == 4 || y.rank == 4) {
                if (x.rank != y.rank)
                    return y.rank == 4; // empty cells last whatever the order
                continue;
            }
            int c = 0;
            if (x.rank != y.rank)
                c = x.rank < y.rank ? -1 : 1;
            else if (x.rank == 1)
                c = x.key->compare(*y.key);
            else if (x.number != y.number)
                c = x.number < y.number ? -1 : 1;
            if (c != 0)
                return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });

    // The formulas the sort moved, row by row where they land, registered together at the end. One
    // that stayed reads what it read: whatever moved under it, its readers are recalculated with
    // the range's.
    std::vector<formula::CellKey> sorted;
    std::vector<const formula::Formula*> sortedFormulas;
    std::vector<formula::Offset> sortedOffsets;
    bool anyOffset = false;
    auto moveFormula = [&](CellRec& c, int dr, int dc, int row) {
        FormulaSlot* f = ws.Formula(c);
        if (!f || !f->compiled || (!dr && !dc))
            return;
        // A copy sharing its compiled formula keeps sharing it where it lands, when it can.
        if (const formula::Offset moved{f->offset.dRow + dr, f->offset.dCol + dc};
            !f->offset.IsZero() && f->compiled->CopiesByOffset(moved.dRow, moved.dCol)) {
            f->offset = moved;
        } else {
            f->compiled = std::make_shared<formula::Formula>(
                f->offset.IsZero() ? f->compiled->Copied(dr, dc) : f->compiled->Copied(f->offset).Copied(dr, dc));
            f->offset = formula::Offset{};
        }
        anyOffset = anyOffset || !f->offset.IsZero();
        sorted.push_back(formula::CellKey{ws.id, row, int(c.col)});
        sortedFormulas.push_back(f->compiled.get());
        sortedOffsets.push_back(f->offset);
    };
    if (byRows) {
        std::vector<std::vector<CellRec>> taken(n);
        for (int i = 0; i < n; ++i)
            taken[i] = ws.Extract(range.row1 + i, range.col1, range.col2);
        for (int i = 0; i < n; ++i) {
            auto recs = std::move(taken[order[i]]);
            for (CellRec& c : recs)
                moveFormula(c, i - order[i], 0, range.row1 + i);
            ws.Place(range.row1 + i, std::move(recs));
        }
    } else {
        const int last = std::min(range.row2, ws.RowCount());
        for (int r = range.row1; r <= last; ++r) {
            auto recs = ws.Extract(r, range.col1, range.col2);
            std::vector<CellRec> placed;
            std::vector<int> where(n);
            for (int i = 0; i < n; ++i)
                where[order[i]] = i;
            for (CellRec& c : recs) {
                const int old = c.col - range.col1;
                c.col = uint16_t(range.col1 + where[old]);
                placed.push_back(c);
            }
            std::sort(placed.begin(), placed.end(),
                      [](const CellRec& a, const CellRec& b) { return a.col < b.col; });
            // Taken in the order of their new columns, where each came from.
            for (CellRec& c : placed) {
                const int now = c.col - range.col1;
                moveFormula(c, 0, now - order[size_t(now)], r);
            }
            ws.Place(r, std::move(placed));
        }
    }
    // What the sort left without a formula is forgotten, the formulas moved are registered where
    // they stand, and what reads the range is recalculated with them: all as one change.
    formula::RecalcManager& recalc = wb().access_->Recalc();
    auto hold = recalc.Defer();
    const formula::Area area{ws.id, ToRect(range)};
    for (const formula::CellKey& cell : recalc.Dependencies().CellsIn(area))
        if (!wb().access_->FormulaAt(cell))
            recalc.FormulaRemoved(cell);
    recalc.FormulasSet(sorted, sortedFormulas, anyOffset ? &sortedOffsets : nullptr);
    recalc.AreaChanged(area);
    hold.Release();
    wb().Touched(s, range);
}

// ---- fill, replace, trim ----------------------------------------------------------------------

void WorkbookRanges::SetFormulaInCells(int sheet, std::vector<std::pair<int, int>> cells, const QString& text) {
    const std::shared_ptr<formula::Formula> f = CompileForCells(sheet, cells, text);
    if (!f)
        return;
    const std::vector<formula::CellKey> keys = StoreInCells(sheet, std::move(cells), [&](int, int) { return f; });
    wb().access_->Recalc().FormulasSet(keys, *f);
    TouchedCells(sheet, keys);
}

void WorkbookRanges::SetFormulaCopiedToCells(int sheet, std::vector<std::pair<int, int>> cells, const QString& text) {
    const std::shared_ptr<formula::Formula> f = CompileForCells(sheet, cells, text);
    if (!f)
        return;
    const auto [row0, col0] = cells.front();
    std::vector<std::shared_ptr<formula::Formula>> made;
    made.reserve(cells.size());
    const std::vector<formula::CellKey> keys = StoreInCells(sheet, std::move(cells), [&](int row, int col) {
        return made.emplace_back(CopyAt(f, row0, col0, row, col));
    });
    CopiesStored(sheet, keys, made);
}

std::shared_ptr<formula::Formula> WorkbookRanges::CopyAt(const std::shared_ptr<formula::Formula>& f, int row0, int col0,
                                                         int row, int col) {
    return row == row0 && col == col0 ? f : std::make_shared<formula::Formula>(f->Copied(row - row0, col - col0));
}

void WorkbookRanges::CopiesStored(int sheet, const std::vector<formula::CellKey>& keys,
                                  const std::vector<std::shared_ptr<formula::Formula>>& made) {
    std::vector<const formula::Formula*> each(made.size());
    for (size_t i = 0; i < made.size(); ++i)
        each[i] = made[i].get();
    wb().access_->Recalc().FormulasSet(keys, each);
    TouchedCells(sheet, keys);
}

void WorkbookRanges::TouchedCells(int sheet, const std::vector<formula::CellKey>& keys) {
    int col1 = kMaxCols;
    int col2 = 1;
    for (const formula::CellKey& k : keys) {
        col1 = std::min(col1, k.col);
        col2 = std::max(col2, k.col);
    }
    wb().Touched(wb().Resolve(sheet), Range{keys.front().row, col1, keys.back().row, col2});
}

std::shared_ptr<formula::Formula> WorkbookRanges::CompileForCells(int sheet, const std::vector<std::pair<int, int>>& cells,
                                                                  const QString& text) {
    if (cells.empty())
        return nullptr;
    for (const auto& [row, col] : cells)
        wb().Check(row, col);
    Worksheet& ws = wb().SheetAt(sheet);
    QString body = text;
    if (body.startsWith(u'='))
        body.remove(0, 1);
    const auto [row0, col0] = cells.front();
    try {
        return std::make_shared<formula::Formula>(
            formula::Formula::Compile(body, formula::CellKey{ws.id, row0, col0}, *wb().access_));
    } catch (const basic::Error&) {
        if (CellRec* rec = ws.Find(row0, col0); rec && (rec->flags & kHasFormula))
            wb().SetValueSRC(sheet, row0, col0, {});
        throw;
    }
}

std::vector<formula::CellKey> WorkbookRanges::StoreInCells(
    int sheet, std::vector<std::pair<int, int>> cells,
    const std::function<std::shared_ptr<formula::Formula>(int row, int col)>& formulaOf) {
    Worksheet& ws = wb().SheetAt(sheet);
    // The cells row by row, each once: every row's records are made in one pass.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::vector<formula::CellKey> keys;
    keys.reserve(cells.size());
    std::vector<uint16_t> cols;
    for (size_t i = 0; i < cells.size();) {
        const int row = cells[i].first;
        cols.clear();
        for (; i < cells.size() && cells[i].first == row; ++i) {
            cols.push_back(uint16_t(cells[i].second));
            keys.push_back(formula::CellKey{ws.id, row, cells[i].second});
        }
        ws.TouchRun(row, cols.data(), cols.size(), [&](CellRec& rec, size_t k) {
            FormulaSlot slot;
            slot.compiled = formulaOf(row, int(cols[k]));
            ws.SetFormulaAt(row, rec, std::move(slot));
        });
    }
    return keys;
}

void WorkbookRanges::FillDown(int sheet, const Range& range) {
    wb().Check(range);
    if (range.Rows() < 2)
        return;
    CopyCells(sheet, Range{range.row1 + 1, range.col1, range.row2, range.col2}, wb(), sheet,
              Range{range.row1, range.col1, range.row1, range.col2});
}

void WorkbookRanges::FillRight(int sheet, const Range& range) {
    wb().Check(range);
    if (range.Cols() < 2)
        return;
    CopyCells(sheet, Range{range.row1, range.col1 + 1, range.row2, range.col2}, wb(), sheet,
              Range{range.row1, range.col1, range.row2, range.col1});
}

// A replacement that only renames defined names in a formula (the legacy name families renamed
// to their French forms) is done on the compiled formula, so nothing else in it is read again.
bool WorkbookRanges::ReplaceInFormulaNames(int sheet, int row, int col, const QString& find,
                                           const QString& replaceBy, Qt::CaseSensitivity cs) {
    Worksheet& ws = wb().sheets_[sheet - 1];
    CellRec* rec = ws.Find(row, col);
    FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr;
    if (!slot || !slot->compiled)
        return false;
    // Only a formula with a name holding `find` can change: the others are not copied.
    const formula::Formula& f = *slot->compiled;
    if (std::none_of(f.Tokens().begin(), f.Tokens().end(), [&](const formula::Formula::Token& t) {
            return t.kind == formula::Formula::TokKind::Name && f.Texts()[size_t(t.index)].contains(find, cs);
        }))
        return false;
    auto mine = std::make_shared<formula::Formula>(slot->offset.IsZero() ? f : f.Copied(slot->offset));
    if (!mine->ReplaceInNames(find, replaceBy, cs, formula::CellKey{ws.id, row, col}, *wb().access_))
        return false;
    wb().StoreFormula(sheet, row, col, std::move(mine));
    return true;
}

namespace {

// Whether `find` opens a call: a function's name, letters only, and its parenthesis.
bool OpensACall(const QString& find) {
    if (find.size() < 2 || !find.endsWith(u'('))
        return false;
    return std::all_of(find.begin(), find.end() - 1, [](QChar c) { return c.isLetter(); });
}

// Whether the text of `f`, as the workbook writes it, can hold `find`, which opens a call
// (OpensACall), without regard to case. In that text a parenthesis comes right after a letter only
// where a function's name opens its arguments; any other such pair lies inside what the formula
// keeps as written: a text, a name, an unknown function's spelling, the name of a sheet it lacks.
// The workbook's own sheet names are the caller's to look at.
bool MayHold(const formula::Formula& f, const QString& find) {
    using formula::Formula;
    const QStringView name = QStringView(find).chopped(1);
    const auto holds = [&](const QString& text) { return text.contains(find, Qt::CaseInsensitive); };
    for (const Formula::Token& t : f.Tokens()) {
        if (t.kind != Formula::TokKind::Function)
            continue;
        if (t.index < 0) {
            if (f.Texts()[size_t(t.nameIndex)].endsWith(name, Qt::CaseInsensitive))
                return true;
            continue;
        }
        // The text is the canonical one, with the English names.
        if (QLatin1StringView(formula::FunctionRepository::Info(t.index).name)
                .endsWith(name, Qt::CaseInsensitive))
            return true;
    }
    return std::any_of(f.Texts().begin(), f.Texts().end(), holds) ||
           std::any_of(f.Refs().begin(), f.Refs().end(),
                       [&](const Formula::RefItem& r) { return holds(r.sheetName); }) ||
           std::any_of(f.Qualifiers().begin(), f.Qualifiers().end(),
                       [&](const Formula::NameQualifier& q) { return holds(q.sheetName); });
}

// Rows of a sheet looked at together for a replacement, on several cores when there are many.
constexpr int kReplaceRowsAPiece = 512;

} // namespace

int WorkbookRanges::ReplaceInRange(int sheet, const Range& range, const QString& find,
                                   const QString& replaceBy, bool matchCase) {
    wb().Check(range);
    if (find.isEmpty())
        return 0;
    const int s = wb().Resolve(sheet);
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A number's entry holds digits, signs, the exponent's letter and the decimal separator
    // only: a search for any other character cannot be found in it, and its text is not made.
    // A bill holds millions of numbers.
    const QChar decimal = Separators().decimal;
    const bool mayBeInNumbers = std::all_of(find.begin(), find.end(), [&](QChar ch) {
        return (ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'+' || ch == u'E' || ch == u'e' ||
               ch == decimal;
    });
    // A search that opens a call can lie in a formula's text only where the formula calls a
    // function of that name, or keeps it in something written as it stands (a text, a name, a sheet
    // it lacks): the others' texts are not made. A bill holds a hundred thousand formulas. A sheet
    // name holding the text could stand in any reference, so it turns the shortcut off.
    bool onlyCalls = OpensACall(find);
    for (const Worksheet& other : wb().sheets_)
        onlyCalls = onlyCalls && !other.name.contains(find, Qt::CaseInsensitive);
    struct Candidate {
        int row, col;
        bool formula;
    };
    const Worksheet& ws = wb().sheets_[s - 1];
    // Searched on several cores, which must find every formula up to date.
    ws.SettleThrough(range.row2);
    wb().Calc().ReportSettled();
    const int lastRow = std::min(range.row2, ws.RowCount());
    const size_t pieces = size_t(std::max(0, lastRow - range.row1 + kReplaceRowsAPiece) / kReplaceRowsAPiece);
    std::vector<std::vector<Candidate>> found(pieces);
    ForEachInParallel(pieces, 4, 1, [&](size_t piece) {
        const int first = range.row1 + int(piece) * kReplaceRowsAPiece;
        for (int r = first; r <= std::min(lastRow, first + kReplaceRowsAPiece - 1); ++r)
            for (const CellRec& c : ws.RowRef(r).cells) {
                if (c.col < range.col1 || c.col > range.col2 || !ws.HasContents(c))
                    continue;
                const bool formula = c.flags & kHasFormula;
                if (!mayBeInNumbers && !formula) {
                    const CellValue v = ws.Value(c);
                    if (v.kind == CellKind::Number && std::isfinite(v.number))
                        continue;
                }
                if (formula && onlyCalls) {
                    const FormulaSlot* slot = ws.Formula(c);
                    if (slot && slot->compiled && !MayHold(*slot->compiled, find))
                        continue;
                }
                found[piece].push_back({r, c.col, formula});
            }
    });
    std::vector<std::pair<int, int>> cells;
    std::vector<size_t> formulas; // the places in `cells` of the formulas
    for (const std::vector<Candidate>& piece : found)
        for (const Candidate& c : piece) {
            if (c.formula)
                formulas.push_back(cells.size());
            cells.emplace_back(c.row, c.col);
        }
    // The formulas' entries are made and searched beforehand on several cores: an entry depends
    // on its formula alone, and a replacement changes its own cell only, so none of them is out of
    // date when its turn comes. Only the entries that hold the text are kept. An entry is "=" and
    // the formula's text: the text is searched without being copied behind the sign.
    std::vector<QString> entries(formulas.size());
    const bool mayStartWithSign = find.startsWith(u'=');
    const QStringView afterSign = QStringView(find).mid(1);
    ForEachInParallel(formulas.size(), 2048, 512, [&](size_t k) {
        QString text = wb().FormulaSRC(s, cells[formulas[k]].first, cells[formulas[k]].second);
        if (text.contains(find, cs) ||
            (mayStartWithSign && (afterSign.isEmpty() || text.startsWith(afterSign, cs))))
            entries[k] = text.prepend(u'=');
    });
    int changed = 0;
    for (size_t i = 0, k = 0; i < cells.size(); ++i) {
        const auto [r, c] = cells[i];
        const bool formula = k < formulas.size() && formulas[k] == i;
        if (formula)
            ++k;
        if (formula && ReplaceInFormulaNames(s, r, c, find, replaceBy, cs)) {
            ++changed;
            continue;
        }
        if (formula && entries[k - 1].isNull())
            continue; // its entry does not hold the text
        const QString entry = formula ? std::move(entries[k - 1]) : wb().EntrySRC(s, r, c);
        if (!entry.contains(find, cs))
            continue;
        const QString next = QString(entry).replace(find, replaceBy, cs);
        try {
            wb().StoreEntry(s, r, c, next);
        } catch (const basic::Error&) {
            // A replacement that breaks a formula keeps the text rather than losing the cell.
            wb().SetValueSRC(s, r, c, CellValue::Text(next));
        }
        ++changed;
    }
    return changed;
}

void WorkbookRanges::DeleteBeyond(int sheet, int lastRow, int lastCol) {
    Worksheet& ws = wb().sheets_[wb().Resolve(sheet) - 1];
    // Never short of the data: what goes is always empty.
    lastRow = std::clamp(std::max(lastRow, ws.LastDataRow()), 0, kMaxRows);
    lastCol = std::clamp(std::max(lastCol, ws.LastDataCol()), 0, kMaxCols);
    for (int r = lastRow + 1; r <= ws.RowCount(); ++r)
        for (CellRec& c : ws.RowRef(r).cells)
            ws.Release(c);
    if (ws.RowCount() > lastRow)
        ws.Rows().resize(lastRow);
    if (lastCol < kMaxCols) {
        for (int r = 1; r <= ws.RowCount(); ++r)
            for (CellRec& c : ws.Extract(r, lastCol + 1, kMaxCols))
                ws.Release(c);
        for (int c = lastCol + 1; c <= kMaxCols; ++c)
            ws.ColAt(c) = ColRec{};
    }
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookRanges::RemoveBottomLinesRightCols() {
    for (int s = 1; s <= wb().NumSheets(); ++s) {
        Worksheet& ws = wb().sheets_[s - 1];
        const int lastRow = ws.LastDataRow();
        const int lastCol = ws.LastDataCol();
        // Only empty rows and columns go, so no formula can lose a referenced value.
        DeleteBeyond(s, lastRow, lastCol);
        ws.maxRow = std::max(1, lastRow);
        ws.maxCol = std::max(1, lastCol);
    }
}

WorkbookRanges::WorkbookRanges(Workbook& book) : wb_(book) {}

} // namespace sheet
