#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/CellMap.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/IndexRows.h"
#include "platform/sheet/formula/Reference.h"
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sheet::formula {

// Who reads what: for every formula cell the cells and areas it reads (defined names expanded into
// the areas of their definitions) and the names it uses. Single cells are indexed by cell, areas
// by sheet, column and block of rows, so finding the readers of one cell costs what is near it.
// Rows are filed as IndexRows keeps them: whole rows inserted or deleted move nothing filed.
class DependencyManager {
public:
    // (Re)registers the formula of `cell`: `formula` copied by `offset` (see Offset).
    void Add(const CellKey& cell, const Formula& formula, const CellAccess& access, const Offset& offset = {});
    // Registers the formula of a cell that is not registered: a whole workbook registered after
    // Clear() names each cell once, and looking for what is not there costs a miss per formula.
    void AddNew(const CellKey& cell, const Formula& formula, const CellAccess& access);
    void Remove(const CellKey& cell);
    void Clear();
    // Registers the formulas of cells none of which is registered, as AddNew one after the other
    // would: what each reads is found on several cores, the index by position filled on a core
    // of its own.
    // `offsets`, when given, holds each formula's offset (see Offset), else every one is zero.
    void AddAllNew(const std::vector<std::pair<CellKey, const Formula*>>& formulas, const CellAccess& access,
                   const std::vector<Offset>* offsets = nullptr);
    // (Re)registers `formula` as the formula of each of `cells` (of one sheet, in the order of its
    // rows and then columns, each named once), as Add for each would. A formula that reads no
    // cell and no name costs no reading to file: its cells are placed in one ordered pass.
    void AddMany(const std::vector<CellKey>& cells, const Formula& formula, const CellAccess& access);
    // (Re)registers `formulas[i]` as the formula of `cells[i]` for each i (cells of one sheet, in
    // the order of its rows and then columns, each named once), as Add for each in turn would:
    // the cells are placed in the index by position in one ordered pass. `offsets`, when given,
    // holds each formula's offset (see Offset), else every one is zero.
    void AddEach(const std::vector<CellKey>& cells, const std::vector<const Formula*>& formulas,
                 const CellAccess& access, const std::vector<Offset>* offsets = nullptr);

    // Where `cell` is once the cells of sheet `sheetId` gave way for (`insert`) or closed up over
    // `area` in the direction `shift`, as the workbook moves them; nullopt when it was deleted or
    // pushed off the sheet.
    static std::optional<CellKey> ShiftedCell(const CellKey& cell, int sheetId, const Rect& area, Shift shift,
                                              bool insert);
    // The cells moved as ShiftedCell says: the registrations of formulas that moved follow them
    // with what they read unchanged, those of deleted formulas go. The formulas `again`, named
    // by where they are now, are dropped instead, for the caller to register them anew: those
    // whose references or names changed, since what they read is no longer what was recorded.
    void CellsShifted(int sheetId, const Rect& area, Shift shift, bool insert,
                      const std::unordered_set<CellKey, CellKeyHash>& again);
    // Whole rows of sheet `sheetId` opened (`insert`) or closed up at `at`: the formulas of the
    // rows deleted or pushed off the sheet go, every other registration stays as it was, which
    // holds for each formula whose references moved with the cells they read. The caller
    // registers again those whose references grew, shrank or were lost. False when the index
    // rows around the change have no room left: the caller then registers everything anew.
    bool RowsShifted(int sheetId, int at, int count, bool insert);
    // Blocks of whole rows opened at once, each `(first, last)` as the rows are before any opens,
    // in increasing order and apart: the same as RowsShifted for each from the last block up.
    bool RowsInserted(int sheetId, const std::vector<std::pair<int, int>>& blocks);

    // Changes whenever a registration changes: what was derived from the index (an evaluation
    // order) holds while it stays the same.
    uint64_t Version() const { return version_; }
    bool Contains(const CellKey& cell) const { return entries_.contains(In(cell)); }
    // Same, answered without a look-up for a cell of a column that holds no registered formula.
    bool HoldsFormula(const CellKey& cell) const { return Counted(formulasInColumn_, cell) && Contains(cell); }
    // Whether `cell` is registered, and if so whether its formula reads any cell or name.
    enum class Registration { None, ReadsNothing, Reads };
    Registration RegistrationOf(const CellKey& cell) const;
    size_t Count() const { return entries_.size(); }
    // Formula cells registered, in no particular order.
    std::vector<CellKey> Cells() const;

    // Registered formula cells lying in `area`, in no particular order; costs what lies in the
    // area's rows, or the area itself when it is small.
    std::vector<CellKey> CellsIn(const Area& area) const;

    // Appends the formula cells that read `cell` directly.
    void DependentsOf(const CellKey& cell, std::vector<CellKey>& out) const;
    // Same for each of `cells` in turn; the index is read a few cells ahead, so that finding the
    // readers of many cells does not wait on memory for each.
    void DependentsOfEach(const std::vector<CellKey>& cells, std::vector<CellKey>& out) const;
    // Asks memory for what DependentsOf and Contains read first for `cell`, to be asked shortly.
    void Prefetch(const CellKey& cell) const {
        const CellKey filed = In(cell);
        if (ColumnRead(cell))
            cellReaders_.Prefetch(filed);
        entries_.Prefetch(filed);
    }
    // Appends the formula cells that read any cell of `area` directly (a formula reading two of
    // its cells, or two areas over it, comes twice).
    void DependentsOfArea(const Area& area, std::vector<CellKey>& out) const;
    // The formula cells that use `name` (without regard to case).
    // The formula cells that read any cell of `area` directly, as DependentsOfArea, but of them
    // those lying in the area only when they read it through an area. For an area of whole rows
    // this costs what reads into it from above or from other sheets, not every cell read in the
    // workbook; any other area is asked of DependentsOfArea.
    void ReadersFromOutside(const Area& area, std::vector<CellKey>& out) const;
    // The formula cells that read, through an area, any cell of the rows `spans` (first and last
    // row of each; increasing and apart) of sheet `sheetId`, each once, in no particular order:
    // one pass over the area readers, whatever the number of spans.
    std::vector<CellKey> AreaReadersOfRows(int sheetId, const std::vector<std::pair<int, int>>& spans) const;
    std::vector<CellKey> UsersOfName(const QString& name) const;
    bool NameIsUsed(const QString& name) const;

private:
    struct Entry {
        CellList cells;
        // What few formulas read, kept apart: the entries of the many that read cells only stay
        // small, and so does the table that holds them side by side. Made when first filled.
        struct Rest {
            std::vector<Area> areas;
            std::vector<QString> names; // upper case
        };
        std::unique_ptr<Rest> rest;
        const std::vector<Area>& Areas() const { return rest ? rest->areas : NoAreas(); }
        const std::vector<QString>& Names() const { return rest ? rest->names : NoNames(); }
        Rest& Made() {
            if (!rest)
                rest = std::make_unique<Rest>();
            return *rest;
        }
        static const std::vector<Area>& NoAreas() {
            static const std::vector<Area> none;
            return none;
        }
        static const std::vector<QString>& NoNames() {
            static const std::vector<QString> none;
            return none;
        }
    };
    struct BucketKey {
        int sheet;
        int col;
        int block;
        bool operator==(const BucketKey&) const = default;
    };
    struct BucketHash {
        size_t operator()(const BucketKey& k) const noexcept {
            return std::hash<long long>()((static_cast<long long>(k.sheet) << 40) ^
                                          (static_cast<long long>(k.col) << 20) ^ k.block);
        }
    };
    struct AreaReader {
        Area area;
        CellKey reader;
    };
    static constexpr int kRowBlock = 512; // sheet rows, as first filed
    // Formula cells by sheet, row, column: what lies from a row on is found without visiting the
    // rest of the registry (a row insert asks for every formula below it).
    struct ByRow {
        bool operator()(const CellKey& x, const CellKey& y) const noexcept {
            if (x.sheet != y.sheet)
                return x.sheet < y.sheet;
            return x.row != y.row ? x.row < y.row : x.col < y.col;
        }
    };

    // Cells as filed, and back.
    CellKey In(const CellKey& k) const { return CellKey{k.sheet, rows_.ToIndex(k.sheet, k.row), k.col}; }
    CellKey Out(const CellKey& k) const { return CellKey{k.sheet, rows_.FromIndex(k.sheet, k.row), k.col}; }
    // The filed rows of `r`'s rows, exactly.
    Rect In(int sheet, const Rect& r) const {
        return Rect{rows_.ToIndex(sheet, r.row1), r.col1, rows_.ToIndex(sheet, r.row2), r.col2};
    }
    static int BlockOf(int indexRow) { return indexRow / (kRowBlock * IndexRows::kSpacing); }
    Entry MakeEntry(const CellKey& cell, const Formula& formula, const CellAccess& access,
                    const Offset& offset = {}) const;
    void LinkAreasAndNames(const CellKey& cell, const Entry& e);
    void Unregister(const CellKey& cell, const Entry& e);
    void Link(const CellKey& cell, Entry&& e);
    void RemoveFiled(const CellKey& filed);
    // Removes the formulas of the filed rows `first` to `last` of sheet `sheetId`, as Remove for
    // each would: those rows' run of the index by position goes at once, and the other indexes
    // are each filtered in one pass when the formulas leaving are a large share of them.
    void RemoveFiledRows(int sheetId, int first, int last);
    // Links the readings of `e`, the entry of `cell` (as filed), into the indexes of readers.
    void LinkReadings(const CellKey& cell, const Entry& e);
    // The area readers of the buckets `filed` (the area as filed) covers, each once.
    void AreaReadersOf(const Area& area, const Rect& filed, std::vector<CellKey>& out) const;
    // A single cell read from another sheet or from a row below the reader's.
    static bool Forward(const CellKey& reader, const CellKey& read) {
        return read.sheet != reader.sheet || read.row > reader.row;
    }
    struct ByReadThenReader {
        bool operator()(const std::pair<CellKey, CellKey>& x, const std::pair<CellKey, CellKey>& y) const noexcept {
            const ByRow by;
            if (by(x.first, y.first))
                return true;
            if (by(y.first, x.first))
                return false;
            return by(x.second, y.second);
        }
    };
    // By sheet and column, how many of something the index holds there.
    using ColumnCounts = std::vector<std::vector<uint32_t>>;
    // Whether `counts` holds any for the column of `cell`. A miscount only errs towards yes: a
    // count taken below zero wraps to a large number.
    static bool Counted(const ColumnCounts& counts, const CellKey& cell) {
        if (cell.sheet < 0 || size_t(cell.sheet) >= counts.size() || cell.col < 0 || cell.col > kMaxCol)
            return cell.sheet < 0 || cell.col < 0 || cell.col > kMaxCol;
        const std::vector<uint32_t>& cols = counts[size_t(cell.sheet)];
        return !cols.empty() && cols[size_t(cell.col)] != 0;
    }
    static void Count(ColumnCounts& counts, int sheet, int col, int delta);
    // Whether a formula reads a single cell of the column of `cell`: a cell of any other column
    // has no reader in cellReaders_, which is then not looked at.
    bool ColumnRead(const CellKey& cell) const { return Counted(readsInColumn_, cell); }
    // Whether an area read by a formula covers cells of the column of `cell`: for a cell of any
    // other column areaReaders_ is not looked at.
    bool ColumnReadAsArea(const CellKey& cell) const { return Counted(areasInColumn_, cell); }
    // The registered formulas of the column of `filed` grew or shrank by `delta`.
    void CountFormulas(const CellKey& filed, int delta) { Count(formulasInColumn_, filed.sheet, filed.col, delta); }
    // The readings of cells of `read`'s column grew or shrank by `delta`.
    void CountReadings(const CellKey& read, int delta) { Count(readsInColumn_, read.sheet, read.col, delta); }
    // The area readers listed in the buckets of column `col` grew or shrank by `delta`.
    void CountAreaReaders(int sheet, int col, int delta) { Count(areasInColumn_, sheet, col, delta); }
    // Takes the entries of `cells` (each named once, as filed) out with all their readings, each
    // list of readers filtered once however many of them leave it.
    std::vector<std::pair<CellKey, Entry>> Extract(const std::vector<CellKey>& cells);

    uint64_t version_ = 0;
    IndexRows rows_;
    // Every key and every cell or area an entry reads is filed by index row.
    CellMap<Entry> entries_;
    std::set<CellKey, ByRow> placed_; // the keys of entries_
    CellMap<CellList> cellReaders_;   // in the order the readers came
    // By sheet and column, how many entries entries_ holds.
    ColumnCounts formulasInColumn_;
    // By sheet and column, how many (cell read, reader) pairs cellReaders_ holds.
    ColumnCounts readsInColumn_;
    // (cell read, reader) of the readings Forward says, in the order of the cells read: what
    // reads into rows from above them.
    std::set<std::pair<CellKey, CellKey>, ByReadThenReader> forward_;
    std::unordered_map<BucketKey, std::vector<AreaReader>, BucketHash> areaReaders_;
    // By sheet and column, how many area readers the buckets of areaReaders_ list.
    ColumnCounts areasInColumn_;
    std::unordered_map<QString, std::unordered_set<CellKey, CellKeyHash>> nameUsers_;
};

} // namespace sheet::formula
