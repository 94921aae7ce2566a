#pragma once
#include <QString>
#include <optional>

// The time units a labour rate is expressed in, as its sheet writes them, with the hours each
// stands for: the three short units have one valid value, the three long ones a range, and a
// unit's default (what a pick or an emptied cell stores) is its exact value or its usual count.
namespace TimeUnits {

struct Unit {
    const char* name;
    double exact;     // the only valid value; 0 for a range
    double low, high; // the range low < v <= high
    double usual;     // the default of a ranged unit, and what a value outside the range stores
    const char* message;
};

inline constexpr Unit kUnits[] = {
    {"Seconde", 1.0 / 3600, 0, 0, 0,
     "Le taux étant exprimé en secondes, la seule valeur valide est 1/3600 !"},
    {"Minute", 1.0 / 60, 0, 0, 0, "Le taux étant exprimé en minutes, la seule valeur valide est 1/60 !"},
    {"Heure", 1, 0, 0, 0, "Le taux étant exprimé en heures, la seule valeur valide est 1 !"},
    {"Jour", 0, 1, 24, 7, "Le taux étant exprimé en jours, les valeurs valides sont > 1 et <=24 !"},
    {"Semaine", 0, 1, 168, 35, "Le taux étant exprimé en semaines, les valeurs valides sont > 1 et <=168 !"},
    {"Mois", 0, 1, 744, 154, "Le taux étant exprimé en mois, les valeurs valides sont > 1 et <=744 !"},
};

// The unit of that name, case ignored; nothing for another text.
inline const Unit* Find(const QString& name) {
    for (const Unit& u : kUnits)
        if (name.trimmed().compare(QString::fromUtf8(u.name), Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

// The hours a unit stands for by default; 0 for a text that names no unit.
inline double DefaultHours(const QString& name) {
    const Unit* u = Find(name);
    return !u ? 0 : u->exact != 0 ? u->exact : u->usual;
}

} // namespace TimeUnits
