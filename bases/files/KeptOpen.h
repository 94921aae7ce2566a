#pragma once
#include <QString>
#include <memory>
#include <utility>

// What a routine opened for its call (bases opened shared, their tables, the discount file), kept
// a moment after the call ends, so that calls made one after another (the lines of a build-up
// sheet updated one by one, a second transfer from a virtual base) find them open with their pages
// read and their statements prepared. No transaction stays open on them: another user writes them
// at once. What is kept is let go once the program has been idle for the delay, at the program's
// end, and at once whenever this process wants one of its files alone (an exclusive opening, a
// file operation), so that the program never finds its own idle bases in its way.
// Each routine keeps its own holding under its own slot; taking it back stops its delay.
namespace KeptOpen {

class Held {
public:
    virtual ~Held() = default;
};

// What was kept under `slot`, taken back: null when nothing is kept (any more).
std::unique_ptr<Held> Take(const char* slot);
// `held` kept under `slot` (what was kept there let go first) until the program has been idle
// for `idleMs`.
void Keep(const char* slot, std::unique_ptr<Held> held, int idleMs);

// The identity of the file at a path (device and inode), zeros when there is none: a file put in
// the place of a kept base is another base.
std::pair<quint64, quint64> FileOf(const QString& nativePath);

template <class T> std::unique_ptr<T> TakeAs(const char* slot) {
    std::unique_ptr<Held> held = Take(slot);
    if (T* t = dynamic_cast<T*>(held.get())) {
        (void)held.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

} // namespace KeptOpen
