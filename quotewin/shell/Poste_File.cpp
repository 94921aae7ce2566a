#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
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

#include <QTreeWidget>
#include <cmath>

namespace {

using quotewin::CloseQuietly;

// The new name for Save As, "" when the dialog was cancelled.
QString AskSaveAsName(QWidget* owner, int16_t slot) {
    const bool compressed = slot >= 0 && slot < ForMainOnly::QuotationSlotCount() &&
                            ForMainOnly::Slot(slot).QuotationIsCompressed;
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : owner);
    dialog.Filter = compressed ? Localize::TranslateText(QStringLiteral("DEVIS compressé (*.dvz)")) +
                                     Localize::KeepLiteral(QStringLiteral("|*.dvz"))
                               : Localize::TranslateText(QStringLiteral("DEVIS non compressé (*.dev)")) +
                                     Localize::KeepLiteral(QStringLiteral("|*.dev"));
    dialog.DefaultExt = Localize::KeepLiteral(compressed ? QStringLiteral("dvz") : QStringLiteral("dev"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = Localize::TranslateText(QStringLiteral("Enregistrer sous"));
    const QString current = ForMainOnly::GetQuotationPath(slot);
    dialog.InitDir = Wendrix::GetDirectoryOfPath(current);
    dialog.FileName = Wendrix::GetFileNameOfPath(current);
    dialog.Flags = ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowSave())
        return QString();
    return basic::Trim(dialog.FileName);
}

} // namespace

void Poste::CloseDataConnections() {
    buildUp_->CloseMinuteRecordsets();
    CloseQuietly(state_.WPRMouseRecordset);
    CloseQuietly(state_.WPRCloneRecordset);
    CloseQuietly(state_.MinuteObjectDatabase);
    CloseQuietly(state_.WPRObject);
}

void Poste::GiveFocusTOActiveControl() {
    state_.Journal(QStringLiteral("GiveFocusTOActiveControl()"));
    tree_->CatalogTree->setFocus(Qt::OtherFocusReason);
}

QString Poste::CaptionText() const {
    return windowTitle();
}

void Poste::SetCaptionText(const QString& caption) {
    setWindowTitle(caption);
}

int Poste::WidthTwips() const {
    return width() * 15;
}

void Poste::TakeQuotationFileLock(const QString& path, bool compressed) {
    QuotationFileLock.Release();
    QuotationFileLock = ForMainOnly::LockQuotationFile(path, compressed);
}

void Poste::ReleaseQuotationFileLock() {
    QuotationFileLock.Release();
}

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
    if (index == 4) {
        int saveAs = 0;
        QString none;
        bool failed = true;
        ForMainOnly::SaveQuotation(saveAs, none, failed);
        if (failed) {
            ui::MsgBox(
                Localize::TranslateText(QStringLiteral("Le devis n'a pas été enregistré correctement !")),
                ui::vbCritical);
            return;
        }
        ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderLastSave);
        ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderRecover);
        return;
    }
    if (index == 5) {
        QString name = AskSaveAsName(this, QuotationIDValue);
        if (name.isEmpty())
            return;
        int saveAs = -1;
        bool failed = true;
        ForMainOnly::SaveQuotation(saveAs, name, failed);
        if (failed) {
            ui::MsgBox(Localize::TranslateText(QStringLiteral("Le devis n'a pas été enregistré !")),
                       ui::vbCritical);
            return;
        }
        // Only a file that now exists goes into the recent files.
        state_.MyFileIsReadOnly = false;
        if (MainMenuLink* menus = MainMenus())
            menus->UpdateMenusForContext(false);
        ForMainOnly::AddToRecentFiles();
        ForMainOnly::RefreshRecentFilesMenu();
    }
}

Poste::CloseResult Poste::CloseQuotationWindow(bool onTheWayOut) {
    // The bill's filling lets window messages run; the window stays until it has finished.
    if (state_.RunningRecall || ClosingQuotationWindow)
        return CloseResult::Refused;
    const int16_t slot = QuotationIDValue;
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning, &ClosingQuotationWindow});
    LongOperationRunning = true;
    ClosingQuotationWindow = true;
    if (onTheWayOut) {
        if (core::MainWindowLink* main = core::MainWindow())
            main->SetStatusText(1, Localize::TranslateText(QStringLiteral("Fermeture de Zexora...")));
    }
    EOverUnload();
    if (!onTheWayOut) {
        try {
            CloseTheTask(true, true, false);
        } catch (const std::exception& e) {
            qCWarning(lcQuotewin) << "quotation window: closing the build-up sheet:" << e.what();
        }
    }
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
