#pragma once
#include "platform/basic/Clock.h"

#include <QObject>
#include <functional>
#include <map>

namespace basic {

// The manual clock of the tests. Time stands still until the test (or a wait inside the code
// under test) advances it; Advance fires every timer that falls due on the way, one by one at its
// own due time, so a test sees exactly the ticks production would see, without real time passing.
//
// Timers: StartTimer schedules a repeating tick counted from the current time. Several timers due
// at the same moment fire in creation order (the order value, see NextOrder). Handlers run
// synchronously inside Advance and may start, stop or restart any timer, including their own, and
// may advance the clock themselves (a wait inside a handler): the nested advance fires what falls
// due meanwhile, and the outer one carries on from there. Time never goes back.
//
// How a wait runs under this clock: instead of sleeping or running an event loop until real time
// has passed, it advances the clock in small steps and lets pending events run between the steps
// (ui::LetTimePass does exactly that), so that timers and posted events interleave as they would.
//
// A QObject only so that timers may hold a guarded pointer to the clock that schedules them.
class TestClock : public QObject, public Clock {
public:
    using TimerId = uint64_t;

    // Starts at a fixed, ordinary working day so that tests do not depend on the real date.
    explicit TestClock(const QDateTime& start = DefaultStart());
    // Not installed by construction: Clock::Install(&clock), or use ScopedTestClock.
    // Uninstalls the clock when it is still the current one; its timers stop.
    ~TestClock() override;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static QDateTime DefaultStart();
    // The manual clock in force, nullptr when the current clock is not a TestClock.
    static TestClock* Active();

    QDateTime Now() const override;
    int64_t MonotonicMs() const override { return elapsed_; }
    bool IsManual() const override { return true; }

    // Moves the time of day without moving the monotonic count and without firing timers (for
    // cases such as midnight or a user changing the date).
    void SetNow(const QDateTime& now);

    // Moves time forward by ms (negative counts as 0), firing every timer that falls due, in due
    // order, ties in creation order.
    void Advance(int64_t ms);
    // Advances to the earliest due timer and fires it (and any timer due at the same moment);
    // false when no timer is running.
    bool AdvanceToNextTimer();
    // Milliseconds until the earliest timer falls due, -1 when none runs.
    int64_t NextDueIn() const;

    // Schedules tick every intervalMs (> 0) from now; order 0 takes the next creation order.
    TimerId StartTimer(int intervalMs, std::function<void()> tick, uint64_t order = 0);
    // Stops a timer; unknown or already stopped ids are ignored.
    void StopTimer(TimerId id);
    bool IsRunning(TimerId id) const;
    int RunningTimers() const { return static_cast<int>(timers_.size()); }

    // A process-wide increasing number: an object that owns a timer takes one when it is created,
    // so that its ticks keep that rank among timers due at the same moment even after restarts.
    static uint64_t NextOrder();

private:
    struct Entry {
        int64_t due;
        int interval;
        uint64_t order;
        std::function<void()> tick;
    };
    // The entry that falls due first at or before limit, timers_.end() when none.
    std::map<TimerId, Entry>::iterator Earliest(int64_t limit);

    QDateTime base_; // the time of day when the monotonic count was 0
    int64_t elapsed_ = 0;
    TimerId nextId_ = 1;
    std::map<TimerId, Entry> timers_;
};

// A manual clock installed for the lifetime of a scope; the previous clock comes back after it.
class ScopedTestClock : public TestClock {
public:
    explicit ScopedTestClock(const QDateTime& start = DefaultStart());
    ~ScopedTestClock() override;

private:
    Clock* previous_;
};

} // namespace basic
