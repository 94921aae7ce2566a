/*
 * Checks how a recalculation shifts the difference made by forced leaf prices onto the unforced
 * leaves, so that the quotation's total keeps its unforced value. Each test opens the same
 * three-leaf quotation, adjusts some fields or settings, recalculates, then reads back what was
 * committed to the working copy and, in places, what the bill's cells show. Fields and settings
 * have to be changed before the run they are meant to affect. The cases cover ordinary scaling, no
 * unforced leaf to scale, a negative factor and compensation switched off.
 */
#include "tests/quotewin/pricing/PricingFixture.h"

namespace {

using testsupport::TaskIndex;

// Leaves a forced field without a value, which is not the same as forcing it to 0.
const QVariant Null;
// The root has two branches: First holds the unforced leaves A and B, Second holds the forced leaf
// C alone. The effect of scaling and the effect of forcing can thus be read on separate branches.
const QString Root = TaskIndex({1});
const QString First = TaskIndex({1, 1});
const QString Second = TaskIndex({1, 2});
const QString A = TaskIndex({1, 1, 1});
const QString B = TaskIndex({1, 1, 2});
const QString C = TaskIndex({1, 2, 1});

// ExpectOnlyMessage compares the whole text, so the spaces at the joins and each \r must match the
// message shown.
const QString NothingLeft = QStringLiteral(
    "Vous avez forcé des prix de vente. Le mode de compensation automatique est activé, mais il ne "
    "reste aucun montant non forcé permettant de réaliser cette compensation ou encore, le prix de "
    "vente imposé par l'environnement est nul.\r\r"
    "Revoyez vos prix forcés, vérifiez vos feuilles d'environnement et vos coefficients.\r"
    "Sinon changez le mode de compensation !");

class CompensationTest : public testsupport::PricingFixture {
protected:
    // Two unforced leaves selling 600 and 400, and a leaf selling 200 forced down to 100: the
    // unforced leaves must make up the 100, a factor of 1.1.
    Poste* OpenForced() {
        // C is forced by its cost: its sheet sells at 200 what costs 100, and the same ratio
        // applied to the forced cost of 50 gives the forced selling price of 100.
        Poste* w = OpenTasks({
            Task({1}, 0),
            Task({1, 1}, 1),
            Task({1, 1, 1}, 2, {{"WPRPRDataFromMinute", 500}, {"WPRPVFromMinute", 600}}),
            Task({1, 1, 2}, 3,
                 {{"WPRPRDataFromMinute", 300}, {"WPRPricePerUnit", 300}, {"WPRPVFromMinute", 400}}),
            Task({1, 2}, 4),
            Task({1, 2, 1}, 5,
                 {{"WPRPRDataFromMinute", 100},
                  {"WPRPVFromMinute", 200},
                  {"WPRForcedMode", true},
                  {"WPRForcedCoeff", Null},
                  {"WPRForcedPricePerUnit", 50}}),
        });
        if (w) {
            w->PVMode = 1;
            w->ForcedPriceHasToBeCompensated = true;
            // No rounding asked: the compensation's own pass rounds to the unit.
            w->ArrondiWord = 10;
        }
        return w;
    }
    // Once compensated, the unforced and forced selling prices agree on the three branches, even
    // where they differ on a leaf, as they do on C (200 against 100).
    static void ExpectBranchesBalanced() {
        for (const QString& key : {Root, First, Second}) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(Number(key, QStringLiteral("WPRSellingTotalPrice")),
                      Number(key, QStringLiteral("WPRForcedSellingTotalPrice")));
            EXPECT_EQ(Number(key, QStringLiteral("WPRSellingPricePerUnit")),
                      Number(key, QStringLiteral("WPRForcedSellingPricePerUnit")));
        }
    }
};

TEST_F(CompensationTest, TheUnforcedLeavesMakeUpWhatTheForcedOnesChange) {
    Poste* w = OpenForced();
    ASSERT_NE(w, nullptr);
    int16_t shown = 0;
    EXPECT_TRUE(Recalc(w, &shown)) << testsupport::ScriptLog();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Number(A, QStringLiteral("WPRSellingTotalPrice")), 660);
    EXPECT_EQ(Number(B, QStringLiteral("WPRSellingTotalPrice")), 440);
    // The coefficient is the margin on the scaled price: 100 x 160 / 660, about 24.24, where the
    // unscaled 600 would give 16.67.
    EXPECT_FLOAT_EQ(float(Number(A, QStringLiteral("WPRCoeff"))), float(100 * (660.0 - 500) / 660));
    // The forced leaf keeps both its prices.
    EXPECT_EQ(Number(C, QStringLiteral("WPRSellingTotalPrice")), 200);
    EXPECT_EQ(Number(C, QStringLiteral("WPRForcedSellingTotalPrice")), 100);
    EXPECT_EQ(Number(First, QStringLiteral("WPRSellingTotalPrice")), 1100);
    // The branch takes C's forced 100 and not its unforced 200, so that the root adds up 1,100 +
    // 100.
    EXPECT_EQ(Number(Second, QStringLiteral("WPRSellingTotalPrice")), 100);
    // The total stays at what the environment gives.
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 1200);
    EXPECT_EQ(w->MainUnforcedSellingDevisPrice, 1200);
    EXPECT_EQ(TaskCell(w, 0, 38), 1200);
    EXPECT_EQ(TaskCell(w, 2, 38), 660);
    ExpectBranchesBalanced();

    // A leaf marked forced without the forced price of its mode is an unforced one: it is scaled.
    SetField(w, B, QStringLiteral("WPRForcedMode"), true);
    SetField(w, B, QStringLiteral("WPRForcedCoeff"), Null);
    SetField(w, B, QStringLiteral("WPRForcedPricePerUnit"), Null);
    // B is priced by unit, so a price forced on its total does not count.
    SetField(w, B, QStringLiteral("WPRForcedTotalPrice"), 999);
    EXPECT_TRUE(Recalc(w, &shown)) << testsupport::ScriptLog();
    EXPECT_EQ(shown, 0);
    // Still 440 and not 484: the second run scales the sheet's 400 again, not the result of the
    // first run.
    EXPECT_EQ(Number(B, QStringLiteral("WPRSellingTotalPrice")), 440);
    EXPECT_EQ(Number(A, QStringLiteral("WPRSellingTotalPrice")), 660);
    EXPECT_FALSE(Stored(B, QStringLiteral("WPRForcedMode")).toBool());
}

TEST_F(CompensationTest, NothingLeftUnforcedIsReportedOncePerGlobalRecalculation) {
    Poste* w = OpenForced();
    ASSERT_NE(w, nullptr);
    for (const QString& key : {A, B}) {
        SetField(w, key, QStringLiteral("WPRForcedMode"), true);
        SetField(w, key, QStringLiteral("WPRForcedCoeff"), 10);
    }
    // Sets DialogNumber6 to 1 and clears NoMoreMessage and GlobalPVIsWrong, so the opposite values
    // found below come from the run itself.
    StartGlobalRecalculation(w);
    ui::TestScript::Answer(ui::vbOK);
    int16_t shown = 0;
    EXPECT_FALSE(Recalc(w, &shown));
    EXPECT_EQ(shown, -1);
    ExpectOnlyMessage(NothingLeft, ui::vbCritical);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_TRUE(w->State().NoMoreMessage);
    EXPECT_EQ(DialogNumber6, 0);
    // No price was scaled.
    EXPECT_EQ(Number(A, QStringLiteral("WPRSellingTotalPrice")), 600);

    ui::TestScript::ClearLog();
    // The failure is still returned, but with NoMoreMessage set by the first run no dialog
    // appears, hence no queued answer here.
    EXPECT_FALSE(Recalc(w, &shown));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EndGlobalRecalculation(w);
}

// Forcing that raises the total by more than the unforced leaves bring turns them negative: the
// user is told, once.
TEST_F(CompensationTest, ANegativeFactorIsReported) {
    Poste* w = OpenForced();
    ASSERT_NE(w, nullptr);
    // Forced selling 2,500 in place of 200: the factor is (1,000 - 2,300) / 1,000.
    SetField(w, C, QStringLiteral("WPRForcedPricePerUnit"), 1250);
    ui::TestScript::Answer(ui::vbOK);
    int16_t shown = 0;
    EXPECT_TRUE(Recalc(w, &shown));
    // The warning does not make the run fail: the result is true and the flag 0, unlike the case
    // where nothing is left to scale.
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(
        ui::TestScript::Messages()[0].text,
        QStringLiteral("La compensation des prix forcés donne un facteur nul ou négatif : les prix de vente "
                       "non forcés deviennent nuls ou négatifs. Revoyez vos prix forcés !"));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_EQ(Number(A, QStringLiteral("WPRSellingTotalPrice")), -780);
    EXPECT_EQ(Number(B, QStringLiteral("WPRSellingTotalPrice")), -520);
    // The unforced leaves bring -1,300 and C its forced 2,500, which comes back to 1,200.
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 1200);
    ExpectBranchesBalanced();
}

TEST_F(CompensationTest, WithoutCompensationTheForcedSetStandsApart) {
    Poste* w = OpenForced();
    ASSERT_NE(w, nullptr);
    w->ForcedPriceHasToBeCompensated = false;
    EXPECT_TRUE(Recalc(w));
    EXPECT_EQ(Number(A, QStringLiteral("WPRSellingTotalPrice")), 600);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 1200);
    // C counts here at its forced 100 (600 + 400 + 100), and at 200 in the unforced total above.
    EXPECT_EQ(Number(Root, QStringLiteral("WPRForcedSellingTotalPrice")), 1100);
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRForcedMode")).toBool());
    // The mark climbs from C to its own ancestors and does not reach the sibling branch.
    EXPECT_FALSE(Stored(First, QStringLiteral("WPRForcedMode")).toBool());
}

} // namespace
