// Making room for lines in the open task's sheet: the lines from the insertion point on are moved
// down in two statements, never beyond line 9,999, and the room is filled with empty lines when
// asked.
#include "quotewin/buildup/PosteBuildUp.h"

#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

using namespace BuildUpFields;

// During a move the moved lines are numbered above any line's number.
constexpr int32_t kShiftOffset = 20000;

// How many of the lines wanted fit before line 9,999.
int16_t RoomFor(int16_t wanted, int32_t lastLine) {
    if (wanted <= 0)
        return 0;
    if (lastLine + wanted >= PosteBuildUp::LastLineNumber + 1)
        return int16_t(std::max(0, PosteBuildUp::LastLineNumber - lastLine));
    return wanted;
}

} // namespace

void PosteBuildUp::ShiftLines(int32_t from, int16_t k) {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    const QString task = OpenTaskKey();
    d->Execute(L("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? AND LineNumber >= ?"),
               {kShiftOffset, task, from});
    d->Execute(L("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= ?"),
               {kShiftOffset - k, task, kShiftOffset});
}

namespace {

// The writes of a making of room go together: a refusal of the database leaves the task's lines
// as they were, tells the user and stops the command that asked.
template <class Writes> void AllOrNone(Poste& window, Writes&& writes) {
    try {
        BillArithmetic::Transaction transaction(window.MyWorkspace());
        writes();
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the lines were not moved:" << e.what();
        ui::MsgBox(T("La place des nouvelles lignes n'a pas pu être faite dans la minute : ses lignes sont "
                     "restées telles qu'elles étaient.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        throw PosteBuildUp::LinesNotMoved(e.Number(), e.Description());
    }
}

} // namespace

int16_t PosteBuildUp::InsertLinesJustRecall(int16_t wanted) {
    MCloneRecordset->SetBookmark(MRecordset->Bookmark());
    const int32_t from = MCloneRecordset->Fields(LineNumber).asInt();
    // The last line is read again: a cached one may be out of date.
    GetLastLineOfTask();
    const int16_t k = RoomFor(wanted, LastLineOfTask);
    AllOrNone(window_, [&] { ShiftLines(from, k); });
    MRecordset->SetBookmark(MCloneRecordset->Bookmark());
    GetLastLineOfTask();
    return k;
}

int16_t PosteBuildUp::InsertEmptyMinuteLines(int16_t wanted) {
    ui::BusyCursor hourglass;
    GetLastLineOfTask();
    MCloneRecordset->SetBookmark(MRecordset->Bookmark());
    const int32_t from = MCloneRecordset->Fields(LineNumber).asInt();
    const int16_t k = RoomFor(wanted, LastLineOfTask);
    const QString task = OpenTaskKey();
    AllOrNone(window_, [&] {
        ShiftLines(from, k);
        for (int32_t line = from; line < from + k; ++line)
            InsertEmptyLine(task, line);
    });
    GetLastLineOfTask();
    MCloneRecordset->Seek(QStringLiteral("="), state_.TaskCurrentlyOpen, from);
    if (!MCloneRecordset->NoMatch())
        MRecordset->SetBookmark(MCloneRecordset->Bookmark());
    if (from == 1)
        MinuteStartBookmark = MRecordset->Bookmark();
    return k;
}
