#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The unit of every size and position the forms give: 1440 twips to the inch, 96 of Qt's
// device-independent pixels to the inch (Qt scales those to the screen), so 15 twips a pixel.
inline constexpr int TwipsPerPixel = 15;

// Twips to pixels rounds to the nearest pixel (halves away from zero), so that a layout computed
// in twips lands on the same pixels whichever way it was summed.
constexpr int ToPixels(int twips) {
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel
                      : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}
constexpr int ToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}
QPoint ToPixels(const QPoint& twips);
QSize ToPixels(const QSize& twips);
QRect ToPixels(const QRect& twips);
QPoint ToTwips(const QPoint& pixels);
QSize ToTwips(const QSize& pixels);
QRect ToTwips(const QRect& pixels);

// The window's frame rectangle (position with its caption) in twips, and the same set from twips.
QRect GeometryTwips(const QWidget& window);
void SetGeometryTwips(QWidget& window, const QRect& twips);

// The primary screen's size in twips.
int ScreenWidthTwips();
int ScreenHeightTwips();

// Height of a window caption in twips: the style's title-bar metric for a child window of the
// multiple-document area; a constant for top-level windows, whose caption the window manager
// draws without telling its height.
int CaptionHeightTwips(bool mdiChild = true);

} // namespace ui
