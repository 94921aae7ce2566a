/*
 * Writes the formulas that add sub-tasks up into their parents on the task sheet, and sets the
 * number formats, alignment and calculation options of the bill's workbook. The totals depend on
 * each level having its own pair of columns: a parent sums the columns of the level just below and
 * puts its result in those of its own level, where the next parent up finds it. The formatting
 * reads the window's display options and goes over both sheets from the first task row to the last
 * row with data.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"

#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

#include <utility>

using namespace BillCells;

namespace {

// Sheet alignment codes of the display options: 1 left, 3 centred, anything else right.
int8_t HorizontalOf(int option) {
    // The result is the sheet's own code, 2 for left, 3 for centred and 4 for right, so only the
    // centred option has the same number on both sides.
    return option == 1 ? 2 : option == 3 ? 3 : 4;
}

// The option is not itself a number of decimals: 1 gives none, 2 gives one, and any other value
// gives two.
QString PriceFormat(int decimals) {
    switch (decimals) {
    case 1:
        return QStringLiteral("#,##0");
    case 2:
        return QStringLiteral("#,##0.0");
    default:
        return QStringLiteral("#,##0.00");
    }
}

} // namespace

// The rows are walked from the bottom up, so a parent is met after its sub-tasks. For rows 3 to 7
// on levels 1, 2, 3, 3, 2, row 4 sums the level 3 columns over rows 5 to 6, and row 3 sums the
// level 2 columns over rows 4 to 7. The range must reach the last sub-task of each parent in it: a
// sum ends at the lowest sub-task row met, so stopping at row 5 would cut both sums short.
void PosteBill::WriteTotalFormulas(int32_t firstRow, int32_t lastRow) {
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    if (firstRow < kFirstRow) {
        qCWarning(lcQuotewin) << "bill: total formulas asked from row" << firstRow << "; row 3 is the first";
        firstRow = kFirstRow;
    }
    sheet::Workbook& book = Book();
    // The lowest row seen so far on each level: when the walk upwards reaches a parent, the entry
    // of the level below is the last row of its direct sub-tasks.
    std::array<int32_t, 10> lowest{};
    int previousLevel = 0;
    for (int32_t r = lastRow; r >= firstRow; --r) {
        const QString key = book.TextSRC(TaskSheet, r, kKey);
        if (key.isEmpty())
            continue;
        // A key that is not sixteen characters long counts as level 0 and its row is passed over,
        // leaving previousLevel as it was. The limit of 8 also keeps the indexes n and n + 1
        // inside `lowest`.
        const int n = key.size() == 16 ? Wendrix::GetIndexLevel(key) : 0;
        if (n < 1 || n > 8)
            continue;
        const QString row = QString::number(r);
        // A row is a parent when the keyed row below it is deeper and a row exactly one level down
        // has been seen. Other rows get only the two selling formulas, and their own prices are
        // left alone.
        if (n < previousLevel && lowest[size_t(n + 1)] > 0) {
            const QString last = QString::number(lowest[size_t(n + 1)]);
            const QString next = QString::number(r + 1);
            const QString totals = Wendrix::GetColumnLetters(LevelTotalColumn(n + 1));
            const QString prices = Wendrix::GetColumnLetters(LevelPriceColumn(n + 1));
            // The range also covers deeper rows, but their amounts stand in the columns of their
            // own levels, so nothing is added twice.
            book.SetFormulaSRC(TaskSheet, r, kSumTotals,
                               QStringLiteral("Sum(%1%2:%1%3)").arg(totals, next, last));
            book.SetFormulaSRC(TaskSheet, r, kSumPrices,
                               QStringLiteral("Sum(%1%2:%1%3)").arg(prices, next, last));
            book.SetFormulaSRC(TaskSheet, r, LevelTotalColumn(n), QStringLiteral("D%1*AA%1").arg(row));
            book.SetFormulaSRC(TaskSheet, r, LevelPriceColumn(n), QStringLiteral("D%1*AJ%1").arg(row));
            book.SetFormulaSRC(TaskSheet, r, kUnitPrice, QStringLiteral("AJ") + row);
            book.SetFormulaSRC(TaskSheet, r, kTotal, QStringLiteral("D%1*E%1").arg(row));
            // Cleared so that the next parent of this level further up starts from its own
            // sub-tasks and not from these.
            lowest[size_t(n + 1)] = 0;
        }
        // While M1 is not 0 both selling columns show #N/A instead of an amount that may be out of
        // date.
        book.SetFormulaSRC(TaskSheet, r, kSellingUnit, QStringLiteral("IF($M$1=0,AM%1,NA())").arg(row));
        book.SetFormulaSRC(TaskSheet, r, kSellingTotal, QStringLiteral("IF($M$1=0,AN%1,NA())").arg(row));
        if (lowest[size_t(n)] == 0)
            lowest[size_t(n)] = r;
        previousLevel = n;
    }
}

// The option codes do not follow the number of decimals: 0, 1 and 2 count down from two to none,
// while 4, 5 and 6 go from three to five. Code 3 is automatic adjustment, which the column
// formatting tests before it asks for a count.
int PosteBill::GetNbDecRoundedQtyInBordereau() const {
    switch (window_.RoundedQtyInBordereau) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 0;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    default:
        return 6;
    }
}

bool PosteBill::GetAutoAdjustQuantities() const {
    return window_.RoundedQtyInBordereau == 3;
}

void PosteBill::FormatTheColsRounded() {
    sheet::Workbook& book = Book();
    // The recall flag is lowered while the formats are applied and put back to its earlier value
    // at the end. Errors of the formatting steps are caught inside, so one refused format does not
    // keep that last line from being reached.
    const bool running = state_.RunningRecall;
    state_.RunningRecall = false;
    const QString quantityFormat =
        GetAutoAdjustQuantities()
            ? QStringLiteral("General")
            : QStringLiteral("#,##0.") + QString(GetNbDecRoundedQtyInBordereau(), QLatin1Char('0'));
    const QString priceFormat = PriceFormat(window_.NbDecPrice);
    const auto apply = [&](int sheetNumber, int col1, int col2, const QString& code, int option) {
        // On a sheet without data the range still takes in the first task row.
        const int last = std::max(kFirstRow, book.LastDataRow(sheetNumber));
        try {
            const uint16_t index = book.Styles().InternCode(code);
            Format(book, sheetNumber, kFirstRow, col1, last, col2, [&](sheet::CellFormat& f) {
                f.numberFormat = index;
                f.alignment.horizontal = HorizontalOf(option);
                f.alignment.vertical = 3;
                f.alignment.wrap = false;
                f.alignment.orientation = 0;
            });
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill: column format not applied:" << e.what();
        }
    };
    for (int s : {TaskSheet, EditionSheet}) {
        if (book.NumSheets() < s)
            break;
        apply(s, kQuantity, kQuantity, quantityFormat, window_.AlignTheQuantity);
        apply(s, kUnitPrice, kTotal, priceFormat, window_.AlignThePrices);
        apply(s, kSellingUnit, kSellingTotal, priceFormat, window_.AlignThePrices);
    }
    try {
        if (book.NumSheets() >= 2) {
            book.SetMaxCol(std::max(book.MaxCol(TaskSheet), 9), TaskSheet);
            book.Layout().SetColHidden(kKey, 26, true, EditionSheet);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: columns not hidden:" << e.what();
    }
    state_.RunningRecall = running;
}

void PosteBill::SetBordereauBookOptions() {
    try {
        Book().Calc().SetIteration(true, 100, 0.001);
        Book().Calc().SetAutoRecalc(true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: calculation options not set:" << e.what();
    }
}
