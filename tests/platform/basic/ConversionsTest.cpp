/*
 * Runs tables of values through the conversions between variants, texts, numbers and Booleans and
 * compares the result or the error number. ErrorOf turns a thrown Error into its number, so a
 * failure can be expected like any other value. Where the decimal or grouping sign matters, a
 * ScopedRegional is set up first and holds for the enclosing block, which is why the French and
 * English tables sit in blocks of their own.
 */
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace basic;

// Gives 0 when nothing was thrown, so 0 can stand for success in the tables. Exceptions of other
// types pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Number();
    }
    return 0;
}

TEST(Conversions, WholeNumbersRoundHalfToEvenAndOverflowWithError6) {
    struct Case {
        double in;
        int expected; // 0 with overflow = true
        bool overflow;
    };
    // A tie goes to the even neighbour, and the range applies to the rounded value. 32767.5 rounds
    // to 32768 and overflows, while -32768.5 rounds to -32768 and still fits; -32768.51 becomes
    // -32769 and does not. NaN counts as an overflow.
    const Case cint[] = {{2.5, 2, false},    {3.5, 4, false},           {-2.5, -2, false},
                         {-3.5, -4, false},  {0.5, 0, false},           {1.5, 2, false},
                         {2.4999, 2, false}, {2.5001, 3, false},        {32767.49, 32767, false},
                         {32767.5, 0, true}, {-32768.5, -32768, false}, {-32768.51, 0, true},
                         {40000, 0, true},   {std::nan(""), 0, true}};
    for (const Case& c : cint) {
        SCOPED_TRACE(c.in);
        if (c.overflow)
            EXPECT_EQ(ErrorOf([&] { CInt(c.in); }), err::Overflow);
        else
            EXPECT_EQ(CInt(c.in), c.expected);
    }
    // The same edges for 32 bits: the tie at the lower end rounds to the even minimum and fits,
    // the one at the upper end rounds out of range.
    EXPECT_EQ(CLng(2147483647.49), 2147483647);
    EXPECT_EQ(CLng(-2147483648.5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ErrorOf([] { CLng(2147483647.5); }), err::Overflow);
    EXPECT_EQ(CLng(QVariant(4.5)), 4);
    // True converts to -1, not to 1 as in C++.
    EXPECT_EQ(CInt(QVariant(true)), -1);
    EXPECT_EQ(ErrorOf([] { CInt(QVariant(qlonglong(70000))); }), err::Overflow);
    // An empty variant counts as 0, whereas the Null value below is an error.
    EXPECT_EQ(CInt(QVariant()), 0);
    EXPECT_EQ(ErrorOf([] { CInt(NullValue()); }), err::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([] { CSng(QVariant(1e300)); }), err::Overflow);
}

TEST(Conversions, TextToNumberFollowsTheRegionalSeparators) {
    struct Case {
        const char* text;
        double expected;
        int error;
    };
    {
        ScopedRegional fr(RegionalSettings::French());
        // Both the no-break space and the plain space are taken as grouping. Parentheses and a
        // trailing minus make the number negative. The point is no decimal sign here, so "1.5" is
        // a type mismatch and not 15 or 1.5.
        const Case cases[] = {{"1,5", 1.5, 0},
                              {" -2,25 ", -2.25, 0},
                              {"1\u00A0234,5", 1234.5, 0},
                              {"1 234,5", 1234.5, 0},
                              {"12,5 €", 12.5, 0},
                              {"(3)", -3, 0},
                              {"4-", -4, 0},
                              {"1,5E3", 1500, 0},
                              {"&HFF", 255, 0},
                              {"1.5", 0, err::TypeMismatch},
                              {"", 0, err::TypeMismatch},
                              {"abc", 0, err::TypeMismatch},
                              {"1,5x", 0, err::TypeMismatch},
                              {"1E400", 0, err::Overflow}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // An error of 0 marks a text that must convert; its expected value is then compared.
            if (c.error)
                EXPECT_EQ(ErrorOf([&] { CDbl(QString::fromUtf8(c.text)); }), c.error);
            else
                EXPECT_DOUBLE_EQ(CDbl(QString::fromUtf8(c.text)), c.expected);
        }
        // Text is rounded half to even like a number: "2,5" gives 2 and "3,5" gives 4.
        EXPECT_EQ(CInt(QStringLiteral("2,5")), 2);
        EXPECT_EQ(CInt(QStringLiteral("3,5")), 4);
        EXPECT_EQ(CStr(1.5), QStringLiteral("1,5"));
        EXPECT_FALSE(IsNumeric(QStringLiteral("1.5")));
        EXPECT_TRUE(IsNumeric(QStringLiteral("1,5")));
    }
    {
        ScopedRegional en(RegionalSettings::English());
        // The comma now groups and the point is the decimal sign. A value too small for a double
        // becomes 0 without an error, unlike the overflow of "1E400" above.
        const Case cases[] = {{"1.5", 1.5, 0},
                              {"1,234.5", 1234.5, 0},
                              {"$12.50", 12.5, 0},
                              {"-$3", -3, 0},
                              {"1E-2", 0.01, 0},
                              {"1e-400", 0, 0},
                              {"1.2.3", 0, err::TypeMismatch},
                              {"-", 0, err::TypeMismatch}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            if (c.error)
                EXPECT_EQ(ErrorOf([&] { CDbl(QString::fromUtf8(c.text)); }), c.error);
            else
                EXPECT_DOUBLE_EQ(CDbl(QString::fromUtf8(c.text)), c.expected);
        }
        EXPECT_EQ(CStr(1.5), QStringLiteral("1.5"));
        EXPECT_EQ(CInt(QStringLiteral("2.5")), 2);
    }
}

TEST(Conversions, CStrWritesNumbersAsTheOriginalPrintedThem) {
    ScopedRegional en(RegionalSettings::English());
    // Doubles are written with at most 15 significant digits, so 0.1 + 0.2 shows as 0.3. From
    // 1E+15 the exponent form takes over. A float must print with its own precision, or 0.1 would
    // show the digits gained by widening it to a double.
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(0.0), "0"},
        {QVariant(1.0 / 3.0), "0.333333333333333"},
        {QVariant(123456789012345.0), "123456789012345"},
        {QVariant(1e15), "1E+15"},
        {QVariant(-2.5e-7), "-2.5E-07"},
        {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(float(0.1f)), "0.1"},
        {QVariant(42), "42"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QStringLiteral("texte")), "texte"},
        {QVariant(), ""},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(CStr(v), QString::fromUtf8(expected)) << v.typeName();
    EXPECT_EQ(ErrorOf([] { CStr(NullValue()); }), err::InvalidUseOfNull);
}

TEST(Conversions, CBoolReadsNumbersAndTheWordsOfBothLanguages) {
    EXPECT_TRUE(CBool(QVariant(-1)));
    EXPECT_TRUE(CBool(QVariant(0.5)));
    EXPECT_FALSE(CBool(QVariant(0)));
    EXPECT_FALSE(CBool(QVariant()));
    EXPECT_TRUE(CBool(QStringLiteral("true")));
    EXPECT_TRUE(CBool(QStringLiteral("Vrai")));
    EXPECT_FALSE(CBool(QStringLiteral("FALSE")));
    EXPECT_FALSE(CBool(QStringLiteral("faux")));
    // Only the words for true and false are read; "oui" is refused. An empty text is refused as
    // well, although an empty variant is False.
    EXPECT_EQ(ErrorOf([] { CBool(QStringLiteral("oui")); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CBool(QString()); }), err::TypeMismatch);
}

TEST(Conversions, ValReadsTheLeadingNumberWithAPointOnly) {
    // Val ignores the regional settings: a French "," ends the number.
    ScopedRegional fr(RegionalSettings::French());
    // Blanks are skipped even between digits, so "  1 2,5" reads 12 before the comma stops it. An
    // exponent without digits is dropped: "2E+" gives 2. Hexadecimal values that fit 16 bits are
    // signed, so &HFFFF is -1 and &H8000 is -32768, while &H10000 is 65536; &HFFFFFFFF is -1 again
    // as 32 bits. A bare & starts an octal number: &17 is 1 * 8 + 7 = 15. A text that starts with
    // no number gives 0.
    const std::pair<const char*, double> cases[] = {
        {"  1 2,5", 12},   {"&HFF", 255},  {"abc", 0},         {"1.5E2x", 150},    {"1.5D2", 150},
        {"1e", 1},         {"2E+", 2},     {"-3.5", -3.5},     {"+7", 7},          {" \t\n42", 42},
        {"1 0 . 5", 10.5}, {".5", 0.5},    {"1.2.3", 1.2},     {"--5", 0},         {"-", 0},
        {"", 0},           {"&HFFFF", -1}, {"&H8000", -32768}, {"&H10000", 65536}, {"&HFFFFFFFF", -1},
        {"&O17", 15},      {"&17", 15},    {"&h1g", 1},        {"-&H1", 0},        {"12%", 12},
        {"1e-400", 0},     {"3 E 2", 300}, {"1,5", 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(text)), expected) << text;
    // The sign bit is tested because -0.0 compares equal to 0.0.
    EXPECT_FALSE(std::signbit(Val(QStringLiteral("-0"))));
    EXPECT_EQ(ErrorOf([] { Val(QStringLiteral("1E400")); }), err::Overflow);
    // Nine hexadecimal digits no longer fit in 32 bits.
    EXPECT_EQ(ErrorOf([] { Val(QStringLiteral("&H123456789")); }), err::Overflow);
}

TEST(Conversions, IntFixAndRound) {
    // Int goes down to the next lower whole number, Fix cuts towards zero; they differ only for
    // negative fractions.
    EXPECT_EQ(Int(-2.5), -3);
    EXPECT_EQ(Fix(-2.5), -2);
    EXPECT_EQ(Int(2.7), 2);
    EXPECT_EQ(Fix(2.7), 2);
    // 0.125 and 0.375 are held exactly in a double, so they are true ties and go to the even
    // digit: 0.12 and 0.38.
    const std::tuple<double, int, double> rounds[] = {
        {2.5, 0, 2},      {3.5, 0, 4},     {-2.5, 0, -2},    {0.125, 2, 0.12},
        {0.135, 2, 0.14}, {1.005, 2, 1.0}, {0.375, 2, 0.38}, {12345.6789, 1, 12345.7},
        {-1.55, 1, -1.6}, {7.0, 3, 7.0},
    };
    for (const auto& [v, d, expected] : rounds)
        EXPECT_DOUBLE_EQ(Round(v, d), expected) << v << " " << d;
    // The sign of a zero: kept by a zero, a plus zero for a small negative value or its tie.
    const std::tuple<double, int, bool> zeros[] = {{-0.0, 2, true}, {0.0, 0, false}, {-0.3, 0, false},
                                                   {-0.5, 0, false}, {-0.004, 2, false}, {-1e-300, 4, false}};
    for (const auto& [v, d, negative] : zeros) {
        // This comparison accepts either zero, so the sign needs the separate check that follows.
        EXPECT_EQ(Round(v, d), 0.0) << v << " " << d;
        EXPECT_EQ(std::signbit(Round(v, d)), negative) << v << " " << d;
    }
    // Beyond what a double holds of fractions, the value itself.
    EXPECT_EQ(Round(4503599627370497.0, 0), 4503599627370497.0);
    EXPECT_EQ(Round(-9007199254740992.0, 2), -9007199254740992.0);
    // Just below 2^52 a double still holds halves, so this tie is rounded, to the even neighbour.
    EXPECT_EQ(Round(4503599627370495.5, 0), 4503599627370496.0);
    EXPECT_EQ(ErrorOf([] { Round(1.0, -1); }), err::InvalidProcedureCall);
    EXPECT_EQ(Hex(255), QStringLiteral("FF"));
    // Negative values are written as 32-bit two's complement.
    EXPECT_EQ(Hex(-1), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(Oct(8), QStringLiteral("10"));
}

} // namespace
