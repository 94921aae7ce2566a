#include "quotefile/ForMainOnly_SaveAs.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <cmath>

namespace ForMainOnly {

namespace {

using namespace SaveSteps;

const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

db::WorkspacePtr Workspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

QString LessLast(const QString& text, int n) {
    return text.left(std::max<qsizetype>(0, text.size() - n));
}

// The target is never deleted before the new file is complete: it must be replaceable now, and the
// new file takes its place in one rename at the end.
void CheckReplaceable(const QString& path) {
    if (fs::GetAttr(path) & fs::vbReadOnly)
        basic::Raise(basic::err::PathFileAccessError);
    if (fs::IsInUse(path))
        basic::Raise(basic::err::PermissionDenied);
}

// A copy of a file opened read-only would carry its attribute: the new files are the user's to write.
void MakeWritable(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::SetAttr(path, fs::GetAttr(path) & ~fs::vbReadOnly);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save as: cannot make" << path << "writable:" << e.what();
    }
}

// Writes the copy beside the target first, so that a failed copy leaves the target as it was.
void CopyOver(const QString& source, const QString& target) {
    const QString scratch = LessLast(target, 4) + L(QStringLiteral(".zxt"));
    KillQuietly(scratch);
    try {
        CopyFileWithStatus(source, scratch);
        MakeWritable(scratch);
        fs::ReplaceFile(scratch, target);
    } catch (...) {
        KillQuietly(scratch);
        throw;
    }
}

void DeleteManagementRows(const QString& path) {
    const db::DatabasePtr d = Workspace()->OpenDatabase(path, false, false);
    DeleteManagementRowsIn(*d);
    d->Close();
}

void DeleteManagementRowsQuietly(const QString& path) {
    try {
        DeleteManagementRows(path);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save as: the management record of" << path << "stays:" << e.what();
    }
}

void ShowCopyFailure(const basic::Error& e) {
    ui::MsgBox(T(QStringLiteral("Une erreur s'est produite durant la copie. L'opération est annulée. "
                                "Vérifiez la place disponible sur le disque cible et vos droits "
                                "d'écriture.")) +
                   ErrorLines(e.Number(), e.Description()),
               ui::vbExclamation);
}

void ShowRecordFailure() {
    ui::MsgBox(
        T(QStringLiteral("Impossible d'inscire la position dans le cache au sein du nouveau fichier !")),
        ui::vbCritical);
}

void RetakeLock(QuotationFileWindow& window, const QString& path, bool compressed) {
    try {
        if (fs::FileExists(path))
            window.TakeQuotationFileLock(path, compressed);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save as: the quotation file could not be locked again:" << e.what();
    }
}

// The caption, the names of the environment workbook that carry the file's name and folder, and
// the window list all follow the quotation's file.
void SetCaption(int16_t slot, QuotationFileWindow& window) {
    const QString path = GetQuotationPath(slot);
    if (QuotationFileLink* link = CurrentQuotationFile()) {
        try {
            sheet::Workbook& environment = link->EnvironmentWorkbook();
            environment.DefineText(L(QStringLiteral("ENV_NomDeFichier")), Wendrix::GetFileNameOfPath(path));
            environment.DefineText(L(QStringLiteral("ENV_CheminDeFichier")),
                                   Wendrix::GetDirectoryOfPath(path));
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "save as: the file names of the environment were not set:" << e.what();
        }
    }
    window.SetCaptionText(ShortenText(path, int(std::lround(window.WidthTwips() / 100.0))));
    if (MainMenuLink* menus = MainMenus())
        menus->RebuildWindowList();
}

void RedefineEnvironmentNames() {
    QuotationFileLink* link = CurrentQuotationFile();
    if (!link)
        return;
    try {
        link->LoadENVVar();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "save as: the environment names were not redefined:" << e.what();
    }
}

} // namespace

QString SaveAsWorkingName(const QString& targetPath, const QDateTime& when) {
    const int seconds = int(std::lround(QTime(0, 0).msecsTo(when.time()) / 1000.0));
    return CacheDrive + L(QStringLiteral(":\\CacheZXV\\")) +
           LessLast(Wendrix::GetFileNameOfPath(targetPath), 4) + QLatin1Char('~') +
           QStringLiteral("%1").arg(seconds, 5, 10, QLatin1Char('0')) + L(QStringLiteral(".DEV"));
}

void SaveQuotationAs(int16_t slot, QuotationFileWindow& window, const QString& targetPath, bool& failed) {
    QuotationSlot& s = Slot(slot);
    failed = true;
    Wendrix::SaveSettings();

    const bool compressed = s.QuotationIsCompressed;
    QString path = basic::Trim(targetPath);
    if (compressed) {
        path = LessLast(path, 4) + L(QStringLiteral(".dvz"));
        if (!Wendrix::ValidateFilePath(path, L(QStringLiteral(".DVZ"))))
            return;
        if (fs::FileExists(LessLast(path, 3) + L(QStringLiteral("DEV")))) {
            ui::MsgBox(T(QStringLiteral("Un fichier non compressé (.DEV) portant le même nom existe déjà.")) +
                           CR + CR + T(QStringLiteral("Donnez un autre nom au fichier SVP.")),
                       ui::vbExclamation);
            return;
        }
    } else {
        if (!Wendrix::ValidateFilePath(path, L(QStringLiteral(".DEV"))))
            return;
        if (fs::FileExists(LessLast(path, 3) + L(QStringLiteral("DVZ")))) {
            ui::MsgBox(T(QStringLiteral("Un fichier compressé (.DVZ) portant le même nom existe déjà.")) +
                           CR + CR + T(QStringLiteral("Donnez un autre nom au fichier SVP.")),
                       ui::vbExclamation);
            return;
        }
    }

    const QString oldQuotationPath = GetQuotationPath(slot);
    if (path.compare(oldQuotationPath, Qt::CaseInsensitive) == 0) {
        // The new name came back to the file itself once its extension was set: that is a plain
        // save, refused like one for a read-only quotation.
        int plain = 0;
        QString none;
        SaveQuotation(plain, none, failed);
        return;
    }

    ui::WindowLockGuard lock(EnableAllWindows, {&LongOperationRunning});
    LongOperationRunning = true;
    const auto giveFocusBack = [&] {
        lock.Release();
        if (!basic::Trim(s.QuotationFilePaths).isEmpty())
            window.GiveFocusTOActiveControl();
    };

    if (fs::FileExists(path)) {
        if (ui::MsgBox(path + CR + T(QStringLiteral("Ce fichier existe déjà.")) + CR +
                           T(QStringLiteral("Voulez-vous le remplacer ?")),
                       ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2) != ui::vbYes) {
            giveFocusBack();
            return;
        }
        try {
            CheckReplaceable(path);
        } catch (const basic::Error& e) {
            ui::MsgBox(T(QStringLiteral("Le fichier que vous souhaitez créer existe")) + CR +
                           T(QStringLiteral("déjà et est actuellement employé par ailleurs !")) + CR +
                           T(QStringLiteral("Donnez un autre nom au nouveau fichier.")) +
                           ErrorLines(e.Number(), e.Description()),
                       ui::vbExclamation);
            Status(T(QStringLiteral("Prêt")));
            giveFocusBack();
            return;
        }
    }

    bool transfer = false;
    if (HasManagementData()) {
        const int answer =
            ui::MsgBox(T(QStringLiteral("Le devis courant comporte une gestion paramétrée.")) + CR + CR +
                           T(QStringLiteral("Désirez-vous la transférer dans le fichier ")) + path +
                           T(QStringLiteral(" ?")),
                       ui::vbQuestion | ui::vbYesNoCancel | ui::vbDefaultButton2);
        if (answer == ui::vbCancel) {
            giveFocusBack();
            return;
        }
        transfer = answer == ui::vbYes;
    }

    // First stage: everything the window holds goes into the current working copy.
    Status(T(QStringLiteral("Enregistrement en cours...")));
    ui::DoEvents();
    try {
        window.EOverUnload();
        WriteSettingsAndSheets(true, window, false);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être enregistré.")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        Status(T(QStringLiteral("Prêt")));
        giveFocusBack();
        return;
    }
    Status(T(QStringLiteral("Prêt")));
    window.NeedToSaveFlag() = 0;

    // Second stage: the copy under the new name.
    Status(T(QStringLiteral("Enregistrement en cours...")));
    try {
        window.EOverUnload();
        WriteSettingsAndSheets(false, window, false);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être enregistré.")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        Status(T(QStringLiteral("Prêt")));
        giveFocusBack();
        return;
    }
    window.NeedToSaveFlag() = 0;
    window.SaveRestoreSSHContext(true);
    window.SaveRestoreWPRContext(true);

    const QString oldWorking = s.QuotationFilePaths;
    const QString oldOriginal = s.QuotationOriginalPaths;
    const bool readOnly = window.MyFileIsReadOnlyFlag();
    const bool cacheCopy =
        !oldOriginal.isEmpty() && oldWorking.compare(oldQuotationPath, Qt::CaseInsensitive) != 0;
    const auto copyFailed = [&](const basic::Error& e) {
        ShowCopyFailure(e);
        window.SaveRestoreWPRContext(false);
        window.SaveRestoreSSHContext(false);
        Status(T(QStringLiteral("Prêt")));
        giveFocusBack();
    };

    QString newWorking;
    if (cacheCopy) {
        newWorking = SaveAsWorkingName(path, basic::Clock::Current().Now());
        try {
            CopyFileWithStatus(oldWorking, newWorking);
            MakeWritable(newWorking);
        } catch (const basic::Error& e) {
            copyFailed(e);
            return;
        }
        window.ReleaseQuotationFileLock();
        if (!compressed) {
            try {
                CopyOver(oldWorking, path);
            } catch (const basic::Error& e) {
                // The quotation goes on with its old file: it keeps it locked.
                KillQuietly(newWorking);
                RetakeLock(window, oldQuotationPath, false);
                copyFailed(e);
                return;
            }
            MakeWritable(oldWorking);
            KillQuietly(oldWorking);
            if (!readOnly) {
                bool recordFailed = false;
                bool isZip = false;
                SetFullNameInCache(oldQuotationPath, QString(), recordFailed, isZip);
                SetFullNameInCache(path, newWorking, recordFailed, isZip);
                if (recordFailed)
                    ShowRecordFailure();
            }
            RetakeLock(window, path, false);
        }
        // A compressed quotation keeps its old working copy and record until the new archive
        // exists, so that a failed archive leaves the quotation on its old file.
        s.QuotationFilePaths = newWorking;
        s.QuotationOriginalPaths = path;
    } else {
        try {
            CopyOver(oldWorking, path);
        } catch (const basic::Error& e) {
            copyFailed(e);
            return;
        }
        window.ReleaseQuotationFileLock();
        s.QuotationFilePaths = path;
        s.QuotationOriginalPaths.clear();
        s.QuotationIsCompressed = false;
        RetakeLock(window, path, false);
    }
    SetCaption(slot, window);

    if (!compressed) {
        if (!window.ErrorWhileLoadingItFlag())
            MarkDatabase(oldQuotationPath, false);
        if (transfer) {
            DeleteManagementRowsQuietly(oldQuotationPath);
            const QString backup = LessLast(oldQuotationPath, 3) + L(QStringLiteral("Bak"));
            if (fs::FileExists(backup))
                DeleteManagementRowsQuietly(backup);
        }
    }

    Status(T(QStringLiteral("Prêt")));
    LastQuotationFolder = Wendrix::GetDirectoryOfPath(GetQuotationPath(slot));
    Wendrix::SaveSettings();
    window.SaveRestoreWPRContext(false);
    window.SaveRestoreSSHContext(false);
    if (!transfer)
        DeleteManagementRowsQuietly(s.QuotationFilePaths);
    RedefineEnvironmentNames();

    if (compressed) {
        // Third stage: the new working copy is saved in full, which makes the new archive.
        bool saveFailed = false;
        window.MarkNeedToSave();
        FullSave(slot, window, false, saveFailed);
        LastSaveSucceeded = false;
        if (saveFailed) {
            window.SaveRestoreSSHContext(true);
            window.SaveRestoreWPRContext(true);
            window.ReleaseQuotationFileLock();
            KillQuietly(newWorking);
            s.QuotationFilePaths = oldWorking;
            s.QuotationOriginalPaths = oldOriginal;
            RetakeLock(window, oldQuotationPath, true);
            window.SaveRestoreWPRContext(false);
            window.SaveRestoreSSHContext(false);
            window.MarkNeedToSave();
            SetCaption(slot, window);
            RedefineEnvironmentNames();
            LastQuotationFolder = Wendrix::GetDirectoryOfPath(oldQuotationPath);
            giveFocusBack();
            return;
        }
        MakeWritable(oldWorking);
        KillQuietly(oldWorking);
        if (!readOnly) {
            bool recordFailed = false;
            bool isZip = true;
            SetFullNameInCache(oldQuotationPath, QString(), recordFailed, isZip);
            if (recordFailed)
                qCWarning(lcQuotefile) << "save as: the record of" << oldQuotationPath << "stays";
        }
    }

    Status(T(QStringLiteral("Prêt")));
    if (!basic::Trim(s.QuotationFilePaths).isEmpty())
        FocusCurrentView();
    giveFocusBack();
    failed = false;
}

} // namespace ForMainOnly
