#pragma once
#include <QString>

namespace sheet {
class Workbook;
}
struct QuotationSlot;
struct RecapSums;

// The one sheet of the recap dialog, made by code: its fixed texts and totals, its widths, number
// formats and borders, then the sums laid into the rows of the kinds and fields.
namespace RecapsSheet {

// Rows of the layout: supply kind k on row kSupplyRow + k, labour kind k on kLabourRow + k, user
// field n (1 to 60) on kUserRow + n - 1; the selling-price block from kPriceBlock to kLastRow.
inline constexpr int kSupplyRow = 5, kSupplyTotal = 105, kLabourRow = 109, kLabourTotal = 209, kGlobalCost = 211,
                     kUserRow = 215, kUserTotal = 315, kPriceBlock = 316, kSellingPrice = 317, kPriceInfo = 319,
                     kLastRow = 320;

// The layout with the main currency `money` in its headings, every row shown, 315 rows used.
void Lay(sheet::Workbook& book, const QString& money);
// The sums laid out: kinds with an amount named and shown, the others hidden; the forced-amount
// column only when a kind has one; the user fields only with computed columns (`userColumns`).
void Write(sheet::Workbook& book, const RecapSums& sums, const QuotationSlot& slot, const QString& money,
           bool userColumns);

} // namespace RecapsSheet
