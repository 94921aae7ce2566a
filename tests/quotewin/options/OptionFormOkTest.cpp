// Ok of the options dialog on a real quotation window: which of the window's routines each change
// runs, in what order and how many times, and what the calculation, colour and data tabs load and
// store.
#include "bases/files/GetDataF.h"
#include "bases/files/Temporary.h"
#include "platform/ui/controls/ListView.h"
#include "core/Globals.h"
#include "platform/fs/Path.h"
#include "platform/db/DBEngine.h"
#include "quotefile/ForMainOnly_Options.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/options/OptionForm.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

class OptionFormOkTest : public testsupport::QuotationWindowFixture {
protected:
    void SetUp() override {
        QuotationWindowFixture::SetUp();
        // A quotation priced by its build-up sheets, coefficients for each one, roundings valid.
        w_->EnvirWord = int16_t(0x2000);
        w_->ArrondiWord = 1;
        w_->SharedRoundedMinute = 0;
        w_->ForcedPriceHasToBeCompensated = true;
        savedGroupOptions_ = GroupInsertOptions;
        // The decimal counts and alignments as the dialog stores them.
        OptionForm form;
        form.Command1->click();
        usual_ = *w_;
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        DialogText8.clear();
        DialogNumber10 = 0;
        GroupInsertOptions = savedGroupOptions_;
        DecimalSeparator = QStringLiteral(".");
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
    // The calls an Ok made of the window, in order.
    std::vector<QString> OkCalls(const std::function<void(OptionForm&)>& change) {
        OptionForm form;
        change(form);
        const size_t before = w_->CommandJournal().size();
        form.Command1->click();
        return {w_->CommandJournal().begin() + std::ptrdiff_t(before), w_->CommandJournal().end()};
    }
    int ForcedTasks() {
        const db::RecordsetPtr r = w_->State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRForcedMode <> 0"), db::dbOpenSnapshot);
        return r->Fields(0).Value().toInt();
    }
    int16_t savedGroupOptions_ = 0;
    QuotationParameters usual_;
};

const QString Info1 = QStringLiteral(
    "Cette opération va supprimer les éventuels prix forcés présents dans le bordereau.\r\n"
    "Cela va provoquer une réindexation automatique du devis !");
const QString InfoOff = QStringLiteral("Cette opération va provoquer une réindexation automatique du devis !");
const QString MethodSwitched = QStringLiteral(
    "Le mode d'évaluation de votre devis est passé en 'Devis orienté minutes', seul compatible avec cette option !");

// Each change runs the routines its steps name, once, in the order of the steps; no Ok
// recalculates the bill more than once.
TEST_F(OptionFormOkTest, EachChangeRunsItsStepsOnceInOrder) {
    using V = std::vector<QString>;
    const QString calc = QStringLiteral("CalcAllAndUpdate()"), settings = QStringLiteral("SaveSettings()"),
                  format = QStringLiteral("FormatTheColsRounded()"), wrong = QStringLiteral("SetGlobalPVIsWrong(-1)"),
                  read = QStringLiteral("ReadInformation()"), reindex = QStringLiteral("ReindexCurrentFile(true)"),
                  incidence = QStringLiteral("ResetIncidenceColumn()"), tabs = QStringLiteral("FillTheSheetBar()"),
                  all = QStringLiteral("MarkAllForRecalc()");
    struct Case {
        const char* name;
        std::function<void(OptionForm&)> change;
        V calls;
        std::vector<int> messages; // answers of the boxes shown
    };
    const Case cases[] = {
        {"nothing", [](OptionForm&) {}, {settings}, {}},
        {"a minute rounding", [](OptionForm& f) { f.Rounding().RoundedMinute[2]->click(); }, {wrong, settings}, {}},
        {"quantity rounding and decimals",
         [](OptionForm& f) {
             f.Rounding().Check5->click();
             f.Rounding().ShowDecQty->setCurrentIndex(1);
         },
         {settings, wrong, calc, format},
         {}},
        {"the method, to the bill",
         [](OptionForm& f) { f.Rounding().Option4[0]->click(); },
         {settings, calc, format, tabs, all, wrong},
         {}},
        {"the bill price rounding after the method",
         [](OptionForm& f) {
             f.Rounding().Option4[0]->click();
             f.Rounding().Rounded[3]->click();
         },
         {calc, settings, format, tabs, all, wrong},
         {}},
        {"coefficient management on",
         [](OptionForm& f) { f.SSCheck12->click(); },
         {settings, wrong, read, reindex, incidence, tabs},
         {ui::vbOK}},
        {"coefficient management on and off again",
         [](OptionForm& f) {
             f.SSCheck12->click();
             f.SSCheck12->click();
         },
         {settings, reindex, incidence},
         {ui::vbOK, ui::vbOK}},
        {"the compensation", [](OptionForm& f) { f.SSCheck5->click(); }, {settings, wrong}, {}},
        {"the tax, the highlight and a base-import box",
         [](OptionForm& f) {
             f.TVA->setText(QStringLiteral("5.5"));
             f.Option7[3]->click();
             f.NetsPrices->click();
         },
         {settings},
         {}},
        {"the group header", [](OptionForm& f) { f.GroupHeaderCheck->click(); }, {settings, tabs}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int answer : c.messages)
            ui::TestScript::Answer(answer);
        const V calls = OkCalls(c.change);
        EXPECT_EQ(calls, c.calls);
        EXPECT_LE(std::count(calls.begin(), calls.end(), calc), 1);
        EXPECT_NE(w_->State().NeedToSave, 0);
        testsupport::CheckScript();
        // The next case starts from the same options.
        static_cast<QuotationParameters&>(*w_) = usual_;
        ui::TestScript::ClearLog();
    }
}

// A stored rounding outside 1 to 9 opens as "PV au centième", stays repaired after Cancel (as do
// alignments never set, which become right) and makes the first Ok recalculate the bill though
// nothing was changed.
TEST_F(OptionFormOkTest, ARoundingOutOfRangeIsRepairedAndTheFirstOkRecalculates) {
    w_->EnvirWord = 0;
    w_->ArrondiWord = 12;
    w_->AlignTheQuantity = 0;
    w_->AlignThePrices = 0;
    {
        OptionForm form;
        EXPECT_TRUE(form.Rounding().Rounded[1]->isChecked());
        form.Command2->click();
    }
    EXPECT_EQ(w_->ArrondiWord, 1);
    EXPECT_EQ(w_->AlignTheQuantity, 2);
    EXPECT_EQ(w_->AlignThePrices, 2);
    w_->ArrondiWord = 12;
    const std::vector<QString> calls = OkCalls([](OptionForm&) {});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("CalcAllAndUpdate()")), 1);
    EXPECT_EQ(w_->ArrondiWord, 1);
}

// Ticking coefficient management with the bill-oriented method: the two messages, the method
// switched; Ok then clears every forced price and marks the selling prices wrong. With the method
// already minute-oriented Ok resets the incidence column to NA() on every task row.
TEST_F(OptionFormOkTest, CoefficientManagementSwitchesTheMethodAndClearsTheForcedPrices) {
    w_->EnvirWord = 0;
    w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = ?"), {true});
    ASSERT_GT(ForcedTasks(), 0);
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    const std::vector<QString> calls = OkCalls([](OptionForm& f) {
        f.SSCheck12->click();
        EXPECT_TRUE(f.Rounding().Option4[1]->isChecked());
        EXPECT_TRUE(f.Option5[0]->isEnabled());
    });
    EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{Info1, MethodSwitched}));
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbInformation);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("ReindexCurrentFile(true)")), 1);
    EXPECT_EQ(ForcedTasks(), 0);
    EXPECT_EQ(w_->EnvirWord & (2048 | 0x2000), 2048 | 0x2000);
    EXPECT_TRUE(w_->GlobalPVIsWrong);

    w_->EnvirWord = int16_t(0x2000);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    OkCalls([](OptionForm& f) { f.SSCheck12->click(); });
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{Info1});
    sheet::Workbook& book = w_->BillWorkbook();
    const int last = book.LastUsedRow(BillCells::TaskSheet);
    ASSERT_GE(last, BillCells::kFirstRow);
    for (int row = BillCells::kFirstRow; row <= last; ++row)
        EXPECT_EQ(book.FormulaSRC(BillCells::TaskSheet, row, BillCells::kCoeff), QStringLiteral("NA()")) << row;
}

// Without coefficient management the bill shows the incidence headings after Ok; clearing the
// box says the quotation will be reindexed.
TEST_F(OptionFormOkTest, ClearingCoefficientManagementShowsTheIncidenceHeadings) {
    w_->EnvirWord = int16_t(0x2000 | 2048);
    sheet::Workbook& book = w_->BillWorkbook();
    for (int sheetNumber : {BillCells::TaskSheet, BillCells::EditionSheet})
        book.SetTextSRC(sheetNumber, 1, BillCells::kCoeff, QStringLiteral("Coef."));
    ui::TestScript::Answer(ui::vbOK);
    OkCalls([](OptionForm& f) { f.SSCheck12->click(); });
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{InfoOff});
    for (int sheetNumber : {BillCells::TaskSheet, BillCells::EditionSheet}) {
        EXPECT_EQ(book.TextSRC(sheetNumber, 1, BillCells::kCoeff), QStringLiteral("Incidence"));
        EXPECT_EQ(book.TextSRC(sheetNumber, 2, BillCells::kCoeff), QStringLiteral("% PV"));
    }
}

// Every box of the option word shows its bit (inverted where the table says) and Ok stores it
// back; the bits of the tabs not shown here are kept, the others rebuilt from nothing.
TEST_F(OptionFormOkTest, TheOptionWordBitsLoadAndStoreBothWays) {
    struct Case {
        QCheckBox* OptionForm::*box;
        int bit;
        bool inverted;
    };
    const Case cases[] = {{&OptionForm::CloseArticleManager, 8, false},  {&OptionForm::MonoBaseSSCheck, 32, false},
                          {&OptionForm::GroupHeaderCheck, 64, true},     {&OptionForm::CloseGroupManager, 256, false},
                          {&OptionForm::InsertALine, 1024, false},       {&OptionForm::SSCheck12, 2048, false}};
    for (const Case& c : cases) {
        for (bool set : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.bit << (set ? " set" : " clear"));
            const int word = 0x2000 | 1 | 4 | (set ? c.bit : 0);
            w_->EnvirWord = int16_t(word | 16 | 128);
            OptionForm form;
            EXPECT_EQ((form.*c.box)->isChecked(), set != c.inverted);
            form.Command1->click();
            EXPECT_EQ(w_->EnvirWord, word);
        }
    }
    // The coefficient scope: bit 16384 for the whole quotation.
    for (int scope : {0, 1}) {
        w_->EnvirWord = int16_t(0x2000 | 2048 | (scope ? 16384 : 0));
        OptionForm form;
        EXPECT_TRUE(form.Option5[size_t(scope)]->isChecked());
        form.Command1->click();
        EXPECT_EQ(w_->EnvirWord & 16384, scope ? 16384 : 0);
    }
}

// The other rows of these tabs, each value loaded into its control and stored back by Ok.
TEST_F(OptionFormOkTest, TheOtherOptionsLoadAndStoreBothWays) {
    // Poste.WriteThePVs: the choice each value selects (anything unknown asks each time).
    const std::pair<int, int> pvs[] = {{0, 2}, {1, 1}, {2, 0}, {7, 2}};
    for (const auto& [stored, choice] : pvs) {
        w_->WriteThePVs = int16_t(stored);
        OptionForm form;
        EXPECT_TRUE(form.Option1[size_t(choice)]->isChecked()) << stored;
        form.Command1->click();
        EXPECT_EQ(w_->WriteThePVs, stored == 7 ? 0 : stored);
    }
    // Bit 512 of the print word, the other bits kept.
    for (int word : {0, 512, 1 | 1024, 512 | 2}) {
        w_->EnvirWord = int16_t(0x2000 | 2048);
        w_->EHPrintWord = int16_t(word);
        OptionForm form;
        EXPECT_EQ(form.Option6[0]->isChecked(), (word & 512) != 0) << word;
        form.Command1->click();
        EXPECT_EQ(w_->EHPrintWord, word);
        form.Option6[(word & 512) != 0 ? 1 : 0]->setChecked(true);
    }
    // The group import options: the three bits only, bit 64 dropped beside 32.
    const std::pair<int, int> groups[] = {{0, 0}, {16, 16}, {32 | 1, 32}, {64 | 128, 64}, {32 | 64, 32}, {16 | 32 | 64, 16 | 32}};
    for (const auto& [stored, kept] : groups) {
        GroupInsertOptions = int16_t(stored);
        OptionForm form;
        form.Command1->click();
        EXPECT_EQ(GroupInsertOptions, kept) << stored;
    }
    // The highlight: 0 to 6 shown, anything else ignored (no choice, stored as 0).
    for (int highlight : {0, 3, 6, 9, -1}) {
        w_->SurlinedPVLines = int16_t(highlight);
        OptionForm form;
        const bool valid = highlight >= 0 && highlight <= 6;
        if (valid) {
            EXPECT_TRUE(form.Option7[size_t(highlight)]->isChecked());
        }
        form.Command1->click();
        EXPECT_EQ(w_->SurlinedPVLines, valid ? highlight : 0);
    }
    // The tax rate as shown and stored, and written into the bill.
    const std::pair<double, QString> rates[] = {{19.6, "19.60"}, {5.5, "5.50"}, {100, "100.0"}, {0, "0.00"}};
    for (const auto& [rate, shown] : rates) {
        w_->TVADouble = rate;
        OptionForm form;
        EXPECT_EQ(form.TVA->text(), shown);
        form.Command1->click();
        EXPECT_DOUBLE_EQ(w_->TVADouble, rate);
        EXPECT_DOUBLE_EQ(w_->BillWorkbook().NumberSRC(BillCells::EditionSheet, 2, 11), rate);
    }
    // A text that is not a number leaves the rate as it was.
    {
        OptionForm form;
        form.TVA->setText(QStringLiteral("a"));
        form.Command1->click();
        EXPECT_DOUBLE_EQ(w_->TVADouble, 0);
    }
    // The quick-opening base: the path number from the box, the trimmed name.
    DataPaths[7] = QStringLiteral("C:\\Bases\\");
    w_->PathOneDataBase = 7;
    w_->NameOneDataBase = QStringLiteral(" Tarif.zxb ");
    {
        OptionForm form;
        EXPECT_EQ(form.BasePathText->text(), QStringLiteral("07 - C:\\Bases\\"));
        EXPECT_EQ(form.BaseNameText->text(), QStringLiteral("Tarif.zxb"));
        form.Command1->click();
    }
    EXPECT_EQ(w_->PathOneDataBase, 7);
    EXPECT_EQ(w_->NameOneDataBase, QStringLiteral("Tarif.zxb"));
    w_->PathOneDataBase = 0;
    {
        OptionForm form;
        EXPECT_EQ(form.BasePathText->text(), QString());
        form.Command1->click();
    }
    EXPECT_EQ(w_->PathOneDataBase, 0);
}

// What Ok stores reaches the option rows at the next save.
TEST_F(OptionFormOkTest, TheStoredOptionsAreSavedIntoTheFile) {
    w_->EHPrintWord = 2;
    {
        OptionForm form;
        form.CloseArticleManager->click();
        form.InsertALine->click();
        form.Option1[1]->click();
        form.Option7[5]->click();
        form.NetsPrices->click();
        form.SSCheck5->click();
        form.TVA->setText(QStringLiteral("7"));
        form.Command1->click();
    }
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    ui::TestScript::ClearLog();
    // The option rows of the working copy, as the save wrote them.
    const auto Saved = [this](const char* label) {
        return ForMainOnly::GetQuotationOptionIn(*w_->MinuteObject(), QString::fromLatin1(label));
    };
    EXPECT_EQ(int(Saved("Envir_Word")), 0x2000 | 8 | 1024);
    EXPECT_EQ(int(Saved("Write_The_PVs")), 1);
    EXPECT_EQ(int(Saved("Surlined_PV_Lines")), 5);
    EXPECT_EQ(int(Saved("IWNPriceOff")), -1);
    EXPECT_EQ(int(Saved("FCATBCompensated")), 0);
    EXPECT_DOUBLE_EQ(Saved("TVA_Double"), 7);
    EXPECT_EQ(int(Saved("EHPrint_Word")), 2);
}

// The group import boxes exclude each other, and clearing the header box clears and disables
// two of them.
TEST_F(OptionFormOkTest, TheGroupImportBoxesFollowTheirRules) {
    GroupInsertOptions = 0;
    OptionForm form;
    form.SSCheck13->click();
    form.SSCheck15->click();
    EXPECT_FALSE(form.SSCheck13->isChecked());
    form.SSCheck13->click();
    EXPECT_FALSE(form.SSCheck15->isChecked());
    form.SSCheck11->click();
    form.GroupHeaderCheck->click();
    for (QCheckBox* box : {form.SSCheck11, form.SSCheck13}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    form.Command1->click();
    EXPECT_EQ(w_->EnvirWord & 64, 64);
    EXPECT_EQ(GroupInsertOptions, 0);
}

// Under a comma locale the tax rate takes digits and one separator, typed as a comma or a point;
// anything else beeps.
TEST_F(OptionFormOkTest, TheTaxRateTakesDigitsAndOneSeparator) {
    DecimalSeparator = QStringLiteral(",");
    w_->TVADouble = 0;
    bool answered = false;
    ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
        answered = true;
        EXPECT_EQ(form.SSTab1->currentIndex(), 0);
        form.TVA->clear();
        QTest::mouseClick(form.TVA, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, form.TVA);
        QTest::keyClicks(focus, QStringLiteral("19.6,x"));
        EXPECT_EQ(form.TVA->text(), QStringLiteral("19,6"));
        form.Command1->click();
    });
    Click(QStringLiteral("ID_OPTCalcs"));
    EXPECT_TRUE(answered);
    EXPECT_DOUBLE_EQ(w_->TVADouble, 19.6);
    int beeps = 0;
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        beeps += r.kind == ui::DialogKind::Beep ? 1 : 0;
    EXPECT_EQ(beeps, 2);
}

// The quick-opening base chosen through the real chooser, from data path 7: the boxes show "07",
// " - " and the folder, and the name; Ok stores 7 and the name.
TEST_F(OptionFormOkTest, TheQuickOpeningBaseComesFromTheChooser) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const auto savedPaths = DataPaths;
    const int16_t savedNumber = CurrentPathNumber;
    QFile::setPermissions(data.path(), QFile::Permissions(0x7777));
    DataPaths[7] = fs::ToWindows(data.path()) + QLatin1Char('\\');
    CurrentPathNumber = 7;
    GetDataF::ForgetRecordedFolder();
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[7], QStringLiteral("Tarif.zxb"), failed, 0, true, false, false, false,
                                     false);
    ASSERT_FALSE(failed);
    OptionForm form;
    ui::TestScript::AnswerFormAs<GetDataF>([](GetDataF& f) {
        ASSERT_TRUE(QTest::qWaitFor([&f] { return f.Button[0]->isEnabled(); }, 5000));
        for (int i = 1; i <= f.ListView1->Count(); ++i)
            if (f.ListView1->Text(i, 3) == QLatin1String("Tarif.zxb")) {
                if (f.ListView1->SelectedItem() != i)
                    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {},
                                      f.ListView1->visualItemRect(f.ListView1->topLevelItem(i - 1)).center());
                f.Button[0]->click();
                return;
            }
        ADD_FAILURE() << "the chooser does not list the base";
        f.Button[2]->click();
    });
    QTest::mouseClick(form.BaseNameText, Qt::LeftButton);
    EXPECT_EQ(form.BasePathText->text(), QStringLiteral("07 - ") + DataPaths[7]);
    EXPECT_EQ(form.BaseNameText->text(), QStringLiteral("Tarif.zxb"));
    EXPECT_TRUE(DialogText9.isEmpty());
    form.Command1->click();
    EXPECT_EQ(w_->PathOneDataBase, 7);
    EXPECT_EQ(w_->NameOneDataBase, QStringLiteral("Tarif.zxb"));
    DataPaths = savedPaths;
    CurrentPathNumber = savedNumber;
    GetDataF::ForgetRecordedFolder();
}

// The ways in: the tab each tool shows; without a quotation only the machine tabs are enabled.
TEST_F(OptionFormOkTest, TheToolsOpenTheirTabs) {
    const std::pair<const char*, int> tools[] = {{"ID_OPTCalcs", 0}, {"ID_OPTColors", 1}, {"ID_OPTData", 5},
                                                 {"ID_OPTRound", 3}, {"ID_OPTMethod", 11}};
    for (const auto& [tool, tab] : tools) {
        int shown = -1;
        ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
            shown = form.SSTab1->currentIndex();
            for (int t = 0; t < OptionForm::TabCount; ++t)
                EXPECT_TRUE(form.SSTab1->isTabEnabled(t)) << t;
            EXPECT_FALSE(form.SSTab1->isTabVisible(8));
            EXPECT_FALSE(form.SSTab1->isTabVisible(10));
            form.Command2->click();
        });
        Click(QString::fromLatin1(tool));
        EXPECT_EQ(shown, tab) << tool;
    }
    // A tab number that names no tab shows the first one.
    DialogNumber10 = 14;
    {
        OptionForm form;
        EXPECT_EQ(form.SSTab1->currentIndex(), 0);
    }
    CloseWindow(w_);
    w_ = nullptr;
    for (double asked : {0.0, 10.0, 7.0}) {
        DialogNumber10 = asked;
        OptionForm form;
        EXPECT_EQ(form.SSTab1->currentIndex(), asked == 7.0 ? 7 : 6) << asked;
        for (int t = 0; t < OptionForm::TabCount; ++t)
            EXPECT_EQ(form.SSTab1->isTabEnabled(t), t == 6 || t == 7) << t;
        form.Command1->click();
        EXPECT_EQ(form.result(), int(QDialog::Accepted));
    }
}

// "ROUNDEDONLY": only the rounding and method tabs; Ok answers "VALIDATED", Cancel leaves the mode.
TEST_F(OptionFormOkTest, TheRoundedOnlyModeAnswersValidatedOnOkOnly) {
    for (bool ok : {true, false}) {
        DialogText8 = QStringLiteral("ROUNDEDONLY");
        OptionForm form;
        EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::RoundingTab);
        for (int t = 0; t < OptionForm::TabCount; ++t)
            EXPECT_EQ(form.SSTab1->isTabEnabled(t), t == OptionForm::RoundingTab || t == OptionForm::MethodTab) << t;
        (ok ? form.Command1 : form.Command2)->click();
        EXPECT_EQ(DialogText8, ok ? QStringLiteral("VALIDATED") : QStringLiteral("ROUNDEDONLY"));
    }
}

} // namespace
