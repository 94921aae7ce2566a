#pragma once
#include "core/ToolStates.h"
#include "platform/winsys/Profile.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ui {
class Tool;
class ToolRegistry;
} // namespace ui

// The tool-state module of the main window's toolbar control: which menus, toolbars and tools
// show, can be clicked and are checked in the context of the current quotation, the tools the
// user hid, and the list of open quotations in the window menu.
//
// The states are a function of the context (ToolContext) applied to the design tool set; a "-"
// of the tables keeps what the previous context left, so the result depends on the path.
namespace GestionSSMenu {

// What the tool states depend on: the view code and what the current quotation window and its
// sheets hold. ContextOfCurrentWindow reads it; a setup may correct the nomenclature keys and
// grouping, which StoreContext writes back.
struct ToolContext {
    // X (no quotation open), A, T, B, M, N or E; any other letter runs no setup.
    QChar view = u'X';
    bool readOnly = false;
    int pvMode = 0;
    bool coeffsAutoSet = false;
    bool environLocked = false;
    int envirWord = 0;
    // The active sheet of the environment workbook (1-based).
    int environSheet = 1;
    bool displayFullBord = false;
    bool setRowManual = false;
    bool rowsInColumns = false;
    bool rowsGrouped = false;
    bool nomHideNVRows = false;
    bool nomRowMode = false;
    int nomGroupTheRows = 0;
    int keyOne = 0;
    int keyTwo = 0;
    bool billGridLines = false;
    int billFrozenRows = 0;
    int buildUpFrozenCols = 0;

    // The environment sheets whose cells the user may protect, show the grid of or search:
    // 1, 2 and the rate sheets 20 to 37.
    bool OnRateSheet() const {
        return environSheet == 1 || environSheet == 2 || (environSheet >= 20 && environSheet <= 37);
    }
};

// The one writer of tool states (core/ToolStates.h), under the names the module's callers use.
using ToolEventsOff = core::ToolEventsOff;
using ToolStates = core::ToolStates;

// --- The forms that act on the main window's control and its current quotation window.

// Brings the tools in line with the context, with the tool events off meanwhile. The toolbars
// are drawn at the end unless keepRepaintOff or a long operation runs (EnableToolBars draws them
// when the windows are enabled again).
void UpdateMenusForContext(bool keepRepaintOff);
void UpdateToolsForActiveWindow(bool keepRepaintOff);
// Sets ToolEventsEnabled, and enables or disables the whole control.
void EnableToolBars(bool enable);
// The tools the user hid, the recent files and, with a quotation open, the window list.
void RefreshMenus();
// Hides every tool that the user removed from the menus (section [NoVisibleMenu] of ZXV.INI)
// and marks it TagVariant 1; an id that names no tool is skipped.
void HideToolsFromIni();
// The window list of the window menu: one check entry "ID_0" + slot per open quotation, its
// caption the file name without extension in proper case behind four blanks, with the folder
// added when two open quotations bear the same name. The first entry brings a separator before
// the list, which stays.
void AddWindowListItem(const QString& quotationPath, int16_t slot);
void RebuildWindowList();
void RemoveWindowListItem();

// The context of the current quotation window (view X when none is open); the view code comes
// from ForMainOnly::GetWhereAmI, which may wait for a window still loading.
ToolContext ContextOfCurrentWindow();
// Writes back to the current window what a setup corrected in the context.
void StoreContext(const ToolContext& context);

// --- The same on a given control.
// From the hidden ids of a reading of the preference file already made, when given.
void HideToolsFromIni(ui::ToolRegistry& bars, const QStringList* hidden = nullptr);
void UpdateMenusForContext(ui::ToolRegistry& bars, bool keepRepaintOff);
// With a given context, which the setups may correct.
void UpdateMenusForContext(ui::ToolRegistry& bars, ToolContext& context, bool keepRepaintOff);
void UpdateToolsForActiveWindow(ui::ToolRegistry& bars, ToolContext& context, bool keepRepaintOff);
void EnableToolBars(ui::ToolRegistry& bars, bool enable);
void RefreshMenus(ui::ToolRegistry& bars);
void AddWindowListItem(ui::ToolRegistry& bars, const QString& quotationPath, int16_t slot);
void RebuildWindowList(ui::ToolRegistry& bars);
void RemoveWindowListItem(ui::ToolRegistry& bars);

// The setups of the seven window kinds; UpdateToolsForActiveWindow runs the one of the view.
void SetupToolsForMainWindow(ToolStates& tools, ToolContext& context);
void SetupToolsForTaskTree(ToolStates& tools, ToolContext& context);
void SetupToolsForReorganiser(ToolStates& tools, ToolContext& context);
void SetupToolsForBordereau(ToolStates& tools, ToolContext& context);
void SetupToolsForMinute(ToolStates& tools, ToolContext& context);
void SetupToolsForNomenclature(ToolStates& tools, ToolContext& context);
void SetupToolsForEnvironment(ToolStates& tools, ToolContext& context);
// The sum tools and the pricing-mode combo of the pricing mode.
void UpdateSumAndModeTools(ToolStates& tools, const ToolContext& context);
// The formatting and environment tools enabled, or, with checkEnvironmentLock, enabled unless
// the environment is locked; the option dialogs enabled.
void EnableFormatTools(ToolStates& tools, const ToolContext& context, bool checkEnvironmentLock);

// The window-list entry of a slot: "ID_0" and the slot number.
QString WindowListId(int16_t slot);
// Every tool id the engine and its tables name.
QStringList NamedToolIds();

// A tool of the design set, by its id in any letter case; nullptr when the set lacks it, which is
// a fault of the design: asserted in a debug build, logged in a release build, and the caller
// skips the tool.
ui::Tool* DesignTool(ui::ToolRegistry& bars, const QString& id);

} // namespace GestionSSMenu
