/*
 * Drives the rights editor through its own form: a scripted callback acts on the grid and the
 * buttons while the form is shown modally, then the tests compare the rights file byte for byte
 * with encoded records. Row 6 is the first user row, column 1 holds the name and columns 2 to 6
 * hold the five rights in the order of the record. Command1 saves and Command2 leaves without
 * saving. The fixture points data path 4 at its temporary folder and sets the network user, both
 * of which the editor reads from globals.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/DatabasesRights.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Modal.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QPushButton>
#include <QTimer>

namespace {

using ForMainOnly::RightsRecord;
using ui::TestScript;

const QString kViewOnly =
    "Vous n'avez pas l'autorisation de modifier les droits sur ce répertoire. Vous pouvez "
    "seulement les visualiser !";
const QString kOwnRight = "Vous avez supprimé vos propres droits d'écriture sur le fichier de droits.\r\n\r\n"
                          "Souhaitez vous tout de même continuer ?";

class RightsEditorTest : public BasesTest {
protected:
    // The globals are saved before they are changed, because they outlive the test. The user is in
    // lower case on purpose: the editor must show and store DUPONT. Path number 4 is what appears
    // as "04" in the window titles.
    void SetUp() override {
        saved = NetworkUserName;
        NetworkUserName = QStringLiteral("dupont");
        savedNumber = CurrentPathNumber;
        savedPath = DataPaths[4];
        CurrentPathNumber = 4;
        DataPaths[4] = Folder();
    }
    void TearDown() override {
        NetworkUserName = saved;
        CurrentPathNumber = savedNumber;
        DataPaths[4] = savedPath;
        // Some tests take away the write permission of the folder; it is given back here even when
        // they stop early.
        OpenToOthers(dir.path());
    }
    // Runs the start-up work of the timer at once instead of waiting for it to fire, so that the
    // grid is filled before the test acts. An inactive timer is left alone.
    static void Start(DatabasesRights& f) {
        if (f.Timer1->isActive())
            f.Timer1_Timer();
    }
    // Runs the editor; `act` gets it started.
    // `answer`, when given, answers the first message of the start.
    int Edit(const std::function<void(DatabasesRights&)>& act, int answer = 0) {
        DatabasesRights form;
        // The script has to be registered before ShowModal, which does not return until the form
        // closes. Every `act` must therefore close the form, unless the start already does.
        TestScript::AnswerFormAs<DatabasesRights>([&](DatabasesRights& f) {
            // The answer is queued before Start, since the message it is meant for appears during
            // the start.
            if (answer)
                TestScript::Answer(answer);
            Start(f);
            act(f);
        });
        return ui::ShowModal(form);
    }
    QByteArray File() const { return Bytes(NativeOf(ForMainOnly::kRightsFileName)); }
    static QByteArray Rec(const QString& user, std::array<QString, 5> rights) {
        return ForMainOnly::EncodeRightsRecord(RightsRecord{user, rights});
    }
    QString saved, savedPath;
    int16_t savedNumber = 1;
};

TEST_F(RightsEditorTest, WithoutAFileTheUserStartsWithEveryRight) {
    EXPECT_EQ(Edit([](DatabasesRights& f) {
                  EXPECT_EQ(f.windowTitle(), "Droits sur les fichiers du chemin : 04");
                  EXPECT_FALSE(f.ViewOnly());
                  EXPECT_EQ(f.Cell(4, 1), "NOM RESEAU DE L'UTILISATEUR");
                  // The user is put in the first row with full rights, so that saving at once
                  // gives a file with one record. Row 100 shows "RW" as well, but it has no name
                  // and is not written.
                  EXPECT_EQ(f.Cell(6, 1), "DUPONT");
                  EXPECT_EQ(f.Cell(6, 3), "RW");
                  EXPECT_EQ(f.Cell(100, 6), "RW");
                  f.Command1->click();
              }),
              QDialog::Accepted);
    EXPECT_EQ(File(), Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"}));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(RightsEditorTest, KeysCycleTheRightsOfOneCell) {
    Edit([](DatabasesRights& f) {
        ui::SheetControl& g = *f.F1Book1;
        QStringList seen;
        // Column 3 goes round three values, RW, RO, RWEP and back to RW. It starts at RW, so the
        // first press gives RO and the fourth gives RO again.
        g.SetActiveCell(6, 3);
        for (int i = 0; i < 4; ++i) {
            g.SendKey(' ');
            seen << f.Cell(6, 3);
        }
        EXPECT_EQ(seen, (QStringList{"RO", "RWEP", "RW", "RO"}));
        seen.clear();
        // Column 2 has two values and no RWEP. A letter or a digit moves it on just as the space
        // does, while Delete puts it back to RW.
        g.SetActiveCell(6, 2);
        for (int key : {'A', '7', ' '}) {
            g.SendKey(key);
            seen << f.Cell(6, 2);
        }
        EXPECT_EQ(seen, (QStringList{"RO", "RW", "RO"}));
        g.SendKey(46); // Delete
        EXPECT_EQ(f.Cell(6, 2), "RW");
        f.F1Book1_DblClick(7, 5);
        EXPECT_EQ(f.Cell(7, 5), "RO");
        f.F1Book1_DblClick(4, 5); // the headers are not rights
        EXPECT_EQ(f.Cell(4, 5), "Base virtuelles");
        g.SetActiveCell(6, 1);
        g.SendKey(46);
        EXPECT_EQ(f.Cell(6, 1), "");
        // A selection of several cells shrinks to its first cell, here row 6, column 2, so a key
        // cannot change a whole block.
        g.SetSelection(6, 2, 9, 4);
        EXPECT_EQ(g.SelEndRow(), 6);
        EXPECT_EQ(g.SelectionLastColumn(), 2);
        f.Command2->click();
    });
    EXPECT_TRUE(File().isEmpty()); // "&Quitter" writes nothing
}

// A name typed as the user types it, digits and signs as they are: "0123" is a name, not 123.
TEST_F(RightsEditorTest, ANameThatReadsAsANumberIsKeptAsTyped) {
    Edit([](DatabasesRights& f) {
        ui::SheetControl& g = *f.F1Book1;
        for (const auto& [row, typed] :
             {std::pair{7, QStringLiteral("0123")}, std::pair{8, QStringLiteral("1e5")}}) {
            // Goes through the cell's edit mode rather than setting the value, because it is the
            // end of the edit that could turn "0123" into the number 123.
            g.SetActiveCell(row, 1);
            g.Editing().StartCellEdit();
            ASSERT_TRUE(g.Editing().EditInProgress());
            g.Editing().SetEditText(typed);
            g.Editing().FinishCellEdit();
            EXPECT_EQ(f.Cell(row, 1), typed);
        }
        f.Command1->click();
    });
    const QByteArray file = File();
    EXPECT_TRUE(file.contains(Rec("0123", {"RW", "RW", "RW", "RW", "RW"})));
    // Saving puts the name in upper case, so "1e5" is shown as typed but stored as "1E5".
    EXPECT_TRUE(file.contains(Rec("1E5", {"RW", "RW", "RW", "RW", "RW"})));
}

TEST_F(RightsEditorTest, UsersWithoutTheAdminRightOnlyLook) {
    // DUPONT is listed twice, with the fifth right at RO in both records: that is the right that
    // decides whether the user may edit.
    const QByteArray file = Rec("MARTIN", {"RW", "RW", "RW", "RW", "RW"}) +
                            Rec("DUPONT", {"RW", "RO", "RW", "RW", "RO"}) +
                            Rec("DUPONT", {"RW", "RW", "RW", "RW", "RO"});
    fs::WriteAllBytesAtomicNative(NativeOf(ForMainOnly::kRightsFileName), file);
    Edit(
        [](DatabasesRights& f) {
            EXPECT_TRUE(f.ViewOnly());
            EXPECT_EQ(f.windowTitle(), "Droits sur les fichiers du chemin : 04 (Lecture seule)");
            EXPECT_FALSE(f.Command1->isEnabled());
            EXPECT_EQ(f.Cell(7, 1), "DUPONT");
            EXPECT_EQ(f.Cell(8, 1), "DUPONT"); // both rows shown
            // The space, Delete and a double-click are all tried on the cell, which must keep the
            // RO of the file.
            f.F1Book1->SetActiveCell(7, 3);
            f.F1Book1->SendKey(' ');
            f.F1Book1->SendKey(46);
            f.F1Book1_DblClick(7, 3);
            EXPECT_EQ(f.Cell(7, 3), "RO");
            f.Command2->click();
        },
        ui::vbOK);
    EXPECT_TRUE(testsupport::MessageShown(kViewOnly));
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbInformation);
    EXPECT_EQ(File(), file);

    // Admin edits whatever the file says of it.
    TestScript::ClearLog();
    NetworkUserName = "Admin";
    Edit([](DatabasesRights& f) {
        EXPECT_FALSE(f.ViewOnly());
        f.Command2->click();
    });
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(RightsEditorTest, RemovingOnesOwnAdminRightAsksFirst) {
    const QByteArray file = Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"});
    fs::WriteAllBytesAtomicNative(NativeOf(ForMainOnly::kRightsFileName), file);
    Edit([&](DatabasesRights& f) {
        // Column 6 is the fifth right; one space takes it from RW to RO, which is what the last
        // record of this test holds.
        f.F1Book1->SetActiveCell(6, 6);
        f.F1Book1->SendKey(' ');
        // The answer must be queued before the click that raises the question. No keeps the editor
        // open and the file as it was; Yes, given to the second click, saves and closes.
        TestScript::Answer(ui::vbNo);
        f.Command1->click();
        EXPECT_TRUE(f.isVisible());
        const auto m = TestScript::Messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, kOwnRight);
        EXPECT_EQ(m[0].buttons, ui::vbYesNo);
        // The default is the second button, No, so pressing Enter without reading does not give up
        // the right.
        EXPECT_EQ(m[0].defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(File(), file);
        TestScript::Answer(ui::vbYes);
        f.Command1->click();
    });
    EXPECT_EQ(File(), Rec("DUPONT", {"RW", "RW", "RW", "RW", "RO"}));
}

TEST_F(RightsEditorTest, NoNameLeftDeletesTheFile) {
    fs::WriteAllBytesAtomicNative(NativeOf(ForMainOnly::kRightsFileName),
                                  Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"}));
    Edit([](DatabasesRights& f) {
        // Clearing the one name leaves rows that hold rights but no user, and such rows make no
        // record.
        f.F1Book1->SetActiveCell(6, 1);
        f.F1Book1->SendKey(46);
        f.Command1->click();
    });
    EXPECT_FALSE(QFile::exists(NativeOf(ForMainOnly::kRightsFileName)));
}

TEST_F(RightsEditorTest, AFolderThatCannotBeWritten) {
    DataPaths[4] = "C:\\Chemin non défini\\";
    // The start itself closes the form after its message, which is why the action is empty and the
    // result is Rejected.
    EXPECT_EQ(Edit([](DatabasesRights&) {}, ui::vbOK), QDialog::Rejected);
    EXPECT_TRUE(testsupport::MessageShown("Répertoire inaccessible en écriture !"));

    // The folder becomes read-only once the editor has started: the save fails, the editor stays
    // open and the old file whole.
    DataPaths[4] = Folder();
    const QByteArray file = Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"});
    fs::WriteAllBytesAtomicNative(NativeOf(ForMainOnly::kRightsFileName), file);
    OpenToOthers(NativeOf(ForMainOnly::kRightsFileName));
    Edit([&](DatabasesRights& f) {
        f.F1Book1->SetActiveCell(6, 2);
        f.F1Book1->SendKey(' ');
        // 0x5555 is read and execute for everybody and write for nobody: the folder can still be
        // listed, but no file can be created in it.
        QFile::setPermissions(dir.path(), QFile::Permissions(0x5555));
        // What happened is returned as one string and compared outside the callback, where a
        // failed check is reported by the test itself.
        const std::string outcome = AsUnprivileged([&] {
            TestScript::Reset();
            TestScript::Answer(ui::vbOK);
            f.Command1->click();
            const auto m = TestScript::Messages();
            // Keeps the text before the first carriage return, leaving out whatever the message
            // says after it.
            return std::string(f.isVisible() ? "open" : "closed") + "|" +
                   (m.empty() ? std::string() : m[0].text.section('\r', 0, 0).toStdString());
        });
        EXPECT_EQ(
            outcome,
            "open|Les droits n'ont pas pu être enregistrés : le fichier de droits reste tel qu'il était.");
        OpenToOthers(dir.path());
        f.Command2->click();
    });
    EXPECT_EQ(File(), file);
}

} // namespace
