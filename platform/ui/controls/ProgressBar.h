#pragma once
#include <QProgressBar>

namespace ui {

// The progress bar: Min, Max and Value (0 to 100 by default); a value outside the range raises
// 380 as before, so a caller's miscount shows instead of a bar stuck at its end.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    void SetMax(int max);
    int Value() const { return value(); }
    void SetValue(int value);
};

// The gauge of the export dialogs: a progress bar whose range the form sets (0 to 110 for the
// article export) and that repaints only when its value really changes.
class Gauge : public ProgressBar {
    Q_OBJECT

public:
    explicit Gauge(QWidget* parent = nullptr);
    void SetValue(int value);
    // How many times the shown value changed (repaints asked).
    int Changes() const { return changes_; }

private:
    int changes_ = 0;
};

} // namespace ui
