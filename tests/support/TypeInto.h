#pragma once
// Typing as a user does: a click into the control, then the keys sent to what has the focus.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

// Types a text into a widget character by character; characters beyond ASCII (accents) come as a
// key without a key code and with their text, as a keyboard layout sends them.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Clicks into `control` (which must take the focus) and types `text` into the focused widget;
// with `replace`, what it held is selected first and replaced.
inline void TypeInto(QWidget* control, const QString& text, bool replace = true) {
    QTest::mouseClick(control, Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, control) << control->objectName().toStdString() << " did not take the focus";
    if (replace) {
        // Home then Shift+End: keys without a character, which no key filter refuses.
        QTest::keyClick(focus, Qt::Key_Home);
        QTest::keyClick(focus, Qt::Key_End, Qt::ShiftModifier);
        if (text.isEmpty()) {
            QTest::keyClick(focus, Qt::Key_Backspace);
            return;
        }
    }
    TypeText(focus, text);
}

} // namespace testsupport
