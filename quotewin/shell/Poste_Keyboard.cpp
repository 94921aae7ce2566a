// The keys pressed and released on the three sheets of the window. Every key first reaches the
// key-down handler, which decides whether the sheet may process it or whether the window handles
// it and consumes it: the sheets never move their own cursor on the bill workbook and on the
// build-up sheet of view M, whose hidden columns and rows, frozen title rows and consecutive task
// blocks need rules of their own. Other code reuses the handler by sending it a key.
#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <QScopeGuard>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;

} // namespace

void Poste::F1Book1_KeyDown(int index, int& keyCode, int shift) {
    state_.Journal(QStringLiteral("F1Book1_KeyDown(%1,%2,%3)").arg(index).arg(keyCode).arg(shift));
    // No handler runs on a window whose quotation is being closed, nor while the windows are held.
    if (state_.Quitting || WindowsLocked || index < BillGrid || index > BuildUpGrid) {
        keyCode = 0;
        return;
    }
    EditStartedWithF2 = false;
    sheet::Workbook* books[] = {state_.BillBook, state_.EnvironBook, state_.BuildUpBook};
    // Formatting commands switch the protection off for their time: a key never edits a locked cell.
    if (!books[index]->Protection().Protected())
        books[index]->Protection().SetProtected(true);
    switch (index) {
    case BillGrid:
        bill_->Input().KeyDown(keyCode, shift);
        break;
    case EnvironmentGrid:
        environment_->KeyDownEnvironment(keyCode, shift);
        break;
    case BuildUpGrid: {
        // A key that arrives while the previous one is still being handled (a block is being
        // laid and waiting events run) is dropped.
        if (MinuteKeyDownBusy) {
            keyCode = 0;
            return;
        }
        MinuteKeyDownBusy = true;
        const auto free = qScopeGuard([this] { MinuteKeyDownBusy = false; });
        buildUp_->Input().KeyDown(keyCode, shift);
        break;
    }
    default:
        break;
    }
}

void Poste::F1Book1_KeyUp(int index, int& keyCode, int shift) {
    state_.Journal(QStringLiteral("F1Book1_KeyUp(%1,%2,%3)").arg(index).arg(keyCode).arg(shift));
    BordereauKeyIsDown = false;
    if (state_.Quitting || WindowsLocked) {
        keyCode = 0;
        return;
    }
    switch (index) {
    case BillGrid:
        bill_->Input().KeyUp(keyCode, shift);
        break;
    case EnvironmentGrid:
        environment_->KeyUpEnvironment(keyCode, shift);
        break;
    case BuildUpGrid:
        if (MinuteKeyDownBusy) {
            keyCode = 0;
            return;
        }
        buildUp_->Input().KeyUp(keyCode, shift);
        break;
    default:
        break;
    }
}

void Poste::ReplayBillSelChange() {
    if (!BordereauSelChangePending || state_.RunningRecall)
        return;
    // The first full update configures the sheet, which puts the cursor on the row the tree was
    // last put on, in column B. Run by the user's first release of a button or a key, it keeps the
    // cell the user has just clicked or moved to.
    sheet::Workbook& bill = *state_.BillBook;
    const bool configuring = BordereauSheetShown != bill.Sheet();
    const int row = bill.Row(), col = bill.Col();
    const auto update = [this] {
        SelChangeFromCode = true;
        SheetSelectionChanged(BillGrid);
        SelChangeFromCode = false;
    };
    update();
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BillGrid]);
    if (configuring && grid && (bill.Row() != row || bill.Col() != col)) {
        grid->SetActiveCell(row, col);
        update();
    }
}
