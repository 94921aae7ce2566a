// What the user does with the keyboard and the mouse on the grid: the keys of each layout (the
// moves and slides go to the grid, the quantities and marks to the selection buffer), the search
// started by typing, the hold, the drag, the wheel.
#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/winsys/System.h"

#include <QFrame>
#include <QLabel>

using namespace ListArtMatrixTables;

namespace {

// The strip of the row headings where the pointer shows the row's state.
constexpr int kSelectorZone = 180;
// A press armed for holding stays armed while the pointer keeps within this many twips.
constexpr int kHoldSquare = 50;

// The keys that type a character: space, digits, letters, the keypad's digits and signs, and the
// punctuation keys.
bool TypesCharacter(int keyCode) {
    return keyCode == 32 || (keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z') ||
           (keyCode >= 96 && keyCode <= 111) || (keyCode >= 186 && keyCode <= 192) ||
           (keyCode >= 219 && keyCode <= 223) || keyCode == 226;
}

// The grid's current cell, put back when the work on another row is done.
struct KeepCell {
    ui::SheetControl* grid;
    int row, col;
    bool repaint;
    explicit KeepCell(ui::SheetControl* g) : grid(g), row(g->Row()), col(g->CurrentColumn()), repaint(g->Repaint()) {
        grid->SetRepaint(false);
    }
    ~KeepCell() {
        grid->SuspendSelChange();
        grid->SetActiveCell(row, col);
        grid->ResumeSelChange();
        grid->SetRepaint(repaint);
    }
};

} // namespace

void ListArtMatrix::F1BookART_KeyDown(int& KeyCode, int& Shift) {
    ReinitTimer10();
    if (!ListArtArticleRecordset)
        return;
    WorkGuard guard(*this, false);
    const bool repaint = F1BookART->Repaint();
    F1BookART->SetRepaint(false);
    // The separator keys are told apart before the keypad mapping, so that Delete keeps its own
    // action whatever character the separator is.
    const bool separatorKey = KeyCode == kVkDecimal || KeyCode == kVkComma || KeyCode == kVkPeriod;
    // So is every key that types a character, since the mapping gives some of them the codes of
    // other keys ("-" that of Insert, "." that of Delete).
    const int typedKey = KeyCode;
    const bool typing = TypesCharacter(KeyCode);
    Wendrix::MapNumPadKey(KeyCode);
    const bool consultation = SharedModeEdit != 1;
    const bool ctrlAlone = Shift == ui::vbCtrlMask;
    const int key = separatorKey ? -1 : KeyCode;
    if (consultation && key >= 'A' && key <= 'Z') {
        KeyCode = 0;
        Grid().TypeAhead(QString(QChar(key)));
        return;
    }
    if (consultation && key >= '0' && key <= '9' && !ctrlAlone) {
        KeyCode = 0;
        Grid().TypeAhead(QString(QChar(key)));
        return;
    }
    if (consultation && separatorKey && !ctrlAlone) {
        KeyCode = 0;
        Grid().TypeAhead(Separator());
        return;
    }
    if (consultation && key == kVkEscape) {
        KeyCode = 0;
        F1BookART->SetRepaint(repaint);
        EnableDisable(false, false);
        UnloadMe();
        return;
    }
    const int row = F1BookART->Row();
    bool panelShown = false;
    if (consultation && ((key >= '0' && key <= '9') || separatorKey)) {
        Selection().TypeQuantity(KeyCode, separatorKey);
        KeyCode = 0;
    } else if (consultation && (key == kVkReturn || key == kVkSpace)) {
        Selection().ToggleCurrentRow();
        KeyCode = 0;
    } else if (consultation && (key == kVkLeft || key == kVkRight)) {
        KeyCode = 0;
        const int next = ActiveIndexArticles + (key == kVkLeft ? -1 : 1);
        if (next < 0 || next > 4) {
            ui::Beep();
        } else {
            const int fills = state_.PanelFills_;
            Grid().ChangeSortKey(next);
            // The rebuild ended by filling the panel for the row it made current.
            panelShown = state_.PanelFills_ != fills && F1BookART->Row() == state_.LastCurrentRow_;
        }
    } else if (consultation && key == kVkBack) {
        KeyCode = 0;
        QString quantity = F1BookART->Book().TextRC(row, 1);
        if (!quantity.isEmpty()) {
            quantity.chop(1);
            F1BookART->Book().SetTextRC(row, 1, quantity);
            if (quantity.isEmpty())
                Selection().DropRowArticle();
            else
                Selection().ChooseRowArticle(quantity);
        }
    } else if (consultation && key == kVkDelete) {
        KeyCode = 0;
        if (!F1BookART->Book().TextRC(row, 1).isEmpty()) {
            F1BookART->Book().SetTextRC(row, 1, QString());
            Selection().DropRowArticle();
        }
    } else if (key == kVkUp || key == kVkDown || key == kVkPageUp || key == kVkPageDown) {
        if (Editing().EndEditForMove())
            Grid().MoveWithKey(key);
        KeyCode = 0;
    } else if (key == kVkHome || key == kVkEnd) {
        // The grid moves to the first or last cell itself.
    } else if (!consultation && typing) {
        // Every character reaches the cell in the edit layout, as typed, under its own key code:
        // a sign or a slash dropped from a stored text would change what the user wrote.
        KeyCode = typedKey;
    } else if (!consultation && (key == kVkReturn || key == kVkEscape || key == kVkLeft || key == kVkRight ||
                                 key == kVkBack || key == kVkDelete || (key >= kVkF1 && key <= kVkF11))) {
        // In-cell editing keys reach the grid in the edit layout.
    } else {
        // The tools named by their texts run from their keys in consultation; any other key that
        // types nothing, function keys included, is consumed.
        const QString tool = key == kVkF7   ? QStringLiteral("ID_InsertSelection")
                             : key == kVkF8 ? QStringLiteral("ID_InsertOneOnly")
                             : key == kVkF9 ? QStringLiteral("ID_CancelSelection")
                                            : QString();
        KeyCode = 0;
        if (!tool.isEmpty()) {
            const ui::Tool& t = SSActiveToolBars1->Tools(tool);
            if (t.Visible() && t.Enabled())
                SSActiveToolBars1_ToolClick(tool);
        }
    }
    if (state_.unloaded_)
        return;
    F1BookART->SetRepaint(true);
    if (!panelShown)
        Panel().F1BookART_SelChange();
    if (const int last = std::max(1, Grid().LastFilledRow()); F1BookART->Row() > last)
        Grid().SetCurrentRow(last);
    Grid().GiveFocusToSSSheet();
}

// --- the mouse ---

void ListArtMatrix::F1BookART_MouseDown(int Button, int, int x, int y) {
    ReinitTimer10();
    Text4->hide();
    const int band = SharedModeEdit == 2 ? 255 : 510;
    const int r = F1BookART->View().RowAtPosition(y);
    if (y <= band || r < 1 || x <= kSelectorZone)
        return;
    if (Button == ui::vbLeftButton && SharedModeEdit != 1) {
        state_.PressPoint_ = QPoint(x, y);
        state_.HoldRow_ = r;
        Timer7->SetEnabled(false);
        Timer7->SetInterval(600);
        Timer7->SetEnabled(true);
    } else if (Button == ui::vbRightButton) {
        KeepCell keep(F1BookART);
        Grid().SetCurrentRow(r);
        const bool added = Selection().ToggleCurrentRow();
        if (added) {
            F1BookART->Display().SetMouseIcon(Cursors[2]);
            F1BookART->Display().SetMousePointer(99);
        } else {
            F1BookART->Display().SetMousePointer(0);
        }
    }
}

void ListArtMatrix::Timer7_Timer() {
    Timer7->SetEnabled(false);
    if (state_.HoldRow_ < 1 || state_.HoldRow_ > Grid().LastFilledRow())
        return;
    KeepCell keep(F1BookART);
    Grid().SetCurrentRow(state_.HoldRow_);
    if (Selection().IsMarked(state_.HoldRow_)) {
        bool wrong = false;
        Grid().PositionRecordset(wrong);
        if (!wrong)
            if (const int slot = Selection().SlotOf(Grid().RowBookmark(state_.HoldRow_)); slot >= 0)
                state_.SelectionBuffer_[size_t(slot)].quantity = F1BookART->Book().TextRC(state_.HoldRow_, 1);
        return;
    }
    if (Selection().ToggleCurrentRow()) {
        F1BookART->Display().SetMouseIcon(Cursors[2]);
        F1BookART->Display().SetMousePointer(99);
    }
}

void ListArtMatrix::F1BookART_MouseUp(int, int, int, int) {
    Text4->hide();
    Timer7->SetEnabled(false);
}

void ListArtMatrix::F1BookART_MouseMove(int Button, int, int x, int y) {
    ReinitTimer10();
    if (state_.PressPoint_.x() < 1 || state_.PressPoint_.y() < 1) {
        Timer7->SetEnabled(false);
    } else if (std::abs(x - state_.PressPoint_.x()) >= kHoldSquare ||
               std::abs(y - state_.PressPoint_.y()) >= kHoldSquare) {
        Timer7->SetEnabled(false);
        state_.PressPoint_ = {};
    }
    const int band = SharedModeEdit == 2 ? 255 : 510;
    const int r = y > band ? F1BookART->View().RowAtPosition(y) : 0;
    const int last = Grid().LastFilledRow();
    if (SharedModeEdit == 2 && r >= 1 && r == F1BookART->Row()) {
        if (r > last) {
            Text2->hide();
        } else {
            const QRect grid = TwipsOf(F1BookART);
            Text2->setText(ShowTotal[2]->text());
            Text2->adjustSize();
            const int width = Text2->width() * winsys::kTwipsPerPixel;
            const int left = x <= WindowWidth() / 2 ? x + 90 : x - 90 - width;
            Place(Text2, grid.left() + left, grid.top() + y, width, Text2->height() * winsys::kTwipsPerPixel);
            Text2->show();
            Text2->raise();
            Timer1->SetEnabled(true);
        }
    }
    if (r < 1 || r > kRows) {
        F1BookART->Display().SetMousePointer(0);
    } else {
        const bool marked = Selection().IsMarked(r);
        if (x <= kSelectorZone) {
            F1BookART->Display().SetMouseIcon(Cursors[marked ? 0 : 1]);
            F1BookART->Display().SetMousePointer(99);
        } else if (marked) {
            F1BookART->Display().SetMouseIcon(Cursors[2]);
            F1BookART->Display().SetMousePointer(99);
        } else {
            F1BookART->Display().SetMousePointer(0);
        }
    }
    // A press held in place is a hold: the drag starts once the pointer has left the hold square.
    if (SharedModeEdit != 1 && (Button & ui::vbLeftButton) && state_.PressPoint_.isNull() &&
        state_.HoldRow_ >= 1 && !ui::DragInProgress()) {
        state_.HoldRow_ = 0;
        DragIcon = Cursors[5];
        ui::DragSource source;
        source.controlName = F1BookART->objectName();
        source.formName = objectName();
        source.myId = MyID;
        source.control = F1BookART;
        ui::StartDrag(*F1BookART, source, DragIcon);
    }
}

void ListArtMatrix::F1BookART_Click(int row, int col) {
    ReinitTimer10();
    if (row >= 1 && col == 0) {
        Selection().ToggleRowSelection();
        return;
    }
    if (row == 0 && col >= 2 && col <= 6) {
        if (col == ActiveIndexArticles + 2) {
            // The heading click selected the whole column: the cursor goes back to its row.
            if (state_.LastCurrentRow_ >= 1 && state_.LastCurrentRow_ <= Grid().LastFilledRow())
                Grid().SetCurrentRow(state_.LastCurrentRow_);
        } else {
            Grid().ChangeSortKey(col - 2);
        }
    }
    Grid().GiveFocusToSSSheet();
}

void ListArtMatrix::F1BookART_DblClick(int, int col) {
    if (col == 0)
        return;
    if (SharedModeEdit == 1) {
        F1BookART->Editing().StartCellEdit();
        return;
    }
    Selection().ToggleRowSelection();
}

void ListArtMatrix::MouseWheel_Moved(int direction) {
    WorkGuard guard(*this, false);
    // An edit in progress ends as the move keys end it, what was typed written back: the wheel
    // never throws the user's typing away.
    for (int i = 0; i < 3; ++i) {
        int key = direction < 0 ? kVkDown : kVkUp, shift = 0;
        F1BookART_KeyDown(key, shift);
        if (state_.unloaded_)
            return;
        if (F1BookART->Editing().EditInProgress())
            break; // the end of the edit was refused: it stays open where it is
    }
    ui::DoEvents();
    ui::DoEvents();
}

void ListArtMatrix::Timer2_Timer() {
    if (Frame2->isVisible())
        Frame2->hide();
    if (DragSourceWindow) {
        DragSourceWindow->DragIcon = DragSourceWindow->Cursors[5];
        DragSourceWindow = nullptr;
    }
}
