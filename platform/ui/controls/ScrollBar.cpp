/*
 * Holds the settings of Qt's scroll bar to 16 bits and splits its single valueChanged signal in
 * two, Scroll while the thumb is held and Change otherwise.
 */
#include "platform/ui/controls/ScrollBar.h"

#include "platform/basic/Error.h"

namespace ui {
namespace {

int Checked16(int v) {
    if (v < -32768 || v > 32767)
        basic::Raise(basic::err::InvalidPropertyValue);
    return v;
}

} // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setRange(0, 32767);
    setSingleStep(1);
    setPageStep(1);
    setValue(0);
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (isSliderDown())
            emit Scroll();
        else
            emit Change();
    });
    // Moves under a held thumb raised only Scroll, so the release has to raise the closing Change.
    connect(this, &QScrollBar::sliderReleased, this, [this] { emit Change(); });
}

void ScrollBar::SetMin(int min) {
    setMinimum(Checked16(min));
}
void ScrollBar::SetMax(int max) {
    setMaximum(Checked16(max));
}

void ScrollBar::SetValue(int v) {
    Checked16(v);
    if (v < minimum() || v > maximum())
        basic::Raise(basic::err::InvalidPropertyValue);
    setValue(v);
}

void ScrollBar::SetSmallChange(int step) {
    // The 16-bit check comes first, then the floor of 1: 0 and -5 both become 1, while 40000
    // raises the error.
    setSingleStep(std::max(1, Checked16(step)));
}
void ScrollBar::SetLargeChange(int step) {
    setPageStep(std::max(1, Checked16(step)));
}

void ScrollBar::focusInEvent(QFocusEvent* event) {
    QScrollBar::focusInEvent(event);
    emit GotFocus();
}

void ScrollBar::focusOutEvent(QFocusEvent* event) {
    QScrollBar::focusOutEvent(event);
    emit LostFocus();
}

} // namespace ui
