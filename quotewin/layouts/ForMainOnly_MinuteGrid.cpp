/*
 * Binds a quotation window's build-up sheet again and puts the user's place in it back: cursor,
 * selected rows and first row shown. ReloadMinuteGrid settles on a task, writes it into the
 * window's state, binds the sheet, then hands the position to PlaceMinuteCursor, which can also
 * run alone. The forms without a window argument look up the current quotation window and return
 * false, return 4 or do nothing when there is none.
 */
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

constexpr int kFirstShownColumn = 4;
constexpr int kLastSheetColumn = 256;
// A column this wide or narrower, in twips, shows nothing worth the cursor.
constexpr int kNarrowColumn = 90;

Poste* CurrentWindow() {
    return dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
}

} // namespace

namespace ForMainOnly {

bool ReloadMinuteGrid(Poste& window, int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                      int32_t selectionLastRow, const QString& taskIndex, std::optional<int32_t> topRow) {
    PosteBuildUp& buildUp = window.BuildUp();
    sheet::Workbook& book = buildUp.Book();
    const BuildUpFields::NoRepaint hold(book);
    QString task = taskIndex;
    // A task given by the caller is used as it is; otherwise the first key that is not blank after
    // trimming wins.
    if (task.isEmpty())
        for (int r = 1, last = book.LastUsedRow(); task.isEmpty() && r <= last; ++r)
            task = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
    const bool found = !task.isEmpty();
    if (found) {
        // BindToODBC takes no argument, so the task is put in the window's state before the call.
        window.State().TaskCurrentlyOpen = task;
        buildUp.BindToODBC();
    } else {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Erreur, réindexez le devis SVP !")), ui::vbCritical,
                   QString());
    }
    PlaceMinuteCursor(window, row, column, restoreSelection, selectionFirstRow, selectionLastRow, topRow);
    return found;
}

void PlaceMinuteCursor(Poste& window, int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                       int32_t selectionLastRow, std::optional<int32_t> topRow) {
    sheet::Workbook& book = window.BuildUp().Book();
    const BuildUpFields::NoRepaint hold(book);
    // Row 0 or below means no position to put back: the selection and topRow are then ignored too.
    if (row > 0) {
        const int col = std::max(1, int(column));
        book.SetActiveCell(row, col);
        if (restoreSelection) {
            // The bounds may come in either order: 8 and 5 select rows 5 to 8. If row 7 has no
            // task key, the selection falls back to the cursor's single cell.
            const int first = std::min(selectionFirstRow, selectionLastRow);
            const int last = std::max(selectionFirstRow, selectionLastRow);
            book.Selections().SetSelection(first, 1, last, kLastSheetColumn);
            book.SetActiveCell(row, col);
            for (int r = std::max(1, first); r <= last; ++r)
                if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn).isEmpty()) {
                    book.Selections().SetSelection(row, col, row, col);
                    break;
                }
            // The scan starts at row 1, so a range beginning at 0 or below is caught here.
            if (first < 1)
                book.Selections().SetSelection(row, col, row, col);
        }
        if (auto* control = qobject_cast<ui::SheetControl*>(window.F1Book1(2)))
            LogFailureOf("build-up: the active cell in view", [&] { control->View().ShowActiveCell(); });
        // The first row shown as the caller saw it, after the cursor.
        if (topRow && *topRow > 0)
            book.Display().SetTopLeft(*topRow, book.Display().View().leftCol);
    }
}

bool ReloadMinuteGrid(int32_t row, int32_t column, bool restoreSelection, int32_t selectionFirstRow,
                      int32_t selectionLastRow, const QString& taskIndex, std::optional<int32_t> topRow) {
    Poste* window = CurrentWindow();
    return window && ReloadMinuteGrid(*window, row, column, restoreSelection, selectionFirstRow, selectionLastRow,
                                      taskIndex, topRow);
}

void RebindMinuteGrid(Poste& window) {
    PosteBuildUp& buildUp = window.BuildUp();
    // Lowering the flag first is what sets this apart from ReloadMinuteGrid, which binds with the
    // flag as it stands.
    buildUp.ODBCIsBinded = false;
    buildUp.BindToODBC();
}

void RebindMinuteGrid() {
    if (Poste* window = CurrentWindow())
        RebindMinuteGrid(*window);
}

// A width of 90 is passed over and 91 accepted. The fallback column is returned without testing
// that it is visible.
int FindFirstWideColumn(const Poste& window) {
    const sheet::Workbook& book = *window.State().BuildUpBook;
    for (int c = kFirstShownColumn; c <= kLastSheetColumn; ++c)
        if (book.Layout().IsColumnVisible(c) && book.Layout().ColWidthTwips(c) > kNarrowColumn)
            return c;
    return kFirstShownColumn;
}

int FindFirstWideColumn() {
    const Poste* window = CurrentWindow();
    return window ? FindFirstWideColumn(*window) : kFirstShownColumn;
}

} // namespace ForMainOnly
