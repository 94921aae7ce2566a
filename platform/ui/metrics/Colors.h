#pragma once
#include <QColor>
#include <QPalette>
#include <cstdint>

class QWidget;

namespace ui {

// Colour values as the program stores them: 0x00BBGGRR for a colour, 0x800000nn for the system
// colour number nn. They convert here, at the boundary, and nowhere else.
inline constexpr uint32_t SystemColorFlag = 0x80000000u;

// System colour numbers the forms use.
namespace syscolor {
inline constexpr int ScrollBar = 0;
inline constexpr int Desktop = 1;
inline constexpr int ActiveTitleBar = 2;
inline constexpr int InactiveTitleBar = 3;
inline constexpr int MenuBar = 4;
inline constexpr int WindowBackground = 5;
inline constexpr int WindowFrame = 6;
inline constexpr int MenuText = 7;
inline constexpr int WindowText = 8;
inline constexpr int TitleBarText = 9;
inline constexpr int ActiveBorder = 10;
inline constexpr int InactiveBorder = 11;
inline constexpr int ApplicationWorkspace = 12;
inline constexpr int Highlight = 13;
inline constexpr int HighlightText = 14;
inline constexpr int ButtonFace = 15;
inline constexpr int ButtonShadow = 16;
inline constexpr int GrayText = 17;
inline constexpr int ButtonText = 18;
inline constexpr int InactiveTitleBarText = 19;
inline constexpr int ButtonHighlight = 20;
inline constexpr int ButtonDarkShadow = 21;
inline constexpr int ButtonLight = 22;
inline constexpr int InfoText = 23;
inline constexpr int InfoBackground = 24;
} // namespace syscolor

// The colour of a stored value: a plain colour, or a system colour taken from the palette
// (the application's by default). An unknown system colour number gives the window background.
QColor FromWinColor(uint32_t value, const QPalette& palette = {});
// The stored value of a colour (alpha dropped).
uint32_t ToWinColor(const QColor& color);
// The palette colour group and role standing for a system colour number.
struct PaletteSlot {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
PaletteSlot PaletteSlotOf(int systemColor);

// Background or text colour of a widget from a stored value.
void SetBackColor(QWidget& widget, uint32_t value);
void SetForeColor(QWidget& widget, uint32_t value);

} // namespace ui
