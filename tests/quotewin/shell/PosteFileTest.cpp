/*
 * Drives a quotation window through saving, saving under a new name and closing, the way menu
 * clicks and the close box do, and checks what the user is told, what is on disk and which state
 * flags remain. Dialogs are answered by a script: a test clears the script's log, queues its
 * answers, triggers the command, then reads the messages back from the log. Answers must be queued
 * before the click, since the command runs its dialogs before it returns; a close is the
 * exception, as its prompt comes later from a timer and needs the event loop to run. Failures are
 * provoked through the real file system, by blocking the lock file of the working copy.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/basic/TestClock.h"
#include "platform/db/Recordset.h"
#include "platform/winsys/Profile.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

// A file that cannot be opened gives an empty array, the same result as a file without content.
QByteArray ReadAll(const QString& path) {
    QFile f(fs::ToNative(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testsupport::MessageShown;
using testsupport::NoMessageShown;

// Saving, saving under a new name and closing through the quotation window, with its close box.
class PosteFileTest : public testsupport::OpenQuotationFixture {
protected:
    // The user's click on the window's close box.
    static void CloseBox(Poste* w) {
        // The quotation window is the content of an MDI frame, and the close box belongs to the
        // frame, so the close is sent there and not to the window itself. A failed assertion here
        // leaves this helper only; the calling test goes on.
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
    }
    // Lets the window's timers run for a while, as the user waits.
    static void Wait(int ms) {
        // Events are pumped for the whole delay. A plain sleep would block the thread and the
        // timer that carries out a close would not fire.
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < ms)
            ui::DoEvents();
    }
    // After a save that failed: the quotation still open and modified, nothing left locked; then,
    // its working copy reachable again, the same window saves.
    static void ExpectModifiedAndSavedNextTime(Poste* w, const QString& dvz) {
        // The caller must have unblocked the lock file first and must have one quotation open.
        // These checks cover the state right after the failure, before anything is tried again.
        EXPECT_EQ(OpenCount(), 1);
        EXPECT_NE(w->State().NeedToSave, 0);
        EXPECT_FALSE(w->MyWorkspace()->InTransaction());
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(WindowsLocked);

        // The messages of the failed save are still in the log and would make NoMessageShown fail
        // below. The quotation is a compressed one, so the second save needs an answer for the zip
        // window too.
        ui::TestScript::ClearLog();
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        EXPECT_EQ(w->State().NeedToSave, 0);
        // A save lets go of the working copy while compressing, so a cleared modified mark is not
        // enough: the database must be open again and the quotation file held.
        EXPECT_TRUE(w->State().MinuteObjectDatabase && w->State().MinuteObjectDatabase->IsOpen());
        EXPECT_TRUE(fs::IsInUse(dvz));
    }
    // Gives the first save dialog in the log, or null when none was shown. An earlier dialog would
    // be found first, so the log is cleared before each command whose dialog is examined.
    static const ui::DialogRecord* SaveDialog() {
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::FileSave)
                return &r;
        return nullptr;
    }
    // The path goes into the prompt unchanged, so callers pass it as GetQuotationPath returns it
    // and not as they wrote it when creating the file.
    static QString Prompt(const QString& path) {
        return QStringLiteral("Voulez vous enregistrer les modifications dans ") + path +
               QStringLiteral(" ?");
    }
};

TEST_F(PosteFileTest, AFailedSaveSaysSoAndSaveAsMakesAReadOnlyQuotationEditable) {
    // Read-only state is fixed when the quotation is opened. The test opens it under the read-only
    // attribute, sees an ordinary save fail, then saves under another name and expects the same
    // window to become editable.
    const QString dev = Folder + QStringLiteral("Lecture.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticContent({1, 2, 6}));
    fs::SetAttr(dev, fs::vbReadOnly);
    ui::TestScript::Answer(ui::vbYes);
    Open(dev);
    // The attribute comes off the disk file as soon as the quotation is open. The flag asserted
    // below is therefore what the window remembers, and the failed save follows from it rather
    // than from the disk refusing the write.
    fs::SetAttr(dev, 0);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    ASSERT_TRUE(w->State().MyFileIsReadOnly);
    w->SetNeedToSave();

    ui::TestScript::ClearLog();
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    w->MnuFileItem_Click(4);
    const ui::DialogRecord* failed =
        ui::TestScript::FindMessage(QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    ASSERT_NE(failed, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(failed->titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(failed->icon, ui::vbCritical);
    EXPECT_NE(w->State().NeedToSave, 0);

    // From here on the new name is answered to the save dialog, and no message may follow. The
    // answer ends in .dev while the checks look for .DEV; the recent entry is compared in upper
    // case so that letter case plays no part.
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Copie.dev")});
    w->MnuFileItem_Click(5);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(w->State().MyFileIsReadOnly);
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Copie.DEV")));
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), (Folder + QStringLiteral("Copie.DEV")).toUpper());
}

TEST_F(PosteFileTest, ALostWorkingCopyDuringASaveLeavesTheQuotationOpenAndModified) {
    const QString dvz = SavedCompressed(QStringLiteral("Perdu"));
    Poste* w = Current();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->TheWhereAmIStringValue = QStringLiteral("M");
    // Leaves a transaction open with an undo point, so the save has writes of the bill to make
    // final. That is the step this test makes fail.
    w->CommitAndBeginTrans(false, QStringLiteral("gras"));
    w->SetNeedToSave();
    // The lock file lies beside the working copy and has its full name plus .ldb. A directory of
    // the same name is put in its place: no file can then be created there, so the working copy
    // can no longer be locked.
    const QString lock = fs::ToNative(CurrentSlot().QuotationFilePaths) + QStringLiteral(".ldb");
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(QDir().mkdir(lock));
    // Taken before the save, to show afterwards that not one byte of the quotation file changed.
    const QByteArray before = ReadAll(dvz);
    ui::TestScript::ClearLog();
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    w->MnuFileItem_Click(4);
    // The obstacle goes away before the checks, because the helper at the end saves again and
    // needs to lock the working copy.
    ASSERT_TRUE(QDir().rmdir(lock));
    // The working copy that can no longer be held fails the save when the bill's writes are made
    // final, before anything is compressed: the quotation file stays as it was. Then the failed
    // save is told.
    const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
    ASSERT_EQ(boxes.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(boxes[0].text, QStringLiteral("Le devis n'a pas pu être enregistré.\r\rErreur N°: 003043\r"
                                            "Erreur de disque ou de réseau."))
        << testsupport::ScriptLog();
    EXPECT_EQ(boxes[1].text, QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    EXPECT_TRUE(ReadAll(dvz) == before);
    ExpectModifiedAndSavedNextTime(w, dvz);
}

// Lost while the archive is written, once the working copy's writes are final: the quotation file
// gets the archive, the working copy cannot be opened again, and both are told.
TEST_F(PosteFileTest, AWorkingCopyLostWhileCompressingIsToldAndTheNextSaveReachesItAgain) {
    // Here the lock file is left alone until the zip window is up, so the first half of the save
    // succeeds and only the reopening fails. The quotation file is not compared with its earlier
    // content, since it does receive the new archive.
    const QString dvz = SavedCompressed(QStringLiteral("Perdu"));
    Poste* w = Current();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->SetNeedToSave();
    const QString lock = fs::ToNative(CurrentSlot().QuotationFilePaths) + QStringLiteral(".ldb");
    ui::TestScript::ClearLog();
    // The callback runs while the zip window is showing, which is the one moment between the
    // release of the working copy and its reopening. Its assertions end the callback, not the
    // test.
    ui::TestScript::AnswerFormAs<ZipUnzip>([&](ZipUnzip&) {
        basic::TestClock::Active()->Advance(300);
        // The window let go of its working copy for the compression: its lock file is gone.
        ASSERT_FALSE(QFile::exists(lock));
        // Possible only because the lock file is gone by now; mkdir fails on a name already taken.
        // The directory stays until the save has returned, so the reopening meets it.
        ASSERT_TRUE(QDir().mkdir(lock));
    });
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    w->MnuFileItem_Click(4);
    ASSERT_TRUE(QDir().rmdir(lock));
    const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
    ASSERT_EQ(boxes.size(), 2u) << testsupport::ScriptLog();
    // Only the start of the message is compared; the text after the colon is left unchecked.
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Le fichier de travail du devis n'a pas pu être rouvert : ")))
        << testsupport::ScriptLog();
    EXPECT_EQ(boxes[1].text, QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    ExpectModifiedAndSavedNextTime(w, dvz);
}

TEST_F(PosteFileTest, TheSaveAsDialogOffersTheQuotationsOwnKindAndACancelSavesNothing) {
    // Two quotations are used in turn, an archive and then a plain one, because the dialog offers
    // a single file type taken from the quotation's own kind: .dvz for the first, .dev for the
    // second.
    const QString dvz = SavedCompressed(QStringLiteral("Archive"));
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerCancel();
    Current()->MnuFileItem_Click(5);
    const ui::DialogRecord* asked = SaveDialog();
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->text, QStringLiteral("Enregistrer sous"));
    EXPECT_EQ(asked->arguments, QStringList(QStringLiteral("DEVIS compressé (*.dvz)|*.dvz")));
    EXPECT_EQ(asked->defaultText, QStringLiteral("*.dvz"));

    // A cancelled dialog saves nothing, yet the recent files are put right.
    ASSERT_NE(NewQuotation(QStringLiteral("Plan.dev")), nullptr) << testsupport::ScriptLog();
    Poste* plan = Current();
    // In the build-up view the open build-up goes back into its task before the dialog shows.
    plan->TheWhereAmIStringValue = QStringLiteral("M");
    QString total = testsupport::TaskIndex({1});
    plan->BuildUp().OpenQuotation(total, false);
    // Counted before the command, so that closes + 1 below proves the build-up sheet was closed
    // exactly once. The file list and the modified mark are noted for the opposite reason: they
    // must not change.
    const int closes = plan->BuildUp().SheetCloses;
    const QStringList before = FilesIn(Folder);
    const int modified = plan->State().NeedToSave;
    // Puts the wrong file first in the recent list on purpose. When Plan.DEV is found there after
    // the cancel, the command must have rewritten the entry; without this line an untouched list
    // would pass as well.
    winsys::WritePrivateProfileString(ForMainOnly::RecentFilesSection, QStringLiteral("RecentFile1"), dvz,
                                      ForMainOnly::RecentFilesProfile);
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerCancel();
    plan->MnuFileItem_Click(5);
    asked = SaveDialog();
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->arguments, QStringList(QStringLiteral("DEVIS non compressé (*.dev)|*.dev")));
    EXPECT_EQ(main_->StatusText(1), QStringLiteral("Sélectionner le nom du nouveau du devis..."));
    EXPECT_EQ(FilesIn(Folder), before);
    EXPECT_EQ(plan->State().NeedToSave, modified);
    EXPECT_EQ(plan->BuildUp().SheetCloses, closes + 1);
    EXPECT_TRUE(plan->State().TaskCurrentlyOpen.isEmpty());
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), (Folder + QStringLiteral("Plan.DEV")).toUpper());
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(PosteFileTest, TheSaveAsStartFolderIsTheQuotationFolderThenTheLastOneThenTheLastFileUsed) {
    ASSERT_NE(NewQuotation(QStringLiteral("Depart.dev")), nullptr) << testsupport::ScriptLog();
    // Creating the quotation gives the recent list a first entry, which the last case falls back
    // on.
    const QString recent = ForMainOnly::RecentFileEntry(1);
    struct Case {
        const char* quotationFolder;
        const char* lastFolder;
        QString expected;
    } cases[] = {
        {"C:\\CHANTIERS\\", "C:\\ANCIENS\\", QStringLiteral("C:\\CHANTIERS\\")},
        {"   ", "C:\\ANCIENS\\", QStringLiteral("C:\\ANCIENS\\")},
        {"", "", Wendrix::GetDirectoryOfPath(recent)},
    };
    // The program under test sets both folders again for the next test.
    for (const Case& c : cases) {
        // Both globals are set in each case, so none depends on the one before. The order of
        // choice is the quotation folder, the last folder, then the folder of the most recent
        // file; a folder of three spaces counts as not set.
        QuotationFolder = QString::fromUtf8(c.quotationFolder);
        LastQuotationFolder = QString::fromUtf8(c.lastFolder);
        EXPECT_EQ(PosteSaveClose::SaveAsStartFolder(), c.expected)
            << c.quotationFolder << "|" << c.lastFolder;
    }
    // With an empty entry the last case would compare two results drawn from nothing, so the entry
    // must hold a path for that case to mean anything.
    EXPECT_FALSE(recent.isEmpty());
}

TEST_F(PosteFileTest, TheCloseBoxClosesTheCurrentWindowAMomentLaterThroughTheSavePrompt) {
    const QString dev = Folder + QStringLiteral("Fermer.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticContent({1, 1, 11}));
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    // The build-up of this task is opened and recalculated but not stored by the test, which lets
    // the row count further down show that the close itself wrote it.
    const QString task = testsupport::RealisticTaskIndex(1, 1);
    w->TheWhereAmIStringValue = QStringLiteral("M");
    QString key = task;
    w->BuildUp().OpenQuotation(key, false);
    w->BuildUp().MinuteRecalcTask();
    const double cost = w->BuildUp().PxTotalFo + w->BuildUp().PxTotalMo;
    // A cost of zero could match a row that was never written, so the row count below would prove
    // nothing.
    ASSERT_GT(cost, 0);
    w->CommitAndBeginTrans(false, QStringLiteral("gras"));
    w->SetNeedToSave();
    ui::TestScript::ClearLog();

    // The event itself refuses the close: the window is still there right after the click.
    ui::TestScript::Answer(ui::vbCancel);
    // The answer is queued before the click but not used yet: the click only schedules the close,
    // as the empty log shows. The prompt comes while Wait pumps events.
    CloseBox(w);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_TRUE(ui::TestScript::Log().empty());
    Wait(250);
    const QString prompt = Prompt(ForMainOnly::GetQuotationPath(CurrentQuotationSlot));
    EXPECT_TRUE(MessageShown(prompt)) << testsupport::ScriptLog();
    // Cancel: the window stays in its view, its undo point gone, the build-up written into its task.
    ASSERT_EQ(OpenCount(), 1);
    // Cancelling must undo all the preparation for closing: the operation, closing and locked
    // flags are global, and one left set would affect every window that remains.
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
    EXPECT_FALSE(w->TransactionOpen);
    EXPECT_FALSE(UndoAvailable);
    EXPECT_FALSE(TheWorkspace->InTransaction());
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(ClosingQuotationWindow);
    EXPECT_FALSE(WindowsLocked);
    const QString working = CurrentSlot().QuotationFilePaths;
    // Counts the rows of the working copy that hold both the task's index and the cost computed
    // above. Exactly one means the build-up reached its task although the close was cancelled.
    EXPECT_EQ(Rows(working, QStringLiteral("WordProc"),
                   QStringLiteral("WPRIndex = ? AND WPRPRDataFromMinute = ?"), {task, cost}),
              1);

    // No this time: the quotation closes and lets its file go.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    CloseBox(w);
    Wait(250);
    EXPECT_TRUE(MessageShown(prompt)) << testsupport::ScriptLog();
    // Gives events still queued after the close one more pass, before the open quotations are
    // counted and the file is tested for release.
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_FALSE(fs::IsInUse(dev));
}

TEST_F(PosteFileTest, TheCloseBoxOfAWindowNotCurrentOrDuringALongOperationDoesNothing) {
    ASSERT_NE(NewQuotation(QStringLiteral("Un.dev")), nullptr) << testsupport::ScriptLog();
    Poste* first = Current();
    ASSERT_NE(NewQuotation(QStringLiteral("Deux.dev")), nullptr) << testsupport::ScriptLog();
    Poste* second = Current();
    // Both quotations are marked modified so that a close wrongly carried out would show its
    // prompt. With unmodified ones an empty log would say less.
    first->SetNeedToSave();
    second->SetNeedToSave();
    ui::TestScript::ClearLog();

    // The second quotation was created last and is the current one, so this click goes to a window
    // that is not current.
    CloseBox(first);
    Wait(250);
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();

    // The flag is on during the click only and off again before the wait. That the close still
    // does not come shows the click is dropped, not kept until the operation ends.
    LongOperationRunning = true;
    CloseBox(second);
    LongOperationRunning = false;
    Wait(250);
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(second->isEnabled());

    // Nor in the view of no quotation.
    second->TheWhereAmIStringValue = QStringLiteral("X");
    CloseBox(second);
    Wait(250);
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

TEST_F(PosteFileTest, MarkingModifiedInTheEnvironmentViewAlsoSchedulesTheEnvironmentForStorage) {
    Poste* w = NewQuotation(QStringLiteral("Marque.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    for (const char* view : {"A", "E"}) {
        // Every flag is put to the opposite of what marking should give, on each pass. Otherwise
        // the second view would find the values left by the first and pass without SetNeedToSave
        // doing anything.
        w->State().NeedToSave = 0;
        w->State().NeedANomRefresh = w->State().NeedAStatisticRefresh = false;
        w->State().RecordEnvironSheet = false;
        w->State().UnloadIsOver = true;
        w->TheWhereAmIStringValue = QString::fromLatin1(view);
        w->SetNeedToSave();
        // The modified mark and the two refresh flags are expected in both views. Only E also sets
        // RecordEnvironSheet and clears UnloadIsOver, hence the two comparisons with this value.
        const bool environment = QByteArray(view) == "E";
        EXPECT_NE(w->State().NeedToSave, 0) << view;
        EXPECT_TRUE(w->State().NeedANomRefresh) << view;
        EXPECT_TRUE(w->State().NeedAStatisticRefresh) << view;
        EXPECT_EQ(w->State().RecordEnvironSheet, environment) << view;
        EXPECT_EQ(w->State().UnloadIsOver, !environment) << view;
    }
}

} // namespace
