/*
 * Builds a recap on sheet 0 of a workbook in two passes. Lay puts down the fixed headings, total
 * formulas, widths, formats and borders, then Write fills the supply, labour and user-field blocks
 * from the computed sums and hides the rows with nothing to show. The header's constants tie each
 * kind or field number to its row, while the formulas spell out the same rows as cell addresses,
 * so both must change together. Write only hides rows and never shows one again, so it needs a
 * sheet whose rows are all still visible.
 */
#include "printing/RecapsSheet.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "printing/RecapSums.h"

namespace {

// The captions hold accented letters, so the bytes are decoded as UTF-8 before the translation
// lookup.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Pads with zeros to at least two digits: 7 gives "07", while 100 would stay "100".
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Rows and columns count from 1, so column 2 here is column B in the formulas.
void Text(sheet::Workbook& book, int row, int col, const QString& text) {
    book.SetTextSRC(0, row, col, text);
}

// Rules one edge of a row across columns 1 to 5. SetBorders takes no range and works on the
// selection, so the row is selected first and stays selected afterwards.
void Border(sheet::Workbook& book, int row, bool bottom) {
    book.Selections().SetSelection(row, 1, row, 5);
    sheet::BorderChange change;
    (bottom ? change.bottom : change.top) = 1;
    book.Formats().SetBorders(change);
}

} // namespace

namespace RecapsSheet {

// The totals are laid as formulas before any amount exists, so they pick up whatever Write later
// puts in their rows.
void Lay(sheet::Workbook& book, const QString& money) {
    const QString amount = T("Montant en ") + money;
    Text(book, 1, 1, T("Récapitulatif pour :"));
    Text(book, 3, 1, T("TYPES DE FOURNITURES"));
    Text(book, 4, 1, T("Désignation"));
    Text(book, 4, 2, amount);
    Text(book, kSupplyTotal, 1, T("Totaux fournitures"));
    // Rows 5 to 104 are kSupplyRow + 0 to kSupplyRow + 99, one per supply kind; the total on row
    // 105 stays outside its own range.
    book.SetFormulaSRC(0, kSupplyTotal, 2, QStringLiteral("SUM(B5:B104)"));
    Text(book, 107, 1, T("TYPES DE PERSONNEL"));
    Text(book, 108, 1, T("Désignation"));
    Text(book, 108, 2, amount);
    Text(book, 108, 3, T("Temps dans l'unité employée"));
    Text(book, 108, 4, T("Unité employée"));
    Text(book, 108, 5, T("Temps en heures"));
    Text(book, kLabourTotal, 1, T("Totaux personnel"));
    book.SetFormulaSRC(0, kLabourTotal, 2, QStringLiteral("SUM(B109:B208)"));
    book.SetFormulaSRC(0, kLabourTotal, 5, QStringLiteral("SUM(E109:E208)"));
    Text(book, kGlobalCost, 1, T("Déboursé global en ") + money);
    // Adds the labour and supply totals only; the user-defined fields have their own total and do
    // not enter the cost.
    book.SetFormulaSRC(0, kGlobalCost, 2, QStringLiteral("B209+B105"));
    Text(book, 213, 1, T("CHAMPS PERSONNALISES"));
    Text(book, 214, 1, T("Désignation"));
    Text(book, 214, 2, T("Valeur"));
    Text(book, 214, 3, T("Numéro de colonne"));
    Text(book, kUserTotal, 1, T("Totaux champs personnalisés"));
    book.SetFormulaSRC(0, kUserTotal, 2, QStringLiteral("SUM(B215:B314)"));
    Text(book, kSellingPrice, 1, T("Prix de vente global en ") + money);

    book.Layout().SetColWidth(1, 1, 11446);
    book.Layout().SetColWidth(2, 2, 4644);
    book.Layout().SetColWidth(3, 5, 3584);
    // Each range runs from a block's first row through its total row, so the totals get the same
    // two decimals as the amounts.
    for (const auto& [first, last] : {std::pair{kSupplyRow, kSupplyTotal}, std::pair{kLabourRow, kLabourTotal},
                                      std::pair{kUserRow, kUserTotal}}) {
        book.Selections().SetSelection(first, 2, last, 5);
        book.Formats().SetNumberFormat(QStringLiteral("#,##0.00"));
    }
    for (int row : {kGlobalCost, kSellingPrice}) {
        book.Selections().SetSelection(row, 2, row, 2);
        book.Formats().SetNumberFormat(QStringLiteral("#,##0.00"));
    }
    // Heading rows are ruled below and total rows above, which frames the lines between them.
    for (int row : {4, 108, 214})
        Border(book, row, true);
    for (int row : {kSupplyTotal, kLabourTotal, kUserTotal})
        Border(book, row, false);
    book.Display().SetGridLines(false);
    book.SetShowTabs(false);
    book.Display().SetHeadingsShown(false, false);
    // The limit is row 315, so the selling-price label and number format already laid on row 317
    // lie beyond it.
    book.SetMaxRow(kUserTotal);
    book.SetMaxCol(5);
    // Comes last because the formatting steps above each move the selection.
    book.Selections().SetSelection(4, 1, 4, 1);
}

void Write(sheet::Workbook& book, const RecapSums& sums, const QuotationSlot& slot, const QString& money,
           bool userColumns) {
    bool forcedShown = false;
    for (int k = 0; k < 100; ++k) {
        const int row = kSupplyRow + k;
        const double supply = sums.supply[size_t(k)], forced = sums.forced[size_t(k)];
        // Both amounts must be zero for the row to go: a kind with supply 0 and forced 250 keeps
        // its row, with column 2 left empty.
        if (supply == 0 && forced == 0) {
            book.Layout().SetRowHidden(row, row, true);
            continue;
        }
        Text(book, row, 1, basic::ProperCase(basic::Trim(slot.SupplyKindNames[size_t(k)]) + QStringLiteral(" - ") +
                                             TwoDigits(k)));
        if (supply != 0)
            book.SetNumberSRC(0, row, 2, supply);
        if (forced != 0) {
            book.SetNumberSRC(0, row, 4, forced);
            // The heading and total of column 4 are added once, at the first forced amount met, so
            // a recap without any shows neither.
            if (!forcedShown) {
                forcedShown = true;
                Text(book, 4, 4, T("Montant forcé en ") + money);
                book.SetFormulaSRC(0, kSupplyTotal, 4, QStringLiteral("SUM(D4:D104)"));
            }
        }
    }
    book.Layout().SetRowHeightAuto(kSupplyRow, 1, kSupplyRow + 99, 1);

    for (int k = 0; k < 100; ++k) {
        const int row = kLabourRow + k;
        const double hours = sums.hours[size_t(k)], amount = sums.labour[size_t(k)];
        // Hours alone are enough to keep a row, so time spent at a zero rate still shows.
        if (hours == 0 && amount == 0) {
            book.Layout().SetRowHidden(row, row, true);
            continue;
        }
        QString name = basic::Trim(slot.HourlyRateNames[size_t(k)]);
        // A labour name may carry its unit in brackets. "[jour] maçon" has its brackets at 0 and
        // 5, so the unit is the 4 characters from 1, "jour", and the name becomes what follows the
        // bracket, "maçon". Without a closing bracket the name is kept whole and the unit cell
        // stays empty.
        const int close = name.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            const int open = name.indexOf(QLatin1Char('['));
            const QString unit = name.mid(open + 1, close - open - 1);
            Text(book, row, 4, basic::ProperCase(basic::Trim(unit)));
            name = basic::Trim(name.mid(close + 1));
        }
        Text(book, row, 1, basic::ProperCase(name + QStringLiteral(" - ") + TwoDigits(k)));
        book.SetNumberSRC(0, row, 5, hours);
        // Column 3 is the hours divided by this factor: 16 hours with a factor of 8 give 2. A zero
        // factor leaves the cell empty instead of dividing by zero.
        const double perUnit = slot.HourlyRateUnitsPerHour[size_t(k)];
        if (perUnit != 0)
            book.SetNumberSRC(0, row, 3, hours / perUnit);
        book.SetNumberSRC(0, row, 2, amount);
    }
    book.Layout().SetRowHeightAuto(kLabourRow, 1, kLabourRow + 99, 1);

    for (int n = 1; n <= 100; ++n) {
        const int row = kUserRow + n - 1;
        // The block has 100 rows but only 60 fields, so rows 61 to 100 are always hidden; testing
        // n first also keeps the sums from being read past field 60. A field in error is shown
        // even when its sum is 0.
        const bool shown = userColumns && n <= 60 && (sums.user[size_t(n - 1)] != 0 || sums.userError[size_t(n - 1)]);
        if (!shown) {
            book.Layout().SetRowHidden(row, row, true);
            continue;
        }
        // Field 1 takes its name from column entry 36 and field 60 from entry 95.
        Text(book, row, 1, slot.MinuteColumns[size_t(35 + n)].name);
        Text(book, row, 3, TwoDigits(n));
        // The error is written as text, which SUM skips, so the block's total covers the remaining
        // fields only.
        if (sums.userError[size_t(n - 1)])
            Text(book, row, 2, T("ERREUR CALCUL"));
        else
            book.SetNumberSRC(0, row, 2, sums.user[size_t(n - 1)]);
    }
}

} // namespace RecapsSheet
