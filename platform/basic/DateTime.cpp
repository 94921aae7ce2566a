/*
 * Converts between calendar values and date serials, and does arithmetic, differences and text
 * reading on them. A serial before the epoch has a negative whole part but a forward fraction, so
 * code that adds moments or splits them into units goes through Linear first, and FromLinear turns
 * a sum back into a serial. Month and year steps go through QDate instead. The text readers report
 * failure by returning false, while the conversion and arithmetic functions use Raise.
 */
#include "platform/basic/DateTime.h"

#include "platform/basic/Clock.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"

#include <QStringList>
#include <cmath>

namespace basic {

namespace {

constexpr double kMsPerDay = 86400000.0;
// Whole day number of the first day. Times on that day are more negative, down to but not
// including -657435, which is why the range checks subtract 1.
constexpr double kFirstSerial = -657434.0; // 1 January 100
constexpr double kLastSerial = 2958466.0;  // 1 January 10000, excluded

QDate Epoch() {
    return QDate(1899, 12, 30);
}

// Division rounded down, where C++ rounds towards zero: FloorDiv(-1, 12) is -1 rather than 0, so
// month 0 falls in the previous year. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Serials are not monotonic before the epoch (-1.25 is later than -1.0); arithmetic on moments is
// done on a straight axis of days and mapped back.
double Linear(double serial) {
    // -1.25 gives -1 + 0.25 = -0.75, later than the -1 of the midnight before it. Serials from 0
    // up come out unchanged.
    const double day = std::trunc(serial);
    return day + std::fabs(serial - day);
}

// Inverse of Linear: -0.75 has floor -1 and fraction 0.25, giving -1.25.
double FromLinear(double linear) {
    const double day = std::floor(linear);
    const double fraction = linear - day;
    return day >= 0 ? day + fraction : day - fraction;
}


int TwoDigitYear(int year) {
    if (year >= 0 && year < 30)
        return year + 2000;
    if (year >= 30 && year < 100)
        return year + 1900;
    return year;
}

int64_t Seconds(double serial) {
    return std::llround(Linear(serial) * 86400.0);
}

} // namespace

double DateSerialFromDate(const QDate& date) {
    if (!date.isValid())
        Raise(err::TypeMismatch);
    return double(Epoch().daysTo(date));
}

double DateSerialFromDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        Raise(err::TypeMismatch);
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    const double days = double(Epoch().daysTo(local.date()));
    return FromLinear(days + local.time().msecsSinceStartOfDay() / kMsPerDay);
}

void CheckSerialRange(double serial) {
    // Written as a negated conjunction so that NaN, which fails both comparisons, raises too.
    if (!(serial > kFirstSerial - 1.0 && serial < kLastSerial))
        Raise(err::Overflow);
}

QDateTime DateTimeFromSerial(double serial) {
    CheckSerialRange(serial);
    const double linear = Linear(serial);
    double day = std::floor(linear);
    int64_t ms = std::llround((linear - day) * kMsPerDay);
    // Rounding can reach a full day: a fraction of 0.999999999999 gives 86400000 ms, which QTime
    // can't hold, so it becomes midnight of the next day.
    if (ms >= int64_t(kMsPerDay)) {
        ms -= int64_t(kMsPerDay);
        day += 1;
    }
    return QDateTime(Epoch().addDays(int64_t(day)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double Now() {
    return DateSerialFromDateTime(Clock::Current().Now());
}

double Date() {
    return double(Epoch().daysTo(Clock::Current().Now().date()));
}

double Time() {
    return Clock::Current().Now().time().msecsSinceStartOfDay() / kMsPerDay;
}

double Timer() {
    return Clock::Current().Now().time().msecsSinceStartOfDay() / 1000.0;
}

double DateSerial(int year, int month, int day) {
    int64_t y = TwoDigitYear(year);
    const int64_t m0 = int64_t(month) - 1;
    // Month 0 gives m0 = -1 and a carry of -1, so the year drops by one and m becomes 12. The
    // two-digit year is widened before this carry.
    y += FloorDiv(m0, 12);
    const int m = int(m0 - FloorDiv(m0, 12) * 12) + 1;
    if (y < 100 || y > 9999)
        Raise(err::InvalidProcedureCall);
    // Starting from the first of the month lets the day count carry over, day 0 being one day
    // back. The year is checked again below because this carry can leave 100 to 9999.
    const QDate date = QDate(int(y), m, 1).addDays(int64_t(day) - 1);
    const double serial = double(Epoch().daysTo(date));
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        Raise(err::InvalidProcedureCall);
    return serial;
}

double TimeSerial(int hour, int minute, int second) {
    // Widened to 64 bits before multiplying, so large hours can't overflow. A negative total lands
    // before the epoch: hour -6 gives -0.25, then -1.75, which is 29 December 1899, 18:00.
    const int64_t total = int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    const double serial = FromLinear(total / 86400.0);
    CheckSerialRange(serial);
    return serial;
}

int Year(double serial) {
    return DateTimeFromSerial(serial).date().year();
}
int Month(double serial) {
    return DateTimeFromSerial(serial).date().month();
}
int Day(double serial) {
    return DateTimeFromSerial(serial).date().day();
}
int Hour(double serial) {
    return DateTimeFromSerial(serial).time().hour();
}
int Minute(double serial) {
    return DateTimeFromSerial(serial).time().minute();
}
int Second(double serial) {
    // Seconds round as the date is shown: 10:00:59.6 is shown 10:01:00.
    const int64_t s = Seconds(serial);
    return int(s - FloorDiv(s, 60) * 60);
}
int Weekday(double serial) {
    return DateTimeFromSerial(serial).date().dayOfWeek() % 7 + 1;
}

double DateAdd(const QString& interval, double number, double serial) {
    const QString i = interval.toLower();
    const int64_t n = int64_t(std::trunc(number));
    if (i == QLatin1String("yyyy") || i == QLatin1String("q") || i == QLatin1String("m")) {
        const QDateTime dt = DateTimeFromSerial(serial);
        const int64_t months = i == QLatin1String("yyyy") ? n * 12 : i == QLatin1String("q") ? n * 3 : n;
        const QDate date = dt.date().addMonths(int(months));
        if (!date.isValid() || date.year() < 100 || date.year() > 9999)
            Raise(err::InvalidProcedureCall);
        return FromLinear(double(Epoch().daysTo(date)) + dt.time().msecsSinceStartOfDay() / kMsPerDay);
    }
    double step = 0;
    if (i == QLatin1String("d") || i == QLatin1String("y") || i == QLatin1String("w"))
        step = 1;
    else if (i == QLatin1String("ww"))
        step = 7;
    else if (i == QLatin1String("h"))
        step = 1.0 / 24;
    else if (i == QLatin1String("n"))
        step = 1.0 / 1440;
    else if (i == QLatin1String("s"))
        step = 1.0 / 86400;
    else
        Raise(err::InvalidProcedureCall);
    // Adding directly to a negative serial would move its time backwards. Six hours on -1.25 goes
    // -0.75 + 0.25 = -0.5 and back to -1.5, noon of the same day.
    const double result = FromLinear(Linear(serial) + double(n) * step);
    if (!(result > kFirstSerial - 1.0 && result < kLastSerial))
        Raise(err::InvalidProcedureCall);
    return result;
}

// Counts the interval boundaries crossed, not elapsed time, except for "w": 31 December to 1
// January is one year. An earlier second moment gives zero or a negative count.
int64_t DateDiff(const QString& interval, double serial1, double serial2) {
    const QString i = interval.toLower();
    if (i == QLatin1String("yyyy"))
        return Year(serial2) - Year(serial1);
    if (i == QLatin1String("q"))
        return (int64_t(Year(serial2)) * 4 + (Month(serial2) - 1) / 3) -
               (int64_t(Year(serial1)) * 4 + (Month(serial1) - 1) / 3);
    if (i == QLatin1String("m"))
        return (int64_t(Year(serial2)) * 12 + Month(serial2)) -
               (int64_t(Year(serial1)) * 12 + Month(serial1));
    const int64_t s1 = Seconds(serial1), s2 = Seconds(serial2);
    const int64_t d1 = FloorDiv(s1, 86400), d2 = FloorDiv(s2, 86400);
    if (i == QLatin1String("d") || i == QLatin1String("y"))
        return d2 - d1;
    // "w" is whole spans of seven days, "ww" the Sundays reached. From Saturday, serial 7, to
    // Sunday, serial 8, "w" gives 1 / 7 = 0 and "ww" gives 1 - 0 = 1.
    if (i == QLatin1String("w"))
        return (d2 - d1) / 7;
    if (i == QLatin1String("ww"))
        // Day 1 of the serials is a Sunday, the first day of a week.
        return FloorDiv(d2 - 1, 7) - FloorDiv(d1 - 1, 7);
    if (i == QLatin1String("h"))
        return FloorDiv(s2, 3600) - FloorDiv(s1, 3600);
    if (i == QLatin1String("n"))
        return FloorDiv(s2, 60) - FloorDiv(s1, 60);
    if (i == QLatin1String("s"))
        return s2 - s1;
    Raise(err::InvalidProcedureCall);
}

namespace {

// An empty text fails, which rejects missing fields such as those in "12//2024" or "10:". Signs
// and digits of other scripts fail too.
bool AllDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Order of day, month and year in the short date form, as a string such as "dmy".
QString DateOrder() {
    QString order;
    for (QChar c : Regional().shortDateFormat) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order += l;
    }
    // "yyyy-MM-dd" gives "ymd". A format lacking one of the three letters falls back to day first,
    // so the result holds each of d, m and y once, as the swap in ParseDatePart requires.
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

bool MakeDate(const QString& order, const QList<int>& parts, QDate& out) {
    int d = 0, m = 0, y = Clock::Current().Now().date().year();
    qsizetype k = 0;
    for (QChar c : order) {
        // With two numbers the year stays the clock's current one, and the numbers fill day and
        // month in their regional order. Callers must pass two or three parts.
        if (parts.size() == 2 && c == QLatin1Char('y'))
            continue;
        const int v = parts[k++];
        if (c == QLatin1Char('d'))
            d = v;
        else if (c == QLatin1Char('m'))
            m = v;
        else
            y = TwoDigitYear(v);
    }
    if (y < 100 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    out = QDate(y, m, d);
    return true;
}

bool ParseDatePart(const QString& part, QDate& out) {
    const RegionalSettings& r = Regional();
    QList<int> parts;
    QString current;
    for (QChar c : part) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == r.dateSeparator) {
            if (!AllDigits(current))
                return false;
            parts << current.toInt();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!AllDigits(current))
        return false;
    parts << current.toInt();
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const QString order = DateOrder();
    if (MakeDate(order, parts, out))
        return true;
    // A day that cannot be a month makes the other reading of day and month the right one.
    QString swapped = order;
    // With order "dmy", "12/25/2024" fails as month 25, then reads as "mdy" and gives 25 December.
    // "03/04/2024" already succeeds as 3 April and doesn't get here.
    const qsizetype di = swapped.indexOf(QLatin1Char('d')), mi = swapped.indexOf(QLatin1Char('m'));
    swapped[di] = QLatin1Char('m');
    swapped[mi] = QLatin1Char('d');
    return MakeDate(swapped, parts, out);
}

// pm is -1 for no designator, 0 for AM and 1 for PM. seconds is written only on success.
bool ParseTimePart(const QString& part, int pm, int& seconds) {
    const QChar ts = Regional().timeSeparator;
    QStringList fields;
    QString current;
    for (QChar c : part) {
        if (c == QLatin1Char(':') || c == ts) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    int v[3] = {0, 0, 0};
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (!AllDigits(fields[k]))
            return false;
        v[k] = fields[k].toInt();
    }
    if (pm >= 0) {
        if (v[0] < 1 || v[0] > 12)
            return false;
        // 12 AM becomes hour 0 and 12 PM hour 12, since 12 % 12 is 0; 3 PM becomes 15.
        v[0] = v[0] % 12 + (pm ? 12 : 0);
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    seconds = v[0] * 3600 + v[1] * 60 + v[2];
    return true;
}

} // namespace

bool TryParseDate(const QString& text, double& serial) {
    const RegionalSettings& r = Regional();
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 3)
        return false;
    QString datePart, timePart;
    int pm = -1;
    for (const QString& w : words) {
        const bool isAm = w.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
                          (!r.amDesignator.isEmpty() && w.compare(r.amDesignator, Qt::CaseInsensitive) == 0);
        const bool isPm = w.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
                          (!r.pmDesignator.isEmpty() && w.compare(r.pmDesignator, Qt::CaseInsensitive) == 0);
        if (isAm || isPm) {
            if (pm >= 0)
                return false;
            pm = isPm ? 1 : 0;
        } else if (w.contains(QLatin1Char(':')) ||
                   (r.timeSeparator != r.dateSeparator && w.contains(r.timeSeparator))) {
            if (!timePart.isEmpty())
                return false;
            timePart = w;
        } else {
            if (!datePart.isEmpty())
                return false;
            datePart = w;
        }
    }
    if (timePart.isEmpty() && pm >= 0)
        return false;
    double days = 0;
    if (!datePart.isEmpty()) {
        QDate d;
        if (!ParseDatePart(datePart, d))
            return false;
        days = double(Epoch().daysTo(d));
    }
    int seconds = 0;
    if (!timePart.isEmpty() && !ParseTimePart(timePart, pm, seconds))
        return false;
    if (datePart.isEmpty() && timePart.isEmpty())
        return false;
    // A time alone has day 0. FromLinear matters for early dates: 29 December 1899, 06:00 is -1 +
    // 0.25 = -0.75, stored as -1.25.
    serial = FromLinear(days + seconds / 86400.0);
    return true;
}

bool IsDate(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return true;
    case QMetaType::QString: {
        double s = 0;
        return TryParseDate(value.toString(), s);
    }
    default:
        return false;
    }
}

double CDate(const QVariant& value) {
    // Dates are tried before numbers, so with a day-first order "3.12" is 3 December of the
    // current year. A text that is no date, such as "45000", goes on to CDbl.
    if (value.metaType().id() == QMetaType::QString) {
        double s = 0;
        if (TryParseDate(value.toString(), s))
            return s;
    }
    const double serial = CDbl(value);
    CheckSerialRange(serial);
    return serial;
}

} // namespace basic
