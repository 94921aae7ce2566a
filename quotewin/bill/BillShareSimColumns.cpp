// The sharing and scenario columns of the task sheet. Column D's look is carried within the
// workbook, never through the clipboard, which stays the user's.
#include "quotewin/bill/BillShareSimColumns.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace BillCells;

constexpr int kFirstHidden = 10, kLastHidden = 50;
constexpr int32_t kWhite = 0xFFFFFF;

// Repainting and the protection of locked cells off for the layout, back as they were after.
struct Quiet {
    // The two former states are read in the initializer list, before the constructor body switches
    // them off; reading them later would save "off" and leave the sheet unprotected. The
    // destructor also runs when the layout throws, so the states come back on that path too.
    sheet::Workbook& book;
    ui::SheetControl* grid;
    bool repaint, protectedOn;
    Quiet(sheet::Workbook& b, ui::SheetControl* g)
        : book(b), grid(g), repaint(b.RepaintOn()), protectedOn(b.Protection().Protected(TaskSheet)) {
        book.SetRepaint(false);
        book.Protection().SetProtected(false, TaskSheet);
    }
    ~Quiet() {
        LogFailureOf("bill: the task sheet after its sharing columns", [&] {
            book.Protection().SetProtected(protectedOn, TaskSheet);
            book.SetRepaint(repaint);
        });
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

sheet::BorderChange ThinOutlineAndVertical() {
    sheet::BorderChange borders;
    borders.outline = 1;
    borders.insideVertical = 1;
    return borders;
}

} // namespace

// The scenarios lie to the right of the owner column, so their flag decides first: with both flags
// on the answer is 46, with sharing alone 41. When scenarios are shown without sharing, column 41
// still falls inside the range and has to be hidden separately.
int BillShareSimColumns::UsedColumns(bool share, bool simulation) {
    return simulation ? kLastScenarioColumn : share ? kOwnerColumn : kSellingTotal;
}

void BillShareSimColumns::ShowShareAndSimColumns() {
    if (!state_.BillBook)
        return;
    sheet::Workbook& book = *state_.BillBook;
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(0));
    // Selection and active cell are read before the layout and the new column limit, either of
    // which could disturb them.
    const std::vector<sheet::Range> selection = book.Selections().Selection(TaskSheet);
    const int activeRow = book.Row(TaskSheet);
    const int activeCol = book.Col(TaskSheet);
    const bool share = window_.TheShareColsAreShown;
    const bool simulation = window_.TheSimColsAreShown;
    const int used = UsedColumns(share, simulation);
    {
        Quiet quiet(book, grid);
        // With both flags off nothing is laid out: the column limit set below is enough to end the
        // sheet at its ordinary columns.
        if (share || simulation) {
            // At least 2, so that the two heading rows are formatted even on an empty sheet.
            const int lastRow = std::max(book.LastUsedRow(TaskSheet), 2);
            // Columns 10 to 50 are hidden first, then the owner and scenario groups are shown
            // again by their own flags. The order matters, since this range covers both groups.
            book.Layout().SetColHidden(kFirstHidden, kLastHidden, true, TaskSheet);
            LayOutColumns(lastRow);
            book.Layout().SetColHidden(kOwnerColumn, kOwnerColumn, !share, TaskSheet);
            book.Layout().SetColHidden(kFirstScenarioColumn, kLastScenarioColumn, !simulation, TaskSheet);
        }
        book.SetMaxCol(used, TaskSheet);
        if (!selection.empty())
            book.Selections().SetSelection(selection, TaskSheet);
        // An active cell in a column no longer used is pulled back: from column 44 with sharing
        // alone it goes to 41.
        book.SetActiveCell(std::max(activeRow, 1), std::clamp(activeCol, 1, used), TaskSheet);
    }
    // Done after Quiet has ended, so the view scrolls with repainting as it was before. Another
    // active sheet is left where it stands.
    if (grid && book.Sheet() == TaskSheet)
        LogFailureOf("bill: the active cell after the sharing columns", [&] { grid->View().ShowActiveCell(); });
}

void BillShareSimColumns::LayOutColumns(int lastRow) {
    sheet::Workbook& book = *state_.BillBook;
    const sheet::Range body{kFirstRow, kOwnerColumn, lastRow, kLastScenarioColumn};
    // Formats alone are copied from the quantity column, so the owners and scenario quantities
    // already in the cells survive. The test avoids an upside-down range when there are heading
    // rows but no task rows.
    if (lastRow >= kFirstRow)
        book.Ranges().CopyCells(TaskSheet, body, book, TaskSheet, sheet::Range{kFirstRow, kQuantity, lastRow, kQuantity},
                       sheet::CopyKind::Formats);
    book.Layout().SetColWidthTwips(kOwnerColumn, kOwnerColumn, kOwnerWidth, TaskSheet);
    book.Layout().SetColWidthTwips(kFirstScenarioColumn, kLastScenarioColumn, book.Layout().ColWidthTwips(kQuantity, TaskSheet),
                          TaskSheet);
    // n runs from 1 to 5, giving columns 42 to 46. The whole heading of the quantity column is
    // copied, text included, and its second row is then overwritten with the scenario's number.
    for (int n = 1; n <= kLastScenarioColumn - kOwnerColumn; ++n) {
        const int col = kOwnerColumn + n;
        book.Ranges().CopyCells(TaskSheet, sheet::Range{1, col, 2, col}, book, TaskSheet, sheet::Range{1, kQuantity, 2, kQuantity},
                       sheet::CopyKind::All);
        book.SetTextSRC(TaskSheet, 2, col, QStringLiteral("simulée #") + QString::number(n));
    }
    // The body: thin lines, a white ground and open cells; the owner centred.
    const sheet::Range all{1, kOwnerColumn, lastRow, kLastScenarioColumn};
    book.Formats().SetRangeBorders(TaskSheet, all, ThinOutlineAndVertical());
    // This pass opens every cell from row 1 down, headings included. It must come before the
    // heading pass and the owner locks below, which close their cells again.
    book.Formats().FormatRange(TaskSheet, all, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(kWhite);
        f.locked = false;
    });
    book.Formats().FormatRange(TaskSheet, sheet::Range{1, kOwnerColumn, lastRow, kOwnerColumn},
                     [](sheet::CellFormat& f) { f.alignment.horizontal = 3; });
    // The headings take the look of A1:A2, in whole points, centred and locked.
    const sheet::Range headings{1, kOwnerColumn, 2, kLastScenarioColumn};
    const sheet::Fill fill = book.Formats().PatternSRC(TaskSheet, 1, kLabel);
    sheet::Font font = book.Formats().FontSRC(TaskSheet, 1, kLabel);
    // Sizes are in twentieths of a point and halves go up here: 210 (10.5 points) becomes 11
    // points, stored as 220.
    font.size20 = int16_t(std::lround(font.size20 / 20.0) * 20);
    book.Formats().FormatRange(TaskSheet, headings, [&](sheet::CellFormat& f) {
        f.fill = fill;
        f.font = font;
        f.alignment.horizontal = 3;
        f.locked = true;
    });
    book.Formats().SetRangeBorders(TaskSheet, headings, ThinOutlineAndVertical());
    book.SetTextSRC(TaskSheet, 1, kOwnerColumn, QStringLiteral("Noms des utilisateurs"));
    book.SetTextSRC(TaskSheet, 2, kOwnerColumn, QStringLiteral("pour le partage des tâches"));
    // An owner is typed on a leaf task only: parents and rows without a task are locked.
    LogFailureOf("bill: the locks of the sharing column", [&] {
        ui::TreeView* tree = window_.Tree().CatalogTree;
        // Neighbouring locked rows are gathered into one run, so each run costs one format call; 0
        // means no run is open. If rows 5 to 7 are locked and row 8 is a leaf, row 8 closes the
        // run and formats 5 to 7 at once.
        int runStart = 0;
        const auto close = [&](int end) {
            if (runStart)
                book.Formats().FormatRange(TaskSheet, sheet::Range{runStart, kOwnerColumn, end, kOwnerColumn},
                                 [](sheet::CellFormat& f) { f.locked = true; });
            runStart = 0;
        };
        for (int row = kFirstRow; row <= lastRow; ++row) {
            const QString node = PosteTree::NodeKey(row - kFirstRow);
            // Without a tree no row can be shown to be a leaf, so the whole column is locked.
            const bool locked = !tree || !tree->Exists(node) || tree->Children(node) > 0;
            if (locked && !runStart)
                runStart = row;
            else if (!locked)
                close(row - 1);
        }
        // A run that reaches the last row has no free row after it to close it.
        close(lastRow);
    });
}
