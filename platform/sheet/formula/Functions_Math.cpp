// Arithmetic and rounding.
#include "platform/sheet/formula/Functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sheet::formula::functions {

namespace {

// The powers of ten up to 1e15, all exact as doubles: what std::pow gives, without its cost on
// every rounding.
constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// `a` (positive, at least 0.1 and below 1e15) rounded to 15 significant digits, half away from
// zero on its exact binary value, as an integer count of units of its fifteenth digit; `unitsPerOne`
// receives how many of those units make 1. This is what writing the value with 15 digits and
// reading it back gives, without the text.
std::int64_t FifteenDigits(double a, std::int64_t& unitsPerOne) {
    int e = -1; // decimal exponent of the leading digit
    while (e < 14 && a >= kTens[e + 1])
        ++e;
    unitsPerOne = static_cast<std::int64_t>(kTens[14 - e]);
    // The scale is exact, so hi + lo is the exact product.
    const double scale = kTens[14 - e];
    const double hi = a * scale;
    const double lo = std::fma(a, scale, -hi);
    const double n = std::round(hi);
    const double g = hi - n; // exact: hi and n lie on the same grid of binary fractions
    std::int64_t units = static_cast<std::int64_t>(n);
    if (g == 0.5 && lo >= 0)
        ++units;
    else if (g == -0.5 && lo < 0)
        --units;
    return units;
}

} // namespace

// The scaled value counts at 15 significant digits so that 2.675 * 100 counts as 267.5 and not as
// the 267.49999999999997 that binary arithmetic gives.
double RoundDigits(double x, double digitsArg, RoundMode mode) {
    if (!std::isfinite(x) || x == 0)
        return x;
    // Compared before the conversion, which a count beyond the range of int would make undefined.
    const double d = std::trunc(digitsArg);
    if (d > 15)
        return x;
    if (!(d >= -15))
        return 0;
    const int digits = static_cast<int>(d);
    const double p = kTens[std::abs(digits)];
    const double v = digits >= 0 ? x * p : x / p;
    const double a = std::fabs(v);
    if (a >= 1e15)
        return x;
    if (a == 0) // scaled down to nothing: a zero without its sign
        return 0;
    double r = 0;
    if (a < 0.1) {
        // Fifteen digits never bring such a value to a half or a whole.
        r = mode == RoundMode::Up ? 1 : 0;
    } else {
        std::int64_t one = 0;
        const std::int64_t units = FifteenDigits(a, one);
        const std::int64_t whole = units / one;
        const std::int64_t rest = units % one;
        switch (mode) {
        case RoundMode::HalfAway:
            r = double(whole + (2 * rest >= one ? 1 : 0));
            break;
        case RoundMode::Up:
            r = double(whole + (rest != 0 ? 1 : 0));
            break;
        case RoundMode::Down:
            r = double(whole);
            break;
        }
    }
    r = std::copysign(r, v);
    return digits >= 0 ? r / p : r * p;
}

Operand F_SUM(Evaluator& ev, Operand* a, int n) {
    double s = 0;
    ForEachNumber(ev, a, n, [&](double v) { s += v; });
    return N(s);
}

Operand F_PRODUCT(Evaluator& ev, Operand* a, int n) {
    double p = 1;
    bool any = false;
    ForEachNumber(ev, a, n, [&](double v) {
        p *= v;
        any = true;
    });
    return N(any ? p : 0);
}

Operand F_ROUND(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::HalfAway));
}

Operand F_ROUNDUP(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Up));
}

Operand F_ROUNDDOWN(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Down));
}

Operand F_TRUNC(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Down));
}

Operand F_INT(Evaluator& ev, Operand* a, int) {
    return N(std::floor(Num(ev, a[0])));
}

Operand F_ABS(Evaluator& ev, Operand* a, int) {
    return N(std::fabs(Num(ev, a[0])));
}

Operand F_MOD(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    const double y = Num(ev, a[1]);
    if (y == 0)
        return Operand::Error(ErrorCode::Div0);
    return N(x - y * std::floor(x / y));
}

Operand F_SQRT(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    if (x < 0)
        return Operand::Error(ErrorCode::Num);
    return N(std::sqrt(x));
}

Operand F_POWER(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    const double y = Num(ev, a[1]);
    if (x == 0 && y == 0)
        return Operand::Error(ErrorCode::Num);
    if (x == 0 && y < 0)
        return Operand::Error(ErrorCode::Div0);
    return N(std::pow(x, y));
}

Operand F_PI(Evaluator&, Operand*, int) {
    return N(3.14159265358979323846);
}

} // namespace sheet::formula::functions
