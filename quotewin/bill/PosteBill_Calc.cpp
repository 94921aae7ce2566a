// The small entries through which the window asks the bill for a recalculation or for its
// statistics: the Calc commands of the task and bill views, the deferred recalculation after a
// typed entry, the full recalculation that first marks every task wrong, the statistics with the
// recap dialog, and the environment's iteration limits.
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Calculator.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "printing/Recaps.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

// Without a visible grid there is no selection to keep and the command simply runs. Otherwise
// sheet, selection and active cell are noted first and restored afterwards; a failure to restore
// them is only logged.
void PosteBill::MnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuCalcItem_Click(%1)").arg(index));
    int16_t item = int16_t(index);
    QWidget* grid = window_.F1Book1(0);
    if (!grid || !grid->isVisible()) {
        Calc(item);
        return;
    }
    // The bill's selection survives the command.
    sheet::Workbook& book = Book();
    const int sheetNumber = book.Sheet();
    const std::vector<sheet::Range> selection = book.Selections().Selection(sheetNumber);
    const int row = book.Row(sheetNumber), col = book.Col(sheetNumber);
    Calc(item);
    LogFailureOf("bill: the selection after a calculation", [&] {
        book.SetSheet(sheetNumber);
        if (!selection.empty())
            book.Selections().SetSelection(selection, sheetNumber);
        // Row and column are raised to at least 1. The selection is set on both sides of this
        // call, so it has the last word over the active cell.
        book.SetActiveCell(std::max(row, 1), std::max(col, 1), sheetNumber);
        if (!selection.empty())
            book.Selections().SetSelection(selection, sheetNumber);
    });
}

// Item 3 prices the whole bill here, 4 and 5 are passed to the main window if there is one, and an
// index without a case does nothing.
void PosteBill::Calc(int16_t& index) {
    const auto focusBack = [this] {
        window_.GiveFocusTOActiveControl();
        UpdateEditImpossibleBanner();
    };
    switch (index) {
    case 3: {
        window_.SetNeedToSave();
        window_.SetNeedEnvirRefresh(true);
        // While this flag is set, WriteValidDataInWPR also marks the first task record when a task
        // is wrong. It is cleared before the calculation and again after it, whatever the
        // calculation left there.
        state_.MasterDoNotCalcTree = false;
        int16_t reported = 0;
        CalcAllAndUpdate(reported);
        state_.MasterDoNotCalcTree = false;
        focusBack();
        break;
    }
    case 4:
    case 5:
        if (core::MainWindowLink* main = core::MainWindow()) {
            if (index == 4)
                main->CalculPr();
            else
                main->CalculGlobal();
        }
        focusBack();
        break;
    case 7:
        ForMainOnly::LaunchCalculator();
        break;
    case 11:
        // The automatic modifications read their request from these three.
        DialogText4.clear();
        DialogText5.clear();
        DialogText6.clear();
        break;
    default:
        break;
    }
}

void PosteBill::Timer15_Timer() {
    // Off before the recalculation: a tick never overlaps another.
    window_.Timer15->SetEnabled(false);
    // CalcAllAndUpdate takes its argument by reference, hence the variable; its value is not read
    // afterwards.
    int16_t reported = 0;
    CalcAllAndUpdate(reported);
}

// Marks every task record wrong, then prices the bill at once, leaves the pricing owed, or
// recalculates only the workbook, depending on what the window is doing.
void PosteBill::WriteRecalcInAllWPRRecords() {
    ui::SetBusyCursor(true);
    // The destructor gives the normal cursor back on each of the returns below, the failed update
    // included.
    struct Pointer {
        ~Pointer() { ui::SetBusyCursor(false); }
    } pointer;
    try {
        if (state_.WPRObject)
            state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ?"), {-1});
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: tasks not marked for recalculation:" << e.what();
        ui::MsgBox(T("Impossible de marquer les postes à recalculer.") + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
        // After a failed update nothing is reread or priced, since the marks are not in the
        // records.
        return;
    }
    // The clone is a recordset of its own and is read again to see the marks. If that fails, the
    // failure is logged and the method goes on.
    if (state_.WPRCloneRecordset)
        LogFailureOf("bill: the task recordset after the marks", [&] { state_.WPRCloneRecordset->Requery(); });
    // While the quotation loads, or the window rebuilds its own sheets (a reindex marks every
    // task on its way), the bill is not priced in the middle of it: the marks wait for the next
    // recalculation.
    if (state_.RunningRecall || !state_.AdevisIsLoaded) {
        Book().Calc().Recalc();
        return;
    }
    if (state_.BillPricedAfterTheMarks) {
        // The pricing is only noted as owed, so that it is not done here and once more after the
        // marks.
        state_.BillPricingOwed = true;
        return;
    }
    int16_t reported = 0;
    CalcAllAndUpdate(reported);
}

// Gathers the current task and the window's settings into a RecapInput and shows the recap dialog.
// Only the views A, B and M have one; without task records, or in another view, nothing is shown.
void PosteBill::StatMeUp() {
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    // Every way out gives the windows back.
    struct Release {
        ~Release() {
            LongOperationRunning = false;
            ForMainOnly::EnableAllWindows(true);
        }
    } release;
    const QString view = ForMainOnly::GetWhereAmI();
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (!tasks || (view != QLatin1String("A") && view != QLatin1String("B") && view != QLatin1String("M")))
        return;
    std::optional<BillModel::CursorBack> cursor;
    // In views A and B the quantities are recalled and the recordsets assigned before the cursor's
    // place is noted; in view M the place is noted first, so it is the one held before
    // AssignRecordsets.
    if (view != QLatin1String("M")) {
        int16_t quiet = 0;
        RecallInternalQuantities(quiet);
        if (state_.NeedAStatisticRefresh)
            state_.NeedAStatisticRefresh = false;
        ui::DoEventsExceptUserInput();
        AssignRecordsets();
        cursor.emplace(tasks);
    } else {
        cursor.emplace(tasks);
        AssignRecordsets();
        ui::DoEventsExceptUserInput();
    }
    RecapInput input;
    // At the end of the records the task index stays empty and the method returns below without a
    // dialog. If a later field fails, the index is already set and the remaining values keep their
    // defaults.
    LogFailureOf("bill: the task of the recap", [&] {
        if (tasks->EOF_())
            return;
        const auto field = [&](const char* name) { return tasks->Fields(QString::fromLatin1(name)).Value(); };
        input.request.taskIndex = field("WPRIndex").toString();
        input.position = field("WPRPosOnScreen").toInt();
        input.label = field("WPRLabel").toString();
        input.quantity = field("WPRQuantity").toDouble();
        input.byTotal = field("WPRByTotal").toInt() != 0;
        input.forcedMode = field("WPRForcedMode").toInt() != 0;
    });
    if (input.request.taskIndex.isEmpty())
        return;
    input.minute = state_.MinuteObjectDatabase;
    input.tasks = state_.WPRObject;
    input.slot = window_.OwnSlot();
    // A task without a positive screen position has no bill row to read, so path and label stay
    // empty.
    if (input.position > 0) {
        input.pathText = ForMainOnly::GetTaskPathText(int16_t(input.position));
        input.billLabel = Book().TextSRC(BillCells::TaskSheet, input.position + 3, BillCells::kDesignation);
    }
    input.quotationPath = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    input.money = window_.MasterMoney;
    input.buildUpView = view == QLatin1String("M");
    // Only view M works on a range of lines and a selling price, which it finds in the three
    // dialog numbers.
    if (input.buildUpView) {
        input.request.firstLine = int(DialogNumber5);
        input.request.lastLine = int(DialogNumber6);
        input.sellingPrice = DialogNumber7;
        input.pvColumnsShown = Coefficients().PVColsAreShown();
    }
    input.coeffsAutoSet = window_.CoeffsAreAutoSet;
    input.pvMode = window_.PVMode;
    // Added columns are passed on by field number: of the fields 36 to 95, those that currently
    // have a column.
    PosteBuildUp& buildUp = window_.BuildUp();
    if (buildUp.ThereAreAddedColsInODBC)
        for (int16_t f = 36; f <= 95; ++f)
            if (buildUp.GetTheColFromField(f) > 0)
                input.request.userFields.push_back(f);
    // `input` is moved into the dialog and must not be used after this line.
    ui::ShowModal(Recaps::Prepared(std::move(input), window_), window_);
    // The cursor is released before the recordsets are assigned again, not at the end of the
    // method, where it would come after them.
    cursor.reset();
    ui::DoEventsExceptUserInput();
    AssignRecordsets();
}

