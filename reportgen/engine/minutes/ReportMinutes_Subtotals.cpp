// The branches of the minutes-only report: each task's totals added to the branch above it, the
// labels of the branches a task opens, the subtotal box of each branch that ends with it down to
// the quotation's total, and the frame of the finished report.
#include "reportgen/engine/minutes/ReportMinutes.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteSheetColumns.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/minutes/ReportMinutesWalk.h"

#include <vector>

using namespace MinuteFields;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Level of bill row `row` of sheet 1: its task index's, 0 for a row without one.
int LevelOfBillRow(const sheet::Workbook& bill, int row) {
    // StoreBranchLabels passes billRow - 1, which is 0 for the first row of the sheet; such a row
    // counts as having no level.
    if (row < 1)
        return 0;
    const QString index = bill.TextSRC(1, row, 10);
    // Any text that is not exactly 16 characters long is taken as no index, so headings and blank
    // rows give 0 and are passed over by the level tests.
    return index.size() == 16 ? Wendrix::GetIndexLevel(index) : 0;
}

} // namespace

// Closes one task's block. Its total row is L + 1, just under its s + n rows, and the figures
// there go into the sums of the level above the task's own. A task of level 3 adds to walk.acc[2],
// which CloseBranches later prints and passes further up.
void ReportMinutes::Accumulate(Walk& walk, TaskData& task) {
    sheet::Workbook& report = walk.report;
    const int32_t L = task.s + task.n;
    // The sums below read cell results from the report, so a task with user total columns is
    // recalculated first; otherwise they could be read before they are up to date.
    if (!task.userTotalColumns.empty())
        report.Calc().Recalc();
    // The sums are kept for levels 1 to 8. A task of level 1 or less has no branch above it and
    // adds nothing.
    const int into = task.level - 1;
    if (into >= 1 && into <= 8)
        for (int c : walk.totalColumns)
            walk.acc[size_t(into)][size_t(c)] += report.NumberSRC(1, L + 1, c);
    // The quantity goes in after the totals were read. Written earlier, it would be summed in
    // place of the cell's own figure if its column were also a total column.
    if (const int c = ColumnOf(Quantity); c >= 1)
        report.SetNumberSRC(1, L + 1, c, task.quantity);
    if (const int c = ColumnOf(Unit); c >= 1)
        report.SetTextSRC(1, L + 1, c, task.unit);
    // With s = 10 and n = 4, L is 14, the total row is 15 and the next block starts at row 17. Row
    // 16 stays free for the top of a subtotal box, which begins one row above walk.r.
    walk.r = L + 3;
}

// Reads the bill upwards from the row above the task and keeps the label, unit and quantity of
// each branch row met, by level. CloseBranches needs them later, when the walk has already moved
// past those rows.
void ReportMinutes::StoreBranchLabels(Walk& walk, int32_t billRow, int level) {
    const sheet::Workbook& bill = walk.bill;
    // A row above of the same or a deeper level means that no branch opens here, so the stored
    // labels still hold.
    if (LevelOfBillRow(bill, billRow - 1) >= level)
        return;
    // Row 4 is the last one read; the rows above it are not looked at for branches.
    for (int row = billRow - 1; row >= 4; --row) {
        if (bill.NumberSRC(1, row, 253) == -1)
            break;
        const int v = LevelOfBillRow(bill, row);
        if (v >= 1 && v <= 8) {
            walk.branchLabel[size_t(v)] = bill.TextSRC(1, row, 1);
            walk.branchUnit[size_t(v)] = bill.TextSRC(1, row, 3);
            walk.branchQuantity[size_t(v)] = bill.NumberSRC(1, row, 4);
        }
        // For a task of level 3 under rows of level 2 and 1, both are stored, and the search ends
        // at the first row of level 3 or deeper above them.
        if (v >= level)
            break;
    }
}

// Prints the subtotals of levels fromLevel - 1 down to next, deepest first, because each level
// must have handed its sums to its parent before the parent is printed. With fromLevel 4 and next
// 2, level 3 closes, then level 2. Level 1 gives the total of the whole quotation.
void ReportMinutes::CloseBranches(Walk& walk, int fromLevel, int next) {
    sheet::Workbook& report = walk.report;
    // Lowered before the early return, so the open level is kept up to date even when no branch
    // closes.
    walk.openLevel = std::min(walk.openLevel, next);
    if (next >= fromLevel)
        return;
    // Columns 1 to 3 are hidden by FinalFrame, so neither the description nor the last column may
    // fall below 4.
    const int D = std::max(state_.MinuteDescriptionColumn, 4);
    const int last = std::max(state_.LastColumn, 4);
    const sheet::Color zone = report.Formats().MakeColor(MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    const sheet::Color black = report.Formats().MakeColor(0);
    // Font sizes are held in twentieths of a point: the fallback of 8 points gives 160.
    const int16_t size20 = int16_t((state_.MinuteFontSizeWork > 0 ? state_.MinuteFontSizeWork : 8) * 20);
    const auto rightAligned = [&](int32_t row) {
        if (D > 3)
            report.Formats().FormatRange(1, sheet::Range::Cell(row, D), [](sheet::CellFormat& f) { f.alignment.horizontal = 4; });
    };
    for (int v = fromLevel - 1; v >= next && v >= 1; --v) {
        if (v > 8)
            continue;
        const int32_t r = walk.r;
        auto& level = walk.acc[size_t(v)];
        const double quantity = walk.branchQuantity[size_t(v)];
        for (int c = 4; c <= last; ++c) {
            report.SetNumberSRC(1, r, c, level[size_t(c)]);
            // The printed sum is for one unit of the branch; the parent receives it times the
            // branch's quantity. A sum of 12.5 with quantity 3 prints 12.5 and adds 37.5 one level
            // up.
            if (v >= 2)
                walk.acc[size_t(v - 1)][size_t(c)] += level[size_t(c)] * quantity;
            // Emptied for the next branch of the same level, which would otherwise start with this
            // one's sums.
            level[size_t(c)] = 0;
        }
        // Written after the loop, which puts a number in each column from 4 to last and would
        // overwrite the text. The branch label belongs to the second choice alone: the quotation's
        // total carries none.
        report.SetTextSRC(1, r, D,
                          v == 1 ? T(QStringLiteral("Totaux pour le devis complet : "))
                                 : T(QStringLiteral("Sous total branche : ")) + walk.branchLabel[size_t(v)].trimmed());
        bool second = false;
        if (v >= 2) {
            // A quantity other than 1, zero included, gets a second row with the multiplied sums,
            // and the unit and quantity then stand on that row. The row is for display: the parent
            // was already given its share in the loop above.
            const int32_t at = quantity != 1 ? r + 1 : r;
            if (quantity != 1) {
                second = true;
                report.SetTextSRC(1, at, D, T(QStringLiteral("Sous total x Quantité au bordereau :")));
                for (int c : walk.totalColumns)
                    report.SetFormulaSRC(1, at, c,
                                         Wendrix::GetColumnLetters(c) + QString::number(r) + QLatin1Char('*') +
                                             PlainNumber(quantity));
                report.Formats().FormatRange(1, sheet::Range::Rows(at, at), [](sheet::CellFormat& f) { f.font.bold = true; });
                rightAligned(at);
            }
            if (const int c = ColumnOf(Unit); c >= 1)
                report.SetTextSRC(1, at, c, walk.branchUnit[size_t(v)].trimmed());
            if (const int c = ColumnOf(Quantity); c >= 1)
                report.SetNumberSRC(1, at, c, quantity);
        }
        report.Formats().FormatRange(1, sheet::Range::Rows(r, r), [&](sheet::CellFormat& f) {
            f.font.name.clear();
            f.font.size20 = size20;
            f.font.bold = true;
            f.font.color = black;
        });
        rightAligned(r);
        // The box takes one row above and one below the text rows. At r = 17 it covers 16 to 18,
        // or 16 to 19 with a second row, and the step of 3 or 4 makes the next box start on the
        // row right after it.
        const sheet::Range box{r - 1, 1, second ? r + 2 : r + 1, sheet::kMaxCols};
        report.Formats().FormatRange(1, box, [&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = zone;
        });
        sheet::BorderChange frame;
        frame.outline = 1;
        frame.top = 0;
        frame.bottom = 0;
        report.Formats().SetRangeBorders(1, box, frame);
        walk.r += second ? 4 : 3;
    }
}

// Finishes the sheet once the last block is laid: it takes walk.r as the end of the report and
// leaves the final row count and last column in state_ for later use.
void ReportMinutes::FinalFrame(Walk& walk) {
    sheet::Workbook& report = walk.report;
    const int D = std::max(state_.MinuteDescriptionColumn, 4);
    const int last = std::max(state_.LastColumn, 4);
    // The heights follow the texts; the rows the consolidation hid stay hidden.
    const int used = report.LastUsedRow(1);
    // Gathered before the heights change and applied again after, so the outcome does not depend
    // on what automatic heights do to a hidden row.
    std::vector<int32_t> hidden;
    for (int32_t row = 1; row <= used; ++row)
        if (report.Layout().RowHidden(row, 1))
            hidden.push_back(row);
    if (used >= 1)
        report.Layout().SetRowHeightAuto(1, D, used, D, true, 1);
    for (int32_t row : hidden)
        report.Layout().SetRowHidden(row, row, true, 1);
    // walk.r is the next free row, so the report ends one above it; the minimum of 1 keeps the
    // ranges below valid for an empty report.
    const int32_t lastRow = std::max<int32_t>(walk.r - 1, 1);
    state_.ReportRowCount = lastRow;
    sheet::BorderChange sides;
    sides.outline = 0;
    sides.left = 1;
    sides.right = 1;
    report.Formats().SetRangeBorders(1, sheet::Range{1, 1, lastRow, last}, sides);
    const sheet::Color zone = report.Formats().MakeColor(MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    report.Formats().FormatRange(1, sheet::Range{lastRow, 1, lastRow, last}, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = zone;
        f.locked = true;
    });
    state_.LastColumn = last;
    sheet::BorderChange outline;
    outline.outline = 5;
    report.Formats().SetRangeBorders(1, sheet::Range{1, 4, lastRow, last}, outline);
    // Column 4 is the first one left visible once columns 1 to 3 are hidden, so the cursor lands
    // on a cell that can be seen.
    report.Selections().SetSelection(2, 4, 2, 4, 1);
    report.SetActiveCell(2, 4, 1);
    report.Layout().SetColHidden(1, 3, true, 1);
    report.Protection().SetProtected(true, 1);
    // In automatic mode each block's formulas were recalculated when the block was laid, and
    // every later write recalculated what reads it (the volatile formulas with it): the results
    // are those a whole recalculation would give, which costs as much again as the formulas are
    // many. A book in manual mode, or one whose last recalculation ran out of time, is
    // recalculated whole.
    if (!report.Calc().AutoRecalc() || report.Calc().RecalcWasCut())
        report.Calc().Recalc();
}
