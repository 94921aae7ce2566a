#include "tests/management/ManagementFixture.h"

#include "bases/files/NoBaseFound.h"
#include "management/ManagementForm.h"

namespace {

using testsupport::ManagementFixture;

class OpeningTest : public ManagementFixture {
protected:
    static QString Confirmation(const QString& path) {
        return QStringLiteral("ATTENTION : vous ne pourrez plus changer la base de gestion après cette opération.") +
               CRLF2 + QStringLiteral("Etes vous sûr de vouloir utiliser la base ") + path +
               QStringLiteral(" pour la gestion de ce devis ?");
    }
    static QString Unreachable(const QString& path) {
        return QStringLiteral("Impossible d'accèder à la base ") + path +
               QStringLiteral(". Vérifiez qu'il s'agit bien d'une base de gestion Zexora et qu'elle n'est pas "
                              "vérrouillée en écriture par un autre utilisateur.");
    }
};

// A quotation never declared and no default register: the register is chosen in the file dialog
// and confirmed; No shows the dialog again, the confirmed one is the quotation's from then on.
TEST_F(OpeningTest, ANeverDeclaredQuotationAsksForItsRegisterUntilOneIsConfirmed) {
    testsupport::BuildRegister(Register);
    const QString other = Folder + QStringLiteral("Autre.zxc");
    testsupport::BuildRegister(other);
    ManagementBaseFolder = Folder;
    ASSERT_NE(Quotation(), nullptr);
    bool focused = false;
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
        EXPECT_EQ(form.SSTab1->Tab(), 0);
        EXPECT_EQ(form.LabelX->text(), Register);
        focused = QApplication::focusWidget() == form.Client[6];
        EXPECT_TRUE(form.Command1[0]->isEnabled());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Gestion des devis : ") + Register);
            Close(form);
        },
        [&] {
            ui::TestScript::AnswerPaths({other});
            ui::TestScript::Answer(ui::vbNo);
            ui::TestScript::AnswerPaths({Register});
            ui::TestScript::Answer(ui::vbYes);
        }));
    EXPECT_TRUE(focused);
    const auto log = ui::TestScript::Log();
    ASSERT_GE(log.size(), 5u) << testsupport::ScriptLog();
    EXPECT_EQ(log[1].kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(log[1].text, QStringLiteral("Base de données de gestion..."));
    EXPECT_EQ(log[2].text, Confirmation(other));
    EXPECT_EQ(log[2].buttons, ui::vbYesNo);
    EXPECT_EQ(log[2].icon, ui::vbQuestion);
    EXPECT_EQ(log[2].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(log[2].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(log[3].kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(log[4].text, Confirmation(Register));
    EXPECT_EQ(Local(QStringLiteral("QUO-Database")).toString(), Register);

    // The next showing opens that register without asking.
    ui::TestScript::ClearLog();
    ASSERT_TRUE(Show([](GestionForm& form) { Close(form); }));
    EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
}

TEST_F(OpeningTest, CancellingTheRegisterDialogClosesTheWindowAndStillSavesTheCopy) {
    ASSERT_NE(Quotation(), nullptr);
    EXPECT_FALSE(Show([](GestionForm&) {}, [] { ui::TestScript::AnswerCancel(); }));
    ASSERT_FALSE(ui::TestScript::Log().empty());
    EXPECT_EQ(ui::TestScript::Log()[0].text, QStringLiteral("GestionForm"));
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable")), 1);
    EXPECT_EQ(Local(QStringLiteral("QUO-BoundDate")).toString(), Today());
}

} // namespace
