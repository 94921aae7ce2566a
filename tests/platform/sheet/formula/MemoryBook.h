#pragma once
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

#include <QString>
#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace formulatest {

using namespace sheet::formula;

// A small workbook in memory: sheets by identifier, typed values, compiled formulas with their
// results, defined names. Writes notify its recalculation manager as the real workbook does.
class MemoryBook : public RecalcHost {
public:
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
    const Formula* NameDefinition(const QString& name) const override {
        auto it = names_.find(name.toUpper());
        return it == names_.end() ? nullptr : &it->second;
    }
    const Formula* FormulaAt(const CellKey& cell) const override {
        auto it = cells_.find(Key(cell));
        return it == cells_.end() || !it->second.formula ? nullptr : it->second.formula.get();
    }
    void StoreResult(const CellKey& cell, const Value& value) override { cells_[Key(cell)].value = value; }
    void ForEachFormula(const std::function<void(const CellKey&, const Formula&)>& visit) const override {
        for (const auto& [k, c] : cells_) {
            if (c.formula)
                visit(Unkey(k), *c.formula);
        }
    }
    double NowSerial() const override { return now; }

    // Writes, as the workbook's setters would.
    void Set(const CellKey& cell, const Value& v) {
        auto& c = cells_[Key(cell)];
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
        cells_[Key(cell)] = Cell{v, nullptr};
    }
    void PutFormula(const CellKey& cell, const QString& text) {
        cells_[Key(cell)] = Cell{Value(), std::make_shared<Formula>(Formula::Compile(text, cell, *this))};
    }
    QString FormulaText(int sheet, int row, int col) const {
        const Formula* f = FormulaAt(CellKey{sheet, row, col});
        return f ? f->ToText(CellKey{sheet, row, col}, *this) : QString();
    }
    Value Get(int sheet, int row, int col) const { return CellValue(CellKey{sheet, row, col}); }
    void Define(const QString& name, const QString& text) {
        names_[name.toUpper()] = Formula::Compile(text, CellKey{0, 1, 1}, *this);
        recalc.NameChanged(name);
    }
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
                if (k.sheet == sheet && k.row >= row && k.row < row + count)
                    k.row = 0; // dropped
                else if (k.sheet == sheet && k.row >= row + count)
                    k.row -= count;
                return k;
            });
    }

    RecalcManager recalc;
    double now = 45000.5;

private:
    struct Cell {
        Value value;
        std::shared_ptr<Formula> formula;
    };
    static long long Key(const CellKey& k) {
        return (static_cast<long long>(k.sheet) << 32) | (static_cast<long long>(k.row) << 9) | k.col;
    }
    static CellKey Unkey(long long k) {
        return CellKey{static_cast<int>(k >> 32), static_cast<int>((k >> 9) & 0x7FFFFF),
                       static_cast<int>(k & 511)};
    }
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
