/*
 * Rebuilds the two-sheet bill workbook from the WordProc table and keeps its rows current.
 * ReadTasks turns the table into a list in display order; X_ScanDataFillSpreadSheet loads a blank
 * template and walks that list twice, plain tasks first and options after, and FinishSheets then
 * draws borders, titles and protection. The figures live on the task sheet (Arborescence), while
 * the Edition sheet mostly holds formulas pointing at it, and the designations go the other way.
 * state_.RunningRecall keeps the event handlers idle meanwhile. A single row can be rewritten
 * later from the current record of state_.WPRCloneRecordset, which relies on the keys and row
 * links the filling left on the task sheet.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"

#include "quotefile/TaskTextForm.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace BillCells;

namespace {

// The fields the bill reads, in the order TaskFromRecord takes them.
const QStringList& TaskFields() {
    // Built once, at the first call. The list is both the column list of the SELECT in ReadTasks
    // and the set of names TaskFieldPlaces looks up, so a field inserted in the middle shifts
    // every number in TaskFromRecord, and kMemoField too.
    static const QStringList fields = [] {
        QStringList f{QStringLiteral("WPRIndex"),
                      QStringLiteral("WPRPosOnScreen"),
                      QStringLiteral("WPRLabel"),
                      QStringLiteral("WPRIsAnOption"),
                      QStringLiteral("WPRUnit"),
                      QStringLiteral("WPRQuantity"),
                      QStringLiteral("WPRByTotal"),
                      QStringLiteral("WPRForcedMode"),
                      QStringLiteral("WPRForcedPricePerUnit"),
                      QStringLiteral("WPRForcedTotalPrice"),
                      QStringLiteral("WPRForcedCoeff"),
                      QStringLiteral("WPRCoeff"),
                      QStringLiteral("WPRDataIsWrong"),
                      QStringLiteral("WPRPRDataFromMinute"),
                      QStringLiteral("WPRForcedSellingPricePerUnit"),
                      QStringLiteral("WPRForcedSellingTotalPrice"),
                      QStringLiteral("WPRSellingPricePerUnit"),
                      QStringLiteral("WPRSellingTotalPrice"),
                      QStringLiteral("WPRTotalPVFromMinute"),
                      QStringLiteral("WPRPVAfterCoeffs"),
                      QStringLiteral("WPRtotalPrice"),
                      QStringLiteral("TheTaskOwner"),
                      QStringLiteral("WPRDataMemo")};
        // These five take places 23 to 27 of the list.
        for (int k = 1; k <= 5; ++k)
            f << QStringLiteral("TheAlternateQty%1").arg(k);
        // Padded to two digits, so the names run from WPRBordValue01 to WPRBordValue05, at places
        // 28 to 32.
        for (int k = 1; k <= 5; ++k)
            f << QStringLiteral("WPRBordValue%1").arg(k, 2, 10, QLatin1Char('0'));
        return f;
    }();
    return fields;
}

// Where TaskFromRecord finds the memo.
constexpr int kMemoField = 22;

// The places of TaskFields() among a recordset's fields, found by name once for the recordset the
// bill last read a task row from: the window's task cursor, read at every close of a build-up
// sheet, where each name cost a look-up among the task table's fields.
const std::vector<int>& TaskFieldPlaces(const db::RecordsetPtr& rs) {
    // A weak pointer does not keep a closed recordset alive. Once the recordset is gone, lock()
    // gives null, which differs from the live one passed in, so a new recordset at the same
    // address cannot inherit stale places.
    static std::weak_ptr<db::Recordset> of;
    static int fieldCount = -1;
    static std::vector<int> places;
    if (of.lock() != rs || fieldCount != rs->FieldCount() || places.empty()) {
        // Built aside and moved in at the end: if a look-up throws halfway, the cached places
        // still belong to the recordset noted in "of".
        std::vector<int> found;
        found.reserve(size_t(TaskFields().size()));
        for (const QString& name : TaskFields()) {
            // The field's own place, checked: the field the name finds is the one at that place,
            // else the name is looked up at each read as before.
            db::Field& field = rs->Fields(name);
            const int place = field.OrdinalPosition();
            // -1 tells the reader of the row to go by name for this field.
            found.push_back(place >= 0 && place < rs->FieldCount() && &rs->Fields(place) == &field ? place : -1);
        }
        places = std::move(found);
        of = rs;
        fieldCount = rs->FieldCount();
    }
    return places;
}

// Both readers of WordProc stop at the first such index instead of skipping it, so rows that sort
// after it are not read either.
bool IsEndMarker(const QString& index) {
    return index.startsWith(QLatin1String("FF")) || index.startsWith(QLatin1String("ZZ"));
}

bool Set(const QVariant& v) {
    return !db::IsNull(v);
}

// Null counts as false and any other number than 0 as true, which covers the -1 that this code
// writes for true.
bool Truth(const QVariant& v) {
    return Set(v) && v.toDouble() != 0;
}

constexpr int32_t kRed = 255;

} // namespace

// Purely positional: v must follow the order of TaskFields(). A place past the end of the list
// gives an empty QVariant, hence 0, false or an empty string. The level and the parent flag depend
// on the index and on the neighbouring task, so the callers set them afterwards.
PosteBill::BillTask PosteBill::TaskFromRecord(const QVariantList& v) {
    BillTask t;
    t.index = v.value(0).toString();
    t.position = v.value(1).toInt();
    t.label = basic::Trim(v.value(2).toString());
    t.isAnOption = v.value(3).toInt();
    t.unit = v.value(4);
    t.quantity = v.value(5);
    t.byTotal = Truth(v.value(6));
    t.forcedMode = Truth(v.value(7));
    t.forcedPricePerUnit = v.value(8);
    t.forcedTotalPrice = v.value(9);
    t.forcedCoeff = v.value(10);
    t.coeff = v.value(11);
    t.dataIsWrong = Truth(v.value(12));
    t.prDataFromMinute = v.value(13);
    t.forcedSellingPricePerUnit = v.value(14);
    t.forcedSellingTotalPrice = v.value(15);
    t.sellingPricePerUnit = v.value(16);
    t.sellingTotalPrice = v.value(17);
    t.totalPVFromMinute = v.value(18);
    t.pvAfterCoeffs = v.value(19);
    t.totalPrice = v.value(20);
    t.owner = v.value(21);
    t.memo = v.value(22).toString();
    for (size_t k = 0; k < 5; ++k) {
        t.alternateQty[k] = v.value(23 + int(k));
        t.bordValue[k] = v.value(28 + int(k));
    }
    return t;
}

// Returns the tasks in display order with level and parent filled in, or an empty list when no
// database is open. Besides reading, it may rewrite oversized memos in the table, in which case it
// sets MemosCompacted and flags the file as needing a save.
std::vector<PosteBill::BillTask> PosteBill::ReadTasks() {
    std::vector<BillTask> tasks;
    if (!state_.WPRObject)
        return tasks;
    // The columns are selected in list order, so field i of the record is value i for
    // TaskFromRecord. The snapshot keeps the walk apart from the memo updates made inside the
    // loop. WPRIndex settles the order of tasks sharing a position.
    const db::RecordsetPtr rs = state_.WPRObject->OpenRecordset(
        QStringLiteral("SELECT ") + TaskFields().join(QStringLiteral(", ")) +
            QStringLiteral(" FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
        db::dbOpenSnapshot);
    const int count = int(TaskFields().size());
    QVariantList values;
    values.reserve(count);
    for (; !rs->EOF_(); rs->MoveNext()) {
        values.clear();
        for (int i = 0; i < count; ++i)
            values << rs->Fields(i).Value();
        BillTask task = TaskFromRecord(values);
        if (IsEndMarker(task.index))
            break;
        // An index without a level has no place in the tree, so it is dropped before the parent
        // test below compares neighbours.
        task.level = Wendrix::GetIndexLevel(task.index);
        if (task.level == 0)
            continue;
        // A memo grown past what a cell holds loses its trailing blank blocks; the reindex then
        // offers to optimise the file.
        const TaskTextForm::StoredText stored = TaskTextForm::ReadStored(task.memo);
        if (stored.compact) {
            state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataMemo = ? WHERE WPRIndex = ?"),
                                      {stored.compacted, task.index});
            task.memo = stored.text;
            MemosCompacted = true;
            window_.SetNeedToSave();
        }
        tasks.push_back(std::move(task));
    }
    rs->Close();
    // A task is a parent when the task after it in display order is deeper.
    for (size_t i = 0; i + 1 < tasks.size(); ++i)
        tasks[i].parent = tasks[i + 1].level > tasks[i].level;
    return tasks;
}

// Writes the four forcing fields together, so that the table keeps the same mode and values as the
// task in hand.
void PosteBill::StoreForcedState(const BillTask& task) {
    if (!state_.WPRObject)
        return;
    state_.WPRObject->Execute(
        QStringLiteral("UPDATE WordProc SET WPRForcedMode = ?, WPRForcedCoeff = ?, "
                       "WPRForcedPricePerUnit = ?, WPRForcedTotalPrice = ? "
                       "WHERE WPRIndex = ?"),
        {task.forcedMode, task.forcedCoeff, task.forcedPricePerUnit, task.forcedTotalPrice, task.index});
}

// A database error is only logged: this is called in the middle of writing a row, and the rest of
// the row must still be written.
void PosteBill::MarkTaskWrong(const QString& index) {
    try {
        if (state_.WPRObject)
            state_.WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"), {index});
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: task" << index << "not marked wrong:" << e.what();
    }
}

// A NaN or an infinity becomes an NA() formula, so the error shows in the cell and in the sums
// that read it instead of passing for a figure. The wrong-data mark goes to the table only; the
// BillTask in hand keeps its own flag until the task is read again.
void PosteBill::WriteNumber(int sheetNumber, int row, int col, double value, const QString& taskIndex) {
    if (std::isfinite(value)) {
        Book().SetNumberSRC(sheetNumber, row, col, value);
        return;
    }
    qCWarning(lcQuotewin) << "bill: task" << taskIndex << "gave" << value << "in" << Cell(col, row);
    Book().SetFormulaSRC(sheetNumber, row, col, QStringLiteral("NA()"));
    MarkTaskWrong(taskIndex);
}

// Copies a whole cell format from the templates that X_ScanDataFillSpreadSheet lays out in row 1
// of the Edition sheet: columns 22 and 23 serve the task sheet, 24 and 25 the Edition sheet. With
// a presentationRow of 0 only the task sheet is repainted.
void PosteBill::RepaintPriceCell(int taskRow, int col, int presentationRow, bool fromBuildUp) {
    sheet::Workbook& book = Book();
    // Black templates W1 and Y1, red ones V1 and X1: only the look is taken, the content stays.
    const sheet::CellFormat taskLook = book.Formats().FormatSRC(EditionSheet, 1, fromBuildUp ? 22 : 23);
    const sheet::CellFormat billLook = book.Formats().FormatSRC(EditionSheet, 1, fromBuildUp ? 24 : 25);
    Format(book, TaskSheet, taskRow, col, taskRow, col, [&](sheet::CellFormat& f) { f = taskLook; });
    if (presentationRow > 0)
        Format(book, EditionSheet, presentationRow, col, presentationRow, col,
               [&](sheet::CellFormat& f) { f = billLook; });
}

// Works on the record the clone recordset stands on, so the caller must have moved it to the task
// shown in taskRow. Nothing is written at the end of the recordset or for an index without a
// level.
void PosteBill::WriteTaskRowValues(int32_t taskRow, int16_t fillMode, int32_t presentationRow) {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    if (!rs || rs->EOF_())
        return;
    // The row shows no memo: the task's memo, a large field, is left unread.
    const std::vector<int>& places = TaskFieldPlaces(rs);
    QVariantList values;
    values.reserve(int(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
        // An empty value holds the memo's place, so that the fields after it keep their numbers.
        if (int(i) == kMemoField)
            values << QVariant();
        else
            values << (places[i] >= 0 ? rs->Fields(places[i]) : rs->Fields(TaskFields()[qsizetype(i)])).Value();
    }
    BillTask task = TaskFromRecord(values);
    task.level = Wendrix::GetIndexLevel(task.index);
    if (task.level == 0)
        return;
    // With no task list at hand, the parent flag comes from the key in the row below. The length
    // test rules out an empty cell under the last task and any text that is not a full index. The
    // keys must therefore be up to date, which RebuildBordereauRows sees to.
    const QString next = Book().TextSRC(TaskSheet, taskRow + 1, kKey);
    task.parent = next.size() == 16 && Wendrix::GetIndexLevel(next) > task.level;
    // Only a fill knows the Edition row in advance. Otherwise it is read from the link that
    // WriteTaskRows left in this row.
    if (fillMode != -1)
        presentationRow = int32_t(Book().NumberSRC(TaskSheet, taskRow, kHeadingRow));
    WriteTaskRowValues(task, taskRow, fillMode, presentationRow);
}

// Writes the figures, flags and per-level columns of task row t; e is its row on the Edition
// sheet. A fillMode of -1 also sets the look of the price and coefficient cells. The forced values
// in task may be normalised here, which is why it is taken by reference.
void PosteBill::WriteTaskRowValues(BillTask& task, int32_t t, int16_t fillMode, int32_t e) {
    sheet::Workbook& book = Book();
    // The row's cells feed the sums of every level above: they are recalculated once, with the
    // whole row written, rather than after each cell.
    const auto hold = book.Calc().DeferRecalc();
    const bool fill = fillMode == -1;
    // The earlier setting is put back at the end, because during a complete filling painting is
    // already off and must stay off.
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    const QString row = QString::number(t);
    // The row mostly holds what it is given already (a task closed into the bill with the figures
    // it shows, a bill priced again with nothing changed): a cell written again with its own content
    // would be compiled and recalculated, with every level's sums above it, for nothing.
    const auto holds = [&](int col, double value) {
        // A cell with a formula never counts as holding the value, even when its result is equal:
        // it would change again with its sources. The sign test tells -0 from 0, which compare
        // equal.
        if (book.HasFormulaSRC(TaskSheet, t, col))
            return false;
        const sheet::CellValue held = book.ValueSRC(TaskSheet, t, col);
        return held.kind == sheet::CellKind::Number && held.number == value &&
               std::signbit(held.number) == std::signbit(value);
    };
    const auto formula = [&](int col, const QString& text) {
        if (book.FormulaSRC(TaskSheet, t, col) != text)
            book.SetFormulaSRC(TaskSheet, t, col, text);
    };
    // For constants written by this code. Figures from the table go through number below, which
    // sends a value that is not finite to WriteNumber even if the cell already shows an error, so
    // that the task gets its mark.
    const auto plain = [&](int col, double value) {
        if (!holds(col, value))
            book.SetNumberSRC(TaskSheet, t, col, value);
    };
    const auto number = [&](int col, double value) {
        if (!std::isfinite(value) || !holds(col, value))
            WriteNumber(TaskSheet, t, col, value, task.index);
    };

    // A parent has no owner of its own, so its owner cell is emptied and locked. Its price and
    // total cells are not written in this branch.
    if (task.parent) {
        book.Ranges().ClearCells(TaskSheet, sheet::Range{t, kOwner, t, kOwner}, sheet::ClearKind::Contents);
        Format(book, TaskSheet, t, kOwner, t, kOwner, [](sheet::CellFormat& f) { f.locked = true; });
        Unlock(book, TaskSheet, t, kAlternateQty, t, kAlternateQty + 4);
    } else {
        // A forced task needs what it is forced with; one without it is an unforced task.
        const bool wasForced = task.forcedMode;
        // Noted before the values are cleared below. Without it, leftovers on an unforced task
        // would be wiped in memory but stay in the table.
        const bool hadForcedValues =
            Set(task.forcedCoeff) || Set(task.forcedPricePerUnit) || Set(task.forcedTotalPrice);
        if (!task.forcedMode) {
            // Forcing by total needs a total and forcing by unit price a unit price; a coefficient
            // serves for both. A task by total with only a forced unit price therefore loses its
            // forced mode.
            task.forcedCoeff = task.forcedPricePerUnit = task.forcedTotalPrice = QVariant();
        } else if (!Set(task.forcedCoeff) &&
                   !Set(task.byTotal ? task.forcedTotalPrice : task.forcedPricePerUnit)) {
            task.forcedMode = false;
        }
        // The table is touched only when something was put right, so a normal row costs no update.
        if (task.forcedMode != wasForced || (!wasForced && hadForcedValues))
            StoreForcedState(task);

        // The price is entered in one column and the other is derived from it: by total, F holds
        // the figure and E follows; otherwise E holds it and F is E times D.
        const int priceCol = task.byTotal ? kTotal : kUnitPrice;
        const int otherCol = task.byTotal ? kUnitPrice : kTotal;
        const bool bySelling = (window_.EnvirWord & 0x800) != 0 && (window_.EHPrintWord & 0x200) == 0;
        const QVariant unforced =
            bySelling ? (task.byTotal ? task.forcedSellingTotalPrice : task.forcedSellingPricePerUnit)
                      : task.prDataFromMinute;
        const QVariant forced = task.byTotal ? task.forcedTotalPrice : task.forcedPricePerUnit;
        // The mode alone is not enough: a task forced only by its coefficient keeps its unforced
        // price. A forced price also wins over wrong data, so NA() appears only when there is
        // none.
        const bool priceForced = task.forcedMode && Set(forced);
        if (task.dataIsWrong && !priceForced)
            formula(priceCol, QStringLiteral("NA()"));
        else
            number(priceCol, (priceForced ? forced : unforced).toDouble());
        // A total without a quantity gives a unit price of nothing, not a division by zero; wrong
        // data still show as an error.
        formula(otherCol, task.byTotal ? QStringLiteral("IF(D%1=0,F%1*0,F%1/D%1)").arg(row)
                                       : QStringLiteral("E%1*D%1").arg(row));
        // Price and coefficient are forced independently, so one cell can be red and bold while
        // the other stays plain.
        const bool coeffForced = task.forcedMode && Set(task.forcedCoeff);
        number(kCoeff, (coeffForced ? task.forcedCoeff : task.coeff).toDouble());
        if (fill) {
            const int32_t forcedFill = window_.ForcedCellsColor;
            const int32_t unforcedFill = window_.UnForcedCellsColor;
            const auto look = [&](int col, bool isForced) {
                Format(book, TaskSheet, t, col, t, col, [&](sheet::CellFormat& f) {
                    f.locked = false;
                    f.font.name = QStringLiteral("Arial");
                    f.font.size20 = 160;
                    f.font.bold = isForced;
                    f.font.color = book.Formats().MakeColor(isForced ? kRed : 0);
                    f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(isForced ? forcedFill : unforcedFill);
                });
            };
            look(priceCol, priceForced);
            look(kCoeff, coeffForced);
        }
        // Has to come after the fill above, whose look would cover the repaint, and before the
        // kFromBuildUp flag is rewritten further down: the old flag tells that the cell is still
        // red from a build-up and must go back to black.
        if (!task.forcedMode) {
            const bool fromBuildUp = Truth(task.totalPVFromMinute);
            if (!fromBuildUp && book.NumberSRC(TaskSheet, t, kFromBuildUp) == -1)
                RepaintPriceCell(t, priceCol, e, false);
            else if (fromBuildUp && e > 0)
                RepaintPriceCell(t, priceCol, e, true);
        }
        // The cell is written only when it differs. An empty owner is compared with an empty cell,
        // not with an empty text, so a blank owner causes no write either.
        const QString owner = basic::Trim(task.owner.toString());
        if (book.ValueSRC(TaskSheet, t, kOwner) != (owner.isEmpty() ? sheet::CellValue{} : sheet::CellValue::Text(owner)) ||
            book.HasFormulaSRC(TaskSheet, t, kOwner))
            book.SetTextSRC(TaskSheet, t, kOwner, owner);
        if (Set(task.owner) || fill)
            Unlock(book, TaskSheet, t, kOwner, t, kOwner);
    }

    // Only an option value of exactly 1 blanks the alternate quantities, while the option flag
    // below is set for any value other than 0.
    for (size_t k = 0; k < 5; ++k)
        number(kAlternateQty + int(k), task.isAnOption == 1 ? 0 : task.alternateQty[k].toDouble());

    // The task's own level receives its total and its price just below.
    for (int level = 1; level <= 8; ++level) {
        if (level == task.level)
            continue;
        plain(LevelTotalColumn(level), 0);
        plain(LevelPriceColumn(level), 0);
    }
    formula(LevelPriceColumn(task.level), QStringLiteral("F") + row);
    // NA() here carries the error into the level's sums, even when a forced price is shown in the
    // price cell.
    if (task.dataIsWrong)
        formula(LevelTotalColumn(task.level), QStringLiteral("NA()"));
    else
        number(LevelTotalColumn(task.level), task.totalPrice.toDouble());

    // Flags are stored as -1 and 0, the convention the test on kFromBuildUp above relies on.
    plain(kByTotal, task.byTotal ? -1 : 0);
    plain(kForced, task.forcedMode ? -1 : 0);
    plain(kOption, task.isAnOption != 0 ? -1 : 0);
    plain(kFromBuildUp, Truth(task.totalPVFromMinute) ? -1 : 0);

    // Selling prices: a failure of one leaves the cell as it was.
    try {
        // Either the selling prices are computed here from the price after coefficients, or the
        // stored ones are copied as they are.
        if (window_.EnvirWord & 0x800) {
            const double quantity = task.quantity.toDouble();
            if (quantity != 0) {
                // The total is made from the rounded unit price, so that the line multiplies out
                // as printed: 100 over a quantity of 3 gives 33.33 each and a total of 99.99.
                const double p = Wendrix::RoundValue(task.pvAfterCoeffs.toDouble() / quantity, 2);
                number(kSellingPerUnit, p);
                number(kForcedSellingPerUnit, p);
                number(kSellingTotalPrice, quantity * p);
                number(kForcedSellingTotal, quantity * p);
                // Replaces the coefficient written earlier in this row. A parent keeps 0, and a
                // shared coefficient takes the place of the task's own factors.
                double coefficient = 0;
                if (!task.parent) {
                    if (window_.EnvirWord & 0x4000) {
                        coefficient = window_.SharedBordereauCoeff;
                    } else {
                        // A factor of 0 counts as 1, as the pricing counts it.
                        coefficient = 1;
                        for (const QVariant& factor : task.bordValue)
                            if (Set(factor) && factor.toDouble() != 0)
                                coefficient *= factor.toDouble();
                    }
                }
                number(kCoeff, coefficient);
            } else {
                // No unit price can be drawn from a quantity of 0, so the four selling cells are
                // zeroed; the coefficient written earlier stays.
                for (int col = kSellingPerUnit; col <= kForcedSellingTotal; ++col)
                    plain(col, 0);
            }
        } else {
            // The order must follow the columns from kSellingPerUnit on, as the loop finds the
            // column by adding k. A null price leaves its cell alone.
            const std::array<const QVariant*, 4> selling{&task.sellingPricePerUnit, &task.sellingTotalPrice,
                                                         &task.forcedSellingPricePerUnit,
                                                         &task.forcedSellingTotalPrice};
            for (size_t k = 0; k < selling.size(); ++k)
                if (Set(*selling[k]))
                    number(kSellingPerUnit + int(k), selling[k]->toDouble());
        }
    } catch (const basic::Error& err) {
        qCWarning(lcQuotewin) << "bill: selling prices of" << task.index << "not written:" << err.what();
    }
    // Outside the try block, so a parent's coefficient ends at 0 whichever way the selling prices
    // went.
    if (task.parent)
        plain(kCoeff, 0);
    book.SetRepaint(repaint);
}

// Closes the parent standing in task row x with a subtotal at Edition row e. The figures are
// references to the parent's own row, so nothing is summed here. x of 0 or less means no parent is
// open at that level.
void PosteBill::WriteSubTotalRow(int32_t x, int32_t& e) {
    if (x <= 0)
        return;
    sheet::Workbook& book = Book();
    const QString taskRow = QString::number(x);
    // Replaces the link WriteTaskRows made to the parent's heading row. From now on kHeadingRow
    // gives the first Edition row of the parent and kLastRow its subtotal row.
    book.SetFormulaSRC(TaskSheet, x, kLastRow, QStringLiteral("Edition!M%1").arg(e));
    book.SetFormulaSRC(EditionSheet, e, kDesignation,
                       QStringLiteral("\"Sous total poste : \"&Arborescence!A") + taskRow);
    for (int col = kUnit; col <= kPosition; ++col)
        book.SetFormulaSRC(EditionSheet, e, col, QStringLiteral("Arborescence!") + Cell(col, x));
    book.SetFormulaSRC(EditionSheet, e, kLastRow, QStringLiteral("Arborescence!K%1+3").arg(x));
    book.SetFormulaSRC(EditionSheet, e, kHeadingRow, QStringLiteral("Row()"));
    Format(book, EditionSheet, e, kLabel, e, kSellingTotal, [&](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
    });
    Format(book, EditionSheet, e, kDesignation, e, kDesignation, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 4;
        f.alignment.wrap = true;
        f.alignment.vertical = 3;
    });
    Unlock(book, EditionSheet, e, kUnit, e, kQuantity);
    // One row for the subtotal and an empty one after it.
    e += 2;
}

// Writes one task on both sheets and moves e to the next free Edition row. The two rows refer to
// each other by formula instead of by fixed numbers, so the links keep up when rows are inserted.
void PosteBill::WriteTaskRows(BillTask& task, int32_t t, int32_t& e) {
    sheet::Workbook& book = Book();
    const bool bold = task.parent;
    Format(book, TaskSheet, t, kLabel, t, kSellingTotal, [&](sheet::CellFormat& f) {
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
        f.font.bold = bold;
        f.borders[sheet::kLeft].style = 1;
        f.borders[sheet::kRight].style = 1;
    });
    book.SetTextSRC(TaskSheet, t, kLabel, task.label);
    book.SetTextSRC(TaskSheet, t, kKey, task.index);
    book.SetNumberSRC(TaskSheet, t, kPosition, task.position);
    book.SetTextSRC(TaskSheet, t, kUnit, basic::Trim(task.unit.toString()));
    WriteNumber(TaskSheet, t, kQuantity, task.quantity.toDouble(), task.index);
    // Comes before the Edition row is dressed: the colours copied further down are those this call
    // gives the price and coefficient cells.
    WriteTaskRowValues(task, t, -1, e);
    const QString row = QString::number(t);
    // AM and AN show through only while M1 of this sheet is 0; FinishSheets sets it to -1 when the
    // selling prices are wrong, and both columns then turn to NA().
    book.SetFormulaSRC(TaskSheet, t, kSellingUnit, QStringLiteral("IF($M$1=0,AM%1,NA())").arg(row));
    book.SetFormulaSRC(TaskSheet, t, kSellingTotal, QStringLiteral("IF($M$1=0,AN%1,NA())").arg(row));
    // The designation text belongs to the Edition sheet, where the memo is restored, and the task
    // sheet only reads it.
    book.SetFormulaSRC(TaskSheet, t, kDesignation, QStringLiteral("Edition!B%1").arg(e));
    // For a leaf, first and last row stay the same. WriteSubTotalRow later moves the last row of a
    // parent of level 2 or deeper.
    book.SetFormulaSRC(TaskSheet, t, kLastRow, QStringLiteral("Edition!M%1").arg(e));
    book.SetFormulaSRC(TaskSheet, t, kHeadingRow, QStringLiteral("Edition!M%1").arg(e));

    const auto refer = [&](int col) {
        book.SetFormulaSRC(EditionSheet, e, col, QStringLiteral("Arborescence!") + Cell(col, t));
    };
    refer(kLabel);
    Unlock(book, EditionSheet, e, kLabel, e, kLabel);
    if (task.parent) {
        // A parent's heading carries no figures; they appear on its subtotal row. NODE stands
        // where a leaf has its index.
        book.SetTextSRC(EditionSheet, e, kKey, QStringLiteral("NODE"));
    } else {
        for (int col = kUnit; col <= kKey; ++col)
            refer(col);
        Unlock(book, EditionSheet, e, kUnit, e, kQuantity);
        // A reference brings the value but not the look, so the forced and unforced colours and
        // the lock are copied by hand.
        for (int col = kUnitPrice; col <= kCoeff; ++col) {
            const sheet::CellFormat source = book.Formats().FormatSRC(TaskSheet, t, col);
            Format(book, EditionSheet, e, col, e, col, [&](sheet::CellFormat& f) {
                f.font.color = source.font.color;
                f.font.bold = source.font.bold;
                f.fill = source.fill;
                f.locked = source.locked;
            });
        }
    }
    refer(kPosition);
    // Leads back to the task-sheet row: a task at position 5 stands in row 8, the same shift
    // RebuildBordereauRows applies through kFirstRow.
    book.SetFormulaSRC(EditionSheet, e, kLastRow, QStringLiteral("Arborescence!K%1+3").arg(t));
    book.SetFormulaSRC(EditionSheet, e, kHeadingRow, QStringLiteral("Row()"));
    Memos().RestoreRowFromMemo(task.memo, e);
    ++e;
}

// Refills the whole bill. The template and the tasks are read before the workbook is touched, so a
// failure in either leaves the old content. After that the workbook is replaced at once, and every
// cell, format and link is written anew.
void PosteBill::X_ScanDataFillSpreadSheet() {
    sheet::Workbook& book = Book();
    // The template first: when it cannot be read the bill stays as it was.
    sheet::Workbook fresh;
    try {
        BillTemplate::Load(fresh, ProgramFolder);
        // Sheets are addressed by number in the code and by name in the formulas, so both must
        // agree. A mismatch takes the same path as an unreadable file.
        if (fresh.NumSheets() < 2 || fresh.SheetIndex(QStringLiteral("Arborescence")) != TaskSheet ||
            fresh.SheetIndex(QStringLiteral("Edition")) != EditionSheet)
            throw basic::Error(sheet::err::DamagedFile, QStringLiteral("not a bill template"));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the template cannot be read:" << e.what();
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Impossible de trouver le fichier ")) +
                       ProgramFolder + Localize::KeepLiteral(QStringLiteral("PstSheet.VTS")) +
                       Localize::TranslateText(QStringLiteral(". Réinstallez Zexora.")),
                   ui::vbCritical);
        return;
    }
    std::vector<BillTask> tasks = ReadTasks();

    // The windows stay locked and the handlers idle for the whole filling, which lets window
    // messages run between tasks.
    QPointer<Poste> alive(&window_);
    std::optional<ui::WindowLockGuard> lock;
    // When a longer operation is already running, its own lock stays in force and is not released
    // at the end of this function.
    if (!LongOperationRunning)
        lock.emplace(ForMainOnly::EnableAllWindows, std::initializer_list<bool*>{&LongOperationRunning});
    window_.SetNeedToSave();
    ProgressLabels[0] = Localize::TranslateText(QStringLiteral("Remplissage feuille de bordereau..."));
    ProgressLabels[1] = QString();
    // Read now, since RestoreFrom replaces the workbook along with its active sheet.
    const int activeSheet = std::clamp(book.Sheet(), 1, 2);
    state_.RunningRecall = true;
    QWidget* control = window_.F1Book1(0);
    // isHidden looks at the control itself and not at its parents, so a bill inside a window that
    // is not on screen still counts as shown and gets shown again.
    const bool shown = control && !control->isHidden();
    if (control)
        control->setVisible(false);
    // However the filling ends, the handlers work again and the bill shows.
    struct Restore {
        PosteState& state;
        QPointer<QWidget> control;
        bool shown;
        // Declared after the window lock and so destroyed before it: the handlers work again by
        // the time the windows are released.
        ~Restore() {
            state.RunningRecall = false;
            if (control && shown)
                control->setVisible(true);
        }
    } restore{state_, control, shown};

    book.RestoreFrom(fresh);
    // With calculation on, each of the thousands of writes could recalculate the sheet. One Recalc
    // at the end does it for all.
    book.Calc().SetAutoRecalc(false);
    book.SetRepaint(false);
    for (int s : {TaskSheet, EditionSheet}) {
        book.SetMaxRow(sheet::kMaxRows, s);
        // Everything starts locked; the cells open to the user are unlocked one group at a time as
        // the rows are written. The lock takes effect when FinishSheets turns the protection on.
        Format(book, s, 1, 1, sheet::kMaxRows, s == TaskSheet ? kLastRow : kHeadingRow,
               [](sheet::CellFormat& f) { f.locked = true; });
        book.SetActiveCell(kFirstRow, kDesignation, s);
        if (s == TaskSheet || !SetRowManual)
            book.Layout().SetRowHeight(kFirstRow, sheet::kMaxRows, 240, s);
    }
    // The price templates: red and black, in the plain font and in the task-row font.
    const uint16_t priceCode = book.Styles().InternCode(QStringLiteral("# ##0.00;# ##0.00;0"));
    // These cells, V1 to Y1, are what RepaintPriceCell copies from. They lie in the columns
    // FinishSheets hides, and must exist before the first row is written.
    for (int col = 22; col <= 25; ++col) {
        const bool red = col == 22 || col == 24;
        const QString font = col <= 23 ? QStringLiteral("Arial") : window_.NTp.Name;
        Format(book, EditionSheet, 1, col, 1, col, [&](sheet::CellFormat& f) {
            f.font.name = font;
            f.font.size20 = 160;
            f.font.color = book.Formats().MakeColor(red ? kRed : 0);
            f.fill.pattern = 1;
            f.fill.foreground = book.Formats().MakeColor(window_.UnForcedCellsColor);
            f.borders[sheet::kLeft].style = 1;
            f.borders[sheet::kRight].style = 1;
            f.locked = false;
            f.numberFormat = priceCode;
        });
    }
    for (int id = book.Objects().FirstObjectId(EditionSheet); id != 0;
         id = book.Objects().NextObjectId(id, EditionSheet)) {
        sheet::DrawingObject mark = book.Objects().Object(id, EditionSheet);
        mark.printable = false;
        book.Objects().SetObject(mark, EditionSheet);
    }

    // e is the next free row of the Edition sheet and runs on through both passes. t is the last
    // row used on the task sheet and starts over in each, one above the first task row.
    int32_t e = kFirstRow;
    int32_t grandTotal = 0;
    int32_t firstPassLastRow = 0;
    int32_t t = 2;
    // The first pass writes the plain tasks and the grand total, the second the options
    // underneath. On the task sheet both share one block in display order: with A, option B and C,
    // pass 1 fills rows 3 and 5 and pass 2 puts B in row 4.
    for (int pass = 1; pass <= 2; ++pass) {
        // The open parent of each level, by its task-sheet row.
        std::array<int32_t, 10> open{};
        const auto closeFrom = [&](int level) {
            // Deepest first, so inner subtotals come before those around them. With parents open
            // at levels 2 and 3, a new task of level 2 closes 3 and then 2. Level 1 is left out,
            // as the grand total stands for it.
            for (int k = 8; k >= std::max(level, 2); --k) {
                if (open[size_t(k)] > 0)
                    WriteSubTotalRow(open[size_t(k)], e);
                open[size_t(k)] = 0;
            }
        };
        t = 2;
        int done = 0;
        for (BillTask& task : tasks) {
            // Once every 64 tasks, to keep the window alive without slowing the filling.
            if ((++done & 63) == 0) {
                ProgressLabels[1] = QStringLiteral("sur poste : %1  (%2)")
                                        .arg(task.position, 4, 10, QLatin1Char('0'))
                                        .arg(task.label);
                ui::DoEvents();
                // Messages handled by DoEvents can close the window, which empties the QPointer;
                // the filling then stops.
                if (!alive)
                    return;
            }
            const bool option = task.isAnOption != 0;
            if (pass == 1 && option) {
                // Keeps a blank row for the option, which pass 2 finds by its empty key.
                ++t;
                continue;
            }
            if (pass == 2 && !option) {
                // A plain parent of the same or a higher rank ends the option groups open before
                // it; a plain leaf lets them go on.
                if (task.parent)
                    closeFrom(task.level);
                continue;
            }
            if (pass == 2) {
                // Skips the rows pass 1 filled, down to the next blank one.
                while (!book.TextSRC(TaskSheet, t + 1, kKey).isEmpty())
                    ++t;
            }
            ++t;
            // Finished parents get their subtotals before this task takes its row, since both draw
            // from e.
            closeFrom(task.level);
            if (task.parent)
                open[size_t(task.level)] = t;
            WriteTaskRows(task, t, e);
        }
        closeFrom(2);
        if (pass == 1) {
            grandTotal = e;
            // Points the first task at the grand total as its last row, in place of the link to
            // its own heading.
            book.SetFormulaSRC(TaskSheet, kFirstRow, kLastRow, QStringLiteral("Edition!M%1").arg(e));
            book.SetTextSRC(EditionSheet, e, kDesignation,
                            QStringLiteral("MONTANT TOTAL (") + basic::Trim(window_.MasterMoney).toUpper() +
                                QStringLiteral(")"));
            for (int col : {kTotal, kSellingTotal, kKey, kPosition})
                book.SetFormulaSRC(EditionSheet, e, col,
                                   QStringLiteral("Arborescence!") + Cell(col, kFirstRow));
            book.SetFormulaSRC(EditionSheet, e, kLastRow, QStringLiteral("Arborescence!K3+3"));
            book.SetFormulaSRC(EditionSheet, e, kHeadingRow, QStringLiteral("Row()"));
            book.SetFormulaSRC(EditionSheet, 1, kHeadingRow, QStringLiteral("Edition!M%1").arg(e));
            // Leaves room for the free lines and the option title. With the total in row 40 and 6
            // free lines, the title goes to row 47 and the first option to row 50.
            e += window_.FreeBottomLines + 4;
            firstPassLastRow = t;
        }
    }
    // Pass 2 stops at the last option, which may lie above the last plain task, so the larger of
    // the two rows counts.
    FinishSheets(grandTotal, e, std::max(t, firstPassLastRow));

    book.SetSheet(activeSheet);
    book.SetActiveCell(kFirstRow, kDesignation, activeSheet);
    ProgressLabels[0] = QString();
    ProgressLabels[1] = QString();
    book.SetRepaint(true);
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
    // The lines under the grand total, once the row of the total reads.
    TaxLines().ImplanteTVAAndEuro(0);
}

// Dresses the filled sheets: g is the grand total row, last the row after the last one written and
// lastTaskRow the end of the task sheet. It moves the active sheet and the selection, which the
// caller sets again afterwards.
void PosteBill::FinishSheets(int32_t g, int32_t last, int32_t lastTaskRow) {
    sheet::Workbook& book = Book();
    // Borders apply to the selection, so the sheet is activated and the range selected first. A
    // range that ends before it starts is ignored.
    const auto outline = [&](int s, int r1, int r2, int thickness, bool verticals) {
        if (r2 < r1)
            return;
        book.SetSheet(s);
        book.Selections().SetSelection(r1, 1, r2, kSellingTotal, s);
        sheet::BorderChange change;
        change.outline = thickness;
        if (verticals)
            change.insideVertical = 1;
        book.Formats().SetBorders(change);
    };
    const int taskLast = std::max(lastTaskRow, kFirstRow);
    book.SetMaxRow(std::max(last, 1), EditionSheet);
    book.SetMaxRow(taskLast, TaskSheet);
    outline(TaskSheet, kFirstRow, taskLast, 1, true);
    Unlock(book, TaskSheet, kFirstRow, kLabel, taskLast, kQuantity);
    book.Protection().SetProtected(true, TaskSheet);

    book.Protection().SetProtected(true, EditionSheet);
    Format(book, EditionSheet, g, kLabel, g, kSellingTotal, [](sheet::CellFormat& f) { f.font.bold = true; });
    if (!SetRowManual) {
        book.Layout().SetRowHeightAuto(kFirstRow, kDesignation, last, kDesignation, true, EditionSheet);
        // After the automatic heights, which would otherwise resize the total row too.
        book.Layout().SetRowHeight(g, g, 384, EditionSheet);
    }
    outline(EditionSheet, kFirstRow, last, 5, true);
    outline(EditionSheet, 1, 2, 5, true);
    outline(EditionSheet, g, g, 5, false);
    if (MaxiTotalLine > 0)
        outline(EditionSheet, g + 1, g + MaxiTotalLine, 5, false);
    Format(book, EditionSheet, g, kQuantity, g, kSellingTotal, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 4;
        f.alignment.vertical = 2;
    });
    Format(book, EditionSheet, g, kDesignation, g, kDesignation,
           [&](sheet::CellFormat& f) { f.alignment.horizontal = int8_t(RowStyles().MTHAlign); });

    // The option section, under the tax lines and the comment zone.
    const int32_t title = g + window_.FreeBottomLines + 1;
    if (title < last) {
        // The frame drawn from the first row to the last also ran its vertical lines through the
        // free zone; they are wiped here, before the option section gets its own frame.
        if (window_.FreeBottomLines > 0)
            Format(book, EditionSheet, g + 1, kLabel, title - 1, kSellingTotal,
                   [](sheet::CellFormat& f) { f.borders = {}; });
        outline(EditionSheet, title, last, 5, true);
        Format(book, EditionSheet, title, kLabel, title, kSellingTotal, [&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = book.Formats().MakeColor(window_.GenHeaderColor);
            f.fill.background = book.Formats().MakeColor(window_.GenHeaderColor);
            f.borders[sheet::kBottom].style = 1;
            f.font.name = QStringLiteral("Arial");
            f.font.size20 = 320;
            f.font.bold = false;
            f.alignment.horizontal = 7;
            f.alignment.vertical = 2;
        });
        book.SetTextSRC(EditionSheet, title, kLabel, QStringLiteral("OPTIONS & VARIANTES"));
        if (!SetRowManual)
            book.Layout().SetRowHeight(title, title + 1, 512, EditionSheet);
    }

    // The last row number is passed on by formula: ROW() here, K1 of this sheet reads it and K1 of
    // the task sheet reads that. It stays right when rows move, and RebuildBordereauRows takes it
    // from K1.
    book.SetTextSRC(EditionSheet, last, kKey, QStringLiteral("LAST ROW"));
    book.SetFormulaSRC(EditionSheet, last, kPosition, QStringLiteral("ROW()"));
    book.SetFormulaSRC(EditionSheet, 1, kPosition, QStringLiteral("K%1").arg(last));
    book.SetMaxCol(sheet::kMaxCols, EditionSheet);
    // Hides the keys, the row links and the price templates in V1 to Y1. The columns from 27 on
    // remain visible and are unlocked just below.
    book.Layout().SetColHidden(kKey, 26, true, EditionSheet);
    Unlock(book, EditionSheet, 1, 27, last, sheet::kMaxCols);
    book.SetFormulaSRC(TaskSheet, 1, kPosition, QStringLiteral("Edition!K1"));
    book.SetFormulaSRC(TaskSheet, 1, kLastRow, QStringLiteral("Edition!M1"));
    book.SetActiveCell(kFirstRow, kDesignation, EditionSheet);

    outline(TaskSheet, 1, 2, 1, true);
    book.Layout().SetColHidden(kKey, kHeadingRow, true, TaskSheet);
    book.SetMaxCol(TaskSheetWidth(), TaskSheet);
    book.Protection().SetAllowResize(false);
    book.Protection().SetAllowDragFill(false);
    // The selling-price flag the formulas of column H and I read.
    book.SetNumberSRC(TaskSheet, 1, 13, window_.GlobalPVIsWrong ? -1 : 0);
    WriteTotalFormulas(kFirstRow, taskLast);
}

// Brings the keys and positions of the task sheet back in line with the table after the tree has
// changed. With keysOnly at 0 it also restyles the rows, rewrites the total formulas and may
// refill the whole bill. It ends by giving the windows back to the user.
void PosteBill::RebuildBordereauRows(int16_t keysOnly) {
    sheet::Workbook& book = Book();
    state_.RunningRecall = true;
    const int savedSheet = std::clamp(book.Sheet(), 1, 2);
    const int savedRow = book.Row(savedSheet);
    const int savedCol = book.Col(savedSheet);
    if (!SetRowManual) {
        // K1 of the Edition sheet holds the last row; an empty or zero value falls back to the
        // first row.
        const int last = std::max(kFirstRow, int(book.NumberSRC(EditionSheet, 1, kPosition)));
        book.Layout().SetRowHeightAuto(kFirstRow, kDesignation, last, kDesignation, true, EditionSheet);
    }
    // A failure is the caller's, but the handlers must not stay idle.
    struct Idle {
        bool& flag;
        ~Idle() { flag = false; }
    } idle{state_.RunningRecall};
    if (state_.WPRObject) {
        const db::RecordsetPtr rs = state_.WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
            db::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString index = rs->Fields(0).Value().toString();
            if (IsEndMarker(index))
                break;
            const int position = rs->Fields(1).Value().toInt();
            // The row follows from the position alone, so positions must match the rows on the
            // sheet. A position past the sheet's limit is passed over.
            const int row = position + kFirstRow;
            if (row > sheet::kMaxRows)
                continue;
            book.SetTextSRC(TaskSheet, row, kKey, index);
            book.SetNumberSRC(TaskSheet, row, kPosition, position);
        }
        rs->Close();
    }
    if (keysOnly == 0) {
        RowStyles().X_AssignFontsAndAlignment();
        book.SetSheet(TaskSheet);
        WriteTotalFormulas(kFirstRow, std::max(kFirstRow, book.LastDataRow(TaskSheet)));
    }
    book.SetSheet(savedSheet);
    // With keysOnly at -1 the cursor is kept out of the rows above the first task; otherwise it
    // returns to where it was.
    book.SetActiveCell(keysOnly == -1 ? std::max(savedRow, kFirstRow) : std::max(savedRow, 1), savedCol,
                       savedSheet);
    // Cleared already here, because the refill, the showing of the controls and the focus change
    // below run with working handlers. The guard above covers a failure on the way.
    state_.RunningRecall = false;
    if (keysOnly == 0) {
        // The main window's row buffer unless a caller put its own in place.
        const sheet::Workbook* buffer =
            MainBufferBook ? MainBufferBook() : PosteTree::BufferBook ? PosteTree::BufferBook() : nullptr;
        // The word REINDEX in row 1, column 3 of the buffer asks for a complete refill instead of
        // the row updates just made.
        if (buffer && buffer->NumSheets() >= 1 && buffer->TextSRC(1, 1, 3) == QStringLiteral("REINDEX"))
            ReindexCurrentFile(-1);
    }
    // The tree operation that asked for the rebuild locked the windows and hid the bill.
    if (window_.SSPanel5)
        window_.SSPanel5->setVisible(false);
    ui::SetBusyCursor(false);
    if (QWidget* control = window_.F1Book1(0)) {
        control->setVisible(true);
        control->setEnabled(true);
    }
    if (QWidget* tree = window_.Catalog()) {
        tree->setVisible(true);
        tree->setEnabled(true);
    }
    // Comes after the possible refill, which sees the flag still set by the calling operation and
    // so leaves the locking to it.
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
    ForMainOnly::SetGlobalPVIsWrong(window_.GlobalPVIsWrong);
    window_.GiveFocusTOActiveControl();
}

// Moves the clone recordset off its end, where WriteTaskRowValues would find no record and write
// nothing. On an empty table the failed move is logged and the recordset stays as it is.
void PosteBill::AssignRecordsets() {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    if (!rs)
        return;
    try {
        if (rs->EOF_())
            rs->MoveFirst();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the task recordset has no first record:" << e.what();
    }
}

// The refill replaces the whole workbook with its formats, so the column formatting has to follow
// it. It also runs when the template could not be read, then on the old bill.
void PosteBill::ReindexCurrentFile(int16_t /*mode*/) {
    X_ScanDataFillSpreadSheet();
    FormatTheColsRounded();
}
