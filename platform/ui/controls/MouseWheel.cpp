#include "platform/ui/controls/MouseWheel.h"

#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QWheelEvent>

namespace ui {

MouseWheel::MouseWheel(QObject* parent) : QObject(parent) {}

MouseWheel::~MouseWheel() {
    Unhook();
}

void MouseWheel::Unhook() {
    for (const QPointer<QWidget>& w : hooked_)
        if (w)
            w->removeEventFilter(this);
    hooked_.clear();
    target_ = nullptr;
    pending_ = 0;
}

void MouseWheel::SetTarget(QWidget* target) {
    if (target == target_)
        return;
    Unhook();
    target_ = target;
    if (!target)
        return;
    // The wheel reaches the widget under the pointer: a control made of child widgets (a scroll
    // area's viewport, a sheet's grid) is hooked in each of them.
    hooked_.push_back(target);
    for (QWidget* child : target->findChildren<QWidget*>())
        hooked_.push_back(child);
    // The inner widget that takes the input, wherever it lies.
    if (QWidget* proxy = target->focusProxy(); proxy && !target->isAncestorOf(proxy))
        hooked_.push_back(proxy);
    for (const QPointer<QWidget>& w : hooked_)
        w->installEventFilter(this);
}

bool MouseWheel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !enabled_ || !target_)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    pending_ += wheel->angleDelta().y();
    const QPoint at = target_->mapFromGlobal(wheel->globalPosition().toPoint());
    const int shift = KeyMap::ShiftMask(wheel->modifiers());
    while (pending_ >= 120 || pending_ <= -120) {
        const int direction = pending_ > 0 ? 1 : -1;
        pending_ -= direction * 120;
        emit WheelMoved(direction, shift, ToTwips(at.x()), ToTwips(at.y()));
    }
    event->accept();
    return true;
}

} // namespace ui
