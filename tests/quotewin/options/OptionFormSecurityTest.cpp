// The tab "Sé&curité" of the options dialog on a real quotation window: the passwords changed by
// their buttons, typed into the boxes the user clicks, and the locks handed over at Ok.
#include "core/Globals.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationPassword.h"
#include "quotewin/options/OptionForm.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

using ForMainOnly::ProtectQuotationPassword;
using ForMainOnly::QuotationPasswordMatches;

class OptionFormSecurityTest : public testsupport::QuotationWindowFixture {
protected:
    void TearDown() override {
        // Reset so that a value left by one test does not reach the next.
        DialogNumber10 = 0;
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
    // The dialog opened by its tool on the security tab, `act` working it, then Ok or Cancel.
    // `answers` answer the boxes it shows.
    void OnSecurityTab(const std::function<void(OptionForm&)>& act, bool ok = true, std::vector<int> answers = {}) {
        // Set inside the callback and checked after the click, so that a dialog that never opens
        // fails the test instead of skipping the checks in `act`.
        bool answered = false;
        ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
            answered = true;
            EXPECT_EQ(form.SSTab1->currentIndex(), 2);
            act(form);
            (ok ? form.Command1 : form.Command2)->click();
        });
        // Both the form's callback and the box answers must be in place before the click below,
        // because the dialog runs and closes inside it.
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        Click(QStringLiteral("ID_OPTSafety"));
        EXPECT_TRUE(answered);
    }
    // A click into the box, then the text typed into what has the focus.
    static void Type(OptionForm& form, int box, const QString& text) {
        // A real click moves the focus as a user's would, and the keys then go to the widget that
        // has it. On a wrong focus the assertion leaves this helper before typing, but the caller
        // carries on.
        QTest::mouseClick(form.Security().Password[size_t(box)], Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, form.Security().Password[size_t(box)]);
        QTest::keyClicks(focus, text);
    }
    // Returns the journal entries added since `from`, which the caller takes as the journal's size
    // before the action. It must not exceed the current size.
    std::vector<QString> Calls(size_t from) const {
        return {w_->CommandJournal().begin() + std::ptrdiff_t(from), w_->CommandJournal().end()};
    }
};

// One message box as expected: its text, its title and its icon.
struct Said {
    QString text, title;
    int icon;
};

// Each change of either password: the message, what the window then holds and where the focus
// goes.
TEST_F(OptionFormSecurityTest, ThePasswordsChangeAtOnceWithTheirMessages) {
    // The two refusals read the same for both passwords, while the two confirmations further down
    // name the password concerned.
    const Said wrongOld{QStringLiteral("L'ancien mot de passe est incorrect !"), QStringLiteral("Mot de passe incorrect"),
                        ui::vbCritical};
    const Said mismatch{QStringLiteral("La confirmation du mot de passe ne concorde pas. Le mot de passe va reprendre "
                                       "à sa valeur antérieure."),
                        QStringLiteral("Mots de passe non conformes"), ui::vbCritical};
    // One attempt at a change: the stored password, the three texts typed and the outcome.
    // `matching` is a password the stored value must accept afterwards, and `said` is an index
    // into the array of messages built in the loop.
    struct Case {
        const char* name;
        QString stored; // as the window holds it
        QString old, fresh, confirmation;
        bool changed; // else the window keeps a password matching "ANCIEN"
        QString matching;
        int said;   // 0 wrong old, 1 mismatch, 2 changed, 3 removed
        int focus;  // box with the focus afterwards, -1 any
    };
    // Comparison ignores case and surrounding blanks: "  ancien " is accepted for ANCIEN, and NEUF
    // confirms Neuf. An empty new password with an empty confirmation removes the password, and
    // with none stored the old box stays empty.
    const Case cases[] = {
        {"wrong old", ProtectQuotationPassword("ANCIEN"), "autre", "neuf", "neuf", false, "ANCIEN", 0, -1},
        {"old in lower case with blanks", ProtectQuotationPassword("ANCIEN"), "  ancien ", "Neuf", "NEUF", true,
         "neuf", 2, -1},
        {"confirmation differs", ProtectQuotationPassword("ANCIEN"), "ANCIEN", "neuf", "nef", false, "ANCIEN", 1, -1},
        {"removed", ProtectQuotationPassword("ANCIEN"), "ancien", "", "", true, "", 3, -1},
        {"none yet", QString(), "", "premier", "PREMIER", true, "Premier", 2, -1},
        {"a plain value of an older file", QStringLiteral("ANCIEN"), "ancien", "neuf", "neuf", true, "NEUF", 2, -1},
    };
    for (bool environment : {false, true}) {
        const QString whose = environment ? QStringLiteral("de l'environnement") : QStringLiteral("du fichier");
        const Said done[] = {wrongOld, mismatch,
                             {QStringLiteral("Le mot de passe %1 a été changé !").arg(whose),
                              QStringLiteral("Mot de passe modifié"), ui::vbInformation},
                             {QStringLiteral("Le mot de passe %1 a été supprimé !").arg(whose),
                              QStringLiteral("Mot de passe supprimé"), ui::vbInformation}};
        // Box numbers of the two groups: the quotation uses 4 for the old password, 0 for the new
        // and 1 for the confirmation; the environment uses 5, 2 and 3.
        const int oldBox = environment ? 5 : 4, newBox = environment ? 2 : 0, confirmBox = environment ? 3 : 1;
        // A reference to the window's own member, so that the same name sets the start of a case
        // and later reads what the dialog left there.
        QString& stored = environment ? w_->MyEnvironPassword : w_->MyFilePassword;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (environment ? " (environment)" : " (quotation)"));
            stored = c.stored;
            // The mark and the log are cleared for each case, since the checks below count one
            // message and read the mark as the result of this attempt alone.
            w_->State().NeedToSave = 0;
            ui::TestScript::ClearLog();
            OnSecurityTab([&](OptionForm& form) {
                Type(form, oldBox, c.old);
                Type(form, newBox, c.fresh);
                Type(form, confirmBox, c.confirmation);
                QTest::mouseClick(form.Security().Command4[environment ? 1 : 0], Qt::LeftButton);
                // After a wrong old password the user starts again in that box, which is emptied
                // and has the focus.
                if (c.said == 0) {
                    EXPECT_EQ(QApplication::focusWidget(), form.Security().Password[size_t(oldBox)]);
                    EXPECT_TRUE(form.Security().Password[size_t(oldBox)]->text().isEmpty());
                }
                // After a mismatch both new boxes are emptied and the focus goes to the first of
                // them, so that the pair is typed again.
                if (c.said == 1) {
                    EXPECT_EQ(QApplication::focusWidget(), form.Security().Password[size_t(newBox)]);
                    EXPECT_TRUE(form.Security().Password[size_t(newBox)]->text().isEmpty());
                    EXPECT_TRUE(form.Security().Password[size_t(confirmBox)]->text().isEmpty());
                }
            }, /*ok=*/false, {ui::vbOK});
            // The dialog was left with Cancel, so what is checked from here on was written by the
            // change button and not by Ok.
            ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
            const ui::DialogRecord said = ui::TestScript::Messages().front();
            EXPECT_EQ(said.text, done[c.said].text);
            EXPECT_EQ(said.title.value_or(QString()), done[c.said].title);
            EXPECT_EQ(said.icon, done[c.said].icon);
            EXPECT_TRUE(QuotationPasswordMatches(stored, c.matching)) << stored.toStdString();
            EXPECT_TRUE(stored.isEmpty() || ForMainOnly::IsProtectedQuotationPassword(stored)) << "never in clear";
            // A wrong old password on a protected value leaves the quotation unmarked. A mismatch
            // does mark it, although the password stays the same.
            EXPECT_EQ(w_->State().NeedToSave != 0, c.said != 0 || c.stored == QLatin1String("ANCIEN"));
        }
    }
}

// A plain password of an older file is replaced by its protected form at the first right answer,
// and the file holds that form after the save.
TEST_F(OptionFormSecurityTest, APlainPasswordIsProtectedAtTheFirstRightAnswer) {
    // Put in the window in plain form, as an older file would supply it.
    w_->MyEnvironPassword = QStringLiteral("CLEF");
    w_->State().NeedToSave = 0;
    OnSecurityTab([&](OptionForm& form) {
        Type(form, 7, QStringLiteral("clef"));
        // The lock buttons follow the two change buttons, so Command4[3] belongs to lock 1, the
        // kinds of supplies.
        QTest::mouseClick(form.Security().Command4[3], Qt::LeftButton);
        EXPECT_EQ(form.Security().LockLabels[1]->text(), QStringLiteral("TYPES DE FOURNITURES VERROUILLES"));
    }, /*ok=*/false);
    // The protected form outlives the Cancel, unlike the lock toggled by the same click.
    EXPECT_TRUE(ForMainOnly::IsProtectedQuotationPassword(w_->MyEnvironPassword));
    EXPECT_TRUE(QuotationPasswordMatches(w_->MyEnvironPassword, QStringLiteral("Clef")));
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_FALSE(w_->SPKindIsLocked) << "Cancel drops the lock";
    // Prepared before the save is started by the menu item below.
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    ui::TestScript::ClearLog();
    const std::optional<QString> saved =
        ForMainOnly::GetQuotationTextOption(*w_->MinuteObject(), QStringLiteral("EnvironPassword"));
    // Stops the test if the option is missing, because reading an empty optional is undefined.
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(ForMainOnly::IsProtectedQuotationPassword(*saved));
    EXPECT_TRUE(QuotationPasswordMatches(*saved, QStringLiteral("CLEF")));
}

// The locks: their state texts, colours and captions; a wrong password refused; toggled with or
// without an environment password; handed over at Ok with one rebuild of the environment, none
// when a lock was toggled twice.
TEST_F(OptionFormSecurityTest, TheLocksToggleAndOkHandsThemOver) {
    // The entry must equal the journal's text exactly, as the count below compares whole strings.
    const QString rebuild = QStringLiteral("BuildEnvironmentSheet()");
    // `clicks` holds lock numbers: 0 environment, 1 kinds of supplies, 2 kinds of labour, 3
    // currencies. `after` uses the same order, both for the labels in the dialog and for the
    // window's flags after Ok.
    struct Case {
        const char* name;
        QString password, typed;
        std::vector<int> clicks; // locks toggled, in order
        std::array<bool, 4> after;
        bool refused;
    };
    const Case cases[] = {
        {"no password", QString(), QString(), {0, 3}, {true, false, false, true}, false},
        {"with its password", ProtectQuotationPassword("VERROU"), "verrou", {2}, {false, false, true, false}, false},
        {"twice", QString(), QString(), {1, 1}, {false, false, false, false}, false},
        {"wrong password", ProtectQuotationPassword("VERROU"), "autre", {0}, {false, false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_->MyEnvironPassword = c.password;
        // Starting with all four unlocked lets `after` serve as the list of changes as well.
        w_->EnvironIsLocked = w_->SPKindIsLocked = w_->WFKindIsLocked = w_->CurrencyIsLocked = false;
        w_->State().NeedToSave = 0;
        ui::TestScript::ClearLog();
        // Taken before the dialog opens, so that rebuilds from earlier cases are not counted.
        const size_t before = w_->CommandJournal().size();
        OnSecurityTab([&](OptionForm& form) {
            for (int lock = 0; lock < 4; ++lock) {
                // The caption names what a click will do, not the present state: an unlocked item
                // offers "&Verrouiller". The first two buttons change passwords, hence the lock
                // number plus 2.
                EXPECT_EQ(form.Security().Command4[size_t(lock + 2)]->text(), QStringLiteral("&Verrouiller"));
                // Compared with the label's own highlight colour instead of a fixed one, so the
                // check holds under any palette.
                EXPECT_EQ(form.Security().LockLabels[size_t(lock)]->palette().color(QPalette::WindowText),
                          form.Security().LockLabels[size_t(lock)]->palette().color(QPalette::Highlight));
            }
            EXPECT_EQ(form.Security().LockLabels[0]->text(), QStringLiteral("ENVIRONNEMENT DEVERROUILLE"));
            if (!c.typed.isEmpty())
                Type(form, 7, c.typed);
            for (int lock : c.clicks)
                QTest::mouseClick(form.Security().Command4[size_t(lock + 2)], Qt::LeftButton);
            for (int lock = 0; lock < 4; ++lock) {
                const bool locked = c.after[size_t(lock)];
                EXPECT_EQ(form.Security().LockLabels[size_t(lock)]->text(),
                          OptionFormSecurity::LockStateText(lock, locked));
                EXPECT_EQ(form.Security().Command4[size_t(lock + 2)]->text(),
                          locked ? QStringLiteral("&Deverrouiller") : QStringLiteral("&Verrouiller"));
                if (locked) {
                    EXPECT_EQ(form.Security().LockLabels[size_t(lock)]->palette().color(QPalette::WindowText),
                              QColor(Qt::red));
                }
            }
            // A refusal empties the password box and returns the focus to it for another try.
            if (c.refused) {
                EXPECT_EQ(QApplication::focusWidget(), form.Security().Password[7]);
                EXPECT_TRUE(form.Security().Password[7]->text().isEmpty());
            }
        }, /*ok=*/true, c.refused ? std::vector<int>{ui::vbOK} : std::vector<int>{});
        // The flags are read after Ok has closed the dialog, in the order of the lock numbers.
        EXPECT_EQ((std::array<bool, 4>{w_->EnvironIsLocked, w_->SPKindIsLocked, w_->WFKindIsLocked,
                                       w_->CurrencyIsLocked}),
                  c.after);
        const std::vector<QString> calls = Calls(before);
        // Locks 0 and 3 together still cause a single rebuild. Lock 1 toggled twice ends as it
        // began and causes none, and neither does a refused password.
        const bool changed = c.after != std::array<bool, 4>{};
        EXPECT_EQ(std::count(calls.begin(), calls.end(), rebuild), changed ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Le mot de passe est incorrect !")});
        }
    }
    // The loop compares the labels with LockStateText itself, so its wording is checked here
    // against literals. The ending agrees with the noun: MONNAIES takes VERROUILLEES, while TYPES
    // takes the masculine form.
    EXPECT_EQ(OptionFormSecurity::LockStateText(3, true), QStringLiteral("MONNAIES VERROUILLEES"));
    EXPECT_EQ(OptionFormSecurity::LockStateText(2, false),
              QStringLiteral("TYPES DE MAIN D'OEUVRE DEVERROUILLES"));
}

} // namespace
