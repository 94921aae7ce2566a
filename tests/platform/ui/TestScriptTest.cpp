// The dialog script of the tests: answers in order, the log, and the failures it reports.
#include "platform/ui/TestScript.h"
#include "platform/ui/Events.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/Unload.h"
#include "platform/winsys/LaunchHook.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>

namespace {

// The button's handler is the one path that fills Typed and accepts the dialog. A test can
// therefore tell a form that was really clicked from one whose text was merely set.
class NameForm : public QDialog {
    Q_OBJECT
public:
    NameForm() {
        auto* layout = new QVBoxLayout(this);
        Text1 = new QLineEdit(this);
        Command1 = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(Text1);
        layout->addWidget(Command1);
        // Typed is copied before accept() ends the dialog, so the text is there to read once
        // ShowModal has returned.
        connect(Command1, &QPushButton::clicked, this, [this] {
            Typed = Text1->text();
            accept();
        });
    }
    QLineEdit* Text1;
    QPushButton* Command1;
    QString Typed;
    // Written by the answer callback, not by the form: it keeps what isVisible() said while the
    // script was answering.
    bool ShownWhenAnswered = false;
};

TEST(TestScriptFailures, ReportsAnUnexpectedMessageBoxByItsText) {
    // EXPECT_NONFATAL_FAILURE wants exactly one non-fatal failure holding the given text. The
    // inner EXPECT_EQ must therefore hold: a wrong return value would add a second failure and
    // break the outer check.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ui::MsgBox(QStringLiteral("Fichier introuvable : C:\\A.DEV"), ui::vbYesNoCancel),
                  ui::vbCancel),
        "Fichier introuvable : C:\\A.DEV");
    // The safest answer, and the box is in the log as unexpected.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ui::MsgBox(QStringLiteral("Supprimer ?"), ui::vbYesNo), ui::vbNo),
                            "Unexpected MsgBox");
    // With no Cancel or No on offer the box comes back as Abort, and the plain box below, called
    // without a buttons argument, as OK.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ui::MsgBox(QStringLiteral("Erreur"), ui::vbAbortRetryIgnore), ui::vbAbort), "Erreur");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ui::MsgBox(QStringLiteral("Terminé")), ui::vbOK), "Terminé");
    // Four boxes were raised and four are logged, so a box nobody expected is still recorded. The
    // ASSERT also guards the indexing on the next line.
    ASSERT_EQ(ui::TestScript::Log().size(), 4u);
    EXPECT_TRUE(ui::TestScript::Log()[0].unexpected);
}

TEST(TestScriptFailures, AnAnswerThatDoesNotFitTheBoxFailsAndIsKept) {
    // Yes is not a button of an OK/Cancel box. That box reports the misfit and returns Cancel,
    // while Yes stays queued and is taken by the Yes/No box that follows.
    ui::TestScript::Answer(ui::vbYes);
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ui::MsgBox(QStringLiteral("Continuer ?"), ui::vbOKCancel), ui::vbCancel), "does not fit");
    // The answer waits for the box it was meant for.
    EXPECT_EQ(ui::MsgBox(QStringLiteral("Remplacer ?"), ui::vbYesNo), ui::vbYes);
}

TEST(TestScriptFailures, AnswersLeftUnusedFailAtTheEnd) {
    ui::TestScript::Answer(ui::vbYes);
    ui::TestScript::AnswerText(QStringLiteral("12"));
    // Leftovers are listed in the order they were queued: a button by its French caption, a text
    // in quotes. Unused() is empty afterwards, so the same answers are not reported twice.
    EXPECT_NONFATAL_FAILURE(testsupport::CheckScript(), "never used: Oui; text \"12\"");
    EXPECT_TRUE(ui::TestScript::Unused().isEmpty());
}

TEST(TestScriptFailures, UnexpectedInputBoxAndFormAreCancelledAndNotShown) {
    // A cancelled InputBox gives an empty string. QString comparison treats null and empty as
    // equal, so this check does not tell the two apart.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ui::InputBox(QStringLiteral("Entrez le mot de passe pour ce devis SVP : ")), QString()),
        "Entrez le mot de passe");
    NameForm form;
    // The object name is what identifies the form in the failure text expected below.
    form.setObjectName(QStringLiteral("GetPassword"));
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ui::ShowModal(form), QDialog::Rejected), "GetPassword");
    EXPECT_FALSE(form.isVisible());
}

TEST(TestScriptForms, TheCallbackDrivesTheShownFormWhichClosesItself) {
    // The callback runs inside ShowModal, with the form on screen. Its click runs the form's own
    // handler, which stores "Dupont" and accepts, and this is what makes ShowModal return
    // Accepted.
    ui::TestScript::AnswerFormAs<NameForm>([](NameForm& f) {
        f.ShownWhenAnswered = f.isVisible();
        f.Text1->setText(QStringLiteral("Dupont"));
        f.Command1->click();
    });
    NameForm form;
    EXPECT_EQ(ui::ShowModal(form), QDialog::Accepted);
    EXPECT_TRUE(form.ShownWhenAnswered);
    EXPECT_EQ(form.Typed, QStringLiteral("Dupont"));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(ui::TestScript::Log().size(), 1u);
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Form);
    // No object name was set on this form, so the log falls back on its class name.
    EXPECT_EQ(ui::TestScript::Log()[0].text, QStringLiteral("NameForm"));
}

TEST(TestScriptForms, AFormUnloadedWhileLoadingAsksTheScriptNothing) {
    NameForm form;
    // Unloading before the form is shown leaves a mark that ShowModal finds: it returns Rejected
    // without consulting the script. No answer is queued here, so a consultation would be logged
    // and reported as unexpected.
    ASSERT_TRUE(ui::Unload(form));
    EXPECT_EQ(ui::ShowModal(form), QDialog::Rejected);
    EXPECT_TRUE(ui::TestScript::Log().empty());
    // The mark served once: shown again, the form is the script's as any other.
    ui::TestScript::AnswerFormAs<NameForm>([](NameForm& f) { f.Command1->click(); });
    EXPECT_EQ(ui::ShowModal(form), QDialog::Accepted);
    EXPECT_EQ(ui::TestScript::Log().size(), 1u);
}

TEST(TestScriptForms, AFormLeftOpenByItsAnswerFailsAndIsClosed) {
    // Here the form is matched by object name and arrives as a plain QWidget. The static_cast is
    // unchecked and is valid because the form named Saisie below is a NameForm.
    ui::TestScript::AnswerForm(QStringLiteral("Saisie"), [](QWidget& w) {
        static_cast<NameForm&>(w).Text1->setText(QStringLiteral("sans clic"));
    });
    // The text is set but nothing is clicked, so the form is still open when the callback returns.
    // The script reports that once and closes the form, which gives Rejected and an invisible
    // form.
    EXPECT_NONFATAL_FAILURE(
        {
            NameForm form;
            form.setObjectName(QStringLiteral("Saisie"));
            EXPECT_EQ(ui::ShowModal(form), QDialog::Rejected);
            EXPECT_FALSE(form.isVisible());
        },
        "left the form Saisie open");
}

TEST(TestScriptForms, AnswerForAnotherFormDoesNotFit) {
    ui::TestScript::AnswerForm(QStringLiteral("Transfer"), [](QWidget&) {});
    NameForm form;
    form.setObjectName(QStringLiteral("Sharing"));
    EXPECT_NONFATAL_FAILURE(ui::ShowModal(form), "Sharing");
    // The answer for Transfer was not spent on Sharing: a misfit leaves the queue as it was.
    EXPECT_EQ(ui::TestScript::Unused().size(), 1);
    // Drops the answer left over on purpose, which CheckScript would otherwise report as never
    // used.
    ui::TestScript::Reset();
}

TEST(TestScriptInput, TextsDefaultsCancelAndMaskAreAnsweredAndRecorded) {
    // The four answers serve the four calls below in order: a text is returned as given, OK
    // returns the default "1", and both forms of cancelling return an empty string even though a
    // default was offered.
    ui::TestScript::AnswerText(QStringLiteral("secret"));
    ui::TestScript::Answer(ui::vbOK);
    ui::TestScript::AnswerCancel();
    ui::TestScript::Answer(ui::vbCancel);
    EXPECT_EQ(ui::InputBox(QStringLiteral("Entrez le mot de passe pour ce devis SVP : "),
                           QStringLiteral("Mot de passe requis"), {}, std::nullopt, std::nullopt,
                           ui::InputEcho::Masked),
              QStringLiteral("secret"));
    EXPECT_EQ(ui::InputBox(QStringLiteral("Page :"), QString(), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(ui::InputBox(QStringLiteral("Page :"), QString(), QStringLiteral("1")), QString());
    EXPECT_EQ(ui::InputBox(QStringLiteral("Page :"), QString(), QStringLiteral("1"), 4500, 1000), QString());
    const auto& log = ui::TestScript::Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[0].masked);
    EXPECT_EQ(*log[0].title, QStringLiteral("Mot de passe requis"));
    EXPECT_EQ(log[1].defaultText, QStringLiteral("1"));
    // The title was passed as an empty string, and the log classifies it as Empty.
    EXPECT_EQ(log[1].titleKind(), ui::TitleKind::Empty);
    EXPECT_FALSE(log[1].masked);
}

TEST(TestScriptLog, BeepsLaunchesAndBoxesShareOneLogInOrder) {
    // This OK is for the MsgBox. The beep before it is logged but uses up no answer.
    ui::TestScript::Answer(ui::vbOK);
    ui::Beep();
    ui::MsgBox(QStringLiteral("Impossible de trouver le programme"), ui::vbExclamation, QString());
    const bool taken = winsys::InterceptLaunch(
        {QStringLiteral("OpenUrl"), QStringLiteral("mailto:support@example.org"), QStringList{}});
    EXPECT_TRUE(taken);
    // The order of the entries is the order of the calls. The empty title passed explicitly shows
    // as title="", and the answer given follows the arrow.
    EXPECT_EQ(
        ui::TestScript::DescribeLog(),
        (QStringList{QStringLiteral("Beep"),
                     QStringLiteral("MsgBox \"Impossible de trouver le programme\" title=\"\" buttons=OK "
                                    "icon=Exclamation -> OK"),
                     QStringLiteral("Launch OpenUrl \"mailto:support@example.org\"")}));
    EXPECT_EQ(ui::TestScript::Log()[2].launchKind, QStringLiteral("OpenUrl"));
}

TEST(TestScriptLog, UninstalledScriptTakesNoLaunches) {
    // Without an installed script InterceptLaunch returns false, meaning that nobody took the
    // launch.
    ui::TestScript::Uninstall();
    EXPECT_FALSE(ui::TestScript::IsActive());
    EXPECT_FALSE(winsys::InterceptLaunch({QStringLiteral("Shell"), QStringLiteral("/bin/true"), {}}));
    // Installed again, the script takes launches once more, and the arguments are kept as a list:
    // "a b" stays one argument despite its space.
    ui::TestScript::Install();
    EXPECT_TRUE(winsys::InterceptLaunch(
        {QStringLiteral("Shell"), QStringLiteral("/bin/true"), {QStringLiteral("a b")}}));
    EXPECT_EQ(ui::TestScript::Log().back().arguments, QStringList{QStringLiteral("a b")});
}

TEST(TestScriptLog, FailuresWithoutAHandlerAreKeptUntilTaken) {
    // With an empty handler the unexpected box raises no test failure, so no
    // EXPECT_NONFATAL_FAILURE is needed. The text waits in the script until TakeFailures hands it
    // over.
    ui::TestScript::SetFailureHandler({});
    ui::MsgBox(QStringLiteral("Base déjà ouverte"), ui::vbOKCancel);
    const QStringList kept = ui::TestScript::TakeFailures();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].contains(QStringLiteral("Base déjà ouverte")));
    // The kept text also names the answer the box was given, by its French caption.
    EXPECT_TRUE(kept[0].contains(QStringLiteral("-> Annuler")));
}

} // namespace

#include "TestScriptTest.moc"
