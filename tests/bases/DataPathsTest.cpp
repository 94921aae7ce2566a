/*
 * Exercises the two folder dialogs against a made-up set of drives, with the answers scripted
 * before the modal call, since that call returns only once the dialog has closed. The state under
 * test lives in three places: the DataPaths table, CurrentPathNumber and the settings file in
 * SystemFolder. Each test starts from the same saved settings and compares memory with the file
 * afterwards, because picking a folder changes memory alone while redefining or clearing one also
 * writes the file. The last test covers the simpler dialog, which hands its answer back through
 * DialogText2.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/JustDirectories.h"
#include "bases/files/SetDirectories.h"
#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/dialogs/FileControls.h"
#include "platform/winsys/Folders.h"

#include <QDir>
#include <QPushButton>

namespace {

using ui::TestScript;

class DataPathsTest : public BasesTest {
protected:
    void SetUp() override {
        // D: holds the bases; E: is a network drive whose share is gone.
        QDir().mkpath(dir.path() + "/d/Bases");
        QDir().mkpath(dir.path() + "/d/Web");
        // The folder given to E: is never created, so selecting that drive fails and raises the
        // error box one of the tests waits for.
        fs::WriteAllBytesAtomicNative(
            fs::RootNativePath() + "/drives.ini",
            ("[C:]\r\nPath=drive_c\r\n[D:]\r\nPath=" + dir.path() + "/d\r\nType=Fixed\r\n[E:]\r\nPath=" +
             dir.path() + "/lost\r\nLabel=\\\\serveur\\bases\r\nType=Network\r\n[Z:]\r\nPath=/\r\n")
                .toUtf8());
        QDir().mkpath(fs::RootNativePath() + "/drive_c");
        SystemFolder = winsys::SystemFolder();
        // The settings folder has to exist on disk before SaveSettings runs, because Saved reads
        // DURUDI6.INI back from it.
        QDir().mkpath(fs::ToNative(SystemFolder));
        for (int n = 1; n <= 10; ++n)
            DataPaths[n] = QStringLiteral("C:\\B%1\\").arg(n);
        DataPaths[3] = "D:\\Bases\\";
        CurrentPathNumber = 3;
        Wendrix::SaveSettings();
        // This snapshot, taken after the save, is the reference for tests that expect the file to
        // stay untouched.
        savedLines = Saved();
    }
    // Lines 3 to 13 of the settings file: the ten folders, then the folder in use.
    QStringList Saved() const { return fs::ReadTextLines(SystemFolder + "DURUDI6.INI").mid(2, 11); }
    // Button 0 validates, 1 starts browsing, 2 cancels and 3 clears the selected folder. The click
    // goes through the real button, so a disabled one does nothing.
    static void Click(SetDirectories& f, int button) { f.Button[button]->click(); }
    static int Show(QDialog& f) { return ui::ShowModal(f); }
    QStringList savedLines;
};

// Rows and columns of the list count from 1, so row 3 is folder 3. The second column depends on
// the folder number: 3 and 8 are local only, while 9 and 10 each have their own label.
TEST_F(DataPathsTest, ListsTheTenFoldersAndPicksOneInMemoryOnly) {
    SetDirectories form;
    TestScript::AnswerFormAs<SetDirectories>([&](SetDirectories& f) {
        ASSERT_EQ(f.ListView1->Count(), 10);
        EXPECT_EQ(f.ListView1->Text(3, 1), "03 - D:\\Bases\\");
        EXPECT_EQ(f.ListView1->Text(3, 2), "Locales seules");
        EXPECT_EQ(f.ListView1->Text(8, 2), "Locales seules");
        EXPECT_EQ(f.ListView1->Text(9, 1), "09 - C:\\B9\\");
        EXPECT_EQ(f.ListView1->Text(9, 2), "Internet & locales");
        EXPECT_EQ(f.ListView1->Text(10, 1), "10 - C:\\B10\\");
        EXPECT_EQ(f.ListView1->Text(10, 2), "Intranet & locales");
        EXPECT_EQ(f.ListView1->ColumnHeader(1), QString(29, ' ') + "N° de chemin et chemin physique");
        EXPECT_EQ(f.ListView1->SelectedItem(), 3);
        EXPECT_FALSE(f.Dir->isVisible());
        f.ListView1->SetSelectedItem(7);
        f.ListView1_DblClick();
    });
    EXPECT_EQ(Show(form), QDialog::Accepted);
    EXPECT_EQ(CurrentPathNumber, 7);
    // The file still names folder 3 although memory now says 7.
    EXPECT_EQ(Saved(), savedLines);
}

TEST_F(DataPathsTest, AnOutOfRangeFolderNumberOpensOnTheFirstAndIsSaved) {
    // 11 is just past the valid range of 1 to 10. The correction to 1 is written even though the
    // dialog is then cancelled.
    CurrentPathNumber = 11;
    SetDirectories form;
    TestScript::AnswerFormAs<SetDirectories>([&](SetDirectories& f) {
        EXPECT_EQ(f.ListView1->SelectedItem(), 1);
        Click(f, 2);
    });
    EXPECT_EQ(Show(form), QDialog::Rejected);
    EXPECT_EQ(CurrentPathNumber, 1);
    EXPECT_EQ(Saved().last().trimmed(), "1");
}

TEST_F(DataPathsTest, RedefiningAndClearingSaveAtOnceCancellingBrowseChangesNothing) {
    SetDirectories form;
    TestScript::AnswerFormAs<SetDirectories>([&](SetDirectories& f) {
        // Browse, then cancel: nothing changes.
        f.ListView1->SetSelectedItem(9);
        Click(f, 1);
        EXPECT_TRUE(f.BrowseMode());
        EXPECT_FALSE(f.Button[1]->isEnabled());
        EXPECT_FALSE(f.Button[3]->isEnabled());
        f.Dir->SetPath("D:\\Web");
        Click(f, 3); // ignored while browsing
        // While browsing, cancel only leaves browse mode; the dialog itself stays open for the
        // steps that follow.
        Click(f, 2);
        EXPECT_FALSE(f.BrowseMode());
        EXPECT_TRUE(f.Button[1]->isEnabled());
        EXPECT_EQ(DataPaths[9], "C:\\B9\\");
        EXPECT_EQ(Saved(), savedLines);

        // Browse, then validate: stored with its final "\" and saved; the dialog stays.
        Click(f, 1);
        EXPECT_EQ(f.Dir->Path(), "C:\\"); // C:\B9 does not exist
        f.Dir->SetPath("D:\\Web");
        Click(f, 0);
        EXPECT_FALSE(f.BrowseMode());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(DataPaths[9], "D:\\Web\\");
        EXPECT_EQ(f.ListView1->Text(9, 1), "09 - D:\\Web\\");
        // Saved counts from 0, so index 8 is folder 9 and index 3, further down, is folder 4. The
        // last entry is the folder in use.
        EXPECT_EQ(Saved()[8], "D:\\Web\\");
        EXPECT_EQ(Saved().last().trimmed(), "9");

        // Clearing: the placeholder, folder in use, saved.
        f.ListView1->SetSelectedItem(4);
        Click(f, 3);
        EXPECT_EQ(f.ListView1->Text(4, 1), "04 - C:\\Chemin non défini\\");
        EXPECT_EQ(Saved()[3], "C:\\Chemin non défini\\");
        EXPECT_EQ(Saved().last().trimmed(), "4");
        Click(f, 2);
    });
    // Cancelling at the end undoes nothing: folder 4, in use since the clearing, stays so.
    EXPECT_EQ(Show(form), QDialog::Rejected);
    EXPECT_EQ(CurrentPathNumber, 4);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(DataPathsTest, AnUnreadableDriveShowsItsMessageAndComesBack) {
    SetDirectories form;
    TestScript::AnswerFormAs<SetDirectories>([&](SetDirectories& f) {
        Click(f, 1); // browse row 3: D:\Bases
        EXPECT_EQ(f.Dir->Path(), "D:\\Bases");
        // The position of E: in the drive list is looked up rather than assumed, and stays -1 if
        // the drive is missing.
        int lost = -1;
        for (int i = 0; i < f.Drive->ListCount(); ++i)
            if (f.Drive->List(i).startsWith("e:"))
                lost = i;
        ASSERT_GE(lost, 0) << f.Drive->ListCount();
        // The answer is queued first because changing the index opens the box at once.
        TestScript::Answer(ui::vbOK);
        f.Drive->setCurrentIndex(lost);
        const auto m = TestScript::Messages();
        ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
        EXPECT_TRUE(
            m[0].text.startsWith("Le disque sélectionné est innaccessible\ril se peut qu'il manque une "
                                 "disquette,\run disque laser, des droits d'accès en\rréseau ou encore que "
                                 "le formatage\rne soit pas correct !\r\rErreur N°0000"))
            << m[0].text.toStdString();
        // Splitting at the carriage returns, part 5 is the blank line, part 6 the error number and
        // part 7 its description. The padding zeros vanish in toInt, which reads base 10.
        const int number = m[0].text.section('\r', 6, 6).mid(QString("Erreur N°").size()).toInt();
        EXPECT_EQ(m[0].text.section('\r', 7), basic::Error::DescriptionOf(number));
        // After the failure both the drive and the folder are back where they were, still in
        // browse mode.
        EXPECT_TRUE(f.Drive->Drive().startsWith("d:"));
        EXPECT_EQ(f.Dir->Path(), "D:\\Bases");
        EXPECT_TRUE(f.BrowseMode());
        // The first cancel leaves browse mode, the second closes the dialog.
        Click(f, 2);
        Click(f, 2);
    });
    Show(form);
    EXPECT_EQ(Saved(), savedLines);
}

TEST_F(DataPathsTest, JustDirectoriesAnswersInTheDialogText) {
    {
        JustDirectories form;
        TestScript::AnswerFormAs<JustDirectories>([&](JustDirectories& f) {
            f.Drive->SetDrive("d:");
            f.Dir->SetPath("D:\\Bases");
            f.Button[0]->click();
        });
        ui::ShowModal(form);
        EXPECT_EQ(DialogText2, "D:\\Bases\\");
    }
    {
        JustDirectories form;
        TestScript::AnswerFormAs<JustDirectories>([&](JustDirectories& f) {
            f.Dir->SetPath("D:\\Bases");
            f.Button[2]->click();
        });
        ui::ShowModal(form);
        EXPECT_EQ(DialogText2, "");
    }
}

} // namespace
