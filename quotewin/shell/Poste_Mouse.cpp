// The mouse on the three sheets and their focus: every move first hides the tree's tip box, then
// each event goes to the area whose sheet it is. Timer2 arms the price switch of a press held on
// a price of the bill.
#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <QScrollBar>

namespace {

// These values are the positions of the sheets in F1Book1. EditedGrid in Poste_Menus.cpp uses the
// same 0, 1 and 2 as plain numbers, so a change here must be made there too.
constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;

} // namespace

void Poste::F1Book1_MouseDown(int index, int button, int shift, int x, int y) {
    // Cleared ahead of the test below, so a press on any of the sheets resets it even when the
    // press itself is then dropped.
    BordereauKeyIsDown = false;
    if (state_.RunningRecall || state_.Quitting)
        return;
    switch (index) {
    case BillGrid:
        bill_->Input().MouseDown(button, shift, x, y);
        break;
    case EnvironmentGrid:
        environment_->MouseDownEnvironment(button, shift, x, y);
        break;
    case BuildUpGrid:
        buildUp_->Input().MouseDown(button, shift, x, y);
        break;
    default:
        break;
    }
}

void Poste::F1Book1_MouseMove(int index, int button, int shift, int x, int y) {
    // The tree's tip box would otherwise stay over the sheet once the pointer has left its task.
    if (MText2 && !MText2->isHidden())
        tree_->HideTooltip();
    // Tested after the hiding, so the tip box goes even while a recall runs or the window quits.
    if (state_.RunningRecall || state_.Quitting)
        return;
    switch (index) {
    case BillGrid:
        bill_->Input().MouseMove(button, shift, x, y);
        break;
    case EnvironmentGrid:
        environment_->MouseMoveEnvironment(button, shift, x, y);
        break;
    case BuildUpGrid:
        buildUp_->Input().MouseMove(button, shift, x, y);
        break;
    default:
        break;
    }
}

// The flags are read afresh on release, so an area cannot count on a release for each press: one
// that comes during a recall or a quit is not passed on.
void Poste::F1Book1_MouseUp(int index, int button, int shift, int x, int y) {
    if (state_.RunningRecall || state_.Quitting)
        return;
    switch (index) {
    case BillGrid:
        bill_->Input().MouseUp(button, shift, x, y);
        break;
    case EnvironmentGrid:
        environment_->MouseUpEnvironment(button, shift, x, y);
        break;
    case BuildUpGrid:
        buildUp_->Input().MouseUp(button, shift, x, y);
        break;
    default:
        break;
    }
}

void Poste::F1Book1_CellClick(int index, int /*row*/, int /*col*/) {
    if (state_.RunningRecall || state_.Quitting)
        return;
    switch (index) {
    case BillGrid:
        bill_->FormatCommands().ShowNames();
        break;
    // The environment's format tools are refreshed through the bill's format commands, not through
    // environment_.
    case EnvironmentGrid:
        bill_->FormatCommands().RefreshFormatToolbar();
        break;
    case BuildUpGrid:
        // Drawing is turned back on only if it was left off, so a click on a sheet that already
        // repaints changes nothing.
        if (!state_.BuildUpBook->RepaintOn())
            state_.BuildUpBook->SetRepaint(true);
        break;
    default:
        break;
    }
}

void Poste::F1Book1_CellDblClick(int index, int row, int col) {
    // A double click has one condition more than the other mouse events: it is also dropped while
    // WindowsLocked is set.
    if (state_.RunningRecall || state_.Quitting || WindowsLocked)
        return;
    switch (index) {
    case BillGrid:
        bill_->Input().CellDblClick(row, col);
        break;
    case EnvironmentGrid:
        environment_->CellDblClickEnvironment();
        break;
    case BuildUpGrid:
        buildUp_->Input().CellDblClick(row, col);
        break;
    default:
        break;
    }
}

void Poste::F1Book1_GotFocus(int index) {
    if (state_.RunningRecall || state_.Quitting)
        return;
    switch (index) {
    case BillGrid:
        // F1Book1_LostFocus leaves this set, so it tells that the bill has had the focus, not that
        // it still has it.
        state_.BordereauHadFocus = true;
        break;
    case EnvironmentGrid:
        environment_->GotFocusEnvironment();
        break;
    case BuildUpGrid:
        if (VScroll2)
            VScroll2->setEnabled(true);
        break;
    default:
        break;
    }
}

void Poste::F1Book1_LostFocus(int index) {
    // No recall or quit test comes first, so the mode ends even then. With a colour of 0 or less
    // there is nothing to end.
    if (index == BillGrid && HighlighterColor > 0)
        ForMainOnly::EndStabiloMode();
}

void Poste::Timer2_Timer() {
    bill_->Input().PriceHeld();
}
