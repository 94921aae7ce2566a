// The recalculation of every build-up sheet through the progress window, followed by the bill.
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/Recalcul.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <optional>

namespace ForMainOnly {

// The request and its outcome travel through the shared dialog globals, so a second run during the
// first would overwrite them; such a call returns without effect.
void RunRecalculation(int16_t recall) {
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window || RecalcRunning())
        return;
    // During a global recalculation the lock belongs to the global command.
    std::optional<ui::WindowLockGuard> lock;
    // The guard lives until the function returns, so the windows stay locked through the bill step
    // as well as the sheets.
    if (!window->Environment().FormMDIEnv)
        lock.emplace(EnableAllWindows, std::initializer_list<bool*>{}, false);

    LogFailureOf("recalculation: the lines in columns", [&] { window->BuildUp().DefineIfRowsShouldBeShown(false); });
    DialogText6 = QStringLiteral("CALCALLTASKS");
    DialogText8 = window->OwnSlot() ? window->OwnSlot()->CurrentTaskKeys : QString();
    DialogText5 = QStringLiteral("RECALCUL");
    LogFailureOf("recalculation: the progress window", [] { Recalcul::Run(); });
    // Cleared so that a later request for one task is not taken for a run over all of them.
    DialogText6.clear();

    const PosteState& state = window->State();
    if (recall == WalkOnly)
        return;
    // In a global or cost recalculation, DialogNumber6 at 0 leaves the bill alone; outside those,
    // the bill step follows even a stopped run.
    if (!(state.FromCalculGlobal || state.FromCalculPR) || DialogNumber6 != 0) {
        int16_t flag = 0;
        if (recall != 0)
            window->Bill().RecallInternalQuantities(flag);
        else
            window->Bill().CalcAllAndUpdate(flag);
    }
}

} // namespace ForMainOnly
