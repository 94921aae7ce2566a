#include "platform/sheet/Worksheet.h"

#include <algorithm>

namespace sheet {

namespace {

auto Lower(std::vector<CellRec>& cells, int col) {
    return std::lower_bound(cells.begin(), cells.end(), col,
                            [](const CellRec& c, int v) { return int(c.col) < v; });
}
auto Lower(const std::vector<CellRec>& cells, int col) {
    return std::lower_bound(cells.begin(), cells.end(), col,
                            [](const CellRec& c, int v) { return int(c.col) < v; });
}

} // namespace

const RowRec* Worksheet::RowAt(int row) const {
    if (row >= later_.from) [[unlikely]]
        SettleThrough(row);
    return HeldRowAt(row);
}

const RowRec* Worksheet::HeldRowAt(int row) const {
    return row >= 1 && row <= int(rows_.size()) ? &rows_[row - 1] : nullptr;
}

void Worksheet::SetFormulaAt(int row, CellRec& rec, FormulaSlot slot) {
    // Written in its own place: it must not be taken for one left behind.
    if (row >= later_.from)
        SettleThrough(row);
    SetFormula(rec, std::move(slot));
}

RowRec& Worksheet::TouchRow(int row) {
    if (row > int(rows_.size()))
        rows_.resize(row);
    return rows_[row - 1];
}

void Worksheet::SettleThrough(int row) const {
    if (row < later_.from)
        return;
    auto& self = const_cast<Worksheet&>(*this);
    const int last = std::min(row, int(rows_.size()));
    if (later_.from <= last) {
        auto end = self.rows_.begin() + std::ptrdiff_t(last);
        for (auto it = self.rows_.begin() + std::ptrdiff_t(later_.from - 1); it != end; ++it)
            for (CellRec& c : it->cells)
                if (c.flags & kHasFormula)
                    self.SettleFormula(int(it.Index()) + 1, c);
    }
    if (last >= int(rows_.size())) {
        later_.from = INT_MAX;
        later_.rows = formula::InsertedRows();
        later_.quiet = false;
    } else {
        later_.from = row + 1;
    }
}

void Worksheet::SettleFormula(int row, CellRec& rec) {
    FormulaSlot& slot = formulas_[rec.slot];
    std::shared_ptr<formula::Formula>& f = slot.compiled;
    if (!f)
        return;
    formula::Formula::Effect effect;
    effect.hostDRow = later_.rows.LoweredBy(row);
    // The cell's formula as it reads now (a shared copy's own form is made to be changed).
    std::shared_ptr<formula::Formula> now;
    if (!slot.offset.IsZero()) {
        // A copy sharing its compiled formula: changed, it takes a formula of its own.
        now = std::make_shared<formula::Formula>(f->Copied(slot.offset));
        if (now->InsertRows(id, id, later_.rows, effect)) {
            f = now;
            slot.offset = formula::Offset{};
        }
    } else if (f.use_count() > 1) {
        // Shared with a copy of the workbook: change a private copy, keep the shared one.
        auto mine = std::make_shared<formula::Formula>(*f);
        if (mine->InsertRows(id, id, later_.rows, effect))
            f = std::move(mine);
    } else {
        f->InsertRows(id, id, later_.rows, effect);
    }
    // A name may read where its user is; an end held at the sheet's last row may have lost rows
    // pushed off it: both are counted as changed, which only costs a recalculation.
    const formula::Formula& reads = now ? *now : *f;
    if (!later_.quiet &&
        (effect.valueMayChange || (effect.hostDRow != 0 && reads.UsesNames()) || reads.ReachesLastRow(id)))
        later_.settledDirty.emplace_back(row, int(rec.col));
}

void Worksheet::PrepareOpening(int row) {
    // A copy's pending formulas are settled quietly before its own openings join them.
    if (later_.quiet)
        SettleAll();
    else
        SettleThrough(row - 1);
}

void Worksheet::KeepPendingAfter(const std::vector<std::pair<int, int>>& opened, int from) {
    if (later_.from == INT_MAX)
        later_.rows = formula::InsertedRows(opened);
    else
        later_.rows.ThenOpened(opened);
    later_.from = from;
    if (from > int(rows_.size())) {
        later_.from = INT_MAX;
        later_.rows = formula::InsertedRows();
    }
}

const CellRec* Worksheet::Find(int row, int col) const {
    const RowRec* r = HeldRowAt(row);
    if (!r || r->cells.empty())
        return nullptr;
    // A wide row's first and last records are read where they lie: a cell at either end of the
    // row, or outside it, needs no search through the records between, each from memory.
    const std::vector<CellRec>& cells = r->cells;
    const CellRec* found = nullptr;
    if (col <= cells.front().col) {
        found = col == cells.front().col ? &cells.front() : nullptr;
    } else if (col >= cells.back().col) {
        found = col == cells.back().col ? &cells.back() : nullptr;
    } else {
        const auto it = Lower(cells, col);
        found = it->col == col ? &*it : nullptr;
    }
    if (!found)
        return nullptr;
    // A value, or a formula's last result, reads the same whether the formula is up to date or
    // not; what it holds is brought up to date before anyone can reach it.
    if ((found->flags & kHasFormula) && row >= later_.from) [[unlikely]]
        SettleThrough(row);
    return found;
}

CellRec* Worksheet::Find(int row, int col) {
    return const_cast<CellRec*>(std::as_const(*this).Find(row, col));
}

uint32_t Worksheet::FallbackStyle(int row, int col) const {
    const RowRec* r = HeldRowAt(row);
    if (r && r->hasStyle)
        return r->style;
    return cols_[col - 1].style;
}

uint32_t Worksheet::StyleAt(int row, int col) const {
    if (const CellRec* c = Find(row, col))
        return c->style;
    return FallbackStyle(row, col);
}

CellRec& Worksheet::Touch(int row, int col) {
    const uint32_t style = FallbackStyle(row, col);
    RowRec& r = TouchRow(row);
    auto it = Lower(r.cells, col);
    if (it != r.cells.end() && it->col == col) {
        if ((it->flags & kHasFormula) && row >= later_.from) [[unlikely]]
            SettleThrough(row);
        return *it;
    }
    CellRec rec;
    rec.col = uint16_t(col);
    rec.style = style;
    return *r.cells.insert(it, rec);
}

void Worksheet::Erase(int row, int col) {
    if (row < 1 || row > int(rows_.size()))
        return;
    auto& cells = rows_[row - 1].cells;
    auto it = Lower(cells, col);
    if (it != cells.end() && it->col == col) {
        Release(*it);
        cells.erase(it);
    }
}

uint32_t Worksheet::AddFormula(FormulaSlot&& slot) {
    if (!freeFormulas_.empty()) {
        const uint32_t i = freeFormulas_.back();
        freeFormulas_.pop_back();
        formulas_[i] = std::move(slot);
        return i;
    }
    formulas_.push_back(std::move(slot));
    return uint32_t(formulas_.size() - 1);
}

void Worksheet::Release(CellRec& rec) {
    if (rec.flags & kHasFormula) {
        formulas_[rec.slot] = FormulaSlot{};
        freeFormulas_.push_back(rec.slot);
    } else if (rec.kind == uint8_t(CellKind::Text)) {
        texts_[rec.slot] = QString();
        freeTexts_.push_back(rec.slot);
    }
    rec.flags = 0;
    rec.kind = 0;
    rec.number = 0;
}

CellValue Worksheet::Value(const CellRec& rec) const {
    if (rec.flags & kHasFormula)
        return formulas_[rec.slot].cached;
    switch (CellKind(rec.kind)) {
    case CellKind::Empty:
        return {};
    case CellKind::Text:
        return CellValue::Text(texts_[rec.slot]);
    default:
        return {CellKind(rec.kind), rec.number, {}};
    }
}

CellValue Worksheet::Value(int row, int col) const {
    const CellRec* c = Find(row, col);
    return c ? Value(*c) : CellValue{};
}

void Worksheet::SetValue(CellRec& rec, const CellValue& value) {
    Release(rec);
    rec.kind = uint8_t(value.kind);
    if (value.kind == CellKind::Text)
        rec.slot = AddText(value.text);
    else if (value.kind != CellKind::Empty)
        rec.number = value.number;
}

void Worksheet::SetFormula(CellRec& rec, FormulaSlot slot) {
    Release(rec);
    rec.kind = uint8_t(slot.cached.kind);
    rec.flags = kHasFormula;
    rec.slot = AddFormula(std::move(slot));
}

void Worksheet::ClearContents(CellRec& rec) {
    Release(rec);
}

const FormulaSlot* Worksheet::Formula(const CellRec& rec) const {
    return (rec.flags & kHasFormula) ? &formulas_[rec.slot] : nullptr;
}
FormulaSlot* Worksheet::Formula(const CellRec& rec) {
    return (rec.flags & kHasFormula) ? &formulas_[rec.slot] : nullptr;
}

int Worksheet::LastDataRow() const {
    // Walked up from the end by iterator: a walk down the sheet that asks for the last row at
    // each step keeps its place in the row store.
    for (auto it = rows_.end(); it != rows_.begin();) {
        --it;
        for (const auto& c : it->cells)
            if (HasContents(c))
                return int(it.Index()) + 1;
    }
    return 0;
}

int Worksheet::LastDataCol() const {
    int last = 0;
    for (const auto& r : rows_)
        for (auto it = r.cells.rbegin(); it != r.cells.rend(); ++it)
            if (HasContents(*it)) {
                last = std::max(last, int(it->col));
                break;
            }
    return last;
}

int Worksheet::LastDataColInRow(int row) const {
    const RowRec* r = HeldRowAt(row);
    if (!r)
        return 0;
    for (auto it = r->cells.rbegin(); it != r->cells.rend(); ++it)
        if (HasContents(*it))
            return it->col;
    return 0;
}

int Worksheet::FirstRowInColumn(int col, int row1, int row2,
                                const std::function<bool(int row, const CellRec& rec)>& matches) const {
    row1 = std::max(row1, 1);
    row2 = std::min(row2, int(rows_.size()));
    if (row2 < row1)
        return 0;
    // Read as held: a record's value, and a formula's last result, do not wait on the openings
    // whose references are still to be shifted.
    const auto end = rows_.begin() + std::ptrdiff_t(row2);
    for (auto it = rows_.begin() + std::ptrdiff_t(row1 - 1); it != end; ++it) {
        const std::vector<CellRec>& cells = it->cells;
        if (cells.empty() || col < cells.front().col || col > cells.back().col)
            continue;
        const CellRec* rec = nullptr;
        if (col == cells.front().col) {
            rec = &cells.front();
        } else {
            const auto at = Lower(cells, col);
            rec = at->col == col ? &*at : nullptr;
        }
        if (rec && matches(int(it.Index()) + 1, *rec))
            return int(it.Index()) + 1;
    }
    return 0;
}

std::vector<CellRec> Worksheet::Extract(int row, int col1, int col2) {
    std::vector<CellRec> out;
    if (row >= later_.from)
        SettleThrough(row);
    if (row < 1 || row > int(rows_.size()))
        return out;
    auto& cells = rows_[row - 1].cells;
    auto first = Lower(cells, col1);
    auto last = Lower(cells, col2 + 1);
    out.assign(first, last);
    cells.erase(first, last);
    return out;
}

void Worksheet::Place(int row, std::vector<CellRec>&& recs) {
    if (recs.empty())
        return;
    auto& cells = TouchRow(row).cells;
    auto at = Lower(cells, recs.front().col);
    cells.insert(at, recs.begin(), recs.end());
}

Worksheet Worksheet::Excerpt(const Range& range) const {
    Worksheet out;
    SettleThrough(range.row2);
    const int last = std::min(range.row2, RowCount());
    for (int r = range.row1; r <= last; ++r) {
        const auto& cells = rows_[r - 1].cells;
        auto it = Lower(cells, range.col1);
        const auto end = Lower(cells, range.col2 + 1);
        if (it == end)
            continue;
        std::vector<CellRec>& to = out.TouchRow(r - range.row1 + 1).cells;
        to.reserve(size_t(end - it));
        for (; it != end; ++it) {
            CellRec c = *it;
            if (c.flags & kHasFormula)
                c.slot = out.AddFormula(FormulaSlot(formulas_[c.slot]));
            else if (c.kind == uint8_t(CellKind::Text))
                c.slot = out.AddText(texts_[c.slot]);
            to.push_back(c);
        }
    }
    return out;
}

void Worksheet::Compact() {
    // The blank rows at the end go at once: one by one, a long sheet cleared from its top would
    // mend its blocks again at each row.
    size_t kept = rows_.size();
    while (kept > 0 && rows_[kept - 1].IsBlank())
        --kept;
    rows_.resize(kept);
    if (later_.from > int(kept)) {
        later_.from = INT_MAX;
        later_.rows = formula::InsertedRows();
        later_.quiet = false;
    }
}

void Worksheet::ClearAll() {
    later_ = PendingShifts();
    rows_.clear();
    cols_.fill(ColRec{});
    texts_.clear();
    freeTexts_.clear();
    formulas_.clear();
    freeFormulas_.clear();
    merges.clear();
    rowBreaks.clear();
    colBreaks.clear();
    rowHeadings.clear();
    colHeadings.clear();
    objects.clear();
    selectedObjects.clear();
}

} // namespace sheet
