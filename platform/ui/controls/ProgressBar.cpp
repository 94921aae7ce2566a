/*
 * Checks the range before passing Min, Max and Value to Qt's progress bar, which would drop an
 * out-of-range value silently.
 */
#include "platform/ui/controls/ProgressBar.h"

#include "platform/basic/Error.h"

namespace ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressBar::SetMin(int min) {
    if (min > maximum())
        basic::Raise(basic::err::InvalidPropertyValue);
    setMinimum(min);
}

void ProgressBar::SetMax(int max) {
    if (max < minimum())
        basic::Raise(basic::err::InvalidPropertyValue);
    setMaximum(max);
}

void ProgressBar::SetValue(int v) {
    if (v < minimum() || v > maximum())
        basic::Raise(basic::err::InvalidPropertyValue);
    setValue(v);
}

Gauge::Gauge(QWidget* parent) : ProgressBar(parent) {}

// Hides the base SetValue, which is not virtual, so only calls made through a Gauge skip equal
// values and are counted.
void Gauge::SetValue(int v) {
    if (v == value())
        return;
    ProgressBar::SetValue(v);
    ++changes_;
}

} // namespace ui
