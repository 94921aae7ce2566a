/*
 * Expands the codes of a page header or footer into styled runs of text and paints them.
 * LayoutHeaderFooter goes through the codes once, carrying a current style and section, and
 * collects runs into lines for three sections. PaintHeaderFooter then measures those lines with
 * the fonts it draws them in and places each section in the band. Font sizes are set in twips, so
 * the painter has to be scaled to twips beforehand.
 */
#include "platform/ui/sheetcontrol/print/HeaderFooter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include "platform/ui/metrics/Fonts.h"

namespace ui {

QString HeaderLayout::Text(int section) const {
    QStringList lines;
    for (const HeaderLine& line : sections[section]) {
        QString t;
        for (const HeaderRun& run : line)
            t += run.text;
        lines << t;
    }
    // Only blank lines at the end are dropped; those between or before text keep their place.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// A section holding nothing but spaces or blank lines counts as empty.
bool HeaderLayout::IsEmpty() const {
    for (int s = 0; s < 3; ++s)
        if (!Text(s).trimmed().isEmpty())
            return false;
    return true;
}

HeaderLayout LayoutHeaderFooter(const QString& codes, const PageFields& fields, const QString& defaultFont,
                                int defaultPoints) {
    HeaderLayout out;
    HeaderRun style;
    style.fontName = defaultFont;
    style.points = defaultPoints;
    int section = 1;
    // Gives the run that the next text belongs to, adding a line or a run only when needed. Styles
    // are compared with the text cleared on both sides because the equality of HeaderRun includes
    // it. As runs are made only when text arrives, ab&Bcd gives two runs, while &B&B between
    // letters gives no extra one.
    auto current = [&]() -> HeaderRun& {
        auto& lines = out.sections[section];
        if (lines.empty())
            lines.emplace_back();
        HeaderLine& line = lines.back();
        HeaderRun probe = style;
        probe.text.clear();
        if (line.empty()) {
            line.push_back(probe);
        } else {
            HeaderRun last = line.back();
            last.text.clear();
            if (!(last == probe))
                line.push_back(probe);
        }
        return line.back();
    };
    auto add = [&](const QString& text) {
        if (!text.isEmpty())
            current().text += text;
    };
    const qsizetype n = codes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = codes[i];
        // Dropping carriage returns makes a CR LF pair count as one line break.
        if (ch == u'\r')
            continue;
        if (ch == u'\n') {
            out.sections[section].emplace_back();
            // In a section without lines the first entry stands for the empty line before the
            // break, so a second is needed for the text after it.
            if (out.sections[section].size() == 1)
                out.sections[section].emplace_back();
            continue;
        }
        // An ampersand at the very end has no code after it and is printed.
        if (ch != u'&' || i + 1 >= n) {
            add(QString(ch));
            continue;
        }
        const QChar code = codes[i + 1];
        const QChar up = code.toUpper();
        // From here i stands on the code character; longer codes move it on to their last
        // character, and the loop then steps past it.
        ++i;
        if (code == u'&') {
            add(QStringLiteral("&"));
        } else if (up == u'L' || up == u'C' || up == u'R') {
            // The style is not reset, so bold switched on in the left section goes on in the right
            // one. Returning to a section continues its last line.
            section = up == u'L' ? 0 : up == u'C' ? 1 : 2;
        } else if (up == u'B') {
            style.bold = !style.bold;
        } else if (up == u'I') {
            style.italic = !style.italic;
        } else if (up == u'U') {
            style.underline = !style.underline;
        } else if (up == u'S') {
            style.strikeout = !style.strikeout;
        } else if (up == u'P') {
            add(QString::number(fields.page));
        } else if (up == u'N') {
            add(QString::number(fields.pages));
        } else if (up == u'D') {
            add(fields.now.date().toString(QStringLiteral("dd/MM/yyyy")));
        } else if (up == u'T') {
            add(fields.now.time().toString(QStringLiteral("HH:mm")));
        } else if (up == u'F') {
            add(fields.fileName);
        } else if (code == u'"') {
            const qsizetype close = codes.indexOf(u'"', i + 1);
            // Without a closing quote the rest is printed as typed, from the ampersand at i - 1
            // on, and reading ends.
            if (close < 0) {
                add(codes.mid(i - 1));
                break;
            }
            // Only the part before a comma is used: "Arial,Bold" selects Arial and leaves bold as
            // it was. A blank name keeps the current font.
            const QString name = codes.mid(i + 1, close - i - 1).section(u',', 0, 0).trimmed();
            if (!name.isEmpty())
                style.fontName = name;
            i = close;
        } else if (code.isDigit()) {
            int size = code.digitValue();
            // At most two digits are read, so &123 sets 12 points and prints a 3. A size of 0 is
            // ignored.
            if (i + 1 < n && codes[i + 1].isDigit())
                size = size * 10 + codes[++i].digitValue();
            if (size > 0)
                style.points = size;
        } else {
            add(QString(u'&') + code);
        }
    }
    return out;
}

namespace {

QFont FontOf(const HeaderRun& run) {
    QFont f(SubstituteFamily(run.fontName));
    // A point is 20 twips, so 10 points become a pixel size of 200.
    f.setPixelSize(std::max(1, run.points * 20)); // twips on the painter
    f.setBold(run.bold);
    f.setItalic(run.italic);
    f.setUnderline(run.underline);
    f.setStrikeOut(run.strikeout);
    return f;
}

double LineWidth(const HeaderLine& line, QPainter& painter) {
    double w = 0;
    // Metrics are taken for the painter's own device so that measured and drawn widths agree.
    for (const HeaderRun& run : line)
        w += QFontMetricsF(FontOf(run), painter.device()).horizontalAdvance(run.text);
    return w;
}

double LineHeight(const HeaderLine& line, QPainter& painter) {
    double h = 0;
    for (const HeaderRun& run : line)
        h = std::max(h, QFontMetricsF(FontOf(run), painter.device()).height());
    // A line without runs still takes 240 twips, so blank lines push the following ones down.
    return h > 0 ? h : 200 * 1.2;
}

} // namespace

void PaintHeaderFooter(QPainter& painter, const HeaderLayout& layout, const QRectF& band, bool footer,
                       bool blackAndWhite) {
    Q_UNUSED(blackAndWhite);
    painter.save();
    painter.setPen(Qt::black);
    for (int s = 0; s < 3; ++s) {
        const auto& lines = layout.sections[s];
        // The total height is needed before drawing because a footer's last line has to end at the
        // bottom of the band: with the bottom at 15000 and two lines of 240, the first starts at
        // 14520.
        double total = 0;
        for (const HeaderLine& line : lines)
            total += LineHeight(line, painter);
        double y = footer ? band.bottom() - total : band.top();
        for (const HeaderLine& line : lines) {
            const double h = LineHeight(line, painter);
            const double w = LineWidth(line, painter);
            // Centring and right alignment use the width of the whole line, after which its runs
            // are drawn from left to right.
            double x = s == 0 ? band.left() : s == 1 ? band.center().x() - w / 2 : band.right() - w;
            for (const HeaderRun& run : line) {
                const QFont f = FontOf(run);
                const QFontMetricsF m(f, painter.device());
                painter.setFont(f);
                // drawText expects the baseline, so the ascent is added to the top of the line.
                painter.drawText(QPointF(x, y + m.ascent()), run.text);
                x += m.horizontalAdvance(run.text);
            }
            y += h;
        }
    }
    painter.restore();
}

} // namespace ui
