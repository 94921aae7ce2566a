// The build-up side of the record contexts around a save: the open sheet's cell and line noted
// and its connection closed before the save, the sheet reopened on them afterwards.
#include "quotewin/buildup/PosteBuildUp.h"

#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteLoadSteps.h"

namespace {

using quotewin::CloseQuietly;

} // namespace

void PosteBuildUp::SaveRestoreSSHContext(bool close) {
    PosteBuildUp& b = *this;
    const bool buildUpShown =
        window_.TheWhereAmIStringValue == QLatin1String("M") && !state_.TaskCurrentlyOpen.isEmpty();
    if (close) {
        if (buildUpShown) {
            SavedMinuteContext.Row = state_.BuildUpBook->Row();
            SavedMinuteContext.Column = int16_t(state_.BuildUpBook->Col());
            SavedMinuteContext.Line = SavedMinuteContext.Row;
        } else {
            SavedMinuteContext = MinuteContext{};
        }
        SavedMinuteContext.TaskKey = state_.TaskCurrentlyOpen;
        if (SavedMinuteContext.Line < 0)
            SavedMinuteContext.Line = 0;
        // The open build-up's totals reach its task; the sheet itself stays open.
        PosteLoadSteps::Quietly("build-up totals", [&] { b.CloseTheTask(false, true, true); });
        b.CloseMinuteRecordsets();
        CloseQuietly(state_.MinuteObjectDatabase);
        ui::DoEvents();
        return;
    }
    b.CloseMinuteRecordsets();
    CloseQuietly(state_.MinuteObjectDatabase);
    const QString path = window_.OwnSlot() ? window_.OwnSlot()->QuotationFilePaths : QString();
    if (path.isEmpty())
        return;
    try {
        state_.MinuteObjectDatabase = window_.MyWorkspace()->OpenDatabase(path, false, false);
        b.ReopenMinuteRecordsets(1);
        // The save found "+" and the totals in the open sheet's line 0; the sheet is still open.
        b.MarkSheetOpenAgain();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the build-up lines cannot be reopened:" << e.what();
        b.CloseMinuteRecordsets();
        CloseQuietly(state_.MinuteObjectDatabase);
        PosteLoadSteps::TellReopenFailed(window_, path, e);
        throw;
    }
    if (buildUpShown) {
        PosteLoadSteps::Quietly("build-up context", [&] {
            const db::RecordsetPtr& lines = b.MRecordset;
            lines->Seek(QStringLiteral("="), SavedMinuteContext.TaskKey, SavedMinuteContext.Line);
            if (lines->NoMatch())
                lines->Seek(QStringLiteral(">="), SavedMinuteContext.TaskKey, 1);
        });
        PosteLoadSteps::Quietly("build-up cell", [&] {
            state_.BuildUpBook->SetActiveCell(SavedMinuteContext.Row, SavedMinuteContext.Column);
        });
        window_.GiveFocusTOActiveControl();
    }
    ui::DoEvents();
}
