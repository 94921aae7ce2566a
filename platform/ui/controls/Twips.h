#pragma once
#include <QPoint>

// Sizes and positions the forms give are twips; Qt works in device-independent pixels, which the
// program counts as 96 per inch, so 15 twips make one pixel everywhere.
namespace ui::twips {

inline constexpr int PerPixel = 15;

inline int ToPixels(int twips) {
    return twips >= 0 ? (twips + PerPixel / 2) / PerPixel : -((-twips + PerPixel / 2) / PerPixel);
}
inline int FromPixels(int pixels) {
    return pixels * PerPixel;
}
inline int FromPixels(double pixels) {
    return static_cast<int>(pixels * PerPixel + (pixels >= 0 ? 0.5 : -0.5));
}

} // namespace ui::twips
