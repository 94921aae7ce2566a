#pragma once
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace basic {

// The user's regional settings, the one source of every conversion between numbers or dates and
// text. Date and time forms use the control-panel syntax: d dd ddd dddd, M MM MMM MMMM, yy yyyy,
// h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (AM/PM designator), 'quoted' literals.
struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandsSeparator = QLatin1Char(',');
    QString listSeparator = QStringLiteral(",");
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longDateFormat = QStringLiteral("dddd d MMMM yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QString shortTimeFormat = QStringLiteral("HH:mm");
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString currencySymbol = QStringLiteral("$");
    // Position of the symbol for positive amounts: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    int currencyDigits = 2;
    // Decimals of the "Fixed" and "Standard" forms.
    int digits = 2;
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    // January first, Sunday first.
    QStringList monthNames;
    QStringList abbreviatedMonthNames;
    QStringList dayNames;
    QStringList abbreviatedDayNames;

    // Separators, forms and currency of a locale; names of months and days in French, the
    // language of the program's texts.
    static RegionalSettings FromLocale(const QLocale& locale);
    // Ready-made settings: France (decimal ",", no-break space grouping, "dd/MM/yyyy", "HH:mm:ss",
    // "€" after the amount) and the United States ("." and ",", "M/d/yyyy", "h:mm:ss tt").
    static RegionalSettings French();
    static RegionalSettings English();
    // The settings of the user's locale; French when the user made no choice (the C or POSIX
    // locale, which is also what an unset LANG gives), since the program and its users are French.
    static RegionalSettings OfUserLocale(const QLocale& system = QLocale::system());
};

// The user's locale as the program takes it: France's when the user made no choice.
QLocale UserLocale(const QLocale& system = QLocale::system());

// The settings in force: from QLocale::system() until someone sets them.
const RegionalSettings& Regional();
void SetRegional(const RegionalSettings& settings);

// Puts settings in force for the lifetime of the object and restores the previous ones after.
class ScopedRegional {
public:
    explicit ScopedRegional(const RegionalSettings& settings);
    ~ScopedRegional();
    ScopedRegional(const ScopedRegional&) = delete;
    ScopedRegional& operator=(const ScopedRegional&) = delete;

private:
    RegionalSettings previous_;
};

} // namespace basic
