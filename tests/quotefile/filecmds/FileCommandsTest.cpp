/*
 * Drives the file commands for quotations (new, open, save, save under another name, close,
 * delete) against a scripted user and a test clock, then checks the disk, the shared quotation
 * slots and the messages shown. An opened quotation is edited in a working copy in the cache
 * folder, while its own file stays locked and, when writable, records that copy's path. A full
 * save packs the copy into a .DVZ, and a close clears the record and renames the copy. Dialog
 * answers are queued before the command that asks for them, in the order the dialogs come.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "mainwin/MDIZX_File.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/QuotationPassword.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The main window with its file commands, a folder of quotations and the cache folders on drive C.
class FileCommandsTest : public testsupport::OpenQuotationFixture {};

// Follows one quotation from its creation through its first full save to a save with nothing
// changed. The slot is held by reference, so the checks after the save read the values the save
// has put there.
TEST_F(FileCommandsTest, ANewQuotationOpensAsALockedWorkingCopyAndItsFirstSaveMakesADvz) {
    Poste* w = NewQuotation(QStringLiteral("rue.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    const QString dev = Folder + QStringLiteral("Rue.DEV");
    // The digits are the seconds since midnight on the test clock: 10:30:00 gives 10 * 3600 + 30 *
    // 60 = 37800. Paths are compared in upper case because the program may change the case of a
    // name.
    EXPECT_EQ(s.QuotationFilePaths.toUpper(), (Cache + QStringLiteral("Rue~37800.dev")).toUpper());
    EXPECT_EQ(s.QuotationOriginalPaths.toUpper(), dev.toUpper());
    EXPECT_FALSE(s.QuotationIsCompressed);
    EXPECT_TRUE(fs::IsInUse(dev));
    // This lookup goes from the quotation's file to its working copy through the record kept for
    // the file. Further down, an empty result stands for a file that has no such record.
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false).toUpper(), s.QuotationFilePaths.toUpper());
    EXPECT_FALSE(w->isHidden());

    // The quotation file is kept from the delete command while it is open.
    ui::TestScript::AnswerPaths({dev});
    // The one answer acknowledges the refusal. The command stops before its own confirmation, so
    // no Yes is queued.
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::DeleteQuotationOrBaseFile();
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier ") + dev +
                                          QStringLiteral(" est ouvert !") + CRLF + CRLF +
                                          QStringLiteral("Fermez le avant de le détruire SVP.")));
    EXPECT_TRUE(fs::FileExists(dev));

    // Five seconds pass so that the dated copy of this save is stamped 10.30.05, apart from the
    // 10:30:00 of the creation.
    clock_.Advance(5000);
    AnswerZipWindow();
    // Menu index 4 saves. Elsewhere in these tests 1 makes a new quotation, 2 opens, 3 closes and
    // 5 saves under another name.
    w->MnuFileItem_Click(4);
    const QString dvz = Folder + QStringLiteral("Rue.DVZ");
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::FileExists(dvz));
    // The first save moves the quotation from .DEV to .DVZ: the old file must be gone and the lock
    // must now be on the archive, or two files would both pass for the quotation.
    EXPECT_FALSE(fs::FileExists(dev));
    EXPECT_TRUE(s.QuotationIsCompressed);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(".Dvz"), Qt::CaseInsensitive));
    EXPECT_TRUE(fs::IsInUse(dvz));
    // The record of the working copy lives in the archive's comment. It has to be rewritten by the
    // save, because a later opening finds the copy of a stopped run through it.
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), s.QuotationFilePaths.toUpper());
    EXPECT_EQ(w->State().NeedToSave, 0);
    EXPECT_TRUE(fs::FileExists(QStringLiteral("C:\\LastSaveZXV\\Rue Sauvé Le 03-02-2026 10.30.05.dvz")));
    // The working copy carries the unfinished mark, the saved file does not.
    EXPECT_NE(Option(s.QuotationFilePaths, QStringLiteral("Error_In_File")), 0);

    // Unchanged now: the next save is a quick one and leaves the quotation file alone.
    const double stamp = fs::FileDateTime(dvz);
    clock_.Advance(5000);
    w->MnuFileItem_Click(4);
    // LastSaveSucceeded tells that the quotation's file was written, not that the command went
    // without error. A quick save therefore leaves it false, and code that reads it must not take
    // false for a failure by itself.
    EXPECT_FALSE(ForMainOnly::LastSaveSucceeded);
    EXPECT_EQ(fs::FileDateTime(dvz), stamp);
}

// A name typed with separators of either kind: the quotation's file goes where the path says, the
// copies the program makes of it stay in their cache folders, named after the file alone.
TEST_F(FileCommandsTest, TheCopiesOfAQuotationStayInTheirCacheFoldersWhateverItsTypedPath) {
    Poste* w = NewQuotation(QStringLiteral("../../Evil.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    EXPECT_EQ(s.QuotationFilePaths.toUpper(), (Cache + QStringLiteral("Evil~37800.dev")).toUpper());
    const QString cacheNative = fs::ToNative(Cache);
    // The folder is compared after conversion to a native path, so a ".." kept inside the copy's
    // name would show here even if the text of the path began with the cache folder.
    EXPECT_EQ(QFileInfo(fs::ToNative(s.QuotationFilePaths)).absolutePath(), QDir::cleanPath(cacheNative));
    const QString root = fs::ToNative(QStringLiteral("C:\\"));
    // The pattern has the tilde of working copies, so it does not match Evil.dev itself, which may
    // rightly lie where the typed path leads.
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("Evil~*")}, QDir::Files).isEmpty());
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    ASSERT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_EQ(QDir(fs::ToNative(QStringLiteral("C:\\LastSaveZXV\\")))
                  .entryList({QStringLiteral("Evil*")}, QDir::Files)
                  .size(),
              1);
    CloseWindow(w);
    // The close leaves one file for this quotation in the cache, the working copy under its closed
    // name. The next check looks in the root for both forms, "Evil~..." and "Evil.DEV (...".
    EXPECT_EQ(QDir(cacheNative).entryList({QStringLiteral("Evil*")}, QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(root)
                    .entryList({QStringLiteral("Evil~*"), QStringLiteral("Evil.DEV (*")}, QDir::Files)
                    .isEmpty());
    // A name that is no file name at all makes no copy.
    EXPECT_THROW(ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderCache, QStringLiteral("..")),
                 basic::Error);
    // Both kinds of separator end a folder part, also when mixed or doubled: of
    // "C:\DEVIS\a/b\..//Rue.dev" what follows the last separator is kept, "Rue.dev". For the bare
    // ".." above nothing usable remains, so the path builder throws instead of returning a folder.
    EXPECT_EQ(ForMainOnly::CacheNameOf(QStringLiteral("C:\\DEVIS\\a/b\\..//Rue.dev")),
              QStringLiteral("Rue.dev"));
}

// The first save of a .DEV writes the archive of its name: another job's archive there is only
// replaced when the user says so; No keeps the quotation open and changed, its working copy kept.
TEST_F(FileCommandsTest, SavingADevOverAnotherJobsArchiveAsksFirst) {
    const QString dev = Folder + QStringLiteral("Q.DEV");
    const QString dvz = Folder + QStringLiteral("Q.DVZ");
    testsupport::QuotationShape shape;
    testsupport::BuildQuotation(dev, testsupport::RealisticContent(shape));
    testsupport::BuildCompressedQuotation(dvz, testsupport::RealisticPricedContent(shape));
    // The bytes of the other archive are kept to show that No leaves it untouched and that Yes
    // really rewrites it.
    const QByteArray other = Bytes(dvz);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    const QString question =
        QStringLiteral("Le fichier ") + dvz + QStringLiteral(" existe déjà. Désirez-vous le remplacer ?");

    // As after any save that did not take place, the window says the quotation is not saved.
    ui::TestScript::Answers({ui::vbNo, ui::vbOK});
    // The answers follow the order of the dialogs: No to the replacement, then OK to the notice
    // that the save did not take place.
    w->MnuFileItem_Click(4);
    const auto asked = ui::TestScript::Messages();
    ASSERT_EQ(asked.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(asked[0].text, question);
    // The second button is the default, which in a Yes/No box is No, so pressing Enter by reflex
    // does not overwrite the other archive.
    EXPECT_EQ(asked[0].flags, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
    EXPECT_EQ(asked[1].text, QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    EXPECT_FALSE(ForMainOnly::LastSaveSucceeded);
    EXPECT_EQ(Bytes(dvz), other);
    EXPECT_TRUE(fs::FileExists(dev));
    // A refused save must leave the change mark set. Were it cleared, the next save would be a
    // quick one and the close would not ask about the unsaved work.
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_TRUE(fs::FileExists(CurrentSlot().QuotationFilePaths));
    EXPECT_EQ(OpenCount(), 1);
    ui::TestScript::ClearLog();

    // Yes replaces it; from then on the archive is the quotation's own and no question comes.
    ui::TestScript::Answer(ui::vbYes);
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_NE(Bytes(dvz), other);
    EXPECT_TRUE(CurrentSlot().QuotationIsCompressed);
    // The question answered with Yes is still in the log and has to go, or the search for it at
    // the end would find that earlier one.
    ui::TestScript::ClearLog();
    // The mark is set by hand to force a full save. Without it the save would be a quick one, and
    // the absence of the question would prove nothing.
    w->State().NeedToSave = 1;
    clock_.Advance(5000);
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::FindMessage(question), nullptr);
}

// The files made for the user carry the name as typed; proper case is for the window's caption.
TEST_F(FileCommandsTest, TheFilesMadeForAQuotationKeepTheNameAsTyped) {
    const QString native = fs::ToNative(Folder);
    // The folder is read again at each call, so the same lambda shows its state before and after a
    // save.
    const auto onDisk = [&] { return QDir(native).entryList(QDir::Files, QDir::Name); };
    Poste* w = NewQuotation(QStringLiteral("chantier DUPONT le Bas.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(onDisk(), QStringList{QStringLiteral("chantier DUPONT le Bas.dev")});

    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    ASSERT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    // The base name keeps its capitals as typed, and the save replaces the suffix with ".DVZ". A
    // name given in full to the save under another name, as below, keeps its own lower-case
    // ".dvz".
    EXPECT_EQ(onDisk(), QStringList{QStringLiteral("chantier DUPONT le Bas.DVZ")});

    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Offre de M. dupont.dvz")});
    AnswerZipWindow();
    w->MnuFileItem_Click(5);
    // The earlier archive stays beside the new one. QDir::Name sorts by character code, so the
    // capital O of "Offre" comes before the small c of "chantier".
    EXPECT_EQ(onDisk(), (QStringList{QStringLiteral("Offre de M. dupont.dvz"),
                                     QStringLiteral("chantier DUPONT le Bas.DVZ")}))
        << testsupport::ScriptLog();
}

// Covers the full round of a clean close: no question, lock and record gone, working copy put
// aside under a dated name, and a new copy unpacked at the next opening.
TEST_F(FileCommandsTest, ClosingAnUnchangedQuotationAsksNothingAndReopeningUnpacksIt) {
    const QString dvz = SavedCompressed(QStringLiteral("Rue"));
    // The path is copied out of the slot now, because the close gives the slot up and the
    // reopening fills it with another path.
    const QString working = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    ui::TestScript::ClearLog();
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(fs::IsInUse(dvz));
    // An empty comment marks a clean close. If the path stayed there, the next opening would take
    // the quotation for one left by a stopped run.
    EXPECT_EQ(Compression::GetCommentInZip(dvz), QString());
    EXPECT_FALSE(fs::FileExists(working));
    EXPECT_TRUE(FilesIn(Cache).join('|').contains(
        QStringLiteral("(Fermé En Sauvegardant Le 03-02-26 A 10-30-00)"), Qt::CaseInsensitive))
        << FilesIn(Cache).join('|').toStdString();
    EXPECT_EQ(ForMainOnly::RecentFileEntry(1).toUpper(), dvz.toUpper());

    // One minute moves the clock from 37800 to 37860 seconds, so the new copy cannot share the
    // name of the first.
    clock_.Advance(60000);
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    const QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    EXPECT_TRUE(s.QuotationIsCompressed);
    // A fresh copy, named with the seconds of this opening in five digits.
    const QString name = Wendrix::GetFileNameOfPath(s.QuotationFilePaths);
    // The prefix leaves the last digit free and so accepts 37860 to 37869. The length then fixes
    // the form: "Rue" 3, "~" 1, digits 5 and ".dev" 4 make 13.
    EXPECT_TRUE(name.startsWith(QStringLiteral("Rue~3786"), Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_EQ(name.size(), 13);
    EXPECT_NE(s.QuotationFilePaths.toUpper(), working.toUpper());
    EXPECT_TRUE(fs::FileExists(s.QuotationFilePaths));
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), s.QuotationFilePaths.toUpper());
}

// A .DEV and a .DVZ of the same name in the same folder count as one quotation. With either open,
// the other is refused, and the wording of the message depends on the suffix asked for.
TEST_F(FileCommandsTest, ASecondOpenOfAnOpenQuotationOrOfItsTwinIsRefused) {
    const QString dvz = SavedCompressed(QStringLiteral("Rue"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Open(dvz);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Le devis ") + dvz +
        QStringLiteral(" ou le fichier non compressé correspondant (.DEV) est déjà ouvert.")));
    const QString dev = Folder + QStringLiteral("Rue.dev");
    // The twin is really created, so the refusal cannot be the one given for a missing file.
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    Open(dev);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Le devis ") + dev +
        QStringLiteral(" ou le fichier compressé correspondant (.DVZ) est déjà ouvert.")));
    EXPECT_EQ(OpenCount(), 1);
}

// Imitates a run that ends without closing its quotation, then checks that the opening resumes the
// same working copy and puts a dated archive in the recovery folder.
TEST_F(FileCommandsTest, AStoppedRunIsRecoveredFromItsWorkingCopy) {
    const QString dvz = SavedCompressed(QStringLiteral("Rue"));
    const QString working = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    // The run stops: the window goes without its close.
    Current()->CloseDataConnections();
    // The lock is released and the slot freed as the end of a process would do, but the archive's
    // comment is left alone. That remaining record is what leads the next opening back to the
    // working copy.
    Current()->ReleaseQuotationFileLock();
    ForMainOnly::FreeQuotationSlot(CurrentQuotationSlot);
    ui::DoEvents();

    ui::TestScript::ClearLog();
    // The copy was left open: its loading offers the reindex.
    ui::TestScript::Answer(ui::vbNo);
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Ce devis a été fermé d'une manière anormale.")));
    // The same path as before the stop shows that the copy was resumed: unpacking the archive
    // afresh would have dropped the work since the last save.
    EXPECT_EQ(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths.toUpper(), working.toUpper());
    const QStringList recovered = FilesIn(QStringLiteral("C:\\RecoverZXV\\"));
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0], QStringLiteral("Rue Erreur En Date 03-02-2026,10-30-00.dvz"));
}

// The path in an archive's comment is followed only when it names a working copy of that same
// quotation. Otherwise the opening would show another job's contents under this name.
TEST_F(FileCommandsTest, ARecordNamingAnotherQuotationsCopyIsNotResumed) {
    const QString dvz = SavedCompressed(QStringLiteral("Rue"));
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    const QString foreign = Cache + QStringLiteral("Autre~00012.dev");
    // The foreign copy exists and has the form of a working copy, so its name, "Autre" instead of
    // "Rue", is what rules it out.
    CommonCreateDev::CreateQuotationDatabase(foreign, true, false, false);
    // AddCommentToZip returns an empty text on success and is asserted, since without the planted
    // comment the test would pass for the wrong reason.
    ASSERT_EQ(Compression::AddCommentToZip(dvz, foreign), QString());

    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_NE(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths.toUpper(), foreign.toUpper());
    EXPECT_TRUE(FilesIn(QStringLiteral("C:\\RecoverZXV\\")).isEmpty());
}

// Takes the three answers in turn: Cancel leaves the quotation open and locked, No closes it
// without a new dated archive, and Yes saves before closing.
TEST_F(FileCommandsTest, TheClosePromptSavesDiscardsOrKeepsTheQuotation) {
    const QString dvz = SavedCompressed(QStringLiteral("Rue"));
    const QString question = QStringLiteral("Voulez vous enregistrer les modifications dans ") +
                             ForMainOnly::GetQuotationPath(CurrentQuotationSlot) + QStringLiteral(" ?");
    Current()->SetNeedToSave();

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbCancel);
    Current()->MnuFileItem_Click(3);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_TRUE(testsupport::MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::IsInUse(dvz));
    // A cancelled close has to undo the lock it put on the windows, or the user would be left with
    // a quotation that cannot be worked on.
    EXPECT_FALSE(WindowsLocked);

    const QString archives = QStringLiteral("C:\\LastSaveZXV\\");
    // The count is a baseline: No must leave it as it is, and Yes must add exactly one.
    const qsizetype saves = FilesIn(archives).size();
    ui::TestScript::Answer(ui::vbNo);
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(FilesIn(archives).size(), saves);
    EXPECT_EQ(Compression::GetCommentInZip(dvz), QString());
    EXPECT_TRUE(
        FilesIn(Cache).join('|').contains(QStringLiteral("(Fermé Sans Sauvegarder Le"), Qt::CaseInsensitive));

    clock_.Advance(2000);
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1);
    Current()->SetNeedToSave();
    ui::TestScript::Answer(ui::vbYes);
    AnswerZipWindow();
    // Dated archives are named to the second, so the clock has to move between saves. Two saves in
    // the same second would share one name and the count would not rise.
    clock_.Advance(2000);
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    EXPECT_EQ(FilesIn(archives).size(), saves + 1);
    EXPECT_FALSE(fs::IsInUse(dvz));
}

// The password is checked before anything is prepared: after a wrong one there is no working copy,
// no record and no lock. The same file then opens with the right one.
TEST_F(FileCommandsTest, APasswordIsAskedAndAWrongOneOpensNothing) {
    const QString dev = Folder + QStringLiteral("Secret.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(dev);
        // The option holds the password in the form ProtectQuotationPassword gives it, not as
        // typed. The database is closed before the test goes on, so that the opening finds the
        // file free.
        ForMainOnly::SetQuotationTextOption(*d, QStringLiteral("QuotePassword"),
                                            ForMainOnly::ProtectQuotationPassword(QStringLiteral("Sesame")));
        d->Close();
    }
    ui::TestScript::AnswerText(QStringLiteral("faux"));
    ui::TestScript::Answer(ui::vbOK);
    Open(dev);
    EXPECT_EQ(OpenCount(), 0);
    ASSERT_FALSE(ui::TestScript::Log().empty());
    const ui::DialogRecord* prompt = nullptr;
    // The log holds message boxes as well, so the loop picks out the input box. With several it
    // would keep the last one.
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::InputBox)
            prompt = &r;
    ASSERT_NE(prompt, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(prompt->text, QStringLiteral("Entrez le mot de passe pour ce devis SVP : "));
    EXPECT_EQ(prompt->title, QStringLiteral("Mot de passe requis"));
    EXPECT_TRUE(prompt->masked);
    const ui::DialogRecord* wrong = ui::TestScript::FindMessage(QStringLiteral("Mot de passe erroné !"));
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->title, QStringLiteral("Erreur"));
    EXPECT_TRUE(FilesIn(Cache).isEmpty());
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false), QString());
    EXPECT_FALSE(fs::IsInUse(dev));

    // The comparison ignores case and outer spaces: "  sesame " is accepted for the stored
    // "Sesame".
    ui::TestScript::AnswerText(QStringLiteral("  sesame "));
    Open(dev);
    EXPECT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
}

// Each case prepares one obstacle and expects its message with nothing left open. The cases share
// the file's attributes and the free space and put back what the one before changed, so their
// order matters.
TEST_F(FileCommandsTest, RefusalsBeforeAnythingIsOpened) {
    const QString dev = Folder + QStringLiteral("Lu.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString path;
        QString message;
    };
    const QString inCache = Cache + QStringLiteral("Dedans.DEV");
    const std::vector<Case> cases = {
        {"read-only file, No",
         [&] {
             fs::SetAttr(dev, fs::vbReadOnly);
             ui::TestScript::Answer(ui::vbNo);
         },
         dev,
         QStringLiteral(
             "Le fichier C:\\devis\\lu.dev est en lecture seule ou le répertoire dans lequel il se trouve ne "
             "permet pas l'écriture !") +
             CRLF + CRLF +
             QStringLiteral("Vous pouvez l'ouvrir mais vous ne pourrez pas y enregistrer vos éventuelles "
                            "modifications.") +
             CRLF + CRLF + QStringLiteral("Désirez vous l'ouvrir tout de même ?")},
        {"file in the cache",
         [&] {
             // Clears the read-only mark of the first case, which the later cases on the same file
             // would otherwise meet again.
             fs::SetAttr(dev, 0);
             if (!fs::FolderExists(Cache))
                 fs::MkDir(QStringLiteral("C:\\CacheZXV"));
             CommonCreateDev::CreateQuotationDatabase(inCache, true, false, false);
             ui::TestScript::Answer(ui::vbOK);
         },
         inCache,
         QStringLiteral("Il est impossible d'ouvrir directement un fichier placé dans le cache disque.") +
             CRLF + CRLF +
             QStringLiteral(
                 "Déplacez le dans un autre répertoire ou ouvrez le fichier source correspondant.")},
        {"low space, No",
         [&] {
             // 99 is the highest whole number below the 100 MB the message demands, so the test
             // stands right at the limit.
             freeMegabytes_ = 99;
             ui::TestScript::Answer(ui::vbNo);
         },
         dev,
         QStringLiteral("La place sur le disque cache a atteint un niveau dangereusement bas (99 MB)") +
             CRLF + QStringLiteral("Zexora requiert 100 MB pour assurer une bonne sécurité.") + CRLF + CRLF +
             QStringLiteral(
                 "Faites de la place sur le disque C: en vidant éventuellement le répertoire C:\\CacheZXV ou "
                 "changez l'unité du cache SVP !") +
             CRLF + CRLF + QStringLiteral("Désirez vous tout de même tenter d'ouvrir le devis ?")},
        {"missing file",
         [&] {
             // Room is restored so that the question about low space does not come in place of the
             // message for the missing file.
             freeMegabytes_ = 5000;
             ui::TestScript::Answer(ui::vbOK);
         },
         Folder + QStringLiteral("Absent.DEV"),
         QStringLiteral(
             "Le fichier sélectionné n'existe plus ou bien il a été compressé et porte maintenant un suffixe "
             ".DVZ !")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case so that a message from an earlier one cannot satisfy
        // the check.
        ui::TestScript::ClearLog();
        c.arrange();
        Open(c.path);
        EXPECT_EQ(OpenCount(), 0);
        EXPECT_TRUE(testsupport::MessageShown(c.message)) << testsupport::ScriptLog();
        // A refusal leaves through an early exit, which must still release the window lock and the
        // long-operation flag.
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
    }
    // Yes to the read-only question opens it without a record in the file.
    fs::SetAttr(dev, fs::vbReadOnly);
    ui::TestScript::Answer(ui::vbYes);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(Current()->State().MyFileIsReadOnly);
    // The attribute is cleared while the quotation is open. The save below is still refused, which
    // shows that it goes by the state noted at the opening and not by the file's present
    // attribute.
    fs::SetAttr(dev, 0);
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false), QString());
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Current()->MnuFileItem_Click(4);
    const ui::DialogRecord* refused =
        ui::TestScript::FindMessage(QStringLiteral("Le fichier a été ouvert en lecture seule !"));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title, QStringLiteral("LECTURE SEULE"));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le devis n'a pas été enregistré correctement !")));
}

// These openings fail later than the plain refusals, once the file itself is tried. Whatever was
// started must be undone: flags, slots and cache files.
TEST_F(FileCommandsTest, ACorruptForeignOrLockedFileOrACancelledDialogOpensNothing) {
    const QString corrupt = Folder + QStringLiteral("Abime.DEV");
    {
        QFile file(fs::ToNative(corrupt));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ceci n'est pas un devis");
    }
    const QString foreign = Folder + QStringLiteral("Autre.DEV");
    {
        // A valid database with a table of its own and none of a quotation's, so it fails for its
        // contents and not for its format.
        const db::DatabasePtr d = TheWorkspace->CreateDatabase(foreign, db::dbLangGeneral);
        db::TableDefPtr t = d->CreateTableDef(QStringLiteral("Clients"));
        t->Fields().Append(t->CreateField(QStringLiteral("Nom"), db::dbText, 50));
        d->TableDefs().Append(t);
        d->Close();
    }
    const QString locked = SavedCompressed(QStringLiteral("Tenu"));
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    // Another program holds the archive as an open quotation does.
    fs::FileLock other = fs::FileLock::Acquire(locked, fs::Access::Read, fs::Share::LockRead);

    struct Case {
        const char* name;
        QString path; // empty: the open dialog, cancelled
    };
    const std::vector<Case> cases = {{"corrupt file", corrupt},
                                     {"foreign database", foreign},
                                     {"locked archive", locked},
                                     {"cancelled dialog", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::Reset();
        const QByteArray before = c.path.isEmpty() ? QByteArray() : Bytes(c.path);
        // The cache is compared with its state before the opening and not with an empty list,
        // because the closed copy of "Tenu" is already there.
        const QStringList cache = FilesIn(Cache);
        if (c.path.isEmpty()) {
            ui::TestScript::AnswerCancel();
            main_->MnuFileItem_Click(2);
        } else {
            if (c.path.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive))
                AnswerZipWindow();
            // The number of messages depends on what is wrong with the file, so several OKs are
            // queued. The check below asks for at least one message, not for an exact count.
            for (int i = 0; i < 4; ++i)
                ui::TestScript::Answer(ui::vbOK);
            Open(c.path);
        }
        EXPECT_EQ(OpenCount(), 0);
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(OpeningQuotation);
        if (c.path.isEmpty())
            continue;
        // The user's file is as it was, told in a message, and no working copy was added for it.
        EXPECT_EQ(Bytes(c.path), before);
        EXPECT_FALSE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
        EXPECT_EQ(FilesIn(Cache), cache) << testsupport::ScriptLog();
        // A slot taken for a failed opening must be given back. One that still held a window would
        // count as an open quotation.
        for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i)
            EXPECT_EQ(ForMainOnly::Slot(i).QuotationWindows, nullptr);
    }
}

// With a master set, a new quotation starts as a copy of that archive and is compressed from the
// start: "Neuf.dev" is asked for and "Neuf.DVZ" is made.
TEST_F(FileCommandsTest, ANewQuotationWithAMasterCopiesIt) {
    const QString master = SavedCompressed(QStringLiteral("Master"));
    Current()->MnuFileItem_Click(3);
    ui::DoEvents();
    MasterQuotationFile = master;
    UseMasterQuotation = true;
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Neuf.dev")});
    ui::TestScript::Answer(ui::vbYes);
    AnswerZipWindow();
    main_->MnuFileItem_Click(1);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Neuf.DVZ")));
    EXPECT_TRUE(ForMainOnly::Slot(CurrentQuotationSlot).QuotationIsCompressed);

    // The master has to be an archive. A .DEV is refused for its suffix, with a message that names
    // the configured path.
    MasterQuotationFile = Folder + QStringLiteral("Master.DEV");
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    main_->MnuFileItem_Click(1);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral(
        "Le fichier spécifié pour contenir les paramètres des nouveaux devis C:\\DEVIS\\Master.DEV comporte "
        "un suffixe .DEV et non .DVZ")));
}

// No leaves the file in place. Yes deletes it and a second box, answered with OK, confirms it. The
// path is queued again because each run of the command asks for one.
TEST_F(FileCommandsTest, TheDeleteCommandAsksAndDeletes) {
    const QString dev = Folder + QStringLiteral("Vieux.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    ui::TestScript::AnswerPaths({dev});
    ui::TestScript::Answer(ui::vbNo);
    ForMainOnly::DeleteQuotationOrBaseFile();
    EXPECT_TRUE(fs::FileExists(dev));
    ui::TestScript::AnswerPaths({dev});
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    ForMainOnly::DeleteQuotationOrBaseFile();
    EXPECT_FALSE(fs::FileExists(dev));
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Le fichier ") + dev + QStringLiteral(" a été détruit !")));
}

} // namespace
