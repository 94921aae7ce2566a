#include "quotefile/ForMainOnly_Save.h"

#include "core/ForMainOnly.h"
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
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_SaveAs.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_WriteSettings.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationLeftovers.h"
#include "quotefile/forms/ZipUnzip.h"

#include <algorithm>
#include <cmath>

namespace ForMainOnly {

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

} // namespace

namespace SaveSteps {

void Status(const QString& text) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, text);
}
} // namespace SaveSteps

namespace {

using namespace SaveSteps;

QString StatusNow() {
    core::MainWindowLink* main = core::MainWindow();
    return main ? main->StatusText(1) : QString();
}
void Timer1(bool enabled) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetTimer1Enabled(enabled);
}

} // namespace

namespace SaveSteps {

// Sets the two marks of a database about to replace, or leaving, the quotation file; errors are
// only logged, as the save goes on without them.
void MarkDatabase(const QString& path, bool unfinished) {
    try {
        const db::WorkspacePtr ws = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
        const db::DatabasePtr d = ws->OpenDatabase(path, true);
        SetQuotationOptionIn(*d, L(QStringLiteral("Error_In_File")), unfinished ? -1 : 0);
        SetQuotationOptionIn(*d, L(QStringLiteral("VersionIdentifier")), 603);
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save: the marks of" << path << "were not set:" << e.what();
    }
}

} // namespace SaveSteps

namespace {

QString DateTimeText(const QDateTime& when, const QString& pattern) {
    return when.toString(pattern);
}

} // namespace

// The settings pass and the sheet store; a failure of either stops the save.
void SaveSteps::WriteSettingsAndSheets(bool withTaskTree, QuotationFileWindow& window, bool holdEnvironFlag) {
    WriteQuotationSettings(withTaskTree);
    if (!CurrentQuotationFile())
        return;
    const bool kept = window.RecordEnvironSheetFlag();
    if (holdEnvironFlag)
        window.RecordEnvironSheetFlag() = false;
    try {
        SaveEnvironmentSheets();
    } catch (...) {
        if (holdEnvironFlag)
            window.RecordEnvironSheetFlag() = kept;
        throw;
    }
    if (holdEnvironFlag)
        window.RecordEnvironSheetFlag() = kept;
}

namespace {

// What a copy of the working file takes, the archive and the transfer copy each at most.
int64_t WorkingCopySize(const QString& working) {
    try {
        return fs::FileLen(working);
    } catch (const basic::Error&) {
        return 0;
    }
}

// What the settings pass and the sheet store write: the working copy and the scratch files.
QStringList WrittenBySave() {
    const QStringList written{CurrentQuotationSlot >= 0 && CurrentQuotationSlot < QuotationSlotCount()
                                  ? Slot(CurrentQuotationSlot).QuotationFilePaths
                                  : QString(),
                              TempFolder};
    return written;
}

// The bill's scratch copies of a save that failed go with it; a save that went through keeps
// its last one until the program's next start.
void RemoveSheetScratch() {
    KillQuietly(BordereauSheetFile());
    KillQuietly(BordereauSecondSheetFile());
}

void ShowSaveError(const basic::Error& e) {
    RemoveSheetScratch();
    ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être enregistré.")) +
                   WriteFailureLines(e, WrittenBySave()),
               ui::vbCritical);
}

// The name of an existing file as it is on disk, for the names derived from it: the proper case of
// a slot's path is for showing, a file the save makes is named as the user named the quotation.
QString NameOnDisk(const QString& path) {
    try {
        return fs::ActualCase(path);
    } catch (const basic::Error&) {
        return path;
    }
}

// The copy of the working file back to the quotation file. Raises on any failure; the caller
// undoes a conversion and reports it. The window keeps its lock on the quotation file until the
// rename that replaces it, so that no other program opens the file while it is being saved.
// `writing` is left naming the file that a failed step was writing.
void Transfer(int16_t slot, QuotationFileWindow& window, bool converting, QString& devPath,
              QString& writing) {
    QuotationSlot& s = Slot(slot);
    const QString keptStatus = StatusNow();
    Status(T(QStringLiteral("Transfert du cache vers le répertoire d'origine...")));
    ui::DoEvents();

    const QString lockedPath = NameOnDisk(s.QuotationOriginalPaths);
    const bool lockedCompressed = s.QuotationIsCompressed;
    if (converting) {
        devPath = lockedPath;
        s.QuotationIsCompressed = true;
        s.QuotationOriginalPaths = devPath.left(devPath.size() - 4) + L(QStringLiteral(".DVZ"));
    }
    const QString quotationPath = NameOnDisk(s.QuotationOriginalPaths);
    const QString transfer = quotationPath.left(quotationPath.size() - 4) + L(QStringLiteral(".zxt"));
    RemoveQuotationLeftovers(quotationPath);
    if (fs::FileExists(transfer))
        fs::Kill(transfer);

    const QString working = s.QuotationFilePaths;
    QString archive;
    try {
        if (!s.QuotationIsCompressed) {
            writing = transfer;
            fs::FileCopy(working, transfer);
        } else {
            MarkDatabase(working, false);
            archive = BackupArchivePath(quotationPath, basic::Clock::Current().Now());
            writing = archive;
            KillQuietly(archive);
            DialogText8.clear();
            DialogText5 = working;
            DialogText6 = archive;
            DialogText7 = L(QStringLiteral("ZIPCURRENTFILE"));
            ZipUnzip::Run(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
            MarkDatabase(working, true);
            if (!DialogText5.isEmpty())
                basic::Raise(basic::err::PathFileAccessError, DialogText5);
            DialogText5.clear();
            DialogText6.clear();
            DialogText7.clear();
            DialogText8.clear();
            Status(T(QStringLiteral("Copie du fichier compressé vers la position initiale...")));
            ui::DoEvents();
            writing = transfer;
            fs::FileCopy(archive, transfer);
        }
        writing = quotationPath;
        // One rename: there is no moment without a quotation file.
        window.ReleaseQuotationFileLock();
        fs::ReplaceFile(transfer, quotationPath);
    } catch (...) {
        // What the failed save made goes: its transfer copy and its dated archive.
        KillQuietly(transfer);
        if (!archive.isEmpty())
            KillQuietly(archive);
        if (!window.HoldsQuotationFileLock()) {
            try {
                window.TakeQuotationFileLock(lockedPath, lockedCompressed);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotefile) << "save: the quotation file could not be locked again:" << e.what();
            }
        }
        throw;
    }
    window.TakeQuotationFileLock(quotationPath, s.QuotationIsCompressed);
    Status(keptStatus);
}

void UpdateCaptionAfterConversion(QuotationFileWindow& window) {
    QString caption = basic::Trim(window.CaptionText());
    const QString upper = caption.toUpper();
    if (const qsizetype at = upper.indexOf(QStringLiteral(".DEV]")); at >= 0)
        caption.replace(at, 4, L(QStringLiteral(".DVZ")));
    else if (const qsizetype dash = upper.indexOf(QStringLiteral(".DEV -")); dash >= 0)
        caption.replace(dash, 4, L(QStringLiteral(".DVZ")));
    else if (upper.endsWith(QStringLiteral(".DEV")))
        caption.replace(caption.size() - 4, 4, L(QStringLiteral(".DVZ")));
    window.SetCaptionText(ShortenText(caption, int(std::lround(window.WidthTwips() / 100.0))));
}

// The optimise command's compaction of a cache copy. Each failure is told and the save goes on
// with the copy as it is: the user's changes are what must reach the quotation file.
void Compact(const QString& working) {
    Status(T(QStringLiteral("Optimisation en cours...")));
    ui::DoEvents();
    const QString compacted = CompactedCopyName(working);
    try {
        KillQuietly(compacted);
        db::DBEngine().CompactDatabase(working, compacted, {}, db::dbVersion30);
    } catch (const basic::Error& e) {
        KillQuietly(compacted);
        ui::MsgBox(T(QStringLiteral("L'optimisation a échoué. Seule la sauvegarde a pu être réalisée !")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
        return;
    }
    const QString kept = PreCompactionCopyName(working, basic::Clock::Current().Now());
    try {
        fs::Name(working, kept);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Impossible de renommer le fichier optimisé !")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
        return;
    }
    try {
        fs::Name(compacted, working);
    } catch (const basic::Error& e) {
        // Without its working copy the window could not reopen: the copy kept before takes its
        // name back, and the save goes on uncompacted.
        qCWarning(lcQuotefile) << "optimise: the compacted copy cannot take the working name:" << e.what();
        try {
            fs::Name(kept, working);
        } catch (const basic::Error& again) {
            qCWarning(lcQuotefile) << "optimise: the working copy cannot take its name back:" << again.what();
        }
        ui::MsgBox(T(QStringLiteral("Impossible de renommer le fichier optimisé !")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
    }
}

// The window's connections opened again on the working copy; false when it could not be opened,
// which the window has told and which leaves the quotation modified.
bool ReopenContexts(QuotationFileWindow& window) {
    try {
        window.SaveRestoreWPRContext(false);
        window.SaveRestoreSSHContext(false);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save: the working copy was not reopened:" << e.what();
        return false;
    }
}

// The first save of a .DEV writes the .DVZ of its name: an archive already there that is not this
// quotation's own (another job of the same name) is replaced only when the user says so.
bool MayReplaceArchive(const QuotationSlot& s) {
    if (s.QuotationOriginalPaths.isEmpty())
        return true; // saved in place: no archive is written
    const QString devPath = NameOnDisk(s.QuotationOriginalPaths);
    const QString archive = devPath.left(devPath.size() - 4) + L(QStringLiteral(".DVZ"));
    if (!fs::FileExists(archive))
        return true;
    QString recorded;
    try {
        recorded = GetFullNameInCache(archive, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save: the record of" << archive << "was not read:" << e.what();
    }
    if (!recorded.isEmpty() && recorded.compare(s.QuotationFilePaths, Qt::CaseInsensitive) == 0)
        return true;
    return ui::MsgBox(T(QStringLiteral("Le fichier ")) + archive +
                          T(QStringLiteral(" existe déjà. Désirez-vous le remplacer ?")),
                      ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2) == ui::vbYes;
}

void QuickSave(QuotationFileWindow& window, bool& failed) {
    Timer1(false);
    ui::DoEvents();
    Status(T(QStringLiteral("L'enregistrement complet n'est pas nécessaire. Enregistrement rapide...")));
    ui::DoEvents();
    try {
        WriteSettingsAndSheets(false, window, true);
    } catch (const basic::Error& e) {
        ShowSaveError(e);
        failed = true;
    }
    Status(QString());
    ui::DoEvents();
    Timer1(true);
}

} // namespace

void SaveSteps::FullSave(int16_t slot, QuotationFileWindow& window, bool converting, bool& failed) {
    QuotationSlot& s = Slot(slot);
    Wendrix::SaveSettings();
    Status(T(QStringLiteral("Enregistrement en cours...")));
    ui::DoEvents();
    try {
        window.EOverUnload();
        WriteSettingsAndSheets(true, window, false);
    } catch (const basic::Error& e) {
        ShowSaveError(e);
        Status(T(QStringLiteral("Prêt")));
        failed = true;
        return;
    }
    window.SaveRestoreSSHContext(true);
    window.SaveRestoreWPRContext(true);

    const QString quotationPath = GetQuotationPath(slot);
    const bool inPlace = s.QuotationOriginalPaths.isEmpty() ||
                         s.QuotationFilePaths.compare(quotationPath, Qt::CaseInsensitive) == 0;
    QString devPath;
    QString writing;
    bool transferred = false;
    if (!inPlace) {
        if (ReindexInProgress)
            Compact(s.QuotationFilePaths);
        try {
            Transfer(slot, window, converting, devPath, writing);
            transferred = true;
        } catch (const basic::Error& e) {
            if (converting) {
                s.QuotationIsCompressed = false;
                s.QuotationOriginalPaths = devPath;
            }
            ui::MsgBox(
                T(QStringLiteral("Une erreur s'est produite durant le transfert du cache vers le fichier "
                                 "normal. L'espace disponible sur le disque cible est vraissemblablement "
                                 "insuffisant.")) +
                    QLatin1Char('\r') +
                    T(QStringLiteral("Il se peut également que le répertoire ou le fichier soient protégés "
                                     "en écriture.")) +
                    QLatin1Char('\r') +
                    T(QStringLiteral("Réessayez en employant la fonction 'Enregistrer sous' et en "
                                     "spécificant un autre nom.")) +
                    WriteFailureLines(e, {writing}, WorkingCopySize(s.QuotationFilePaths)),
                ui::vbCritical);
            ReopenContexts(window);
            Status(T(QStringLiteral("Prêt")));
            failed = true;
            return;
        }
    }
    const bool reopened = ReopenContexts(window);
    Status(T(QStringLiteral("Prêt")));
    if (!reopened) {
        failed = true;
        return;
    }
    window.NeedToSaveFlag() = 0;

    const QString savedPath = GetQuotationPath(slot);
    if (transferred && savedPath.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive) &&
        !window.MyFileIsReadOnlyFlag()) {
        window.ReleaseQuotationFileLock();
        bool recordFailed = false;
        bool compressed = true;
        SetFullNameInCache(savedPath, s.QuotationFilePaths, recordFailed, compressed);
        if (recordFailed)
            ui::MsgBox(
                T(QStringLiteral("Impossible d'inscire la position dans le cache au sein du fichier zip !")),
                ui::vbCritical);
        try {
            window.TakeQuotationFileLock(savedPath, true);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "save: the quotation file could not be locked again:" << e.what();
        }
    }
    if (converting && transferred) {
        if (fs::FileExists(savedPath) && savedPath.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive))
            KillQuietly(devPath);
        UpdateCaptionAfterConversion(window);
    }
    LastSaveSucceeded = true;
}

QString ErrorLines(int32_t number, const QString& description) {
    return QStringLiteral("\r\r") + T(QStringLiteral("Erreur N°: ")) +
           QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + QLatin1Char('\r') + description;
}

bool DiskOfPathIsFull(const QString& windowsPath, int64_t needed) {
    // Below this, no file of a save fits: the full disk is what made the write fail.
    constexpr int64_t kNoRoom = 256 * 1024;
    if (windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':'))
        return false;
    const QChar drive = windowsPath.at(0).toUpper();
    return fs::DriveTable::Current().Find(drive) && fs::FreeBytes(drive) < std::max(kNoRoom, needed);
}

bool IsDiskFull(const basic::Error& e, const QStringList& written, int64_t needed) {
    if (e.Number() == basic::err::DiskFull || e.Number() == db::err::DiskFull)
        return true;
    for (const QString& path : written)
        if (DiskOfPathIsFull(path, needed))
            return true;
    return false;
}

QString WriteFailureLines(const basic::Error& e, const QStringList& written, int64_t needed) {
    if (!IsDiskFull(e, written, needed))
        return ErrorLines(e.Number(), e.Description());
    QString full = written.isEmpty() ? QString() : written.front();
    for (const QString& path : written)
        if (DiskOfPathIsFull(path, needed)) {
            full = path;
            break;
        }
    const QString drive =
        full.size() >= 2 && full.at(1) == QLatin1Char(':') ? full.left(2).toUpper() : QString();
    return QStringLiteral("\r\r") + T(QStringLiteral("Le disque ")) + drive +
           T(QStringLiteral(" est plein.")) + QLatin1Char('\r') + T(QStringLiteral("Le fichier ")) + full +
           T(QStringLiteral(" n'a pas pu être écrit.")) + QLatin1Char('\r') +
           T(QStringLiteral("Faites de la place sur ce disque, puis enregistrez de nouveau."));
}

QString CompactedCopyName(const QString& workingPath) {
    return Wendrix::GetDirectoryOfPath(workingPath) + L(QStringLiteral("Last compacted.dev"));
}

QString PreCompactionCopyName(const QString& workingPath, const QDateTime& when) {
    return workingPath + T(QStringLiteral(" avant optimisation du ")) +
           DateTimeText(when, QStringLiteral("dd.MM.yyyy HH.mm.ss")) + L(QStringLiteral(".dev"));
}

QString BackupArchivePath(const QString& quotationPath, const QDateTime& when) {
    QString name = CacheNameOf(quotationPath);
    name = name.left(name.size() - 4);
    return basic::ProperCase(
        CacheFilePath(CacheFolderLastSave, name + T(QStringLiteral(" sauvé le ")) +
                                               DateTimeText(when, QStringLiteral("dd-MM-yyyy HH.mm.ss")) +
                                               L(QStringLiteral(".dvz"))));
}

void SaveQuotation(int& saveAs, QString& targetPath, bool& failed) {
    const int16_t slot = CurrentQuotationSlot;
    failed = true;
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!window || slot < 0 || slot >= QuotationSlotCount())
        return;
    if (saveAs != 0 && basic::Trim(targetPath).compare(GetQuotationPath(slot), Qt::CaseInsensitive) == 0) {
        saveAs = 0;
        targetPath.clear();
    }
    if (window->MyFileIsReadOnlyFlag() && saveAs == 0) {
        ui::MsgBox(T(QStringLiteral("Le fichier a été ouvert en lecture seule !")), ui::vbExclamation,
                   T(QStringLiteral("LECTURE SEULE")));
        return;
    }
    LastSaveSucceeded = false;
    QuotationSlot& s = Slot(slot);
    if (basic::Trim(s.QuotationFilePaths).isEmpty())
        return;
    if (saveAs != 0) {
        SaveQuotationAs(slot, *window, targetPath, failed);
        return;
    }
    if (ReindexInProgress)
        window->MarkNeedToSave();
    const bool converting = !s.QuotationIsCompressed;
    if (converting)
        window->MarkNeedToSave();
    if (converting && !MayReplaceArchive(s)) {
        failed = true;
        return;
    }

    failed = false;
    ui::WindowLockGuard lock(EnableAllWindows, {&LongOperationRunning});
    LongOperationRunning = true;
    if (window->NeedToSaveFlag() == 0 && !window->RecordEnvironSheetFlag())
        QuickSave(*window, failed);
    else
        FullSave(slot, *window, converting, failed);
    lock.Release();
    if (!basic::Trim(s.QuotationFilePaths).isEmpty())
        window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly
