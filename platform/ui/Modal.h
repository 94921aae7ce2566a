#pragma once
#include <QDialog>
#include <QString>

namespace ui {

// Shows a form modally and returns when it has closed: the dialog's result (QDialog::Accepted or
// QDialog::Rejected, or whatever the form passed to done()).
// In test mode (ui::TestScript) the form is shown without blocking and handed to the script's
// answer for it, which sets its controls and clicks a button; a form that the answer leaves open
// fails the test and is closed with Rejected.
//
// A form that unloaded itself while it loaded (ui::Unload before it was ever shown, typically
// from its constructor) is not shown at all: the call returns Rejected at once, and in test mode
// the script is not asked for it.
int ShowModal(QDialog& dialog);
// The same for a form that is a plain widget: it runs application-modal until it is hidden or
// closed; returns 0.
int ShowModal(QWidget& form);
// The same over the window that asks for it: the form becomes a transient window of the
// owner's top-level window, so that it stays above it and the window manager centres it there.
int ShowModal(QDialog& dialog, QWidget& owner);
int ShowModal(QWidget& form, QWidget& owner);

// The name a form is known by in the test script's log: its object name, else its class name.
QString FormName(const QWidget& form);

} // namespace ui
