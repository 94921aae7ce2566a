#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Reference.h"
#include "platform/sheet/formula/Value.h"

#include <vector>

namespace sheet::formula {

class Formula;

// A value on the evaluation stack: a plain value, or a reference that functions such as SUM or ROW
// read as cells and that operators read as a value. A union (A1:A3,C1:C3) is a reference of
// several areas of one sheet: `area` and then `more`.
struct Operand {
    Value value;
    bool isRef = false;
    bool missing = false; // an argument left out: IF(A1,,2)
    Area area;
    std::vector<Area> more;

    int AreaCount() const { return isRef ? 1 + static_cast<int>(more.size()) : 0; }
    const Area& AreaAt(int i) const { return i == 0 ? area : more[static_cast<size_t>(i - 1)]; }

    static Operand Of(Value v) {
        Operand o;
        o.value = std::move(v);
        return o;
    }
    static Operand Error(ErrorCode e) { return Of(Value::Error(e)); }
    static Operand Ref(const Area& a) {
        Operand o;
        o.isRef = true;
        o.area = a;
        return o;
    }
};

// Runs compiled formulas for the cell `at`; a formula the cell shares with other copies is read
// moved by the cell's `offset` from it.
class Evaluator {
public:
    Evaluator(const CellKey& at, const CellAccess& access, int depth = 0)
        : at_(at), access_(access), depth_(depth) {}
    Evaluator(const CellKey& at, const CellAccess& access, const Offset& offset)
        : at_(at), access_(access), depth_(0), offset_(offset) {}

    Operand Run(const Formula& f);
    // The result of the commonest shapes, a cell read alone and two cells taken together by an
    // arithmetic operator, read without the evaluation stack: what Deref of Run gives for them.
    // False, `out` untouched, for any other formula.
    bool RunSimple(const Formula& f, Value& out) const;
    // The value an operator reads from an operand: a single cell's value, or the cell of a range in
    // the formula's own row or column.
    Value Deref(const Operand& o) const;
    // The cell value as operators read it: empty stays empty.
    Value CellAt(int sheet, int row, int col) const { return access_.CellValue(CellKey{sheet, row, col}); }

    const CellKey& At() const { return at_; }
    const CellAccess& Access() const { return access_; }

private:
    CellKey at_;
    const CellAccess& access_;
    int depth_;
    Offset offset_;
};

// Spreadsheet order of two values (-1, 0, 1): numbers, then texts without regard to case, then
// logicals; an empty value compares as the other side's kind of nothing.
int CompareForLookup(const Value& l, const Value& r);

} // namespace sheet::formula
