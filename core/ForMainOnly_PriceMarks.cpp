#include "core/ForMainOnly_PriceMarks.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/ui/Events.h"

namespace ForMainOnly {

namespace {

// The window of the current slot, also while it is being loaded or closed (its slot is not in use
// then).
PriceMarksLink* CurrentPriceMarks() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= QuotationSlotCount())
        return nullptr;
    return dynamic_cast<PriceMarksLink*>(Slot(CurrentQuotationSlot).QuotationWindows);
}

// The busy pointer for the time the marks take, whatever stops them.
struct BusyPointer {
    BusyPointer() { ui::SetBusyCursor(true); }
    ~BusyPointer() { ui::SetBusyCursor(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

void SetGlobalPVIsWrong(int16_t value) {
    if (PriceMarksLink* window = CurrentPriceMarks())
        window->StoreGlobalPVIsWrong(value != 0);
}

void MarkMinutesForRecalc(db::Database& database) {
    // The sheets' first lines found through the index on task and line, which holds every line
    // number, instead of a walk of every line's whole row: the same rows, in the same order.
    database.Execute(QStringLiteral("UPDATE Minute SET Unit = ?1 WHERE \"_rid\" IN "
                                    "(SELECT \"_rid\" FROM Minute WHERE LineNumber = ?2)"),
                     {QString::fromLatin1(RecalcMark), 0});
}

void MarkAllForRecalc() {
    PriceMarksLink* window = CurrentPriceMarks();
    if (!window)
        return;
    BusyPointer busy;
    const std::shared_ptr<db::Database> minutes = window->MinuteObject();
    if (minutes && minutes->IsOpen())
        MarkMinutesForRecalc(*minutes);
    // Sheets cut or copied into the buffer are priced again when they are pasted.
    if (BufferDatabase && BufferDatabase->IsOpen()) {
        try {
            MarkMinutesForRecalc(*BufferDatabase);
        } catch (const basic::Error& e) {
            qCWarning(lcCore) << "copy buffer: the build-up sheets were not marked:" << e.what();
        }
    }
    window->WriteRecalcInAllWPRRecords();
    window->SetNeedToSave();
    SetGlobalPVIsWrong(-1);
}

} // namespace ForMainOnly
