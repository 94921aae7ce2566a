// Aggregates, counts and the conditional ones with their criteria.
#include "platform/sheet/formula/Functions.h"

#include <algorithm>
#include <cstring>

namespace sheet::formula::functions {

namespace {

// A parsed condition of SUMIF or COUNTIF: the cell stands on the left of `op`, the operand on the
// right.
struct Criterion {
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    Value operand;
};

// Splits a condition such as ">=10" into Ge and the number 10. Without an operator it means
// equality, and a value that is not text is compared as it is.
Criterion MakeCriterion(const Value& v) {
    Criterion c;
    if (v.IsError())
        Throw(v.ErrorValue());
    if (!v.IsText()) {
        // An empty condition becomes an empty text, which Matches handles apart from other texts.
        c.operand = v.IsEmpty() ? Value::Text(QString()) : v;
        return c;
    }
    QString t = v.TextValue();
    // The two-character operators must come first, or "<=5" would be read as "<" followed by the
    // text "=5".
    static const struct {
        const char* text;
        Criterion::Op op;
    } ops[] = {{"<=", Criterion::Le}, {">=", Criterion::Ge}, {"<>", Criterion::Ne},
               {"<", Criterion::Lt},  {">", Criterion::Gt},  {"=", Criterion::Eq}};
    for (const auto& o : ops) {
        if (t.startsWith(QLatin1String(o.text))) {
            c.op = o.op;
            t = t.mid(static_cast<qsizetype>(strlen(o.text)));
            break;
        }
    }
    // The rest is converted to the narrowest kind, because Matches compares only like with like:
    // "5" has to become a number to meet numeric cells.
    if (auto n = CanonicalTextToNumber(t))
        c.operand = Value::Number(*n);
    else if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        c.operand = Value::Boolean(true);
    else if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        c.operand = Value::Boolean(false);
    else
        c.operand = Value::Text(t);
    return c;
}

bool Matches(const Criterion& c, const Value& cell) {
    const Value& o = c.operand;
    // Equality with an empty text accepts empty cells and cells holding an empty text; "not equal"
    // accepts whatever is not an empty cell. A cell holding an empty text therefore meets both.
    if (o.IsText() && o.TextValue().isEmpty() && (c.op == Criterion::Eq || c.op == Criterion::Ne)) {
        const bool empty = cell.IsEmpty() || (cell.IsText() && cell.TextValue().isEmpty());
        return c.op == Criterion::Eq ? empty : !cell.IsEmpty();
    }
    bool same = false;
    int cmp = 0;
    if (o.IsNumber() && cell.IsNumber()) {
        same = true;
        cmp = cell.NumberValue() < o.NumberValue() ? -1 : (cell.NumberValue() > o.NumberValue() ? 1 : 0);
    } else if (o.IsText() && cell.IsText()) {
        same = true;
        // Wildcards apply only to equality and its opposite. WildMatch gives no order, so 1 here
        // just means "different", and the other operators use a plain comparison.
        if (c.op == Criterion::Eq || c.op == Criterion::Ne)
            cmp = WildMatch(o.TextValue(), 0, cell.TextValue(), 0) ? 0 : 1;
        else
            cmp = cell.TextValue().compare(o.TextValue(), Qt::CaseInsensitive);
    } else if (o.IsBoolean() && cell.IsBoolean()) {
        same = true;
        cmp = static_cast<int>(cell.BooleanValue()) - static_cast<int>(o.BooleanValue());
    }
    // Values of different kinds can't be ordered or equal: "<>5" accepts the text "abc", while
    // ">5" and "=5" refuse it.
    if (!same)
        return c.op == Criterion::Ne;
    switch (c.op) {
    case Criterion::Eq:
        return cmp == 0;
    case Criterion::Ne:
        return cmp != 0;
    case Criterion::Lt:
        return cmp < 0;
    case Criterion::Le:
        return cmp <= 0;
    case Criterion::Gt:
        return cmp > 0;
    case Criterion::Ge:
        return cmp >= 0;
    }
    return false;
}

// Cells of `area` that meet `c`, empty ones included only when the criterion can match them.
template <typename F> void ForEachMatch(Evaluator& ev, const Area& area, const Criterion& c, F&& f) {
    // ForEachCell gives only non-empty cells, so a condition that an empty cell meets, such as
    // "<>5", needs a visit to each position of the area. The others take the sparse walk, which
    // matters on large areas.
    if (Matches(c, Value())) {
        for (int r = area.rect.row1; r <= area.rect.row2; ++r) {
            for (int col = area.rect.col1; col <= area.rect.col2; ++col) {
                if (Matches(c, ev.CellAt(area.sheet, r, col)))
                    f(r, col);
            }
        }
        return;
    }
    ev.Access().ForEachCell(area, [&](int r, int col, const Value& v) {
        if (Matches(c, v))
            f(r, col);
    });
}

} // namespace

// "*" any run, "?" one character, "~" escapes the next one; without regard to case.
bool WildMatch(const QString& pat, int pi, const QString& txt, int ti) {
    while (pi < pat.size()) {
        const QChar pc = pat.at(pi);
        if (pc == QLatin1Char('*')) {
            while (pi < pat.size() && pat.at(pi) == QLatin1Char('*'))
                ++pi;
            if (pi == pat.size())
                return true;
            // Tries the rest of the pattern at each later position: "a*c" on "abc" fails at "b",
            // then succeeds at "c". The recursion goes one level deeper per run of stars.
            for (int k = ti; k <= txt.size(); ++k) {
                if (WildMatch(pat, pi, txt, k))
                    return true;
            }
            return false;
        }
        if (ti >= txt.size())
            return false;
        if (pc == QLatin1Char('?')) {
            ++pi;
            ++ti;
            continue;
        }
        QChar lit = pc;
        // "~*" matches a real star. A "~" that ends the pattern has nothing to escape and stands
        // for itself.
        if (pc == QLatin1Char('~') && pi + 1 < pat.size()) {
            lit = pat.at(pi + 1);
            ++pi;
        }
        if (lit.toCaseFolded() != txt.at(ti).toCaseFolded())
            return false;
        ++pi;
        ++ti;
    }
    // The whole text must be used up: "ab" does not match "abc".
    return ti == txt.size();
}

Operand F_MIN(Evaluator& ev, Operand* a, int n) {
    // The optional separates "no number yet" from a real 0; starting from 0 would give 0 for
    // MIN(3,5). With no numbers at all the result is 0.
    std::optional<double> m;
    ForEachNumber(ev, a, n, [&](double v) { m = m ? std::min(*m, v) : v; });
    return N(m.value_or(0));
}

Operand F_MAX(Evaluator& ev, Operand* a, int n) {
    std::optional<double> m;
    ForEachNumber(ev, a, n, [&](double v) { m = m ? std::max(*m, v) : v; });
    return N(m.value_or(0));
}

Operand F_AVERAGE(Evaluator& ev, Operand* a, int n) {
    double s = 0;
    int count = 0;
    // Only what ForEachNumber passes on enters the divisor: text cells don't, but an argument left
    // blank counts as a 0, so AVERAGE(4,) is 2.
    ForEachNumber(ev, a, n, [&](double v) {
        s += v;
        ++count;
    });
    if (count == 0)
        return Operand::Error(ErrorCode::Div0);
    return N(s / count);
}

// Does not use ForEachNumber, which would throw on an error cell; here errors simply don't count.
// Typed logicals and numeric texts count, whereas in referenced cells only true numbers do.
Operand F_COUNT(Evaluator& ev, Operand* a, int n) {
    double count = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i].isRef) {
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                if (v.IsNumber())
                    ++count;
            });
        } else if (!a[i].missing) {
            const Value& v = a[i].value;
            if (v.IsNumber() || v.IsBoolean() || (v.IsText() && CanonicalTextToNumber(v.TextValue())))
                ++count;
        }
    }
    return N(count);
}

// Cells count whatever their kind, errors included; an argument left blank does not.
Operand F_COUNTA(Evaluator& ev, Operand* a, int n) {
    double count = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i].isRef)
            ForEachCellOf(ev, a[i], [&](int, int, const Value&) { ++count; });
        else if (!a[i].missing)
            ++count;
    }
    return N(count);
}

Operand F_SUMIF(Evaluator& ev, Operand* a, int n) {
    const Area& range = RefArg(a[0]);
    const Criterion c = MakeCriterion(Arg(ev, a[1]));
    // Only the top left corner of the third argument matters.
    const Area sumArea = n > 2 && !a[2].missing ? RefArg(a[2]) : range;
    double s = 0;
    std::optional<ErrorCode> err;
    ForEachMatch(ev, range, c, [&](int r, int col) {
        // The cell to add has the same offset as the matching one: for a range starting at row 1
        // and a sum area starting at row 5, a match in row 3 adds row 7. Its size is not looked
        // at, so cells beyond it may be added.
        const Value v = ev.CellAt(sumArea.sheet, sumArea.rect.row1 + (r - range.rect.row1),
                                  sumArea.rect.col1 + (col - range.rect.col1));
        if (v.IsNumber())
            s += v.NumberValue();
        else if (v.IsError() && !err)
            err = v.ErrorValue();
    });
    if (err)
        return Operand::Error(*err);
    return N(s);
}

Operand F_COUNTIF(Evaluator& ev, Operand* a, int) {
    const Area& range = RefArg(a[0]);
    const Criterion c = MakeCriterion(Arg(ev, a[1]));
    double count = 0;
    ForEachMatch(ev, range, c, [&](int, int) { ++count; });
    return N(count);
}

} // namespace sheet::formula::functions
