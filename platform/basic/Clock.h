#pragma once
#include <QDateTime>

namespace basic {

// The time source of the whole program. Production reads the system clock; tests install a
// manual clock so that timers and waits run without real time passing.
class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime Now() const = 0;
    // True for a clock that tests drive by hand (timers then fire only when it is advanced).
    virtual bool IsManual() const { return false; }

    // The clock in force; the system clock unless a test installed another one.
    static Clock& Current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void Install(Clock* clock);
};

} // namespace basic
