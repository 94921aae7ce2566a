// The refresh of the environment's figures, as far as it goes today: the build-up sheets priced
// as the pricing mode asks, the internal quantities of the tasks brought up to date and the
// environment workbook recalculated. The gathering of the quotation's sums into the data areas
// comes with the environment's statistics.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/Recalcul.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

#include <QScopedValueRollback>
#include <optional>

namespace {

// In pricing mode 0 the sheets are priced only when the first task in screen order is marked
// wrong or the bill's total reads "#N/A"; the task cursor is put back where it was.
bool SheetsNeedPricing(PosteState& state) {
    bool needed = false;
    LogFailureOf("environment: the state of the first task", [&] {
        db::Recordset& tasks = *state.WPRCloneRecordset;
        const QString index = tasks.Index();
        const QString bookmark = tasks.BOF() || tasks.EOF_() ? QString() : tasks.Bookmark();
        tasks.SetIndex(QStringLiteral("ScreenIndex"));
        if (tasks.RecordCount() > 0) {
            tasks.MoveFirst();
            needed = !tasks.Fields(QStringLiteral("WPRDataIsWrong")).IsNull() &&
                     tasks.Fields(QStringLiteral("WPRDataIsWrong")).asInt() != 0;
        }
        tasks.SetIndex(index);
        if (!bookmark.isEmpty())
            tasks.SetBookmark(bookmark);
    });
    LogFailureOf("environment: the bill's total", [&] {
        if (state.BillBook && state.BillBook->TextSRC(1, 3, 6) == QLatin1String("#N/A"))
            needed = true;
    });
    return needed;
}

} // namespace

void PosteEnvironment::GetAllDataForEnvironnement(bool letSheetHidden) {
    if (EnvironBusy)
        return;
    QScopedValueRollback busy(EnvironBusy, true);
    sheet::Workbook& book = Book();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    const bool inView = window_.TheWhereAmIStringValue == QLatin1String("E");
    window_.Frame6->setVisible(false);
    if (window_.TheWhereAmIStringValue != QLatin1String("B"))
        window_.Frame10->setVisible(false);

    PosteBuildUp& buildUp = window_.BuildUp();
    if (!state_.TaskCurrentlyOpen.isEmpty() && window_.F1Book1(2) && window_.F1Book1(2)->isVisible()) {
        LogFailureOf("environment: the open sheet closed", [&] { buildUp.CloseTheTask(true, true, false); });
        ui::DoEvents();
    }
    LogFailureOf("environment: the fixed names", [&] { AssignLockedNames(); });
    ui::BusyCursor hourglass;
    QWidget* grid = window_.F1Book1(1);
    const bool gridShown = grid && grid->isVisible();
    if (grid)
        grid->setVisible(false);

    if (window_.PVMode < 1) {
        if (SheetsNeedPricing(state_))
            ForMainOnly::RunRecalculation(0);
    } else {
        std::optional<ui::WindowLockGuard> lock;
        if (!FormMDIEnv)
            lock.emplace(ForMainOnly::EnableAllWindows, std::initializer_list<bool*>{}, false);
        DialogText6 = QStringLiteral("CALCALLTASKS");
        DialogText8 = window_.OwnSlot() ? window_.OwnSlot()->CurrentTaskKeys : QString();
        DialogText5 = QStringLiteral("RECALCUL");
        LogFailureOf("environment: the progress window", [] { Recalcul::Run(); });
        DialogText6.clear();
    }
    if (inView) {
        if (grid)
            grid->setVisible(false);
        window_.ELabel1->setVisible(true);
    }

    const bool stopped = state_.FromCalculGlobal && DialogNumber6 == 0;
    if (!stopped && (!(state_.FromCalculGlobal || state_.FromCalculPR) || DialogNumber6 != 0)) {
        int16_t statusText = 0;
        window_.Bill().RecallInternalQuantities(statusText);
        LogFailureOf("environment: its recalculation", [&] { book.Recalc(); });
        window_.NeedEnvirRefresh = false;
        window_.SetNeedToSave();
    }
    // A refresh for the global recalculation leaves the waiting label up unless the grid showed.
    if (inView && !ClosingSheet && (!letSheetHidden || gridShown)) {
        window_.ELabel1->setVisible(false);
        if (grid)
            grid->setVisible(true);
    }
    book.SetRepaint(painting);
    LogFailureOf("environment: the view", [&] { SetupEnvironView(); });
    if (!stopped)
        window_.SetNeedEnvirRefresh(window_.NeedEnvirRefresh);
    // The calling command unlocks the windows when it ends.
    ForMainOnly::EnableAllWindows(false);
}
