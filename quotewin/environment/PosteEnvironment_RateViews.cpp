// What the rate sheets show (the labour kinds, the supply kinds, the currencies): the rows with
// values, the rows with values or a name, every row; the columns the user types in, which depend
// on the pricing mode, or every column. The filters chosen are kept in A120 and A121 of the sheet,
// so that the refresh of the environment's figures applies the row filter again. The sixth button
// takes the user back to the build-up sheet a pick list's button left, where it stood.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/shell/Poste.h"

#include <QPushButton>
#include <array>
#include <initializer_list>
#include <optional>

namespace {

using namespace EnvironCellMap;
using Localize::TranslateText;

constexpr int FirstKindRow = 5;
constexpr int HeadingHeight = 1200;
constexpr int ShownHeight = StandardRowHeight;
constexpr int ColumnFilterRow = RowFilterRow + 1;
// The width a column shown again takes when it had none.
constexpr int ShownColumnWidth = 2560;
// A current row this low is a hidden one.
constexpr int LowestShownRow = 99;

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
               (filter == 1 && !name.isEmpty() && name != QStringLiteral("[Heure] - Taux non attribué"));
    case SupplySheet:
        return NotZero(book, s, row, {3, 5}) || (filter == 1 && !name.isEmpty());
    default:
        return NotZero(book, s, row, {3, 4}) || (filter == 1 && !name.isEmpty());
    }
}

// Which columns a column button shows and hides on a sheet in a pricing mode, and the width it
// gives column 2 (0 keeps it).
struct ColumnView {
    int sheet, index, mode;
    std::vector<std::pair<int, int>> shown;
    std::vector<int> hidden;
    int descriptionWidth = 0;
};
// Mode -1: every mode.
const std::vector<ColumnView>& ColumnViews() {
    static const std::vector<ColumnView> views = {
        {LabourSheet, 3, 0, {{1, 2}, {6, 6}, {20, 23}}, {3, 4, 5, 7, 8}},
        {LabourSheet, 3, 1, {{1, 2}, {6, 6}, {9, 10}, {20, 23}}, {3, 4, 5, 7, 8, 11}},
        {LabourSheet, 3, 2, {{1, 2}, {6, 6}, {9, 9}, {20, 23}}, {3, 4, 5, 7, 8, 10, 11}},
        {LabourSheet, 4, 0, {{1, 8}, {20, 23}}, {}},
        {LabourSheet, 4, 1, {{1, 11}, {20, 23}}, {}},
        {LabourSheet, 4, 2, {{1, 9}, {11, 11}, {20, 23}}, {10}},
        {SupplySheet, 3, 0, {{1, 2}}, {3, 4, 5, 6}, 18000},
        {SupplySheet, 3, 1, {{1, 2}, {6, 8}}, {3, 4, 5, 9}, 18000},
        {SupplySheet, 3, 2, {{1, 2}, {6, 7}}, {3, 4, 5, 8, 9}, 18000},
        {SupplySheet, 4, 0, {{1, 6}}, {}, 10715},
        {SupplySheet, 4, 1, {{1, 9}}, {}, 10715},
        {SupplySheet, 4, 2, {{1, 7}, {9, 9}}, {8}, 10715},
        {CurrencySheet, 3, -1, {{1, 2}, {6, 7}}, {3, 4, 5}},
        {CurrencySheet, 4, -1, {{1, 7}}, {}},
    };
    return views;
}

const ColumnView* ColumnViewOf(int sheet, int index, int mode) {
    for (const ColumnView& v : ColumnViews())
        if (v.sheet == sheet && v.index == index && (v.mode == -1 || v.mode == mode))
            return &v;
    return nullptr;
}

void ShowColumns(sheet::Workbook& book, int s, int first, int last) {
    book.Layout().SetColHidden(first, last, false, s);
    for (int col = first; col <= last; ++col)
        if (book.Layout().ColWidthTwips(col, s) == 0)
            book.Layout().SetColWidth(col, col, ShownColumnWidth, s);
}

// A rate sheet of the program's own: its number and its name; a sheet renamed or missing is left
// alone.
bool IsRateSheet(const sheet::Workbook& book, int s) {
    if (s != LabourSheet && s != SupplySheet && s != CurrencySheet)
        return false;
    return s <= book.NumSheets() &&
           book.SheetName(s).compare(QLatin1String(SheetNames[size_t(s - 1)]), Qt::CaseInsensitive) == 0;
}

} // namespace

void PosteEnvironment::CommandX_Click(int index) {
    if (index == 5) {
        ReturnToBuildUp();
        return;
    }
    if (index < 0 || index > 5)
        return;
    sheet::Workbook& book = Book();
    const int s = book.Sheet();
    const int topRow = book.Display().View(s).topRow;
    const int currentRow = book.Row(s);
    if (IsRateSheet(book, s)) {
        LogFailureOf("environment: the rate sheet's view", [&] {
            if (index <= 2 || index == 3) {
                const int filter = index == 3 ? 2 : index;
                for (int row = FirstKindRow; row <= LastEntryRow; ++row)
                    book.Layout().SetRowHeight(
                        row, row, filter == 2 || RowShown(book, s, row, filter) ? ShownHeight : 0, s);
                book.Layout().SetRowHeight(FirstEntryRow, FirstEntryRow, ShownHeight, s);
                book.Layout().SetRowHidden(FirstEntryRow, LastEntryRow, false, s);
                book.SetTextSRC(s, RowFilterRow, RowFilterCol, RowFilterLetter(RowFilter(filter)));
            }
            if (index >= 3) {
                book.SetTextSRC(s, ColumnFilterRow, RowFilterCol, index == 3 ? QStringLiteral("E") : QStringLiteral("A"));
                if (const ColumnView* v = ColumnViewOf(s, index, window_.PVMode)) {
                    if (v->descriptionWidth > 0)
                        book.Layout().SetColWidth(2, 2, v->descriptionWidth, s);
                    for (const auto& [first, last] : v->shown)
                        ShowColumns(book, s, first, last);
                    for (int col : v->hidden)
                        book.Layout().SetColHidden(col, col, true, s);
                }
            }
            book.Layout().SetRowHeight(HeadingRow, HeadingRow, HeadingHeight, s);
        });
    }
    // The position fix: each step on its own, none stops the next.
    LogFailureOf("environment: the position put back", [&] {
        book.Display().SetTopLeft(topRow, book.Display().View(s).leftCol, s);
        book.SetActiveCell(currentRow, book.Col(s), s);
    });
    LogFailureOf("environment: the cursor off a hidden row", [&] {
        const int row = book.Row(s);
        if (book.Layout().IsRowVisible(row, s) && book.Layout().RowHeight(row, s) > LowestShownRow)
            return;
        book.Display().SetTopLeft(FirstEntryRow, book.Display().View(s).leftCol, s);
        for (int r = FirstEntryRow; r <= LowestShownRow; ++r)
            if (book.Layout().IsRowVisible(r, s) && book.Layout().RowHeight(r, s) > 100) {
                book.SetActiveCell(r, 2, s);
                book.Selections().SetSelection(r, 2, r, 2, s);
                break;
            }
    });
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(1));
    LogFailureOf("environment: the cursor shown", [&] {
        if (grid && s == book.Sheet())
            grid->View().ShowActiveCell();
        ui::DoEvents();
        const sheet::SheetView view = book.Display().View(s);
        const int bottom = grid ? grid->View().BottomVisibleRow() : view.topRow;
        if (view.activeRow > bottom && view.topRow < book.MaxRow(s))
            book.Display().SetTopLeft(view.topRow + 1, view.leftCol, s);
    });
    LogFailureOf("environment: the cursor off a hidden column", [&] {
        if (!book.Layout().IsColumnVisible(book.Col(s), s)) {
            book.SetActiveCell(book.Row(s), 1, s);
            book.Selections().SetSelection(book.Row(s), 1, book.Row(s), 1, s);
            book.Display().SetTopLeft(book.Display().View(s).topRow, 1, s);
        }
    });
    LogFailureOf("environment: the workbook's focus", [&] {
        if (grid && grid->isVisible())
            grid->setFocus(Qt::OtherFocusReason);
    });
}

void PosteEnvironment::ReturnToBuildUp() {
    QPushButton* back = window_.CommandX[5];
    const bool nomenclature = back && back->text() == TranslateText(QStringLiteral("Revenir aux nomenclatures"));
    if (back)
        back->setVisible(false);
    window_.SSPanel5->setText(nomenclature ? TranslateText(QStringLiteral("Retour aux nomenclatures..."))
                                           : TranslateText(QStringLiteral("Retour aux minutes...")));
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->raise();
    window_.MenuStripKeepingWaitPanel(nomenclature ? QStringLiteral("N") : QStringLiteral("M"));
    // The sheet shows another task now, or none: it stays as the switch laid it.
    if (nomenclature || (!state_.TaskCurrentlyOpen.isEmpty() && state_.TaskOpenBeforeEnviron == state_.TaskCurrentlyOpen))
        window_.BuildUp().PickLists().RestorePositionBeforeEnviron();
    window_.SSPanel5->setVisible(false);
    window_.GiveFocusTOActiveControl();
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
