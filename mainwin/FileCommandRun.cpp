/*
 * Starts a file command by its index and holds the common end of a run. Run clears what the last
 * command left, chooses the route and catches the errors that the steps let through. FreeSlot
 * gives back a slot whose opening failed and passes to EndStep, which refreshes what the user sees
 * and passes to Finish, which unlocks the windows. PrepareCache makes the cache folders ready, and
 * its false means that the opening must not go on.
 */
#include "mainwin/FileCommandRun.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace FileCommands {

void SayAlreadyOpen(const QString& path) {
    ui::MsgBox(T(QStringLiteral("Le devis ")) + path + T(QStringLiteral(" est déjà ouvert")),
               ui::vbInformation, T(QStringLiteral("Information")));
}

Poste* WindowOf(int16_t slot) {
    return Poste::OfSlot(slot);
}

void FileCommandRun::Run(int index) {
    // These three flags live outside the run, so a value left by the command before would
    // otherwise count for this one.
    main_.ReadOnlyModeActive = 0;
    ForMainOnly::ConversionDone = false;
    ForMainOnly::ConvertedOnOpen = false;
    try {
        // 0 and 1 make a new quotation, 2 shows the dialog, 11 to 19 open the path waiting in
        // FileToOpen, and 100 opens the one in DialogText1. Another index, such as 5, only puts
        // the common state back.
        if (index == 0 || index == 1)
            NewQuotation();
        else if (index == 2)
            OpenDialog();
        else if (index >= 11 && index <= 19)
            GivenPath(main_.FileToOpen);
        else if (index == 100) {
            main_.FileToOpen = DialogText1;
            Opening(DialogText1, false);
        } else
            Finish();
    } catch (const basic::Error& e) {
        // Whatever a step did not foresee: told, and no slot is left half-used.
        qCWarning(lcMainwin) << "file command" << index << e.what();
        ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être ouvert.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        // A slot taken without a loaded quotation is given back. Once loaded, the slot belongs to
        // a window the user can work in, so only the common state is restored.
        if (slot_ >= 0 && !loaded_)
            FreeSlot();
        else
            Finish();
    }
}

// Undoes what a run does to the whole program. A way out that misses it would leave the windows
// disabled.
void FileCommandRun::Finish() {
    LongOperationRunning = false;
    OpeningQuotation = false;
    ForMainOnly::EnableAllWindows(true);
    main_.ReadOnlyModeActive = 0;
}

// Serves success and failure. After FreeSlot, slot_ is -1 and loaded_ false, so the first branch
// is skipped and the tree read again is that of the quotation still current.
void FileCommandRun::EndStep() {
    Status(T(QStringLiteral("Prêt")));
    if (loaded_ && isNew_ && newWithoutMaster_) {
        if (Poste* window = WindowOf(slot_))
            window->State().TaskCurrentlyOpen.clear();
        ForMainOnly::AddToRecentFiles();
        ForMainOnly::RefreshRecentFilesMenu();
    } else if (CurrentQuotationSlot > 0) {
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->Tree().ReadInformation(false);
    }
    Finish();
}

// The lock goes first, because the window is found through the slot. Setting slot_ to -1 then
// keeps an error in EndStep from making Run free the slot a second time.
void FileCommandRun::FreeSlot() {
    if (Poste* window = WindowOf(slot_))
        window->ReleaseQuotationFileLock();
    ForMainOnly::FreeQuotationSlot(slot_);
    slot_ = -1;
    EndStep();
}

bool FileCommandRun::PrepareCache() {
    // The drive is exactly one letter: an empty value and "D:" are both refused.
    if (CacheDrive.size() != 1) {
        ui::MsgBox(T(QStringLiteral("Le cache disque est actif mais le disque cache n'a pas été spécifié !")),
                   ui::vbCritical);
        return false;
    }
    const QString failures[] = {T(QStringLiteral("Imposssible de créer le répertoire cache.")),
                                T(QStringLiteral("Imposssible de créer le répertoire 'RecoverZXV'.")),
                                T(QStringLiteral("Imposssible de créer le répertoire 'LastSaveZXV'."))};
    // The folder numbers 0 to 2 also index the messages above, so both must keep the same order.
    // The folder paths end in a separator, which LessLast removes for MkDir.
    for (int16_t folder = 0; folder < 3; ++folder) {
        const QString path = ForMainOnly::CacheFolderPath(folder);
        try {
            if (!fs::FolderExists(path))
                fs::MkDir(LessLast(path, 1));
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "file command: cannot create" << path << e.what();
            ui::MsgBox(failures[folder], ui::vbCritical);
            return false;
        }
    }
    // The try sits inside the loop: lock files that cannot be deleted in one folder are logged,
    // and the next folder is still cleaned.
    for (int16_t folder = 0; folder < 3; ++folder) {
        try {
            const QString pattern = ForMainOnly::CacheFolderPath(folder) + L(QStringLiteral("*.LDB"));
            if (!fs::Dir(pattern).isEmpty())
                fs::Kill(pattern);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "file command: lock files left in the cache:" << e.what();
        }
    }
    // CacheFreeMegabytes, when set, replaces the measure of the real drive.
    const auto freeSpace = [] {
        return MDIZX::CacheFreeMegabytes ? MDIZX::CacheFreeMegabytes()
                                         : ForMainOnly::CacheDriveFreeMegabytes();
    };
    int32_t free = freeSpace();
    // Backups are purged only below 100 MB, and the space is then measured again: 80 MB rising to
    // 130 goes on silently, 80 rising to 95 asks the user. "No" is the default button, and only a
    // plain "Yes" goes on.
    if (free < 100) {
        for (int16_t folder = 0; folder < 3; ++folder) {
            ForMainOnly::PurgeBackupFolder(folder);
            ui::DoEvents();
        }
        free = freeSpace();
        if (free < 100) {
            const QString drive = CacheDrive.toUpper();
            const int answer = ui::MsgBox(
                T(QStringLiteral("La place sur le disque cache a atteint un niveau dangereusement bas (")) +
                    QString::number(free) + QStringLiteral(" MB)") + CRLF +
                    T(QStringLiteral("Zexora requiert 100 MB pour assurer une bonne sécurité.")) + CRLF +
                    CRLF + T(QStringLiteral("Faites de la place sur le disque ")) + drive +
                    QStringLiteral(":") + T(QStringLiteral(" en vidant éventuellement le répertoire ")) +
                    drive + L(QStringLiteral(":\\CacheZXV")) +
                    T(QStringLiteral(" ou changez l'unité du cache SVP !")) + CRLF + CRLF +
                    T(QStringLiteral("Désirez vous tout de même tenter d'ouvrir le devis ?")),
                ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, T(QStringLiteral("MANQUE DE PLACE")));
            if (answer != ui::vbYes)
                return false;
        }
    }
    return true;
}

} // namespace FileCommands
