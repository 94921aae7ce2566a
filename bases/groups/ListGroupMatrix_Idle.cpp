// The idle cycle of the group window (reduced after one delay, disconnected from its base after a
// second, never in edit mode), its refresh after a base was written elsewhere, and the state file
// that brings the window back as it was left.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/files/DatabaseWindowFiles.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"

using namespace groupwindow;

namespace {

// The Timer10 interval and tick count of an idle delay in seconds.
struct IdleDelay {
    int upTo; // seconds, inclusive
    int intervalMs;
    int ticks;
};
// The rows stay in rising order of upTo, because SetIdleDelay takes the first one that reaches the
// delay: 45 seconds passes over 30 and gets the row of 60, one tick of 60000 ms.
constexpr IdleDelay kIdleDelays[] = {
    {0, 60000, 2},   {30, 30000, 1},  {60, 60000, 1},  {120, 60000, 2},
    {180, 60000, 3}, {300, 60000, 5}, {600, 60000, 10},
};
// Past the table: never.
constexpr int kNeverTicks = 65535;
// A limit above this counts as never in Timer10_Timer. The largest limit in the table is 10, so a
// real delay stays well below it.
constexpr int kNeverAbove = 100;

} // namespace

// --- Idle -------------------------------------------------------------------------------------

void ListGroupMatrix::SetIdleDelay() {
    // These two values remain when no row reaches the delay, as with 601 seconds: the timer then
    // stops itself at its first tick.
    int interval = 60000;
    IdleTickLimit_ = kNeverTicks;
    for (const IdleDelay& d : kIdleDelays) {
        if (IdleDisconnectDelay <= d.upTo) {
            interval = d.intervalMs;
            IdleTickLimit_ = d.ticks;
            break;
        }
    }
    Timer10->SetInterval(interval);
}

// Puts the idle count back to zero, so the delay runs from the last action that called this. It
// starts the timer whatever the mode or the delay; Timer10_Timer stops it again where it has no
// use.
void ListGroupMatrix::ReinitTimer10() {
    Timer10->SetEnabled(false);
    state_.IdleTicks_ = 0;
    Timer10->SetEnabled(true);
}

void ListGroupMatrix::Timer10_Timer() {
    if (state_.WindowClosing_ || state_.unloaded_)
        return;
    // Nothing is to be counted in these states, so the timer stops instead of ticking on;
    // ReinitTimer10 is what starts it again.
    if (IdleTickLimit_ > kNeverAbove || state_.Disconnected_ || state_.SharedModeEdit == ModeEdit ||
        !state_.OpeningComplete_) {
        Timer10->SetEnabled(false);
        return;
    }
    // With a limit of 5, four ticks only count and the fifth acts; with a limit of 1 the first
    // tick acts.
    if (state_.IdleTicks_ < IdleTickLimit_ - 1) {
        ++state_.IdleTicks_;
        return;
    }
    if (!IsReduced()) {
        // The count restarts from zero, so the disconnection comes one more full delay after the
        // reduction.
        Timer10->SetEnabled(false);
        state_.IdleTicks_ = 0;
        ReduceWindow();
        Timer10->SetEnabled(true);
        return;
    }
    Disconnect();
}

// An error in one saving step skips the steps after it and is only logged; the base is closed in
// either case.
void ListGroupMatrix::SaveShownGroupAndClose(const char* occasion) {
    try {
        Content().RecordTheCurrentGroupShown(true);
        Calc().RecordTheSpreadsheet();
        Content().SetUndoPoint(QString());
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the shown group was not saved" << occasion << ":" << e.what();
    }
    Base().CloseBaseQuietly();
}

// The state file is written first because LoadWindowState reads the sort mode and the check box
// from it even when the window is restored in place.
void ListGroupMatrix::Disconnect() {
    Timer10->SetEnabled(false);
    state_.IdleTicks_ = 0;
    SaveWindowState();
    // The window keeps its place and mode until the reconnection; the base to reopen is its own
    // (the shared hand-over texts belong to whatever the user opens meanwhile).
    state_.RestoringInPlace_ = true;
    {
        ui::BusyCursor busy;
        SaveShownGroupAndClose("at the disconnection");
    }
    state_.Disconnected_ = true;
    ui::RepaintSuspension suspended(*SSActiveToolBars1);
    SSActiveToolBars1->SetVisible(QStringLiteral("ID_Ehance"), false);
    SSActiveToolBars1->SetVisible(QStringLiteral("ID_Disconnected"), true);
}

// --- Refresh and search -----------------------------------------------------------------------


void ListGroupMatrix::RefreshTheScreen() {
    // A disconnected window is not reopened for a refresh; the request is only noted.
    if (state_.Disconnected_) {
        state_.RefreshPending_ = true;
        return;
    }
    ReinitTimer10();
    const int row = F1BookGROUP[0]->Row();
    const int top = F1BookGROUP[0]->View().TopRow();
    // With its name cleared, the current order differs from the wanted one, so the next filling
    // opens a new recordset.
    state_.CurrentOrderName_.clear();
    state_.SortModeCode_ = -1;
    bool failed = false;
    Base().OpenGroupBase(false, failed);
    if (state_.unloaded_)
        return;
    List().RefillAt(top, row);
}


// --- State file -------------------------------------------------------------------------------

QString ListGroupMatrix::StateFilePath() const {
    return DatabaseWindowFiles::StateFilePath(state_.ZeFullBaseName, state_.MyPathNum,
                                              QStringLiteral(".STG"));
}

void ListGroupMatrix::LoadWindowState() {
    if (!state_.RestoringInPlace_)
        state_.SharedModeEdit = ModeNormal;
    // The five values are known by position alone: sort mode, top, left, window mode, check box.
    // SaveWindowState must write them in the same order.
    const QStringList lines = DatabaseWindowFiles::ReadStateLines(StateFilePath(), 5);
    const auto value = [&lines](int i) { return DatabaseWindowFiles::StateValue(lines.value(i)); };
    const int order = value(0);
    state_.SavedSortMode_ = order >= SortByName && order <= SortByTree ? order : SortByName;
    if (!state_.RestoringInPlace_) {
        // The corner stays at least 1000 twips inside the far edge: on a screen 12000 twips high,
        // a saved top of 15000 becomes 11000. The inner max keeps the upper bound from falling
        // below zero, which std::clamp does not accept.
        SavedTop_ = std::clamp(value(1), 0, std::max(0, ui::ScreenHeightTwips() - 1000));
        SavedLeft_ = std::clamp(value(2), 0, std::max(0, ui::ScreenWidthTwips() - 1000));
        // Edit mode is not brought back: a saved value other than reduced gives the normal mode.
        state_.SharedModeEdit = value(3) == ModeReduced ? ModeReduced : ModeNormal;
    }
    // The check box is stored inverted, 0 for checked and -1 for unchecked.
    SavedDetailsChecked_ = value(4) == 0;
    Check1->SetValue(SavedDetailsChecked_ ? ui::vbChecked : ui::vbUnchecked);
}

void ListGroupMatrix::SaveWindowState() {
    using DatabaseWindowFiles::StateNumber;
    const QRect r = formTwips_;
    DatabaseWindowFiles::WriteStateLines(StateFilePath(),
                                         {StateNumber(state_.SortModeCode_), StateNumber(r.top()),
                                          StateNumber(r.left()), StateNumber(state_.SharedModeEdit),
                                          StateNumber(Check1->Value() == ui::vbChecked ? 0 : -1)});
}
