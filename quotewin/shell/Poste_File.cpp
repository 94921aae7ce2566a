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

// The open build-up's figures written into its task and its sheet released; a failure is only
// logged, the window's close or save goes on.
void CloseOpenBuildUp(Poste& window) {
    try {
        window.CloseTheTask(true, true, false);
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "quotation window: closing the build-up sheet:" << e.what();
    }
}

} // namespace

void Poste::MnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuFileItem_Click(%1)").arg(index));
    const auto runMain = [](int command) {
        if (MainFileCommand)
            MainFileCommand(command);
    };
    if (index == 0 || index == 2) {
        runMain(index == 0 ? 1 : 2);
        return;
    }
    if (index >= 22 && index <= 26) {
        runMain(index - 2);
        return;
    }
    if (index == 3 || index == 33) {
        const CloseResult result = CloseQuotationWindow(index == 33);
        if (index == 33 && result != CloseResult::Closed)
            ForMainOnly::CloseAllCancelled = true;
        return;
    }
    if (index == 4 || index == 5) {
        // The save copies the working file: what the undo point holds must be in it first.
        if (TransactionOpen && !CommitUndoPoint())
            return;
        if (index == 4)
            SaveAndTrim(
                0, QString(),
                Localize::TranslateText(QStringLiteral("Le devis n'a pas été enregistré correctement !")));
        else
            SaveAsThroughTheWindow();
    }
}

// The window's connections to its working copy, reopened when a failed save left them closed.
void Poste::ReachWorkingCopy() {
    if (state_.MinuteObjectDatabase && state_.MinuteObjectDatabase->IsOpen() && state_.WPRObject &&
        state_.WPRObject->IsOpen())
        return;
    SaveRestoreWPRContext(false);
    SaveRestoreSSHContext(false);
}

bool Poste::SaveAndTrim(int saveAs, QString path, const QString& failure) {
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

void Poste::SaveAsThroughTheWindow() {
    // The open build-up goes back into its task before the copy is made.
    if (TheWhereAmIStringValue == QLatin1String("M"))
        CloseOpenBuildUp(*this);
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

void Poste::LeaveNothingHalfWritten() {
    // A save that failed half way leaves no transaction of its own behind: what it began is
    // undone; the quotation stays open, as modified as it was.
    const db::WorkspacePtr workspace = MyWorkspace();
    try {
        while (workspace->TransactionLevel() > (TransactionOpen ? undoPoint_.level : 0))
            workspace->Rollback();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: rolling back after a failed save:" << e.what();
    }
}

QString Poste::SaveAsStartFolder() {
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

void Poste::SaveAs(QString& dialogFileName, int& /*versionSelected*/) {
    dialogFileName.clear();
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(
            1, Localize::TranslateText(QStringLiteral("Sélectionner le nom du nouveau du devis...")));
    const int16_t slot = QuotationIDValue;
    const bool compressed = slot >= 0 && slot < ForMainOnly::QuotationSlotCount() &&
                            ForMainOnly::Slot(slot).QuotationIsCompressed;
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : this);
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

Poste::CloseResult Poste::CloseQuotationWindow(bool onTheWayOut) {
    // The bill's filling lets window messages run; the window stays until it has finished.
    if (state_.RunningRecall || ClosingQuotationWindow)
        return CloseResult::Refused;
    // What the undo point holds goes into the working copy before the save prompt.
    if (TransactionOpen && !CommitUndoPoint())
        return CloseResult::Failed;
    const int16_t slot = QuotationIDValue;
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning, &ClosingQuotationWindow});
    if (onTheWayOut) {
        if (core::MainWindowLink* main = core::MainWindow())
            main->SetStatusText(1, Localize::TranslateText(QStringLiteral("Fermeture de Zexora...")));
    }
    // --- environment workbook: a working file that could not be written was told to the user;
    // the save prompt that follows fails with it and the quotation stays open.
    try {
        EOverUnload();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the environment was not written before the close:"
                              << e.what();
    }
    if (!onTheWayOut)
        CloseOpenBuildUp(*this);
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
                           ForMainOnly::Slot(slot).QuotationWindows == this;
    return stillOpen ? CloseResult::Failed : CloseResult::Closed;
}

void Poste::closeEvent(QCloseEvent* e) {
    bool cancel = false;
    Form_QueryUnload(cancel, unloadingByCode_ ? vbFormCode : vbFormControlMenu);
    e->setAccepted(!cancel);
}

void Poste::Form_QueryUnload(bool& cancel, int unloadMode) {
    if (unloadMode != vbFormControlMenu)
        return;
    // Never closed inside its own close event: the close runs a moment later, through the save
    // prompt, and only for the quotation the user works on. While another close or a long
    // operation runs, the close box does nothing.
    cancel = true;
    if (CurrentQuotationSlot != QuotationIDValue || ClosingQuotationWindow || LongOperationRunning ||
        WindowsLocked)
        return;
    if (!Timer7) {
        Timer7 = new QTimer(this);
        Timer7->setObjectName(QStringLiteral("Timer7"));
        Timer7->setSingleShot(true);
        Timer7->setInterval(100);
        connect(Timer7, &QTimer::timeout, this, &Poste::Timer7_Timer);
    }
    Timer7->start();
}

void Poste::Timer7_Timer() {
    if (Timer7)
        Timer7->stop();
    const QString view = TheWhereAmIStringValue;
    if (view == QLatin1String("X") || ClosingQuotationWindow || LongOperationRunning || WindowsLocked)
        return;
    CommitAndBeginTrans(true, QString());
    // The open point could not be written: the user was told, the window stays as it is.
    if (TransactionOpen)
        return;
    if (view == QLatin1String("M") && !state_.TaskCurrentlyOpen.isEmpty()) {
        CloseOpenBuildUp(*this);
        ui::DoEvents();
    }
    MnuFileItem_Click(3);
}

void Poste::Form_Unload() {
    unloadingByCode_ = true;
    if (Timer7)
        Timer7->stop();
    if (TransactionOpen)
        CommitUndoPoint();
    ReleaseQuotationFileLock();
    // The program's shared workspace is not the window's to close.
    const db::WorkspacePtr workspace = MyWorkspace();
    if (workspace && workspace != TheWorkspace && workspace != db::DBEngine().DefaultWorkspace()) {
        try {
            workspace->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "quotation window: closing its workspace:" << e.what();
        }
    }
}

void Poste::CloseWPRForQuit() {
    CloseQuietly(state_.WPRCloneRecordset);
    CloseQuietly(state_.WPRMouseRecordset);
    CloseQuietly(state_.WPRObject);
}

void Poste::ResetPosteAsUnload() {
    state_.TaskSheetRow = 0;
    state_.BordereauRow = 0;
    state_.MasterLastTask = 0;
    CloseQuietly(state_.WPRObject);
    CloseQuietly(state_.WPRCloneRecordset);
}
