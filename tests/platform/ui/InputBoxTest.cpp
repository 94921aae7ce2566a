// The real input box and the real modal run of forms, driven from a timer as a user would.
#include "platform/ui/InputBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/windows/Unload.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Lifts the script for one scope so that the calls under test open real windows. The destructor
// puts it back on every way out of the test, a failed ASSERT included.
struct RealDialogs {
    RealDialogs() { ui::TestScript::Uninstall(); }
    ~RealDialogs() { ui::TestScript::Install(); }
};

// Call this before the blocking call: it only queues a timer and returns. The poll then runs
// inside the dialog's own event loop and retries every millisecond until the active modal widget
// is a W.
template <class W> void WhenModal(std::function<void(W&)> act) {
    // The closure outlives this function, so it lives on the heap and holds a pointer to itself.
    // Clearing it after act breaks that cycle.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, act] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w) {
            QTimer::singleShot(1, *poll);
            return;
        }
        act(*w);
        // The widget is the timer's context, so destroying it cancels this check. Otherwise a
        // dialog that act failed to close would block the test for good.
        QTimer::singleShot(500, w, [w] {
            ADD_FAILURE() << "The dialog stayed open";
            w->close();
        });
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

QPushButton* Captioned(QWidget& w, const QString& caption) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

TEST(InputBoxReal, TypedTextOkCancelMaskAndPlacement) {
    RealDialogs real;
    WhenModal<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Mot de passe requis"));
        EXPECT_EQ(box.textEchoMode(), QLineEdit::Password);
        EXPECT_EQ(box.textValue(), QString());
        const QPoint origin = box.screen()->geometry().topLeft();
        // The position is given in units of 15 to the pixel and counts from the screen's corner:
        // 4500 / 15 = 300 across and, by integer division, 1000 / 15 = 66 down.
        EXPECT_EQ(box.pos(), origin + QPoint(4500 / 15, 1000 / 15));
        box.findChild<QLineEdit*>()->setText(QStringLiteral("s3cret"));
        QTest::mouseClick(Captioned(box, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(ui::InputBox(QStringLiteral("Entrez le mot de passe pour ce devis SVP : "),
                           QStringLiteral("Mot de passe requis"), {}, 4500, 1000, ui::InputEcho::Masked),
              QStringLiteral("s3cret"));

    WhenModal<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.textEchoMode(), QLineEdit::Normal);
        EXPECT_EQ(box.textValue(), QStringLiteral("1"));
        QTest::mouseClick(Captioned(box, QStringLiteral("Annuler")), Qt::LeftButton);
    });
    // Cancel gives an empty string, not the "1" that was still in the field.
    EXPECT_EQ(ui::InputBox(QStringLiteral("Nombre de lignes :"), QString(), QStringLiteral("1")), QString());

    WhenModal<QInputDialog>([](QInputDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(ui::InputBox(QStringLiteral("Nombre de lignes :"), QString(), QStringLiteral("7")), QString());
}

TEST(ShowModalReal, DialogResultAndPlainFormRunUntilHidden) {
    RealDialogs real;
    QDialog dialog;
    WhenModal<QDialog>([](QDialog& d) { d.done(5); });
    EXPECT_EQ(ui::ShowModal(dialog), 5);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Recaps"));
    bool wasModal = false;
    // Runs once ShowModal spins its loop. The modality has to be read before hide, since hiding is
    // what ends the run of a plain widget.
    QTimer::singleShot(0, &form, [&] {
        wasModal = QApplication::activeModalWidget() == &form;
        form.hide();
    });
    EXPECT_EQ(ui::ShowModal(form), 0);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form.isVisible());
    // The modality set for the run must not stay on the form afterwards.
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
}

// A form that decides while it loads that it has nothing to show (its job cannot run).
class GivesUpWhileLoading : public QDialog {
public:
    explicit GivesUpWhileLoading(bool giveUp) {
        // Unload comes before any ShowModal, so the form has to remember it until then.
        if (giveUp)
            ui::Unload(*this);
    }
};

TEST(ShowModalReal, AFormUnloadedWhileLoadingIsNeverShownAndOwnersKeepTheirForms) {
    RealDialogs real;
    {
        GivesUpWhileLoading form(true);
        bool shown = false;
        // Fires only if ShowModal runs an event loop after all; reject then ends that run, so a
        // regression fails instead of hanging.
        QTimer::singleShot(0, &form, [&] {
            shown = form.isVisible();
            form.reject();
        });
        EXPECT_EQ(ui::ShowModal(form), QDialog::Rejected);
        EXPECT_FALSE(shown);
        EXPECT_FALSE(form.isVisible());
    }

    // Over its owner: a transient of the owner's top-level window, a dialog still.
    QWidget owner;
    auto* inner = new QWidget(&owner);
    owner.show();
    // Declared after owner so that it is destroyed first: a form still parented to owner would
    // otherwise be deleted by it while on the stack.
    GivesUpWhileLoading form(false);
    QWidget* parentWhenShown = nullptr;
    WhenModal<QDialog>([&](QDialog& d) {
        parentWhenShown = d.parentWidget();
        d.done(7);
    });
    EXPECT_EQ(ui::ShowModal(form, *inner), 7);
    // The owner passed was the inner widget, yet the parent is its top-level window.
    EXPECT_EQ(parentWhenShown, &owner);
    EXPECT_TRUE(form.isWindow());
    // Reparenting a widget in Qt can drop its window flags, so this checks that the form did not
    // become an embedded child.
    EXPECT_EQ(form.windowType(), Qt::Dialog);
}

} // namespace
