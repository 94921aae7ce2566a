// The machine tabs of the options dialog, opened by the main window's tools without a quotation:
// the update policy in the registry, the default folders in the settings file.
#include "core/Globals.h"
#include "platform/fs/TextFile.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/Registry.h"
#include "quotewin/options/OptionForm.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

namespace {

using winsys::HKEY_CLASSES_ROOT;

const QString PolicyKey = QStringLiteral("adminzx\\locking");

class OptionFormMachineTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        ASSERT_TRUE(machine_.isValid());
        winsys::SetMachineRegistryPath(machine_.filePath(QStringLiteral("registry.ini")));
        saved_ = {UpdateDisplayPolicy, UpdateAllowPolicy};
        folders_ = {QuotationFolder, FormLetterFolder, ManagementBaseFolder};
        UpdateDisplayPolicy = UpdateAllowPolicy = 0;
    }
    void TearDown() override {
        OptionFormMachine::UserMayChangeMachineOptions = nullptr;
        winsys::SetMachineRegistryPath(QString());
        UpdateDisplayPolicy = saved_.first;
        UpdateAllowPolicy = saved_.second;
        QuotationFolder = folders_[0];
        FormLetterFolder = folders_[1];
        ManagementBaseFolder = folders_[2];
        DialogNumber10 = 0;
        testsupport::CheckScript();
        OpenQuotationFixture::TearDown();
    }
    // The dialog opened by a machine tool, `act` working it; false when it stayed open.
    void Through(const char* tool, const std::function<void(OptionForm&)>& act, std::vector<int> answers = {}) {
        bool answered = false;
        ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
            answered = true;
            act(form);
            if (form.isVisible())
                form.Command2->click();
        });
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        QAction* action = main_->SSToolBarsMDIZX->Action(QString::fromLatin1(tool));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(answered);
    }
    static int32_t Stored(const char* name) {
        return winsys::ReadRegistryLong(HKEY_CLASSES_ROOT, PolicyKey, QString::fromLatin1(name), -1);
    }

    QTemporaryDir machine_;
    std::pair<int32_t, int32_t> saved_;
    std::array<QString, 3> folders_;
};

// The policy goes to the registry only when an administrator changed it; the choices set nothing
// else; a refused write is told and the program keeps the stored policy.
TEST_F(OptionFormMachineTest, TheUpdatePolicyIsWrittenOnlyByAnAdministratorWhoChangedIt) {
    struct Case {
        const char* name;
        bool admin;
        int display, allow; // chosen
        bool written;
    };
    const Case cases[] = {
        {"unchanged", true, 0, 0, false},
        {"beta versions, forbidden", true, 1, 1, true},
        {"no notice", true, 2, 0, true},
        {"not an administrator", false, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(machine_.filePath(QStringLiteral("registry.ini")));
        UpdateDisplayPolicy = UpdateAllowPolicy = 0;
        static bool admin;
        admin = c.admin;
        OptionFormMachine::UserMayChangeMachineOptions = [] { return admin; };
        Through("ID_OPTUpgrade", [&](OptionForm& form) {
            EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::UpdateTab);
            EXPECT_EQ(form.Machine().Label31->isVisibleTo(&form), !c.admin);
            EXPECT_FALSE(form.Machine().Label30->isVisibleTo(&form));
            EXPECT_EQ(form.Machine().Option2[0]->isEnabled(), c.admin);
            form.Machine().Option2[size_t(c.display)]->setChecked(true);
            form.Machine().Option3[size_t(c.allow)]->setChecked(true);
            form.Command1->click();
        });
        EXPECT_EQ(winsys::RegistryKeyExists(HKEY_CLASSES_ROOT, PolicyKey), c.written);
        if (c.written) {
            EXPECT_EQ(Stored("DISPLAY"), c.display);
            EXPECT_EQ(Stored("ALLOW"), c.allow);
        }
        EXPECT_EQ(UpdateDisplayPolicy, c.written ? c.display : 0);
        EXPECT_EQ(UpdateAllowPolicy, c.written ? c.allow : 0);
    }
    // A machine registry that cannot be written.
    winsys::SetMachineRegistryPath(QStringLiteral("/proc/zx6-none/registry.ini"));
    OptionFormMachine::UserMayChangeMachineOptions = [] { return true; };
    Through("ID_OPTUpgrade", [](OptionForm& form) {
        form.Machine().Option2[2]->setChecked(true);
        form.Command1->click();
    }, {ui::vbOK});
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("La politique de mise à jour n'a pas pu être enregistrée.\r\n"
                                         "Le registre de la machine n'a pas accepté l'écriture.")});
    EXPECT_EQ(UpdateDisplayPolicy, 0);
}

// A choice of policy with a quotation open leaves the quotation's prices alone.
TEST_F(OptionFormMachineTest, APolicyChoiceSetsNoQuotationFlag) {
    const QString path = Folder + QStringLiteral("Politique.DEV");
    testsupport::BuildQuotation(path, testsupport::RealisticContent({1, 2, 4}));
    Open(path);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    OptionFormMachine::UserMayChangeMachineOptions = [] { return true; };
    const size_t before = Current()->CommandJournal().size();
    Through("ID_OPTUpgrade", [](OptionForm& form) {
        form.Machine().Option2[1]->click();
        form.Command1->click();
    });
    const std::vector<QString> calls(Current()->CommandJournal().begin() + std::ptrdiff_t(before),
                                     Current()->CommandJournal().end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("ResetIncidenceColumn()")), 0);
    EXPECT_EQ(UpdateDisplayPolicy, 1);
}

// A folder chosen through its button ends with a backslash and leaves no file behind; a cancel
// or a folder that takes no file leaves the box as it was; Ok writes the three lines.
TEST_F(OptionFormMachineTest, AFolderChosenThroughTheDialogIsTestedAndSaved) {
    const QString folder = QStringLiteral("C:\\Choisi\\");
    ASSERT_TRUE(QDir().mkpath(fs::ToNative(folder)));
    const QString refused = QStringLiteral("C:\\Refuse\\");
    ASSERT_TRUE(QDir().mkpath(fs::ToNative(refused)));
    QFile::setPermissions(fs::ToNative(refused), QFile::ReadOwner | QFile::ExeOwner);
    const bool rootWrites = OptionFormMachine::FolderAcceptsFiles(refused); // the superuser writes anywhere
    QuotationFolder = QStringLiteral("C:\\DEVIS\\");
    Through("ID_OPTDirectory", [&](OptionForm& form) {
        EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::FoldersTab);
        ui::TestScript::AnswerCancel();
        form.Machine().Command5[1]->click();
        EXPECT_EQ(form.Machine().Text2[1]->text(), FormLetterFolder);
        ui::TestScript::AnswerPaths({folder + QStringLiteral("Repertoire par Défaut")});
        form.Machine().Command5[1]->click();
        EXPECT_EQ(form.Machine().Text2[1]->text(), folder);
        if (!rootWrites) {
            ui::TestScript::AnswerPaths({refused + QStringLiteral("Repertoire par Défaut")});
            ui::TestScript::Answer(ui::vbOK);
            form.Machine().Command5[2]->click();
            EXPECT_EQ(form.Machine().Text2[2]->text(), ManagementBaseFolder);
        }
        form.Command1->click();
    });
    EXPECT_TRUE(QDir(fs::ToNative(folder)).isEmpty());
    EXPECT_EQ(FormLetterFolder, folder);
    const QStringList lines = fs::ReadTextLines(SystemFolder + QStringLiteral("DURUDI6.INI"));
    ASSERT_GE(lines.size(), 78);
    EXPECT_EQ(lines[75], QuotationFolder);
    EXPECT_EQ(lines[76], folder);
    EXPECT_EQ(lines[77], ManagementBaseFolder);
    if (!rootWrites) {
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible d'écrire dans le répertoire spécifié !")});
    }
}

// A folder typed by hand is tested at Ok: one that does not exist is named in the message and
// the dialog stays open on its tab with nothing applied; blanks around the same text change nothing.
TEST_F(OptionFormMachineTest, AFolderTypedByHandIsTestedAtOk) {
    QuotationFolder = QStringLiteral("C:\\DEVIS\\");
    const QString missing = QStringLiteral("C:\\Nulle part\\");
    Through("ID_OPTDirectory", [&](OptionForm& form) {
        form.SSTab1->setCurrentIndex(OptionForm::UpdateTab);
        form.Machine().Text2[0]->setText(QStringLiteral("  C:\\DEVIS\\ "));
        form.Machine().Text2[2]->setText(missing);
        form.Machine().Option2[2]->setChecked(true);
        form.Command1->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::FoldersTab);
        EXPECT_EQ(form.Machine().Text2[2]->text(), missing);
        EXPECT_EQ(UpdateDisplayPolicy, 0) << "nothing applied";
        form.Machine().Text2[2]->setText(QStringLiteral("C:\\DEVIS\\"));
        form.Command1->click();
        EXPECT_FALSE(form.isVisible());
    }, {ui::vbOK});
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible d'écrire dans le répertoire spécifié !\r\n") + missing});
    EXPECT_EQ(QuotationFolder, QStringLiteral("C:\\DEVIS\\"));
    EXPECT_EQ(ManagementBaseFolder, QStringLiteral("C:\\DEVIS\\"));
}

} // namespace
