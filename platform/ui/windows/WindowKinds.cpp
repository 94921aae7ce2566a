/*
 * Gives windows their border, stacking, ownership and position through Qt's window flags and
 * geometry. Changing flags or parent hides a window that is already shown, so the order matters:
 * size first, then border style, then show. The tie between a side window and its owner is a small
 * event filter object that lives as a child of the side window.
 */
#include "platform/ui/windows/WindowKinds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace ui {

void ApplyBorderStyle(QWidget& form, BorderStyle style, bool minButton, bool maxButton, bool closeBox) {
    Qt::WindowFlags flags;
    switch (style) {
    case BorderStyle::None:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case BorderStyle::FixedToolWindow:
    case BorderStyle::SizableToolWindow:
        // CustomizeWindowHint switches off Qt's default title bar buttons, so just the boxes asked
        // for below appear.
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case BorderStyle::FixedDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case BorderStyle::FixedSingle:
    case BorderStyle::Sizable:
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        break;
    }
    if (minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    // setWindowFlags replaces the whole set; the stay-on-top bit is carried over so that an
    // earlier SetTopmost survives.
    form.setWindowFlags(flags | (form.windowFlags() & Qt::WindowStaysOnTopHint));
    const bool fixed = style == BorderStyle::FixedSingle || style == BorderStyle::FixedDialog ||
                       style == BorderStyle::FixedToolWindow;
    // Freezes the size the form has now, so it must have its final size before this call.
    if (fixed)
        form.setFixedSize(form.size());
}

void SetTopmost(QWidget& window, bool topmost) {
    if (qobject_cast<QMainWindow*>(&window) && window.isVisible()) {
        if (topmost) {
            window.raise();
            window.activateWindow();
        }
        // A visible main window keeps its flags either way; with topmost false nothing happens to
        // it.
        return;
    }
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible)
        window.show(); // changing the flags hid it
}

namespace {

// Closes a side window when its owner closes for good or goes away. The owner is often a child
// window of the multiple-document area, which is not the side window's parent.
class SideWindowLink final : public QObject {
public:
    SideWindowLink(QWidget& window, QWidget& owner) : QObject(&window), window_(&window), owner_(&owner) {
        owner.installEventFilter(this);
        connect(&owner, &QObject::destroyed, this, [this] { CloseSide(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A query-unload may still refuse the close: judge once the event has been handled.
        if (watched == owner_ && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                // An owner merely hidden by then counts as closed too.
                if (!owner_ || !owner_->isVisible())
                    CloseSide();
            });
        // The owner's events are watched, never consumed.
        return false;
    }

private:
    void CloseSide() {
        if (window_)
            window_->close();
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
};

} // namespace

void MakeSideWindow(QWidget& window, QWidget& owner) {
    // Reparenting hides the window, so the caller shows it afterwards. The parent is the owner's
    // top-level window, while the link watches the owner itself.
    window.setParent(owner.window(), Qt::Tool);
    new SideWindowLink(window, owner);
}

namespace {

// move() places the frame's corner, hence the frame's size. On an area of 1920 x 1080 at 0,0 the
// centre is 959,539, so a frame of 800 x 600 goes to 559,239.
void CenterIn(QWidget& window, const QRect& area) {
    const QSize frame = window.frameGeometry().size();
    window.move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace

void CenterOnScreen(QWidget& window) {
    // The available geometry leaves out panels and docks.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        CenterIn(window, screen->availableGeometry());
}

void CenterOnOwner(QWidget& window, const QWidget& owner) {
    CenterIn(window, owner.window()->frameGeometry());
}

} // namespace ui
