// The undo point of a command that changes only the look of the selection: the styles of the
// cells, rows and columns it can reach, the row heights and column widths, the merges, the style
// table and the view, kept as they were; a few hundred words for a selection of a few hundred
// rows where a copy of the workbook copies every text and formula.
#include "platform/sheet/Workbook.h"

#include <algorithm>

namespace sheet {

struct FormatUndoPoint {
    struct RowLook {
        int row = 0;
        int32_t height = -1;
        uint32_t style = 0;
        bool hasStyle = false;
        bool hidden = false;
        // Its records in the columns the selection reaches: cells[firstCell, next row's).
        size_t firstCell = 0;
    };
    struct CellLook {
        uint16_t col;
        uint32_t style;
    };
    int sheet = 0;
    int sheetId = 0;
    int rowCount = 0;
    int active = 1;
    std::vector<Range> ranges;
    std::vector<RowLook> rows;
    std::vector<CellLook> cells;
    std::array<ColRec, kMaxCols> cols{};
    std::vector<Range> merges;
    SheetView view;
    // The style table only grows until the workbook is emptied or replaced, which drops the
    // point: its first entries are the table as it was, so the point keeps only their counts.
    size_t styleCount = 0;
    size_t codeCount = 0;

    // Whether the selection reaches the cell; a whole column reaches every row of it.
    bool Covers(int row, int col) const {
        return std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) {
            return col >= r.col1 && col <= r.col2 && (r.IsWholeCols() || (row >= r.row1 && row <= r.row2));
        });
    }
};

void Workbook::SetFormatUndoPoint() {
    if (SheetAt(0).view.selection.empty()) {
        SetUndoPoint();
        return;
    }
    undoPoint_.reset();
    auto point = std::make_shared<FormatUndoPoint>();
    const Worksheet& ws = SheetAt(0);
    point->sheet = active_;
    point->sheetId = ws.id;
    point->rowCount = ws.RowCount();
    point->active = active_;
    point->ranges = ws.view.selection;
    point->cols = ws.Cols();
    point->merges = ws.merges;
    point->view = ws.view;
    point->styleCount = styles_.Count();
    point->codeCount = styles_.CodeCount();
    std::vector<char> reached(size_t(point->rowCount) + 1, 0);
    for (const Range& r : point->ranges) {
        const int last = std::min(r.IsWholeCols() ? point->rowCount : r.row2, point->rowCount);
        for (int row = r.IsWholeCols() ? 1 : r.row1; row <= last; ++row)
            reached[size_t(row)] = 1;
    }
    point->rows.reserve(size_t(std::count(reached.begin(), reached.end(), 1)));
    point->cells.reserve(point->rows.capacity() * 4);
    const bool one = point->ranges.size() == 1;
    const Range& first = point->ranges.front();
    for (int row = 1; row <= point->rowCount; ++row) {
        if (!reached[size_t(row)])
            continue;
        const RowRec& rec = ws.RowRef(row);
        point->rows.push_back({row, rec.height, rec.style, rec.hasStyle, rec.hidden, point->cells.size()});
        for (const CellRec& c : rec.cells)
            if (one ? c.col >= first.col1 && c.col <= first.col2 : point->Covers(row, c.col))
                point->cells.push_back({c.col, c.style});
    }
    formatPoint_ = std::move(point);
}

void Workbook::RestoreFormats(const FormatUndoPoint& point) {
    if (point.sheet > NumSheets() || sheets_[size_t(point.sheet) - 1].id != point.sheetId)
        return;
    Worksheet& ws = sheets_[size_t(point.sheet) - 1];
    for (size_t l = 0; l < point.rows.size(); ++l) {
        const FormatUndoPoint::RowLook& look = point.rows[l];
        if (look.row > ws.RowCount())
            break;
        const auto keptEnd =
            point.cells.begin() +
            std::ptrdiff_t(l + 1 < point.rows.size() ? point.rows[l + 1].firstCell : point.cells.size());
        RowRec& rec = ws.RowRef(look.row);
        rec.height = look.height;
        rec.style = look.style;
        rec.hasStyle = look.hasStyle;
        rec.hidden = look.hidden;
        // The records made for a format alone go; the others take back their styles.
        std::vector<CellRec>& cells = rec.cells;
        auto kept = point.cells.begin() + std::ptrdiff_t(look.firstCell);
        size_t out = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            CellRec& c = cells[i];
            while (kept != keptEnd && kept->col < c.col)
                ++kept;
            if (kept != keptEnd && kept->col == c.col)
                c.style = kept->style;
            else if (point.Covers(look.row, c.col) && !ws.HasContents(c))
                continue;
            else if (point.Covers(look.row, c.col))
                c.style = look.hasStyle ? look.style : point.cols[size_t(c.col) - 1].style;
            if (out != i)
                cells[out] = c;
            ++out;
        }
        cells.resize(out);
    }
    // Rows added past the last one held nothing but a look: they go again.
    for (int row = point.rowCount + 1; row <= ws.RowCount(); ++row) {
        RowRec& rec = ws.RowRef(row);
        std::erase_if(rec.cells, [&ws](const CellRec& c) { return !ws.HasContents(c); });
        rec.height = -1;
        rec.style = 0;
        rec.hasStyle = false;
        rec.hidden = false;
    }
    size_t kept = size_t(ws.RowCount());
    while (kept > size_t(point.rowCount) && ws.Rows()[kept - 1].IsBlank())
        --kept;
    ws.Rows().resize(kept);
    // The columns the selection spans take back their widths, flags and styles; the others keep
    // what was made of them since.
    for (size_t c = 0; c < point.cols.size(); ++c) {
        const int col = int(c) + 1;
        if (std::any_of(point.ranges.begin(), point.ranges.end(),
                        [col](const Range& r) { return col >= r.col1 && col <= r.col2; }))
            ws.Cols()[c] = point.cols[c];
    }
    ws.merges = point.merges;
    ws.view = point.view;
    // A format made since the point for cells it does not reach (another sheet, other cells, a
    // command that kept no point of its own) must stay in the table: those cells still name it.
    const auto newerInUse = [&] {
        for (const Worksheet& sheet : sheets_) {
            for (const ColRec& c : sheet.Cols())
                if (c.style >= point.styleCount)
                    return true;
            for (const RowRec& r : sheet.Rows()) {
                if (r.hasStyle && r.style >= point.styleCount)
                    return true;
                for (const CellRec& c : r.cells)
                    if (c.style >= point.styleCount)
                        return true;
            }
        }
        return false;
    };
    if ((styles_.Count() > point.styleCount || styles_.CodeCount() > point.codeCount) && !newerInUse()) {
        // Interned again in their order, the kept entries take back their own indices.
        StyleTable kept;
        for (size_t i = 1; i < point.codeCount; ++i)
            kept.InternCode(styles_.Code(uint16_t(i)));
        for (size_t i = 1; i < point.styleCount; ++i)
            kept.Intern(styles_.At(uint32_t(i)));
        styles_ = std::move(kept);
    }
    active_ = point.active;
    Touched(0, Range::All());
}

} // namespace sheet
