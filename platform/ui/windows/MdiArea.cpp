#include "platform/ui/windows/MdiArea.h"

#include <QMdiSubWindow>

namespace ui {

MdiArea::MdiArea(QWidget* parent) : QMdiArea(parent) {
    connect(this, &QMdiArea::subWindowActivated, this, &MdiArea::OnActivated);
}

QMdiSubWindow* MdiArea::AddForm(QWidget& form) {
    QMdiSubWindow* sub = addSubWindow(&form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form.windowTitle());
    sub->setWindowIcon(form.windowIcon());
    return sub;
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

void Tile(QMdiArea& area, bool horizontally) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    // Minimised children keep a row at the bottom, as icons do.
    int iconRow = 0;
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub->isVisible() && sub->isMinimized())
            iconRow = std::max(iconRow, sub->height());
    const QRect bounds(QPoint(0, 0), area.viewport()->size() - QSize(0, iconRow));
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
        area.cascadeSubWindows();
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
