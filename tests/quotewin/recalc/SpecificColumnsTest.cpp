#include "tests/quotewin/recalc/RecalcFixture.h"

namespace {

using testsupport::NoMessageShown;
using testsupport::QuotationContent;
using testsupport::ScriptLog;

const QString SK = QStringLiteral("SupplyKind");
const QString TU = QStringLiteral("TimePerUnit");
const QString TK = QStringLiteral("TimeKind");
const QString Forced = QStringLiteral("FreeDouble2");

// The analysis columns of the bill's presentation sheet: from column AA on, a first row holding
// one of the eleven codes and a second row naming kinds ("ID:" and two digits a kind) receive, at
// each task's row, that amount of the task's lines over those kinds.
class SpecificColumnsTest : public testsupport::RecalcFixture {
protected:
    static constexpr int FirstColumn = 27;
    static constexpr int Remark = 40;

    // The first task priced by unit, the second by total for a quantity of 4.
    Poste* OpenTwo(const QString& name = QStringLiteral("Colonnes")) {
        QuotationContent c = Leaves(2);
        for (int k = 1; k <= 2; ++k)
            c.tasks[size_t(k)].dataIsWrong = true;
        c.tasks[2].quantity = 4;
        c.tasks[2].fields = {{QStringLiteral("WPRByTotal"), true}};
        c.lines.push_back(Line(First, 1, {{Qty, 2}, {Price, 10}, {SK, 1}, {TU, 1}, {TK, 2}}));
        c.lines.push_back(Line(First, 2, {{Qty, 1}, {Price, 5}, {SK, 3}}));
        c.lines.push_back(Line(First, 3, {{Qty, 2}, {Price, 1}, {SK, 1}, {Forced, 6}}));
        c.lines.push_back(Line(Second, 1, {{Qty, 1}, {TU, 3}, {TK, 2}}));
        Poste* w = OpenQuotation(c, name);
        if (!w)
            return nullptr;
        QuotationSlot& s = Slot();
        s.SupplyCoefficients.fill(1);
        s.LabourCoefficients.fill(1);
        s.SupplyCoefficients[1] = 1.2;
        s.LabourCoefficients[2] = 1.5;
        s.HourlyRateUnitsPerHour[2] = 1;
        s.HourlyRatesInBase[2] = 40;
        return w;
    }
    // A column of the presentation sheet with its code and its descriptor.
    static void Column(Poste* w, int column, const QString& code, const QString& descriptor) {
        Book(w).SetTextSRC(EditionSheet, 1, column, code);
        Book(w).SetTextSRC(EditionSheet, 2, column, descriptor);
    }
    // The presentation row of a task, as its row of the task sheet names it.
    static int EditionRow(Poste* w, int position) { return int(TaskCell(w, position, 12)); }
    static double Written(Poste* w, int position, int column) {
        return Book(w).NumberSRC(EditionSheet, EditionRow(w, position), column);
    }
};

TEST_F(SpecificColumnsTest, EachCodeAddsItsAmountOverTheKindsItNames) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* code;
        double first, second;
    } cases[] = {
        {"FO-PR", 20 + 5 + 2, 0},
        {"FO-PV", 1.2 * 20 + 5 + 1.2 * 2, 0},
        {"FO-QT", 2 + 1 + 2, 1.0 / 4},
        {"FO-PF", 2 * 6, 0},
        {"MO-PR", 80, 120.0 / 4},
        {"MO-PV", 1.5 * 80, 1.5 * 120 / 4},
        {"MO-QT", 2 + 1 + 2, 1.0 / 4},
        {"MO-PF", 2 * 6, 0},
        {"MO-HR", 2, 3.0 / 4},
        {"MN-PR", 100 + 5 + 2, 120.0 / 4},
        {"MN-PV", 1.2 * 20 + 5 + 1.2 * 2 + 1.5 * 80, 1.5 * 120 / 4},
    };
    int column = FirstColumn;
    for (const auto& c : cases)
        Column(w, column++, QString::fromLatin1(c.code), QStringLiteral("ID:0001020304"));
    // Only the labour of kind 2, and a column of another heading.
    Column(w, column, QStringLiteral("MO-HR"), QStringLiteral("ID:02"));
    Column(w, Remark, QStringLiteral("Remarque"), QStringLiteral("ID:02"));
    for (int position : {1, 2})
        Book(w).SetTextSRC(EditionSheet, EditionRow(w, position), Remark, QStringLiteral("à voir"));

    RunInWindow(QStringLiteral("RECALCUL"));
    column = FirstColumn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The coefficients come back from their single-precision fields.
        EXPECT_NEAR(Written(w, 1, column), c.first, 1e-5);
        EXPECT_NEAR(Written(w, 2, column), c.second, 1e-5);
        ++column;
    }
    EXPECT_DOUBLE_EQ(Written(w, 1, column), 2);
    for (int position : {1, 2})
        EXPECT_EQ(Book(w).TextSRC(EditionSheet, EditionRow(w, position), Remark), QStringLiteral("à voir"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// A descriptor with a pair that is no number is reported once a run; its other kinds still count
// and the run goes on.
TEST_F(SpecificColumnsTest, ABadDescriptorIsReportedOnce) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    Column(w, FirstColumn, QStringLiteral("MO-HR"), QStringLiteral("ID:0A02"));
    Column(w, FirstColumn + 1, QStringLiteral("FO-PR"), QStringLiteral("ID:x1"));
    RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
    ExpectOnlyMessage(QStringLiteral("Erreur rencontrée dans le descripteur de la colonne AA.\r\rRedéfinissez "
                                     "cette colonne !"),
                      ui::vbCritical);
    EXPECT_DOUBLE_EQ(Written(w, 1, FirstColumn), 2);
    EXPECT_DOUBLE_EQ(Written(w, 2, FirstColumn), 3.0 / 4);
    EXPECT_DOUBLE_EQ(TaskField(w, Second, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 120);
}

// A task whose presentation row cannot be found ends the walk after it, with one message.
TEST_F(SpecificColumnsTest, AColumnThatCannotBeWrittenEndsTheWalk) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    Column(w, FirstColumn, QStringLiteral("MO-HR"), QStringLiteral("ID:02"));
    Book(w).SetTextSRC(TaskSheet, 1 + 3, 12, QStringLiteral("ligne"));
    RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
    const std::vector<ui::DialogRecord> messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Erreur rencontrée à l'écritutes des colonnes spécifiques.\r\rVérifiez "
                                               "redéfinissez vos colonnes et réindexez éventuellement le devis."));
    EXPECT_EQ(messages[0].title, QStringLiteral("PROBLEME SUR LES COLONNES SPECIFIQUES"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_DOUBLE_EQ(Priced(w, First), 27);
    EXPECT_DOUBLE_EQ(Priced(w, Second), 0);
}

} // namespace
