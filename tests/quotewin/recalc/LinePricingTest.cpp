#include "tests/quotewin/recalc/RecalcFixture.h"

#include <cmath>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using Fields = std::vector<std::pair<QString, QVariant>>;

// What a priced line holds afterwards.
struct LineExpect {
    // Line number in the sheet, counted from 1 because SetLines keeps 0 for the header.
    int line;
    double supply, time, labour, cost;
    // Compared as text, so a Null unit and an empty one both match "" here.
    const char* timeUnit;
    // The two coefficients are compared after narrowing to float. The unit price is the calculated
    // one, and it keeps that value even when a forced price decides linePrice.
    double kSupply, kTime, unitPrice, linePrice;
};
// What the sheet's header line and its task hold afterwards.
struct SheetExpect {
    // The total cost has no member of its own; it is checked as supply plus labour.
    double supply, time, labour, selling;
    // Expected at -1 when a line of the sheet has a forced price, otherwise 0.
    int supplyKind;
    double pvFromMinute, totalPVFromMinute;
};
struct PricingCase {
    const char* name;
    // Entry i becomes line i + 1 of the sheet, so the expected line numbers follow this order.
    std::vector<Fields> lines;
    std::vector<LineExpect> expected;
    SheetExpect sheet;
    // From 0 to 4: two decimals, one decimal, units, tens, hundreds.
    int roundingCode = 0;
    bool minuteMode = false;
    int pvMode = 0;
};

// Each line of a sheet priced by the engine from the rate tables: supply with its currency,
// discount and negotiation, labour from its kind's units per hour and rate, the selling price with
// its coefficients, a forced price and the rounding of the quotation.
class LinePricingTest : public testsupport::RecalcFixture {
protected:
    // Returns null when the quotation does not open, so a test must assert the result before using
    // it. The rates live in the quotation's slot and stay in force for the later runs of the same
    // test.
    Poste* OpenPriced() {
        Poste* w = OpenQuotation(Leaves(1));
        if (!w)
            return nullptr;
        QuotationSlot& s = Slot();
        // With coefficients of 1, a line sells at its cost. Only supply kind 1 and labour kind 2,
        // set just below, make the two differ.
        s.SupplyCoefficients.fill(1);
        s.LabourCoefficients.fill(1);
        s.SupplyCoefficients[1] = 1.2;
        s.LabourCoefficients[2] = 1.5;
        s.CurrencyRates[7] = 1.5;
        // The text in brackets is the unit a line of this kind receives, here "Heure". Kind 4 has
        // no brackets, so its lines get an empty unit.
        s.HourlyRateNames[2] = QStringLiteral("[Heure] Maçon");
        s.HourlyRateUnitsPerHour[2] = 1;
        s.HourlyRatesInBase[2] = 40;
        s.HourlyRateNames[3] = QStringLiteral("[Jour] Chef de chantier");
        // A day counts as 7 hours and the rate is per hour: 2 units of 1.5 days give 3 days, 21
        // hours, and 630 at a rate of 30.
        s.HourlyRateUnitsPerHour[3] = 7;
        s.HourlyRatesInBase[3] = 30;
        s.HourlyRateNames[4] = QStringLiteral("Aide sans unité");
        s.HourlyRateUnitsPerHour[4] = 1;
        s.HourlyRatesInBase[4] = 20;
        w->RoundedQtyInMinute = 0;
        return w;
    }
    // The task's sheet replaced by these lines, after its header line 0.
    static void SetLines(Poste* w, const std::vector<Fields>& lines) {
        Execute(w, QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {First});
        QuotationContent c;
        c.lines.push_back(Line(First, 0));
        for (size_t i = 0; i < lines.size(); ++i)
            c.lines.push_back(Line(First, int(i) + 1, lines[i]));
        testsupport::WriteContent(*w->State().MinuteObjectDatabase, c);
    }
    // A double such as 1.2 changes when narrowed to float, so an exact comparison with a stored
    // single-precision coefficient needs the expected value narrowed in the same way.
    static float Single(double v) { return float(v); }
};

TEST_F(LinePricingTest, EveryLineOfASheetAndItsTotals) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    // FreeDouble2 is the forced unit price, where -1 forces a price of zero. FreeField carries the
    // group mark: the lines of a group hold the same letter after two spaces.
    const QString Q = QStringLiteral("Quantity"), P = QStringLiteral("PricePerUnit"), K = QStringLiteral("SupplyKind"),
                  C = QStringLiteral("LocalDouble"), D = QStringLiteral("PriceOff"), N = QStringLiteral("CoeffOnPrice"),
                  TU = QStringLiteral("TimePerUnit"), TK = QStringLiteral("TimeKind"), TC = QStringLiteral("CoeffOnTime"),
                  F = QStringLiteral("FreeDouble2"), A = QStringLiteral("FreeField");
    // Expected as the total when the price taken from the sheet comes to zero. A plain 0 is
    // expected when the task takes no price from its sheet, as with the unforced line of quantity
    // 0.
    const double none = -98765.4321;
    // The unit price is rounded before it is multiplied: 12.345 becomes 12.35, and 3 of them make
    // 37.05, not 37.04. Likewise 411.5 rounded to units is 412, so 1236, while the cost stays
    // 1234.5. In the first case 30 less 10 % is 27, times 1.1 is 29.7, times 1.2 is 35.64. In the
    // group case the two lines add up to 7.77; over the head's quantity of 2 that is 3.885,
    // rounded to 3.89, so the group sells at 7.78 and the sheet at 22.78 instead of 22.77.
    const std::vector<PricingCase> cases = {
        {"currency 0, a discount of 10 % and a negotiation of 1.1",
         {{{Q, 3}, {P, 10}, {K, 1}, {D, 10}, {N, 1.1}}},
         {{1, 29.7, 0, 0, 29.7, "", 1.2, 1, 11.88, 35.64}},
         {29.7, 0, 0, 35.64, 0, 0, 0}},
        {"a converted currency, and a negotiation of 0 taken as 1",
         {{{Q, 2}, {P, 10}, {C, 7}, {N, 0}}},
         {{1, 30, 0, 0, 30, "", 1, 1, 15, 30}},
         {30, 0, 0, 30, 0, 0, 0}},
        {"labour in days of 7 hours, a time coefficient of 0 taken as 1",
         {{{Q, 2}, {TU, 1.5}, {TK, 3}, {TC, 0}}},
         {{1, 0, 21, 630, 630, "Jour", 1, 1, 315, 630}},
         {0, 21, 630, 630, 0, 0, 0}},
        {"a labour coefficient, and a rate named without a unit",
         {{{Q, 1}, {TU, 2}, {TK, 2}, {TC, 1.25}}, {{Q, 1}, {TU, 1}, {TK, 4}}},
         {{1, 0, 2.5, 100, 100, "Heure", 1, 1.5, 150, 150}, {2, 0, 1, 20, 20, "", 1, 1, 20, 20}},
         {0, 3.5, 120, 170, 0, 0, 0}},
        {"a forced unit price of 12.345 on a quantity of 3",
         {{{Q, 3}, {P, 5}, {K, 1}, {F, 12.345}}},
         {{1, 15, 0, 0, 15, "", 1.2, 1, 6, 37.05}},
         {15, 0, 0, 37.05, -1, 37.05, -1}},
        {"a price forced to zero",
         {{{Q, 2}, {P, 10}, {F, -1}}},
         {{1, 20, 0, 0, 20, "", 1, 1, 10, 0}},
         {20, 0, 0, 0, -1, none, -1}},
        {"quantity 0 with a price and a time",
         {{{Q, 0}, {P, 10}, {K, 1}, {TU, 0.5}, {TK, 2}}},
         {{1, 0, 0, 0, 0, "Heure", 1.2, 1.5, 42, 0}},
         {0, 0, 0, 0, 0, 0, 0}},
        {"rounding code 0: two decimals",
         {{{Q, 3}, {P, 411.5}}},
         {{1, 1234.5, 0, 0, 1234.5, "", 1, 1, 411.5, 1234.5}},
         {1234.5, 0, 0, 1234.5, 0, 0, 0},
         0},
        {"rounding code 1: one decimal",
         {{{Q, 3}, {P, 411.5}}},
         {{1, 1234.5, 0, 0, 1234.5, "", 1, 1, 411.5, 1234.5}},
         {1234.5, 0, 0, 1234.5, 0, 0, 0},
         1},
        {"rounding code 2: units",
         {{{Q, 3}, {P, 411.5}}},
         {{1, 1234.5, 0, 0, 1234.5, "", 1, 1, 412, 1236}},
         {1234.5, 0, 0, 1236, 0, 0, 0},
         2},
        {"rounding code 3: tens",
         {{{Q, 3}, {P, 411.5}}},
         {{1, 1234.5, 0, 0, 1234.5, "", 1, 1, 410, 1230}},
         {1234.5, 0, 0, 1230, 0, 0, 0},
         3},
        {"rounding code 4: hundreds",
         {{{Q, 3}, {P, 411.5}}},
         {{1, 1234.5, 0, 0, 1234.5, "", 1, 1, 400, 1200}},
         {1234.5, 0, 0, 1200, 0, 0, 0},
         4},
        {"minute mode: a sheet whose selling price is zero",
         {{{Q, 1}, {P, 0}, {A, QStringLiteral("   ")}}},
         {{1, 0, 0, 0, 0, "", 0, 0, 0, 0}},
         {0, 0, 0, 0, 0, none, 0},
         0,
         true},
        {"minute mode: a group of two lines priced through its unit price",
         {{{Q, 1}, {P, 10}, {A, QStringLiteral("   ")}},
          {{Q, 2}, {P, 3.333}, {A, QStringLiteral("  G")}},
          {{Q, 1.0004}, {P, 1.111}, {A, QStringLiteral("  G")}},
          {{Q, 1}, {P, 5}, {A, QStringLiteral("   ")}}},
         {{1, 10, 0, 0, 10, "", 1, 1, 10, 10},
          {2, 6.66, 0, 0, 6.66, "", 1, 1, 3.33, 6.66},
          {3, 1.11, 0, 0, 1.11, "", 1, 1, 1.11, 1.11},
          {4, 5, 0, 0, 5, "", 1, 1, 5, 5}},
         {22.77, 0, 0, 22.78, 0, 22.78, 0},
         0,
         true},
    };
    // One window serves all the cases, so each pass sets the rounding, the word and the mode
    // again; otherwise a case would inherit them from the one before.
    for (const PricingCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLines(w, c.lines);
        w->SharedRoundedMinute = int16_t(c.roundingCode);
        // Bit 0x2000 switches minute mode on. The assignment replaces the whole word, so the other
        // bits are cleared as well.
        w->EnvirWord = int16_t(c.minuteMode ? 0x2000 : 0);
        w->PVMode = int16_t(c.pvMode);
        RecalcTask(First);
        for (const LineExpect& e : c.expected) {
            SCOPED_TRACE(e.line);
            const auto n = [&](const char* field) { return LineField(w, First, e.line, QString::fromLatin1(field)).toDouble(); };
            EXPECT_DOUBLE_EQ(n("TotalSupply"), e.supply);
            EXPECT_DOUBLE_EQ(n("TotalTime"), e.time);
            EXPECT_DOUBLE_EQ(n("TotalAmountForTime"), e.labour);
            EXPECT_DOUBLE_EQ(n("TotalCost"), e.cost);
            EXPECT_EQ(LineField(w, First, e.line, QStringLiteral("TimeUnit")).toString(), QString::fromUtf8(e.timeUnit));
            EXPECT_DOUBLE_EQ(n("KSPForSupply"), Single(e.kSupply));
            EXPECT_DOUBLE_EQ(n("KSPForTime"), Single(e.kTime));
            // For quantity 0 this is still a full price: 10 × 1.2 for supply plus 0.5 × 40 × 1.5
            // for labour gives 42, while the line's amounts are 0.
            EXPECT_DOUBLE_EQ(n("FreeDouble1"), e.unitPrice);
            EXPECT_DOUBLE_EQ(n("LineSellingPrice"), e.linePrice);
        }
        const auto header = [&](const char* field) { return LineField(w, First, 0, QString::fromLatin1(field)); };
        EXPECT_EQ(header("Unit").toString(), QString());
        EXPECT_DOUBLE_EQ(header("TotalSupply").toDouble(), c.sheet.supply);
        EXPECT_DOUBLE_EQ(header("TotalTime").toDouble(), c.sheet.time);
        EXPECT_DOUBLE_EQ(header("TotalAmountForTime").toDouble(), c.sheet.labour);
        EXPECT_DOUBLE_EQ(header("TotalCost").toDouble(), c.sheet.supply + c.sheet.labour);
        EXPECT_DOUBLE_EQ(header("LineSellingPrice").toDouble(), c.sheet.selling);
        EXPECT_EQ(header("SupplyKind").toInt(), c.sheet.supplyKind);
        EXPECT_DOUBLE_EQ(TaskField(w, First, QStringLiteral("WPRPVFromMinute")).toDouble(), c.sheet.pvFromMinute);
        EXPECT_DOUBLE_EQ(TaskField(w, First, QStringLiteral("WPRTotalPVFromMinute")).toDouble(),
                         c.sheet.totalPVFromMinute);
        // The run also hands its totals back through these globals, and they must agree with the
        // header line just checked.
        EXPECT_DOUBLE_EQ(DialogNumber2, c.sheet.supply);
        EXPECT_DOUBLE_EQ(DialogNumber3, c.sheet.time);
        EXPECT_DOUBLE_EQ(DialogNumber4, c.sheet.labour);
        EXPECT_DOUBLE_EQ(DialogNumber5, c.sheet.supply + c.sheet.labour);
        EXPECT_EQ(DialogNumber6, -1);
    }
    // The last case's group: its head is marked as its first line, and in minute mode the
    // quantities are stored rounded.
    EXPECT_EQ(LineField(w, First, 2, QStringLiteral("FreeField")).toString(), QStringLiteral("  F"));
    // Read after the loop, these checks see only the last sheet written, so the group case must
    // remain last in the table.
    EXPECT_EQ(LineField(w, First, 3, QStringLiteral("FreeField")).toString(), QStringLiteral("  G"));
    // The quantity was entered as 1.0004.
    EXPECT_DOUBLE_EQ(LineField(w, First, 3, QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// A sheet recalculated again with nothing changed writes none of its lines, whatever its lines'
// kinds: a line whose labour has no unit holds an empty unit, which is what the run would write.
TEST_F(LinePricingTest, ASheetRecalculatedAgainWritesNoLine) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    const QString Q = QStringLiteral("Quantity"), P = QStringLiteral("PricePerUnit"), K = QStringLiteral("SupplyKind"),
                  TU = QStringLiteral("TimePerUnit"), TK = QStringLiteral("TimeKind");
    // In turn: supply alone, labour with a unit, labour whose rate names no unit, supply and
    // labour of kind 0, and a quantity with neither price nor time.
    SetLines(w, {{{Q, 3}, {P, 10}, {K, 1}},
                 {{Q, 2}, {TU, 1.5}, {TK, 3}},
                 {{Q, 1}, {TU, 1}, {TK, 4}},
                 {{Q, 1}, {P, 5}, {TU, 0.5}, {TK, 0}},
                 {{Q, 4}}});
    // This first run fills in the calculated fields, so that the second one has nothing left to
    // change.
    RecalcTask(First);
    ASSERT_EQ(DialogNumber6, -1);
    // Copied now because the second run overwrites the globals.
    const double supply = DialogNumber2, labour = DialogNumber4;
    // A temporary trigger acts only on the connection that created it, so it has to be created on
    // the window's own connection to the file.
    sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TEMP TRIGGER NoLineWritten BEFORE UPDATE ON main.Minute WHEN OLD.LineNumber > 0 "
                           "BEGIN SELECT RAISE(ABORT, 'a line was written'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    RecalcTask(First);
    EXPECT_EQ(DialogNumber6, -1);
    // The totals must still come out in full when no line is written.
    EXPECT_DOUBLE_EQ(DialogNumber2, supply);
    EXPECT_DOUBLE_EQ(DialogNumber4, labour);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // Dropped so that later updates through this connection are not aborted.
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER temp.NoLineWritten", nullptr, nullptr, nullptr), SQLITE_OK);
}

// Above pricing mode 0 the task gets the amount of every supply kind and of every labour kind,
// the lines left unpriced bringing their stored amounts; kinds and currencies outside 0 to 99 are
// repaired to 0 in their lines as they are met.
TEST_F(LinePricingTest, PerKindAmountsAboveModeZeroAndRepairedKinds) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    const QString K = QStringLiteral("SupplyKind"), TK = QStringLiteral("TimeKind"), C = QStringLiteral("LocalDouble");
    SetLines(w, {{{Qty, 2}, {Price, 10}, {K, 1}, {QStringLiteral("TimePerUnit"), 0.5}, {TK, 2}},
                 {{Qty, 1}, {Price, 5}, {K, 150}, {TK, -5}, {C, 120}},
                 {{Qty, 0}, {K, 1}, {TK, 2}, {QStringLiteral("TotalSupply"), 7},
                  {QStringLiteral("TotalAmountForTime"), 3}, {QStringLiteral("TotalCost"), 0}}});
    w->PVMode = 1;
    // The rates the new quotation's environment wrote asked for everything: not this time.
    w->State().CalcReallyEverything = false;
    RecalcTask(First);
    w->PVMode = 0;
    const auto task = [&](const char* field) { return TaskField(w, First, QString::fromLatin1(field)).toDouble(); };
    EXPECT_DOUBLE_EQ(task("WPRSupplyK01"), 20 * 1 + 7);
    EXPECT_DOUBLE_EQ(task("WPRSupplyK00"), 5);
    EXPECT_DOUBLE_EQ(task("WPRHoursK02"), 40 + 3);
    EXPECT_DOUBLE_EQ(task("WPRHoursK00"), 0);
    // The repair must reach the file, not just the calculation.
    for (const char* field : {"SupplyKind", "TimeKind", "LocalDouble"})
        EXPECT_EQ(LineField(w, First, 2, QString::fromLatin1(field)).toInt(), 0) << field;
    // The repaired currency 0 leaves the price unconverted, so 1 × 5 stays 5.
    EXPECT_DOUBLE_EQ(LineField(w, First, 2, QStringLiteral("TotalSupply")).toDouble(), 5);
    // The unpriced line keeps its stored amounts.
    EXPECT_DOUBLE_EQ(LineField(w, First, 3, QStringLiteral("TotalSupply")).toDouble(), 7);
    EXPECT_EQ(DialogNumber6, -1);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

} // namespace
