// The environment workbook's side of the sheet controls' events: whether a cell may be edited
// when its edit starts, and the tab, the tools and the protection after its selection changes.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

// Index of the environment's grid among the window's F1Book1 controls, where GoDirectlyToEnviron
// walks indexes 0 to 2.
constexpr int EnvironmentGrid = 1;

using BuildUpFields::T;

void Warn(const char* text, const char* title = "") {
    ui::MsgBox(T(text), ui::vbExclamation, T(title));
}

} // namespace

// A refusal only ever sets cancel to true and nothing here resets it, so a caller's own refusal
// stands. The rate sheet's lock is tested first, because the erase tool must stay untouched when
// that lock refuses the edit. EditToolLock(false) runs on every path, refused or not.
void PosteEnvironment::StartEditEnvironment(bool& cancel) {
    if (CheckRateSheetLocked(false)) {
        cancel = true;
    } else {
        PosteEditTools::NoteAndDisableEraseTool(window_.EraseToolWasEnabled);
        const sheet::Workbook& book = *state_.EnvironBook;
        // Starts false, so a lookup that fails before assigning it leaves the cell editable.
        bool locked = false;
        LogFailureOf("environment: the protection of a cell",
                     [&] { locked = book.Formats().LockedSRC(0, book.Row(), book.Col()); });
        if (locked) {
            Warn("Les cellules verrouillées ne peuvent être modifiées");
            cancel = true;
        } else {
            window_.EnvironTextBeforeEdit = book.ActiveCellText();
        }
    }
    // SelChangeEnvironment reads this flag: while it is set, the selection is not narrowed and the
    // pick list stays hidden.
    if (!cancel)
        window_.EnvironEditInProgress = true;
    window_.Menus().EditToolLock(false);
}

// The order matters: the selection is narrowed first, then the tab is matched to the sheet, and
// only then are the sum, the tools and the view worked out from what is finally active.
void PosteEnvironment::SelChangeEnvironment() {
    sheet::Workbook& book = *state_.EnvironBook;
    // A one-time request: the next selection change protects the workbook again and clears the
    // flag, even while an import runs.
    if (window_.EnvironNoSelection) {
        book.Protection().SetProtected(true);
        window_.EnvironNoSelection = false;
    }
    if (window_.Combo1)
        window_.Combo1->setVisible(false);
    if (EnvironImportRunning)
        return;
    const int s = book.Sheet();

    // The rate and list sheets take one cell, or one column of coefficients in the pricing modes
    // that let several rows take one coefficient; an edit under way keeps whatever it has.
    if (PosteEditTools::Within(s, 3, 19) && !window_.EnvironEditInProgress &&
        !book.Selections().Selection().empty()) {
        // Only the first range counts; further ranges are dropped below because the selection's
        // size is then not 1.
        const sheet::Range sel = book.Selections().Selection().front();
        const int mode = window_.PVMode;
        // Only the left column is tested. On sheet 4 in mode 1, rows 10 to 14 of columns 7 to 9
        // shrink to column 7, rows 10 to 14. In mode 2 the rows must lie within 4 to 103, so rows
        // 90 to 110 shrink to the single cell at row 90.
        const bool coefficients =
            (s == 4 && ((mode == 1 && (sel.col1 == 7 || sel.col1 == 8)) ||
                        (mode == 2 && sel.col1 == 7 && sel.row1 > 3 && sel.row2 < 104))) ||
            (s == 3 && ((mode == 1 && (sel.col1 == 9 || sel.col1 == 10)) ||
                        (mode == 2 && sel.col1 == 9 && sel.row1 > 3 && sel.row2 < 104)));
        const sheet::Range kept = coefficients ? sheet::Range{sel.row1, sel.col1, sel.row2, sel.col1}
                                               : sheet::Range::Cell(sel.row1, sel.col1);
        // A selection already in its allowed shape is not set again, so a change event raised by
        // the narrowing itself would find nothing left to do.
        if (book.Selections().Selection().size() != 1 || !(kept == sel)) {
            // The active row is kept when it lies in the kept rows: with rows 10 to 14, row 12
            // stays and row 20 becomes 14.
            const int row = coefficients ? std::clamp(book.Row(), kept.row1, kept.row2) : kept.row1;
            book.Selections().SetSelection(kept.row1, kept.col1, kept.row2, kept.col2);
            book.SetActiveCell(row, kept.col1);
        }
    }

    if (window_.EnvironEditInProgress) {
        if (window_.Combo1)
            window_.Combo1->setVisible(false);
    } else {
        LogFailureOf("environment: the pick list", [this] { ShowTimeUnitCombo(); });
    }
    LogFailureOf("environment: the sheet's tab", [this] { SyncSheetTab(); });

    // The sum of the selection in the status bar, asked of the workbook: nothing is written into it.
    if (core::MainWindowLink* main = core::MainWindow()) {
        // The panel is cleared when there is no sum and also when the sum is exactly zero.
        std::optional<double> sum;
        LogFailureOf("environment: the selection's sum",
                     [&] { sum = book.SumOfRanges(book.Sheet(), book.Selections().Selection()); });
        main->SetDatePanelText(sum && *sum != 0 ? PosteEditTools::SumText(*sum) : QString());
    }

    // Read again instead of reusing s, since SyncSheetTab may have moved the workbook to another
    // sheet.
    const int active = book.Sheet();
    const bool free = !window_.EnvironIsLocked;
    const bool dataSheet = PosteEditTools::Within(active, 3, 19);
    const bool designSheet = active == 1 || active == 2 || PosteEditTools::Within(active, 20, 37);
    // Starts true, so the cell protection tool stays disabled if the check fails.
    bool protectedZone = true;
    LogFailureOf("environment: the protected zones", [&] { protectedZone = CheckEnvironSelectionEditable(); });
    PosteEditTools::WithTools([&](core::ToolStates& tools) {
        for (const char* id : {"ID_SpreadsheetGrid", "ID_FindReplace"}) {
            tools.SetEnabled(PosteEditTools::L(id), !dataSheet && free);
            tools.SetVisible(PosteEditTools::L(id), designSheet && free);
        }
        PosteEditTools::Enable(tools, {"ID_Iteration", "ID_Collerunnom..."}, designSheet && free);
        // Zoom follows the sheet alone and ignores the environment's lock, unlike the other tools
        // here.
        PosteEditTools::Enable(tools, {"ID_Zoom..."}, !dataSheet);
        PosteEditTools::Enable(tools, {"ID_Protectiondescellules..."}, free && !protectedZone);
        PosteEditTools::Enable(tools, {"ID_Bordure", "ID_Chart", "ID_InsertCheckBox", "ID_InsertListBox"},
                               designSheet && free);
    });
    if (dataSheet) {
        // The data sheets show without grid lines and at their own size.
        book.Display().SetGridLines(false);
        if (book.Display().View().zoom != 100)
            book.Display().SetZoom(100);
    }

    // During a recall neither the layout nor the focus is touched.
    if (!state_.RunningRecall) {
        window_.SetupEnvironView();
        LogFailureOf("environment: the focus",
                     [this] { window_.F1Book1(EnvironmentGrid)->setFocus(Qt::OtherFocusReason); });
    }
}

// Acts only while the environment is the current view and the pricing mode is 2. The flag is
// compared before and after the call, so the menus are rebuilt when it flips and not after every
// recalculation.
void PosteEnvironment::F1Book1_EndRecalc(int /*index*/) {
    if (state_.RunningRecall || window_.TheWhereAmIStringValue != u'E' || window_.PVMode != 2)
        return;
    const bool before = window_.CoeffsAreAutoSet;
    SetCoeffsAreAutoSet();
    if (window_.CoeffsAreAutoSet != before)
        if (MainMenuLink* menus = MainMenus())
            menus->UpdateMenusForContext(false);
}

// Qt merges pending update() calls into one repaint, so a burst of object events stays cheap.
void PosteEnvironment::F1Book1_ObjectEvent(int index, int /*kind*/, int /*objectId*/) {
    // A changed object of the environment is drawn again at once.
    if (index == EnvironmentGrid && window_.F1Book1(EnvironmentGrid))
        window_.F1Book1(EnvironmentGrid)->update();
}
