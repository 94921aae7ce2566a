// The "&Arrondis" and "Met&hode" tabs of the options dialog on a real quotation window: what each
// choice leaves choosable, the confirmation of a coarser quantity rounding and what Ok stores.
#include "core/Globals.h"
#include "platform/basic/Format.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "quotewin/options/OptionForm.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

namespace {

// Keeps the entries in list order, so a comparison with its result checks both which decimals a
// combo box offers and their order. An empty list gives an empty result.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

class OptionFormRoundingTest : public testsupport::QuotationWindowFixture {
protected:
    // Must run before a form is built, since the form takes its selected buttons from these
    // members as it opens. The arguments are stored codes, not button indexes. The price defaults
    // stand for the same rounding in both methods: code 1 is Rounded[1] and minute code 0 is
    // RoundedMinute[0].
    void Stored(int bill, int minute, bool minuteOriented, int price = 1, int minutePrice = 0) {
        w_->RoundedQtyInBordereau = int16_t(bill);
        w_->RoundedQtyInMinute = int16_t(minute);
        w_->ArrondiWord = int16_t(price);
        w_->SharedRoundedMinute = int16_t(minutePrice);
        // Bit 0x2000 selects the method, set for minutes and clear for the bill. The other bits of
        // the word keep their values.
        w_->EnvirWord = int16_t(minuteOriented ? (w_->EnvirWord | 0x2000) : (w_->EnvirWord & ~0x2000));
    }
    void TearDown() override {
        // Emptied so that text left by one test does not reach the next.
        DialogText8.clear();
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
};

// Opens a form on stored codes, checks the buttons they select and presses Ok untouched. The
// quantity code of the method not in use need not survive: under the bill method a minute code 3
// comes back as 0, and under the minute method a bill code 0 comes back as 2, the unit that the
// minutes have.
TEST_F(OptionFormRoundingTest, OkWithoutChangesStoresTheSameRoundings) {
    struct Case {
        const char* name;
        int bill, minute;
        bool minuteOriented;
        // Indexes into QteBord and QteMin, which differ from the stored codes: bill code 7 selects
        // button 6, and so does code 3. Check5 tells those two apart.
        int billChoice, minuteChoice; // shown
        bool automatic;
        int storedBill, storedMinute; // after Ok
    };
    const Case cases[] = {
        {"automatic adjustment", 3, 0, false, 6, 6, true, 3, 6},
        {"minutes to the millionth", 7, 6, true, 6, 6, false, 7, 6},
        {"bill to the unit", 2, 3, false, 2, 0, false, 2, 0},
        {"minutes to the unit", 0, 3, true, 2, 3, false, 2, 3},
    };
    for (const Case& c : cases) {
        Stored(c.bill, c.minute, c.minuteOriented);
        OptionForm form;
        EXPECT_TRUE(form.Rounding().QteBord[size_t(c.billChoice)]->isChecked()) << c.name;
        EXPECT_TRUE(form.Rounding().QteMin[size_t(c.minuteChoice)]->isChecked()) << c.name;
        EXPECT_EQ(form.Rounding().Check5->isChecked(), c.automatic) << c.name;
        form.Command1->click();
        EXPECT_EQ(w_->RoundedQtyInBordereau, c.storedBill) << c.name;
        EXPECT_EQ(w_->RoundedQtyInMinute, c.storedMinute) << c.name;
        EXPECT_EQ((w_->EnvirWord & 0x2000) != 0, c.minuteOriented) << c.name;
        // The price code of the unused method is derived too. Under the minute method ArrondiWord
        // is the minute code plus one, here 0 + 1 = 1.
        if (c.minuteOriented)
            EXPECT_EQ(w_->ArrondiWord, 1) << c.name;
        else
            EXPECT_EQ(w_->SharedRoundedMinute, 0) << c.name;
    }
}

TEST_F(OptionFormRoundingTest, ACoarserQuantityRoundingIsConfirmedOnceAndNoKeepsTheStoredOne) {
    const QString billText = QStringLiteral(
        "Le fait d'arrondir les quantités à un niveau supérieur au niveau courant risque de modifier certaines "
        "quantités dans le bordereau (en supprimant les décimales non souhaitées).\r\n\r\n"
        "Etes-vous certain de vouloir le faire ?");
    // Bill code 7 is the millionth and minute code 0 the thousandth, so both rows have coarser
    // choices left to ask about.
    Stored(7, 0, false);
    OptionForm form;
    ASSERT_TRUE(form.Rounding().QteBord[6]->isChecked());
    // Queued before the click, because the question opens and is answered inside click().
    ui::TestScript::Answer(ui::vbNo);
    form.Rounding().QteBord[0]->click();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    // A copy, so that messages logged later cannot change what is compared here.
    const ui::DialogRecord asked = ui::TestScript::Messages().back();
    EXPECT_EQ(asked.text, billText);
    EXPECT_EQ(asked.title.value_or(QString()),
              QStringLiteral("ATTENTION : risque d'altération de la précision des quantités bordereau déjà entrées"));
    EXPECT_TRUE(form.Rounding().QteBord[6]->isChecked());
    EXPECT_EQ(Items(form.Rounding().ShowDecQty), QStringList{QStringLiteral("6")});

    ui::TestScript::Answer(ui::vbYes);
    form.Rounding().QteBord[0]->click();
    EXPECT_EQ(ui::TestScript::Messages().size(), 2u);
    EXPECT_TRUE(form.Rounding().QteBord[0]->isChecked());
    // No answer is queued for this click. The unit is coarser than both the stored millionth and
    // the hundredth just confirmed, so a question would show as a third message.
    form.Rounding().QteBord[2]->click();
    EXPECT_EQ(ui::TestScript::Messages().size(), 2u) << "a second coarser choice asks nothing";
    EXPECT_TRUE(form.Rounding().QteBord[2]->isChecked());
    EXPECT_EQ(Items(form.Rounding().ShowDecQty).front(), QStringLiteral("0"));
    // A finer rounding than the stored one is never questioned, on the minutes either.
    form.Rounding().Option4[1]->click();
    form.Rounding().QteMin[6]->click();
    EXPECT_EQ(ui::TestScript::Messages().size(), 2u);
    ui::TestScript::Answer(ui::vbNo);
    // The Yes given for the bill does not cover the minutes: the unit is coarser than their stored
    // thousandth, so this row asks its own question.
    form.Rounding().QteMin[3]->click();
    ASSERT_EQ(ui::TestScript::Messages().size(), 3u);
    EXPECT_EQ(ui::TestScript::Messages().back().title.value_or(QString()),
              QStringLiteral("ATTENTION : risque d'altération de la précision des quantités de minutes déjà entrées"));
    // The selection returns to the button of the stored code, not to button 6, which was selected
    // just before the refused click.
    EXPECT_TRUE(form.Rounding().QteMin[0]->isChecked()) << "No selects the stored minute rounding again";
    // The bill was confirmed and moved to the unit in the form, yet the window still holds code 7,
    // since choices stay in the form until Ok.
    form.Command2->click();
    EXPECT_EQ(w_->RoundedQtyInBordereau, 7) << "Cancel stores nothing";
}

// Except at the millionth, the lists below start at the quantity's decimals plus the price's, not
// below 0, and end at 2. A hundredth with tens gives 2 - 1 = 1, so 1 and 2 are offered; a unit
// with thousands gives 0 - 3, raised to 0. A list with a single entry is disabled.
TEST_F(OptionFormRoundingTest, ThePriceDecimalsOfferedFollowTheMethodAndBothRoundings) {
    struct Case {
        const char* name;
        bool minuteOriented;
        int quantityChoice, priceChoice; // QteBord/Rounded or QteMin/RoundedMinute
        QStringList offered;
        bool choosable;
    };
    const Case cases[] = {
        {"bill, tenth, tenth", false, 1, 2, {"2"}, false},
        {"bill, unit, tenth", false, 2, 2, {"1", "2"}, true},
        {"bill, unit, thousands", false, 2, 6, {"0", "1", "2"}, true},
        {"bill, hundredth, tens", false, 0, 4, {"1", "2"}, true},
        {"minutes, millionth, hundreds", true, 6, 4, {"0", "1", "2"}, true},
        {"minutes, thousandth, hundreds", true, 0, 4, {"1", "2"}, true},
        {"minutes, thousandth, tens", true, 0, 3, {"2"}, false},
    };
    for (const Case& c : cases) {
        // Stored at the unit, so that no choice of the cases is coarser and questioned.
        Stored(2, 3, c.minuteOriented);
        OptionForm form;
        (c.minuteOriented ? form.Rounding().QteMin : form.Rounding().QteBord)[size_t(c.quantityChoice)]
            ->click();
        if (c.minuteOriented)
            form.Rounding().RoundedMinute[size_t(c.priceChoice)]->click();
        else
            form.Rounding().Rounded[size_t(c.priceChoice)]->click();
        EXPECT_EQ(Items(form.Rounding().ShowDecPrice), c.offered) << c.name;
        EXPECT_EQ(form.Rounding().ShowDecPrice->isEnabled(), c.choosable) << c.name;
        // The bill's price row follows the minutes' choice one index further on: RoundedMinute[4]
        // selects Rounded[5].
        if (c.minuteOriented) {
            EXPECT_TRUE(form.Rounding().Rounded[size_t(c.priceChoice + 1)]->isChecked()) << c.name;
        }
    }
}

TEST_F(OptionFormRoundingTest, SwitchingMethodAndDecimalsStoreWhatTheTabsShow) {
    Stored(0, 3, true, 1, 2);
    // Both counts are stored as the list position plus one, with 0 for never set. The 3 below
    // therefore selects the third entry, "2".
    w_->NbDecQty = 0;
    w_->NbDecPrice = 3;
    {
        OptionForm form;
        EXPECT_FALSE(form.Rounding().QteBord[0]->isEnabled())
            << "the bill's choices belong to the other method";
        EXPECT_TRUE(form.Rounding().QteBord[2]->isChecked()) << "the bill follows the minutes' unit";
        // Minute price code 2 selects Rounded[3], although the window holds 1 in ArrondiWord.
        EXPECT_TRUE(form.Rounding().Rounded[3]->isChecked());
        // The samples: prices to the unit shown with two decimals, quantities to the unit.
        EXPECT_EQ(form.Rounding().Label54->text(), basic::Format(1234568.0, QStringLiteral("#,##0.00")));
        EXPECT_EQ(form.Rounding().Label56->text(), basic::Format(12.0, QStringLiteral("#,##0.")));
        EXPECT_EQ(form.Rounding().ShowDecQty->currentText(), QStringLiteral("0"))
            << "a count never set shows the first";
        EXPECT_EQ(form.Rounding().ShowDecPrice->currentText(), QStringLiteral("2"));
        // Changing to the bill method resets the minute row to its first buttons, while the bill
        // keeps the unit it had taken from the minutes.
        form.Rounding().Option4[0]->click();
        EXPECT_TRUE(form.Rounding().QteMin[0]->isChecked());
        EXPECT_TRUE(form.Rounding().RoundedMinute[0]->isChecked());
        // isHidden is used because this form is never shown, and isVisible would be false for both
        // labels.
        EXPECT_FALSE(form.Rounding().Label9->isHidden());
        EXPECT_TRUE(form.Rounding().Label6->isHidden());
        form.Rounding().ShowDecPrice->setCurrentIndex(0);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
        // sent by hand to reach the form's handler.
        emit form.Rounding().ShowDecPrice->activated(0);
        form.Command1->click();
    }
    EXPECT_EQ(w_->EnvirWord & 0x2000, 0);
    EXPECT_EQ(w_->RoundedQtyInMinute, 0);
    EXPECT_EQ(w_->SharedRoundedMinute, 0);
    // The window began with bill code 0. The unit taken from the minutes is what Ok stores, as are
    // the price code 3 and the first entry for the quantity decimals.
    EXPECT_EQ(w_->RoundedQtyInBordereau, 2);
    EXPECT_EQ(w_->ArrondiWord, 3);
    EXPECT_EQ(w_->NbDecQty, 1);
    EXPECT_EQ(w_->NbDecPrice, 1) << "the price list offered 0 to 2 for the unit and unit prices";

    // A price rounding never set and an alignment never set are repaired as the dialog opens.
    w_->ArrondiWord = 0;
    w_->AlignTheQuantity = 0;
    OptionForm form;
    // The repair is written to the window itself by the constructor, before any button is pressed.
    EXPECT_EQ(w_->ArrondiWord, 1);
    EXPECT_EQ(w_->AlignTheQuantity, 2);
    EXPECT_TRUE(form.Rounding().Rounded[1]->isChecked());
    // The automatic adjustment takes both quantity roundings to the millionth and leaves them
    // unchoosable; the sample shows the plain number.
    form.Rounding().Check5->click();
    EXPECT_TRUE(form.Rounding().QteBord[6]->isChecked());
    EXPECT_TRUE(form.Rounding().QteMin[6]->isChecked());
    EXPECT_FALSE(form.Rounding().QteBord[2]->isEnabled());
    EXPECT_FALSE(form.Rounding().ShowDecQty->isEnabled());
    EXPECT_EQ(form.Rounding().Label56->text(), QStringLiteral("12.345678"));
    form.Command1->click();
    // The adjustment is stored as bill code 3, not as the 7 of a millionth chosen by hand. The
    // minutes get 6 although the bill method is in use.
    EXPECT_EQ(w_->RoundedQtyInBordereau, 3);
    EXPECT_EQ(w_->RoundedQtyInMinute, 6);
}

TEST_F(OptionFormRoundingTest, ThePicturesAlignTheSamplesAndOkStoresTheAlignments) {
    // The codes do not follow the order of the pictures: 1 is left, 2 right and 3 centred, while
    // the pictures run left, centre, right. Code 3 thus selects picture 1, and picture 0 is stored
    // as code 1.
    w_->AlignTheQuantity = 3;
    w_->AlignThePrices = 0;
    {
        OptionForm form;
        EXPECT_EQ(w_->AlignThePrices, 2) << "an alignment never set becomes right as the dialog opens";
        EXPECT_TRUE(form.Rounding().Image1[1]->isChecked()) << "centred";
        EXPECT_FALSE(form.Rounding().Image1[0]->isChecked());
        EXPECT_TRUE(form.Rounding().Label56->alignment() & Qt::AlignHCenter);
        EXPECT_TRUE(form.Rounding().Image2[2]->isChecked()) << "right";
        form.Rounding().Image1[0]->click();
        EXPECT_TRUE(form.Rounding().Image1[0]->isChecked());
        EXPECT_FALSE(form.Rounding().Image1[1]->isChecked());
        EXPECT_TRUE(form.Rounding().Label56->alignment() & Qt::AlignLeft);
        form.Rounding().Image2[1]->click();
        form.Command1->click();
    }
    EXPECT_EQ(w_->AlignTheQuantity, 1);
    EXPECT_EQ(w_->AlignThePrices, 3);
    OptionForm form;
    form.Rounding().Image1[2]->click();
    form.Command2->click();
    EXPECT_EQ(w_->AlignTheQuantity, 1) << "Cancel stores nothing";
}

} // namespace

// Opened by its tool the dialog lies within the screen's available area with its buttons in it; on
// a screen of 1600 by 1000 the rounding page shows whole, without scrolling.
TEST_F(OptionFormRoundingTest, TheDialogFitsTheScreenWithItsButtonsInReach) {
    // Proves that the callback ran. Without it, a dialog that failed to open would skip the checks
    // inside and the test would still pass.
    bool answered = false;
    ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
        answered = true;
        const auto expectFits = [&form](const QRect& available) {
            EXPECT_TRUE(available.contains(form.frameGeometry()))
                << form.frameGeometry().width() << "x" << form.frameGeometry().height();
            for (const QPushButton* button : {form.Command1, form.Command2}) {
                EXPECT_TRUE(button->isVisible());
                // The button's corner is mapped into the form's coordinates, because its own
                // position is relative to its parent, which need not be the form.
                EXPECT_TRUE(form.rect().contains(QRect(button->mapTo(&form, QPoint(0, 0)), button->size())))
                    << button->text().toStdString();
            }
        };
        expectFits(form.screen()->availableGeometry());
        // A desktop of 1600 by 1000 with a panel along its bottom.
        const QRect desktop(0, 0, 1600, 960);
        form.FitToScreen(desktop);
        form.move(desktop.topLeft());
        // Lets pending resize and layout events take effect before the geometry is measured again.
        QApplication::processEvents();
        expectFits(desktop);
        const QWidget* page = form.Page(OptionForm::RoundingTab);
        // A page at least as large as its size hint has room for its whole content, so nothing
        // needs scrolling.
        EXPECT_GE(page->height(), page->sizeHint().height());
        EXPECT_GE(page->width(), page->sizeHint().width());
        form.Command2->click();
    });
    Click(QStringLiteral("ID_OPTRound"));
    EXPECT_TRUE(answered);
}
