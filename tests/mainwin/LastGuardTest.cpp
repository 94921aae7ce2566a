// The last guard of the event loop: an error that leaves a handler of a real window is told, the
// windows locked by the operation it stopped are given back, and the program goes on with its
// quotations.
#include "tests/support/OpenQuotationFixture.h"

#include "platform/ui/Application.h"
#include "platform/ui/Timer.h"

#include <QTimer>

namespace {

class LastGuardTest : public testsupport::OpenQuotationFixture {};

TEST_F(LastGuardTest, AnErrorLeavingATimerOfAWindowIsToldAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<ui::Application*>(QCoreApplication::instance()), nullptr);
    Poste* w = NewQuotation(QStringLiteral("Garde.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    struct Case {
        const char* what;
        std::function<void()> raise;
        QString text;
    };
    const Case cases[] = {
        {"project error", [] { db::Raise(db::err::Corrupt, QStringLiteral("C:\\DEVIS\\Garde.DEV")); },
         db::Error(db::err::Corrupt, QStringLiteral("C:\\DEVIS\\Garde.DEV")).Description()},
        {"standard exception", [] { throw std::runtime_error("plus de place"); },
         QStringLiteral("plus de place")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A long operation of the window, stopped half-way by the error.
        ForMainOnly::EnableAllWindows(false);
        LongOperationRunning = true;
        ui::SetBusyCursor(true);
        ASSERT_TRUE(WindowsLocked);
        const int before = ui::Application::UnexpectedErrors();
        ui::TestScript::Answer(ui::vbOK);
        // The window's own timer, ticking through the event loop as on a user's screen.
        QTimer::singleShot(0, w, c.raise);
        for (int i = 0; i < 20 && ui::Application::UnexpectedErrors() == before; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(ui::Application::UnexpectedErrors(), before + 1);
        const auto told = ui::TestScript::Messages();
        ASSERT_EQ(told.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(told[0].text, QStringLiteral("Une erreur inattendue s'est produite : ") + c.text);
        EXPECT_EQ(told[0].icon, ui::vbCritical);
        ui::TestScript::ClearLog();
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The quotation is still there and still works.
    EXPECT_EQ(OpenCount(), 1);
    w->SetNeedToSave();
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
}

} // namespace
