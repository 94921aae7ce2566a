/*
 * Checks the figures a recalculation gives to leaves and to the branches above them, in the
 * database and on the bill. A table of leaf cases, each with its pricing mode, input fields and
 * expected figures, drives one parameterized test: the cases of a mode become the leaves of one
 * chapter, and their expected figures are summed to check the chapter and the root. Two further
 * tests use fixed trees, one for quantities and marks passed up through branches, the other for a
 * root left without children. Mode and coefficients are set on the opened quotation before the
 * run.
 */
#include "tests/quotewin/pricing/PricingFixture.h"

#include "core/ForMainOnly_Slots.h"

#include <cmath>

namespace {

using testsupport::QuotationTask;
using testsupport::TaskIndex;

using Fields = std::vector<std::pair<QString, QVariant>>;

// The parameterized test gives both of these quantity 1, so they must end with identical sums
// there.
const QString Root = TaskIndex({1});
const QString Chapter = TaskIndex({1, 1});

// What one leaf holds after a run.
struct Priced {
    // The table fills these by position, so their order matters. The coefficient is the margin as
    // a percentage of the selling price: a cost of 80 sold at 100 gives 100 x 20 / 80 + 20 / 100
    // only if misread, the right reading being 100 x 20 / 100 = 20. Where nothing is forced, the
    // forced pair repeats the unforced one.
    double pricePerUnit, totalPrice, sellingPerUnit, sellingTotal, coeff, forcedSellingPerUnit,
        forcedSellingTotal;
};

// One leaf to price: the test of the given mode writes the fields into a task, recalculates and
// compares the result with the expected figures. The name appears in the trace of a failed check,
// since the leaf's index depends on its rank among the cases of its mode.
struct PricingCase {
    const char* name;
    int mode;
    // A field left out is not the same as one given as Null: without WPRPVFromMinute the leaf is
    // priced by its kinds in mode 1, while with Null it sells at 0.
    Fields fields;
    Priced expected;
};

// The build-up costs of four kinds, at both ends of both ranges: with the coefficients the tests
// give the quotation they sell at 2 x 30 + 0.5 x 10 + 1.5 x 20 + 3 x 10 = 125.
Fields WithKinds(Fields fields) {
    // The suffixes K00 and K99 go with entries 0 and 99 of the coefficient arrays filled by
    // GiveCoefficients. A change to either side changes the 125 that the table expects.
    fields.insert(fields.end(),
                  {{"WPRHoursK00", 30}, {"WPRHoursK99", 10}, {"WPRSupplyK00", 20}, {"WPRSupplyK99", 10}});
    return fields;
}

// Has to stay above kCases, which copies it while the objects of this file are initialized in
// order of definition.
const QVariant Null;

// At the main coefficient a cost of 80 sells at 80 / (1 - 0.20) = 100. A task by total takes its
// cost as the whole, so 100 over quantity 4 gives 25 a unit; with quantity 0 the unit figures are
// 0. A forced coefficient is held within -95 and 95: 99 is applied as 95, giving 80 / 0.05 =
// 1,600. A forced cost keeps the ratio of the unforced prices: 60 x 100 / 80 = 75. In these cases
// the forced values leave the unforced figures as they are.
const std::vector<PricingCase> kCases = {
    // Pricing mode 0: the quotation's main coefficient, 20, whatever the leaf held.
    {"unit task at the main coefficient",
     0,
     {{"WPRQuantity", 2}, {"WPRPRDataFromMinute", 80}, {"WPRCoeff", 50}},
     {80, 160, 100, 200, 20, 100, 200}},
    {"total task at the main coefficient",
     0,
     {{"WPRQuantity", 4}, {"WPRByTotal", true}, {"WPRPRDataFromMinute", 100}},
     {25, 100, 31.25, 125, 20, 31.25, 125}},
    {"total task of quantity 0 at the main coefficient",
     0,
     {{"WPRQuantity", 0}, {"WPRByTotal", true}, {"WPRPRDataFromMinute", 100}},
     {0, 0, 0, 0, 20, 0, 0}},
    {"the sheet's own selling price gives its coefficient",
     0,
     {{"WPRPRDataFromMinute", 40}, {"WPRPVFromMinute", 80}},
     {40, 40, 80, 80, 50, 80, 80}},

    // Pricing modes 1 and 2: the coefficients of every labour and supply kind.
    {"unit task priced by its kinds",
     1,
     WithKinds({{"WPRQuantity", 2}, {"WPRPRDataFromMinute", 100}}),
     {100, 200, 125, 250, 20, 125, 250}},
    {"total task priced by its kinds",
     1,
     WithKinds({{"WPRQuantity", 4}, {"WPRByTotal", true}, {"WPRPRDataFromMinute", 100}}),
     {25, 100, 31.25, 125, 20, 31.25, 125}},
    {"total task of quantity 0 priced by its kinds",
     1,
     WithKinds({{"WPRQuantity", 0}, {"WPRByTotal", true}, {"WPRPRDataFromMinute", 100}}),
     {0, 0, 0, 125, 0, 0, 125}},
    {"unit task priced by its kinds in mode 2",
     2,
     WithKinds({{"WPRQuantity", 2}, {"WPRPRDataFromMinute", 100}}),
     {100, 200, 125, 250, 20, 125, 250}},
    {"the sheet's own selling price",
     1,
     WithKinds({{"WPRQuantity", 3}, {"WPRPRDataFromMinute", 40}, {"WPRPVFromMinute", 50}}),
     {40, 120, 50, 150, 20, 50, 150}},
    {"the sheet's own total selling price",
     1,
     {{"WPRQuantity", 4}, {"WPRByTotal", true}, {"WPRPRDataFromMinute", 100}, {"WPRPVFromMinute", 150}},
     {25, 100, 37.5, 150, 100.0 / 3, 37.5, 150}},
    {"a sheet whose selling price is zero",
     1,
     WithKinds({{"WPRPRDataFromMinute", 40}, {"WPRPVFromMinute", -98765.4321}}),
     {40, 40, 0, 0, 0, 0, 0}},
    {"no selling price from the sheet",
     1,
     WithKinds({{"WPRPRDataFromMinute", 40}, {"WPRPVFromMinute", Null}}),
     {40, 40, 0, 0, 0, 0, 0}},

    // Forced values: the unforced set is priced as above, the forced set from what is forced.
    {"a forced coefficient and no forced price",
     1,
     {{"WPRQuantity", 2},
      {"WPRPRDataFromMinute", 80},
      {"WPRPricePerUnit", 80},
      {"WPRPVFromMinute", 120},
      {"WPRForcedMode", true},
      {"WPRForcedCoeff", 20},
      {"WPRForcedPricePerUnit", Null}},
     {80, 160, 120, 240, 100.0 / 3, 100, 200}},
    {"a forced coefficient above 95",
     1,
     {{"WPRPRDataFromMinute", 80},
      {"WPRPricePerUnit", 80},
      {"WPRPVFromMinute", 100},
      {"WPRForcedMode", true},
      {"WPRForcedCoeff", 99},
      {"WPRForcedPricePerUnit", Null}},
     {80, 80, 100, 100, 20, 80 / (1 - 95.0 / 100), 80 / (1 - 95.0 / 100)}},
    {"a forced coefficient below -95",
     1,
     {{"WPRPRDataFromMinute", 80},
      {"WPRPricePerUnit", 80},
      {"WPRPVFromMinute", 100},
      {"WPRForcedMode", true},
      {"WPRForcedCoeff", -120},
      {"WPRForcedPricePerUnit", Null}},
     {80, 80, 100, 100, 20, 80 / (1 - -95.0 / 100), 80 / (1 - -95.0 / 100)}},
    {"a forced unit cost",
     1,
     {{"WPRQuantity", 2},
      {"WPRPRDataFromMinute", 80},
      {"WPRPVFromMinute", 100},
      {"WPRForcedMode", true},
      {"WPRForcedCoeff", Null},
      {"WPRForcedPricePerUnit", 60}},
     {80, 160, 100, 200, 20, 75, 150}},
    {"a forced total cost",
     1,
     {{"WPRQuantity", 4},
      {"WPRByTotal", true},
      {"WPRPRDataFromMinute", 100},
      {"WPRPVFromMinute", 125},
      {"WPRForcedMode", true},
      {"WPRForcedCoeff", Null},
      {"WPRForcedTotalPrice", 80}},
     {25, 100, 31.25, 125, 20, 25, 100}},
};

class RecalcPricingTest : public testsupport::PricingFixture {
protected:
    // Clears both arrays first, so that no kind but the four used by WithKinds can add to a price.
    // The assertion leaves this helper alone when the slot is missing; the calling test goes on.
    static void GiveCoefficients(Poste* w) {
        QuotationSlot* slot = w->OwnSlot();
        ASSERT_NE(slot, nullptr);
        slot->LabourCoefficients.fill(0);
        slot->SupplyCoefficients.fill(0);
        slot->LabourCoefficients[0] = 2;
        slot->LabourCoefficients[99] = 0.5;
        slot->SupplyCoefficients[0] = 1.5;
        slot->SupplyCoefficients[99] = 3;
    }
};

// Adds the mode parameter in a class of its own, because the same fixture also serves plain TEST_F
// tests, and GoogleTest does not allow both kinds in one suite.
class RecalcModeTest : public RecalcPricingTest, public ::testing::WithParamInterface<int> {};

// Prices the cases of one mode in a single run, then checks each leaf, its bill row and the sums
// above it. The rank of a case in the filtered list ties everything together: case i is task
// 1.1.(i + 1) at screen position i + 2, after the root at 0 and the chapter at 1.
TEST_P(RecalcModeTest, EveryLeafIsPricedByTheModeOfTheQuotation) {
    const int mode = GetParam();
    std::vector<const PricingCase*> cases;
    // Keeps pointers into kCases, which is constant and outlives the test, so they stay valid.
    for (const PricingCase& c : kCases)
        if (c.mode == mode)
            cases.push_back(&c);
    {
        // One leaf per case under one chapter.
        std::vector<QuotationTask> tasks{Task({1}, 0), Task({1, 1}, 1)};
        for (size_t i = 0; i < cases.size(); ++i)
            tasks.push_back(Task({1, 1, int(i) + 1}, int(i) + 2, cases[i]->fields));
        // The mode is part of the file name, which gives each mode its own quotation.
        Poste* w = OpenTasks(tasks, QStringLiteral("Mode%1").arg(mode));
        ASSERT_NE(w, nullptr);
        w->PVMode = int16_t(mode);
        w->ForcedPriceHasToBeCompensated = false;
        // No rounding: the pricing alone.
        w->ArrondiWord = 10;
        // The table's mode 0 rows rest on this 20, except the one whose sheet brings its own
        // selling price: 40 sold at 80 gives 50.
        w->Bill().Coefficients().CoeffMajor = 20;
        w->Bill().Coefficients().CoeffMajorRead = true;
        GiveCoefficients(w);

        int16_t shown = 0;
        EXPECT_TRUE(Recalc(w, &shown)) << testsupport::ScriptLog();
        // Recalc starts the flag at 7, so a 0 here was written by the run.
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

        // Adds up the expected figures, not the stored ones, so that the check of the branches
        // does not lean on what the run wrote for the leaves.
        Priced sum{};
        for (size_t i = 0; i < cases.size(); ++i) {
            const PricingCase& c = *cases[i];
            SCOPED_TRACE(c.name);
            const QString key = TaskIndex({1, 1, int(i) + 1});
            const int position = int(i) + 2;
            const Priced& e = c.expected;
            // These comparisons allow for the last bits of a double, needed for quotients such as
            // 80 / (1 - 95.0 / 100).
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRPricePerUnit")), e.pricePerUnit);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRtotalPrice")), e.totalPrice);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRSellingPricePerUnit")), e.sellingPerUnit);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRSellingTotalPrice")), e.sellingTotal);
            // The coefficient is stored as the table holds it, a 32-bit float.
            EXPECT_FLOAT_EQ(float(Number(key, QStringLiteral("WPRCoeff"))), float(e.coeff));
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRForcedSellingPricePerUnit")),
                             e.forcedSellingPerUnit);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRForcedSellingTotalPrice")), e.forcedSellingTotal);
            // The mark tells leaves from branches: true here, false for the chapter and the root
            // below.
            EXPECT_TRUE(Stored(key, QStringLiteral("WPRIsAMinute")).toBool());
            // The bill row shows the same figures.
            EXPECT_DOUBLE_EQ(TaskCell(w, position, 37), e.sellingPerUnit);
            EXPECT_DOUBLE_EQ(TaskCell(w, position, 38), e.sellingTotal);
            EXPECT_DOUBLE_EQ(TaskCell(w, position, 39), e.forcedSellingPerUnit);
            EXPECT_DOUBLE_EQ(TaskCell(w, position, 40), e.forcedSellingTotal);
            EXPECT_DOUBLE_EQ(TaskCell(w, position, 21), e.totalPrice);
            sum.totalPrice += e.totalPrice;
            sum.sellingTotal += e.sellingTotal;
            sum.forcedSellingTotal += e.forcedSellingTotal;
        }
        // The chapter and the total carry the sums, as branches.
        for (const QString& key : {Chapter, Root}) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_FALSE(Stored(key, QStringLiteral("WPRIsAMinute")).toBool());
            // With quantity 1, the unit cost of a branch equals its total cost, the sum of its
            // children's totals.
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRPricePerUnit")), sum.totalPrice);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRtotalPrice")), sum.totalPrice);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRSellingTotalPrice")), sum.sellingTotal);
            EXPECT_DOUBLE_EQ(Number(key, QStringLiteral("WPRForcedSellingTotalPrice")),
                             sum.forcedSellingTotal);
            // A branch's coefficient comes from its sums and is no average of its leaves. In mode
            // 0 the leaves cost 300 and sell at 405, which gives about 25.93, while their
            // coefficients of 20, 20, 20 and 50 average 27.5.
            EXPECT_FLOAT_EQ(float(Number(key, QStringLiteral("WPRCoeff"))),
                            float(100 * (sum.sellingTotal - sum.totalPrice) / sum.sellingTotal));
        }
        // The quotation's own totals follow the unforced set, even in mode 1, where some leaves
        // are forced.
        EXPECT_DOUBLE_EQ(w->MainUnforcedSellingDevisPrice, sum.sellingTotal);
        EXPECT_DOUBLE_EQ(w->MainUnforcedPRDevisPrice, sum.totalPrice);
        EXPECT_DOUBLE_EQ(TaskCell(w, 0, 38), sum.sellingTotal);
    }
}

// A case with another mode in kCases would not run until that mode is listed here.
INSTANTIATE_TEST_SUITE_P(PricingModes, RecalcModeTest, ::testing::Values(0, 1, 2));

// A parent's unit figures are its children's totals, whatever way each child is priced; its
// quantity multiplies them; a wrong or a forced leaf marks every branch above it.
TEST_F(RecalcPricingTest, BranchesCarryTheTotalsOfTheirChildren) {
    // Chapter 1 mixes a leaf by unit with one by total under quantity 2; chapter 2 holds one leaf
    // marked wrong and one forced. OpenTasks restores the wrong marks written here after the
    // quotation is opened, so the run starts from them.
    Poste* w = OpenTasks({
        Task({1}, 0),
        Task({1, 1}, 1, {{"WPRQuantity", 2}}),
        Task({1, 1, 1}, 2, {{"WPRQuantity", 3}, {"WPRPRDataFromMinute", 10}, {"WPRPVFromMinute", 20}}),
        Task({1, 1, 2}, 3,
             {{"WPRQuantity", 5},
              {"WPRByTotal", true},
              {"WPRPRDataFromMinute", 100},
              {"WPRPVFromMinute", 200}}),
        Task({1, 2}, 4),
        Task({1, 2, 1}, 5, {{"WPRPRDataFromMinute", 7}, {"WPRPVFromMinute", 7}, {"WPRDataIsWrong", true}}),
        Task({1, 2, 2}, 6,
             {{"WPRPRDataFromMinute", 8},
              {"WPRPVFromMinute", 8},
              {"WPRForcedMode", true},
              {"WPRForcedCoeff", 50},
              {"WPRForcedPricePerUnit", Null},
              {"WPRPricePerUnit", 8}}),
    });
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    w->ForcedPriceHasToBeCompensated = false;
    EXPECT_TRUE(Recalc(w)) << testsupport::ScriptLog();

    // Chapter 1: 3 x 10 + 100 per unit, twice.
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRPricePerUnit")), 130);
    // The run writes the children's sum into the branch's sheet cost too, a field the test had not
    // filled for it.
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRPRDataFromMinute")), 130);
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRtotalPrice")), 260);
    // 3 x 20 + 200: the leaf by total counts its 200 once, whatever its own quantity of 5.
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRSellingPricePerUnit")), 260);
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRSellingTotalPrice")), 520);
    EXPECT_FALSE(Stored(Chapter, QStringLiteral("WPRByTotal")).toBool());
    EXPECT_FALSE(Stored(Chapter, QStringLiteral("WPRDataIsWrong")).toBool());
    // Neither mark crosses over from chapter 2.
    EXPECT_FALSE(Stored(Chapter, QStringLiteral("WPRForcedMode")).toBool());
    // Chapter 2 holds a wrong leaf and a forced one.
    const QString second = TaskIndex({1, 2});
    EXPECT_TRUE(Stored(second, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(Stored(second, QStringLiteral("WPRForcedMode")).toBool());
    EXPECT_EQ(Number(second, QStringLiteral("WPRSellingTotalPrice")), 15);
    // The forced leaf sells at 8 / (1 - 0.50) = 16, and the unforced one keeps its 7 in the forced
    // set.
    EXPECT_EQ(Number(second, QStringLiteral("WPRForcedSellingTotalPrice")), 7 + 16);
    // A wrong branch shows #N/A in this column, yet the database keeps its figures: the root's
    // total below still counts the 15.
    EXPECT_TRUE(TaskCellIsNA(w, 4, 20));
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRForcedMode")).toBool());
    EXPECT_EQ(Number(Root, QStringLiteral("WPRtotalPrice")), 260 + 15);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 520 + 15);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRForcedSellingTotalPrice")), 520 + 23);
    // The internal quantities of the run.
    EXPECT_EQ(Number(TaskIndex({1, 1, 1}), QStringLiteral("WPRInternalQuantity")), 6);
    EXPECT_EQ(Number(TaskIndex({1, 1, 2}), QStringLiteral("WPRInternalQuantity")), 2);
    // The chapter's row of the bill.
    EXPECT_EQ(TaskCell(w, 1, 38), 520);
    EXPECT_EQ(TaskCell(w, 1, 20), 260);
}

TEST_F(RecalcPricingTest, AQuotationOfTheTotalAloneIsPricedAsALeaf) {
    // The window never opens a lone total (its content goes to a first task), but the table can
    // come to hold it alone afterwards.
    Poste* w = OpenTasks({Task({1}, 0), Task({1, 1}, 1)});
    ASSERT_NE(w, nullptr);
    // Done after opening, so that the root is the one record left when the run starts.
    w->State().WPRObject->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {Chapter});
    SetField(w, Root, QStringLiteral("WPRQuantity"), 2);
    SetField(w, Root, QStringLiteral("WPRPRDataFromMinute"), 30);
    SetField(w, Root, QStringLiteral("WPRPVFromMinute"), 40);
    w->PVMode = 1;
    EXPECT_TRUE(Recalc(w)) << testsupport::ScriptLog();
    // Without children the root takes the leaf mark and is priced from its own sheet fields: 2 x
    // 30 = 60 in cost and 2 x 40 = 80 in selling price.
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRIsAMinute")).toBool());
    EXPECT_EQ(Number(Root, QStringLiteral("WPRPricePerUnit")), 30);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRtotalPrice")), 60);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 80);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRInternalQuantity")), 2);
    EXPECT_EQ(w->MainUnforcedSellingDevisPrice, 80);
    EXPECT_EQ(TaskCell(w, 0, 38), 80);
}

} // namespace
