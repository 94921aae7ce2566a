/*
 * Serves time through one process-wide pointer to an installed clock, falling back to a system
 * clock that is built on first use while the pointer is null.
 */
#include "platform/basic/Clock.h"

#include <QElapsedTimer>

namespace basic {

namespace {

class SystemClock final : public Clock {
public:
    // MonotonicMs counts from this construction, so only differences between readings mean
    // anything.
    SystemClock() { started_.start(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    int64_t MonotonicMs() const override { return started_.elapsed(); }

private:
    QElapsedTimer started_;
};

Clock* installed = nullptr;

SystemClock& System() {
    static SystemClock clock;
    return clock;
}

} // namespace

Clock& Clock::Current() {
    return installed ? *installed : System();
}

Clock* Clock::Install(Clock* clock) {
    Clock* previous = installed;
    installed = clock;
    return previous;
}

Clock* Clock::Installed() {
    return installed;
}

} // namespace basic
