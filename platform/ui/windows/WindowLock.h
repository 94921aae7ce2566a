#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

namespace ui {

// The hourglass over the whole application, counted: it shows while at least one BusyCursor
// lives, so nested long operations do not switch it off under each other.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    static int Depth();
};

// The lock of a long operation. It disables the windows through the program's own switch (which
// knows which windows, grids and toolbars to disable), raises the busy flags and the hourglass,
// and undoes all of it on every way out of the scope, exceptions included, so that no failure can
// leave the program disabled. Pending events may run meanwhile (ui::DoEvents): disabled windows
// take no input, so the user cannot re-enter.
class WindowLockGuard {
public:
    using Switch = std::function<void(bool enabled)>;
    // Calls enableAll(false), sets every flag, shows the hourglass when asked.
    explicit WindowLockGuard(Switch enableAll, std::initializer_list<bool*> flags = {},
                             bool hourglass = true);
    // Release(); never throws.
    ~WindowLockGuard();
    WindowLockGuard(const WindowLockGuard&) = delete;
    WindowLockGuard& operator=(const WindowLockGuard&) = delete;

    // Ends the lock early: flags as they were before the lock, enableAll(true), hourglass released. A failure
    // of the switch is logged and the flags are cleared all the same. Once only.
    void Release() noexcept;
    bool Locked() const { return locked_; }

private:
    Switch enableAll_;
    std::vector<bool*> flags_;
    std::vector<bool> before_;
    bool locked_ = false;
    bool hourglass_ = false;
};

} // namespace ui
