/*
 * Reads typed cell references into ranges and writes ranges back as text. ParseAreaList cuts the
 * text at its separators and gives each part to ParseAreaRef, which takes off the sheet name and
 * then tries cells, whole rows and whole columns in turn. One bad part makes the whole list fail,
 * so a caller gets all the areas or none.
 */
#include "platform/ui/sheetcontrol/print/AreaText.h"

#include <QRegularExpression>

namespace ui {

namespace {

std::optional<int> RowNumber(const QString& digits) {
    bool ok = false;
    const int r = digits.toInt(&ok);
    // The patterns let through any five digits, so 0 and numbers past the last row are refused
    // here.
    if (!ok || r < 1 || r > sheet::kMaxRows)
        return std::nullopt;
    return r;
}

std::optional<int> ColNumber(const QString& letters) {
    const int c = sheet::ColumnFromLetters(letters);
    if (c < 1)
        return std::nullopt;
    return c;
}

} // namespace

std::optional<AreaRef> ParseAreaRef(const QString& input) {
    static const QRegularExpression cells(
        QStringLiteral("^\\$?([A-Za-z]{1,2})\\$?([0-9]{1,5})(?::\\$?([A-Za-z]{1,2})\\$?([0-9]{1,5}))?$"));
    static const QRegularExpression rows(QStringLiteral("^\\$?([0-9]{1,5}):\\$?([0-9]{1,5})$"));
    static const QRegularExpression cols(QStringLiteral("^\\$?([A-Za-z]{1,2}):\\$?([A-Za-z]{1,2})$"));
    AreaRef ref;
    QString text = input.trimmed();
    // The last mark is the separator, so a sheet name may itself contain an exclamation mark.
    const qsizetype bang = text.lastIndexOf(u'!');
    if (bang >= 0) {
        QString name = text.left(bang).trimmed();
        // Inside quotes a doubled apostrophe stands for one: 'L''an'!A1 names the sheet L'an. The
        // size test keeps a lone apostrophe from counting as both quotes.
        if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // A mark with no name before it, as in !A1, is an error rather than a reference without a
        // sheet.
        if (name.isEmpty())
            return std::nullopt;
        ref.sheetName = name;
        text = text.mid(bang + 1).trimmed();
    }
    int r1, c1, r2, c2;
    if (auto m = cells.match(text); m.hasMatch()) {
        auto a = ColNumber(m.captured(1));
        auto b = RowNumber(m.captured(2));
        if (!a || !b)
            return std::nullopt;
        c1 = c2 = *a;
        r1 = r2 = *b;
        // The third group is empty when there is no second cell, and the range then stays the
        // single cell set above.
        if (m.capturedLength(3)) {
            auto c = ColNumber(m.captured(3));
            auto d = RowNumber(m.captured(4));
            if (!c || !d)
                return std::nullopt;
            c2 = *c;
            r2 = *d;
        }
    } else if (auto m = rows.match(text); m.hasMatch()) {
        auto a = RowNumber(m.captured(1));
        auto b = RowNumber(m.captured(2));
        if (!a || !b)
            return std::nullopt;
        r1 = *a;
        r2 = *b;
        c1 = 1;
        c2 = sheet::kMaxCols;
    } else if (auto m = cols.match(text); m.hasMatch()) {
        auto a = ColNumber(m.captured(1));
        auto b = ColNumber(m.captured(2));
        if (!a || !b)
            return std::nullopt;
        c1 = *a;
        c2 = *b;
        r1 = 1;
        r2 = sheet::kMaxRows;
    } else {
        return std::nullopt;
    }
    // Corners may be typed in any order: H8:A1 gives the same range as A1:H8.
    ref.range = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return ref;
}

std::optional<std::vector<AreaRef>> ParseAreaList(const QString& text) {
    std::vector<AreaRef> out;
    // Blank text is a valid, empty list, whereas a blank part, as in A1;;B2, fails in
    // ParseAreaRef.
    if (text.trimmed().isEmpty())
        return out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[;,]")))) {
        auto ref = ParseAreaRef(part);
        if (!ref)
            return std::nullopt;
        out.push_back(*ref);
    }
    return out;
}

// Whole rows or columns are written as their two corner cells, which ParseAreaRef reads back as
// the same range.
QString AreaText(const sheet::Range& r) {
    const QString first = sheet::CellReference(r.row1, r.col1);
    if (r.row1 == r.row2 && r.col1 == r.col2)
        return first;
    return first + u':' + sheet::CellReference(r.row2, r.col2);
}

} // namespace ui
