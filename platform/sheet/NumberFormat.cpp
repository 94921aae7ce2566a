/*
 * Shows cell values as text through number-format codes, and reads typed text back into values.
 * For a number, the code is split at its semicolons and each section parsed into tokens; the sign
 * of the value picks a section, and its tokens are walked to build the text as a plain number, a
 * fraction or a date. Texts take a shorter path, while logicals and errors ignore the code.
 * Display and entry share one set of separators, either fixed by a caller or read from the
 * regional settings, so what is shown can be typed back under the same settings. Format codes
 * themselves keep "." and "," whatever the separators are.
 */
#include "platform/sheet/NumberFormat.h"

#include "platform/basic/Regional.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sheet {

namespace {

// The program's regional settings, unless someone set separators of their own.
std::optional<DisplaySeparators>& Override() {
    // Empty means that the regional settings rule. Being a local static, it is built at the first
    // call, so code that runs during start-up can use it too.
    static std::optional<DisplaySeparators> separators;
    return separators;
}

// Gives a reference to shared storage, not a copy: without an override, each call refreshes the
// same object, so a reference kept from an earlier call sees later settings.
DisplaySeparators& Current() {
    if (Override())
        return *Override();
    // Read again at each use: the regional settings may change while the program runs.
    static DisplaySeparators regional;
    const basic::RegionalSettings& r = basic::Regional();
    // A null character stands for a setting that is not there; the fallbacks are the decimal comma
    // and the no-break space.
    regional.decimal = r.decimalSeparator.isNull() ? QChar(u',') : r.decimalSeparator;
    regional.thousands = r.thousandsSeparator.isNull() ? QChar(0x00A0) : r.thousandsSeparator;
    // Compared first, so that the frequent calls made while formatting copy no string when the
    // symbol has not changed.
    if (regional.currency != r.currencySymbol)
        regional.currency = r.currencySymbol.isEmpty() ? QStringLiteral("€") : r.currencySymbol;
    return regional;
}

// Splits a code into its sections at ";" outside quotes and brackets.
QStringList Sections(const QString& code) {
    // Quotes, backslashes and brackets stay in the pieces, because ParseSection has to read them
    // again. For example 0;"a;b" gives two sections, and an empty code gives one empty section, so
    // the list has at least one entry.
    QStringList out;
    QString cur;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            cur += ch;
            if (ch == u'"')
                quoted = false;
            continue;
        }
        // An escaped character is copied together with its backslash, so that \; does not split
        // and \" does not open a quotation.
        if (ch == u'\\' && i + 1 < code.size()) {
            cur += ch;
            cur += code[++i];
            continue;
        }
        if (ch == u'"')
            quoted = true;
        else if (ch == u'[')
            ++bracket;
        else if (ch == u']')
            --bracket;
        else if (ch == u';' && bracket == 0) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += ch;
    }
    out.append(cur);
    return out;
}

// One piece of a section: a literal text or a placeholder character.
struct Token {
    enum Kind { Literal, Digit, Point, Percent, Exponent, Text, DatePart, General, Slash } kind;
    QString text; // literal text, the placeholder ("0", "#", "?"), the date part ("dd", "mmmm")
};

// The parsed form of one section. It holds no separators, only the places where they go, so it
// stays valid when the separators change.
struct Section {
    std::vector<Token> tokens;
    bool grouping = false;
    int scale = 0; // trailing commas: divide by 1000 each
    // The number of % signs; each multiplies the shown value by 100.
    int percent = 0;
    bool isDate = false;
    // Set by the first digit placeholder. Until then "E+" and "/" are not taken as an exponent or
    // a fraction bar.
    bool hasDigits = false;
    bool ampm = false;
};

bool IsDigitPlaceholder(QChar c) {
    return c == u'0' || c == u'#' || c == u'?';
}

// Reads left to right, and the first branch that matches wins, so quoted and escaped characters
// are dealt with before any letter can gain a meaning. What no branch knows becomes literal text.
Section ParseSection(const QString& s) {
    Section sec;
    // Neighbouring literals are joined into one token.
    auto lit = [&](const QString& t) {
        if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal)
            sec.tokens.back().text += t;
        else
            sec.tokens.push_back({Token::Literal, t});
    };
    bool afterPoint = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        const QChar lo = ch.toLower();
        if (ch == u'"') {
            int j = s.indexOf(u'"', i + 1);
            if (j < 0)
                j = s.size();
            // A quotation left open runs to the end of the section.
            lit(s.mid(i + 1, j - i - 1));
            i = j;
        } else if (ch == u'\\' && i + 1 < s.size()) {
            lit(QString(s[++i]));
        } else if (ch == u'_' && i + 1 < s.size()) {
            // The character after "_" asks for a blank of its own width; plain text can only give
            // one ordinary blank.
            ++i;
            lit(QStringLiteral(" "));
        } else if (ch == u'*' && i + 1 < s.size()) {
            ++i; // fill characters depend on the column width; the model shows none
        } else if (ch == u'[') {
            const int j = s.indexOf(u']', i);
            i = j < 0 ? s.size() : j; // colours and conditions do not change the text
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            sec.tokens.push_back({Token::General, {}});
            i += 6;
        } else if (IsDigitPlaceholder(ch)) {
            sec.tokens.push_back({Token::Digit, QString(ch)});
            sec.hasDigits = true;
        } else if (ch == u'.' && !afterPoint && !sec.isDate) {
            // Only the first point outside a date is the decimal point. In dd.mm.yyyy the points
            // come after a date part, so they fall through to literals and stay points whatever
            // the decimal separator is.
            sec.tokens.push_back({Token::Point, {}});
            afterPoint = true;
        } else if (ch == u',' || (ch == u' ' && !afterPoint)) {
            // Between digit placeholders a comma, or a blank, groups thousands; trailing commas
            // scale; a blank elsewhere is itself.
            const bool prevDigit = !sec.tokens.empty() && sec.tokens.back().kind == Token::Digit;
            // Grouping and scaling add no token, so the second comma of "0,," still finds a digit
            // before it and counts too. That gives a scale of 2, and 1234567 shows as 1.
            const bool nextDigit = i + 1 < s.size() && IsDigitPlaceholder(s[i + 1]);
            // In a fraction ("# ?/?") the blank parts the whole number from the numerator.
            const bool fraction = ch == u' ' && s.indexOf(u'/') > i;
            if (prevDigit && nextDigit && !afterPoint && !fraction)
                sec.grouping = true;
            else if (ch == u',' && prevDigit)
                ++sec.scale;
            else
                lit(QString(ch));
        } else if (ch == u'%') {
            ++sec.percent;
            sec.tokens.push_back({Token::Percent, {}});
        } else if ((lo == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-') &&
                   sec.hasDigits) {
            // The sign is kept in the token because it decides whether a positive exponent shows a
            // plus.
            sec.tokens.push_back({Token::Exponent, QString(s[i + 1])});
            ++i;
        } else if (ch == u'@') {
            sec.tokens.push_back({Token::Text, {}});
        } else if (ch == u'/' && sec.hasDigits && !sec.isDate) {
            sec.tokens.push_back({Token::Slash, {}});
        } else if (s.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            // Taken as one piece, otherwise its M would be read as a month. It does not make the
            // section a date by itself; that needs one of the date letters.
            sec.tokens.push_back({Token::DatePart, QStringLiteral("ampm")});
            sec.ampm = true;
            i += 4;
        } else if (lo == u'd' || lo == u'm' || lo == u'y' || lo == u'h' || lo == u's') {
            // A run of one letter is a single part, its length choosing the form, and upper and
            // lower case count alike. One unquoted date letter is enough to turn the whole section
            // into a date, so units such as "h" must be quoted in a code for numbers.
            int j = i;
            while (j < s.size() && s[j].toLower() == lo)
                ++j;
            sec.tokens.push_back({Token::DatePart, s.mid(i, j - i).toLower()});
            sec.isDate = true;
            i = j - 1;
        } else {
            lit(QString(ch));
        }
    }
    // "m" right after an hour or right before seconds means minutes.
    for (size_t k = 0; k < sec.tokens.size(); ++k) {
        Token& t = sec.tokens[k];
        if (t.kind != Token::DatePart || !t.text.startsWith(u'm') || t.text.size() > 2)
            continue;
        // Only the nearest date part on each side counts. In "dd/mm/yyyy hh:mm" the first mm
        // stands between dd and yyyy and stays a month, while the second follows hh and is renamed
        // "nn", the name FormatDate knows minutes by. Three or more m are left as a month.
        bool minute = false;
        for (size_t p = k; p-- > 0;)
            if (sec.tokens[p].kind == Token::DatePart) {
                minute = sec.tokens[p].text.startsWith(u'h');
                break;
            }
        for (size_t n = k + 1; !minute && n < sec.tokens.size(); ++n)
            if (sec.tokens[n].kind == Token::DatePart) {
                minute = sec.tokens[n].text.startsWith(u's');
                break;
            }
        if (minute)
            t.text = t.text.size() == 1 ? QStringLiteral("n") : QStringLiteral("nn");
    }
    return sec;
}

// Counts from the right: with 7 digits a separator goes in where 6 and 3 remain, so 1234567
// becomes 1, 234 and 567. The count takes every character for a digit, so signs and padding must
// be kept out.
QString GroupDigits(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += Current().thousands;
        out += digits[i];
    }
    return out;
}

// Whole numbers below 1e11 show all their digits and the rest at most ten significant ones: a
// third shows as 0,3333333333 with a decimal comma, and 1e11 as 1E+11. Zero is taken first, which
// also keeps a negative zero from showing a minus.
QString FormatGeneral(double v) {
    if (v == 0)
        return QStringLiteral("0");
    QString s =
        std::fabs(v) < 1e11 && v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'g', 10);
    s.replace(u'e', u'E');
    s.replace(u'.', Current().decimal);
    return s;
}

// The whole part of the serial counts days from 30 December 1899 and the rest is the time of day:
// 45658.5 is noon on 1 January 2025. Rounding down keeps the time positive for negative serials,
// so -0.25 is 18:00 on 29 December 1899.
QString FormatDate(const Section& sec, double serial) {
    const double days = std::floor(serial);
    int64_t secs = std::llround((serial - days) * 86400.0);
    int64_t whole = int64_t(days);
    // Rounding to whole seconds can reach a full day: a fraction of 0.999999 gives 86400 seconds.
    // Without the carry the time would wrap to midnight while the date stayed a day behind.
    if (secs >= 86400) {
        secs -= 86400;
        ++whole;
    }
    const QDate date = QDate(1899, 12, 30).addDays(whole);
    const QTime time = QTime(0, 0).addSecs(int(secs));
    // Day and month names are French whatever the regional settings say; only the separators
    // follow those.
    static const QLocale fr(QLocale::French, QLocale::France);
    QString out;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
        case Token::DatePart: {
            const QString& p = t.text;
            auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
            if (p == u"d")
                out += QString::number(date.day());
            else if (p == u"dd")
                out += pad(date.day(), 2);
            else if (p == u"ddd")
                out += fr.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (p.startsWith(u"dddd"))
                out += fr.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (p == u"m")
                out += QString::number(date.month());
            else if (p == u"mm")
                out += pad(date.month(), 2);
            else if (p == u"mmm")
                out += fr.monthName(date.month(), QLocale::ShortFormat);
            else if (p.startsWith(u"mmmm"))
                out += fr.monthName(date.month(), QLocale::LongFormat);
            else if (p == u"yy" || p == u"y")
                out += pad(date.year() % 100, 2);
            else if (p.startsWith(u"y"))
                out += QString::number(date.year());
            else if (p.startsWith(u"h")) {
                // With AM/PM the clock runs from 12 to 11: hour 0 shows as 12 and hour 13 as 1.
                int h = time.hour();
                if (sec.ampm)
                    h = h % 12 == 0 ? 12 : h % 12;
                out += p.size() >= 2 ? pad(h, 2) : QString::number(h);
            } else if (p == u"n")
                out += QString::number(time.minute());
            else if (p == u"nn")
                out += pad(time.minute(), 2);
            else if (p == u"s")
                out += QString::number(time.second());
            else if (p.startsWith(u"s"))
                out += pad(time.second(), 2);
            else if (p == u"ampm")
                out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        }
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            out += Current().decimal;
            break;
        case Token::Percent:
            out += u'%';
            break;
        default:
            out += t.text;
            break;
        }
    }
    return out;
}

// Fills digit placeholders right to left with `digits`; the leftmost takes whatever is left.
QString FillInteger(const std::vector<QChar>& holders, const QString& digits, bool grouping) {
    // Digits are lined up with the right end of the placeholders. "000" with 7 gives 007; a single
    // "0" with 1234 gives all four digits through the leftmost placeholder. With no digits, "0"
    // still shows a zero, "?" a blank and "#" nothing.
    QString out;
    const int n = int(holders.size());
    const int len = digits.size();
    for (int i = 0; i < n; ++i) {
        const int j = i - (n - len);
        if (i == 0 && j > 0)
            out += digits.left(j + 1);
        else if (j >= 0)
            out += digits[j];
        else if (holders[i] == u'0')
            out += u'0';
        else if (holders[i] == u'?')
            out += u' ';
    }
    if (!grouping)
        return out;
    // Group only the digits; leading pads stay in front.
    int k = 0;
    // Zeros added by "0" placeholders are digits too and are grouped with the rest, so "0,000"
    // shows 12 as a grouped 0012. Blanks from "?" are stepped over, since they would upset the
    // count of three.
    while (k < out.size() && !out[k].isDigit())
        ++k;
    return out.left(k) + GroupDigits(out.mid(k));
}

// Tries General, then dates, then fractions, and last plain or exponent numbers. showMinus is
// false when the caller chose the section by sign: such a section carries its own mark, such as
// brackets, and a minus would say it twice.
QString FormatNumber(const Section& sec, double v, bool showMinus) {
    for (const Token& t : sec.tokens)
        if (t.kind == Token::General) {
            QString out;
            for (const Token& u : sec.tokens)
                out += u.kind == Token::General ? FormatGeneral(std::fabs(v)) : u.text;
            return (showMinus && v < 0 ? QStringLiteral("-") : QString()) + out;
        }
    if (sec.isDate)
        return FormatDate(sec, v);

    // Works on the magnitude, the sign being added at the end. Under "0.0%" 0.125 becomes 12.5
    // here.
    double x = std::fabs(v) * std::pow(100.0, sec.percent) / std::pow(1000.0, sec.scale);
    std::vector<QChar> intHolders, fracHolders, expHolders;
    int part = 0; // 0 integer, 1 fraction, 2 exponent
    bool slash = false;
    std::vector<QChar> numHolders, denHolders;
    // A first pass gathers the placeholders of each part, since padding and rounding need their
    // full number before the first character can be written.
    for (const Token& t : sec.tokens) {
        if (t.kind == Token::Point)
            part = 1;
        else if (t.kind == Token::Exponent)
            part = 2;
        else if (t.kind == Token::Slash)
            slash = true;
        else if (t.kind == Token::Digit) {
            if (slash)
                denHolders.push_back(t.text[0]);
            else if (part == 0)
                intHolders.push_back(t.text[0]);
            else if (part == 1)
                fracHolders.push_back(t.text[0]);
            else
                expHolders.push_back(t.text[0]);
        }
    }
    if (slash) {
        // "# ?/?": the integer placeholders before the blank are the whole part, the ones right
        // before the slash the numerator.
        std::vector<QChar> whole;
        int seenLiteral = 0;
        for (const Token& t : sec.tokens) {
            if (t.kind == Token::Slash)
                break;
            if (t.kind == Token::Literal)
                ++seenLiteral;
            else if (t.kind == Token::Digit)
                (seenLiteral ? numHolders : whole).push_back(t.text[0]);
        }
        // Without a blank before it, as in "?/?", the run before the slash is the numerator and
        // there is no whole part: 2.5 then shows as 5/2.
        if (numHolders.empty())
            std::swap(numHolders, whole);
        // One denominator placeholder allows up to 9, two up to 99.
        const int maxDen = int(std::pow(10.0, std::max<size_t>(1, denHolders.size()))) - 1;
        double ip = whole.empty() ? 0 : std::floor(x);
        const double frac = x - ip;
        // Starts from 0/1 and tries each denominator in rising order. A later one must be better
        // by more than rounding noise, so 0.5 stays 1/2 rather than 2/4, and 3.14159 under "# ?/?"
        // gives 3 1/7.
        int bestN = 0, bestD = 1;
        double bestErr = frac;
        for (int d = 1; d <= maxDen; ++d) {
            const int n = int(std::lround(frac * d));
            const double e = std::fabs(frac - double(n) / d);
            if (e < bestErr - 1e-12) {
                bestErr = e;
                bestN = n;
                bestD = d;
            }
        }
        // Happens when the remainder is nearest to 1/1: under "# ?/?" 2.97 carries into the whole
        // part and shows as 3.
        if (bestN == bestD) {
            ip += 1;
            bestN = 0;
        }
        QString out = showMinus && v < 0 ? QStringLiteral("-") : QString();
        // A zero whole part is left out beside a fraction, so 0.5 shows as 1/2, but zero itself
        // shows as 0.
        if (!whole.empty() && (ip != 0 || bestN == 0))
            out += QString::number(ip, 'f', 0);
        if (bestN != 0) {
            if (!whole.empty() && ip != 0)
                out += u' ';
            out += QString::number(bestN) + u'/' + QString::number(bestD);
        }
        return out.isEmpty() ? QStringLiteral("0") : out;
    }

    int exponent = 0;
    // Brings x to one digit before the point: 12345 becomes 1.2345 with exponent 4. Zero has no
    // logarithm and keeps exponent 0.
    if (!expHolders.empty() && x != 0) {
        exponent = int(std::floor(std::log10(x)));
        x /= std::pow(10.0, exponent);
    }
    const int decimals = int(fracHolders.size());
    QString fixed = QString::number(x, 'f', decimals);
    // Rounding can push the mantissa to ten: 9.999 with two decimals gives 10.00. It is divided
    // again and the exponent raised, which shows 1.00 with exponent 1.
    if (!expHolders.empty() && fixed.startsWith(QLatin1String("10"))) {
        x /= 10;
        ++exponent;
        fixed = QString::number(x, 'f', decimals);
    }
    QString intDigits = fixed.section(u'.', 0, 0);
    // Holds one character for each decimal placeholder, so both share an index. The loop below
    // marks dropped zeros with a null character instead of removing them at once, which keeps the
    // indexes in step. Clearing a lone zero before the point lets "#.##" show 0.5 without it,
    // while "0" puts it back.
    QString fracDigits = decimals ? fixed.section(u'.', 1, 1) : QString();
    if (intDigits == u"0")
        intDigits.clear();
    // Trailing "#" and "?" decimals drop zeros (blank for "?").
    for (int i = decimals - 1; i >= 0 && fracHolders[i] != u'0' && fracDigits[i] == u'0'; --i)
        fracDigits[i] = fracHolders[i] == u'?' ? u' ' : QChar(0);
    fracDigits.remove(QChar(0));

    // A value that rounds to zero loses its minus: -0.001 under "0.00" shows as plain zero.
    const bool negative = showMinus && v < 0 && (x != 0 && (std::fabs(fixed.toDouble()) > 0 || exponent));
    QString out;
    bool intDone = false, fracDone = false, expDone = false;
    part = 0;
    // Second pass: each part is written whole at its first placeholder, and the flags make the
    // later ones of that part add nothing. Literals and signs come out where the code has them.
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
        case Token::Digit:
            if (part == 0 && !intDone) {
                out += FillInteger(intHolders, intDigits, sec.grouping);
                intDone = true;
            } else if (part == 1 && !fracDone) {
                out += fracDigits;
                fracDone = true;
            } else if (part == 2 && !expDone) {
                QString e = QString::number(std::abs(exponent));
                out += e.rightJustified(int(expHolders.size()), u'0');
                expDone = true;
            }
            break;
        case Token::Point:
            if (!intDone) {
                out += FillInteger(intHolders, intDigits, sec.grouping);
                intDone = true;
            }
            out += Current().decimal;
            part = 1;
            break;
        case Token::Exponent:
            out += u'E';
            // "E+" shows the sign of every exponent, "E-" only that of a negative one.
            out += exponent < 0 ? QStringLiteral("-") : (t.text == u"+" ? QStringLiteral("+") : QString());
            part = 2;
            break;
        case Token::Percent:
            out += u'%';
            break;
        case Token::Literal:
            out += t.text;
            break;
        case Token::Text:
            break;
        default:
            out += t.text;
            break;
        }
    }
    if (!intDone && !intHolders.empty())
        out += FillInteger(intHolders, intDigits, sec.grouping);
    // The minus goes before everything, literals included: "$"0 shows -5 as -$5.
    if (negative)
        out.prepend(u'-');
    return out;
}

} // namespace

// The reference follows later changes of the separators; a caller that needs the present values
// for longer must copy them.
const DisplaySeparators& Separators() {
    return Current();
}
void SetSeparators(const DisplaySeparators& separators) {
    Override() = separators;
}
void FollowRegionalSeparators() {
    Override().reset();
}

// The symbol is quoted so that its letters are not read as date parts or placeholders. It is fixed
// in the code when this is called: a later change of currency does not reach codes already made.
QString CurrencyFormatCode() {
    return QStringLiteral("#,##0.00 \"%1\"").arg(Current().currency);
}

// Checks the structure only: unknown letters pass, as they show as literals. Formatting does not
// call this, so codes have to be checked before they are stored.
void CheckNumberFormat(const QString& code) {
    auto bad = [] { Fail(err::InvalidNumberFormat); };
    if (code.isEmpty() || code.size() > 255)
        bad();
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        // Inside quotes a backslash is an ordinary character, the same reading as in Sections.
        if (quoted) {
            quoted = ch != u'"';
            continue;
        }
        if (ch == u'\\') {
            ++i;
            if (i >= code.size())
                bad();
        } else if (ch == u'"')
            quoted = true;
        else if (ch == u'[')
            ++bracket;
        else if (ch == u']' && --bracket < 0)
            bad();
    }
    if (quoted || bracket != 0)
        bad();
    // Done last, when quotes and brackets are known to balance and the split can be relied on. The
    // four are positive, negative, zero and text.
    if (Sections(code).size() > 4)
        bad();
}

// Only the first section decides, so a code with a date in a later section alone does not count as
// one. Quoted letters do not count either.
bool IsDateFormat(const QString& code) {
    const QStringList secs = Sections(code);
    return !secs.isEmpty() && ParseSection(secs[0]).isDate;
}

namespace {

// The sections of a number's code, each parsed once: a painted page formats every cell under a
// handful of codes, and splitting and parsing the code again was the larger part of formatting it.
// Kept per thread; a program that made codes without end would only parse them again.
const std::vector<Section>& NumberSections(const QString& code) {
    // One map for each thread, so no lock is needed. The returned reference lasts until a later
    // call on the same thread empties the map, so it is meant for use at once and not for keeping.
    thread_local std::unordered_map<QString, std::vector<Section>> parsed;
    if (auto it = parsed.find(code); it != parsed.end())
        return it->second;
    if (parsed.size() >= 256)
        parsed.clear();
    std::vector<Section> sections;
    for (const QString& s : Sections(code))
        sections.push_back(ParseSection(s));
    return parsed.emplace(code, std::move(sections)).first->second;
}

} // namespace

QString FormatValue(const CellValue& value, const QString& code) {
    switch (value.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Error:
        // An error cell carries the number of its error in the numeric field.
        return ErrorText(ErrorValue(int(value.number)));
    case CellKind::Logical:
        return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::Text: {
        // A code of one section without a text placeholder shows the text as it is: most texts,
        // and a walk down a column of marks reads many.
        if (!code.contains(u';') && !code.contains(u'@'))
            return value.text;
        const QStringList secs = Sections(code);
        // Texts go through a fourth section, or through a lone section with "@"; with two or three
        // sections they show unchanged. Thus "Ref "@ shows A7 as Ref A7, and ;;; hides it, its
        // fourth section being empty.
        if (secs.size() < 4 && !(secs.size() == 1 && secs[0].contains(u'@')))
            return value.text;
        const Section sec = ParseSection(secs.size() >= 4 ? secs[3] : secs[0]);
        QString out;
        for (const Token& t : sec.tokens)
            out += t.kind == Token::Text ? value.text : t.text;
        return out;
    }
    case CellKind::Number:
        break;
    }
    const double v = value.number;
    // "@" is handled here because its token adds nothing for a number, which would leave the cell
    // blank.
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || code == u"@")
        return FormatGeneral(v);
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    const std::vector<Section>& secs = NumberSections(code);
    // A lone section serves every sign and so has to show the minus itself.
    if (secs.size() == 1)
        return FormatNumber(secs[0], v, true);
    // Zero shares the first section when there are only two; with three or more it has the third.
    if (v > 0 || (v == 0 && secs.size() == 2))
        return FormatNumber(secs[0], v, false);
    if (v < 0)
        return FormatNumber(secs[1], v, false);
    // Reached only for zero with at least three sections, so the index is valid.
    return FormatNumber(secs[2], v, false);
}

// Tries logicals, dates, times and then numbers, and writes value only on success, so a caller's
// value is untouched when this returns false.
bool ParseEntryValue(const QString& input, CellValue& value) {
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    const QString up = text.toUpper();
    if (up == u"TRUE" || up == u"VRAI" || up == u"FALSE" || up == u"FAUX") {
        value = CellValue::Logical(up == u"TRUE" || up == u"VRAI");
        return true;
    }
    // Dates and times: d/m/y with optional h:m[:s], or h:m[:s] alone.
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression timeRe(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    if (auto m = dateRe.match(text); m.hasMatch()) {
        // Years of two digits fall between 1930 and 2029: 29 is 2029 and 30 is 1930.
        int y = m.captured(3).toInt();
        if (m.captured(3).size() <= 2)
            y += y < 30 ? 2000 : 1900;
        // The day comes first. A date that does not exist, such as 31/02/2024, is refused here and
        // not tried as a number.
        const QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
        if (!d.isValid())
            return false;
        // The same day zero as in FormatDate, so that a typed date shows as the day that was
        // typed.
        double serial = double(QDate(1899, 12, 30).daysTo(d));
        if (!m.captured(4).isEmpty())
            serial +=
                (m.captured(4).toInt() * 3600 + m.captured(5).toInt() * 60 + m.captured(6).toInt()) / 86400.0;
        value = CellValue::Number(serial);
        return true;
    }
    if (auto m = timeRe.match(text); m.hasMatch()) {
        // Seconds left out are captured as an empty text, which reads as 0. 12:00 gives 0.5.
        const int h = m.captured(1).toInt(), n = m.captured(2).toInt(), s = m.captured(3).toInt();
        if (h > 23 || n > 59 || s > 59)
            return false;
        value = CellValue::Number((h * 3600 + n * 60 + s) / 86400.0);
        return true;
    }
    QString t = text;
    double factor = 1;
    // "12,5%" is read as 12.5 and multiplied by 0.01 at the end. The currency symbol is accepted
    // only after the number, and not together with a percent sign.
    if (t.endsWith(u'%')) {
        factor = 0.01;
        t.chop(1);
    } else if (!Current().currency.isEmpty() && t.endsWith(Current().currency)) {
        t.chop(Current().currency.size());
    }
    t = t.trimmed();
    QString norm;
    bool seenDecimal = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch.isDigit())
            norm += ch;
        else if (ch == Current().decimal && !seenDecimal) {
            norm += u'.';
            seenDecimal = true;
        } else if ((ch == Current().thousands || ch == u' ' || ch == QChar(0x00A0) || ch == QChar(0x202F)) &&
                   !seenDecimal && !norm.isEmpty() && i + 1 < t.size() && t[i + 1].isDigit())
            continue;
        else if ((ch == u'-' || ch == u'+') && (i == 0 || t[i - 1].toLower() == u'e'))
            norm += ch;
        else if (ch.toLower() == u'e' && i > 0 && i + 1 < t.size())
            norm += u'e';
        else
            return false;
    }
    bool ok = false;
    // Refuses what is left without digits, such as a lone "-" or "%", and numbers too large for a
    // double.
    const double v = norm.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = CellValue::Number(v * factor);
    return true;
}

} // namespace sheet
