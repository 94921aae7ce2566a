#include "platform/ui/windows/WindowKinds.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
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
    form.setWindowFlags(flags | (form.windowFlags() & Qt::WindowStaysOnTopHint));
    const bool fixed = style == BorderStyle::FixedSingle || style == BorderStyle::FixedDialog ||
                       style == BorderStyle::FixedToolWindow;
    if (fixed)
        form.setFixedSize(form.size());
}

void SetTopmost(QWidget& window, bool topmost) {
    if (qobject_cast<QMainWindow*>(&window) && window.isVisible()) {
        if (topmost) {
            window.raise();
            window.activateWindow();
        }
        return;
    }
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible)
        window.show(); // changing the flags hid it
}

void MakeSideWindow(QWidget& window, QWidget& owner) {
    window.setParent(owner.window(), Qt::Tool);
}

namespace {

void CenterIn(QWidget& window, const QRect& area) {
    const QSize frame = window.frameGeometry().size();
    window.move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace

void CenterOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        CenterIn(window, screen->availableGeometry());
}

void CenterOnOwner(QWidget& window, const QWidget& owner) {
    CenterIn(window, owner.window()->frameGeometry());
}

} // namespace ui
