// Where a splitter between the tree and the sheet is dropped sets the width of the tree: stored in
// the bill's cells, so that it travels with the quotation, and the window laid out again.
#include "quotewin/shell/Poste.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"

#include <algorithm>

namespace {

// The narrowest tree of view A, and what a tree leaves of the window.
constexpr int kNarrowestTaskTree = 500;
constexpr int kSheetRoom = 500;
// A tree dropped narrower than this is folded away.
constexpr int kFoldedTree = 10;
// Where the bill's sheet 2 keeps the tree widths of views A, B and M.
constexpr int kTaskTreeRow = 1, kTaskTreeCol = 21;
constexpr int kBillTreeRow = 1, kBillTreeCol = 22;
constexpr int kMinuteTreeRow = 2, kMinuteTreeCol = 23;

} // namespace

void Poste::SplitterDropped(QChar view, int x) {
    const int width = WidthTwips();
    if (view == u'A') {
        TaskViewTreeWidth =
            std::clamp(x, kNarrowestTaskTree, std::max(kNarrowestTaskTree, width - kSheetRoom));
    } else {
        const int tree = std::max(0, x < kFoldedTree ? 0 : std::min(x, width - kSheetRoom));
        (view == u'B' ? BordereauTreeWidth : MinuteTreeWidth) = tree;
    }
    LogFailureOf("quotation window: the tree widths stored", [this] {
        sheet::Workbook& bill = *state_.BillBook;
        bill.SetNumberSRC(BillCells::EditionSheet, kTaskTreeRow, kTaskTreeCol, TaskViewTreeWidth);
        bill.SetNumberSRC(BillCells::EditionSheet, kBillTreeRow, kBillTreeCol, BordereauTreeWidth);
        bill.SetNumberSRC(BillCells::EditionSheet, kMinuteTreeRow, kMinuteTreeCol, MinuteTreeWidth);
    });
    Form_Resize();
}
