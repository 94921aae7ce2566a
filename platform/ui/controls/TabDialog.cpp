/*
 * Adds index checks to Qt's tab widget and raises Click with the tab that was left. Qt reports
 * only the new tab, so current_ remembers the one before.
 */
#include "platform/ui/controls/TabDialog.h"

#include "platform/basic/Error.h"

namespace ui {

TabDialog::TabDialog(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = current_;
        // Stored before the signal, so a handler that switches tabs again starts from the right
        // previous index. An index of -1 on either side, as with the first page, raises nothing.
        current_ = index;
        if (previous >= 0 && index >= 0 && previous != index)
            emit Click(previous);
    });
}

void TabDialog::Check(int index) const {
    if (index < 0 || index >= count())
        basic::Raise(basic::err::InvalidPropertyValue);
}

int TabDialog::AddTab(const QString& caption, QWidget* page) {
    // Qt refuses a null page, so an empty widget stands in for it.
    const int index = addTab(page ? page : new QWidget, caption);
    if (current_ < 0)
        current_ = currentIndex();
    return index;
}

void TabDialog::SetTab(int index) {
    Check(index);
    setCurrentIndex(index);
}

QString TabDialog::TabCaption(int index) const {
    Check(index);
    return tabText(index);
}

void TabDialog::SetTabCaption(int index, const QString& caption) {
    Check(index);
    setTabText(index, caption);
}

bool TabDialog::TabVisible(int index) const {
    Check(index);
    return isTabVisible(index);
}

void TabDialog::SetTabVisible(int index, bool visible) {
    Check(index);
    setTabVisible(index, visible);
}

bool TabDialog::TabEnabled(int index) const {
    Check(index);
    return isTabEnabled(index);
}

void TabDialog::SetTabEnabled(int index, bool enabled) {
    Check(index);
    setTabEnabled(index, enabled);
}

QWidget* TabDialog::Page(int index) const {
    Check(index);
    return widget(index);
}

} // namespace ui
