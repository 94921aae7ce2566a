// The report options of the toolbar on a real report: each option of the table switched on and
// back through the real tools, their questions answered, the price validity, the blank report,
// and the amount-in-words dialog on the template's parameter cells.
#include "core/AmountInWords.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/ReportHandOver.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/LettersSums.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOptions.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace PassThroughReportGen;

// Clicks the option tools of the report window as a user would, answers their questions by script,
// and checks what each click leaves: the window's flag, the parameter cell on sheet 2 of the
// template Book[2], the tool's state and whether the report was rebuilt. SetUp opens a quotation,
// switches the report to its minutes detail and empties the dialog log, so that only messages of
// the test itself are counted. Mark() plants a text in a report cell and Rebuilt() asks whether it
// is gone. Answers are queued before the click that needs them, because a click returns only after
// its dialogs have ended. The last tests put the amount-in-words dialog LettersSums through the
// same cells and variables.
class ReportOptionsTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(path_, {2, 3, 6});
        // A fatal assertion inside StartOnQuotation returns from that function only, so SetUp must
        // stop here by itself before it uses the window.
        if (HasFatalFailure())
            return;
        bars_ = g_->SSActiveToolBars1;
        ASSERT_NE(bars_, nullptr);
        // The options of the build-up detail are tools of "Bordereau avec minutes".
        ASSERT_TRUE(bars_->UserComboChoose(bars_->Tools(QStringLiteral("ID_Type")), 0));
        ASSERT_TRUE(g_->WithMinutesDetail);
        // Messages shown while the quotation and the window opened would otherwise be counted by
        // the tests that expect one message or none.
        ui::TestScript::ClearLog();
    }
    // A text in a report cell that every rebuild clears.
    void Mark() { g_->Book[1]->SetTextSRC(1, 3, 240, QStringLiteral("before")); }
    // Meaningful only after Mark(): a cell that was never marked is empty too and would pass for a
    // rebuild.
    bool Rebuilt() const { return g_->Book[1]->TextSRC(1, 3, 240).isEmpty(); }
    // Options are stored as numbers, -1 for on and 0 for off, in column 1 of the row that
    // Option::cell gives.
    double Cell(int row, int col = 1) const { return g_->Book[2]->NumberSRC(2, row, col); }
    int State(const char* tool) const { return bars_->Tools(QString::fromLatin1(tool)).State(); }
    // The state a tool shows for an option: a plain button never shows pressed.
    int Shown(const char* tool, bool on) const {
        // The conditional covers the whole conjunction: an option that is on gives 1 for a Check
        // tool and 0 for another kind, and an option that is off gives 0 for both.
        return on && bars_->Tools(QString::fromLatin1(tool)).Kind() == ui::ToolKind::Check ? 1 : 0;
    }
    bool Click(const char* tool) { return bars_->UserClick(QString::fromLatin1(tool)); }

    const QString path_ = Folder + QStringLiteral("Options.DEV");
    // Borrowed from the window in SetUp and not deleted here, so it is of use only while g_ lives.
    ui::ToolBarsControl* bars_ = nullptr;
};

TEST_F(ReportOptionsTest, EachOptionOfTheTableSwitchesItsFlagCellAndToolAndRebuildsBothWays) {
    // Market selling prices and a minute-oriented quotation: no option has to ask but the groups.
    PassedEnvirWord = int16_t(PassedEnvirWord | 0x2800);
    // Starts from the state that the other options need; the loop sets it again for each option.
    g_->FamiliesWithBase = false;
    for (const ReportOptions::Option& o : ReportOptions::Table()) {
        SCOPED_TRACE(o.tool);
        // The references' zeros are a tool of the families with base only.
        g_->FamiliesWithBase = QLatin1String(o.tool) == QLatin1String("ID_NSZero");
        // The flag was assigned directly, so the tools have to be brought in line with it before
        // the click.
        g_->UpdateToolStates();
        // The two clicks below expect on and then off, which holds only if the option starts
        // switched off.
        ASSERT_FALSE(g_->*o.flag);
        // The second click undoes the first, so the next option finds the report without this one.
        for (const bool on : {true, false}) {
            ui::TestScript::ClearLog();
            // Only options asking at SwitchingOn put a question here, and only on the first of the
            // two clicks; releasing them is silent.
            const bool asks = on && o.ask == ReportOptions::AskWhen::SwitchingOn;
            if (asks)
                ui::TestScript::Answer(ui::vbYes);
            // Planted anew for each click, since the rebuild of the click before has cleared it.
            Mark();
            ASSERT_TRUE(Click(o.tool));
            EXPECT_EQ(g_->*o.flag, on);
            EXPECT_EQ(Cell(o.cell), on ? -1 : 0);
            EXPECT_EQ(State(o.tool), Shown(o.tool, on));
            EXPECT_TRUE(Rebuilt());
            if (asks) {
                // Comparing the whole list also proves that the question was put exactly once.
                EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{o.question}) << testsupport::ScriptLog();
            } else {
                EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
            }
        }
    }
    g_->FamiliesWithBase = false;
    g_->UpdateToolStates();
}

// First compares the wording of three questions, then runs a table of clicks in which the
// environment bits, the kind of report and the answer decide whether a question comes and whether
// the option changes.
TEST_F(ReportOptionsTest, TheQuestionsOfTheOptionsAndWhatTheirAnswersLeave) {
    const ReportOptions::Option& percent = *ReportOptions::Find(QStringLiteral("ID_Percent"));
    const ReportOptions::Option& group = *ReportOptions::Find(QStringLiteral("ID_NoGroup"));
    const ReportOptions::Option& mask = *ReportOptions::Find(QStringLiteral("ID_MaskDetail"));
    EXPECT_EQ(percent.title, QStringLiteral("Changer le mode de présentation des coefficients ?"));
    // Only the beginning and the end of the long text are compared here; the click cases below
    // compare the shown message with the table's own text.
    EXPECT_TRUE(percent.question.startsWith(
        QStringLiteral("Cette fonction n'a d'effet que sur les devis dans lesquels vous appliquez des PV marchés")));
    EXPECT_TRUE(percent.question.endsWith(
        QStringLiteral("\r\rCe n'est pas le cas de votre devis.\r\rVoulez vous tout de même changer le mode de "
                       "présentation des coefficients ?")));
    EXPECT_EQ(group.title, QStringLiteral("Détailler les groupes ?"));
    EXPECT_EQ(mask.title, QStringLiteral("Devis orienté 'Bordereau'"));
    // With the second button as default, pressing Enter on this question answers No.
    EXPECT_EQ(mask.buttons, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
    EXPECT_TRUE(mask.question.endsWith(QStringLiteral("\r\n\r\nVoulez-vous passer au mode 'Orienté minutes' dès "
                                                      "maintenant ?")));
    // One click on one option: the state before it, the answer to give, and the state expected
    // after it. An answer of 0 means that no question may appear, which works because vbYes and
    // vbNo are both nonzero.
    struct Case {
        const char* name;
        const ReportOptions::Option& option;
        // Only the two bits of 0x2800 matter here: 0x800 stands for market prices and 0x2000 for a
        // minute-oriented quotation.
        int16_t envir;
        bool market;
        bool flagBefore;
        int answer; // 0: no question
        bool flagAfter;
        bool rebuilt;
    };
    // A No keeps the old flag and skips the rebuild, whichever way the click went: percent stays
    // off, mask stays on. Percent asks without 0x800, groups ask when pressed on a report that is
    // not a market one, and mask asks when released without 0x2000. The remaining rows are the
    // silent counterparts of these.
    const Case cases[] = {
        {"percent without market prices, No", percent, 0, false, false, ui::vbNo, false, false},
        {"percent without market prices, Yes", percent, 0, false, false, ui::vbYes, true, true},
        {"percent with market prices", percent, 0x800, false, false, 0, true, true},
        {"groups No", group, 0, false, false, ui::vbNo, false, false},
        {"groups on a market report", group, 0, true, false, 0, true, true},
        {"groups released", group, 0, false, true, 0, false, true},
        {"mask released on a bill-oriented report, No", mask, 0, false, true, ui::vbNo, true, false},
        {"mask released on a minute-oriented quotation", mask, 0x2000, false, true, 0, false, true},
        {"mask pressed", mask, 0, false, false, 0, true, true},
    };
    // The word is shared by the whole program, so its value is kept for the end of the test.
    const int16_t envir = PassedEnvirWord;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both bits before setting those of the case, so nothing is left from the previous
        // one. After a case with 0x800, a case with 0x2000 has only 0x2000 of the two.
        PassedEnvirWord = int16_t((envir & ~0x2800) | c.envir);
        g_->TheTimerPVAreShown = true;
        // Cell and flag are set to the same state, as a click would leave them; the cell takes -1
        // for on, not 1.
        g_->Book[2]->SetNumberSRC(2, c.option.cell, 1, c.flagBefore ? -1 : 0);
        g_->*c.option.flag = c.flagBefore;
        g_->UpdateToolStates();
        // Set in every pass, because a market report left over from one case would silence the
        // group question in the next.
        g_->MarketBordereau = c.market;
        ui::TestScript::ClearLog();
        if (c.answer)
            ui::TestScript::Answer(c.answer);
        Mark();
        ASSERT_TRUE(Click(c.option.tool));
        EXPECT_EQ(g_->*c.option.flag, c.flagAfter);
        EXPECT_EQ(Cell(c.option.cell), c.flagAfter ? -1 : 0);
        EXPECT_EQ(State(c.option.tool), Shown(c.option.tool, c.flagAfter));
        // After a refused question the marked text must still stand, so both outcomes are checked
        // with the same call.
        EXPECT_EQ(Rebuilt(), c.rebuilt);
        if (c.answer) {
            // A fatal check, since the lines below read the first message and need it to exist.
            ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
            EXPECT_EQ(ui::TestScript::Messages()[0].text, c.option.question);
            // Compared as an optional, so a message without a title does not pass for one with the
            // expected title.
            EXPECT_EQ(ui::TestScript::Messages()[0].title, std::optional<QString>(c.option.title));
            EXPECT_EQ(ui::TestScript::Messages()[0].flags, c.option.buttons);
        } else {
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        }
    }
    PassedEnvirWord = envir;
}

// Two tools share the parameter cell in row 25: the first writes -1, which means that selling
// prices are not required, and the second writes 0, which requires them again. Each one only
// informs the user and leaves the report standing.
TEST_F(ReportOptionsTest, ThePriceValidityTellsAndWritesItsCellWithoutARebuildAndTheNextBuildReadsIt) {
    const QString cost =
        QStringLiteral("ATTENTION : Si le prix de vente n'est pas valide lors de l'accès à cet état, Zexora n'imposera "
                       "pas de recalcul !\r\n\r\nAssurez vous qu'aucune des colonnes ne requière de données en PV.");
    const QString selling =
        QStringLiteral("Si le prix de vente n'est pas valide lors de l'accès à cet état, un recalcul sera demandé !");
    // One OK for each of the two clicks, taken in order.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    // Planted once for both clicks, so the check after the second proves that neither of them
    // rebuilt the report.
    Mark();
    ASSERT_TRUE(Click("ID_PRValid"));
    EXPECT_EQ(Cell(25), -1);
    // The engine's answer is the reverse of the cell: -1 in the cell gives false here, and 0 gives
    // true below.
    EXPECT_FALSE(g_->Build().SellingPricesRequired());
    ASSERT_TRUE(Click("ID_PVValid"));
    EXPECT_EQ(Cell(25), 0);
    EXPECT_TRUE(g_->Build().SellingPricesRequired());
    EXPECT_FALSE(Rebuilt());
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, cost);
    EXPECT_EQ(messages[0].title,
              std::optional<QString>(QStringLiteral("Pas de recalcul de PV même si des colonnes en PV sont affichées")));
    EXPECT_EQ(messages[0].icon, ui::vbInformation);
    EXPECT_EQ(messages[1].text, selling);
    EXPECT_EQ(messages[1].title, std::optional<QString>(QStringLiteral("Recalcul des PV pour les colonnes spéciales")));
}

// Runs the same tool twice on the same report, first refused and then accepted, so that each thing
// left alone by No is seen to change with Yes.
TEST_F(ReportOptionsTest, TheBlankReportAnsweredNoChangesNothingAndYesBuildsTheDefaultWithoutGenericProfile) {
    const QString question = QStringLiteral("Etes-vous certain de vouloir rétablir un état vierge ?");
    const QString generic = ProgramFolder + GenericProfileName;
    RecordGenericProfile(*g_->Book[2]);
    // The profile must be there first; otherwise its absence after the Yes would prove nothing.
    ASSERT_TRUE(fs::FileExists(generic));
    // A heading typed by hand, which must outlive the No and be replaced by the default template
    // after the Yes.
    g_->Book[2]->SetTextSRC(1, 8, 2, QStringLiteral("Mon entête"));
    g_->MarketBordereau = true;
    ui::TestScript::Answer(ui::vbNo);
    Mark();
    ASSERT_TRUE(Click("ID_Reinit"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{question});
    // Absent means that no title was given at all, unlike the Empty title of the refused column in
    // the words dialog.
    EXPECT_EQ(ui::TestScript::Messages()[0].titleKind(), ui::TitleKind::Absent);
    EXPECT_EQ(ui::TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_FALSE(Rebuilt());
    EXPECT_TRUE(fs::FileExists(generic));
    EXPECT_TRUE(g_->MarketBordereau);
    EXPECT_EQ(g_->Book[2]->TextSRC(1, 8, 2), QStringLiteral("Mon entête"));

    // Leaves only the second question in the log for the comparison below.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    // Given a content so that its emptiness afterwards comes from the reset.
    g_->TheMinutesToPrint = QStringLiteral("0101000000000000");
    ASSERT_TRUE(Click("ID_Reinit"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{question}) << testsupport::ScriptLog();
    // No new Mark() is needed: the text planted before the No is still there, as checked above.
    EXPECT_TRUE(Rebuilt());
    EXPECT_FALSE(fs::FileExists(generic));
    EXPECT_FALSE(g_->MarketBordereau);
    EXPECT_TRUE(g_->TheMinutesToPrint.isEmpty());
    EXPECT_NE(g_->Book[2]->TextSRC(1, 8, 2), QStringLiteral("Mon entête"));
    EXPECT_TRUE(g_->TemplateReady) << "the rebuild laid out the default template";
    // The option cells live on sheet 2, so the default template needs at least two sheets.
    EXPECT_GE(g_->Book[2]->NumSheets(), 2);
}

TEST_F(ReportOptionsTest, TheMaskQuestionAnsweredYesEndsTheGeneratorAskingForTheMinuteMode) {
    // Without the 0x2000 bit the report is not minute-oriented, which is what makes releasing the
    // mask ask its question.
    PassedEnvirWord = int16_t(PassedEnvirWord & ~0x2000);
    g_->TheTimerPVAreShown = true;
    // The option must already be on, so that the click releases it.
    g_->MaskDetailOn = true;
    g_->UpdateToolStates();
    ui::TestScript::Answer(ui::vbYes);
    ASSERT_TRUE(Click("ID_MaskDetail"));
    // Lets the queued closing work run. Deletions asked for with deleteLater() may wait for an
    // outer event loop, so the next line delivers them explicitly.
    ui::DoEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window already deleted and one merely hidden both count as ended, so the pointer is tested
    // before it is used.
    EXPECT_TRUE(!g_ || !g_->isVisible()) << "the generator ended";
    EXPECT_FALSE(FinishedFileNumber.IsHeld());
    // Both marker files must be in the program folder, where the request outlasts the closed
    // window.
    EXPECT_TRUE(fs::FileExists(ProgramFolder + MinuteModeMarkerName));
    EXPECT_TRUE(fs::FileExists(ProgramFolder + RecalcMarkerName));
}

// ---- The amount-in-words dialog -----------------------------------------------------------------

TEST_F(ReportOptionsTest, TheWordsDialogLoadsFromTheCellsAndTheWindowsVariables) {
    // One loading of the dialog: what the cells and variables hold, then what the controls must
    // show. The stored mode and the list position differ for the last entry, where mode 5 is
    // position 4.
    struct Case {
        int mode;
        QVariant column; // cell (1,14)
        QVariant unitFirst; // cell (1,15)
        QString language;
        int gender;
        QString money;
        int listPosition;
        QString letters;
        bool ticked;
        QString languageShown;
        bool wordsEnabled;
    };
    // Column 27 shows as "AA"; an empty cell, a text and 300, which is above the limit, fall back
    // to "I". Only a 1 in column 15 unticks the box. " english " finds "English" despite its
    // spaces and its case. "eur" and "FRF" are known currencies and lock the currency words, "CHF"
    // and "USD" are not.
    const Case cases[] = {
        {0, QVariant(), QVariant(), QStringLiteral("Français (standard)"), 0, QStringLiteral("CHF"), 0,
         QStringLiteral("I"), true, QStringLiteral("Français (Standard)"), true},
        {3, 27, 0, QStringLiteral(" english "), 1, QStringLiteral("eur"), 3, QStringLiteral("AA"), true,
         QStringLiteral("English"), false},
        {5, 300, 1, QStringLiteral("Deutch"), 3, QStringLiteral("FRF"), 4, QStringLiteral("I"), false,
         QStringLiteral("Deutch"), false},
        {2, QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Français (Suisse)"), 2, QStringLiteral("USD"), 2,
         QStringLiteral("I"), true, QStringLiteral("Français (Suisse)"), true},
    };
    const QString money = PassedMasterMoney;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        sheet::Workbook& t = *g_->Book[2];
        const auto put = [&](int col, const QVariant& v) {
            if (!v.isValid())
                t.SetTextSRC(2, 1, col, QString());
            else if (v.typeId() == QMetaType::QString)
                t.SetTextSRC(2, 1, col, v.toString());
            else
                t.SetNumberSRC(2, 1, col, v.toDouble());
        };
        put(14, c.column);
        put(15, c.unitFirst);
        // The variables and the cells must be set before the dialog is created, because it loads
        // them while it is constructed.
        g_->ReportedCurLetterMode = c.mode;
        g_->ReportedLanguageOfLetters = c.language;
        g_->ReportedGenreWord = c.gender;
        // The spaces around the word must be gone in the text box.
        g_->ReportedSingleCur = QStringLiteral(" dollar ");
        PassedMasterMoney = c.money;
        LettersSums d(*g_);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sommes en lettres"));
        EXPECT_EQ(d.Combo6->count(), 5);
        EXPECT_EQ(d.Combo6->currentIndex(), c.listPosition);
        EXPECT_EQ(d.Text1->text(), c.letters);
        EXPECT_EQ(d.Check1->isChecked(), c.ticked);
        EXPECT_EQ(d.Combo3->currentText(), c.languageShown);
        EXPECT_EQ(d.MonnaieSingulier->text(), QStringLiteral("dollar"));
        // On loading, only the currency decides: the first case has mode 0, no words, and still
        // finds these fields enabled. The list position counts once it changes, below.
        EXPECT_EQ(d.MonnaieSingulier->isEnabled(), c.wordsEnabled);
        EXPECT_EQ(d.Label16->isEnabled(), c.wordsEnabled);
        EXPECT_EQ(d.KnownCurrency, !c.wordsEnabled);
        // The gender is two bits: 1 for the unit and 2 for the cents. So 3 checks the first button
        // of both pairs, 2 only that of the cents and 0 neither.
        EXPECT_EQ(d.UnitOption[0]->isChecked(), (c.gender & 1) != 0);
        EXPECT_EQ(d.CentOption[0]->isChecked(), (c.gender & 2) != 0);
        // No words: the language and the currency words are out of reach; any other mode gives
        // them back, the currency words only for a currency the program does not know.
        d.Combo6->setCurrentIndex(c.listPosition == 1 ? 2 : 1);
        // The line above picks an entry other than the current one, because a combo box signals
        // only a real change.
        EXPECT_TRUE(d.Combo3->isEnabled());
        EXPECT_EQ(d.CentPluriel->isEnabled(), c.wordsEnabled);
        EXPECT_TRUE(d.UnitOption[1]->isEnabled()) << "the genders stay offered for a known currency";
        d.Combo6->setCurrentIndex(0);
        EXPECT_FALSE(d.Combo3->isEnabled());
        EXPECT_FALSE(d.SSFrame21->isEnabled());
        EXPECT_FALSE(d.CentPluriel->isEnabled());
        EXPECT_FALSE(d.UnitOption[0]->isEnabled());
        d.Combo6->setCurrentIndex(4);
        EXPECT_TRUE(d.Combo3->isEnabled());
        // Leaving the first entry frees the language for every currency, but the frame of currency
        // words only for an unknown one.
        EXPECT_EQ(d.SSFrame21->isEnabled(), c.wordsEnabled);
    }
    PassedMasterMoney = money;
    const QStringList languages{QStringLiteral("Deutch"), QStringLiteral("English"), QStringLiteral("Français (Belge)"),
                                QStringLiteral("Français (Standard)"), QStringLiteral("Français (Suisse)")};
    // A fresh dialog, because only the content and the order of the language list are of interest
    // here.
    LettersSums d(*g_);
    QStringList shown;
    for (int i = 0; i < d.Combo3->count(); ++i)
        shown << d.Combo3->itemText(i);
    EXPECT_EQ(shown, languages);
}

// Goes through the dialog three times by its tool: an OK refused and then accepted, a Cancel, and
// an OK without changes.
TEST_F(ReportOptionsTest, TheWordsDialogOkChecksTheColumnStoresTheCellsAndRebuildsCancelChangesNothing) {
    const QString refused = QStringLiteral("Mavaise spécification de colonne !");
    struct Letters {
        const char* text;
        int column; // 0: refused
    };
    // The letters count in base 26 up to 255: "AA" is 26 + 1 = 27 and "IU" is 9 * 26 + 21 = 255.
    // "iv" would be 256 and is refused for its size, not its case, as "ab" is accepted below.
    // Digits and an empty text give 0.
    for (const Letters& l : {Letters{"AA", 27}, Letters{"iv", 0}, Letters{"I", 9}, Letters{"5", 0}, Letters{"", 0},
                             Letters{"IU", 255}, Letters{"1A", 0}})
        EXPECT_EQ(LettersSums::ColumnOfLetters(QString::fromLatin1(l.text)), l.column) << l.text;

    // A refused column keeps the window open with "I" in the box.
    ui::TestScript::AnswerFormAs<LettersSums>([&](LettersSums& d) {
        // One column past the limit, so the first OK is refused and the same window goes on to the
        // second.
        d.Text1->setText(QStringLiteral("IV"));
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Text1->text(), QStringLiteral("I"));
        // Lower case is accepted: 26 + 2 = 28 is what the cell must hold.
        d.Text1->setText(QStringLiteral("ab"));
        d.Combo6->setCurrentIndex(4);
        d.Combo3->setCurrentIndex(d.Combo3->findText(QStringLiteral("English")));
        d.Check1->setChecked(false);
        d.MonnaiePluriel->setText(QStringLiteral(" livres "));
        // First button for the unit and second for the cents: bit 1 set and bit 2 clear, stored as
        // 1.
        d.UnitOption[0]->setChecked(true);
        d.CentOption[1]->setChecked(true);
        d.Command1->click();
    });
    Mark();
    ASSERT_TRUE(Click("ID_Letters"));
    // One message for two clicks on OK: the second one was accepted without a word.
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages()[0].text, refused);
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(ui::TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);
    const sheet::Workbook& t = *g_->Book[2];
    // The fifth entry has index 4 but is stored as mode 5.
    EXPECT_EQ(t.NumberSRC(2, 86, 1), 5);
    EXPECT_EQ(t.TextSRC(2, 80, 1), QStringLiteral("English"));
    EXPECT_EQ(t.NumberSRC(2, 82, 1), 1);
    EXPECT_EQ(t.NumberSRC(2, 1, 14), 28);
    // Unticking the box stores 1 here; a ticked box goes with 0 or an empty cell, as the loading
    // cases show.
    EXPECT_EQ(t.NumberSRC(2, 1, 15), 1);
    EXPECT_TRUE(Rebuilt());
    EXPECT_TRUE(DialogText7.isEmpty());
    // The rebuild read the cells back (the euro's words stay those of the known currency).
    EXPECT_EQ(g_->ReportedCurLetterMode, 5);
    EXPECT_EQ(g_->ReportedLanguageOfLetters, QStringLiteral("English"));
    EXPECT_EQ(g_->Build().GetWordsAmountColumn(), 28);
    EXPECT_FALSE(g_->Build().IsProfileParam15Off());

    // Cancel after changes: no cell, no variable, no rebuild.
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerFormAs<LettersSums>([&](LettersSums& d) {
        // Both values differ from the stored ones, so a Cancel that wrote anything would show in
        // the cells.
        d.Combo6->setCurrentIndex(1);
        d.Text1->setText(QStringLiteral("B"));
        d.Command2->click();
    });
    // The rebuild after the accepted OK cleared the text, so it is planted again.
    Mark();
    ASSERT_TRUE(Click("ID_Letters"));
    EXPECT_FALSE(Rebuilt());
    EXPECT_EQ(t.NumberSRC(2, 86, 1), 5);
    EXPECT_EQ(t.NumberSRC(2, 1, 14), 28);
    EXPECT_EQ(g_->ReportedCurLetterMode, 5);
    EXPECT_TRUE(DialogText7.isEmpty());

    // A stored mode 5 shows as the last entry and is stored as 5 again.
    ui::TestScript::AnswerFormAs<LettersSums>([&](LettersSums& d) {
        EXPECT_EQ(d.Combo6->currentIndex(), 4);
        d.Command1->click();
    });
    ASSERT_TRUE(Click("ID_Letters"));
    // If the dialog stored its list index as it is, an OK without changes would turn 5 into 4.
    EXPECT_EQ(t.NumberSRC(2, 86, 1), 5);
}

} // namespace
