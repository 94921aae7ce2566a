/*
 * Gives the formula tests a workbook held in ordered maps, which serves as the host its
 * recalculation manager reads from and stores results into. The setters change a cell or name
 * first and notify the manager afterwards, so that it finds the new state when it looks. Put and
 * PutFormula skip that notice and leave it to the caller. Structure changes rebuild the cell map,
 * adjust formulas and names, and only then have the manager rebuild its index or shift it in
 * place.
 */
#pragma once
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QString and not move into formulatest.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace formulatest {

using namespace sheet::formula;

// A small workbook in memory: sheets by identifier, typed values, compiled formulas with their
// results, defined names. Writes notify its recalculation manager as the real workbook does.
class MemoryBook : public RecalcHost {
public:
    // The manager receives the book before the maps declared after it are constructed, so its
    // constructor must not call back into the book.
    MemoryBook() : recalc(*this) {}

    int AddSheet(const QString& name) {
        const int id = nextId_++;
        sheets_[id] = name;
        return id;
    }

    std::optional<int> SheetIdOf(const QString& name) const override {
        for (const auto& [id, n] : sheets_) {
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return id;
        }
        return std::nullopt;
    }
    QString SheetNameOf(int sheetId) const override {
        auto it = sheets_.find(sheetId);
        return it == sheets_.end() ? QString() : it->second;
    }

    Value CellValue(const CellKey& cell) const override {
        auto it = cells_.find(Key(cell));
        return it == cells_.end() ? Value() : it->second.value;
    }
    // Keys sort by sheet, row and column, so the two bounds enclose the full rows row1 to row2.
    // Columns outside the area are filtered out one by one, and visits come row by row, left to
    // right.
    void ForEachCell(const Area& area, CellVisitor visit) const override {
        const auto end = cells_.upper_bound(Key(CellKey{area.sheet, area.rect.row2, kMaxCol}));
        for (auto it = cells_.lower_bound(Key(CellKey{area.sheet, area.rect.row1, 1})); it != end; ++it) {
            const CellKey k = Unkey(it->first);
            if (k.col >= area.rect.col1 && k.col <= area.rect.col2 && !it->second.value.IsEmpty())
                visit(k.row, k.col, it->second.value);
        }
    }
    // The pointer goes into the map and stays valid when other names are added; redefining this
    // name replaces the formula it points to.
    const Formula* NameDefinition(const QString& name) const override {
        auto it = names_.find(name.toUpper());
        return it == names_.end() ? nullptr : &it->second;
    }
    // A formula here is compiled for, or adjusted to, its own cell, so the offset handed back is
    // zero.
    const Formula* FormulaAt(const CellKey& cell, Offset* offset = nullptr) const override {
        if (offset)
            *offset = Offset{};
        auto it = cells_.find(Key(cell));
        return it == cells_.end() || !it->second.formula ? nullptr : it->second.formula.get();
    }
    // Keeps the cell's formula and notifies nobody, since the manager itself is the one storing.
    void StoreResult(const CellKey& cell, const Value& value) override { cells_[Key(cell)].value = value; }
    void ForEachFormula(const FormulaVisitor& visit) const override {
        for (const auto& [k, c] : cells_) {
            if (c.formula)
                visit(Unkey(k), *c.formula, Offset{});
        }
    }
    double NowSerial() const override { return now; }

    // Writes, as the workbook's setters would.
    void Set(const CellKey& cell, const Value& v) {
        auto& c = cells_[Key(cell)];
        // Has to be read before the reset, because replacing a formula is reported differently
        // from changing a plain value.
        const bool hadFormula = c.formula != nullptr;
        c.formula.reset();
        c.value = v;
        if (hadFormula)
            recalc.FormulaRemoved(cell);
        else
            recalc.ValueChanged(cell);
    }
    void SetNumber(int sheet, int row, int col, double v) { Set(CellKey{sheet, row, col}, Value::Number(v)); }
    void SetText(int sheet, int row, int col, const QString& v) {
        Set(CellKey{sheet, row, col}, Value::Text(v));
    }
    void SetFormula(const CellKey& cell, const QString& text) {
        auto f = std::make_unique<Formula>(Formula::Compile(text, cell, *this));
        // The former value stays in the cell until the manager stores a result.
        cells_[Key(cell)].formula = std::move(f);
        recalc.FormulaSet(cell);
    }
    void SetFormula(int sheet, int row, int col, const QString& text) {
        SetFormula(CellKey{sheet, row, col}, text);
    }
    // Writes without telling the manager, as a bulk change does before it reports what it did.
    void Put(const CellKey& cell, const Value& v) {
        if (v.IsEmpty()) {
            cells_.erase(Key(cell));
            return;
        }
        // Replaces the whole cell, so a formula that stood there goes too.
        cells_[Key(cell)] = Cell{v, nullptr};
    }
    void PutFormula(const CellKey& cell, const QString& text) {
        // The value is empty until a recalculation stores one.
        cells_[Key(cell)] = Cell{Value(), std::make_shared<Formula>(Formula::Compile(text, cell, *this))};
    }
    QString FormulaText(int sheet, int row, int col) const {
        const Formula* f = FormulaAt(CellKey{sheet, row, col});
        return f ? f->ToText(CellKey{sheet, row, col}, *this) : QString();
    }
    Value Get(int sheet, int row, int col) const { return CellValue(CellKey{sheet, row, col}); }
    void Define(const QString& name, const QString& text) {
        // Names are compiled at row 1, column 1 of sheet 0, an identifier AddSheet never gives out
        // because it counts from 1.
        names_[name.toUpper()] = Formula::Compile(text, CellKey{0, 1, 1}, *this);
        recalc.NameChanged(name);
    }
    // Changes made through this pointer do not reach the manager by themselves.
    Formula* NameFormula(const QString& name) {
        auto it = names_.find(name.toUpper());
        return it == names_.end() ? nullptr : &it->second;
    }

    // Whole-row insertion on `sheet` before `row`, as the workbook does it: cells move, every
    // formula and name adjusts, the manager rebuilds.
    void InsertRows(int sheet, int row, int count) {
        Restructure(
            sheet,
            [&](Formula& f, int host) {
                f.InsertCells(host, sheet, Rect{row, 1, row + count - 1, kMaxCol}, Shift::Rows);
            },
            [&](CellKey k) {
                // Inserting 2 rows before row 3 moves row 3 to 5 and leaves row 2 alone.
                if (k.sheet == sheet && k.row >= row)
                    k.row += count;
                return k;
            });
    }
    void DeleteRows(int sheet, int row, int count) {
        Restructure(
            sheet,
            [&](Formula& f, int host) {
                f.DeleteCells(host, sheet, Rect{row, 1, row + count - 1, kMaxCol}, Shift::Rows);
            },
            [&](CellKey k) {
                // Deleting 2 rows from row 3 marks rows 3 and 4 with row 0, which Restructure
                // discards, and moves row 5 to 3.
                if (k.sheet == sheet && k.row >= row && k.row < row + count)
                    k.row = 0; // dropped
                else if (k.sheet == sheet && k.row >= row + count)
                    k.row -= count;
                return k;
            });
    }

    // Cells of `sheet` give way for (`insert`) or close up over `area`, shifting along `shift`
    // as the workbook moves them; every formula and name adjusts and the manager shifts its
    // index in place, told what was rewritten and what may read another value now.
    void ShiftCells(int sheet, const Rect& area, Shift shift, bool insert) {
        const bool rows = shift == Shift::Rows;
        const int n = rows ? area.row2 - area.row1 + 1 : area.col2 - area.col1 + 1;
        // Gathered before anything moves: a formula that changes place and uses one of these names
        // may give another value even if its own text stays the same.
        std::vector<QString> positional;
        for (const auto& [name, f] : names_)
            if (f.IsPositional())
                positional.push_back(name);
        std::vector<CellKey> rewritten, dirty;
        std::vector<QString> changedNames, dirtyNames;
        // Cells go into a new map so that a shifted cell cannot overwrite one not yet visited.
        std::map<long long, Cell> moved;
        for (auto& [k, c] : cells_) {
            CellKey to = Unkey(k);
            const int across = rows ? to.col : to.row;
            int& along = rows ? to.row : to.col;
            // A cell moves if it lies on the sheet, within the width of the area, and at or beyond
            // its start. Deleting A3:B4 by rows moves A5 to A3 but leaves C5 and A2 in place.
            const bool inBand = to.sheet == sheet && across >= (rows ? area.col1 : area.row1) &&
                                across <= (rows ? area.col2 : area.row2) &&
                                along >= (rows ? area.row1 : area.col1);
            // A cell inside the deleted area is not carried over, and its formula goes with it.
            if (inBand && !insert && along <= (rows ? area.row2 : area.col2))
                continue;
            if (inBand)
                along += insert ? n : -n;
            if (c.formula) {
                // Tells the formula how far its own cell moves, which it needs besides the area to
                // adjust its references.
                Formula::Effect effect;
                (rows ? effect.hostDRow : effect.hostDCol) = inBand ? (insert ? n : -n) : 0;
                const bool changed = insert ? c.formula->InsertCells(to.sheet, sheet, area, shift, effect)
                                            : c.formula->DeleteCells(to.sheet, sheet, area, shift, effect);
                // "to" already holds the new place here, so both lists name cells where they stand
                // after the shift.
                if (changed)
                    rewritten.push_back(to);
                bool mayChange = effect.valueMayChange;
                for (const QString& p : positional)
                    mayChange = mayChange || (inBand && c.formula->UsesName(p));
                if (mayChange)
                    dirty.push_back(to);
            }
            moved[Key(to)] = std::move(c);
        }
        cells_ = std::move(moved);
        for (auto& [name, f] : names_) {
            // A name has no cell that moves, so its host displacement is left at the default.
            Formula::Effect effect;
            if (insert ? f.InsertCells(0, sheet, area, shift, effect)
                       : f.DeleteCells(0, sheet, area, shift, effect))
                changedNames.push_back(name);
            if (effect.valueMayChange)
                dirtyNames.push_back(name);
        }
        // Names reading changed names change with them.
        for (auto* list : {&changedNames, &dirtyNames})
            for (size_t i = 0; i < list->size(); ++i)
                for (const auto& [name, f] : names_)
                    if (f.UsesName((*list)[i]) && std::find(list->begin(), list->end(), name) == list->end())
                        list->push_back(name);
        // Comes last, once cells and names are in their new state, since the manager may read the
        // book through its host interface.
        recalc.CellsShifted(sheet, area, shift, insert, rewritten, dirty, changedNames, dirtyNames);
    }
    // The defined names, upper case.
    std::vector<QString> NameList() const {
        std::vector<QString> out;
        for (const auto& [name, f] : names_)
            out.push_back(name);
        return out;
    }

    // Declared before the maps and so destroyed after them: its destructor must not read the book
    // either.
    RecalcManager recalc;
    // A fixed clock keeps NOW() repeatable; tests assign another value when they need one.
    double now = 45000.5;

private:
    struct Cell {
        Value value;
        // Null for a cell that holds a plain value.
        std::shared_ptr<Formula> formula;
    };
    // Packs the column into bits 0 to 8, the row into the next 23 and the sheet above them, so
    // numeric order is sheet, row, column order. ForEachCell relies on this. A column above 511
    // would spill into the row.
    static long long Key(const CellKey& k) {
        return (static_cast<long long>(k.sheet) << 32) | (static_cast<long long>(k.row) << 9) | k.col;
    }
    static CellKey Unkey(long long k) {
        return CellKey{static_cast<int>(k >> 32), static_cast<int>((k >> 9) & 0x7FFFFF),
                       static_cast<int>(k & 511)};
    }
    // Adjusts each formula under the sheet it stands on before its cell moves, drops cells whose
    // new row is not positive, then adjusts the names with host 0. The full rebuild comes after
    // both, when keys and formulas agree again.
    template <typename Adjust, typename Move> void Restructure(int, Adjust adjust, Move move) {
        std::map<long long, Cell> moved;
        for (auto& [k, c] : cells_) {
            const CellKey from = Unkey(k);
            if (c.formula)
                adjust(*c.formula, from.sheet);
            const CellKey to = move(from);
            if (to.row > 0)
                moved[Key(to)] = std::move(c);
        }
        cells_ = std::move(moved);
        for (auto& [n, f] : names_)
            adjust(f, 0);
        recalc.Rebuild();
    }

    std::map<int, QString> sheets_;
    int nextId_ = 1;
    std::map<long long, Cell> cells_;
    std::map<QString, Formula> names_;
};

} // namespace formulatest
