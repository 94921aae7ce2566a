#pragma once
#include <QFrame>

namespace ui {

// The drop line of the drags onto grids and trees: a dark bar 30 twips high laid across a target
// at the row where a drop would go, in front of the other controls, hidden when no drop is
// possible.
class DropLine : public QFrame {
    Q_OBJECT

public:
    static constexpr int HeightTwips = 30;

    // The line lives on `host` (a form or panel) and is hidden until shown.
    explicit DropLine(QWidget& host);

    // Lays the line across `target` (a child of the host, or the host itself) with its top at
    // `yTwips` over the target, shows it and brings it to the front.
    void ShowAcross(const QWidget& target, int yTwips);
    // Where the line is, in twips over the host.
    int TopTwips() const;
    int LeftTwips() const;
    int WidthTwips() const;
};

} // namespace ui
