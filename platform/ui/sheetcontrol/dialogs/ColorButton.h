#pragma once
#include <QPushButton>
#include <cstdint>

namespace ui {

// A button showing a Windows colour value; a click opens the colour picker. The value -1 stands
// for "none" (automatic colour, no fill) where the dialog offers it.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(int32_t value = 0, QWidget* parent = nullptr);

    int32_t Value() const { return value_; }
    void SetValue(int32_t value);

signals:
    void ValueChanged(int32_t value);

private:
    void Pick();
    int32_t value_ = 0;
};

} // namespace ui
