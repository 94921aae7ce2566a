#pragma once
#include <QMap>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/FormulaSlot.h"
#include "platform/sheet/RowStore.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/formula/Formula.h"

// Storage of one sheet. Rows are kept in order by row number, in a store cut into blocks so that
// rows inserted anywhere move only the rows of one block, and only reach the last row ever
// touched; each row keeps its cells sorted by column in a compact record of 16 bytes. Texts and
// formulas live in pools of the sheet, addressed from the record, so a plain number costs no heap
// object and inserting rows only moves row headers.
namespace sheet {

struct CellRec {
    uint16_t col = 0;
    uint8_t kind = 0;  // CellKind of the value; for a formula, of its cached result
    uint8_t flags = 0; // kHasFormula
    uint32_t style = 0;
    union {
        double number; // Number, Logical (0/1), Error (code)
        uint32_t slot; // Text: text pool; formula: formula pool
    };
    CellRec() : number(0) {}
};
static_assert(sizeof(CellRec) == 16);

inline constexpr uint8_t kHasFormula = 1;

struct RowRec {
    std::vector<CellRec> cells;
    int32_t height = -1; // twips; -1 = standard
    uint32_t style = 0;
    bool hasStyle = false;
    bool hidden = false;
    bool IsBlank() const { return cells.empty() && height < 0 && !hasStyle && !hidden; }
};

struct ColRec {
    int32_t width = -1; // 1/256 of a character; -1 = standard
    uint32_t style = 0;
    bool hidden = false;
    bool operator==(const ColRec&) const = default;
};

// Margins in inches, as the callers give them.
struct PageSetup {
    double leftMargin = 0.75;
    double rightMargin = 0.75;
    double topMargin = 1.0;
    double bottomMargin = 1.0;
    double headerMargin = 0.5;
    double footerMargin = 0.5;
    QString header;
    QString footer;
    QString printArea;
    QString printTitles;
    int scale = 100;
    bool fitToPage = false;
    int fitWidth = 1;
    int fitHeight = 1;
    bool landscape = false;
    bool centerHorizontally = false;
    bool centerVertically = false;
    bool blackAndWhite = false;
    bool printGridLines = false;
    bool printHeadings = false;
    bool leftToRight = false;
    int paperSize = 9; // A4
    int firstPageNumber = 1;
    bool operator==(const PageSetup&) const = default;
};

struct SheetView {
    int activeRow = 1;
    int activeCol = 1;
    std::vector<Range> selection{Range::Cell(1, 1)};
    int topRow = 1;
    int leftCol = 1;
    int frozenRows = 0;
    int frozenCols = 0;
    bool gridLines = true;
    bool zerosShown = true;
    int zoom = 100;
    bool rowHeadings = true;
    bool colHeadings = true;
    int colHeadingHeight = -1; // twips; -1 = standard
    int rowHeadingWidth = -1;
    bool operator==(const SheetView&) const = default;
};

// A pool addressed by slot number, kept in chunks of a fixed size: it grows without moving what
// it holds. A copied sheet's pools are full to their capacity, and a vector would move every text
// of the sheet on the first cell written to the copy.
template <typename T> class SlotPool {
public:
    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;

    T& operator[](size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    size_t size() const { return size_; }
    // Taken by value: `v` may be one of the pool's own elements.
    void push_back(T v) {
        if (size_ == chunks_.size() * kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        chunks_.back().push_back(std::move(v));
        ++size_;
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::vector<T>> chunks_; // every one full but the last
    size_t size_ = 0;
};

// Whole rows opened above many formulas, the formulas left as they were until something reaches
// them: a report that opens rows under each of its lines in turn would otherwise rewrite every
// formula below at each opening. The formulas from row `from` down still hold their references
// as they were before the openings `rows`; those above it are up to date.
struct PendingShifts {
    int from = INT_MAX;
    formula::InsertedRows rows;
    // Brought up to date since the workbook last asked, with a result that may differ now.
    std::vector<std::pair<int, int>> settledDirty;
    // A copy settles the formulas pending when it was made without reporting them: the results
    // waiting to be computed again belong to the workbook it was copied from, as they would had
    // the shift been made. Openings made in the copy afterwards are its own.
    bool quiet = false;

    PendingShifts() = default;
    PendingShifts(const PendingShifts& o) : from(o.from), rows(o.rows), quiet(o.from != INT_MAX) {}
    PendingShifts& operator=(const PendingShifts& o) {
        from = o.from;
        rows = o.rows;
        settledDirty.clear();
        quiet = o.from != INT_MAX;
        return *this;
    }
    PendingShifts(PendingShifts&&) = default;
    PendingShifts& operator=(PendingShifts&&) = default;
};

class Worksheet {
public:
    QString name;
    int id = 0;            // stable identifier the formulas use; never reused within a workbook
    int maxRow = kMaxRows; // extent shown and reachable
    int maxCol = kMaxCols;
    bool protectedOn = false;
    SheetView view;
    PageSetup page;
    std::set<int> rowBreaks; // a break above each of these rows
    std::set<int> colBreaks; // a break left of each of these columns
    std::vector<Range> merges;
    QMap<int, QString> rowHeadings;
    QMap<int, QString> colHeadings;
    std::vector<DrawingObject> objects; // in drawing order
    std::vector<int> selectedObjects;   // ids

    // --- cells -------------------------------------------------------------------------------
    const CellRec* Find(int row, int col) const;
    CellRec* Find(int row, int col);
    // The record of (row, col), created empty with the style the cell shows when missing.
    CellRec& Touch(int row, int col);
    // Removes the record (contents and own format).
    void Erase(int row, int col);

    CellValue Value(const CellRec& rec) const;
    CellValue Value(int row, int col) const;
    // Replaces the contents (value or formula) of a record, releasing what it held.
    void SetValue(CellRec& rec, const CellValue& value);
    void SetFormula(CellRec& rec, FormulaSlot slot);
    // Same for the record of row `row` of this sheet (SetFormula is for a sheet being read in).
    void SetFormulaAt(int row, CellRec& rec, FormulaSlot slot);
    void ClearContents(CellRec& rec);
    // The contents of `src`, a record of `from` (this sheet allowed), as a plain value: a formula
    // gives its last result.
    void SetValueOf(CellRec& rec, const Worksheet& from, const CellRec& src);
    // The records of columns cols[0..n) (ascending, distinct) of a row, as Touch makes them one by
    // one, then `each(record, i)` on the record of cols[i] in that order. The row's records are
    // moved once for the whole run rather than once per cell.
    template <typename Each> void TouchRun(int row, const uint16_t* cols, size_t n, Each&& each);
    const FormulaSlot* Formula(const CellRec& rec) const;
    FormulaSlot* Formula(const CellRec& rec);
    const QString& Text(const CellRec& rec) const { return texts_[rec.slot]; }

    // The style a cell shows: its own, else its row's, else its column's.
    uint32_t StyleAt(int row, int col) const;
    uint32_t FallbackStyle(int row, int col) const;

    // --- rows and columns --------------------------------------------------------------------
    int RowCount() const { return int(rows_.size()); } // last touched row
    const RowRec* RowAt(int row) const;
    RowRec& TouchRow(int row);
    const ColRec& ColAt(int col) const { return cols_[col - 1]; }
    ColRec& ColAt(int col) { return cols_[col - 1]; }
    // Every row, with every formula up to date.
    RowStore<RowRec>& Rows() {
        SettleAll();
        return rows_;
    }
    const RowStore<RowRec>& Rows() const {
        SettleAll();
        return rows_;
    }
    // The row `row` (which must exist), its formulas up to date.
    RowRec& RowRef(int row) {
        if (row >= later_.from) [[unlikely]]
            SettleThrough(row);
        return rows_[size_t(row) - 1];
    }
    const RowRec& RowRef(int row) const {
        if (row >= later_.from) [[unlikely]]
            SettleThrough(row);
        return rows_[size_t(row) - 1];
    }
    // The rows as they are held, formulas below pending openings not yet brought up to date: for
    // moving rows and for their look, never for reading or changing a formula.
    RowStore<RowRec>& RowRecords() { return rows_; }
    const RowStore<RowRec>& RowRecords() const { return rows_; }

    // --- formulas shifted later (see PendingShifts) -------------------------------------------
    int PendingFrom() const { return later_.from; }
    bool HasPendingShifts() const { return later_.from <= int(rows_.size()); }
    // Brings the formulas of rows up to `row` up to date.
    void SettleThrough(int row) const;
    void SettleAll() const {
        if (later_.from <= int(rows_.size())) [[unlikely]]
            SettleThrough(int(rows_.size()));
    }
    // Whole rows are about to open before row `row`: the formulas above it are brought up to date.
    void PrepareOpening(int row);
    // The blocks `opened` (as InsertRows names them, rows before any opens) have just opened while
    // the formulas from the first block's row down were left as they were: those from `from` on
    // (a row as it is now) stay pending, and those above it must be up to date.
    void KeepPendingAfter(const std::vector<std::pair<int, int>>& opened, int from);
    // The formulas settled since the last call whose result may have changed.
    std::vector<std::pair<int, int>> TakeSettledDirty() { return std::exchange(later_.settledDirty, {}); }
    std::array<ColRec, kMaxCols>& Cols() { return cols_; }
    const std::array<ColRec, kMaxCols>& Cols() const { return cols_; }

    // Last row and column holding a value or a formula (formats alone do not count); 0 when none.
    int LastDataRow() const;
    int LastDataCol() const;
    int LastDataColInRow(int row) const;
    // The first of rows row1..row2 whose record in column `col` `matches` (given the row and the
    // record), or 0 when none: a walk down one column, each row's record found where it lies,
    // rows without one passed over.
    int FirstRowInColumn(int col, int row1, int row2,
                         const std::function<bool(int row, const CellRec& rec)>& matches) const;
    bool HasContents(const CellRec& rec) const { return rec.kind != 0 || (rec.flags & kHasFormula); }

    // Drops trailing rows that hold nothing at all.
    void Compact();
    void ClearAll();
    size_t FormulaCount() const { return formulas_.size() - freeFormulas_.size(); }

    // Every formula of the sheet, with its position.
    template <typename F> void ForEachFormula(F&& f) {
        // A sheet without formulas is not walked: row inserts run this for every sheet.
        if (FormulaCount() == 0)
            return;
        SettleAll();
        for (size_t r = 0; r < rows_.size(); ++r)
            for (auto& c : rows_[r].cells)
                if (c.flags & kHasFormula)
                    f(int(r) + 1, int(c.col), formulas_[c.slot]);
    }
    template <typename F> void ForEachFormula(F&& f) const {
        // A sheet without formulas is not walked: row inserts run this for every sheet.
        if (FormulaCount() == 0)
            return;
        SettleAll();
        for (size_t r = 0; r < rows_.size(); ++r)
            for (const auto& c : rows_[r].cells)
                if (c.flags & kHasFormula)
                    f(int(r) + 1, int(c.col), formulas_[c.slot]);
    }

    // Frees what a record holds in the pools (for records taken out of their row).
    void Release(CellRec& rec);
    // Takes the records of columns col1..col2 out of a row, and puts records back into a row
    // (their columns must be free there).
    std::vector<CellRec> Extract(int row, int col1, int col2);
    void Place(int row, std::vector<CellRec>&& recs);
    // The records of a range with their texts and formulas, in a sheet of their own whose row 1
    // is the range's first row; the columns keep their numbers.
    Worksheet Excerpt(const Range& range) const;

private:
    uint32_t AddText(const QString& text);
    uint32_t AddFormula(FormulaSlot&& slot);
    void SettleFormula(int row, CellRec& rec);
    // The row as held, formulas below pending openings as they are.
    const RowRec* HeldRowAt(int row) const;

    mutable PendingShifts later_;
    RowStore<RowRec> rows_;
    std::array<ColRec, kMaxCols> cols_{};
    SlotPool<QString> texts_;
    std::vector<uint32_t> freeTexts_;
    SlotPool<FormulaSlot> formulas_;
    std::vector<uint32_t> freeFormulas_;
};

// Inline: a block copy calls these for every cell.
inline uint32_t Worksheet::AddText(const QString& text) {
    if (!freeTexts_.empty()) {
        const uint32_t i = freeTexts_.back();
        freeTexts_.pop_back();
        texts_[i] = text;
        return i;
    }
    texts_.push_back(text);
    return uint32_t(texts_.size() - 1);
}

inline void Worksheet::SetValueOf(CellRec& rec, const Worksheet& from, const CellRec& src) {
    if (src.flags & kHasFormula) {
        SetValue(rec, from.formulas_[src.slot].cached);
        return;
    }
    if (HasContents(rec))
        Release(rec);
    else
        rec.number = 0;
    rec.kind = src.kind;
    if (src.kind == uint8_t(CellKind::Text))
        rec.slot = AddText(from.texts_[src.slot]);
    else if (src.kind != uint8_t(CellKind::Empty))
        rec.number = src.number;
}

namespace detail {
// Whether every column of cols[0..n) has its record among cells[first..last).
inline bool AllPresent(const std::vector<CellRec>& cells, size_t first, size_t last, const uint16_t* cols,
                       size_t n) {
    if (last - first < n)
        return false;
    size_t j = first;
    for (size_t i = 0; i < n; ++i) {
        while (j < last && cells[j].col < cols[i])
            ++j;
        if (j == last || cells[j].col != cols[i])
            return false;
    }
    return true;
}
} // namespace detail

template <typename Each> void Worksheet::TouchRun(int row, const uint16_t* cols, size_t n, Each&& each) {
    if (n == 0)
        return;
    RowRec& r = TouchRow(row);
    std::vector<CellRec>& cells = r.cells;
    const auto lower = [&](int col) {
        return size_t(std::lower_bound(cells.begin(), cells.end(), col,
                                       [](const CellRec& c, int v) { return int(c.col) < v; }) -
                      cells.begin());
    };
    const auto fresh = [&](uint16_t col) {
        CellRec rec;
        rec.col = col;
        rec.style = r.hasStyle ? r.style : cols_[col - 1].style;
        return rec;
    };
    const size_t first = lower(cols[0]);
    const size_t last = lower(cols[n - 1] + 1);
    if (first == last) {
        cells.insert(cells.begin() + std::ptrdiff_t(first), n, CellRec{});
        for (size_t i = 0; i < n; ++i)
            cells[first + i] = fresh(cols[i]);
    } else if (!detail::AllPresent(cells, first, last, cols, n)) {
        // Records already in the span keep their place among the new ones.
        std::vector<CellRec> merged;
        merged.reserve(n + (last - first));
        size_t j = first;
        for (size_t i = 0; i < n; ++i) {
            while (j < last && cells[j].col < cols[i])
                merged.push_back(cells[j++]);
            if (j < last && cells[j].col == cols[i])
                merged.push_back(cells[j++]);
            else
                merged.push_back(fresh(cols[i]));
        }
        merged.insert(merged.end(), cells.begin() + std::ptrdiff_t(j), cells.begin() + std::ptrdiff_t(last));
        cells.erase(cells.begin() + std::ptrdiff_t(first), cells.begin() + std::ptrdiff_t(last));
        cells.insert(cells.begin() + std::ptrdiff_t(first), merged.begin(), merged.end());
    }
    size_t k = first;
    for (size_t i = 0; i < n; ++i) {
        while (cells[k].col != cols[i])
            ++k;
        each(cells[k], i);
    }
}

} // namespace sheet
