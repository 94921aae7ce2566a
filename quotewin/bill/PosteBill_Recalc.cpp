/*
 * Prices the tasks of a bill again and brings the database table, the sheet and the tree into line
 * with the result. CalcAllAndUpdate loads the rows into one Tasks object, and a PricingRun works
 * on it in memory: it settles quantities, prices leaves, sums them into their parents, compensates
 * forced prices and rounds. The steps share the run's flags, such as failed and quantityShown, and
 * depend on their order, because later ones read figures that earlier ones leave. Arithmetic runs
 * in small Try blocks, so one failed figure does not stop the rest. After a pricing run the table
 * is saved in one transaction and the sheet follows the commit.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <cmath>

using namespace BillModel;
using BillArithmetic::HalfEven;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// What a build-up sheet leaves in its selling price when that price is zero.
constexpr double kZeroSellingPrice = -98765.4321;

// With a clamped coefficient k, the divisor 1 - k / 100 used in PriceLeaf stays between 0.05 and
// 1.95 and cannot reach zero. At 95, a cost of 10 sells for 200.
double Clamp95(double value) {
    return std::clamp(value, -95.0, 95.0);
}

// Report and Compensate use this test to decide whether the message they show also silences the
// following ones through NoMoreMessage.
bool FromGlobalOrCost(const PosteState& state) {
    return state.FromCalculGlobal || state.FromCalculPR;
}

} // namespace

// The run refers to the caller's task list, so rows loaded into that list after construction, as
// CalcAllAndUpdate does, are the ones that get priced.
PricingRun::PricingRun(PosteBill& bill, Poste& window, PosteState& state, Tasks& tasks)
    : d(bill.RoundingDecimals()), bill_(bill), window_(window), state_(state), tasks_(tasks) {}

// Marks both the run and the totals being gathered as wrong, so that WriteParent carries the mark
// up to the parent. current_ must therefore point at a RunTotals whenever a step can fail. The
// overflow text needs both the caller's consent and the number kOverflow; other failures get the
// general text with number and description.
void PricingRun::Report(const basic::Error& e, bool overflowForm) {
    failed = true;
    current_->anyWrong = true;
    qCWarning(lcQuotewin) << "bill recalculation:" << e.what();
    const QString code = BillArithmetic::ErrorCode(e.Number());
    if (overflowForm && e.Number() == BillArithmetic::kOverflow)
        ShowOnce(T(QStringLiteral("Les recalculs au niveau du bordereau")) + QLatin1Char('\r') +
                     T(QStringLiteral("entrainent un dépassement de capactité.")) + QLatin1Char('\r') +
                     T(QStringLiteral("Vérifiez les quantités et les très")) + QLatin1Char('\r') +
                     T(QStringLiteral("grands nombres.")) + QStringLiteral("\r\r") +
                     T(QStringLiteral("Erreur N°:")) + code,
                 ui::vbCritical);
    else
        ShowOnce(T(QStringLiteral("Une erreur s'est produite durant le recalcul du bordereau.")) +
                     QLatin1Char('\r') +
                     T(QStringLiteral("Essayez de lancer une réindexation (menu 'données').")) +
                     QStringLiteral("\r\r") + T(QStringLiteral("Erreur N°:")) + code + QStringLiteral("  ") +
                     e.Description(),
                 ui::vbCritical);
    // The selling prices of the run cannot be trusted, whether or not this failure was shown.
    window_.StoreGlobalPVIsWrong(true);
    // Set after ShowOnce, which would otherwise suppress this very message. The flag lives in the
    // shared state, so a later run that finds it set stays silent too.
    if (FromGlobalOrCost(state_))
        state_.NoMoreMessage = true;
    DialogNumber6 = 0;
}

// Lets one message through per run, since a failure in a leaf can repeat in its parents and would
// open a box each time. NoMoreMessage suppresses even the first.
void PricingRun::ShowOnce(const QString& text, int flags) {
    if (messageShown_ || state_.NoMoreMessage)
        return;
    messageShown_ = true;
    ui::MsgBox(text, flags, QString());
}

// Rounds quantities to the bill's decimals and turns a missing one into 1. The comparison is made
// on whole ten-thousandths, so a difference too small for four decimals leaves the quantity as
// read. With two decimals, 2.347 gives 23470 against 23500 and becomes 2.35. A value that does not
// fit raises an overflow and stays as it was. quantityShown must already have one entry per row.
void PricingRun::NormaliseQuantities() {
    const int decimals = bill_.GetNbDecRoundedQtyInBordereau();
    for (size_t i = tasks_.rows.size(); i-- > 0;) {
        Task& t = tasks_.rows[i];
        const bool wasNull = !t.quantity;
        Try([&] {
            if (wasNull) {
                t.quantity = 1.0;
                return;
            }
            const std::optional<int64_t> held = BillArithmetic::TenThousandths(*t.quantity);
            const std::optional<int64_t> rounded =
                BillArithmetic::TenThousandths(HalfEven(*t.quantity, decimals));
            if (!held || !rounded)
                basic::Raise(BillArithmetic::kOverflow);
            if (*held != *rounded)
                t.quantity = double(*rounded) / 10000.0;
        });
        // The read list keeps the quantities as loaded, at the same index. Comparing with it marks
        // the cells to rewrite and raises the flag for the closing message in CalcAllAndUpdate.
        if (wasNull || t.quantity != tasks_.read[i].quantity) {
            quantitiesChanged = true;
            quantityShown[i] = true;
        }
    }
}

// Children are priced and summed before WriteParent fills their parent, whose own pricing then
// reads those sums. CalcAllAndUpdate calls this a second time when branch quantities were
// corrected, so the totals must be derived afresh on each call.
void PricingRun::PriceTree() {
    LevelPasses([this](Task& t, RunTotals& totals) { PriceTask(t, totals); },
                [this](Task& t, RunTotals& totals) { WriteParent(t, totals); });
    // A root at level 1 has no parent to receive its figures, so it is priced by itself and its
    // totals are thrown away.
    if (!tasks_.rows.empty() && tasks_.Root().level == 1) {
        RunTotals none;
        PriceTask(tasks_.Root(), none);
    }
    InternalQuantities(tasks_, state_, [this](const basic::Error& e) { Report(e); });
    // Compares with the loaded values once more, so the marks also cover quantities changed after
    // NormaliseQuantities, such as branches set back to 1.
    for (size_t i = 0; i < tasks_.rows.size(); ++i)
        if (tasks_.rows[i].quantity != tasks_.read[i].quantity)
            quantityShown[i] = true;
}

// The isAMinute mark decides the path. CalcAllAndUpdate starts all tasks as leaves, and
// WriteParent has cleared the mark on a parent by the time its turn comes. The figures must be
// complete before AddToTotals passes them on.
void PricingRun::PriceTask(Task& t, RunTotals& totals) {
    if (t.isAMinute)
        PriceLeaf(t);
    else
        PriceBranch(t);
    // A task that carries nothing forced has its forced set equal to its own.
    if (!t.forcedMode) {
        t.forcedPricePerUnit = t.pricePerUnit;
        t.forcedTotalPrice = t.totalPrice;
        t.forcedSellingPricePerUnit = t.sellingPricePerUnit;
        t.forcedSellingTotalPrice = t.sellingTotalPrice;
    }
    AddToTotals(t, totals);
}

// Fills cost, forced cost, selling price and forced selling price, each per unit and in total.
// byTotal tells which of the two is the source; the other follows from the quantity, where a
// missing one counts as 1. If fetching k, fpu or ftot fails, it stays 0 and the later steps still
// run.
void PricingRun::PriceLeaf(Task& t) {
    const double q = t.quantity.value_or(1);
    double k = 0;
    double fpu = 0;
    double ftot = 0;
    Try([&] {
        if (t.coeff)
            SetSingle(t.coeff, Clamp95(*t.coeff));
    });
    // k serves the forced selling price alone. It is the forced coefficient when there is one,
    // otherwise the task's own, which is replaced further down if the selling price turns out to
    // determine it.
    if (t.forcedCoeff) {
        Try([&] { SetSingle(t.forcedCoeff, Clamp95(*t.forcedCoeff)); });
        k = *t.forcedCoeff;
    } else {
        Try([&] { k = Need(t.coeff); });
    }
    // The forced cost, from the forced price of the task's mode or from its cost before this run.
    if (!t.byTotal) {
        Try([&] { fpu = t.forcedPricePerUnit ? *t.forcedPricePerUnit : Need(t.pricePerUnit); });
        Try([&] {
            ftot = Checked(q * fpu);
            t.forcedTotalPrice = ftot;
        });
    } else {
        Try([&] { ftot = t.forcedTotalPrice ? *t.forcedTotalPrice : Need(t.totalPrice); });
        Try([&] {
            // A zero quantity gives a unit figure of 0 instead of a division by zero. Otherwise a
            // forced total of 100 for 4 units gives 25 per unit.
            fpu = q == 0 ? 0 : Divide(ftot, q);
            t.forcedPricePerUnit = fpu;
        });
    }

    // The cost, from the build-up sheet.
    if (!t.byTotal) {
        // The mode decides how prDataFromMinute is read. With a quantity of 4, a figure of 100 is
        // a unit cost that makes 400 in total, but by total it is the total itself and makes 25
        // per unit.
        Try([&] { Set(t.pricePerUnit, Need(t.prDataFromMinute)); });
        Try([&] { Set(t.totalPrice, q * Need(t.pricePerUnit)); });
        Try([&] { Set(t.forcedTotalPrice, q * fpu); });
    } else if (q != 0) {
        Try([&] { Set(t.totalPrice, Need(t.prDataFromMinute)); });
        Try([&] { Set(t.pricePerUnit, Divide(Need(t.totalPrice), q)); });
        Try([&] { Set(t.forcedPricePerUnit, Divide(ftot, q)); });
    } else {
        // By total and with a zero quantity there is nothing to divide by, so these four cost
        // figures become 0 whatever the build-up sheet holds.
        t.pricePerUnit = t.totalPrice = t.forcedPricePerUnit = t.forcedTotalPrice = 0.0;
    }

    // The selling price: the build-up sheet's own, or the environment's.
    const Value& v = t.pvFromMinute;
    // An exact 0 means that the build-up sheet gives no price of its own: in mode 0 the
    // coefficient then makes the price, in other modes the labour and supply sums do. A missing
    // figure or kZeroSellingPrice gives a price of zero, and other values are taken as they are.
    const bool byCoefficient = v && *v == 0 && window_.PVMode == 0;
    // Writes the price into the figure of the task's mode and derives the other from the quantity,
    // so the branches below need not look at byTotal.
    const auto sellAt = [&](double unitOrTotal) {
        if (!t.byTotal) {
            Try([&] { Set(t.sellingPricePerUnit, unitOrTotal); });
            Try([&] { Set(t.sellingTotalPrice, q * unitOrTotal); });
        } else {
            Try([&] { Set(t.sellingTotalPrice, unitOrTotal); });
            Try([&] { Set(t.sellingPricePerUnit, q == 0 ? 0 : Divide(unitOrTotal, q)); });
        }
    };
    if (byCoefficient) {
        // The coefficient is a share of the selling price, not of the cost: a cost of 80 at 20 is
        // divided by 0.8 and sells for 100.
        Try([&] { Set(t.sellingPricePerUnit, Divide(Need(t.pricePerUnit), 1 - Need(t.coeff) / 100)); });
        Try([&] { Set(t.sellingTotalPrice, Divide(Need(t.totalPrice), 1 - Need(t.coeff) / 100)); });
    } else if (v && *v == 0) {
        const QuotationSlot* slot = window_.OwnSlot();
        std::optional<double> s;
        // s gets its value after the last term, so a failure part of the way never writes a
        // partial sum. Without a slot the coefficients count as 0.
        Try([&] {
            double sum = 0;
            for (size_t kind = 0; kind < t.hoursK.size(); ++kind)
                Add(sum, (slot ? slot->LabourCoefficients[kind] : 0) * Need(t.hoursK[kind]));
            for (size_t kind = 0; kind < t.supplyK.size(); ++kind)
                Add(sum, (slot ? slot->SupplyCoefficients[kind] : 0) * Need(t.supplyK[kind]));
            s = sum;
        });
        if (s)
            sellAt(*s);
    } else if (!v || *v == kZeroSellingPrice) {
        t.sellingPricePerUnit = t.sellingTotalPrice = 0.0;
    } else {
        sellAt(*v);
    }
    // A total still empty at this point becomes 0, because the coefficient below and AddToTotals
    // both need a value.
    if (window_.PVMode != 0 && !t.sellingTotalPrice)
        t.sellingTotalPrice = 0.0;

    // The coefficient that the selling price gives.
    if (!byCoefficient) {
        // Turns the ratio of price to cost back into a coefficient, the reverse of the division
        // used in mode 0: 100 against 80 gives 1.25, and (1 - 1 / 1.25) * 100 is 20. A zero cost
        // or a zero price gives 0, which avoids both divisions by zero.
        Try([&] {
            const double total = Need(t.totalPrice);
            const double r = total == 0 ? 0 : Divide(Need(t.sellingTotalPrice), total);
            SetSingle(t.coeff, r == 0 ? 0 : (1 - 1 / r) * 100);
            if (!t.forcedCoeff)
                k = *t.coeff;
        });
    }

    Try([&] { Set(t.forcedSellingPricePerUnit, Divide(fpu, 1 - k / 100)); });
    Try([&] { Set(t.forcedSellingTotalPrice, Divide(ftot, 1 - k / 100)); });
    if (window_.EnvirWord & 0x800)
        LeafValueAfterCoeffs(t);
}

// Multiplies the unit figures that WriteParent left here by the branch's quantity: children worth
// 50 under a quantity of 3 make a total of 150. The coefficients come last because they are taken
// from those totals.
void PricingRun::PriceBranch(Task& t) {
    const double q = t.quantity.value_or(1);
    Try([&] { Set(t.pricePerUnit, Need(t.prDataFromMinute)); });
    Try([&] { Set(t.sellingTotalPrice, q * Need(t.sellingPricePerUnit)); });
    Try([&] { Set(t.totalPrice, q * Need(t.pricePerUnit)); });
    Try([&] { Set(t.forcedSellingTotalPrice, q * Need(t.forcedSellingPricePerUnit)); });
    Try([&] { Set(t.forcedTotalPrice, q * Need(t.forcedPricePerUnit)); });
    Try([&] { SetSingle(t.coeff, Margin(Need(t.sellingTotalPrice), Need(t.totalPrice))); });
    Try([&] { SetSingle(t.forcedCoeff, Margin(Need(t.forcedSellingTotalPrice), Need(t.forcedTotalPrice))); });
}

// An unforced task adds its own figures to the forced sums too, so that these cover the whole
// parent. A cost of 10 beside a cost of 20 forced to 30 gives 30 in costSum and 40 in
// forcedCostSum.
void PricingRun::AddToTotals(const Task& t, RunTotals& totals) {
    const double q = t.quantity.value_or(1);
    if (t.dataIsWrong)
        totals.anyWrong = true;
    Try([&] { Add(totals.costSum, Need(t.totalPrice)); });
    Try([&] { Add(totals.sellingSum, Need(t.sellingTotalPrice)); });
    if (window_.EnvirWord & 0x800)
        Try([&] { Add(totals.afterCoeffsSum, Need(t.pvAfterCoeffs)); });
    if (t.forcedMode) {
        totals.anyForced = true;
        Try([&] {
            Add(totals.forcedCostSum, !t.byTotal ? Need(t.forcedTotalPrice) : q * Need(t.forcedPricePerUnit));
        });
        Try([&] {
            Add(totals.forcedSellingSum,
                !t.byTotal ? Need(t.forcedSellingTotalPrice) : q * Need(t.forcedSellingPricePerUnit));
        });
    } else {
        Try([&] { Add(totals.forcedCostSum, Need(t.totalPrice)); });
        Try([&] { Add(totals.forcedSellingSum, Need(t.sellingTotalPrice)); });
    }
}

void PricingRun::WriteParent(Task& t, RunTotals& totals) {
    // A parent's unit figures are its children's totals: their quantities count per unit of it.
    t.pricePerUnit = t.prDataFromMinute = totals.costSum;
    t.forcedPricePerUnit = totals.forcedCostSum;
    t.sellingPricePerUnit = totals.sellingSum;
    t.forcedSellingPricePerUnit = totals.forcedSellingSum;
    if (window_.EnvirWord & 0x800)
        Try([&] {
            Set(t.pvAfterCoeffs, t.quantity.value_or(1) * Wendrix::RoundValue(totals.afterCoeffsSum, d));
        });
    // The figures just written are per unit and PriceBranch has to multiply them, so the parent
    // leaves the by-total mode and stops being a leaf. One forced child is enough to make the
    // parent forced.
    t.byTotal = false;
    t.isAMinute = false;
    t.forcedMode = totals.anyForced;
    // Last, so that a failure while writing the parent marks it too.
    t.dataIsWrong = totals.anyWrong;
}

// Must follow a pricing pass, since before it the branches still carry the leaf mark. An option
// with a quantity is reported but not changed, while another branch is set to 1. A true result
// tells the caller to price again, as the totals still rest on the old quantities.
bool PricingRun::CheckBranchQuantities() {
    bool corrected = false;
    for (size_t i = 0; i < tasks_.rows.size(); ++i) {
        Task& t = tasks_.rows[i];
        if (t.isAMinute)
            continue;
        if (t.isAnOption == 1) {
            if (t.quantity && *t.quantity != 0)
                ui::MsgBox(T(QStringLiteral("Le poste en option : ")) + t.label +
                               T(QStringLiteral(" n'a pas pour quantité zéro !")),
                           ui::vbCritical, T(QStringLiteral("Anomalie sur quantité d'option")));
        } else if (!t.quantity || *t.quantity != 1) {
            t.quantity = 1.0;
            quantityShown[i] = true;
            corrected = true;
        }
    }
    if (corrected)
        ui::MsgBox(
            T(QStringLiteral("Des quantités de branches qui ne figuraient pas dans la zone 'options' "
                             "comportaient des valeur différentes de 1. Elles ont été corrigées !")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral("Si vous souhaitez entrer des quantités différentes de 1 dans les branches, "
                                 "désactivez l'option appropriée dans le menu 'Options/Arborescence' SVP.")),
            ui::vbExclamation, T(QStringLiteral("Quantités différentes de 1 interdites dans les branches")));
    return corrected;
}

// Spreads the gap opened by forced prices over the unforced leaves, so that the root returns to
// its own selling total. With an own total of 1000 and one leaf forced from 200 to 300, the forced
// total is 1100 and the difference -100. The unforced 800 gets the factor (800 - 100) / 800 =
// 0.875 and becomes 700, which with the 300 makes 1000 again.
void PricingRun::Compensate() {
    if (!window_.ForcedPriceHasToBeCompensated || tasks_.rows.empty())
        return;
    // A leaf forced by its coefficient or by the forced price of its own mode; a leaf marked
    // forced without either is an unforced one.
    const auto forcedLeaf = [](const Task& t) {
        return t.isAMinute && t.forcedMode &&
               (t.forcedCoeff || (t.byTotal ? t.forcedTotalPrice : t.forcedPricePerUnit).has_value());
    };
    if (std::none_of(tasks_.rows.begin(), tasks_.rows.end(), forcedLeaf))
        return;
    // Set before the factor is known; it makes CalcAllAndUpdate call RoundingPass even when
    // ArrondiWord lies outside 1 to 9.
    compensated = true;

    double unforced = 0;
    for (size_t i = tasks_.rows.size(); i-- > 0;) {
        const Task& t = tasks_.rows[i];
        if (t.isAMinute && !forcedLeaf(t))
            Try([&] {
                Add(unforced,
                    Need(t.internalQuantity) * Need(t.byTotal ? t.sellingTotalPrice : t.sellingPricePerUnit));
            });
    }
    // The factor divides by this sum, so at zero there is nothing to scale and the run counts as
    // failed.
    if (unforced == 0) {
        failed = true;
        if (state_.NoMoreMessage)
            return;
        ui::MsgBox(
            T(QStringLiteral(
                "Vous avez forcé des prix de vente. Le mode de compensation automatique est activé, "
                "mais il ne reste aucun montant non forcé permettant de réaliser cette "
                "compensation ou encore, le prix de vente imposé par l'environnement est nul.")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral("Revoyez vos prix forcés, vérifiez vos feuilles d'environnement et vos "
                                 "coefficients.")) +
                QLatin1Char('\r') + T(QStringLiteral("Sinon changez le mode de compensation !")),
            ui::vbCritical, QString());
        window_.StoreGlobalPVIsWrong(true);
        MsgErrorDisp = -1;
        if (FromGlobalOrCost(state_))
            state_.NoMoreMessage = true;
        DialogNumber6 = 0;
        return;
    }

    // The factor stays in double precision: as a 32-bit float it would be off by a unit on totals
    // of ten million.
    std::optional<double> factor;
    Try([&] {
        const Task& root = tasks_.Root();
        const double difference = Checked(Need(root.sellingTotalPrice) - Need(root.forcedSellingTotalPrice));
        factor = Divide(unforced + difference, unforced);
    });
    // No value means that the calculation failed; the prices then stay uncompensated.
    if (!factor)
        return;
    // A factor of zero or below is announced but still applied: 100 unforced against a difference
    // of -150 gives -0.5.
    if (*factor <= 0 && !state_.NoMoreMessage) {
        ui::MsgBox(
            T(QStringLiteral("La compensation des prix forcés donne un facteur nul ou négatif : les prix de "
                             "vente non forcés deviennent nuls ou négatifs. Revoyez vos prix forcés !")),
            ui::vbExclamation, QString());
        if (FromGlobalOrCost(state_))
            state_.NoMoreMessage = true;
    }
    for (size_t i = tasks_.rows.size(); i-- > 0;) {
        Task& t = tasks_.rows[i];
        if (!t.isAMinute || forcedLeaf(t))
            continue;
        Try([&] { Set(t.sellingPricePerUnit, Need(t.sellingPricePerUnit) * *factor); });
        Try([&] { Set(t.sellingTotalPrice, Need(t.sellingTotalPrice) * *factor); });
        Try([&] { SetSingle(t.coeff, Margin(Need(t.sellingTotalPrice), Need(t.totalPrice))); });
    }
    // Branches are not scaled. Their own figures become the forced ones, which at the root is the
    // total that the compensation aims at.
    for (Task& t : tasks_.rows) {
        if (t.isAMinute)
            continue;
        t.forcedCoeff = t.coeff;
        t.forcedPricePerUnit = t.pricePerUnit;
        t.forcedTotalPrice = t.totalPrice;
        t.forcedSellingPricePerUnit = t.sellingPricePerUnit;
        t.forcedSellingTotalPrice = t.sellingTotalPrice;
    }
}

// Repeats for the selling prices the copy made in PriceTask, because Compensate may have scaled
// them since. The root totals handed to the window are those from before RoundingPass.
void PricingRun::CopyUnforcedPrices() {
    for (Task& t : tasks_.rows) {
        if (t.forcedMode)
            continue;
        t.forcedSellingPricePerUnit = t.sellingPricePerUnit;
        t.forcedSellingTotalPrice = t.sellingTotalPrice;
    }
    if (tasks_.rows.empty())
        return;
    const Task& root = tasks_.Root();
    Try([&] { window_.MainUnforcedSellingDevisPrice = Need(root.sellingTotalPrice); });
    Try([&] { window_.MainUnforcedPRDevisPrice = Need(root.totalPrice); });
}

// Clears the forced inputs that PriceTask filled with a leaf's own figures; if they were stored,
// PriceLeaf would take them for forced prices on the next run. A leaf marked forced with neither a
// coefficient nor a price of its mode loses the mark. Testing hasChildren also works on the path
// where no pricing has set isAMinute.
void PricingRun::KeepForcedConsistency() {
    for (Task& t : tasks_.rows) {
        if (t.hasChildren)
            continue;
        if (!t.forcedMode)
            t.forcedCoeff = t.forcedPricePerUnit = t.forcedTotalPrice = std::nullopt;
        else if (!t.forcedCoeff && !(t.byTotal ? t.forcedTotalPrice : t.forcedPricePerUnit))
            t.forcedMode = false;
    }
}

namespace {

// Every row of the bill written again from the tasks; the quantity cells of the rows whose
// quantity the run changed too.
void RewriteRows(PosteBill& bill, sheet::Workbook& book, const Tasks& tasks,
                 const std::vector<bool>& quantities) {
    // The bill's totals are recalculated once, after the last row, not after every cell.
    struct Quiet {
        sheet::Workbook& book;
        const bool repaint = book.RepaintOn();
        const bool recalc = book.Calc().AutoRecalc();
        // Recalculation is restored before repainting, so the new totals are ready when the screen
        // is drawn. Its error is caught because an exception must not leave a destructor, and
        // repainting comes back even then.
        ~Quiet() {
            try {
                book.Calc().SetAutoRecalc(recalc);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "bill: the totals were not recalculated:" << e.what();
            }
            book.SetRepaint(repaint);
        }
    } quiet{book};
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    for (size_t i = 0; i < tasks.rows.size(); ++i) {
        const Task& t = tasks.rows[i];
        const int32_t row = t.position + BillCells::kFirstRow;
        // Tasks beyond the sheet's last row are not shown, though they are priced and stored like
        // the others.
        if (row > sheet::kMaxRows)
            continue;
        PosteBill::BillTask task = ToBillTask(t);
        const int32_t presentationRow =
            int32_t(book.NumberSRC(BillCells::TaskSheet, row, BillCells::kHeadingRow));
        // The display-only call passes an empty list, so the size is tested before the entry is
        // read.
        if (i < quantities.size() && quantities[i] && t.quantity)
            book.SetNumberSRC(BillCells::TaskSheet, row, BillCells::kQuantity, *t.quantity);
        bill.WriteTaskRowValues(task, row, 0, presentationRow);
    }
}

} // namespace

// Returns false when no quotation is open, when loading or saving fails, or when a pricing step
// failed. MsgErrorDisp starts at 0 and takes the run's value once the result is saved.
bool PosteBill::CalcAllAndUpdate(int16_t& MsgErrorDisp) {
    MsgErrorDisp = 0;
    RoundingDecimals();
    ui::DoEvents();
    // DoEvents can run handlers that close the quotation, so this test has to come after it.
    if (!state_.WPRObject || !state_.WPRObject->IsOpen())
        return false;
    bool ok = true;
    bool quantitiesChanged = false;
    {
        // These guards end with the block, before the closing message waits for the user.
        MainWindowBusy busy;
        const CursorBack back(state_.WPRCloneRecordset);
        Tasks tasks;
        PricingRun run(*this, window_, state_, tasks);

        if (state_.MasterDoNotCalcTree) {
            // The environment loads or calculates: the rows only show again what the tasks hold.
            window_.Tree().ReadInformation(false);
            ui::SetBusyCursor(false);
            try {
                // Nothing is priced and no Store follows: the forced marks are made consistent in
                // memory, for display alone.
                tasks = Load(*state_.WPRObject, false);
                run.KeepForcedConsistency();
                RewriteRows(*this, Book(), tasks, {});
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "bill: the rows were not shown again:" << e.what();
                ok = false;
            }
            return ok;
        }

        busy.Show(Localize::TranslateText(QStringLiteral("Recalcul du bordereau...")));
        // Covers the updates below and Store together, so that a failed save undoes the column
        // updates as well.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        try {
            std::optional<double> coefficient;
            if (window_.PVMode == 0) {
                if (!Coefficients().CoeffMajorRead)
                    Coefficients().ReadCoeffMajor();
                coefficient = BillArithmetic::Single(Coefficients().CoeffMajor);
                if (!coefficient)
                    basic::Raise(BillArithmetic::kOverflow);
            }
            // Every task is priced from the main coefficient (mode 0) and as a build-up sheet, which
            // the pricing then changes for the branches. They are given to the tasks as read, so
            // that Store writes only the rows whose values end other than stored: set in the table
            // first, every branch would be written there and back on each run. The rows that are
            // no task, which the pricing does not read, get them in the table as before.
            const QString notATask = QStringLiteral(
                "(WPRIndex IS NULL OR length(WPRIndex) <> 16 OR upper(substr(WPRIndex, 1, 2)) IN ('FF', 'ZZ') OR "
                "substr(WPRIndex, 1, 2) = '00')");
            // IS NOT also matches a NULL coefficient, which <> would pass over, and rows that
            // already hold the value are not written.
            if (coefficient)
                state_.WPRObject->Execute(
                    QStringLiteral("UPDATE WordProc SET WPRCoeff = ?1 WHERE WPRCoeff IS NOT ?1 AND ") + notATask,
                    {*coefficient});
            state_.WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRIsAMinute = -1 WHERE WPRIsAMinute IS NOT -1 AND ") + notATask);
            tasks = Load(*state_.WPRObject, window_.PVMode != 0);
            for (BillModel::Task& t : tasks.rows) {
                if (coefficient)
                    t.coeff = *coefficient;
                t.isAMinute = true;
            }
        } catch (const basic::Error& e) {
            // Nothing is priced from a table that could not be prepared.
            transaction.Rollback();
            // Reported after the rollback, so that no transaction stays open while the message
            // waits. The false argument selects the general text even for an overflow.
            run.Report(e, false);
            return false;
        }
        // Sized before the first step, because the steps below set its entries by row index.
        run.quantityShown.assign(tasks.rows.size(), false);

        run.NormaliseQuantities();
        run.PriceTree();
        // Branch quantities set back to 1 are priced in this same run, so the bill never shows
        // old totals beside the new quantities.
        if (window_.ProhibitsQtyDiffOne && run.CheckBranchQuantities())
            run.PriceTree();
        // Compensation needs the finished totals of the tree, and the copy needs the compensated
        // prices. KeepForcedConsistency waits until just before Store, because pricing and
        // compensation still read the forced inputs it clears.
        run.Compensate();
        run.CopyUnforcedPrices();
        if ((window_.ArrondiWord >= 1 && window_.ArrondiWord <= 9) || run.compensated)
            run.RoundingPass();
        run.RootValueAfterCoeffs();
        run.KeepForcedConsistency();
        // Failures inside the pricing do not prevent the save: Report has already flagged the
        // selling prices as wrong, and failed makes the return value false.
        try {
            Store(*state_.WPRObject, tasks);
            transaction.Commit();
        } catch (const basic::Error& e) {
            transaction.Rollback();
            window_.StoreGlobalPVIsWrong(true);
            DialogNumber6 = 0;
            ui::MsgBox(Localize::TranslateText(
                           QStringLiteral("Le recalcul du bordereau n'a pas pu être enregistré dans "
                                          "le devis ")) +
                           ForMainOnly::GetQuotationPath(window_.QuotationIDValue) + QStringLiteral(".\r") +
                           Localize::TranslateText(QStringLiteral("Les prix de vente sont à recalculer.")) +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
            return false;
        }
        // Reached only after a commit, so the sheet does not show figures that the table lacks.
        RewriteRows(*this, Book(), tasks, run.quantityShown);
        window_.Tree().ReadInformation(false);
        MsgErrorDisp = run.MsgErrorDisp;
        ok = !run.failed;
        quantitiesChanged = run.quantitiesChanged;
    }
    if (quantitiesChanged)
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Le niveau d'arrondi demandé pour le bordereau a "
                                                          "provoqué la modification de certaines quantités")),
                   ui::vbInformation, QString());
    return ok;
}
