#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Date serial numbers: days since 30 December 1899 (serial 0) with the time of day as fraction.
// Before that day the whole part is negative and the fraction still counts forwards from midnight
// (-1.25 is 29 December 1899, 06:00), as the original stored dates.
namespace basic {

double DateSerialFromDateTime(const QDateTime& dateTime);
double DateSerialFromDate(const QDate& date);
// Local date and time of a serial, to the millisecond; error 6 outside years 100 to 9999.
QDateTime DateTimeFromSerial(double serial);
// The same range check alone, for callers that need no date and time object.
void CheckSerialRange(double serial);

// From basic::Clock.
double Now();
double Date();
double Time();
// Seconds since midnight, with fractions.
double Timer();

// Months and days beyond their range carry over (month 13 is January of the next year, day 0 the
// last day of the previous month); years 0 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
double DateSerial(int year, int month, int day);
// Hours, minutes and seconds beyond their range carry over into the day.
double TimeSerial(int hour, int minute, int second);

int Year(double serial);
int Month(double serial);
int Day(double serial);
int Hour(double serial);
int Minute(double serial);
int Second(double serial);
// 1 = Sunday ... 7 = Saturday.
int Weekday(double serial);

// Intervals "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s" (error 5 for another).
double DateAdd(const QString& interval, double number, double serial);
int64_t DateDiff(const QString& interval, double serial1, double serial2);

// Reads a date, a time or both in the regional forms (the short date's order of day, month and
// year; separators "/", "-", "." or the regional one; 24-hour times, AM/PM accepted). False when the
// text is no date.
bool TryParseDate(const QString& text, double& serial);
bool IsDate(const QVariant& value);
// Date serial of a value: numbers as they are, dates, and texts read as above (error 13 else).
double CDate(const QVariant& value);

} // namespace basic
