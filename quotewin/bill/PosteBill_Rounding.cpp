/*
 * Rounds the bill's prices and carries them through the five coefficients of a task. One shared
 * chain of multiplications serves two callers: the bill window, which takes its factors from the
 * current database record, and a pricing run, which takes them from a task in memory. Within the
 * run, amounts of minutes are rounded before they are summed, and the tasks above are priced from
 * those sums, so a total is built from the rounded figures and not from the raw ones. The
 * coefficients of the root work on its selling total, a figure that the rounding pass writes.
 */
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/PosteBill.h"

#include "core/Wendrix.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "quotewin/shell/Poste.h"

#include <array>

using namespace BillModel;
using BillArithmetic::HalfEven;

namespace {

// The decimals of the build-up sheets' selling prices, from their rounding setting 0 to 4; any
// other setting rounds to the unit.
int BuildUpDecimals(int16_t sharedRoundedMinute) {
    constexpr std::array<int, 5> decimals{2, 1, 0, -1, -2};
    return sharedRoundedMinute >= 0 && sharedRoundedMinute < 5 ? decimals[size_t(sharedRoundedMinute)] : 0;
}

} // namespace

int PosteBill::RoundingDecimals() {
    if (window_.ArrondiWord < 1)
        window_.ArrondiWord = 1;
    // Levels 1 to 9 round from the hundredth to the million; 10 and more round nothing, unless a
    // compensation asks for a pass, which then rounds to the unit.
    return window_.ArrondiWord <= 9 ? 3 - window_.ArrondiWord : 0;
}

double BillModel::ValueAfterCoeffs(double price, const std::array<Value, 5>& factors,
                                   int16_t sharedRoundedMinute) {
    // The result is rounded after every factor, not once at the end, so the order of the factors
    // counts. With setting 2 (no decimals), price 10 and factors 1.04 and 1.04 give 10.4, then 10,
    // then 10.4 and 10 again, where one final rounding of 10.816 would give 11.
    const int decimals = BuildUpDecimals(sharedRoundedMinute);
    double value = price;
    // An empty or zero factor counts as 1 and cannot wipe out the price, but its turn still
    // rounds, so a price without any coefficient comes back rounded too.
    for (const Value& factor : factors)
        value = Checked(Wendrix::RoundValue(value * (!factor || *factor == 0 ? 1 : *factor), decimals));
    return value;
}

double PosteBill::GetValueAfterCoeffs(double& OriginalPrice) {
    std::array<Value, 5> factors{};
    // Without an open clone standing on a record, all five factors stay empty and the price is
    // only rounded. A null field leaves its own factor empty in the same way.
    const db::RecordsetPtr& clone = state_.WPRCloneRecordset;
    if (clone && clone->IsOpen() && !clone->EOF_() && !clone->BOF())
        for (size_t k = 0; k < 5; ++k) {
            const QVariant v = clone->Fields(BordValueField(int(k) + 1)).Value();
            if (!db::IsNull(v))
                factors[k] = v.toDouble();
        }
    return ValueAfterCoeffs(OriginalPrice, factors, window_.SharedRoundedMinute);
}

double PricingRun::ValueAfterCoeffs(double price, const Task& task) const {
    return BillModel::ValueAfterCoeffs(price, task.bordValue, window_.SharedRoundedMinute);
}

void PricingRun::LeafValueAfterCoeffs(Task& t) {
    Try([&] {
        // The unit price is rounded before the quantity multiplies it, and the product is rounded
        // again. A missing quantity counts as one.
        const double unit = HalfEven(ValueAfterCoeffs(Need(t.sellingPricePerUnit), t), d);
        Set(t.pvAfterCoeffs, HalfEven(Checked(t.quantity.value_or(1) * unit), d));
    });
}

void PricingRun::RoundingPass() {
    const bool coefficients = (window_.EnvirWord & 0x800) != 0;
    const bool compensating = window_.ForcedPriceHasToBeCompensated;
    LevelPasses(
        [&](Task& t, RunTotals& totals) {
            const double q = t.quantity.value_or(1);
            if (t.isAMinute) {
                Try([&] { Set(t.sellingPricePerUnit, Wendrix::RoundValue(Need(t.sellingPricePerUnit), d)); });
                Try([&] {
                    Set(t.forcedSellingPricePerUnit,
                        Wendrix::RoundValue(Need(t.forcedSellingPricePerUnit), d));
                });
                Try([&] { Set(t.sellingTotalPrice, q * Need(t.sellingPricePerUnit)); });
                Try([&] { Set(t.forcedSellingTotalPrice, q * Need(t.forcedSellingPricePerUnit)); });
                if (coefficients)
                    LeafValueAfterCoeffs(t);
            }
            Try([&] {
                // While a compensation runs, the selling sum is fed from the forced totals, so the
                // tasks above get the same figure in their plain and forced prices.
                Add(totals.sellingSum, Need(compensating ? t.forcedSellingTotalPrice : t.sellingTotalPrice));
            });
            Try([&] { Add(totals.forcedSellingSum, Need(t.forcedSellingTotalPrice)); });
            if (coefficients)
                Try([&] { Add(totals.afterCoeffsSum, Need(t.pvAfterCoeffs)); });
        },
        [&](Task& t, RunTotals& totals) {
            const double q = t.quantity.value_or(1);
            t.sellingPricePerUnit = totals.sellingSum;
            if (coefficients)
                Try([&] { Set(t.pvAfterCoeffs, q * Wendrix::RoundValue(totals.afterCoeffsSum, d)); });
            t.forcedSellingPricePerUnit = totals.forcedSellingSum;
            Try([&] { Set(t.sellingTotalPrice, q * totals.sellingSum); });
            Try([&] { Set(t.forcedSellingTotalPrice, q * totals.forcedSellingSum); });
            // Both margins read totals set just above, so they must stay after those steps.
            Try([&] { SetSingle(t.coeff, Margin(Need(t.sellingTotalPrice), Need(t.totalPrice))); });
            Try([&] {
                SetSingle(t.forcedCoeff, Margin(Need(t.forcedSellingTotalPrice), Need(t.forcedTotalPrice)));
            });
            if (totals.anyWrong)
                t.dataIsWrong = true;
        });
}

void PricingRun::RootValueAfterCoeffs() {
    // Both bits, 0x4000 and 0x800, must be set; 0x800 alone leaves the root with the value summed
    // from below.
    if ((window_.EnvirWord & 0x4800) != 0x4800 || tasks_.rows.empty())
        return;
    Task& root = tasks_.Root();
    Try([&] { Set(root.pvAfterCoeffs, HalfEven(ValueAfterCoeffs(Need(root.sellingTotalPrice), root), d)); });
}
