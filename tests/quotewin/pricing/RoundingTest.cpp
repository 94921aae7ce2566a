#include "tests/quotewin/pricing/PricingFixture.h"

#include "platform/db/Recordset.h"

#include <optional>

namespace {

using testsupport::TaskIndex;

const QVariant Null;
const QString Root = TaskIndex({1});
const QString Chapter = TaskIndex({1, 1});
const QString X = TaskIndex({1, 1, 1});
const QString Y = TaskIndex({1, 1, 2});

class RoundingTest : public testsupport::PricingFixture {
protected:
    // Two leaves of quantity 1 selling at what their sheets give.
    Poste* OpenTwo(double x, double y, std::vector<std::pair<QString, QVariant>> more = {}) {
        std::vector<std::pair<QString, QVariant>> fieldsX{{"WPRPRDataFromMinute", 1000},
                                                          {"WPRPVFromMinute", x}};
        fieldsX.insert(fieldsX.end(), more.begin(), more.end());
        Poste* w = OpenTasks({Task({1}, 0), Task({1, 1}, 1), Task({1, 1, 1}, 2, fieldsX),
                              Task({1, 1, 2}, 3, {{"WPRPRDataFromMinute", 1000}, {"WPRPVFromMinute", y}})});
        if (w) {
            w->PVMode = 1;
            w->ForcedPriceHasToBeCompensated = false;
        }
        return w;
    }
};

struct LevelCase {
    int level;
    double rounded;
};

TEST_F(RoundingTest, SellingPricesAreRoundedToTheLevelOfTheQuotation) {
    const std::vector<LevelCase> cases = {
        {1, 1234567.89}, {2, 1234567.9}, {3, 1234568}, {4, 1234570}, {5, 1234600},
        {6, 1235000},    {7, 1230000},   {8, 1200000}, {9, 1000000}, {10, 1234567.891},
    };
    Poste* w = OpenTwo(1234567.891, 1);
    ASSERT_NE(w, nullptr);
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        w->ArrondiWord = int16_t(c.level);
        EXPECT_TRUE(Recalc(w)) << testsupport::ScriptLog();
        EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRSellingPricePerUnit")), c.rounded);
        EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRSellingTotalPrice")), c.rounded);
        EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRForcedSellingTotalPrice")), c.rounded);
        EXPECT_DOUBLE_EQ(TaskCell(w, 2, 38), c.rounded);
        // The costs are not rounded.
        EXPECT_EQ(Number(X, QStringLiteral("WPRtotalPrice")), 1000);
    }
    // Level 0 is stored back as 1.
    w->ArrondiWord = 0;
    EXPECT_TRUE(Recalc(w));
    EXPECT_EQ(w->ArrondiWord, 1);
    EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRSellingPricePerUnit")), 1234567.89);

    // Without a rounding level, a compensation still rounds, to the unit.
    w->ArrondiWord = 10;
    w->ForcedPriceHasToBeCompensated = true;
    // A leaf forced at the coefficient it has: nothing to make up.
    SetField(w, Y, QStringLiteral("WPRPVFromMinute"), 2000);
    SetField(w, Y, QStringLiteral("WPRForcedMode"), true);
    SetField(w, Y, QStringLiteral("WPRForcedCoeff"), 50);
    EXPECT_TRUE(Recalc(w)) << testsupport::ScriptLog();
    EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRSellingPricePerUnit")), 1234568);
}

// The total of a branch is the exact sum of its rounded leaves, and its coefficients follow.
TEST_F(RoundingTest, BranchesAddTheRoundedLeaves) {
    Poste* w = OpenTwo(1234.5, 1235);
    ASSERT_NE(w, nullptr);
    w->ArrondiWord = 4;
    EXPECT_TRUE(Recalc(w));
    EXPECT_EQ(Number(X, QStringLiteral("WPRSellingPricePerUnit")), 1230);
    EXPECT_EQ(Number(Y, QStringLiteral("WPRSellingPricePerUnit")), 1240);
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRSellingTotalPrice")), 2470);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 2470);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRForcedSellingTotalPrice")), 2470);
    EXPECT_FLOAT_EQ(float(Number(Chapter, QStringLiteral("WPRCoeff"))), float(100 * (2470.0 - 2000) / 2470));
    EXPECT_FLOAT_EQ(float(Number(Chapter, QStringLiteral("WPRForcedCoeff"))),
                    float(100 * (2470.0 - 2000) / 2470));
    EXPECT_EQ(TaskCell(w, 1, 38), 2470);
    // The leaves keep the coefficients of their unrounded prices.
    EXPECT_FLOAT_EQ(float(Number(X, QStringLiteral("WPRCoeff"))), float((1 - 1000 / 1234.5) * 100));
}

struct AfterCoeffsCase {
    const char* name;
    int16_t sharedRounding;
    QVariant first, second;
    double afterCoeffs;
};

// Each factor's product is rounded to the decimals of the build-up sheets; a Null or 0 factor
// counts 1; the row shows the value after coefficients.
TEST_F(RoundingTest, BillCoefficientsGiveTheValueAfterCoefficients) {
    const std::vector<AfterCoeffsCase> cases = {
        {"1.1 then 0.9 at the hundredth", 0, 1.1, 0.9, 99},
        {"1.15 then 0.9 at the hundredth", 0, 1.15, 0.9, 103.5},
        {"1.15 then 0.9 at the unit", 2, 1.15, 0.9, 104},
        {"no factor", 0, Null, 0, 100},
    };
    Poste* w = OpenTwo(100, 50, {{"WPRQuantity", 3}});
    ASSERT_NE(w, nullptr);
    w->EnvirWord = 0x800;
    for (const AfterCoeffsCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->SharedRoundedMinute = c.sharedRounding;
        SetField(w, X, QStringLiteral("WPRBordValue01"), c.first);
        SetField(w, X, QStringLiteral("WPRBordValue02"), c.second);
        EXPECT_TRUE(Recalc(w)) << testsupport::ScriptLog();
        EXPECT_DOUBLE_EQ(Number(X, QStringLiteral("WPRPVAfterCoeffs")), 3 * c.afterCoeffs);
        EXPECT_DOUBLE_EQ(Number(Y, QStringLiteral("WPRPVAfterCoeffs")), 50);
        EXPECT_DOUBLE_EQ(Number(Chapter, QStringLiteral("WPRPVAfterCoeffs")), 3 * c.afterCoeffs + 50);
        EXPECT_DOUBLE_EQ(Number(Root, QStringLiteral("WPRPVAfterCoeffs")), 3 * c.afterCoeffs + 50);
        // The selling price itself is not changed by the coefficients.
        EXPECT_EQ(Number(X, QStringLiteral("WPRSellingTotalPrice")), 300);
        EXPECT_DOUBLE_EQ(TaskCell(w, 2, 37), c.afterCoeffs);
        EXPECT_DOUBLE_EQ(TaskCell(w, 2, 38), 3 * c.afterCoeffs);

        // The window's own accessor, on the task its recordset stands on.
        db::Recordset& clone = *w->State().WPRCloneRecordset;
        clone.SetIndex(QStringLiteral("MasterIndex"));
        clone.Seek(QStringLiteral("="), X);
        ASSERT_FALSE(clone.NoMatch());
        double price = 100;
        EXPECT_DOUBLE_EQ(w->Bill().GetValueAfterCoeffs(price), c.afterCoeffs);
        EXPECT_EQ(price, 100);
    }

    // Coefficients for the whole quotation only: the total's own factors on the total.
    w->EnvirWord = 0x4800;
    w->SharedRoundedMinute = 0;
    SetField(w, Root, QStringLiteral("WPRBordValue01"), 1.2);
    EXPECT_TRUE(Recalc(w));
    EXPECT_DOUBLE_EQ(Number(Root, QStringLiteral("WPRPVAfterCoeffs")), 350 * 1.2);
    EXPECT_DOUBLE_EQ(Number(Chapter, QStringLiteral("WPRPVAfterCoeffs")), 300 + 50);
}

} // namespace
