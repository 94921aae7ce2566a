#pragma once
// The rules by which a priced task of the quotation becomes a group of a group base, without a
// widget: the automatic reference, the price as the dialog shows and reads it, which build-up lines
// become group lines, their quantity per unit of the task, and the prices and times an article
// added from a line takes.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace GroupFromTask {

// Day, month, two-digit year, minutes and seconds of the opening ("ddMMyymmss"): the hour is left
// out, as the references already made by this command have it.
QString ReferenceStamp(const QDateTime& opening);
// The stamp followed by the count of tasks proposed before this one, on eight digits.
QString AutomaticReference(const QString& stamp, int64_t counter);

// The price as the box shows it: the grouping in threes by blanks and two decimals with the
// regional separator, a minus sign against the digits.
QString PriceText(double value);
// The box read as the group's price: blanks removed, a blank box is 0, a text that is no number is
// read for the number it begins with (what leaving the box shows), rounded to two decimals.
double ReadPrice(const QString& boxText);

// A line becomes a group line when it has a cost; when comments are taken too, also when one of
// its five keys is not blank.
bool LineKept(double totalCost, const std::array<QString, 5>& keys, bool costedOnly);
// The quantity of a group line: the line's own for a task priced by the unit; for a task priced in
// total, per unit of the bill's quantity (0 when the bill's quantity is 0).
double LineQuantity(double lineQuantity, bool taskByTotal, double billQuantity);
// A coefficient other than 0 and 1 that the user chose to apply, rounded to `decimals`; else the
// value as it is.
double WithCoefficient(double value, double coefficient, bool apply, int decimals);
// The coefficient is one that asks whether it should be applied.
inline bool AsksCoefficient(double coefficient) {
    return coefficient != 0 && coefficient != 1;
}

// The combo's one item: the full path, or "..." and its last 27 characters beyond 30.
QString ShownPath(const QString& fullPath);

} // namespace GroupFromTask
