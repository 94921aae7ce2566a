/*
 * Translates stored 32-bit colour values into Qt colours and back, and paints widgets with them. A
 * value either carries its own red, green and blue or, with the top bit set, a system colour
 * number that PaletteSlotOf turns into a palette group and role. The two widget setters resolve
 * such numbers against the application's palette and write the result into the widget's own
 * palette.
 */
#include "platform/ui/metrics/Colors.h"

#include <QApplication>
#include <QWidget>

namespace ui {

PaletteSlot PaletteSlotOf(int systemColor) {
    using P = QPalette;
    switch (systemColor) {
    case syscolor::ScrollBar:
    case syscolor::ButtonFace:
    case syscolor::MenuBar:
    case syscolor::ActiveBorder:
    case syscolor::InactiveBorder:
        return {P::Active, P::Button};
    case syscolor::Desktop:
    case syscolor::ApplicationWorkspace:
        return {P::Active, P::Dark};
    case syscolor::ActiveTitleBar:
        return {P::Active, P::Highlight};
    case syscolor::InactiveTitleBar:
        return {P::Inactive, P::Button};
    case syscolor::WindowFrame:
    case syscolor::ButtonDarkShadow:
        return {P::Active, P::Shadow};
    case syscolor::MenuText:
    case syscolor::ButtonText:
        return {P::Active, P::ButtonText};
    case syscolor::WindowText:
        return {P::Active, P::WindowText};
    case syscolor::TitleBarText:
        return {P::Active, P::HighlightedText};
    case syscolor::Highlight:
        return {P::Active, P::Highlight};
    case syscolor::HighlightText:
        return {P::Active, P::HighlightedText};
    case syscolor::ButtonShadow:
        return {P::Active, P::Mid};
    case syscolor::GrayText:
        // The only slot taken from the Disabled group: 0x80000011 has low byte 17, so it resolves
        // to the colour of disabled text.
        return {P::Disabled, P::Text};
    case syscolor::InactiveTitleBarText:
        return {P::Inactive, P::ButtonText};
    case syscolor::ButtonHighlight:
        return {P::Active, P::Light};
    case syscolor::ButtonLight:
        return {P::Active, P::Midlight};
    case syscolor::InfoText:
        return {P::Active, P::ToolTipText};
    case syscolor::InfoBackground:
        return {P::Active, P::ToolTipBase};
    case syscolor::WindowBackground:
    default:
        return {P::Active, P::Base};
    }
}

QColor FromWinColor(uint32_t value, const QPalette& palette) {
    if (value & SystemColorFlag) {
        const PaletteSlot slot = PaletteSlotOf(int(value & 0xFFu));
        return palette.color(slot.group, slot.role);
    }
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

uint32_t ToWinColor(const QColor& color) {
    // Colours held in another model such as HSV are converted first, so the components below are
    // RGB.
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}

void SetBackColor(QWidget& widget, uint32_t value) {
    QPalette palette = widget.palette();
    // Resolving against the application palette keeps colours set on this widget earlier from
    // feeding into a system colour.
    const QColor color = FromWinColor(value, QApplication::palette());
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget.setPalette(palette);
    // Without this a plain child widget would not paint its Window colour.
    widget.setAutoFillBackground(true);
}

void SetForeColor(QWidget& widget, uint32_t value) {
    QPalette palette = widget.palette();
    const QColor color = FromWinColor(value, QApplication::palette());
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

} // namespace ui
