/*
 * Keeps how each sheet is shown: its view (selection, scroll position, frozen panes, zoom,
 * headings) and its own row and column heading texts. The state lives in the sheets of the
 * workbook, which this facet reaches through the reference it was built with, so it holds nothing
 * that could go stale. A setter validates where it has limits, writes into the sheet, then reports
 * the affected range through Touched; scrolling alone is not reported.
 */
#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"

namespace sheet {

// Replaces the whole view at once, without the range tests that the single setters make on zoom
// and frozen panes.
void WorkbookDisplay::SetView(const SheetView& view, int sheet) {
    SheetView& v = wb().SheetAt(sheet).view;
    // Compared before the assignment below overwrites the old selection. The signal goes out last,
    // so its receivers read the new view, and a change of zoom alone sends none.
    const bool moved =
        v.selection != view.selection || v.activeRow != view.activeRow || v.activeCol != view.activeCol;
    v = view;
    wb().Touched(wb().Resolve(sheet), Range::All());
    if (moved)
        emit wb().SelectionChanged(wb().Resolve(sheet));
}

void WorkbookDisplay::SetTopLeft(int topRow, int leftCol, int sheet) {
    wb().Check(topRow, leftCol);
    SheetView& v = wb().SheetAt(sheet).view;
    v.topRow = topRow;
    v.leftCol = leftCol;
}

void WorkbookDisplay::SetFrozenPanes(int rows, int cols, int sheet) {
    // Zero unfreezes that direction. The upper bounds are exclusive, so at least one row and one
    // column stay outside the frozen part.
    if (rows < 0 || rows >= kMaxRows || cols < 0 || cols >= kMaxCols)
        Fail(err::InvalidArgument);
    SheetView& v = wb().SheetAt(sheet).view;
    v.frozenRows = rows;
    v.frozenCols = cols;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetGridLines(bool shown, int sheet) {
    wb().SheetAt(sheet).view.gridLines = shown;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetZerosShown(bool shown, int sheet) {
    wb().SheetAt(sheet).view.zerosShown = shown;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetZoom(int percent, int sheet) {
    if (percent < 10 || percent > 400)
        Fail(err::InvalidArgument);
    wb().SheetAt(sheet).view.zoom = percent;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetHeadingsShown(bool rowHeadings, bool colHeadings, int sheet) {
    SheetView& v = wb().SheetAt(sheet).view;
    v.rowHeadings = rowHeadings;
    v.colHeadings = colHeadings;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetHeadingSizes(int colHeadingHeight, int rowHeadingWidth, int sheet) {
    SheetView& v = wb().SheetAt(sheet).view;
    v.colHeadingHeight = colHeadingHeight;
    v.rowHeadingWidth = rowHeadingWidth;
    wb().Touched(wb().Resolve(sheet), Range::All());
}

void WorkbookDisplay::SetRowHeadingText(int row, const QString& text, int sheet) {
    wb().Check(row, 1);
    auto& h = wb().SheetAt(sheet).rowHeadings;
    // An empty text removes the entry rather than storing it; RowHeadingText then gives back an
    // empty string, as for a row never set.
    if (text.isEmpty())
        h.remove(row);
    else
        h[row] = text;
    wb().Touched(wb().Resolve(sheet), Range::Rows(row, row));
}

void WorkbookDisplay::SetColHeadingText(int col, const QString& text, int sheet) {
    wb().Check(1, col);
    auto& h = wb().SheetAt(sheet).colHeadings;
    if (text.isEmpty())
        h.remove(col);
    else
        h[col] = text;
    wb().Touched(wb().Resolve(sheet), Range::Cols(col, col));
}

void WorkbookDisplay::SetColHeadingTexts(int firstCol, const std::vector<QString>& texts, int sheet) {
    if (texts.empty())
        return;
    wb().Check(1, firstCol);
    // Both ends are checked before anything is written: three texts from column 5 check columns 5
    // and 7.
    wb().Check(1, firstCol + int(texts.size()) - 1);
    auto& h = wb().SheetAt(sheet).colHeadings;
    // Headings that show these texts already are looked at without a write, which would copy
    // headings another holder shares.
    {
        const auto& held = std::as_const(h);
        auto it = held.lowerBound(firstCol);
        size_t i = 0;
        for (; i < texts.size(); ++i) {
            const bool has = it != held.cend() && it.key() == firstCol + int(i);
            // An empty text differs when a heading is held; any other differs when none is held or
            // its text is another. Testing `has` first keeps the iterator from being read at the
            // end or at a later column.
            if (texts[i].isEmpty() ? has : !has || it.value() != texts[i])
                break;
            if (has)
                ++it;
        }
        if (i == texts.size())
            return;
    }
    // Columns count from 1, so 0 can mean that nothing has changed yet.
    int changedFrom = 0, changedTo = 0;
    const auto changed = [&](int col) {
        changedFrom = changedFrom == 0 ? col : changedFrom;
        changedTo = col;
    };
    // The headings from firstCol on, met in the order of their columns.
    auto it = h.lowerBound(firstCol);
    // On each pass `it` stands at the first heading at or after `col`, so one walk serves all the
    // texts. With A and X held in columns 3 and 4, writing A, empty, B from column 3 keeps 3,
    // erases 4 and inserts 5, and columns 4 to 5 are reported.
    for (size_t i = 0; i < texts.size(); ++i) {
        const int col = firstCol + int(i);
        const QString& text = texts[i];
        const bool held = it != h.end() && it.key() == col;
        if (text.isEmpty()) {
            if (held) {
                // Erasing invalidates the iterator, so the walk goes on from the one returned,
                // already at the next heading.
                it = h.erase(it);
                changed(col);
            }
        } else if (held) {
            if (it.value() != text) {
                it.value() = text;
                changed(col);
            }
            ++it;
        } else {
            // The iterator serves as the insertion hint; stepping past the new entry puts it back
            // on the next held heading.
            it = std::next(h.insert(it, col, text));
            changed(col);
        }
    }
    // One range covers the first to the last change, with any unchanged columns between them.
    if (changedFrom > 0)
        wb().Touched(wb().Resolve(sheet), Range::Cols(changedFrom, changedTo));
}

void WorkbookDisplay::ClearRowHeadings(int sheet) {
    wb().SheetAt(sheet).rowHeadings.clear();
    wb().Touched(wb().Resolve(sheet), Range::All());
}

WorkbookDisplay::WorkbookDisplay(Workbook& book) : wb_(book) {}

const SheetView& WorkbookDisplay::View(int sheet) const {
    // Hands out a reference, so a caller that wants to compare with a later state has to take a
    // copy.
    return wb().SheetAt(sheet).view;
}
QString WorkbookDisplay::RowHeadingText(int row, int sheet) const {
    // A row without a heading text of its own gives an empty string, and looking it up adds no
    // entry.
    return wb().SheetAt(sheet).rowHeadings.value(row);
}
QString WorkbookDisplay::ColHeadingText(int col, int sheet) const {
    return wb().SheetAt(sheet).colHeadings.value(col);
}
} // namespace sheet
