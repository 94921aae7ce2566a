#pragma once
// A drag of the program played as the pointer carries it, without the windowing system's drag
// loop: the drag that the next StartDrag runs enters a target widget at a point, moves there,
// and lets go or leaves.
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace testsupport {

// The next drag started moves over `target` through the points of `path` in turn, each taken
// once, when the pointer gets there (in the target's pixels, after whatever the press and the
// moves before scrolled), `seen` told of each once its move has been taken; it is dropped on the
// last point or leaves the target from there. Reset with StopPlayingDrags().
inline void PlayDragAlong(QWidget* target, QList<std::function<QPoint()>> path, std::function<void(QPoint)> seen,
                          bool drop = true) {
    QPointer<QWidget> to(target);
    ui::SetDragRunner([to, path, seen, drop](QWidget&, QMimeData* data, const QPixmap&) {
        if (!to || path.isEmpty())
            return Qt::IgnoreAction;
        QPoint at = path.front()();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(to, &enter);
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (i > 0)
                at = path[i]();
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(to, &move);
            if (seen)
                seen(at);
        }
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

// The next drag started goes over `target` at the point `where` gives when the drag runs and is
// dropped there, or leaves the target without a drop.
inline void PlayDragOnto(QWidget* target, std::function<QPoint()> where, bool drop = true) {
    PlayDragAlong(target, {std::move(where)}, {}, drop);
}

inline void PlayDragOnto(QWidget* target, QPoint at, bool drop = true) {
    PlayDragOnto(
        target, [at] { return at; }, drop);
}

inline void StopPlayingDrags() {
    ui::SetDragRunner({});
}

} // namespace testsupport
