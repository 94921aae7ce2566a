// Modal forms and the window that opened them: once a form has closed, the keys go to that window
// again, its shortcuts included, whatever the window system did with the focus meanwhile.
#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A main window with a quit shortcut, active as the user left it.
class Owner {
public:
    Owner() {
        window.setObjectName(QStringLiteral("Owner"));
        window.resize(300, 200);
        auto* quit = new QAction(&window);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
        window.addAction(quit);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Ctrl+Q as the window system hands it to the window: a shortcut of the window fires only
    // while the window is the active one.
    bool QuitTaken() {
        const int before = quits;
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        return quits == before + 1;
    }

    QWidget window;
    int quits = 0;
};

// A form shown modally over the owner that, once shown, does what the case says and closes.
void RunForm(QWidget& owner, const std::function<void(QDialog&)>& whileShown) {
    ui::TestScript::AnswerForm([&](QWidget& form) {
        auto& dialog = static_cast<QDialog&>(form);
        whileShown(dialog);
        dialog.done(QDialog::Accepted);
    });
    QDialog form;
    form.setObjectName(QStringLiteral("Progress"));
    ui::ShowModal(form, owner);
}

TEST(ModalActivation, TheOwnerTakesItsShortcutsAgainOnceTheFormHasClosed) {
    struct Case {
        const char* name;
        std::function<void(Owner&, QDialog&)> whileShown;
    };
    const Case cases[] = {
        {"the form closes by itself", [](Owner&, QDialog&) {}},
        // The user clicks the blocked owner while the form works: the window system gives the
        // owner the focus while the form still blocks it.
        {"the owner was given the focus meanwhile",
         [](Owner& owner, QDialog&) {
             owner.window.activateWindow();
             QCoreApplication::processEvents();
         }},
        // The focus the window system gave the blocked owner was handed to the form and lost
        // there: the program has no active window, and as the system's focus is on the owner
        // already, no focus event comes to say otherwise.
        {"no window of the program kept the activation",
         [](Owner&, QDialog&) {
             QApplication::setActiveWindow(nullptr);
             QCoreApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        RunForm(owner.window, [&](QDialog& form) {
            // The form blocks the owner's shortcuts while it is shown.
            EXPECT_FALSE(owner.QuitTaken());
            c.whileShown(owner, form);
        });
        EXPECT_EQ(QApplication::activeWindow(), &owner.window);
        EXPECT_TRUE(owner.QuitTaken());
    }
}

TEST(ModalActivation, AFormOpenedFromAFormGivesTheActivationBackToIt) {
    Owner owner;
    RunForm(owner.window, [&](QDialog& outer) {
        RunForm(outer, [](QDialog&) {});
        EXPECT_EQ(QApplication::activeWindow(), &outer);
    });
    EXPECT_TRUE(owner.QuitTaken());
}

TEST(ModalActivation, AnOwnerHiddenWhileTheFormWasShownStaysHiddenAndInactive) {
    Owner owner;
    RunForm(owner.window, [&](QDialog&) { owner.window.hide(); });
    EXPECT_FALSE(owner.window.isVisible());
    EXPECT_NE(QApplication::activeWindow(), &owner.window);
}

} // namespace
