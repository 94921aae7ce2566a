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

void MdiArea::ArrangeWindows(int kind) {
    switch (kind) {
    case 1:
        cascadeSubWindows();
        break;
    case 2:
        Tile(true);
        break;
    case 3:
        Tile(false);
        break;
    default:
        ArrangeIcons();
        break;
    }
}

void MdiArea::Tile(bool horizontally) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    // Minimised children keep a row at the bottom, as icons do.
    int iconRow = 0;
    for (QMdiSubWindow* sub : subWindowList())
        if (sub->isVisible() && sub->isMinimized())
            iconRow = std::max(iconRow, sub->height());
    const QRect area(QPoint(0, 0), viewport()->size() - QSize(0, iconRow));
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        QRect cell;
        if (horizontally) {
            const int top = area.height() * i / n;
            cell = QRect(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            cell = QRect(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
        sub->setGeometry(cell);
    }
}

void MdiArea::ArrangeIcons() {
    int x = 0;
    const int bottom = viewport()->height();
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || !sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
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
