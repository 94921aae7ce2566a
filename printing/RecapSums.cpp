/*
 * Adds up the cost lines of build-up sheets into totals per supply kind, labour kind and
 * user-defined field. Sum first walks the task table to find the branch under the requested task.
 * A task without children has its own sheet summed as it is; otherwise the sheets of the branch's
 * leaves are summed one by one with a single shared statement and merged with RecapSums::Add,
 * weighted by quantity. SheetQuery fixes the column order that SumSheetWith reads by number, so
 * the two must change together.
 */
#include "printing/RecapSums.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"

#include <cmath>

namespace {

// Null counts as 0, so an unfilled column never stops a sum.
double Number(const QVariant& v) {
    return db::IsNull(v) ? 0.0 : v.toDouble();
}

// Kinds index arrays of 100 entries. A line whose kind lies outside 0 to 99 is left out of those
// totals.
bool IsKind(int k) {
    return k >= 0 && k < 100;
}

struct Task {
    QString index;
    QString label;
    double internalQuantity = 0;
};

} // namespace

void RecapSums::Add(const RecapSums& sheet, double factor) {
    for (size_t k = 0; k < 100; ++k) {
        supply[k] += sheet.supply[k] * factor;
        forced[k] += sheet.forced[k] * factor;
        hours[k] += sheet.hours[k] * factor;
        labour[k] += sheet.labour[k] * factor;
        user[k] += sheet.user[k] * factor;
        // A flag is not weighted: one sheet in error marks the field for the whole recap, even
        // with a factor of 0.
        userError[k] = userError[k] || sheet.userError[k];
    }
}

namespace RecapSum {

QString UserFieldName(int field) {
    // Field 36 gives FreeUSERNumField01 and field 95 gives FreeUSERNumField60, the number being
    // padded to two digits.
    return QStringLiteral("FreeUSERNumField%1").arg(field - 35, 2, 10, QLatin1Char('0'));
}

int LevelPosition(const QString& index) {
    // For "0102030000000000" the pairs from position 14 down to 6 are "00", and "03" at 4 is the
    // first that is not, so the result is 4. An index of zeros gives 0, as does one with only its
    // first pair set.
    for (int pos = 14; pos >= 0; pos -= 2)
        if (index.size() >= pos + 2 && index.mid(pos, 2) != QLatin1String("00"))
            return pos;
    return 0;
}

QString SheetQuery(const std::vector<int>& userFields, bool ranged) {
    // These ten columns are fields 0 to 9 in SumSheetWith, and the user-defined ones follow from
    // 10 in the order of userFields.
    QString sql = QStringLiteral("SELECT Quantity, PricePerUnit, CoeffOnPrice, LocalDouble, SupplyKind, PriceOff, "
                                 "FreeDouble2, TimePerUnit, CoeffOnTime, TimeKind");
    for (int field : userFields)
        sql += QStringLiteral(", ") + UserFieldName(field);
    sql += QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber >= ?");
    if (ranged)
        sql += QStringLiteral(" AND LineNumber <= ?");
    return sql + QStringLiteral(" ORDER BY LineNumber");
}

RecapSums SumSheet(db::Database& minute, const QuotationSlot& slot, const QString& task, int firstLine,
                   int lastLine, const std::vector<int>& userFields) {
    return SumSheetWith(minute, SheetQuery(userFields, firstLine > 0 && lastLine > 0), slot, task, firstLine,
                        lastLine, userFields);
}

// The statement must come from SheetQuery with the same userFields, and with a range exactly when
// both line numbers are above 0; otherwise the parameters or the columns no longer match. Field
// numbers start at 36, which becomes entry 0.
RecapSums SumSheetWith(db::Database& minute, const QString& sql, const QuotationSlot& slot, const QString& task,
                       int firstLine, int lastLine, const std::vector<int>& userFields) {
    RecapSums sums;
    const bool ranged = firstLine > 0 && lastLine > 0;
    QVariantList params{task, ranged ? firstLine : 1};
    if (ranged)
        params << lastLine;
    const db::RecordsetPtr r = minute.OpenRecordset(sql, db::dbOpenSnapshot, params);
    for (; !r->EOF_(); r->MoveNext()) {
        const double quantity = Number(r->Fields(0).Value());
        double coeff = Number(r->Fields(2).Value());
        // A coefficient of 0 or Null means none was given and counts 1, or the line would cost
        // nothing.
        if (coeff == 0)
            coeff = 1;
        const int currency = int(Number(r->Fields(3).Value()));
        const int kind = int(Number(r->Fields(4).Value()));
        double supply = quantity * Number(r->Fields(1).Value()) * coeff;
        // Currency 0, or a number outside the table, leaves the amount unconverted.
        if (currency >= 1 && currency < 100)
            supply *= slot.CurrencyRates[size_t(currency)];
        // Rounded before the reduction and not after it: 3 at 10 with coefficient 1.1 gives 33.00,
        // and a PriceOff of 10 then leaves 29.7.
        supply = Wendrix::RoundValue(supply, 2);
        supply -= Number(r->Fields(5).Value()) / 100 * supply;
        if (IsKind(kind)) {
            sums.supply[size_t(kind)] += supply;
            sums.forced[size_t(kind)] += quantity * Number(r->Fields(6).Value());
        }
        double timeCoeff = Number(r->Fields(8).Value());
        if (timeCoeff == 0)
            timeCoeff = 1;
        const int labourKind = int(Number(r->Fields(9).Value()));
        if (IsKind(labourKind)) {
            // Labour is worked out from the rounded hours, so the two totals agree line by line: 2
            // units of 1.5 with a rate unit and coefficient of 1 give 3 hours, which at 40 cost
            // 120.
            const double hours = Wendrix::RoundValue(quantity * Number(r->Fields(7).Value()) *
                                                         slot.HourlyRateUnitsPerHour[size_t(labourKind)] * timeCoeff,
                                                     4);
            sums.hours[size_t(labourKind)] += hours;
            sums.labour[size_t(labourKind)] +=
                Wendrix::RoundValue(hours * slot.HourlyRatesInBase[size_t(labourKind)], 4);
        }
        for (size_t i = 0; i < userFields.size(); ++i) {
            const size_t n = size_t(userFields[i] - 36);
            const double value = Number(r->Fields(10 + int(i)).Value());
            // The mark is a stored constant and not a computed result, hence the exact comparison.
            // It raises the flag and stays out of the sum.
            if (value == kCalculationErrorMark)
                sums.userError[n] = true;
            else
                sums.user[n] += value;
        }
    }
    r->Close();
    return sums;
}

RecapSums Sum(db::Database& minute, db::Database& tasks, const QuotationSlot& slot, const RecapRequest& request,
              bool& hasChildren, const std::function<void(const QString& label)>& progress) {
    // The branch in screen order from the task itself; the walk leaves it at the first task whose
    // pair at the task's level differs, or at the end marker.
    std::vector<Task> branch;
    {
        const db::RecordsetPtr start = tasks.OpenRecordset(
            QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot,
            {request.taskIndex});
        // A task missing from the table starts the walk at 0; no row then matches, the branch
        // stays empty and the request is treated as a task without children.
        const int position = start->EOF_() ? 0 : start->Fields(0).Value().toInt();
        start->Close();
        const int level = LevelPosition(request.taskIndex);
        const QString pair = request.taskIndex.mid(level, 2);
        const db::RecordsetPtr r = tasks.OpenRecordset(
            QStringLiteral("SELECT WPRIndex, WPRLabel, WPRInternalQuantity FROM WordProc WHERE WPRPosOnScreen >= ? "
                           "ORDER BY WPRPosOnScreen, WPRIndex"),
            db::dbOpenSnapshot, {position});
        bool first = true;
        for (; !r->EOF_(); r->MoveNext()) {
            const QString index = r->Fields(0).Value().toString();
            // Other rows may share the start position and sort before the task, so they are
            // skipped until it turns up.
            if (first && index != request.taskIndex)
                continue;
            // From "01020000..." the level is 2 and the pair "02": "01020100..." stays in the
            // branch, "01030000..." ends it.
            if (index.startsWith(QLatin1String("FF")) || (!first && index.mid(level, 2) != pair))
                break;
            first = false;
            branch.push_back({index, r->Fields(1).Value().toString(), Number(r->Fields(2).Value())});
        }
        r->Close();
    }
    // A task has children when the next task of the walk lies deeper under it.
    const auto parent = [&](size_t i) {
        // The last task of the walk has nothing after it, so it is a leaf.
        if (i + 1 >= branch.size())
            return false;
        const int level = LevelPosition(branch[i].index);
        return LevelPosition(branch[i + 1].index) > level &&
               branch[i + 1].index.left(level + 2) == branch[i].index.left(level + 2);
    };
    // Set before any sheet is read, so the caller knows it even when a sum below fails.
    hasChildren = !branch.empty() && parent(0);
    if (!hasChildren) {
        if (progress && !branch.empty())
            progress(branch.front().label);
        return SumSheet(minute, slot, request.taskIndex, request.firstLine, request.lastLine, request.userFields);
    }
    RecapSums recap;
    const QString sql = SheetQuery(request.userFields, false);
    double branchQuantity = branch.front().internalQuantity;
    // The divisor for every leaf: with a branch quantity of 4, a leaf of quantity 2 counts 0.5
    // times. Taking 1 for 0 avoids dividing by zero.
    if (branchQuantity == 0)
        branchQuantity = 1;
    for (size_t i = 0; i < branch.size(); ++i) {
        if (progress)
            progress(branch[i].label);
        // Only leaves are added; a chapter shows in the progress, but its own sheet is not summed.
        if (parent(i))
            continue;
        recap.Add(SumSheetWith(minute, sql, slot, branch[i].index, 0, 0, request.userFields),
                  branch[i].internalQuantity / branchQuantity);
    }
    return recap;
}

} // namespace RecapSum
