// Message boxes: the button sets and their answers, checked through the real box, and how the
// script records and answers them in test mode.
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Real dialogs for the scope of a test; the script comes back after it.
struct RealDialogs {
    RealDialogs() { ui::TestScript::Uninstall(); }
    // Runs on an early return from a failed ASSERT too, so later tests find the script installed.
    ~RealDialogs() { ui::TestScript::Install(); }
};

// Shows a real box and lets act drive it once it is on screen; a box that act leaves open is
// closed after a moment so that a fault never hangs the test run.
int RunRealBox(const QString& text, int flags, std::optional<QString> title,
               std::function<void(QMessageBox&)> act) {
    bool acted = false;
    // Captures itself and the locals by reference, which holds because MsgBox below does not
    // return before the box has closed. It is a named std::function since a lambda cannot refer to
    // itself through auto.
    std::function<void()> poll = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(1, poll);
            return;
        }
        acted = true;
        act(*box);
        // Bound to the box, so the check goes away with it when act has closed it.
        QTimer::singleShot(500, box, [box] {
            ADD_FAILURE() << "The box stayed open";
            box->done(0);
        });
    };
    QTimer::singleShot(0, poll);
    const int answer = ui::MsgBox(text, flags, std::move(title));
    // Catches an answer that came back without any real box on screen.
    EXPECT_TRUE(acted);
    return answer;
}

// Matches the whole caption and gives null when no button has it, so callers can tell a missing
// button from a wrong answer.
QPushButton* ButtonCaptioned(QMessageBox& box, const QString& caption) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == caption)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

QStringList Captions(QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : box.buttons())
        out << b->text();
    // Sorted because the order of the buttons depends on the layout of the box; callers sort their
    // expected list the same way.
    out.sort();
    return out;
}

// One row per combination of flags, shared by the tests of the pure functions and those of the
// real box.
struct SetCase {
    int flags;
    std::vector<int> answers; // in the order the set reads
    int escape;               // 0 = Escape and the close box do nothing
    int defaultAnswer;
};

// Escape answers Cancel where the set has it and OK where OK stands alone. Yes/No and
// Abort/Retry/Ignore have neither, hence their 0.
const SetCase setCases[] = {
    {ui::vbOKOnly, {ui::vbOK}, ui::vbOK, ui::vbOK},
    {ui::vbOKCancel, {ui::vbOK, ui::vbCancel}, ui::vbCancel, ui::vbOK},
    {ui::vbOKCancel | ui::vbDefaultButton2, {ui::vbOK, ui::vbCancel}, ui::vbCancel, ui::vbCancel},
    {ui::vbAbortRetryIgnore, {ui::vbAbort, ui::vbRetry, ui::vbIgnore}, 0, ui::vbAbort},
    {ui::vbAbortRetryIgnore | ui::vbDefaultButton3,
     {ui::vbAbort, ui::vbRetry, ui::vbIgnore},
     0,
     ui::vbIgnore},
    {ui::vbYesNoCancel, {ui::vbYes, ui::vbNo, ui::vbCancel}, ui::vbCancel, ui::vbYes},
    {ui::vbYesNoCancel | ui::vbDefaultButton3,
     {ui::vbYes, ui::vbNo, ui::vbCancel},
     ui::vbCancel,
     ui::vbCancel},
    {ui::vbYesNo, {ui::vbYes, ui::vbNo}, 0, ui::vbYes},
    {ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion, {ui::vbYes, ui::vbNo}, 0, ui::vbNo},
    // A default beyond the set falls back on the first button.
    {ui::vbYesNo | ui::vbDefaultButton3, {ui::vbYes, ui::vbNo}, 0, ui::vbYes},
    {ui::vbRetryCancel, {ui::vbRetry, ui::vbCancel}, ui::vbCancel, ui::vbRetry},
};

TEST(MsgBoxSets, ButtonsEscapeAndDefaultFollowTheFlags) {
    for (const SetCase& c : setCases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ui::MsgBoxButtons(c.flags), c.answers);
        EXPECT_EQ(ui::MsgBoxEscapeAnswer(c.flags), c.escape);
        EXPECT_EQ(ui::MsgBoxDefaultAnswer(c.flags), c.defaultAnswer);
    }
    // 6 matches none of the sets in the table and falls back on a lone OK button.
    EXPECT_EQ(ui::MsgBoxButtons(6), std::vector<int>{ui::vbOK});
    const std::pair<int, const char*> captions[] = {
        {ui::vbOK, "OK"},           {ui::vbCancel, "Annuler"}, {ui::vbAbort, "Abandonner"},
        {ui::vbRetry, "Réessayer"}, {ui::vbIgnore, "Ignorer"}, {ui::vbYes, "Oui"},
        {ui::vbNo, "Non"}};
    for (auto [answer, caption] : captions)
        EXPECT_EQ(ui::MsgBoxCaption(answer), QString::fromUtf8(caption));
}

TEST(MsgBoxReal, EveryButtonReturnsItsValueAndTheDefaultHasFocus) {
    RealDialogs real;
    for (const SetCase& c : setCases) {
        // Each press needs a new box, as a click closes it: Yes/No/Cancel alone opens three.
        for (int pressed : c.answers) {
            SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pressed " << pressed);
            const int answer =
                RunRealBox(QStringLiteral("Question ?"), c.flags, QString(), [&](QMessageBox& box) {
                    QStringList expected;
                    for (int a : c.answers)
                        expected << ui::MsgBoxCaption(a);
                    expected.sort();
                    EXPECT_EQ(Captions(box), expected);
                    // A failed ASSERT leaves only this lambda, with the box still open; the timer
                    // in RunRealBox then closes it and the test goes on.
                    ASSERT_NE(box.defaultButton(), nullptr);
                    EXPECT_EQ(box.defaultButton()->text(), ui::MsgBoxCaption(c.defaultAnswer));
                    QPushButton* button = ButtonCaptioned(box, ui::MsgBoxCaption(pressed));
                    ASSERT_NE(button, nullptr);
                    QTest::mouseClick(button, Qt::LeftButton);
                });
            EXPECT_EQ(answer, pressed);
        }
    }
}

TEST(MsgBoxReal, EscapeAndCloseAnswerCancelOrOkAndCannotCloseYesNo) {
    RealDialogs real;
    for (const SetCase& c : setCases) {
        SCOPED_TRACE(c.flags);
        const int answer =
            RunRealBox(QStringLiteral("Continuer ?"), c.flags, QString(), [&](QMessageBox& box) {
                QTest::keyClick(&box, Qt::Key_Escape);
                // With an escape answer the key alone has closed the box, and nothing is left to
                // press.
                if (c.escape) {
                    EXPECT_FALSE(box.isVisible());
                    return;
                }
                EXPECT_TRUE(box.isVisible()) << "Escape closed a box that has no Cancel";
                box.close();
                EXPECT_TRUE(box.isVisible()) << "the close box closed a box that has no Cancel";
                // The box refused both ways out, so a real button has to end it. The last one is
                // taken, No for Yes/No and Ignore for Abort/Retry/Ignore, and the check below
                // expects that same answer.
                QTest::mouseClick(ButtonCaptioned(box, ui::MsgBoxCaption(c.answers.back())), Qt::LeftButton);
            });
        EXPECT_EQ(answer, c.escape ? c.escape : c.answers.back());
    }
}

TEST(MsgBoxReal, AnOwnerThatClosesItselfMeanwhileTakesTheBoxWithItAndTheAnswerIsADismissal) {
    RealDialogs real;
    // The int casts give both pairs one type, which the braced list needs. With a Cancel button
    // the dismissal answers Cancel; Yes/No has none, and the answer is Yes, its default.
    for (const auto& [flags, answer] :
         {std::pair{int(ui::vbOKCancel), int(ui::vbCancel)}, std::pair{int(ui::vbYesNo), int(ui::vbYes)}}) {
        SCOPED_TRACE(flags);
        // A window that goes when it closes, as a notice that closes itself after a while.
        auto* owner = new QWidget;
        owner->setAttribute(Qt::WA_DeleteOnClose);
        owner->show();
        owner->activateWindow();
        // No owner is passed to MsgBox, so the window must be active before the call for the box
        // to be attached to it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
        // Turns null when the window is deleted, which shows that the close really destroyed it.
        QPointer<QWidget> alive(owner);
        bool boxOwned = false;
        std::function<void()> poll = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(1, poll);
                return;
            }
            // Read before the close, since the box is destroyed along with its parent.
            boxOwned = box->parent() == owner;
            // Deletes the owner, and the box as its child, while MsgBox is still waiting on that
            // box; the call must return without touching it again.
            owner->close();
        };
        QTimer::singleShot(0, poll);
        EXPECT_EQ(ui::MsgBox(QStringLiteral("Continuer ?"), flags, QString()), answer);
        EXPECT_TRUE(boxOwned);
        EXPECT_FALSE(alive);
        // Does nothing when the window is gone, as expected; it frees the window if the check
        // above failed.
        delete alive.data();
    }
}

TEST(MsgBoxReal, ShowsLineBreaksTitleKindsAndIcon) {
    RealDialogs real;
    // The title belongs to the whole program, so it is kept here and put back at the end for the
    // tests that follow.
    const QString kept = ui::ApplicationTitle();
    ui::SetApplicationTitle(QStringLiteral("Titre du programme"));
    // An absent title shows the program's title, while an empty one stays empty. The two must not
    // be merged.
    struct Case {
        std::optional<QString> title;
        QString shown;
    } cases[] = {{std::nullopt, QStringLiteral("Titre du programme")},
                 {QString(), QString()},
                 {QStringLiteral("Base déjà ouverte"), QStringLiteral("Base déjà ouverte")}};
    for (const Case& c : cases) {
        RunRealBox(QStringLiteral("Ligne 1\r\nLigne 2\rLigne 3\n\r\nLigne <5>"), ui::vbExclamation, c.title,
                   [&](QMessageBox& box) {
                       EXPECT_EQ(box.windowTitle(), c.shown);
                       EXPECT_EQ(box.text(), QStringLiteral("Ligne 1\nLigne 2\nLigne 3\n\nLigne <5>"));
                       EXPECT_EQ(box.textFormat(), Qt::PlainText);
                       EXPECT_EQ(box.icon(), QMessageBox::Warning);
                       EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
                       EXPECT_TRUE(box.isModal());
                       box.defaultButton()->click();
                   });
    }
    ui::SetApplicationTitle(kept);
}

TEST(MsgBoxScript, RecordsRawTextTitleKindsButtonsIconAndDefault) {
    // No RealDialogs here: the script answers, one value per box in the order the boxes come up.
    ui::TestScript::Answers({ui::vbOK, ui::vbNo, ui::vbCancel});
    // Mixes CR LF, a lone CR and a final LF to show that the log keeps the text as passed, without
    // the line break conversion of the real box.
    const QString raw = QStringLiteral("Le fichier\r\nC:\\DEVIS\\A.DEV\rest ouvert.\n");
    EXPECT_EQ(ui::MsgBox(raw), ui::vbOK);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("Enregistrer ?"), ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                         QString()),
              ui::vbNo);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("Quitter ?"),
                         ui::vbYesNoCancel | ui::vbCritical | ui::vbDefaultButton3,
                         QStringLiteral("MANQUE DE PLACE")),
              ui::vbCancel);

    const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
    // An ASSERT, because the indexing below needs all three records.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, raw);
    EXPECT_EQ(boxes[0].titleKind(), ui::TitleKind::Absent);
    // A call without flags is recorded as the OK-only set.
    EXPECT_EQ(boxes[0].buttons, ui::vbOKOnly);
    EXPECT_EQ(boxes[1].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(boxes[1].buttons, ui::vbYesNo);
    EXPECT_EQ(boxes[1].icon, ui::vbQuestion);
    EXPECT_EQ(boxes[1].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(boxes[2].titleKind(), ui::TitleKind::Text);
    EXPECT_EQ(*boxes[2].title, QStringLiteral("MANQUE DE PLACE"));
    EXPECT_EQ(boxes[2].icon, ui::vbCritical);
    EXPECT_EQ(boxes[2].defaultButton, ui::vbDefaultButton3);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Quitter ?")));
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Le fichier\r\nC:\\DEVIS\\")));
    // MessageShown compares the whole text, so the beginning of a recorded message is not enough.
    EXPECT_FALSE(testsupport::MessageShown(QStringLiteral("Le fichier")));
    // Entry 1 is the second box. The set and the icon are written by name, the default as the
    // button's position, and the answer as its caption, "Non".
    EXPECT_EQ(
        ui::TestScript::DescribeLog().value(1),
        QStringLiteral("MsgBox \"Enregistrer ?\" title=\"\" buttons=Yes/No icon=Question default=2 -> Non"));
}

} // namespace
