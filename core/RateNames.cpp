/*
 * Splits a labour rate's name into unit and label, joins the two again, and tells how many hours a
 * unit stands for. The splitting looks for "]" alone; the hours come from a small table whose
 * French names are translated before they are compared.
 */
#include "core/RateNames.h"

#include "core/Localize.h"
#include "platform/basic/Strings.h"

#include <array>

namespace RateNames {

namespace {

// A leading part ending in "]" after at least one character: its end, or -1.
qsizetype LeadingPartEnd(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1Char(']'));
    return end >= 1 ? end : -1;
}

struct TimeUnit {
    const char* name;
    double hours;
    // Above 1 and up to this a typed value stands; 0 for a unit of fixed length.
    double most;
};

constexpr std::array<TimeUnit, 6> kTimeUnits = {{{"Heure", 1.0, 0},
                                                 {"Minute", 1.0 / 60, 0},
                                                 {"Seconde", 1.0 / 3600, 0},
                                                 {"Jour", 7, 24},
                                                 {"Semaine", 35, 168},
                                                 {"Mois", 154, 744}}};

} // namespace

RateName SplitRateName(const QString& name) {
    RateName split;
    QString rest = basic::Trim(name);
    qsizetype end = LeadingPartEnd(rest);
    if (end < 0) {
        split.label = rest;
        return split;
    }
    split.hasUnit = true;
    // For "[Jour] Chef", end is 5 and the four characters from position 1 give "Jour". The first
    // character is dropped whatever it is, and "[]" gives an empty unit with hasUnit still true.
    split.unit = basic::Trim(rest.mid(1, end - 1));
    rest = basic::Trim(rest.mid(end + 1));
    // "[Jour][Heure] Chef" keeps "Jour" as its unit and "Chef" as its label.
    for (int more = 0; more < 2 && (end = LeadingPartEnd(rest)) >= 0; ++more)
        rest = basic::Trim(rest.mid(end + 1));
    split.label = rest;
    return split;
}

QString JoinRateName(const QString& unit, const QString& label) {
    return QLatin1Char('[') + unit + QStringLiteral("] ") + label;
}

double HoursPerUnit(const QString& unit, double typed) {
    for (const TimeUnit& u : kTimeUnits) {
        if (unit.compare(Localize::TranslateText(QString::fromUtf8(u.name)), Qt::CaseInsensitive) != 0)
            continue;
        if (u.most == 0)
            return u.hours;
        // For "Jour", a typed 8 stands, while 1 or 30 gives 7.
        return typed > 1 && typed <= u.most ? typed : u.hours;
    }
    return typed;
}

} // namespace RateNames
