/*
 * Simulates time as a base date plus elapsed milliseconds, with repeating timers that run against
 * the elapsed part alone. StartTimer files an entry with its due time; Advance keeps asking
 * Earliest for the next entry, moves the elapsed count up to its due time and calls its tick. The
 * order counter that breaks ties is shared by all clocks of the process.
 */
#include "platform/basic/TestClock.h"

#include <algorithm>

namespace basic {

namespace {
uint64_t orderCounter = 0;
}

TestClock::TestClock(const QDateTime& start) : base_(start) {}

TestClock::~TestClock() {
    if (Clock::Installed() == this)
        Clock::Install(nullptr);
}

QDateTime TestClock::DefaultStart() {
    return QDateTime(QDate(2024, 3, 14), QTime(9, 0, 0));
}

TestClock* TestClock::Active() {
    return dynamic_cast<TestClock*>(Clock::Installed());
}

QDateTime TestClock::Now() const {
    return base_.addMSecs(elapsed_);
}

void TestClock::SetNow(const QDateTime& now) {
    // Taking off the elapsed part makes Now return exactly now while due times stay put: with 5000
    // ms elapsed, 23:59:59 gives a base of 23:59:54.
    base_ = now.addMSecs(-elapsed_);
}

uint64_t TestClock::NextOrder() {
    return ++orderCounter;
}

TestClock::TimerId TestClock::StartTimer(int intervalMs, std::function<void()> tick, uint64_t order) {
    const TimerId id = nextId_++;
    // The interval is raised to at least 1, because an interval of 0 would leave the due time
    // unchanged after a tick and Advance would never end.
    timers_[id] = Entry{elapsed_ + std::max(intervalMs, 1), std::max(intervalMs, 1),
                        order ? order : NextOrder(), std::move(tick)};
    return id;
}

void TestClock::StopTimer(TimerId id) {
    timers_.erase(id);
}

bool TestClock::IsRunning(TimerId id) const {
    return timers_.count(id) != 0;
}

std::map<TestClock::TimerId, TestClock::Entry>::iterator TestClock::Earliest(int64_t limit) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        const Entry& e = it->second;
        if (e.due > limit)
            continue;
        if (best == timers_.end() || e.due < best->second.due ||
            (e.due == best->second.due && e.order < best->second.order))
            best = it;
    }
    return best;
}

int64_t TestClock::NextDueIn() const {
    int64_t next = -1;
    for (const auto& [id, e] : timers_)
        if (next < 0 || e.due < next)
            next = e.due;
    return next < 0 ? -1 : std::max<int64_t>(next - elapsed_, 0);
}

void TestClock::Advance(int64_t ms) {
    const int64_t target = elapsed_ + std::max<int64_t>(ms, 0);
    for (;;) {
        // Searched afresh each round, since a handler may have added or erased entries. With an
        // interval of 10, Advance(25) from 0 ticks at 10 and 20, then stops at 25.
        auto it = Earliest(target);
        if (it == timers_.end())
            break;
        Entry& e = it->second;
        elapsed_ = std::max(elapsed_, e.due);
        // Moved on before the call, so that a nested Advance in the handler does not fire this
        // same tick again.
        e.due += e.interval;
        // The handler may stop or restart this very timer, or advance the clock: work on a copy.
        std::function<void()> tick = e.tick;
        if (tick)
            tick();
    }
    elapsed_ = std::max(elapsed_, target);
}

bool TestClock::AdvanceToNextTimer() {
    const int64_t in = NextDueIn();
    if (in < 0)
        return false;
    Advance(in);
    return true;
}

ScopedTestClock::ScopedTestClock(const QDateTime& start)
    : TestClock(start), previous_(Clock::Install(this)) {}

ScopedTestClock::~ScopedTestClock() {
    if (Clock::Installed() == this)
        Clock::Install(previous_);
}

} // namespace basic
