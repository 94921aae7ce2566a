#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/buildup/BuildUpFields.h"

#include <QPushButton>

#include <cmath>

namespace {

using namespace BuildUpFields;
using testsupport::Keyboard;

// Values typed into the build-up sheet of the real window: checked by their field's rules, stored,
// and the line priced at once from its row; refused or failing lines go back to what they were.
class BuildUpTypingTest : public testsupport::BuildUpFixture {
protected:
    // The window shown is the fixture's main_, so the base set-up has to come first. Showing it
    // lets the typed keys and the focus changes of the tests reach real controls.
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }
    // Task 1 with the lines given (line n with its fields), task 2 with one line; the rate tables
    // of the pricing set as the cases need them.
    Poste* Opened(const std::vector<Fields>& lines) {
        testsupport::QuotationContent content;
        content.tasks = Tasks(2);
        content.lines.push_back(Line(1, 0));
        std::vector<std::tuple<int, int, Fields>> fields;
        for (size_t i = 0; i < lines.size(); ++i) {
            content.lines.push_back(Line(1, int(i) + 1, QStringLiteral("Ligne %1").arg(i + 1)));
            // Prices, times and totals start at 0, so an amount found later comes from the test's
            // own fields or from the pricing. Quantity is not reset: the lines start with 1, which
            // the refusal cases expect to read back.
            Fields f = {{QStringLiteral("PricePerUnit"), 0.0}, {QStringLiteral("TotalSupply"), 0.0},
                        {QStringLiteral("TotalTime"), 0.0},    {QStringLiteral("TotalCost"), 0.0},
                        {QStringLiteral("TimePerUnit"), 0.0}};
            // The case's fields come after the zeros and may name the same field twice. The tests
            // count on the later one holding: PricePerUnit 0.0 followed by 10.0 has to end as 10.
            f.insert(f.end(), lines[i].begin(), lines[i].end());
            fields.emplace_back(1, int(i) + 1, f);
        }
        content.lines.push_back(Line(2, 0));
        content.lines.push_back(Line(2, 1, QStringLiteral("Dalle"), 7, 3));
        Poste* w = OpenLines(content, fields);
        if (!w)
            return nullptr;
        // The slot is filled after the quotation is opened, since it is looked up by the current
        // slot number, and before ShowSheet, so that the currency and labour names are there when
        // the sheet is shown.
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        // Filling the whole table gives kind 0 a coefficient as well, so a line without a supply
        // or labour kind is still priced: a cost of 10 sells at 12, and labour at 45 sells at
        // 67.5.
        slot.SupplyCoefficients.fill(1.2);
        slot.LabourCoefficients.fill(1.5);
        slot.CurrencyRates[1] = 2;
        slot.CurrencyCodes[1] = QStringLiteral("USD");
        // Code 5 gets a name but no rate here. The cases that use it check the stored code and the
        // text "05 - CHF", not an amount.
        slot.CurrencyCodes[5] = QStringLiteral("CHF");
        slot.HourlyRateNames[1] = QStringLiteral("[Heure] Maçon");
        slot.HourlyRateUnitsPerHour[1] = 1;
        slot.HourlyRatesInBase[1] = 30;
        // The word in brackets is what a priced line stores as its TimeUnit, here "Jour". The 7
        // below turns units into hours and the 20 is the price of an hour, so one day of this kind
        // costs 7 x 20 = 140 before the coefficient.
        slot.HourlyRateNames[2] = QStringLiteral("[Jour] Grutier");
        slot.HourlyRateUnitsPerHour[2] = 7;
        slot.HourlyRatesInBase[2] = 20;
        ShowSheet(w, 1);
        return w;
    }
    // The cast gives null if the control is of another type, and the result is dereferenced at
    // once, so this may be called only on a window whose second F1Book1 is a SheetControl.
    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(2)); }
    static void Type(Poste* w, int row, int col, const QString& text) { Keyboard::Type(Grid(w), row, col, text); }
    // A value stored through the sheet's own road, for cells the layout keeps hidden.
    static QString Store(Poste* w, int row, int field, const QString& typed) {
        // The order matters: the active cell chooses the line and the field, PrepareMinuteEdit
        // opens the edit on that line, and only then is the value stored. StoreMinuteEntry changes
        // the text it is given, so the returned string is what the cell is to show: the tidied
        // value, or the former text after a refusal.
        PosteBuildUp& b = w->BuildUp();
        Sheet(w).SetActiveCell(row, Col(w, field));
        EXPECT_TRUE(b.Line().PrepareMinuteEdit());
        QString text = typed;
        b.Pricing().StoreMinuteEntry(text, false);
        return text;
    }
    // Reads task 1 only. An empty or non-numeric field also converts to 0, so an expected 0 does
    // not tell a stored zero from a missing value.
    static double Num(Poste* w, int line, const char* field) {
        return Stored(w, 1, line, QString::fromLatin1(field)).toDouble();
    }
};

// The pricing of a typed line: the worked example of a rounded price less its discount, and the
// cases of currencies, labour, coefficients, quantities and forced prices.
TEST_F(BuildUpTypingTest, ATypedLineIsPricedAtOnce) {
    // The fields are the line's state before typing; the six numbers and the unit are what the
    // record must hold after the quantity is entered. unitPrice is read from FreeDouble1 and
    // linePrice from LineSellingPrice.
    struct Case {
        const char* name;
        Fields fields;
        const char* typedQuantity;
        double supply, hours, labour, cost, unitPrice, linePrice;
        const char* timeUnit;
    };
    const Case cases[] = {
        {"the worked example",
         {{QStringLiteral("PricePerUnit"), 10.005}, {QStringLiteral("PriceOff"), 10.0}},
         "2",
         18.018, 0, 0, 18.02, 10.81, 21.62, ""},
        {"a converted currency",
         {{QStringLiteral("PricePerUnit"), 4.0}, {QStringLiteral("LocalDouble"), 1}},
         "3",
         24, 0, 0, 24, 9.6, 28.8, ""},
        {"labour in hours, a time coefficient of 0 taken as 1",
         {{QStringLiteral("TimePerUnit"), 1.5}, {QStringLiteral("TimeKind"), 1}, {QStringLiteral("CoeffOnTime"), 0.0}},
         "2",
         0, 3, 90, 90, 67.5, 135, "Heure"},
        {"labour in days with a time coefficient",
         {{QStringLiteral("TimePerUnit"), 0.5}, {QStringLiteral("TimeKind"), 2}, {QStringLiteral("CoeffOnTime"), 1.2}},
         "1",
         0, 4.2, 84, 84, 126, 126, "Jour"},
        {"a negotiation coefficient",
         {{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("CoeffOnPrice"), 1.5}},
         "1",
         15, 0, 0, 15, 18, 18, ""},
        {"quantity 0 with a price",
         {{QStringLiteral("PricePerUnit"), 10.0}},
         "0",
         0, 0, 0, 0, 12, 0, ""},
        {"a forced unit price",
         {{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("FreeDouble2"), 7.0}},
         "2",
         20, 0, 0, 20, 12, 14, ""},
        {"a price forced to zero",
         {{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("FreeDouble2"), -1.0}},
         "2",
         20, 0, 0, 20, 12, 0, ""},
    };
    std::vector<Fields> lines;
    for (const Case& c : cases)
        lines.push_back(c.fields);
    Poste* w = Opened(lines);
    ASSERT_NE(w, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int line = int(i) + 1;
        ui::TestScript::ClearLog();
        // Only the quantity is typed. The price, discount, kinds and coefficients are already in
        // the record, so the amounts checked below show that one entry prices the line from its
        // other fields too.
        Type(w, RowOf(w, 1, line), Col(w, Quantity), QString::fromLatin1(c.typedQuantity));
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{}) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "TotalSupply"), c.supply) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "TotalTime"), c.hours) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "TotalAmountForTime"), c.labour) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "TotalCost"), c.cost) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "FreeDouble1"), c.unitPrice) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, line, "LineSellingPrice"), c.linePrice) << c.name;
        EXPECT_EQ(Stored(w, 1, line, QStringLiteral("TimeUnit")).toString(), QString::fromUtf8(c.timeUnit)) << c.name;
    }
    // The price was rounded before it was priced; the forced zero shows as such.
    EXPECT_DOUBLE_EQ(Num(w, 1, "PricePerUnit"), 10.005);
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 8), Col(w, FreeDouble2)), QStringLiteral(". 0.00"));
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 2), Col(w, LocalDouble)), QStringLiteral("01 - USD"));
}

// The task's totals move by the difference of the line's old and new amounts; a reference only
// dates the line.
TEST_F(BuildUpTypingTest, TheTaskTotalsMoveByTheLinesDifference) {
    // The totals are given explicitly to replace the zeros set by Opened: the difference is taken
    // from the line's old amounts, so these must agree with a quantity of 1.
    Poste* w = Opened({{{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("TotalSupply"), 10.0},
                        {QStringLiteral("TotalCost"), 10.0}},
                       {{QStringLiteral("PricePerUnit"), 5.0}, {QStringLiteral("TotalSupply"), 5.0},
                        {QStringLiteral("TotalCost"), 5.0}}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    b.PxTotalFo = 15;
    b.PRtotal = 15;
    Type(w, RowOf(w, 1, 1), Col(w, Quantity), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(b.PxTotalFo, 35);
    EXPECT_DOUBLE_EQ(b.PRtotal, 35);
    EXPECT_EQ(w->ShowTotal[0]->text().trimmed(), QStringLiteral("35.00 ") + w->MasterMoney);

    // basic::Now counts in days, so 1.0 / 86400 is one second. The margin allows for a stored date
    // that has lost its fraction of a second and would otherwise fall just before this moment.
    const double before = basic::Now();
    Store(w, RowOf(w, 1, 2), Reference, QStringLiteral("REF-2"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Reference")).toString(), QStringLiteral("REF-2"));
    EXPECT_GE(Num(w, 2, "AlterDate"), before - 1.0 / 86400);
    EXPECT_DOUBLE_EQ(Num(w, 2, "TotalSupply"), 5);
    EXPECT_DOUBLE_EQ(b.PxTotalFo, 35);
}

// Typing keeps the time per unit and the coefficient as typed; a recalculation of the sheet gives
// the engine's rounding.
TEST_F(BuildUpTypingTest, TypingAndTheRecalculationRoundEachTheirWay) {
    // The coefficient has five decimals so that the two ways differ: as typed, 1000 x 1.23456 is
    // 1234.56; the recalculation gives 1234.6, which is what a coefficient rounded to 1.2346
    // yields.
    Poste* w = Opened({{{QStringLiteral("PricePerUnit"), 1000.0}, {QStringLiteral("CoeffOnPrice"), 1.23456}}});
    ASSERT_NE(w, nullptr);
    Type(w, RowOf(w, 1, 1), Col(w, Quantity), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(Num(w, 1, "TotalSupply"), 1234.56);
    w->CommitAndBeginTrans(false, QStringLiteral("test"));
    w->BuildUp().MinuteRecalcTask();
    EXPECT_DOUBLE_EQ(Num(w, 1, "TotalSupply"), 1234.6);
}

// A line the pricing refuses goes back to what it was and its task is marked for recalculation;
// an error is retried once on the restored line, and an error that persists says so.
TEST_F(BuildUpTypingTest, ARefusedOrFailingLineGoesBack) {
    Poste* w = Opened({{{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("PriceOff"), 150.0}},
                       {{QStringLiteral("PricePerUnit"), 10.0}, {QStringLiteral("CoeffOnTime"), 7.0}},
                       {{QStringLiteral("PricePerUnit"), 1e300}},
                       {{QStringLiteral("PricePerUnit"), 1e300}, {QStringLiteral("Quantity"), 1e300}}});
    ASSERT_NE(w, nullptr);
    const QString retry = QStringLiteral("Dépassement de capacité !\rLe nombre saisi est trop grand\rou est "
                                         "invalide.\r\rErreur N° : 000006\r");
    struct Case {
        const char* name;
        int line;
        const char* typed;
        QString message, title;
        double quantity;
        bool marked;
        int answers;
        int field = Quantity;
    };
    const Case cases[] = {
        {"a discount outside 0 to 99", 1, "3", QStringLiteral("La valeur de la remise doit être inférieure à 99 !"),
         QStringLiteral("ATTENTION"), 1, true, 1},
        {"a coefficient outside 0,1 to 5", 2, "3",
         QStringLiteral("Les coefficients de négociations et les coefficients sur temps doivent être compris entre 0,1 "
                        "et 5 !"),
         QStringLiteral("ATTENTION"), 1, true, 1},
        {"a product beyond any number, retried", 3, "9999999999999", retry, QString(), 1, false, 1},
        {"an error that persists", 4, "2",
         QStringLiteral("L'erreur persiste malgré le remplacement des données de la ligne par les valeurs "
                        "précédentes. La solution consiste à mettre la quantité ou d'autres champs à 0.\r\rErreur N° : "
                        "000006\r"),
         QString(), 1e300, true, 2, Description},
    };
    for (const Case& c : cases) {
        w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
        ui::TestScript::ClearLog();
        for (int i = 0; i < c.answers; ++i)
            ui::TestScript::Answer(ui::vbOK);
        Type(w, RowOf(w, 1, c.line), Col(w, c.field), QString::fromLatin1(c.typed));
        const auto shown = Messages();
        ASSERT_FALSE(shown.empty()) << c.name;
        // Only the last message is compared, and only its beginning. The persisting error queues
        // two answers, and it is the final box that has to say the error persists.
        EXPECT_TRUE(shown.back().first.startsWith(c.message)) << c.name << shown.back().first.toStdString();
        EXPECT_EQ(shown.back().second, c.title) << c.name;
        EXPECT_DOUBLE_EQ(Num(w, c.line, "Quantity"), c.quantity) << c.name;
        // An overflow must not leave infinity or a NaN in the record, where it would spread into
        // later sums.
        EXPECT_TRUE(std::isfinite(Num(w, c.line, "TotalSupply"))) << c.name;
        EXPECT_EQ(Stored(w, 1, 0, QStringLiteral("Unit")).toString() == QLatin1String("RECALC!"), c.marked) << c.name;
    }
    EXPECT_TRUE(w->BuildUp().MinuteInErrorCalc);
    EXPECT_EQ(w->ShowTotal[0]->text(), QStringLiteral("Recalcul requis !"));
}

// Each field's rule: its range tested before rounding, the cut of a long text, the trimmed texts,
// the source base that can only be emptied.
TEST_F(BuildUpTypingTest, EachFieldKeepsItsRules) {
    Poste* w = Opened({{{QStringLiteral("DatabaseSource"), QStringLiteral("01 - BASE.ZXB")}}});
    ASSERT_NE(w, nullptr);
    const int row = RowOf(w, 1, 1);
    // A null message means the value is accepted, and shown is then the text the cell gets. For a
    // refusal shown is left empty, as the cell's former text is expected instead; the two cut
    // texts have both a message and a shown value.
    struct Case {
        const char* name;
        int field;
        QString typed;
        const char* stored;
        QVariant value;
        const char* message;
        QString shown;
    };
    // The cases run in order on the same line and build on each other: 99.0001 is refused and
    // leaves the 99 stored just before, and 5.00001 and 0.09 both leave 5. Ranges are tested on
    // the typed number, so 99.6 is refused although it is below 100, while 4.6 passes and is
    // rounded to 5. A coefficient of 0 is let through the range test, stored as 1 and shown as 0.
    const Case cases[] = {
        {"a negative price", PricePerUnit, QStringLiteral("-1"), "PricePerUnit", 0.0, "Prix unitaire erroné !", {}},
        {"a price", PricePerUnit, QStringLiteral("12,345"), "PricePerUnit", 12.35, nullptr, QStringLiteral("12.35")},
        {"currency 100", LocalDouble, QStringLiteral("100"), "LocalDouble", 0, "Monnaie erronée !", {}},
        {"currency 99.6 before rounding", LocalDouble, QStringLiteral("99.6"), "LocalDouble", 0, "Monnaie erronée !",
         {}},
        {"currency 5", LocalDouble, QStringLiteral("4.6"), "LocalDouble", 5, nullptr, QStringLiteral("05 - CHF")},
        {"currency 0", LocalDouble, QStringLiteral("0"), "LocalDouble", 0, nullptr, QString()},
        {"a discount of 99", PriceOff, QStringLiteral("99"), "PriceOff", 99.0, nullptr, QStringLiteral("99")},
        {"a discount above 99", PriceOff, QStringLiteral("99.0001"), "PriceOff", 99.0,
         "Remise erronée (0 < R < 99) !", {}},
        {"a coefficient of 5", CoeffOnPrice, QStringLiteral("5"), "CoeffOnPrice", 5.0, nullptr, QStringLiteral("5")},
        {"a coefficient above 5", CoeffOnPrice, QStringLiteral("5.00001"), "CoeffOnPrice", 5.0,
         "Coefficient erroné (0,1 < K < 5) !", {}},
        {"a coefficient below 0,1", CoeffOnPrice, QStringLiteral("0.09"), "CoeffOnPrice", 5.0,
         "Coefficient erroné (0,1 < K < 5) !", {}},
        {"a coefficient of 0 is 1", CoeffOnPrice, QStringLiteral("0"), "CoeffOnPrice", 1.0, nullptr,
         QStringLiteral("0")},
        {"labour kind 2", TimeKind, QStringLiteral("2"), "TimeKind", 2, nullptr, QStringLiteral("02 - [Jour] Grutier")},
        {"a time below 0", TimePerUnit, QStringLiteral("-2"), "TimePerUnit", 0.0, "Temps unitaire erroné !", {}},
        {"a maker with blanks", Supplier, QStringLiteral("  ACME  "), "Supplier", QStringLiteral("ACME"), nullptr,
         QStringLiteral("ACME")},
        {"a description with blanks and quotes", Description, QStringLiteral(" Tube \"cuivre\" "), "Description",
         QStringLiteral(" Tube 'cuivre' "), nullptr, QStringLiteral(" Tube 'cuivre' ")},
        {"a description too long", Description, QString(300, u'd'), "Description", QString(250, u'd'),
         "La description ne peut accepter plus de 250 caractères !", QString(250, u'd')},
        {"a reference too long", Reference, QString(51, u'r'), "Reference", QString(50, u'r'),
         "La référence ne peut accepter plus de 50 caractères !", QString(50, u'r')},
        {"a source typed", DatabaseSource, QStringLiteral("02 - AUTRE.ZXB"), "DatabaseSource",
         QStringLiteral("01 - BASE.ZXB"), "Ce champ peut être supprimé mais pas saisi directement !",
         QStringLiteral("01 - BASE.ZXB")},
        {"a source emptied", DatabaseSource, QString(), "DatabaseSource", QString(), nullptr, QString()},
        {"a quantity that is no number", Quantity, QStringLiteral("1,234.5"), "Quantity", 1.0,
         "1.234.5 n'est pas un nombre !", {}},
    };
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        // The text has to be read before the entry, since it is what a refusal must give back.
        const QString before = Sheet(w).TextSRC(1, row, Col(w, c.field));
        const QString back = Store(w, row, c.field, c.typed);
        const QVariant stored = Stored(w, 1, 1, QString::fromLatin1(c.stored));
        if (c.value.typeId() == QMetaType::QString)
            EXPECT_EQ(stored.toString(), c.value.toString()) << c.name;
        else
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.value.toDouble()) << c.name;
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.name;
        // A refused value gives the cell its former text back.
        EXPECT_EQ(back, c.message && c.field != Description && c.field != Reference ? before : c.shown) << c.name;
    }
    EXPECT_NE(w->State().NeedToSave, 0);
}

// Typed numbers with either separator, formulas evaluated once in the active cell, and the write
// of a field into a line that is gone.
TEST_F(BuildUpTypingTest, TypedNumbersFormulasAndFieldWrites) {
    Poste* w = Opened({{}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    // The formula is evaluated in the active cell, so one has to be chosen before the cases run.
    Sheet(w).SetActiveCell(RowOf(w, 1, 1), Col(w, Quantity));
    struct Case {
        const char* typed;
        int16_t result;
        const char* back;
        const char* message;
    };
    // The results tell three outcomes apart: -1 for a plain number, 2 for a formula worked out, 0
    // for a refusal. The comma becomes a point first, so "1,234.5" turns into "1.234.5" and fails
    // with two points, and "=2*3,5" gives 7. An empty entry counts as 0, and a failed formula
    // keeps its text.
    const Case cases[] = {
        {"1,5", -1, "1.5", nullptr},
        {"1.5", -1, "1.5", nullptr},
        {"", -1, "0", nullptr},
        {"1,234.5", 0, "1.234.5", "1.234.5 n'est pas un nombre !"},
        {"=2*3,5", 2, "7", nullptr},
        {"=1/0", 0, "=1/0", "Erreur dans la formule !"},
    };
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(b.Line().EvaluateCellFormula(text), c.result) << c.typed;
        EXPECT_EQ(text, QString::fromLatin1(c.back)) << c.typed;
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.typed;
    }

    // WriteMinuteFieldValue works on the line that PrepareMinuteEdit has made ready, so a failure
    // here ends the test before the writes.
    ASSERT_TRUE(b.Line().PrepareMinuteEdit());
    QString quoted = QStringLiteral("Tube \"cuivre\"");
    EXPECT_TRUE(b.Line().WriteMinuteFieldValue(Description, quoted));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Description")).toString(), QStringLiteral("Tube 'cuivre'"));
    QString typed = QStringLiteral("2,5");
    EXPECT_TRUE(b.Line().WriteMinuteFieldValue(Quantity, typed));
    // The type is checked as well as the value: "2,5" must reach the database as a number, not as
    // text that happens to convert.
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Quantity")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(Stored(w, 1, 1, QStringLiteral("Quantity")).toDouble(), 2.5);

    // The line deleted behind the sheet: nothing is written and the user is told.
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"),
                                             {Key(1)});
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    QString lost = QStringLiteral("3");
    EXPECT_FALSE(b.Line().WriteMinuteFieldValue(Quantity, lost));
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].first.startsWith(QStringLiteral("Impossible d'enregistrer !\r\rErreur N°:003021  ")))
        << shown[0].first.toStdString();
    // Its old values cannot be put back either, and no edit starts on it.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    b.Line().SaveMinuteLineRecord();
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Erreur d'écriture, réindexez le devis SVP."), QStringLiteral("ERREUR")}}));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(b.Line().PrepareMinuteEdit());
    EXPECT_EQ(Messages(),
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("Erreur, édition impossible !"), QString()}}));

    // The decimals of build-up quantities follow the quotation's rounding code.
    for (const auto& [code, decimals] : std::vector<std::pair<int16_t, int16_t>>{{0, 3}, {3, 0}, {5, 5}, {7, 6}}) {
        // The code is not the number of decimals: code 0 gives three and code 3 gives none. With
        // code 0 a third is therefore kept as 0.333.
        w->RoundedQtyInMinute = code;
        EXPECT_EQ(b.Pricing().GetNbDecRoundedQtyInMinutes(), decimals) << code;
    }
    w->RoundedQtyInMinute = 0;
    // Blanks at both ends go and the comma becomes a point, in the caller's own string. The call
    // is static and needs no open line.
    QString local = QStringLiteral(" 1,5 ");
    PosteBuildUpLine::NormalizeDecimalSeparator(local);
    EXPECT_EQ(local, QStringLiteral("1.5"));
}

// What a line shows in its row: kinds by number and name, a neutral coefficient as 0 (a 0 in the
// record made 1), a price forced to zero by the price decimals.
TEST_F(BuildUpTypingTest, ALineLaidIntoItsRow) {
    Poste* w = Opened({{{QStringLiteral("LocalDouble"), 5}, {QStringLiteral("CoeffOnPrice"), 0.0},
                        {QStringLiteral("CoeffOnTime"), 1.25}, {QStringLiteral("FreeDouble2"), -1.0}}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    const int row = RowOf(w, 1, 1);
    w->SharedRoundedMinute = 2;
    // WriteLineToMinuteRow takes the values from the record TableRecordset stands on; the argument
    // only says which row receives them. The seek must come first, or another line's values could
    // be laid into this row.
    b.TableRecordset->Seek(QStringLiteral("="), Key(1), 1);
    b.Line().WriteLineToMinuteRow(row);
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, LocalDouble)), QStringLiteral("05 - CHF"));
    EXPECT_EQ(Sheet(w).NumberSRC(1, row, Col(w, CoeffOnPrice)), 0);
    // Laying out a row is not a pure display step: the 0 found in the record is replaced by 1,
    // while the cell shows 0 for the neutral coefficient.
    EXPECT_DOUBLE_EQ(Num(w, 1, "CoeffOnPrice"), 1);
    EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, row, Col(w, CoeffOnTime)), 1.25);
    // With rounding code 2 prices have no decimals, so the forced zero reads ". 0"; the pricing
    // test above sees ". 0.00" for the same -1.
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, FreeDouble2)), QStringLiteral(". 0"));
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, TimeKind)), QStringLiteral("0"));
}

// The Delete key on one cell clears its field as an empty entry: a number 0, a coefficient 1
// shown as 0, a kind none and an empty text; the line is priced again.
TEST_F(BuildUpTypingTest, TheDeleteKeyClearsOneField) {
    Poste* w = Opened({{{QStringLiteral("Quantity"), 4.0},
                        {QStringLiteral("PricePerUnit"), 10.0},
                        {QStringLiteral("CoeffOnPrice"), 2.0},
                        {QStringLiteral("TimeKind"), 2},
                        {QStringLiteral("TimePerUnit"), 1.0},
                        {QStringLiteral("Supplier"), QStringLiteral("ACME")}}});
    ASSERT_NE(w, nullptr);
    const int row = RowOf(w, 1, 1);
    // The key goes through the real grid, and no message may appear: an emptied coefficient is not
    // treated as a value below the 0,1 limit but becomes 1.
    const auto del = [&](int field) {
        ui::TestScript::ClearLog();
        Keyboard::Focus(Grid(w), row, Col(w, field));
        Keyboard::Key(Qt::Key_Delete);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{}) << field;
    };
    del(CoeffOnPrice);
    EXPECT_DOUBLE_EQ(Num(w, 1, "CoeffOnPrice"), 1);
    EXPECT_EQ(Sheet(w).NumberSRC(1, row, Col(w, CoeffOnPrice)), 0);
    del(TimeKind);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("TimeKind")).toInt(), 0);
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, TimeKind)), QString());
    del(Supplier);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Supplier")).toString(), QString());
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, Supplier)), QString());
    // TotalSupply was opened at 0, so an amount above it proves that the deletions priced the line
    // again. This has to be checked before the quantity is cleared, which brings the amount back
    // to 0.
    EXPECT_GT(Num(w, 1, "TotalSupply"), 0);
    del(Quantity);
    EXPECT_DOUBLE_EQ(Num(w, 1, "Quantity"), 0);
    EXPECT_EQ(Sheet(w).NumberSRC(1, row, Col(w, Quantity)), 0);
    EXPECT_DOUBLE_EQ(Num(w, 1, "TotalSupply"), 0);
    EXPECT_NE(w->State().NeedToSave, 0);
}

// In the nomenclature, the values of the current line go to the other lines of its group of rows,
// each keeping its quantity; their task is left to be recalculated. In row mode a bottom border
// closes the group.
TEST_F(BuildUpTypingTest, TheNomenclatureCarriesALinesValuesToItsGroup) {
    const auto line = [](double quantity, double price, const char* supplier) {
        return Fields{{QStringLiteral("Quantity"), quantity},
                      {QStringLiteral("PricePerUnit"), price},
                      {QStringLiteral("Supplier"), QString::fromLatin1(supplier)}};
    };
    Poste* w = Opened({line(2, 5, "ACME"), line(3, 7, "BETA"), line(4, 9, "GAMMA")});
    ASSERT_NE(w, nullptr);
    // The lines have no currency, so their code is 0; a rate of 1 there keeps a price of 7 at 7
    // when the amounts are worked out.
    ForMainOnly::Slot(CurrentQuotationSlot).CurrencyRates[0] = 1;
    PosteBuildUp& b = w->BuildUp();
    const int row2 = RowOf(w, 1, 2), row3 = RowOf(w, 1, 3);
    w->TheWhereAmIStringValue = QStringLiteral("N");
    w->NomGroupTheRows = 0;
    w->NomRowMode = false;
    w->State().TotalAreShownInNomenclatures = true;
    Sheet(w).SetActiveCell(row2, Col(w, Description));
    b.Pricing().ReportAllValues();
    for (int n : {1, 3}) {
        EXPECT_DOUBLE_EQ(Num(w, n, "PricePerUnit"), 7) << n;
        EXPECT_EQ(Stored(w, 1, n, QStringLiteral("Supplier")).toString(), QStringLiteral("BETA")) << n;
        EXPECT_EQ(Stored(w, 1, n, QStringLiteral("Description")).toString(), QStringLiteral("Ligne 2")) << n;
    }
    EXPECT_DOUBLE_EQ(Num(w, 1, "Quantity"), 2);
    EXPECT_DOUBLE_EQ(Num(w, 3, "Quantity"), 4);
    // The amounts shown are worked out from each row's own quantity.
    EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, row3, Col(w, TotalSupply)), 28);
    EXPECT_EQ(Stored(w, 1, 0, QStringLiteral("Unit")).toString(), QStringLiteral("RECALC!"));
    EXPECT_TRUE(b.MinuteInErrorCalc);
    // The other task's line is no member of the group.
    EXPECT_EQ(Stored(w, 2, 1, QStringLiteral("Supplier")).toString(), QString());

    // Row mode: the border under line 2 stops the run down from line 2; line 1 still follows.
    w->NomRowMode = true;
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET Supplier = 'DELTA' WHERE TaskIndex = ? AND LineNumber = 2"), {Key(1)});
    Sheet(w).Formats().FormatRange(1, sheet::Range::Cell(row2, Col(w, Description)),
                                   [](sheet::CellFormat& f) { f.borders[sheet::kBottom].style = 1; });
    Sheet(w).SetActiveCell(row2, Col(w, Description));
    b.Pricing().ReportAllValues();
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Supplier")).toString(), QStringLiteral("DELTA"));
    EXPECT_EQ(Stored(w, 1, 3, QStringLiteral("Supplier")).toString(), QStringLiteral("BETA"));
}

// A line picked in the list that a letter opened over a kind cell is stored as if typed; Escape
// closes the list and leaves the cell as it was.
TEST_F(BuildUpTypingTest, APickListStoresThePickedLine) {
    Poste* w = Opened({{{QStringLiteral("PricePerUnit"), 10.0}}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    const int row = RowOf(w, 1, 1);
    Keyboard::Focus(Grid(w), row, Col(w, TimeKind));
    Keyboard::Keys(QStringLiteral("a"));
    ASSERT_TRUE(b.PickLists().HoursList->isVisibleTo(w));
    Keyboard::Key(Qt::Key_Escape);
    EXPECT_FALSE(b.PickLists().HoursList->isVisibleTo(w));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("TimeKind")).toInt(), 0);

    Keyboard::Focus(Grid(w), row, Col(w, TimeKind));
    Keyboard::Keys(QStringLiteral("a"));
    // List rows count from 0 and kinds from 1, so row 1 is kind 2. Moving the current row stores
    // nothing by itself; the Return key below picks it.
    b.PickLists().HoursList->setCurrentRow(1);
    Keyboard::Key(Qt::Key_Return);
    EXPECT_FALSE(b.PickLists().HoursList->isVisibleTo(w));
    EXPECT_FALSE(w->EditButton->isVisibleTo(w));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("TimeKind")).toInt(), 2);
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, TimeKind)), QStringLiteral("02 - [Jour] Grutier"));
    // The unit comes from the bracketed word of the rate's name, which shows that the pick went
    // through the same pricing as a typed kind.
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("TimeUnit")).toString(), QStringLiteral("Jour"));
}

} // namespace

namespace {

// Qt's message handler is a plain function pointer and cannot capture, so the messages are
// collected in a global that the test clears before use.
QStringList gWarnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // In Qt's enum QtInfoMsg comes after QtFatalMsg, so this comparison keeps info messages as
    // well as warnings and drops debug ones. What arrives here is not printed while the handler is
    // installed.
    if (type >= QtWarningMsg)
        gWarnings << message;
}

// The font tools follow the line under the line cursor; a cursor on no line (a seek that found
// none) leaves them released, quietly, and the line's attributes as they were.
TEST_F(BuildUpTypingTest, TheFontToolsFollowTheCursorsLineOrNone) {
    Poste* w = Opened({{{QStringLiteral("FreeField"), QStringLiteral("     X    ")}}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    ui::ToolRegistry* tools = Poste::MainTools();
    ASSERT_NE(tools, nullptr);
    const auto bold = [&] { return tools->Tools(QStringLiteral("ID_Bold_Minutes")).State(); };
    // The tools are refreshed from the line MRecordset stands on. Timer1_Timer is called directly
    // so that the test need not wait for the timer.
    b.MRecordset->Seek(QStringLiteral("="), Key(1), 1);
    b.View().Timer1_Timer();
    EXPECT_EQ(bold(), 1);
    gWarnings.clear();
    // The handler is installed just around the lost cursor and put back before the checks, so that
    // messages from the rest of the test take their usual way.
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    b.MRecordset->Seek(QStringLiteral("="), Key(1), 999);
    b.View().Timer1_Timer();
    qInstallMessageHandler(previous);
    EXPECT_EQ(bold(), 0);
    EXPECT_EQ(tools->Tools(QStringLiteral("ID_Italic_Minutes")).State(), 0);
    EXPECT_EQ(tools->Tools(QStringLiteral("ID_Underline_Minutes")).State(), 0);
    EXPECT_EQ(gWarnings, QStringList{});
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("FreeField")).toString(), QStringLiteral("     X    "));
}

} // namespace
