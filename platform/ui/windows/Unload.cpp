/*
 * Turns every way a window can close into one question with a mode number. The closing functions
 * go through CloseWith, which leaves the mode in a shared variable while Qt delivers the close
 * event; the QueryUnload filter on the window reads it there and lets the handler refuse. Session
 * end arrives through Qt, while signals arrive through a socket pair that carries them into the
 * event loop, where closing windows is possible.
 */
#include "platform/ui/windows/Unload.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QVariant>
#include <QWidget>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace ui {

namespace {

// The mode of the closing under way when the program closes windows itself.
std::optional<int> pendingMode;
const char* const UnloadedMark = "zx6UnloadedBeforeShown";
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed: write() is one of them, Qt calls are not.
// The byte only wakes the notifier.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

bool CloseWith(QWidget& window, int mode) {
    const std::optional<int> before = pendingMode;
    pendingMode = mode;
    const bool closed = window.close();
    // Put back rather than cleared, since a handler may unload another window: with mode 2 under
    // way the inner window sees 1, and the outer closing goes on with 2.
    pendingMode = before;
    return closed;
}

} // namespace

QueryUnload::QueryUnload(QWidget& window, Handler handler)
    : QObject(&window), window_(&window), handler_(std::move(handler)) {
    window.installEventFilter(this);
}

bool QueryUnload::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Close && handler_) {
            // A mode set by CloseWith wins. Without one, an event from the window system gives 0
            // and a plain close() call gives 1.
            const int mode =
                pendingMode ? *pendingMode : (event->spontaneous() ? vbFormControlMenu : vbFormCode);
            int cancel = 0;
            handler_(cancel, mode);
            if (cancel != 0) {
                // Ignoring the event makes close() return false; returning true keeps it from the
                // window's own close handling.
                event->ignore();
                return true;
            }
        } else if (event->type() == QEvent::WindowStateChange && refuseMinimize_ && window_->isMinimized() &&
                   refuseMinimize_()) {
            // Clears the minimised bit alone, so a maximised window comes back maximised.
            window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool Unload(QWidget& window) {
    // Read before closing, because the close itself may change these states.
    const bool neverShown = !window.isVisible() && !window.testAttribute(Qt::WA_WState_ExplicitShowHide);
    const bool closed = CloseWith(window, vbFormCode);
    if (closed && neverShown)
        window.setProperty(UnloadedMark, true);
    return closed;
}

namespace detail {

bool UnloadedBeforeShown(QWidget& window) {
    if (!window.property(UnloadedMark).toBool())
        return false;
    // An invalid variant removes the property, so a second question answers false.
    window.setProperty(UnloadedMark, QVariant());
    return true;
}

} // namespace detail

bool CloseAllWindows(int unloadMode) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isHidden() && !CloseWith(*w, unloadMode))
            return false;
    return true;
}

void InstallSessionHandlers() {
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
        if (!CloseAllWindows(vbAppWindows) && manager.allowsInteraction())
            manager.cancel();
    });
    // A descriptor already present means the signal part is set up; a second notifier would
    // compete for the same bytes.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
        if (CloseAllWindows(vbAppTaskManager))
            QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace ui
