// Folded branches of the bill report: a folded branch prints as its own line carrying the
// figures of its sub-total, without the lines of its sub-tasks. The fold marks live in column
// 256 of the bill book's tree sheet (this run's) and of the template's parameter sheet (the
// profile's), one row per task record from row 3.
#include "reportgen/engine/ReportBuild.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int kTreeSheet = 1;
constexpr int kEditionSheet = 2;
constexpr int kFoldColumn = 256;
constexpr int kRemoveColumn = 251;
constexpr int kWordsMarkColumn = 239;
constexpr int kLastMarkRow = 2000;
const QString kFolded = QStringLiteral("COLLAPSED");
const QString kEndOfMarks = QStringLiteral("ENDCOLLAPSE");
const QString kRemoved = QStringLiteral("-COLLAPSE-");

// Whether a row of a sheet holds a record in the fold column: column 256 is the sheet's last, so
// a row that holds one there holds it last, found without a search through its records.
bool HoldsFoldColumn(const sheet::Workbook& book, int sheet, int row) {
    static_assert(kFoldColumn == sheet::kMaxCols);
    const sheet::RowRec* r = book.SheetAt(sheet).RowAt(row);
    return r && !r->cells.empty() && r->cells.back().col == kFoldColumn;
}

// The fold mark of a row; a row without a record there reads "".
QString FoldMark(const sheet::Workbook& book, int sheet, int row) {
    return HoldsFoldColumn(book, sheet, row) ? book.TextSRC(sheet, row, kFoldColumn) : QString();
}

// The first row from row 3 on that holds a record in the fold column and that `wanted` accepts; 0
// for none. The rows laid later are laid first, as reading the last row lays them; then the rows
// are walked block by block: a look-up of each row by its number costs more than the walk, and
// every bill report walks them.
template <typename Wanted> int FirstFoldRecord(const sheet::Workbook& book, int sheet, Wanted wanted) {
    const sheet::Worksheet& ws = book.SheetAt(sheet);
    const int rows = ws.RowCount();
    if (rows < 3)
        return 0;
    ws.RowAt(rows);
    const auto& records = ws.RowRecords();
    int r = 3;
    for (auto it = records.begin() + 2; r <= rows && it != records.end(); ++it, ++r)
        if (!it->cells.empty() && it->cells.back().col == kFoldColumn && wanted(r))
            return r;
    return 0;
}

// The fold marks of this run's tree and of the profile: whether either folds a branch, and
// whether either holds a record in the fold column at all. One walk of each sheet answers both,
// this run's first: a fold there settles them.
struct FoldMarks {
    bool folded = false;
    bool any = false;
};
FoldMarks ReadFoldMarks(const sheet::Workbook& bill, const sheet::Workbook& templ) {
    FoldMarks marks;
    for (const auto& [book, s] : {std::pair{&bill, kTreeSheet}, std::pair{&templ, 2}}) {
        const sheet::Workbook& b = *book;
        const int sheetIndex = s;
        const auto folded = [&](int r) {
            marks.any = true;
            return b.TextSRC(sheetIndex, r, kFoldColumn) == kFolded;
        };
        if (FirstFoldRecord(b, sheetIndex, folded) != 0) {
            marks.folded = true;
            break;
        }
    }
    return marks;
}

} // namespace

namespace {

// The marks of the tree reset: none folded in the profile, none in this run.
void ResetFoldMarks(sheet::Workbook& templ, sheet::Workbook& bill) {
    templ.Ranges().ClearCells(2, sheet::Range{3, kFoldColumn, kLastMarkRow, kFoldColumn}, sheet::ClearKind::Contents);
    templ.SetTextSRC(2, 4, kFoldColumn, kEndOfMarks);
    for (int r = 3; r < sheet::kMaxRows && !bill.TextSRC(kTreeSheet, r, 10).isEmpty(); ++r)
        bill.SetTextSRC(kTreeSheet, r, kFoldColumn, QString());
}

} // namespace

int ReportBuild::CheckFoldMarks() {
    if (!state_.KeepFoldState)
        return 0;
    sheet::Workbook& bill = *state_.Book[3];
    sheet::Workbook& templ = *state_.Book[2];
    const bool fromTemplate = state_.RestoringKeptLayout;
    bool mismatch = false;
    int lastRow = 0;
    // Only a folded branch can belong to another tree; with none, no branch is marked either.
    const FoldMarks marks = ReadFoldMarks(bill, templ);
    const bool folded = marks.folded;
    try {
        if (folded)
            lastRow = bill.LastDataRow(kEditionSheet);
        const int records = lastRow - 3;
        for (int k = 0; k <= records; ++k) {
            const QString mark = fromTemplate ? FoldMark(templ, 2, k + 3) : FoldMark(bill, kTreeSheet, k + 3);
            if (mark == kEndOfMarks)
                break;
            // A fold on a task without children, or past the quotation's last task, belongs to
            // another tree.
            if (mark == kFolded && (bill.TextSRC(kTreeSheet, k + 3, 10).isEmpty() ||
                                    bill.NumberSRC(kTreeSheet, k + 3, 253) != 0)) {
                mismatch = true;
                break;
            }
        }
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "folds: the marks cannot be read:" << e.what();
        mismatch = true;
    }
    if (mismatch) {
        if (fromTemplate)
            ui::MsgBox(T(QStringLiteral("L'arborescence stockée ne correspond pas à celle du devis !")) +
                           QStringLiteral("\r\n\r\n") + T(QStringLiteral("Les branches ne seront pas 'pliées' !")),
                       ui::vbExclamation, QString());
        state_.KeepFoldState = false;
        ResetFoldMarks(templ, bill);
        return lastRow;
    }
    // The profile's marks written into this run's: with no mark in either, none would be written.
    if (!marks.any)
        return lastRow;
    for (int r = 3; r <= kLastMarkRow; ++r) {
        if (bill.TextSRC(kTreeSheet, r, 10).isEmpty())
            break;
        const QString mark = FoldMark(templ, 2, r);
        if (mark == kEndOfMarks)
            break;
        // No mark written over a cell that holds nothing changes nothing.
        if (mark.isEmpty() && !HoldsFoldColumn(bill, kTreeSheet, r))
            continue;
        bill.SetTextSRC(kTreeSheet, r, kFoldColumn, mark);
    }
    return lastRow;
}

int ReportBuild::MarkFoldedBranches(int M, int billLastRow) {
    if (!state_.KeepFoldState)
        return 0;
    sheet::Workbook& bill = *state_.Book[3];
    const sheet::Workbook& templ = *state_.Book[2];
    sheet::Workbook& report = *state_.Book[1];
    const bool fromTemplate = state_.RestoringKeptLayout;
    const int records = billLastRow - 3;
    int marked = 0;
    for (int k = 0; k <= records; ++k) {
        const QString mark = fromTemplate ? FoldMark(templ, 2, k + 3) : FoldMark(bill, kTreeSheet, k + 3);
        if (mark == kEndOfMarks)
            break;
        if (mark != kFolded)
            continue;
        const int a = int(std::lround(bill.NumberSRC(kTreeSheet, k + 3, 13)));
        const int b = int(std::lround(bill.NumberSRC(kTreeSheet, k + 3, 12)));
        int U = 0;
        if (a < b && a > 0 && b > 0)
            for (int m = a + 1; m <= b; ++m)
                if (!bill.TextSRC(kEditionSheet, m, 10).isEmpty()) {
                    U = m - 1;
                    break;
                }
        if (U == 0) {
            ui::MsgBox(T(QStringLiteral("Mauvais positionnement des branches. Réindexez le devis SVP !")), ui::vbCritical,
                       QString());
            continue;
        }
        // The branch's own line stays, also when its first sub-task follows it directly: it is
        // the line that takes the sub-total's figures.
        for (int r = std::max(U, a + 1); r <= b - 1 && r < M - 1; ++r, ++marked)
            report.SetTextSRC(1, r, kRemoveColumn, kRemoved);
    }
    return marked;
}

void ReportBuild::CloseFoldedBranches(bool billReport) {
    sheet::Workbook& report = *state_.Book[1];
    const int last = std::min(report.LastDataRow(1), sheet::kMaxRows - 1);
    const auto marked = [&](int r) { return report.TextSRC(1, r, kRemoveColumn) == kRemoved; };
    const auto closes = [&](int r) {
        return !marked(r) && (billReport || report.TextSRC(1, r, 2).toUpper().startsWith(QStringLiteral("SOUS TOTAL")));
    };
    // The runs found top down, closed bottom up: each closing leaves the rows above it where
    // they were, so one pass closes them all.
    std::vector<std::pair<int, int>> runs; // first marked row, closing row
    for (int r = 2; r <= last; ++r) {
        if (!marked(r))
            continue;
        int c = r + 1;
        while (c <= last && !closes(c))
            ++c;
        if (c > last)
            break;
        runs.emplace_back(r, c);
        r = c;
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const int s = run->first;
        const int closing = run->second;
        report.Ranges().DeleteCells(1, sheet::Range::Rows(s, closing - 1), sheet::Shift::Up);
        report.Ranges().CopyCells(1, sheet::Range{s - 1, 3, s - 1, 50}, report, 1, sheet::Range{s, 3, s, 50});
        report.Ranges().DeleteCells(1, sheet::Range::Rows(s, s), sheet::Shift::Up);
        if (state_.ReportedCurLetterMode == 5)
            report.SetTextSRC(1, s - 1, kWordsMarkColumn, QStringLiteral("ABC"));
        if (billReport)
            state_.ReportRowCount -= closing - s + 1;
    }
}

void ReportBuild::FoldBranches(int M, int billLastRow) {
    if (!state_.KeepFoldState || billLastRow == 0)
        return;
    // The bill report's rows carry no mark but those just made: with none, no branch closes.
    if (MarkFoldedBranches(M, billLastRow) == 0)
        return;
    // Closed at once for every report type: the build-up lines laid later under the remaining
    // rows never see the sub-tasks of a folded branch, whose own sub-totals would otherwise end
    // the run early.
    CloseFoldedBranches(true);
}

bool ReportBuild::AnyBranchFolded() const {
    return state_.KeepFoldState && ReadFoldMarks(*state_.Book[3], *state_.Book[2]).folded;
}
