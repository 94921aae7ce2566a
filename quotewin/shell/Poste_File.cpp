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
#include "platform/ui/windows/Unload.h"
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
        const PosteSaveClose::CloseResult result = saveClose_.CloseQuotationWindow(index == 33);
        if (index == 33 && result != PosteSaveClose::CloseResult::Closed)
            ForMainOnly::CloseAllCancelled = true;
        return;
    }
    if (index == 4 || index == 5) {
        // The save copies the working file: what the undo point holds must be in it first.
        if (TransactionOpen && !saveClose_.CommitUndoPoint())
            return;
        if (index == 4)
            saveClose_.SaveAndTrim(
                0, QString(),
                Localize::TranslateText(QStringLiteral("Le devis n'a pas été enregistré correctement !")));
        else
            saveClose_.SaveAsThroughTheWindow();
    }
}

void Poste::closeEvent(QCloseEvent* e) {
    bool cancel = false;
    Form_QueryUnload(cancel, unloadingByCode_ ? ui::vbFormCode : ui::vbFormControlMenu);
    e->setAccepted(!cancel);
}

void Poste::Form_QueryUnload(bool& cancel, int unloadMode) {
    if (unloadMode != ui::vbFormControlMenu)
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
        saveClose_.CloseOpenBuildUp();
        ui::DoEvents();
    }
    MnuFileItem_Click(3);
}

