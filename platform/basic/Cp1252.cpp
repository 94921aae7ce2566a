#include "platform/basic/Cp1252.h"

#include <QHash>
#include <array>

namespace basic {

namespace {

// Bytes 0x80 to 0x9F; the five holes of the code page keep their own value so that any byte
// sequence reads back to the same bytes.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QHash<char16_t, char>& Reverse() {
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

// -1 when the character has no byte.
int ByteOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    auto it = Reverse().constFind(c);
    return it == Reverse().constEnd() ? -1 : static_cast<unsigned char>(*it);
}

} // namespace

QString FromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray ToCp1252(const QString& text, bool* lossless) {
    QByteArray out(text.size(), Qt::Uninitialized);
    bool ok = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character, so one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        const int b = ByteOf(c);
        if (b < 0) {
            ok = false;
            out[n++] = '?';
        } else {
            out[n++] = static_cast<char>(b);
        }
    }
    out.truncate(n);
    if (lossless)
        *lossless = ok;
    return out;
}

bool FitsCp1252(const QString& text) {
    for (QChar c : text)
        if (ByteOf(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace basic
