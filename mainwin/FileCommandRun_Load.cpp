/*
 * Takes a run from the chosen path to the quotation's window on screen. FromWorkingCopy leads: it
 * checks the file, takes back or makes the working copy, asks for the password and calls
 * LoadQuotation; a step that fails leads to FreeSlot. The steps meet in the slot, which holds the
 * working copy's path, the quotation's own file and whether that file is an archive. The
 * quotation's file records the name of its working copy, and through this record the next opening
 * finds a copy that a stopped run left.
 */
#include "mainwin/FileCommandRun.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "mainwin/Log.h"
#include "management/ManagementForm.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/QuotationPassword.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/Recuperation.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTime>
#include <cmath>

namespace FileCommands {

// From here the slot holds the path being opened (the .DEV name beside an archive): the working
// copy is made in the cache, or the one a stopped run left is taken back, and the window loads it.
void FileCommandRun::FromWorkingCopy(const QString& path, bool compressed) {
    {
        // These two fields describe a working copy, and there is none yet. QuotationFilePaths is
        // left alone: it still holds the path being opened.
        QuotationSlot& s = ForMainOnly::Slot(slot_);
        s.QuotationOriginalPaths.clear();
        s.QuotationIsCompressed = false;
    }
    // The windows stay disabled from here until Finish, so each failure below has to go through
    // FreeSlot, which reaches it.
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    if (!MayBeCopied(path, compressed)) {
        FreeSlot();
        return;
    }
    // For an archive, path is the .DEV name beside it: Devis1.DEV gives Devis1.dvz. Otherwise the
    // quotation's file is the path itself.
    const QString quotationFile = compressed ? LessLast(path, 4) + L(QStringLiteral(".dvz")) : path;
    // An archive already known to have a stopped copy keeps the name found earlier. In the other
    // cases the record is read here, and a name alone is not enough: the copy must still exist and
    // be accepted as belonging to this quotation, or a new one is made.
    if (!(compressed && stopped_)) {
        recorded_ = ForMainOnly::GetFullNameInCache(quotationFile, compressed);
        stopped_ =
            !recorded_.isEmpty() && fs::FileExists(recorded_) && BelongsToQuotation(recorded_, quotationFile);
    }
    // Tells PasswordAccepted whether it may delete the copy. One that was taken back can hold work
    // found nowhere else, so it must outlive a wrong password.
    bool newWorkingCopy = false;
    if (stopped_) {
        TakeBackStoppedCopy(path, quotationFile, compressed);
    } else {
        if (!MakeWorkingCopy(path, quotationFile, compressed)) {
            FreeSlot();
            return;
        }
        newWorkingCopy = true;
    }
    if (!PasswordAccepted(quotationFile, compressed, newWorkingCopy)) {
        FreeSlot();
        return;
    }
    LoadQuotation(quotationFile, compressed);
}

// The file about to be copied into the cache: not open on this computer, still there, outside the
// cache folder, which exists; false after its message.
bool FileCommandRun::MayBeCopied(const QString& path, bool compressed) {
    // The run's own slot is skipped, since it already holds this path and would match itself. Case
    // is ignored, as Windows does for file names, and an empty path matches no slot.
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (i != slot_ && ForMainOnly::GetQuotationPath(i).compare(path, Qt::CaseInsensitive) == 0 &&
            !path.isEmpty()) {
            ui::MsgBox(T(QStringLiteral("Le devis sélectionné est déjà ouvert sur votre poste !")),
                       ui::vbCritical);
            return false;
        }
    }
    if (!fs::FolderExists(CacheFolder())) {
        try {
            fs::MkDir(LessLast(CacheFolder(), 1));
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral(
                           "Imposssible de créer le répertoire cache. Corrigez ou désactivez le cache !")),
                       ui::vbCritical);
            return false;
        }
    }
    // The check gets its own copy of the text, so the path used afterwards is the one chosen.
    QString checked = path;
    if (!Wendrix::ValidateFilePath(checked, L(QStringLiteral(".DEV"))))
        return false;
    // The .DEV name of an archive need not exist on disk, so the presence test is made on the
    // .dvz.
    if (compressed && !fs::FileExists(LessLast(path, 4) + L(QStringLiteral(".dvz")))) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + LessLast(path, 4) +
                       T(QStringLiteral(".DVZ sélectionné n'est plus présent !")),
                   ui::vbCritical);
        return false;
    }
    if (!compressed && !fs::FileExists(path)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + path +
                       T(QStringLiteral(" sélectionné n'est plus présent !")),
                   ui::vbCritical);
        return false;
    }
    // RefusedInCache answers true for a refusal, hence the negation.
    return !RefusedInCache(path);
}

// A file of the cache folder is a working copy: the user opens its quotation, never the copy
// itself (said).
bool FileCommandRun::RefusedInCache(const QString& path) {
    if (Wendrix::GetDirectoryOfPath(path).compare(CacheFolder(), Qt::CaseInsensitive) != 0)
        return false;
    ui::MsgBox(
        T(QStringLiteral("Il est impossible d'ouvrir directement un fichier placé dans le cache disque.")) +
            CRLF + CRLF +
            T(QStringLiteral(
                "Déplacez le dans un autre répertoire ou ouvrez le fichier source correspondant.")),
        ui::vbCritical);
    return true;
}

// The working copy a stopped run left becomes the quotation's again, after the quotation's file
// was set aside in RecoverZXV under a dated name.
void FileCommandRun::TakeBackStoppedCopy(const QString& path, const QString& quotationFile, bool compressed) {
    // Finds which of the two files is really there: with only the archive on disk, Devis1.DEV
    // becomes Devis1.DVZ. If neither exists, the second test turns the name back to .DEV, and the
    // copy below fails with its message.
    QString source = path;
    if (EndsWithNoCase(source, QStringLiteral(".DEV")) && !fs::FileExists(source))
        source = LessLast(source, 4) + L(QStringLiteral(".DVZ"));
    if (EndsWithNoCase(source, QStringLiteral(".DVZ")) && !fs::FileExists(source))
        source = LessLast(source, 4) + L(QStringLiteral(".DEV"));
    // The time is written with hyphens because Windows allows no colon in a file name. The last
    // four characters of the source are put back, so the copy keeps its type.
    const QString name = LessLast(ForMainOnly::CacheNameOf(source), 4) +
                         T(QStringLiteral(" erreur en date ")) +
                         basic::Clock::Current().Now().toString(QStringLiteral("dd-MM-yyyy,HH-mm-ss")) +
                         source.right(4).toUpper();
    // A failure here is told but does not stop the recovery: what is set aside is the older file,
    // while the work to recover is in the cache.
    try {
        fs::FileCopy(source,
                     ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderRecover, basic::ProperCase(name)));
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "recovery: no copy set aside:" << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible d'isoler le fichier ")) + source +
                       T(QStringLiteral(" dans le répertoire ")) + CacheDrive +
                       L(QStringLiteral(":\\RecoverZXV\\")),
                   ui::vbCritical);
    }
    // The text and Timer1 are put back as a pair after the notice.
    const QString kept = main_.StatusText(1);
    main_.SetTimer1Enabled(false);
    Status(T(QStringLiteral("Récupération du fichier dans le cache...")));
    {
        // The notice closes with this block, after the one-second wait; it asks nothing of the
        // user.
        Recuperation window(&main_);
        window.show();
        Wendrix::WaitSeconds(1);
    }
    Status(kept);
    main_.SetTimer1Enabled(true);
    // The slot is filled just as MakeWorkingCopy fills it, so the password and the load need not
    // know where the copy came from. The record is not rewritten, since recorded_ is the name it
    // already holds.
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    s.QuotationFilePaths = recorded_;
    s.QuotationOriginalPaths = quotationFile;
    s.QuotationIsCompressed = compressed;
}

// A new working copy in the cache, named after the file with the seconds since midnight: the
// unpacked .DEV renamed, or a copy of the .DEV; the quotation's file records its name unless it
// is opened read-only. False after its message.
bool FileCommandRun::MakeWorkingCopy(const QString& path, const QString& quotationFile, bool compressed) {
    // Rounded to the nearest second: 08:30:00.6 is 30600.6 seconds and gives 30601. Five digits
    // are enough for a whole day, and smaller numbers are padded, so 00:05:07 becomes 00307.
    // Devis1.DEV is thus copied as Devis1~30601.dev.
    const int seconds = int(std::lround(QTime(0, 0).msecsTo(basic::Clock::Current().Now().time()) / 1000.0));
    const QString kept = main_.StatusText(1);
    main_.SetTimer1Enabled(false);
    // Puts the status text and Timer1 back before its message and answers false. Early returns
    // placed before the timer restarts must use it, or Timer1 stays stopped.
    const auto failed = [&](const QString& message) {
        Status(kept);
        main_.SetTimer1Enabled(true);
        ui::MsgBox(message, ui::vbCritical);
        return false;
    };
    // Named after the file alone, whatever the path typed for it holds.
    const QString name = ForMainOnly::CacheNameOf(path);
    QString working;
    try {
        working = ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderCache,
                                             LessLast(name, 4) +
                                                 QStringLiteral("~%1").arg(seconds, 5, 10, QLatin1Char('0')) +
                                                 L(QStringLiteral(".dev")));
    } catch (const basic::Error&) {
        return failed(T(QStringLiteral("Impossible de copier le fichier dans le cache disque, vérifiez la "
                                       "place sur le cache ou désactivez le cache !")));
    }
    if (compressed) {
        Status(T(QStringLiteral("Affectation du nom en cache au devis...")));
        try {
            // The archive was already unpacked into the cache under its plain name, so a rename is
            // enough and takes no further space.
            fs::Name(ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderCache, name), working);
        } catch (const basic::Error&) {
            return failed(
                T(QStringLiteral("Impossible de renommer le fichier dans le cache disque, vérifiez ou "
                                 "désactivez le cache !")));
        }
    } else {
        Status(T(QStringLiteral("Transfert dans le cache en cours...")));
        try {
            // Here the file is the user's own: it is copied and stays where it is.
            fs::FileCopy(path, working);
        } catch (const basic::Error&) {
            return failed(
                T(QStringLiteral("Impossible de copier le fichier dans le cache disque, vérifiez la "
                                 "place sur le cache ou désactivez le cache !")));
        }
    }
    Status(kept);
    main_.SetTimer1Enabled(true);
    // Without the record, a later run could not find this copy after a stop, so failing to write
    // it ends the opening. In read-only mode the quotation's file is left untouched.
    if (main_.ReadOnlyModeActive == 0) {
        bool recordFailed = false;
        bool isArchive = compressed;
        ForMainOnly::SetFullNameInCache(quotationFile, working, recordFailed, isArchive);
        if (recordFailed) {
            ui::MsgBox(compressed
                           ? T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                              "le fichier compressé initial."))
                           : T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                              "le fichier initial.")),
                       ui::vbCritical);
            return false;
        }
    }
    // Filled only once the copy exists and any record is written. From here QuotationFilePaths
    // names the copy and no longer the user's file.
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    s.QuotationOriginalPaths = quotationFile;
    s.QuotationIsCompressed = compressed;
    s.QuotationFilePaths = working;
    return true;
}

// The quotation's password asked when it has one. A wrong one ends the opening: a working copy
// made for it goes, with the record that names it.
bool FileCommandRun::PasswordAccepted(const QString& quotationFile, bool compressed, bool newWorkingCopy) {
    // The header is read from the working copy, whether new or taken back, not from the
    // quotation's own file.
    const QString working = ForMainOnly::Slot(slot_).QuotationFilePaths;
    bool openFailed = false;
    int version = 0;
    QString language;
    QString password;
    ForMainOnly::ReadQuotationHeader(working, openFailed, version, language, password);
    // A stored password made only of blanks counts as none.
    if (basic::Trim(password).isEmpty())
        return true;
    const QString typed = ui::InputBox(T(QStringLiteral("Entrez le mot de passe pour ce devis SVP : ")),
                                       T(QStringLiteral("Mot de passe requis")), QString(), std::nullopt,
                                       std::nullopt, ui::InputEcho::Masked);
    if (ForMainOnly::QuotationPasswordMatches(password, typed))
        return true;
    // A blank answer ends the opening too, but without calling the password wrong.
    if (!basic::Trim(typed).isEmpty())
        ui::MsgBox(T(QStringLiteral("Mot de passe erroné !")), ui::vbCritical, T(QStringLiteral("Erreur")));
    // Both conditions protect files: the copy must come from this run and lie in the cache. The
    // record is emptied as well, so that the quotation's file does not name a copy that is gone;
    // in read-only mode none was written, so none is emptied.
    if (newWorkingCopy && working.startsWith(CacheFolder(), Qt::CaseInsensitive)) {
        if (main_.ReadOnlyModeActive == 0) {
            bool failed = false;
            bool isArchive = compressed;
            ForMainOnly::SetFullNameInCache(quotationFile, QString(), failed, isArchive);
        }
        ForMainOnly::DeleteFileIfExists(working);
    }
    return false;
}

// The quotation's window, new or the slot's, loads the working copy, takes the lock on the
// quotation's file and shows.
void FileCommandRun::LoadQuotation(const QString& quotationFile, bool compressed) {
    // The busy cursor does not end by itself: the returns below and the normal end each switch it
    // off, before showing a message if there is one.
    ui::SetBusyCursor(true);
    Status(T(QStringLiteral("Chargement du devis en cours...")));
    Poste* window = WindowOf(slot_);
    // A slot that still has its window loads into it. For a new one, closing the frame deletes
    // both, and the connection covers the reverse case, where the window is destroyed first and
    // would leave an empty frame behind.
    if (!window) {
        window = new Poste;
        QMdiSubWindow* frame = main_.MdiArea()->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
        ForMainOnly::Slot(slot_).QuotationWindows = window;
    }
    window->QuotationIDValue = slot_;
    // The result of the version check moves into the window and is then cleared, or the next
    // quotation opened would inherit it. An empty name still counts as an unfinished save, hence
    // has_value().
    window->State().ErrorWhileLoadingIt = UnfinishedSaveFound.has_value();
    window->State().ErrorMyTimeDev = UnfinishedSaveFound.value_or(QString());
    UnfinishedSaveFound.reset();
    bool failed = false;
    ForMainOnly::LoadQuotationSettings(failed);
    try {
        // A quotation opened read-only is never written back: a lock of its own would only keep the
        // program that has it open for writing from saving it (a file in use cannot be replaced).
        if (main_.ReadOnlyModeActive == 0)
            window->TakeQuotationFileLock(quotationFile, compressed);
        else
            window->ReleaseQuotationFileLock();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "file command: the quotation file cannot be locked:" << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + quotationFile +
                       T(QStringLiteral(" est employé par ailleurs.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        FreeSlot();
        return;
    }
    // The result of the settings is looked at only after the lock; FreeSlot releases a lock taken
    // in between.
    if (failed) {
        ui::SetBusyCursor(false);
        FreeSlot();
        return;
    }
    ForMainOnly::AddToRecentFiles();
    ForMainOnly::RefreshRecentFilesMenu();
    window->State().AdevisIsLoaded = true;
    window->State().CalcReallyEverything = false;
    window->Tree().AlreadyCollapsed = false;
    // Holds while the form loads and is lifted only after the load has succeeded.
    window->State().MasterDoNotCalcTree = true;
    // Kept in the window because Finish sets ReadOnlyModeActive back to 0 at the end of the run.
    window->State().MyFileIsReadOnly = main_.ReadOnlyModeActive != 0;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    // Entered before the load, so a load that fails has to take the entry out again.
    main_.AddWindowListItem(ForMainOnly::GetQuotationPath(slot_), slot_);
    try {
        window->EmulateFormLoading();
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        // LoadStopped ends the load like other errors, but without this message.
        if (!dynamic_cast<const Poste::LoadStopped*>(&e))
            ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être chargé.")) +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical);
        // The data connections are closed while the window can still be reached, before the slot
        // is given up.
        window->CloseDataConnections();
        main_.RemoveWindowListItem();
        FreeSlot();
        return;
    }
    ForMainOnly::DeleteFileIfExists(ForMainOnly::EnvironmentSheetFile(slot_));
    window->State().RecordEnvironSheet = false;
    window->State().MasterDoNotCalcTree = false;
    window->show();
    window->QuotationIDValue = slot_;
    ForMainOnly::Slot(slot_).QuotationSlotInUse = true;
    // From here an error caught in Run no longer frees the slot: the window is on screen and keeps
    // it.
    loaded_ = true;
    // Waiting events run first; OpeningQuotation is cleared only after them, and before the menus
    // are recomputed for the new window.
    ui::DoEvents();
    OpeningQuotation = false;
    main_.RefreshMenus();
    main_.UpdateMenusForContext(false);
    if (isNew_ && UseManagementBase)
        ForMainOnly::ShowManagementForm();
    // EnableToolBars is a hook that may be unset, so it is tested before the call.
    if (ForMainOnly::EnableToolBars)
        ForMainOnly::EnableToolBars(true);
    ui::SetBusyCursor(false);
    // Success ends here as failure does through FreeSlot: EndStep leads to Finish, which enables
    // the windows again.
    EndStep();
}

} // namespace FileCommands
