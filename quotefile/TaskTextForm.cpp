#include "quotefile/TaskTextForm.h"

#include "platform/basic/Error.h"

namespace TaskTextForm {

namespace {

// A number as the runtime's Str writes it: a leading space unless negative.
QString Str(double v) {
    const QString digits = QString::number(v, 'g', 15);
    return v < 0 ? digits : QLatin1Char(' ') + digits;
}
QString Flag(bool on) {
    return Str(on ? -1 : 0);
}

double NumberAt(const QStringList& items, qsizetype i) {
    bool ok = false;
    const double v = items.value(i).trimmed().toDouble(&ok);
    if (!ok)
        basic::Raise(basic::err::TypeMismatch);
    return v;
}

} // namespace

QString Encode(const std::vector<Line>& lines) {
    QString out = Str(double(lines.size())) + Separator;
    for (const Line& l : lines) {
        const QString items[] = {
            l.text,         Str(l.hAlign),   Flag(l.wordWrap), Str(l.vAlign),  Str(l.orientation),
            l.fontName,     Str(l.fontSize), Flag(l.bold),     Flag(l.italic), Flag(l.underline),
            Flag(l.strike), Str(l.color),    Flag(l.outline),  Flag(l.shadow)};
        for (const QString& item : items)
            out += item + Separator;
    }
    return out;
}

QString ToStored(const QString& encoded) {
    const qsizetype pieces = (encoded.size() + PieceLength - 1) / PieceLength;
    return encoded.leftJustified(qMax<qsizetype>(pieces, 1) * PieceLength, QLatin1Char(' '));
}

std::vector<Line> Decode(const QString& stored) {
    const QStringList items = stored.split(Separator);
    const double count = NumberAt(items, 0);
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
