// The sheet controls' notifications that end an edit or move the view, and their connections.
#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "core/ToolStates.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/windows/DropLine.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <initializer_list>

namespace {

// These values index F1Book1Grids and are also the index each sheet signal passes to its slot, so
// they must follow the order of that array. The third sheet, the build-up at 2, needs no name here
// because nothing below singles it out.
constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;

} // namespace

// Null while there is no main menu link, so a caller tests the result first, as F1Book1_EndEdit
// does before it enables a tool.
ui::ToolRegistry* Poste::MainTools() {
    MainMenuLink* menus = MainMenus();
    return menus ? menus->MainTools() : nullptr;
}

// The cancelled end of an edit; an accepted one releases the tools in F1Book1_EndEdit. Both ways
// out clear EnvironEditInProgress, so neither leaves the environment marked as being edited.
void Poste::F1Book1_LeaveEditMode(int index) {
    if (index == EnvironmentGrid) {
        EnvironEditInProgress = false;
        // The key press had made the coefficient a forced one; the cancel gives the calculated
        // one back.
        const int sheet = state_.EnvironBook->Sheet();
        // Sheet 3 qualifies in every pricing mode, sheet 4 in mode 1 alone: with CoeffEditPrepared
        // set, sheet 4 in mode 2 restores nothing.
        if (CoeffEditPrepared && (sheet == 3 || (sheet == 4 && PVMode == 1))) {
            try {
                environment_->Commands().EC_Clear();
            } catch (const std::exception& e) {
                // The failure is logged and goes no further, so the tools below are still released
                // and no exception passes back through the signal.
                qCWarning(lcQuotewin) << "environment: the coefficients were not restored:" << e.what();
            }
        }
    }
    // Reached for all three sheets, whether or not a coefficient was restored; the second argument
    // is true for the bill alone.
    menus_.EditToolRelease(PosteMenus::EditRelease::Cancel, index == BillGrid);
}

// Nothing to do at the start: the work is done on EndRecalc, which goes to the environment.
void Poste::F1Book1_StartRecalc(int /*index*/) {}

// Scrolling the environment sheet refreshes the format toolbar, through the bill's commands. The
// other sheets are ignored, and so is a scroll during a recall.
void Poste::F1Book1_TopLeftChanged(int index) {
    if (index == EnvironmentGrid && !state_.RunningRecall)
        bill_->FormatCommands().RefreshFormatToolbar();
}

// A change in a sheet does not mark the quotation here; F1Book1_EndEdit calls SetNeedToSave
// itself.
void Poste::F1Book1_Modified(int /*index*/) {}

// Call it once, after the grids, timers and splitter frames exist. A second call would double
// every connection, so each key or click would be handled twice, and would replace Frame7 and
// MWheel1 with new objects.
void Poste::ConnectSheetEvents() {
    for (int i = 0; i < 3; ++i) {
        auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[size_t(i)]);
        if (!grid)
            continue;
        // The window places the cursor for its context menus and decides what a double click
        // starts.
        grid->Mouse().SetRightButtonSelects(false);
        grid->Mouse().SetDoubleClickEdits(false);
        connect(grid, &ui::SheetControl::StartEdit, this, &Poste::F1Book1_StartEdit);
        // The slot answers through its reference parameters, the text and the cancel flag, so it
        // has to run before the signal returns, as Qt's direct call within one thread does.
        connect(grid, &ui::SheetControl::EndEdit, this, &Poste::F1Book1_EndEdit);
        connect(grid, &ui::SheetControl::LeaveEditMode, this, &Poste::F1Book1_LeaveEditMode);
        connect(grid, &ui::SheetControl::SelChange, this, &Poste::SheetSelectionChanged);
        connect(grid, &ui::SheetControl::KeyDown, this, &Poste::F1Book1_KeyDown);
        connect(grid, &ui::SheetControl::KeyPress, this, &Poste::F1Book1_KeyPress);
        connect(grid, &ui::SheetControl::KeyUp, this, &Poste::F1Book1_KeyUp);
        connect(grid, &ui::SheetControl::MouseDown, this, &Poste::F1Book1_MouseDown);
        connect(grid, &ui::SheetControl::MouseMove, this, &Poste::F1Book1_MouseMove);
        connect(grid, &ui::SheetControl::MouseUp, this, &Poste::F1Book1_MouseUp);
        connect(grid, &ui::SheetControl::CellDblClick, this, &Poste::F1Book1_CellDblClick);
        // The click is taken at the release, once the control has moved its cursor.
        connect(grid, &ui::SheetControl::Click, this,
                [this, grid](int index) { F1Book1_CellClick(index, grid->Row(), grid->CurrentColumn()); });
        connect(grid, &ui::SheetControl::GotFocus, this, &Poste::F1Book1_GotFocus);
        connect(grid, &ui::SheetControl::LostFocus, this, &Poste::F1Book1_LostFocus);
        connect(grid, &ui::SheetControl::DragOver, this, &Poste::F1Book1_DragOver);
        connect(grid, &ui::SheetControl::DragDrop, this, &Poste::F1Book1_DragDrop);
        connect(grid, &ui::SheetControl::StartRecalc, this, &Poste::F1Book1_StartRecalc);
        // environment_ is read when the signal arrives, not when the connection is made.
        connect(grid, &ui::SheetControl::EndRecalc, this,
                [this](int index) { environment_->F1Book1_EndRecalc(index); });
        connect(grid, &ui::SheetControl::TopLeftChanged, this, &Poste::F1Book1_TopLeftChanged);
        connect(grid, &ui::SheetControl::Modified, this, &Poste::F1Book1_Modified);
        connect(grid, &ui::SheetControl::ObjectEvent, this, [this](int index, int kind, int objectId) {
            environment_->F1Book1_ObjectEvent(index, kind, objectId);
        });
    }
    // Connected outside the loop: the timers belong to the window, and inside it each tick would
    // run its slot once per sheet.
    connect(Timer2, &ui::Timer::Tick, this, &Poste::Timer2_Timer);
    connect(Timer5, &ui::Timer::Tick, this, &Poste::Timer5_Timer);
    connect(Timer10, &ui::Timer::Tick, this, &Poste::Timer10_Timer);
    // The splitters drag themselves onto the sheets.
    for (QWidget* splitter : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame5),
                              static_cast<QWidget*>(Frame3)})
        splitter->installEventFilter(this);
    Frame7 = new ui::DropLine(*this);
    Frame7->setObjectName(QStringLiteral("Frame7"));
    TakeDropsOverDisabledSheets();
    // The wheel over the sheet of the view in force, the bill's until a view shows another.
    MWheel1 = new ui::MouseWheel(this);
    MWheel1->setObjectName(QStringLiteral("MWheel1"));
    MWheel1->SetTarget(F1Book1Grids[BillGrid]);
    // Only the direction is passed on; the other three values are dropped.
    connect(MWheel1, &ui::MouseWheel::WheelMoved, this,
            [this](int direction, int, int, int) { MWheel1_WheelScrolled(direction); });
}
