#include "quotewin/environment/ForMainOnly_RecalcMinutes.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <array>

namespace {

QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The sums of a task's lines 1 to 9,999 written into its line 0, and returned.
std::array<double, 4> SumIntoLineZero(db::Database& d, const QString& task) {
    const db::RecordsetPtr sums = d.OpenRecordset(
        L("SELECT TOTAL(TotalSupply), TOTAL(TotalTime), TOTAL(TotalAmountForTime), TOTAL(TotalCost) FROM Minute "
          "WHERE TaskIndex = ? AND LineNumber BETWEEN 1 AND 9999"),
        db::dbOpenSnapshot, {task});
    std::array<double, 4> totals{};
    for (size_t i = 0; i < totals.size(); ++i)
        totals[i] = sums->Fields(int(i)).asDouble();
    sums->Close();
    d.Execute(L("UPDATE Minute SET Unit = '', TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, "
                "TotalCost = ? WHERE TaskIndex = ? AND LineNumber = 0"),
              {totals[0], totals[1], totals[2], totals[3], task});
    return totals;
}

} // namespace

namespace ForMainOnly {

void RecalcMinutes(Poste& window, int16_t /*onlyThisMinute*/) {
    // Set before the checks, so that a refused request and a failure both read as not priced.
    DialogNumber6 = 0;
    const db::DatabasePtr& d = window.State().MinuteObjectDatabase;
    const QString task = DialogText8;
    if (DialogText5 != L("RECALCUL") || DialogText6 == L("CALCALLTASKS") || task.size() != 16 ||
        PosteState::NamesNoTask(task) || !d || !d->IsOpen()) {
        qCWarning(lcQuotewin) << "recalculation: a request the engine does not serve yet:" << DialogText5
                              << DialogText6;
        return;
    }
    try {
        const std::array<double, 4> totals = SumIntoLineZero(*d, task);
        DialogNumber2 = totals[0];
        DialogNumber3 = totals[1];
        DialogNumber4 = totals[2];
        DialogNumber5 = totals[3];
        DialogNumber6 = -1;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "recalculation: the sheet of" << task << "was not recalculated:" << e.what();
        // The mark goes to the same database that has just failed, so its own failure is logged as
        // well.
        LogFailureOf("recalculation: the sheet's mark", [&] {
            d->Execute(L("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                       {QString::fromLatin1(RecalcMark), task});
        });
    }
}

void RecalcMinutes(int16_t onlyThisMinute) {
    if (auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow()))
        RecalcMinutes(*window, onlyThisMinute);
    else
        DialogNumber6 = 0;
}

} // namespace ForMainOnly
