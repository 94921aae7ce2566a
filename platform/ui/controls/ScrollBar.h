#pragma once
#include <QScrollBar>

namespace ui {

// The scroll bar of the forms: Min, Max, Value, SmallChange, LargeChange, each within the 16-bit
// range of the original (else 380). Change is raised when the value changes by code, by a click
// on an arrow or the track, or when the thumb is let go; Scroll while the thumb is dragged.
class ScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ScrollBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    void SetMax(int max);
    int Value() const { return value(); }
    void SetValue(int value);
    int SmallChange() const { return singleStep(); }
    void SetSmallChange(int step);
    int LargeChange() const { return pageStep(); }
    void SetLargeChange(int step);

signals:
    void Change();
    void Scroll();
    void GotFocus();
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace ui
