#pragma once
#include <QDateTime>
#include <cstdint>

namespace basic {

// The time source of the whole program. Production reads the system clock; tests install a
// manual clock (basic::TestClock) so that timers and waits run without real time passing.
class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime Now() const = 0;
    // Milliseconds on a count that never goes back (unlike the time of day, which jumps at
    // midnight or when the user changes it): what durations are measured with. A clock that only
    // tells the time counts from its Now().
    virtual int64_t MonotonicMs() const { return Now().toMSecsSinceEpoch(); }
    // True for a clock that tests drive by hand (timers then fire only when it is advanced).
    virtual bool IsManual() const { return false; }

    // The clock in force; the system clock unless a test installed another one.
    static Clock& Current();
    // Installs a clock (not owned); nullptr restores the system clock. Returns the clock that was
    // installed before (nullptr for the system clock), so that a scope can put it back.
    static Clock* Install(Clock* clock);
    // The clock installed by Install, nullptr while the system clock is in force.
    static Clock* Installed();
};

} // namespace basic
