// The status area of the real main window: the seven panels, the clearing of the status text, the
// creeping progress bar, the tool descriptions under the pointer and the maker's address.
#include "core/Globals.h"
#include "core/URLCalls.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The real main window runs on a manual clock here, so a test moves its timers with Advance and
// waits for no real time.
class Status : public ::testing::Test {
protected:
    void SetUp() override {
        // The click test reads the whole log and compares it with an exact list, so entries left
        // by an earlier test would make it fail.
        ui::TestScript::ClearLog();
        // The window's timers run on the manual clock: it is in place before the window is made.
        program_.emplace();
        Main().MDIForm_Load();
    }
    void TearDown() override {
        // ProgressTarget and ToolEventsEnabled are globals that outlive the program object. Tests
        // change both, so they are put back for the next one.
        program_.reset();
        ProgressTarget = 0;
        ToolEventsEnabled = true;
    }
    MDIZX& Main() { return program_->Main(); }
    ui::StatusBar& Bar() { return *Main().StatusBar; }
    QString Text() { return Bar().PanelText(1); }
    // Brings the clock to just after a tick that cleared the status text.
    void ToAClearingTick() {
        // The load leaves the cycle of four ticks at an unknown phase. A text is written and the
        // clock stepped a second at a time until it vanishes; with a clearing every fourth tick,
        // four steps are enough from any phase.
        Main().SetStatusText(1, QStringLiteral("x"));
        for (int tick = 0; tick < 4 && !Text().isEmpty(); ++tick)
            clock_.Advance(1000);
        ASSERT_TRUE(Text().isEmpty());
    }

    // The clock is declared before the program, so it is built first and destroyed last. The
    // optional delays the window until SetUp and lets TearDown destroy it while the clock is still
    // in place.
    basic::ScopedTestClock clock_;
    std::optional<testsupport::ProgramUnderTest> program_;
};

TEST_F(Status, TheBarHasItsSevenPanels) {
    // An ASSERT, because the checks below address panels up to number 7.
    ASSERT_EQ(Bar().PanelCount(), 7);
    const int styles[] = {ui::sbrText, ui::sbrCaps, ui::sbrNum, ui::sbrIns,
                          ui::sbrDate, ui::sbrTime, ui::sbrText};
    // Panels count from 1 and the array from 0: panel 5 is compared with styles[4], the date.
    for (int panel = 1; panel <= 7; ++panel)
        EXPECT_EQ(Bar().PanelStyle(panel), styles[panel - 1]) << panel;
    EXPECT_EQ(Bar().PanelText(2), QStringLiteral("Maj"));
    EXPECT_EQ(Bar().PanelText(3), QStringLiteral("Num"));
    EXPECT_EQ(Bar().PanelText(4), QStringLiteral("INSER"));
    // The manual clock is not advanced in this test, so the expected texts and the panels cannot
    // fall on two sides of a minute or a day.
    const QDateTime now = basic::Clock::Current().Now();
    EXPECT_EQ(Bar().PanelText(5), now.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(Bar().PanelText(6), now.toString(QStringLiteral("HH:mm")));
    EXPECT_TRUE(URLCalls::MakerWebSite.contains(Bar().PanelText(7))) << Bar().PanelText(7).toStdString();
    // An empty text is contained in any string, so the check above would pass on a blank panel
    // without this one.
    EXPECT_FALSE(Bar().PanelText(7).isEmpty());
}

TEST_F(Status, TheStatusTextIsClearedEveryFourthTickWheneverItWasWritten) {
    ToAClearingTick();
    // Written just after a clearing tick: it stays four seconds.
    Main().SetStatusText(1, QStringLiteral("Prêt"));
    // The ticks at 1000, 2000 and 3000 ms fall in this span and must leave the text alone; the
    // fourth comes at 4000.
    clock_.Advance(3999);
    EXPECT_EQ(Text(), QStringLiteral("Prêt"));
    clock_.Advance(1);
    EXPECT_TRUE(Text().isEmpty());
    // Written half a second before a clearing tick: it goes half a second later.
    clock_.Advance(3500);
    // Written at 3500 ms of the cycle and cleared at 4000, so it lives 500 ms: writing a text does
    // not restart the count of ticks.
    Main().SetStatusText(1, QStringLiteral("Enregistrement..."));
    clock_.Advance(499);
    EXPECT_EQ(Text(), QStringLiteral("Enregistrement..."));
    clock_.Advance(1);
    EXPECT_TRUE(Text().isEmpty());
}

TEST_F(Status, TheProgressBarCreepsToOneAboveTheTargetAndNeverAbove96) {
    struct Case {
        int target, after, seconds, stops;
    };
    // The bar gains one a second. With target 30 it shows 30 after 30 s, 31 after 31 s, then
    // rests; with target 100 it shows 95 after 95 s and stops at 96.
    const Case cases[] = {{30, 30, 31, 31}, {100, 95, 96, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Both cases use the same window, so the second would otherwise start from the 31 where
        // the first stopped.
        Main().ProgressBar1->SetValue(0);
        ProgressTarget = c.target;
        clock_.Advance(int64_t(c.seconds - 1) * 1000);
        EXPECT_EQ(Main().ProgressBar1->Value(), c.after);
        clock_.Advance(1000);
        EXPECT_EQ(Main().ProgressBar1->Value(), c.stops);
        // Twenty more seconds prove that the bar rests at its stop and was not merely passing
        // through it.
        clock_.Advance(20000);
        EXPECT_EQ(Main().ProgressBar1->Value(), c.stops);
    }
}

TEST_F(Status, ThePointerOverAToolOpensTheGateAndShowsTheToolsDescription) {
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    QToolBar* bar = Main().SSToolBarsMDIZX->ToolBar(QStringLiteral("General"));
    ASSERT_NE(bar, nullptr);
    QWidget* button = nullptr;
    ui::Tool* tool = nullptr;
    // Separators and buttons that are not visible have no usable point under the pointer. The
    // search keeps the first button for which the control finds a tool at its centre, asked in
    // screen coordinates.
    for (QAction* action : bar->actions()) {
        QWidget* w = bar->widgetForAction(action);
        if (action->isSeparator() || !w || !w->isVisible())
            continue;
        tool = Main().SSToolBarsMDIZX->ToolAt(w->mapToGlobal(w->rect().center()));
        if (tool) {
            button = w;
            break;
        }
    }
    ASSERT_NE(tool, nullptr) << "no tool under a button of the bar";
    tool->SetDescription(QStringLiteral("Copie la sélection dans le presse-papiers"));
    // The gate is closed by hand, so finding it open afterwards can only be the work of the mouse
    // move.
    ToolEventsEnabled = false;

    const QPoint local = button->rect().center();
    // The event goes straight to the button with both its local and its screen position, so the
    // real pointer need not move.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(button->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);

    EXPECT_TRUE(ToolEventsEnabled);
    EXPECT_EQ(Text(), QStringLiteral("Copie la sélection dans le presse-papiers"));
}

TEST_F(Status, AClickOnTheAddressPanelOpensTheMakersSite) {
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    // Finds a panel's box through the label that shows the panel's text, and passes over labels
    // placed directly on the bar. It relies on the wanted text being shown by no earlier panel,
    // and gives null when no label matches.
    const auto panelBox = [&](int panel) -> QWidget* {
        for (QLabel* label : Bar().findChildren<QLabel*>())
            if (label->text() == Bar().PanelText(panel) && label->parentWidget() != &Bar())
                return label->parentWidget();
        return nullptr;
    };
    const auto launches = [] {
        QStringList out;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::Launch)
                out << r.launchKind + QLatin1Char(' ') + r.text;
        return out;
    };
    // Other panels do nothing.
    QWidget* date = panelBox(5);
    ASSERT_NE(date, nullptr);
    QTest::mouseClick(date, Qt::LeftButton);
    EXPECT_TRUE(launches().isEmpty());

    QWidget* address = panelBox(7);
    ASSERT_NE(address, nullptr);
    QTest::mouseClick(address, Qt::LeftButton);
    // The log still covers the click on the date, so the exact list proves one launch in all, made
    // by the address panel.
    EXPECT_EQ(launches(), QStringList{QStringLiteral("OpenUrl ") + URLCalls::MakerWebSite});
}

} // namespace
