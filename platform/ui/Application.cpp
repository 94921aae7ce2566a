#include "platform/ui/Application.h"

#include "platform/basic/Error.h"
#include "platform/ui/MsgBox.h"

#include <QCursor>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApplication, "zx6.ui.application")

namespace ui {

namespace {

std::function<void()>& Recovery() {
    static std::function<void()> recovery;
    return recovery;
}
int g_told = 0;
// While the message of one error is up, another one (raised by an event its box lets run) is only
// logged: the user is not buried under boxes.
bool g_telling = false;

void Tell(const QString& error) {
    qCCritical(lcApplication) << "unexpected error reached the event loop:" << error;
    if (g_telling)
        return;
    g_telling = true;
    ++g_told;
    try {
        if (Recovery())
            Recovery()();
    } catch (...) {
        qCCritical(lcApplication) << "the recovery after an unexpected error failed as well";
    }
    // Whatever long operation set the hourglass has ended.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    try {
        MsgBox(Application::UnexpectedErrorText(error), vbCritical);
    } catch (...) {
        qCCritical(lcApplication) << "the message of an unexpected error could not be shown";
    }
    g_telling = false;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const basic::Error& e) {
        Tell(e.Description().isEmpty() ? QString::fromUtf8(e.what()) : e.Description());
    } catch (const std::exception& e) {
        Tell(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Tell(QStringLiteral("erreur inconnue"));
    }
    return false;
}

void Application::SetRecovery(std::function<void()> recovery) {
    Recovery() = std::move(recovery);
}

QString Application::UnexpectedErrorText(const QString& error) {
    return QStringLiteral("Une erreur inattendue s'est produite : ") + error;
}

int Application::UnexpectedErrors() {
    return g_told;
}

} // namespace ui
