// The choice the anomaly search asks for: the boxes from the flags of the session, each button's
// mask, and the close box that changes nothing.
#include "tests/support/OpenQuotationFixture.h"

#include "platform/ui/Modal.h"
#include "platform/ui/controls/Buttons.h"
#include "quotewin/environment/TroubleShootings.h"

namespace {

using ui::TestScript;

class TroubleShootingsTest : public testsupport::OpenQuotationFixture {
protected:
    // The dialog shown as the build-up view shows it, `act` playing the user.
    static void Show(const std::function<void(TroubleShootings&)>& act) {
        // This global outlives the dialog, so an "OK" left by an earlier showing would otherwise
        // pass for the answer of a cancelled or closed one.
        DialogText1.clear();
        // Registered before the dialog is shown, because the modal call returns only once the
        // dialog has closed.
        TestScript::AnswerFormAs<TroubleShootings>(act);
        TroubleShootings dialog;
        ui::ShowModal(dialog);
    }
    // Indexes come out in ascending order, so the lists compared with them must be sorted too.
    static std::vector<int> Ticked(TroubleShootings& d) {
        std::vector<int> ticked;
        for (size_t i = 0; i < d.Check1.size(); ++i)
            if (d.Check1[i]->Value() == ui::vbChecked)
                ticked.push_back(int(i));
        return ticked;
    }
    static void Tick(TroubleShootings& d, const std::vector<int>& boxes) {
        // Clearing first makes the ticked set exactly `boxes`, whatever the flags had ticked at
        // opening.
        for (ui::CheckBox* box : d.Check1)
            box->SetValue(ui::vbUnchecked);
        for (int i : boxes)
            d.Check1[size_t(i)]->SetValue(ui::vbChecked);
    }
};

TEST_F(TroubleShootingsTest, TheFirstOpeningShowsTheStartUpFlags) {
    // As the main window's load leaves them.
    AnomalyCheckFlags = 35;
    // 35 is 1 + 2 + 32, bits 0, 1 and 5; confirming with button 1 and no change must give 35 back.
    Show([](TroubleShootings& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Recherche d'anomalies"));
        EXPECT_EQ(Ticked(d), (std::vector<int>{0, 1, 5}));
        EXPECT_EQ(d.Check1[6]->Caption(), QStringLiteral("Les lignes chiffrées sans référence"));
        EXPECT_TRUE(d.Command1[1]->Default());
        EXPECT_TRUE(d.Command1[2]->Cancel());
        d.Command1_Click(1);
    });
    EXPECT_EQ(AnomalyCheckFlags, 35);
    EXPECT_EQ(DialogText1, QStringLiteral("OK"));
}

struct ButtonCase {
    const char* name;
    std::vector<int> boxes;
    int button;
    // The session's flags expected after the button, not only what this case's boxes add up to.
    int flags;
    QString answer;
};

TEST_F(TroubleShootingsTest, EachButtonGivesItsMaskAndTheNextOpeningShowsTheBoxesLastUsed) {
    // The order matters: each case opens on the flags the one before left. Box i counts 2^i, so
    // all seven give 127, and button 0 adds 1024. The cancelled case therefore expects the 1024 of
    // the case above it, not 4 + 8.
    const std::vector<ButtonCase> cases = {
        {"no box, the whole quotation", {}, 1, 0, QStringLiteral("OK")},
        {"every box, the whole quotation", {0, 1, 2, 3, 4, 5, 6}, 1, 127, QStringLiteral("OK")},
        {"boxes 0 and 6, this sheet only", {0, 6}, 0, 1 + 64 + 1024, QStringLiteral("OK")},
        {"no box, this sheet only", {}, 0, 1024, QStringLiteral("OK")},
        {"cancelled after ticking", {2, 3}, 2, 1024, QString()},
    };
    AnomalyCheckFlags = 35;
    std::vector<int> expectedShown{0, 1, 5};
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show([&](TroubleShootings& d) {
            EXPECT_EQ(Ticked(d), expectedShown);
            Tick(d, c.boxes);
            d.Command1_Click(c.button);
        });
        EXPECT_EQ(AnomalyCheckFlags, c.flags);
        EXPECT_EQ(DialogText1, c.answer);
        // Button 2 drops the ticks, so the next opening would still show the earlier boxes.
        if (c.button != 2)
            expectedShown = c.boxes;
    }
}

TEST_F(TroubleShootingsTest, TheCloseBoxKeepsTheFlagsAndAnswersNothing) {
    // 1024 + 64 + 1: bits 0 and 6 tick their boxes, while 1024 ticks none.
    AnomalyCheckFlags = 1089;
    Show([](TroubleShootings& d) {
        EXPECT_EQ(Ticked(d), (std::vector<int>{0, 6}));
        Tick(d, {1, 2, 3});
        d.close();
    });
    EXPECT_EQ(AnomalyCheckFlags, 1089);
    EXPECT_EQ(DialogText1, QString());
}

} // namespace
