/*
 * Exercises Save As on quotations held in three ways: unpacked from an archive, worked on through
 * a cached copy of a plain database, or edited in place. A test opens a quotation, clears the
 * message log, queues the answers and clicks the menu item. It then checks things that must move
 * together: the paths in the slot, the lock on the user's file and the note in that file naming
 * its working copy. After a refusal or failure they must still describe the old file. Working
 * names depend on the fixture's clock, which tests move by hand.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/CommonCreateDev.h"

#include <QRegularExpression>

namespace {

using testsupport::OpenQuotationFixture;

// Menu items appear as bare indices in these tests: 3 closes the window, 4 is the plain save and 5
// is Save As.
class SaveAsTest : public OpenQuotationFixture {
protected:
    // The dialog's answer comes first, then what the Save As asks after it.
    void SaveAs(const QString& target, const std::function<void()>& thenAnswer = {}) {
        ui::TestScript::AnswerPaths({target});
        if (thenAnswer)
            thenAnswer();
        // The click runs the whole command before returning, so an answer queued after it would
        // come too late.
        Current()->MnuFileItem_Click(5);
    }
    // Searches the whole log, so a test clears the log before saving, or an earlier refusal would
    // still be found.
    static bool NotSavedShown() {
        return testsupport::MessageShown(QStringLiteral("Le devis n'a pas été enregistré !"));
    }
};

TEST_F(SaveAsTest, ACompressedQuotationBecomesANewArchiveAndLetsTheOldOneGo) {
    const QString old = SavedCompressed(QStringLiteral("Rue"));
    const QString oldWorking = CurrentSlot().QuotationFilePaths;
    ui::TestScript::ClearLog();
    // The clock starts at 10:30:00, which is 37800 seconds after midnight. Another 3000
    // milliseconds give the 37803 in the working name below.
    clock_.Advance(3000);
    // Whatever the extension typed, a compressed quotation is written as an archive.
    SaveAs(Folder + QStringLiteral("Offre.xls"), AnswerZipWindow);

    const QString dvz = Folder + QStringLiteral("Offre.dvz");
    EXPECT_FALSE(NotSavedShown()) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::FileExists(dvz));
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Offre.xls")));
    const QuotationSlot& s = CurrentSlot();
    EXPECT_TRUE(s.QuotationIsCompressed);
    // Paths are compared in upper case because Windows file names ignore case and the extension
    // may be written either way.
    EXPECT_EQ(s.QuotationOriginalPaths.toUpper(), dvz.toUpper());
    EXPECT_EQ(s.QuotationFilePaths.toUpper(), (Cache + QStringLiteral("Offre~37803.DEV")).toUpper());
    EXPECT_TRUE(fs::FileExists(s.QuotationFilePaths));
    EXPECT_FALSE(fs::FileExists(oldWorking));

    // The new file is held and names the new working copy; the old one is free and names none.
    EXPECT_TRUE(fs::IsInUse(dvz));
    EXPECT_FALSE(fs::IsInUse(old));
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), s.QuotationFilePaths.toUpper());
    EXPECT_EQ(Compression::GetCommentInZip(old), QString());

    EXPECT_TRUE(Current()->windowTitle().endsWith(QStringLiteral("Offre.dvz"), Qt::CaseInsensitive))
        << Current()->windowTitle().toStdString();
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), dvz.toUpper());
    EXPECT_EQ(LastQuotationFolder.toUpper(), Folder.toUpper());
    EXPECT_EQ(Current()->State().NeedToSave, 0);
    // This flag stays false although the Save As went through. The plain save in the read-only
    // test is what leaves it true, so it does not tell whether a Save As worked.
    EXPECT_FALSE(ForMainOnly::LastSaveSucceeded);
    EXPECT_TRUE(FilesIn(QStringLiteral("C:\\LastSaveZXV\\"))
                    .join('|')
                    .contains(QStringLiteral("Offre Sauvé Le"), Qt::CaseInsensitive));
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);

    // The new archive opens as any quotation once closed.
    Current()->MnuFileItem_Click(3);
    // Lets the pending close finish, so that the window has left the count before the archive is
    // opened again.
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0);
    AnswerZipWindow();
    Open(dvz);
    EXPECT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
}

TEST_F(SaveAsTest, AnUncompressedQuotationBecomesANewDatabaseAndLeavesTheOldOneFinished) {
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr);
    const QString old = Folder + QStringLiteral("Rue.DEV");
    const QString oldWorking = CurrentSlot().QuotationFilePaths;
    // Without this lock at the start, finding the old file free at the end would prove nothing.
    ASSERT_TRUE(fs::IsInUse(old));
    ui::TestScript::ClearLog();
    clock_.Advance(1000);
    SaveAs(Folder + QStringLiteral("Neuf.dev"));

    const QString dev = Folder + QStringLiteral("Neuf.dev");
    EXPECT_FALSE(NotSavedShown()) << testsupport::ScriptLog();
    const QuotationSlot& s = CurrentSlot();
    EXPECT_FALSE(s.QuotationIsCompressed);
    EXPECT_EQ(s.QuotationOriginalPaths.toUpper(), dev.toUpper());
    EXPECT_EQ(s.QuotationFilePaths.toUpper(), (Cache + QStringLiteral("Neuf~37801.DEV")).toUpper());
    EXPECT_FALSE(fs::FileExists(oldWorking));
    EXPECT_TRUE(fs::IsInUse(dev));
    EXPECT_FALSE(fs::IsInUse(old));
    // The new file must lead to its working copy and the old one to none, since the copy the old
    // file used has been deleted.
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false).toUpper(), s.QuotationFilePaths.toUpper());
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(old, false), QString());
    EXPECT_EQ(Option(old, QStringLiteral("Error_In_File")), 0);
    EXPECT_EQ(Option(old, QStringLiteral("VersionIdentifier")), 603);
    // Save As respects the typed .dev and makes no archive, unlike the plain save in the read-only
    // test, which produces a .DVZ.
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Neuf.DVZ")));
    EXPECT_TRUE(Current()->windowTitle().endsWith(QStringLiteral("Neuf.dev"), Qt::CaseInsensitive));
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), dev.toUpper());
    // The window reads and writes the new working copy.
    EXPECT_NO_THROW(Current()->State().WPRCloneRecordset->MoveFirst());
}

// When a quotation is edited in place, QuotationFilePaths names the user's file itself and
// QuotationOriginalPaths is empty. Save As must keep that form and change just the first.
TEST_F(SaveAsTest, AQuotationWorkedOnInPlaceIsCopiedAndEditedInPlaceUnderItsNewName) {
    Poste* w = NewQuotation(QStringLiteral("place.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QString old = Folder + QStringLiteral("Place.DEV");
    // The quotation file itself becomes the window's file, without a working copy.
    w->CloseDataConnections();
    // Connections and lock let go of the files before the slot is redirected. The lock and the two
    // contexts follow once the slot names the quotation file.
    w->ReleaseQuotationFileLock();
    // A reference into the slot table, so it shows the new paths after the Save As.
    QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    s.QuotationFilePaths = old;
    s.QuotationOriginalPaths.clear();
    s.QuotationIsCompressed = false;
    w->TakeQuotationFileLock(old, false);
    w->SaveRestoreWPRContext(false);
    w->SaveRestoreSSHContext(false);
    w->Environment().Book().SetTextSRC(1, 2, 2, QStringLiteral("Taux horaire"));
    // Marks the environment sheet as changed, so that the save has a reason to write it.
    w->State().RecordEnvironSheet = true;
    ui::TestScript::ClearLog();

    SaveAs(Folder + QStringLiteral("Copie.dev"));

    const QString copy = Folder + QStringLiteral("Copie.dev");
    EXPECT_FALSE(NotSavedShown()) << testsupport::ScriptLog();
    EXPECT_EQ(s.QuotationFilePaths.toUpper(), copy.toUpper());
    EXPECT_TRUE(s.QuotationOriginalPaths.isEmpty());
    EXPECT_FALSE(s.QuotationIsCompressed);
    EXPECT_TRUE(fs::IsInUse(copy));
    EXPECT_FALSE(fs::IsInUse(old));
    EXPECT_EQ(Option(old, QStringLiteral("Error_In_File")), 0);
    EXPECT_EQ(Option(old, QStringLiteral("VersionIdentifier")), 603);
    // Nothing went through the cache.
    EXPECT_TRUE(FilesIn(Cache).filter(QStringLiteral("Copie"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Copie.dev"), Qt::CaseInsensitive));
    // The environment names the new file, and the sheet reached both files.
    EXPECT_EQ(
        w->Environment().Book().DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")).toUpper(),
        QStringLiteral("\"COPIE.DEV\""));
    // The names hold string formulas, so the quotation marks belong to the value. The full path is
    // split into the folder, with its final backslash, and the bare file name.
    EXPECT_EQ(
        w->Environment().Book().DefinedNames().DefinedName(QStringLiteral("ENV_CheminDeFichier")).toUpper(),
        QStringLiteral("\"C:\\DEVIS\\\""));
    EXPECT_EQ(Rows(copy, QStringLiteral("EnvironTable"), QStringLiteral("length(DataString) > 0")), 2);
    EXPECT_EQ(Rows(old, QStringLiteral("EnvironTable"), QStringLiteral("length(DataString) > 0")), 2);
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), copy.toUpper());
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Ecran")).EntryCaptions().last(),
              QStringLiteral("    Copie"));
    // The window goes on in the new file.
    EXPECT_NO_THROW(w->State().WPRCloneRecordset->MoveFirst());
    ASSERT_TRUE(w->State().MinuteObjectDatabase);
    EXPECT_TRUE(
        w->State().MinuteObjectDatabase->Name().endsWith(QStringLiteral("Copie.dev"), Qt::CaseInsensitive))
        << w->State().MinuteObjectDatabase->Name().toStdString();
}

// Runs four refusals on one open quotation, then a cancelled dialog, then a save that does replace
// the file. The cases depend on their order: the lock taken in the third is released in the
// fourth, and the read-only attribute set there is cleared after the loop.
TEST_F(SaveAsTest, RefusalsLeaveTheQuotationOnItsFile) {
    const QString old = SavedCompressed(QStringLiteral("Rue"));
    const QString working = CurrentSlot().QuotationFilePaths;
    const QString taken = Folder + QStringLiteral("Pris.dvz");
    ASSERT_TRUE(QFile(fs::ToNative(working)).copy(fs::ToNative(taken)));
    const QByteArray takenBytes = Bytes(taken);
    const QString replaceQuestion = taken + CR + QStringLiteral("Ce fichier existe déjà.") + CR +
                                    QStringLiteral("Voulez-vous le remplacer ?");
    // The text stops before the error number, so the cases that use it compare the beginning of
    // the message.
    const QString inUse = QStringLiteral("Le fichier que vous souhaitez créer existe") + CR +
                          QStringLiteral("déjà et est actuellement employé par ailleurs !") + CR +
                          QStringLiteral("Donnez un autre nom au nouveau fichier.") + CR + CR +
                          QStringLiteral("Erreur N°: ");
    // Declared outside the loop, so that a lock taken while a case is arranged still holds during
    // its save.
    fs::FileLock elsewhere;

    struct Case {
        const char* name;
        // Called by SaveAs after the path is queued and before the click, so it can prepare the
        // disk as well as queue replies.
        std::function<void()> arrange;
        QString target;
        QString message;
        bool prefixOnly;
    };
    const std::vector<Case> cases = {
        {"uncompressed twin",
         [&] {
             CommonCreateDev::CreateQuotationDatabase(Folder + QStringLiteral("Jumeau.DEV"), true, false,
                                                      false);
             ui::TestScript::Answers({ui::vbOK, ui::vbOK});
         },
         Folder + QStringLiteral("Jumeau.dvz"),
         QStringLiteral("Un fichier non compressé (.DEV) portant le même nom existe déjà.") + CR + CR +
             QStringLiteral("Donnez un autre nom au fichier SVP."),
         false},
        {"existing target, No",
         [] {
             ui::TestScript::Answers({ui::vbNo, ui::vbOK});
         },
         taken, replaceQuestion, false},
        {"existing target open elsewhere",
         [&] {
             elsewhere = fs::FileLock::Acquire(taken, fs::Access::Read, fs::Share::LockRead);
             // Yes to replacing, OK to the in-use message, OK to the not-saved message: agreeing
             // to replace does not get past a file held elsewhere.
             ui::TestScript::Answers({ui::vbYes, ui::vbOK, ui::vbOK});
         },
         taken, inUse, true},
        {"existing target read-only",
         [&] {
             elsewhere.Release();
             fs::SetAttr(taken, fs::vbReadOnly);
             ui::TestScript::Answers({ui::vbYes, ui::vbOK, ui::vbOK});
         },
         taken, inUse, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the first refusal would make NotSavedShown true for the cases after it.
        ui::TestScript::ClearLog();
        SaveAs(c.target, c.arrange);
        EXPECT_TRUE(c.prefixOnly ? testsupport::MessageShownStartingWith(c.message)
                                 : testsupport::MessageShown(c.message))
            << testsupport::ScriptLog();
        EXPECT_TRUE(NotSavedShown());
        EXPECT_EQ(CurrentSlot().QuotationFilePaths, working);
        EXPECT_EQ(CurrentSlot().QuotationOriginalPaths.toUpper(), old.toUpper());
        EXPECT_TRUE(fs::IsInUse(old));
        EXPECT_EQ(Bytes(taken), takenBytes);
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_NE(ForMainOnly::RecentFileEntry(1).toUpper(), c.target.toUpper());
    }
    fs::SetAttr(taken, 0);

    // A cancelled dialog does nothing at all.
    ui::TestScript::ClearLog();
    // An empty list plays a cancelled dialog. The menu is clicked directly because SaveAs would
    // queue a path.
    ui::TestScript::AnswerPaths({});
    Current()->MnuFileItem_Click(5);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // Yes replaces the existing file by the quotation.
    clock_.Advance(1000);
    SaveAs(taken, [] {
        ui::TestScript::Answer(ui::vbYes);
        AnswerZipWindow();
    });
    EXPECT_FALSE(NotSavedShown()) << testsupport::ScriptLog();
    EXPECT_NE(Bytes(taken), takenBytes);
    EXPECT_TRUE(fs::IsInUse(taken));
    EXPECT_FALSE(fs::IsInUse(old));
}

// Mirror of the uncompressed twin above: a .DEV may not be created beside a .DVZ of the same base
// name. The twin is an empty file, so its existence is enough for the refusal.
TEST_F(SaveAsTest, AnUncompressedQuotationRefusesANameWhoseArchiveExists) {
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr);
    const QString working = CurrentSlot().QuotationFilePaths;
    QFile twin(fs::ToNative(Folder + QStringLiteral("Autre.DVZ")));
    ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
    twin.close();
    ui::TestScript::ClearLog();
    SaveAs(Folder + QStringLiteral("Autre.dev"), [] { ui::TestScript::Answers({ui::vbOK, ui::vbOK}); });
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Un fichier compressé (.DVZ) portant le même nom existe déjà.") + CR + CR +
        QStringLiteral("Donnez un autre nom au fichier SVP.")))
        << testsupport::ScriptLog();
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Autre.dev")));
    EXPECT_EQ(CurrentSlot().QuotationFilePaths, working);
}

// Save As asks which file keeps the management record. Yes moves it to the new file and removes it
// from the old one and its .Bak. No leaves it in both, and the new file starts without it. Cancel
// gives up the save.
TEST_F(SaveAsTest, TheManagementRecordGoesWithTheFileTheUserChooses) {
    const QString question = QStringLiteral("Le devis courant comporte une gestion paramétrée.") + CR + CR +
                             QStringLiteral("Désirez-vous la transférer dans le fichier ");
    struct Case {
        const char* name;
        int answer;
        bool written;
        int rowsInOld;
        int rowsInBackup;
        // Not checked after a cancel, since there is no new file then.
        int rowsInNew;
    };
    const std::vector<Case> cases = {
        {"cancel", ui::vbCancel, false, 1, 1, 0},
        {"transfer", ui::vbYes, true, 0, 0, 1},
        {"keep", ui::vbNo, true, 1, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Gere%1").arg(++n);
        ASSERT_NE(NewQuotation(name + QStringLiteral(".dev")), nullptr);
        const QString old = Folder + name + QStringLiteral(".DEV");
        const QString backup = Folder + name + QStringLiteral(".Bak");
        const QString working = CurrentSlot().QuotationFilePaths;
        // The brackets are needed because the column names contain a hyphen, which SQL would read
        // as a minus.
        const QString insert = QStringLiteral(
            "INSERT INTO ManagementQuotationTable ([QUO-Database], [QUO-Title]) VALUES (?, ?)");
        Execute(working, insert, {QStringLiteral("C:\\GESTION\\Centre.zxc"), QStringLiteral("Lycée")});
        // The old file holds the record as it was last saved, and so does its backup.
        Current()->ReleaseQuotationFileLock();
        Execute(old, insert, {QStringLiteral("C:\\GESTION\\Centre.zxc"), QStringLiteral("Lycée")});
        ASSERT_TRUE(QFile(fs::ToNative(old)).copy(fs::ToNative(backup)));
        Current()->TakeQuotationFileLock(old, false);

        const QString target = Folder + name + QStringLiteral("b.dev");
        ui::TestScript::ClearLog();
        SaveAs(target, [&] {
            ui::TestScript::Answer(c.answer);
            // After Cancel the not-saved message follows and needs its own OK.
            if (!c.written)
                ui::TestScript::Answer(ui::vbOK);
        });
        EXPECT_TRUE(testsupport::MessageShown(question + target + QStringLiteral(" ?")))
            << testsupport::ScriptLog();
        EXPECT_EQ(fs::FileExists(target), c.written);
        EXPECT_EQ(NotSavedShown(), !c.written);
        EXPECT_EQ(Rows(old, QStringLiteral("ManagementQuotationTable")), c.rowsInOld);
        EXPECT_EQ(Rows(backup, QStringLiteral("ManagementQuotationTable")), c.rowsInBackup);
        if (c.written) {
            EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable")),
                      c.rowsInNew);
        } else {
            EXPECT_EQ(CurrentSlot().QuotationFilePaths, working);
        }
        Current()->MnuFileItem_Click(3);
        ui::DoEvents();
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

// Saving under a new name makes the window writable again. At that point neither the new file nor
// the old one names a working copy.
TEST_F(SaveAsTest, AQuotationOpenedReadOnlyMaySaveUnderANewNameWithoutRecords) {
    const QString dev = Folder + QStringLiteral("Lu.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    fs::SetAttr(dev, fs::vbReadOnly);
    ui::TestScript::Answer(ui::vbYes);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    ASSERT_TRUE(Current()->State().MyFileIsReadOnly);

    ui::TestScript::ClearLog();
    const QString target = Folder + QStringLiteral("Ecrit.dev");
    SaveAs(target);
    EXPECT_FALSE(NotSavedShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(Current()->State().MyFileIsReadOnly);
    EXPECT_TRUE(fs::IsInUse(target));
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(target, false), QString());
    fs::SetAttr(dev, 0);
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false), QString());

    // Writable now: the plain save goes through.
    ui::TestScript::ClearLog();
    Current()->SetNeedToSave();
    // The plain save compresses even though the quotation was saved as .dev, so the zip window
    // needs an answer.
    AnswerZipWindow();
    Current()->MnuFileItem_Click(4);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Ecrit.DVZ")));
    // Nothing of the read-only file is left in the cache.
    const QStringList copies = FilesIn(Cache).filter(
        QRegularExpression(QStringLiteral("\\.dev$"), QRegularExpression::CaseInsensitiveOption));
    // The clock was not moved in this test, so the name carries 37800, for 10:30:00. A second
    // entry would be a leftover copy.
    EXPECT_EQ(copies, QStringList{QStringLiteral("Ecrit~37800.DEV")});
}

TEST_F(SaveAsTest, AFailedArchiveKeepsTheQuotationOnItsOldFile) {
    const QString old = SavedCompressed(QStringLiteral("Rue"));
    const QString working = CurrentSlot().QuotationFilePaths;
    // Set beforehand, so the check at the end can show that a failed save keeps the pending
    // change.
    Current()->SetNeedToSave();
    // The backup folder cannot be made: the archive of the third stage fails.
    QDir(fs::ToNative(QStringLiteral("C:\\LastSaveZXV"))).removeRecursively();
    // A file bearing the folder's name makes it impossible to create the folder. The folder itself
    // has to go first, or this file could not be opened.
    QFile blocker(fs::ToNative(QStringLiteral("C:\\LastSaveZXV")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::TestScript::ClearLog();
    SaveAs(Folder + QStringLiteral("Neuf.dvz"), [] {
        AnswerZipWindow();
        ui::TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK});
    });
    QFile::remove(fs::ToNative(QStringLiteral("C:\\LastSaveZXV")));

    EXPECT_TRUE(NotSavedShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Neuf.dvz")));
    EXPECT_EQ(CurrentSlot().QuotationFilePaths, working);
    EXPECT_EQ(CurrentSlot().QuotationOriginalPaths.toUpper(), old.toUpper());
    EXPECT_TRUE(fs::FileExists(working));
    EXPECT_TRUE(fs::IsInUse(old));
    EXPECT_NE(Current()->State().NeedToSave, 0);
    EXPECT_EQ(CommentUnlocked(old).toUpper(), working.toUpper());
    EXPECT_FALSE(WindowsLocked);
}

// The name is built from the cache folder, the target's base name, a tilde and the seconds, with
// .DEV whatever the target's extension. Five digits are enough, because a day has 86400 seconds.
TEST(SaveAsWorkingNameTest, SecondsSinceMidnightInFiveDigits) {
    // D differs from the E of the targets, which shows that the drive comes from CacheDrive and
    // not from the path.
    CacheDrive = QStringLiteral("D");
    const QDate day(2026, 2, 3);
    EXPECT_EQ(
        ForMainOnly::SaveAsWorkingName(QStringLiteral("E:\\Devis\\Lycée.dvz"), QDateTime(day, QTime(10, 0))),
        QStringLiteral("D:\\CacheZXV\\Lycée~36000.DEV"));
    EXPECT_EQ(
        ForMainOnly::SaveAsWorkingName(QStringLiteral("E:\\Devis\\Lycée.dvz"), QDateTime(day, QTime(1, 0))),
        QStringLiteral("D:\\CacheZXV\\Lycée~03600.DEV"));
    // 600 milliseconds after midnight give 00001, so the fraction is rounded up here and not cut
    // off.
    EXPECT_EQ(
        ForMainOnly::SaveAsWorkingName(QStringLiteral("E:\\A.dev"), QDateTime(day, QTime(0, 0, 0, 600))),
        QStringLiteral("D:\\CacheZXV\\A~00001.DEV"));
    // CacheDrive is shared and this test has no fixture to restore it, so it is set back by hand.
    CacheDrive = QStringLiteral("C");
}

} // namespace
