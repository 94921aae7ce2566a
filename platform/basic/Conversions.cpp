#include "platform/basic/Conversions.h"

#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Regional.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace basic {

namespace {

enum class Parsed { Ok, NotNumber, Overflow };

// The nearest integer, ties to the even one. The rounding of the processor, which rounds so by
// default, without the branches on the fraction that the prices' random digits mispredict; a
// zero keeps its sign and a small negative value rounds to a plus zero.
double RoundHalfEven(double v) {
    // The negated comparison also catches NaN. From 2^52 upwards a double has no fraction bits
    // left, so there is nothing to round.
    if (!(std::fabs(v) < 4503599627370496.0) || v == 0)
        return v; // already whole, or no number
    // 2.5 gives 2 and 3.5 gives 4. For -0.3 nearbyint yields -0.0, which adding 0.0 turns into
    // plain 0.
    return std::nearbyint(v) + 0.0;
}

// Decimal text with "." into a double, without the C library's locale getting a say.
Parsed DecimalFromAscii(const std::string& ascii, double& out) {
    double v = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // Checked before the range error because from_chars moves ptr past the whole number even when
    // the value is out of range; trailing characters are thus refused in both cases.
    if (ptr != last)
        return Parsed::NotNumber;
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large overflows. The mantissa's digits before the point
        // plus the exponent tell which one happened.
        const auto e = ascii.find_first_of("eE");
        long exponent = 0;
        if (e != std::string::npos)
            exponent = std::strtol(ascii.c_str() + e + 1, nullptr, 10);
        const std::string mantissa = ascii.substr(0, e);
        const auto dot = mantissa.find('.');
        const std::string whole = mantissa.substr(0, dot);
        const auto firstDigit = whole.find_first_not_of("+-0");
        const long wholeDigits = firstDigit == std::string::npos ? 0 : long(whole.size() - firstDigit);
        // "1e400" has 1 whole digit, and 1 + 400 is above 0, so it overflows; "1e-400" gives 1 -
        // 400 and becomes 0.
        if (wholeDigits + exponent > 0)
            return Parsed::Overflow;
        out = 0;
        return Parsed::Ok;
    }
    if (ec != std::errc())
        return Parsed::NotNumber;
    out = v;
    return Parsed::Ok;
}

// "&H" / "&O" digits (already without prefix) into the 16-bit or 32-bit value they stand for.
Parsed RadixValue(const QString& digits, int radix, double& out) {
    if (digits.isEmpty())
        return Parsed::NotNumber;
    uint64_t v = 0;
    for (QChar c : digits) {
        const int d = c.isDigit() ? c.digitValue() : (c.toUpper().unicode() - 'A' + 10);
        v = v * uint64_t(radix) + uint64_t(d);
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit accumulator cannot wrap however long the text is.
        if (v > 0xFFFFFFFFull)
            return Parsed::Overflow;
    }
    // The size of the value, not the number of digits, picks the width: FFFF is read as 16 bits
    // and gives -1, 10000 gives 65536, and FFFFFFFF gives -1 again as 32 bits.
    if (v <= 0xFFFF)
        out = static_cast<int16_t>(static_cast<uint16_t>(v));
    else
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return Parsed::Ok;
}

bool IsRadixDigit(QChar c, int radix) {
    if (radix == 16)
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
    return c >= QLatin1Char('0') && c <= QLatin1Char('7');
}

bool IsSpaceLike(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\t');
}

// Peels the text from the outside in: blanks, parentheses, then currency symbol and sign at either
// end. What remains must be digits with an optional exponent, which are rebuilt as plain ASCII for
// DecimalFromAscii. out is written only when the result is Ok.
Parsed ParseRegional(const QString& text, double& out) {
    const RegionalSettings& r = Regional();
    QString s = text;
    auto trim = [](QString& t) {
        qsizetype b = 0, e = t.size();
        while (b < e && IsSpaceLike(t[b]))
            ++b;
        while (e > b && IsSpaceLike(t[e - 1]))
            --e;
        t = t.mid(b, e - b);
    };
    trim(s);
    if (s.isEmpty())
        return Parsed::NotNumber;

    if (s.startsWith(QLatin1Char('&')) && s.size() > 1) {
        const QChar kind = s[1].toUpper();
        // Without H or O after the ampersand the digits are octal and start right behind it, so
        // "&17" gives 15.
        const int radix = kind == QLatin1Char('H') ? 16 : 8;
        const QString digits = s.mid(kind == QLatin1Char('H') || kind == QLatin1Char('O') ? 2 : 1);
        for (QChar c : digits)
            if (!IsRadixDigit(c, radix))
                return Parsed::NotNumber;
        return RadixValue(digits, radix, out);
    }

    bool negative = false;
    bool signSeen = false;
    auto takeCurrency = [&](bool atStart) {
        if (r.currencySymbol.isEmpty())
            return;
        if (atStart && s.startsWith(r.currencySymbol)) {
            s.remove(0, r.currencySymbol.size());
            trim(s);
        } else if (!atStart && s.endsWith(r.currencySymbol)) {
            s.chop(r.currencySymbol.size());
            trim(s);
        }
    };
    auto takeSign = [&](bool atStart) {
        if (s.isEmpty() || signSeen)
            return;
        const QChar c = atStart ? s.front() : s.back();
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            negative = c == QLatin1Char('-');
            signSeen = true;
            if (atStart)
                s.remove(0, 1);
            else
                s.chop(1);
            trim(s);
        }
    };
    // Parentheses mean a negative amount: "(12)" gives -12. Setting signSeen as well stops a
    // second sign from being taken, so "(-12)" fails at the minus in the digit loop.
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        s = s.mid(1, s.size() - 2);
        trim(s);
        negative = signSeen = true;
    }
    // The symbol is tried before and after the sign at each end, so with "$" as the symbol "$-5",
    // "-$5", "5-$" and "5$-" all give -5. The order matters, as each step sees only the outermost
    // characters left.
    takeCurrency(true);
    takeSign(true);
    takeCurrency(true);
    takeCurrency(false);
    takeSign(false);
    takeCurrency(false);

    // When the regional group separator is some kind of space, each kind that IsSpaceLike knows is
    // accepted, so a typed plain space matches a no-break one.
    const bool spaceGroups = IsSpaceLike(r.thousandsSeparator);
    std::string ascii;
    ascii.reserve(size_t(s.size()) + 1);
    if (negative)
        ascii += '-';
    int mantissaDigits = 0;
    bool inFraction = false;
    qsizetype i = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ascii += char(c.unicode());
            ++mantissaDigits;
        } else if (c == r.decimalSeparator && !inFraction) {
            ascii += '.';
            inFraction = true;
        } else if (!inFraction && mantissaDigits > 0 &&
                   (c == r.thousandsSeparator || (spaceGroups && IsSpaceLike(c)))) {
            continue;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return Parsed::NotNumber;
    if (i < s.size()) {
        const QChar e = s[i].toUpper();
        // D is accepted as an exponent letter too and rewritten as e, so "1D3" gives 1000.
        if (e != QLatin1Char('E') && e != QLatin1Char('D'))
            return Parsed::NotNumber;
        ascii += 'e';
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ascii += char(s[i++].unicode());
        int expDigits = 0;
        for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i, ++expDigits)
            ascii += char(s[i].unicode());
        // An exponent letter without digits is refused here, unlike in Val, and so is anything
        // left after the exponent.
        if (expDigits == 0 || i < s.size())
            return Parsed::NotNumber;
    }
    return DecimalFromAscii(ascii, out);
}

// Tells the two failures apart: "1e400" raises Overflow, "abc" raises TypeMismatch.
double TextToDouble(const QString& text) {
    double v = 0;
    switch (ParseRegional(text, v)) {
    case Parsed::Ok:
        return v;
    case Parsed::Overflow:
        Raise(err::Overflow);
    case Parsed::NotNumber:
        break;
    }
    Raise(err::TypeMismatch);
}

bool IsIntegerType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void RaiseInvalidUseOfNull() {
    Raise(err::InvalidUseOfNull);
}

double ToDouble(const QVariant& value) {
    if (IsEmpty(value))
        return 0;
    if (IsNull(value))
        RaiseInvalidUseOfNull();
    const int id = value.metaType().id();
    if (IsIntegerType(id))
        return value.toDouble();
    switch (id) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return TextToDouble(value.toString());
    case QMetaType::QChar:
        return TextToDouble(QString(value.toChar()));
    case QMetaType::QDateTime:
        return DateSerialFromDateTime(value.toDateTime());
    case QMetaType::QDate:
        return DateSerialFromDate(value.toDate());
    case QMetaType::QTime:
        // The time becomes a fraction of a day: 18:00 is 64800000 ms and gives 0.75.
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        Raise(err::TypeMismatch);
    }
}

// Range checks come after rounding, so for 16 bits 32767.4 gives 32767 while 32767.5 rounds to
// 32768 and overflows. T must be narrow enough for a double to hold its limits exactly, as the
// 16-bit and 32-bit types used here are.
template <typename T> T ToWhole(const QVariant& value) {
    const int id = value.metaType().id();
    // Integers are compared as integers, because a double would lose the low digits of large
    // 64-bit values.
    if (value.isValid() && IsIntegerType(id)) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // An unsigned value above LLONG_MAX would turn negative in v and could pass the range
        // test.
        const bool unsignedBig = id == QMetaType::ULongLong && value.toULongLong() > uint64_t(LLONG_MAX);
        if (!ok || unsignedBig || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            Raise(err::Overflow);
        return static_cast<T>(v);
    }
    const double d = ToDouble(value);
    // NaN fails both range comparisons below and would otherwise reach the cast, whose result is
    // then undefined.
    if (std::isnan(d))
        Raise(err::Overflow);
    const double r = RoundHalfEven(d);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        Raise(err::Overflow);
    return static_cast<T>(r);
}

} // namespace

bool IsEmpty(const QVariant& value) {
    return !value.isValid();
}

// Looks at the stored type, which NullValue sets; an invalid variant is Empty and not Null.
bool IsNull(const QVariant& value) {
    return value.metaType().id() == QMetaType::Nullptr;
}

QVariant NullValue() {
    return QVariant::fromValue(nullptr);
}

bool IsNumeric(const QVariant& value) {
    if (IsEmpty(value))
        return true;
    const int id = value.metaType().id();
    if (IsIntegerType(id) || id == QMetaType::Bool || id == QMetaType::Double || id == QMetaType::Float)
        return true;
    if (id == QMetaType::QString || id == QMetaType::QChar) {
        double d = 0;
        return ParseRegional(value.toString(), d) == Parsed::Ok;
    }
    return false;
}

int16_t CInt(double value) {
    return ToWhole<int16_t>(QVariant(value));
}
int16_t CInt(const QVariant& value) {
    return ToWhole<int16_t>(value);
}
int32_t CLng(double value) {
    return ToWhole<int32_t>(QVariant(value));
}
int32_t CLng(const QVariant& value) {
    return ToWhole<int32_t>(value);
}

float CSng(const QVariant& value) {
    const double d = ToDouble(value);
    // Infinity and NaN pass through unchanged; only a finite value beyond the float range is an
    // error.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        Raise(err::Overflow);
    return static_cast<float>(d);
}

double CDbl(const QVariant& value) {
    return ToDouble(value);
}

QString NumberToText(double value, int significantDigits) {
    // Also catches negative zero, which would otherwise print with a minus sign.
    if (value == 0)
        return QStringLiteral("0");
    // Rounding to the given digits hides binary noise: 0.1 + 0.2 prints as 0.3 with 15 digits. The
    // g format turns to an exponent once the number needs more digits than that, so 1e15 gives
    // "1E+15".
    QString s = QString::number(value, 'g', significantDigits);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    const QChar dp = Regional().decimalSeparator;
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

// Raises nothing: malformed and overflowing text both return false and leave result untouched.
bool TryParseNumber(const QString& text, double& result) {
    return ParseRegional(text, result) == Parsed::Ok;
}

QString CStr(const QVariant& value) {
    if (IsEmpty(value))
        return {};
    if (IsNull(value))
        RaiseInvalidUseOfNull();
    const int id = value.metaType().id();
    if (IsIntegerType(id))
        return value.toString();
    switch (id) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return NumberToText(value.toDouble(), 15);
    case QMetaType::Float:
        // Seven digits suit a float: 0.1 widened to double would show as 0.100000001490116 with
        // fifteen.
        return NumberToText(double(value.toFloat()), 7);
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return Format(value);
    default:
        if (value.canConvert<QString>())
            return value.toString();
        Raise(err::TypeMismatch);
    }
}

bool CBool(const QVariant& value) {
    if (IsEmpty(value))
        return false;
    if (IsNull(value))
        RaiseInvalidUseOfNull();
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool();
    // The English and French words are tried first; other text must be a number, so "2" is true,
    // "0" is false and "abc" raises TypeMismatch.
    if (id == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("Vrai"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("Faux"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return ToDouble(value) != 0.0;
}

// Reads the longest number at the start of the text and ignores the rest, so text without one
// gives 0 instead of an error. Blanks are skipped even between digits: "1 2 3abc" gives 123. Only
// "." is a decimal point whatever the regional settings, so "12,5" gives 12.
double Val(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n &&
               (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\n')))
            ++i;
    };
    auto isDigit = [&](qsizetype k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };

    skipBlanks();
    if (i < n && text[i] == QLatin1Char('&')) {
        ++i;
        skipBlanks();
        int radix = 8;
        if (i < n && text[i].toUpper() == QLatin1Char('H')) {
            radix = 16;
            ++i;
        } else if (i < n && text[i].toUpper() == QLatin1Char('O')) {
            ++i;
        }
        QString digits;
        for (skipBlanks(); i < n && IsRadixDigit(text[i], radix); ++i, skipBlanks())
            digits += text[i];
        if (digits.isEmpty())
            return 0;
        double v = 0;
        if (RadixValue(digits, radix, v) == Parsed::Overflow)
            Raise(err::Overflow);
        return v;
    }

    std::string ascii;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (skipBlanks(); i < n; ++i, skipBlanks()) {
        if (isDigit(i)) {
            ascii += char(text[i].unicode());
            ++digits;
        } else if (text[i] == QLatin1Char('.') && !point) {
            ascii += '.';
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return 0;
    // The exponent is read with its own index and appended only when complete: "1 D 2" gives 100,
    // while "5 Euro" stays 5.
    if (i < n && (text[i].toUpper() == QLatin1Char('E') || text[i].toUpper() == QLatin1Char('D'))) {
        // The exponent counts only when digits follow it.
        qsizetype k = i + 1;
        auto skipAt = [&](qsizetype& p) {
            while (p < n && (text[p] == QLatin1Char(' ') || text[p] == QLatin1Char('\t') ||
                             text[p] == QLatin1Char('\n')))
                ++p;
        };
        skipAt(k);
        std::string exponent = "e";
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-'))) {
            exponent += char(text[k].unicode());
            ++k;
            skipAt(k);
        }
        int expDigits = 0;
        for (; isDigit(k); ++k, skipAt(k), ++expDigits)
            exponent += char(text[k].unicode());
        if (expDigits > 0)
            ascii += exponent;
    }
    if (ascii == "-" || ascii == "-.")
        return 0;
    if (ascii.back() == '.')
        ascii.pop_back();
    double v = 0;
    if (DecimalFromAscii(ascii, v) == Parsed::Overflow)
        Raise(err::Overflow);
    // Adding 0.0 turns the negative zero read from "-0" into plain zero.
    return v + 0.0;
}

// Rounds towards minus infinity, so -2.5 gives -3, where Fix drops the fraction and gives -2.
double Int(double value) {
    return std::floor(value);
}

double Fix(double value) {
    return std::trunc(value);
}

// Ties are judged on the scaled double: 0.125 to 2 digits scales to exactly 12.5 and gives 0.12,
// while 1.005 scales to just under 100.5 and gives 1.
double Round(double value, int digits) {
    if (digits < 0)
        Raise(err::InvalidProcedureCall);
    if (!std::isfinite(value) || digits > 22)
        return value;
    // The powers of ten up to 1e22 are exact doubles, the values pow gives for them: a table
    // spares the call on every rounding of a priced line.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double scale = powers[digits];
    const double scaled = value * scale;
    // A scaled value this large has no fraction left, so rounding could only add error from the
    // division; an overflow to infinity also returns the value as it came.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return value;
    return RoundHalfEven(scaled) / scale;
}

QString Hex(int64_t value) {
    // Negative values that fit 32 bits print as 32 bits, so -1 gives "FFFFFFFF"; lower ones print
    // all 64 bits. Oct follows the same rule.
    if (value < 0 && value >= INT32_MIN)
        return QString::number(uint32_t(int32_t(value)), 16).toUpper();
    return QString::number(uint64_t(value), 16).toUpper();
}

QString Oct(int64_t value) {
    if (value < 0 && value >= INT32_MIN)
        return QString::number(uint32_t(int32_t(value)), 8);
    return QString::number(uint64_t(value), 8);
}

} // namespace basic

namespace basic {

// Clamps while still a double, because converting an out-of-range double to int is undefined. With
// limits 0 and 10, 3.9 gives 3 and 1e20 gives 10. low must not exceed high, as std::clamp
// requires.
int ClampToInt(double value, int low, int high) {
    if (std::isnan(value))
        return low;
    return int(std::clamp(std::trunc(value), double(low), double(high)));
}

} // namespace basic
