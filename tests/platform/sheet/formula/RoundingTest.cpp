// The numeric rounding of ROUND, ROUNDUP, ROUNDDOWN, TRUNC and of the text functions that round,
// against the rounding it replaced, which wrote the scaled value with 15 significant digits and
// read it back: both must give the same bits on every value.
#include <QString>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/sheet/formula/Functions.h"

using sheet::formula::functions::RoundDigits;
using sheet::formula::functions::RoundMode;

namespace {

double ThroughText(double x, double digitsArg, RoundMode mode) {
    if (!std::isfinite(x) || x == 0)
        return x;
    const int digits = static_cast<int>(std::trunc(digitsArg));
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

// Same bits, so that a lost sign of zero shows too.
::testing::AssertionResult SameAsThroughText(double x, double digits) {
    for (RoundMode mode : {RoundMode::HalfAway, RoundMode::Up, RoundMode::Down}) {
        const double got = RoundDigits(x, digits, mode);
        const double want = ThroughText(x, digits, mode);
        if (std::memcmp(&got, &want, sizeof got) != 0 && !(std::isnan(got) && std::isnan(want)))
            return ::testing::AssertionFailure()
                   << "x=" << QString::number(x, 'g', 17).toStdString() << " digits=" << digits
                   << " mode=" << int(mode) << ": " << QString::number(got, 'g', 17).toStdString()
                   << " instead of " << QString::number(want, 'g', 17).toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST(RoundDigits, GivesWhatTheTextRoundTripGave) {
    struct Case {
        double x;
        double digits;
    };
    const Case cases[] = {
        // halves, as shown and as stored just below
        {2.675, 2},
        {1.005, 2},
        {0.5, 0},
        {1.5, 0},
        {2.5, 0},
        {0.49999999999999994, 0},
        {0.125, 2},
        {1.0049999999999999, 2},
        {0.285, 2},
        {1.4999999999999998, 0},
        // negative digit counts
        {1234.5, -1},
        {1235, -1},
        {1250, -2},
        {-1249.9999999999998, -2},
        {5e14, -15},
        {4.9e14, -15},
        // digits out of range, fractions of a digit
        {3.14159, 16},
        {3.14159, -16},
        {3.14159, 2.9},
        {3.14159, -0.9},
        // large values: the fifteenth digit falls on units, on tenths, beyond the range
        {123456789012345.5, 0},
        {123456789012345.3, 0},
        {12345678901234.55, 0},
        {99999999999999.95, 0},
        {999999999999999.4, 0},
        {1e15, 0},
        {1e300, 2},
        // tiny values, scaled below the smallest double, and subnormal
        {1e-5, 2},
        {0.0049999999999999999, 2},
        {1e-310, 0},
        {4.9e-324, -15},
        {1e-300, -10},
        // the 15-digit boundary: nines that become the next power of ten, or stay below it
        {9.9999999999999995, 14},
        {0.99999999999999994, 0},
        {0.999999999999999, 0},
        {0.099999999999999992, 0},
        {0.1, 0},
        {9.99999999999999, 0},
        // money as the programs compute it
        {1196 * 6.55957, 2},
        {0.1 + 0.2, 1},
        {1000 * 19.6 / 100, 2},
        {1.201, 2},
        {1.299, 2},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameAsThroughText(c.x, c.digits));
        EXPECT_TRUE(SameAsThroughText(-c.x, c.digits));
    }
    EXPECT_TRUE(SameAsThroughText(std::nan(""), 2));
    EXPECT_TRUE(SameAsThroughText(INFINITY, 2));
}

// Digit counts far beyond the range of int (a formula may compute them) behave as the nearest
// limit does: the value unchanged above 15 digits, zero below -15, zero for a count that is not
// a number.
TEST(RoundDigits, HugeDigitCountsActAsTheirLimit) {
    for (RoundMode mode : {RoundMode::HalfAway, RoundMode::Up, RoundMode::Down}) {
        EXPECT_EQ(RoundDigits(3.14159, 1e12, mode), 3.14159);
        EXPECT_EQ(RoundDigits(-3.14159, 1e300, mode), -3.14159);
        EXPECT_EQ(RoundDigits(3.14159, -1e12, mode), 0);
        EXPECT_EQ(RoundDigits(3.14159, -INFINITY, mode), 0);
        EXPECT_EQ(RoundDigits(3.14159, std::nan(""), mode), 0);
    }
}

// Every decimal half with up to 15 digits at every scale, and the doubles on either side of it.
TEST(RoundDigits, GivesWhatTheTextRoundTripGaveAroundEveryHalf) {
    unsigned seed = 1;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int places = int(seed >> 8) % 17;
        const int width = int(seed >> 16) % 16;
        const double k = std::floor(double(seed % 1000003) * std::pow(10.0, width) / 1000003);
        const double half = (k + 0.5) / std::pow(10.0, places);
        const int digits = int(seed >> 4) % 33 - 16;
        for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)})
            ASSERT_TRUE(SameAsThroughText(i % 2 ? -x : x, digits));
    }
}

} // namespace
