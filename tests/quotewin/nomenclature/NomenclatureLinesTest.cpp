// The cells of the nomenclature's line rows: the quantity for the whole quotation, the codes made
// readable, the time unit of the labour kind, the forced price, the computed free columns and the
// amounts worked out again in total mode; the stored amounts in line mode.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

using namespace testsupport;
using namespace BuildUpFields;

namespace {

class NomenclatureLinesTest : public NomenclatureFixture {
protected:
    // The row of the first line of a description, from the top.
    static int RowOf(Poste* w, const QString& description, int skip = 0) {
        const sheet::Workbook& book = Nom(w);
        for (int r = 1; r <= book.LastUsedRow(1); ++r)
            if (book.TextSRC(1, r, 2).size() == 16 && book.TextSRC(1, r, Col(w, Description)) == description &&
                skip-- == 0)
                return r;
        return 0;
    }
    static double N(Poste* w, int row, int field) { return Nom(w).NumberSRC(1, row, Col(w, field)); }
    static QString S(Poste* w, int row, int field) { return Nom(w).TextSRC(1, row, Col(w, field)); }
    // A free numeric field of the nomenclature set shown at a position, with a formula.
    static void FreeColumn(int k, int16_t position, const QString& formula) {
        ColumnDefinition& d = ForMainOnly::Slot(CurrentQuotationSlot).StoredColumnSets[size_t(100 + FirstFreeNumber + k - 1)];
        d.position = position;
        d.width = 1500;
        d.formula = formula;
    }
};

TEST_F(NomenclatureLinesTest, TotalModeBringsEachLineToTheWholeQuotationAndWorksItsAmountsOutAgain) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    // One message for every line of the task that the tree lacks.
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Erreur, impossible de trouver la quantité dans l'arborescence !"),
                               QStringLiteral("ERREUR")}}));
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    ASSERT_EQ(slot.HourlyRateNames[3], QStringLiteral("[Jour] Ouvrier 3"));
    ASSERT_DOUBLE_EQ(slot.HourlyRateUnitsPerHour[3], 7);
    ASSERT_DOUBLE_EQ(slot.HourlyRatesInBase[3], 36);
    ASSERT_DOUBLE_EQ(slot.HourlyRatesInBase[1], 32);
    ASSERT_DOUBLE_EQ(slot.CurrencyRates[3], 1.05);

    // The tube of task 1.1: 3 a unit of a task counted 2 x 11 times.
    const int tube = RowOf(w, QStringLiteral("Tube cuivre 12"));
    ASSERT_GT(tube, 0);
    EXPECT_EQ(Nom(w).TextSRC(1, tube, 2), Task({1, 1, 1}));
    EXPECT_DOUBLE_EQ(Nom(w).NumberSRC(1, tube, 3), 1);
    EXPECT_DOUBLE_EQ(N(w, tube, LineNumber), 1);
    EXPECT_DOUBLE_EQ(N(w, tube, Quantity), 66);
    EXPECT_EQ(S(w, tube, Unit), QStringLiteral("u"));
    EXPECT_DOUBLE_EQ(N(w, tube, PricePerUnit), 10);
    EXPECT_EQ(Nom(w).ValueSRC(1, tube, Col(w, LocalDouble)).kind, sheet::CellKind::Number);
    EXPECT_DOUBLE_EQ(N(w, tube, LocalDouble), 0);
    EXPECT_EQ(S(w, tube, SupplyKind), QStringLiteral("05 - Fourniture 5"));
    // A coefficient of 1 shows as 0.
    EXPECT_DOUBLE_EQ(N(w, tube, CoeffOnPrice), 0);
    EXPECT_DOUBLE_EQ(N(w, tube, CoeffOnTime), 0);
    EXPECT_DOUBLE_EQ(N(w, tube, TimePerUnit), 0.5);
    EXPECT_EQ(S(w, tube, TimeUnit), QStringLiteral("Jour"));
    EXPECT_EQ(S(w, tube, TimeKind), QStringLiteral("03 - [Jour] Ouvrier 3"));
    EXPECT_EQ(S(w, tube, Supplier), QStringLiteral("Alpha"));
    EXPECT_EQ(S(w, tube, Reference), QStringLiteral("T12"));
    EXPECT_EQ(S(w, tube, Familly), QStringLiteral("Cuivre"));
    EXPECT_DOUBLE_EQ(N(w, tube, TotalSupply), 66 * 10);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalTime), 66 * 0.5 * 7);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalAmountForTime), 66 * 0.5 * 7 * 36);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalCost), 66 * 10 + 66 * 0.5 * 7 * 36);
    EXPECT_DOUBLE_EQ(N(w, tube, LineSellingPrice), 66 * 14);
    // The same article in the sub-task counted 2 x 12 x 5 times.
    EXPECT_DOUBLE_EQ(N(w, RowOf(w, QStringLiteral("Tube cuivre 12"), 2), Quantity), 120);

    // The valve: a currency, a discount and a negotiation coefficient.
    const int valve = RowOf(w, QStringLiteral("Vanne 1/4"));
    EXPECT_DOUBLE_EQ(N(w, valve, Quantity), 33);
    EXPECT_EQ(S(w, valve, LocalDouble), QStringLiteral("03 - CHF"));
    EXPECT_DOUBLE_EQ(N(w, valve, CoeffOnPrice), 1.2);
    EXPECT_DOUBLE_EQ(N(w, valve, PriceOff), 10);
    EXPECT_NEAR(N(w, valve, TotalSupply), 33 * 25 * 1.05 * 0.9 * 1.2, 1e-9);
    // No labour kind: no time unit and no hours.
    EXPECT_EQ(S(w, valve, TimeUnit), QString());
    EXPECT_DOUBLE_EQ(N(w, valve, TotalTime), 0);

    // The elbow: the unit of its labour kind whatever its own, and a coefficient on time.
    const int elbow = RowOf(w, QStringLiteral("Coude"));
    EXPECT_EQ(S(w, elbow, TimeUnit), QStringLiteral("Heure"));
    EXPECT_DOUBLE_EQ(N(w, elbow, TotalTime), 88 * 0.25 * 1.5);
    EXPECT_DOUBLE_EQ(N(w, elbow, TotalAmountForTime), 88 * 0.25 * 1.5 * 32);
    EXPECT_EQ(S(w, elbow, Supplier), QString());

    // The joint: forced to a selling price of zero.
    const int joint = RowOf(w, QStringLiteral("Joint"));
    EXPECT_EQ(S(w, joint, FreeDouble2), QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(N(w, joint, LineSellingPrice), 0);
    EXPECT_DOUBLE_EQ(N(w, joint, TotalSupply), 220 * 0.5);

    // The task the tree lacks: its quantity is an error, its amounts read it as 0.
    const int fitting = RowOf(w, QStringLiteral("Raccord"));
    EXPECT_EQ(Nom(w).FormulaSRC(1, fitting, Col(w, Quantity)), QStringLiteral("NA()"));
    EXPECT_EQ(S(w, fitting, Quantity), QStringLiteral("#N/A"));
    EXPECT_DOUBLE_EQ(N(w, fitting, TotalSupply), 0);
    EXPECT_DOUBLE_EQ(N(w, fitting, TotalCost), 0);
}

TEST_F(NomenclatureLinesTest, TheCodesFollowTheRoundingAndTheRateTablesAndNeverReadOutsideThem) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // A labour kind whose name has no unit between brackets: the line keeps its own unit.
    slot.HourlyRateNames[1] = QStringLiteral("Compagnon");
    // Kinds and a currency outside 0 to 99.
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET SupplyKind = 140, TimeKind = 120, LocalDouble = 300 WHERE Description = 'Joint'"));
    struct Case {
        int16_t rounding;
        QString forced;
    };
    const Case cases[] = {{0, QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("00")},
                          {1, QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("0")},
                          {2, QStringLiteral(". 0")}};
    bool first = true;
    for (const Case& c : cases) {
        w->SharedRoundedMinute = c.rounding;
        ui::TestScript::Answer(ui::vbOK);
        if (first)
            EnterNomenclature(w);
        else
            w->Nomenclature().GroupTheRowsInNom();
        first = false;
        const int joint = RowOf(w, QStringLiteral("Joint"));
        EXPECT_EQ(S(w, joint, FreeDouble2), c.forced) << c.rounding;
        EXPECT_DOUBLE_EQ(N(w, joint, SupplyKind), 140);
        EXPECT_DOUBLE_EQ(N(w, joint, TimeKind), 120);
        EXPECT_DOUBLE_EQ(N(w, joint, LocalDouble), 300);
        // The currency counts as rate 1 and the labour kind as no hours.
        EXPECT_DOUBLE_EQ(N(w, joint, TotalSupply), 220 * 0.5);
        EXPECT_DOUBLE_EQ(N(w, joint, TotalTime), 0);
        EXPECT_EQ(S(w, RowOf(w, QStringLiteral("Coude")), TimeUnit), QStringLiteral("mn"));
    }
}

TEST_F(NomenclatureLinesTest, LineModeShowsTheStoredAmountsAndLooksNothingUpInTheTree) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    EXPECT_EQ(testsupport::ScriptLog(), std::string("  (empty)"));
    const int tube = RowOf(w, QStringLiteral("Tube cuivre 12"));
    EXPECT_DOUBLE_EQ(N(w, tube, Quantity), 3);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalSupply), 30);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalTime), 10.5);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalAmountForTime), 378);
    EXPECT_DOUBLE_EQ(N(w, tube, TotalCost), 408);
    EXPECT_DOUBLE_EQ(N(w, tube, LineSellingPrice), 42);
    const int fitting = RowOf(w, QStringLiteral("Raccord"));
    EXPECT_DOUBLE_EQ(N(w, fitting, Quantity), 2);
    EXPECT_FALSE(w->State().TotalAreShownInNomenclatures);
}

TEST_F(NomenclatureLinesTest, AComputedColumnTakesTheFormulaOfRowTwoMovedToItsOwnRow) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    slot.HourlyRateValues[25] = 50;
    slot.HourlyRatesInBase[25] = 50;
    // E20 a cell eighteen rows under the line, MO25 a rate's name, 2 a factor: none is a "2"
    // of row 2 to replace.
    FreeColumn(1, 30, QStringLiteral("@G2*2+E20+MO25"));
    FreeColumn(2, 31, QStringLiteral("H2*2"));
    FreeColumn(3, 32, QString());
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField03 = 7 WHERE Description = 'Tube cuivre 12'"));
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField03 = 8 WHERE TaskIndex = ?"), {Task({1, 1, 2, 1})});
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    const sheet::Workbook& book = Nom(w);
    const int computed = Col(w, FirstFreeNumber), plain = Col(w, FirstFreeNumber + 1), values = Col(w, FirstFreeNumber + 2);
    ASSERT_GT(computed, 0);
    ASSERT_TRUE(w->BuildUp().ThereAreAddedColsInODBC);
    const int tube = RowOf(w, QStringLiteral("Tube cuivre 12"));
    ASSERT_GT(tube, 0);
    const auto row = [](int r) { return QString::number(r); };
    EXPECT_EQ(book.FormulaSRC(1, tube, computed),
              QStringLiteral("G") + row(tube) + QStringLiteral("*2+E") + row(tube + 18) + QStringLiteral("+MO25"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, tube, computed), 66 * 2 + 50);
    EXPECT_EQ(book.FormulaSRC(1, tube, plain), QStringLiteral("H") + row(tube) + QStringLiteral("*2"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, tube, values), 7);
    // A column of values shows nothing for 0.
    EXPECT_EQ(book.ValueSRC(1, RowOf(w, QStringLiteral("Joint")), values).kind, sheet::CellKind::Empty);
    // The computed columns are locked; only the one marked "@" is summed.
    EXPECT_TRUE(book.Formats().LockedSRC(1, tube, computed));
    EXPECT_TRUE(book.Formats().LockedSRC(1, tube, plain));
    const int total = book.LastUsedRow(1);
    ASSERT_EQ(book.TextSRC(1, total, Col(w, Description)), QStringLiteral("TOTAL GENERAL :"));
    const QString letters = Wendrix::GetColumnLetters(computed);
    EXPECT_EQ(book.FormulaSRC(1, total, computed),
              QStringLiteral("SUM(") + letters + QStringLiteral("1:") + letters + row(total - 1) + QStringLiteral(")/3"));
    EXPECT_EQ(book.FormulaSRC(1, total, plain), QString());

    // In grouping 1 a column of values tells articles apart: the sub-task's tube (8) is another.
    w->NomGroupTheRows = 1;
    ui::TestScript::Answer(ui::vbOK);
    w->Nomenclature().GroupTheRowsInNom();
    int articles = 0;
    for (int r = 1; r <= book.LastUsedRow(1); ++r)
        articles += !book.Layout().RowHidden(r, 1) &&
                    book.TextSRC(1, r, Col(w, Description)) == QLatin1String("Tube cuivre 12");
    EXPECT_EQ(articles, 2);
}

TEST_F(NomenclatureLinesTest, CommentsDatesAndAttributesOfTheLines) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    slot.StoredColumnSets[size_t(100 + FreeUSERTextField)].position = 40;
    slot.StoredColumnSets[size_t(100 + DataTextString)].position = 41;
    slot.StoredColumnSets[size_t(100 + FreeField)].position = 42;
    const db::DatabasePtr& lines = w->State().MinuteObjectDatabase;
    lines->Execute(QStringLiteral("UPDATE Minute SET FreeUSERTextField = 'A poser', DataTextString = 'Long texte', "
                                  "ArticleDate = 45000.5, FreeField = '     X    ' WHERE Description = 'Coude'"));
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    const int elbow = RowOf(w, QStringLiteral("Coude"));
    EXPECT_EQ(S(w, elbow, FreeUSERTextField), QStringLiteral("A poser"));
    EXPECT_EQ(S(w, elbow, DataTextString), QStringLiteral("X"));
    EXPECT_EQ(Nom(w).ValueSRC(1, RowOf(w, QStringLiteral("Joint")), Col(w, DataTextString)).kind,
              sheet::CellKind::Empty);
    EXPECT_DOUBLE_EQ(N(w, elbow, ArticleDate), 45000.5);
    // The attribute text of the line makes its description bold.
    EXPECT_EQ(S(w, elbow, FreeField), QStringLiteral("     X    "));
    EXPECT_TRUE(Nom(w).Formats().FontSRC(1, elbow, Col(w, Description)).bold);
    EXPECT_FALSE(Nom(w).Formats().FontSRC(1, RowOf(w, QStringLiteral("Joint")), Col(w, Description)).bold);
}

} // namespace
