/*
 * Turns a value and a pattern into display text. Format deals with null and empty values, an empty
 * pattern and named forms, then lets Classify send any other pattern to the number, date or text
 * formatter. Numbers and dates go through a parsed form of the pattern, cached per thread, so that
 * formatting a column parses its pattern once; text patterns are read again on each call. Dates
 * are first reduced to a Moment, rounded to the second, and each date renderer reads that.
 * Patterns use fixed signs such as "." "," "/" and ":", and the regional settings supply what is
 * shown in their place.
 */
#include "platform/basic/Format.h"

#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Regional.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace basic {

namespace {

// ---------------------------------------------------------------------------------------------
// Sections and classification of a pattern

QStringList SplitSections(const QString& pattern) {
    // Quotes and backslashes stay in the sections, because each section is parsed again later and
    // needs them to tell literals from placeholders. A pattern such as 0;"a;b" gives two sections,
    // 0 and "a;b", since a semicolon between quotes does not split. The list holds at least one
    // section, even for an empty pattern, so callers may read index 0 unchecked.
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            // The escaped character is copied together with its backslash, so an escaped semicolon
            // or quote neither ends the section nor opens a literal.
            current += c;
            current += pattern[++i];
            continue;
        } else if (!quoted && c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last section has no semicolon after it and is added here; a pattern ending in ";"
    // therefore gets an empty last section.
    sections << current;
    return sections;
}

enum class Kind { Number, Date, Text };

// The first 0 or # outside quotes and escapes settles on Number at once, even after date letters.
// Otherwise one date letter outweighs any number of text signs, and a pattern with none of these
// signs counts as Number. The whole pattern is scanned, not just its first section.
Kind Classify(const QString& pattern) {
    bool date = false, text = false;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // Skips the escaped character as well, so that \d does not turn a pattern into a date.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            return Kind::Number;
        switch (c.toLower().unicode()) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 'n':
        case 's':
        case 'w':
        case 'q':
        case 'c':
        case 't':
            date = true;
            break;
        case '@':
        case '&':
        case '<':
        case '>':
        case '!':
            text = true;
            break;
        default:
            break;
        }
    }
    if (date)
        return Kind::Date;
    return text ? Kind::Text : Kind::Number;
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct Item {
    // Digit covers integer, fraction and exponent placeholders alike. Which one it is follows from
    // its position relative to the Point and Exponent items, worked out in FormatNumberItems.
    enum Type { Digit, Point, Comma, Percent, Exponent, Literal } type;
    QChar ch;          // '0' or '#' for a digit; 'E' or 'e' for an exponent
    bool plus = false; // exponent always signed
    QString text;      // literal text
};

// Only the first "." is a decimal point; a later one is plain text. An E counts as an exponent
// only with a sign right behind it, so the E of "0 EUR" stays a literal. Neighbouring literals
// merge into one item.
std::vector<Item> ParseNumberSection(const QString& s) {
    std::vector<Item> items;
    bool point = false;
    auto literal = [&](const QString& t) {
        if (!items.empty() && items.back().type == Item::Literal)
            items.back().text += t;
        else
            items.push_back({Item::Literal, QChar(), false, t});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 < s.size())
                literal(QString(s[++i]));
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote runs to the end of the section. Setting i to the closing quote
            // lets the loop's own increment step past it.
            const qsizetype stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            items.push_back({Item::Digit, c, false, {}});
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            items.push_back({Item::Point, c, false, {}});
        } else if (c == QLatin1Char(',')) {
            items.push_back({Item::Comma, c, false, {}});
        } else if (c == QLatin1Char('%')) {
            items.push_back({Item::Percent, c, false, {}});
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
                   (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            items.push_back({Item::Exponent, c, s[i + 1] == QLatin1Char('+'), {}});
            ++i;
        } else {
            literal(QString(c));
        }
    }
    return items;
}

// Decimal digits of a non-negative value rounded half up at `decimals` places, read from its 15
// significant digits so that 2.675 rounds as it is written and not as it is stored.
void DecimalDigits(double v, int decimals, std::string& whole, std::string& fraction) {
    // On return whole has no leading zeros and is empty for a value below 1, while fraction has
    // exactly `decimals` characters. FormatNumberItems indexes both on that basis. For 2.675 at 2
    // places the digits are 267500000000000 with exponent 0, so whole is 2 and the rest starts
    // 675; the third decimal, 5, rounds 267 up to 268, giving 2 and 68.
    whole.clear();
    fraction.clear();
    std::string frac;
    if (v > 0) {
        // d.dddddddddddddde[+-]XX, correctly rounded as QByteArray::number gives it, without its
        // arbitrary-precision path: a panel formats a dozen numbers at every move.
        char e[32];
        // One byte of the buffer is held back for the terminator written next, which atoi needs to
        // read the exponent.
        const std::to_chars_result done = std::to_chars(e, e + sizeof e - 1, v, std::chars_format::scientific, 14);
        *done.ptr = '\0';
        const char* ePos = std::find(e, done.ptr, 'e');
        std::string digits;
        digits += e[0];
        digits.append(e + 2, size_t(ePos - (e + 2)));
        const int exponent = std::atoi(ePos + 1);
        // With k zero or negative the value is below 1 and needs -k zeros after the point: 0.05
        // has exponent -2, so k is -1 and the fraction starts 05. With k beyond the 15 digits,
        // zeros fill the whole part: 1e20 has k 21 and gets six.
        const int k = exponent + 1; // digits before the point
        if (k > 0) {
            if (k >= int(digits.size())) {
                whole = digits + std::string(size_t(k) - digits.size(), '0');
            } else {
                whole = digits.substr(0, size_t(k));
                frac = digits.substr(size_t(k));
            }
        } else {
            frac = std::string(size_t(-k), '0') + digits;
        }
    }
    if (int(frac.size()) > decimals) {
        // The digit just past the last one kept decides the rounding, so it must be read before
        // the resize drops it.
        const bool up = frac[size_t(decimals)] >= '5';
        frac.resize(size_t(decimals));
        if (up) {
            // Whole and fraction are joined so that a carry can cross the point. 9.99 at one place
            // becomes 99, turns to 00, and the inserted 1 makes 100, split again into 10 and 0.
            // With nothing kept at all, as for 0.7 at no places, the insertion alone gives 1.
            std::string all = whole + frac;
            int i = int(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[size_t(i)] == '9') {
                    all[size_t(i)] = '0';
                } else {
                    ++all[size_t(i)];
                    break;
                }
            }
            if (i < 0)
                all.insert(all.begin(), '1');
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    } else {
        frac.append(size_t(decimals) - frac.size(), '0');
    }
    // Zero thus becomes an empty whole part; whether a 0 is shown is left to the placeholders of
    // the pattern.
    const auto nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
    fraction = frac;
}

// Formats the magnitude only; the sign is the business of FormatNumber. A first pass over the
// items finds the layout, the value is then scaled and turned into digits, and a last pass writes
// the items in order.
QString FormatNumberItems(double value, const std::vector<Item>& items) {
    const RegionalSettings& r = Regional();

    // Layout: integer part up to the point or the exponent, fraction part after the point.
    qsizetype pointAt = -1, expAt = -1;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        if (items[size_t(i)].type == Item::Point && pointAt < 0)
            pointAt = i;
        if (items[size_t(i)].type == Item::Exponent && expAt < 0)
            expAt = i;
    }
    // Integer placeholders lie before intEnd, fraction placeholders between it and fracEnd,
    // exponent placeholders after that. Without a point the two bounds are equal, so there are no
    // fraction digits.
    const qsizetype intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : qsizetype(items.size()));
    const qsizetype fracEnd = expAt >= 0 ? expAt : qsizetype(items.size());

    int intDigits = 0, fracDigits = 0, expZeros = 0;
    qsizetype firstIntDigit = -1, lastIntDigit = -1;
    bool percent = false;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const Item& it = items[size_t(i)];
        if (it.type == Item::Percent)
            percent = true;
        if (it.type != Item::Digit)
            continue;
        if (i < intEnd) {
            ++intDigits;
            if (firstIntDigit < 0)
                firstIntDigit = i;
            lastIntDigit = i;
        } else if (i < fracEnd) {
            ++fracDigits;
        } else if (it.ch == QLatin1Char('0')) {
            // Only zeros set the minimum width of the exponent; a # there adds none.
            ++expZeros;
        }
    }
    // A lone point is enough to show the number, but digits after the exponent do not count here.
    const bool anyPlaceholder = intDigits + fracDigits > 0 || pointAt >= 0;

    // Commas between integer placeholders group; commas right after the last one scale by 1000.
    bool group = false;
    // In "#,##0," the first comma lies between placeholders and groups, while the last follows the
    // final one and divides by 1000, so 1234567 is rounded to 1235 and shown grouped. A comma
    // before the first placeholder has no effect.
    int scale = 0;
    for (qsizetype i = 0; i < intEnd; ++i) {
        if (items[size_t(i)].type != Item::Comma)
            continue;
        if (firstIntDigit >= 0 && i > firstIntDigit && i < lastIntDigit)
            group = true;
        else if (lastIntDigit >= 0 && i > lastIntDigit)
            ++scale;
    }

    double v = std::fabs(value);
    if (percent)
        v *= 100;
    for (int s = 0; s < scale; ++s)
        v /= 1000;

    int exponent = 0;
    // Zero is left out because it has no logarithm; it keeps exponent 0.
    if (expAt >= 0 && v != 0) {
        // The number of integer placeholders sets how many digits stand before the point.
        // "##0.0E+0" has three, so 12345 takes exponent 4 - 2 = 2 and is shown as 123.5 with E+2.
        const int leading = std::max(intDigits, 1);
        exponent = int(std::floor(std::log10(v))) - (leading - 1);
        std::string w, f;
        // A trial rounding, since rounding may add a digit. Under "0.00E+00", 9.999 rounds to
        // 10.00, which is one digit too many; the exponent goes from 0 to 1 and the value is
        // divided again, giving 1.00E+01.
        DecimalDigits(v / std::pow(10.0, exponent), fracDigits, w, f);
        if (int(w.size()) > leading)
            ++exponent;
        v = v / std::pow(10.0, exponent);
    }
    std::string whole, fraction;
    DecimalDigits(v, fracDigits, whole, fraction);

    // A section made of literals, such as a quoted word for zero, shows no digits of the value.
    // Commas and exponent signs in it are dropped.
    if (!anyPlaceholder) {
        QString out;
        for (const Item& it : items)
            if (it.type == Item::Literal)
                out += it.text;
            else if (it.type == Item::Percent)
                out += QLatin1Char('%');
        return out;
    }

    // A pattern with only decimals still shows the whole part when there is one.
    const int placeholders = std::max(intDigits, 1);
    // May be 0, because whole is empty for a value that rounds below 1. Positions are counted from
    // the right: 0 is the units digit.
    const int len = int(whole.size());
    QString out;
    auto digitAt = [&](int fromRight) { return QChar(whole[size_t(len - 1 - fromRight)]); };
    auto emitDigit = [&](QChar d, int fromRight) {
        out += d;
        // The separator follows a digit that still has a multiple of three digits to its right.
        // Padding zeros pass through here too, so "0,000" shows 5 as 0, a separator and 005.
        if (group && fromRight > 0 && fromRight % 3 == 0)
            out += r.thousandsSeparator;
    };
    // Writes the digit for the placeholder at position k. The leftmost placeholder first writes
    // all digits the pattern has no room for: under "00", 1234 gives 123 at the first placeholder
    // and 4 at the second. Where the number has no digit left, a 0 placeholder pads and a # writes
    // nothing.
    auto emitWhole = [&](int k, QChar placeholder) {
        if (k == placeholders - 1) {
            for (int j = len - 1; j > k; --j)
                emitDigit(digitAt(j), j);
        }
        if (k < len)
            emitDigit(digitAt(k), k);
        else if (placeholder == QLatin1Char('0'))
            emitDigit(QLatin1Char('0'), k);
    };

    // Trailing "#" of the fraction drop trailing zeros.
    std::vector<bool> keepFrac(size_t(fracDigits), true);
    {
        // Runs from the right and stops at the first 0 placeholder or nonzero digit, so inner
        // zeros survive. Under "0.0##", 1.5 has the fraction 500: both # drop their zero, the 0
        // placeholder stays, and 1.5 is shown.
        int idx = fracDigits - 1;
        for (qsizetype i = fracEnd - 1; i > pointAt && idx >= 0; --i) {
            const Item& it = items[size_t(i)];
            if (it.type != Item::Digit)
                continue;
            if (it.ch == QLatin1Char('#') && fraction[size_t(idx)] == '0')
                keepFrac[size_t(idx--)] = false;
            else
                break;
        }
    }

    // k counts the integer placeholders down to the units and f counts the fraction placeholders
    // up. Each Digit item must advance its own counter, even when it writes nothing, or later
    // digits would land in the wrong place.
    int k = placeholders - 1;
    int f = 0;
    bool expDone = false;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const Item& it = items[size_t(i)];
        switch (it.type) {
        case Item::Digit:
            if (i < intEnd) {
                emitWhole(k--, it.ch);
            } else if (i < fracEnd) {
                if (keepFrac[size_t(f)])
                    out += QChar(fraction[size_t(f)]);
                ++f;
            } else if (!expDone) {
                // The first exponent placeholder writes the whole exponent and later ones write
                // nothing. The zeros give a minimum width, not a limit: exponent 100 under two
                // zeros still shows three digits.
                expDone = true;
                out += QString::number(std::abs(exponent))
                           .rightJustified(std::max(expZeros, 1), QLatin1Char('0'));
            }
            break;
        case Item::Point:
            if (intDigits == 0)
                emitWhole(0, QLatin1Char('#'));
            // The point is written even if the digits after it were dropped, so "0.##" shows 5 as
            // 5 followed by the separator.
            out += r.decimalSeparator;
            break;
        case Item::Comma:
            break;
        case Item::Percent:
            out += QLatin1Char('%');
            break;
        case Item::Exponent:
            if (intDigits == 0 && pointAt < 0)
                emitWhole(0, QLatin1Char('#'));
            out += it.ch;
            // A negative exponent gets its sign in both forms; E+ also marks a positive or zero
            // one, E- does not.
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (it.plus)
                out += QLatin1Char('+');
            break;
        case Item::Literal:
            out += it.text;
            break;
        }
    }
    return out;
}

// Parses on each call without the cache; Format uses it for the section that shows null.
QString FormatNumberSection(double value, const QString& section) {
    return FormatNumberItems(value, ParseNumberSection(section));
}

// A pattern split into its sections and parsed once: the same few patterns format whole columns.
struct NumberPattern {
    std::vector<std::vector<Item>> sections;
    // Parallel to sections: true where the section has no text at all, which makes FormatNumber
    // fall back to the first section.
    std::vector<bool> empty;
};

// A pattern's parsed form, made on its first use and kept among the last few hundred patterns.
template <typename Parsed, typename Parse> const Parsed& CachedPattern(const QString& pattern, Parse parse) {
    // There is one cache per thread and per kind of pattern, so no lock is needed. The reference
    // handed out points into the hash, and a later insertion or clear in the same cache may
    // invalidate it. A caller must be done with it before it looks up another pattern of that
    // kind.
    thread_local QHash<QString, Parsed> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 256)
        cache.clear();
    return *cache.insert(pattern, parse(pattern));
}

// Sections are parsed together, so the choice by sign in FormatNumber needs no further parsing.
const NumberPattern& ParsedNumberPattern(const QString& pattern) {
    return CachedPattern<NumberPattern>(pattern, [](const QString& p) {
        NumberPattern parsed;
        for (const QString& section : SplitSections(p)) {
            parsed.sections.push_back(ParseNumberSection(section));
            parsed.empty.push_back(section.isEmpty());
        }
        return parsed;
    });
}

// Sections stand for positive, negative and zero values, in that order. A negative value with its
// own section gets no automatic minus, since the section brings its own marks: "0;(0)" shows -5 as
// (5). If that section is missing or empty, the first one is used with a minus in front, and "0"
// gives -5. A missing or empty zero section also falls back to the first.
QString FormatNumber(double value, const QString& pattern) {
    const NumberPattern& p = ParsedNumberPattern(pattern);
    size_t section = 0;
    bool minus = value < 0;
    if (value < 0 && p.sections.size() > 1 && !p.empty[1]) {
        section = 1;
        minus = false;
    } else if (value == 0 && p.sections.size() > 2 && !p.empty[2]) {
        section = 2;
    }
    const QString body = FormatNumberItems(value, p.sections[section]);
    return minus ? QLatin1Char('-') + body : body;
}

// Builds an ordinary pattern for FormatNumber, with "," and "." in their pattern roles whatever
// the regional separators are. It has a single section, so a negative amount gets its minus before
// everything else, symbol included.
QString CurrencyPattern() {
    const RegionalSettings& r = Regional();
    QString p = QStringLiteral("#,##0");
    if (r.currencyDigits > 0)
        p += QLatin1Char('.') + QString(r.currencyDigits, QLatin1Char('0'));
    // Quoted, so that a character of the symbol that means something in a pattern, such as the dot
    // of "Fr.", is shown as text and not read as the decimal point.
    const QString symbol = QLatin1Char('"') + r.currencySymbol + QLatin1Char('"');
    switch (r.currencyFormat) {
    case 1:
        return p + symbol;
    case 2:
        return symbol + QLatin1Char(' ') + p;
    case 3:
        return p + QLatin1Char(' ') + symbol;
    default:
        return symbol + p;
    }
}

// ---------------------------------------------------------------------------------------------
// Dates

struct Moment {
    QDate date;
    int seconds = 0; // of the day, rounded as shown
    int64_t day = 0; // serial day
};

// Splits a serial into a calendar day and a second of that day. Day 0 is 30 December 1899, and
// seconds comes out between 0 and 86399.
Moment MomentOf(double serial) {
    CheckSerialRange(serial);
    const double day = std::trunc(serial);
    // In a negative serial the fraction still counts forward from midnight. -1.25 means day -1 at
    // 06:00, so it becomes -1 + 0.25 = -0.75 on a continuous scale before the conversion to
    // seconds.
    const double linear = day + std::fabs(serial - day);
    // The sum is rounded as a whole so that a time just short of midnight moves the date too:
    // 1.999999 gives 172800 seconds, which is day 2 at 00:00:00, not an hour of 24.
    const int64_t total = std::llround(linear * 86400.0);
    int64_t d = total / 86400;
    int64_t s = total % 86400;
    // Division truncates toward zero, so a negative total leaves a negative remainder. For -0.75
    // the total is -64800; adding a day gives 21600, or 06:00, and lowers the day from 0 to -1.
    if (s < 0) {
        s += 86400;
        --d;
    }
    return {QDate(1899, 12, 30).addDays(d), int(s), d};
}

// Pads to two digits but does not cut a longer number.
QString Two(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// The control-panel forms of the regional settings.
QString RenderRegionalForm(const Moment& m, const QString& form) {
    // Letters are case-sensitive here, unlike in TokenizeDate: M is the month and m the minute, H
    // the 24-hour clock and h the 12-hour one. Each run of equal letters is one field whose length
    // picks the form.
    const RegionalSettings& r = Regional();
    const int hour = m.seconds / 3600, minute = m.seconds / 60 % 60, second = m.seconds % 60;
    QString out;
    // The loop header does not advance i. A quoted literal sets it past its closing quote and
    // continues; every other case falls to the step by n at the bottom.
    for (qsizetype i = 0; i < form.size();) {
        const QChar c = form[i];
        qsizetype n = 1;
        while (i + n < form.size() && form[i + n] == c)
            ++n;
        switch (c.unicode()) {
        case '\'': {
            const qsizetype end = form.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? form.size() : end;
            out += form.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        case 'd':
            if (n == 1)
                out += QString::number(m.date.day());
            else if (n == 2)
                out += Two(m.date.day());
            else if (n == 3)
                out += r.abbreviatedDayNames.value(m.date.dayOfWeek() % 7);
            else
                out += r.dayNames.value(m.date.dayOfWeek() % 7);
            break;
        case 'M':
            if (n == 1)
                out += QString::number(m.date.month());
            else if (n == 2)
                out += Two(m.date.month());
            else if (n == 3)
                out += r.abbreviatedMonthNames.value(m.date.month() - 1);
            else
                out += r.monthNames.value(m.date.month() - 1);
            break;
        case 'y':
            if (n <= 2)
                out += Two(m.date.year() % 100);
            else
                out += QString::number(m.date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'H':
            out += n == 1 ? QString::number(hour) : Two(hour);
            break;
        case 'h': {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const int h12 = hour % 12 == 0 ? 12 : hour % 12;
            out += n == 1 ? QString::number(h12) : Two(h12);
            break;
        }
        case 'm':
            out += n == 1 ? QString::number(minute) : Two(minute);
            break;
        case 's':
            out += n == 1 ? QString::number(second) : Two(second);
            break;
        case 't': {
            const QString designator = hour < 12 ? r.amDesignator : r.pmDesignator;
            out += n == 1 ? designator.left(1) : designator;
            break;
        }
        default:
            // Separators are copied as the form has them, without the exchange FormatDate makes
            // for its patterns.
            out += QString(n, c);
            break;
        }
        i += n;
    }
    return out;
}

QString GeneralDate(const Moment& m) {
    const RegionalSettings& r = Regional();
    // Day 0 stands for a time without a date, and is tested first so that 0 itself shows as
    // midnight and not as an empty date. So 0.5 shows a time, 2 a date, and 2.5 both. The tests
    // see the rounded Moment, so a serial a fraction of a second before midnight shows as the next
    // date alone.
    if (m.day == 0)
        return RenderRegionalForm(m, r.longTimeFormat);
    if (m.seconds == 0)
        return RenderRegionalForm(m, r.shortDateFormat);
    return RenderRegionalForm(m, r.shortDateFormat) + QLatin1Char(' ') +
           RenderRegionalForm(m, r.longTimeFormat);
}

struct DateToken {
    enum Type { Literal, Token } type;
    QString text; // literal text, or the token in lower case ("dd", "mm", "am/pm"...)
    QString raw;  // the token as written, for the case of AM/PM
};

// Cuts a pattern into fields and literal text, ignoring case. Every branch must advance i itself,
// since the loop header does not.
std::vector<DateToken> TokenizeDate(const QString& p) {
    std::vector<DateToken> tokens;
    auto literal = [&](const QString& t) {
        if (!tokens.empty() && tokens.back().type == DateToken::Literal)
            tokens.back().text += t;
        else
            tokens.push_back({DateToken::Literal, t, t});
    };
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar l = c.toLower();
        if (c == QLatin1Char('\\')) {
            if (i + 1 < p.size())
                literal(QString(p[i + 1]));
            i += 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? p.size() : end;
            literal(p.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // Tried before the single letters, because the m of "am/pm" would otherwise be taken for a
        // month or minute. The text as written is kept in raw, as its case is shown later.
        for (const char* ampm : {"am/pm", "a/p", "ampm"}) {
            const QLatin1String a(ampm);
            if (p.mid(i, a.size()).compare(a, Qt::CaseInsensitive) == 0) {
                tokens.push_back({DateToken::Token, QString(a), p.mid(i, a.size())});
                i += a.size();
                goto next;
            }
        }
        {
            qsizetype n = 1;
            while (i + n < p.size() && p[i + n].toLower() == l)
                ++n;
            // Takes at most the longest form of the letter; what remains of the run starts a new
            // token on the next pass. "mmmmm" becomes "mmmm" and "m", and "yyy" becomes "yy" and
            // "y".
            auto token = [&](qsizetype len) {
                tokens.push_back({DateToken::Token, QString(len, l), p.mid(i, len)});
                i += len;
            };
            switch (l.unicode()) {
            case 'd':
                token(std::min<qsizetype>(n, 6));
                break;
            case 'm':
                token(std::min<qsizetype>(n, 4));
                break;
            case 'y':
                token(n >= 4 ? 4 : (n >= 2 ? 2 : 1));
                break;
            case 'w':
            case 'h':
            case 'n':
            case 's':
                token(std::min<qsizetype>(n, 2));
                break;
            case 'q':
            case 'c':
                token(1);
                break;
            case 't':
                // Fewer than five t have no meaning as a token and are shown as text.
                if (n >= 5) {
                    token(5);
                    break;
                }
                literal(p.mid(i, n));
                i += n;
                break;
            default:
                // "/" and ":" end up here as literals; FormatDate puts the regional separators in
                // their place.
                literal(QString(c));
                ++i;
                break;
            }
        }
    next:;
    }
    return tokens;
}

// A date pattern cut into its tokens once: the same few patterns format whole columns.
struct DatePattern {
    std::vector<DateToken> tokens;
    // One AM/PM mark of any form, wherever it stands, switches every hour token of the pattern to
    // the 12-hour clock. It has to be known before the first hour is written, hence the scan at
    // parse time.
    bool twelve = false;
};

const DatePattern& ParsedDatePattern(const QString& pattern) {
    return CachedPattern<DatePattern>(pattern, [](const QString& p) {
        DatePattern parsed;
        // Dates use the first section alone; the others are ignored.
        parsed.tokens = TokenizeDate(SplitSections(p)[0]);
        for (const DateToken& t : parsed.tokens)
            if (t.type == DateToken::Token && (t.text == QLatin1String("am/pm") ||
                                               t.text == QLatin1String("a/p") || t.text == QLatin1String("ampm")))
                parsed.twelve = true;
        return parsed;
    });
}

int WeekOfYear(const QDate& d) {
    // Weeks start on Sunday; the week holding 1 January is the first.
    const QDate jan1(d.year(), 1, 1);
    // Qt numbers Sunday 7, so the remainder makes it 0 and Saturday 6. In a year starting on a
    // Saturday the offset is 6: 1 January gives (0 + 6) / 7 + 1 = 1 and 2 January gives (1 + 6) /
    // 7 + 1 = 2.
    const int offset = jan1.dayOfWeek() % 7; // days of that week before 1 January
    return (d.dayOfYear() - 1 + offset) / 7 + 1;
}

QString FormatDate(double serial, const QString& pattern) {
    const RegionalSettings& r = Regional();
    const Moment m = MomentOf(serial);
    const DatePattern& parsed = ParsedDatePattern(pattern);
    // Refers into the pattern cache for the whole loop, so nothing called from the loop may look
    // up another date pattern.
    const std::vector<DateToken>& tokens = parsed.tokens;
    const bool twelve = parsed.twelve;

    const int hour = m.seconds / 3600, minute = m.seconds / 60 % 60, second = m.seconds % 60;
    QString out;
    // Literals leave it untouched, which lets the hour of "hh:mm" still be seen across the colon.
    QString previous; // the last date or time token
    for (size_t i = 0; i < tokens.size(); ++i) {
        const DateToken& t = tokens[i];
        if (t.type == DateToken::Literal) {
            for (QChar c : t.text)
                out += c == QLatin1Char('/') ? r.dateSeparator : c == QLatin1Char(':') ? r.timeSeparator : c;
            continue;
        }
        const QString& k = t.text;
        if (k == QLatin1String("d"))
            out += QString::number(m.date.day());
        else if (k == QLatin1String("dd"))
            out += Two(m.date.day());
        else if (k == QLatin1String("ddd"))
            out += r.abbreviatedDayNames.value(m.date.dayOfWeek() % 7);
        else if (k == QLatin1String("dddd"))
            out += r.dayNames.value(m.date.dayOfWeek() % 7);
        else if (k == QLatin1String("ddddd"))
            out += RenderRegionalForm(m, r.shortDateFormat);
        else if (k == QLatin1String("dddddd"))
            out += RenderRegionalForm(m, r.longDateFormat);
        else if (k == QLatin1String("w"))
            out += QString::number(m.date.dayOfWeek() % 7 + 1);
        else if (k == QLatin1String("ww"))
            out += QString::number(WeekOfYear(m.date));
        else if (k == QLatin1String("m") || k == QLatin1String("mm")) {
            // Minutes after an hour or before a second, months otherwise.
            bool isMinute = previous.startsWith(QLatin1Char('h'));
            // Looks past literals to the next token and no further. In "mm:ss" that token is ss,
            // so mm is minutes; in "dd/mm hh" it is hh, so mm is the month. The longer forms mmm
            // and mmmm do not pass through here and name the month.
            for (size_t j = i + 1; j < tokens.size() && !isMinute; ++j) {
                if (tokens[j].type != DateToken::Token)
                    continue;
                isMinute = tokens[j].text.startsWith(QLatin1Char('s'));
                break;
            }
            const int v = isMinute ? minute : m.date.month();
            out += k.size() == 1 ? QString::number(v) : Two(v);
        } else if (k == QLatin1String("mmm"))
            out += r.abbreviatedMonthNames.value(m.date.month() - 1);
        else if (k == QLatin1String("mmmm"))
            out += r.monthNames.value(m.date.month() - 1);
        else if (k == QLatin1String("q"))
            out += QString::number((m.date.month() - 1) / 3 + 1);
        else if (k == QLatin1String("y"))
            out += QString::number(m.date.dayOfYear());
        else if (k == QLatin1String("yy"))
            out += Two(m.date.year() % 100);
        else if (k == QLatin1String("yyyy"))
            out += QString::number(m.date.year()).rightJustified(4, QLatin1Char('0'));
        else if (k == QLatin1String("h") || k == QLatin1String("hh")) {
            // The same folding as in the regional forms, applied only if the pattern has an AM/PM
            // mark.
            const int h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += k.size() == 1 ? QString::number(h) : Two(h);
        } else if (k == QLatin1String("n"))
            out += QString::number(minute);
        else if (k == QLatin1String("nn"))
            out += Two(minute);
        else if (k == QLatin1String("s"))
            out += QString::number(second);
        else if (k == QLatin1String("ss"))
            out += Two(second);
        else if (k == QLatin1String("ttttt"))
            out += RenderRegionalForm(m, r.longTimeFormat);
        else if (k == QLatin1String("c"))
            out += GeneralDate(m);
        else if (k == QLatin1String("am/pm") || k == QLatin1String("a/p")) {
            // The case written is the case shown: "AM/PM", "am/pm", "A/P", "a/p".
            const qsizetype slash = t.raw.indexOf(QLatin1Char('/'));
            // Both halves come from the pattern as typed, one on each side of the slash. The form
            // without a slash takes the regional designators instead.
            out += hour < 12 ? t.raw.left(slash) : t.raw.mid(slash + 1);
        } else if (k == QLatin1String("ampm"))
            out += hour < 12 ? r.amDesignator : r.pmDesignator;
        previous = k;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString FormatText(const QString& value, const QString& pattern) {
    // The second section, if there is one, replaces the first for an empty text: @;"none" shows
    // none.
    const QStringList sections = SplitSections(pattern);
    const QString section = value.isEmpty() && sections.size() > 1 ? sections[1] : sections[0];
    struct T {
        bool placeholder;
        QChar ch;
        QString text;
    };
    std::vector<T> items;
    // The marks "!", "<" and ">" act on the whole text wherever they stand in the section, and
    // write nothing themselves. If both case marks occur, the last one wins.
    bool leftToRight = false;
    int caseMode = 0; // -1 lower, 1 upper
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            items.push_back({true, c, {}});
        } else if (c == QLatin1Char('!')) {
            leftToRight = true;
        } else if (c == QLatin1Char('<')) {
            caseMode = -1;
        } else if (c == QLatin1Char('>')) {
            caseMode = 1;
        } else if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            items.push_back({false, QChar(), QString(section[++i])});
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            items.push_back({false, QChar(), section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            items.push_back({false, QChar(), QString(c)});
        }
    }
    // The case is changed before the length is measured, because an upper-case form can be longer
    // than the original text.
    QString v = caseMode < 0 ? value.toLower() : caseMode > 0 ? value.toUpper() : value;
    int count = 0;
    for (const T& t : items)
        count += t.placeholder ? 1 : 0;
    // Without placeholders the whole text comes first and the literals follow it.
    if (count == 0) {
        QString out;
        for (const T& t : items)
            out += t.text;
        return v + out;
    }
    // Each placeholder gets one character; what is left over goes with the outermost placeholder.
    std::vector<QString> fill(static_cast<size_t>(count));
    const int len = int(v.size());
    for (int p = 0; p < count; ++p) {
        // By default the text is aligned to the right: "ab" under "@@@@" gets indexes -2, -1, 0
        // and 1, so the first two placeholders stay empty. With "!" the text starts at the first
        // placeholder and the empty ones are on the right.
        const int idx = leftToRight ? p : len - count + p;
        if (idx >= 0 && idx < len)
            fill[size_t(p)] = v[idx];
    }
    // Surplus characters are kept, not cut. "abcde" under "@-@" gives abcd-e, as the first
    // placeholder takes 5 - 2 + 1 = 4 characters; under "!@-@" it gives a-bcde.
    if (len > count) {
        if (leftToRight)
            fill[size_t(count - 1)] += v.mid(count);
        else
            fill[0] = v.left(len - count + 1);
    }
    QString out;
    int p = 0;
    for (const T& t : items) {
        if (!t.placeholder) {
            out += t.text;
            continue;
        }
        const QString& f = fill[size_t(p++)];
        // An unfilled @ holds its place with a space, while an unfilled & disappears.
        out += f.isEmpty() && t.ch == QLatin1Char('@') ? QStringLiteral(" ") : f;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

bool IsDateValue(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

// A time alone becomes a fraction of a day, so 18:00 gives 0.75; other values go through CDbl.
double SerialOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    return CDbl(v);
}

// Number of a value for a number pattern; false for a text that is no number.
bool NumberOf(const QVariant& v, double& out) {
    if (v.metaType().id() == QMetaType::QString)
        return TryParseNumber(v.toString(), out);
    // A date under a number pattern is therefore formatted as its serial number.
    out = SerialOf(v);
    return true;
}

// A text is tried as a date first, and as a plain serial number only if that fails.
bool DateSerialOf(const QVariant& v, double& out) {
    if (v.metaType().id() == QMetaType::QString) {
        if (TryParseDate(v.toString(), out))
            return true;
        return TryParseNumber(v.toString(), out);
    }
    out = SerialOf(v);
    return true;
}

// Handles the patterns that are names, in any case. handled turns false only for an unknown name,
// and the returned text then means nothing. A text that cannot be read as the needed number or
// date comes back unchanged with handled still true, so Format does not try it again as a pattern.
QString FormatNamed(const QVariant& value, const QString& name, bool& handled) {
    handled = true;
    const QString n = name.toLower();
    double d = 0;
    // Named number forms go through FormatNumber like typed patterns, and so share its cache and
    // its treatment of the sign.
    auto number = [&](const QString& pattern) {
        if (!NumberOf(value, d))
            return value.toString();
        return FormatNumber(d, pattern);
    };
    // Converts the value once and leaves the choice of the regional form to the callback.
    auto date = [&](auto render) {
        if (!DateSerialOf(value, d))
            return value.toString();
        return render(MomentOf(d));
    };
    const RegionalSettings& r = Regional();
    if (n == QLatin1String("general number"))
        return NumberOf(value, d) ? NumberToText(d) : value.toString();
    if (n == QLatin1String("currency"))
        return number(CurrencyPattern());
    if (n == QLatin1String("fixed"))
        return number(r.digits > 0 ? QStringLiteral("0.") + QString(r.digits, QLatin1Char('0'))
                                   : QStringLiteral("0"));
    if (n == QLatin1String("standard"))
        return number(r.digits > 0 ? QStringLiteral("#,##0.") + QString(r.digits, QLatin1Char('0'))
                                   : QStringLiteral("#,##0"));
    if (n == QLatin1String("percent"))
        return number(QStringLiteral("0.00%"));
    if (n == QLatin1String("scientific"))
        return number(QStringLiteral("0.00E+00"));
    if (n == QLatin1String("yes/no") || n == QLatin1String("true/false") || n == QLatin1String("on/off")) {
        if (!NumberOf(value, d))
            return value.toString();
        // Any nonzero number counts as true, negative ones included.
        if (n == QLatin1String("yes/no"))
            return d != 0 ? QStringLiteral("Oui") : QStringLiteral("Non");
        if (n == QLatin1String("true/false"))
            return d != 0 ? QStringLiteral("Vrai") : QStringLiteral("Faux");
        return d != 0 ? QStringLiteral("Actif") : QStringLiteral("Inactif");
    }
    if (n == QLatin1String("general date"))
        return date([](const Moment& m) { return GeneralDate(m); });
    if (n == QLatin1String("long date"))
        return date([&](const Moment& m) { return RenderRegionalForm(m, r.longDateFormat); });
    // A fixed form in the regional notation, where upper-case MMM is the month; lower-case m would
    // show minutes.
    if (n == QLatin1String("medium date"))
        return date([](const Moment& m) { return RenderRegionalForm(m, QStringLiteral("dd-MMM-yy")); });
    if (n == QLatin1String("short date"))
        return date([&](const Moment& m) { return RenderRegionalForm(m, r.shortDateFormat); });
    if (n == QLatin1String("long time"))
        return date([&](const Moment& m) { return RenderRegionalForm(m, r.longTimeFormat); });
    if (n == QLatin1String("medium time"))
        return date([](const Moment& m) { return RenderRegionalForm(m, QStringLiteral("hh:mm tt")); });
    if (n == QLatin1String("short time"))
        return date([](const Moment& m) { return RenderRegionalForm(m, QStringLiteral("HH:mm")); });
    handled = false;
    return {};
}

} // namespace

QString Format(const QVariant& value, const QString& pattern) {
    // Null and empty values are settled before any conversion and give an empty text. The one
    // exception is null under a number pattern with a fourth section, which is then formatted with
    // the value 0.
    if (IsNull(value) || IsEmpty(value)) {
        const QStringList sections = SplitSections(pattern);
        if (IsNull(value) && sections.size() > 3 && Classify(pattern) == Kind::Number)
            return FormatNumberSection(0, sections[3]);
        return {};
    }
    if (pattern.isEmpty()) {
        if (IsDateValue(value))
            return GeneralDate(MomentOf(SerialOf(value)));
        return CStr(value);
    }
    // Named forms are short words; number patterns never start with a letter.
    if (pattern.size() <= 16 && !pattern.trimmed().isEmpty() && pattern.trimmed().front().isLetter()) {
        bool handled = false;
        const QString named = FormatNamed(value, pattern.trimmed(), handled);
        if (handled)
            return named;
    }

    double d = 0;
    // For numbers and dates, a text that cannot be read as such is returned as it is instead of
    // raising an error here.
    switch (Classify(pattern)) {
    case Kind::Number:
        if (!NumberOf(value, d))
            return value.toString();
        return FormatNumber(d, pattern);
    case Kind::Date:
        if (!DateSerialOf(value, d))
            return value.toString();
        return FormatDate(d, pattern);
    case Kind::Text:
        break;
    }
    return FormatText(CStr(value), pattern);
}

} // namespace basic
