// Closing the open build-up sheet into its task and its header line, recalculating it through the
// calculation engine, and the small operations on its figures and on a task's lines.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace BuildUpFields;

// The cell edit in progress on the build-up sheet ends, its value kept; errors ignored.
void EndCellEdit(Poste& window) {
    if (auto* control = qobject_cast<ui::SheetControl*>(window.F1Book1(2)))
        LogFailureOf("build-up: the cell edit", [&] { control->Editing().EndEditing(); });
}

// The header line's field holds `value` as it would be stored: the same text, or the same number.
bool HeaderHolds(db::Recordset& line, Field field, const QVariant& value) {
    const QVariant stored = line.Fields(field).Value();
    if (stored.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return stored.typeId() == QMetaType::QString && stored.toString() == value.toString();
    bool ok = false;
    const double number = stored.toDouble(&ok);
    return ok && stored.typeId() != QMetaType::QString && number == value.toDouble() &&
           std::signbit(number) == std::signbit(value.toDouble());
}

// The cursor stands on the task's header line, line 0 of exactly that key; a row it cannot read
// (deleted meanwhile) is none.
bool OnHeaderLine(db::Recordset& lines, const QString& key) {
    try {
        if (lines.EOF_() || lines.BOF())
            return false;
        const QVariant line = lines.Fields(LineNumber).Value();
        return !line.isNull() && line.toDouble() == 0 && TextOf(lines.Fields(TaskIndex)) == key;
    } catch (const basic::Error&) {
        return false;
    }
}

} // namespace

void PosteBuildUp::CloseTheTask(bool giveBackControl, bool /*hideMinute*/, bool fromSaving) {
    if (ui::TextBox* comment = window_.MText2) {
        comment->SetText(QString());
        comment->setVisible(false);
    }
    LogFailureOf("build-up: the sheet's column", [&] { SavedMinuteColumn = int16_t(Book().Col()); });
    QuotationSlot* slot = window_.OwnSlot();
    QString key = OpenTaskKey();
    if (state_.TaskCurrentlyOpen.isEmpty())
        return;
    if (giveBackControl) {
        state_.TaskCurrentlyOpen.clear();
        if (slot)
            slot->OpenMinuteTaskKeys.clear();
    }
    // The key that names no task, or none of sixteen characters, writes nothing.
    if (key.size() != 16 || key.at(0) == QChar(0) || PosteState::NamesNoTask(key))
        return;
    ++SheetCloses;

    double cost = PxTotalFo + PxTotalMo;
    int16_t dataIsWrong = MinuteInErrorCalc ? -1 : 0;
    window_.Bill().WriteValidDataInWPR(key, cost, dataIsWrong);
    // What the task could not take (an overflow, a record not stored) makes its figures wrong.
    const bool wrong = MinuteInErrorCalc || dataIsWrong != 0;
    if (!giveBackControl)
        MinuteInErrorCalc = wrong;
    EndCellEdit(window_);

    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen() || !TableRecordset)
        return;
    try {
        // The opening of the sheet left the cursor on the header line, where it usually stands still.
        if (!OnHeaderLine(*TableRecordset, key)) {
            TableRecordset->Seek(QStringLiteral("="), key, 0);
            if (TableRecordset->NoMatch()) {
                // The header line the next opening reads is made again.
                InsertEmptyLine(key, 0);
                TableRecordset->Seek(QStringLiteral("="), key, 0);
                if (TableRecordset->NoMatch())
                    throw basic::Error(db::err::NoCurrentRecord,
                                       T("La ligne d'en-tête de la minute est introuvable."));
            }
        }
        if (wrong && !fromSaving)
            ForMainOnly::SetGlobalPVIsWrong(-1);
        std::vector<std::pair<Field, QVariant>> header = {{Familly, QStringLiteral("+")},
                                                          {TotalSupply, PxTotalFo},
                                                          {TotalTime, NbHrsTotal},
                                                          {TotalAmountForTime, PxTotalMo},
                                                          {TotalCost, PxTotalFo + PxTotalMo}};
        if (wrong)
            header.emplace_back(Unit, QString::fromLatin1(ForMainOnly::RecalcMark));
        // A sheet closed again with what its header line holds (the close on entering the view
        // closes the task last closed) leaves the line as it is.
        bool holds = true;
        for (const auto& [field, value] : header)
            holds = holds && HeaderHolds(*TableRecordset, field, value);
        if (!holds) {
            TableRecordset->Edit();
            for (const auto& [field, value] : header)
                TableRecordset->Fields(field) = value;
            TableRecordset->Update();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the header line of" << key << "was not written:" << e.what();
        LogFailureOf("build-up: the header line's edit", [&] {
            if (TableRecordset->EditMode() != db::dbEditNone)
                TableRecordset->CancelUpdate();
        });
        // The task is recalculated before its figures are trusted again.
        LogFailureOf("build-up: the task marked wrong", [&] {
            d->Execute(L("UPDATE WordProc SET WPRDataIsWrong = ? WHERE WPRIndex = ?"), {true, key});
        });
        ForMainOnly::SetGlobalPVIsWrong(-1);
        if (!giveBackControl)
            MinuteInErrorCalc = true;
        ui::MsgBox(T("Les totaux de la minute n'ont pas pu être enregistrés dans sa ligne d'en-tête.") +
                       QLatin1Char('\r') + T("Le poste est marqué comme étant à recalculer.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
    }
}

void PosteBuildUp::MarkSheetOpenAgain() {
    const QString& key = state_.TaskCurrentlyOpen;
    if (key.size() != 16 || PosteState::NamesNoTask(key) || !TableRecordset)
        return;
    LogFailureOf("build-up: the open sheet's mark", [&] {
        TableRecordset->Seek(QStringLiteral("="), key, 0);
        if (TableRecordset->NoMatch())
            return;
        TableRecordset->Edit();
        TableRecordset->Fields(Familly) = QStringLiteral("-");
        TableRecordset->Update();
    });
}

void PosteBuildUp::MinuteRecalcTask(bool sheetShowsTheLines) {
    if (RecalcSuspended)
        return;
    core::MainWindowLink* main = core::MainWindow();
    if (main)
        main->SetStatusText(1, T("Recalcul de la minute courante..."));
    sheet::Workbook& book = Book();
    const sheet::SheetView view = book.Display().View();
    const int32_t row = view.activeRow, column = view.activeCol;
    int32_t firstRow = 0, lastRow = 0;
    if (!view.selection.empty()) {
        firstRow = view.selection.front().row1;
        lastRow = view.selection.front().row2;
    }
    Cursor().AdjustMinuteSelection();
    const bool reselect = SelectedFirstLine > 0 && SelectedLastLine > 0;
    DialogText8 = OpenTaskKey();
    DialogText6.clear();
    DialogNumber2 = DialogNumber3 = DialogNumber4 = DialogNumber5 = 0;
    DialogNumber6 = 0;

    LogFailureOf("build-up: the pending line", [&] {
        if (MRecordset && MRecordset->EditMode() != db::dbEditNone)
            MRecordset->Update();
    });
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
        LogFailureOf("build-up: the lines in columns", [&] { DefineIfRowsShouldBeShown(true); });
        DialogText5 = L("RECALCUL");
        LogFailureOf("build-up: the sheet's recalculation", [&] { ForMainOnly::RecalcMinutes(window_, -1); });
    }
    if (DialogNumber6 != -1) {
        MinuteInErrorCalc = true;
    } else {
        PxTotalFo = DialogNumber2;
        NbHrsTotal = DialogNumber3;
        PxTotalMo = DialogNumber4;
        PRtotal = DialogNumber5;
        MinuteInErrorCalc = false;
    }
    // Lines folded into columns are marked again by the run, which then always lays the sheet.
    const bool linesAsLaid =
        sheetShowsTheLines && state_.RecalcLinesWritten == 0 && !state_.ThereAreRowInColsShown;
    if (!linesAsLaid)
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, row, column, reselect, firstRow, lastRow,
                                          state_.TaskCurrentlyOpen, view.topRow);
        });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    // A text that the pass over the lines left in the status bar stays for the user to read.
    if (main && main->StatusText(1) == T("Recalcul de la minute courante..."))
        main->SetStatusText(1, QString());
    View().ShowMinuteTotals();
    ui::DoEvents();
    DialogText5.clear();
}

void PosteBuildUp::SetMinuteWrong() {
    MinuteInErrorCalc = true;
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}

void PosteBuildUp::GetSummDataForWPR(double& prTotalForWpr, int16_t& dataAreNotValid,
                                     QString& dataStringTask) const {
    prTotalForWpr = PxTotalFo + PxTotalMo;
    dataAreNotValid = MinuteInErrorCalc ? -1 : 0;
    dataStringTask = OpenTaskKey();
}

void PosteBuildUp::DeleteLinesOf(const QString& task) {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen())
        throw basic::Error(basic::err::ObjectNotSet, T("Les minutes du devis ne sont pas ouvertes."));
    d->Execute(L("DELETE FROM Minute WHERE TaskIndex = ?"), {task});
}

void PosteBuildUp::DeleteMinuteRecords(const QString& indexPassedIn) {
    LogFailureOf("build-up: a task's lines deleted", [&] { DeleteLinesOf(indexPassedIn); });
}

void PosteBuildUp::DeleteSpecificMinute(const QString& indexPassed) {
    ui::BusyCursor hourglass;
    DeleteLinesOf(indexPassed);
}
