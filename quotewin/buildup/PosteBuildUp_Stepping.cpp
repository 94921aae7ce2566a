// Stepping over the rows the build-up sheet hides (the continuation rows of a line spread over
// kind columns, rows of no height), the shaping of a selection of whole lines so that it never
// cuts such a line, and the widths the user dragged in the caption rows read back into the
// quotation's column definitions.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

using namespace BuildUpFields;

// Dragged widths are kept within these bounds, in twips.
constexpr int kNarrowest = 200;
// The upper bound also keeps a clamped width inside the int16_t that RowColumnWidths stores, whose
// maximum is 32767.
constexpr int kWidest = 25000;
// What an unreadable width is taken for.
constexpr int kUnreadableWidth = 5000;

// Zero must be dealt with before this call, because the clamp would turn it into 200 and a column
// of no width would come back narrow but visible.
int Clamped(int width) {
    return std::clamp(width, kNarrowest, kWidest);
}

} // namespace

// An empty sheet still gives 1. Callers take 1 or 2 off the result, so their limit can fall to 0
// or below, and their loops then simply do not run.
int32_t PosteBuildUpCursor::LastMinuteRow() const {
    return std::max(1, buildUp_.Book().LastUsedRow());
}

// Counts visible rows only, starting next to the cursor. From row 5 with rows 6 and 7 hidden, 2
// moves give row 9. The two directions end differently: when too few visible rows remain, a move
// down stays on the current row, while a move up lands on row 1. The last used row is never a
// target going down.
int32_t PosteBuildUpCursor::GetRowAfterVisibleMoves(int32_t moves) const {
    const sheet::Workbook& book = buildUp_.Book();
    const int32_t current = book.Row();
    if (moves > 0) {
        const int32_t lastTarget = LastMinuteRow() - 1;
        int32_t count = 0;
        for (int32_t r = current + 1; r <= lastTarget; ++r)
            if (book.Layout().IsRowVisible(r) && ++count == moves)
                return r;
        return current;
    }
    if (moves < 0) {
        int32_t count = 0;
        for (int32_t r = current - 1; r > 1; --r)
            if (book.Layout().IsRowVisible(r) && ++count == -moves)
                return r;
        return 1;
    }
    return current;
}

// In the nomenclature the sheet keeps its own selection; only the remembered lines, the visible
// count and the mouse-down position are cleared.
void PosteBuildUpCursor::CollapseMinuteSelection() {
    if (!InNomenclature(window_))
        LogFailureOf("build-up: the selection", [&] {
            sheet::Workbook& book = buildUp_.Book();
            book.Selections().SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
        });
    buildUp_.SelectedFirstLine = buildUp_.SelectedLastLine = 0;
    SelectedVisibleRows = 0;
    window_.MouseDownRow = 0;
    window_.MouseDownTaskKey.clear();
}

// Works in a fixed order: the range is first stretched over continuation rows, then its line
// numbers are read, then its visible rows are counted. MoveInRowColumns relies on that count. Only
// the first range of the selection is considered, and without whole rows the remembered lines
// become 0.
void PosteBuildUpCursor::AdjustMinuteSelection() {
    if (InNomenclature(window_))
        return;
    sheet::Workbook& book = buildUp_.Book();
    SelectedVisibleRows = 0;
    if (!WholeRows(book)) {
        buildUp_.SelectedFirstLine = buildUp_.SelectedLastLine = 0;
        return;
    }
    sheet::Range range = book.Selections().Selection().front();
    if (state_.ThereAreRowInColsShown) {
        // The continuation rows under the last row go with it, so that the line is taken whole;
        // the sheet's last two rows hold no line.
        const int stop = LastMinuteRow() - 2;
        // With row2 at 6, rows 7 and 8 marked "H" and row 9 not, last ends at 8.
        int last = range.row2;
        while (last < stop && book.TextSRC(1, last + 1, buildUp_.TheMarkerCol) == QLatin1String("H"))
            ++last;
        if (last != range.row2) {
            NoRepaint hold(book);
            int row = book.Row();
            const int col = book.Col();
            // The cursor does not stay on a continuation row, which takes no cursor.
            if (book.TextSRC(1, row, buildUp_.TheMarkerCol) == QLatin1String("H")) {
                // Climbs to the row that the continuation rows belong to, stopping at row 1 at the
                // latest.
                while (row > 1 && book.TextSRC(1, row, buildUp_.TheMarkerCol) == QLatin1String("H"))
                    --row;
            }
            range.row2 = last;
            book.Selections().SetSelection(range.row1, range.col1, range.row2, range.col2);
            book.SetActiveCell(std::clamp(row, range.row1, range.row2), col);
        }
    }
    // The numbers come from the rows at the two ends, and are swapped when the lower row holds the
    // smaller one, so first <= last holds from here on.
    int32_t first = int32_t(book.NumberSRC(1, range.row1, PosteBuildUp::LineColumn));
    int32_t last = int32_t(book.NumberSRC(1, range.row2, PosteBuildUp::LineColumn));
    if (first > last)
        std::swap(first, last);
    // After the swap these two tests cover both ends. One bad end voids the pair, and 0 and 0
    // stand for no selected lines.
    if (last > PosteBuildUp::LastLineNumber || first <= 0)
        first = last = 0;
    buildUp_.SelectedFirstLine = first;
    buildUp_.SelectedLastLine = last;
    if (state_.ThereAreRowInColsShown && first > 0 && last > 0)
        for (int r = range.row1; r <= range.row2; ++r)
            if (book.Layout().IsRowVisible(r))
                ++SelectedVisibleRows;
}

// Resizes the selection until it again covers SelectedVisibleRows line rows, after hidden rows
// have changed how many sheet rows that takes. With keepEnd false the top row stays and the bottom
// moves; with true the bottom stays and the top moves.
void PosteBuildUpCursor::MoveInRowColumns(bool keepEnd) {
    sheet::Workbook& book = buildUp_.Book();
    if (!state_.ThereAreRowInColsShown || !WholeRows(book) || SelectedVisibleRows <= 0)
        return;
    const sheet::Range range = book.Selections().Selection().front();
    if (range.Rows() == SelectedVisibleRows)
        return;
    // A line row shows its whole index in column 1; the continuation rows are hidden.
    const auto counts = [&](int r) {
        return book.Layout().IsRowVisible(r) && !book.TextSRC(1, r, PosteBuildUp::WholeIndexColumn).isEmpty();
    };
    // The selection never reaches the sheet's last row, which holds no line.
    const int lastTarget = std::max(1, LastMinuteRow() - 1);
    int count = 0;
    int reached = 0;
    // For a count of 3 from row 10 with rows 11 and 12 hidden, rows 10, 13 and 14 count and
    // reached is 14. If the lines run out, the selection stops at lastTarget.
    if (!keepEnd) {
        for (int r = range.row1; r <= lastTarget; ++r) {
            reached = r;
            if (counts(r) && ++count == SelectedVisibleRows)
                break;
        }
        // reached stays 0 when the selection starts below lastTarget, so there is nothing to
        // resize.
        if (reached == 0 || reached == range.row2)
            return;
        NoRepaint hold(book);
        const int row = book.Row(), col = book.Col();
        book.Selections().SetSelection(range.row1, range.col1, reached, range.col2);
        book.SetActiveCell(std::clamp(row, range.row1, reached), col);
        return;
    }
    // Going up, row 1 is the limit when too few line rows are found.
    for (int r = range.row2; r >= 1; --r) {
        reached = r;
        if (counts(r) && ++count == SelectedVisibleRows)
            break;
    }
    if (reached == 0 || reached == range.row1)
        return;
    NoRepaint hold(book);
    const int row = book.Row(), col = book.Col();
    book.Selections().SetSelection(reached, range.col1, range.row2, range.col2);
    book.SetActiveCell(std::clamp(row, reached, range.row2), col);
}

void PosteBuildUpCursor::ReadBackColumnWidths() {
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    sheet::Workbook& book = buildUp_.Book();
    const bool nomenclature = InNomenclature(window_);
    int supplyRun = 0, labourRun = 0;
    // Gives the index in ColumnPlacement[0] whose value plus KindColumnCode equals the code, or -1
    // when the kind has no place there.
    const auto placementRowOf = [&](int code) {
        for (size_t r = 0; r < slot->ColumnPlacement[0].size(); ++r)
            if (slot->ColumnPlacement[0][r] + PosteBuildUp::KindColumnCode == code)
                return int(r);
        return -1;
    };
    const auto widthOf = [&](int c) {
        try {
            return book.Layout().ColWidthTwips(c);
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "build-up: a column's width was not read:" << e.what();
            return kUnreadableWidth;
        }
    };
    // Only what changed is written: each write redraws the sheet.
    const auto hide = [&](int c) {
        if (!book.Layout().ColHidden(c))
            book.Layout().SetColHidden(c, c, true);
    };
    for (int c = 1; c <= 255; ++c) {
        if (c <= PosteBuildUp::LineColumn) {
            hide(c);
            continue;
        }
        const int code = buildUp_.GetTheStoredColInt(c);
        if (code >= 0 && code < FieldCount) {
            ColumnDefinition& definition = slot->MinuteColumns[size_t(code)];
            if (book.Layout().ColHidden(c)) {
                // A hidden column is recorded as width 0.
                definition.width = 0;
            } else {
                const int width = widthOf(c);
                if (width < 1) {
                    hide(c);
                } else if (width != definition.width) {
                    definition.width = Clamped(width);
                    // Another description width wraps the text differently, so the row heights are
                    // fitted again; continuation rows found visible after that are hidden once
                    // more.
                    if (code == Description) {
                        LogFailureOf("build-up: the heights of the rows", [&] {
                            book.Layout().SetRowHeightAuto(1, c, std::max(1, book.MaxRow()), c, true);
                        });
                        if (!nomenclature && state_.ThereAreRowInColsShown)
                            for (int r = 1, last = book.MaxRow(); r <= last; ++r)
                                if (book.Layout().IsRowVisible(r) &&
                                    book.TextSRC(1, r, buildUp_.TheMarkerCol) == QLatin1String("H"))
                                    book.Layout().SetRowHidden(r, r, true);
                    }
                }
            }
            supplyRun = labourRun = 0;
        } else if (code >= PosteBuildUp::KindColumnCode && code < PosteBuildUp::KindColumnCode + 200) {
            // Offsets 0 to 99 from KindColumnCode are supply kinds, 100 to 199 labour kinds.
            const bool supply = code < PosteBuildUp::KindColumnCode + 100;
            // The run is the column's position among neighbouring columns of its family. Four
            // supply columns in a row fill positions 0 to 3; a fifth is counted but not stored. A
            // field column or one of the other family starts the count again.
            int& run = supply ? supplyRun : labourRun;
            const int positions = supply ? 4 : 3;
            const int width = widthOf(c);
            const int row = placementRowOf(code);
            if (run < positions && row >= 0)
                slot->RowColumnWidths[size_t(run)][size_t(row)] = int16_t(width < 1 ? 0 : Clamped(width));
            ++run;
            (supply ? labourRun : supplyRun) = 0;
        } else {
            hide(c);
        }
    }
}
