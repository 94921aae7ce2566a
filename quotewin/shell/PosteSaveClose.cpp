#include "quotewin/shell/PosteSaveClose.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <QCloseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

namespace {

using quotewin::CloseQuietly;

} // namespace

void PosteSaveClose::CloseOpenBuildUp() {
    try {
        window_.CloseTheTask(true, true, false);
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "quotation window: closing the build-up sheet:" << e.what();
    }
}

// The window's connections to its working copy, reopened when a failed save left them closed.
void PosteSaveClose::ReachWorkingCopy() {
    if (state_.MinuteObjectDatabase && state_.MinuteObjectDatabase->IsOpen() && state_.WPRObject &&
        state_.WPRObject->IsOpen())
        return;
    window_.SaveRestoreWPRContext(false);
    window_.SaveRestoreSSHContext(false);
}

bool PosteSaveClose::SaveAndTrim(int saveAs, QString path, const QString& failure) {
    bool failed = true;
    QString cause;
    try {
        ReachWorkingCopy();
        ForMainOnly::SaveQuotation(saveAs, path, failed);
    } catch (const basic::Error& e) {
        // The working copy went from under the save (a lost drive or network): the window keeps
        // the quotation, with its connections back when the file can still be reached.
        qCWarning(lcQuotewin) << "quotation window: the save failed:" << e.what();
        failed = true;
        cause = ForMainOnly::ErrorLines(e.Number(), e.Description());
        try {
            ReachWorkingCopy();
        } catch (const basic::Error& again) {
            qCWarning(lcQuotewin) << "quotation window: the working copy was not reopened:" << again.what();
        }
        if (core::MainWindowLink* main = core::MainWindow())
            main->SetStatusText(1, Localize::TranslateText(QStringLiteral("Prêt")));
    }
    if (failed) {
        LeaveNothingHalfWritten();
        ui::MsgBox(failure + cause, ui::vbCritical, QString());
        return false;
    }
    ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderLastSave);
    ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderRecover);
    return true;
}

void PosteSaveClose::SaveAsThroughTheWindow() {
    // The open build-up goes back into its task before the copy is made.
    if (window_.TheWhereAmIStringValue == QLatin1String("M"))
        CloseOpenBuildUp();
    QString name;
    int version = 0;
    SaveAs(name, version);
    if (!name.isEmpty() &&
        SaveAndTrim(-1, name, Localize::TranslateText(QStringLiteral("Le devis n'a pas été enregistré !")))) {
        // The copy is the user's own: a quotation opened read-only becomes editable under its new name.
        state_.MyFileIsReadOnly = false;
        if (MainMenuLink* menus = MainMenus())
            menus->UpdateMenusForContext(false);
    }
    ForMainOnly::AddToRecentFiles();
    ForMainOnly::RefreshRecentFilesMenu();
}

void PosteSaveClose::LeaveNothingHalfWritten() {
    // A save that failed half way leaves no transaction of its own behind: what it began is
    // undone; the quotation stays open, as modified as it was.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    try {
        while (workspace->TransactionLevel() > (window_.TransactionOpen ? undoPoint_.level : 0))
            workspace->Rollback();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: rolling back after a failed save:" << e.what();
    }
}

QString PosteSaveClose::SaveAsStartFolder() {
    if (!basic::Trim(QuotationFolder).isEmpty())
        return basic::Trim(QuotationFolder);
    if (!basic::Trim(LastQuotationFolder).isEmpty())
        return basic::Trim(LastQuotationFolder);
    const QString last = ForMainOnly::RecentFileEntry(1);
    if (!last.isEmpty())
        return Wendrix::GetDirectoryOfPath(last);
    return CurrentQuotationSlot >= 0 && CurrentQuotationSlot < ForMainOnly::QuotationSlotCount()
               ? Wendrix::GetDirectoryOfPath(ForMainOnly::GetQuotationPath(CurrentQuotationSlot))
               : QString();
}

void PosteSaveClose::SaveAs(QString& dialogFileName, int& /*versionSelected*/) {
    dialogFileName.clear();
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(
            1, Localize::TranslateText(QStringLiteral("Sélectionner le nom du nouveau du devis...")));
    const int16_t slot = window_.QuotationIDValue;
    const bool compressed = slot >= 0 && slot < ForMainOnly::QuotationSlotCount() &&
                            ForMainOnly::Slot(slot).QuotationIsCompressed;
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : &window_);
    dialog.DefaultExt = Localize::KeepLiteral(compressed ? QStringLiteral("dvz") : QStringLiteral("dev"));
    dialog.Filter = compressed ? Localize::TranslateText(QStringLiteral("DEVIS compressé (*.dvz)")) +
                                     Localize::KeepLiteral(QStringLiteral("|*.dvz"))
                               : Localize::TranslateText(QStringLiteral("DEVIS non compressé (*.dev)")) +
                                     Localize::KeepLiteral(QStringLiteral("|*.dev"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = Localize::TranslateText(QStringLiteral("Enregistrer sous"));
    dialog.InitDir = SaveAsStartFolder();
    dialog.FileName = Localize::KeepLiteral(compressed ? QStringLiteral("*.dvz") : QStringLiteral("*.dev"));
    dialog.Flags = ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (dialog.ShowSave())
        dialogFileName = basic::Trim(dialog.FileName);
}

PosteSaveClose::CloseResult PosteSaveClose::CloseQuotationWindow(bool onTheWayOut) {
    // The bill's filling lets window messages run; the window stays until it has finished.
    if (state_.RunningRecall || ClosingQuotationWindow)
        return CloseResult::Refused;
    // What the undo point holds goes into the working copy before the save prompt.
    if (window_.TransactionOpen && !CommitUndoPoint())
        return CloseResult::Failed;
    const int16_t slot = window_.QuotationIDValue;
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning, &ClosingQuotationWindow});
    if (onTheWayOut) {
        if (core::MainWindowLink* main = core::MainWindow())
            main->SetStatusText(1, Localize::TranslateText(QStringLiteral("Fermeture de Zexora...")));
    }
    // --- environment workbook: a working file that could not be written was told to the user;
    // the save prompt that follows fails with it and the quotation stays open.
    try {
        window_.EOverUnload();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the environment was not written before the close:"
                              << e.what();
    }
    if (!onTheWayOut)
        CloseOpenBuildUp();
    // The close frees the slot and unloads this window later: nothing of it is read after.
    bool cancelled = false;
    try {
        ForMainOnly::CloseQuotation(cancelled);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: closing the quotation:" << e.what();
        state_.Quitting = false;
        return CloseResult::Failed;
    }
    if (cancelled) {
        state_.Quitting = false;
        if (onTheWayOut) {
            if (core::MainWindowLink* main = core::MainWindow())
                main->SetStatusText(1, Localize::TranslateText(QStringLiteral("Prêt")));
        }
        return CloseResult::Cancelled;
    }
    const bool stillOpen = slot >= 0 && slot < ForMainOnly::QuotationSlotCount() &&
                           ForMainOnly::Slot(slot).QuotationSlotInUse &&
                           ForMainOnly::Slot(slot).QuotationWindows == &window_;
    return stillOpen ? CloseResult::Failed : CloseResult::Closed;
}

void PosteSaveClose::Form_Unload() {
    window_.unloadingByCode_ = true;
    if (window_.Timer7)
        window_.Timer7->stop();
    if (window_.TransactionOpen)
        CommitUndoPoint();
    window_.ReleaseQuotationFileLock();
    // The program's shared workspace is not the window's to close.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    if (workspace && workspace != TheWorkspace && workspace != db::DBEngine().DefaultWorkspace()) {
        try {
            workspace->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "quotation window: closing its workspace:" << e.what();
        }
    }
}

void PosteSaveClose::CloseWPRForQuit() {
    CloseQuietly(state_.WPRCloneRecordset);
    CloseQuietly(state_.WPRMouseRecordset);
    CloseQuietly(state_.WPRObject);
}

void PosteSaveClose::ResetPosteAsUnload() {
    state_.TaskSheetRow = 0;
    state_.BordereauRow = 0;
    state_.MasterLastTask = 0;
    CloseQuietly(state_.WPRObject);
    CloseQuietly(state_.WPRCloneRecordset);
}
