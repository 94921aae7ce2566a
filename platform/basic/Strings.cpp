/*
 * Implements string routines with 1-based positions on top of QString's 0-based ones. Arguments
 * are checked first, and the code after a check counts on Raise not returning. Positions and
 * lengths are in UTF-16 units, so a character outside the BMP counts as two. Searches take their
 * case rule from one helper, while StrComp's text mode uses a shared French collator; Chr and Asc
 * go through the Windows-1252 conversions.
 */
#include "platform/basic/Strings.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"

#include <QCollator>

namespace basic {

namespace {

void RequireNonNegative(int v) {
    if (v < 0)
        Raise(err::InvalidProcedureCall);
}

void RequirePositive(int v) {
    if (v < 1)
        Raise(err::InvalidProcedureCall);
}

// Any value other than vbTextCompare means binary comparison; no error is raised.
Qt::CaseSensitivity Sensitivity(int compare) {
    return compare == vbTextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Hyphens, apostrophes and the no-break space are not breaks, so ProperCase leaves the letter
// after them lower case.
bool IsWordBreak(QChar c) {
    switch (c.unicode()) {
    case 0:
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
        return true;
    default:
        return false;
    }
}

const QCollator& TextCollator() {
    // Text comparison orders letters as the language does and ignores only case; one collator
    // serves every call.
    static const QCollator collator = [] {
        // The language is fixed to French and does not follow Regional(), so changing the settings
        // in force does not change the order.
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        // Digits compare as characters: "10" comes before "9".
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int Len(const QString& text) {
    return int(text.size());
}

QString Mid(const QString& text, int start) {
    RequirePositive(start);
    return text.mid(start - 1);
}

QString Mid(const QString& text, int start, int length) {
    RequirePositive(start);
    RequireNonNegative(length);
    if (start > text.size())
        return {};
    // A length running past the end is cut there: Mid("abcdef", 5, 9) is "ef".
    return text.mid(start - 1, length);
}

QString Left(const QString& text, int length) {
    RequireNonNegative(length);
    return text.left(length);
}

QString Right(const QString& text, int length) {
    RequireNonNegative(length);
    return text.right(length);
}

int InStr(const QString& text, const QString& searched) {
    return InStr(1, text, searched);
}

int InStr(int start, const QString& text, const QString& searched, int compare) {
    RequirePositive(start);
    // Tested before the empty search, so InStr(1, "", "") is 0 while InStr(2, "abc", "") is 2.
    if (start > text.size())
        return 0;
    if (searched.isEmpty())
        return start;
    // The + 1 makes the index 1-based and also turns Qt's -1 for "not found" into 0.
    return int(text.indexOf(searched, start - 1, Sensitivity(compare))) + 1;
}

int InStrRev(const QString& text, const QString& searched, int start, int compare) {
    if (start == 0 || start < -1)
        Raise(err::InvalidProcedureCall);
    const int len = int(text.size());
    if (start == -1)
        start = len;
    if (start > len)
        return 0;
    if (searched.isEmpty())
        return start;
    // The match must end at or before `start`.
    const qsizetype from = qsizetype(start) - searched.size();
    // lastIndexOf reads a negative position as counted from the end, which would search the wrong
    // part of the text.
    if (from < 0)
        return 0;
    return int(text.lastIndexOf(searched, from, Sensitivity(compare))) + 1;
}

QString LTrim(const QString& text) {
    qsizetype b = 0;
    while (b < text.size() && text[b] == QLatin1Char(' '))
        ++b;
    return text.mid(b);
}

QString RTrim(const QString& text) {
    qsizetype e = text.size();
    while (e > 0 && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.left(e);
}

QString Trim(const QString& text) {
    return LTrim(RTrim(text));
}

QString UCase(const QString& text) {
    // The length may change: "ß" becomes "SS".
    return text.toUpper();
}

QString LCase(const QString& text) {
    return text.toLower();
}

QString Space(int count) {
    RequireNonNegative(count);
    return QString(count, QLatin1Char(' '));
}

QString String(int count, QChar character) {
    RequireNonNegative(count);
    return QString(count, character);
}

QString String(int count, const QString& character) {
    if (character.isEmpty())
        Raise(err::InvalidProcedureCall);
    return String(count, character[0]);
}

QString Replace(const QString& text, const QString& find, const QString& replacement, int start, int count,
                int compare) {
    RequirePositive(start);
    if (count < -1)
        Raise(err::InvalidProcedureCall);
    if (start > text.size())
        return {};
    const QString tail = text.mid(start - 1);
    // An empty find would match at the same place for ever in the loop below.
    if (find.isEmpty() || count == 0)
        return tail;
    QString out;
    out.reserve(tail.size());
    qsizetype from = 0;
    int done = 0;
    const Qt::CaseSensitivity cs = Sensitivity(compare);
    while (count < 0 || done < count) {
        const qsizetype at = tail.indexOf(find, from, cs);
        if (at < 0)
            break;
        out += QStringView(tail).mid(from, at - from);
        out += replacement;
        // The search resumes after the match and never looks into the replacement: Replace("aaa",
        // "aa", "a") is "aa".
        from = at + find.size();
        ++done;
    }
    out += QStringView(tail).mid(from);
    return out;
}

QStringList Split(const QString& text, const QString& delimiter, int limit, int compare) {
    if (limit < -1)
        Raise(err::InvalidProcedureCall);
    if (text.isEmpty() || limit == 0)
        return {};
    // An empty delimiter must not reach the loop, where from would never advance.
    if (delimiter.isEmpty() || limit == 1)
        return {text};
    QStringList parts;
    const Qt::CaseSensitivity cs = Sensitivity(compare);
    qsizetype from = 0;
    // Stops one part short of the limit, leaving room for the remainder: Split("a,b,c", ",", 2)
    // gives "a" and "b,c".
    while (limit < 0 || parts.size() < limit - 1) {
        const qsizetype at = text.indexOf(delimiter, from, cs);
        if (at < 0)
            break;
        parts << text.mid(from, at - from);
        from = at + delimiter.size();
    }
    // Added even when empty, so "a," split on "," gives "a" and "".
    parts << text.mid(from);
    return parts;
}

QString Join(const QStringList& parts, const QString& delimiter) {
    return parts.join(delimiter);
}

int StrComp(const QString& a, const QString& b, int compare) {
    int c = 0;
    if (compare == vbTextCompare) {
        c = TextCollator().compare(a, b);
        // Equal under collation but different after folding (ignorable characters): fall back on
        // the folded texts so that StrComp stays consistent with an equality test.
        if (c == 0 && a.compare(b, Qt::CaseInsensitive) != 0)
            c = a.compare(b, Qt::CaseInsensitive);
    } else {
        // Orders by UTF-16 code, so "Z" comes before "a".
        c = a.compare(b, Qt::CaseSensitive);
    }
    // Only the sign of Qt's result is meaningful; callers get exactly -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString ProperCase(const QString& text) {
    QString out = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (IsWordBreak(c)) {
            wordStart = true;
            continue;
        }
        // Converts one QChar at a time, so the length stays the same: "l'avenue DES champs"
        // becomes "L'avenue Des Champs".
        out[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

QString StrReverse(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        // A surrogate pair is copied in its original order; reversed halves would no longer form a
        // character.
        if (QChar::isLowSurrogate(text[i].unicode()) && i > 0 &&
            QChar::isHighSurrogate(text[i - 1].unicode())) {
            out += text[i - 1];
            out += text[i];
            --i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString Chr(int code) {
    if (code < 0 || code > 255)
        Raise(err::InvalidProcedureCall);
    return FromCp1252(QByteArray(1, char(code)));
}

int Asc(const QString& text) {
    if (text.isEmpty())
        Raise(err::InvalidProcedureCall);
    // char may be signed: without the cast, "€" (byte 128) could come out as -128.
    return static_cast<unsigned char>(ToCp1252(text.left(1))[0]);
}

QString ChrW(int code) {
    if (code < -32768 || code > 65535)
        Raise(err::InvalidProcedureCall);
    // The mask maps negative codes to the upper half of the range: -1 becomes 65535 and -32768
    // becomes 32768. AscW returns the unsigned form.
    return QString(QChar(char16_t(code & 0xFFFF)));
}

int AscW(const QString& text) {
    if (text.isEmpty())
        Raise(err::InvalidProcedureCall);
    return text[0].unicode();
}

} // namespace basic
