#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QScopeGuard>
#include <QWidget>

// One level of undo, in the build-up view only: the undo point is a transaction of the window's
// workspace, so whatever reaches the quotation through the window's connection after the point
// was set (the window's own commands, the lines the article and group windows insert) goes back
// with it.

namespace {

constexpr int WholeRowLastColumn = 256;

} // namespace

void Poste::CommitAndBeginTrans(bool& closeAllTrans, QString& menuTextPassed) {
    CommitAndBeginTrans(closeAllTrans, std::as_const(menuTextPassed));
}

void Poste::CommitAndBeginTrans(bool closeAllTrans, const QString& menuTextPassed) {
    // Most clicks of the build-up's tools pass here, most often with the arguments of the click
    // before: the journal's line is made again only for others, and shared otherwise.
    static QString call;
    static bool callCloses = false;
    static QString callText;
    if (call.isEmpty() || callCloses != closeAllTrans || callText != menuTextPassed) {
        QString made;
        made.reserve(28 + menuTextPassed.size());
        made.append(QLatin1String("CommitAndBeginTrans("))
            .append(closeAllTrans ? QLatin1String("true,") : QLatin1String("false,"))
            .append(menuTextPassed)
            .append(QLatin1Char(')'));
        call = std::move(made);
        callCloses = closeAllTrans;
        callText = menuTextPassed;
    }
    state_.Journal(call);
    // A point the file refused stays open: the command then joins it rather than losing it.
    // The old point's caption stays on the undo tool until it is known whether a new point
    // replaces it: a click that sets a point like the last one then changes nothing on screen.
    const bool committed = TransactionOpen;
    if (committed && !saveClose_.CommitUndoPoint(false))
        return;
    auto noPoint = qScopeGuard([committed] {
        if (committed)
            PosteSaveClose::ShowUndoTool(false, QString());
    });
    // Only the build-up view has undo points; elsewhere the call only commits.
    if (TheWhereAmIStringValue != QLatin1String("M"))
        return;
    // The tool is the main window's: whatever another window left on it, it says there is none.
    if (closeAllTrans) {
        noPoint.dismiss();
        saveClose_.ForgetUndoPoint();
        return;
    }

    const db::WorkspacePtr workspace = MyWorkspace();
    try {
        workspace->BeginTrans();
    } catch (const basic::Error& e) {
        // No point, no undo: the command's changes are final, as the tool then says.
        qCWarning(lcQuotewin) << "quotation window: the undo point was not set:" << e.what();
        return;
    }
    saveClose_.undoPoint_.workspace = workspace;
    saveClose_.undoPoint_.level = workspace->TransactionLevel();
    TransactionOpen = true;
    noPoint.dismiss();
    PosteSaveClose::ShowUndoTool(true, menuTextPassed);

    const sheet::Workbook& book = *state_.BuildUpBook;
    PosteSaveClose::UndoPlace place;
    for (int r = 1, last = book.LastDataRow(); place.TaskKey.isEmpty() && r <= last; ++r)
        place.TaskKey = book.TextSRC(0, r, PosteBuildUp::TaskKeyColumn).trimmed();
    if (place.TaskKey.isEmpty())
        place.TaskKey = state_.TaskCurrentlyOpen;
    const sheet::SheetView& view = book.Display().View();
    place.Column = view.activeCol;
    place.Row = view.activeRow;
    place.TopRow = view.topRow;
    if (view.selection.empty()) {
        place.WholeRows = true;
    } else {
        const sheet::Range& selection = view.selection.front();
        place.SelStartRow = selection.row1;
        place.SelEndRow = selection.row2;
        place.WholeRows = selection.col1 == 1 && selection.col2 >= WholeRowLastColumn;
    }
    saveClose_.UndoPosition = place;
}

void Poste::RollBackTheTrans() {
    state_.Journal(QStringLiteral("RollBackTheTrans()"));
    if (!TransactionOpen)
        return;
    ui::WindowLockGuard lock(ForMainOnly::HoldAllWindows, {&LongOperationRunning});
    sheet::Workbook& book = *state_.BuildUpBook;
    QWidget* grid = F1Book1Grids[2];
    grid->setEnabled(false);
    // The sheet comes back on every way out, as the windows do with the lock.
    auto enableGrid = qScopeGuard([grid] { grid->setEnabled(true); });
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    ui::DoEvents();
    const PosteSaveClose::UndoPlace place = saveClose_.UndoPosition;
    const db::WorkspacePtr workspace =
        saveClose_.undoPoint_.workspace ? saveClose_.undoPoint_.workspace : MyWorkspace();
    bool undone = true;
    try {
        while (workspace->TransactionLevel() >= saveClose_.undoPoint_.level && workspace->InTransaction())
            workspace->Rollback();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the undo failed:" << e.what();
        undone = false;
        ui::MsgBox(Localize::TranslateText(QStringLiteral("La dernière commande n'a pas pu être annulée.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
    }
    // After a failed rollback the point is committed: no half-undone point stays offered.
    if (!undone && TransactionOpen)
        saveClose_.CommitUndoPoint();
    else
        saveClose_.ForgetUndoPoint();
    ui::DoEvents();

    PosteBuildUp& buildUp = *buildUp_;
    if (undone && !(place.TaskKey.isEmpty() && state_.TaskCurrentlyOpen.isEmpty())) {
        // The rollback may have taken back the lines the line cursors stood on (an insertion's
        // among them): they start again from a line still there, the task's header line, until
        // the sheet laid again places them on the cursor's line.
        const QString task = state_.TaskCurrentlyOpen.isEmpty() ? place.TaskKey : state_.TaskCurrentlyOpen;
        LogFailureOf("quotation window: the line cursors after the undo", [&] {
            for (const db::RecordsetPtr& lines : {buildUp.MRecordset, buildUp.MCloneRecordset})
                if (lines && lines->IsOpen())
                    lines->Seek(QStringLiteral(">="), task, 0);
        });
        try {
            buildUp.MinuteInErrorCalc = true;
            if (Timer1)
                Timer1->SetEnabled(true);
            buildUp.GetLastLineOfTask();
            // The sheet is priced right after its lay: the lay reads the lines for both.
            bool laid = false;
            {
                buildUp.LaysForPricing = true;
                const auto layOnly = qScopeGuard([&buildUp] { buildUp.LaysForPricing = false; });
                laid = ForMainOnly::ReloadMinuteGrid(*this, place.Row, place.Column, place.WholeRows,
                                                     place.SelStartRow, place.SelEndRow, place.TaskKey,
                                                     place.TopRow);
            }
            if (laid) {
                book.SetRepaint(repaint);
                buildUp.Cursor().PositionMinuteOnLine();
                if (buildUp.MinuteInErrorCalc) {
                    buildUp.MinuteRecalcTask(true);
                    if (Timer1)
                        Timer1->SetEnabled(true);
                }
            }
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "quotation window: the build-up sheet was not reopened:" << e.what();
        }
    }
    book.SetRepaint(repaint);
    SetNeedToSave();
    lock.Release();
    enableGrid.dismiss();
    grid->setEnabled(true);
    GiveFocusTOActiveControl();
}
