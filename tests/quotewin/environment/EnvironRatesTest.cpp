/*
 * Writes supply kinds, currencies and labour rates through the environment object of an open
 * quotation and checks that each value arrives in every place that holds it: the database row, the
 * in-memory slot, the pick list and, where a test builds the sheets, the workbook cells. A fixture
 * test opens a quotation with Opened, acts on it, then reads the tables back with Row or Count.
 * Where a refusal is expected, the answer to its dialog is queued before the call. The last two
 * tests need no quotation, as they give plain strings and numbers to the RateNames functions.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "core/RateNames.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/ListControls.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"

#include <cmath>

namespace {

// The rate tables of an open quotation written as the environment sheet's end of edit writes
// them: the table row, the slot's arrays and the build-up view's pick lists, or a refusal that
// leaves all three as they were.
class EnvironRatesTest : public testsupport::OpenQuotationFixture {
protected:
    // Creating the quotation raises a dialog of its own, so the script log is emptied here;
    // otherwise the later checks on shown messages would count it. A method that returns a value
    // cannot use ASSERT, so a null window only records a failure here and each caller has to
    // assert on the pointer again before using it.
    Poste* Opened() {
        Poste* w = NewQuotation(QStringLiteral("Taux.dev"));
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        ui::TestScript::ClearLog();
        return w;
    }
    static db::Database& Db(Poste* w) { return *w->State().MinuteObjectDatabase; }
    // One row of a rate table as the quotation holds it, field by field.
    static QVariantList Row(Poste* w, const QString& table, const QString& key, int number,
                            const QStringList& fields) {
        // Table, key and field names cannot be bound as parameters, so they are joined into the
        // SQL text and only the line number goes through the question mark.
        const db::RecordsetPtr rs = Db(w).OpenRecordset(
            QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
                QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"),
            db::dbOpenSnapshot, {number});
        QVariantList values;
        // A missing row gives an empty list instead of an error. The refusal test relies on this:
        // for a deleted row, the lists read before and after are both empty and still compare
        // equal.
        if (!rs->EOF_())
            for (int i = 0; i < fields.size(); ++i)
                values << rs->Fields(i).Value();
        rs->Close();
        return values;
    }
    // The tests index this list by position: 0 description, 1 unit, 2 rate as typed, 3 line number
    // of its currency, 4 hours in one unit, 5 rate per hour in the master currency. Reordering the
    // fields would silently change what those checks compare.
    static QVariantList LabourRow(Poste* w, int kind) {
        return Row(w, QStringLiteral("HoursRates"), QStringLiteral("LineNumberHoursRates"), kind,
                   {QStringLiteral("HoursRatesDescription"), QStringLiteral("HoursRatesUnit"),
                    QStringLiteral("HoursRatesValue"), QStringLiteral("HoursRatesMoney"),
                    QStringLiteral("UnitPerHour"), QStringLiteral("HoursRatesInBasisDouble")});
    }
    // Position 1 is the worth of one unit of the currency in the master currency, position 2 the
    // number of its units in one master unit. With the euro as master, FRF gives about 0.152449
    // and 6.55957.
    static QVariantList CurrencyRow(Poste* w, int line) {
        return Row(w, QStringLiteral("CurrencyTable"), QStringLiteral("LineNumberDouble"), line,
                   {QStringLiteral("MoneyDescription"), QStringLiteral("KMoneyVersusBasis"),
                    QStringLiteral("KBasisVersusMoney")});
    }
    // The first field is read without testing for an empty result, so the query must return a row,
    // as SELECT COUNT(*) does.
    static int Count(Poste* w, const QString& sql) {
        const db::RecordsetPtr rs = Db(w).OpenRecordset(sql, db::dbOpenSnapshot);
        const int n = rs->Fields(0).Value().toInt();
        rs->Close();
        return n;
    }
    // The tests that read or set cells of sheets 3 and 8 call this before BuildEnvironmentSheet.
    static void RateSheets(Poste* w) { testsupport::ShapeEnvironmentBook(w->Environment().Book(), 9); }
    static QString Overflow() { return QStringLiteral("Dépassement de capacité"); }
};

TEST_F(EnvironRatesTest, ANewQuotationHas99RowsPerTableAndTheEuroZoneCurrencies) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    for (const char* table : {"SupplyKind", "CurrencyTable", "HoursRates"})
        EXPECT_EQ(Count(w, QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 99)
            << table;
    struct Line {
        const char* code;
        double unitsPerEuro;
    };
    const Line lines[] = {{"EUR", 1},        {"FRF", 6.55957}, {"DEM", 1.95583}, {"ATS", 13.7603},
                          {"BEF", 40.3399},  {"ESP", 166.386}, {"FIM", 5.94573}, {"NLG", 2.20371},
                          {"IEP", 0.787564}, {"ITL", 1936.27}, {"PTE", 200.482}};
    const QuotationSlot& slot = CurrentSlot();
    for (int i = 0; i < 11; ++i) {
        const QVariantList row = CurrencyRow(w, i + 1);
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[0].toString(), QString::fromLatin1(lines[i].code));
        EXPECT_DOUBLE_EQ(row[2].toDouble(), lines[i].unitsPerEuro);
        EXPECT_DOUBLE_EQ(row[1].toDouble(), 1 / lines[i].unitsPerEuro);
        EXPECT_EQ(slot.CurrencyCodes[size_t(i + 1)], QString::fromLatin1(lines[i].code));
    }
    // The line after the eleven filled ones has an empty code and zeros in both rate fields, so an
    // unset rate is 0 in each direction.
    EXPECT_EQ(CurrencyRow(w, 12), (QVariantList{QString(), 0.0, 0.0}));
    EXPECT_EQ(w->BuildUp().PickLists().CurrencyList->List(1), QStringLiteral("02 - FRF"));
}

// One supply kind and two currencies are written, and each is then looked for in the row, the slot
// and the pick list.
TEST_F(EnvironRatesTest, ASupplyKindAndACurrencyReachTheTableTheSlotAndTheirPickList) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteEnvironment& env = w->Environment();
    // Starts at 1 so that the 0 expected below can only come from the call.
    int16_t failed = 1;
    env.WriteSupplyKind(failed, 3, QStringLiteral("  Quincaillerie  "));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Row(w, QStringLiteral("SupplyKind"), QStringLiteral("LineNumberSupplyKind"), 3,
                  {QStringLiteral("SupplyKindDescription")}),
              (QVariantList{QStringLiteral("Quincaillerie")}));
    EXPECT_EQ(CurrentSlot().SupplyKindNames[3], QStringLiteral("Quincaillerie"));
    EXPECT_EQ(w->BuildUp().PickLists().SupplyList->List(2), QStringLiteral("03 - Quincaillerie"));
    // The entry is replaced in place: the list still has 99 items after the write, so its
    // positions keep matching the line numbers.
    EXPECT_EQ(w->BuildUp().PickLists().SupplyList->ListCount(), 99);

    struct Case {
        int line;
        const char* typed;
        double rate;
        double inverse;
    };
    // A rate of 0.8 is stored with its inverse, 1 / 0.8 = 1.25. A rate of 0 is accepted and its
    // inverse is stored as 0, with no division by zero.
    for (const Case& c : {Case{12, " chf ", 0.8, 1.25}, Case{13, "usd", 0, 0}}) {
        QString code = QString::fromLatin1(c.typed);
        env.WriteCurrency(c.line, code, c.rate, failed);
        EXPECT_EQ(failed, 0);
        // The code is passed by reference and comes back trimmed but in the case it was typed,
        // while the row, the slot and the pick list hold capitals: " chf " returns as "chf" and is
        // stored as "CHF".
        EXPECT_EQ(code, basic::Trim(QString::fromLatin1(c.typed)));
        const QString upper = code.toUpper();
        EXPECT_EQ(CurrencyRow(w, c.line), (QVariantList{upper, c.rate, c.inverse}));
        EXPECT_EQ(CurrentSlot().CurrencyCodes[size_t(c.line)], upper);
        EXPECT_EQ(CurrentSlot().CurrencyRates[size_t(c.line)], c.rate);
        EXPECT_EQ(w->BuildUp().PickLists().CurrencyList->List(c.line - 1), QStringLiteral("%1 - ").arg(c.line) + upper);
    }
    EXPECT_EQ(w->BuildUp().PickLists().CurrencyList->List(0), QStringLiteral("01 - EUR"));
    EXPECT_TRUE(w->NeedEnvirRefresh);
    EXPECT_TRUE(w->State().CalcReallyEverything);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// The bracketed unit is split off for the table, which stores unit and description in separate
// fields, while the slot and the pick list keep the label exactly as typed.
TEST_F(EnvironRatesTest, ALabourRateStoresItsUnitApartAndItsWholeNameInTheSlot) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* label;
        const char* currency;
        double rate;
        double hours;
        const char* unit;
        const char* description;
        int line;
        double inBase;
    };
    // Worth of one franc in euros, the master currency of a new quotation.
    const double frf = 1 / 6.55957;
    const Case cases[] = {
        {"[Jour] Chef", "", 210, 7, "Jour", "Chef", 1, 30},
        {"Chef", "eur", 30, 1, "", "Chef", 1, 30},
        {"]Chef", "EUR", 30, 1, "", "]Chef", 1, 30},
        {"[Heure] [H] Maçon", "frf", 100, 1, "Heure", "Maçon", 2, 100 * frf},
        {"[Mois] Grutier", " ", 1540, 0, "Mois", "Grutier", 1, 0},
    };
    // Goes up with each case, so every case writes its own row and cannot pass on what an earlier
    // one left.
    int kind = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString currency = QString::fromUtf8(c.currency);
        double inBase = -1;
        int16_t failed = 1;
        w->Environment().WriteLabourRate(failed, kind, QString::fromUtf8(c.label), currency, c.rate, c.hours,
                                         inBase);
        EXPECT_EQ(failed, 0);
        EXPECT_NEAR(inBase, c.inBase, 1e-9);
        const QVariantList row = LabourRow(w, kind);
        ASSERT_EQ(row.size(), 6);
        EXPECT_EQ(row[0].toString(), QString::fromUtf8(c.description));
        EXPECT_EQ(row[1].toString(), QString::fromUtf8(c.unit));
        EXPECT_EQ(row[2].toDouble(), c.rate);
        // The currency is kept as its line number in the currency table, not as its code, both
        // here and in the slot.
        EXPECT_EQ(row[3].toInt(), c.line);
        // In spite of its field name, UnitPerHour holds the hours in one unit: 7 for the day rate
        // of the first case.
        EXPECT_EQ(row[4].toDouble(), c.hours);
        EXPECT_NEAR(row[5].toDouble(), c.inBase, 1e-9);
        const QuotationSlot& slot = CurrentSlot();
        EXPECT_EQ(slot.HourlyRateNames[size_t(kind)], QString::fromUtf8(c.label));
        EXPECT_EQ(slot.HourlyRateCurrencies[size_t(kind)], c.line);
        EXPECT_NEAR(slot.HourlyRatesInBase[size_t(kind)], c.inBase, 1e-9);
        // The number is padded to two digits, so kind 1 reads "01 - [Jour] Chef" at position 0.
        EXPECT_EQ(w->BuildUp().PickLists().HoursList->List(kind - 1),
                  QStringLiteral("%1 - ").arg(kind, 2, 10, QLatin1Char('0')) + QString::fromUtf8(c.label));
        ++kind;
    }
    // An empty code is the master currency's, and comes back so.
    QString currency;
    double inBase = 0;
    int16_t failed = 0;
    w->Environment().WriteLabourRate(failed, 9, QStringLiteral("Aide"), currency, 20, 1, inBase);
    EXPECT_EQ(currency, QStringLiteral("EUR"));
    // A labour rate that was written puts the selling prices out of date, just as a refused one
    // does in the next test.
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// Every refusal leaves the table row, the slot and the pick list as they were; the selling prices
// are out of date all the same.
TEST_F(EnvironRatesTest, ARefusedLabourRateTellsWhyAndWritesNothing) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    // Removes the row that the "missing row" case writes to; the write must then be refused, not
    // add the row again.
    Db(w).Execute(QStringLiteral("DELETE FROM HoursRates WHERE LineNumberHoursRates = 7"));
    struct Case {
        const char* name;
        int kind;
        const char* currency;
        double rate;
        double hours;
        QString text;
        const char* title;
        int icon;
    };
    const QString invalid = QStringLiteral("Impossible d'incrire la valeur.");
    // Codes of two or four letters fail on their length, whereas XYZ has the right length and
    // fails only when it is looked up among the quotation's currencies. In the overflow case 1e308
    // / 1e-10 would be 1e318, beyond the largest double of about 1.8e308. The last case has valid
    // values and fails only at the write.
    const Case cases[] = {
        {"two letters", 4, "EU", 10, 1, invalid, "Mauvaise monnaie", ui::vbExclamation},
        {"four letters", 4, "EURO", 10, 1, invalid, "Mauvaise monnaie", ui::vbExclamation},
        {"unknown", 4, "XYZ", 10, 1,
         invalid + QStringLiteral("\r\rLa monnaie XYZ ne figure pas parmi les monnaies du devis."),
         "Monnaie introuvable", ui::vbCritical},
        {"overflow", 4, "EUR", 1e308, 1e-10, invalid + QStringLiteral("\r\r") + Overflow(),
         "Prix en EUR incalculable !", ui::vbCritical},
        {"missing row", 7, "EUR", 10, 1,
         QStringLiteral("Impossible d'incrire les valeurs.\r\rLa ligne 7 manque à la table du devis."),
         "Ecriture impossible", ui::vbCritical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantList before = LabourRow(w, c.kind);
        const QString nameBefore = CurrentSlot().HourlyRateNames[size_t(c.kind)];
        const QString itemBefore = w->BuildUp().PickLists().HoursList->List(c.kind - 1);
        // Lowered on each pass, so the check that ends the loop shows that this very refusal
        // raised it again.
        w->GlobalPVIsWrong = false;
        ui::TestScript::ClearLog();
        // The answer has to be waiting before the call, because the dialog opens inside
        // WriteLabourRate.
        ui::TestScript::Answer(ui::vbOK);
        QString currency = QString::fromLatin1(c.currency);
        // An unlikely value, to show that a refusal leaves the caller's result variable alone.
        double inBase = -5;
        int16_t failed = 0;
        w->Environment().WriteLabourRate(failed, c.kind, QStringLiteral("[Heure] Coffreur"), currency, c.rate,
                                         c.hours, inBase);
        EXPECT_EQ(failed, -1);
        EXPECT_EQ(inBase, -5);
        const std::vector<ui::DialogRecord> shown = ui::TestScript::Messages();
        // Asserted because shown[0] is read next. Exactly one message is allowed, so a refusal may
        // not be reported twice.
        ASSERT_EQ(shown.size(), size_t(1));
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].title.value_or(QString()), QString::fromUtf8(c.title));
        EXPECT_EQ(shown[0].icon, c.icon);
        EXPECT_EQ(LabourRow(w, c.kind), before);
        EXPECT_EQ(CurrentSlot().HourlyRateNames[size_t(c.kind)], nameBefore);
        EXPECT_EQ(w->BuildUp().PickLists().HoursList->List(c.kind - 1), itemBefore);
        EXPECT_TRUE(w->GlobalPVIsWrong);
    }
}

// Supply kinds and currencies follow the same rule as labour rates: failed becomes -1, one reason
// is shown, and slot and pick list keep their content.
TEST_F(EnvironRatesTest, ASupplyKindOrCurrencyThatCannotBeWrittenIsRefusedWhole) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Db(w).Execute(QStringLiteral("DELETE FROM SupplyKind WHERE LineNumberSupplyKind = 8"));
    Db(w).Execute(QStringLiteral("DELETE FROM CurrencyTable WHERE LineNumberDouble = 20"));
    PosteEnvironment& env = w->Environment();
    int16_t failed = 0;
    struct Supply {
        int kind;
        QString label;
    };
    // A missing row, and a label longer than its field.
    for (const Supply& c : {Supply{8, QStringLiteral("Bois")}, Supply{9, QString(51, QLatin1Char('x'))}}) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        env.WriteSupplyKind(failed, c.kind, c.label);
        EXPECT_EQ(failed, -1);
        EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Impossible d'incrire la valeur.")));
        EXPECT_EQ(ui::TestScript::Messages().at(0).title.value_or(QString()),
                  QStringLiteral("Ecriture impossible"));
        EXPECT_TRUE(CurrentSlot().SupplyKindNames[size_t(c.kind)].isEmpty());
    }
    // Row 9 still exists after the overlong label and its description is still empty, so the label
    // was not cut to fit and stored.
    EXPECT_EQ(Row(w, QStringLiteral("SupplyKind"), QStringLiteral("LineNumberSupplyKind"), 9,
                  {QStringLiteral("SupplyKindDescription")}),
              (QVariantList{QString()}));

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    QString code = QStringLiteral("CHF");
    env.WriteCurrency(20, code, 0.9, failed);
    EXPECT_EQ(failed, -1);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Impossible d'incrire les valeurs.\r\rLa ligne 20 manque à la table du devis.")));
    EXPECT_TRUE(CurrentSlot().CurrencyCodes[20].isEmpty());
    EXPECT_EQ(w->BuildUp().PickLists().CurrencyList->List(19), QStringLiteral("20 - "));
}

// CheckIfRatesChanged is run twice: first on a rate typed as a constant, which must change
// nothing, then on a rate given by a formula whose result differs from the slot.
TEST_F(EnvironRatesTest, TheRateCheckActsOnlyOnARateFormulaThatChanged) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    RateSheets(w);
    ForMainOnly::BuildEnvironmentSheet(QString());
    sheet::Workbook& book = w->Environment().Book();
    QString currency;
    double inBase = 0;
    int16_t failed = 0;
    w->Environment().WriteLabourRate(failed, 2, QStringLiteral("[Jour] Maçon"), currency, 140, 7, inBase);
    // On sheet 3, kind n is on row n + 4, the rate is in column 20 and its hourly value in the
    // master currency in column 23. The rate was written after the sheet was built, so both cells
    // are set by hand to agree with the slot: 140 a day over 7 hours, 20 an hour.
    book.SetNumberSRC(3, 6, 20, 140);
    book.SetNumberSRC(3, 6, 23, inBase);
    // All marks are lowered first, so the counts below show what the check itself marked.
    Db(w).Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
    w->GlobalPVIsWrong = false;
    // A copy, not a reference, since the comparison would otherwise set the live slot against
    // itself.
    const QuotationSlot before = CurrentSlot();

    w->Environment().CheckIfRatesChanged(0);
    EXPECT_EQ(CurrentSlot().HourlyRatesInBase, before.HourlyRatesInBase);
    EXPECT_EQ(CurrentSlot().HourlyRateValues, before.HourlyRateValues);
    EXPECT_FALSE(w->GlobalPVIsWrong);
    EXPECT_EQ(Count(w, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong <> 0")), 0);

    // The rate of kind 2 given by a cell of sheet 1, whose value then changes.
    book.SetNumberSRC(1, 1, 1, 175);
    book.SetFormulaSRC(3, 6, 20, QStringLiteral("Calcul1!A1"));
    // The formula needs its result of 175 before the check compares it with the 140 still in the
    // slot.
    book.Calc().Recalc();
    w->Environment().CheckIfRatesChanged(0);
    const QuotationSlot& slot = CurrentSlot();
    EXPECT_EQ(slot.HourlyRateValues[2], 175);
    // 175 over the 7 hours kept from the first write gives 25. The check carries both figures to
    // the slot and the table row, and the hourly one to column 23 of the sheet.
    EXPECT_DOUBLE_EQ(slot.HourlyRatesInBase[2], 25);
    EXPECT_DOUBLE_EQ(book.NumberSRC(3, 6, 23), 25);
    const QVariantList row = LabourRow(w, 2);
    // value() gives an invalid variant, read as 0, when the row is missing, so a lost row fails
    // the comparison without an index out of range.
    EXPECT_EQ(row.value(2).toDouble(), 175);
    EXPECT_DOUBLE_EQ(row.value(5).toDouble(), 25);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // No row of WordProc is left unmarked, and every row of Minute with line number 0 must carry
    // the RECALC! text as its unit.
    EXPECT_EQ(Count(w, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong = 0")), 0);
    EXPECT_EQ(
        Count(w, QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 0 AND Unit <> 'RECALC!'")),
        0);
}

// Changing the master currency touches the window, the sheet, the currency table, the stored
// option and the labour rates, and all of them must agree afterwards.
TEST_F(EnvironRatesTest, ANewMasterCurrencyRescalesEveryRateAtOnce) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    RateSheets(w);
    QString currency = QStringLiteral("EUR");
    double inBase = 0;
    int16_t failed = 0;
    // Written before the sheet is built, so the sheet starts from the rate of 40 euros.
    w->Environment().WriteLabourRate(failed, 1, QStringLiteral("[Heure] Chef"), currency, 40, 1, inBase);
    ForMainOnly::BuildEnvironmentSheet(QString());
    sheet::Workbook& book = w->Environment().Book();
    ASSERT_TRUE(w->Environment().ChangeMasterCurrency(QStringLiteral(" frf ")));

    EXPECT_EQ(w->MasterMoney, QStringLiteral("FRF"));
    EXPECT_EQ(book.TextSRC(8, 4, 2), QStringLiteral("FRF"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(8, 6, 6), 1);
    EXPECT_NEAR(book.NumberSRC(8, 5, 6), 6.55957, 1e-9);
    EXPECT_NEAR(book.NumberSRC(8, 5, 7), 1 / 6.55957, 1e-12);
    EXPECT_NEAR(book.NumberSRC(8, 7, 6), 6.55957 / 1.95583, 1e-9);
    EXPECT_EQ(book.NumberSRC(8, 16, 6), 0);
    EXPECT_NEAR(CurrencyRow(w, 1).value(1).toDouble(), 6.55957, 1e-9);
    EXPECT_EQ(CurrencyRow(w, 2).value(1).toDouble(), 1);
    EXPECT_EQ(ForMainOnly::GetQuotationTextOption(Db(w), QStringLiteral("MasterMoneyIn")),
              QStringLiteral("FRF"));
    // The labour rate of 40 euros an hour is now in francs, on the sheet and in the slot.
    EXPECT_NEAR(book.NumberSRC(3, 5, 23), 40 * 6.55957, 1e-6);
    // 40 * 6.55957 is about 262.38 francs an hour.
    EXPECT_NEAR(CurrentSlot().HourlyRatesInBase[1], 40 * 6.55957, 1e-6);
    EXPECT_NEAR(LabourRow(w, 1).value(5).toDouble(), 40 * 6.55957, 1e-6);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(EnvironRatesTest, AMasterCurrencyWithoutARateOrALineIsRefusedAndNothingChanges) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    RateSheets(w);
    QString code = QStringLiteral("CHF");
    int16_t failed = 0;
    w->Environment().WriteCurrency(12, code, 0, failed);
    ForMainOnly::BuildEnvironmentSheet(QString());
    struct Case {
        const char* code;
        QString text;
    };
    const Case cases[] = {
        {"CHF",
         QStringLiteral("La monnaie CHF n'a pas de taux de change : elle ne peut pas devenir la monnaie de "
                        "référence. Donnez-lui d'abord son taux.")},
        {"GBP", QStringLiteral("La monnaie GBP ne figure pas parmi les monnaies du devis : elle ne peut pas "
                               "devenir la monnaie de référence.")},
    };
    // The whole array is copied before the loop, so a change to any one rate in either case is
    // noticed.
    const std::array<double, 100> rates = CurrentSlot().CurrencyRates;
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        EXPECT_FALSE(w->Environment().ChangeMasterCurrency(QString::fromLatin1(c.code)));
        EXPECT_TRUE(testsupport::MessageShown(c.text));
        EXPECT_EQ(w->MasterMoney, QStringLiteral("EUR"));
        EXPECT_EQ(CurrentSlot().CurrencyRates, rates);
        EXPECT_EQ(CurrencyRow(w, 2).value(1).toDouble(), 1 / 6.55957);
        EXPECT_EQ(ForMainOnly::GetQuotationTextOption(Db(w), QStringLiteral("MasterMoneyIn")),
                  QStringLiteral("EUR"));
        EXPECT_EQ(w->Environment().Book().TextSRC(8, 4, 2), QStringLiteral("EUR"));
    }
}

// The option is written first: a table that then refuses the rates takes the option back with it.
TEST_F(EnvironRatesTest, AMasterCurrencyChangeThatFailsHalfWayLeavesEverythingAsItWas) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    RateSheets(w);
    ForMainOnly::BuildEnvironmentSheet(QString());
    // Dropped only after the sheet is built, so the change of master currency gets under way
    // before it meets the missing table.
    Db(w).TableDefs().Delete(QStringLiteral("CurrencyTable"));
    const std::array<double, 100> rates = CurrentSlot().CurrencyRates;
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(w->Environment().ChangeMasterCurrency(QStringLiteral("FRF")));
    // Only the fixed beginning is compared; what follows the blank line is left open.
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("La monnaie de référence n'a pas pu être changée : rien n'a été modifié.\r\r")));
    EXPECT_EQ(ui::TestScript::Messages().at(0).title.value_or(QString()),
              QStringLiteral("Changement de monnaie de référence"));
    EXPECT_EQ(ForMainOnly::GetQuotationTextOption(Db(w), QStringLiteral("MasterMoneyIn")),
              QStringLiteral("EUR"));
    EXPECT_EQ(w->MasterMoney, QStringLiteral("EUR"));
    EXPECT_EQ(CurrentSlot().CurrencyRates, rates);
    EXPECT_EQ(w->Environment().Book().NumberSRC(8, 5, 6), 1);
    EXPECT_EQ(w->Environment().Book().TextSRC(8, 4, 2), QStringLiteral("EUR"));
}

// An unusable currency on one kind must not stop the conversion of the kinds after it. The slot is
// filled directly to reach a state with a currency line that does not exist.
TEST_F(EnvironRatesTest, AKindThatCannotBeConvertedKeepsItsOwnRateAndIsNamed) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // Kind 3 points past the currencies; kind 4 after it converts as usual.
    for (int k : {3, 4}) {
        slot.HourlyRateValues[size_t(k)] = 70;
        slot.HourlyRateUnitsPerHour[size_t(k)] = 7;
        slot.HourlyRatesInBase[size_t(k)] = 8.5;
    }
    slot.HourlyRateCurrencies[3] = 120;
    slot.HourlyRateCurrencies[4] = 2;
    w->GlobalPVIsWrong = false;
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::ConvertHourlyRates();
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("ATTENTION : Revoyez vos taux horaires car celui se trouvant en ligne 3 l'un d'eux a "
                       "généré une erreur avec les monnaies du devis !")));
    EXPECT_EQ(slot.HourlyRatesInBase[3], 8.5);
    // 70 over 7 hours is 10 francs, or about 1.52 euros. The 8.5 set above differs from this, so a
    // kind that was skipped would show.
    EXPECT_NEAR(slot.HourlyRatesInBase[4], 10 / 6.55957, 1e-12);
    EXPECT_NEAR(LabourRow(w, 4).value(5).toDouble(), 10 / 6.55957, 1e-12);
    // The 8.5 was put in the slot only, so finding it in the row shows that the conversion writes
    // the kept rate to the table as well.
    EXPECT_EQ(LabourRow(w, 3).value(5).toDouble(), 8.5);
    EXPECT_TRUE(w->GlobalPVIsWrong);
}

TEST(RateNamesTest, ANameSplitsIntoItsUnitAndItsLabel) {
    struct Case {
        const char* name;
        bool hasUnit;
        const char* unit;
        const char* label;
    };
    // A unit counts only when the name opens with a bracket after trimming, so "]Chef" is all
    // label. Up to two further bracketed groups after the unit are dropped and a third stays in
    // the label, as "[Y] Maçon" shows. A name of only a unit gives an empty label.
    const Case cases[] = {
        {"[Jour] Chef de chantier", true, "Jour", "Chef de chantier"},
        {"  [ Heure ]Maçon ", true, "Heure", "Maçon"},
        {"Chef", false, "", "Chef"},
        {"]Chef", false, "", "]Chef"},
        {"[Heure] [H] [X] Maçon", true, "Heure", "Maçon"},
        {"[Heure] [H] [X] [Y] Maçon", true, "Heure", "[Y] Maçon"},
        {"[Mois]", true, "Mois", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        const RateNames::RateName split = RateNames::SplitRateName(QString::fromUtf8(c.name));
        EXPECT_EQ(split.hasUnit, c.hasUnit) << c.name;
        EXPECT_EQ(split.unit, QString::fromUtf8(c.unit)) << c.name;
        EXPECT_EQ(split.label, QString::fromUtf8(c.label)) << c.name;
    }
}

TEST(RateNamesTest, TheHoursPerUnitOfATimeUnitStayWithinItsBounds) {
    struct Case {
        const char* unit;
        double typed;
        double hours;
    };
    // Hours, minutes and seconds have a fixed length whatever was typed, and their case is
    // ignored. A day, week or month keeps a typed value within its bounds; outside them it takes
    // its usual length, not the nearest bound: 24.5 hours a day gives 7, not 24. A day or week of
    // 1 hour also falls back. Any other unit keeps the typed value, 0 included.
    const Case cases[] = {
        {"Heure", 5, 1},     {"minute", 0, 1.0 / 60}, {"SECONDE", 3, 1.0 / 3600}, {"Jour", 8, 8},
        {"Jour", 1, 7},      {"Jour", 24, 24},        {"Jour", 24.5, 7},          {"Jour", 0.5, 7},
        {"Semaine", 40, 40}, {"Semaine", 1, 35},      {"Semaine", 169, 35},       {"Mois", 744, 744},
        {"Mois", 745, 154},  {"Mois", -3, 154},       {"Tâche", 3.5, 3.5},        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RateNames::HoursPerUnit(QString::fromUtf8(c.unit), c.typed), c.hours)
            << c.unit << " " << c.typed;
}

} // namespace
