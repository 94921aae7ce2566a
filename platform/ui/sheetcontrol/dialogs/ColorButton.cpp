/*
 * Shows a colour value as the button's background, or as a caption when it is negative, and lets
 * the common colour dialog replace it, with every change going through SetValue.
 */
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"

#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/metrics/Colors.h"

namespace ui {

ColorButton::ColorButton(int32_t value, QWidget* parent) : QPushButton(parent) {
    setMinimumWidth(60);
    connect(this, &QPushButton::clicked, this, &ColorButton::Pick);
    SetValue(value);
}

void ColorButton::SetValue(int32_t value) {
    const bool changed = value != value_;
    value_ = value;
    if (value < 0) {
        setText(QStringLiteral("Automatique"));
        setStyleSheet({});
    } else {
        setText({});
        setStyleSheet(QStringLiteral("background-color: %1").arg(FromWinColor(uint32_t(value)).name()));
    }
    if (changed)
        emit ValueChanged(value);
}

void ColorButton::Pick() {
    CommonDialog dialog(this);
    // A negative value has no colour to propose, so the picker opens on 0, black.
    dialog.Color = value_ < 0 ? 0 : uint32_t(value_);
    if (dialog.ShowColor())
        SetValue(int32_t(dialog.Color & 0xFFFFFF));
}

} // namespace ui
