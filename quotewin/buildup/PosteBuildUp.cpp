#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

// The book must already be set in the window's state: the pointer is dereferenced unchecked.
sheet::Workbook& PosteBuildUp::Book() {
    return *state_.BuildUpBook;
}

void PosteBuildUp::CloseTheTask(bool giveBackControl, bool /*hideMinute*/, bool fromSaving) {
    // Copied, since the release below clears the state while the updates still need the key.
    const QString key = state_.TaskCurrentlyOpen;
    if (key.isEmpty())
        return;
    if (giveBackControl) {
        state_.TaskCurrentlyOpen.clear();
        if (QuotationSlot* slot = window_.OwnSlot())
            slot->OpenMinuteTaskKeys.clear();
    }
    ++SheetCloses;
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen())
        return;
    // Supplies of 120 and labour of 80 give 200, stored both in the task's record and in the
    // header's TotalCost.
    const double cost = PxTotalFo + PxTotalMo;
    try {
        d->Execute(QStringLiteral("UPDATE WordProc SET WPRPRDataFromMinute = ?, WPRDataIsWrong = ? "
                                  "WHERE WPRIndex = ?"),
                   {cost, MinuteInErrorCalc, key});
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the task's figures were not written:" << e.what();
    }
    // A missing header line is simply not written.
    try {
        // The mark goes first: if writing it fails, the "+" below is skipped too and the line
        // keeps its "-", which also reads as invalid.
        if (MinuteInErrorCalc) {
            d->Execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                       {QString::fromLatin1(ForMainOnly::RecalcMark), key});
            if (!fromSaving)
                ForMainOnly::SetGlobalPVIsWrong(-1);
        }
        d->Execute(
            QStringLiteral("UPDATE Minute SET Familly = ?, TotalSupply = ?, TotalTime = ?, "
                           "TotalAmountForTime = ?, TotalCost = ? WHERE TaskIndex = ? AND LineNumber = 0"),
            {QStringLiteral("+"), PxTotalFo, NbHrsTotal, PxTotalMo, cost, key});
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the header line was not written:" << e.what();
    }
}

void PosteBuildUp::CloseMinuteForQuit() {
    // The cursors go before the connection they were opened on. No figures are written here, and
    // CloseTheTask can write none once the connection is closed.
    CloseMinuteRecordsets();
    quotewin::CloseQuietly(state_.MinuteObjectDatabase);
}

void PosteBuildUp::OpenQuotation(QString& taskIndex, bool itsWrong) {
    PxTotalFo = NbHrsTotal = PxTotalMo = 0;
    MinuteInErrorCalc = itsWrong;
    state_.TaskCurrentlyOpen = taskIndex;
    if (QuotationSlot* slot = window_.OwnSlot()) {
        slot->OpenMinuteTaskKeys = taskIndex;
        slot->CurrentTaskKeys = taskIndex;
    }
    ++SheetLoads;
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen())
        return;
    try {
        const db::RecordsetPtr header = d->OpenRecordset(
            QStringLiteral("SELECT Unit, Familly, TotalSupply, TotalTime, TotalAmountForTime FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber = 0"),
            db::dbOpenSnapshot, {taskIndex});
        if (!header->EOF_()) {
            // A sheet left open ("-") or marked for recalculation is not to be trusted.
            MinuteInErrorCalc = MinuteInErrorCalc ||
                                header->Fields(0).asText() == QLatin1String(ForMainOnly::RecalcMark) ||
                                header->Fields(1).asText() == QLatin1String("-");
            // Loaded even when marked invalid; only MinuteInErrorCalc tells them apart. The cost
            // is not read, as closing adds it up again.
            PxTotalFo = header->Fields(2).asDouble();
            NbHrsTotal = header->Fields(3).asDouble();
            PxTotalMo = header->Fields(4).asDouble();
        }
        header->Close();
        // Only after the read above, which would otherwise find this "-" and take every sheet for
        // invalid.
        d->Execute(QStringLiteral("UPDATE Minute SET Familly = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                   {QStringLiteral("-"), taskIndex});
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the sheet's header line was not read:" << e.what();
    }
}

void PosteBuildUp::EmulateMinuteForm_Activate() {
    if (QWidget* sheet = window_.F1Book1(2))
        sheet->setVisible(true);
}
