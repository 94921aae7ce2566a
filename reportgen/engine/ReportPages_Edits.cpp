// Edits of the report's pages that outlive a rebuild: re-applying the current values with the
// page breaks and the fold state kept, replayed onto the rebuilt report.
#include "reportgen/engine/ReportPages.h"

#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <QApplication>
#include <algorithm>

namespace {

// Each edit lays the whole bill, then changes the marks in column 1, strips the page headers from
// a chosen row down and lets PositionPageBreaks lay the pages again. The restart is steered by
// shared fields: LastLineMade says where the pass resumes, PageHeightSoFar how full the page
// already is, and PendingMarkRow where a manual mark is wanted, so they must be set before the
// pass runs. Re-applying the values goes another way: it lists the breaks first, rebuilds the
// report and replays the list.
QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

void ReportPages::RecordKeptBreaks() {
    // The page breaks are edited over the whole report.
    engine_.Build().LayWholeBill();
    KeptBreakRows.clear();
    KeptBreakManual.clear();
    const sheet::Workbook& report = *state_.Book[1];
    // Only the leading space tells a manual separator from an automatic one; every comparison in
    // column 1 relies on it.
    const QString manualMark = QStringLiteral(" ") + state_.PageSep;
    const int last = std::min(report.LastUsedRow(1), sheet::kMaxRows - 1);
    for (int j = 1; j <= last && int(KeptBreakRows.size()) < kMostKeptBreaks; ++j) {
        if (HoldsNoMark(j))
            continue;
        const QString mark = report.TextSRC(1, j, 1);
        if (mark != state_.PageSep && mark != manualMark)
            continue;
        // The break that opens the options area comes back with the area itself.
        if (report.TextSRC(1, j + state_.OptionHeaderRows + 1, 1) == state_.OptionsHeaderTitle)
            continue;
        // The two lists grow together, so one index serves both. With OptionHeaderRows at 3, a
        // separator in row 40 does not get here when row 44 holds the options title.
        KeptBreakRows.push_back(j);
        KeptBreakManual.push_back(mark == manualMark);
    }
}

void ReportPages::ReapplyCurrentValues() {
    const int answer =
        ui::MsgBox(T(QStringLiteral("Désirez vous conserver les sauts de page et l'état (plié/déplié) de la structure "
                                    "arborescente ?")),
                   ui::vbYesNoCancel | ui::vbQuestion, T(QStringLiteral("Conserver les sauts de page ?")));
    if (answer == ui::vbNo) {
        state_.KeepFoldState = false;
        sheet::Workbook& bill = *state_.Book[3];
        // Column 256 of the bill carries the fold state, and the first empty cell in column 10
        // ends the list of rows that begins at row 3.
        for (int r = 3; r <= sheet::kMaxRows && !bill.TextSRC(1, r, 10).isEmpty(); ++r)
            bill.SetTextSRC(1, r, 256, QString());
        RemoveAllPageBreaks();
        return;
    }
    // Any answer but Yes or No ends here, with the focus given back and nothing recorded or
    // rebuilt.
    if (answer != ui::vbYes) {
        window_.FocusReport();
        return;
    }
    // Recorded before the removal below, since the list is read from the separators standing in
    // the report.
    RecordKeptBreaks();
    SavedPrintableHeight = PrintableHeight;
    state_.RestoringKeptLayout = true;
    state_.KeepFoldState = true;
    // Raised for the removal and its rebuild alone; the replay further down runs with it lowered
    // again.
    NoAutoBreaks = true;
    RemoveAllPageBreaks();
    NoAutoBreaks = false;
    // With no break recorded there is nothing to replay, and the rebuilt report stays as the
    // removal left it.
    if (!KeptBreakRows.empty()) {
        // The replay starts at the top of the report and at the first recorded break; both
        // positions must be reset together or rows and list would fall out of step.
        state_.LastLineMade = 0;
        KeptBreakIndex = 0;
        window_.ShowReport(false);
        window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
        window_.ShowStatusPanel(true);
        // Lets the status text appear before the long pass, while user input stays held back.
        ui::DoEventsExceptUserInput();
        PositionPageBreaks(false, 65535, true, true);
        window_.ShowStatusPanel(false);
        window_.ShowReport(true);
    }
    // The height from before the rebuild is put back, so that a value set on the way does not
    // outlast the replay.
    PrintableHeight = SavedPrintableHeight;
    state_.RestoringKeptLayout = false;
}

namespace {

// The state every page-break edit leaves on every way out, a refusal or a throw included: the
// sheet repainted, its events heard again, the pointer back, the sheet and its scroll bar
// enabled and focused.
class PageEditGuard {
public:
    PageEditGuard(ReportGenState& state, ReportWindowLink& window) : state_(state), window_(window) {
        state_.SheetEventsMuted = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window_.EnableReport(false);
    }
    ~PageEditGuard() {
        // The constructor does not switch repainting off; each edit does so itself once it starts
        // changing cells. Switching it on here covers every return after that point.
        state_.Book[1]->SetRepaint(true);
        state_.SheetEventsMuted = false;
        QApplication::restoreOverrideCursor();
        window_.EnableReport(true);
        window_.FocusReport();
    }
    // A copy would run the destructor twice and pop the override cursor once too often, as Qt
    // keeps these cursors on a stack.
    PageEditGuard(const PageEditGuard&) = delete;
    PageEditGuard& operator=(const PageEditGuard&) = delete;

private:
    ReportGenState& state_;
    ReportWindowLink& window_;
};

} // namespace

bool ReportPages::HoldsNoMark(int32_t row) const {
    // A mark that reads "" would stand in every empty row.
    if (state_.PageSep.isEmpty() || state_.OptionsHeaderTitle.isEmpty())
        return false;
    // Only the first cell record is looked at, so the test relies on a row's records standing in
    // column order: a first record in column 3 means that column 1 has none.
    const sheet::RowRec* r = state_.Book[1]->SheetAt(1).RowAt(row);
    return !r || r->cells.empty() || r->cells.front().col != 1;
}

// Rows outside the sheet answer false, so callers may test c - 1 or c + 2 without checking the
// bounds first.
bool ReportPages::IsSeparatorRow(int32_t row) const {
    if (row < 1 || row >= sheet::kMaxRows)
        return false;
    const QString mark = state_.Book[1]->TextSRC(1, row, 1);
    return mark == state_.PageSep || mark == QStringLiteral(" ") + state_.PageSep;
}

ReportPages::AreaMarks ReportPages::FindAreaMarks() const {
    const sheet::Workbook& report = *state_.Book[1];
    const int last = std::min(report.LastUsedRow(1), sheet::kMaxRows - 1);
    AreaMarks marks;
    // The free-area mark does not stop the walk, so a later one replaces an earlier one; the
    // options title does stop it, so marks under the title are not seen.
    for (int r = 1; r <= last; ++r) {
        if (HoldsNoMark(r))
            continue;
        const QString mark = report.TextSRC(1, r, 1);
        if (mark == QLatin1String("START FREE AREA HERE"))
            marks.freeRow = r;
        if (mark == state_.OptionsHeaderTitle) {
            marks.titleRow = r;
            break;
        }
    }
    return marks;
}

int32_t ReportPages::ManualBreakRefusedAt(int32_t c) const {
    return ManualBreakRefusedAt(c, FindAreaMarks());
}

int32_t ReportPages::ManualBreakRefusedAt(int32_t c, const AreaMarks& marks) const {
    const sheet::Workbook& report = *state_.Book[1];
    const int last = std::min(report.LastUsedRow(1), sheet::kMaxRows - 1);
    // With 10 first-page header rows, rows up to 11 are refused and row 12 is the first that can
    // pass.
    if (c < state_.FirstHeaderRows + 2)
        return 1;
    const int freeRow = marks.freeRow;
    // A missing title becomes row 100000, so the comparison below does not take a lower row for
    // one in the options area.
    const int optionsRow = marks.titleRow != 0 ? marks.titleRow : kNoAreaRow;
    for (int r = c; r <= c + 2; ++r)
        if (r < last && IsSeparatorRow(r))
            return 4;
    // The upward search reaches as far as a header and three rows after it, and the header size
    // depends on the area c lies in. With 4 common header rows, 10 first-page rows and c at 50, it
    // covers rows 50 down to max(43, 2, 8) = 43; a separator in row 42 has its header in 43 to 46
    // and leaves three free rows before c.
    int down = 0;
    if (c >= optionsRow)
        down = std::max({c - state_.OptionHeaderRows - 3, 2, optionsRow - 5});
    else if (c >= freeRow)
        down = std::max({c - 4, 2, freeRow - 5});
    else
        down = std::max({c - state_.CommonHeaderRows - 3, 2, state_.FirstHeaderRows - 2});
    for (int r = c; r >= down; --r)
        if (IsSeparatorRow(r))
            return 5;
    return 0;
}

void ReportPages::InsertManualPageBreak() {
    // The page breaks are edited over the whole report.
    engine_.Build().LayWholeBill();
    PageEditGuard guard(state_, window_);
    sheet::Workbook& report = *state_.Book[1];
    const std::vector<sheet::Range> selection = report.Selections().Selection(1);
    const int32_t c = report.Row(1);
    // Found once and used for both the check and the removal, which saves a second walk down
    // column 1.
    const AreaMarks marks = FindAreaMarks();
    if (ManualBreakRefusedAt(c, marks) != 0) {
        ui::Beep();
        return;
    }
    report.SetRepaint(false);
    report.Ranges().ClearCells(1, sheet::Range{1, kManualColumn, sheet::kMaxRows, kManualColumn},
                               sheet::ClearKind::Contents);
    if (IsSeparatorRow(c) || IsSeparatorRow(c - 1)) {
        ui::Beep();
        return;
    }
    // Column 1 is as it was when the marks were found.
    RemovePageHeadersFrom(c, marks);
    // The pass resumes at c with no header row remembered from the pages just stripped.
    LastHeaderRow = 0;
    state_.LastLineMade = c;
    // A break is due at once.
    PageHeightSoFar = kPageAlreadyFull;
    // The mark is left to the pass instead of being inserted here, so the rows keep their numbers
    // until the pass reaches them.
    PendingMarkRow = c;
    if (!selection.empty())
        report.Selections().SetSelection(selection, 1);
    // With upToRow at 0 the pass covers the first screen; DownPage makes further pages as the
    // report scrolls.
    PositionPageBreaks(false, 0, false, false);
    window_.ArrangeControls();
}

void ReportPages::PlaceManualMark(int32_t row) {
    sheet::Workbook& report = *state_.Book[1];
    // The row that stood here moves down by one and becomes the first row after the mark.
    report.Ranges().InsertCells(1, sheet::Range::Rows(row, row), sheet::Shift::Down);
    report.Layout().SetRowHeight(row, row, kManualMarkHeight, 1);
    report.Ranges().ClearCells(1, sheet::Range{row, 1, row, kManualColumn}, sheet::ClearKind::All);
    report.SetTextSRC(1, row, 1, QStringLiteral(" ") + state_.PageSep);
    report.SetTextSRC(1, row, kManualColumn, QStringLiteral("MANUAL"));
}

// The search begins strictly above the row, so a separator standing on the row itself is not
// returned.
int32_t ReportPages::SeparatorAbove(int32_t row) const {
    for (int32_t r = row - 1; r >= 1; --r)
        if (IsSeparatorRow(r))
            return r;
    return 0;
}

ReportPages::DragLimits ReportPages::DragLimitsOf(int32_t breakRow) const {
    const int32_t above = SeparatorAbove(breakRow);
    const int32_t g = above > 0 ? above : 1;
    const int last = std::min(state_.Book[1]->LastUsedRow(1), sheet::kMaxRows - 1);
    int32_t next = sheet::kMaxRows;
    for (int32_t r = breakRow + 1; r <= last; ++r)
        if (IsSeparatorRow(r)) {
            next = r;
            break;
        }
    // The lower limit clears the header of the page the break would be dropped in: first-page,
    // common or options, by where that page opens. With the separator above in row 60, 4 common
    // header rows, 10 first-page rows, no options area and the next separator in row 120, base is
    // 64 and the limits are 65 and 119. Both are exclusive, so rows 66 to 118 accept the drop.
    int32_t base = 0;
    if (PagedFirstHeaderRows >= g)
        base = PagedFirstHeaderRows + 1;
    else if (g + 1 < OptionsAreaRow - PagedOptionHeaderRows || OptionsAreaRow <= 0)
        base = g + PagedCommonHeaderRows;
    else
        base = g + PagedOptionHeaderRows;
    return {std::max(base + 1, PagedFirstHeaderRows + 1), std::min(next - 1, int32_t(sheet::kMaxRows))};
}

bool ReportPages::MovePageBreak(int32_t draggedRow, int32_t a, const DragLimits& limits) {
    // The page breaks are edited over the whole report.
    engine_.Build().LayWholeBill();
    PageEditGuard guard(state_, window_);
    sheet::Workbook& report = *state_.Book[1];
    const std::vector<sheet::Range> selection = report.Selections().Selection(1);
    if (a == draggedRow) {
        ui::Beep();
        return false;
    }
    report.SetRepaint(false);
    // Old tags go first, because the search after the removal takes the first "MANUAL" it meets
    // for the dropped break.
    report.Ranges().ClearCells(1, sheet::Range{1, kManualColumn, sheet::kMaxRows, kManualColumn},
                               sheet::ClearKind::Contents);
    if (a <= limits.low || a >= limits.high || a <= PagedFirstHeaderRows || IsSeparatorRow(a) ||
        IsSeparatorRow(a - 1)) {
        ui::Beep();
        return false;
    }
    // An options area whose header opens at or below the drop row is forgotten, since the rows
    // from there on are about to shift.
    if (OptionsAreaRow - PagedOptionHeaderRows >= a || OptionsAreaRow == 0)
        OptionsAreaRow = 0;
    // The tag sits on the content row itself and travels with it when header rows are deleted,
    // which is how the row is found again.
    report.SetTextSRC(1, a, kManualColumn, QStringLiteral("MANUAL"));
    int32_t s = 1;
    // Only automatic separators match here; manual ones, with their leading space, are passed
    // over. The walk starts above the higher of the two rows, and s stays 1 when none is found.
    for (int32_t r = std::min(a, draggedRow) - 1; r >= 1; --r)
        if (report.TextSRC(1, r, 1) == state_.PageSep) {
            s = r;
            break;
        }
    LastHeaderRow = 0;
    state_.LastLineMade = s;
    // The automatic break at s is made again where it was.
    PageHeightSoFar = s == 1 ? 0 : kPageAlreadyFull;
    // This must be read before the mark is rewritten below. For an automatic break, removal and
    // pass both start from the drop row instead of the separator above.
    if (report.TextSRC(1, draggedRow, 1) == state_.PageSep) {
        s = a;
        state_.LastLineMade = a;
    }
    // The dragged break now reads as automatic and goes with its header.
    report.SetTextSRC(1, draggedRow, 1, state_.PageSep);
    RemovePageHeadersFrom(s);
    int32_t m = 0;
    // Looks upward first, as rows deleted above the tagged one move it up: if 5 rows went, the tag
    // of row 200 now stands in row 195. The downward search runs only when this one finds nothing,
    // and each covers 300 rows.
    for (int32_t r = a; r >= std::max(1, a - 300) && !m; --r)
        if (report.TextSRC(1, r, kManualColumn) == QLatin1String("MANUAL"))
            m = r;
    for (int32_t r = a; r <= std::min(sheet::kMaxRows - 1, a + 300) && !m; ++r)
        if (report.TextSRC(1, r, kManualColumn) == QLatin1String("MANUAL"))
            m = r;
    if (m == 0) {
        ui::MsgBox(T(QStringLiteral("Erreur, impossible de placer le saut de page !")), ui::vbCritical, QString());
        // The report is never left half paginated: its pages are made again from the break
        // before the one dragged.
        PositionPageBreaks(false, 0, false, false);
        window_.ArrangeControls();
        return false;
    }
    PendingMarkRow = m;
    if (!selection.empty())
        report.Selections().SetSelection(selection, 1);
    PositionPageBreaks(false, 0, false, false);
    window_.ArrangeControls();
    return true;
}

void ReportPages::RemoveManualPageBreak(int32_t breakRow) {
    // The page breaks are edited over the whole report.
    engine_.Build().LayWholeBill();
    PageEditGuard guard(state_, window_);
    sheet::Workbook& report = *state_.Book[1];
    report.SetRepaint(false);
    report.Ranges().ClearCells(1, sheet::Range{1, kManualColumn, sheet::kMaxRows, kManualColumn},
                               sheet::ClearKind::Contents);
    // Without its leading space the break reads as automatic, and so goes with the other page
    // breaks in the removal below.
    report.SetTextSRC(1, breakRow, 1, state_.PageSep);
    const int32_t p = SeparatorAbove(breakRow);
    const int32_t r = p > 0 ? p + 1 : 1;
    // The pass resumes on the first row of a page, so the height is counted from zero, unlike an
    // insertion, which declares the page full.
    PageHeightSoFar = 0;
    LastHeaderRow = 0;
    state_.LastLineMade = r;
    const int last = std::min(report.LastUsedRow(1), sheet::kMaxRows - 2);
    // Looks through the page being restarted for the options title. When it comes before the next
    // separator, the pass resumes on the row after it; otherwise it resumes at r.
    for (int32_t k = r; k <= last; ++k) {
        if (report.TextSRC(1, k, 1) == state_.OptionsHeaderTitle) {
            state_.LastLineMade = k + 1;
            break;
        }
        if (IsSeparatorRow(k))
            break;
    }
    RemovePageHeadersFrom(r);
    PositionPageBreaks(false, 0, false, false);
    // The last used row is read again because the pass changes the number of rows. Rows carrying
    // the options title are then hidden and given no height, wherever the pass left them.
    const int used = std::min(report.LastUsedRow(1), sheet::kMaxRows);
    for (int32_t k = 1; k <= used; ++k)
        if (report.TextSRC(1, k, 1) == state_.OptionsHeaderTitle) {
            report.Layout().SetRowHidden(k, k, true, 1);
            report.Layout().SetRowHeight(k, k, 0, 1);
        }
    window_.ArrangeControls();
}
