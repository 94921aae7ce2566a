#include "platform/ui/windows/MdiArea.h"

#include <QChildEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace ui {

MdiArea::MdiArea(QWidget* parent) : QMdiArea(parent) {
    connect(this, &QMdiArea::subWindowActivated, this, &MdiArea::OnActivated);
}

QMdiSubWindow* MdiArea::AddForm(QWidget& form) {
    QMdiSubWindow* sub = addSubWindow(&form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form.windowTitle());
    sub->setWindowIcon(form.windowIcon());
    DropSystemMenuShortcuts(*sub);
    return sub;
}

bool MdiArea::viewportEvent(QEvent* event) {
    // A child added by QMdiArea::addSubWindow is polished when it is first shown, its frame's menu
    // made by then.
    if (event->type() == QEvent::ChildPolished)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
            DropSystemMenuShortcuts(*sub);
    return QMdiArea::viewportEvent(event);
}

void MdiArea::DropSystemMenuShortcuts(QMdiSubWindow& frame) {
    if (QMenu* menu = frame.systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
}

bool MdiArea::ActiveChildMaximized(const QMdiArea& area, const QMdiSubWindow* besides) {
    const QMdiSubWindow* active = area.activeSubWindow();
    return active && active != besides && active->isMaximized();
}

void MdiArea::ShowInFront(QMdiSubWindow& frame) {
    ShowInFront(frame, frame.mdiArea() && ActiveChildMaximized(*frame.mdiArea(), &frame));
}

void MdiArea::ShowInFront(QMdiSubWindow& frame, bool maximised) {
    if (maximised) {
        // A form that placed its frame once shown moved it off the area while it was maximised:
        // that place becomes the one a restore brings back, and the frame covers the area again.
        if (QMdiArea* area = frame.mdiArea();
            area && frame.isMaximized() && frame.geometry() != area->viewport()->rect()) {
            const QRect placed = frame.geometry();
            frame.showNormal();
            frame.setGeometry(placed);
        }
        frame.showMaximized();
    } else if (frame.isMinimized()) {
        frame.showNormal();
    } else {
        frame.show();
    }
    if (QMdiArea* area = frame.mdiArea())
        area->setActiveSubWindow(&frame);
    frame.raise();
}

QMdiSubWindow* MdiArea::SubWindowOf(const QWidget& form) {
    return qobject_cast<QMdiSubWindow*>(form.parentWidget());
}

QWidget* MdiArea::ActiveForm() const {
    QMdiSubWindow* sub = activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

QList<QWidget*> MdiArea::Forms() const {
    QList<QWidget*> forms;
    for (QMdiSubWindow* sub : subWindowList())
        if (sub->widget())
            forms.append(sub->widget());
    return forms;
}

void MdiArea::OnActivated(QMdiSubWindow* window) {
    if (window == active_)
        return;
    QPointer<QMdiSubWindow> previous = active_;
    active_ = window;
    if (previous && previous->widget())
        emit FormDeactivated(previous->widget());
    if (window && window->widget())
        emit FormActivated(window->widget());
}

namespace {

// The children to arrange: shown and not minimised, in the order they came.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea& area) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    return windows;
}

// The part of the area the arranged children share: minimised children keep a row at the bottom,
// as icons do.
QRect ArrangedBounds(QMdiArea& area) {
    int iconRow = 0;
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub->isVisible() && sub->isMinimized())
            iconRow = std::max(iconRow, sub->height());
    return QRect(QPoint(0, 0), area.viewport()->size() - QSize(0, iconRow));
}

// Each child two thirds of the area, one title bar below and to the right of the one before, the
// active child last so that it stays in front; a column that would leave the area starts again at
// the top left.
void Cascade(QMdiArea& area) {
    QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    if (windows.isEmpty())
        return;
    if (QMdiSubWindow* active = area.activeSubWindow(); active && windows.removeOne(active))
        windows.append(active);
    const QRect bounds = ArrangedBounds(area);
    const QSize size(bounds.width() * 2 / 3, bounds.height() * 2 / 3);
    QStyleOptionTitleBar title;
    title.initFrom(windows.first());
    const int step = std::max(1, windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title,
                                                                        windows.first()));
    const int room = std::min(bounds.width() - size.width(), bounds.height() - size.height());
    const int places = std::max(1, room / step + 1);
    for (int i = 0; i < int(windows.size()); ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        const int offset = (i % places) * step;
        sub->setGeometry(QRect(bounds.topLeft() + QPoint(offset, offset), size));
        sub->raise();
    }
}

void Tile(QMdiArea& area, bool horizontally) {
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    if (windows.isEmpty())
        return;
    const QRect bounds = ArrangedBounds(area);
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        QRect cell;
        if (horizontally) {
            const int top = bounds.height() * i / n;
            cell = QRect(0, top, bounds.width(), bounds.height() * (i + 1) / n - top);
        } else {
            const int left = bounds.width() * i / n;
            cell = QRect(left, 0, bounds.width() * (i + 1) / n - left, bounds.height());
        }
        sub->setGeometry(cell);
    }
}

void ArrangeIcons(QMdiArea& area) {
    int x = 0;
    const int bottom = area.viewport()->height();
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || !sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

} // namespace

void MdiArea::ArrangeWindows(QMdiArea& area, int kind) {
    switch (kind) {
    case 1:
        Cascade(area);
        break;
    case 2:
        Tile(area, true);
        break;
    case 3:
        Tile(area, false);
        break;
    default:
        ArrangeIcons(area);
        break;
    }
}

void MdiArea::SetFormEnabled(QWidget& form, bool enabled) {
    QMdiSubWindow* sub = SubWindowOf(form);
    QWidget& target = sub ? static_cast<QWidget&>(*sub) : form;
    if (target.isEnabled() == enabled)
        return;
    QPointer<QMdiSubWindow> keep = activeSubWindow();
    target.setEnabled(enabled);
    if (keep && activeSubWindow() != keep)
        setActiveSubWindow(keep);
}

} // namespace ui
