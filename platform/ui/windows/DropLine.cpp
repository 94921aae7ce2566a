/*
 * A child frame of the host painted as a solid bar, which ShowAcross lays over a target at a
 * height given in twips and the getters report back in twips.
 */
#include "platform/ui/windows/DropLine.h"

#include "platform/ui/metrics/Twips.h"

namespace ui {

DropLine::DropLine(QWidget& host) : QFrame(&host) {
    setObjectName(QStringLiteral("DropLine"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The frame fills itself with the Window colour, so putting the text colour there makes the
    // bar stand out.
    p.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    setPalette(p);
    // The line never takes the pointer's events from the target under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropLine::ShowAcross(const QWidget& target, int yTwips) {
    QWidget* host = parentWidget();
    const QPoint origin = &target == host ? QPoint(0, 0) : target.mapTo(host, QPoint(0, 0));
    // At least one pixel high, should 30 twips convert to 0.
    setGeometry(origin.x(), origin.y() + ToPixels(yTwips), target.width(),
                std::max(1, ToPixels(HeightTwips)));
    show();
    raise();
}

int DropLine::TopTwips() const {
    return ToTwips(y());
}

int DropLine::LeftTwips() const {
    return ToTwips(x());
}

int DropLine::WidthTwips() const {
    return ToTwips(width());
}

} // namespace ui
