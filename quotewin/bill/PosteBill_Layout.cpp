/*
 * Answers two questions about the state of the bill: which task the nearest filled row at or above
 * the cursor belongs to, and whether the task sheet still has as many rows as the quotation has
 * tasks. A row's link to the task sheet is a row number kept in the bill; one out of range gives
 * an empty key.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "quotewin/shell/Poste.h"

using namespace BillCells;

QVariant PosteBill::GetLastFilledBordereauRow() {
    sheet::Workbook& book = Book();
    for (int row = book.Row(EditionSheet); row >= kFirstRow; --row) {
        const int taskRow = int(book.NumberSRC(EditionSheet, row, kLastRow));
        if (taskRow == 0)
            continue;
        if (taskRow < kFirstRow || taskRow > sheet::kMaxRows)
            return QString();
        return basic::Trim(book.TextSRC(TaskSheet, taskRow, kKey));
    }
    return QString();
}

bool PosteBill::BillMatchesTasks() {
    sheet::Workbook& book = Book();
    if (book.NumSheets() < 2)
        return false;
    int tasks = 0;
    if (!state_.WPRObject)
        return false;
    try {
        const db::RecordsetPtr count = state_.WPRObject->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE length(WPRIndex) = 16 "
                           "AND substr(WPRIndex, 1, 2) NOT IN ('FF', 'ZZ')"),
            db::dbOpenSnapshot);
        tasks = count->Fields(0).Value().toInt();
        count->Close();
    } catch (const basic::Error&) {
        return false;
    }
    // Two title rows come before the tasks: 12 tasks end at row 14.
    return book.LastDataRow(TaskSheet) == tasks + 2;
}
