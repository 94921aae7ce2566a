/*
 * Translates between spreadsheet text lines and one string of separated items: a line count,
 * fourteen items for each line, then possibly labels. ToStored pads that string with blanks to
 * whole pieces. Decode raises TypeMismatch on a missing or malformed number, while DecodeMemo
 * keeps going and notes what it could not read. The order of the fourteen items is set in Encode
 * and repeated by position in both readers and the default memo, so they must change together.
 */
#include "quotefile/TaskTextForm.h"

#include "platform/sheet/Workbook.h"

#include "platform/basic/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TaskTextForm {

namespace {

// An item added to out, with the separator that ends it. A number as the runtime's Str writes
// it: a leading space unless negative; whole numbers, nearly every item of a memo, skip the
// general conversion.
void AddNumber(QString& out, double v) {
    if (!(v < 0))
        out += QLatin1Char(' ');
    // The bound keeps the cast to long long in range; 12.5 or 1e15 takes the general form with 15
    // significant digits.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v)).ptr;
        out += QLatin1StringView(digits, end - digits);
    } else {
        out += QString::number(v, 'g', 15);
    }
    out += Separator;
}
void AddFlag(QString& out, bool on) {
    AddNumber(out, on ? -1 : 0);
}
void AddText(QString& out, const QString& text) {
    out += text;
    out += Separator;
}

// A number item read back; whole numbers, nearly every item, skip the general conversion.
double ParseNumber(QStringView item, bool* ok) {
    const QStringView digits = item.trimmed();
    bool whole = false;
    const qlonglong n = digits.toLongLong(&whole);
    if (whole) {
        *ok = true;
        return double(n);
    }
    return digits.toDouble(ok);
}

double NumberAt(const QStringList& items, qsizetype i) {
    bool ok = false;
    // A missing item leaves ok false and so raises just like one that is not a number.
    const double v = i < items.size() ? ParseNumber(items[i], &ok) : 0.0;
    if (!ok)
        basic::Raise(basic::err::TypeMismatch);
    return v;
}

} // namespace

Line LineOfCell(const sheet::Workbook& book, int sheet, int row, int col) {
    const sheet::CellFormat& format = book.Formats().FormatSRC(sheet, row, col);
    const sheet::Font font = book.Formats().FontSRC(sheet, row, col);
    Line l;
    l.text = book.TextSRC(sheet, row, col);
    l.hAlign = format.alignment.horizontal;
    l.wordWrap = format.alignment.wrap;
    l.vAlign = format.alignment.vertical;
    l.orientation = format.alignment.orientation;
    l.fontName = font.name;
    l.fontSize = font.size20;
    l.bold = font.bold;
    l.italic = font.italic;
    l.underline = font.underline;
    l.strike = font.strikeout;
    l.color = book.Formats().Resolve(font.color);
    l.outline = font.outline;
    l.shadow = font.shadow;
    return l;
}

QString Encode(const std::vector<Line>& lines) {
    qsizetype size = 8;
    // An estimate to spare regrowth: 14 separators, and 100 characters for the line's twelve
    // numbers. If it is too low, the string merely grows again.
    for (const Line& l : lines)
        size += l.text.size() + l.fontName.size() + 14 * Separator.size() + 100;
    QString out;
    out.reserve(size);
    AddNumber(out, double(lines.size()));
    for (const Line& l : lines) {
        AddText(out, l.text);
        AddNumber(out, l.hAlign);
        AddFlag(out, l.wordWrap);
        AddNumber(out, l.vAlign);
        AddNumber(out, l.orientation);
        AddText(out, l.fontName);
        AddNumber(out, l.fontSize);
        AddFlag(out, l.bold);
        AddFlag(out, l.italic);
        AddFlag(out, l.underline);
        AddFlag(out, l.strike);
        AddNumber(out, l.color);
        AddFlag(out, l.outline);
        AddFlag(out, l.shadow);
    }
    return out;
}

QString ToStored(const QString& encoded) {
    // Rounds up to whole pieces: PieceLength + 1 characters become two pieces, an exact multiple
    // gains nothing, and an empty text still fills one piece with blanks.
    const qsizetype pieces = (encoded.size() + PieceLength - 1) / PieceLength;
    return encoded.leftJustified(qMax<qsizetype>(pieces, 1) * PieceLength, QLatin1Char(' '));
}

std::vector<Line> Decode(const QString& stored) {
    const QStringList items = stored.split(Separator);
    const double count = NumberAt(items, 0);
    // Two lines need 1 + 2 * 14 = 29 items. More are accepted, since padding or labels may follow;
    // the test keeps the direct items[b] accesses below in range.
    if (count < 0 || items.size() < 1 + qsizetype(count) * 14)
        basic::Raise(basic::err::TypeMismatch);
    std::vector<Line> lines;
    for (int k = 0; k < int(count); ++k) {
        const qsizetype b = 1 + qsizetype(k) * 14;
        Line l;
        l.text = items[b];
        l.hAlign = int(NumberAt(items, b + 1));
        l.wordWrap = NumberAt(items, b + 2) != 0;
        l.vAlign = int(NumberAt(items, b + 3));
        l.orientation = int(NumberAt(items, b + 4));
        l.fontName = items[b + 5];
        l.fontSize = NumberAt(items, b + 6);
        l.bold = NumberAt(items, b + 7) != 0;
        l.italic = NumberAt(items, b + 8) != 0;
        l.underline = NumberAt(items, b + 9) != 0;
        l.strike = NumberAt(items, b + 10) != 0;
        l.color = int(NumberAt(items, b + 11));
        l.outline = NumberAt(items, b + 12) != 0;
        l.shadow = NumberAt(items, b + 13) != 0;
        lines.push_back(l);
    }
    return lines;
}

} // namespace TaskTextForm

namespace TaskTextForm {

const QString& DefaultMemo() {
    // One wrapped line holding a blank, in Arial at size 200. DecodeMemo falls back on this text,
    // so it must stay readable there, or the fallback would call itself without end.
    static const QString memo =
        QStringLiteral("1|~| |~| 2|~|-1|~| 3|~| 0|~|Arial|~| 200|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| ");
    return memo;
}

bool HoldsSeparator(const QString& text) {
    // Texts are written without escaping, so one that contains the separator would read back as
    // two items and shift those after it.
    return text.contains(Separator);
}

QString EncodeMemo(const std::vector<Line>& lines, const std::vector<QString>& labels) {
    QString out = Encode(lines);
    qsizetype size = out.size();
    for (const QString& label : labels)
        size += label.size() + Separator.size();
    out.reserve(size);
    // The number of labels is not stored. DecodeMemo takes at most one fewer than the line count,
    // so labels beyond that are not read back.
    for (const QString& label : labels)
        AddText(out, label);
    return out;
}

ReadMemo DecodeMemo(const QString& text) {
    const QString& source = QStringView(text).trimmed().isEmpty() ? DefaultMemo() : text;
    QList<QStringView> items = QStringView(source).split(Separator);
    // What follows the last separator is never an item: the blanks that pad the last block.
    items.removeLast();
    const auto number = [&items](qsizetype i, bool& ok) {
        ok = false;
        return i < items.size() ? ParseNumber(items[i], &ok) : 0.0;
    };
    ReadMemo memo;
    bool ok = false;
    const double counted = number(0, ok);
    const qsizetype whole = (items.size() - 1) / 14;
    // A count that is unreadable or outside 1 to 65535 is replaced by the number of whole lines
    // present, at least 1: 29 items give (29 - 1) / 14 = 2.
    const qsizetype rows = ok && counted >= 1 && counted <= 65535 ? qsizetype(counted) : std::max<qsizetype>(whole, 1);
    for (qsizetype k = 0; k < rows; ++k) {
        const qsizetype b = 1 + k * 14;
        // A count larger than the data ends here. A line that is cut short is still kept, with its
        // absent items marked.
        if (b >= items.size())
            break;
        ReadLine r;
        Line& l = r.line;
        l.text = items[b].toString();
        // Bit n of unread marks item n of the line as missing or not a number, and the field then
        // keeps its default. The text, item 0, needs no bit: the test on b has shown that it is
        // there.
        const auto read = [&](int item, auto assign) {
            bool good = false;
            const double v = number(b + item, good);
            if (good)
                assign(v);
            else
                r.unread = uint16_t(r.unread | (1u << item));
        };
        read(1, [&](double v) { l.hAlign = int(v); });
        read(2, [&](double v) { l.wordWrap = v != 0; });
        read(3, [&](double v) { l.vAlign = int(v); });
        read(4, [&](double v) { l.orientation = int(v); });
        if (b + 5 < items.size())
            l.fontName = items[b + 5].toString();
        else
            r.unread = uint16_t(r.unread | (1u << 5));
        read(6, [&](double v) { l.fontSize = v; });
        read(7, [&](double v) { l.bold = v != 0; });
        read(8, [&](double v) { l.italic = v != 0; });
        read(9, [&](double v) { l.underline = v != 0; });
        read(10, [&](double v) { l.strike = v != 0; });
        read(11, [&](double v) { l.color = int(v); });
        read(12, [&](double v) { l.outline = v != 0; });
        read(13, [&](double v) { l.shadow = v != 0; });
        memo.lines.push_back(r);
    }
    // Nothing readable at all: one row in the default look, holding nothing.
    if (memo.lines.empty()) {
        ReadMemo fallback = DecodeMemo(DefaultMemo());
        fallback.lines.front().line.text.clear();
        return fallback;
    }
    // With 3 rows the lines take items 1 to 42, and items 43 and 44 can be labels.
    const qsizetype first = 1 + rows * 14;
    for (qsizetype k = first; k < items.size() && k < first + rows - 1; ++k)
        memo.labels.push_back(items[k].toString());
    memo.hasLabels = !memo.labels.empty();
    return memo;
}

std::vector<QString> Blocks(const QString& encoded) {
    std::vector<QString> blocks;
    // Padding first makes the last block as long as the others and gives one blank block for an
    // empty text.
    const QString stored = ToStored(encoded);
    for (qsizetype at = 0; at < stored.size(); at += PieceLength)
        blocks.push_back(stored.mid(at, PieceLength));
    return blocks;
}

StoredText ReadStored(const QString& stored) {
    StoredText r;
    r.text = stored;
    if (stored.size() <= CompactAbove)
        return r;
    qsizetype end = stored.size();
    while (end > 0 && stored[end - 1] == QLatin1Char(' '))
        --end;
    // Only whole blank blocks at the end make a compaction; the blanks of the last written block
    // are its padding.
    if (stored.size() - end < PieceLength)
        return r;
    // The text loses all its blanks at the end, and compacted is that text padded again to the
    // fewest pieces that hold it. A long value of blanks alone gives an empty text and one blank
    // piece.
    r.text = stored.left(end);
    r.compact = true;
    r.compacted = ToStored(r.text);
    return r;
}

} // namespace TaskTextForm
