#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace ui {

// Who is closing a window, as the query-unload handlers read it.
enum UnloadMode {
    vbFormControlMenu = 0, // the window's own close box or system menu
    vbFormCode = 1,        // the program's code
    vbAppWindows = 2,      // the desktop session is ending
    vbAppTaskManager = 3   // the process was asked to terminate
};

// The query-unload of a window: before the window closes, the handler gets the unload mode and
// may set cancel to keep it open. A minimise may be refused the same way (the window is shown
// normal again).
class QueryUnload : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(int& cancel, int unloadMode)>;
    QueryUnload(QWidget& window, Handler handler);
    void SetMinimizeRefusal(std::function<bool()> refuse) { refuseMinimize_ = std::move(refuse); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Handler handler_;
    std::function<bool()> refuseMinimize_;
};

// Closes a window by code (mode 1); false when its query-unload refused. A window unloaded
// before it was ever shown (from its load step) is marked so, and ui::ShowModal then does not
// show it.
bool Unload(QWidget& window);
// Closes every top-level window with the given mode, stopping at the first that refuses; false
// when one refused.
bool CloseAllWindows(int unloadMode);
// Session end (mode 2) through the session manager's request, and termination (mode 3) on
// SIGTERM and SIGHUP: the windows are closed with their mode, and the application quits when all
// closed.
void InstallSessionHandlers();

namespace detail {
// True when the window was unloaded before it was ever shown; the mark goes with the answer.
bool UnloadedBeforeShown(QWidget& window);
} // namespace detail

} // namespace ui
