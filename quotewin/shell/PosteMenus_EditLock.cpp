// The edit tools locked while a cell of one of the three sheets is being typed, and their releases.
#include "quotewin/shell/PosteMenus.h"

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

// The tools of the six views, in the order of the tab strip.
const char* const ViewTools[] = {"ID_Gestionnairedeposte", "ID_Reorganiser",
                                 "ID_Bordereau",           "ID_Minutes",
                                 "ID_Nomenclatures",       "ID_Feuilled'environnement"};
// Each letter stands at the position of its tool in ViewTools: B is at 2, as is ID_Bordereau. The
// two must change together, since the release finds the tool by this position.
const char* const Views = "ATBMNE";

const char* const EraseTool = "ID_Effacer";
const char* const NewTaskTools[] = {"ID_Nouveauposte", "ID_Nouveausous-poste"};

// May be null; the lock and the release then act on the tab strip alone.
ui::ToolRegistry* MainBars() {
    return Poste::MainTools();
}

// The ids are read as UTF-8 because some carry accents: read as Latin-1, the é of ID_Insérer would
// become two characters and the id would match no tool.
void Enable(core::ToolStates& tools, std::initializer_list<const char*> ids, bool enabled) {
    for (const char* id : ids)
        tools.SetEnabled(QString::fromUtf8(id), enabled);
}

void EnableViewTools(core::ToolStates& tools, bool enabled) {
    for (const char* id : ViewTools)
        tools.SetEnabled(QString::fromUtf8(id), enabled);
}

} // namespace

void PosteMenus::EditToolLock(bool forBill) {
    // The tabs are locked before the toolbars are looked for, so this half of the lock holds even
    // without them.
    window_.TabStrip1[1]->setEnabled(false);
    ui::ToolRegistry* bars = MainBars();
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    Enable(tools,
           {"ID_Copy", "ID_ButtonCopy", EraseTool, "ID_Paste", "ID_ButtonPaste", "ID_Cut", "ID_CopyCell",
            "ID_PasteCell", "ID_Insérer", "ID_Détruire"},
           false);
    // With the tabs already off, this closes the toolbar's way to another view while the cell is
    // open.
    EnableViewTools(tools, false);
    if (forBill)
        Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, false);
}

// The tabs come back first, then the edit tools according to how the edit ended, and last the view
// tools, which depend only on the view shown now.
void PosteMenus::EditToolRelease(EditRelease release, bool forBill) {
    window_.TabStrip1[1]->setEnabled(true);
    ui::ToolRegistry* bars = MainBars();
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    const QString view = window_.TheWhereAmIStringValue;
    // The nomenclature has nothing to erase.
    const bool erase = view != u'N';
    switch (release) {
    // This end also turns on ID_ReplaceByReference and ID_Annuler, which the lock does not touch;
    // forBill plays no part in it.
    case EditRelease::BuildUpEnd:
        if (erase)
            Enable(tools, {EraseTool}, true);
        Enable(tools,
               {"ID_Copy", "ID_ReplaceByReference", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste", "ID_Cut",
                "ID_CopyCell", "ID_PasteCell", "ID_Insérer", "ID_Détruire", "ID_Annuler"},
               true);
        break;
    case EditRelease::TaskSheetEnd:
        // The erase tool comes back only if the window noted it as enabled. The new-task tools
        // return whatever forBill says, and the copy, paste and cut tools are not touched here.
        if (erase && window_.EraseToolWasEnabled)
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
        // A cancel can come from any sheet, so the view chooses the tools. In A and B the cut tool
        // is set either way: on with sheet 2 of the bill workbook active, off with sheet 1.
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
        Enable(tools, {"ID_Insérer", "ID_Détruire"}, view != u'E' || !window_.EnvironIsLocked);
        if (forBill)
            Enable(tools, {NewTaskTools[0], NewTaskTools[1]}, true);
        break;
    }
    }
    // All six go on before the shown one goes off; in the reverse order the tool of the current
    // view would end up enabled.
    EnableViewTools(tools, true);
    // In view M the letter is found at 3, so ID_Minutes is turned off again. The length is tested
    // first because an empty text has no character to read; a text that is not one known letter
    // gives -1 and leaves the six tools on.
    const qsizetype shown = view.size() == 1 ? QByteArray(Views).indexOf(char(view.at(0).toLatin1())) : -1;
    if (shown >= 0)
        tools.SetEnabled(QString::fromUtf8(ViewTools[shown]), false);
}
