/*
 * Lays a task's lines from the Minute table into the sheet again and reads back its totals and
 * last line number. MinuteRecalcTask sums first, and only when the sums were read hands the
 * cursor, scroll and selection to ReloadMinuteGrid. The key in TaskCurrentlyOpen ties the methods
 * together: the reload sets it, the other queries filter on it. Moving the cursor onto another
 * task's row opens nothing here; the key is just left in PendingTaskOpen.
 */
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

// The fields laid from column 1, in order.
const QString LineFields = QStringLiteral(
    "IndexForWholeMinute, TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, TotalSupply, "
    "TimePerUnit, TotalTime, TotalCost");
// Has to equal the number of names in LineFields, since the loop reads the fields by position.
constexpr int LineFieldCount = 11;
constexpr int LastColumn = 256;

// Repainting off for the scope, back as it was on every way out.
class NoRepaint {
public:
    // The earlier state is kept rather than assumed on, so a hold inside another leaves repainting
    // off until the outer one ends.
    explicit NoRepaint(sheet::Workbook& book) : book_(book), before_(book.RepaintOn()) {
        book_.SetRepaint(false);
    }
    ~NoRepaint() { book_.SetRepaint(before_); }
    NoRepaint(const NoRepaint&) = delete;
    NoRepaint& operator=(const NoRepaint&) = delete;

private:
    sheet::Workbook& book_;
    bool before_;
};

} // namespace

bool PosteBuildUp::ReloadMinuteGrid(int row, int column, int topRow, bool wholeRows, int selEndRow,
                                    int selStartRow, const QString& taskKey) {
    sheet::Workbook& book = Book();
    NoRepaint noRepaint(book);
    QString key = taskKey;
    // Without a key from the caller, the first row that carries one names the task; this has to
    // come before the clearing, which wipes those rows.
    for (int r = 1, last = book.LastDataRow(); key.isEmpty() && r <= last; ++r)
        key = book.TextSRC(0, r, TaskKeyColumn).trimmed();
    if (key.isEmpty()) {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Erreur, réindexez le devis SVP !")),
                   ui::vbCritical);
        return false;
    }
    state_.TaskCurrentlyOpen = key;
    if (QuotationSlot* slot = window_.OwnSlot()) {
        slot->OpenMinuteTaskKeys = key;
        slot->CurrentTaskKeys = key;
    }

    // Old rows go first, or a task that lost lines would keep its former tail. The width covers
    // the wider of the two: data up to column 14 clears 14 columns, data up to column 6 still
    // clears 11.
    if (const int last = book.LastDataRow(); last > 0)
        book.ClearRange(1, 1, last, std::max(LineFieldCount, book.LastDataColumn()), sheet::ClearKind::All);
    int laid = 0;
    if (const db::DatabasePtr& d = state_.MinuteObjectDatabase; d && d->IsOpen()) {
        const db::RecordsetPtr lines =
            d->OpenRecordset(QStringLiteral("SELECT ") + LineFields +
                                 QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
                                                "ORDER BY LineNumber"),
                             db::dbOpenSnapshot, {key});
        for (; !lines->EOF_(); lines->MoveNext()) {
            ++laid;
            for (int f = 0; f < LineFieldCount; ++f) {
                const QVariant value = lines->Fields(f).Value();
                // A null field leaves its cell empty instead of showing 0.
                if (value.isNull())
                    continue;
                // Positions 1, 3 and 4 are TaskIndex, Description and Unit, laid as text;
                // Quantity, position 5, goes as a number into column 6.
                if (f == 1 || f == 3 || f == 4)
                    book.SetTextSRC(0, laid, f + 1, value.toString());
                else
                    book.SetNumberSRC(0, laid, f + 1, value.toDouble());
            }
        }
        lines->Close();
    }

    if (row <= 0)
        return true;
    book.SetActiveCell(row, std::max(column, 1));
    if (wholeRows) {
        // The two ends may come in either order.
        int first = std::min(selStartRow, selEndRow);
        int last = std::max(selStartRow, selEndRow);
        // Whole rows only over the task's own lines; otherwise the cursor cell alone.
        bool linesOnly = first >= 1;
        // With rows 3 to 8 selected and only 6 lines laid, row 7 has no key, so the selection
        // shrinks to the cursor cell.
        for (int r = first; linesOnly && r <= last; ++r)
            linesOnly = !book.TextSRC(0, r, TaskKeyColumn).isEmpty();
        if (linesOnly)
            book.SetSelection(first, 1, last, LastColumn);
        else
            book.SetSelection(row, std::max(column, 1), row, std::max(column, 1));
        book.SetActiveCell(row, std::max(column, 1));
    }
    if (topRow > 0)
        book.SetTopLeft(topRow, book.View().leftCol);
    return true;
}

void PosteBuildUp::GetLastLineOfTask() {
    // Zeroed first, so an early return or a failed read never leaves another task's number.
    LastLineOfTask = 0;
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen() || state_.TaskCurrentlyOpen.isEmpty())
        return;
    try {
        const db::RecordsetPtr last =
            d->OpenRecordset(QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ?"),
                             db::dbOpenSnapshot, {state_.TaskCurrentlyOpen});
        LastLineOfTask = last->EOF_() ? 0 : last->Fields(0).asInt();
        last->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the last line of the task was not read:" << e.what();
    }
}

void PosteBuildUp::PositionMinuteOnLine() {
    const sheet::Workbook& book = Book();
    int row = book.Row();
    // The last row is the sheet's end, not a line: the one before it stands for it.
    if (row > 1 && row == book.LastDataRow() + 1)
        --row;
    CurrentLineNumber = int32_t(book.NumberSRC(0, row, LineColumn));
    const QString key = book.TextSRC(0, row, TaskKeyColumn).trimmed();
    // A blank row or a row of the open task clears any pending key.
    PendingTaskOpen = !key.isEmpty() && key != state_.TaskCurrentlyOpen ? key : QString();
}

bool PosteBuildUp::RecalcTaskTotals() {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen() || state_.TaskCurrentlyOpen.isEmpty())
        return false;
    try {
        // TOTAL gives 0 over no rows where SUM would give null, so a task without lines still sums
        // to zero.
        const db::RecordsetPtr sums = d->OpenRecordset(
            QStringLiteral(
                "SELECT TOTAL(TotalSupply), TOTAL(TotalTime), TOTAL(TotalAmountForTime) FROM Minute "
                "WHERE TaskIndex = ? AND LineNumber > 0"),
            db::dbOpenSnapshot, {state_.TaskCurrentlyOpen});
        PxTotalFo = sums->Fields(0).asDouble();
        NbHrsTotal = sums->Fields(1).asDouble();
        PxTotalMo = sums->Fields(2).asDouble();
        sums->Close();
        MinuteInErrorCalc = false;
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the sheet's totals were not recalculated:" << e.what();
        MinuteInErrorCalc = true;
        return false;
    }
}

void PosteBuildUp::MinuteRecalcTask() {
    if (!RecalcTaskTotals())
        return;
    // The sheet is laid again at the same place.
    const sheet::Workbook& book = Book();
    // Held by value, because the reload clears the sheet and moves the cursor.
    const sheet::SheetView view = book.View();
    const auto& selection = view.selection;
    // Columns 1 to 256 count as whole rows, 1 to 11 do not; only the first selected range is
    // carried over.
    const bool wholeRows =
        !selection.empty() && selection.front().col1 == 1 && selection.front().col2 >= LastColumn;
    ReloadMinuteGrid(view.activeRow, view.activeCol, view.topRow, wholeRows,
                     selection.empty() ? 0 : selection.front().row2,
                     selection.empty() ? 0 : selection.front().row1, state_.TaskCurrentlyOpen);
}
