/*
 * Calls DoEvents from a long loop at spaced intervals, each counted from the end of the previous
 * DoEvents call.
 */
#include "platform/ui/PacedEvents.h"

#include "platform/ui/Events.h"

namespace ui {

PacedEvents::PacedEvents(int everyMs) : everyMs_(everyMs), next_(everyMs) {
    clock_.start();
}

bool PacedEvents::Due() const {
    return clock_.elapsed() >= next_;
}

void PacedEvents::Run() {
    if (!Due())
        return;
    DoEvents();
    next_ = clock_.elapsed() + everyMs_;
}

} // namespace ui
