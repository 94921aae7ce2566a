#pragma once
#include <cstdint>

namespace winsys {

// Twips per device-independent pixel (1440 twips per inch at 96 pixels per inch).
inline constexpr int kTwipsPerPixel = 15;

// Size of the primary screen in twips; 0 without a screen.
int32_t ScreenWidthTwips();
int32_t ScreenHeightTwips();

// Memory available to programs and memory installed, in bytes; 0 when unknown.
int64_t FreeMemoryBytes();
int64_t TotalMemoryBytes();

} // namespace winsys
