// What the rate sheets show (the labour kinds, the supply kinds, the currencies): the rows with
// values, the rows with values or a name, every row, and every column. The row filter chosen is
// kept in A120 of the sheet, so that the refresh of the environment's figures applies it again.
#include "quotewin/environment/PosteEnvironment.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/shell/Poste.h"

#include <QPushButton>

namespace {

using namespace EnvironCellMap;

constexpr int FirstKindRow = 5;
constexpr int HeadingHeight = 1200;
constexpr int ShownHeight = StandardRowHeight;

bool NotZero(const sheet::Workbook& book, int s, int row, std::initializer_list<int> cols) {
    for (int col : cols) {
        const std::optional<double> number = book.TryNumberSRC(s, row, col);
        if (number ? *number != 0 : !book.TextSRC(s, row, col).trimmed().isEmpty())
            return true;
    }
    return false;
}

// Whether a row of a rate sheet shows under the filter: 0 the rows with values, 1 also those
// with a name.
bool RowShown(const sheet::Workbook& book, int s, int row, int filter) {
    const QString name = book.TextSRC(s, row, 2);
    switch (s) {
    case LabourSheet:
        return NotZero(book, s, row, {3, 4, 5}) ||
               (filter == 1 && !name.isEmpty() && name != QLatin1String("[Heure] - Taux non attribué"));
    case SupplySheet:
        return NotZero(book, s, row, {3, 5}) || (filter == 1 && !name.isEmpty());
    default:
        return NotZero(book, s, row, {3, 4}) || (filter == 1 && !name.isEmpty());
    }
}

void ShowColumns(sheet::Workbook& book, int s, int first, int last) {
    book.SetColHidden(first, last, false, s);
    for (int col = first; col <= last; ++col)
        if (book.ColWidthTwips(col, s) == 0)
            book.SetColWidth(col, col, 2560, s);
}

} // namespace

void PosteEnvironment::CommandX_Click(int index) {
    if (index < 0 || index > 4 || index == 3)
        return;
    sheet::Workbook& book = Book();
    const int s = book.Sheet();
    const int topRow = book.View(s).topRow;
    const int currentRow = book.Row(s);
    if (s == LabourSheet || s == SupplySheet || s == CurrencySheet) {
        if (index <= 2) {
            for (int row = FirstKindRow; row <= LastEntryRow; ++row)
                book.SetRowHeight(row, row, index == 2 || RowShown(book, s, row, index) ? ShownHeight : 0, s);
            book.SetRowHeight(FirstEntryRow, FirstEntryRow, ShownHeight, s);
            book.SetRowHidden(FirstEntryRow, LastEntryRow, false, s);
            book.SetTextSRC(s, RowFilterRow, RowFilterCol, RowFilterLetter(RowFilter(index)));
        } else {
            book.SetTextSRC(s, RowFilterRow + 1, RowFilterCol, QStringLiteral("A"));
            const int mode = window_.PVMode;
            if (s == CurrencySheet) {
                ShowColumns(book, s, 1, 7);
            } else if (mode >= 0 && mode <= 2) {
                const bool labour = s == LabourSheet;
                if (!labour)
                    book.SetColWidth(2, 2, 10715, s);
                ShowColumns(book, s, 1, mode == 0 ? (labour ? 8 : 6) : (labour ? 11 : 9));
                if (labour)
                    ShowColumns(book, s, 20, 23);
                if (mode == 2)
                    book.SetColHidden(labour ? 10 : 8, labour ? 10 : 8, true, s);
            }
        }
        book.SetRowHeight(HeadingRow, HeadingRow, HeadingHeight, s);
    }
    LogFailureOf("environment: the position", [&] {
        book.SetTopLeft(topRow, book.View(s).leftCol, s);
        book.SetActiveCell(currentRow, book.Col(s), s);
        if (!book.IsRowVisible(currentRow, s) || book.RowHeight(currentRow, s) <= 99) {
            book.SetTopLeft(FirstEntryRow, book.View(s).leftCol, s);
            for (int row = FirstEntryRow; row <= 99; ++row)
                if (book.IsRowVisible(row, s) && book.RowHeight(row, s) > 100) {
                    book.SetActiveCell(row, 2, s);
                    break;
                }
        }
    });
}

void PosteEnvironment::ShowAllColumnsOf(int sheetNumber) {
    sheet::Workbook& book = Book();
    const int kept = book.Sheet();
    book.SetSheet(sheetNumber);
    CommandX_Click(4);
    book.SetSheet(kept);
}

void PosteEnvironment::ApplyRowFilterOf(int sheetNumber) {
    sheet::Workbook& book = Book();
    if (sheetNumber > book.NumSheets())
        return;
    const int kept = book.Sheet();
    book.SetSheet(sheetNumber);
    switch (RowFilterOf(book.TextSRC(sheetNumber, RowFilterRow, RowFilterCol))) {
    case RowFilter::Valued:
        CommandX_Click(0);
        break;
    case RowFilter::Labelled:
        CommandX_Click(1);
        break;
    case RowFilter::All:
        CommandX_Click(2);
        break;
    }
    book.SetSheet(kept);
}
