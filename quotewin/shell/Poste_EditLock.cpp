// The edit tools locked while a cell of one of the three sheets is being typed, their releases,
// and the sheet controls' other notifications.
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

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;

// The tools of the six views, in the order of the tab strip.
const char* const ViewTools[] = {"ID_Gestionnairedeposte", "ID_Reorganiser",
                                 "ID_Bordereau",           "ID_Minutes",
                                 "ID_Nomenclatures",       "ID_Feuilled'environnement"};
const char* const Views = "ATBMNE";

const char* const EraseTool = "ID_Effacer";
const char* const NewTaskTools[] = {"ID_Nouveauposte", "ID_Nouveausous-poste"};

ui::ToolRegistry* MainBars() {
    return Poste::MainTools();
}

void Enable(core::ToolStates& tools, std::initializer_list<const char*> ids, bool enabled) {
    for (const char* id : ids)
        tools.SetEnabled(QString::fromUtf8(id), enabled);
}

void EnableViewTools(core::ToolStates& tools, bool enabled) {
    for (const char* id : ViewTools)
        tools.SetEnabled(QString::fromUtf8(id), enabled);
}

} // namespace

ui::ToolRegistry* Poste::MainTools() {
    MainMenuLink* menus = MainMenus();
    return menus ? menus->MainTools() : nullptr;
}

void Poste::EditToolLock(bool forBill) {
    TabStrip1[1]->setEnabled(false);
    ui::ToolRegistry* bars = MainBars();
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    Enable(tools,
           {"ID_Copy", "ID_ButtonCopy", EraseTool, "ID_Paste", "ID_ButtonPaste", "ID_Cut", "ID_CopyCell",
            "ID_PasteCell", "ID_Insérer", "ID_Détruire"},
           false);
    EnableViewTools(tools, false);
    if (forBill)
        Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, false);
}

void Poste::EditToolRelease(EditRelease release, bool forBill) {
    TabStrip1[1]->setEnabled(true);
    ui::ToolRegistry* bars = MainBars();
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    const QString view = TheWhereAmIStringValue;
    // The nomenclature has nothing to erase.
    const bool erase = view != u'N';
    switch (release) {
    case EditRelease::BuildUpEnd:
        if (erase)
            Enable(tools, {EraseTool}, true);
        Enable(tools,
               {"ID_Copy", "ID_ReplaceByReference", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste", "ID_Cut",
                "ID_CopyCell", "ID_PasteCell", "ID_Insérer", "ID_Détruire", "ID_Annuler"},
               true);
        break;
    case EditRelease::TaskSheetEnd:
        if (erase && EraseToolWasEnabled)
            Enable(tools, {EraseTool}, true);
        Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, true);
        break;
    case EditRelease::SheetEnd:
        if (erase)
            Enable(tools, {EraseTool}, true);
        Enable(
            tools,
            {"ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste", "ID_Cut", "ID_Insérer", "ID_Détruire"},
            true);
        if (forBill)
            Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, true);
        break;
    case EditRelease::Cancel: {
        if (erase)
            Enable(tools, {EraseTool}, true);
        if (view == u'A' || view == u'B') {
            Enable(tools, {"ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste"}, true);
            // The task sheet has nothing to cut.
            Enable(tools, {"ID_Cut"}, state_.BillBook->Sheet() == 2);
        } else {
            Enable(tools,
                   {"ID_Copy", "ID_ReplaceByReference", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste",
                    "ID_Cut", "ID_CopyCell", "ID_PasteCell"},
                   true);
        }
        // A locked environment keeps its rows and columns.
        Enable(tools, {"ID_Insérer", "ID_Détruire"}, view != u'E' || !EnvironIsLocked);
        if (forBill)
            Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, true);
        break;
    }
    }
    EnableViewTools(tools, true);
    const qsizetype shown = view.size() == 1 ? QByteArray(Views).indexOf(char(view.at(0).toLatin1())) : -1;
    if (shown >= 0)
        tools.SetEnabled(QString::fromUtf8(ViewTools[shown]), false);
}

void Poste::F1Book1_LeaveEditMode(int index) {
    if (index == EnvironmentGrid) {
        EnvironEditInProgress = false;
        // The key press had made the coefficient a forced one; the cancel gives the calculated
        // one back.
        const int sheet = state_.EnvironBook->Sheet();
        if (CoeffEditPrepared && (sheet == 3 || (sheet == 4 && PVMode == 1))) {
            try {
                environment_->EC_Clear();
            } catch (const std::exception& e) {
                qCWarning(lcQuotewin) << "environment: the coefficients were not restored:" << e.what();
            }
        }
    }
    EditToolRelease(EditRelease::Cancel, index == BillGrid);
}

void Poste::F1Book1_StartRecalc(int /*index*/) {}

void Poste::F1Book1_TopLeftChanged(int index) {
    if (index == EnvironmentGrid && !state_.RunningRecall)
        bill_->FormatCommands().RefreshFormatToolbar();
}

void Poste::F1Book1_Modified(int /*index*/) {}

void Poste::ConnectSheetEvents() {
    for (int i = 0; i < 3; ++i) {
        auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[size_t(i)]);
        if (!grid)
            continue;
        // The window places the cursor for its context menus and decides what a double click
        // starts.
        grid->SetRightButtonSelects(false);
        grid->SetDoubleClickEdits(false);
        connect(grid, &ui::SheetControl::StartEdit, this, &Poste::F1Book1_StartEdit);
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
        connect(grid, &ui::SheetControl::EndRecalc, this,
                [this](int index) { environment_->F1Book1_EndRecalc(index); });
        connect(grid, &ui::SheetControl::TopLeftChanged, this, &Poste::F1Book1_TopLeftChanged);
        connect(grid, &ui::SheetControl::Modified, this, &Poste::F1Book1_Modified);
        connect(grid, &ui::SheetControl::ObjectEvent, this, [this](int index, int kind, int objectId) {
            environment_->F1Book1_ObjectEvent(index, kind, objectId);
        });
    }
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
    connect(MWheel1, &ui::MouseWheel::WheelMoved, this,
            [this](int direction, int, int, int) { MWheel1_WheelScrolled(direction); });
}
