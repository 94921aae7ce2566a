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
#include "quotefile/CacheFolders.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <cmath>
#include <optional>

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
            environment.DefinedNames().DefineText(L(QStringLiteral("ENV_NomDeFichier")),
                                                  Wendrix::GetFileNameOfPath(path));
            environment.DefinedNames().DefineText(L(QStringLiteral("ENV_CheminDeFichier")),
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

// One Save As: the quotation's paths before it, and the steps from the checks of the new name to
// the new file locked as the quotation's. Each step returns false once it has said why the Save
// As stops; the quotation then goes on with its old paths.
class SaveAsRun {
public:
    SaveAsRun(int16_t slot, QuotationFileWindow& window)
        : slot_(slot), window_(window), s_(Slot(slot)), compressed_(s_.QuotationIsCompressed) {}

    void Run(const QString& targetPath, bool& failed);

private:
    bool NameAccepted();
    bool MayReplaceTarget();
    bool AskTransfer();
    bool WriteWorkingCopy();
    bool CopyToTarget();
    bool CopyCacheCopy();
    void FinishWithOldFile();
    bool SaveNewArchive();
    void GiveFocusBack();
    void CopyFailed(const basic::Error& e);

    const int16_t slot_;
    QuotationFileWindow& window_;
    QuotationSlot& s_;
    const bool compressed_;
    QString path_;
    QString oldQuotationPath_;
    QString oldWorking_;
    QString oldOriginal_;
    QString newWorking_;
    bool readOnly_ = false;
    bool transfer_ = false;
    std::optional<ui::WindowLockGuard> lock_;
};

void SaveAsRun::Run(const QString& targetPath, bool& failed) {
    failed = true;
    Wendrix::SaveSettings();
    path_ = basic::Trim(targetPath);
    if (!NameAccepted())
        return;
    oldQuotationPath_ = GetQuotationPath(slot_);
    if (path_.compare(oldQuotationPath_, Qt::CaseInsensitive) == 0) {
        // The new name came back to the file itself once its extension was set: that is a plain
        // save, refused like one for a read-only quotation.
        int plain = 0;
        QString none;
        SaveQuotation(plain, none, failed);
        return;
    }

    lock_.emplace(EnableAllWindows, std::initializer_list<bool*>{&LongOperationRunning});
    LongOperationRunning = true;
    if (!MayReplaceTarget() || !AskTransfer() || !WriteWorkingCopy() || !CopyToTarget()) {
        GiveFocusBack();
        return;
    }
    SetCaption(slot_, window_);
    FinishWithOldFile();
    if (compressed_ && !SaveNewArchive()) {
        GiveFocusBack();
        return;
    }
    Status(T(QStringLiteral("Prêt")));
    if (!basic::Trim(s_.QuotationFilePaths).isEmpty())
        FocusCurrentView();
    GiveFocusBack();
    failed = false;
}

void SaveAsRun::GiveFocusBack() {
    lock_->Release();
    if (!basic::Trim(s_.QuotationFilePaths).isEmpty())
        window_.GiveFocusTOActiveControl();
}

// The new name with the quotation's extension, refused when its twin of the other extension
// exists.
bool SaveAsRun::NameAccepted() {
    if (compressed_) {
        path_ = LessLast(path_, 4) + L(QStringLiteral(".dvz"));
        if (!Wendrix::ValidateFilePath(path_, L(QStringLiteral(".DVZ"))))
            return false;
        if (fs::FileExists(LessLast(path_, 3) + L(QStringLiteral("DEV")))) {
            ui::MsgBox(T(QStringLiteral("Un fichier non compressé (.DEV) portant le même nom existe déjà.")) +
                           CR + CR + T(QStringLiteral("Donnez un autre nom au fichier SVP.")),
                       ui::vbExclamation);
            return false;
        }
        return true;
    }
    if (!Wendrix::ValidateFilePath(path_, L(QStringLiteral(".DEV"))))
        return false;
    if (fs::FileExists(LessLast(path_, 3) + L(QStringLiteral("DVZ")))) {
        ui::MsgBox(T(QStringLiteral("Un fichier compressé (.DVZ) portant le même nom existe déjà.")) + CR +
                       CR + T(QStringLiteral("Donnez un autre nom au fichier SVP.")),
                   ui::vbExclamation);
        return false;
    }
    return true;
}

// A file of the new name is replaced only when the user says so and nobody else uses it.
bool SaveAsRun::MayReplaceTarget() {
    if (!fs::FileExists(path_))
        return true;
    if (ui::MsgBox(path_ + CR + T(QStringLiteral("Ce fichier existe déjà.")) + CR +
                       T(QStringLiteral("Voulez-vous le remplacer ?")),
                   ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2) != ui::vbYes)
        return false;
    try {
        CheckReplaceable(path_);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Le fichier que vous souhaitez créer existe")) + CR +
                       T(QStringLiteral("déjà et est actuellement employé par ailleurs !")) + CR +
                       T(QStringLiteral("Donnez un autre nom au nouveau fichier.")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
        Status(T(QStringLiteral("Prêt")));
        return false;
    }
    return true;
}

// Whether the management record goes with the new file; false when the user cancels.
bool SaveAsRun::AskTransfer() {
    if (!HasManagementData())
        return true;
    const int answer =
        ui::MsgBox(T(QStringLiteral("Le devis courant comporte une gestion paramétrée.")) + CR + CR +
                       T(QStringLiteral("Désirez-vous la transférer dans le fichier ")) + path_ +
                       T(QStringLiteral(" ?")),
                   ui::vbQuestion | ui::vbYesNoCancel | ui::vbDefaultButton2);
    if (answer == ui::vbCancel)
        return false;
    transfer_ = answer == ui::vbYes;
    return true;
}

// Everything the window holds goes into the current working copy, then the window lets go of it.
bool SaveAsRun::WriteWorkingCopy() {
    // First stage with the task tree, second stage for the copy under the new name.
    for (const bool withTaskTree : {true, false}) {
        Status(T(QStringLiteral("Enregistrement en cours...")));
        if (withTaskTree)
            ui::DoEvents();
        try {
            window_.EOverUnload();
            WriteSettingsAndSheets(withTaskTree, window_, false);
        } catch (const basic::Error& e) {
            ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être enregistré.")) +
                           ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical);
            Status(T(QStringLiteral("Prêt")));
            return false;
        }
        if (withTaskTree)
            Status(T(QStringLiteral("Prêt")));
        window_.NeedToSaveFlag() = 0;
    }
    window_.SaveRestoreSSHContext(true);
    window_.SaveRestoreWPRContext(true);
    return true;
}

void SaveAsRun::CopyFailed(const basic::Error& e) {
    ShowCopyFailure(e);
    window_.SaveRestoreWPRContext(false);
    window_.SaveRestoreSSHContext(false);
    Status(T(QStringLiteral("Prêt")));
}

// The copy under the new name becomes the quotation's file.
bool SaveAsRun::CopyToTarget() {
    oldWorking_ = s_.QuotationFilePaths;
    oldOriginal_ = s_.QuotationOriginalPaths;
    readOnly_ = window_.MyFileIsReadOnlyFlag();
    const bool cacheCopy =
        !oldOriginal_.isEmpty() && oldWorking_.compare(oldQuotationPath_, Qt::CaseInsensitive) != 0;
    if (cacheCopy)
        return CopyCacheCopy();
    try {
        CopyOver(oldWorking_, path_);
    } catch (const basic::Error& e) {
        CopyFailed(e);
        return false;
    }
    window_.ReleaseQuotationFileLock();
    s_.QuotationFilePaths = path_;
    s_.QuotationOriginalPaths.clear();
    s_.QuotationIsCompressed = false;
    RetakeLock(window_, path_, false);
    return true;
}

// A quotation worked on as a cache copy gets a new working copy named after the new file. A
// compressed quotation keeps its old working copy and record until the new archive exists, so
// that a failed archive leaves the quotation on its old file.
bool SaveAsRun::CopyCacheCopy() {
    try {
        newWorking_ = SaveAsWorkingName(path_, basic::Clock::Current().Now());
        CopyFileWithStatus(oldWorking_, newWorking_);
        MakeWritable(newWorking_);
    } catch (const basic::Error& e) {
        CopyFailed(e);
        return false;
    }
    window_.ReleaseQuotationFileLock();
    if (!compressed_) {
        try {
            CopyOver(oldWorking_, path_);
        } catch (const basic::Error& e) {
            // The quotation goes on with its old file: it keeps it locked.
            KillQuietly(newWorking_);
            RetakeLock(window_, oldQuotationPath_, false);
            CopyFailed(e);
            return false;
        }
        MakeWritable(oldWorking_);
        KillQuietly(oldWorking_);
        if (!readOnly_) {
            bool recordFailed = false;
            bool isZip = false;
            SetFullNameInCache(oldQuotationPath_, QString(), recordFailed, isZip);
            SetFullNameInCache(path_, newWorking_, recordFailed, isZip);
            if (recordFailed)
                ShowRecordFailure();
        }
        RetakeLock(window_, path_, false);
    }
    s_.QuotationFilePaths = newWorking_;
    s_.QuotationOriginalPaths = path_;
    return true;
}

// The old file is released as a finished file (without the management record when it went to the
// new one), the window takes back its working copy.
void SaveAsRun::FinishWithOldFile() {
    if (!compressed_) {
        if (!window_.ErrorWhileLoadingItFlag())
            MarkDatabase(oldQuotationPath_, false);
        if (transfer_) {
            DeleteManagementRowsQuietly(oldQuotationPath_);
            const QString backup = LessLast(oldQuotationPath_, 3) + L(QStringLiteral("Bak"));
            if (fs::FileExists(backup))
                DeleteManagementRowsQuietly(backup);
        }
    }
    Status(T(QStringLiteral("Prêt")));
    LastQuotationFolder = Wendrix::GetDirectoryOfPath(GetQuotationPath(slot_));
    Wendrix::SaveSettings();
    window_.SaveRestoreWPRContext(false);
    window_.SaveRestoreSSHContext(false);
    if (!transfer_)
        DeleteManagementRowsQuietly(s_.QuotationFilePaths);
    RedefineEnvironmentNames();
}

// The new working copy of a compressed quotation is saved in full, which makes the new archive;
// when that fails the quotation goes back to its old working copy and file.
bool SaveAsRun::SaveNewArchive() {
    bool saveFailed = false;
    window_.MarkNeedToSave();
    FullSave(slot_, window_, false, saveFailed);
    LastSaveSucceeded = false;
    if (saveFailed) {
        window_.SaveRestoreSSHContext(true);
        window_.SaveRestoreWPRContext(true);
        window_.ReleaseQuotationFileLock();
        KillQuietly(newWorking_);
        s_.QuotationFilePaths = oldWorking_;
        s_.QuotationOriginalPaths = oldOriginal_;
        RetakeLock(window_, oldQuotationPath_, true);
        window_.SaveRestoreWPRContext(false);
        window_.SaveRestoreSSHContext(false);
        window_.MarkNeedToSave();
        SetCaption(slot_, window_);
        RedefineEnvironmentNames();
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(oldQuotationPath_);
        return false;
    }
    MakeWritable(oldWorking_);
    KillQuietly(oldWorking_);
    if (!readOnly_) {
        bool recordFailed = false;
        bool isZip = true;
        SetFullNameInCache(oldQuotationPath_, QString(), recordFailed, isZip);
        if (recordFailed)
            qCWarning(lcQuotefile) << "save as: the record of" << oldQuotationPath_ << "stays";
    }
    return true;
}

} // namespace

QString SaveAsWorkingName(const QString& targetPath, const QDateTime& when) {
    const int seconds = int(std::lround(QTime(0, 0).msecsTo(when.time()) / 1000.0));
    return CacheFilePath(CacheFolderCache, LessLast(CacheNameOf(targetPath), 4) + QLatin1Char('~') +
                                               QStringLiteral("%1").arg(seconds, 5, 10, QLatin1Char('0')) +
                                               L(QStringLiteral(".DEV")));
}

void SaveQuotationAs(int16_t slot, QuotationFileWindow& window, const QString& targetPath, bool& failed) {
    SaveAsRun(slot, window).Run(targetPath, failed);
}

} // namespace ForMainOnly
