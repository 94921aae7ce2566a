// The nomenclature's side of the sheet control's selection changes in view N.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <initializer_list>
#include <optional>

// Reduces the selection to the active cell first, then takes from that cell's row the task left
// pending and the state of the carry tool.
void PosteNomenclature::SelChangeNomenclature() {
    sheet::Workbook& book = *state_.BuildUpBook;
    const std::vector<sheet::Range>& sel = book.Selections().Selection();
    // Two ranges, or one of 2 rows by 3 columns (6 cells), collapse to the active cell, whose
    // position is read before the selection changes; a single cell is left alone.
    if (sel.size() != 1 || sel.front().Rows() * sel.front().Cols() > 1) {
        const int row = book.Row(), col = book.Col();
        book.Selections().SetSelection(row, col, row, col);
        book.SetActiveCell(row, col);
    }
    // The key up opens the task of the row the cursor stopped on.
    const int row = book.Row();
    // Stored even when empty, so that a row without a task replaces the one left pending by an
    // earlier row.
    const QString task = basic::Trim(book.TextSRC(0, row, PosteBuildUp::TaskKeyColumn));
    window_.BuildUp().Cursor().PendingTaskOpen = task;
    // Both are needed: a row with a task but line number 0 leaves the tool disabled.
    const bool carry = !task.isEmpty() && book.NumberSRC(0, row, PosteBuildUp::LineColumn) > 0;
    PosteEditTools::WithTools([carry](core::ToolStates& tools) {
        // The tool may be absent, and its state is set only when it differs.
        const ui::Tool* tool = tools.Tool(PosteEditTools::L("ID_Reporterlesvaleurs"));
        if (tool && tool->Enabled() != carry)
            tools.SetEnabled(PosteEditTools::L("ID_Reporterlesvaleurs"), carry);
    });
    window_.BuildUp().View().ShowMinuteTotals();
}
