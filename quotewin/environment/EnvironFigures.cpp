/*
 * Adds up a quotation's lines into totals per kind, currency, custom column and named list.
 * Sums::Add takes one line at a time, multiplies its amounts by the task's quantity and posts them
 * to the fixed arrays and, through NameList, to the entry each name stands for. Lines may come in
 * any order, because every entry remembers the earliest place it was met at. Sums::Finish comes
 * once, after the last line: it puts the lists in that order and folds the surplus names into the
 * unnamed entry.
 */
#include "quotewin/environment/EnvironFigures.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"

#include <algorithm>
#include <cmath>

namespace EnvironFigures {

namespace {

void Check(double value) {
    if (!std::isfinite(value))
        basic::Raise(basic::err::Overflow);
}

// The amount is already in the sum when the check raises, so a failure leaves the line partly
// added.
void AddTo(double& sum, double amount) {
    sum += amount;
    Check(sum);
}

// Kinds and currency lines index arrays of 100, so 0 to 99 pass and anything else raises before an
// array is touched.
int KindIndex(int kind) {
    if (kind < 0 || kind >= Kinds)
        basic::Raise(basic::err::SubscriptOutOfRange);
    return kind;
}

} // namespace

// An exact spelling is tried first and the case-folded key only on a miss: "Abc" then "ABC" give
// one index, and the second spelling is remembered. Entries are only appended, so an index stays
// good until Finish.
int NameList::IndexOf(const QString& name, uint64_t place) {
    if (name.isEmpty())
        return -1;
    const auto spelled = bySpelling.constFind(name);
    if (spelled != bySpelling.constEnd())
        return *spelled;
    const QString key = name.toCaseFolded();
    const auto found = byName.constFind(key);
    if (found == byName.constEnd()) {
        const int i = int(entries.size());
        bySpelling.insert(name, i);
        byName.insert(key, i);
        entries.push_back(Named{name});
        firstMet.push_back(place);
        return i;
    }
    bySpelling.insert(name, *found);
    return *found;
}

// The reference returned holds only until a new name is added, since entries may then move in
// memory.
Named& NameList::At(int index, const QString& name, uint64_t place) {
    if (index < 0)
        return unnamed;
    const size_t i = size_t(index);
    if (place < firstMet[i]) {
        // Met earlier in screen order than the line that made the entry: the name as written
        // there is the entry's.
        firstMet[i] = place;
        entries[i].name = name;
    }
    return entries[i];
}

Named& NameList::Of(const QString& name, uint64_t place) {
    return At(IndexOf(name, place), name, place);
}

bool NameList::Finish() {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting by first place makes the choice of names kept independent of the order in which the
    // lines were added.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return firstMet[a] < firstMet[b]; });
    std::vector<Named> kept;
    kept.reserve(std::min<size_t>(order.size(), ListEntries));
    for (size_t k = 0; k < order.size(); ++k) {
        Named& entry = entries[order[k]];
        if (k < size_t(ListEntries)) {
            kept.push_back(std::move(entry));
            continue;
        }
        // With 260 names, the 10 met last in screen order are added in here.
        unnamed.listAmount += entry.listAmount;
        unnamed.preNegotiation += entry.preNegotiation;
        unnamed.negotiated += entry.negotiated;
        for (int t = 0; t < Kinds; ++t)
            unnamed.hours[size_t(t)] += entry.hours[size_t(t)];
    }
    overflowed = order.size() > size_t(ListEntries);
    entries = std::move(kept);
    // The sort has changed the positions, so indices handed out earlier no longer hold, and the
    // places and lookups that went with them are dropped.
    firstMet.clear();
    byName.clear();
    bySpelling.clear();
    return overflowed;
}

double ListAmount(double preNegotiation, double priceOff) {
    // At 100 the divisor below would be zero. Otherwise 80 with 20 off gives 80 / 0.8 = 100.
    if (priceOff == 100)
        return preNegotiation;
    return preNegotiation / (1 - priceOff / 100);
}

void Sums::Add(const Line& line, double q, const QuotationSlot& slot) {
    const double s = line.totalSupply;
    // A coefficient of 0 counts as none. A supply total of 120 with 1.2 gives p = 100, and 20 off
    // then makes the list amount 125.
    const double p = line.coeffOnPrice == 0 ? s : Wendrix::RoundValue(s / line.coeffOnPrice, 2);
    const double l = ListAmount(p, line.priceOff);
    Check(l);
    const int supplyKind = KindIndex(line.supplyKind);
    AddTo(supplyCost[size_t(supplyKind)], q * s);
    AddTo(preNegotiationCost[size_t(supplyKind)], q * p);

    if (line.pricePerUnit != 0) {
        // A unit price of 10 with 20 off and a coefficient of 1.5 gives 10 * 0.8 * 1.5 = 12,
        // posted in the line's own currency.
        double net = line.priceOff == 0 ? line.pricePerUnit : line.pricePerUnit * (1 - line.priceOff / 100);
        if (line.coeffOnPrice != 0)
            net *= line.coeffOnPrice;
        AddTo(currencyAmount[size_t(KindIndex(line.currencyLine))], q * net * line.quantity);
    }

    // Kind 0 computes its hours from the quantity; the other kinds take the line's stored total.
    const double t = line.timeKind == 0 ? line.quantity * line.timePerUnit : line.totalTime;
    const int timeKind = KindIndex(line.timeKind);
    AddTo(hours[size_t(timeKind)], q * t);
    AddTo(labourCost[size_t(timeKind)], q * line.totalAmountForTime);

    if (line.timePerUnit != 0) {
        // Labour goes to the currency of its kind's hourly rate, which may differ from the
        // supply's, though both share the currencyAmount array.
        double v = slot.HourlyRateValues[size_t(timeKind)] * line.timePerUnit;
        if (line.coeffOnTime != 0)
            v *= line.coeffOnTime;
        AddTo(currencyAmount[size_t(KindIndex(slot.HourlyRateCurrencies[size_t(timeKind)]))], q * v * line.quantity);
    }

    for (int j = 0; j < CustomColumns; ++j) {
        if (!customCounted[size_t(j)] || !line.custom[size_t(j)])
            continue;
        double& sum = custom[size_t(j)];
        // One failed value turns the whole column's sum into the marker, and later amounts are no
        // longer added to it.
        if (*line.custom[size_t(j)] == ErrorMarker)
            sum = ErrorMarker;
        else if (sum != ErrorMarker)
            AddTo(sum, q * *line.custom[size_t(j)]);
    }

    // A list's entry as the line names it: found already (its name then trimmed), or looked up.
    const auto entryOf = [&](NameList& list, size_t k, const QString& name) -> Named& {
        // An index of -1 is a finished lookup that leads to the unnamed entry; only -2 is looked
        // up by name here.
        return line.entries[k] >= -1 ? list.At(line.entries[k], name, line.place)
                                     : list.Of(name.trimmed(), line.place);
    };
    if (makersOn) {
        Named& entry = entryOf(makers, 0, line.supplier);
        AddTo(entry.listAmount, q * l);
        AddTo(entry.preNegotiation, q * p);
        AddTo(entry.negotiated, q * s);
    }
    const auto hoursOf = [&](NameList& list, size_t k, const QString& name) {
        Named& entry = entryOf(list, k, name);
        AddTo(entry.negotiated, q * s);
        // A kind is flagged as shown only once a line brings it hours other than zero.
        if (timeKind < Kinds && t != 0) {
            AddTo(entry.hours[size_t(timeKind)], q * t);
            list.kindShown[size_t(timeKind)] = true;
        }
    };
    if (familiesOn)
        hoursOf(families, 1, line.family);
    if (userFieldsOn)
        hoursOf(userFields, 2, line.userField);
}

void Sums::Finish(void (*overflowMessage)(int list)) {
    const std::pair<NameList*, int> lists[] = {{&makers, 1}, {&families, 2}, {&userFields, 4}};
    // Finish stands first in the condition so that each list is cut even when no callback is
    // given.
    for (const auto& [list, bit] : lists)
        if (list->Finish() && overflowMessage)
            overflowMessage(bit);
}

} // namespace EnvironFigures
