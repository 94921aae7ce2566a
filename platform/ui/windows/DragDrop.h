#pragma once
#include "platform/ui/Timer.h"

#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

namespace ui {

// Where a drag inside the program comes from: the source control's name, its form's name and the
// source window's MyID. Names compare without regard to case. The control itself tells the
// members of a control array apart (List1(0) and List1(2) share their name); it is null once the
// control is gone.
struct DragSource {
    QString controlName;
    QString formName;
    QVariant myId;
    QPointer<QObject> control = nullptr;
    bool IsControl(const QString& name) const { return controlName.compare(name, Qt::CaseInsensitive) == 0; }
    bool IsForm(const QString& name) const { return formName.compare(name, Qt::CaseInsensitive) == 0; }
    bool Is(const QObject* other) const { return other && control == other; }
};

// Private MIME type of drags between the program's windows; other programs see nothing they can
// take.
inline constexpr const char* DragMimeType = "application/x-zx6-drag";

// The drag data carrying a source; only this process can read the source back.
class DragData : public QMimeData {
    Q_OBJECT

public:
    explicit DragData(DragSource source);
    const DragSource& Source() const { return source_; }

private:
    DragSource source_;
};

// The source of a drag whose data came from this program, nullptr otherwise.
const DragSource* DragSourceOf(const QMimeData* data);

// Starts a manual drag of a control with its drag icon; returns when it was dropped or cancelled.
// The icon is the pointer while the drag lasts, as the controls showed their drag icon; a
// source without a control gets this one.
Qt::DropAction StartDrag(QWidget& control, const DragSource& source, const QPixmap& icon);

// True while a manual drag started by StartDrag runs.
bool DragInProgress();

// The drag icon of the drag that runs, changed by a target's drag-over as the pointer moves
// (a drop allowed or refused there); nothing when no drag runs. RunningDragIcon is the icon the
// pointer shows now, null when no drag runs.
void SetRunningDragIcon(const QPixmap& icon);
QPixmap RunningDragIcon();

// What StartDrag hands the drag to. Tests replace it to play the pointer's moves over the targets
// without the windowing system's drag loop; an empty function puts the real one back.
using DragRunner = std::function<Qt::DropAction(QWidget& control, QMimeData* data, const QPixmap& icon)>;
void SetDragRunner(DragRunner runner);

// The drag-over states the targets receive, numbered as the controls number them.
enum DropState { DropEnter = 0, DropLeave = 1, DropOver = 2 };

// Makes a widget a drop target of the program's drags: drag-over with its state (enter, leave,
// over) and the point in the widget's coordinates; drop with the point. A handler sets accept to
// false to refuse the drop at that point. Drags from elsewhere are refused.
class DropTarget : public QObject {
    Q_OBJECT

public:
    using OverHandler = std::function<void(const DragSource&, QPoint, int state, bool& accept)>;
    using DropHandler = std::function<void(const DragSource&, QPoint)>;
    DropTarget(QWidget& target, OverHandler over, DropHandler drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    OverHandler over_;
    DropHandler drop_;
    DragSource current_;
};

// Raises Held when the left button stays pressed over a widget for `ms` milliseconds without
// the pointer moving away (the press-and-hold that starts a manual drag). The interval may be
// changed between presses.
class PressAndHold : public QObject {
    Q_OBJECT

public:
    PressAndHold(QWidget& widget, int ms);
    void SetInterval(int ms) { ms_ = ms; }
    int Interval() const { return ms_; }

signals:
    void Held(QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    int ms_;
    QPoint pressPos_;
    Timer timer_;
};

} // namespace ui
