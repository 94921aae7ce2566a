// Tab- and comma-separated text.
#include "platform/sheet/SpreadsheetFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"

namespace sheet::SpreadsheetFile {

CellValue TextFieldValue(const QString& field) {
    CellValue v;
    if (field.isEmpty())
        return v;
    bool ok = false;
    const double d = field.trimmed().toDouble(&ok);
    if (ok && !field.trimmed().isEmpty() && std::isfinite(d))
        return CellValue::Number(d);
    // Only numbers are taken from ParseEntryValue. A field it reads as another kind stays text
    // exactly as written, spaces included.
    if (ParseEntryValue(field, v) && v.kind == CellKind::Number)
        return v;
    return CellValue::Text(field);
}

QByteArray ToDelimitedText(const Workbook& book, int sheet, QChar separator) {
    const Worksheet& ws = book.SheetAt(sheet);
    const int lastRow = ws.LastDataRow();
    const int lastCol = ws.LastDataCol();
    QString out;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= lastCol; ++c) {
            if (c > 1)
                out += separator;
            QString t = book.TextSRC(sheet, r, c);
            // Quotes inside are doubled, the form FromDelimitedText undoes: 5" pipe is written
            // "5"" pipe".
            if (t.contains(separator) || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
                t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
            out += t;
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

void FromDelimitedText(Workbook& book, const QString& text, QChar separator) {
    int row = 1, col = 1;
    QString field;
    bool quoted = false;
    auto flush = [&] {
        const CellValue v = TextFieldValue(field);
        // An empty field writes nothing, so a cell already filled keeps its content. Fields past
        // the last row or column are dropped while the scan goes on.
        if (v.kind != CellKind::Empty && row <= kMaxRows && col <= kMaxCols)
            book.SetValueSRC(0, row, col, v);
        field.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == u'"') {
                // Two quotes inside a quoted field stand for one; a single quote closes it.
                // Separators and line breaks before that belong to the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else
                    quoted = false;
            } else
                field += ch;
        } else if (ch == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only as its first character; later ones, as in 5" pipe,
            // are kept as text.
            quoted = true;
        } else if (ch == separator) {
            flush();
            ++col;
        } else if (ch == u'\n' || ch == u'\r') {
            // CR LF ends one row, not two; either character alone ends a row as well.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            flush();
            ++row;
            col = 1;
        } else {
            field += ch;
        }
    }
    // The last row may lack a line break. After a final line break the field is empty and col is
    // 1, so nothing is left to store.
    if (!field.isEmpty() || col > 1)
        flush();
}

FileType ReadDelimited(Workbook& book, const QByteArray& bytes) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Latin-1 gives every byte a character, so this second decoding cannot fail.
    if (decoder.hasError())
        text = QString::fromLatin1(bytes);
    // A zero character marks content that is not text; it is refused before any cell is written.
    if (text.contains(QChar(0)))
        Fail(err::DamagedFile);
    // The separator is the one the first line uses most outside quotes; tabs win ties.
    int tabs = 0, semicolons = 0, commas = 0;
    bool inQuotes = false;
    // A doubled quote flips the flag twice and leaves it as it was. A line break inside quotes
    // does not end the first line.
    for (QChar ch : text.left(4096)) {
        if (ch == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (ch == u'\n' || ch == u'\r'))
            break;
        else if (!inQuotes)
            tabs += ch == u'\t', semicolons += ch == u';', commas += ch == u',';
    }
    // A first line a;b;c,d has two semicolons against one comma and is cut at semicolons. Equal
    // counts of these two, or no separator at all, give the comma.
    const QChar sep = tabs >= std::max(semicolons, commas) && tabs > 0 ? QChar(u'\t')
                      : semicolons > commas                            ? QChar(u';')
                                                                       : QChar(u',');
    FromDelimitedText(book, text, sep);
    return sep == u'\t' ? FileType::Text : FileType::Csv;
}

} // namespace sheet::SpreadsheetFile
