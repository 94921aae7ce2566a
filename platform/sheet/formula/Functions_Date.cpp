// Dates and times as serial numbers (days since 30 Dec 1899).
#include "platform/sheet/formula/Functions.h"

#include <QDate>

namespace sheet::formula::functions {

namespace {

// Serial 0 is this day, so serial 1 is 31 Dec 1899 and 61 is 1 March 1900.
const QDate& Epoch() {
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// The floor drops the time of day: 61.75 still gives 1 March 1900. A negative serial is thrown as
// Num, which YEAR, MONTH and DAY pass on.
QDate DateOf(Evaluator& ev, const Operand& o) {
    const double serial = Num(ev, o);
    if (serial < 0)
        Throw(ErrorCode::Num);
    return Epoch().addDays(static_cast<qint64>(std::floor(serial)));
}

} // namespace

Operand F_TODAY(Evaluator& ev, Operand*, int) {
    return N(std::floor(ev.Access().NowSerial()));
}

Operand F_NOW(Evaluator& ev, Operand*, int) {
    return N(ev.Access().NowSerial());
}

Operand F_DATE(Evaluator& ev, Operand* a, int) {
    int y = static_cast<int>(std::trunc(Num(ev, a[0])));
    const int m = static_cast<int>(std::trunc(Num(ev, a[1])));
    const int d = static_cast<int>(std::trunc(Num(ev, a[2])));
    // Years 0 to 1899 count from 1900, so 24 means 1924.
    if (y >= 0 && y < 1900)
        y += 1900;
    if (y < 1900 || y > 9999)
        return Operand::Error(ErrorCode::Num);
    // Starting from 1 January lets months and days overflow: 2023, 14, 0 goes to 1 Feb 2024, then
    // back to 31 Jan 2024.
    const QDate date = QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
    const qint64 serial = Epoch().daysTo(date);
    if (!date.isValid() || serial < 0)
        return Operand::Error(ErrorCode::Num);
    return N(static_cast<double>(serial));
}

Operand F_YEAR(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).year());
}

Operand F_MONTH(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).month());
}

Operand F_DAY(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).day());
}

} // namespace sheet::formula::functions
