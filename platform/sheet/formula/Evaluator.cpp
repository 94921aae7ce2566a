/*
 * Evaluates a parsed formula for one cell by walking its postfix tokens over a stack of operands.
 * References stay references on the stack, so that range operators and functions see the areas;
 * Deref turns one into a single value only where an operator needs a value. Names run their
 * definition through a nested evaluator for the same cell, and each running level borrows its own
 * stack from a pool kept per thread. Errors travel as ordinary values, the left operand's before
 * the right's. RunSimple answers the shortest formulas without a stack and declines the rest,
 * which need Run.
 */
#include "platform/sheet/formula/Evaluator.h"

#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/FunctionRepository.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace sheet::formula {

namespace {

// Defined names may refer to other names; a chain this deep is a loop.
constexpr int kMaxNameDepth = 32;

// Every kind but text and logical ranks 0. CompareValues has replaced empty values before it asks,
// and Run returns errors before it compares.
int TypeRank(const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::Text:
        return 1;
    case Value::Kind::Boolean:
        return 2;
    default:
        return 0;
    }
}

// Spreadsheet ordering: numbers before texts before logicals; an empty cell compares as the
// other side's kind of nothing (0, "" or FALSE); texts without regard to case.
int CompareValues(const Value& l0, const Value& r0) {
    Value l = l0;
    Value r = r0;
    auto emptyLike = [](const Value& other) {
        if (other.IsText())
            return Value::Text(QString());
        if (other.IsBoolean())
            return Value::Boolean(false);
        return Value::Number(0);
    };
    // The left side is filled in first, from the right. When both are empty it becomes 0, the
    // right then follows it as 0, and the two compare equal. An empty cell against "a" becomes ""
    // and comes out as -1.
    if (l.IsEmpty())
        l = emptyLike(r);
    if (r.IsEmpty())
        r = emptyLike(l);
    const int lr = TypeRank(l);
    const int rr = TypeRank(r);
    // Different kinds are never converted to each other: the text "1" against the number 5 has
    // ranks 1 and 0, so the text is greater.
    if (lr != rr)
        return lr < rr ? -1 : 1;
    if (l.IsNumber()) {
        const double a = l.NumberValue();
        const double b = r.NumberValue();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (l.IsText()) {
        const int c = l.TextValue().compare(r.TextValue(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return static_cast<int>(l.BooleanValue()) - static_cast<int>(r.BooleanValue());
}

// Returns the error to give when the operands cannot be combined as references, or nullopt when
// both are references on the same sheet. The left operand is examined first; a plain value that is
// no error itself gives ErrorCode::Value.
std::optional<Operand> NotReferences(const Operand& l, const Operand& r) {
    for (const Operand* o : {&l, &r}) {
        if (!o->isRef)
            return Operand::Error(o->value.IsError() ? o->value.ErrorValue() : ErrorCode::Value);
    }
    if (l.area.sheet != r.area.sheet)
        return Operand::Error(ErrorCode::Value);
    return std::nullopt;
}

// The cells two references have in common, area by area; #NULL! when they share none.
Operand Intersection(const Operand& l, const Operand& r) {
    if (auto e = NotReferences(l, r))
        return *e;
    Operand out;
    for (int i = 0; i < l.AreaCount(); ++i) {
        for (int j = 0; j < r.AreaCount(); ++j) {
            const Rect& a = l.AreaAt(i).rect;
            const Rect& b = r.AreaAt(j).rect;
            // The overlap runs from the larger start to the smaller end. Rows 1-5, columns 1-2
            // against rows 3-9, columns 2-4 give rows 3-5, column 2.
            const Rect x{std::max(a.row1, b.row1), std::max(a.col1, b.col1), std::min(a.row2, b.row2),
                         std::min(a.col2, b.col2)};
            // Areas that do not meet come out with a start past their end. The test is strict, so
            // an overlap of a single row or column is kept.
            if (x.row1 > x.row2 || x.col1 > x.col2)
                continue;
            // The first overlap makes the result a reference and later ones are appended, so isRef
            // also tells whether anything was found.
            if (out.isRef)
                out.more.push_back(Area{l.area.sheet, x});
            else
                out = Operand::Ref(Area{l.area.sheet, x});
        }
    }
    if (!out.isRef)
        return Operand::Error(ErrorCode::Null);
    return out;
}

// The areas of both references, in order; a list spans one sheet.
Operand Union(Operand l, const Operand& r) {
    if (auto e = NotReferences(l, r))
        return *e;
    // Nothing is merged: a cell lying in both references is listed twice.
    for (int j = 0; j < r.AreaCount(); ++j)
        l.more.push_back(r.AreaAt(j));
    return l;
}

Value Arithmetic(Formula::BinOp op, const Value& l, const Value& r) {
    const auto a = l.ToNumber();
    // The left side is converted and checked first, so its error is the result when both sides
    // have one.
    if (auto e = std::get_if<ErrorCode>(&a))
        return Value::Error(*e);
    const auto b = r.ToNumber();
    if (auto e = std::get_if<ErrorCode>(&b))
        return Value::Error(*e);
    const double x = std::get<double>(a);
    const double y = std::get<double>(b);
    double res = 0;
    switch (op) {
    case Formula::Add:
        res = x + y;
        break;
    case Formula::Sub:
        res = x - y;
        break;
    case Formula::Mul:
        res = x * y;
        break;
    case Formula::Div:
        if (y == 0)
            return Value::Error(ErrorCode::Div0);
        res = x / y;
        break;
    case Formula::Pow:
        // Both zero cases must come before std::pow, which gives 1 for 0^0 and an infinity for 0
        // to a negative power; the check at the end would report the latter as Num instead of
        // Div0.
        if (x == 0 && y == 0)
            return Value::Error(ErrorCode::Num);
        if (x == 0 && y < 0)
            return Value::Error(ErrorCode::Div0);
        res = std::pow(x, y);
        break;
    default:
        break;
    }
    // Catches overflow, such as 1e308 * 10, and results that are no real number, such as (-8)^0.5.
    if (!std::isfinite(res))
        return Value::Error(ErrorCode::Num);
    return Value::Number(res);
}

} // namespace

// Reduces an operand to one value. A one-column area gives the cell in the formula's row and a
// one-row area the cell in its column: over rows 1 to 10 of a column, a formula in row 5 reads row
// 5, while one in row 12 gets ErrorCode::Value. Only the position counts, so this also holds for
// areas on another sheet. Several areas, or a block, give ErrorCode::Value.
Value Evaluator::Deref(const Operand& o) const {
    if (!o.isRef)
        return o.value;
    if (!o.more.empty())
        return Value::Error(ErrorCode::Value);
    const Rect& r = o.area.rect;
    // Tested before the position rules, since a single cell is read wherever the formula stands.
    if (r.row1 == r.row2 && r.col1 == r.col2)
        return CellAt(o.area.sheet, r.row1, r.col1);
    if (r.col1 == r.col2 && at_.row >= r.row1 && at_.row <= r.row2)
        return CellAt(o.area.sheet, at_.row, r.col1);
    if (r.row1 == r.row2 && at_.col >= r.col1 && at_.col <= r.col2)
        return CellAt(o.area.sheet, r.row1, at_.col);
    return Value::Error(ErrorCode::Value);
}

namespace {

// The evaluation stacks of this thread, one per level of formulas running inside one another
// (names, functions evaluating their arguments): each keeps its capacity from one cell to the next.
// A deque, so that a level keeps its place while deeper levels are added.
struct StackPool {
    std::deque<std::vector<Operand>> stacks;
    // Levels in use; the stacks from this index on are empty and free to take.
    size_t depth = 0;
};
thread_local StackPool stackPool;

// Holds one level of the pool for the length of a scope. Levels must be given back in the reverse
// order of taking, which nested scopes ensure.
class PooledStack {
public:
    PooledStack() {
        if (stackPool.depth == stackPool.stacks.size())
            stackPool.stacks.emplace_back().reserve(16);
        stack_ = &stackPool.stacks[stackPool.depth++];
    }
    ~PooledStack() {
        // Clearing destroys the operands but keeps the capacity, and leaves the stack empty for
        // the next user of this level.
        stack_->clear();
        --stackPool.depth;
    }
    // A copy would give the same level back twice.
    PooledStack(const PooledStack&) = delete;
    PooledStack& operator=(const PooledStack&) = delete;
    std::vector<Operand>& Get() const { return *stack_; }

private:
    std::vector<Operand>* stack_;
};

} // namespace

// Operands are pushed and operators replace them by their result: 2 3 4 Mul Add goes from 2, 3, 4
// to 2, 12 to 14. The tokens must be well-formed postfix, as operators take their operands without
// checking that they are there. The result may still be a reference.
Operand Evaluator::Run(const Formula& f) {
    const PooledStack pooled;
    std::vector<Operand>& st = pooled.Get();
    const auto& texts = f.Texts();
    for (const Formula::Token& t : f.Tokens()) {
        switch (t.kind) {
        case Formula::TokKind::Number:
            st.push_back(Operand::Of(Value::Number(t.number)));
            break;
        case Formula::TokKind::Text:
            st.push_back(Operand::Of(Value::Text(texts[t.index])));
            break;
        case Formula::TokKind::Boolean:
            st.push_back(Operand::Of(Value::Boolean(t.op != 0)));
            break;
        case Formula::TokKind::Error:
            st.push_back(Operand::Error(static_cast<ErrorCode>(t.op)));
            break;
        case Formula::TokKind::Missing: {
            Operand o;
            o.missing = true;
            st.push_back(o);
            break;
        }
        case Formula::TokKind::Ref: {
            const Formula::TokenRef r = f.RefOf(t, offset_);
            if (r.sheet == Formula::kUnknownSheet) {
                st.push_back(Operand::Error(ErrorCode::Ref));
                break;
            }
            Area a;
            // A reference to the host sheet means the sheet of the cell being evaluated, also
            // inside a name's definition, because the nested evaluator keeps at_.
            a.sheet = r.sheet == Formula::kHostSheet ? at_.sheet : r.sheet;
            a.rect = Rect{r.row1, r.col1, r.row2, r.col2};
            st.push_back(Operand::Ref(a));
            break;
        }
        case Formula::TokKind::Name: {
            // The qualifier is only checked to be an existing sheet; the definition is looked up
            // by the name's text alone.
            if (t.nameIndex >= 0) {
                const Formula::NameQualifier& q = f.Qualifiers()[t.nameIndex];
                if (q.sheet == Formula::kUnknownSheet || access_.SheetNameOf(q.sheet).isEmpty()) {
                    st.push_back(Operand::Error(ErrorCode::Ref));
                    break;
                }
            }
            // A name that leads back to itself gets no definition at the depth limit and ends as
            // ErrorCode::Name instead of recursing without end.
            const Formula* def = depth_ < kMaxNameDepth ? access_.NameDefinition(texts[t.index]) : nullptr;
            if (!def || def->IsEmpty()) {
                st.push_back(Operand::Error(ErrorCode::Name));
                break;
            }
            Evaluator sub(at_, access_, depth_ + 1);
            st.push_back(sub.Run(*def));
            break;
        }
        // Grouping is already expressed by the order of the tokens.
        case Formula::TokKind::Paren:
            break;
        case Formula::TokKind::Unary: {
            Operand& o = st.back();
            Value v = Deref(o);
            // Only op 0 negates. Any other unary operator passes the value on unconverted, so text
            // stays text, though a reference still becomes a value.
            if (t.op == 0) {
                const auto n = v.ToNumber();
                if (auto e = std::get_if<ErrorCode>(&n))
                    v = Value::Error(*e);
                else
                    v = Value::Number(-std::get<double>(n));
            }
            o = Operand::Of(std::move(v));
            break;
        }
        case Formula::TokKind::Percent: {
            Operand& o = st.back();
            const auto n = Deref(o).ToNumber();
            if (auto e = std::get_if<ErrorCode>(&n))
                o = Operand::Error(*e);
            else
                o = Operand::Of(Value::Number(std::get<double>(n) / 100));
            break;
        }
        case Formula::TokKind::Binary: {
            // The right operand was pushed last, so it is on top. The left one is then overwritten
            // in place by the result.
            Operand rhs = std::move(st.back());
            st.pop_back();
            Operand& lhs = st.back();
            const auto op = static_cast<Formula::BinOp>(t.op);
            // These two work on the references themselves, so they are handled before Deref.
            if (op == Formula::Intersect) {
                lhs = Intersection(lhs, rhs);
                break;
            }
            if (op == Formula::Union) {
                lhs = Union(std::move(lhs), rhs);
                break;
            }
            const Value l = Deref(lhs);
            const Value r = Deref(rhs);
            Value res;
            if (op == Formula::Concat) {
                const auto a = l.ToText();
                const auto b = r.ToText();
                if (auto e = std::get_if<ErrorCode>(&a))
                    res = Value::Error(*e);
                else if (auto e2 = std::get_if<ErrorCode>(&b))
                    res = Value::Error(*e2);
                else
                    res = Value::Text(std::get<QString>(a) + std::get<QString>(b));
            } else if (op >= Formula::Eq && op <= Formula::Ge) {
                // Errors become the result before CompareValues is reached, as it has no order for
                // them.
                if (l.IsError())
                    res = l;
                else if (r.IsError())
                    res = r;
                else {
                    const int c = CompareValues(l, r);
                    bool b = false;
                    switch (op) {
                    case Formula::Eq:
                        b = c == 0;
                        break;
                    case Formula::Ne:
                        b = c != 0;
                        break;
                    case Formula::Lt:
                        b = c < 0;
                        break;
                    case Formula::Le:
                        b = c <= 0;
                        break;
                    case Formula::Gt:
                        b = c > 0;
                        break;
                    default:
                        b = c >= 0;
                        break;
                    }
                    res = Value::Boolean(b);
                }
            } else {
                res = Arithmetic(op, l, r);
            }
            lhs = Operand::Of(std::move(res));
            break;
        }
        case Formula::TokKind::Function: {
            const int argc = t.argc;
            // The arguments are the top argc operands, used in place: with 5 on the stack and argc
            // 3, args starts at index 2. A formula run during the call takes another level of the
            // pool, so this pointer stays valid.
            Operand* args = st.data() + (st.size() - argc);
            Operand res = t.index < 0 ? Operand::Error(ErrorCode::Name)
                                      : FunctionRepository::Call(t.index, *this, args, argc);
            // The arguments go only after the call has returned, its result being held apart in
            // res.
            st.resize(st.size() - argc);
            st.push_back(std::move(res));
            break;
        }
        }
    }
    if (st.empty())
        return Operand::Error(ErrorCode::Value);
    return std::move(st.back());
}

// Handles a lone single-cell reference, or two of them joined by +, -, * or /. False means the
// formula has another shape: out is then untouched and no cell was read. True only says that out
// is set, possibly to an error.
bool Evaluator::RunSimple(const Formula& f, Value& out) const {
    const std::vector<Formula::Token>& tokens = f.Tokens();
    const auto cellOf = [&](const Formula::Token& t, CellKey& cell) {
        if (t.kind != Formula::TokKind::Ref)
            return false;
        const Formula::TokenRef r = f.RefOf(t, offset_);
        // An area would need the position rules of Deref, so it is declined here.
        if (r.sheet == Formula::kUnknownSheet || r.row1 != r.row2 || r.col1 != r.col2)
            return false;
        cell = CellKey{r.sheet == Formula::kHostSheet ? at_.sheet : r.sheet, r.row1, r.col1};
        return true;
    };
    CellKey a, b;
    if (tokens.size() == 1) {
        if (!cellOf(tokens[0], a))
            return false;
        out = access_.CellValue(a);
        return true;
    }
    if (tokens.size() != 3 || tokens[2].kind != Formula::TokKind::Binary)
        return false;
    const auto op = static_cast<Formula::BinOp>(tokens[2].op);
    if (op != Formula::Add && op != Formula::Sub && op != Formula::Mul && op != Formula::Div)
        return false;
    if (!cellOf(tokens[0], a) || !cellOf(tokens[1], b))
        return false;
    const Value l = access_.CellValue(a);
    const Value r = access_.CellValue(b);
    out = Arithmetic(op, l, r);
    return true;
}

// Makes the ordering used by the comparison operators available outside this file, so that lookups
// agree with them.
int CompareForLookup(const Value& l, const Value& r) {
    return CompareValues(l, r);
}

} // namespace sheet::formula
