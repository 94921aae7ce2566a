#pragma once
// The worksheet functions, one file per family (Functions_Math.cpp ...), and what they share to
// read their arguments. Private to the formula engine: the function table of FunctionRepository.cpp
// is their only user.
#include <QString>
#include <cmath>
#include <optional>

#include "platform/sheet/formula/Evaluator.h"

namespace sheet::formula::functions {

// Inside the library an argument of the wrong kind is thrown as its error value and turned into the
// result by Call, so each function reads its arguments in a straight line.
[[noreturn]] inline void Throw(ErrorCode e) {
    throw e;
}

inline Value Arg(Evaluator& ev, const Operand& o) {
    return o.missing ? Value() : ev.Deref(o);
}

inline double NumOf(const Value& v) {
    const auto n = v.ToNumber();
    if (auto e = std::get_if<ErrorCode>(&n))
        Throw(*e);
    return std::get<double>(n);
}

inline double Num(Evaluator& ev, const Operand& o) {
    return NumOf(Arg(ev, o));
}
inline double Num(Evaluator& ev, Operand* a, int argc, int i, double def) {
    return i < argc && !a[i].missing ? Num(ev, a[i]) : def;
}

inline QString TextOf(const Value& v) {
    const auto t = v.ToText();
    if (auto e = std::get_if<ErrorCode>(&t))
        Throw(*e);
    return std::get<QString>(t);
}
inline QString Text(Evaluator& ev, const Operand& o) {
    return TextOf(Arg(ev, o));
}

inline bool BoolOf(const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::Empty:
        return false;
    case Value::Kind::Boolean:
        return v.BooleanValue();
    case Value::Kind::Number:
        return v.NumberValue() != 0;
    case Value::Kind::Error:
        Throw(v.ErrorValue());
    case Value::Kind::Text:
        if (v.TextValue().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.TextValue().compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        Throw(ErrorCode::Value);
    }
    return false;
}
inline bool Bool(Evaluator& ev, const Operand& o) {
    return BoolOf(Arg(ev, o));
}

inline Operand N(double v) {
    if (!std::isfinite(v))
        return Operand::Error(ErrorCode::Num);
    return Operand::Of(Value::Number(v));
}
inline Operand S(const QString& s) {
    return Operand::Of(Value::Text(s));
}
inline Operand B(bool b) {
    return Operand::Of(Value::Boolean(b));
}

// A reference of one area, as lookups and criteria read their tables.
inline const Area& RefArg(const Operand& o) {
    if (!o.isRef) {
        if (o.value.IsError())
            Throw(o.value.ErrorValue());
        Throw(ErrorCode::Value);
    }
    if (!o.more.empty())
        Throw(ErrorCode::Value);
    return o.area;
}

// The non-empty cells of every area of a reference.
template <typename F> void ForEachCellOf(Evaluator& ev, const Operand& o, F&& f) {
    for (int k = 0; k < o.AreaCount(); ++k)
        ev.Access().ForEachCell(o.AreaAt(k), f);
}

// Numbers of the arguments as the aggregate functions read them: in referenced cells only numbers
// count (texts and logicals are skipped, an error is the result); typed arguments are converted.
template <typename F> void ForEachNumber(Evaluator& ev, Operand* a, int argc, F&& f) {
    for (int i = 0; i < argc; ++i) {
        if (a[i].isRef) {
            std::optional<ErrorCode> err;
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                if (err)
                    return;
                if (v.IsNumber())
                    f(v.NumberValue());
                else if (v.IsError())
                    err = v.ErrorValue();
            });
            if (err)
                Throw(*err);
        } else if (a[i].missing) {
            f(0.0);
        } else {
            f(NumOf(a[i].value));
        }
    }
}

enum class RoundMode { HalfAway, Up, Down };

// `x` rounded to `digitsArg` decimals (a negative count rounds to tens, hundreds...) as the value
// reads in decimal.
double RoundDigits(double x, double digitsArg, RoundMode mode);

// "*" any run, "?" one character, "~" escapes the next one; without regard to case.
bool WildMatch(const QString& pat, int pi, const QString& txt, int ti);

// Math
Operand F_SUM(Evaluator& ev, Operand* a, int n);
Operand F_PRODUCT(Evaluator& ev, Operand* a, int n);
Operand F_ROUND(Evaluator& ev, Operand* a, int n);
Operand F_ROUNDUP(Evaluator& ev, Operand* a, int n);
Operand F_ROUNDDOWN(Evaluator& ev, Operand* a, int n);
Operand F_TRUNC(Evaluator& ev, Operand* a, int n);
Operand F_INT(Evaluator& ev, Operand* a, int);
Operand F_ABS(Evaluator& ev, Operand* a, int);
Operand F_MOD(Evaluator& ev, Operand* a, int);
Operand F_SQRT(Evaluator& ev, Operand* a, int);
Operand F_POWER(Evaluator& ev, Operand* a, int);
Operand F_PI(Evaluator&, Operand*, int);

// Statistics
Operand F_MIN(Evaluator& ev, Operand* a, int n);
Operand F_MAX(Evaluator& ev, Operand* a, int n);
Operand F_AVERAGE(Evaluator& ev, Operand* a, int n);
Operand F_COUNT(Evaluator& ev, Operand* a, int n);
Operand F_COUNTA(Evaluator& ev, Operand* a, int n);
Operand F_SUMIF(Evaluator& ev, Operand* a, int n);
Operand F_COUNTIF(Evaluator& ev, Operand* a, int);

// Logic
Operand F_IF(Evaluator& ev, Operand* a, int n);
Operand F_AND(Evaluator& ev, Operand* a, int n);
Operand F_OR(Evaluator& ev, Operand* a, int n);
Operand F_NOT(Evaluator& ev, Operand* a, int);
Operand F_TRUE(Evaluator&, Operand*, int);
Operand F_FALSE(Evaluator&, Operand*, int);
Operand F_NA(Evaluator&, Operand*, int);
Operand F_ISERROR(Evaluator& ev, Operand* a, int);
Operand F_ISNA(Evaluator& ev, Operand* a, int);
Operand F_ISBLANK(Evaluator& ev, Operand* a, int);
Operand F_ISNUMBER(Evaluator& ev, Operand* a, int);
Operand F_ISTEXT(Evaluator& ev, Operand* a, int);

// Lookup and reference
Operand F_ROW(Evaluator& ev, Operand* a, int n);
Operand F_COLUMN(Evaluator& ev, Operand* a, int n);
Operand F_CHOOSE(Evaluator& ev, Operand* a, int n);
Operand F_VLOOKUP(Evaluator& ev, Operand* a, int n);
Operand F_HLOOKUP(Evaluator& ev, Operand* a, int n);
Operand F_INDEX(Evaluator& ev, Operand* a, int n);
Operand F_MATCH(Evaluator& ev, Operand* a, int n);

// Text
Operand F_LEFT(Evaluator& ev, Operand* a, int n);
Operand F_RIGHT(Evaluator& ev, Operand* a, int n);
Operand F_MID(Evaluator& ev, Operand* a, int n);
Operand F_LEN(Evaluator& ev, Operand* a, int);
Operand F_UPPER(Evaluator& ev, Operand* a, int);
Operand F_LOWER(Evaluator& ev, Operand* a, int);
Operand F_TRIM(Evaluator& ev, Operand* a, int);
Operand F_CONCATENATE(Evaluator& ev, Operand* a, int n);
Operand F_TEXT(Evaluator& ev, Operand* a, int);
Operand F_VALUE(Evaluator& ev, Operand* a, int);
Operand F_FIXED(Evaluator& ev, Operand* a, int n);

// Date and time
Operand F_TODAY(Evaluator& ev, Operand*, int);
Operand F_NOW(Evaluator& ev, Operand*, int);
Operand F_DATE(Evaluator& ev, Operand* a, int);
Operand F_YEAR(Evaluator& ev, Operand* a, int);
Operand F_MONTH(Evaluator& ev, Operand* a, int);
Operand F_DAY(Evaluator& ev, Operand* a, int);

} // namespace sheet::formula::functions
