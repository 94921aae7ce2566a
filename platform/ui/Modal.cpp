#include "platform/ui/Modal.h"

#include "platform/ui/TestScript.h"
#include "platform/ui/windows/Unload.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace ui {

namespace {

// Ends the modal loop of a plain-widget form when the form hides, closes or goes away.
class EndOnHide final : public QObject {
public:
    EndOnHide(QWidget& form, QEventLoop& loop) : loop_(loop) {
        form.installEventFilter(this);
        connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

// Test mode: the form shows without blocking and the script's answer drives it.
int Scripted(QWidget& form, QDialog* dialog) {
    DialogRecord request;
    request.kind = DialogKind::Form;
    request.text = FormName(form);
    if (!form.windowTitle().isEmpty())
        request.title = form.windowTitle();
    ScriptAnswer answer = TestScript::Take(std::move(request));
    if (answer.unexpected)
        return QDialog::Rejected;

    QPointer<QWidget> guard(&form);
    if (dialog)
        dialog->setResult(QDialog::Rejected);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    // What the form posts to itself on showing runs before the user could act.
    QCoreApplication::processEvents();
    const QString name = FormName(form);
    auto closeLeftOpen = [&] {
        if (!guard || !guard->isVisible())
            return false;
        if (dialog)
            dialog->done(QDialog::Rejected);
        else
            guard->close();
        if (guard)
            guard->hide();
        return true;
    };
    try {
        if (answer.form)
            answer.form(form);
    } catch (...) {
        closeLeftOpen();
        throw;
    }
    if (closeLeftOpen())
        TestScript::Fail(QStringLiteral("The answer left the form %1 open").arg(name));
    return (guard && dialog) ? dialog->result() : QDialog::Rejected;
}

} // namespace

class ActivationReturn::Watch final : public QObject {
public:
    explicit Watch(QWidget& form) : opener_(QApplication::activeWindow()), form_(&form) {
        form.installEventFilter(this);
    }
    ~Watch() override {
        if (form_)
            form_->removeEventFilter(this);
        QWidget* opener = opener_.data();
        if (!opener || opener == form_ || !opener->isVisible())
            return;
        // Another window took the activation meanwhile (a form left open, the user's choice), or
        // another modal form still blocks the opener.
        if (QWidget* active = QApplication::activeWindow(); active && active != form_ && active->isVisible())
            return;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != opener && modal != form_)
            return;
        if (formHadFocus_)
            opener->activateWindow();
        // At once, and even when the system's focus is on the window already, for it sends no
        // focus event then.
        QApplication::setActiveWindow(opener);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The form loses the activation as it hides, which does not count.
        if (event->type() == QEvent::WindowActivate)
            formHadFocus_ = true;
        else if (event->type() == QEvent::WindowDeactivate && form_ && !form_->isHidden())
            formHadFocus_ = false;
        return false;
    }

private:
    QPointer<QWidget> opener_;
    QPointer<QWidget> form_;
    bool formHadFocus_ = false;
};

ActivationReturn::ActivationReturn(QWidget& form) : watch_(std::make_unique<Watch>(form)) {}

ActivationReturn::~ActivationReturn() = default;

QString FormName(const QWidget& form) {
    return form.objectName().isEmpty() ? QString::fromLatin1(form.metaObject()->className())
                                       : form.objectName();
}

int ShowModal(QDialog& dialog) {
    if (detail::UnloadedBeforeShown(dialog))
        return QDialog::Rejected;
    ActivationReturn activation(dialog);
    if (TestScript::IsActive())
        return Scripted(dialog, &dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec();
}

int ShowModal(QWidget& form) {
    if (auto* dialog = qobject_cast<QDialog*>(&form))
        return ShowModal(*dialog);
    if (detail::UnloadedBeforeShown(form))
        return 0;
    ActivationReturn activation(form);
    if (TestScript::IsActive()) {
        Scripted(form, nullptr);
        return 0;
    }
    QPointer<QWidget> guard(&form);
    const Qt::WindowModality before = form.windowModality();
    form.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    EndOnHide end(form, loop);
    form.show();
    if (form.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&end);
        guard->setWindowModality(before);
    }
    return 0;
}

namespace {

void OverOwner(QWidget& form, QWidget& owner) {
    QWidget* top = owner.window();
    if (top == &form || form.parentWidget() == top)
        return;
    // Keeps the form's own kind of window (dialog, tool window...), only its owner changes.
    form.setParent(top, form.windowFlags() | Qt::Window);
}

} // namespace

int ShowModal(QDialog& dialog, QWidget& owner) {
    OverOwner(dialog, owner);
    return ShowModal(dialog);
}

int ShowModal(QWidget& form, QWidget& owner) {
    OverOwner(form, owner);
    return ShowModal(form);
}

} // namespace ui
