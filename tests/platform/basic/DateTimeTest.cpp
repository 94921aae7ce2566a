/*
 * Checks dates held as serials, doubles that count days from 30 December 1899 with the time of day
 * as the fraction. The tests build expected values from DateSerial and TimeSerial, which are
 * themselves checked against plain numbers first. Whatever reads the current time runs under a
 * FixedClock, and text is read under a ScopedRegional; both put their setting in force for the
 * enclosing scope. ErrorOf turns a thrown Error into its number.
 */
#include "platform/basic/DateTime.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"
#include "platform/basic/TestClock.h"

#include <gtest/gtest.h>

namespace {

using namespace basic;

// Stands still at the given moment while the test runs.
class FixedClock {
public:
    // Install hands back the clock it replaces, which is kept for the destructor. Nested clocks
    // must therefore end in reverse order.
    explicit FixedClock(const QDateTime& t) : clock_(t) { previous_ = Clock::Install(&clock_); }
    // Runs before clock_ is destroyed, so the installed pointer never outlives its object.
    ~FixedClock() { Clock::Install(previous_); }

private:
    TestClock clock_;
    Clock* previous_ = nullptr;
};

// Gives 0 when nothing was thrown; exceptions of other types pass through.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Number();
    }
    return 0;
}

TEST(DateTime, SerialsCountDaysFromTheEndOf1899) {
    // Before day 0 the whole part counts back but the fraction still runs forward within the day.
    // So -1.25 is 29 December at 06:00, not 28 December at 18:00, which is -2.75.
    const std::pair<QDateTime, double> cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 31), QTime(12, 0)), 1.5},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(2000, 1, 1), QTime(6, 0)), 36526.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(1899, 12, 28), QTime(18, 0)), -2.75},
        {QDateTime(QDate(1800, 1, 1), QTime(0, 0)), -36522.0},
    };
    for (const auto& [dt, serial] : cases) {
        SCOPED_TRACE(dt.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(DateSerialFromDateTime(dt), serial);
        // Checked both ways, so each pair must survive the round trip.
        EXPECT_EQ(DateTimeFromSerial(serial), dt);
    }
    // Serials just under a whole day round up to the next midnight.
    EXPECT_EQ(DateTimeFromSerial(1.0 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    // 3,000,000 days lie beyond the year 9999.
    EXPECT_EQ(ErrorOf([] { DateTimeFromSerial(3e6); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { DateSerialFromDateTime(QDateTime()); }), err::TypeMismatch);
}

TEST(DateTime, DateSerialAndTimeSerialCarryOver) {
    EXPECT_EQ(DateSerial(2024, 13, 1), DateSerial(2025, 1, 1));
    // Day 0 is the last day of the month before, here 29 February of a leap year.
    EXPECT_EQ(DateSerial(2024, 3, 0), DateSerial(2024, 2, 29));
    EXPECT_EQ(DateSerial(2024, 0, 1), DateSerial(2023, 12, 1));
    EXPECT_EQ(DateSerial(2024, 1, 32), DateSerial(2024, 2, 1));
    // Two-digit years split between 29 and 30: 29 is 2029, 30 is 1930.
    EXPECT_EQ(DateSerial(29, 1, 1), DateSerial(2029, 1, 1));
    EXPECT_EQ(DateSerial(30, 1, 1), DateSerial(1930, 1, 1));
    EXPECT_EQ(DateSerial(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(TimeSerial(0, 90, 0), 1.5 / 24);
    // Hours past 24 carry into whole days and are not wrapped.
    EXPECT_DOUBLE_EQ(TimeSerial(36, 0, 0), 1.5);
    EXPECT_EQ(ErrorOf([] { DateSerial(10000, 1, 1); }), err::InvalidProcedureCall);
}

TEST(DateTime, PartsAddAndDifferences) {
    // Thirty seconds before midnight at the end of a month, so that a small step changes the hour,
    // the day and the month.
    const double d = DateSerial(2024, 1, 31) + TimeSerial(23, 59, 30);
    EXPECT_EQ(Year(d), 2024);
    EXPECT_EQ(Month(d), 1);
    EXPECT_EQ(Day(d), 31);
    EXPECT_EQ(Hour(d), 23);
    EXPECT_EQ(Minute(d), 59);
    EXPECT_EQ(Second(d), 30);
    EXPECT_EQ(Weekday(d), 4); // a Wednesday
    // A day the target month lacks is pulled back to its last day, and does not run over into
    // March.
    EXPECT_EQ(DateAdd(QStringLiteral("m"), 1, DateSerial(2024, 1, 31)), DateSerial(2024, 2, 29));
    EXPECT_EQ(DateAdd(QStringLiteral("yyyy"), -1, DateSerial(2024, 2, 29)), DateSerial(2023, 2, 28));
    // "n" stands for minutes, as "m" is taken by months. One minute later it is 00:00:30 on 1
    // February.
    EXPECT_EQ(Day(DateAdd(QStringLiteral("n"), 1, d)), 1);
    EXPECT_EQ(DateDiff(QStringLiteral("d"), DateSerial(2024, 1, 1), DateSerial(2024, 3, 1)), 60);
    // Differences count the boundaries crossed, not the full units elapsed: one day apart is 1
    // month here, and below one minute apart is 1 hour.
    EXPECT_EQ(DateDiff(QStringLiteral("m"), DateSerial(2024, 1, 31), DateSerial(2024, 2, 1)), 1);
    EXPECT_EQ(DateDiff(QStringLiteral("yyyy"), DateSerial(2024, 12, 31), DateSerial(2025, 1, 1)), 1);
    EXPECT_EQ(DateDiff(QStringLiteral("h"), d, d + TimeSerial(0, 1, 0)), 1);
    EXPECT_EQ(DateDiff(QStringLiteral("s"), d, d + TimeSerial(0, 0, 45)), 45);
    // From a Saturday to the Sunday after it; the week starts on Sunday.
    EXPECT_EQ(DateDiff(QStringLiteral("ww"), DateSerial(2024, 1, 6), DateSerial(2024, 1, 7)), 1);
    EXPECT_EQ(ErrorOf([] { DateAdd(QStringLiteral("x"), 1, 0); }), err::InvalidProcedureCall);
}

TEST(DateTime, NowDateTimeAndTimerReadTheInstalledClock) {
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0, 250)));
    EXPECT_DOUBLE_EQ(Date(), DateSerial(2026, 12, 14));
    // Seconds since midnight: 10 * 3600 + 30 * 60 = 37800, plus the 250 ms.
    EXPECT_DOUBLE_EQ(Timer(), 37800.25);
    EXPECT_NEAR(Time(), TimeSerial(10, 30, 0) + 0.25 / 86400, 1e-12);
    EXPECT_NEAR(Now(), Date() + Time(), 1e-9);
}

TEST(DateTime, TextsReadInTheRegionalOrder) {
    // A date without a year, such as "3/4", takes the year from the clock, so the clock must be
    // fixed for the expected 2026.
    FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    struct Case {
        const char* text;
        bool french;
        double expected; // -1: no date
    };
    const Case cases[] = {
        {"14/12/2026", true, DateSerial(2026, 12, 14)},
        {"14.12.26", true, DateSerial(2026, 12, 14)},
        {"12/14/2026", false, DateSerial(2026, 12, 14)},
        {"14/12/2026", false, DateSerial(2026, 12, 14)}, // no 14th month: read the other way
        {"3/4", true, DateSerial(2026, 4, 3)},
        {"14/12/2026 10:30", true, DateSerial(2026, 12, 14) + TimeSerial(10, 30, 0)},
        {"2:15 PM", false, TimeSerial(14, 15, 0)},
        {"12:00 AM", false, 0},
        {"31/02/2026", true, -1},
        {"25:00", true, -1},
        {"abc", true, -1},
        {"", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedRegional r(c.french ? RegionalSettings::French() : RegionalSettings::English());
        double s = 0;
        const bool ok = TryParseDate(QString::fromUtf8(c.text), s);
        // Any expected value from 0 up means a date. "12:00 AM" is serial 0 and must still
        // succeed.
        EXPECT_EQ(ok, c.expected >= 0);
        if (ok) {
            EXPECT_NEAR(s, c.expected, 1e-9);
        }
    }
    ScopedRegional fr(RegionalSettings::French());
    EXPECT_TRUE(IsDate(QStringLiteral("01/02/2026")));
    // A plain number is not a date, even where it would be a valid serial.
    EXPECT_FALSE(IsDate(QVariant(45000.0)));
    EXPECT_EQ(CDate(QStringLiteral("01/02/2026")), DateSerial(2026, 2, 1));
    EXPECT_EQ(ErrorOf([] { CDate(QStringLiteral("pas une date")); }), err::TypeMismatch);
}

} // namespace
