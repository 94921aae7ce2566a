// Inserting groups into the open build-up sheet: the quantities typed checked first, one undo
// point of the quotation for the whole command, each marked group shown and transferred in the
// order in which it was marked, and the list tidied (or the window closed) afterwards.
#include "bases/groups/GroupWindowInsertion.h"

#include "bases/Log.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/ArticleTransferLink.h"
#include "quotefile/QuotationFileWindow.h"

using namespace groupwindow;

namespace {

// A typed quantity: a trailing decimal separator left out; false when the rest is no number.
bool ReadTypedQuantity(QString text, double& out) {
    // With a comma as separator, "12," is read as 12, while a lone "," becomes empty and is
    // refused. Only one trailing separator is dropped.
    text = text.trimmed();
    if (text.endsWith(DecimalSeparator))
        text.chop(DecimalSeparator.size());
    if (text.isEmpty())
        return false;
    // Tried as typed first, then with a point for the decimal separator, so "2,5" can also be read
    // as "2.5".
    return basic::TryParseNumber(text, out) ||
           basic::TryParseNumber(QString(text).replace(DecimalSeparator, QStringLiteral(".")), out);
}

// Called once in each way through InsertSelectedGroups, after the quantities are checked and
// before the first transfer: a refused command leaves no undo point, and several groups share one.
void OpenUndoPoint() {
    if (ForMainOnly::GetWhereAmI() != QLatin1String("M"))
        return;
    if (ArticleTransferLink* quotation = CurrentArticleTransferLink())
        quotation->CommitAndBeginTrans(false, T("Importer groupe(s)"));
}

} // namespace

// Wraps InsertSelectedGroups for a drop on the build-up sheet: the controls are disabled during
// the work, and the focus goes to the quotation when it has not failed.
void GroupWindowInsertion::InsertFromMinute() {
    window_.ReinitTimer10();
    window_.Timer7->SetEnabled(false);
    window_.EnableDisable(false, false);
    bool failed = false;
    {
        // The inner scope makes this run before the focus is given to the quotation below; run
        // later, it would take the focus back to the list. The insertion may close the window,
        // hence the test before its controls are used.
        ScopeExit enable([this] {
            if (!state_.unloaded_) {
                window_.EnableDisable(true, false);
                window_.GiveFocusToSSSheet();
            }
        });
        InsertSelectedGroups(false, failed);
    }
    if (!failed)
        if (QuotationFileWindow* window = CurrentQuotationFileWindow())
            window->GiveFocusTOActiveControl();
}

// Works from the marked rows of the list, or from its current row when none is marked; when
// ordered by tree, it takes the selected node. TransferGroupToMinute reports through `failed` and
// may also leave the window unloaded, which is tested after each transfer before the controls are
// used again.
void GroupWindowInsertion::InsertSelectedGroups(bool replaceCurrent, bool& failed) {
    failed = false;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    const int topRow = control.View().TopRow();
    const int currentRow = control.Row();
    // Every way out: repainting back, the progress panel hidden and the controls enabled.
    ScopeExit restore([&] {
        if (state_.unloaded_)
            return;
        list.SetRepaint(repaint);
        window_.SSPanel2->hide();
        window_.EnableDisable(true, false);
    });
    list.SetRepaint(false);
    // Puts the list back where the user had it, since the transfers move the active cell. The
    // recordset is then matched to that row and the selection handler called by hand, so the rest
    // of the window follows. The max calls keep rows and columns at 1 or more.
    const auto backToRows = [&] {
        control.View().SetTopRow(std::max(1, topRow));
        control.SetActiveCell(std::max(1, currentRow), std::max(1, control.CurrentColumn()));
        bool nomatch = false;
        window_.List().ConforGroupRecordsetToGrid(nomatch);
        window_.List().F1BookGROUP_SelChange(0);
    };

    if (!window_.IsOrderLabel(kByTree)) {
        // All quantities are checked before the first transfer, so a bad one in the last row stops
        // the command with nothing inserted.
        const int rows = state_.ListedGroupCount_;
        std::vector<int> marked;
        for (int r = 1; r <= rows; ++r) {
            QString text = window_.List().ListText(r, 1);
            if (text.trimmed().isEmpty())
                continue;
            // The cell itself is corrected, "3," becoming "3", because the quantity is read from
            // the list again when its group is transferred.
            if (text.trimmed().endsWith(DecimalSeparator)) {
                text = text.trimmed();
                text.chop(DecimalSeparator.size());
                list.SetTextSRC(1, r, 1, text);
            }
            double q = 0;
            if (!ReadTypedQuantity(text, q)) {
                ui::MsgBox(T("Vous avez entré une quantité invalide (") + text.trimmed() +
                               T(") pour le groupe :") + kCrLf + kCrLf + window_.List().ListText(r, 2) +
                               kCrLf + window_.List().ListText(r, 1) + QLatin1Char('.'),
                           ui::vbCritical);
                control.SetActiveCell(r, 2);
                return;
            }
            marked.push_back(r);
        }
        // Nothing marked: the current group goes in once, with quantity 1.
        if (marked.empty()) {
            OpenUndoPoint();
            TransferGroupToMinute(false, replaceCurrent, 1, failed, false);
            if (state_.unloaded_)
                return;
        } else {
            // Kept because SetActiveCell moves the selection for each group; it is set again after
            // the last one.
            const std::vector<sheet::Range> selection = list.Selections().Selection();
            OpenUndoPoint();
            for (size_t n = 0; n < marked.size(); ++n) {
                // The next group in the order of marking.
                int next = 0;
                // Column 9 holds the time of marking, and the smallest one above 0 and below this
                // start value wins. Rows 2, 5 and 9 with times 30, 10 and 20 are taken as 5, 9, 2.
                // Of two equal times, the upper row goes first.
                double earliest = 1000000;
                for (int r : marked) {
                    const double time = list.NumberSRC(1, r, 9);
                    if (time > 0 && time < earliest) {
                        earliest = time;
                        next = r;
                    }
                }
                if (next == 0)
                    break;
                // Zero takes the row out of the search; otherwise the next pass would find it
                // again.
                list.SetNumberSRC(1, next, 9, 0);
                double q = 0;
                // The result can be ignored: this text passed the same reading in the check above.
                ReadTypedQuantity(window_.List().ListText(next, 1), q);
                // The order matters, as the transfer takes the group being shown: the row is made
                // active, the recordset matched to it, and the content loaded by calling the
                // timer's handler directly instead of waiting for it.
                control.SetActiveCell(next, 2);
                bool nomatch = false;
                window_.List().ConforGroupRecordsetToGrid(nomatch);
                state_.ForgetShownRow();
                window_.Content().Timer1_Timer();
                TransferGroupToMinute(false, replaceCurrent, q, failed, true);
                if (state_.unloaded_)
                    return;
                // The first failure ends the series. Groups not yet reached keep their quantity
                // and time, since the clearing below is skipped.
                if (failed) {
                    backToRows();
                    return;
                }
            }
            window_.SSPanel3->hide();
            window_.SSPanel3->SetCaption(QString());
            if (rows > 0) {
                // Quantities and times go together, as a row counts as marked by the first and is
                // ordered by the second. The colours of marked rows are then put back.
                list.Ranges().ClearRange(1, 1, rows, 1, sheet::ClearKind::Contents);
                list.Ranges().ClearRange(1, 9, rows, 9, sheet::ClearKind::Contents);
                RestoreOrderColours(1, rows);
            }
            if (!selection.empty())
                list.Selections().SetSelection(selection);
            state_.ForgetShownRow();
            window_.Content().Timer1_Timer();
        }
        backToRows();
        control.show();
    } else {
        if (!window_.Tree().TreeNodeIsGroup(window_.TreeView1->SelectedItem())) {
            ui::Beep();
            return;
        }
        // A blank caption means a quantity of 1; otherwise the panel's text must be a number.
        double q = 1;
        const QString typed = window_.SSPanel3->Caption();
        if (!typed.trimmed().isEmpty() && !ReadTypedQuantity(typed, q)) {
            ui::MsgBox(T("La quantité entrée (") + typed.trimmed() + T(") n'est pas valide !"), ui::vbCritical);
            return;
        }
        OpenUndoPoint();
        TransferGroupToMinute(false, replaceCurrent, q, failed, false);
        if (state_.unloaded_)
            return;
        window_.SSPanel3->hide();
        window_.SSPanel3->SetCaption(QString());
    }
    // The guard's work is done here instead of at the end of the method, so that the controls are
    // enabled before the focus moves or the window closes below.
    restore.Dismiss();
    list.SetRepaint(repaint);
    window_.SSPanel2->hide();
    window_.EnableDisable(true, false);

    // With this bit set, an insertion that succeeds while GetWhereAmI() gives "M" closes the
    // window; otherwise the window stays open and the method ends here.
    if (QuotationEnvirWord() & 256) {
        if (failed || ForMainOnly::GetWhereAmI() != QLatin1String("M"))
            return;
        ui::SetBusyCursor(false);
        if (QuotationFileWindow* window = CurrentQuotationFileWindow())
            window->GiveFocusTOActiveControl();
        // Both flags are set before UnloadMe and the method returns straight after it, so no
        // member is used once the window has been unloaded.
        ClosedByInsertion_ = true;
        state_.CommandBusy_ = false;
        window_.UnloadMe();
        return;
    }
    window_.Content().SetUndoPoint(QString());
    // Only the list carries marks; by tree, the quantity was in the panel, already emptied above.
    if (!window_.IsOrderLabel(kByTree))
        ClearGroupSelection();
}
