#include "platform/sheet/formula/FunctionRepository.h"

#include "platform/sheet/formula/Evaluator.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace sheet::formula {

namespace {

// Inside the library an argument of the wrong kind is thrown as its error value and turned into the
// result by Call, so each function reads its arguments in a straight line.
[[noreturn]] void Throw(ErrorCode e) {
    throw e;
}

Value Arg(Evaluator& ev, const Operand& o) {
    return o.missing ? Value() : ev.Deref(o);
}

double NumOf(const Value& v) {
    const auto n = v.ToNumber();
    if (auto e = std::get_if<ErrorCode>(&n))
        Throw(*e);
    return std::get<double>(n);
}

double Num(Evaluator& ev, const Operand& o) {
    return NumOf(Arg(ev, o));
}
double Num(Evaluator& ev, Operand* a, int argc, int i, double def) {
    return i < argc && !a[i].missing ? Num(ev, a[i]) : def;
}

QString TextOf(const Value& v) {
    const auto t = v.ToText();
    if (auto e = std::get_if<ErrorCode>(&t))
        Throw(*e);
    return std::get<QString>(t);
}
QString Text(Evaluator& ev, const Operand& o) {
    return TextOf(Arg(ev, o));
}

bool BoolOf(const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::Empty:
        return false;
    case Value::Kind::Boolean:
        return v.BooleanValue();
    case Value::Kind::Number:
        return v.NumberValue() != 0;
    case Value::Kind::Error:
        Throw(v.ErrorValue());
    case Value::Kind::Text:
        if (v.TextValue().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.TextValue().compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        Throw(ErrorCode::Value);
    }
    return false;
}
bool Bool(Evaluator& ev, const Operand& o) {
    return BoolOf(Arg(ev, o));
}

Operand N(double v) {
    if (!std::isfinite(v))
        return Operand::Error(ErrorCode::Num);
    return Operand::Of(Value::Number(v));
}
Operand S(const QString& s) {
    return Operand::Of(Value::Text(s));
}
Operand B(bool b) {
    return Operand::Of(Value::Boolean(b));
}

// A reference of one area, as lookups and criteria read their tables.
const Area& RefArg(const Operand& o) {
    if (!o.isRef) {
        if (o.value.IsError())
            Throw(o.value.ErrorValue());
        Throw(ErrorCode::Value);
    }
    if (!o.more.empty())
        Throw(ErrorCode::Value);
    return o.area;
}

// The non-empty cells of every area of a reference.
template <typename F> void ForEachCellOf(Evaluator& ev, const Operand& o, F&& f) {
    for (int k = 0; k < o.AreaCount(); ++k)
        ev.Access().ForEachCell(o.AreaAt(k), f);
}

// --- rounding on the decimal value -----------------------------------------------------------

enum class RoundMode { HalfAway, Up, Down };

// The scaled value is read back at 15 significant digits so that 2.675 * 100 counts as 267.5 and
// not as the 267.49999999999997 that binary arithmetic gives.
double RoundDigits(double x, double digitsArg, RoundMode mode) {
    if (!std::isfinite(x) || x == 0)
        return x;
    int digits = static_cast<int>(std::trunc(digitsArg));
    if (digits > 15)
        return x;
    if (digits < -15)
        return 0;
    const double p = std::pow(10.0, std::abs(digits));
    double v = digits >= 0 ? x * p : x / p;
    if (std::fabs(v) >= 1e15)
        return x;
    v = QString::number(v, 'g', 15).toDouble();
    double r = 0;
    switch (mode) {
    case RoundMode::HalfAway:
        r = std::round(v);
        break;
    case RoundMode::Up:
        r = v < 0 ? -std::ceil(-v) : std::ceil(v);
        break;
    case RoundMode::Down:
        r = std::trunc(v);
        break;
    }
    return digits >= 0 ? r / p : r * p;
}

// --- walking arguments -----------------------------------------------------------------------

// Numbers of the arguments as the aggregate functions read them: in referenced cells only numbers
// count (texts and logicals are skipped, an error is the result); typed arguments are converted.
template <typename F> void ForEachNumber(Evaluator& ev, Operand* a, int argc, F&& f) {
    for (int i = 0; i < argc; ++i) {
        if (a[i].isRef) {
            std::optional<ErrorCode> err;
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                if (err)
                    return;
                if (v.IsNumber())
                    f(v.NumberValue());
                else if (v.IsError())
                    err = v.ErrorValue();
            });
            if (err)
                Throw(*err);
        } else if (a[i].missing) {
            f(0.0);
        } else {
            f(NumOf(a[i].value));
        }
    }
}

// Logicals for AND and OR: numbers and logicals count, texts in cells are skipped.
template <typename F> int ForEachLogical(Evaluator& ev, Operand* a, int argc, F&& f) {
    int count = 0;
    for (int i = 0; i < argc; ++i) {
        if (a[i].isRef) {
            std::optional<ErrorCode> err;
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                if (err)
                    return;
                if (v.IsNumber() || v.IsBoolean()) {
                    f(BoolOf(v));
                    ++count;
                } else if (v.IsError()) {
                    err = v.ErrorValue();
                }
            });
            if (err)
                Throw(*err);
        } else if (!a[i].missing) {
            f(BoolOf(a[i].value));
            ++count;
        }
    }
    return count;
}

// --- criteria and matching -------------------------------------------------------------------

// "*" any run, "?" one character, "~" escapes the next one; without regard to case.
bool WildMatch(const QString& pat, int pi, const QString& txt, int ti) {
    while (pi < pat.size()) {
        const QChar pc = pat.at(pi);
        if (pc == QLatin1Char('*')) {
            while (pi < pat.size() && pat.at(pi) == QLatin1Char('*'))
                ++pi;
            if (pi == pat.size())
                return true;
            for (int k = ti; k <= txt.size(); ++k) {
                if (WildMatch(pat, pi, txt, k))
                    return true;
            }
            return false;
        }
        if (ti >= txt.size())
            return false;
        if (pc == QLatin1Char('?')) {
            ++pi;
            ++ti;
            continue;
        }
        QChar lit = pc;
        if (pc == QLatin1Char('~') && pi + 1 < pat.size()) {
            lit = pat.at(pi + 1);
            ++pi;
        }
        if (lit.toCaseFolded() != txt.at(ti).toCaseFolded())
            return false;
        ++pi;
        ++ti;
    }
    return ti == txt.size();
}

bool HasWildcards(const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('~'));
}

struct Criterion {
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    Value operand;
};

Criterion MakeCriterion(const Value& v) {
    Criterion c;
    if (v.IsError())
        Throw(v.ErrorValue());
    if (!v.IsText()) {
        c.operand = v.IsEmpty() ? Value::Text(QString()) : v;
        return c;
    }
    QString t = v.TextValue();
    static const struct {
        const char* text;
        Criterion::Op op;
    } ops[] = {{"<=", Criterion::Le}, {">=", Criterion::Ge}, {"<>", Criterion::Ne},
               {"<", Criterion::Lt},  {">", Criterion::Gt},  {"=", Criterion::Eq}};
    for (const auto& o : ops) {
        if (t.startsWith(QLatin1String(o.text))) {
            c.op = o.op;
            t = t.mid(static_cast<qsizetype>(strlen(o.text)));
            break;
        }
    }
    if (auto n = CanonicalTextToNumber(t))
        c.operand = Value::Number(*n);
    else if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        c.operand = Value::Boolean(true);
    else if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        c.operand = Value::Boolean(false);
    else
        c.operand = Value::Text(t);
    return c;
}

bool Matches(const Criterion& c, const Value& cell) {
    const Value& o = c.operand;
    if (o.IsText() && o.TextValue().isEmpty() && (c.op == Criterion::Eq || c.op == Criterion::Ne)) {
        const bool empty = cell.IsEmpty() || (cell.IsText() && cell.TextValue().isEmpty());
        return c.op == Criterion::Eq ? empty : !cell.IsEmpty();
    }
    bool same = false;
    int cmp = 0;
    if (o.IsNumber() && cell.IsNumber()) {
        same = true;
        cmp = cell.NumberValue() < o.NumberValue() ? -1 : (cell.NumberValue() > o.NumberValue() ? 1 : 0);
    } else if (o.IsText() && cell.IsText()) {
        same = true;
        if (c.op == Criterion::Eq || c.op == Criterion::Ne)
            cmp = WildMatch(o.TextValue(), 0, cell.TextValue(), 0) ? 0 : 1;
        else
            cmp = cell.TextValue().compare(o.TextValue(), Qt::CaseInsensitive);
    } else if (o.IsBoolean() && cell.IsBoolean()) {
        same = true;
        cmp = static_cast<int>(cell.BooleanValue()) - static_cast<int>(o.BooleanValue());
    }
    if (!same)
        return c.op == Criterion::Ne;
    switch (c.op) {
    case Criterion::Eq:
        return cmp == 0;
    case Criterion::Ne:
        return cmp != 0;
    case Criterion::Lt:
        return cmp < 0;
    case Criterion::Le:
        return cmp <= 0;
    case Criterion::Gt:
        return cmp > 0;
    case Criterion::Ge:
        return cmp >= 0;
    }
    return false;
}

// Cells of `area` that meet `c`, empty ones included only when the criterion can match them.
template <typename F> void ForEachMatch(Evaluator& ev, const Area& area, const Criterion& c, F&& f) {
    if (Matches(c, Value())) {
        for (int r = area.rect.row1; r <= area.rect.row2; ++r) {
            for (int col = area.rect.col1; col <= area.rect.col2; ++col) {
                if (Matches(c, ev.CellAt(area.sheet, r, col)))
                    f(r, col);
            }
        }
        return;
    }
    ev.Access().ForEachCell(area, [&](int r, int col, const Value& v) {
        if (Matches(c, v))
            f(r, col);
    });
}

// Position (0-based) of `key` along a row or column of cells, as the lookup functions search.
// exact: first equal value (wildcards for texts); sorted: last value not above the key.
std::optional<int> Lookup(Evaluator& ev, int sheet, int fixed, int from, int to, bool alongRows,
                          const Value& key, int matchType) {
    auto at = [&](int i) {
        return alongRows ? ev.CellAt(sheet, from + i, fixed) : ev.CellAt(sheet, fixed, from + i);
    };
    const int n = to - from + 1;
    const bool wild = key.IsText() && HasWildcards(key.TextValue());
    std::optional<int> best;
    for (int i = 0; i < n; ++i) {
        const Value v = at(i);
        if (matchType == 0) {
            if (wild && v.IsText()) {
                if (WildMatch(key.TextValue(), 0, v.TextValue(), 0))
                    return i;
            } else if (!v.IsEmpty() && v.GetKind() == key.GetKind() && CompareForLookup(v, key) == 0) {
                return i;
            }
            continue;
        }
        if (v.IsEmpty() || v.IsError())
            continue;
        const bool sameKind = (v.IsNumber() && key.IsNumber()) || (v.IsText() && key.IsText()) ||
                              (v.IsBoolean() && key.IsBoolean());
        if (!sameKind)
            continue;
        const int c = CompareForLookup(v, key);
        if (matchType > 0) {
            if (c <= 0)
                best = i;
            else
                break;
        } else {
            if (c >= 0)
                best = i;
            else
                break;
        }
    }
    return best;
}

// --- number formats for TEXT and FIXED -------------------------------------------------------

QStringList Sections(const QString& code) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
        if (c == QLatin1Char('\\') && i + 1 < code.size())
            cur += code.at(++i);
    }
    out << cur;
    return out;
}

QString GroupDigits(const QString& digits, QChar sep) {
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits.at(i);
        const int left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out += sep;
    }
    return out;
}

bool IsDateCode(const QString& sec) {
    bool quoted = false;
    for (QChar c : sec) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && QStringLiteral("dDyYhHsS").contains(c))
            return true;
    }
    return false;
}

QString FormatDate(double serial, const QString& sec) {
    static const QDate epoch(1899, 12, 30);
    const double days = std::floor(serial);
    const QDate d = epoch.addDays(static_cast<qint64>(days));
    long long secs = std::llround((serial - days) * 86400.0);
    if (secs >= 86400)
        secs = 86399;
    const int hh = static_cast<int>(secs / 3600);
    const int mi = static_cast<int>(secs / 60 % 60);
    const int ss = static_cast<int>(secs % 60);
    QString out;
    bool lastWasHour = false;
    const QLocale loc;
    for (int i = 0; i < sec.size();) {
        const QChar c = sec.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = sec.indexOf(QLatin1Char('"'), i + 1);
            out += sec.mid(i + 1, (end < 0 ? sec.size() : end) - i - 1);
            i = end < 0 ? static_cast<int>(sec.size()) : static_cast<int>(end) + 1;
            continue;
        }
        int run = 1;
        while (i + run < sec.size() && sec.at(i + run).toLower() == c.toLower())
            ++run;
        const QChar lc = c.toLower();
        if (lc == QLatin1Char('y')) {
            out += run <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                            : QString::number(d.year());
        } else if (lc == QLatin1Char('d')) {
            out += run == 1   ? QString::number(d.day())
                   : run == 2 ? QString::number(d.day()).rightJustified(2, QLatin1Char('0'))
                   : run == 3 ? loc.dayName(d.dayOfWeek(), QLocale::ShortFormat)
                              : loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
        } else if (lc == QLatin1Char('m')) {
            // Minutes right after hours or right before seconds, months otherwise.
            bool minutes = false;
            if (run <= 2) {
                int j = i + run;
                while (j < sec.size() && (sec.at(j) == QLatin1Char(':') || sec.at(j) == QLatin1Char(' ')))
                    ++j;
                minutes =
                    lastWasHour || (j > i + run && j < sec.size() && sec.at(j).toLower() == QLatin1Char('s'));
            }
            if (minutes)
                out +=
                    run == 1 ? QString::number(mi) : QString::number(mi).rightJustified(2, QLatin1Char('0'));
            else
                out += run == 1   ? QString::number(d.month())
                       : run == 2 ? QString::number(d.month()).rightJustified(2, QLatin1Char('0'))
                       : run == 3 ? loc.monthName(d.month(), QLocale::ShortFormat)
                                  : loc.monthName(d.month(), QLocale::LongFormat);
        } else if (lc == QLatin1Char('h')) {
            out += run == 1 ? QString::number(hh) : QString::number(hh).rightJustified(2, QLatin1Char('0'));
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(ss) : QString::number(ss).rightJustified(2, QLatin1Char('0'));
        } else {
            out += QString(run, c);
        }
        if (lc != QLatin1Char(':') && lc != QLatin1Char(' '))
            lastWasHour = lc == QLatin1Char('h');
        i += run;
    }
    return out;
}

// Number formats of the spreadsheet kind, written with "." and "," and shown with them, so that a
// TEXT result reads the same in every locale, as "&" does.
QString FormatCode(double v, const QString& code) {
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return NumberToCanonicalText(v);
    const QStringList secs = Sections(code);
    QString sec = secs.at(0);
    bool negSection = false;
    if (v < 0 && secs.size() > 1) {
        sec = secs.at(1);
        negSection = true;
    } else if (v == 0 && secs.size() > 2) {
        sec = secs.at(2);
    }
    if (IsDateCode(sec))
        return FormatDate(v, sec);
    double x = negSection ? -v : v;
    // Split literals from the digit pattern.
    QString prefix, suffix, intPat, decPat;
    bool inNumber = false, afterNumber = false, dot = false, percent = false;
    QChar groupSep;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        QString lit;
        if (c == QLatin1Char('"')) {
            const qsizetype end = sec.indexOf(QLatin1Char('"'), i + 1);
            lit = sec.mid(i + 1, (end < 0 ? sec.size() : end) - i - 1);
            i = end < 0 ? static_cast<int>(sec.size()) : static_cast<int>(end);
        } else if (c == QLatin1Char('\\') && i + 1 < sec.size()) {
            lit = sec.at(++i);
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) &&
                   !afterNumber) {
            inNumber = true;
            (dot ? decPat : intPat) += c;
            continue;
        } else if (c == QLatin1Char('.') && !afterNumber && !dot) {
            inNumber = true;
            dot = true;
            continue;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(' ')) && inNumber && !dot &&
                   i + 1 < sec.size() && QStringLiteral("0#?").contains(sec.at(i + 1))) {
            groupSep = c;
            continue;
        } else if (c == QLatin1Char('%')) {
            percent = true;
            lit = c;
        } else if (c == QLatin1Char('_') || c == QLatin1Char('*')) {
            if (i + 1 < sec.size())
                ++i;
            lit = c == QLatin1Char('_') ? QStringLiteral(" ") : QString();
        } else {
            lit = c;
        }
        if (inNumber) {
            afterNumber = true;
            inNumber = false;
        }
        (afterNumber ? suffix : prefix) += lit;
    }
    if (intPat.isEmpty() && decPat.isEmpty() && !dot)
        return prefix + suffix;
    if (percent)
        x *= 100;
    const int decimals = static_cast<int>(decPat.size());
    const int minDecimals = static_cast<int>(decPat.count(QLatin1Char('0')));
    const int minInt = static_cast<int>(intPat.count(QLatin1Char('0')));
    const double r = RoundDigits(x, decimals, RoundMode::HalfAway);
    QString digits = QString::number(std::fabs(r), 'f', decimals);
    QString ip = digits, dp;
    if (decimals > 0) {
        ip = digits.left(digits.indexOf(QLatin1Char('.')));
        dp = digits.mid(digits.indexOf(QLatin1Char('.')) + 1);
        while (dp.size() > minDecimals && dp.endsWith(QLatin1Char('0')))
            dp.chop(1);
    }
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (!groupSep.isNull())
        ip = GroupDigits(ip, groupSep);
    QString num = ip;
    if (dot)
        num += QLatin1Char('.') + dp;
    const bool minus = r < 0 && !negSection;
    return (minus ? QStringLiteral("-") : QString()) + prefix + num + suffix;
}

// --- dates ------------------------------------------------------------------------------------

const QDate& Epoch() {
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

QDate DateOf(Evaluator& ev, const Operand& o) {
    const double serial = Num(ev, o);
    if (serial < 0)
        Throw(ErrorCode::Num);
    return Epoch().addDays(static_cast<qint64>(std::floor(serial)));
}

// --- the functions ------------------------------------------------------------------------------

Operand F_SUM(Evaluator& ev, Operand* a, int n) {
    double s = 0;
    ForEachNumber(ev, a, n, [&](double v) { s += v; });
    return N(s);
}

Operand F_PRODUCT(Evaluator& ev, Operand* a, int n) {
    double p = 1;
    bool any = false;
    ForEachNumber(ev, a, n, [&](double v) {
        p *= v;
        any = true;
    });
    return N(any ? p : 0);
}

Operand F_MIN(Evaluator& ev, Operand* a, int n) {
    std::optional<double> m;
    ForEachNumber(ev, a, n, [&](double v) { m = m ? std::min(*m, v) : v; });
    return N(m.value_or(0));
}

Operand F_MAX(Evaluator& ev, Operand* a, int n) {
    std::optional<double> m;
    ForEachNumber(ev, a, n, [&](double v) { m = m ? std::max(*m, v) : v; });
    return N(m.value_or(0));
}

Operand F_AVERAGE(Evaluator& ev, Operand* a, int n) {
    double s = 0;
    int count = 0;
    ForEachNumber(ev, a, n, [&](double v) {
        s += v;
        ++count;
    });
    if (count == 0)
        return Operand::Error(ErrorCode::Div0);
    return N(s / count);
}

Operand F_COUNT(Evaluator& ev, Operand* a, int n) {
    double count = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i].isRef) {
            ForEachCellOf(ev, a[i], [&](int, int, const Value& v) {
                if (v.IsNumber())
                    ++count;
            });
        } else if (!a[i].missing) {
            const Value& v = a[i].value;
            if (v.IsNumber() || v.IsBoolean() || (v.IsText() && CanonicalTextToNumber(v.TextValue())))
                ++count;
        }
    }
    return N(count);
}

Operand F_COUNTA(Evaluator& ev, Operand* a, int n) {
    double count = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i].isRef)
            ForEachCellOf(ev, a[i], [&](int, int, const Value&) { ++count; });
        else if (!a[i].missing)
            ++count;
    }
    return N(count);
}

Operand F_IF(Evaluator& ev, Operand* a, int n) {
    if (Bool(ev, a[0])) {
        if (a[1].missing)
            return N(0);
        return a[1];
    }
    if (n < 3)
        return B(false);
    if (a[2].missing)
        return N(0);
    return a[2];
}

Operand F_ROUND(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::HalfAway));
}
Operand F_ROUNDUP(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Up));
}
Operand F_ROUNDDOWN(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Down));
}
Operand F_TRUNC(Evaluator& ev, Operand* a, int n) {
    return N(RoundDigits(Num(ev, a[0]), Num(ev, a, n, 1, 0), RoundMode::Down));
}
Operand F_INT(Evaluator& ev, Operand* a, int) {
    return N(std::floor(Num(ev, a[0])));
}
Operand F_ABS(Evaluator& ev, Operand* a, int) {
    return N(std::fabs(Num(ev, a[0])));
}

Operand F_MOD(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    const double y = Num(ev, a[1]);
    if (y == 0)
        return Operand::Error(ErrorCode::Div0);
    return N(x - y * std::floor(x / y));
}

Operand F_SQRT(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    if (x < 0)
        return Operand::Error(ErrorCode::Num);
    return N(std::sqrt(x));
}

Operand F_POWER(Evaluator& ev, Operand* a, int) {
    const double x = Num(ev, a[0]);
    const double y = Num(ev, a[1]);
    if (x == 0 && y == 0)
        return Operand::Error(ErrorCode::Num);
    if (x == 0 && y < 0)
        return Operand::Error(ErrorCode::Div0);
    return N(std::pow(x, y));
}

Operand F_PI(Evaluator&, Operand*, int) {
    return N(3.14159265358979323846);
}

Operand F_AND(Evaluator& ev, Operand* a, int n) {
    bool all = true;
    if (ForEachLogical(ev, a, n, [&](bool b) { all = all && b; }) == 0)
        return Operand::Error(ErrorCode::Value);
    return B(all);
}

Operand F_OR(Evaluator& ev, Operand* a, int n) {
    bool any = false;
    if (ForEachLogical(ev, a, n, [&](bool b) { any = any || b; }) == 0)
        return Operand::Error(ErrorCode::Value);
    return B(any);
}

Operand F_NOT(Evaluator& ev, Operand* a, int) {
    return B(!Bool(ev, a[0]));
}
Operand F_TRUE(Evaluator&, Operand*, int) {
    return B(true);
}
Operand F_FALSE(Evaluator&, Operand*, int) {
    return B(false);
}
Operand F_NA(Evaluator&, Operand*, int) {
    return Operand::Error(ErrorCode::NA);
}

Operand F_ISERROR(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsError());
}
Operand F_ISNA(Evaluator& ev, Operand* a, int) {
    const Value v = Arg(ev, a[0]);
    return B(v.IsError() && v.ErrorValue() == ErrorCode::NA);
}
Operand F_ISBLANK(Evaluator& ev, Operand* a, int) {
    return B(a[0].isRef && Arg(ev, a[0]).IsEmpty());
}
Operand F_ISNUMBER(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsNumber());
}
Operand F_ISTEXT(Evaluator& ev, Operand* a, int) {
    return B(Arg(ev, a[0]).IsText());
}

Operand F_ROW(Evaluator& ev, Operand* a, int n) {
    if (n == 0 || a[0].missing)
        return N(ev.At().row);
    return N(RefArg(a[0]).rect.row1);
}

Operand F_COLUMN(Evaluator& ev, Operand* a, int n) {
    if (n == 0 || a[0].missing)
        return N(ev.At().col);
    return N(RefArg(a[0]).rect.col1);
}

Operand F_CHOOSE(Evaluator& ev, Operand* a, int n) {
    const int i = static_cast<int>(std::trunc(Num(ev, a[0])));
    if (i < 1 || i >= n)
        return Operand::Error(ErrorCode::Value);
    if (a[i].missing)
        return N(0);
    return a[i];
}

Operand LookupResult(const Value& v) {
    return v.IsEmpty() ? N(0) : Operand::Of(v);
}

Operand XLookup(Evaluator& ev, Operand* a, int n, bool vertical) {
    const Value key = Arg(ev, a[0]);
    if (key.IsError())
        return Operand::Of(key);
    const Area& t = RefArg(a[1]);
    const int index = static_cast<int>(std::trunc(Num(ev, a[2])));
    const bool sorted = n < 4 || a[3].missing ? true : Bool(ev, a[3]);
    const int width = vertical ? t.rect.col2 - t.rect.col1 + 1 : t.rect.row2 - t.rect.row1 + 1;
    if (index < 1)
        return Operand::Error(ErrorCode::Value);
    if (index > width)
        return Operand::Error(ErrorCode::Ref);
    const auto pos =
        vertical ? Lookup(ev, t.sheet, t.rect.col1, t.rect.row1, t.rect.row2, true, key, sorted ? 1 : 0)
                 : Lookup(ev, t.sheet, t.rect.row1, t.rect.col1, t.rect.col2, false, key, sorted ? 1 : 0);
    if (!pos)
        return Operand::Error(ErrorCode::NA);
    return vertical ? LookupResult(ev.CellAt(t.sheet, t.rect.row1 + *pos, t.rect.col1 + index - 1))
                    : LookupResult(ev.CellAt(t.sheet, t.rect.row1 + index - 1, t.rect.col1 + *pos));
}

Operand F_VLOOKUP(Evaluator& ev, Operand* a, int n) {
    return XLookup(ev, a, n, true);
}
Operand F_HLOOKUP(Evaluator& ev, Operand* a, int n) {
    return XLookup(ev, a, n, false);
}

Operand F_INDEX(Evaluator& ev, Operand* a, int n) {
    if (!a[0].isRef) {
        const int r = static_cast<int>(Num(ev, a, n, 1, 1));
        const int c = static_cast<int>(Num(ev, a, n, 2, 1));
        if (r > 1 || c > 1)
            return Operand::Error(ErrorCode::Ref);
        return a[0];
    }
    // The fourth argument picks the area of a list: INDEX((A1:B2,D1:E2),1,1,2).
    const int which = static_cast<int>(std::trunc(Num(ev, a, n, 3, 1)));
    if (which < 1 || which > a[0].AreaCount())
        return Operand::Error(ErrorCode::Ref);
    const Area& t = a[0].AreaAt(which - 1);
    const int rows = t.rect.row2 - t.rect.row1 + 1;
    const int cols = t.rect.col2 - t.rect.col1 + 1;
    int r = static_cast<int>(std::trunc(Num(ev, a, n, 1, 0)));
    int c = static_cast<int>(std::trunc(Num(ev, a, n, 2, 0)));
    // One index into a single row counts along the row.
    if (n == 2 && rows == 1 && cols > 1) {
        c = r;
        r = 1;
    }
    if (r < 0 || c < 0 || r > rows || c > cols)
        return Operand::Error(ErrorCode::Ref);
    Area res = t;
    if (r > 0)
        res.rect.row1 = res.rect.row2 = t.rect.row1 + r - 1;
    if (c > 0)
        res.rect.col1 = res.rect.col2 = t.rect.col1 + c - 1;
    if (r == 0 && c == 0 && (rows > 1 && cols > 1))
        return Operand::Error(ErrorCode::Value);
    return Operand::Ref(res);
}

Operand F_MATCH(Evaluator& ev, Operand* a, int n) {
    const Value key = Arg(ev, a[0]);
    if (key.IsError())
        return Operand::Of(key);
    const Area& t = RefArg(a[1]);
    const int type = static_cast<int>(std::trunc(Num(ev, a, n, 2, 1)));
    std::optional<int> pos;
    if (t.rect.col1 == t.rect.col2)
        pos = Lookup(ev, t.sheet, t.rect.col1, t.rect.row1, t.rect.row2, true, key, type);
    else if (t.rect.row1 == t.rect.row2)
        pos = Lookup(ev, t.sheet, t.rect.row1, t.rect.col1, t.rect.col2, false, key, type);
    else
        return Operand::Error(ErrorCode::NA);
    if (!pos)
        return Operand::Error(ErrorCode::NA);
    return N(*pos + 1);
}

Operand F_SUMIF(Evaluator& ev, Operand* a, int n) {
    const Area& range = RefArg(a[0]);
    const Criterion c = MakeCriterion(Arg(ev, a[1]));
    const Area sumArea = n > 2 && !a[2].missing ? RefArg(a[2]) : range;
    double s = 0;
    std::optional<ErrorCode> err;
    ForEachMatch(ev, range, c, [&](int r, int col) {
        const Value v = ev.CellAt(sumArea.sheet, sumArea.rect.row1 + (r - range.rect.row1),
                                  sumArea.rect.col1 + (col - range.rect.col1));
        if (v.IsNumber())
            s += v.NumberValue();
        else if (v.IsError() && !err)
            err = v.ErrorValue();
    });
    if (err)
        return Operand::Error(*err);
    return N(s);
}

Operand F_COUNTIF(Evaluator& ev, Operand* a, int) {
    const Area& range = RefArg(a[0]);
    const Criterion c = MakeCriterion(Arg(ev, a[1]));
    double count = 0;
    ForEachMatch(ev, range, c, [&](int, int) { ++count; });
    return N(count);
}

int CountArg(Evaluator& ev, Operand* a, int n, int i, double def) {
    const double v = Num(ev, a, n, i, def);
    if (v < 0)
        Throw(ErrorCode::Value);
    return v > 1e9 ? 1000000000 : static_cast<int>(std::trunc(v));
}

Operand F_LEFT(Evaluator& ev, Operand* a, int n) {
    return S(Text(ev, a[0]).left(CountArg(ev, a, n, 1, 1)));
}
Operand F_RIGHT(Evaluator& ev, Operand* a, int n) {
    return S(Text(ev, a[0]).right(CountArg(ev, a, n, 1, 1)));
}
Operand F_MID(Evaluator& ev, Operand* a, int n) {
    const QString t = Text(ev, a[0]);
    const double start = Num(ev, a[1]);
    if (start < 1)
        return Operand::Error(ErrorCode::Value);
    const int len = CountArg(ev, a, n, 2, 0);
    if (start > t.size())
        return S(QString());
    return S(t.mid(static_cast<qsizetype>(start) - 1, len));
}
Operand F_LEN(Evaluator& ev, Operand* a, int) {
    return N(static_cast<double>(Text(ev, a[0]).size()));
}
Operand F_UPPER(Evaluator& ev, Operand* a, int) {
    return S(Text(ev, a[0]).toUpper());
}
Operand F_LOWER(Evaluator& ev, Operand* a, int) {
    return S(Text(ev, a[0]).toLower());
}
Operand F_TRIM(Evaluator& ev, Operand* a, int) {
    const QString t = Text(ev, a[0]);
    QString out;
    for (QChar c : t) {
        if (c == QLatin1Char(' ') && (out.isEmpty() || out.endsWith(QLatin1Char(' '))))
            continue;
        out += c;
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return S(out);
}
Operand F_CONCATENATE(Evaluator& ev, Operand* a, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += Text(ev, a[i]);
    return S(out);
}

Operand F_TEXT(Evaluator& ev, Operand* a, int) {
    const Value v = Arg(ev, a[0]);
    const QString code = Text(ev, a[1]);
    if (v.IsError())
        return Operand::Of(v);
    if (v.IsText() && !CanonicalTextToNumber(v.TextValue()))
        return S(v.TextValue());
    return S(FormatCode(NumOf(v), code));
}

Operand F_VALUE(Evaluator& ev, Operand* a, int) {
    const Value v = Arg(ev, a[0]);
    if (v.IsNumber() || v.IsEmpty())
        return N(NumOf(v));
    if (v.IsError())
        return Operand::Of(v);
    if (v.IsBoolean())
        return Operand::Error(ErrorCode::Value);
    if (auto d = CanonicalTextToNumber(v.TextValue()))
        return N(*d);
    // What the user typed in the regional form ("12,5" in a French locale).
    bool ok = false;
    const double d = QLocale().toDouble(v.TextValue().trimmed(), &ok);
    if (ok)
        return N(d);
    return Operand::Error(ErrorCode::Value);
}

Operand F_FIXED(Evaluator& ev, Operand* a, int n) {
    const double x = Num(ev, a[0]);
    const int d = static_cast<int>(std::trunc(Num(ev, a, n, 1, 2)));
    const bool noCommas = n > 2 && !a[2].missing && Bool(ev, a[2]);
    if (d > 127)
        return Operand::Error(ErrorCode::Value);
    const double r = RoundDigits(x, d, RoundMode::HalfAway);
    QString code = noCommas ? QStringLiteral("0") : QStringLiteral("#,##0");
    if (d > 0)
        code += QLatin1Char('.') + QString(std::min(d, 15), QLatin1Char('0'));
    return S(FormatCode(r, code));
}

Operand F_TODAY(Evaluator& ev, Operand*, int) {
    return N(std::floor(ev.Access().NowSerial()));
}
Operand F_NOW(Evaluator& ev, Operand*, int) {
    return N(ev.Access().NowSerial());
}

Operand F_DATE(Evaluator& ev, Operand* a, int) {
    int y = static_cast<int>(std::trunc(Num(ev, a[0])));
    const int m = static_cast<int>(std::trunc(Num(ev, a[1])));
    const int d = static_cast<int>(std::trunc(Num(ev, a[2])));
    if (y >= 0 && y < 1900)
        y += 1900;
    if (y < 1900 || y > 9999)
        return Operand::Error(ErrorCode::Num);
    const QDate date = QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
    const qint64 serial = Epoch().daysTo(date);
    if (!date.isValid() || serial < 0)
        return Operand::Error(ErrorCode::Num);
    return N(static_cast<double>(serial));
}

Operand F_YEAR(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).year());
}
Operand F_MONTH(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).month());
}
Operand F_DAY(Evaluator& ev, Operand* a, int) {
    return N(DateOf(ev, a[0]).day());
}

const FunctionInfo kFunctions[] = {
    {"IF", "SI", 2, 3, false, F_IF},
    {"SUM", "SOMME", 1, -1, false, F_SUM},
    {"ROUND", "ARRONDI", 1, 2, false, F_ROUND},
    {"ROUNDUP", "ARRONDI.SUP", 1, 2, false, F_ROUNDUP},
    {"ROUNDDOWN", "ARRONDI.INF", 1, 2, false, F_ROUNDDOWN},
    {"INT", "ENT", 1, 1, false, F_INT},
    {"TRUNC", "TRONQUE", 1, 2, false, F_TRUNC},
    {"ABS", nullptr, 1, 1, false, F_ABS},
    {"MIN", nullptr, 1, -1, false, F_MIN},
    {"MAX", nullptr, 1, -1, false, F_MAX},
    {"AVERAGE", "MOYENNE", 1, -1, false, F_AVERAGE},
    {"COUNT", "NB", 1, -1, false, F_COUNT},
    {"COUNTA", "NBVAL", 1, -1, false, F_COUNTA},
    {"PRODUCT", "PRODUIT", 1, -1, false, F_PRODUCT},
    {"MOD", nullptr, 2, 2, false, F_MOD},
    {"SQRT", "RACINE", 1, 1, false, F_SQRT},
    {"POWER", "PUISSANCE", 2, 2, false, F_POWER},
    {"PI", nullptr, 0, 0, false, F_PI},
    {"AND", "ET", 1, -1, false, F_AND},
    {"OR", "OU", 1, -1, false, F_OR},
    {"NOT", "NON", 1, 1, false, F_NOT},
    {"TRUE", "VRAI", 0, 0, false, F_TRUE},
    {"FALSE", "FAUX", 0, 0, false, F_FALSE},
    {"ISERROR", "ESTERREUR", 1, 1, false, F_ISERROR},
    {"ISNA", "ESTNA", 1, 1, false, F_ISNA},
    {"ISBLANK", "ESTVIDE", 1, 1, false, F_ISBLANK},
    {"ISNUMBER", "ESTNUM", 1, 1, false, F_ISNUMBER},
    {"ISTEXT", "ESTTEXTE", 1, 1, false, F_ISTEXT},
    {"NA", nullptr, 0, 0, false, F_NA},
    {"ROW", "LIGNE", 0, 1, false, F_ROW},
    {"COLUMN", "COLONNE", 0, 1, false, F_COLUMN},
    {"CHOOSE", "CHOISIR", 2, -1, false, F_CHOOSE},
    {"VLOOKUP", "RECHERCHEV", 3, 4, false, F_VLOOKUP},
    {"HLOOKUP", "RECHERCHEH", 3, 4, false, F_HLOOKUP},
    {"INDEX", nullptr, 2, 4, false, F_INDEX},
    {"MATCH", "EQUIV", 2, 3, false, F_MATCH},
    {"SUMIF", "SOMME.SI", 2, 3, false, F_SUMIF},
    {"COUNTIF", "NB.SI", 2, 2, false, F_COUNTIF},
    {"LEFT", "GAUCHE", 1, 2, false, F_LEFT},
    {"RIGHT", "DROITE", 1, 2, false, F_RIGHT},
    {"MID", "STXT", 3, 3, false, F_MID},
    {"LEN", "NBCAR", 1, 1, false, F_LEN},
    {"UPPER", "MAJUSCULE", 1, 1, false, F_UPPER},
    {"LOWER", "MINUSCULE", 1, 1, false, F_LOWER},
    {"TRIM", "SUPPRESPACE", 1, 1, false, F_TRIM},
    {"CONCATENATE", "CONCATENER", 1, -1, false, F_CONCATENATE},
    {"TEXT", "TEXTE", 2, 2, false, F_TEXT},
    {"VALUE", "CNUM", 1, 1, false, F_VALUE},
    {"FIXED", "CTXT", 1, 3, false, F_FIXED},
    {"TODAY", "AUJOURDHUI", 0, 0, true, F_TODAY},
    {"NOW", "MAINTENANT", 0, 0, true, F_NOW},
    {"DATE", nullptr, 3, 3, false, F_DATE},
    {"YEAR", "ANNEE", 1, 1, false, F_YEAR},
    {"MONTH", "MOIS", 1, 1, false, F_MONTH},
    {"DAY", "JOUR", 1, 1, false, F_DAY},
};

// Upper case without accents, so that "ANNÉE" and "CONCATÉNER" find their functions.
QString Key(const QString& name) {
    const QString d = name.toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

const QHash<QString, int>& Index() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i) {
            h.insert(QLatin1String(kFunctions[i].name), i);
            if (kFunctions[i].french)
                h.insert(QLatin1String(kFunctions[i].french), i);
        }
        return h;
    }();
    return index;
}

// Both spellings of every function in ASCII upper case, sorted, so that the parser finds a name
// without building a string for it.
struct Spelling {
    std::string_view key;
    int id;
};
const std::vector<Spelling>& Spellings() {
    static const std::vector<Spelling> list = [] {
        std::vector<Spelling> v;
        for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i) {
            v.push_back({kFunctions[i].name, i});
            if (kFunctions[i].french)
                v.push_back({kFunctions[i].french, i});
        }
        std::sort(v.begin(), v.end(), [](const Spelling& a, const Spelling& b) { return a.key < b.key; });
        return v;
    }();
    return list;
}

} // namespace

namespace FunctionRepository {

std::optional<int> Find(QStringView name) {
    char buf[32];
    const qsizetype n = name.size();
    bool ascii = n < qsizetype(sizeof buf);
    for (qsizetype i = 0; ascii && i < n; ++i) {
        char16_t u = name.at(i).unicode();
        if (u >= 128) {
            ascii = false;
            break;
        }
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        buf[i] = static_cast<char>(u);
    }
    if (ascii) {
        const std::string_view key(buf, size_t(n));
        const auto& list = Spellings();
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const Spelling& s, std::string_view k) { return s.key < k; });
        if (it != list.end() && it->key == key)
            return it->id;
        return std::nullopt;
    }
    const auto& idx = Index();
    auto it = idx.constFind(Key(name.toString()));
    if (it == idx.constEnd())
        return std::nullopt;
    return it.value();
}

bool ReadsReferencesAsSets(int id) {
    const auto f = kFunctions[id].impl;
    return f == F_SUM || f == F_MIN || f == F_MAX || f == F_AVERAGE || f == F_COUNT || f == F_COUNTA ||
           f == F_PRODUCT || f == F_AND || f == F_OR || f == F_SUMIF || f == F_COUNTIF || f == F_VLOOKUP ||
           f == F_HLOOKUP || f == F_MATCH;
}

bool IsPositional(int id) {
    return kFunctions[id].impl == F_ROW || kFunctions[id].impl == F_COLUMN;
}

const FunctionInfo& Info(int id) {
    return kFunctions[id];
}

Operand Call(int id, Evaluator& ev, Operand* args, int argc) {
    try {
        return kFunctions[id].impl(ev, args, argc);
    } catch (ErrorCode e) {
        return Operand::Error(e);
    }
}

} // namespace FunctionRepository

} // namespace sheet::formula
