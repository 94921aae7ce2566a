// A forced unit selling price typed into the build-up sheet: the exact text "0" forces the price
// to zero, a value that rounds to 0 removes the forced price, any other is rounded to the
// quotation's price decimals. On a carrier row of the kinds shown as columns the carrier's price
// stands for its folded lines: they are forced to zero with it, or priced again from their
// coefficients when it goes, so that the carrier row never adds their own prices to its forced one.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/EntryRules.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

namespace {

using namespace BuildUpFields;

constexpr int kFoldedReach = 101;
constexpr double kForcedToZero = -1;

} // namespace

bool PosteBuildUpPricing::StoreForcedPriceEntry(QString& text) {
    sheet::Workbook& book = buildUp_.Book();
    const QuotationSlot* slot = window_.OwnSlot();
    const bool forcedZero = text == QLatin1String("0");
    if (buildUp_.Line().EvaluateCellFormula(text) == 0) {
        text = buildUp_.Line().TextBeforeEdit;
        return false;
    }
    double v = 0;
    basic::TryParseNumber(basic::Trim(text), v);
    if (v > kLargestTyped || v < 0) {
        Warn(T("Prix forcé erroné !"));
        text = buildUp_.Line().TextBeforeEdit;
        return false;
    }
    const int16_t decimals = ForMainOnly::MinutePriceDecimals(window_.SharedRoundedMinute);
    const double value = forcedZero ? kForcedToZero : Wendrix::RoundValue(v, decimals);
    {
        QString stored = NumberText(value);
        if (!buildUp_.Line().WriteMinuteFieldValue(FreeDouble2, stored)) {
            text = buildUp_.Line().TextBeforeEdit;
            return false;
        }
    }
    const int forcedCol = buildUp_.GetTheColFromField(FreeDouble2);
    const int unitCol = buildUp_.GetTheColFromField(FreeDouble1);
    const int lineCol = buildUp_.GetTheColFromField(LineSellingPrice);
    const auto number = [&](int row, int col, double n) {
        if (col > 0)
            LogFailureOf("build-up: a selling-price cell", [&] { book.SetNumberSRC(1, row, col, n); });
    };
    number(buildUp_.Line().EditedRow, buildUp_.Line().EditedColumn, value);
    RecalcMinuteLine(true);
    if (buildUp_.Line().LineWasRestored) {
        text = forcedZero ? ForcedZeroText(window_.SharedRoundedMinute) : buildUp_.Line().TextBeforeEdit;
        return true;
    }
    text = forcedZero ? ForcedZeroText(window_.SharedRoundedMinute) : NumberText(value);

    // A line whose forced price goes is priced again from its coefficients; a line without them
    // leaves the sheet's figures invalid and keeps its prices, as do the lines after it.
    const auto unforced = [&](int32_t line, int row) {
        buildUp_.Line().EditedLineNumber = line;
        QString zero = QStringLiteral("0");
        buildUp_.Line().WriteMinuteFieldValue(FreeDouble2, zero);
        number(row, forcedCol, 0);
        db::Recordset& rs = *buildUp_.TableRecordset;
        bool coefficients = true;
        LogFailureOf("build-up: the line's coefficients", [&] {
            coefficients = !rs.Fields(KSPForSupply).Value().isNull() && !rs.Fields(KSPForTime).Value().isNull();
        });
        if (!coefficients)
            buildUp_.MinuteInErrorCalc = true;
        if (buildUp_.MinuteInErrorCalc || !slot)
            return;
        LogFailureOf("build-up: the line's selling prices", [&] {
            const auto coefficient = [](const std::array<double, 100>& table, double kind) {
                const int k = int(kind);
                return k >= 0 && k < int(table.size()) ? table[size_t(k)] : 0.0;
            };
            const double ks = coefficient(slot->SupplyCoefficients, NumberOf(rs.Fields(SupplyKind)));
            const double kt = coefficient(slot->LabourCoefficients, NumberOf(rs.Fields(TimeKind)));
            const double quantity = Wendrix::RoundValue(NumberOf(rs.Fields(Quantity)), 3);
            double linePrice =
                Wendrix::RoundValue(ks * NumberOf(rs.Fields(TotalSupply)) + kt * NumberOf(rs.Fields(TotalAmountForTime)),
                                    decimals);
            double unitPrice = 0;
            if (quantity == 0) {
                linePrice = 0;
            } else {
                unitPrice = Wendrix::RoundValue(linePrice / quantity, decimals);
                linePrice = Wendrix::RoundValue(unitPrice * quantity, 2);
            }
            number(row, unitCol, unitPrice);
            number(row, lineCol, linePrice);
            QString unitText = NumberText(unitPrice), lineText = NumberText(linePrice);
            buildUp_.Line().WriteMinuteFieldValue(LineSellingPrice, lineText);
            buildUp_.Line().WriteMinuteFieldValue(FreeDouble1, unitText);
        });
    };

    if (state_.ThereAreRowInColsShown && !InNomenclature(window_) &&
        book.TextSRC(1, buildUp_.Line().EditedRow, buildUp_.TheMarkerCol) == QLatin1String("C")) {
        const int32_t L = buildUp_.Line().EditedLineNumber;
        const int R0 = buildUp_.Line().EditedRow;
        const bool removed = value == 0;
        const RecalcHeld held(book);
        if (removed)
            unforced(L, R0);
        for (int i = 1;
             i <= kFoldedReach && book.TextSRC(1, R0 + i, buildUp_.TheMarkerCol) == QLatin1String("H"); ++i) {
            if (removed) {
                unforced(L + i, R0 + i);
                continue;
            }
            // The carrier's forced price is the price of all its lines.
            buildUp_.Line().EditedLineNumber = L + i;
            QString forced = NumberText(kForcedToZero), zero = QStringLiteral("0"), unit = QStringLiteral("0");
            buildUp_.Line().WriteMinuteFieldValue(FreeDouble2, forced);
            buildUp_.Line().WriteMinuteFieldValue(LineSellingPrice, zero);
            buildUp_.Line().WriteMinuteFieldValue(FreeDouble1, unit);
            if (forcedCol > 0)
                LogFailureOf("build-up: a folded line's forced cell", [&] {
                    book.SetTextSRC(1, R0 + i, forcedCol, ForcedZeroText(0));
                });
            number(R0 + i, unitCol, 0);
            number(R0 + i, lineCol, 0);
        }
        buildUp_.Line().EditedLineNumber = L;
        LogFailureOf("build-up: the carrier's record", [&] {
            buildUp_.TableRecordset->Seek(QStringLiteral("="), buildUp_.Line().EditedTaskIndex, L);
        });
    }
    RefreshCarrierTotals();
    return true;
}
