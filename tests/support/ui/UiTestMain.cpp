// GoogleTest main of the test binaries of the user interface and everything above it: every test
// runs with the dialog script in test mode, so no dialog waits for a user and nothing outside is
// started; a dialog that the test did not answer, an answer left unused, or a form that its
// answer left open fails the test with the dialog's text.
#include "platform/basic/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Translations.h"
#include "tests/support/TestRoot.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ScriptListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        ui::TestScript::Install();
        ui::TestScript::Reset();
        // Reported at once, inside the test, so that the failure points at the step that showed it.
        ui::TestScript::SetFailureHandler(
            [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The report generator leaves the application's loop when it ends (QCoreApplication::exit).
        // Asked outside a running loop, as a test asks it, the request stays pending and every
        // later event loop of the binary returns at once; one turn of the application's own loop
        // takes the request away, since that loop starts by clearing it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        testsupport::CheckScript();
        if (basic::Clock::Installed()) {
            ADD_FAILURE() << "The test left a clock of its own installed";
            basic::Clock::Install(nullptr);
        }
        ui::TestScript::SetFailureHandler({});
    }
};

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-test-XXXXXX"));
    if (!testsupport::UseFreshRoot(root))
        return 3;
    // The programs' own application object: an error that leaves a handler is told, not fatal.
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    // Qt's own texts in French, as the programs show them.
    ui::LoadQtTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the default printer: end-of-test events reach it first, so its failures
    // still count for the test that is ending.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptListener);
    return RUN_ALL_TESTS();
}
