#include "platform/basic/Clock.h"

namespace basic {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

SystemClock systemClock;
Clock* installed = nullptr;

} // namespace

Clock& Clock::Current() { return installed ? *installed : systemClock; }

void Clock::Install(Clock* clock) { installed = clock; }

} // namespace basic
