#include "platform/ui/PacedEvents.h"

#include "platform/basic/Clock.h"
#include "platform/ui/Events.h"

namespace ui {

PacedEvents::PacedEvents(int everyMs)
    : everyMs_(everyMs), next_(basic::Clock::Current().MonotonicMs() + everyMs) {}

bool PacedEvents::Due() const {
    return basic::Clock::Current().MonotonicMs() >= next_;
}

void PacedEvents::Run() {
    if (!Due())
        return;
    DoEvents();
    next_ = basic::Clock::Current().MonotonicMs() + everyMs_;
}

} // namespace ui
