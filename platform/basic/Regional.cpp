/*
 * Builds regional settings from a Qt locale or from fixed French and American values, and holds
 * the one set in force for the process. FromLocale rewrites Qt's time forms into control-panel
 * syntax, then reads the separators out of the finished forms. Regional() fills the shared slot on
 * its first call, SetRegional replaces its contents, and ScopedRegional goes through both to swap
 * settings and put them back. Month and day names are French whichever way the settings were
 * built.
 */
#include "platform/basic/Regional.h"

#include <optional>

namespace basic {

namespace {

QStringList FrenchMonths() {
    return {QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),
            QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
            QStringLiteral("juillet"), QStringLiteral("août"),     QStringLiteral("septembre"),
            QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};
}

QStringList FrenchShortMonths() {
    return {QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
            QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
            QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
            QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
}

QStringList FrenchDays() {
    return {QStringLiteral("dimanche"), QStringLiteral("lundi"), QStringLiteral("mardi"),
            QStringLiteral("mercredi"), QStringLiteral("jeudi"), QStringLiteral("vendredi"),
            QStringLiteral("samedi")};
}

QStringList FrenchShortDays() {
    return {QStringLiteral("dim."), QStringLiteral("lun."), QStringLiteral("mar."), QStringLiteral("mer."),
            QStringLiteral("jeu."), QStringLiteral("ven."), QStringLiteral("sam.")};
}

void SetFrenchNames(RegionalSettings& r) {
    r.monthNames = FrenchMonths();
    r.abbreviatedMonthNames = FrenchShortMonths();
    r.dayNames = FrenchDays();
    r.abbreviatedDayNames = FrenchShortDays();
}

// Qt writes "h" for the 24-hour clock unless an AM/PM marker is present, "AP"/"ap" for the marker
// and "t" for the time zone; the control-panel syntax has "H", "tt" and no zone.
QString FromQtTimeFormat(const QString& qt) {
    // Settled before the walk because the marker usually comes after the hours: "h:mm AP" must
    // keep its "h" and become "h:mm tt", while a plain "h:mm" becomes "H:mm".
    const bool twelve = qt.contains(QLatin1String("AP"), Qt::CaseInsensitive) ||
                        qt.contains(QLatin1Char('A')) || qt.contains(QLatin1Char('a'));
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text is copied with its quotes, so an "h" or "t" inside it is not converted.
            // Without a closing quote, the rest of the form counts as quoted.
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qt.size() - 1 : end;
            out += qt.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('h') && !twelve) {
            out += QLatin1Char('H');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Takes the "P" along with the "A", so that "AP" or "ap" yields one "tt" and no stray
            // letter.
            if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                ++i;
            out += QLatin1String("tt");
        } else if (c == QLatin1Char('t')) {
            // The zone goes, with the blank before it.
            if (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
        } else {
            out += c;
        }
    }
    // Dropping a zone at the start of the form would leave its following blank behind.
    return out.trimmed();
}

// Returns the first character outside quotes that is neither a letter nor a plain space:
// "dd/MM/yyyy" gives "/", "d.M.yy" gives ".". A form such as "HH 'h' mm" has none and gives the
// fallback.
QChar FirstSeparator(const QString& form, QChar fallback) {
    bool quoted = false;
    for (QChar c : form) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && c != QLatin1Char(' '))
            return c;
    }
    return fallback;
}

// Empty until the settings are first read or set. As a function-local static it is built on first
// use, so code running during static initialization can already call it.
std::optional<RegionalSettings>& Override() {
    static std::optional<RegionalSettings> settings;
    return settings;
}

} // namespace

RegionalSettings RegionalSettings::FromLocale(const QLocale& locale) {
    RegionalSettings r;
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    // The field holds a single QChar, so only the first one of the locale's text is kept.
    r.decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp[0];
    r.thousandsSeparator = gs.isEmpty() ? QLatin1Char(' ') : gs[0];
    // A decimal comma cannot also separate list items: "1,5;2,5" stays two numbers.
    r.listSeparator = r.decimalSeparator == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
    r.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    r.longDateFormat = locale.dateFormat(QLocale::LongFormat);
    r.longTimeFormat = FromQtTimeFormat(locale.timeFormat(QLocale::LongFormat));
    r.shortTimeFormat = FromQtTimeFormat(locale.timeFormat(QLocale::ShortFormat));
    // Both separators are read from the forms assigned above, so these lines must stay after them.
    r.dateSeparator = FirstSeparator(r.shortDateFormat, QLatin1Char('/'));
    r.timeSeparator = FirstSeparator(r.longTimeFormat, QLatin1Char(':'));
    r.currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    // The symbol's place is found by formatting 1.0 and looking at its neighbour: "$1.00" gives 0,
    // "1,00 €" gives 3. isSpace() also accepts the no-break spaces that locales put there.
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype at = sample.indexOf(r.currencySymbol);
    // An empty symbol would be "found" at index 0, hence the separate test; a symbol absent from
    // the sample also falls back to 0.
    if (r.currencySymbol.isEmpty() || at < 0) {
        r.currencyFormat = 0;
    } else if (at == 0) {
        // If nothing follows the symbol, the null QChar is not a space and the result is 0.
        const QChar next =
            sample.size() > r.currencySymbol.size() ? sample[r.currencySymbol.size()] : QChar();
        r.currencyFormat = next.isSpace() ? 2 : 0;
    } else {
        r.currencyFormat = sample[at - 1].isSpace() ? 3 : 1;
    }
    r.amDesignator = locale.amText();
    r.pmDesignator = locale.pmText();
    SetFrenchNames(r);
    return r;
}

RegionalSettings RegionalSettings::French() {
    RegionalSettings r;
    r.decimalSeparator = QLatin1Char(',');
    r.thousandsSeparator = QChar(0x00A0);
    r.listSeparator = QStringLiteral(";");
    r.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    r.longDateFormat = QStringLiteral("dddd d MMMM yyyy");
    r.longTimeFormat = QStringLiteral("HH:mm:ss");
    r.shortTimeFormat = QStringLiteral("HH:mm");
    r.dateSeparator = QLatin1Char('/');
    r.timeSeparator = QLatin1Char(':');
    r.currencySymbol = QStringLiteral("€");
    r.currencyFormat = 3;
    // The 24-hour forms above contain no "tt", so the designators can stay empty.
    r.amDesignator = QString();
    r.pmDesignator = QString();
    SetFrenchNames(r);
    return r;
}

RegionalSettings RegionalSettings::English() {
    RegionalSettings r;
    r.decimalSeparator = QLatin1Char('.');
    r.thousandsSeparator = QLatin1Char(',');
    r.listSeparator = QStringLiteral(",");
    r.shortDateFormat = QStringLiteral("M/d/yyyy");
    r.longDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    r.longTimeFormat = QStringLiteral("h:mm:ss tt");
    r.shortTimeFormat = QStringLiteral("h:mm tt");
    r.dateSeparator = QLatin1Char('/');
    r.timeSeparator = QLatin1Char(':');
    r.currencySymbol = QStringLiteral("$");
    r.currencyFormat = 0;
    r.amDesignator = QStringLiteral("AM");
    r.pmDesignator = QStringLiteral("PM");
    // Only the separators, forms and currency are American; the names remain French here too.
    SetFrenchNames(r);
    return r;
}

QLocale UserLocale(const QLocale& system) {
    // Same test as in OfUserLocale; change both together, or the locale and the settings will
    // disagree about when France stands in.
    return system.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : system;
}

RegionalSettings RegionalSettings::OfUserLocale(const QLocale& system) {
    return system.language() == QLocale::C ? French() : FromLocale(system);
}

// The system locale is read once, on the first call, unless SetRegional came earlier. The
// reference points into the shared slot, so a later SetRegional changes what its holder sees; copy
// the settings to keep them.
const RegionalSettings& Regional() {
    auto& o = Override();
    if (!o)
        o = RegionalSettings::FromLocale(QLocale::system());
    return *o;
}

void SetRegional(const RegionalSettings& settings) {
    // Works on a copy, since the caller's object is const and may even be the one in force. Each
    // list is checked by its size alone, so that a month or day index stays within bounds.
    RegionalSettings r = settings;
    // Names are never left missing: a caller that only knows the separators gets the French ones.
    if (r.monthNames.size() != 12)
        r.monthNames = FrenchMonths();
    if (r.abbreviatedMonthNames.size() != 12)
        r.abbreviatedMonthNames = FrenchShortMonths();
    if (r.dayNames.size() != 7)
        r.dayNames = FrenchDays();
    if (r.abbreviatedDayNames.size() != 7)
        r.abbreviatedDayNames = FrenchShortDays();
    Override() = std::move(r);
}

// The copy is taken before the new settings replace the old ones. Going through Regional() also
// loads the system settings if none were in force, so there is something to restore.
ScopedRegional::ScopedRegional(const RegionalSettings& settings) : previous_(Regional()) {
    SetRegional(settings);
}

// Nested objects must end in reverse order of creation, as local variables do; otherwise an outer
// one's settings would come back too late.
ScopedRegional::~ScopedRegional() {
    SetRegional(previous_);
}

} // namespace basic
