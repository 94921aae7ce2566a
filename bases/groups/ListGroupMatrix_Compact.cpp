// The compaction of a group base from its window: the group shown saved, the file rewritten by the
// engine without its free space and swapped in, the window reloaded in place in its normal mode.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/files/CompactBase.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "platform/basic/Format.h"
#include "platform/ui/Events.h"
#include "platform/ui/windows/WindowLock.h"

using namespace groupwindow;

void ListGroupMatrix::CompactBase() {
    if (!Base().CheckFullRights(false)) {
        GiveFocusToSSSheet();
        return;
    }
    EnableDisable(false, false);
    SaveWindowState();
    const QString folder = state_.BaseFolder_;
    const QString file = state_.BaseFileName_;
    const QString base = folder + file;
    const auto handOver = [&] {
        BaseToOpen = base;
        ForMainOnly::ClearSoughtKeys();
        DialogNumber7 = state_.MyPathNum;
        state_.RestoringInPlace_ = true;
    };
    handOver();

    CompactBase::Outcome outcome = CompactBase::Outcome::Unchanged;
    {
        ui::BusyCursor busy;
        SaveShownGroupAndClose("before the compaction");
        // A base another window or program holds is reported here; its compaction then fails too.
        db::DatabasePtr exclusive;
        try {
            CompactBase::RefuseWhenInUse(base);
            exclusive = Workspace()->OpenDatabase(base, true, false);
            exclusive->OpenRecordset(QStringLiteral("Groups"), db::dbOpenTable)->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: no exclusive opening of" << base << e.what();
            CompactBase::ShowErrorForm(CompactBase::ExclusiveOpenMessage(), e);
        }
        Temporary::CloseQuietly(exclusive);
        exclusive.reset();
        const int64_t oldSize = CompactBase::FileSize(base);
        const CompactBase::Result result = CompactBase::Compact(base, true);
        outcome = result.outcome;
        if (outcome == CompactBase::Outcome::Compacted)
            CompactBase::AskToKeepOldFile(
                base,
                T("L'optimisation a réussi. ") + T("La taille a été réduite de ") +
                    basic::Format(CompactBase::Reduction(oldSize, result.newSize), QStringLiteral("0.00")) +
                    T("%."),
                result);
    }
    if (outcome == CompactBase::Outcome::BaseLost) {
        state_.RestoringInPlace_ = false;
        UnloadMe();
        return;
    }
    ui::SetBusyCursor(false);
    EnableDisable(true, false);
    DialogText2 = folder;
    DialogText1 = file;
    handOver();
    Base().CloseBaseQuietly();
    DialogText10.clear();
    state_.SharedModeEdit = ModeNormal;
    // The opening that the load arms ends the reload in place.
    Form_Load();
}
