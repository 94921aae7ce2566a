// The calc menu of the build-up view: each item inside one frame that ends any cell edit, locks
// the windows and the sheet as a long operation and gives them back on every way out, with the
// preparation each command needs (the pending line written, the cursor and selection noted, the
// request handed over) and the sheet laid again afterwards.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Calculator.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Format.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpCarryOver.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineSearch.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QPointer>
#include <QScopeGuard>
#include <string_view>
#include <utility>

using namespace BuildUpFields;

namespace {

// The cursor of the sheet as a command notes it, and the whole lines selected.
struct NotedCursor {
    sheet::SheetView view;
    int32_t firstRow = 0, lastRow = 0;
    bool wholeLines = false;
};

// The third character of a line's attributes (column 0 of the row), its print group's mark; a
// space when there is none. Read from the stored bytes when the first three are plain ASCII, which
// attributes are, without making a text of every line's attributes.
QChar PrintGroupMark(const db::RowView& row) {
    std::string_view bytes;
    if (row.Utf8(0, bytes) && bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) < 0x80 &&
        static_cast<unsigned char>(bytes[1]) < 0x80 && static_cast<unsigned char>(bytes[2]) < 0x80)
        return QLatin1Char(bytes[2]);
    // Bytes and characters line up only for plain ASCII: an accented first letter takes two bytes
    // in UTF-8, so byte 2 would then be the second character. Such attributes, and ones shorter
    // than three bytes, are decoded here instead.
    const QString mark = row.Text(0);
    return mark.size() > 2 ? mark.at(2) : QLatin1Char(' ');
}

} // namespace

// An index with no case does nothing but still goes through the whole frame. Commands leave by
// plain return or by throwing basic::Error, which is logged here, so none of them needs to undo
// the lock or the disabled sheet.
void PosteBuildUpCommands::MMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuCalcItem_Click(%1)").arg(index));
    QWidget* grid = window_.F1Book1(2);
    // The edit is ended before the sheet is disabled and before any command looks for a pending
    // record edit.
    LogFailureOf("build-up: the cell's edit ended", [&] {
        if (auto* control = qobject_cast<ui::SheetControl*>(grid); control && control->Editing().EditInProgress())
            control->Editing().FinishCellEdit();
    });
    // Commands open dialogs and let events run, so the window can be gone when they return. The
    // pointer then reads null, and neither the sheet nor the focus is touched.
    QPointer<Poste> alive(&window_);
    {
        // Declared before the scope guard, so it is released after it: the sheet is enabled first,
        // then the windows are unlocked. The inner block closes before the focus is given, which
        // therefore happens with the windows unlocked.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        if (grid)
            grid->setEnabled(false);
        const auto back = qScopeGuard([&] {
            if (!alive)
                return;
            if (grid)
                grid->setEnabled(true);
            buildUp_.Book().SetRepaint(true);
        });
        try {
            // Items 3, 4 and 5 share one method, which tells them apart by the index.
            switch (index) {
            case 3:
            case 4:
            case 5:
                Recalculate(index);
                break;
            case 7:
                ForMainOnly::LaunchCalculator();
                break;
            case 9:
                RecapOfLines();
                break;
            case 11:
                AutomaticModifications();
                break;
            case 12:
                SearchAnomalies();
                break;
            case 13:
                CarryOverToQuotation();
                break;
            default:
                break;
            }
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "build-up: the calc command" << index << "stopped:" << e.what();
        }
    }
    if (alive)
        window_.GiveFocusTOActiveControl();
}

// True means nothing is left to write, which includes having no recordset or no edit begun. On
// false the user has already been told, so callers just return without calculating.
bool PosteBuildUpCommands::WriteBackCurrentLine() {
    try {
        if (buildUp_.MRecordset && buildUp_.MRecordset->EditMode() != db::dbEditNone)
            buildUp_.MRecordset->Update();
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the current line was not written back:" << e.what();
        ui::MsgBox(T("La ligne en cours n'a pas pu être enregistrée : le calcul n'est pas fait.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return false;
    }
}

// The partial calculation runs for all three items. Item 3 stops there, item 4 goes on with
// CalculPr and item 5 with CalculGlobal. An error thrown by any of them skips the rest, so the
// error flag keeps its value and the timer is not enabled here.
void PosteBuildUpCommands::Recalculate(int index) {
    core::MainWindowLink* main = core::MainWindow();
    if (!main || !WriteBackCurrentLine())
        return;
    main->CalculPartiel();
    if (index != 3) {
        ui::DoEvents();
        // Noted before the selection is adjusted and the figures calculated, so the sheet can be
        // laid again with the same active cell, top row and selected rows. Only the first block of
        // a multiple selection is kept; with none, both rows stay 0.
        const sheet::SheetView view = buildUp_.Book().Display().View();
        int32_t firstRow = 0, lastRow = 0;
        if (!view.selection.empty()) {
            firstRow = view.selection.front().row1;
            lastRow = view.selection.front().row2;
        }
        buildUp_.Cursor().AdjustMinuteSelection();
        // Both bounds above 0 after the adjustment mean that whole lines are selected; only then
        // are the noted rows selected again.
        const bool reselect = buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0;
        if (index == 4)
            main->CalculPr();
        else
            main->CalculGlobal();
        buildUp_.MinuteInErrorCalc = false;
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, reselect, firstRow, lastRow,
                                          QString(), view.topRow);
        });
    }
    window_.Timer1->SetEnabled(true);
}

// The recap is prepared in steps that depend on each other: task recordset on the task, range of
// lines, recalculation if the figures may be stale, reading and totalling, then the request left
// in DialogNumber5 to DialogNumber8 for StatMeUp.
void PosteBuildUpCommands::RecapOfLines() {
    if (buildUp_.Cursor().OnLineZero())
        return;
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        buildUp_.Cursor().AdjustMinuteSelection();
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    const QString task = basic::Trim(book.TextSRC(1, book.Row(), PosteBuildUp::TaskKeyColumn));
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (task.size() != 16 || !tasks) {
        ui::Beep();
        buildUp_.Cursor().AdjustMinuteSelection();
        return;
    }
    // The task recordset is put on the task for the recap, and back where it was after it.
    const QString noteIndex = tasks->Index();
    // Stays empty when the recordset stands on no record or its bookmark cannot be read; then only
    // the index is put back.
    QString notePlace;
    LogFailureOf("build-up: the task recordset's place", [&] {
        if (!tasks->EOF_() && !tasks->BOF())
            notePlace = tasks->Bookmark();
    });
    // From here on every return restores the recordset. The index goes before the bookmark, so
    // that the bookmark has the last word on the current record.
    const auto placeBack = qScopeGuard([&] {
        LogFailureOf("build-up: the task recordset put back", [&] {
            // Each change of index reads the current record again: skipped when it is the same.
            if (tasks->Index() != noteIndex)
                tasks->SetIndex(noteIndex);
            if (!notePlace.isEmpty())
                tasks->SetBookmark(notePlace);
        });
        // The request lasts only for this call: StatMeUp must have read these numbers before it
        // returns.
        DialogNumber5 = DialogNumber6 = DialogNumber7 = DialogNumber8 = 0;
    });
    const auto seekTask = [&] {
        if (tasks->Index() != QLatin1String("MasterIndex"))
            tasks->SetIndex(QStringLiteral("MasterIndex"));
        tasks->Seek(QStringLiteral(">="), task, 0);
        return !tasks->NoMatch();
    };
    if (!seekTask()) {
        ui::Beep();
        buildUp_.Cursor().AdjustMinuteSelection();
        return;
    }
    buildUp_.Cursor().AdjustMinuteSelection();
    int32_t first = buildUp_.SelectedFirstLine, last = buildUp_.SelectedLastLine;
    const bool wholeLines = first > 0 && last > 0;
    if (wholeLines) {
        // A selection held as 12 to 5 becomes 5 to 12; unswapped, the query's two bounds would
        // match no line.
        if (first > last)
            std::swap(first, last);
    } else {
        buildUp_.GetLastLineOfTask();
        first = 1;
        last = buildUp_.LastLineOfTask;
    }
    // Stored prices are recalculated first when the sheet is marked wrong, or when added columns
    // are shown and formulas are in use.
    if (buildUp_.MinuteInErrorCalc || (buildUp_.ThereAreAddedColsInODBC && buildUp_.TheMinuteHandlesFormulas)) {
        if (core::MainWindowLink* main = core::MainWindow())
            main->CalculPartiel();
        window_.Timer1->SetEnabled(true);
        // Sought again, so that the recap does not depend on where the recalculation left the
        // recordset.
        if (!seekTask()) {
            ui::Beep();
            return;
        }
    }
    std::vector<LineSearch::PricedLine> lines;
    // Remains false both when the read fails and when it finds no line; the two cases give the
    // same message.
    bool read = false;
    LogFailureOf("build-up: the lines of the recap", [&] {
        ui::SetBusyCursor(true);
        const auto pointer = qScopeGuard([] { ui::SetBusyCursor(false); });
        // One forward read of the three fields: a snapshot would copy every row into variants first.
        state_.MinuteObjectDatabase->ReadRows(
            QStringLiteral("SELECT FreeField, Quantity, LineSellingPrice FROM Minute WHERE TaskIndex = ? AND "
                           "LineNumber >= ? AND LineNumber <= ? ORDER BY LineNumber"),
            {state_.TaskCurrentlyOpen, first, last}, [&](const db::RowView& row) {
                // Numbers 0, 1 and 2 follow the order of the SELECT: attributes, quantity, selling
                // price. Changing that order changes what is totalled.
                lines.push_back({PrintGroupMark(row), row.Number(1), row.Number(2)});
            });
        read = !lines.empty();
    });
    if (!read) {
        ui::MsgBox(T("Une anomalie a été détectée en recalculant !") + QStringLiteral("\r\r") +
                       T("Essayez de réindexer votre devis SVP."),
                   ui::vbCritical, T("Erreur"));
        return;
    }
    ui::DoEvents();
    const double total =
        LineSearch::SellingTotal(lines, buildUp_.Pricing().GetNbDecRoundedQtyInMinutes(),
                                 ForMainOnly::MinutePriceDecimals(window_.SharedRoundedMinute));
    // Two zeros stand for the task as a whole, as opposed to a selected range.
    DialogNumber5 = wholeLines ? first : 0;
    DialogNumber6 = wholeLines ? last : 0;
    // The total is passed as 0 while the selling price columns are hidden.
    DialogNumber7 = window_.Bill().Coefficients().PVColsAreShown() ? total : 0;
    DialogNumber8 = -1;
    window_.Bill().StatMeUp();
}

void PosteBuildUpCommands::AutomaticModifications() {
    if (!WriteBackCurrentLine())
        return;
    buildUp_.Cursor().AdjustMinuteSelection();
    int32_t first = buildUp_.SelectedFirstLine, last = buildUp_.SelectedLastLine;
    if (first > 0 && last > 0) {
        if (first > last)
            std::swap(first, last);
        DialogText4 = QStringLiteral("SI [Numéro_de_ligne] > ") + basic::Format(first - 1, QStringLiteral("0")) +
                      QStringLiteral(" ET [Numéro_de_ligne] < ") + basic::Format(last + 1, QStringLiteral("0")) +
                      QStringLiteral(" ALORS ;");
    } else {
        DialogText4 = QStringLiteral("SI ;");
    }
    const QuotationSlot* slot = window_.OwnSlot();
    // With no slot for this window the task keys are passed empty.
    DialogText5 = slot ? slot->CurrentTaskKeys : QString();
    DialogText6 = window_.windowTitle() + QStringLiteral(" [Minute]");
    window_.Menus().ModifAutomatique();
    window_.Timer1->SetEnabled(true);
}

void PosteBuildUpCommands::SearchAnomalies() {
    buildUp_.Cursor().AdjustMinuteSelection();
    // With whole lines selected the command only collapses the selection and ends; the search
    // needs a further call.
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
        buildUp_.Cursor().CollapseMinuteSelection();
        ui::DoEvents();
        return;
    }
    if (!WriteBackCurrentLine())
        return;
    // Cleared first so that an "OK" left by an earlier dialog is not taken for this answer. If no
    // dialog is installed the text stays empty and the search is not run.
    DialogText1.clear();
    state_.Journal(QStringLiteral("TroubleShootings.Show()"));
    if (TroubleShootingsDialog)
        TroubleShootingsDialog();
    if (DialogText1 != QLatin1String("OK"))
        return;
    // The answer is used up here, before events run and the search starts.
    DialogText1.clear();
    ui::DoEvents();
    buildUp_.AssignCloneRecordset();
    FindMinuteAnomalies();
}

void PosteBuildUpCommands::CarryOverToQuotation() {
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        buildUp_.Cursor().AdjustMinuteSelection();
        return;
    }
    // Taken before the adjustment, for the reload at the end.
    const sheet::SheetView view = buildUp_.Book().Display().View();
    buildUp_.Cursor().AdjustMinuteSelection();
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
        buildUp_.Cursor().CollapseMinuteSelection();
        return;
    }
    if (buildUp_.Cursor().OnLineZero()) {
        ui::Beep();
    } else {
        if (!WriteBackCurrentLine())
            return;
        buildUp_.AssignCloneRecordset();
        state_.Journal(QStringLiteral("ReportData.Show()"));
        BuildUpCarryOver::Show(window_);
        // Set whatever was done in the dialog, so the branch below recalculates the task instead
        // of merely laying the sheet again.
        buildUp_.MinuteInErrorCalc = true;
        window_.Timer1->SetEnabled(true);
    }
    // Tested only now, since the dialog may have run in between.
    if (window_.TheWhereAmIStringValue == QLatin1String("M")) {
        if (buildUp_.MinuteInErrorCalc)
            buildUp_.MinuteRecalcTask();
        else
            LogFailureOf("build-up: the cursor after the carry-over", [&] {
                ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, false, 0, 0, QString(),
                                              view.topRow);
            });
        window_.Timer1->SetEnabled(true);
    }
}
