#pragma once

#include <QElapsedTimer>
#include <cstdint>

namespace ui {

// Pending events let run from inside a long loop, at most once every `everyMs` milliseconds of
// the loop and never before it has run that long: a loop that ends within that time runs none.
// A window disabled for a short command is then painted once, enabled again, instead of once
// disabled and once more enabled; a longer one is still painted and its timers still fire. The
// time is the machine's, not the program's clock: it is the screen that must keep up.
class PacedEvents {
public:
    explicit PacedEvents(int everyMs = 100);
    // Whether the time has come.
    bool Due() const;
    // DoEvents when the time has come.
    void Run();

private:
    QElapsedTimer clock_;
    int everyMs_;
    int64_t next_;
};

} // namespace ui
