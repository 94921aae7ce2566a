/*
 * Presents Qt's 0-based tab bar as tabs counted from 1, with each key kept in the tab's data, and
 * turns selection changes into Click. AddTab and Clear set filling_ to mute the changes they
 * cause; RemoveTab does not, so Click follows when another tab takes over from a removed selected
 * one.
 */
#include "platform/ui/controls/TabStrip.h"

#include "platform/basic/Error.h"

#include <QKeyEvent>

namespace ui {

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(true);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            emit Click();
    });
}

void TabStrip::Check(int index) const {
    if (index < 1 || index > count())
        basic::Raise(35600, QStringLiteral("Index hors limites"));
}

int TabStrip::AddTab(const QString& key, const QString& caption, int index) {
    // Tabs without a key are exempt, so several may exist.
    if (!key.isEmpty() && IndexOf(key) != 0)
        basic::Raise(35602, QStringLiteral("La clé n'est pas unique dans la collection"));
    // The first tab becomes current by itself; that is not a choice of the user or of the form.
    filling_ = true;
    // Qt appends when the position is past the end and returns the real one: index 9 on three tabs
    // gives 3, and the answer is 4.
    const int at = index >= 1 ? insertTab(index - 1, caption) : addTab(caption);
    filling_ = false;
    setTabData(at, key);
    return at + 1;
}

void TabStrip::RemoveTab(int index) {
    Check(index);
    removeTab(index - 1);
}

void TabStrip::Clear() {
    filling_ = true;
    while (count() > 0)
        removeTab(count() - 1);
    filling_ = false;
}

QString TabStrip::Key(int index) const {
    Check(index);
    return tabData(index - 1).toString();
}

int TabStrip::IndexOf(const QString& key) const {
    for (int i = 0; i < count(); ++i)
        if (tabData(i).toString() == key)
            return i + 1;
    return 0;
}

QString TabStrip::Caption(int index) const {
    Check(index);
    return tabText(index - 1);
}

void TabStrip::SetCaption(int index, const QString& caption) {
    Check(index);
    setTabText(index - 1, caption);
}

void TabStrip::SetSelectedItem(int index) {
    Check(index);
    // Qt emits nothing when the index stays the same, so choosing the selected tab again raises
    // Click here.
    if (currentIndex() == index - 1)
        emit Click();
    else
        setCurrentIndex(index - 1);
}

QString TabStrip::SelectedKey() const {
    return currentIndex() >= 0 ? tabData(currentIndex()).toString() : QString();
}

void TabStrip::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

} // namespace ui
