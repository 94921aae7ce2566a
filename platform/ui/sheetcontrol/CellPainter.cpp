/*
 * Paints a block of cells, with optional headings, from a workbook onto a QPainter. Bands first
 * turns the shown rows and columns into runs of index, start and size in twips; positions are then
 * a start times the painter units per twip, plus an origin. PaintCells hands the bands to a
 * CellsPass, which gathers merges, texts, grid cells and borders in lists while it fills, and
 * draws those lists afterwards in layers. A pass serves one painting and keeps references to the
 * caller's bands and options, so it must not outlive them.
 */
#include "platform/ui/sheetcontrol/CellPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/metrics/Fonts.h"

namespace ui {

namespace {

// Room left between a cell's edge and its text, in twips.
constexpr int kTextPadding = 30;

// Binary search, so the bands must be in ascending index order, as Bands builds them. A hidden row
// or column has no band: with bands for 3, 4 and 6, a search for 5 stops at 6 and gives null.
const CellBand* BandOfIndex(const std::vector<CellBand>& bands, int index) {
    auto it = std::lower_bound(bands.begin(), bands.end(), index,
                               [](const CellBand& b, int v) { return b.index < v; });
    return it != bands.end() && it->index == index ? &*it : nullptr;
}

// Finds the first band that starts after the offset and steps back one. The end of a band is
// exclusive: with bands of 300 twips at 0, 300 and 600, offset 300 belongs to the second and
// offset 900 to none.
const CellBand* BandAtOffset(const std::vector<CellBand>& bands, int offset) {
    if (offset < 0)
        return nullptr;
    auto it = std::upper_bound(bands.begin(), bands.end(), offset,
                               [](int v, const CellBand& b) { return v < b.start; });
    if (it == bands.begin())
        return nullptr;
    --it;
    return offset < it->start + it->size ? &*it : nullptr;
}

// Colours as cells store them; special negative values (automatic) give the fallback.
QColor CellColor(int32_t value, const QColor& fallback) {
    // A system colour is the flag plus an index in the lowest byte, and is tested before the sign
    // because such a value can itself be negative. Other values hold red in the lowest byte, then
    // green, then blue: 255 is pure red and 16711680 pure blue.
    const uint32_t v = uint32_t(value);
    if ((v & SystemColorFlag) && (v & 0x7FFFFF00u) == 0)
        return FromWinColor(v);
    if (value < 0)
        return fallback;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Qt has fewer brushes than there are pattern numbers, so some share one: 5 and 15, 6 and 16, 4
// and 17, 13 and 18. An unknown number gives NoBrush, which leaves just the background colour that
// PaintCell lays down first.
Qt::BrushStyle PatternBrush(int pattern) {
    switch (pattern) {
    case 1:
        return Qt::SolidPattern;
    case 2:
        return Qt::Dense4Pattern;
    case 3:
        return Qt::Dense2Pattern;
    case 4:
        return Qt::Dense6Pattern;
    case 5:
        return Qt::HorPattern;
    case 6:
        return Qt::VerPattern;
    case 7:
        return Qt::BDiagPattern;
    case 8:
        return Qt::FDiagPattern;
    case 9:
        return Qt::DiagCrossPattern;
    case 10:
        return Qt::CrossPattern;
    case 11:
        return Qt::Dense5Pattern;
    case 12:
        return Qt::Dense3Pattern;
    case 13:
        return Qt::Dense7Pattern;
    case 14:
        return Qt::Dense1Pattern;
    case 15:
        return Qt::HorPattern;
    case 16:
        return Qt::VerPattern;
    case 17:
        return Qt::Dense6Pattern;
    case 18:
        return Qt::Dense7Pattern;
    default:
        return Qt::NoBrush;
    }
}

// Pen of a border style, its width in twips scaled to the painter.
QPen BorderPen(int style, const QColor& color, double unitsPerTwip) {
    // Fifteen twips are one pixel at 96 dots per inch (1440 / 96). Style 1 and the styles not
    // listed keep this width and a solid line. Style 6, the double line, is split up by
    // DrawBorders before it gets here.
    int twips = 15;
    Qt::PenStyle line = Qt::SolidLine;
    switch (style) {
    case 2:
        twips = 30;
        break;
    case 3:
        line = Qt::DashLine;
        break;
    case 4:
        line = Qt::DotLine;
        break;
    case 5:
        twips = 45;
        break;
    case 7:
        twips = 8;
        break;
    case 8:
        twips = 30;
        line = Qt::DashLine;
        break;
    case 9:
        line = Qt::DashDotLine;
        break;
    case 10:
        twips = 30;
        line = Qt::DashDotLine;
        break;
    case 11:
        line = Qt::DashDotDotLine;
        break;
    case 12:
        twips = 30;
        line = Qt::DashDotDotLine;
        break;
    default:
        break;
    }
    // The floor of one painter unit keeps thin lines visible at small scales: 8 twips at 1/15 unit
    // per twip would be 0.53 wide and becomes 1. Flat caps stop the line at the cell's corners
    // instead of running past them.
    QPen pen(color, std::max(twips * unitsPerTwip, 1.0), line, Qt::FlatCap);
    return pen;
}

// Sizes the font in pixels and not in points, so that the text follows the same scale as the cells
// whatever the device's resolution. Ten points are 200 twentieths, which at 1/15 unit per twip
// give 13 pixels. The floor of 1 is there because Qt refuses a pixel size of zero.
QFont MakeFont(const QString& name, int size20, bool bold, bool italic, bool underline, bool strike,
               double unitsPerTwip) {
    QFont f(SubstituteFamily(name));
    // A point is 20 twips, so the size in twentieths is the height in twips.
    f.setPixelSize(std::max(1, int(std::lround(size20 * unitsPerTwip))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    return f;
}

// One painted cell (or merged area) with everything its text needs.
struct CellText {
    QRectF rect;  // cell or merged area
    QRectF paint; // where the text may go (wider when it runs over empty neighbours)
    QString text;
    // Borrowed from the workbook's style table, which must not change while the pass runs.
    const sheet::CellFormat* format = nullptr;
    sheet::CellKind kind = sheet::CellKind::Empty;
    int row = 0;
    size_t colPos = 0; // position of its column among the painted ones
    bool merged = false;
    bool offLeft = false; // its cell lies left of the painted columns
    double advance = -1;  // width of the text in its font, once measured
};

// A cell whose right and bottom grid edges are drawn unless something covers them.
struct GridCell {
    QRectF rect;
    int row;
    int col;
};

// The row sits above the low 16 bits and the column within them, so keys are unique as long as
// columns stay below 65,536: row 2, column 3 gives 131075. The row is widened before the shift so
// that a large one does not overflow an int.
qint64 CellKey(int row, int col) {
    return (qint64(row) << 16) | qint64(col);
}

// One painting of cells, in steps: fills first, borders after every fill so that a neighbour's
// fill never hides them, texts last but for the borders.
class CellsPass {
public:
    // Both band lists must hold at least one band, since front() and back() are read here;
    // PaintCells checks this first. The area's size is the end of the last band, which works
    // because the first band starts at 0. The initialisers rely on the members' declaration order:
    // x0_ and y0_ come before area_.
    CellsPass(QPainter& painter, const sheet::Workbook& book, int sheet, const std::vector<CellBand>& rows,
              const std::vector<CellBand>& cols, const QPointF& origin, double u,
              const CellPaintOptions& options)
        : painter_(painter), book_(book), sheet_(sheet), ws_(book.SheetAt(sheet)), styles_(book.Styles()),
          rows_(rows), cols_(cols), options_(options), u_(u), x0_(origin.x()), y0_(origin.y()),
          firstRow_(rows.front().index), lastRow_(rows.back().index), firstCol_(cols.front().index),
          lastCol_(cols.back().index), area_(x0_, y0_, (cols.back().start + cols.back().size) * u,
                                             (rows.back().start + rows.back().size) * u) {}

    // Everything the bands cover.
    const QRectF& Area() const { return area_; }
    // The steps depend on one another in this order. The fills need the merges, and they collect
    // the texts, grid cells and borders; running the texts over their neighbours needs all the
    // texts, those from the left included, and settles which grid edges are covered before the
    // grid is drawn.
    void CollectMerges();
    void PaintFills();
    void CollectTextsFromTheLeft();
    void RunTextsOverNeighbours();
    void DrawGrid();
    void DrawTexts();
    void DrawBorders();

private:
    // A merged area that reaches into the painted cells, with the rectangle it covers (it may start
    // before the first band when the area is scrolled partly out of view).
    struct MergeArea {
        // The merge's full range in the sheet, including rows and columns that are hidden or out
        // of view.
        sheet::Range range;
        QRectF rect;
    };
    struct BorderLine {
        QLineF line;
        int style;
        QColor color;
    };

    double Left(const CellBand& b) const { return x0_ + b.start * u_; }
    double Top(const CellBand& b) const { return y0_ + b.start * u_; }
    std::pair<double, double> Span(int a1, int a2, const std::vector<CellBand>& bands, bool isRow) const;
    const MergeArea* MergeOf(int r, int c) const;
    void PaintCell(int row, int col, size_t colPos, const QRectF& rect, bool merged);
    void AddBorders(const sheet::CellFormat& f, const QRectF& rect);
    bool IsEmptyCell(int row, int col) const;
    void UseFont(const sheet::CellFormat& f);
    void DrawText(const CellText& t);

    QPainter& painter_;
    const sheet::Workbook& book_;
    const int sheet_;
    const sheet::Worksheet& ws_;
    const sheet::StyleTable& styles_;
    const std::vector<CellBand>& rows_;
    const std::vector<CellBand>& cols_;
    const CellPaintOptions& options_;
    const double u_;
    const double x0_, y0_;
    const int firstRow_, lastRow_, firstCol_, lastCol_;
    const QRectF area_;
    const QColor black_ = QColor(Qt::black);

    std::vector<MergeArea> merges_;
    std::vector<GridCell> gridCells_;
    std::vector<CellText> texts_;
    std::vector<BorderLine> borders_;
    QSet<qint64> covered_; // cells whose right grid edge a running text hides

    // The font of the last text measured or drawn, kept while the next text uses the same.
    QFontMetricsF* metrics_ = nullptr;
    // Owns what metrics_ points at, so UseFont must set the pointer again after replacing the
    // value.
    std::optional<QFontMetricsF> metricsStore_;
    QFont currentFont_;
    const sheet::Font* lastFont_ = nullptr;
};

// Where a merged area starts and ends along the bands: its shown rows (columns) that come before
// the first painted one move its start up (left), out of the painted area.
std::pair<double, double> CellsPass::Span(int a1, int a2, const std::vector<CellBand>& bands,
                                          bool isRow) const {
    // For a merge over rows 3 to 6 with row 5 painted first and rows of 300 twips, rows 3 and 4
    // add up to 600 twips in `before`. The start is then 600 twips above the top of row 5 and the
    // end is the foot of row 6. Keeping the part out of view in the rectangle lets a centred text
    // scroll with its area instead of sliding into what is left of it.
    double start = 0, end = 0;
    bool started = false;
    double before = 0;
    for (int i = a1; i <= a2; ++i) {
        const CellBand* b = BandOfIndex(bands, i);
        if (b) {
            const double s = (isRow ? Top(*b) : Left(*b));
            if (!started)
                start = s - before;
            started = true;
            end = s + b->size * u_;
        } else if (!started) {
            // A row or column without a band that lies after the first painted one is hidden, and
            // takes no room.
            const bool shown =
                isRow ? book_.Layout().IsRowVisible(i, sheet_) : book_.Layout().IsColumnVisible(i, sheet_);
            if (shown && i < (isRow ? firstRow_ : firstCol_))
                before +=
                    (isRow ? book_.Layout().RowHeight(i, sheet_) : book_.Layout().ColWidthTwips(i, sheet_)) *
                    u_;
        }
    }
    // With no band at all, start and end are both 0, an empty span that CollectMerges drops.
    return std::make_pair(start, started ? end : start);
}

void CellsPass::CollectMerges() {
    for (const sheet::Range& m : book_.Layout().Merges(sheet_)) {
        // This test goes by index alone, so a merge whose rows or columns within the view are all
        // hidden passes it. The check for a positive width and height below then removes it.
        if (!m.Intersects(sheet::Range{firstRow_, firstCol_, lastRow_, lastCol_}))
            continue;
        const auto [ys, ye] = Span(m.row1, m.row2, rows_, true);
        const auto [xs, xe] = Span(m.col1, m.col2, cols_, false);
        if (ye > ys && xe > xs)
            merges_.push_back({m, QRectF(QPointF(xs, ys), QPointF(xe, ye))});
    }
}

// A plain scan, run for each painted cell, over the few merges that reach into the view. It
// answers for painted cells: a merge wholly outside them was never collected and is not found
// here.
const CellsPass::MergeArea* CellsPass::MergeOf(int r, int c) const {
    for (const MergeArea& m : merges_)
        if (m.range.Contains(r, c))
            return &m;
    return nullptr;
}

void CellsPass::PaintFills() {
    // The most that can be needed, since a merged area takes a single entry.
    gridCells_.reserve(rows_.size() * cols_.size());
    for (const CellBand& rb : rows_) {
        for (size_t ci = 0; ci < cols_.size(); ++ci) {
            const CellBand& cb = cols_[ci];
            if (const MergeArea* m = MergeOf(rb.index, cb.index)) {
                // A merged area is painted once, from the first of its cells that is shown.
                const bool firstRow = &rb == &rows_.front() || (&rb)[-1].index < m->range.row1;
                // Compares with the band before and not with the merge's own first column, which
                // may be hidden or scrolled out. If a merge covers columns 2 to 4 and column 2 is
                // hidden, column 3 follows column 1 and so counts as the first.
                const bool firstCol = ci == 0 || cols_[ci - 1].index < m->range.col1;
                // The format and contents come from the merge's top-left cell, even when that cell
                // itself is not shown. The other cells of the area are skipped, whatever fills or
                // borders they hold.
                if (firstRow && firstCol)
                    PaintCell(m->range.row1, m->range.col1, ci, m->rect, true);
                continue;
            }
            PaintCell(rb.index, cb.index, ci, QRectF(Left(cb), Top(rb), cb.size * u_, rb.size * u_), false);
        }
    }
}

// The fill of one cell (or merged area); its grid edges, borders and text wait for later steps.
void CellsPass::PaintCell(int row, int col, size_t colPos, const QRectF& rect, bool merged) {
    // A cell that was never stored has no record but can still have a look of its own, which
    // FallbackStyle supplies; an empty cell may therefore have a fill and borders.
    const sheet::CellRec* rec = ws_.Find(row, col);
    const uint32_t style = rec ? rec->style : ws_.FallbackStyle(row, col);
    const sheet::CellFormat& f = styles_.At(style);
    const bool filled = f.fill.pattern > 0;
    // In black and white the fills are left out, so that black text stays readable on what was a
    // dark cell.
    if (filled && !options_.blackAndWhite) {
        const QColor fg = CellColor(book_.Formats().Resolve(f.fill.foreground), Qt::black);
        if (f.fill.pattern == 1) {
            painter_.fillRect(rect, fg);
        } else {
            // The background goes first because a pattern brush paints just its dots or lines and
            // leaves the rest as it was.
            painter_.fillRect(rect,
                              CellColor(book_.Formats().Resolve(f.fill.background), options_.background));
            painter_.fillRect(rect, QBrush(fg, PatternBrush(f.fill.pattern)));
        }
    } else if (merged) {
        painter_.fillRect(rect, options_.background);
    }
    // A coloured fill hides the grid of its own cell. In black and white no fill is painted, so
    // the same cell keeps its grid lines.
    if (options_.gridLines && !(filled && !options_.blackAndWhite))
        gridCells_.push_back({rect, row, col});
    AddBorders(f, rect);
    if (rec && ws_.HasContents(*rec)) {
        CellText t;
        const sheet::CellValue v = ws_.Value(*rec);
        t.text = sheet::FormatValue(v, styles_.Code(f.numberFormat));
        // A cell with contents but no text to show, such as a formula giving an empty text, queues
        // nothing here. IsEmptyCell still counts it as occupied, so a neighbour's text stops
        // before it.
        if (!t.text.isEmpty()) {
            t.rect = rect;
            t.paint = rect;
            t.format = &f;
            t.kind = v.kind;
            t.row = row;
            t.colPos = colPos;
            t.merged = merged;
            texts_.push_back(std::move(t));
        }
    }
}

// Queues the borders of one cell for DrawBorders. Two neighbours can both set their common edge;
// both lines are queued, and the one queued later is drawn over the other. For a merged area the
// lines follow its outer rectangle.
void CellsPass::AddBorders(const sheet::CellFormat& f, const QRectF& rect) {
    for (int side = 0; side < 4; ++side) {
        const sheet::BorderSide& b = f.borders[size_t(side)];
        if (b.style <= 0)
            continue;
        const QColor color =
            options_.blackAndWhite ? black_ : CellColor(book_.Formats().Resolve(b.color), black_);
        QLineF line;
        switch (side) {
        case sheet::kLeft:
            line = QLineF(rect.topLeft(), rect.bottomLeft());
            break;
        case sheet::kRight:
            line = QLineF(rect.topRight(), rect.bottomRight());
            break;
        case sheet::kTop:
            line = QLineF(rect.topLeft(), rect.topRight());
            break;
        default:
            line = QLineF(rect.bottomLeft(), rect.bottomRight());
            break;
        }
        borders_.push_back({line, b.style, color});
    }
}

// Tells whether a running text may pass over a cell. A merged area stops it even when blank,
// because the area is one painted block and a text crossing it would look like its contents.
bool CellsPass::IsEmptyCell(int row, int col) const {
    const sheet::CellRec* rec = ws_.Find(row, col);
    return (!rec || !ws_.HasContents(*rec)) && !MergeOf(row, col);
}

// Makes the font current in the painter and its metrics together, so that measuring and drawing
// agree. Fonts are compared by value: cells with different formats but the same font do not
// rebuild anything. Other code in the pass must not set the painter's font directly, or this
// shortcut would leave the wrong one in place.
void CellsPass::UseFont(const sheet::CellFormat& f) {
    if (lastFont_ && *lastFont_ == f.font && metrics_)
        return;
    lastFont_ = &f.font;
    // An empty name or a size of zero or less means the workbook's default.
    const QString name = f.font.name.isEmpty() ? book_.Formats().DefaultFontName() : f.font.name;
    const int size20 = f.font.size20 > 0 ? f.font.size20 : book_.Formats().DefaultFontSize20();
    currentFont_ = MakeFont(name, size20, f.font.bold, f.font.italic, f.font.underline, f.font.strikeout, u_);
    painter_.setFont(currentFont_);
    // Measures for the painter's own device, since the same font can have other widths on a
    // printer than on the screen.
    metricsStore_.emplace(currentFont_, painter_.device());
    metrics_ = &*metricsStore_;
}

// A text of a cell scrolled out on the left still runs into the first painted columns.
void CellsPass::CollectTextsFromTheLeft() {
    for (const CellBand& rb : rows_) {
        // When the first painted column is occupied, nothing from further left can come in.
        if (!IsEmptyCell(rb.index, firstCol_))
            continue;
        const sheet::RowRec* rowRec = ws_.RowAt(rb.index);
        if (!rowRec || rowRec->cells.empty())
            continue;
        // The row's cells are sorted by column, so this finds the first one at or after the view.
        // The loop then walks back to the nearest cell with contents. The search ends there even
        // if that cell's text cannot run, since it would block those beyond it.
        auto it = std::lower_bound(rowRec->cells.begin(), rowRec->cells.end(), firstCol_,
                                   [](const sheet::CellRec& c, int col) { return c.col < col; });
        const sheet::CellRec* source = nullptr;
        while (it != rowRec->cells.begin()) {
            --it;
            if (ws_.HasContents(*it)) {
                source = &*it;
                break;
            }
        }
        // The options set how far left a source may lie, so that a caller can keep texts from
        // beyond a given column out of this painting. A hidden source column shows no text either.
        if (!source || source->col < options_.overflowFromCol ||
            !book_.Layout().IsColumnVisible(source->col, sheet_))
            continue;
        bool blocked = false;
        // Goes through all the sheet's merges because merges_ holds just those that reach the
        // view. With the source in column 2 and the view starting at column 5, a merge over
        // columns 3 and 4 of this row stands in the way.
        for (const sheet::Range& m : book_.Layout().Merges(sheet_))
            blocked = blocked || (m.row1 <= rb.index && m.row2 >= rb.index && m.col2 >= source->col &&
                                  m.col1 < firstCol_);
        if (blocked)
            continue;
        const sheet::CellFormat& f = styles_.At(source->style);
        const sheet::Alignment& a = f.alignment;
        const sheet::CellValue v = ws_.Value(*source);
        // Numbers never leave their cell, and wrapped or turned text does not run. Of the
        // alignments, 1 (left for a text) and 2 (left) are let through here.
        if (v.kind != sheet::CellKind::Text || a.wrap || a.orientation != 0 ||
            (a.horizontal != 1 && a.horizontal != 2))
            continue;
        CellText t;
        t.text = sheet::FormatValue(v, styles_.Code(f.numberFormat));
        if (t.text.isEmpty())
            continue;
        double gap = 0; // visible columns between the source and the first painted one
        for (int c = source->col + 1; c < firstCol_; ++c)
            if (book_.Layout().IsColumnVisible(c, sheet_))
                gap += book_.Layout().ColWidthTwips(c, sheet_);
        const double w = book_.Layout().ColWidthTwips(source->col, sheet_) * u_;
        // The cell's true place, left of the view. With a gap of 500 twips and a source 1000 wide,
        // it spans from 1500 to 500 twips before x0_, so the visible part of the text continues
        // where the hidden part ends.
        t.rect = QRectF(x0_ - gap * u_ - w, Top(rb), w, rb.size * u_);
        t.paint = t.rect;
        t.format = &f;
        t.kind = v.kind;
        t.row = rb.index;
        // colPos keeps its 0 and means nothing for this text; RunTextsOverNeighbours reads this
        // flag instead and starts from the first band.
        t.offLeft = true;
        texts_.push_back(std::move(t));
    }
}

// Texts run over empty neighbours of their row: left-aligned ones to the right, right-aligned
// ones to the left, centred ones both ways. The grid between the cells they cover goes.
void CellsPass::RunTextsOverNeighbours() {
    for (CellText& t : texts_) {
        const sheet::Alignment& a = t.format->alignment;
        // Texts skipped here keep an advance of -1, the sign for DrawText that they have not been
        // measured.
        if (a.wrap || t.kind != sheet::CellKind::Text || a.orientation != 0 || t.merged)
            continue;
        UseFont(*t.format);
        t.advance = metrics_->horizontalAdvance(t.text);
        // Padding counts on both sides: a text 900 twips wide needs 960.
        const double need = t.advance + 2 * kTextPadding * u_;
        if (need <= t.rect.width())
            continue;
        const int h = a.horizontal;
        // Alignment 1 is the automatic one, which puts a text on the left, and this point is
        // reached by texts alone. Alignments 5 and 6 appear in neither list, as they repeat or
        // wrap the text within the cell.
        const bool rightward = h == 1 || h == 2 || h == 3 || h == 7;
        const bool leftward = h == 4 || h == 3 || h == 7;
        QRectF p = t.rect;
        // The columns between the source and the view are already known to hold nothing, so the
        // text has them before any painted column is tried.
        if (t.offLeft)
            p.setRight(x0_);
        if (rightward) {
            // Takes one column at a time until the text fits or a cell blocks it. A cell of 1000
            // twips with a need of 2200 and empty neighbours of 800 grows to 1800, then 2600, and
            // stops. Hidden columns have no band and are stepped over.
            for (size_t j = t.offLeft ? 0 : t.colPos + 1; j < cols_.size() && p.width() < need; ++j) {
                if (!IsEmptyCell(t.row, cols_[j].index))
                    break;
                // The grid draws right edges, so the edge crossed when entering column j belongs
                // to column j - 1. A text from the left entering column 0 crosses no painted edge.
                if (j > 0)
                    covered_.insert(CellKey(t.row, cols_[j - 1].index));
                p.setRight(Left(cols_[j]) + cols_[j].size * u_);
            }
        }
        if (leftward && !t.offLeft) {
            // Counts from colPos - 1 down to 0; testing before the decrement keeps the unsigned
            // index from being used below zero.
            for (size_t j = t.colPos; j-- > 0 && p.width() < need;) {
                if (!IsEmptyCell(t.row, cols_[j].index))
                    break;
                // Going left, the edge crossed is the right edge of the column being entered, so
                // the key is j itself and not its neighbour.
                covered_.insert(CellKey(t.row, cols_[j].index));
                p.setLeft(Left(cols_[j]));
            }
        }
        t.paint = p;
    }
}

// Draws a right and a bottom edge per cell, so that neighbours do not draw their common edge
// twice. The top and left edges of the whole area are therefore not drawn here. Bottom edges stay
// under running texts, which cross columns and not rows.
void CellsPass::DrawGrid() {
    if (gridCells_.empty())
        return;
    QVector<QLineF> grid;
    grid.reserve(int(gridCells_.size() * 2));
    for (const GridCell& g : gridCells_) {
        const QRectF& r = g.rect;
        if (!covered_.contains(CellKey(g.row, g.col)))
            grid.append(QLineF(r.right(), r.top(), r.right(), r.bottom()));
        grid.append(QLineF(r.left(), r.bottom(), r.right(), r.bottom()));
    }
    // Width 0 is Qt's cosmetic pen: one device pixel at any scale.
    painter_.setPen(QPen(options_.gridColor, 0));
    painter_.drawLines(grid);
}

void CellsPass::DrawTexts() {
    for (const CellText& t : texts_)
        DrawText(t);
}

void CellsPass::DrawText(const CellText& t) {
    UseFont(*t.format);
    const sheet::CellFormat& f = *t.format;
    const sheet::Alignment& a = f.alignment;
    QColor color = options_.blackAndWhite ? black_ : CellColor(book_.Formats().Resolve(f.font.color), black_);
    painter_.setPen(color);
    const double pad = kTextPadding * u_;
    // Starts from the widened paint area, so a running text is aligned within all the room it was
    // given. In a cell narrower than 60 twips the two paddings leave a negative width, which is
    // why the width is tested further down.
    QRectF box = t.paint.adjusted(pad, 0, -pad, 0);
    int flags = 0;
    switch (a.horizontal) {
    case 2:
        flags |= Qt::AlignLeft;
        break;
    case 3:
    case 7:
        flags |= Qt::AlignHCenter;
        break;
    case 4:
        flags |= Qt::AlignRight;
        break;
    case 6:
        flags |= Qt::AlignJustify;
        break;
    case 5:
        flags |= Qt::AlignLeft;
        break;
    default:
        // With automatic alignment the kind of value decides: numbers right, logical values and
        // errors centred, texts left.
        if (t.kind == sheet::CellKind::Number)
            flags |= Qt::AlignRight;
        else if (t.kind == sheet::CellKind::Logical || t.kind == sheet::CellKind::Error)
            flags |= Qt::AlignHCenter;
        else
            flags |= Qt::AlignLeft;
    }
    flags |= a.vertical == 1 ? Qt::AlignTop : a.vertical == 2 ? Qt::AlignVCenter : Qt::AlignBottom;
    QString text = t.text;
    // Justified text needs several lines to have an effect, so alignment 6 wraps even when the
    // cell does not ask for it.
    const bool wraps = a.wrap || a.horizontal == 6;
    if (wraps)
        flags |= Qt::TextWordWrap;
    // The text's width, measured once: shaping is a large part of painting many cells.
    double advance = t.advance;
    if (t.kind == sheet::CellKind::Number && !wraps && advance < 0)
        advance = metrics_->horizontalAdvance(text);
    if (t.kind == sheet::CellKind::Number && !wraps && advance > box.width()) {
        // A number is never cut: it shows as a row of signs as wide as the cell.
        const double w = metrics_->horizontalAdvance(QLatin1Char('#'));
        // Whole signs only: a box 50 wide with a sign 8 wide takes 6. At least one is shown
        // however narrow the cell, and the floor of 1.0 avoids a division by zero. The old measure
        // is dropped because the text has changed.
        text = QString(std::max(1, int(box.width() / std::max(w, 1.0))), QLatin1Char('#'));
        advance = -1;
    } else if (a.horizontal == 5 && !text.isEmpty()) {
        const double w = metrics_->horizontalAdvance(text);
        QString filled = text;
        // Repeats the text while one more copy fits: a text 30 wide in a box of 100 appears three
        // times. One copy remains even when it is too wide, and a text of no width is left alone,
        // since the loop would never end on it.
        while (w > 0 && metrics_->horizontalAdvance(filled + text) <= box.width())
            filled += text;
        text = filled;
        advance = -1;
    }
    // A text that fits its cell is drawn unclipped: on a printer each clip is a graphics state of
    // its own in the page's stream, the larger part of a printed page's cost.
    if (a.orientation == 0 && !wraps && metrics_->height() <= box.height() &&
        (advance >= 0 ? advance : metrics_->horizontalAdvance(text)) <= box.width()) {
        painter_.drawText(box, flags, text);
        return;
    }
    // Level text needs no clip of its own: drawText clips to the box whenever the text leaves it,
    // and the box lies inside the paint area. Each clip saved and restored is one more graphics
    // state in a printed page's stream.
    if (a.orientation == 0 && box.width() > 0) {
        painter_.drawText(box, flags, text);
        return;
    }
    // Reached by turned or stacked text, and by a cell too narrow for its padding. The save is
    // needed because both the clip and the rotation below must be gone before the next text.
    painter_.save();
    // Intersecting keeps the clip of the whole painting in force; replacing it would let the text
    // of a partly scrolled cell spill over the headings.
    painter_.setClipRect(t.paint, Qt::IntersectClip);
    if (a.orientation == 90 || a.orientation == -90 || a.orientation == 180) {
        const QPointF c = t.rect.center();
        painter_.translate(c);
        // Qt turns clockwise for positive angles, so orientation 90 reads upwards, while -90 and
        // 180 both read downwards.
        painter_.rotate(a.orientation == 180 ? 90 : -a.orientation);
        // The box is centred on the new origin with width and height exchanged: in a cell 1000
        // wide and 300 high the line of text has 300 less the padding to run along, and 1000
        // across. The alignment flags now act along the turned text.
        const QRectF r(-t.rect.height() / 2 + pad, -t.rect.width() / 2, t.rect.height() - 2 * pad,
                       t.rect.width());
        painter_.drawText(r, flags, text);
    } else if (a.orientation == 255) {
        // Letters stacked one under the other.
        QString stacked;
        // The break goes before each letter but the first: "ABC" becomes three lines with no blank
        // one at the top.
        for (int i = 0; i < text.size(); ++i)
            stacked += (i ? QStringLiteral("\n") : QString()) + text[i];
        painter_.drawText(box, (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter, stacked);
    } else {
        // Any other angle is drawn level, within the clip.
        painter_.drawText(box, flags, text);
    }
    painter_.restore();
}

void CellsPass::DrawBorders() {
    // Neighbouring borders mostly share their line: a pen is made only when it changes.
    int penStyle = -1;
    // The starting style of -1 matches no queued border, as AddBorders keeps styles above 0, so
    // the first line always makes a pen.
    QColor penColor;
    auto usePen = [&](int style, const QColor& color) {
        if (style == penStyle && color == penColor)
            return;
        penStyle = style;
        penColor = color;
        painter_.setPen(BorderPen(style, color, u_));
    };
    for (const BorderLine& b : borders_) {
        if (b.style == 6) {
            // Double lines: two thin ones either side of the edge.
            const QLineF l = b.line;
            // An exact comparison is enough, since both ends take their x from the same edge of
            // one rectangle.
            const bool vertical = l.x1() == l.x2();
            // Shifts across the line, never along it. Two lines of 15 twips, their centres 30
            // apart, leave a gap as wide as one of them.
            const QPointF off = vertical ? QPointF(15 * u_, 0) : QPointF(0, 15 * u_);
            usePen(1, b.color);
            painter_.drawLine(l.translated(-off));
            painter_.drawLine(l.translated(off));
            continue;
        }
        usePen(b.style, b.color);
        painter_.drawLine(b.line);
    }
}

} // namespace

// ---- layout ------------------------------------------------------------------------------------

const CellBand* CellLayout::Row(int row) const {
    return BandOfIndex(rows, row);
}
const CellBand* CellLayout::Col(int col) const {
    return BandOfIndex(cols, col);
}
// The offset is in twips from the start of the first band. It does not include the heading, which
// a caller working from the painted origin must take off first.
const CellBand* CellLayout::RowAt(int y) const {
    return BandAtOffset(rows, y);
}
const CellBand* CellLayout::ColAt(int x) const {
    return BandAtOffset(cols, x);
}

CellPainter::CellPainter(const sheet::Workbook& book, int sheet) : book_(book), sheet_(sheet) {}

int CellPainter::RowHeadingWidth() const {
    const int own = book_.Display().View(sheet_).rowHeadingWidth;
    // A negative width stands for none set, while 0 is a real value that leaves the heading
    // without room.
    return own >= 0 ? own : 600;
}

int CellPainter::ColHeadingHeight() const {
    const int own = book_.Display().View(sheet_).colHeadingHeight;
    return own >= 0 ? own : sheet::WorkbookLayout::kStandardRowHeight;
}

// Starts are summed over the shown rows or columns alone, so the bands touch without gaps. The
// test comes before a band is added, so the last one may reach past the extent: 700 twips of rows
// 300 high give bands at 0, 300 and 600. A first index past the last gives an empty list.
std::vector<CellBand> CellPainter::Bands(bool rows, int first, int last, int extent) const {
    std::vector<CellBand> out;
    last = std::min(last, rows ? book_.MaxRow(sheet_) : book_.MaxCol(sheet_));
    int at = 0;
    for (int i = std::max(first, 1); i <= last && at < extent; ++i) {
        if (!(rows ? book_.Layout().IsRowVisible(i, sheet_) : book_.Layout().IsColumnVisible(i, sheet_)))
            continue;
        const int size = rows ? book_.Layout().RowHeight(i, sheet_) : book_.Layout().ColWidthTwips(i, sheet_);
        out.push_back({i, at, size});
        at += size;
    }
    return out;
}

std::vector<CellBand> CellPainter::RowBands(int first, int last) const {
    // The largest int as extent means that the index range alone ends the list.
    return Bands(true, first, last, std::numeric_limits<int>::max());
}

std::vector<CellBand> CellPainter::ColBands(int first, int last) const {
    return Bands(false, first, last, std::numeric_limits<int>::max());
}

std::vector<CellBand> CellPainter::RowsFrom(int first, int extent, int last) const {
    return Bands(true, first, last, extent);
}

std::vector<CellBand> CellPainter::ColsFrom(int first, int extent, int last) const {
    return Bands(false, first, last, extent);
}

CellLayout CellPainter::Layout(const sheet::Range& range, const CellPaintOptions& options) const {
    CellLayout l;
    l.rows = RowBands(range.row1, range.row2);
    l.cols = ColBands(range.col1, range.col2);
    if (options.rowHeadings)
        l.headingWidth = options.rowHeadingWidth >= 0 ? options.rowHeadingWidth : RowHeadingWidth();
    if (options.colHeadings)
        l.headingHeight = options.colHeadingHeight >= 0 ? options.colHeadingHeight : ColHeadingHeight();
    return l;
}

QSizeF CellPainter::PaintedSize(const sheet::Range& range, double unitsPerTwip,
                                const CellPaintOptions& options) const {
    const CellLayout l = Layout(range, options);
    return QSizeF(l.Width() * unitsPerTwip, l.Height() * unitsPerTwip);
}

QString CellPainter::RowHeading(int row) const {
    const QString own = book_.Display().RowHeadingText(row, sheet_);
    return own.isEmpty() ? QString::number(row) : own;
}

QString CellPainter::ColHeading(int col) const {
    const QString own = book_.Display().ColHeadingText(col, sheet_);
    return own.isEmpty() ? sheet::ColumnLetters(col) : own;
}

// ---- painting ----------------------------------------------------------------------------------

void CellPainter::Paint(QPainter& painter, const sheet::Range& range, const QPointF& origin,
                        double unitsPerTwip, const CellPaintOptions& options) const {
    Paint(painter, Layout(range, options), origin, unitsPerTwip, options);
}

void CellPainter::Paint(QPainter& painter, const CellLayout& layout, const QPointF& origin,
                        double unitsPerTwip, const CellPaintOptions& options) const {
    // The cells move right and down by the headings' size. Column headings share the cells' x and
    // row headings their y, so headings and cells built from the same bands stay in line.
    const QPointF cells = origin + QPointF(layout.headingWidth, layout.headingHeight) * unitsPerTwip;
    PaintCells(painter, layout.rows, layout.cols, cells, unitsPerTwip, options);
    if (layout.headingHeight > 0)
        PaintColumnHeadings(painter, layout.cols, QPointF(cells.x(), origin.y()), layout.headingHeight,
                            unitsPerTwip, options);
    if (layout.headingWidth > 0)
        PaintRowHeadings(painter, layout.rows, QPointF(origin.x(), cells.y()), layout.headingWidth,
                         unitsPerTwip, options);
    // Where both headings meet neither of them paints, so the corner is filled here.
    if (layout.headingWidth > 0 && layout.headingHeight > 0) {
        const QRectF corner(origin, QSizeF(layout.headingWidth, layout.headingHeight) * unitsPerTwip);
        painter.fillRect(corner, options.headingBackground);
        painter.setPen(QPen(options.gridColor.darker(130), 0));
        painter.drawRect(corner);
    }
}

void CellPainter::PaintCells(QPainter& painter, const std::vector<CellBand>& rows,
                             const std::vector<CellBand>& cols, const QPointF& origin, double u,
                             const CellPaintOptions& options) const {
    // The pass reads the first and last band in its constructor, so an empty list has to stop
    // here.
    if (rows.empty() || cols.empty())
        return;
    CellsPass pass(painter, book_, sheet_, rows, cols, origin, u, options);
    painter.save();
    // Cuts off what the pass places outside the bands on purpose: merged areas that begin before
    // the first one, and texts that start in a column to the left.
    painter.setClipRect(pass.Area(), Qt::IntersectClip);
    painter.fillRect(pass.Area(), options.background);
    pass.CollectMerges();
    pass.PaintFills();
    pass.CollectTextsFromTheLeft();
    pass.RunTextsOverNeighbours();
    pass.DrawGrid();
    pass.DrawTexts();
    pass.DrawBorders();
    // Also gives the caller back the font and pen that the pass changed.
    painter.restore();
}

void CellPainter::PaintColumnHeadings(QPainter& painter, const std::vector<CellBand>& cols,
                                      const QPointF& origin, int heightTwips, double u,
                                      const CellPaintOptions& options,
                                      const std::vector<int>& highlighted) const {
    if (cols.empty())
        return;
    painter.save();
    const double h = heightTwips * u;
    const QRectF strip(origin, QSizeF((cols.back().start + cols.back().size) * u, h));
    painter.setClipRect(strip, Qt::IntersectClip);
    painter.fillRect(strip, options.headingBackground);
    painter.setFont(MakeFont(book_.Formats().DefaultFontName(), book_.Formats().DefaultFontSize20(), false,
                             false, false, false, u));
    const QPen line(options.gridColor.darker(130), 0);
    for (const CellBand& b : cols) {
        const QRectF r(origin.x() + b.start * u, origin.y(), b.size * u, h);
        // The list holds column numbers of the sheet, not positions among the bands, so it stays
        // valid when the view scrolls.
        if (std::find(highlighted.begin(), highlighted.end(), b.index) != highlighted.end())
            painter.fillRect(r, options.headingBackground.darker(120));
        painter.setPen(line);
        painter.drawLine(QLineF(r.topRight(), r.bottomRight()));
        painter.drawLine(QLineF(r.bottomLeft(), r.bottomRight()));
        painter.setPen(options.headingText);
        // A heading of more lines than its band holds shows its first line whole.
        const QString text = ColHeading(b.index);
        // Centring a heading of two lines in a band one line high would cut both; from the top,
        // the first line stays readable.
        const bool tooLow = painter.boundingRect(r, Qt::AlignCenter, text).height() > r.height();
        painter.drawText(r, tooLow ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter, text);
    }
    painter.restore();
}

// The counterpart of PaintColumnHeadings down the side: the bands give the y and height, and the
// width is fixed. The bands must be those used for the cells, or the numbers drift from their
// rows.
void CellPainter::PaintRowHeadings(QPainter& painter, const std::vector<CellBand>& rows,
                                   const QPointF& origin, int widthTwips, double u,
                                   const CellPaintOptions& options,
                                   const std::vector<int>& highlighted) const {
    if (rows.empty())
        return;
    painter.save();
    const double w = widthTwips * u;
    const QRectF strip(origin, QSizeF(w, (rows.back().start + rows.back().size) * u));
    painter.setClipRect(strip, Qt::IntersectClip);
    painter.fillRect(strip, options.headingBackground);
    painter.setFont(MakeFont(book_.Formats().DefaultFontName(), book_.Formats().DefaultFontSize20(), false,
                             false, false, false, u));
    const QPen line(options.gridColor.darker(130), 0);
    for (const CellBand& b : rows) {
        const QRectF r(origin.x(), origin.y() + b.start * u, w, b.size * u);
        if (std::find(highlighted.begin(), highlighted.end(), b.index) != highlighted.end())
            painter.fillRect(r, options.headingBackground.darker(120));
        // Set again in each round, because the text drawn at the end of the one before left its
        // own colour in the pen.
        painter.setPen(line);
        painter.drawLine(QLineF(r.topRight(), r.bottomRight()));
        painter.drawLine(QLineF(r.bottomLeft(), r.bottomRight()));
        painter.setPen(options.headingText);
        painter.drawText(r, Qt::AlignCenter, RowHeading(b.index));
    }
    painter.restore();
}

} // namespace ui
