/*
 * Converts values in both directions between callers' variants and SQLite columns. On the way in,
 * ConvertForField turns a variant into the form its field stores, or raises, and BindValue hands
 * the result to a statement. On the way out, a RawColumn is read first and RawValue or RawStored
 * makes a variant of it, which lets a kept row be converted later. Default expressions pass
 * through ParseDefault and then the same ConvertForField, so a default is held to the rules of an
 * assigned value. The two text/number hooks are the only state shared between calls.
 */
#include "platform/db/Values.h"

#include "platform/db/Collation.h"
#include "platform/db/DbError.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace db {

namespace {

// Held in a function so that it is built on first use, whatever order static objects start in. An
// empty hook tests false, which selects the locale code in TextToNumber.
TextToNumberHook& TextHook() {
    static TextToNumberHook hook;
    return hook;
}
NumberToTextHook& NumberHook() {
    static NumberToTextHook hook;
    return hook;
}

// An installed hook decides alone, even on blank text. Otherwise the system locale is tried before
// the C locale, so order matters: under a German locale "1234.56" is refused by the first and read
// by the second, but "1.234" is already 1234 by the first, the dot being a group separator.
std::optional<double> TextToNumber(const QString& text) {
    if (TextHook())
        return TextHook()(text);
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double d = QLocale::system().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString NumberToText(double d) {
    if (NumberHook())
        return NumberHook()(d);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives 0.3. This format writes no
    // group separators, so the one dot it may hold is the decimal point replaced below.
    QString s = QString::number(d, 'g', 15);
    const QString sep = QLocale::system().decimalPoint();
    if (sep != QStringLiteral("."))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

// Bool and the date types are left out on purpose: callers test them separately, since True counts
// as -1 here while Qt would make it 1.
bool IsNumericVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The variant as a number, or 3421.
double NumberOf(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (IsNumericVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QDateTime)
        return DateSerialOf(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return DateSerialOf(v.toDate().startOfDay());
    // Text that does not read as a number falls through to the raise, as do byte arrays and other
    // kinds.
    if (v.typeId() == QMetaType::QString) {
        if (auto d = TextToNumber(v.toString()))
            return *d;
    }
    Raise(err::ConversionError);
}

QVariant IntegerInRange(const FieldInfo& f, double d, double lo, double hi) {
    // NaN compares false with both bounds and would slip past the range test, so it is refused
    // first.
    if (!std::isfinite(d))
        Raise(err::NumericOverflow, f.name);
    double r = std::nearbyint(d); // the default rounding mode rounds half to even
    // The range is tested after rounding: for a Byte, 255.4 becomes 255 and is stored, while 255.5
    // becomes 256 and overflows.
    if (r < lo || r > hi)
        Raise(err::NumericOverflow, f.name);
    return QVariant(qlonglong(r));
}

// A default expression: a quoted text (either quote), a number, or a truth word.
std::optional<QVariant> ParseDefault(const QString& expr) {
    // Two empty results differ: an invalid variant means there is no default, std::nullopt means
    // the expression was not understood. DefaultSqlLiteral raises only on the second.
    QString e = expr.trimmed();
    if (e.isEmpty())
        return QVariant();
    // The size test keeps a lone quote, which is its own first and last character, from counting
    // as a quoted text.
    if (e.size() >= 2 && (e.front() == QLatin1Char('"') || e.front() == QLatin1Char('\'')) &&
        e.back() == e.front()) {
        // Inside the quotes a doubled quote stands for one: 'it''s' gives it's.
        QString inner = e.mid(1, e.size() - 2);
        QString doubled = QString(e.front()) + e.front();
        inner.replace(doubled, QString(e.front()));
        return QVariant(inner);
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (number.match(e).hasMatch())
        return QVariant(e.toDouble());
    // Truth words become numbers, so their final form depends on the field: Yes stores -1 in a
    // Boolean or a Long.
    if (e.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
        e.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0)
        return QVariant(-1.0);
    if (e.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 ||
        e.compare(QStringLiteral("No"), Qt::CaseInsensitive) == 0)
        return QVariant(0.0);
    return std::nullopt;
}

} // namespace

void SetTextToNumberHook(TextToNumberHook hook) {
    TextHook() = std::move(hook);
}
void SetNumberToTextHook(NumberToTextHook hook) {
    NumberHook() = std::move(hook);
}

int CodePointLength(const QString& s) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        // A surrogate without its partner still counts as one, so malformed text has a length too.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool IsNull(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr;
}

double DateSerialOf(const QDateTime& dt) {
    static const QDate epoch(1899, 12, 30);
    // Uses the date and time as the value shows them, with no time zone conversion. 31 Dec 1899
    // 06:00 gives 1.25, and 29 Dec 1899 06:00 gives -1.25.
    double days = double(epoch.daysTo(dt.date()));
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Serials before the epoch keep the time as a positive fraction of the day, as the original did.
    return days >= 0 ? days + frac : days - frac;
}

// The result is in stored form, not in the form ColumnValue returns: Currency is a scaled integer
// and dates are serials. A Boolean has no Null, so Null becomes 0 there.
QVariant ConvertForField(const FieldInfo& f, const QVariant& v) {
    if (IsNull(v))
        return f.type == dbBoolean ? QVariant(qlonglong(0)) : QVariant();
    switch (f.type) {
    case dbText:
    case dbMemo: {
        QString text;
        // Raw bytes are kept as they are in a memo but refused for a text field, whose size is
        // counted in characters.
        if (v.typeId() == QMetaType::QByteArray) {
            if (f.type == dbMemo)
                return v;
            Raise(err::ConversionError, f.name);
        }
        if (v.typeId() == QMetaType::QString)
            text = v.toString();
        else if (v.typeId() == QMetaType::Bool)
            text = v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        else if (IsNumericVariant(v))
            text = NumberToText(v.toDouble());
        else
            text = v.toString();
        if (f.type == dbText && CodePointLength(text) > f.size)
            Raise(err::FieldTooSmall, f.name);
        return QVariant(text);
    }
    case dbLongBinary:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        if (v.typeId() == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        Raise(err::ConversionError, f.name);
    case dbBoolean: {
        // The English and French words are compared first, so they do not depend on the locale or
        // the hook. Other text must read as a number, and any non-zero one is true: "2" stores -1.
        if (v.typeId() == QMetaType::QString) {
            QString t = v.toString().trimmed();
            for (const char* yes : {"True", "Vrai", "-1", "Yes", "Oui"})
                if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                    return QVariant(qlonglong(-1));
            for (const char* no : {"False", "Faux", "0", "No", "Non"})
                if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                    return QVariant(qlonglong(0));
            if (auto d = TextToNumber(t))
                return QVariant(qlonglong(*d != 0 ? -1 : 0));
            Raise(err::ConversionError, f.name);
        }
        return QVariant(qlonglong(NumberOf(v) != 0 ? -1 : 0));
    }
    case dbByte:
        return IntegerInRange(f, NumberOf(v), 0, 255);
    case dbInteger:
        return IntegerInRange(f, NumberOf(v), -32768, 32767);
    case dbLong:
        return IntegerInRange(f, NumberOf(v), -2147483648.0, 2147483647.0);
    // Stored as an integer count of ten-thousandths: 12.34567 becomes 123456.7, rounds to 123457
    // and reads back as 12.3457.
    case dbCurrency: {
        double d = NumberOf(v) * 10000.0;
        // The limit lies just under 2^63 (about 9.22e18), so the cast to a 64-bit integer below
        // cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            Raise(err::NumericOverflow, f.name);
        return QVariant(qlonglong(std::nearbyint(d)));
    }
    case dbSingle: {
        double narrowed = 0;
        if (!JetSingle(NumberOf(v), narrowed))
            Raise(err::NumericOverflow, f.name);
        return QVariant(narrowed);
    }
    case dbDouble:
    // A date is stored as its day serial: noon on 1 Jan 1900 is 2.5.
    case dbDate: {
        double d = NumberOf(v);
        if (!std::isfinite(d))
            Raise(err::NumericOverflow, f.name);
        return QVariant(d);
    }
    default:
        break;
    }
    return v;
}

QVariant DefaultValueOf(const FieldInfo& f) {
    auto parsed = ParseDefault(f.defaultValue);
    if (!parsed || IsNull(*parsed))
        return f.type == dbBoolean ? QVariant(qlonglong(0)) : QVariant();
    // A default that its field refuses, such as 300 for a Byte, gives Null here instead of
    // stopping the caller; DefaultSqlLiteral lets the same error through.
    try {
        return ConvertForField(f, *parsed);
    } catch (const Error&) {
        return QVariant();
    }
}

QString DefaultSqlLiteral(const FieldInfo& f) {
    auto parsed = ParseDefault(f.defaultValue);
    if (!parsed)
        Raise(err::InvalidArgument, f.defaultValue);
    if (IsNull(*parsed))
        return f.type == dbBoolean ? QStringLiteral("0") : QString();
    // Converting first makes the literal match what an assignment would store: 1.5 in a Currency
    // field is written as 15000.
    QVariant stored = ConvertForField(f, *parsed);
    if (IsNull(stored))
        return {};
    if (stored.typeId() == QMetaType::QByteArray)
        return QStringLiteral("X'") + QString::fromLatin1(stored.toByteArray().toHex()) + QLatin1Char('\'');
    // Quotes are doubled so that the text cannot end the literal early: it's becomes 'it''s'.
    if (stored.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + stored.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    if (stored.typeId() == QMetaType::LongLong)
        return QString::number(stored.toLongLong());
    // Seventeen digits bring back the exact double, where the fifteen of NumberToText might not.
    return QString::number(stored.toDouble(), 'g', 17);
}

namespace detail {

// Goes by the variant's type alone and knows nothing of the field, so a field's value must pass
// ConvertForField first. SQLite counts parameters from 1.
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (IsNull(v)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        QByteArray u = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the buffer dies on
        // return.
        sqlite3_bind_text(stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, v.toBool() ? -1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_double(stmt, index, DateSerialOf(v.toDateTime()));
        return;
    case QMetaType::QDate:
        sqlite3_bind_double(stmt, index, DateSerialOf(v.toDate().startOfDay()));
        return;
    default:
        break;
    }
    // Only integer kinds may get here: Double and Float also count as numeric, and would lose
    // their fraction if the switch had not taken them.
    if (IsNumericVariant(v)) {
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    }
    QByteArray u = v.toString().toUtf8();
    sqlite3_bind_text(stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

static_assert(RawColumn().type == SQLITE_NULL);

// Text and blob bytes are copied into the variant, so it outlives the row that c.bytes points
// into.
QVariant RawStored(const RawColumn& c) {
    switch (c.type) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(c.integer));
    case SQLITE_FLOAT:
        return QVariant(c.real);
    case SQLITE_BLOB:
        return QVariant(QByteArray(c.bytes, c.size));
    default:
        return QVariant(QString::fromUtf8(c.bytes, c.size));
    }
}

// When the stored type is not one the field type expects, the value is returned as stored: text in
// a Long column comes back as text.
QVariant RawValue(const RawColumn& c, int16_t type) {
    const int st = c.type;
    if (st == SQLITE_NULL)
        return type == dbBoolean ? QVariant(int(0)) : QVariant();
    switch (type) {
    case dbBoolean:
        // The integer is filled for text, real and blob columns only when the column was read as
        // dbBoolean, so both reads must be given the same type.
        return QVariant(int(c.integer != 0 ? -1 : 0));
    case dbByte:
    case dbInteger:
    case dbLong:
        if (st == SQLITE_INTEGER)
            return QVariant(int(c.integer));
        break;
    case dbCurrency:
        if (st == SQLITE_INTEGER)
            return QVariant(double(c.integer) / 10000.0);
        break;
    case dbSingle:
    case dbDouble:
    case dbDate:
        // Whole numbers held as integers are widened, so callers get a double either way.
        if (st == SQLITE_INTEGER)
            return QVariant(double(c.integer));
        if (st == SQLITE_FLOAT)
            return QVariant(c.real);
        break;
    default:
        break;
    }
    return RawStored(c);
}

QVariant ColumnRaw(sqlite3_stmt* stmt, int col) {
    return RawStored(ReadRawColumn(stmt, col, -1));
}

QVariant ColumnValue(sqlite3_stmt* stmt, int col, int16_t type) {
    return RawValue(ReadRawColumn(stmt, col, type), type);
}

} // namespace detail

} // namespace db
