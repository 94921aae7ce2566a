#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/Workbook.h"

// Formats, palette, rows and columns, merges and page setup of the workbook.
namespace sheet {

// ---- merges ----------------------------------------------------------------------------------

void WorkbookLayout::MergeCells(const Range& range, int sheet) {
    wb().Check(range);
    auto& m = wb().SheetAt(sheet).merges;
    m.erase(std::remove_if(m.begin(), m.end(), [&](const Range& r) { return r.Intersects(range); }), m.end());
    if (range.row1 != range.row2 || range.col1 != range.col2)
        m.push_back(range);
    wb().Touched(wb().Resolve(sheet), range);
}

void WorkbookLayout::UnmergeCells(const Range& range, int sheet) {
    auto& m = wb().SheetAt(sheet).merges;
    m.erase(std::remove_if(m.begin(), m.end(), [&](const Range& r) { return r.Intersects(range); }), m.end());
    wb().Touched(wb().Resolve(sheet), range);
}

// ---- rows and columns -------------------------------------------------------------------------

int WorkbookLayout::RowHeight(int row, int sheet) const {
    wb().Check(row, 1);
    const RowRec* r = wb().SheetAt(sheet).RowAt(row);
    return r && r->height >= 0 ? r->height : kStandardRowHeight;
}

void WorkbookLayout::SetRowHeight(int row1, int row2, int twips, int sheet) {
    wb().Check(Range{row1, 1, row2, 1});
    if (twips < 0 || twips > 8192)
        Fail(err::InvalidArgument);
    Worksheet& ws = wb().SheetAt(sheet);
    ws.TouchRow(row2);
    for (int r = row1; r <= row2; ++r)
        ws.RowRef(r).height = twips;
    wb().Touched(wb().Resolve(sheet), Range::Rows(row1, row2));
}

bool WorkbookLayout::RowHidden(int row, int sheet) const {
    wb().Check(row, 1);
    const RowRec* r = wb().SheetAt(sheet).RowAt(row);
    return r && r->hidden;
}

void WorkbookLayout::SetRowHidden(int row1, int row2, bool hidden, int sheet) {
    wb().Check(Range{row1, 1, row2, 1});
    Worksheet& ws = wb().SheetAt(sheet);
    if (hidden)
        ws.TouchRow(row2);
    for (int r = row1; r <= std::min(row2, ws.RowCount()); ++r)
        ws.RowRef(r).hidden = hidden;
    wb().Touched(wb().Resolve(sheet), Range::Rows(row1, row2));
}

// Widths are kept in 1/256 of a character, the finer unit, so that both units read back what
// was written in them.
int WorkbookLayout::ColWidth(int col, int sheet) const {
    wb().Check(1, col);
    const int w = wb().SheetAt(sheet).ColAt(col).width;
    return w >= 0 ? w : kStandardColWidth * 256 / kTwipsPerChar;
}

int WorkbookLayout::ColWidthTwips(int col, int sheet) const {
    return int(std::lround(ColWidth(col, sheet) * double(kTwipsPerChar) / 256.0));
}

void WorkbookLayout::SetColWidth(int col1, int col2, int width256, int sheet) {
    wb().Check(Range{1, col1, 1, col2});
    // Up to 25,000 twips, the widest the callers set.
    if (width256 < 0 || width256 > 70000)
        Fail(err::InvalidArgument);
    Worksheet& ws = wb().SheetAt(sheet);
    for (int c = col1; c <= col2; ++c)
        ws.ColAt(c).width = width256;
    wb().Touched(wb().Resolve(sheet), Range::Cols(col1, col2));
}

void WorkbookLayout::SetColWidthTwips(int col1, int col2, int twips, int sheet) {
    if (twips < 0)
        Fail(err::InvalidArgument);
    SetColWidth(col1, col2, int(std::lround(twips * 256.0 / kTwipsPerChar)), sheet);
}

bool WorkbookLayout::ColHidden(int col, int sheet) const {
    wb().Check(1, col);
    return wb().SheetAt(sheet).ColAt(col).hidden;
}

void WorkbookLayout::SetColHidden(int col1, int col2, bool hidden, int sheet) {
    wb().Check(Range{1, col1, 1, col2});
    Worksheet& ws = wb().SheetAt(sheet);
    for (int c = col1; c <= col2; ++c)
        ws.ColAt(c).hidden = hidden;
    wb().Touched(wb().Resolve(sheet), Range::Cols(col1, col2));
}

namespace {

// Room between a cell's text and the grid lines left and right of it, in twips.
constexpr int kTextPaddingWidth = 60;

} // namespace

TextMetrics& WorkbookLayout::Metrics() {
    if (!metrics_)
        metrics_ = std::make_unique<TextMetrics>();
    return *metrics_;
}

void WorkbookLayout::SetRowHeightAuto(int row1, int col1, int row2, int col2, bool defaults, int sheet) {
    const Range range =
        Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    wb().Check(range);
    Worksheet& ws = wb().SheetAt(sheet);
    TextMetrics& metrics = Metrics();
    // The words of a text are measured from their characters' advances, or laid out once and
    // kept by the metrics: a text met again costs about what looking it up would. Cells of one
    // style follow one another down a column: its font, the height of one line and whether a
    // text shows as it is stored are worked out once for the run.
    uint32_t runStyle = 0;
    bool inRun = false;
    bool textAsStored = false;
    int oneLine = 0;
    const auto linesHeight = [&metrics](int lines) {
        return int(std::lround(lines * metrics.LineTwips())) + (metrics.Real() ? TextMetrics::kPadding : 0);
    };
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r) {
        RowRec& row = ws.RowRef(r);
        int height = -1;
        // A row keeps its cells in column order: those of the range are one run of them.
        const auto from = std::lower_bound(row.cells.begin(), row.cells.end(), range.col1,
                                           [](const CellRec& c, int col) { return int(c.col) < col; });
        for (auto it = from; it != row.cells.end() && it->col <= range.col2; ++it) {
            const CellRec& c = *it;
            if (!ws.HasContents(c))
                continue;
            const CellFormat& f = wb().styles_.At(c.style);
            if (!inRun || c.style != runStyle) {
                inRun = true;
                runStyle = c.style;
                metrics.SetFont(f.font.name.isEmpty() ? wb().defaultFontName_ : f.font.name,
                                f.font.size20 ? f.font.size20 : wb().defaultFontSize20_, f.font.bold,
                                f.font.italic);
                oneLine = linesHeight(1);
                // A code of one section without a text placeholder, or the placeholder alone.
                const QString& code = wb().styles_.Code(f.numberFormat);
                textAsStored = code == u"@" || (!code.contains(u';') && !code.contains(u'@'));
            }
            const bool storedText = CellKind(c.kind) == CellKind::Text && !(c.flags & kHasFormula);
            const QString text = textAsStored && storedText ? ws.Text(c) : wb().TextSRC(sheet, r, c.col);
            if (text.isEmpty())
                continue;
            const bool oneParagraph = !text.contains(u'\n');
            if (oneParagraph && !f.alignment.wrap) {
                height = std::max(height, oneLine);
                continue;
            }
            // Most cells hold one line that fits: told apart without laying the text out.
            const int width = std::max(1, ColWidthTwips(c.col, sheet) - kTextPaddingWidth);
            if (oneParagraph && metrics.SurelyFits(text, width)) {
                height = std::max(height, oneLine);
                continue;
            }
            height = std::max(height, linesHeight(metrics.Lines(text, f.alignment.wrap, width)));
        }
        if (height < 0 && !defaults)
            continue;
        row.height = height > kStandardRowHeight ? height : -1;
    }
    wb().Touched(wb().Resolve(sheet), Range::Rows(range.row1, range.row2));
}

void WorkbookLayout::SetColWidthAuto(int row1, int col1, int row2, int col2, int sheet) {
    const Range range =
        Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    wb().Check(range);
    Worksheet& ws = wb().SheetAt(sheet);
    TextMetrics& metrics = Metrics();
    const auto setFont = [&](const CellFormat& f) {
        metrics.SetFont(f.font.name.isEmpty() ? wb().defaultFontName_ : f.font.name,
                        f.font.size20 ? f.font.size20 : wb().defaultFontSize20_, f.font.bold, f.font.italic);
    };
    std::vector<double> widest(kMaxCols + 1, 0.0);
    // A column is as wide as its widest line. Most lines' widths come from their characters' and
    // pairs' advances, without laying them out; the others (ligatures, other scripts) are bounded
    // from their characters' advances first, and laid out, widest bound first, only while one of
    // them may still pass the widest line known.
    struct Line {
        double bound;
        int col;
        uint32_t style;
        QString text;
    };
    std::vector<Line> lines;
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r)
        for (const CellRec& c : ws.RowRef(r).cells) {
            if (c.col < range.col1 || c.col > range.col2 || !ws.HasContents(c))
                continue;
            const QString text = wb().TextSRC(sheet, r, c.col);
            if (text.isEmpty())
                continue;
            setFont(wb().styles_.At(c.style));
            const auto measure = [&](const QString& line) {
                // Most lines are as wide as their characters and pairs say: no need of a bound.
                if (const double summed = metrics.SummedWidthTwips(line); summed >= 0) {
                    widest[c.col] = std::max(widest[c.col], summed + kTextPaddingWidth);
                    return;
                }
                const double bound = metrics.BoundTwips(line);
                if (bound < 0)
                    widest[c.col] = std::max(widest[c.col], metrics.WidthTwips(line) + kTextPaddingWidth);
                else if (bound + kTextPaddingWidth > widest[c.col])
                    lines.push_back({bound, c.col, c.style, line});
            };
            if (!text.contains(u'\n'))
                measure(text);
            else
                for (const QString& line : text.split(u'\n'))
                    measure(line);
        }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.bound > b.bound; });
    for (const Line& line : lines) {
        if (line.bound + kTextPaddingWidth <= widest[line.col])
            continue;
        setFont(wb().styles_.At(line.style));
        widest[line.col] = std::max(widest[line.col], metrics.WidthTwips(line.text) + kTextPaddingWidth);
    }
    for (int c = range.col1; c <= range.col2; ++c)
        if (widest[c] > 0)
            ws.ColAt(c).width = std::min(255 * 256, int(std::ceil(widest[c] * 256.0 / kTwipsPerChar)));
    wb().Touched(wb().Resolve(sheet), Range::Cols(range.col1, range.col2));
}

void WorkbookLayout::CopyColumnsFrom(const Workbook& src, int srcSheet, int col1, int col2, int sheet) {
    wb().Check(Range{1, col1, 1, col2});
    const Worksheet& from = src.SheetAt(srcSheet);
    Worksheet& to = wb().SheetAt(sheet);
    for (int c = col1; c <= col2; ++c) {
        to.ColAt(c).width = from.ColAt(c).width;
        to.ColAt(c).hidden = from.ColAt(c).hidden;
    }
    wb().Touched(wb().Resolve(sheet), Range::Cols(col1, col2));
}

WorkbookLayout::WorkbookLayout(Workbook& book) : wb_(book) {}
WorkbookLayout::~WorkbookLayout() = default;

bool WorkbookLayout::IsRowVisible(int row, int sheet) const {
    return !RowHidden(row, sheet) && RowHeight(row, sheet) > 0;
}
bool WorkbookLayout::IsColumnVisible(int col, int sheet) const {
    return !ColHidden(col, sheet) && ColWidthTwips(col, sheet) > 0;
}
const std::vector<Range>& WorkbookLayout::Merges(int sheet) const {
    return wb().SheetAt(sheet).merges;
}
} // namespace sheet
