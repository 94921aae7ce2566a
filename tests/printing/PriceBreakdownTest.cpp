// The figures of the administrative price breakdown, row by row and part by part against values
// worked out by hand, and the settings file that carries its parameters.
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"
#include "printing/PriceBreakdown.h"

#include <gtest/gtest.h>

namespace {

using namespace PriceBreakdown;

// Feeds hand-made lines, tasks and percentages to ComputeSheet and compares its rows, totals and
// header prices with figures worked out by hand, then checks the text form of the settings in both
// directions. The small builders below keep each case neutral: quantities and coefficients are 1,
// so a price equals its cost unless a test changes something. Lines are stored by their number,
// with a header in slot 0, and the computation depends on that layout. The tests share no data
// except the global DecimalSeparator, which one settings test changes and puts back.
constexpr double kEps = 1e-9;

// The total cost is set to supply plus labour, so the three amounts agree. Selling price and
// forced price keep their defaults; tests that need them set them on the result. The free field
// carries the group marks, "F" or "G" after two spaces.
BreakdownLine Line(int number, double supply, int supplyKind, double labour, int timeKind,
                   const QString& freeField = QString(), const QString& description = QStringLiteral("ligne")) {
    BreakdownLine l;
    l.LineNumber = number;
    l.Description = description;
    l.TotalSupply = supply;
    l.SupplyKind = supplyKind;
    l.TotalAmountForTime = labour;
    l.TimeKind = timeKind;
    l.TotalCost = supply + labour;
    l.FreeField = freeField;
    return l;
}

// Puts each line in the slot of its own number, whatever the order of the list. Slot 0 is taken by
// the header, so numbers start at 1.
TaskLines Lines(std::initializer_list<BreakdownLine> lines) {
    TaskLines t;
    BreakdownLine header;
    header.Description = QStringLiteral("en-tête");
    t.byNumber.push_back(header);
    for (const BreakdownLine& l : lines) {
        // Grows only as far as needed. Numbers 1 and 3 leave slot 2 with a default line that does
        // not carry number 2, which is how the missing line test makes its gap.
        if (t.byNumber.size() <= size_t(l.LineNumber))
            t.byNumber.resize(size_t(l.LineNumber) + 1);
        t.byNumber[size_t(l.LineNumber)] = l;
    }
    return t;
}

// Every kind has to be filled with 1 for prices to equal costs; a test then changes just the kinds
// it is about.
Coefficients Ones() {
    Coefficients c;
    c.supply.fill(1);
    c.labour.fill(1);
    return c;
}

DecompositionSettings Percents(double social, double overheads, double taxes, double risk) {
    DecompositionSettings s;
    s.SocialChargesPercent = social;
    s.OverheadsPercent = overheads;
    s.TaxesPercent = taxes;
    s.RiskProfitPercent = risk;
    return s;
}

// A bill price of 0 serves the tests that do not look at it. The quantity of 1 leaves unit price
// and total the same.
BreakdownTask Task(double billPrice = 0) {
    BreakdownTask t;
    t.WPRIndex = QStringLiteral("0101010000000000");
    t.WPRQuantity = 1;
    t.WPRForcedSellingPricePerUnit = billPrice;
    t.WPRInternalQuantity = 1;
    return t;
}

TEST(PriceBreakdownTest, TheDefaultsSplitARowOfWagesAsWorkedOutByHand) {
    const DecompositionSettings s = Percents(45, 10, 5, 7);
    // Overheads and taxes are both taken on a direct part of 100, risk and profit on the sum: (100
    // + 10 + 5) x 1.07 = 123.05.
    EXPECT_NEAR(s.Gross(), 123.05, kEps);
    // The labour cost equals the gross figure, so the parts come out per 100 of direct cost: 115 x
    // 0.07 = 8.05 for risk and profit, then 5 and 10, and the remaining 100 splits into 55 of
    // wages and 45 of social charges. Social charges are thus a share of the direct part, not an
    // addition to it.
    const std::optional<TaskSheet> sheet = ComputeSheet(Task(), Lines({Line(1, 0, 0, 123.05, 1)}), s, Ones());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 1u);
    const BreakdownRow& r = sheet->rows[0];
    EXPECT_NEAR(r.RowPrice, 123.05, kEps);
    EXPECT_NEAR(r.RiskProfit, 8.05, 1e-9);
    EXPECT_NEAR(r.Taxes, 5.00, 1e-9);
    EXPECT_NEAR(r.Overheads, 10.00, 1e-9);
    EXPECT_NEAR(r.Wages, 55.00, 1e-9);
    EXPECT_NEAR(r.SocialCharges, 45.00, 1e-9);
    EXPECT_EQ(r.Materials, 0);
    EXPECT_NEAR(sheet->totals.RowPrice, 123.05, kEps);
    // The parts are not rounded one by one, so they add up to the row price again.
    EXPECT_NEAR(sheet->totals.Wages + sheet->totals.SocialCharges + sheet->totals.Overheads + sheet->totals.Taxes +
                    sheet->totals.RiskProfit,
                123.05, 1e-9);
}

TEST(PriceBreakdownTest, EachKindFeedsTheBucketOfItsListAndUnnamedKindsCountAsWages) {
    DecompositionSettings s = Percents(0, 0, 0, 0);
    s.SupplyKindCategory[5] = 2; // supply kind 5 listed in "Sous traitance"
    s.SupplyKindCategory[3] = 1; // supply kind 3 in "Matériaux et consommables"
    // labour kind 2 is in "Salaires et indemnités"; supply kind 9 and labour kind 4 are named nowhere.
    Coefficients c = Ones();
    c.supply[5] = 1.2;
    c.labour[2] = 1.5;
    const std::optional<TaskSheet> sheet = ComputeSheet(
        Task(), Lines({Line(1, 50, 5, 40, 2), Line(2, 10, 3, 0, 0), Line(3, 7, 9, 3, 4)}), s, c);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_NEAR(sheet->rows[0].RowPrice, 120, kEps);
    EXPECT_NEAR(sheet->rows[0].Subcontracting, 60, kEps);
    EXPECT_NEAR(sheet->rows[0].Wages, 60, kEps);
    EXPECT_NEAR(sheet->rows[1].Materials, 10, kEps);
    EXPECT_NEAR(sheet->rows[2].Wages, 10, kEps) << "kinds not named count as wages";
    // With every percentage 0 the direct part is the whole price.
    for (const BreakdownRow& r : sheet->rows) {
        EXPECT_NEAR(r.Wages + r.SocialCharges + r.Materials + r.Subcontracting + r.Equipment, r.RowPrice, kEps);
        EXPECT_EQ(r.Overheads + r.Taxes + r.RiskProfit, 0);
    }
}

TEST(PriceBreakdownTest, GroupsMakeOneRowAndAGWithoutAnFOpensOne) {
    const DecompositionSettings s = Percents(0, 0, 0, 0);
    const TaskLines lines = Lines({Line(1, 10, 0, 0, 0, QStringLiteral("  F")), Line(2, 20, 0, 0, 0, QStringLiteral("  G")),
                                   Line(3, 30, 0, 0, 0, QStringLiteral("  G")), Line(4, 40, 0, 0, 0, QStringLiteral("  G")),
                                   Line(5, 5, 0, 0, 0), Line(6, 1, 0, 0, 0, QStringLiteral("  G")),
                                   Line(7, 2, 0, 0, 0, QStringLiteral("  G"))});
    const std::optional<TaskSheet> sheet = ComputeSheet(Task(), lines, s, Ones());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_EQ(sheet->rows[0].firstLine, 1);
    EXPECT_EQ(sheet->rows[0].lastLine, 4);
    EXPECT_NEAR(sheet->rows[0].RowPrice, 100, kEps);
    EXPECT_EQ(sheet->rows[1].firstLine, 5);
    EXPECT_EQ(sheet->rows[1].lastLine, 5);
    EXPECT_EQ(sheet->rows[2].firstLine, 6);
    EXPECT_EQ(sheet->rows[2].lastLine, 7);
    EXPECT_NEAR(sheet->rows[2].RowPrice, 3, kEps);
}

TEST(PriceBreakdownTest, TrailingEmptyLinesGoAndMiddleOnesStayAsEmptyRows) {
    // A description of blanks only, with no cost, counts as empty.
    BreakdownLine empty = Line(2, 0, 0, 0, 0, QString(), QStringLiteral("   "));
    empty.TotalCost = 0;
    BreakdownLine trailing = empty;
    trailing.LineNumber = 4;
    BreakdownLine trailing2 = empty;
    trailing2.LineNumber = 5;
    const TaskLines lines = Lines({Line(1, 10, 0, 0, 0), empty, Line(3, 5, 0, 0, 0), trailing, trailing2});
    EXPECT_EQ(LastLine(lines), 5);
    EXPECT_EQ(LastPrintableLine(lines, 5), 3);
    const std::optional<TaskSheet> sheet = ComputeSheet(Task(), lines, Percents(0, 0, 0, 0), Ones());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_EQ(sheet->rows[1].RowPrice, 0);
    EXPECT_FALSE(PriceShown(sheet->rows[1].RowPrice));

    // A sheet whose lines are all empty has no row at all.
    BreakdownLine first = empty;
    first.LineNumber = 1;
    const TaskLines allEmpty = Lines({first, empty});
    EXPECT_EQ(LastPrintableLine(allEmpty, LastLine(allEmpty)), 0);
    // A sheet without rows is still a result. It differs from the empty optional that a refused
    // task gives, so callers must test the two cases separately.
    ASSERT_TRUE(ComputeSheet(Task(), allEmpty, Percents(0, 0, 0, 0), Ones()));
    EXPECT_TRUE(ComputeSheet(Task(), allEmpty, Percents(0, 0, 0, 0), Ones())->rows.empty());
}

TEST(PriceBreakdownTest, ATaskPricedByTotalIsDividedByItsQuantityOnlyWhenItHasOne) {
    BreakdownTask task = Task();
    task.WPRByTotal = true;
    // (100 + 20) / 4 = 30. With the quantity set to 0 further down, the division is left out and
    // the row keeps the full 120.
    task.WPRQuantity = 4;
    const TaskLines lines = Lines({Line(1, 100, 0, 20, 0)});
    const DecompositionSettings s = Percents(0, 0, 0, 0);
    std::optional<TaskSheet> sheet = ComputeSheet(task, lines, s, Ones());
    ASSERT_TRUE(sheet);
    EXPECT_NEAR(sheet->computedUnitPrice, 30, kEps);
    EXPECT_NEAR(sheet->rows[0].RowPrice, 30, kEps);
    EXPECT_NEAR(sheet->rows[0].Wages, 30, kEps);
    task.WPRQuantity = 0;
    sheet = ComputeSheet(task, lines, s, Ones());
    EXPECT_NEAR(sheet->rows[0].RowPrice, 120, kEps);
}

TEST(PriceBreakdownTest, CompensationBringsTheRowsToTheBillPriceAndAZeroPriceKeepsRatioOne) {
    DecompositionSettings s = Percents(0, 0, 0, 0);
    s.CompensateBillRounding = true;
    const TaskLines lines = Lines({Line(1, 60, 0, 0, 0), Line(2, 40, 0, 0, 0)});
    // The bill price counts as 110.00 in the ratio: 110 / 100 = 1.1, which turns 60 into 66 and 40
    // into 44. The unrounded 110.004 would give 1.10004 and fail the tolerance.
    std::optional<TaskSheet> sheet = ComputeSheet(Task(110.004), lines, s, Ones());
    ASSERT_TRUE(sheet);
    EXPECT_NEAR(sheet->computedUnitPrice, 100, kEps);
    EXPECT_NEAR(sheet->ratio, 1.1, kEps);
    EXPECT_NEAR(sheet->rows[0].RowPrice, 66, kEps);
    EXPECT_NEAR(sheet->rows[1].RowPrice, 44, kEps);
    EXPECT_NEAR(sheet->totals.RowPrice, 110, kEps);
    // The rows add up to 110, yet the total selling price is the bill price with its third
    // decimal. It must not be taken from the sum of the rows.
    EXPECT_NEAR(TotalSellingPrice(sheet->totals, Task(110.004), s), 110.004, kEps) << "the bill price";

    // Lines that give no price: nothing to compensate, whatever the task printed before.
    EXPECT_EQ(CompensationRatio(s, 110, 0), 1);
    // The build-up sum wins over the compensation.
    s.RespectMinuteSum = true;
    // The same figures would give 1.1 by compensation alone.
    EXPECT_EQ(CompensationRatio(s, 110, 100), 1);
}

TEST(PriceBreakdownTest, TheBuildUpSumPricesRowsByTheirSellingValues) {
    DecompositionSettings s = Percents(45, 10, 5, 7);
    s.RespectMinuteSum = true;
    BreakdownLine l = Line(1, 0, 0, 0, 0);
    // The line has a selling price but no cost. Risk and profit can still be taken out of the
    // price, 123.05 x 7 / 107 = 8.05, while the direct part is shared by cost and finds no bucket
    // to go to.
    l.LineSellingPrice = 123.05;
    // The bill price of 999 is far from the computed one, so the header check below shows which of
    // the two was used.
    const std::optional<TaskSheet> sheet = ComputeSheet(Task(999), Lines({l}), s, Ones());
    ASSERT_TRUE(sheet);
    const BreakdownRow& r = sheet->rows[0];
    EXPECT_NEAR(r.RowPrice, 123.05, kEps);
    EXPECT_NEAR(r.RiskProfit, 8.05, 1e-9);
    EXPECT_EQ(r.Wages + r.SocialCharges + r.Materials + r.Subcontracting + r.Equipment, 0)
        << "no bucket: no direct part";
    EXPECT_NEAR(sheet->header.unit, 123.05, kEps) << "the computed unit price, not the bill's";
}

TEST(PriceBreakdownTest, AForcedPriceOnAnyLineOfARowRefusesTheTask) {
    BreakdownLine forced = Line(2, 10, 0, 0, 0, QStringLiteral("  G"));
    // The forced price sits on the second line of the group, not on the one that opens it, so a
    // check of first lines alone would miss it. The whole task is refused, not just the row.
    forced.FreeDouble2 = 12;
    const TaskLines lines = Lines({Line(1, 10, 0, 0, 0, QStringLiteral("  F")), forced});
    EXPECT_FALSE(ComputeSheet(Task(), lines, Percents(0, 0, 0, 0), Ones()));
}

TEST(PriceBreakdownTest, AMissingLineNumberIsAReadError) {
    const TaskLines lines = Lines({Line(1, 10, 0, 0, 0), Line(3, 10, 0, 0, 0)});
    try {
        ComputeSheet(Task(), lines, Percents(0, 0, 0, 0), Ones());
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test too.
        FAIL() << "no read error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 3021);
    }
}

TEST(PriceBreakdownTest, HeaderPricesRoundTheUnitPriceAndTheQuantity) {
    BreakdownTask t = Task(12.345);
    t.WPRInternalQuantity = 2.005;
    // The bill price is used, not the computed 7 passed last. The unit price is returned
    // unrounded, but the total multiplies rounded factors: 12.345 becomes 12.35 and 2.005 becomes
    // 2.01, giving 24.8235, which is not rounded again.
    const HeaderPrice h = HeaderPrices(t, Percents(0, 0, 0, 0), 7);
    EXPECT_NEAR(h.unit, 12.345, kEps);
    EXPECT_NEAR(h.total, 12.35 * 2.01, 1e-9);
}

// --- The settings file

TEST(DecompositionFileTest, TheLinesAreLaidOutAsTheDialogWritesThem) {
    // Each item is written as its list number, "#", then the kind with its name. Percentages
    // follow with a decimal point and no leading zero, so 0.5 becomes ".5". The two options close
    // the file as 0 or 1.
    const QStringList lines =
        SettingsLines({{0, QStringLiteral("MO 07 - Maçon")}, {3, QStringLiteral("FO 00 - Matériels non spécifiés")}},
                      {45, 12.5, 0, 0.5}, false, true);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0#MO 07 - Maçon"), QStringLiteral("3#FO 00 - Matériels non spécifiés"),
                                  QStringLiteral("# 45"), QStringLiteral("# 12.5"), QStringLiteral("# 0"),
                                  QStringLiteral("# .5"), QStringLiteral("#0"), QStringLiteral("#1")}));
}

TEST(DecompositionFileTest, ReadingFollowsTheRulesAndTellsATruncatedFile) {
    basic::ScopedRegional french(basic::RegionalSettings::French());
    // This global is separate from the regional settings, which the scoped object restores by
    // itself. It is put back by hand right after the parse, before the first ASSERT could leave
    // the test and pass the comma on to later tests.
    DecimalSeparator = QStringLiteral(",");
    const ReadResult read = ParseSettings({QStringLiteral("0#MO 07 - Maçon"), QStringLiteral("2#FO 05"),
                                           QStringLiteral("# 45"), QStringLiteral("# 12.5"), QStringLiteral("# 0,5"),
                                           QStringLiteral("# 7"), QStringLiteral("#1"), QStringLiteral("#1")});
    DecimalSeparator = QStringLiteral(".");
    ASSERT_TRUE(read.complete);
    ASSERT_EQ(read.file.items.size(), 2u);
    EXPECT_TRUE(read.file.items[0].labour);
    EXPECT_EQ(read.file.items[0].kind, 7);
    EXPECT_EQ(read.file.items[0].storedName, QStringLiteral("Maçon"));
    EXPECT_FALSE(read.file.items[1].labour);
    EXPECT_EQ(read.file.items[1].list, 2);
    EXPECT_FALSE(read.file.items[1].storedName) << "a file written without names";
    // Percentages are kept as text in the user's form: the point in "12.5" becomes a comma, and a
    // comma already in the file is accepted as it is.
    EXPECT_EQ(read.file.percents[1], QStringLiteral("12,5"));
    EXPECT_EQ(read.file.percents[2], QStringLiteral("0,5"));
    // "1" on both option lines: only the compensation stays.
    EXPECT_TRUE(read.file.compensate);
    EXPECT_FALSE(read.file.respectMinuteSum);
    // Turns the texts into numbers, "12,5" into 12.5, and each item into the list number of its
    // kind. The French settings are still in force here.
    const DecompositionSettings s = SettingsOf(read.file);
    EXPECT_EQ(s.LabourKindCategory[7], 0);
    EXPECT_EQ(s.SupplyKindCategory[5], 2);
    EXPECT_NEAR(s.OverheadsPercent, 12.5, kEps);

    // The first file stops after three percentages, the second has a word where a number belongs,
    // and the third names list 7 and then stops after one percentage. None of them may be reported
    // as complete.
    for (const QStringList& bad : {QStringList{QStringLiteral("# 45"), QStringLiteral("# 10"), QStringLiteral("# 5")},
                                   QStringList{QStringLiteral("# 45"), QStringLiteral("# dix"), QStringLiteral("# 5"),
                                               QStringLiteral("# 7"), QStringLiteral("#0"), QStringLiteral("#0")},
                                   QStringList{QStringLiteral("7#MO 01"), QStringLiteral("# 45")}})
        EXPECT_FALSE(ParseSettings(bad).complete) << bad.join(u'|').toStdString();
}

TEST(DecompositionFileTest, KindsRenamedInTheQuotationAreTold) {
    KindNames names;
    names.labour[7] = QStringLiteral("Maçon");
    names.labour[3] = QStringLiteral("Taux non attribué");
    SettingsFile file;
    // Three items that must not count as renamed: one with the same name, one stored with an empty
    // name whose kind is the unassigned rate, and one stored without any name, which leaves
    // nothing to compare. Renaming labour kind 7 alone then makes the answer true.
    file.items = {{0, true, 7, QStringLiteral("Maçon")}, {0, true, 3, QString()}, {3, false, 0, std::nullopt}};
    EXPECT_FALSE(KindsDiffer(file, names));
    names.labour[7] = QStringLiteral("Plombier");
    EXPECT_TRUE(KindsDiffer(file, names));
}

} // namespace
