#include "platform/ui/controls/MouseWheel.h"

#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QAbstractScrollArea>
#include <QWheelEvent>

namespace ui {

MouseWheel::MouseWheel(QObject* parent) : QObject(parent) {}

MouseWheel::~MouseWheel() {
    Unhook();
}

void MouseWheel::Unhook() {
    if (target_)
        target_->removeEventFilter(this);
    if (viewport_)
        viewport_->removeEventFilter(this);
    if (proxy_)
        proxy_->removeEventFilter(this);
    target_ = nullptr;
    viewport_ = nullptr;
    proxy_ = nullptr;
    pending_ = 0;
}

void MouseWheel::SetTarget(QWidget* target) {
    if (target == target_)
        return;
    Unhook();
    target_ = target;
    if (!target)
        return;
    target->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        viewport_ = area->viewport();
        viewport_->installEventFilter(this);
    }
    // The wheel goes to the widget under the pointer, the inner one, and never reaches a parent
    // that the inner one handles it for.
    if (QWidget* proxy = target->focusProxy(); proxy && proxy != viewport_) {
        proxy_ = proxy;
        proxy_->installEventFilter(this);
    }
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
