// Texts, and numbers written as text with the spreadsheet's format codes.
#include "platform/sheet/formula/Functions.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace sheet::formula::functions {

namespace {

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

// Places `sep` wherever a multiple of three digits remains: in "1234567" after the 1 (6 left) and
// after the 4 (3 left). Takes bare digits, without sign or decimals.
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

// Quoted letters don't count, so 0 "days" remains a number format.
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
    // The floor keeps the fraction between 0 and 1: serial 1.75 is day 1 and 64800 seconds, that
    // is 18:00.
    const double days = std::floor(serial);
    const QDate d = epoch.addDays(static_cast<qint64>(days));
    long long secs = std::llround((serial - days) * 86400.0);
    // A time within half a second of midnight rounds to 86400, which would show as hour 24; it is
    // held at 23:59:59 of the same day.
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
            // Quoted text is copied without its quotes; when the closing one is missing, it runs
            // to the end. `lastWasHour` is left alone, so in h"h"mm the mm still means minutes.
            out += sec.mid(i + 1, (end < 0 ? sec.size() : end) - i - 1);
            i = end < 0 ? static_cast<int>(sec.size()) : static_cast<int>(end) + 1;
            continue;
        }
        // The length of a run of the same letter, in either case, selects the form: d gives 5, dd
        // 05, ddd the short day name and dddd the long one.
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
            // Three letters or more always mean a month name. For one or two, the scan steps over
            // colons and spaces to see whether seconds follow, as in mm:ss.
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
        // Separators keep the memory of the hour, so hh:mm gives minutes; any other letter clears
        // it.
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
    // Sections stand for positive, negative and zero values. A missing one falls back to the
    // first.
    if (v < 0 && secs.size() > 1) {
        sec = secs.at(1);
        negSection = true;
    } else if (v == 0 && secs.size() > 2) {
        sec = secs.at(2);
    }
    if (IsDateCode(sec))
        return FormatDate(v, sec);
    // A section for negatives writes its own sign: -5 with 0;(0) gives (5), so the value is made
    // positive and no minus is added at the end.
    double x = negSection ? -v : v;
    // Split literals from the digit pattern.
    QString prefix, suffix, intPat, decPat;
    // The scan passes from prefix to number to suffix and never back: the first literal after the
    // digits sets `afterNumber`, and later digit signs are copied as text.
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
            // "_" and "*" both consume the character after them; the first leaves one space, the
            // second nothing.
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
    // A section without any digit sign shows only its text, and the value does not appear.
    if (intPat.isEmpty() && decPat.isEmpty() && !dot)
        return prefix + suffix;
    if (percent)
        x *= 100;
    const int decimals = static_cast<int>(decPat.size());
    const int minDecimals = static_cast<int>(decPat.count(QLatin1Char('0')));
    const int minInt = static_cast<int>(intPat.count(QLatin1Char('0')));
    // Rounding comes before the conversion to text, which would work on the binary value: 2.675
    // with 0.00 gives 2.68, not 2.67.
    const double r = RoundDigits(x, decimals, RoundMode::HalfAway);
    QString digits = QString::number(std::fabs(r), 'f', decimals);
    QString ip = digits, dp;
    if (decimals > 0) {
        ip = digits.left(digits.indexOf(QLatin1Char('.')));
        dp = digits.mid(digits.indexOf(QLatin1Char('.')) + 1);
        // Zeros go only down to the count of 0 signs: 2.5 with 0.0# first gives "50", then "5".
        while (dp.size() > minDecimals && dp.endsWith(QLatin1Char('0')))
            dp.chop(1);
    }
    // Without a 0 sign before the point a lone zero disappears: 0.5 with #.## gives ".5".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    // Padding precedes grouping so that added zeros are grouped too: 12 with 0,000 gives "0,012".
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (!groupSep.isNull())
        ip = GroupDigits(ip, groupSep);
    QString num = ip;
    if (dot)
        num += QLatin1Char('.') + dp;
    // The sign is taken from the rounded value, so -0.001 with 0.00 shows "0.00" without a minus.
    const bool minus = r < 0 && !negSection;
    return (minus ? QStringLiteral("-") : QString()) + prefix + num + suffix;
}

// Reads a character count for LEFT, RIGHT and MID. Any negative value throws Value. The cap comes
// before the conversion because a double beyond the range of int has no defined result.
int CountArg(Evaluator& ev, Operand* a, int n, int i, double def) {
    const double v = Num(ev, a, n, i, def);
    if (v < 0)
        Throw(ErrorCode::Value);
    return v > 1e9 ? 1000000000 : static_cast<int>(std::trunc(v));
}

} // namespace

Operand F_LEFT(Evaluator& ev, Operand* a, int n) {
    // One character by default; a count beyond the length returns the whole text.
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
    // `start` is compared as a double, so a huge position never reaches the conversion below.
    if (start > t.size())
        return S(QString());
    // Positions count from 1 on the sheet and from 0 in QString: MID("abcdef",3,2) reads from
    // index 2 and gives "cd".
    return S(t.mid(static_cast<qsizetype>(start) - 1, len));
}

Operand F_LEN(Evaluator& ev, Operand* a, int) {
    // Counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as 2.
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
        // A space is dropped at the start or after another space, which leaves at most one to
        // remove at the end: "  a  b " becomes "a b".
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
    // A text that is not a number is returned unformatted, while "12" is formatted like the number
    // 12.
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
    // The canonical form is tried first, so it wins whenever the regional reading would differ.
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
    // A negative count rounds to tens or hundreds: FIXED(1234.5,-2) gives 1200 here and "1,200"
    // after formatting.
    const double r = RoundDigits(x, d, RoundMode::HalfAway);
    QString code = noCommas ? QStringLiteral("0") : QStringLiteral("#,##0");
    // At most 15 decimals are written, the same limit beyond which RoundDigits leaves the value as
    // it is.
    if (d > 0)
        code += QLatin1Char('.') + QString(std::min(d, 15), QLatin1Char('0'));
    return S(FormatCode(r, code));
}

} // namespace sheet::formula::functions
