// The task side of the record contexts around a save: the task cursor noted and closed before
// the save, the working copy reopened on it afterwards.
#include "quotewin/tree/PosteTree.h"

#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteLoadSteps.h"

namespace {

using quotewin::CloseQuietly;

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

} // namespace

// Called with true before the save and with false after it; SavedTaskContext carries position, key
// and index name from one call to the other. If no task cursor is open at the first call, the
// earlier note stands.
void PosteTree::SaveRestoreWPRContext(bool close) {
    if (close) {
        const db::RecordsetPtr& tasks = state_.TaskRecordset();
        if (tasks && tasks->IsOpen()) {
            try {
                // Past either end there is no current row to read, so the first one is taken.
                if (tasks->EOF_() || tasks->BOF())
                    tasks->MoveFirst();
                SavedTaskContext.Position = tasks->Fields(1).asInt();
            } catch (const basic::Error&) {
                // The current row may be gone: the first one is kept instead.
                PosteLoadSteps::Quietly("task context", [&] {
                    tasks->MoveFirst();
                    SavedTaskContext.Position = tasks->Fields(1).asInt();
                });
            }
            // Read apart from the position, so that a failure here still leaves the position
            // noted.
            PosteLoadSteps::Quietly("task context", [&] {
                SavedTaskContext.Key = tasks->Fields(0).asText();
                SavedTaskContext.IndexName = tasks->Index();
            });
        }
        // The task cursor and the clone's name are one cursor.
        CloseQuietly(state_.WPRCloneRecordset);
        CloseQuietly(state_.WPRMouseRecordset);
        // The database goes last, after the recordsets opened on it.
        CloseQuietly(state_.WPRObject);
        ui::DoEvents();
        return;
    }
    CloseQuietly(state_.WPRCloneRecordset);
    CloseQuietly(state_.WPRMouseRecordset);
    CloseQuietly(state_.WPRObject);
    const QString path = window_.OwnSlot() ? window_.OwnSlot()->QuotationFilePaths : QString();
    // Without a path there is nothing to reopen, and the three pointers stay closed.
    if (path.isEmpty())
        return;
    const QString index =
        SavedTaskContext.IndexName.isEmpty() ? L(QStringLiteral("ScreenIndex")) : SavedTaskContext.IndexName;
    try {
        state_.WPRObject = window_.MyWorkspace()->OpenDatabase(path, false, false);
        // Opened as a table, since Seek and a chosen index work on table recordsets only.
        state_.WPRCloneRecordset =
            state_.WPRObject->OpenRecordset(L(QStringLiteral("WordProc")), db::dbOpenTable);
        state_.WPRCloneRecordset->SetIndex(index);
        // The clone gets an index of its own, so look-ups by task index need not change the order
        // of the main cursor.
        state_.WPRMouseRecordset = state_.WPRCloneRecordset->Clone();
        state_.WPRMouseRecordset->SetIndex(L(QStringLiteral("MasterIndex")));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the working copy cannot be reopened:" << e.what();
        // Whatever was opened before the failure is closed again, so no half-open set remains; the
        // error then goes on to the caller.
        CloseQuietly(state_.WPRCloneRecordset);
        CloseQuietly(state_.WPRMouseRecordset);
        CloseQuietly(state_.WPRObject);
        PosteLoadSteps::TellReopenFailed(window_, path, e);
        throw;
    }
    if (!SavedTaskContext.Key.isEmpty()) {
        // Finding the old row again is a convenience: a failure here does not undo the reopening.
        PosteLoadSteps::Quietly("task context", [&] {
            const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
            // Seek takes its values in the order of the index fields: MasterIndex has the task
            // index first, ScreenIndex the position. With position 12 noted under ScreenIndex, the
            // values are 12, then the key.
            if (index.compare(L(QStringLiteral("MasterIndex")), Qt::CaseInsensitive) == 0)
                tasks->Seek(QStringLiteral("="), SavedTaskContext.Key, SavedTaskContext.Position);
            else
                tasks->Seek(QStringLiteral("="), SavedTaskContext.Position, SavedTaskContext.Key);
            if (tasks->NoMatch())
                tasks->MoveFirst();
        });
    }
    ui::DoEvents();
}
