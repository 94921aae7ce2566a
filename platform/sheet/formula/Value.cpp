/*
 * Converts cell values to the numbers and texts that formulas read, and error codes to and from
 * their written form. ToNumber and ToText switch on the stored kind and hand an error back as the
 * other alternative of their result. Texts are read by CanonicalTextToNumber and numbers written
 * by NumberToCanonicalText, so both directions use "." whatever the locale.
 */
#include "platform/sheet/formula/Value.h"

#include <cmath>

namespace sheet::formula {

namespace {
// In the order of ErrorCode, whose values start at 1: Div0 (2) is at index 1.
const char* const kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
}

QString ErrorText(ErrorCode code) {
    return QString::fromLatin1(kErrorTexts[static_cast<int>(code) - 1]);
}

std::optional<ErrorCode> ErrorFromText(const QString& text) {
    for (int i = 0; i < 7; ++i) {
        if (text.compare(QLatin1String(kErrorTexts[i]), Qt::CaseInsensitive) == 0)
            return static_cast<ErrorCode>(i + 1);
    }
    return std::nullopt;
}

std::variant<double, ErrorCode> Value::ToNumber() const {
    switch (GetKind()) {
    case Kind::Empty:
        return 0.0;
    case Kind::Number:
        return NumberValue();
    case Kind::Boolean:
        return BooleanValue() ? 1.0 : 0.0;
    case Kind::Error:
        return ErrorValue();
    case Kind::Text:
        // An empty text is not an empty cell: it gives #VALUE!, where Kind::Empty gives 0.
        if (auto n = CanonicalTextToNumber(TextValue()))
            return *n;
        return ErrorCode::Value;
    }
    return ErrorCode::Value;
}

std::variant<QString, ErrorCode> Value::ToText() const {
    switch (GetKind()) {
    case Kind::Empty:
        return QString();
    case Kind::Number:
        return NumberToCanonicalText(NumberValue());
    case Kind::Boolean:
        return QString::fromLatin1(BooleanValue() ? "TRUE" : "FALSE");
    case Kind::Error:
        return ErrorValue();
    case Kind::Text:
        return TextValue();
    }
    return QString();
}

QString Value::DisplayText() const {
    if (IsError())
        return ErrorText(ErrorValue());
    // Errors have returned above, so ToText holds a QString here; std::get would throw on the
    // other alternative.
    return std::get<QString>(ToText());
}

QString NumberToCanonicalText(double v) {
    // Also catches -0.0, and keeps zero out of the exponent form below.
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    const double mag = std::fabs(v);
    QString s;
    if (mag >= 1e15 || mag < 1e-9) {
        // One digit before the point and 14 after it make 15 significant digits.
        s = QString::number(v, 'E', 14);
        // Mantissa without trailing zeros, exponent without padding: 1.5E+20.
        const qsizetype e = s.indexOf(QLatin1Char('E'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        const QChar sign = exp.at(0);
        exp = exp.mid(1);
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + sign + exp;
    } else {
        s = QString::number(v, 'g', 15);
        // Form 'g' turns to an exponent below 1e-4. For 0.00001234 the floor of log10 is -5,
        // giving 15 + 5 - 1 = 19 decimals, which is again 15 significant digits.
        if (s.contains(QLatin1Char('e'))) {
            // Small magnitudes written out in full, as general format shows them.
            s = QString::number(v, 'f', 15 - static_cast<int>(std::floor(std::log10(mag))) - 1);
            if (s.contains(QLatin1Char('.'))) {
                while (s.endsWith(QLatin1Char('0')))
                    s.chop(1);
                if (s.endsWith(QLatin1Char('.')))
                    s.chop(1);
            }
        }
    }
    return s;
}

std::optional<double> CanonicalTextToNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double scale = 1;
    if (t.endsWith(QLatin1Char('%'))) {
        // "12.5 %" leaves "12.5" once the sign and the blank are gone, and returns 0.125.
        scale = 0.01;
        t.chop(1);
        t = t.trimmed();
    }
    // Only the characters of a plain number: no hexadecimal, no "inf"/"nan", no blanks inside.
    bool digit = false;
    for (QChar c : t) {
        if (c.isDigit())
            digit = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char('+') && c != QLatin1Char('-') &&
                 c != QLatin1Char('e') && c != QLatin1Char('E'))
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d * scale;
}

} // namespace sheet::formula
