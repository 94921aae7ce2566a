// Pricing the line being edited, from its row: the amounts come from the recalculation engine's
// pricing of a line (its time per unit and negotiation coefficient kept as typed), the selling
// prices follow the typing rules (the unrounded line price divided by the quantity, nothing
// grouped), the record takes the results, the task's totals move by the difference of the line's
// old and new amounts, and the row is laid again. A refused line goes back to what it was.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/RecalcRun.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using namespace BuildUpFields;
namespace R = ForMainOnly::Recalc;

// An infinite or undefined result is raised as an overflow, which the catch in RecalcMinuteLine
// turns into a message and a restored line, instead of reaching the record or the task's totals.
double Finite(double v) {
    if (!std::isfinite(v))
        basic::Raise(basic::err::Overflow, basic::Error::DescriptionOf(basic::err::Overflow));
    return v;
}

// Checked on both sides of the rounding, since the rounding itself can also yield a value that
// isn't finite.
double Round(double v, int decimals) {
    return Finite(Wendrix::RoundValue(Finite(v), decimals));
}

// Pads an error number to six digits: 6 becomes "000006".
QString Code(int32_t number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// The refusal of a line and its message.
struct Refused {
    QString message;
    QString title;
};

} // namespace

// Needs EditedRow and the cursor of TableRecordset on the same line, since figures come from both.
// typed is true for a user's entry and false for a repricing, which ignores the edited field's
// code and passes over a discount out of range without a message. A first error restores the line
// and calls this method once more; a second one ends in the refusal at the bottom.
void PosteBuildUpPricing::RecalcMinuteLine(bool typed) {
    buildUp_.Line().LineWasRestored = false;
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot || !buildUp_.TableRecordset)
        return;
    sheet::Workbook& book = buildUp_.Book();
    db::Recordset& rs = *buildUp_.TableRecordset;
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    // When the nomenclature shows totals, the computed amounts and selling prices go to the cells
    // alone and are kept out of the record.
    const bool nomenclatureTotals = nomenclature && state_.TotalAreShownInNomenclatures;
    const int row = buildUp_.Line().EditedRow;

    // A line typed into the nomenclature marks its task for recalculation.
    if (nomenclature && !buildUp_.Line().RecalcingNomenclatureLine) {
        // RecalcTheLineInNom sets the flag tested here, so a line it prices doesn't mark its task
        // again.
        LogFailureOf("nomenclature: the line's task marked",
                     [&] { MarkTaskForRecalc(TextOf(rs.Fields(TaskIndex)), false); });
    }
    const int16_t priceDecimals = ForMainOnly::MinutePriceDecimals(window_.SharedRoundedMinute);
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);

    const auto colOf = [&](Field f) { return int(buildUp_.GetTheColFromField(f)); };
    // Edits that need no pricing: a text of the line only dates it.
    if (typed && buildUp_.Line().EditedFieldCode > 4) {
        const int code = buildUp_.Line().EditedFieldCode;
        // These fields don't enter the price. The line gets a new alteration date, in its cell if
        // it has one and in the record, and the method returns with the amounts untouched.
        if (code == Supplier || code == Reference || code == Familly || code == UserDefinedField ||
            code == DatabaseSource) {
            LogFailureOf("build-up: the line's alteration date", [&] {
                const double now = basic::Now();
                if (const int c = colOf(AlterDate); c > 0)
                    book.SetNumberSRC(1, row, c, now);
                rs.Edit();
                rs.Fields(AlterDate) = now;
                rs.Update();
            });
            buildUp_.Line().EditedFieldCode = 0;
            if (window_.Timer1)
                window_.Timer1->SetEnabled(true);
            return;
        }
        // A coefficient stored as 0 is turned into 1 in the record, because as a factor 0 would
        // wipe out the price instead of leaving it unchanged.
        if (code == CoeffOnPrice || code == CoeffOnTime)
            LogFailureOf("build-up: a neutral coefficient", [&] {
                if (NumberOf(rs.Fields(code)) == 0) {
                    rs.Edit();
                    rs.Fields(code) = 1.0;
                    rs.Update();
                }
            });
        // Cleared once it has been used, so that a later call doesn't take this entry for its own.
        buildUp_.Line().EditedFieldCode = 0;
        if (!window_.GlobalPVIsWrong)
            ForMainOnly::SetGlobalPVIsWrong(-1);
    } else {
        buildUp_.Line().EditedFieldCode = 0;
    }

    // Counts the passes on this line: 1 for the normal call, 2 when the catch calls again after
    // restoring it. It goes back to 0 on success and on refusal, and that reset is what lets the
    // next failure be treated as a first one.
    ++buildUp_.RecalcAttemptCount;
    std::optional<Refused> refusal;
    try {
        // The row's values; a field without a column reads from the record.
        const auto number = [&](Field f) {
            // What the sheet shows has priority over the record. This is why callers fill the
            // row's cells before asking for the pricing.
            const int c = colOf(f);
            return c > 0 ? book.NumberSRC(1, row, c) : NumberOf(rs.Fields(f));
        };
        const auto text = [&](Field f) {
            const int c = colOf(f);
            return c > 0 ? book.TextSRC(1, row, c) : TextOf(rs.Fields(f));
        };
        // Corrections found while reading are gathered here and stored with the results in a
        // single Edit and Update, so a line refused in between has changed nothing in the record.
        std::vector<std::pair<int, QVariant>> writes;
        const double q = Round(number(Quantity), GetNbDecRoundedQtyInMinutes());
        if (!window_.GlobalPVIsWrong)
            ForMainOnly::SetGlobalPVIsWrong(-1);
        const double p = Round(number(PricePerUnit), 2);
        // A kind cell shows "07 - name": its kind is its first two digits.
        const auto kindOf = [&](Field f, bool supplyOrLabour) {
            const QString t = text(f);
            // For a supply or labour kind of three characters or more, the third must be a space,
            // as in "07 - name". A text such as "123" counts as no kind, and 0 goes to the cell
            // and to the record.
            if (supplyOrLabour && t.size() >= 3 && t.at(2) != QLatin1Char(' ')) {
                writes.emplace_back(f, 0);
                if (const int c = colOf(f); c > 0)
                    book.SetNumberSRC(1, row, c, 0);
                return 0;
            }
            if (t.size() >= 4 && t.at(3) == QLatin1Char('-'))
                return t.left(2).toInt();
            if (basic::Trim(t).isEmpty())
                return 0;
            double v = 0;
            // A kind given as a bare number is accepted from 0 to 32767 and rounded to a whole
            // number. Anything else raises a type mismatch, which the catch below handles like an
            // overflow.
            if (!basic::TryParseNumber(basic::Trim(t), v) || !std::isfinite(v) || v < 0 || v > 32767)
                basic::Raise(basic::err::TypeMismatch, basic::Error::DescriptionOf(basic::err::TypeMismatch));
            return int(std::nearbyint(v));
        };
        // The currency skips the check on the third character, so "123" is read as 123. It is then
        // held at 99, the last code used here, in the cell and the record alike.
        int c = kindOf(LocalDouble, false);
        if (c > 99) {
            c = 99;
            writes.emplace_back(LocalDouble, 99);
            if (const int col = colOf(LocalDouble); col > 0)
                book.SetTextSRC(1, row, col, QStringLiteral("99 - ") + slot->CurrencyCodes[99]);
        }
        const int s = kindOf(SupplyKind, true);
        const double d = Round(number(PriceOff), 3);
        double kP = number(CoeffOnPrice);
        const bool columns = state_.ThereAreRowInColsShown;
        // With columns shown, the supply total isn't read from the row. The figure used instead is
        // not one a priced total is expected to equal, so the comparison further down queues the
        // new total for writing. The -1 of the three totals below works the same way.
        const double shownSupply = columns ? -123456.789 : number(TotalSupply);
        const double t = Finite(number(TimePerUnit));
        const int k = kindOf(TimeKind, true);
        double kT = number(CoeffOnTime);
        const bool totalsRead = !columns || nomenclature;
        const double shownTime = totalsRead ? number(TotalTime) : -1;
        const double shownLabour = totalsRead ? number(TotalAmountForTime) : -1;
        const double shownCost = totalsRead ? number(TotalCost) : -1;
        const int forcedCol = colOf(FreeDouble2);
        // The forced price takes three forms: 0 means none, -1 (a cell text containing ". 0")
        // forces the line price to 0, and another value is a unit price that replaces the computed
        // one in the line price.
        const double f = forcedCol > 0 && text(FreeDouble2).contains(QStringLiteral(". 0"))
                             ? -1
                             : Round(number(FreeDouble2), 2);
        const double shownArticleDate = number(ArticleDate);
        const double shownAlterDate = number(AlterDate);
        const QString source = basic::Trim(text(DatabaseSource));

        // A discount of exactly 0 or 99 passes. Outside that range, a typed entry is refused,
        // while a repricing stops quietly and leaves the line as it is.
        if (d < 0 || d > 99) {
            if (!typed) {
                window_.GiveFocusTOActiveControl();
                buildUp_.RecalcAttemptCount = 0;
                return;
            }
            refusal = Refused{T("La valeur de la remise doit être inférieure à 99 !"), T("ATTENTION")};
        }
        const Refused coefficients{
            T("Les coefficients de négociations et les coefficients sur temps doivent être compris entre 0,1 et 5 !"),
            T("ATTENTION")};
        // 0 stands for a coefficient that was not given and counts as 1. It must be replaced
        // before the range test, which would otherwise refuse it; 0.1 and 5 themselves are
        // accepted.
        if (kP == 0)
            kP = 1;
        if (!refusal && (kP < 0.1 || kP > 5))
            refusal = coefficients;
        if (kT == 0)
            kT = 1;
        if (!refusal && (kT < 0.1 || kT > 5))
            refusal = coefficients;
        // Kinds go up to 99. A higher one is raised as an error, so the line is first restored and
        // priced again instead of being refused at once.
        if (!refusal && (k > 99 || s > 99))
            basic::Raise(basic::err::SubscriptOutOfRange,
                         basic::Error::DescriptionOf(basic::err::SubscriptOutOfRange));

        if (!refusal) {
            // While tablesHeld_ is above 0, the tables are loaded at the first pricing and shared
            // by those that follow; otherwise each call loads its own. Held tables therefore don't
            // show changes made to the slot in the meantime.
            R::PricingTables loaded;
            R::PricingTables* held = tablesHeld_ > 0 ? heldTables_.get() : nullptr;
            if (tablesHeld_ > 0 && !held) {
                heldTables_ = std::make_shared<R::PricingTables>();
                held = heldTables_.get();
                held->Load(*slot);
            } else if (!held) {
                loaded.Load(*slot);
            }
            R::PricingTables& tables = held ? *held : loaded;
            // Set at each call, even on held tables, so that the rounding follows the current
            // settings.
            tables.quantityDecimals = GetNbDecRoundedQtyInMinutes();
            tables.priceDecimals = priceDecimals;
            R::LineInput in;
            in.quantity = q;
            in.pricePerUnit = p;
            in.priceOff = d;
            in.coeffOnPrice = kP;
            in.timePerUnit = t;
            in.coeffOnTime = kT;
            in.supplyKind = s;
            in.currency = c;
            in.timeKind = k;
            in.asTyped = true;
            const R::LinePrice price = R::PriceLine(in, tables);
            if (f != 0)
                window_.SharedFlagForcedMinute = true;

            // Change and dates.
            double pv = 0, ks = 0, kt = 0;
            double articleDate = shownArticleDate, alterDate = shownAlterDate;
            bool clearSource = false;
            // Such a line keeps zero coefficients and a zero price, and its dates aren't touched
            // here. When the totals weren't read, shownCost is -1 and the line is not taken for
            // empty, even with everything else at 0.
            const bool emptyLine = q == 0 && shownCost == 0 && p == 0 && t == 0;
            if (!emptyLine) {
                const auto& texts = slot->MinuteLineBufferTexts;
                const auto& values = slot->MinuteLineBufferValues;
                const auto differs = [&](Field field) {
                    return text(field).compare(texts[size_t(field)], Qt::CaseInsensitive) != 0;
                };
                // Makes 0 and 1 equal in the comparison, so a buffered coefficient of 0 doesn't
                // count as altered just because it was read as 1 above.
                const auto neutral = [](double v) { return v == 0 ? 1.0 : v; };
                bool changed = differs(Description) || colOf(Unit) <= 0 || differs(Unit) ||
                               q != values[Quantity] || number(PricePerUnit) != values[PricePerUnit] ||
                               c != int(values[LocalDouble]) || s != int(values[SupplyKind]) ||
                               number(PriceOff) != values[PriceOff] || kP != neutral(values[CoeffOnPrice]) ||
                               t != values[TimePerUnit] || k != int(values[TimeKind]) ||
                               kT != neutral(values[CoeffOnTime]) || differs(Supplier) || differs(Reference) ||
                               differs(Familly) || differs(UserDefinedField);
                // The alteration date moves only if a value differs from the buffered line;
                // pricing an unchanged line again keeps its date. An article date makes sense only
                // with a source, so without one it is set to 0.
                if (changed)
                    alterDate = basic::Now();
                if (source.isEmpty())
                    articleDate = 0;
                ks = price.supplyCoefficient;
                kt = price.labourCoefficient;
                // The line price before rounding: a supply amount of 100 at 1.2 and a labour
                // amount of 50 at 1.5 give 120 + 75 = 195.
                pv = Finite(ks * price.supply + kt * price.labour);
            }
            // A line that shows nothing at all loses its dates and its source.
            bool blank = true;
            // Stops at the first visible column that shows something. Hidden columns are passed
            // over, so a line can count as blank while it holds values the user can't see. A
            // coefficient of 0 or 1 counts as nothing.
            for (int field = Description; blank && field <= UserDefinedField; ++field) {
                const int col = buildUp_.GetTheColFromField(int16_t(field));
                if (col <= 0 || !book.Layout().IsColumnVisible(col))
                    continue;
                if (field == Description || field == Unit || field == TimeUnit || field == Supplier ||
                    field == Reference || field == Familly || field == UserDefinedField)
                    blank = book.TextSRC(1, row, col).isEmpty();
                else if (field == CoeffOnPrice || field == CoeffOnTime)
                    blank = book.NumberSRC(1, row, col) == 0 || book.NumberSRC(1, row, col) == 1;
                else
                    blank = book.NumberSRC(1, row, col) == 0;
            }
            if (blank && forcedCol > 0 && book.Layout().IsColumnVisible(forcedCol))
                blank = book.TextSRC(1, row, forcedCol).isEmpty() || book.NumberSRC(1, row, forcedCol) == 0;
            for (int field = FirstFreeNumber; blank && field <= LastField; ++field)
                if (const int col = buildUp_.GetTheColFromField(int16_t(field));
                    col > 0 && book.Layout().IsColumnVisible(col))
                    blank = book.NumberSRC(1, row, col) == 0;
            // Overrides the dates chosen just above, including a fresh alteration date: clearing a
            // line's last visible value leaves it undated.
            if (blank) {
                articleDate = 0;
                alterDate = 0;
                clearSource = !source.isEmpty();
            }

            // The selling prices.
            double unitPrice = 0, linePrice = 0, kspSupply = 0, kspTime = 0;
            // A coefficient that rounds to 0 at four decimals is stored as 0, such as 0.00004.
            // Others keep their full precision: 1.23456 stays 1.23456.
            const auto coefficient = [](double v) { return Wendrix::RoundValue(v, 4) == 0 ? 0.0 : v; };
            // With a price of 100, a quantity of 3 and two decimals, the unit price is 33.33 and
            // the line price 99.99, not 100, because it is built from the rounded unit price. A
            // forced price of 40 gives a line price of 120 and leaves the unit price at 33.33.
            if (pv != 0 && q != 0) {
                unitPrice = Round(pv / q, priceDecimals);
                linePrice = f == 0 ? Round(q * unitPrice, priceDecimals) : f == -1 ? 0 : Round(f * q, priceDecimals);
                kspSupply = coefficient(ks);
                // Usually a line with a price or a time but no quantity: it gets a unit price,
                // here not rounded, and its coefficients, while its line price stays 0.
                kspTime = coefficient(kt);
            } else if (p != 0 || t != 0) {
                unitPrice = Finite(ks * price.unitSupply + kt * price.unitLabour);
                kspSupply = coefficient(ks);
                kspTime = coefficient(kt);
            } else {
                // Nothing left to price from but a forced price, taken from the record and not
                // from the cell. The values 0 and -1 both leave the line price at 0.
                const double forced = NumberOf(rs.Fields(FreeDouble2));
                if (forced != 0 && forced != -1)
                    linePrice = Round(q * forced, priceDecimals);
            }

            // The record.
            if (!nomenclatureTotals) {
                const std::pair<Field, std::pair<double, double>> totals[] = {
                    {TotalSupply, {price.supply, shownSupply}},
                    {TotalTime, {price.hours, shownTime}},
                    {TotalAmountForTime, {price.labour, shownLabour}},
                    {TotalCost, {price.cost, shownCost}},
                };
                // Only totals that differ from what the row showed are queued.
                for (const auto& [field, values] : totals)
                    if (values.first != values.second)
                        writes.emplace_back(field, values.first);
            }
            writes.emplace_back(TimeUnit, price.timeUnit);
            if (articleDate != shownArticleDate)
                writes.emplace_back(ArticleDate, articleDate);
            if (alterDate != shownAlterDate)
                writes.emplace_back(AlterDate, alterDate);
            if (clearSource)
                writes.emplace_back(DatabaseSource, QString());
            if (!nomenclatureTotals) {
                writes.emplace_back(FreeDouble1, unitPrice);
                writes.emplace_back(LineSellingPrice, linePrice);
                writes.emplace_back(KSPForSupply, kspSupply);
                writes.emplace_back(KSPForTime, kspTime);
            }
            // One Edit and one Update for the whole list. On an error the pending edit is
            // cancelled and the error passed on, so that the outer catch finds the record closed
            // and can restore the line.
            rs.Edit();
            try {
                for (const auto& [field, value] : writes)
                    rs.Fields(field) = value;
                rs.Update();
            } catch (const basic::Error&) {
                // Nothing of a failed write is kept: the error path restores the line.
                if (rs.EditMode() != db::dbEditNone)
                    rs.CancelUpdate();
                throw;
            }

            // The task's totals.
            if (nomenclature) {
                buildUp_.PxTotalFo = buildUp_.NbHrsTotal = buildUp_.PxTotalMo = buildUp_.PRtotal = 0;
            } else {
                buildUp_.PxTotalFo =
                    Finite(buildUp_.PxTotalFo + price.supply - buildUp_.Line().LineOldTotals[0]);
                buildUp_.NbHrsTotal =
                    Finite(buildUp_.NbHrsTotal + price.hours - buildUp_.Line().LineOldTotals[1]);
                buildUp_.PxTotalMo =
                    Finite(buildUp_.PxTotalMo + price.labour - buildUp_.Line().LineOldTotals[2]);
                // Taken from the two sums instead of being moved by its own difference, so it
                // can't drift away from them.
                buildUp_.PRtotal = buildUp_.PxTotalFo + buildUp_.PxTotalMo;
            }
            buildUp_.RecalcAttemptCount = 0;
            if (window_.Timer1)
                window_.Timer1->SetEnabled(true);
            // Comes after the update of the record and after the totals have used the old amounts,
            // so the line's values are read anew for the next entry.
            buildUp_.Line().ReadMinuteLineValues();
            // The row is normally laid again as a whole. When the nomenclature shows totals, the
            // record doesn't hold the new figures, so they are put into their cells one by one.
            if (!nomenclatureTotals) {
                buildUp_.Line().WriteLineToMinuteRow(row);
            } else {
                const std::pair<Field, double> shown[] = {
                    {TotalSupply, price.supply},   {TotalTime, price.hours},      {TotalAmountForTime, price.labour},
                    {TotalCost, price.cost},       {LineSellingPrice, linePrice}, {KSPForSupply, kspSupply},
                    {KSPForTime, kspTime},         {FreeDouble1, unitPrice},
                };
                for (const auto& [field, value] : shown)
                    if (const int col = colOf(field); col > 0)
                        book.SetNumberSRC(1, row, col, value);
            }
            return;
        }
    } catch (const basic::Error& e) {
        // The line can't be restored while an edit is still open on its record.
        LogFailureOf("build-up: the line's edit closed", [&] {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
        });
        // A second error means that even the restored values can't be priced. Calling again would
        // loop, so the method goes on to the refusal, with the error's number and text in its
        // message.
        if (buildUp_.RecalcAttemptCount > 1) {
            refusal = Refused{T("L'erreur persiste malgré le remplacement des données de la ligne par les valeurs "
                                "précédentes. La solution consiste à mettre la quantité ou d'autres champs à 0.") +
                                  QStringLiteral("\r\r") + T("Erreur N° : ") + Code(e.Number()) +
                                  QStringLiteral("\r") + e.Description(),
                              QString()};
        } else {
            ui::MsgBox(T("Dépassement de capacité !") + QStringLiteral("\r") + T("Le nombre saisi est trop grand") +
                           QStringLiteral("\r") + T("ou est invalide.") + QStringLiteral("\r\r") +
                           T("Erreur N° : ") + Code(e.Number()) + QStringLiteral("\r") + e.Description(),
                       ui::vbExclamation, QString());
            // First error: the line goes back to its earlier values and is priced again as a
            // repricing. The attempt count is deliberately left at 1, so the inner call makes it 2
            // and can't start a third pass.
            buildUp_.Line().SaveMinuteLineRecord();
            RecalcMinuteLine(false);
            window_.GiveFocusTOActiveControl();
            return;
        }
    }

    // The refusal: the line back as it was, the task marked for recalculation.
    ui::MsgBox(refusal->message, ui::vbExclamation, refusal->title);
    buildUp_.Line().SaveMinuteLineRecord();
    buildUp_.RecalcAttemptCount = 0;
    buildUp_.MinuteInErrorCalc = true;
    LogFailureOf("build-up: the task marked for recalculation", [&] {
        state_.MinuteObjectDatabase->Execute(L("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                                             {QString::fromLatin1(ForMainOnly::RecalcMark), slot->CurrentTaskKeys});
    });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    window_.GiveFocusTOActiveControl();
}

// Prices one row of the nomenclature outside of any typing. EditedRow stays on the passed row
// afterwards, so a caller that needs the earlier row has to set it again.
void PosteBuildUpPricing::RecalcTheLineInNom(int32_t passedRow) {
    buildUp_.Line().EditedRow = passedRow;
    // The pricing reads the line under the table cursor: the one this row shows.
    const QString task = basic::Trim(buildUp_.Book().TextSRC(1, passedRow, PosteBuildUp::TaskKeyColumn));
    // A cell without a number gives -1, which fails the test below, so the row is left alone. The
    // same goes for a task key that isn't 16 characters long, as on a row that shows no line.
    const int32_t number =
        int32_t(buildUp_.Book().TryNumberSRC(1, passedRow, PosteBuildUp::LineColumn).value_or(-1));
    bool found = false;
    LogFailureOf("nomenclature: the row's line sought", [&] {
        if (buildUp_.TableRecordset && task.size() == 16 && number >= 1) {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), task, number);
            found = !buildUp_.TableRecordset->NoMatch();
        }
    });
    // Without a match the cursor isn't on this row's line, and pricing would write this row's
    // results into another record.
    if (!found)
        return;
    // Keeps RecalcMinuteLine from marking the task for recalculation. The guard clears the flag on
    // every way out, an exception included; left set, it would stop later typed lines from marking
    // their tasks.
    buildUp_.Line().RecalcingNomenclatureLine = true;
    const auto done = qScopeGuard([this] { buildUp_.Line().RecalcingNomenclatureLine = false; });
    RecalcMinuteLine(false);
}

// Used both for the quantity read from the row and for the engine's tables, so the two round
// quantities alike.
int16_t PosteBuildUpPricing::GetNbDecRoundedQtyInMinutes() const {
    return ForMainOnly::GetNbDecRoundedQtyInMinutes(window_);
}
