#pragma once
#include <QString>

// The name of a labour rate as the slots hold it, "[Jour] Chef de chantier": its time unit between
// brackets, then its label; the rate table keeps the two in fields of their own. Every reader of
// the names splits them here, so that a bare label means the same to all of them.
namespace RateNames {

struct RateName {
    // Trimmed; empty when the name has none.
    QString unit;
    QString label;
    bool hasUnit = false;
};

// A name whose first "]" comes after its first character has a unit: the text between that
// first character and the "]", trimmed. Its label is the trimmed rest, from which up to two more
// leading parts ending in "]" go (older programs stacked units). Any other name ("Chef",
// "]Chef") has no unit and is wholly its label, trimmed.
RateName SplitRateName(const QString& name);
// "[unit] label", as the slots hold a labour rate's name.
QString JoinRateName(const QString& unit, const QString& label);

// The hours that one time unit stands for. The units of fixed length (hour, minute, second) take
// theirs whatever was typed; a day, a week and a month keep a typed value above 1 and up to 24,
// 168 and 744 hours, else take 7, 35 and 154; any other unit keeps what was typed. Units compare
// without regard to case.
double HoursPerUnit(const QString& unit, double typed);

} // namespace RateNames
