/*
 * Runs drags between the program's own widgets and turns Qt's drag events into handler calls.
 * PressAndHold can signal that a drag should begin; StartDrag wraps the source in a DragData and
 * blocks in the runner or in Qt's drag loop until the drag ends. Meanwhile a DropTarget under the
 * pointer reads the source back, asks its over handler and answers the event. Such a handler may
 * call SetRunningDragIcon, which works on the shared icon, drag pointer and counter that StartDrag
 * sets up and restores.
 */
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ui {

DragData::DragData(DragSource source) : source_(std::move(source)) {
    // The payload only names the source for this process: the source itself never leaves it.
    setData(QString::fromLatin1(DragMimeType),
            QByteArray::number(QApplication::applicationPid()) + ' ' + source_.controlName.toUtf8());
}

// Tests the type of the data object itself, not the payload bytes, so a drag from another process
// gives nullptr. The result points into the data and lives no longer than it.
const DragSource* DragSourceOf(const QMimeData* data) {
    const auto* ours = qobject_cast<const DragData*>(data);
    return ours ? &ours->Source() : nullptr;
}

namespace {

DragRunner& Runner() {
    static DragRunner runner;
    return runner;
}

// A count, not a flag, since a drop handler may start another drag before the outer one has ended.
int gDragsRunning = 0;
// The icon of the innermost drag that runs (made once the application is, as every picture),
// and its drag when the windowing system runs it.
QPixmap& RunningIcon() {
    static QPixmap icon;
    return icon;
}
QPointer<QDrag> gRunningDrag;

void ShowIconAsPointer(QDrag& drag, const QPixmap& icon) {
    // The icon follows the pointer in place of the arrow, where the drop would be taken.
    drag.setDragCursor(icon, Qt::MoveAction);
    drag.setDragCursor(icon, Qt::CopyAction);
}

Qt::DropAction RunQtDrag(QWidget& control, QMimeData* data, const QPixmap& icon) {
    auto* drag = new QDrag(&control);
    // Published before exec, which blocks: the targets change the icon through this pointer while
    // it runs. Qt deletes the drag itself afterwards, and the QPointer then turns null.
    gRunningDrag = drag;
    drag->setMimeData(data);
    if (!icon.isNull()) {
        drag->setPixmap(icon);
        drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
        ShowIconAsPointer(*drag, icon);
    }
    return drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace

void SetDragRunner(DragRunner runner) {
    Runner() = std::move(runner);
}

bool DragInProgress() {
    return gDragsRunning > 0;
}

void SetRunningDragIcon(const QPixmap& icon) {
    if (!DragInProgress())
        return;
    RunningIcon() = icon;
    // The windowing system's drag reads its pointer again at the next move.
    if (gRunningDrag && !icon.isNull())
        ShowIconAsPointer(*gRunningDrag, icon);
}

QPixmap RunningDragIcon() {
    return DragInProgress() ? RunningIcon() : QPixmap();
}

Qt::DropAction StartDrag(QWidget& control, const DragSource& source, const QPixmap& icon) {
    DragSource named = source;
    if (!named.control)
        named.control = &control;
    ++gDragsRunning;
    // A drag started inside another's drop hands the outer one its icon back when it ends.
    struct Done {
        // Saved before the lines below overwrite them. With icon A outside and B inside, the count
        // goes 1, 2, 1 and the icon A, B, A, also when the runner throws.
        QPixmap outerIcon = RunningIcon();
        QPointer<QDrag> outerDrag = gRunningDrag;
        ~Done() {
            --gDragsRunning;
            RunningIcon() = outerIcon;
            gRunningDrag = outerDrag;
        }
    } done;
    RunningIcon() = icon;
    gRunningDrag = nullptr;
    if (const DragRunner& runner = Runner()) {
        // The test's runner owns nothing: the data lives for the drag only.
        DragData data(named);
        return runner(control, &data, icon);
    }
    return RunQtDrag(control, new DragData(named), icon);
}

DropTarget::DropTarget(QWidget& target, OverHandler over, DropHandler drop)
    : QObject(&target), target_(&target), over_(std::move(over)), drop_(std::move(drop)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const DragSource* source = DragSourceOf(e->mimeData());
        if (!source) {
            e->ignore();
            return true;
        }
        // Kept for DragLeave, whose event carries neither data nor position.
        current_ = *source;
        bool accept = true;
        if (over_)
            over_(*source, e->position().toPoint(), event->type() == QEvent::DragEnter ? DropEnter : DropOver,
                  accept);
        if (accept)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::DragLeave: {
        bool accept = true;
        // The stored source is empty before an enter and after a drop, so no leave is reported
        // then; the answer in accept goes unused.
        if (over_ && !current_.controlName.isEmpty())
            over_(current_, target_->mapFromGlobal(QCursor::pos()), DropLeave, accept);
        current_ = {};
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const DragSource* source = DragSourceOf(e->mimeData());
        if (!source) {
            e->ignore();
            return true;
        }
        // The source lives in the drag's data, so the handler gets a copy that does not depend on
        // it.
        const DragSource copy = *source;
        current_ = {};
        e->acceptProposedAction();
        if (drop_)
            drop_(copy, e->position().toPoint());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

PressAndHold::PressAndHold(QWidget& widget, int ms) : QObject(&widget), widget_(&widget), ms_(ms) {
    timer_.SetEnabled(false);
    connect(&timer_, &Timer::Tick, this, [this] {
        // Stopped before Held goes out, so one press raises it once even if the slot stays in a
        // drag's event loop.
        timer_.SetEnabled(false);
        emit Held(pressPos_);
    });
    widget.installEventFilter(this);
}

bool PressAndHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                pressPos_ = e->position().toPoint();
                timer_.SetEnabled(false);
                timer_.SetInterval(ms_);
                timer_.SetEnabled(true);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Measured from the press, not the last move: with a start distance of 10, a shift of
            // (6, 4) keeps the timer running and (6, 5) stops it.
            if ((e->position().toPoint() - pressPos_).manhattanLength() > QApplication::startDragDistance())
                timer_.SetEnabled(false);
            break;
        }
        // A widget released or hidden before the time is up must not raise Held afterwards.
        case QEvent::MouseButtonRelease:
        case QEvent::Hide:
            timer_.SetEnabled(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
