// One value of the build-up sheet: the cursor cell kept apart from the line buffers and pasted into
// another cell as if typed, and the task's line of the bill brought into the cursor line.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

namespace {

using namespace BuildUpFields;

// Two separate cells form two ranges and are refused, just as one range over several cells is.
bool SingleCell(const sheet::Workbook& book) {
    const std::vector<sheet::Range>& selection = book.Selections().Selection();
    return selection.size() == 1 && selection.front().row1 == selection.front().row2 &&
           selection.front().col1 == selection.front().col2;
}

void WarnSingleCell() {
    ui::MsgBox(T("Une sélection est en cours. Cette fonction ne peut s'appliquer qu'a une seule cellule !"),
               ui::vbExclamation, QString());
}

} // namespace

// Puts the cursor cell's text in MinuteCellClipboard, which PasteOneCell reads. When several cells
// are selected, the user is warned and the earlier content stays.
void PosteBuildUpCommands::CopyOneCell() {
    state_.Journal(QStringLiteral("CopyOneCell()"));
    const sheet::Workbook& book = buildUp_.Book();
    if (!SingleCell(book)) {
        WarnSingleCell();
    } else {
        const int code = buildUp_.GetTheStoredColInt(book.Col());
        const QString shown = book.TextSRC(0, book.Row(), book.Col());
        if (code == LocalDouble || code == SupplyKind || code == TimeKind) {
            // A pick-list cell shows "07 - name": its code is what a user would type.
            const QString padded = shown + QStringLiteral("     ");
            // "07 - Cuivre" has " - " from its third character on, so "07" is kept. A text without
            // that separator gives "0", and the padding lets an empty cell take the same path.
            MinuteCellClipboard = padded.mid(2, 3) == QLatin1String(" - ") ? padded.left(2) : QStringLiteral("0");
        } else {
            MinuteCellClipboard = shown;
        }
    }
    window_.GiveFocusTOActiveControl();
}

// The value passes through the sheet's own StartEdit and EndEdit handlers, so it meets the same
// checks as a typed one. A cancel from the first handler stops the paste before the second.
void PosteBuildUpCommands::PasteOneCell() {
    state_.Journal(QStringLiteral("PasteOneCell()"));
    if (buildUp_.Cursor().OnLineZero())
        return;
    sheet::Workbook& book = buildUp_.Book();
    if (basic::Trim(MinuteCellClipboard).isEmpty()) {
        ui::MsgBox(T("Le tampon de copie pour les cellules est vide !") + QLatin1Char('\r') +
                       T("Copiez une cellule à l'aide de la fonction appropriée SVP."),
                   ui::vbExclamation, QString());
    } else if (!SingleCell(book)) {
        WarnSingleCell();
    } else if (book.Formats().LockedSRC(0, book.Row(), book.Col())) {
        ui::Beep();
    } else {
        // The handlers may change the text they are given: the clipboard keeps its value.
        const QString kept = MinuteCellClipboard;
        // The guard restores the clipboard on leaving this branch, even if a handler throws.
        const auto restored = qScopeGuard([&] { MinuteCellClipboard = kept; });
        QString text = kept;
        bool cancel = false;
        window_.F1Book1_StartEdit(2, text, cancel);
        if (!cancel) {
            ui::DoEvents();
            // StartEdit may have replaced the text, so the copied value is set again before
            // EndEdit receives it.
            text = kept;
            window_.F1Book1_EndEdit(2, text, cancel);
        }
    }
    window_.GiveFocusTOActiveControl();
}

// Gives the cursor line the designation and unit that the bill shows for its task, with a quantity
// of 1, then recalculates the task.
void PosteBuildUpCommands::TransferLineFromBordToMin() {
    state_.Journal(QStringLiteral("TransferLineFromBordToMin()"));
    const auto refuse = [&](bool beep) {
        if (beep)
            ui::Beep();
        buildUp_.Cursor().AdjustMinuteSelection();
        window_.GiveFocusTOActiveControl();
    };
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        refuse(false);
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    const int row = book.Row();
    const QString task = book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn);
    if (!IsKey(task)) {
        refuse(true);
        return;
    }
    // The task's record, found without moving the window's task cursor for good.
    const db::RecordsetPtr& tasks = state_.TaskRecordset();
    QString index, bookmark;
    // Position 0 is a valid one, so -1 stands for a task that was not found or could not be read.
    int32_t position = -1;
    try {
        index = tasks->Index();
        if (!tasks->BOF() && !tasks->EOF_())
            bookmark = tasks->Bookmark();
        tasks->SetIndex(L("MasterIndex"));
        // The seek stops at the first record at or after the key, which may belong to another
        // task; hence the comparison of WPRIndex that follows.
        tasks->Seek(QStringLiteral(">="), task, 0);
        if (!tasks->NoMatch() && TextOf(tasks->Fields(L("WPRIndex"))) == task)
            position = tasks->Fields(L("WPRPosOnScreen")).asInt();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the task of the bill line was not found:" << e.what();
    }
    // Runs on every return from here on, so the task cursor goes back only after the
    // recalculation. The index is restored before the bookmark, because changing the index can
    // move the current record.
    const auto putBack = qScopeGuard([&] {
        LogFailureOf("build-up: the task cursor put back", [&] {
            if (!index.isEmpty())
                tasks->SetIndex(index);
            if (!bookmark.isEmpty())
                tasks->SetBookmark(bookmark);
        });
    });
    if (position < 0) {
        refuse(true);
        return;
    }
    buildUp_.Cursor().AdjustMinuteSelection();
    const sheet::Workbook& bill = *state_.BillBook;
    // Position 0 is row 3 of the bill sheet, so position 12 is row 15.
    const int billRow = position + 3;
    const QString description = bill.TextSRC(BillCells::TaskSheet, billRow, BillCells::kDesignation).left(250);
    const QString unit = bill.TextSRC(BillCells::TaskSheet, billRow, BillCells::kUnit).left(10);
    if (buildUp_.Cursor().OnLineZero()) {
        ui::Beep();
        return;
    }
    // The lines folded under a carrier row take the same texts and quantity: the run stays folded
    // only while they agree.
    std::vector<int32_t> lines{int32_t(book.NumberSRC(1, row, PosteBuildUp::LineColumn))};
    // With "C" on row 12, "H" on rows 13 and 14 and another marker on row 15, the lines of rows 12
    // to 14 are updated. An "H" row of another task is passed over without ending the run.
    if (state_.ThereAreRowInColsShown && book.TextSRC(1, row, buildUp_.TheMarkerCol) == QLatin1String("C"))
        for (int r = row + 1; r <= book.LastUsedRow() && book.TextSRC(1, r, buildUp_.TheMarkerCol) == QLatin1String("H");
             ++r)
            if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task)
                lines.push_back(int32_t(book.NumberSRC(1, r, PosteBuildUp::LineColumn)));
    // One transaction covers the whole run, so a failure on one line does not leave the carrier
    // and its folded lines with different texts.
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        for (const int32_t line : lines)
            state_.MinuteObjectDatabase->Execute(
                L("UPDATE Minute SET Description = ?, Unit = ?, Quantity = 1 WHERE TaskIndex = ? AND LineNumber = ?"),
                {description, unit, task, line});
        transaction.Commit();
    } catch (const std::exception& e) {
        // After telling the user, the method still goes on to the recalculation and the focus.
        TellNotDone(T("La ligne du bordereau n'a pas pu être copiée"), e);
    }
    // The lines were written straight to the table, without the edit handlers PasteOneCell uses,
    // so the recalculation is asked for here.
    buildUp_.MinuteRecalcTask();
    window_.GiveFocusTOActiveControl();
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}
