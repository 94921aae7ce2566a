// Arithmetic and rounding.
#include "platform/sheet/formula/Functions.h"

#include <algorithm>

namespace sheet::formula::functions {

// The scaled value is read back at 15 significant digits so that 2.675 * 100 counts as 267.5 and
// not as the 267.49999999999997 that binary arithmetic gives.
double RoundDigits(double x, double digitsArg, RoundMode mode) {
    if (!std::isfinite(x) || x == 0)
        return x;
    int digits = static_cast<int>(std::trunc(digitsArg));
    if (digits > 15)
        return x;
    if (digits < -15)
        return 0;
    const double p = std::pow(10.0, std::abs(digits));
    double v = digits >= 0 ? x * p : x / p;
    if (std::fabs(v) >= 1e15)
        return x;
    v = QString::number(v, 'g', 15).toDouble();
    double r = 0;
    switch (mode) {
    case RoundMode::HalfAway:
        r = std::round(v);
        break;
    case RoundMode::Up:
        r = v < 0 ? -std::ceil(-v) : std::ceil(v);
        break;
    case RoundMode::Down:
        r = std::trunc(v);
        break;
    }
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
