// Quantities and forced unit selling prices typed into the build-up sheet: their ranges and
// roundings, a carrier's quantity and forced price reaching its folded lines, and a print group's
// lines following their first line's quantity in proportion.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"

namespace {

using testsupport::BuildUpDisplayFixture;
using testsupport::Keyboard;
using namespace BuildUpFields;

class BuildUpQuantityPriceTest : public BuildUpDisplayFixture {
protected:
    static Fields Supply(int kind, double price, Fields more = {}) {
        more.emplace_back(QStringLiteral("SupplyKind"), kind);
        more.emplace_back(QStringLiteral("PricePerUnit"), price);
        return more;
    }
    static Fields Mark(const char* freeField, double quantity, Fields more = {}) {
        more.emplace_back(QStringLiteral("FreeField"), QString::fromLatin1(freeField));
        more.emplace_back(QStringLiteral("Quantity"), quantity);
        more.emplace_back(QStringLiteral("PricePerUnit"), 10.0);
        return more;
    }
    static Fields Other(Fields more = {}) {
        more.emplace_back(QStringLiteral("Description"), QStringLiteral("Autre"));
        return more;
    }
    // A carrier of supply kind 1 at 10 with folded lines of kinds 2 at 4 and 3 at 6; the selling
    // prices shown.
    Poste* Carrier() {
        Poste* w = OpenTask({Supply(1, 10), Supply(2, 4), Supply(3, 6), Other(Supply(1, 1))});
        if (!w)
            return nullptr;
        ShowFields(w, {FreeDouble2, FreeDouble1, LineSellingPrice});
        KindsAsColumns(w, {1, 2, 3}, {});
        return w;
    }
};

// The range and the rounding of a typed quantity.
TEST_F(BuildUpQuantityPriceTest, AQuantityIsCheckedAndRounded) {
    Poste* w = OpenTask({{}});
    ASSERT_NE(w, nullptr);
    const struct {
        int16_t rounding;
        const char* typed;
        std::optional<double> stored;
    } cases[] = {{0, "2,5", 2.5},         {3, "2,56789", 3},     {5, "2,123456", 2.12346}, {7, "1.1234567", 1.123457},
                 {0, "-999999999999", -999999999999.0}, {0, "9999999999999", 9999999999999.0},
                 {0, "-1000000000000", std::nullopt},   {0, "10000000000000", std::nullopt}};
    for (const auto& c : cases) {
        w->RoundedQtyInMinute = c.rounding;
        const double before = Num(w, 1, "Quantity");
        if (!c.stored)
            ui::TestScript::Answer(ui::vbOK);
        TypeField(w, 1, 1, Quantity, QString::fromLatin1(c.typed));
        if (c.stored) {
            EXPECT_DOUBLE_EQ(Num(w, 1, "Quantity"), *c.stored) << c.typed;
            EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), Col(w, Quantity)), *c.stored) << c.typed;
            EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{})) << c.typed;
        } else {
            EXPECT_EQ(Num(w, 1, "Quantity"), before) << c.typed;
            EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("Quantité erronée !"), QString()}}))
                << c.typed;
        }
        ui::TestScript::ClearLog();
    }
}

// A carrier's new quantity goes into each folded line, which is priced again; the carrier row shows
// the sum of its lines.
TEST_F(BuildUpQuantityPriceTest, ACarriersQuantityGoesToItsFoldedLines) {
    Poste* w = Carrier();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 1), w->BuildUp().TheMarkerCol), QStringLiteral("C"));
    TypeField(w, 1, 1, Quantity, QStringLiteral("3"));
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(Num(w, line, "Quantity"), 3) << line;
        EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, line), Col(w, Quantity)), 3) << line;
    }
    EXPECT_DOUBLE_EQ(Num(w, 2, "TotalSupply"), 12);
    EXPECT_DOUBLE_EQ(Num(w, 3, "TotalSupply"), 18);
    const sheet::Workbook& book = Sheet(w);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, RowOf(w, 1, 1), Col(w, TotalSupply)), 60);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, RowOf(w, 1, 1), Col(w, LineSellingPrice)), 72);
    EXPECT_EQ(book.NumberSRC(1, RowOf(w, 1, 2), Col(w, TotalSupply)), 0);
    // The line after the run keeps its quantity.
    EXPECT_EQ(Num(w, 4, "Quantity"), 1);
}

// A group's following lines follow their first line in proportion, asked or, with the groups shown
// as one row, without a question and priced by one recalculation of the sheet.
TEST_F(BuildUpQuantityPriceTest, AGroupFollowsItsFirstLine) {
    const QString question = QStringLiteral("Voulez vous affecter l'ajustement de quantité à toutes les lignes du groupe ?");
    struct Case {
        const char* name;
        std::vector<Fields> lines;
        int answer;
        const char* typed;
        std::vector<double> quantities;
    };
    const Case cases[] = {
        {"answered yes", {Mark("  F", 2), Mark("  G", 4), Mark("  G", 1), Mark("   ", 7)}, ui::vbYes, "3", {3, 6, 1.5, 7}},
        {"answered no", {Mark("  F", 2), Mark("  G", 4), Mark("  G", 1), Mark("   ", 7)}, ui::vbNo, "3", {3, 4, 1, 7}},
        {"a first line at 0", {Mark("  F", 0), Mark("  G", 2)}, ui::vbYes, "5", {5, 10}},
        {"a line without the mark ends the group", {Mark("  F", 2), Mark("  G", 4), Mark("   ", 1), Mark("  G", 8)},
         ui::vbYes, "1", {1, 2, 1, 8}},
        {"a third of a line", {Mark("  F", 3), Mark("  G", 1)}, ui::vbYes, "1", {1, 0.333}},
    };
    for (const Case& c : cases) {
        Poste* w = OpenTask(c.lines, {}, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_NE(w, nullptr) << c.name;
        w->RoundedQtyInMinute = 0;
        ui::TestScript::Answer(c.answer);
        TypeField(w, 1, 1, Quantity, QString::fromLatin1(c.typed));
        EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{{question, QString()}})) << c.name;
        for (size_t i = 0; i < c.quantities.size(); ++i)
            EXPECT_DOUBLE_EQ(Num(w, int(i) + 1, "Quantity"), c.quantities[i]) << c.name << " line " << i + 1;
        if (c.answer == ui::vbYes) {
            EXPECT_DOUBLE_EQ(Num(w, 2, "TotalSupply"), 10 * c.quantities[1]) << c.name;
            EXPECT_EQ(Text(w, 2, "EncodingFreeTextField").size(), 9) << c.name;
        }
        // The task's total row sums the lines as they now are.
        {
            const sheet::Workbook& book = Sheet(w);
            const int col = Col(w, TotalSupply);
            double lines = 0;
            for (size_t i = 0; i < c.quantities.size(); ++i)
                lines += book.NumberSRC(1, RowOf(w, 1, int(i) + 1), col);
            const int totalRow = RowOf(w, 1, int(c.quantities.size())) + 1;
            EXPECT_EQ(book.TextSRC(1, totalRow, Col(w, Description)), QStringLiteral("Total du poste :")) << c.name;
            EXPECT_DOUBLE_EQ(book.NumberSRC(1, totalRow, col), lines) << c.name;
        }
        EXPECT_EQ(Text(w, 1, "EncodingFreeTextField"), QString()) << c.name;
        CloseWindow(w);
    }

    // The groups shown as one row: a 0 on the first line stores 1 and the lines follow unasked.
    Poste* w = OpenTask({Mark("  F", 2), Mark("  G", 4)}, {}, QStringLiteral("Groupes"));
    ASSERT_NE(w, nullptr);
    w->BuildUp().TheRowsAreShownGrouped = true;
    ForMainOnly::RebindMinuteGrid(*w);
    TypeField(w, 1, 1, Quantity, QStringLiteral("0"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    EXPECT_EQ(Num(w, 1, "Quantity"), 1);
    EXPECT_EQ(Num(w, 2, "Quantity"), 2);
    EXPECT_DOUBLE_EQ(Num(w, 2, "TotalSupply"), 20);
    EXPECT_FALSE(w->BuildUp().MinuteInErrorCalc);
}

// Every line of a group is priced with the supply coefficient in force when the quantity is typed,
// also after the coefficient changed between two entries.
TEST_F(BuildUpQuantityPriceTest, AGroupIsPricedWithTheRatesInForce) {
    const Fields kind{{QStringLiteral("SupplyKind"), 1}};
    Poste* w = OpenTask({Mark("  F", 2, kind), Mark("  G", 4, kind), Mark("  G", 1, kind)}, {},
                        QStringLiteral("Taux"));
    ASSERT_NE(w, nullptr);
    w->RoundedQtyInMinute = 0;
    ASSERT_NE(w->OwnSlot(), nullptr);
    const struct {
        double coefficient;
        const char* typed;
        std::vector<double> quantities;
    } entries[] = {{1.5, "3", {3, 6, 1.5}}, {2.0, "1", {1, 2, 0.5}}};
    for (const auto& e : entries) {
        w->OwnSlot()->SupplyCoefficients[1] = e.coefficient;
        ui::TestScript::Answer(ui::vbYes);
        TypeField(w, 1, 1, Quantity, QString::fromLatin1(e.typed));
        ui::TestScript::ClearLog();
        for (size_t i = 0; i < e.quantities.size(); ++i) {
            const int line = int(i) + 1;
            EXPECT_DOUBLE_EQ(Num(w, line, "Quantity"), e.quantities[i]) << e.typed << " line " << line;
            EXPECT_DOUBLE_EQ(Num(w, line, "TotalSupply"), 10 * e.quantities[i]) << e.typed << " line " << line;
            EXPECT_DOUBLE_EQ(Num(w, line, "LineSellingPrice"), e.coefficient * 10 * e.quantities[i])
                << e.typed << " line " << line;
        }
    }
}

// A group line whose ratio code could not be kept: the warning once, that line and the following
// ones unchanged; a quantity the database refuses takes the whole entry back.
TEST_F(BuildUpQuantityPriceTest, AGroupAdjustmentStopsOrIsTakenBack) {
    Poste* w = OpenTask({Mark("  F", 2), Mark("  G", 4), Mark("  G", 6), Mark("  G", 8)});
    ASSERT_NE(w, nullptr);
    RefuseUpdates(w, QStringLiteral("OLD.LineNumber = 3 AND NEW.EncodingFreeTextField <> ''"));
    ui::TestScript::Answer(ui::vbYes);
    ui::TestScript::Answer(ui::vbOK);
    TypeField(w, 1, 1, Quantity, QStringLiteral("1"));
    AcceptUpdates(w);
    EXPECT_EQ(Messages(),
              (std::vector<std::pair<QString, QString>>{
                  {QStringLiteral("Voulez vous affecter l'ajustement de quantité à toutes les lignes du groupe ?"), QString()},
                  {QStringLiteral("Les quantités du détail n'ont pas pu être modifiées. Vérifiez SVP !"), QString()}}));
    EXPECT_EQ(Num(w, 1, "Quantity"), 1);
    EXPECT_EQ(Num(w, 2, "Quantity"), 2);
    EXPECT_EQ(Num(w, 3, "Quantity"), 6);
    EXPECT_EQ(Num(w, 4, "Quantity"), 8);

    ui::TestScript::ClearLog();
    RefuseUpdates(w, QStringLiteral("OLD.LineNumber = 4 AND NEW.Quantity <> OLD.Quantity"));
    ui::TestScript::Answer(ui::vbYes);
    ui::TestScript::Answer(ui::vbOK);
    TypeField(w, 1, 1, Quantity, QStringLiteral("4"));
    AcceptUpdates(w);
    const std::vector<std::pair<QString, QString>> shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].first.startsWith(QStringLiteral("Impossible d'enregistrer !"))) << shown[1].first.toStdString();
    for (const auto& [line, quantity] : {std::pair{1, 1.0}, {2, 2.0}, {3, 6.0}, {4, 8.0}})
        EXPECT_EQ(Num(w, line, "Quantity"), quantity) << line;
    EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), Col(w, Quantity)), 1);
    ExpectWindowsBack(w);
}

// Forcing to zero, removing, the rounding of each code, and the refusal of negatives.
TEST_F(BuildUpQuantityPriceTest, AForcedPriceIsForcedToZeroRoundedOrRemoved) {
    Poste* w = OpenTask({Supply(1, 10)});
    ASSERT_NE(w, nullptr);
    ShowFields(w, {FreeDouble2, FreeDouble1, LineSellingPrice});
    const int row = RowOf(w, 1, 1);
    const struct {
        int16_t rounding;
        const char* typed;
        double stored;
    } cases[] = {{0, "0", -1}, {0, "0,001", 0}, {0, "1234,567", 1234.57}, {1, "1234,567", 1234.6},
                 {2, "1234,567", 1235}, {3, "1234,567", 1230}, {4, "1234,567", 1200}};
    for (const auto& c : cases) {
        w->SharedRoundedMinute = c.rounding;
        Type(w, row, Col(w, FreeDouble2), QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(Num(w, 1, "FreeDouble2"), c.stored) << c.rounding << c.typed;
        if (c.stored == -1) {
            EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, FreeDouble2)), ForcedZeroText(0));
            EXPECT_EQ(Num(w, 1, "LineSellingPrice"), 0);
        }
    }
    EXPECT_DOUBLE_EQ(Num(w, 1, "LineSellingPrice"), 1200);
    w->SharedRoundedMinute = 0;
    ui::TestScript::Answer(ui::vbOK);
    Type(w, row, Col(w, FreeDouble2), QStringLiteral("-5"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("Prix forcé erroné !"), QString()}}));
    EXPECT_EQ(Num(w, 1, "FreeDouble2"), 1200);
    // The Delete key removes it.
    Keyboard::Focus(Grid(w), row, Col(w, FreeDouble2));
    Keyboard::Key(Qt::Key_Delete);
    EXPECT_EQ(Num(w, 1, "FreeDouble2"), 0);
    EXPECT_DOUBLE_EQ(Num(w, 1, "LineSellingPrice"), 12);
}

// On a carrier row the forced price stands for the folded lines: each is forced to zero, the carrier
// row shows the forced price alone, and a recalculation keeps it so; removing it prices every line
// from its coefficients again.
TEST_F(BuildUpQuantityPriceTest, ACarriersForcedPriceForcesItsFoldedLinesToZero) {
    Poste* w = Carrier();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    const int carrier = RowOf(w, 1, 1);
    TypeField(w, 1, 1, Quantity, QStringLiteral("2"));
    TypeField(w, 1, 1, FreeDouble2, QStringLiteral("50"));
    EXPECT_EQ(Num(w, 1, "FreeDouble2"), 50);
    EXPECT_DOUBLE_EQ(Num(w, 1, "LineSellingPrice"), 100);
    for (int line : {2, 3}) {
        EXPECT_EQ(Num(w, line, "FreeDouble2"), -1) << line;
        EXPECT_EQ(Num(w, line, "LineSellingPrice"), 0) << line;
        EXPECT_EQ(Num(w, line, "FreeDouble1"), 0) << line;
        const int row = RowOf(w, 1, line);
        EXPECT_EQ(book.TextSRC(1, row, Col(w, FreeDouble2)), ForcedZeroText(0)) << line;
        EXPECT_EQ(book.NumberSRC(1, row, Col(w, FreeDouble1)), 0) << line;
        EXPECT_EQ(book.NumberSRC(1, row, Col(w, LineSellingPrice)), 0) << line;
    }
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, carrier, Col(w, LineSellingPrice)), 100);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    // The sheet laid again keeps the folded lines forced to zero, without a warning.
    w->BuildUp().MinuteRecalcTask();
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    EXPECT_EQ(Num(w, 2, "FreeDouble2"), -1);
    EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), Col(w, LineSellingPrice)), 100);

    // A forced price that rounds to 0: every line priced from its coefficients again.
    TypeField(w, 1, 1, FreeDouble2, QStringLiteral("0,001"));
    const double prices[] = {24, 9.6, 14.4};
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(Num(w, line, "FreeDouble2"), 0) << line;
        EXPECT_DOUBLE_EQ(Num(w, line, "LineSellingPrice"), prices[line - 1]) << line;
        EXPECT_DOUBLE_EQ(Num(w, line, "FreeDouble1"), prices[line - 1] / 2) << line;
    }
    EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), Col(w, LineSellingPrice)), 48);
}

// A line whose coefficient fields are empty when its forced price goes: the sheet's figures are
// marked not valid and its prices stay.
TEST_F(BuildUpQuantityPriceTest, AFoldedLineWithoutCoefficientsMarksTheSheet) {
    Poste* w = Carrier();
    ASSERT_NE(w, nullptr);
    TypeField(w, 1, 1, FreeDouble2, QStringLiteral("50"));
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET KSPForSupply = NULL WHERE TaskIndex = ? AND LineNumber = 2"), {Key(1)});
    ASSERT_FALSE(w->BuildUp().MinuteInErrorCalc);
    TypeField(w, 1, 1, FreeDouble2, QStringLiteral("0,001"));
    EXPECT_TRUE(w->BuildUp().MinuteInErrorCalc);
    EXPECT_EQ(Num(w, 2, "FreeDouble2"), 0);
    EXPECT_EQ(Num(w, 2, "LineSellingPrice"), 0);
    EXPECT_EQ(Num(w, 3, "LineSellingPrice"), 0);
}

} // namespace
