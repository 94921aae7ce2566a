// Logical values, conditions and the tests of a value's kind.
#include "platform/sheet/formula/Functions.h"

namespace sheet::formula::functions {

namespace {

// Logicals for AND and OR: numbers and logicals count, texts in cells are skipped.
template <typename F> int ForEachLogical(Evaluator& ev, Operand* a, int argc, F&& f) {
    int count = 0;
    for (int i = 0; i < argc; ++i) {
        if (a[i].isRef) {
            std::optional<ErrorCode> err;
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                // The walk over the cells can't be stopped from here, so after the first error the
                // remaining cells are just ignored.
                if (err)
                    return;
                if (v.IsNumber() || v.IsBoolean()) {
                    f(BoolOf(v));
                    ++count;
                } else if (v.IsError()) {
                    err = v.ErrorValue();
                }
            });
            if (err)
                Throw(*err);
        } else if (!a[i].missing) {
            f(BoolOf(a[i].value));
            ++count;
        }
    }
    return count;
}

} // namespace

// The chosen operand is returned as it is, so a reference stays a reference. A branch left blank
// between separators gives 0, while an absent third argument gives FALSE.
Operand F_IF(Evaluator& ev, Operand* a, int n) {
    if (Bool(ev, a[0])) {
        if (a[1].missing)
            return N(0);
        return a[1];
    }
    if (n < 3)
        return B(false);
    if (a[2].missing)
        return N(0);
    return a[2];
}

Operand F_AND(Evaluator& ev, Operand* a, int n) {
    bool all = true;
    // All arguments are read even once the result is settled, so an error further on still becomes
    // the result.
    if (ForEachLogical(ev, a, n, [&](bool b) { all = all && b; }) == 0)
        return Operand::Error(ErrorCode::Value);
    return B(all);
}

Operand F_OR(Evaluator& ev, Operand* a, int n) {
    bool any = false;
    if (ForEachLogical(ev, a, n, [&](bool b) { any = any || b; }) == 0)
        return Operand::Error(ErrorCode::Value);
    return B(any);
}

Operand F_NOT(Evaluator& ev, Operand* a, int) {
    return B(!Bool(ev, a[0]));
}

Operand F_TRUE(Evaluator&, Operand*, int) {
    return B(true);
}

Operand F_FALSE(Evaluator&, Operand*, int) {
    return B(false);
}

Operand F_NA(Evaluator&, Operand*, int) {
    return Operand::Error(ErrorCode::NA);
}

// Arg hands an error back as a value; Num or Text would throw it and the test would never see it.
Operand F_ISERROR(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsError());
}

Operand F_ISNA(Evaluator& ev, Operand* a, int) {
    const Value v = Arg(ev, a[0]);
    return B(v.IsError() && v.ErrorValue() == ErrorCode::NA);
}

Operand F_ISBLANK(Evaluator& ev, Operand* a, int) {
    // Only a reference can be blank: a typed argument gives FALSE whatever it holds.
    return B(a[0].isRef && Arg(ev, a[0]).IsEmpty());
}

Operand F_ISNUMBER(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsNumber());
}

Operand F_ISTEXT(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsText());
}

} // namespace sheet::formula::functions
