/*
 * Copies task quantities to and from one of five scenario columns, in the file's records and in
 * the cells of the task sheet together. The dialog opened by Show calls back through the link;
 * both directions end in Copy, which walks the tasks in screen order and writes each value to the
 * record and then to its cell. The records are covered by a transaction but the cells are not, so
 * when a copy fails LayCellsFromFile fills the cells again from the file. The window's save and
 * refresh marks are set after a successful copy.
 */
#include "quotewin/bill/BillScenarios.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kTaskSheet = 1;
// A task's row of the task sheet is its position on screen plus this.
constexpr int kFirstRowOffset = 3;

QString ScenarioField(int n) {
    return QStringLiteral("TheAlternateQty%1").arg(n);
}

// Records whose key starts with FF or ZZ are passed over in both the copy and the repair, so
// neither their fields nor a sheet row is touched.
bool IsEndMarker(const QString& index) {
    return index.startsWith(QLatin1String("FF")) || index.startsWith(QLatin1String("ZZ"));
}

} // namespace

void BillScenarios::Show(Poste& window) {
    // The link is declared before the dialog and so outlives it. The inner braces destroy the
    // dialog before the focus is handed back to the window.
    BillScenarios link(window);
    {
        Simulations dialog(link, &window);
        ui::ShowModal(dialog, window);
    }
    window.GiveFocusTOActiveControl();
}

bool BillScenarios::SimColumnsShown() const {
    return window_.TheSimColsAreShown;
}

void BillScenarios::SetSimColumnsShown(bool shown) {
    window_.TheSimColsAreShown = shown;
}

void BillScenarios::ScenarioIntoQuantities(int n) {
    Copy(n, true);
}

void BillScenarios::QuantitiesIntoScenario(int n) {
    Copy(n, false);
}

void BillScenarios::Copy(int n, bool intoQuantities) {
    PosteState& state = window_.State();
    const db::RecordsetPtr tasks = state.WPRCloneRecordset;
    // The range test must stay ahead of the statements below: n becomes part of a field name,
    // which cannot be bound as a parameter, and also a column offset. With n = 3 the field is
    // TheAlternateQty3 and the column kAlternateQty + 2.
    if (!tasks || n < 1 || n > 5)
        return;
    sheet::Workbook& book = window_.Bill().Book();
    const int scenarioCol = BillCells::kAlternateQty + n - 1;
    const QString scenario = ScenarioField(n);
    // All of the copy or nothing of it reaches the file (the task view keeps no undo point: the
    // copy is final once made).
    try {
        BillArithmetic::Transaction copy(window_.MyWorkspace());
        db::Database& d = *state.WPRObject;
        const QString optionZero = QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 0 WHERE WPRIndex = ?");
        const QString setQuantity = QStringLiteral("UPDATE WordProc SET WPRQuantity = ? WHERE WPRIndex = ?");
        const QString setScenario = QStringLiteral("UPDATE WordProc SET ") + scenario +
                                    QStringLiteral(" = ? WHERE WPRIndex = ?");
        {
            // The tasks in screen order, as the task recordset's screen index walks them.
            const db::RecordsetPtr r = d.OpenRecordset(
                QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRQuantity, WPRIsAnOption FROM WordProc ORDER BY "
                               "WPRPosOnScreen, WPRIndex"),
                db::dbOpenSnapshot);
            for (; !r->EOF_(); r->MoveNext()) {
                const QString index = r->Fields(0).Value().toString();
                if (IsEndMarker(index))
                    continue;
                // Position 0 on screen is row 3 of the sheet, position 7 is row 10.
                const int row = r->Fields(1).Value().toInt() + kFirstRowOffset;
                const QVariant quantity = r->Fields(2).Value();
                if (intoQuantities) {
                    // A task with a null quantity keeps it: neither the record nor the cell
                    // receives the scenario's value. In the other direction such a task gives 0 to
                    // the scenario.
                    if (db::IsNull(quantity))
                        continue;
                    const QVariant option = r->Fields(3).Value();
                    const bool isOption = !db::IsNull(option) && option.toInt() == 1;
                    // An option counts for nothing in the quantities, so it gets 0 whatever its
                    // scenario cell holds. The value comes from the sheet, not from the record's
                    // scenario field.
                    const double value = isOption ? 0.0 : book.NumberSRC(kTaskSheet, row, scenarioCol);
                    // A null option flag was treated as "not an option" just above; the record is
                    // now given the explicit 0 that says the same.
                    if (db::IsNull(option))
                        d.Execute(optionZero, {index});
                    d.Execute(setQuantity, {value, index});
                    book.SetNumberSRC(kTaskSheet, row, BillCells::kQuantity, value);
                } else {
                    const double value = db::IsNull(quantity) ? 0.0 : quantity.toDouble();
                    d.Execute(setScenario, {value, index});
                    book.SetNumberSRC(kTaskSheet, row, scenarioCol, value);
                }
            }
            r->Close();
        }
        // Up to here an exception leaves the transaction without its commit, which undoes the
        // record writes.
        copy.Commit();
        // The task recordset shows the records as they now are, where it stood.
        const BillModel::CursorBack back(tasks);
        LogFailureOf("scenarios: the task recordset", [&] { tasks->Requery(); });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "scenarios: the copy was rolled back:" << e.what();
        // Rows handled before the failure already show new values in the sheet, and the rollback
        // does not reach them.
        LayCellsFromFile(n);
        ui::MsgBox(T("La copie des quantités n'a pas pu être enregistrée : le devis reste tel qu'il était.") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
        return;
    }
    // Copying into a scenario leaves the quantities alone, so this mark belongs to the other
    // direction.
    if (intoQuantities)
        ForMainOnly::SetGlobalPVIsWrong(-1);
    window_.SetNeedToSave();
    window_.NeedEnvirRefresh = true;
}

void BillScenarios::LayCellsFromFile(int n) {
    LogFailureOf("scenarios: the cells laid again from the file", [&] {
        sheet::Workbook& book = window_.Bill().Book();
        const db::RecordsetPtr r = window_.State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRQuantity, WPRIsAnOption, ") + ScenarioField(n) +
                QStringLiteral(" FROM WordProc"),
            db::dbOpenSnapshot);
        for (; !r->EOF_(); r->MoveNext()) {
            if (IsEndMarker(r->Fields(0).Value().toString()))
                continue;
            const int row = r->Fields(1).Value().toInt() + kFirstRowOffset;
            const bool isOption = r->Fields(3).Value().toInt() == 1;
            // A null quantity leaves its cell as it is, as Copy does not write that cell when
            // copying into the quantities. An option shows 0 in its scenario cell.
            if (!db::IsNull(r->Fields(2).Value()))
                book.SetNumberSRC(kTaskSheet, row, BillCells::kQuantity, r->Fields(2).Value().toDouble());
            book.SetNumberSRC(kTaskSheet, row, BillCells::kAlternateQty + n - 1,
                              isOption ? 0.0 : r->Fields(4).Value().toDouble());
        }
        r->Close();
    });
}
