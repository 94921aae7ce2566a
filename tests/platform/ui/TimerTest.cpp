// Timers on the manual clock and on the system clock, and waits that let time pass.
#include "platform/ui/Timer.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/Events.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <memory>

namespace {

// Each tick as "<name>@<ms on the manual clock>".
struct TickLog {
    // Held by reference, so the clock must outlive the log.
    basic::TestClock& clock;
    QStringList ticks;
    // The handler captures this log and the timer by address and has no context object, so it
    // stays connected as long as the timer lives. Declare the log before the timers it watches, so
    // that it is destroyed after them.
    void Watch(ui::Timer& timer) {
        QObject::connect(&timer, &ui::Timer::Tick, [this, &timer] {
            ticks << QStringLiteral("%1@%2").arg(timer.objectName()).arg(clock.MonotonicMs());
        });
    }
};

TEST(TimerManual, TicksFireInDueOrderWithTiesInCreationOrder) {
    basic::ScopedTestClock clock;
    TickLog log{clock, {}};
    ui::Timer a(QStringLiteral("A"), 300, false);
    ui::Timer b(QStringLiteral("B"), 200, false);
    ui::Timer c(QStringLiteral("C"), 300, false);
    for (ui::Timer* t : {&a, &b, &c})
        log.Watch(*t);
    // Enabled in the reverse order: ties still follow creation.
    c.SetEnabled(true);
    b.SetEnabled(true);
    a.SetEnabled(true);
    // Advance stops at each due moment instead of jumping to the end, so a handler reads the time
    // its tick was due. B is due at 200, 400 and 600, A and C at 300 and 600. At 600 all three tie
    // and fire as A, B, C.
    clock.Advance(600);
    EXPECT_EQ(log.ticks, (QStringList{"B@200", "A@300", "C@300", "B@400", "A@600", "B@600", "C@600"}));
    EXPECT_EQ(clock.MonotonicMs(), 600);
    // The time of day moves along with the monotonic count.
    EXPECT_EQ(clock.Now(), basic::TestClock::DefaultStart().addMSecs(600));
}

TEST(TimerManual, EnablingOrSettingTheIntervalRestartsTheCount) {
    // Each change falls at 400 ms, and a restart counts from there: 400 + 500 gives 900 and 1400,
    // and an interval of 300 gives 700, 1000 and 1300. Enabling a timer already enabled restarts
    // nothing, so 500 and 1000 stand. Disabling it or setting an interval of 0 leaves no ticks.
    struct Case {
        const char* name;
        std::function<void(ui::Timer&)> change; // applied 400 ms after the start of a 500 ms timer
        QStringList ticks;                      // over the next 1000 ms
    } cases[] = {
        {"nothing", [](ui::Timer&) {}, {"T@500", "T@1000"}},
        {"interval set again", [](ui::Timer& t) { t.SetInterval(500); }, {"T@900", "T@1400"}},
        {"interval changed", [](ui::Timer& t) { t.SetInterval(300); }, {"T@700", "T@1000", "T@1300"}},
        {"disabled then enabled",
         [](ui::Timer& t) {
             t.SetEnabled(false);
             t.SetEnabled(true);
         },
         {"T@900", "T@1400"}},
        {"enabled again while enabled", [](ui::Timer& t) { t.SetEnabled(true); }, {"T@500", "T@1000"}},
        {"disabled", [](ui::Timer& t) { t.SetEnabled(false); }, {}},
        {"interval 0", [](ui::Timer& t) { t.SetInterval(0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case, so every count begins at 0.
        basic::ScopedTestClock clock;
        TickLog log{clock, {}};
        ui::Timer t(QStringLiteral("T"), 500, true);
        log.Watch(t);
        clock.Advance(400);
        c.change(t);
        // Ends at 1400, and a tick due exactly at the end still fires.
        clock.Advance(1000);
        EXPECT_EQ(log.ticks, c.ticks);
    }
}

TEST(TimerManual, NewTimerIsEnabledAndStartsWithItsInterval) {
    basic::ScopedTestClock clock;
    TickLog log{clock, {}};
    ui::Timer t;
    t.setObjectName(QStringLiteral("Timer1"));
    log.Watch(t);
    EXPECT_TRUE(t.Enabled());
    clock.Advance(5000);
    // Enabled but without an interval, the timer does not count, however far the clock moves.
    EXPECT_FALSE(t.IsCounting());
    // Counting begins when the interval is set, at 5000, so the first tick falls at 5250 with
    // nothing made up for the time before.
    t.SetInterval(250);
    EXPECT_TRUE(t.IsCounting());
    clock.Advance(250);
    EXPECT_EQ(log.ticks, QStringList{"Timer1@5250"});
    // -1 and 65536 are refused by throwing, and the interval in force stays 250.
    EXPECT_THROW(t.SetInterval(-1), basic::Error);
    EXPECT_THROW(t.SetInterval(65536), basic::Error);
    EXPECT_EQ(t.Interval(), 250);
}

TEST(TimerManual, HandlersMayStopDeleteOrRestartTimersDuringAnAdvance) {
    basic::ScopedTestClock clock;
    TickLog log{clock, {}};
    ui::Timer once(QStringLiteral("Once"), 250, true);
    // Held by pointer so that the handler of another timer can delete it in the middle of the
    // advance.
    auto doomed = std::make_unique<ui::Timer>(QStringLiteral("Doomed"), 250, true);
    ui::Timer later(QStringLiteral("Later"), 100, false);
    log.Watch(once);
    log.Watch(*doomed);
    log.Watch(later);
    // A one-shot deferral: the handler disables its timer first, then deletes a timer due at the
    // same moment and starts another.
    QObject::connect(&once, &ui::Timer::Tick, [&] {
        once.SetEnabled(false);
        // Doomed is due at 250 as well, but comes after Once in creation order. Deleted here, it
        // never gets its tick, which is why the log has no Doomed@250.
        doomed.reset();
        // Started at 250 with an interval of 100, it ticks from 350 to 950. The next tick, at
        // 1050, lies beyond the advance.
        later.SetEnabled(true);
    });
    clock.Advance(1000);
    EXPECT_EQ(log.ticks, (QStringList{"Once@250", "Later@350", "Later@450", "Later@550", "Later@650",
                                      "Later@750", "Later@850", "Later@950"}));
}

TEST(TimerManual, SettingTheTimeOfDayFiresNothingAndTheClockGoingAwayStopsTimers) {
    // Held by pointer so that the clock can be destroyed while the timer still exists.
    auto clock = std::make_unique<basic::ScopedTestClock>();
    int ticks = 0;
    ui::Timer t(QStringLiteral("T"), 1000, true);
    QObject::connect(&t, &ui::Timer::Tick, [&] { ++ticks; });
    // Only the time of day jumps. The timer counts on the monotonic time, so nothing becomes due.
    clock->SetNow(QDateTime(QDate(2024, 3, 14), QTime(23, 59, 59)));
    EXPECT_EQ(ticks, 0);
    clock->Advance(2000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock->Now(), QDateTime(QDate(2024, 3, 15), QTime(0, 0, 1)));
    // The ticks came at 1000 and 2000, so the next one is a full interval away.
    EXPECT_EQ(clock->NextDueIn(), 1000);
    clock.reset();
    EXPECT_FALSE(t.IsCounting());
    EXPECT_FALSE(basic::Clock::Current().IsManual());
}

TEST(TimerManual, ATimerFiresInsideTheWaitOfAnotherHandlerAndEventsRunMeanwhile) {
    basic::ScopedTestClock clock;
    TickLog log{clock, {}};
    ui::Timer a(QStringLiteral("A"), 100, true);
    ui::Timer b(QStringLiteral("B"), 250, true);
    log.Watch(a);
    log.Watch(b);
    bool inA = false;
    int aReentered = 0;
    QStringList insideA;
    bool postedRan = false;
    QObject::connect(&b, &ui::Timer::Tick, [&] {
        if (inA)
            insideA << QStringLiteral("B@%1").arg(clock.MonotonicMs());
    });
    QObject::connect(&a, &ui::Timer::Tick, [&] {
        if (inA) {
            ++aReentered; // no built-in protection: the guard is the handler's own flag
            return;
        }
        // A is disabled before it waits, so it cannot tick again inside its own wait.
        a.SetEnabled(false);
        inA = true;
        // A queued call runs only when an event loop turns, so postedRan shows that the wait
        // delivers events as well as ticks.
        QMetaObject::invokeMethod(
            &a, [&] { postedRan = true; }, Qt::QueuedConnection);
        // Runs the clock from 100 to 1100, which covers B at 250, 500, 750 and 1000.
        ui::LetTimePass(1000);
        inA = false;
    });
    // The test's own wait: a nested event loop stepping the manual clock.
    ui::LetTimePass(1500);
    EXPECT_EQ(insideA, (QStringList{"B@250", "B@500", "B@750", "B@1000"}));
    EXPECT_EQ(aReentered, 0); // disabled first, as the one-shot handlers do
    EXPECT_TRUE(postedRan);
    EXPECT_EQ(log.ticks.back(), QStringLiteral("B@1500"));
    // The inner wait's 1000 ms are part of the outer 1500, not added to them.
    EXPECT_EQ(clock.MonotonicMs(), 1500);
}

TEST(TimerManual, ATimerMayTickInsideAWaitOfItsOwnHandler) {
    basic::ScopedTestClock clock;
    ui::Timer t(QStringLiteral("T"), 200, true);
    int depth = 0, deepest = 0, ticks = 0;
    // The tick at 200 waits 500 ms, until 700. Those at 400 and 600 arrive inside that wait at
    // depth 2 and return at once, because only depth 1 waits.
    QObject::connect(&t, &ui::Timer::Tick, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (depth == 1)
            ui::LetTimePass(500);
        --depth;
    });
    clock.Advance(200);
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(ticks, 3); // at 200, then 400 and 600 inside the wait
    // Advance was asked for 200, but the handler's wait had already moved the clock to 700, and it
    // is not moved back.
    EXPECT_EQ(clock.MonotonicMs(), 700);
}

TEST(TimerSystem, QTimerDrivenTickFiresInsideDoEventsOfAnotherHandler) {
    // On a manual clock left in force the timers would not follow real time, and the loops below
    // would run to their limits.
    ASSERT_FALSE(basic::Clock::Current().IsManual());
    ui::Timer a(QStringLiteral("A"), 1, true);
    ui::Timer b(QStringLiteral("B"), 5, false);
    bool bFiredInsideA = false, inA = false;
    QObject::connect(&b, &ui::Timer::Tick, [&] {
        b.SetEnabled(false);
        bFiredInsideA = inA;
    });
    QObject::connect(&a, &ui::Timer::Tick, [&] {
        a.SetEnabled(false);
        inA = true;
        b.SetEnabled(true);
        QElapsedTimer spent;
        spent.start();
        // B's handler disables B, which ends the loop. The 2000 ms limit turns a missing tick into
        // a failed test instead of a hang.
        while (b.Enabled() && spent.elapsed() < 2000)
            ui::DoEvents();
        inA = false;
    });
    QElapsedTimer spent;
    spent.start();
    // A is disabled inside its handler, but this condition is read again only after LetTimePass
    // returns, by which time the handler has finished.
    while (a.Enabled() && spent.elapsed() < 2000)
        ui::LetTimePass(5);
    EXPECT_TRUE(bFiredInsideA);
}

TEST(TimerSystem, LetTimePassWaitsOnTheSystemClock) {
    ui::Timer t(QStringLiteral("T"), 10, true);
    int ticks = 0;
    QObject::connect(&t, &ui::Timer::Tick, [&] { ++ticks; });
    QElapsedTimer spent;
    spent.start();
    ui::LetTimePass(60);
    // The bounds are loose: 5 ms of tolerance on the wait, and two ticks where a 10 ms timer could
    // give about six, so that a busy machine does not fail the test.
    EXPECT_GE(spent.elapsed(), 55);
    EXPECT_GE(ticks, 2);
}

TEST(BusyCursor, OnAndOffAreNotCounted) {
    ui::SetBusyCursor(true);
    ui::SetBusyCursor(true);
    EXPECT_TRUE(ui::IsBusyCursor());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Qt stacks override cursors, and each one set needs its own restore. One call to turn it off
    // leaves no override, so the second call to turn it on cannot have pushed another.
    ui::SetBusyCursor(false);
    EXPECT_FALSE(ui::IsBusyCursor());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
