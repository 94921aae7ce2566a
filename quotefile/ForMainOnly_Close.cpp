/*
 * Closes the current quotation: asks whether to save, settles its files, then empties its slot.
 * CloseQuotation drives the close and leaves the prompt, the save and the file side to
 * AskSaveAndClose; a cancel there ends the close before the slot is touched. The file side depends
 * on where the work was done: an unsaved in-place file gets its backup back, while a working copy
 * is renamed to a closed name and its record in the quotation file is cleared. Connections are
 * closed before files are renamed or restored, and the slot keeps its paths until those steps are
 * over.
 */
#include "quotefile/ForMainOnly_Close.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/RecentFiles.h"

namespace ForMainOnly {

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
// For file extensions and option names, which must read the same whatever the program's language;
// T is for the text a user sees.
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

void Status(const QString& text) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, text);
}

// Called once the working copy's rename has been tried, so the folders are purged after the copy
// has had its chance to take its closed name.
void PurgeAll() {
    PurgeBackupFolder(CacheFolderCache);
    ui::DoEvents();
    PurgeBackupFolder(CacheFolderRecover);
    ui::DoEvents();
    PurgeBackupFolder(CacheFolderLastSave);
}

// A missing source is no error, and a failed rename is only logged: by this point the close is
// decided, and the name of a copy is no reason to stop it.
void RenameQuietly(const QString& from, const QString& to) {
    try {
        if (fs::FileExists(from))
            fs::Name(from, to);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "close: cannot rename" << from << "to" << to << e.what();
    }
}

// An error in the open build-up sheet must not hold up the close, so it is logged and the pending
// events still run.
void CloseTaskQuietly(QuotationFileWindow& window) {
    try {
        window.CloseTheTask(true, true, false);
        window.CloseMinuteForQuit();
    } catch (const std::exception& e) {
        qCWarning(lcQuotefile) << "close: closing the open build-up sheet:" << e.what();
    }
    ui::DoEvents();
}

// Gives the in-place quotation file back the state of its last save.
void RestoreInPlaceBackup(const QString& quotationPath) {
    // The path is cut by its three-letter extension: "C:\Q\A.DEV" gives "C:\Q\A.Bak" and
    // "C:\Q\A.BkT".
    const QString bak = quotationPath.left(quotationPath.size() - 3) + L(QStringLiteral("Bak"));
    const QString bkt = quotationPath.left(quotationPath.size() - 3) + L(QStringLiteral("BkT"));
    try {
        if (fs::FileExists(bkt))
            fs::Kill(bkt);
        // Renaming the backup away and back proves that it exists and can be moved before the
        // quotation file is touched. If either rename throws, ReplaceFile is not reached, the file
        // stays as it is, and the user is told that the changes remain.
        fs::Name(bak, bkt);
        fs::Name(bkt, bak);
        fs::ReplaceFile(bak, quotationPath);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "close: the backup of" << quotationPath << "was not restored:" << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible de trouver ou de renommer ")) + bak +
                       T(QStringLiteral(". Les modifications vont être sauvegardées !")),
                   ui::vbCritical);
    }
}

// A slot serves one quotation after another, so these values must not reach the next one. Arial 8
// is also the font the settings loader starts from; the task keys and currency codes become a
// single space, not an empty text.
void ResetSlotValues(QuotationSlot& s) {
    s.SupplyCoefficients.fill(0);
    s.LabourCoefficients.fill(0);
    s.SharedFontLevelNames.fill(QStringLiteral("Arial"));
    s.SharedFontLevelSizes.fill(8);
    s.SharedFontLevelTypes.fill(0);
    s.CurrencyRates.fill(0);
    s.CurrencyCodes.fill(QStringLiteral(" "));
    s.SupplyKindNames.fill(QString());
    s.HourlyRateValues.fill(0);
    s.HourlyRateNames.fill(QString());
    s.CurrentTaskKeys = s.CurrentTaskKeyQuoted = s.OpenMinuteTaskKeys = s.ScanTaskKeys = QStringLiteral(" ");
}

} // namespace

QString ClosedCopyName(const QString& workingPath, const QString& quotationPath, bool saved,
                       const QDateTime& when) {
    const QString folder = Wendrix::GetDirectoryOfPath(workingPath);
    QString name = CacheNameOf(quotationPath) +
                   T(saved ? QStringLiteral(" (Fermé en sauvegardant le ")
                           : QStringLiteral(" (Fermé sans sauvegarder le ")) +
                   when.toString(QStringLiteral("dd-MM-yy")) + T(QStringLiteral(" a ")) +
                   when.toString(QStringLiteral("HH-mm-ss")) + L(QStringLiteral(").DEV"));
    // Too long a name loses the end of the quotation's own name, never the date nor the folder.
    const qsizetype room = 127 - folder.size();
    if (name.size() > room && room > 24) {
        // The tail is what follows the quotation's own name: note, date, time and extension.
        // Untranslated, the saved form takes 51 characters, so a folder of 40 leaves room for 87
        // and the quotation's own name keeps its first 36.
        const QString tail = name.mid(CacheNameOf(quotationPath).size());
        name = name.left(std::max<qsizetype>(1, room - tail.size())) + tail;
        name = name.left(room);
    }
    return basic::ProperCase(folder + name);
}

// Yes saves and then closes, No closes without saving, and any other answer keeps the quotation
// open. Without a current window it returns with cancelled false, so there is nothing to hold up
// the caller.
void AskSaveAndClose(bool& cancelled, bool /*flag*/) {
    cancelled = false;
    const int16_t slot = CurrentQuotationSlot;
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!window)
        return;
    QuotationSlot& s = Slot(slot);
    ui::WindowLockGuard lock(EnableAllWindows, {&LongOperationRunning});
    LongOperationRunning = true;
    bool unchanged = false;
    const QString quotationPath = GetQuotationPath(slot);

    int answer = ui::vbNo;
    // A read-only quotation is closed as if the user had answered No, without a question.
    if (window->MyFileIsReadOnlyFlag()) {
        answer = ui::vbNo;
    } else if (window->NeedToSaveFlag() != 0) {
        answer = ui::MsgBox(T(QStringLiteral("Voulez vous enregistrer les modifications dans ")) +
                                basic::Trim(quotationPath) + QStringLiteral(" ?"),
                            ui::vbYesNoCancel, QString());
    } else {
        // Nothing to save: the answer stays No, but the flag later gives the working copy the name
        // of a saved one, since no change was dropped.
        unchanged = true;
    }

    bool saved = false;
    if (answer == ui::vbYes) {
        SavingBeforeClose = true;
        // Both results start out pessimistic: an earlier save cannot pass for this one, and an
        // exception counts as a failure.
        LastSaveSucceeded = false;
        int saveAs = 0;
        QString none;
        bool failed = true;
        try {
            SaveQuotation(saveAs, none, failed);
        } catch (const std::exception& e) {
            qCWarning(lcQuotefile) << "close: the save failed:" << e.what();
            failed = true;
        }
        SavingBeforeClose = false;
        // The save must succeed by both signs. Otherwise the quotation stays open with its
        // connections intact and nothing purged.
        if (failed || !LastSaveSucceeded) {
            cancelled = true;
            return;
        }
        PurgeBackupFolder(CacheFolderLastSave);
        PurgeBackupFolder(CacheFolderRecover);
        // The lock and the flag are set again after the save, before pending events run and the
        // build-up sheet closes.
        EnableAllWindows(false);
        LongOperationRunning = true;
        ui::DoEvents();
        CloseTaskQuietly(*window);
        saved = true;
    } else if (answer != ui::vbNo) {
        // During a quit, refusing one quotation stops the whole series: CloseAllCancelled carries
        // that to whoever closes the others.
        if (window->QuittingFlag()) {
            window->QuittingFlag() = false;
            CloseAllCancelled = true;
        }
        Status(T(QStringLiteral("Prêt")));
        cancelled = true;
        return;
    } else {
        CloseTaskQuietly(*window);
    }

    // The connections go first, because the steps below rename or replace the very files they may
    // hold open.
    window->CloseDataConnections();
    // In place means that no separate original is recorded, or that the working file is the
    // quotation file itself; case is ignored, so "A.dev" and "A.DEV" are one file.
    const bool inPlace = s.QuotationOriginalPaths.isEmpty() ||
                         s.QuotationFilePaths.compare(quotationPath, Qt::CaseInsensitive) == 0;
    const QDateTime now = basic::Clock::Current().Now();
    if (saved) {
        // After a save in place the file already holds the result: there is no copy to rename and
        // no record to clear.
        if (!inPlace) {
            window->ReleaseQuotationFileLock();
            RenameQuietly(s.QuotationFilePaths,
                          ClosedCopyName(s.QuotationFilePaths, quotationPath, true, now));
            if (!window->MyFileIsReadOnlyFlag()) {
                // The save may have given the quotation a new file (a .DEV is saved as a .DVZ):
                // the record goes from the file it was saved to.
                const QString savedPath = GetQuotationPath(slot);
                bool failed = false;
                bool compressed = false;
                SetFullNameInCache(savedPath, QString(), failed, compressed);
                if (failed)
                    qCWarning(lcQuotefile) << "close: the record of" << savedPath << "was not cleared";
            }
            PurgeAll();
        }
        return;
    }
    // In-place edits went straight into the quotation file, so closing without saving means
    // putting the backup back.
    if (inPlace) {
        RestoreInPlaceBackup(quotationPath);
        return;
    }
    window->ReleaseQuotationFileLock();
    // A read-only quotation gets no change to its record, and its working copy keeps its name.
    if (window->MyFileIsReadOnlyFlag())
        return;
    bool failed = false;
    bool compressed = false;
    // Here the record goes first: as long as the quotation file names the working copy, the copy
    // must keep that name. If the record cannot be cleared, the close is given up before any
    // rename or purge.
    SetFullNameInCache(quotationPath, QString(), failed, compressed);
    if (failed) {
        ui::MsgBox(T(QStringLiteral("Impossible d'accèder aux données du fichier d'origine : ")) +
                       quotationPath,
                   ui::vbCritical);
        // The window stays: its lock and connections come back, so it is never left half closed.
        try {
            window->TakeQuotationFileLock(quotationPath, s.QuotationIsCompressed);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "close: the quotation file could not be locked again:" << e.what();
        }
        window->SaveRestoreWPRContext(false);
        window->SaveRestoreSSHContext(false);
        cancelled = true;
        return;
    }
    RenameQuietly(s.QuotationFilePaths, ClosedCopyName(s.QuotationFilePaths, quotationPath, unchanged, now));
    PurgeAll();
}

void CloseQuotation(bool& cancelled) {
    cancelled = false;
    const int16_t slot = CurrentQuotationSlot;
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!window)
        return;
    // Lowered before the prompt, which lets events run, and raised again if the user keeps the
    // quotation open.
    window->AdevisIsLoadedFlag() = false;
    bool c = false;
    AskSaveAndClose(c, true);
    if (c) {
        cancelled = true;
        window->AdevisIsLoadedFlag() = true;
        window->QuittingFlag() = false;
        ui::DoEvents();
        return;
    }
    ui::WindowLockGuard lock(EnableAllWindows, {&LongOperationRunning});
    LongOperationRunning = true;
    try {
        SetGlobalPVIsWrong(false);
    } catch (const std::exception& e) {
        qCWarning(lcQuotefile) << "close:" << e.what();
    }
    QuotationSlot& s = Slot(slot);
    // The settings loader sets Error_In_File to -1 when it opens a file; writing 0 here records an
    // orderly close. A file that failed to load keeps its mark, and a compressed one is not opened
    // as a database. A failure is logged and the close goes on.
    if (!window->ErrorWhileLoadingItFlag() && !s.QuotationIsCompressed) {
        const QString quotationPath = GetQuotationPath(slot);
        try {
            const db::WorkspacePtr ws = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
            const db::DatabasePtr d = ws->OpenDatabase(quotationPath, false);
            SetQuotationOptionIn(*d, L(QStringLiteral("Error_In_File")), 0);
            SetQuotationOptionIn(*d, L(QStringLiteral("VersionIdentifier")), 603);
            d->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "close: the marks of" << quotationPath << "were not set:" << e.what();
        }
    }
    ProgressTarget = 0;
    ResetSlotValues(s);
    // Dialog values and program settings are shared by the open quotations, so they are reset only
    // when the last one closes.
    if (IsOnlyOpenQuotation(slot)) {
        SystemFolder = Wendrix::GetSystemDirectory();
        for (QString* text : {&DialogText1, &DialogText2, &DialogText3, &DialogText4, &DialogText5,
                              &DialogText6, &DialogText7, &DialogText8, &DialogText9})
            text->clear();
        for (double* number : {&DialogNumber2, &DialogNumber3, &DialogNumber4, &DialogNumber5, &DialogNumber6,
                               &DialogNumber7, &DialogNumber8, &DialogNumber9, &DialogNumber10})
            *number = 0;
        try {
            // Without its settings file the program keeps the values it runs with.
            if (fs::FileExists(Wendrix::SettingsFilePath()))
                Wendrix::LoadSettings();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "close: the settings were not read again:" << e.what();
        }
        ui::DoEvents();
    }
    Status(T(QStringLiteral("Prêt")));
    // Done while the slot still holds its paths, which are cleared a few steps below.
    AddToRecentFiles();
    RefreshRecentFilesMenu();
    window->QuittingFlag() = true;
    MainMenuLink* menus = MainMenus();
    if (menus)
        menus->RemoveWindowListItem();
    s.QuotationFilePaths.clear();
    s.QuotationOriginalPaths.clear();
    s.QuotationIsCompressed = false;
    // Freeing comes after the last use of the slot's data and of the window; from here on only the
    // menus are touched.
    FreeQuotationSlot(slot);
    if (menus)
        menus->UpdateMenusForContext(false);
    ui::DoEvents();
}

} // namespace ForMainOnly
