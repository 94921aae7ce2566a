#include "platform/ui/windows/WindowLock.h"

#include "platform/ui/Events.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcWindowLock, "zx6.ui.windowlock")

namespace ui {

namespace {
int busyDepth = 0;
} // namespace

BusyCursor::BusyCursor() {
    if (busyDepth++ == 0)
        SetBusyCursor(true);
}

BusyCursor::~BusyCursor() {
    if (--busyDepth == 0)
        SetBusyCursor(false);
}

int BusyCursor::Depth() {
    return busyDepth;
}

WindowLockGuard::WindowLockGuard(Switch enableAll, std::initializer_list<bool*> flags, bool hourglass)
    : enableAll_(std::move(enableAll)), flags_(flags) {
    for (bool* flag : flags_) {
        before_.push_back(*flag);
        *flag = true;
    }
    locked_ = true;
    if (hourglass) {
        if (busyDepth++ == 0)
            SetBusyCursor(true);
        hourglass_ = true;
    }
    if (enableAll_) {
        try {
            enableAll_(false);
        } catch (...) {
            // A half-done lock must not stay: undo what was set before passing the failure on.
            Release();
            throw;
        }
    }
}

WindowLockGuard::~WindowLockGuard() {
    Release();
}

void WindowLockGuard::Release() noexcept {
    if (!locked_)
        return;
    locked_ = false;
    // The flags go first: the switch may refuse to enable while a long operation is flagged. A
    // lock taken inside a longer operation gives its flags back as it found them, so that the
    // windows stay locked until the outer operation ends.
    for (size_t i = 0; i < flags_.size(); ++i)
        *flags_[i] = before_[i];
    if (enableAll_) {
        try {
            enableAll_(true);
        } catch (const std::exception& e) {
            qCWarning(lcWindowLock) << "enabling the windows failed:" << e.what();
        } catch (...) {
            qCWarning(lcWindowLock) << "enabling the windows failed";
        }
    }
    if (hourglass_) {
        hourglass_ = false;
        if (--busyDepth == 0)
            SetBusyCursor(false);
    }
}

} // namespace ui
