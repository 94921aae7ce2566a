#pragma once
#include <QDialog>
#include <QString>
#include <memory>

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

// The activation of the window that was active when a modal form opened, given back to it once
// the form has closed: the code after a modal form takes it that the keys go to that window again.
// The window system does not always do it: without a window manager the focus falls to the root, and a focus
// that it gives the blocked window while the form is shown (the user clicks it) is passed on to the
// form, which loses it by closing. The window then holds the system's focus while the program has
// no active window, no focus event comes to say otherwise, and none of its shortcuts fires.
// The system's focus is asked for only when the form had it: a user gone to another program
// meanwhile keeps it there.
class ActivationReturn {
public:
    // Before the form shows.
    explicit ActivationReturn(QWidget& form);
    // After it has closed; never throws.
    ~ActivationReturn();
    ActivationReturn(const ActivationReturn&) = delete;
    ActivationReturn& operator=(const ActivationReturn&) = delete;

private:
    class Watch;
    std::unique_ptr<Watch> watch_;
};

// The name a form is known by in the test script's log: its object name, else its class name.
QString FormName(const QWidget& form);

} // namespace ui
