/*
 * Converts points, sizes and rectangles between twips and pixels, and reads or sets window
 * geometry in twips. The compound overloads apply the scalar conversions from the header to each
 * component. The window functions act on the enclosing QMdiSubWindow when the given widget sits
 * directly in one, since that carries the caption and border.
 */
#include "platform/ui/metrics/Twips.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace ui {

namespace {

// What common desktop themes draw for a title bar, in pixels.
constexpr int TopLevelCaptionPixels = 23;

} // namespace

QPoint ToPixels(const QPoint& twips) {
    return {ToPixels(twips.x()), ToPixels(twips.y())};
}

QSize ToPixels(const QSize& twips) {
    return {ToPixels(twips.width()), ToPixels(twips.height())};
}

QRect ToPixels(const QRect& twips) {
    // Position and size round separately, so a width does not vary with where the rectangle
    // stands: x 7 and width 22 give pixel 0 and width 1.
    return {ToPixels(twips.topLeft()), ToPixels(twips.size())};
}

QPoint ToTwips(const QPoint& pixels) {
    return {ToTwips(pixels.x()), ToTwips(pixels.y())};
}

QSize ToTwips(const QSize& pixels) {
    return {ToTwips(pixels.width()), ToTwips(pixels.height())};
}

QRect ToTwips(const QRect& pixels) {
    return {ToTwips(pixels.topLeft()), ToTwips(pixels.size())};
}

QRect GeometryTwips(const QWidget& window) {
    const QWidget& frame = window.parentWidget() && qobject_cast<QMdiSubWindow*>(window.parentWidget())
                               ? *window.parentWidget()
                               : window;
    return ToTwips(QRect(frame.pos(), frame.frameGeometry().size()));
}

void SetGeometryTwips(QWidget& window, const QRect& twips) {
    QWidget& frame = window.parentWidget() && qobject_cast<QMdiSubWindow*>(window.parentWidget())
                         ? *window.parentWidget()
                         : window;
    const QRect px = ToPixels(twips);
    frame.move(px.topLeft());
    // A top-level window's frame is the window manager's: its inner size leaves room for it.
    const QSize border = frame.isWindow() ? frame.frameGeometry().size() - frame.size() : QSize(0, 0);
    // A frame of 300 by 200 pixels with 2 by 25 of border leaves 298 by 175 inside.
    frame.resize(px.size() - border);
}

int ScreenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? ToTwips(screen->geometry().width()) : 0;
}

int ScreenHeightTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? ToTwips(screen->geometry().height()) : 0;
}

int CaptionHeightTwips(bool mdiChild) {
    if (!mdiChild)
        return ToTwips(TopLevelCaptionPixels);
    QStyleOptionTitleBar option;
    option.titleBarFlags = Qt::SubWindow;
    const int px = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
    // A style that reports no height falls back to 23 pixels, which is 345 twips.
    return ToTwips(px > 0 ? px : TopLevelCaptionPixels);
}

} // namespace ui
