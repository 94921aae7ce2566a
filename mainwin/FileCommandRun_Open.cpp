/*
 * Opens an existing quotation chosen in a dialog or given as a path, and also the fresh copy of a
 * master. After the read-only and twin tests, a .DVZ goes through Unpack() and anything else
 * straight to Opening(), which takes a slot, has the version checked and hands over to
 * FromWorkingCopy(). Unpack() has to come first for an archive, since it sets stopped_, by which
 * Opening() knows that a working copy is to be resumed. Consent to open without saving is kept in
 * main_.ReadOnlyModeActive. Refusals end in Finish(), or in FreeSlot() once a slot is held.
 */
#include "mainwin/FileCommandRun.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace FileCommands {

void FileCommandRun::OpenDialog() {
    // The cache comes before the dialog: archives are unpacked into it, and a failure is met
    // before the user has chosen anything.
    if (!PrepareCache()) {
        Finish();
        return;
    }
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    Status(T(QStringLiteral("Choisir le devis à ouvrir")));
    ui::CommonDialog dialog(&main_);
    dialog.DefaultExt = L(QStringLiteral("DVZ"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)")) + L(QStringLiteral("|*.dev;*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Ouvrir devis"));
    ForMainOnly::StartInQuotationFolder(dialog, ForMainOnly::LastFileDialogPath,
                                        L(QStringLiteral("*.dev;*.dvz")), true);
    // The dialog accepts only an existing file, and its read-only box is hidden because
    // ReadOnlyTest() settles that question.
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen()) {
        Finish();
        return;
    }
    main_.FileToOpen = dialog.FileName;
    ReadOnlyTestTwinAndRoute(dialog.FileName);
}

void FileCommandRun::GivenPath(const QString& path) {
    if (!PrepareCache()) {
        Finish();
        return;
    }
    // A path that did not come from the dialog may be blank or cut short. Under four characters,
    // not even the length of a bare ".dev", the run ends without a message.
    if (basic::Trim(path).size() < 4) {
        Finish();
        return;
    }
    ReadOnlyTestTwinAndRoute(path);
}

void FileCommandRun::ReadOnlyTestTwinAndRoute(const QString& path) {
    // ReadOnlyTest() goes first and its refusal skips the twin test. Both run before a slot is
    // allocated, so there is nothing to free here.
    if (!ReadOnlyTest(path) || !TwinCheck(path)) {
        Finish();
        return;
    }
    // Anything that is not a .DVZ is treated as a database file; false means it was not unpacked
    // from an archive.
    if (!EndsWithNoCase(path, QStringLiteral(".DVZ"))) {
        Opening(path, false);
        return;
    }
    main_.FileToOpen = basic::Trim(path);
    Unpack(basic::Trim(path));
}

// True means the opening may go on, not that the file can be written: that is told by
// ReadOnlyModeActive. A blank path passes too and is handled in Opening().
bool FileCommandRun::ReadOnlyTest(const QString& path) {
    if (basic::Trim(path).isEmpty())
        return true;
    bool answered = false;
    if (!ReadableAndNotHeldElsewhere(basic::Trim(path), answered))
        return false;
    // The user has already agreed to read-only because another holder has the file, so the folder
    // and attribute tests would only lead to the same question again.
    if (answered)
        return true;
    // Whether the folder accepts writing is found by trying: a small file is written and deleted
    // beside the quotation, and a failure of either step turns read-only mode on. The file's own
    // attribute would not show a folder that refuses writes.
    try {
        const QString probe =
            Wendrix::GetDirectoryOfPath(basic::Trim(path)) + L(QStringLiteral("ZXtryfl0.tmp"));
        fs::WriteTextLines(probe, {L(QStringLiteral("Check write"))});
        fs::Kill(probe);
    } catch (const basic::Error&) {
        main_.ReadOnlyModeActive = -1;
    }
    bool readOnlyAttribute = false;
    const bool exists = fs::FileExists(path);
    // If the attributes cannot be read, the flag stays false and ReadOnlyModeActive alone decides.
    try {
        readOnlyAttribute = exists && (fs::GetAttr(path) & fs::vbReadOnly) != 0;
    } catch (const basic::Error&) {
    }
    // A missing file raises no question here; Opening() reports it when it is not an archive.
    if (exists && (main_.ReadOnlyModeActive != 0 || readOnlyAttribute)) {
        const int answer = ui::MsgBox(
            T(QStringLiteral("Le fichier ")) + basic::ProperCase(path) +
                T(QStringLiteral(
                    " est en lecture seule ou le répertoire dans lequel il se trouve ne permet pas "
                    "l'écriture !")) +
                CRLF + CRLF +
                T(QStringLiteral(
                    "Vous pouvez l'ouvrir mais vous ne pourrez pas y enregistrer vos éventuelles "
                    "modifications.")) +
                CRLF + CRLF + T(QStringLiteral("Désirez vous l'ouvrir tout de même ?")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("LECTURE SEULE")));
        if (answer != ui::vbYes)
            return false;
        // Needed when only the file's attribute is read-only: the write probe succeeded then and
        // left the mode as it was.
        main_.ReadOnlyModeActive = -1;
    }
    return true;
}

// Before the read-only question: a file that cannot be read is refused; an archive that another
// program has open is refused as open already (that program's lock keeps it from being read); a
// database file that another program has open may be opened read-only only, so that its holder's
// saves are never overwritten: the user is told who holds it and asked, and `answered` says the
// read-only question is not to follow. False when the opening stops here.
bool FileCommandRun::ReadableAndNotHeldElsewhere(const QString& path, bool& answered) {
    // A missing file cannot be held by anyone, so it is left to the later checks.
    if (!fs::FileExists(path))
        return true;
    if (!fs::CanRead(path)) {
        ui::MsgBox(T(QStringLiteral("Impossible de lire le fichier ")) + path, ui::vbCritical,
                   T(QStringLiteral("Lecture impossible")));
        return false;
    }
    if (!ForMainOnly::QuotationHeldElsewhere(path))
        return true;
    if (EndsWithNoCase(path, QStringLiteral(".DVZ"))) {
        SayAlreadyOpen(path);
        return false;
    }
    // The holder may be unknown even though the file is held; the message then speaks of another
    // user without a name or machine.
    const std::optional<ForMainOnly::QuotationHolder> holder = ForMainOnly::QuotationHolderOf(path);
    const QString who = holder ? holder->user + T(QStringLiteral(" sur ")) + holder->machine
                               : T(QStringLiteral("un autre utilisateur"));
    // Set before the question is put, but it counts only after a Yes: a No returns false and
    // ReadOnlyTest() stops before looking at it.
    answered = true;
    const int answer =
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + basic::ProperCase(path) +
                       T(QStringLiteral(" est déjà ouvert par ")) + who + QStringLiteral(".") + CRLF + CRLF +
                       T(QStringLiteral(
                           "Vous pouvez l'ouvrir en lecture seule mais vous ne pourrez pas y enregistrer vos "
                           "éventuelles modifications.")) +
                       CRLF + CRLF + T(QStringLiteral("Désirez vous l'ouvrir tout de même ?")),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("LECTURE SEULE")));
    if (answer != ui::vbYes)
        return false;
    main_.ReadOnlyModeActive = -1;
    return true;
}

// False, after a message, when this quotation is open already in either form. Paths are compared
// without their last three letters: "C:\Devis\toit.dvz" gives "C:\DEVIS\TOIT.", as does an open
// "C:\Devis\Toit.dev".
bool FileCommandRun::TwinCheck(const QString& path) {
    QString stem = LessLast(basic::Trim(path).toUpper(), 3);
    // A stem under three characters is replaced: "C.DEV" leaves "C.", two characters, and is
    // compared as "ABC".
    if (stem.size() < 3)
        stem = QStringLiteral("ABC");
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        // Slots without a path hold no quotation to compare with.
        if (basic::Trim(ForMainOnly::Slot(i).QuotationFilePaths).isEmpty())
            continue;
        const QString other = LessLast(basic::Trim(ForMainOnly::GetQuotationPath(i)).toUpper(), 3);
        if (stem.compare(other, Qt::CaseInsensitive) != 0)
            continue;
        if (EndsWithNoCase(path, QStringLiteral("DEV")))
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + path +
                    T(QStringLiteral(" ou le fichier compressé correspondant (.DVZ) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
        else
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + path +
                    T(QStringLiteral(" ou le fichier non compressé correspondant (.DEV) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
        return false;
    }
    return true;
}

// A recorded copy is taken back only when it is a working copy of this very quotation: in the
// cache folder and named after the quotation's file, so a foreign or edited record never makes us
// resume someone else's work.
bool FileCommandRun::BelongsToQuotation(const QString& recorded, const QString& quotationPath) const {
    if (Wendrix::GetDirectoryOfPath(recorded).compare(CacheFolder(), Qt::CaseInsensitive) != 0)
        return false;
    const QString name = Wendrix::GetFileNameOfPath(recorded);
    const QString stem = LessLast(Wendrix::GetFileNameOfPath(quotationPath), 4);
    // The ten extra characters are the tilde and nine more. For Toit.dvz the stem has 4, so the
    // copy's name must have 14 and begin with "Toit~". The exact length keeps out the copies of a
    // quotation named Toit~Nord: its stem has 9 characters, so their names have 19.
    return name.size() == stem.size() + 10 && name.startsWith(stem + QLatin1Char('~'), Qt::CaseInsensitive) &&
           ForMainOnly::IsStoppedCopy(name);
}

// The archive unpacked into the cache, unless its record names a working copy left by a stopped
// run; then the .DEV beside it is opened from the cache.
void FileCommandRun::Unpack(const QString& archive) {
    recorded_ = ForMainOnly::GetFullNameInCache(archive, true);
    // All three must hold: a record, a file still there, and a name that fits this archive.
    // Otherwise the archive is unpacked afresh.
    stopped_ = !recorded_.isEmpty() && fs::FileExists(recorded_) && BelongsToQuotation(recorded_, archive);
    if (!stopped_) {
        // These globals carry the request to ZipUnzip::Run() and its outcome back: the archive in
        // DialogText6, the operation in DialogText7. DialogText5 is emptied first because any text
        // found in it afterwards stops the opening, and an old one would do so wrongly.
        DialogText5.clear();
        DialogText6 = archive;
        DialogText7 = L(QStringLiteral("DEZIPINCACHE"));
        DialogText8.clear();
        ZipUnzip::Run(&main_);
        if (!DialogText5.isEmpty()) {
            Finish();
            return;
        }
    }
    // "C:\Devis\Toit.dvz" loses four characters and gains ".DEV". No such file need exist beside
    // the archive: the true passed to Opening() makes it look for the unpacked copy in the cache.
    const QString dev = basic::ProperCase(LessLast(archive, 4) + L(QStringLiteral(".DEV")));
    main_.FileToOpen = dev;
    Opening(dev, true);
}

// For an archive, path is the .DEV name that Unpack() derived and the contents are in the cache;
// otherwise it is the file itself. The tests run first and the slot is taken last, except when a
// stopped copy is resumed.
void FileCommandRun::Opening(const QString& path, bool compressed) {
    const QString fileToOpen = basic::Trim(path);
    if (!fileToOpen.isEmpty())
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(fileToOpen);
    // The working copy left in the cache is taken up as it is, so the search for an unpacked file
    // and the version check below are passed over.
    if (compressed && stopped_) {
        slot_ = ForMainOnly::AllocateQuotationSlot();
        CurrentQuotationSlot = slot_;
        ForMainOnly::Slot(slot_).QuotationFilePaths = path;
        FromWorkingCopy(path, true);
        return;
    }
    // With no file to open, the current quotation's window, if there is one, reads its information
    // again and the run ends.
    if (fileToOpen.isEmpty()) {
        if (CurrentQuotationSlot > 0)
            if (Poste* window = WindowOf(CurrentQuotationSlot))
                window->Tree().ReadInformation(false);
        Finish();
        return;
    }
    // Must come before this run's slot receives its path; afterwards the search through the slots
    // would find the quotation itself and refuse it as already open.
    if (RefusedForOpening(fileToOpen)) {
        Finish();
        return;
    }
    OpeningQuotation = true;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    ui::DoEvents();
    // Validation works on a copy, as it may change the string it is given, while path stays as
    // received for the slot.
    QString checked = fileToOpen;
    if (!Wendrix::ValidateFilePath(checked, L(QStringLiteral(".DEV")))) {
        Finish();
        return;
    }
    // The name is worked out from the validated path, but it matters only for an archive.
    QString unpacked;
    try {
        unpacked =
            ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderCache, ForMainOnly::CacheNameOf(checked));
    } catch (const basic::Error&) {
        unpacked.clear(); // no such copy can be there: the archive's case below says so
    }
    // A path that did not come from the dialog may name a file that is gone, perhaps because its
    // other form has replaced it, as the message suggests.
    if (!compressed && !fs::FileExists(checked)) {
        ui::MsgBox(
            EndsWithNoCase(checked, QStringLiteral("DEV"))
                ? T(QStringLiteral("Le fichier sélectionné n'existe plus ou bien il a été compressé et porte "
                                   "maintenant un suffixe .DVZ !"))
                : T(QStringLiteral(
                      "Le fichier sélectionné n'existe plus ou bien il a été décompressé et porte "
                      "maintenant un suffixe .DEV !")),
            ui::vbInformation);
        Finish();
        return;
    }
    if (compressed && (unpacked.isEmpty() || !fs::FileExists(unpacked))) {
        ui::MsgBox(T(QStringLiteral("Le fichier n'a pas pu être décompressé dans le cache ")) + CacheDrive +
                       L(QStringLiteral(":\\CacheZXV !")),
                   ui::vbCritical);
        Finish();
        return;
    }
    // Allocated only after the file checks, so the refusals above have no slot to release; from
    // here on a refusal goes through FreeSlot().
    slot_ = ForMainOnly::AllocateQuotationSlot();
    CurrentQuotationSlot = slot_;
    ui::SetBusyCursor(true);
    Status(T(QStringLiteral("Ouverture du devis en cours...")));
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    if (!compressed) {
        s.QuotationFilePaths = path;
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(path);
        Wendrix::SaveSettings();
    } else {
        // For an archive the slot points at the unpacked copy for the time of the version check,
        // which must work on a real database file.
        s.QuotationFilePaths = unpacked;
    }
    // A quotation just created empty skips the check. A copied master is new too, but
    // newWithoutMaster_ is not set for it, so it is checked and may be converted.
    if (!(isNew_ && newWithoutMaster_) && !CheckAndConvert(path, s.QuotationFilePaths, compressed)) {
        ui::SetBusyCursor(false);
        FreeSlot();
        return;
    }
    ui::SetBusyCursor(false);
    // The check is over, so the slot goes back to the path beside the archive, the one the user
    // knows, instead of the cache copy.
    if (compressed)
        ForMainOnly::Slot(slot_).QuotationFilePaths = path;
    FromWorkingCopy(path, compressed);
}

// A file of the cache folder or a quotation already open is not opened (said).
bool FileCommandRun::RefusedForOpening(const QString& fileToOpen) {
    if (RefusedInCache(fileToOpen))
        return true;
    // TwinCheck() compares stems, this loop whole names. A name is at least three characters long
    // here, so it cannot equal an empty path and the loop needs no test for blank ones.
    const QString name = fileToOpen.size() < 3 ? QStringLiteral("ABC") : fileToOpen;
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (name.compare(basic::Trim(ForMainOnly::GetQuotationPath(i)), Qt::CaseInsensitive) == 0) {
            SayAlreadyOpen(fileToOpen);
            return true;
        }
    }
    return false;
}

// The version check of the file about to be opened (its unpacked copy for an archive), which
// upgrades an older file when the user agrees; false when the file is refused.
bool FileCommandRun::CheckAndConvert(const QString& path, const QString& working, bool compressed) {
    // The backup before a conversion copies the file the user picked.
    ForMainOnly::PickedFilePath = compressed ? LessLast(path, 4) + L(QStringLiteral(".dvz")) : path;
    // Both results are reset before the check, so that nothing left from an earlier opening is
    // taken for this file's; ConvertedOnOpen is read again below.
    ForMainOnly::ConvertedOnOpen = false;
    UnfinishedSaveFound.reset();
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(working, refused, false);
    // The picked path is valid for this one call and is cleared whether or not the file was
    // refused. For an archive it was rebuilt from the .DEV name: "Toit.DEV" gave "Toit.dvz".
    ForMainOnly::PickedFilePath.clear();
    if (refused)
        return false;
    // Only the new copy was converted and the master keeps its old version, so the next creation
    // would meet the same conversion; hence the warning, given only when creating from a master.
    if (isNew_ && UseMasterQuotation && !basic::Trim(MasterQuotationFile).isEmpty() &&
        ForMainOnly::ConvertedOnOpen)
        ui::MsgBox(T(QStringLiteral("Le devis master que vous utilisez est dans une version antérieure à la "
                                    "version courante. Si vous ne le convertissez pas, vous obtiendrez ce "
                                    "message à chaque création de devis !")),
                   ui::vbExclamation, T(QStringLiteral("Mauvais format du fichier master")));
    return true;
}

} // namespace FileCommands
