#pragma once
// A drag of the program played as the pointer carries it, without the windowing system's drag
// loop: the drag that the next StartDrag runs enters a target widget at a point, moves there,
// and lets go or leaves.
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace testsupport {

// The next drag started goes over `target` at the point `at` gives when the drag runs (in the
// target's pixels, after whatever the press scrolled) and is dropped there, or leaves the target
// without a drop. Reset with StopPlayingDrags().
inline void PlayDragOnto(QWidget* target, std::function<QPoint()> where, bool drop = true) {
    QPointer<QWidget> to(target);
    ui::SetDragRunner([to, where, drop](QWidget&, QMimeData* data, const QPixmap&) {
        if (!to)
            return Qt::IgnoreAction;
        const QPoint at = where();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(to, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(to, &move);
        if (!drop) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(to, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent dropped(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(to, &dropped);
        return dropped.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    });
}

inline void PlayDragOnto(QWidget* target, QPoint at, bool drop = true) {
    PlayDragOnto(
        target, [at] { return at; }, drop);
}

inline void StopPlayingDrags() {
    ui::SetDragRunner({});
}

} // namespace testsupport
