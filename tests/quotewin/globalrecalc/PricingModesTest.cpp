/*
 * Drives the pricing mode combo on a small priced quotation and checks what the change leaves in
 * the environment workbook: formulas, locks, hidden columns, kept coefficients, messages and
 * flags. The first fixture opens a quotation and enters its costs, so its tests start with a price
 * already calculated and go from mode to mode, reading cells back after each change. Answers to
 * dialogs are queued before the change that raises them, and the log is cleared when a later check
 * must see new messages alone. A second fixture creates two quotations in a row and checks which
 * cells of their rate sheets are locked.
 */
#include "tests/quotewin/globalrecalc/EnvironFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "platform/ui/TestScript.h"

namespace {

using testsupport::EnvironFixture;

// Compared as a whole with the recorded message, so the \r separators and the spacing are part of
// what is checked.
const QString ModeOneNotice =
    QStringLiteral("ATTENTION\rVous avez choisi un mode qui emploie deux types de calculs d'environnement imbriqués. Ce "
                   "mode implique des calculs de prix de vente sensiblement plus longs qu'en mode 'Environnement seul' "
                   "ou en mode 'Coefficients seuls'.\rSi vous souhaitez gagner du temps, n'employez ce mode qu'en "
                   "phase finale d'un devis !");
const QString FormulasQuestion = QStringLiteral(
    "ATTENTION\rVous avez entré des formules dans les onglets 'Personnel' et 'Fournitures'.Le changement de mode "
    "d'environnement retient les valeurs résultantes mais pas les formules. Si vous repassez ultérieurement en mode "
    "'Coefficients seuls', ces formules seront perdues.\r\rDésirez-vous tout de même changer le mode ?");

// The pricing modes chosen through the main toolbar's combo on a new quotation's environment:
// 400 of labour on kind 1 and 600 of supplies on kind 1, sold 1500 (a global coefficient of 1.5).
class PricingModesTest : public EnvironFixture {
protected:
    // The costs go in after the view is open, since they are written through w_. A failed ASSERT
    // here stops the setup, and GoogleTest then skips the test body, so the tests use w_ without
    // checking it again.
    void SetUp() override {
        EnvironFixture::SetUp();
        w_ = OpenInViewE(Leaves(2), QStringLiteral("Modes"));
        ASSERT_NE(w_, nullptr);
        Costs(w_, 400, 600, 1500);
    }
    double SellingTotal() { return Number(w_, Labour, 104, 11) + Number(w_, Supply, 104, 9); }
    Poste* w_ = nullptr;
};

// Goes 2, 0, 2 on one quotation, because the return to mode 2 can only be judged against what the
// stay in mode 0 kept.
TEST_F(PricingModesTest, EachModeLaysOutItsFormulasAndKeepsTheOthersCoefficientsForTheWayBack) {
    sheet::Workbook& book = Env(w_);
    ASSERT_EQ(Text(w_, Labour, 115, 14), QStringLiteral("NOCOEFF"));
    ASSERT_DOUBLE_EQ(Number(w_, Calc, 10, 3), 1.5);

    // A first mode 2: every coefficient takes the global one.
    ChooseMode(2);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(w_->PVMode, 2);
    EXPECT_EQ(Text(w_, Labour, 115, 14), QStringLiteral("COEFF"));
    // A kind's row is its number plus 4, so row 5 is kind 1. The sample takes the first and last
    // rows as well as rows without costs, which get the global coefficient too.
    for (int r : {4, 5, 60, 103}) {
        EXPECT_DOUBLE_EQ(Number(w_, Labour, r, 9), 1.5) << r;
        EXPECT_DOUBLE_EQ(Number(w_, Supply, r, 7), 1.5) << r;
        // arg() replaces both %1 markers, which gives C5*I5 for row 5: cost times the user's
        // coefficient.
        EXPECT_EQ(Formula(w_, Labour, r, 11), QStringLiteral("C%1*I%1").arg(r));
        EXPECT_EQ(Formula(w_, Supply, r, 9), QStringLiteral("C%1*G%1").arg(r));
    }
    // In mode 2 the selling price is a result of the two sheets, hence the formula and the lock;
    // in mode 0 the same cell is unlocked again.
    EXPECT_EQ(Formula(w_, Calc, 7, 3), QStringLiteral("Personnel!C110+Fournitures!C108"));
    EXPECT_TRUE(book.Formats().LockedSRC(Calc, 7, 3));
    EXPECT_EQ(Text(w_, Calc, 2, 8), QStringLiteral("ATTENTION : Mode 'COEFFICIENTS SEULS'"));
    EXPECT_TRUE(book.Formats().FontSRC(Calc, 2, 8).bold);
    EXPECT_EQ(Text(w_, Labour, 3, 9), QStringLiteral("K environ. (PV/Coût)"));
    EXPECT_FALSE(book.Formats().LockedSRC(Labour, 50, 9));
    EXPECT_TRUE(book.Formats().LockedSRC(Labour, 50, 10));
    EXPECT_TRUE(book.Layout().IsColumnVisible(9, Labour));
    EXPECT_FALSE(book.Layout().IsColumnVisible(10, Labour));
    EXPECT_TRUE(book.Layout().IsColumnVisible(11, Labour));
    EXPECT_EQ(book.Layout().ColWidth(12, Labour), 0);
    EXPECT_EQ(book.Layout().ColWidth(15, Labour), 0);
    EXPECT_FALSE(book.Layout().IsColumnVisible(8, Supply));
    // 400 x 1.5 + 600 x 1.5 = 1500: the first change to mode 2 must not move the price.
    EXPECT_DOUBLE_EQ(Number(w_, Calc, 7, 3), 1500);
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 115, 12), 1500);

    // The user's coefficient of labour kind 3 survives a stay in mode 0.
    book.SetNumberSRC(Labour, 7, 9, 2);
    // No question is expected here, since the coefficient just entered is a number and not a
    // formula.
    ChooseMode(0);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    // The price now reads column J, which points to the single global coefficient, instead of the
    // user's column I.
    EXPECT_EQ(Formula(w_, Labour, 5, 11), QStringLiteral("C5*J5"));
    EXPECT_EQ(Formula(w_, Labour, 5, 10), QStringLiteral("Calcul2!$C$10"));
    EXPECT_EQ(Formula(w_, Supply, 5, 8), QStringLiteral("Calcul2!$C$10"));
    EXPECT_EQ(Formula(w_, Labour, 110, 3), QStringLiteral("C108*Calcul2!C10"));
    EXPECT_EQ(Formula(w_, Supply, 108, 3), QStringLiteral("C106*Calcul2!C10"));
    for (int col : {9, 10, 11})
        EXPECT_FALSE(book.Layout().IsColumnVisible(col, Labour)) << col;
    EXPECT_FALSE(book.Formats().LockedSRC(Calc, 7, 3));
    // Still 1500 although kind 3 was set to 2: that kind carries no cost, so its coefficient adds
    // nothing.
    EXPECT_DOUBLE_EQ(Number(w_, Calc, 7, 3), 1500);
    EXPECT_TRUE(Text(w_, Calc, 2, 8).isEmpty());
    // Column N holds the user's coefficient while mode 0 is active; the return to mode 2 puts it
    // back in column I.
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 7, 14), 2);

    ChooseMode(2);
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 7, 9), 2);
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 5, 9), 1.5);
    EXPECT_TRUE(w_->GlobalPVIsWrong);
}

TEST_F(PricingModesTest, ModeOneSharesTheEnvironmentSoThatTheKindsAddUpToTheSellingPrice) {
    ui::TestScript::Answer(ui::vbOK);
    ChooseMode(1);
    ASSERT_EQ(ui::TestScript::MessageTexts(), QStringList{ModeOneNotice});
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbInformation);
    EXPECT_EQ(Text(w_, Labour, 115, 14), QStringLiteral("COEFF"));
    // Price is cost plus a share of the environment. For labour kind 1 that is 400 + 200 = 600,
    // which gives the 1.5 checked in column J below.
    EXPECT_EQ(Formula(w_, Labour, 5, 11), QStringLiteral("(L5*$L$111)+C5"));
    // The test on C5 avoids a division by zero: a kind without cost shows the global coefficient.
    EXPECT_EQ(Formula(w_, Labour, 5, 10), QStringLiteral("IF(C5<>0,K5/C5,Calcul2!C10)"));
    EXPECT_EQ(Formula(w_, Supply, 5, 8), QStringLiteral("IF(C5<>0,I5/C5,Calcul2!C10)"));
    EXPECT_EQ(Formula(w_, Calc, 3, 8), QStringLiteral("Fournitures!E106"));
    EXPECT_EQ(Text(w_, Labour, 3, 9), QStringLiteral("Ventilation de l'environ- nement"));
    EXPECT_NEAR(SellingTotal(), 1500, 1e-6);
    // Calcul2's H3 reads this cell, so both must be empty once the shares add up to the selling
    // price.
    EXPECT_EQ(Text(w_, Supply, 106, 5), QString());
    EXPECT_EQ(Text(w_, Calc, 3, 8), QString());
    EXPECT_NEAR(Number(w_, Labour, 5, 10), 1.5, 1e-6);

    // Labour kind 1 fixed at 2: its price is 800, and the supplies take the rest of the 1500.
    sheet::Workbook& book = Env(w_);
    // Fixing a kind takes two writes: its share in column L is emptied and its coefficient goes
    // into column N. ApplyEnvironMode then works the sheet out again from them.
    book.Ranges().ClearCells(Labour, sheet::Range::Cell(5, 12), sheet::ClearKind::Contents);
    book.SetNumberSRC(Labour, 5, 14, 2);
    w_->Environment().ApplyEnvironMode();
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 5, 10), 2);
    EXPECT_DOUBLE_EQ(Number(w_, Labour, 5, 11), 800);
    // 1500 - 800 = 700, so the supplies drop from 900 to absorb what labour gained.
    EXPECT_NEAR(Number(w_, Supply, 5, 9), 700, 1e-6);
    EXPECT_NEAR(SellingTotal(), 1500, 1e-6);
    EXPECT_EQ(Text(w_, Supply, 106, 5), QString());
    EXPECT_EQ(book.Formats().PatternSRC(Labour, 5, 10).foreground.value, 12640511);

    // A second 0 to 1 asks nothing more of the user than the first; 1 to 2 and back tell nothing.
    ui::TestScript::ClearLog();
    ChooseMode(2);
    ChooseMode(1);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
}

TEST_F(PricingModesTest, TheActiveModeChangesNothingButTheQuotationIsModified) {
    ChooseMode(2);
    const QString before = Formula(w_, Labour, 5, 11);
    // Reset after the first change, so that a non-zero value below can come only from choosing the
    // same mode again.
    w_->State().NeedToSave = 0;
    ChooseMode(2);
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_EQ(Formula(w_, Labour, 5, 11), before);
    EXPECT_EQ(ComboIndex(), 2);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
}

TEST_F(PricingModesTest, LeavingCoefficientsThatReadOtherSheetsAsksFirst) {
    ChooseMode(2);
    sheet::Workbook& book = Env(w_);
    // A formula in the resulting coefficient column is not the user's coefficient.
    book.SetFormulaSRC(Labour, 7, 10, QStringLiteral("Calcul1!B5"));
    // Recomputes the flag from the cells as they stand; with a formula in column J alone it must
    // come out false.
    w_->Environment().SetCoeffsAreAutoSet();
    EXPECT_FALSE(w_->CoeffsAreAutoSet);
    book.SetFormulaSRC(Labour, 7, 9, QStringLiteral("Calcul1!B5"));
    // Lowered so that the check after the refusal shows the flag being raised even when the mode
    // stays the same.
    w_->GlobalPVIsWrong = false;

    ui::TestScript::Answer(ui::vbNo);
    ChooseMode(0);
    ASSERT_EQ(ui::TestScript::MessageTexts(), QStringList{FormulasQuestion});
    const ui::DialogRecord question = ui::TestScript::Messages().front();
    EXPECT_EQ(question.buttons, ui::vbYesNo);
    EXPECT_EQ(question.icon, ui::vbQuestion);
    // The second button is No, so pressing Enter by reflex keeps the formulas.
    EXPECT_EQ(question.defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(question.titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(w_->PVMode, 2);
    // The combo had already moved to 0 when the question came up, so a refusal has to bring it
    // back to 2.
    EXPECT_EQ(ComboIndex(), 2);
    EXPECT_EQ(Formula(w_, Labour, 7, 9), QStringLiteral("Calcul1!B5"));
    EXPECT_TRUE(w_->CoeffsAreAutoSet);
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    // The refusal path must also release both running flags and enable the window again, as a
    // disabled one takes no input.
    EXPECT_FALSE(w_->Environment().EnvironBusy);
    EXPECT_FALSE(w_->ModeChangeRunning);
    EXPECT_TRUE(w_->isEnabled());

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    ChooseMode(0);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{FormulasQuestion});
    EXPECT_EQ(w_->PVMode, 0);
}

TEST_F(PricingModesTest, ARenamedPriceSummaryIsNamedByItsNameInTheRewrittenFormulas) {
    // Renamed before the mode change, with a name containing spaces, which formulas must put
    // between single quotes.
    Env(w_).SetSheetName(Calc, QStringLiteral("Prix de vente"));
    ui::TestScript::Answer(ui::vbOK);
    ChooseMode(1);
    EXPECT_EQ(Formula(w_, Labour, 9, 10), QStringLiteral("IF(C9<>0,K9/C9,'Prix de vente'!C10)"));
    EXPECT_EQ(Formula(w_, Supply, 9, 8), QStringLiteral("IF(C9<>0,I9/C9,'Prix de vente'!C10)"));
    EXPECT_NEAR(SellingTotal(), 1500, 1e-6);
    // A workbook read under mode 1 whose summary was renamed since: the formulas follow the name.
    Env(w_).SetFormulaSRC(Labour, 9, 10, QStringLiteral("IF(C9<>0,K9/C9,1)"));
    // The formula set above holds the constant 1 where the reference belongs, so the rewrite
    // cannot depend on finding an old sheet name in it.
    w_->Environment().RenameCoefficientFormulas();
    EXPECT_EQ(Formula(w_, Labour, 9, 10), QStringLiteral("IF(C9<>0,K9/C9,'Prix de vente'!C10)"));
}

TEST_F(PricingModesTest, LeavingTheEnvironmentWritesTheCoefficientsOncePerGlobalRecalculation) {
    PosteEnvironment& environment = w_->Environment();
    QuotationSlot& slot = Slot();
    // With FormMDIEnv set, AlreadyDoneEnv decides: at 0 the coefficients are written, and at 1 the
    // call leaves the slot alone.
    environment.FormMDIEnv = true;
    environment.AlreadyDoneEnv = 0;
    environment.ApplyEnvironCoeffsOnLeave();
    EXPECT_DOUBLE_EQ(slot.SupplyCoefficients[1], 1.5);
    // Zeroed so that a second write would show; the value staying 0 proves the call skipped it.
    slot.SupplyCoefficients.fill(0);
    environment.ApplyEnvironCoeffsOnLeave();
    EXPECT_DOUBLE_EQ(slot.SupplyCoefficients[1], 0);
    EXPECT_EQ(environment.AlreadyDoneEnv, 1);
    // Without FormMDIEnv the write takes place even though AlreadyDoneEnv is still 1.
    environment.FormMDIEnv = false;
    environment.ApplyEnvironCoeffsOnLeave();
    EXPECT_DOUBLE_EQ(slot.SupplyCoefficients[1], 1.5);
}

} // namespace

namespace {

// A new quotation made while another one is current: its environment is laid out for it too, so
// that its rate sheets take the user's entries.
class NewQuotationEnvironmentTest : public testsupport::OpenQuotationFixture {};

TEST_F(NewQuotationEnvironmentTest, TheRateSheetsOfANewQuotationAreOpenToTyping) {
    Poste* first = NewQuotation(QStringLiteral("Premier.dev"));
    ASSERT_NE(first, nullptr) << testsupport::ScriptLog();
    Poste* second = NewQuotation(QStringLiteral("Second.dev"));
    ASSERT_NE(second, nullptr) << testsupport::ScriptLog();
    // The first quotation is checked after the second exists, so a layout that disturbed the
    // earlier one would fail here as well.
    for (Poste* w : {first, second}) {
        const sheet::Workbook& book = w->Environment().Book();
        // The label and the rate of a labour kind, the label of a supply kind.
        EXPECT_FALSE(book.Formats().LockedSRC(3, 5, 2));
        EXPECT_FALSE(book.Formats().LockedSRC(3, 5, 20));
        EXPECT_FALSE(book.Formats().LockedSRC(4, 5, 2));
        // The costs stay the refresh's.
        EXPECT_TRUE(book.Formats().LockedSRC(3, 5, 3));
    }
}

} // namespace
