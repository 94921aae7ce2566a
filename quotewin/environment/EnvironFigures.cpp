#include "quotewin/environment/EnvironFigures.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"

#include <cmath>

namespace EnvironFigures {

namespace {

void Check(double value) {
    if (!std::isfinite(value))
        basic::Raise(basic::err::Overflow);
}

void AddTo(double& sum, double amount) {
    sum += amount;
    Check(sum);
}

int KindIndex(int kind) {
    if (kind < 0 || kind >= Kinds)
        basic::Raise(basic::err::SubscriptOutOfRange);
    return kind;
}

} // namespace

Named& NameList::Of(const QString& name, bool& full) {
    full = false;
    if (name.isEmpty())
        return unnamed;
    for (Named& entry : entries)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    if (int(entries.size()) < ListEntries) {
        entries.push_back(Named{name});
        return entries.back();
    }
    full = !overflowed;
    overflowed = true;
    return unnamed;
}

double ListAmount(double preNegotiation, double priceOff) {
    if (priceOff == 100)
        return preNegotiation;
    return preNegotiation / (1 - priceOff / 100);
}

void Sums::Add(const Line& line, double q, const QuotationSlot& slot, void (*overflowMessage)(int list)) {
    const double s = line.totalSupply;
    const double p = line.coeffOnPrice == 0 ? s : Wendrix::RoundValue(s / line.coeffOnPrice, 2);
    const double l = ListAmount(p, line.priceOff);
    Check(l);
    const int supplyKind = KindIndex(line.supplyKind);
    AddTo(supplyCost[size_t(supplyKind)], q * s);
    AddTo(preNegotiationCost[size_t(supplyKind)], q * p);

    if (line.pricePerUnit != 0) {
        double net = line.priceOff == 0 ? line.pricePerUnit : line.pricePerUnit * (1 - line.priceOff / 100);
        if (line.coeffOnPrice != 0)
            net *= line.coeffOnPrice;
        AddTo(currencyAmount[size_t(KindIndex(line.currencyLine))], q * net * line.quantity);
    }

    const double t = line.timeKind == 0 ? line.quantity * line.timePerUnit : line.totalTime;
    const int timeKind = KindIndex(line.timeKind);
    AddTo(hours[size_t(timeKind)], q * t);
    AddTo(labourCost[size_t(timeKind)], q * line.totalAmountForTime);

    if (line.timePerUnit != 0) {
        double v = slot.HourlyRateValues[size_t(timeKind)] * line.timePerUnit;
        if (line.coeffOnTime != 0)
            v *= line.coeffOnTime;
        AddTo(currencyAmount[size_t(KindIndex(slot.HourlyRateCurrencies[size_t(timeKind)]))], q * v * line.quantity);
    }

    for (int j = 0; j < CustomColumns; ++j) {
        if (!customCounted[size_t(j)] || !line.custom[size_t(j)])
            continue;
        double& sum = custom[size_t(j)];
        if (*line.custom[size_t(j)] == ErrorMarker)
            sum = ErrorMarker;
        else if (sum != ErrorMarker)
            AddTo(sum, q * *line.custom[size_t(j)]);
    }

    bool full = false;
    if (makersOn) {
        Named& entry = makers.Of(line.supplier.trimmed(), full);
        if (full && overflowMessage)
            overflowMessage(1);
        AddTo(entry.listAmount, q * l);
        AddTo(entry.preNegotiation, q * p);
        AddTo(entry.negotiated, q * s);
    }
    const auto hoursOf = [&](NameList& list, const QString& name, int bit) {
        Named& entry = list.Of(name.trimmed(), full);
        if (full && overflowMessage)
            overflowMessage(bit);
        AddTo(entry.negotiated, q * s);
        if (timeKind < Kinds && t != 0) {
            AddTo(entry.hours[size_t(timeKind)], q * t);
            list.kindShown[size_t(timeKind)] = true;
        }
    };
    if (familiesOn)
        hoursOf(families, line.family, 2);
    if (userFieldsOn)
        hoursOf(userFields, line.userField, 4);
}

} // namespace EnvironFigures
