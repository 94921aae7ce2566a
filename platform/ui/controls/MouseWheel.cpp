#include "platform/ui/controls/MouseWheel.h"

#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QChildEvent>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

MouseWheel::MouseWheel(QObject* parent) : QObject(parent) {}

MouseWheel::~MouseWheel() {
    Unhook();
}

void MouseWheel::Unhook() {
    for (const Hooked& h : hooked_)
        for (const QPointer<QWidget>& w : h.widgets)
            if (w)
                w->removeEventFilter(this);
    hooked_.clear();
    current_ = nullptr;
    changed_ = false;
}

const MouseWheel::Hooked* MouseWheel::Find(const QWidget* target) const {
    for (const Hooked& h : hooked_)
        if (h.target == target)
            return &h;
    return nullptr;
}

QWidget* MouseWheel::OutsideProxy(QWidget* target) {
    // The inner widget that takes the input, wherever it lies.
    QWidget* proxy = target->focusProxy();
    return proxy && !target->isAncestorOf(proxy) ? proxy : nullptr;
}

void MouseWheel::Hook(QWidget* target) {
    Hooked h;
    h.target = target;
    // The wheel reaches the widget under the pointer: a control made of child widgets (a scroll
    // area's viewport, a sheet's grid) is hooked in each of them.
    h.widgets.push_back(target);
    for (QWidget* child : target->findChildren<QWidget*>())
        h.widgets.push_back(child);
    h.proxy = OutsideProxy(target);
    if (h.proxy)
        h.widgets.push_back(h.proxy);
    for (const QPointer<QWidget>& w : h.widgets)
        w->installEventFilter(this);
    hooked_.push_back(std::move(h));
}

void MouseWheel::SetTarget(QWidget* target) {
    if (target == target_)
        return;
    target_ = target;
    pending_ = 0;
    current_ = nullptr;
    if (!target) {
        Unhook();
        return;
    }
    const Hooked* known = Find(target);
    if (changed_ || (known && known->proxy != OutsideProxy(target))) {
        // Taking a widget's filter off for one target could take it off for another that shares
        // it: every target is hooked again when it comes back.
        Unhook();
        known = nullptr;
    }
    if (!known) {
        std::erase_if(hooked_, [](const Hooked& h) { return !h.target; });
        Hook(target);
        known = &hooked_.back();
    }
    current_ = known;
}

bool MouseWheel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded || type == QEvent::ChildRemoved) {
        if (type == QEvent::ChildRemoved || static_cast<QChildEvent*>(event)->child()->isWidgetType())
            changed_ = true;
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::Wheel || !enabled_ || !target_ || !current_ ||
        std::find(current_->widgets.begin(), current_->widgets.end(), watched) == current_->widgets.end())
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
