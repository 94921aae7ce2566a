// The parameter load through the quotation window's parameters menu: the choice of the other
// quotation, the option groups, the rate tables and the stored workbooks, a group the file refuses,
// and the other quotation left as it was.
#include "tests/quotewin/bill/BillFixture.h"

#include "core/SpecificColumnCodes.h"
#include "platform/db/Connection.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookPrint.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "printing/LoadParam.h"
#include "quotewin/environment/LoadParamWindow.h"
#include "quotewin/shell/DataMenuDialogs.h"
#include "quotewin/shell/PosteMenus.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

using testsupport::QuotationContent;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Two quotations are in play: the target, open in w_, and a source built on disk by Source or
// SourceWithBill. A test shapes the source with SQL, then drives the dialog inside WithDialog
// through Tick, Choose and Command1, and checks the window, its slot and the working copy
// afterwards. An answer to a message must be queued before the call that raises that message.
class LoadParamTest : public testsupport::BillFixture {
protected:
    // The target gets the same priced content that Source uses by default, so a difference seen
    // after a load comes from what the test itself changed in either one.
    void Content(QuotationContent& c) override { c = testsupport::RealisticPricedContent({2, 3, 12}); }
    void SetUp() override {
        BillFixture::SetUp();
        LoadParamWindow::Install();
        w_->MenuStrip(QStringLiteral("B"));
    }
    void TearDown() override {
        // This pointer is global and outlives the fixture, so it is cleared before the base class
        // tears down and does not carry over into the next test.
        DataMenuDialogs::LoadParam = nullptr;
        BillFixture::TearDown();
    }

    // Another quotation with its own options, rates and workbooks.
    QString Source(const std::function<void(QuotationContent&)>& shape = {},
                   const QString& name = QStringLiteral("Autre.DEV")) {
        // The shape callback edits the content before the file is built, which suits the version
        // and the environment workbook. Options and rate rows are changed later by SQL on the
        // finished file. With the default name, a second call in one test would build on the same
        // path.
        QuotationContent c = testsupport::RealisticPricedContent({2, 3, 12});
        if (shape)
            shape(c);
        const QString path = Folder + name;
        testsupport::BuildQuotation(path, c);
        return path;
    }
    static void SetText(const QString& path, const QString& label, const QString& value) {
        // Delete, then insert: the label ends up with a single row whether or not the built
        // quotation already had one, which a plain UPDATE or INSERT would not ensure.
        Execute(path, QStringLiteral("DELETE FROM OptionsTextTable WHERE OptionTextLabel = ?"), {label});
        Execute(path, QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) VALUES (?, ?)"),
                {label, value});
    }
    static void SetNumber(const QString& path, const QString& label, const QVariant& value) {
        Execute(path, QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = ?"), {label});
        // An invalid QVariant leaves the label without a row, which is how a test gives the load
        // an option that is absent from the source.
        if (value.isValid())
            Execute(path, QStringLiteral("INSERT INTO OptionsTable (OptionLabel, OptionValue) VALUES (?, ?)"),
                    {label, value});
    }
    // The dialog opened through the menu; `act` chooses and loads.
    void WithDialog(const std::function<void(LoadParam&)>& act) {
        // Without this flag, a dialog that failed to open would skip the callback and the
        // expectations inside it, and the test could pass having checked nothing.
        bool shown = false;
        // The callback is registered before the menu click because it has to run while the dialog
        // is open. Its ReadOnly view of the dialog ends there, so tests copy what they need into
        // locals such as open or expanded.
        ui::TestScript::AnswerFormAs<LoadParam>([&](LoadParam& d) {
            shown = true;
            act(d);
            // A load that succeeds closes the dialog by itself; one that is refused or declined
            // leaves it open, and it must then be closed here for the menu command to return.
            if (d.isVisible())
                d.Command2->Press();
        });
        w_->Menus().MnuVentilItem_Click(8);
        EXPECT_TRUE(shown);
    }
    // The source chosen as a user does: a key on the list opens the file dialog.
    static void Choose(LoadParam& d, const QString& path, const std::function<void()>& answers = {}) {
        // The path is queued before the key press that opens the file dialog. The optional answers
        // callback queues replies to what the choice itself raises, such as the same-file message
        // or the expansion of a compressed quotation.
        ui::TestScript::AnswerPaths({path});
        if (answers)
            answers();
        d.Combo1->setFocus();
        // The focus change has to be processed first, because the key goes to whichever widget
        // holds the focus, which need not be the combo box itself.
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    static void Tick(LoadParam& d, std::initializer_list<int> groups) {
        // The boxes are cleared first so that the ones ticked at opening do not join the load. The
        // array has null entries, hence the test on the pointer. Ticking the quantity rounding
        // raises a warning, so its answer must be queued before this call.
        for (ui::CheckBox* box : d.SSCheck)
            if (box)
                box->SetValue(0);
        for (int g : groups)
            d.SSCheck[size_t(g)]->SetValue(1);
    }
    QString Rate(const QString& table, const QString& field, const QString& key, int n) {
        // Reads the window's working copy, not the slot, so a test can compare the stored row with
        // the value held in memory. Only n is bound; table, field and key are joined into the SQL
        // text and must be plain identifiers.
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + key +
                QStringLiteral(" = ?"),
            db::dbOpenSnapshot, {n});
        // The marker tells a missing row from one whose text is empty or NULL, which would both
        // read as an empty string.
        const QString v = r->EOF_() ? QStringLiteral("<none>") : r->Fields(0).Value().toString();
        r->Close();
        return v;
    }
    QuotationSlot& SlotOf() { return ForMainOnly::Slot(w_->QuotationIDValue); }
    // The window's bill workbook with other attributes, page setup and specific columns, stored as
    // the other quotation's bill.
    QString SourceWithBill(const QString& code, const QString& language = QString()) {
        // The edits are made on a clone, so the window's own bill keeps its original content and
        // the later comparison shows what the load brought in.
        std::unique_ptr<sheet::Workbook> book = Book(testsupport::kBill).Clone();
        // The style cell of the sub-totals: marked, its size as its text, its font.
        book->SetTextSRC(2, 1, 17, QStringLiteral("11"));
        book->Formats().FormatRange(2, sheet::Range{1, 17, 1, 17}, [](sheet::CellFormat& f) {
            // The size is held in twentieths of a point: 220 / 20 = 11, in step with the text "11"
            // put in the cell above.
            f.font.name = QStringLiteral("Courier New");
            f.font.size20 = 220;
            f.fill.pattern = 5;
        });
        book->SetNumberSRC(2, 1, 23, 0);
        // Columns 27 and 28 form a pair. The first has a specific column code, a script in row 2
        // and the number 99 in row 5; the second has a heading that is no known code and the
        // number 42. After the load the 99 must be gone and the 42 still there.
        book->SetTextSRC(2, 1, 27, code);
        book->SetTextSRC(2, 2, 27, QStringLiteral("script"));
        book->SetNumberSRC(2, 5, 27, 99);
        book->SetTextSRC(2, 1, 28, QStringLiteral("AUTRE"));
        book->SetNumberSRC(2, 5, 28, 42);
        // The last column carries the same code as column 27, so a test can see that the two are
        // treated differently when codes are rewritten.
        book->SetTextSRC(2, 1, 256, code);
        sheet::PageSetup page = book->Print().Page(2);
        page.header = QStringLiteral("En-tête de l'autre devis");
        book->Print().SetPageSetup(page, 2);
        const QString file = TempFolder + QStringLiteral("SOURCEBILL.TMP");
        book->Write(file);
        const QString source = Source();
        // The row with the lowest rowid stays and the others go, so the row inserted next is the
        // second one, the place from which the bill is read.
        Execute(source, QStringLiteral("DELETE FROM EnvironTable WHERE rowid NOT IN (SELECT rowid FROM EnvironTable "
                                       "ORDER BY rowid LIMIT 1)"));
        Execute(source, QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 2)"),
                {Bytes(file)});
        if (!language.isEmpty())
            SetText(source, QStringLiteral("Last_Language_Used"), language);
        return source;
    }
};

// The option groups, each copied by its rules: conversions, defaults, the reindex and tax flags.
TEST_F(LoadParamTest, EachTickedOptionGroupIsCopiedByItsRules) {
    const QString source = Source();
    // Several values lie outside what the load accepts, to show their replacement: 5 price
    // decimals, sizes 3 and 25, a tax rate of 100.5. Others are acceptable and must come through
    // unchanged, such as size 24, 4 quantity decimals and the print word 64.
    for (const auto& [label, value] : std::vector<std::pair<const char*, QVariant>>{
             {"Shared_NbDecPrice", 5}, {"Shared_AlignThePrices", 1}, {"Envir_Word", 0x2000}, {"Write_The_PVs", {}},
             {"Shared_SizeLevel_0", 3}, {"Shared_SizeLevel_1", 24}, {"Shared_SizeLevel_2", 25},
             {"Free_Bottom_Lines", 111}, {"TVA_Double", 100.5}, {"Shared_RQtyInBord", 9}, {"Shared_NbDecQty", 4},
             {"Gen_Header_Color", 0}, {"Surlined_PV_Lines", 7}, {"EHPrint_Word", 64}})
        SetNumber(source, QString::fromLatin1(label), value);
    SetText(source, QStringLiteral("MasterMoneyIn"), QStringLiteral("ffr"));
    SetText(source, QStringLiteral("Shared_FontLevel_3"), QStringLiteral("   "));
    SetText(source, QStringLiteral("Shared_FontLevel_4"), QStringLiteral(" Verdana "));
    SetText(source, QStringLiteral("NameENV01"), QStringLiteral(" Marge "));
    SetText(source, QStringLiteral("ValueENV01"), QStringLiteral("12"));
    // The source defines variable 1 but not variable 2, so this old name must be wiped by the load
    // instead of surviving beside the new ones.
    SlotOf().EnvironmentVariableNames[2] = QStringLiteral("Ancienne");
    // The window starts from values that differ from the expected results (2 to 0, 5 to 0, 3 to
    // 1), so the checks below cannot pass on values that were simply left alone.
    w_->NbDecPrice = 2;
    w_->WriteThePVs = 5;
    w_->ArrondiWord = 3;
    w_->MasterMoney = QStringLiteral("EUR");
    const double tva = w_->TVADouble;
    WithDialog([&](LoadParam& d) {
        EXPECT_EQ(d.windowTitle(), S("Charger paramètres"));
        // Queued before Tick, because the quantity rounding message appears when the box is
        // ticked, not when the load is run.
        ui::TestScript::Answer(ui::vbOK);
        Tick(d, {LoadParamGroup::Options, LoadParamGroup::PriceRounding, LoadParamGroup::QuantityRounding,
                 LoadParamGroup::BillAttributes, LoadParamGroup::Tax, LoadParamGroup::Currencies,
                 LoadParamGroup::Variables, LoadParamGroup::MinuteAttributes});
        Choose(d, source);
        d.Command1->Press();
    });
    const QuotationSlot& slot = SlotOf();
    // The source's 5 is not kept as it is nor cut to a nearest limit; it becomes 0. The window had
    // 2, so this is also the change that calls for the reindex found in the journal below.
    EXPECT_EQ(w_->NbDecPrice, 0);
    EXPECT_EQ(w_->AlignThePrices, 1);
    // The option has no row in the source, and the window's 5 gives way to 0: an absent option
    // resets the value and does not leave the target's own.
    EXPECT_EQ(w_->WriteThePVs, 0);
    EXPECT_EQ(w_->RoundedQtyInBordereau, 3);
    EXPECT_EQ(w_->NbDecQty, 4);
    EXPECT_EQ(w_->FreeBottomLines >= 0, true);
    EXPECT_EQ(w_->GenHeaderColor, 0xFFFF00);
    EXPECT_EQ(w_->SurlinedPVLines, 0);
    // Sizes 3 and 25 both fall back to 8, while 24 is kept, so 24 is still inside the accepted
    // range and 25 is not.
    EXPECT_EQ(slot.SharedFontLevelSizes[0], 8);
    EXPECT_EQ(slot.SharedFontLevelSizes[1], 24);
    EXPECT_EQ(slot.SharedFontLevelSizes[2], 8);
    // A font name made of spaces counts as none and becomes Arial; the next one is trimmed and
    // kept.
    EXPECT_EQ(slot.SharedFontLevelNames[3], QStringLiteral("Arial"));
    EXPECT_EQ(slot.SharedFontLevelNames[4], QStringLiteral("Verdana"));
    // A rate of 100.5 is replaced by 19.6. The rate held before the load is printed if this fails,
    // to tell a value left alone from a wrong replacement.
    EXPECT_EQ(w_->TVADouble, 19.6) << tva;
    // The stored "ffr" is turned into the code FRF, and the currency's singular and cent names
    // follow from it.
    EXPECT_EQ(w_->MasterMoney, QStringLiteral("FRF"));
    EXPECT_EQ(w_->SingleCur, QStringLiteral("Franc"));
    EXPECT_EQ(w_->MultipleCent, QStringLiteral("centimes"));
    EXPECT_EQ(w_->EHPrintWord, 64);
    EXPECT_EQ(slot.EnvironmentVariableNames[1], QStringLiteral("Marge"));
    EXPECT_EQ(slot.EnvironmentVariableValues[1], QStringLiteral("12"));
    EXPECT_EQ(slot.EnvironmentVariableNames[2], QString());
    // Bit 0x2000 of the environment word forces the price rounding word to 1 over the source's.
    EXPECT_EQ(w_->EnvirWord & 0x2000, 0x2000);
    EXPECT_EQ(w_->ArrondiWord, 1);
    // The quantity rounding warned once when its box was ticked; the price decimals changed, so
    // the bill was laid again.
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{S("Le fait de charger l'arrondi des quantités risque de provoquer la modification de "
                            "certaines quantités de votre devis en tronquant les décimales non requises !\rCes "
                            "modifications sont irréversibles, sauf à reprendre manuellement les quantités.")})
        << testsupport::ScriptLog();
    const std::vector<QString>& journal = w_->State().CommandJournal;
    EXPECT_NE(std::find(journal.begin(), journal.end(), QStringLiteral("ReindexCurrentFile(true)")), journal.end());

    // Saved: the file holds what was copied.
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    // The options are read back from the quotation after the save: it holds the corrected 19.6 and
    // FRF, not the source's 100.5 and "ffr".
    EXPECT_EQ(ForMainOnly::GetQuotationOptionIn(*w_->MinuteObject(), QStringLiteral("TVA_Double")), 19.6);
    EXPECT_EQ(ForMainOnly::GetQuotationTextOption(*w_->MinuteObject(), QStringLiteral("MasterMoneyIn")).value_or(QString()),
              QStringLiteral("FRF"));
}

// The rate tables by position, into the working copy and the slot; the source stays as it was.
TEST_F(LoadParamTest, RatesCurrenciesAndSupplyKindsAreCopiedByPosition) {
    const QString source = Source();
    // Row 1 has zero units per hour and an English unit name; row 2 has no description. The checks
    // below show how the slot gets usable values out of both.
    Execute(source, QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = 'Hour', HoursRatesDescription = 'Macon', "
                                   "UnitPerHour = 0, HoursRatesValue = 31.5 WHERE LineNumberHoursRates = 1"));
    Execute(source, QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = 'Jour', HoursRatesDescription = NULL "
                                   "WHERE LineNumberHoursRates = 2"));
    Execute(source, QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'usd', KMoneyVersusBasis = 1.1 WHERE "
                                   "LineNumberDouble = 1"));
    // Rows 1 and 2 now name the same currency apart from case, and the next statement leaves row 3
    // without a code: a duplicate and an empty one.
    Execute(source, QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'USD' WHERE LineNumberDouble = 2"));
    Execute(source, QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = '' WHERE LineNumberDouble = 3"));
    Execute(source, QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 4"),
            {QString(QStringLiteral("B")).repeated(50)});
    // Taken after the SQL edits, since those change the file themselves; from here on its bytes
    // must not move.
    const QByteArray before = Bytes(source);
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::HourlyRates, LoadParamGroup::Currencies, LoadParamGroup::SupplyKinds});
        Choose(d, source);
        d.Command1->Press();
    });
    const QuotationSlot& slot = SlotOf();
    // The slot shows the unit in French, while the check that follows finds the row still holding
    // "Hour": the display name is translated and the stored one is copied as it is.
    EXPECT_EQ(slot.HourlyRateNames[1], QStringLiteral("[Heure] Macon"));
    EXPECT_EQ(Rate(QStringLiteral("HoursRates"), QStringLiteral("HoursRatesUnit"),
                   QStringLiteral("LineNumberHoursRates"), 1),
              QStringLiteral("Hour"));
    // Zero units per hour in the source becomes 1 in the slot.
    EXPECT_EQ(slot.HourlyRateUnitsPerHour[1], 1);
    EXPECT_EQ(slot.HourlyRateValues[1], 31.5);
    EXPECT_EQ(slot.HourlyRateNames[2], S("[Heure] - Taux non attribué"));
    EXPECT_EQ(slot.CurrencyCodes[1], QStringLiteral("USD"));
    // The second USD is blanked in the slot, as row 1 already has that code, yet its row in the
    // working copy keeps USD.
    EXPECT_EQ(slot.CurrencyCodes[2], QString());
    EXPECT_EQ(slot.CurrencyRates[1], 1.1);
    EXPECT_EQ(Rate(QStringLiteral("CurrencyTable"), QStringLiteral("MoneyDescription"),
                   QStringLiteral("LineNumberDouble"), 2),
              QStringLiteral("USD"));
    EXPECT_EQ(slot.CurrencyCodes[3], QStringLiteral("EUR"));
    EXPECT_EQ(slot.SupplyKindNames[4], QString(QStringLiteral("B")).repeated(50));
    EXPECT_EQ(Rate(QStringLiteral("SupplyKind"), QStringLiteral("SupplyKindDescription"),
                   QStringLiteral("LineNumberSupplyKind"), 4),
              QString(QStringLiteral("B")).repeated(50));
    EXPECT_EQ(Bytes(source), before);
}

// A group the working copy refuses takes everything back: the rows already written, the window's
// and the slot's values, with one message naming the group.
TEST_F(LoadParamTest, AGroupTheFileRefusesTakesTheWholeLoadBack) {
    const QString source = Source();
    Execute(source, QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Nouveau' WHERE "
                                   "LineNumberHoursRates = 1"));
    SetNumber(source, QStringLiteral("TVA_Double"), 5.5);
    // The working copy refuses the supply kinds, as a full disk would.
    sqlite3* raw = w_->State().MinuteObjectDatabase->Conn()->Handle();
    // RAISE(ABORT) undoes the failing statement but leaves the surrounding transaction open. The
    // hourly rates can therefore return to their old values only if the load itself takes them
    // back.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER Refuse BEFORE UPDATE ON SupplyKind BEGIN SELECT RAISE(ABORT, 'disk full'); "
                           "END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The old name is noted in the slot and, just below, in the table, because the load writes
    // both and both must be restored.
    const QString hourName = SlotOf().HourlyRateNames[1];
    const QString hourRow =
        Rate(QStringLiteral("HoursRates"), QStringLiteral("HoursRatesDescription"), QStringLiteral("LineNumberHoursRates"), 1);
    const double tva = w_->TVADouble;
    bool open = false;
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::HourlyRates, LoadParamGroup::SupplyKinds, LoadParamGroup::Tax});
        Choose(d, source);
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
        // Read inside the callback, while the dialog is still open: after a failed load it stays
        // up with its load button enabled, so the user can change the groups and try again.
        open = d.isVisible() && d.Command1->isEnabled();
    });
    EXPECT_TRUE(open);
    const ui::DialogRecord* told = ui::TestScript::FindMessageStartingWith(
        S("Le chargement des paramètres a échoué (Les types de fournitures) : le devis reste tel qu'il était."));
    ASSERT_NE(told, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1) << testsupport::ScriptLog();
    EXPECT_EQ(SlotOf().HourlyRateNames[1], hourName);
    EXPECT_EQ(Rate(QStringLiteral("HoursRates"), QStringLiteral("HoursRatesDescription"),
                   QStringLiteral("LineNumberHoursRates"), 1),
              hourRow);
    EXPECT_EQ(w_->TVADouble, tva);
    // The trigger goes before the fixture tears down, so the working copy accepts changes to the
    // supply kinds again.
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr), SQLITE_OK);
}

// The choice of the source: the target itself in another case, the path shown whole or cut, the
// rounding warning once, the load without a source, and a compressed source expanded into a
// private file that goes with the dialog.
TEST_F(LoadParamTest, TheSourceIsChosenCheckedAndShown) {
    const QString compressed = Folder + QStringLiteral("Archive.DVZ");
    testsupport::BuildCompressedQuotation(compressed, testsupport::RealisticPricedContent({2, 3, 12}));
    QString expanded;
    WithDialog([&](LoadParam& d) {
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
        // The log is not cleared within this test, so messages are found by position: this one is
        // 0 and the next refusal is 1.
        EXPECT_EQ(ui::TestScript::MessageTexts().value(0),
                  S("Vous devez sélectionner le devis\rà partir duquel vous souhaitez\rimporter des données !"));
        EXPECT_EQ(QApplication::focusWidget(), d.Combo1);

        // The target's own path in lower case must still be recognised as the target. The refused
        // choice adds nothing to the list, which the count below confirms.
        Choose(d, path_.toLower(), [] { ui::TestScript::Answer(ui::vbOK); });
        EXPECT_EQ(ui::TestScript::MessageTexts().value(1), path_.toLower() + S(" est aussi le devis cible !"));
        EXPECT_EQ(d.Combo1->count(), 0);

        // One answer is queued for three changes of the box: ticked, unticked, ticked again. The
        // second tick must stay silent, and the loop counts the warnings over the whole log.
        ui::TestScript::Answer(ui::vbOK);
        d.SSCheck[LoadParamGroup::QuantityRounding]->SetValue(1);
        d.SSCheck[LoadParamGroup::QuantityRounding]->SetValue(0);
        d.SSCheck[LoadParamGroup::QuantityRounding]->SetValue(1);
        int warnings = 0;
        for (const QString& text : ui::TestScript::MessageTexts())
            warnings += text.startsWith(S("Le fait de charger l'arrondi des quantités")) ? 1 : 0;
        EXPECT_EQ(warnings, 1);

        Choose(d, compressed, [] { AnswerZipWindow(); });
        // Kept outside the callback because the expanded file is looked for again once the dialog
        // has gone.
        expanded = d.UnzippedCopyPath;
        EXPECT_FALSE(expanded.isEmpty());
        EXPECT_TRUE(fs::FileExists(expanded));
        EXPECT_FALSE(expanded.startsWith(Cache, Qt::CaseInsensitive));
        EXPECT_EQ(d.ChosenSourcePath, expanded);
        EXPECT_EQ(d.Combo1->itemText(0),
                  compressed.length() > 30 ? QStringLiteral("...") + compressed.right(27) : compressed);
    });
    EXPECT_FALSE(fs::FileExists(expanded));
    EXPECT_TRUE(fs::FileExists(compressed));
}

// A source of an older version: declining the conversion leaves the dialog open and the file as
// it was; accepting converts a private copy, never the file.
TEST_F(LoadParamTest, AnOlderSourceIsConvertedOnlyOnAPrivateCopy) {
    const QString source = Source([](QuotationContent& c) { c.version = 602; });
    SetNumber(source, QStringLiteral("TVA_Double"), 7);
    const QByteArray before = Bytes(source);
    // The refusal comes first, on the same file: it must leave the source in its old version, or
    // the second pass would have no conversion to ask about.
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer);
        bool open = false;
        WithDialog([&](LoadParam& d) {
            Tick(d, {LoadParamGroup::Tax});
            Choose(d, source);
            // Queued after Choose, as the question comes with the load and not with the choice of
            // the file.
            ui::TestScript::Answer(answer);
            // Accepted, the conversion keeps its safety copy of the chosen file beside it.
            if (answer == ui::vbYes)
                ui::TestScript::Answer(ui::vbOK);
            d.Command1->Press();
            open = d.isVisible();
        });
        // Declining leaves the dialog up; accepting goes on to complete the load, which closes it.
        EXPECT_EQ(open, answer == ui::vbNo);
        EXPECT_EQ(Bytes(source), before);
    }
    // The source's rate reached the window although its file kept the same bytes, so it was read
    // by way of the converted copy.
    EXPECT_EQ(w_->TVADouble, 7);
}

// The stored bill: its attribute cells, its page setup with the tax rate, and its specific
// columns, the values of a known code's column cleared and laid out afresh.
TEST_F(LoadParamTest, TheStoredBillGivesItsAttributesPageSetupAndSpecificColumns) {
    const QString source = SourceWithBill(QStringLiteral("MO-PR"));
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::BillAttributes, LoadParamGroup::SpecificColumns, LoadParamGroup::Tax});
        Choose(d, source);
        d.Command1->Press();
    });
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    sheet::Workbook& bill = Book(testsupport::kBill);
    EXPECT_EQ(bill.Formats().FormatSRC(2, 1, 17).font.name, QStringLiteral("Courier New"));
    // The window holds its own copy of the style beside the workbook cell, and both must follow
    // the source.
    EXPECT_EQ(w_->STp.Name, QStringLiteral("Courier New"));
    EXPECT_FALSE(bill.Display().View(2).gridLines);
    EXPECT_EQ(bill.Print().Page(2).header, S("En-tête de l'autre devis"));
    EXPECT_EQ(bill.TextSRC(2, 1, 27), QStringLiteral("MO-PR"));
    EXPECT_EQ(bill.TextSRC(2, 2, 27), QStringLiteral("script"));
    // The 99 stored under the known code is not brought over, while the code and script above it
    // are. The 42 under "AUTRE", checked below, does come through with its heading.
    EXPECT_EQ(bill.TextSRC(2, 5, 27), QString());
    EXPECT_EQ(bill.TextSRC(2, 1, 28), QStringLiteral("AUTRE"));
    EXPECT_EQ(bill.NumberSRC(2, 5, 28), 42);
}

// A bill stored by a program in English: its codes take their French form, save the last column's.
// The dialog refuses such a file (its language), so the copy is run on its own here.
TEST_F(LoadParamTest, TheCodesOfABillStoredInEnglishAreRewrittenInFrench) {
    const QString english = SpecificColumnCodes::EnglishForm(QStringLiteral("FO-PR"));
    // If the English form were the same as the French one, the rewriting checked below would prove
    // nothing.
    ASSERT_NE(english, QStringLiteral("FO-PR"));
    const QString source = SourceWithBill(english, QStringLiteral("English"));
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::Tax});
        Choose(d, source);
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
    });
    EXPECT_EQ(ui::TestScript::MessageTexts().value(0),
              S("Le fichier spécifié a été conçu ou enregistré avec une version de Zexora dans une langue différente "
                "(English)\r\n\r\nChargez ce fichier sous Zexora pour en changer automatiquement la langue et "
                "réitérez l'opération."));
    // The refusal above is wiped from the log so that the last check covers the direct run alone.
    ui::TestScript::ClearLog();

    LoadParamWindow link(*w_);
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(source, false, true);
    LoadParamRun run{link, *d, {}, {}, {}};
    run.ticked[LoadParamGroup::SpecificColumns] = true;
    // The language is stored among the source's text options, so they are read before the bill
    // whose codes depend on it.
    run.ReadOptions();
    ASSERT_TRUE(LoadParamRates::BillWorkbook(run));
    d->Close();
    sheet::Workbook& bill = Book(testsupport::kBill);
    EXPECT_EQ(bill.TextSRC(2, 1, 27), QStringLiteral("FO-PR"));
    EXPECT_EQ(bill.TextSRC(2, 2, 27), QStringLiteral("script"));
    // Column 256 held the same English code as column 27 and keeps it.
    EXPECT_EQ(bill.TextSRC(2, 1, 256), english);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
}

// A damaged environment workbook in the other file: told, and the template takes its place.
TEST_F(LoadParamTest, ADamagedEnvironmentGivesWayToTheTemplate) {
    const QString source = Source([](QuotationContent& c) { c.environment = QByteArray("not a workbook"); });
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::EnvironmentBook});
        Choose(d, source);
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
    });
    const ui::DialogRecord* told = ui::TestScript::FindMessageStartingWith(
        S("La feuille d'environnement du devis sélectionné est endommagée.\r\r"));
    ASSERT_NE(told, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(told->title.value_or(QString()), QStringLiteral("Chargement impossible"));
    EXPECT_EQ(w_->PVMode, 0);
    // The damaged bytes leave no sheets to use, so a book of at least nine sheets shows that the
    // template was put in.
    EXPECT_GE(w_->Environment().Book().NumSheets(), 9);
}

// The stored workbooks: an empty bill workbook leaves out the bill's parts with one message and
// the other groups are copied; the environment workbook of the source becomes the window's.
TEST_F(LoadParamTest, AnEmptyStoredBillSkipsOnlyTheBillAndTheEnvironmentIsTaken) {
    sheet::Workbook env;
    testsupport::ShapeEnvironmentBook(env);
    // A text that marks this book as the source's; finding it in the window at the end rules out
    // the template and the target's own environment.
    env.SetTextSRC(20, 1, 1, QStringLiteral("Feuille de l'autre devis"));
    // Declared before the QFile, so the file is closed before the directory is removed at the end
    // of the test.
    QTemporaryDir dir;
    const QString native = dir.filePath(QStringLiteral("env.vts"));
    env.WriteNative(native);
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString source = Source([&](QuotationContent& c) { c.environment = bytes; });
    Execute(source, QStringLiteral("DELETE FROM EnvironTable WHERE rowid NOT IN (SELECT rowid FROM EnvironTable "
                                   "ORDER BY rowid LIMIT 1)"));
    // The second row, where the bill is kept, exists but holds NULL: an empty bill, not a missing
    // one.
    Execute(source, QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (NULL, 0)"));
    // The tax rate has nothing to do with the bill, so its arrival in the window shows that the
    // load went on after the message.
    SetNumber(source, QStringLiteral("TVA_Double"), 8);
    SetNumber(source, QStringLiteral("Envir_Mode"), 3);
    WithDialog([&](LoadParam& d) {
        Tick(d, {LoadParamGroup::BillAttributes, LoadParamGroup::Tax, LoadParamGroup::EnvironmentBook});
        Choose(d, source);
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
    });
    EXPECT_EQ(ui::TestScript::MessageTexts().value(0),
              S("Le bordereau de devis stocké dans le fichier est endommagé. Zexora ne pourra pas charger les "
                "attributs et polices du bordereau, ni même les colonnes spécifiques."))
        << testsupport::ScriptLog();
    EXPECT_EQ(w_->TVADouble, 8);
    EXPECT_EQ(w_->PVMode, 0);
    EXPECT_EQ(w_->Environment().Book().TextSRC(20, 1, 1), QStringLiteral("Feuille de l'autre devis"));
    EXPECT_TRUE(w_->State().RecordEnvironSheet);
}

} // namespace
