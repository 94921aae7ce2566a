/*
 * Turns a report definition and its rows into pages of placed bands and draws those pages in
 * twips. The constructor filters the rows and parses the item values into segments; Paginate then
 * walks the rows, opens and closes groups and records where bands go; RenderPage draws from those
 * records. Measuring and drawing share ItemLines and the cached font metrics, so the heights
 * reserved match the lines drawn later. Lookups and formulas are read when a text is resolved, so
 * they must be set before Paginate, and RenderPage needs a page that Paginate has made.
 */
#include "platform/ui/print/ReportLayout.h"

#include "platform/basic/Format.h"
#include "platform/ui/print/PaperSizes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace ui {

// One part of an item's value, resolved once so that drawing a thousand pages does not parse
// the same texts again.
struct ReportLayout::Segment {
    enum class Kind { Literal, Page, Pages, Count, Sum, Lookup, FieldOrFormula };
    Kind kind = Kind::Literal;
    QString text;  // literal; formula name; lookup query name
    QString field; // lookup field
    // Index into the main rows' columns for Sum and FieldOrFormula, found once in the constructor;
    // a negative index means there is no such column.
    int column = -1;
};

// What drawing an item needs beyond its definition. Entries sit in caches_ in the same band and
// item order as the definition, which is how Cache() finds them.
struct ReportLayout::ItemCache {
    QFont font;
    QFontMetricsF metrics{QFont()};
    std::vector<Segment> segments;
    bool single = false; // the value is exactly one field: Format applies
};

namespace {

QFont ItemFont(const ReportItem& item) {
    // A 10 point font becomes 200 pixels: 10 * 20 + 0.5, truncated. The floor of 1 is there
    // because Qt accepts only pixel sizes above zero.
    QFont font(item.font);
    // Pixel sizes in twips: the painter draws in twips.
    font.setPixelSize(std::max(1, static_cast<int>(item.size * 20.0 + 0.5)));
    font.setBold(item.bold);
    font.setItalic(item.italic);
    font.setUnderline(item.underline);
    return font;
}

// Greedy breaking at blanks on the measures the page is drawn with, so that the lines counted
// for a band's height are the lines drawn.
QStringList Wrap(const QString& text, const QFontMetricsF& metrics, double width) {
    // An empty text yields no lines at all, so a wrapped item without a value asks for no height.
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QString normalized = text;
    // The pair goes first: replacing a lone CR before it would turn one CRLF into two line breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& paragraph : normalized.split(u'\n')) {
        QString line;
        const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
        // A paragraph without words still takes a line, which keeps blank lines in the text
        // visible as space.
        if (words.isEmpty()) {
            lines << QString();
            continue;
        }
        // Taken by value, as the cutting loop below shortens the word.
        for (QString word : words) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (metrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines << line;
                line.clear();
            }
            // A word wider than the item is cut where it stops fitting.
            while (width > 0 && word.size() > 1 && metrics.horizontalAdvance(word) > width) {
                // At least one character goes on a line even when it is too wide, so the word
                // shrinks on each turn and the loop ends.
                qsizetype fit = 1;
                while (fit < word.size() && metrics.horizontalAdvance(word.left(fit + 1)) <= width)
                    ++fit;
                lines << word.left(fit);
                word = word.mid(fit);
            }
            // What is left of the word opens the next line, and following words may still join it.
            line = word;
        }
        lines << line;
    }
    return lines;
}

} // namespace

// An unknown paper code falls back to A4. Points become twips at 20 to the point, so 595 x 842
// points give 11900 x 16840, with the sides swapped when the orientation is 2.
QSizeF ReportPageSize(const ReportDefinition& definition) {
    const QPageSize page = PageSizeOfPaperCode(definition.paperCode).value_or(QPageSize(QPageSize::A4));
    QSizeF points = page.size(QPageSize::Point);
    if (definition.orientation == 2)
        points.transpose();
    return points * 20.0;
}

ReportLayout::ReportLayout(ReportDefinition definition, ReportRows rows)
    : definition_(std::move(definition)) {
    // The columns must be in place before the filter loop and the parsing below, since Keep and
    // the segments look their fields up in rows_.
    rows_.columns = rows.columns;
    for (auto& row : rows.rows)
        if (Keep(row))
            rows_.rows.push_back(std::move(row));
    caches_.resize(definition_.bands.size());
    for (size_t b = 0; b < definition_.bands.size(); ++b) {
        for (const ReportItem& item : definition_.bands[b].items) {
            ItemCache cache;
            cache.font = ItemFont(item);
            cache.metrics = QFontMetricsF(cache.font);
            const QString& v = item.value;
            QString literal;
            // Splits a value into segments. Doubled braces stand for one literal brace: "{{x}}
            // {SUM(Qty)}" gives the literal "{x} " and then a Sum segment on the column Qty.
            for (qsizetype i = 0; i < v.size(); ++i) {
                if ((v[i] == u'{' || v[i] == u'}') && i + 1 < v.size() && v[i + 1] == v[i]) {
                    literal += v[i];
                    ++i;
                    continue;
                }
                // An opening brace with no closing one after it, like a single closing brace, is
                // kept as plain text.
                const qsizetype close = v[i] == u'{' ? v.indexOf(u'}', i) : -1;
                if (close < 0) {
                    literal += v[i];
                    continue;
                }
                if (!literal.isEmpty())
                    cache.segments.push_back({Segment::Kind::Literal, literal, {}, -1});
                literal.clear();
                const QString e = v.mid(i + 1, close - i - 1).trimmed();
                const QString upper = e.toUpper();
                Segment s;
                // These reserved words are tested first, without regard to case, so a column named
                // PAGE, PAGES or COUNT cannot be shown by its bare name.
                if (upper == QLatin1String("PAGE"))
                    s.kind = Segment::Kind::Page;
                else if (upper == QLatin1String("PAGES"))
                    s.kind = Segment::Kind::Pages;
                else if (upper == QLatin1String("COUNT"))
                    s.kind = Segment::Kind::Count;
                else if (upper.startsWith(QLatin1String("SUM(")) && upper.endsWith(u')')) {
                    s.kind = Segment::Kind::Sum;
                    // Drops the four characters of "SUM(" and the closing bracket: "SUM(Qty)" has
                    // 8 characters, so 3 are taken from position 4.
                    s.field = e.mid(4, e.size() - 5).trimmed();
                    s.column = rows_.Column(s.field);
                } else if (e.contains(u'.')) {
                    s.kind = Segment::Kind::Lookup;
                    // Split at the first dot; later dots stay in the field name. The column is
                    // left unresolved because the lookup rows arrive after construction.
                    s.text = e.section(u'.', 0, 0).toUpper();
                    s.field = e.section(u'.', 1);
                } else {
                    s.kind = Segment::Kind::FieldOrFormula;
                    // A column of the main rows wins over a formula of the same name; the
                    // upper-case text is the formula key used when there is no such column.
                    s.text = upper;
                    s.column = rows_.Column(e);
                }
                cache.segments.push_back(s);
                // Stops on the closing brace; the loop's own increment steps past it.
                i = close;
            }
            if (!literal.isEmpty())
                cache.segments.push_back({Segment::Kind::Literal, literal, {}, -1});
            cache.single = cache.segments.size() == 1 && cache.segments[0].kind != Segment::Kind::Literal;
            caches_[b].push_back(std::move(cache));
        }
    }
}

ReportLayout::~ReportLayout() = default;

void ReportLayout::SetLookup(const QString& name, ReportRows rows) {
    lookups_.insert(name.toUpper(), std::move(rows));
}

void ReportLayout::SetFormula(const QString& name, const QString& value) {
    formulas_.insert(name.trimmed().toUpper(), value);
}

// A row stays when it passes all the filters. A missing column or a row that is too short compares
// as an empty text, not as an error.
bool ReportLayout::Keep(const QVariantList& row) const {
    for (const ReportFilter& f : definition_.filters) {
        const int c = rows_.Column(f.field);
        QString value = c >= 0 && c < row.size() ? row[c].toString() : QString();
        // Positions count from 1 and pick a single character: position 2 of "AB" compares "B".
        // Beyond the end of the value the character is an empty text.
        if (f.position > 0)
            value = value.mid(f.position - 1, 1);
        const bool equal = value.compare(f.equals, Qt::CaseInsensitive) == 0;
        // Without negate a differing value drops the row; with it an equal value does.
        if (equal == f.negate)
            return false;
    }
    return true;
}

// The text whose change from one row to the next starts a new group. With a length of 2, "75001"
// and "75010" share the key "75". A missing column gives the same empty key for all rows, hence a
// single group.
QString ReportLayout::GroupKey(int group, int row) const {
    const ReportGroup& g = definition_.groups[static_cast<size_t>(group)];
    const int c = rows_.Column(g.field);
    const QString value = c >= 0 ? rows_.rows[static_cast<size_t>(row)][c].toString() : QString();
    return g.length > 0 ? value.left(g.length) : value;
}

void ReportLayout::Paginate(QSizeF pageSize) {
    pageSize_ = pageSize;
    pages_.clear();
    const auto& bands = definition_.bands;
    const int last = static_cast<int>(rows_.rows.size()) - 1;
    const int pageHeader = definition_.Band(ReportBandKind::PageHeader);
    const int pageFooter = definition_.Band(ReportBandKind::PageFooter);
    const int detail = definition_.Band(ReportBandKind::Detail);
    const double footerHeight = pageFooter >= 0 ? bands[static_cast<size_t>(pageFooter)].height : 0;
    // Lowest place a band may reach, with the page footer's room already taken off: a height of
    // 16000, a bottom margin of 500 and a footer of 400 leave 15100.
    const double limit = pageSize.height() - definition_.marginBottom - footerHeight;
    double y = 0;
    bool pageHasContent = false;

    // Puts a band at the current place of the page, grown as its row needs.
    auto put = [&](int band, int row, int first, int lastRow) {
        // Neither checks the limit nor moves y: the callers add the returned height. It also
        // leaves pageHasContent alone, so a page holding just its headers still counts as empty.
        PlacedBand placed{band, y, row, first, lastRow, bands[static_cast<size_t>(band)].height};
        if (bands[static_cast<size_t>(band)].canGrow)
            placed.height = Height(placed, static_cast<int>(pages_.size()) - 1);
        pages_.back().bands.push_back(placed);
        return placed.height;
    };
    auto startPage = [&](bool withHeader) {
        pages_.emplace_back();
        y = definition_.marginTop;
        pageHasContent = false;
        if (withHeader && pageHeader >= 0)
            y += put(pageHeader, -1, 0, last);
    };
    // Puts a band in the flow of the page, breaking to a new page or slicing the band when it does
    // not fit. A negative band index means the definition has no such band.
    auto place = [&](int band, int row, int first, int lastRow) {
        if (band < 0)
            return;
        PlacedBand placed{band, y, row, first, lastRow, bands[static_cast<size_t>(band)].height};
        if (bands[static_cast<size_t>(band)].canGrow)
            placed.height = Height(placed, static_cast<int>(pages_.size()) - 1);
        const double h = placed.height;
        // On a page without content a break would gain nothing, as the next page offers no more
        // room; such a band is sliced instead.
        if (pageHasContent && y + h > limit)
            startPage(true);
        if (y + h <= limit) {
            placed.top = y;
            pages_.back().bands.push_back(placed);
            y += h;
            pageHasContent = true;
            return;
        }
        // Taller than a whole page: the band goes on over as many pages as it needs, so that no
        // line of a long text is lost.
        for (double from = 0;;) {
            const double room = limit - y;
            // With no room left under the headers the whole remainder goes here, since an empty
            // slice would make the loop run forever.
            double end = room > 0 ? SliceEnd(placed, static_cast<int>(pages_.size()) - 1, from, room) : h;
            // Rounding may leave a sliver below half a twip; it joins this slice rather than
            // taking a page of its own.
            if (end > h - 0.5)
                end = h;
            // A band of 25000 twips cut at 13900 gives a slice with offset 0 and height 13900,
            // then, if the next page has the room, one with offset 13900 and height 11100.
            PlacedBand slice = placed;
            slice.top = y;
            slice.offset = from;
            slice.height = end - from;
            slice.grown = h;
            pages_.back().bands.push_back(slice);
            y += slice.height;
            pageHasContent = true;
            if (end >= h)
                break;
            from = end;
            startPage(true);
        }
    };

    // The first page starts without its page header because the report header goes above it.
    startPage(false);
    const int reportHeader = definition_.Band(ReportBandKind::ReportHeader);
    if (reportHeader >= 0)
        y += put(reportHeader, rows_.rows.empty() ? -1 : 0, 0, last);
    if (pageHeader >= 0)
        y += put(pageHeader, -1, 0, last);

    const int groups = static_cast<int>(definition_.groups.size());
    std::vector<int> groupStart(static_cast<size_t>(groups), 0);
    std::vector<QString> keys(static_cast<size_t>(groups));
    // Where each open group's header went: it learns the group's last row when the group closes,
    // so that a header can show the group's sums.
    std::vector<std::pair<int, int>> headers(static_cast<size_t>(groups), {-1, -1});
    // Places the footer with the group's last row as its current row and the whole group as the
    // range for sums and counts.
    auto close = [&](int g, int lastRow) {
        place(definition_.groups[static_cast<size_t>(g)].footer, lastRow, groupStart[static_cast<size_t>(g)],
              lastRow);
        const auto [p, b] = headers[static_cast<size_t>(g)];
        if (p >= 0)
            pages_[static_cast<size_t>(p)].bands[static_cast<size_t>(b)].lastRow = lastRow;
    };
    for (int r = 0; r <= last; ++r) {
        int changed = groups;
        // Finds the outermost group whose key changed; that group and those inside it restart.
        // With region and city as groups, a new city alone gives 1, while a new region gives 0 and
        // restarts the city too, even under the same name.
        for (int g = 0; g < groups; ++g) {
            const QString key = GroupKey(g, r);
            if (r == 0 || key != keys[static_cast<size_t>(g)]) {
                changed = std::min(changed, g);
            }
            keys[static_cast<size_t>(g)] = key;
        }
        // Footers run from the innermost group outwards and belong to the row before this one.
        if (r > 0)
            for (int g = groups - 1; g >= changed; --g)
                close(g, r - 1);
        for (int g = changed; g < groups; ++g) {
            const ReportGroup& group = definition_.groups[static_cast<size_t>(g)];
            // The test keeps the first group from leaving an empty page behind it.
            if (group.newPage && pageHasContent)
                startPage(true);
            groupStart[static_cast<size_t>(g)] = r;
            place(group.header, r, r, r);
            // Read after place, which may have moved to a new page. Indices are kept rather than
            // pointers because both vectors go on growing.
            headers[static_cast<size_t>(g)] =
                group.header >= 0 ? std::pair<int, int>(static_cast<int>(pages_.size()) - 1,
                                                        static_cast<int>(pages_.back().bands.size()) - 1)
                                  : std::pair<int, int>(-1, -1);
        }
        place(detail, r, 0, last);
    }
    // No key change follows the last row, so the groups still open are closed here.
    if (last >= 0)
        for (int g = groups - 1; g >= 0; --g)
            close(g, last);
    place(definition_.Band(ReportBandKind::ReportFooter), last, 0, last);

    // Added once all pages exist, at the place that the limit kept free. A page footer keeps its
    // defined height and does not grow.
    if (pageFooter >= 0)
        for (auto& page : pages_)
            page.bands.push_back({pageFooter, pageSize.height() - definition_.marginBottom - footerHeight, -1,
                                  0, last, footerHeight});
}

// The item's index comes from its address, so the reference must point into this layout's own
// definition; a copy of the item would give a meaningless index.
const ReportLayout::ItemCache& ReportLayout::Cache(const PlacedBand& placed, const ReportItem& item) const {
    const auto& items = definition_.bands[static_cast<size_t>(placed.band)].items;
    return caches_[static_cast<size_t>(placed.band)][static_cast<size_t>(&item - items.data())];
}

QStringList ReportLayout::ItemLines(const ReportItem& item, const PlacedBand& placed, int index) const {
    const QString text = ItemText(item, placed, index);
    if (!item.wrap)
        return {text};
    return Wrap(text, Cache(placed, item).metrics, item.width);
}

double ReportLayout::SliceEnd(const PlacedBand& placed, int page, double from, double room) const {
    const ReportBand& band = definition_.bands[static_cast<size_t>(placed.band)];
    // Here placed still carries the height of the whole band, so the difference is what it grew
    // by; the items' boxes are extended by the same amount below.
    const double grown = placed.height - band.height;
    double end = from + room;
    // Moving the end up to one text's line may cut a line of another text: again until none is.
    for (bool moved = true; moved;) {
        moved = false;
        auto keepWhole = [&](double top, double bottom) {
            // A line that starts at or before the slice's beginning is left to be cut, as moving
            // the end there would leave nothing on the page. With from 0, room 1000 and lines of
            // 240, the fifth line spans 960 to 1200, so the end moves up to 960.
            if (top > from + 0.5 && top < end - 0.5 && bottom > end + 0.5) {
                end = top;
                moved = true;
            }
        };
        for (const ReportItem& item : band.items) {
            if (item.kind != ReportItem::Kind::Text)
                continue;
            const QFontMetricsF& metrics = Cache(placed, item).metrics;
            if (!item.wrap) {
                keepWhole(item.y, item.y + metrics.height());
                continue;
            }
            const double box = (item.height > 0 ? item.height : band.height - item.y) + grown;
            const double step = metrics.lineSpacing();
            const qsizetype count = ItemLines(item, placed, page).size();
            for (qsizetype l = 0; l < count; ++l) {
                const double top = static_cast<double>(l) * step;
                // The same stop as in RenderPage: lines that will not be drawn must not move the
                // end.
                if (l > 0 && top + step > box + 0.5)
                    break;
                keepWhole(item.y + top, item.y + top + step);
            }
        }
    }
    return end;
}

// The item that overflows its box the most decides the growth. In a band of 300, three lines of
// 240 in a box of 240 need 720, so 480 is added and the band takes 780.
double ReportLayout::Height(const PlacedBand& placed, int page) const {
    const ReportBand& band = definition_.bands[static_cast<size_t>(placed.band)];
    double extra = 0;
    for (const ReportItem& item : band.items) {
        if (item.kind != ReportItem::Kind::Text || !item.wrap)
            continue;
        // An item without a height of its own reaches down to the bottom of the band.
        const double box = item.height > 0 ? item.height : band.height - item.y;
        const double needed = static_cast<double>(ItemLines(item, placed, page).size()) *
                              Cache(placed, item).metrics.lineSpacing();
        extra = std::max(extra, needed - box);
    }
    return band.height + extra;
}

QVariant ReportLayout::Resolve(const Segment& s, const PlacedBand& placed, int page) const {
    switch (s.kind) {
    case Segment::Kind::Literal:
        return s.text;
    case Segment::Kind::Page:
        return page + 1;
    case Segment::Kind::Pages:
        return PageCount();
    case Segment::Kind::Count:
        // An empty report has first row 0 and last row -1, which counts as 0.
        return std::max(0, placed.lastRow - placed.firstRow + 1);
    case Segment::Kind::Sum: {
        // Both ends of the range are included. Values that do not convert to a number add 0, and
        // an unknown column sums to 0.
        double sum = 0;
        if (s.column >= 0)
            for (int r = placed.firstRow; r <= placed.lastRow; ++r)
                sum += rows_.rows[static_cast<size_t>(r)][s.column].toDouble();
        return sum;
    }
    case Segment::Kind::Lookup: {
        const auto it = lookups_.constFind(s.text);
        // A lookup that was not set, has no rows or lacks the field shows as an empty text.
        if (it == lookups_.constEnd() || it->rows.empty())
            return {};
        const int c = it->Column(s.field);
        return c >= 0 ? it->rows.front()[c] : QVariant();
    }
    case Segment::Kind::FieldOrFormula:
        // Bands placed without a row, such as page headers, show nothing for a column; they do not
        // fall back to a formula of that name.
        if (s.column >= 0)
            return placed.row >= 0 ? rows_.rows[static_cast<size_t>(placed.row)][s.column] : QVariant();
        return formulas_.value(s.text);
    }
    return {};
}

QString ReportLayout::ItemText(const ReportItem& item, const PlacedBand& placed, int index) const {
    const ItemCache& cache = Cache(placed, item);
    // The format needs the typed value, so it applies before anything is turned into text; a value
    // mixing fields and literals ignores it.
    if (cache.single && !item.format.isEmpty())
        return basic::Format(Resolve(cache.segments[0], placed, index), item.format);
    QString text;
    for (const Segment& s : cache.segments) {
        if (s.kind == Segment::Kind::Literal) {
            text += s.text;
            continue;
        }
        const QVariant v = Resolve(s, placed, index);
        text += v.typeId() == QMetaType::Double ? basic::Format(v) : v.toString();
    }
    return text;
}

void ReportLayout::RenderPage(QPainter& painter, int index) const {
    const ReportPage& page = pages_[static_cast<size_t>(index)];
    const double left = definition_.marginLeft;
    for (const PlacedBand& placed : page.bands) {
        const ReportBand& band = definition_.bands[static_cast<size_t>(placed.band)];
        // In a slice of a band, what starts on the slice is drawn there, moved up by what the
        // pages before showed.
        const auto onSlice = [&](double bandTop) {
            // Both bounds are shifted by the same half twip, so a line starting right on a cut is
            // drawn on one page alone: at 960, the slice ending there refuses it and the one
            // starting there takes it.
            return !placed.Sliced() ||
                   (bandTop > placed.offset - 0.5 && bandTop < placed.offset + placed.height - 0.5);
        };
        for (size_t i = 0; i < band.items.size(); ++i) {
            const ReportItem& item = band.items[i];
            const double x = left + item.x;
            const double y = placed.top + item.y - placed.offset;
            // Wrapped items pass here even if they start on an earlier page, because their lines
            // are tested one by one below.
            if (!item.wrap && !onSlice(item.y))
                continue;
            if (item.kind == ReportItem::Kind::Rect) {
                const QRectF box(x, y, item.width, item.height);
                if (item.fill) {
                    painter.fillRect(box, item.color);
                } else {
                    painter.setPen(QPen(item.color, 15));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(box);
                }
                continue;
            }
            const ItemCache& cache = caches_[static_cast<size_t>(placed.band)][i];
            const auto draw = [&](const QString& text, double top) {
                double tx = x;
                // The width is that of the text itself, measured with the cached font; an
                // alignment that is neither left nor right centres it.
                if (item.alignment != Qt::AlignLeft) {
                    const double width = cache.metrics.horizontalAdvance(text);
                    tx = item.alignment == Qt::AlignRight ? x + item.width - width
                                                          : x + (item.width - width) / 2;
                }
                // drawText expects the baseline, hence the ascent below the line's top.
                painter.drawText(QPointF(tx, top + cache.metrics.ascent()), text);
            };
            if (!item.wrap) {
                const QString text = ItemText(item, placed, index);
                if (text.isEmpty())
                    continue;
                painter.setFont(cache.font);
                painter.setPen(item.color);
                draw(text, y);
                continue;
            }
            const QStringList lines = ItemLines(item, placed, index);
            // The lines stop at the item's box, grown with its band.
            const double box =
                (item.height > 0 ? item.height : band.height - item.y) + placed.FullHeight() - band.height;
            const double step = cache.metrics.lineSpacing();
            painter.setFont(cache.font);
            painter.setPen(item.color);
            for (qsizetype l = 0; l < lines.size(); ++l) {
                const double top = static_cast<double>(l) * step;
                // The first line is drawn even in a box lower than a line; later ones must fit
                // whole, within half a twip.
                if (l > 0 && top + step > box + 0.5)
                    break;
                // A blank line draws nothing but still takes its step, as the position comes from
                // the line's index.
                if (!lines[l].isEmpty() && onSlice(item.y + top))
                    draw(lines[l], y + top);
            }
        }
    }
}

} // namespace ui
