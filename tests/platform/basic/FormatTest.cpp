/*
 * Formats numbers, dates and texts by pattern and compares the exact result. The large tables go
 * through Check, which formats under the regional settings the calling test has put in force, so a
 * ScopedRegional must exist before the call. Date cases pass their moment as a serial number, and
 * the pattern alone decides whether a number is shown as a date.
 */
#include "platform/basic/Format.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Regional.h"

#include <gtest/gtest.h>

namespace {

using namespace basic;

// Pattern and expected text are read as UTF-8, which the accents, the euro sign and the no-break
// spaces need.
struct Case {
    double value;
    const char* pattern;
    const char* expected;
};

// Takes a half-open range, so tables of any length can share it. It does not stop at a failure;
// the message names the value and the pattern.
void Check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(Format(c->value, QString::fromUtf8(c->pattern)), QString::fromUtf8(c->expected))
            << c->value << " with \"" << c->pattern << "\"";
}

TEST(Format, NumberPatternsWithEnglishSeparators) {
    ScopedRegional en(RegionalSettings::English());
    // Ties go away from zero: 0.125 gives 0.13 and 2.5 gives 3. Rounding may carry into a new
    // group (999.995 gives 1,000.00) or into the exponent (99999 gives 1.0E+05). Each comma after
    // the last digit place divides by 1000, so 1234567 with "#,##0," is 1234.567, shown as 1,235.
    // Blanks between # signs are literal and stay even where no digit is printed, hence the five
    // blanks before 5.00. Digits beyond the pattern go in at its leftmost place.
    const Case cases[] = {
        {3.14159, "0.00", "3.14"},
        {2.675, "0.00", "2.68"},
        {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999.995, "#,##0.00", "1,000.00"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "#,##0.00", "0.00"},
        {7, "00", "07"},
        {123, "00", "123"},
        {42, "000000", "000042"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0, "#", ""},
        {0.5, "#.##", ".5"},
        {12.5, ".0", "12.5"},
        {5, "#,##0.", "5."},
        {1.5, "0.0#", "1.5"},
        {1.256, "0.0#", "1.26"},
        {12.3456, "0.000", "12.346"},
        {0.256, "0%", "26%"},
        {0.12345, "0.00%", "12.35%"},
        {0.5, "0.000 %", "50.000 %"},
        {1234567, "#,##0,", "1,235"},
        {1234567, "0,,", "1"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {0.000123, "0.0e-0", "1.2e-4"},
        {99999, "0.0E+00", "1.0E+05"},
        {5, "### ### ### ### ### ##0.00", "     5.00"},
        {1234567.5, "### ### ##0.00", "1 234 567.50"},
        {1234567.5, "### ##0.00", "1234 567.50"},
        {5, "\\$0.00", "$5.00"},
        {5, "\"Total : \"0", "Total : 5"},
        {-5, "0;(0)", "(5)"},
        {0, "0.00;(0.00);\"zéro\"", "zéro"},
        {-5, "0;;\"rien\"", "-5"},
        {0, "0;-0;", "0"},
        {1234.5, "Standard", "1,234.50"},
        {1234.5, "Fixed", "1234.50"},
        {0.256, "Percent", "25.60%"},
        {1234.5, "Currency", "$1,234.50"},
        {-1234.5, "Currency", "-$1,234.50"},
        {1234.5, "General Number", "1234.5"},
        {12345, "Scientific", "1.23E+04"},
        {1, "Yes/No", "Oui"},
        {0, "True/False", "Faux"},
    };
    // Sections are parted by semicolons for positive, negative and zero. An empty section falls
    // back to the first one, which then supplies the minus sign itself: -5 with "0;;\"rien\""
    // gives -5, whereas "0;(0)" gives (5). The words for Yes/No and True/False are French even
    // under the English settings.
    Check(std::begin(cases), std::end(cases));
}

TEST(Format, NumberPatternsTakeTheFrenchSeparators) {
    ScopedRegional fr(RegionalSettings::French());
    // Patterns keep the point and the comma as their own signs; only the output takes the French
    // ones. Grouping uses a no-break space.
    const Case cases[] = {
        {3.14159, "0.00", "3,14"},
        {1234567.891, "#,##0.00", "1\u00A0234\u00A0567,89"},
        {0.000001, "0.000000", "0,000001"},
        {1000.02, "Currency", "1\u00A0000,02 €"},
        {1.5, "", "1,5"},
        {-0.5, "0.0", "-0,5"},
    };
    Check(std::begin(cases), std::end(cases));
    // Numbers in text are numbers for a number pattern; other texts pass through.
    EXPECT_EQ(Format(QStringLiteral("2,5"), QStringLiteral("0.00")), QStringLiteral("2,50"));
    EXPECT_EQ(Format(QStringLiteral("abc"), QStringLiteral("0.00")), QStringLiteral("abc"));
    // An empty variant gives an empty text and not "0.00".
    EXPECT_EQ(Format(QVariant(), QStringLiteral("0.00")), QString());
    // Null selects the fourth section.
    EXPECT_EQ(Format(NullValue(), QStringLiteral("0;-0;0;\"vide\"")), QStringLiteral("vide"));
}

TEST(Format, DatePatterns) {
    ScopedRegional fr(RegionalSettings::French());
    const double moment = DateSerial(2026, 12, 14) + TimeSerial(10, 30, 5);
    // "mm" is the month, but directly after the hours it is the minutes: "dd/mm/yy hh:mm:ss" shows
    // 12 first and 30 later. "w" counts from Sunday as 1, so this Monday is 2, and "y" is the day
    // of the year: 334 + 14 = 348.
    const Case cases[] = {
        {moment, "dd/mm/yyyy", "14/12/2026"},
        {moment, "dd/mm/yyyy hh:nn:ss", "14/12/2026 10:30:05"},
        {moment, "dd/mm/yy hh:mm:ss", "14/12/26 10:30:05"},
        {moment, "dd-mm-yy hh-nn-ss", "14-12-26 10-30-05"},
        {moment, "dd-mm-yyyy,hh-nn-ss", "14-12-2026,10-30-05"},
        {moment, "dd.mm.yy", "14.12.26"},
        {moment, "hh.nn.ss", "10.30.05"},
        {moment, "hh:nn", "10:30"},
        {moment, "ddmmyynnss", "1412263005"},
        {moment, "mmmm yyyy", "décembre 2026"},
        {moment, "dddd d mmm", "lundi 14 déc."},
        {moment, "h:nn AM/PM", "10:30 AM"},
        {moment + 0.5, "hh:nn am/pm", "10:30 pm"},
        {moment, "q w ww y", "4 2 51 348"},
        {moment, "Short Date", "14/12/2026"},
        {moment, "Long Time", "10:30:05"},
        {moment, "General Date", "14/12/2026 10:30:05"},
        {moment, "\\d\\u dd", "du 14"},
        {moment, "\"le \"d", "le 14"},
        {DateSerial(2026, 1, 1) + TimeSerial(23, 59, 59) + 0.6 / 86400, "dd/mm/yyyy hh:nn:ss",
         "02/01/2026 00:00:00"},
        {-1.25, "dd/mm/yyyy hh:nn", "29/12/1899 06:00"},
    };
    // Times are rounded to the whole second before the parts are taken, so 0.6 s after 23:59:59 on
    // 1 January shows midnight of the 2nd, with the day moved on too.
    Check(std::begin(cases), std::end(cases));
    // A date value without a pattern is shown in the general date form; a number stays a number.
    EXPECT_EQ(Format(QDate(2026, 12, 14)), QStringLiteral("14/12/2026"));
    EXPECT_EQ(Format(QTime(8, 0)), QStringLiteral("08:00:00"));
    EXPECT_EQ(Format(QDateTime(QDate(2026, 12, 14), QTime(8, 0))), QStringLiteral("14/12/2026 08:00:00"));
    EXPECT_EQ(Format(DateSerial(2026, 12, 14)), QStringLiteral("46370"));
    EXPECT_EQ(Format(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 0)), QStringLiteral("d/m/yyyy h:n")),
              QStringLiteral("9/3/2026 7:5"));
}

TEST(Format, DateSeparatorsAndFormsComeFromTheRegionalSettings) {
    // Only the two separators differ from the English settings. "/" and ":" in a pattern stand for
    // them, giving 03-02-2026 14.07, while the named forms keep the signs of their own regional
    // patterns.
    RegionalSettings r = RegionalSettings::English();
    r.dateSeparator = QLatin1Char('-');
    r.timeSeparator = QLatin1Char('.');
    ScopedRegional en(r);
    const double moment = DateSerial(2026, 2, 3) + TimeSerial(14, 7, 9);
    EXPECT_EQ(Format(moment, QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("03-02-2026 14.07"));
    EXPECT_EQ(Format(moment, QStringLiteral("Short Date")), QStringLiteral("2/3/2026"));
    EXPECT_EQ(Format(moment, QStringLiteral("Long Time")), QStringLiteral("2:07:09 PM"));
    EXPECT_EQ(Format(moment, QStringLiteral("ttttt")), QStringLiteral("2:07:09 PM"));
}

TEST(Format, TextPatterns) {
    EXPECT_EQ(Format(QStringLiteral("abc"), QStringLiteral(">@")), QStringLiteral("ABC"));
    // Places are filled from the right and missing characters become blanks on the left; "!" in
    // the next check fills from the left instead.
    EXPECT_EQ(Format(QStringLiteral("ab"), QStringLiteral("@@@@")), QStringLiteral("  ab"));
    EXPECT_EQ(Format(QStringLiteral("ab"), QStringLiteral("!@@@@")), QStringLiteral("ab  "));
    // Five characters for four places: the surplus one goes in at the first place, giving 123-45.
    EXPECT_EQ(Format(QStringLiteral("12345"), QStringLiteral("@@-@@")), QStringLiteral("123-45"));
    // Unlike "@", an unused "&" prints nothing.
    EXPECT_EQ(Format(QStringLiteral("ab"), QStringLiteral("&&&")), QStringLiteral("ab"));
    // The second section is used for an empty text.
    EXPECT_EQ(Format(QString(), QStringLiteral("@;\"vide\"")), QStringLiteral("vide"));
}

} // namespace
