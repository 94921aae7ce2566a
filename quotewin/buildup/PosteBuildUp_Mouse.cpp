// The mouse and the wheel on the build-up sheet: columns are resized by dragging in the caption
// rows at the top and nowhere else, a click among the lines keeps a selection inside one task's
// lines, a drag of column widths is read back into the quotation's column definitions, and a
// notch of the wheel moves the cursor as three cursor keys do.
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QScrollBar>

namespace {

using namespace BuildUpFields;

constexpr int kRightButton = 2;
constexpr int kUp = 38, kDown = 40;
// The caption rows at the top of the sheet, in twips at a zoom of 100.
constexpr int kCaptionTop = 90;
constexpr int kCaptionBottom = 750;

ui::SheetControl* Grid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(2));
}

int Scaled(const sheet::Workbook& book, int twips) {
    return twips * book.Display().View().zoom / 100;
}

} // namespace

void PosteBuildUpInput::MouseMove(int /*button*/, int /*shift*/, int /*x*/, int y) {
    sheet::Workbook& book = buildUp_.Book();
    const int top = Scaled(book, kCaptionTop), bottom = Scaled(book, kCaptionBottom);
    if (book.Protection().Protected() && y > top && y < bottom) {
        book.Protection().SetProtected(false);
        book.Protection().SetAllowResize(true);
    } else if (!book.Protection().Protected() && (y >= bottom || y <= top)) {
        book.Protection().SetProtected(true);
        book.Protection().SetAllowResize(false);
    }
}

void PosteBuildUpInput::MouseDown(int button, int /*shift*/, int x, int y) {
    if (button == kRightButton) {
        if (MainMenuLink* menus = MainMenus())
            menus->PopupMenu(QStringLiteral("ID_PopUpEditMinutes"));
        return;
    }
    const ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    int row = -1, col = -1;
    grid->View().HitTest(x, y, row, col);
    const sheet::Workbook& book = buildUp_.Book();
    if (row >= 1 && row <= book.MaxRow()) {
        const QString task = TaskOfRow(row);
        window_.MouseDownRow = task.isEmpty() ? 0 : row;
        window_.MouseDownTaskKey = task;
        if (!task.isEmpty()) {
            window_.MouseDownCellRow = row;
            window_.MouseDownCellColumn = col;
        }
    }
    if ((!buildUp_.Cursor().PendingTaskOpen.isEmpty() || InNomenclature(window_)) && window_.MTimer2)
        window_.MTimer2->SetEnabled(true);
}

void PosteBuildUpInput::MouseUp(int /*button*/, int /*shift*/, int x, int y) {
    sheet::Workbook& book = buildUp_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    // The control has the sizes the user dragged once the pending events have run.
    Wendrix::WaitSeconds(0.1f);
    if (!book.Protection().Protected()) {
        // The pointer was in the caption rows, where the columns are resized.
        buildUp_.Cursor().ReadBackColumnWidths();
        return;
    }
    if (const int descCol = buildUp_.GetTheColFromField(Description); descCol > 0)
        LogFailureOf("build-up: the heights of the lines", [&] {
            book.Layout().SetRowHeightAuto(1, descCol, std::max(1, book.LastUsedRow()), descCol, true);
        });
    int row = -1, col = -1;
    grid->View().HitTest(x, y, row, col);
    const auto forget = [this] {
        window_.MouseDownRow = 0;
        window_.MouseDownTaskKey.clear();
    };
    LogFailureOf("build-up: the cursor after a click", [&] {
        if (row < 1 || row > book.MaxRow()) {
            forget();
            buildUp_.Cursor().CollapseMinuteSelection();
            if (window_.MouseDownCellRow >= 1 && window_.MouseDownCellColumn >= 1)
                grid->SetActiveCell(window_.MouseDownCellRow, window_.MouseDownCellColumn);
            grid->View().ShowActiveCell();
        } else if (const QString task = TaskOfRow(row); task.isEmpty()) {
            forget();
            buildUp_.Cursor().CollapseMinuteSelection();
            // A row without a line: the clicked column when it shows, else the column stays.
            const int column = col >= 1 && book.Layout().IsColumnVisible(col) ? col : book.Col();
            grid->SetActiveCell(row, column);
            grid->View().ShowActiveCell();
        } else if (window_.MouseDownRow = row; task != window_.MouseDownTaskKey) {
            // The drag left the lines of the task it started in.
            forget();
            buildUp_.Cursor().CollapseMinuteSelection();
            if (col >= 1)
                grid->SetActiveCell(row, col);
            grid->View().ShowActiveCell();
        }
    });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    buildUp_.Cursor().AdjustMinuteSelection();
}

void PosteBuildUpInput::CellDblClick(int row, int /*col*/) {
    ui::SheetControl* grid = Grid(window_);
    if (row > 0 && grid)
        LogFailureOf("build-up: the edit of a double click", [&] { grid->Editing().StartCellEdit(); });
}

void PosteBuildUpInput::Wheel(int direction) {
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    if (grid->Editing().EditInProgress())
        grid->Editing().CancelCellEdit();
    const int key = direction < 0 ? kDown : kUp;
    if (!InNomenclature(window_)) {
        for (int i = 0; i < 3; ++i) {
            int code = key;
            window_.F1Book1_KeyDown(2, code, 0);
        }
        int code = key;
        window_.F1Book1_KeyUp(2, code, 0);
        ui::DoEvents();
        return;
    }
    // The nomenclature moves over the rows that are not hidden.
    sheet::Workbook& book = buildUp_.Book();
    grid->Display().SetSelectionDisplay(0);
    const int last = book.MaxRow();
    int row = book.Row();
    if (direction < 0 && row < last) {
        int steps = 0;
        int r = row;
        while (steps < 3 && r < last) {
            ++r;
            if (!book.Layout().RowHidden(r))
                ++steps;
        }
        if (steps == 3) {
            row = r;
        } else {
            row = last;
            while (row > 1 && book.Layout().RowHidden(row))
                --row;
        }
    } else if (direction > 0 && row > 1) {
        int steps = 0;
        int r = row;
        while (steps < 3 && r > 1) {
            --r;
            if (!book.Layout().RowHidden(r))
                ++steps;
        }
        if (steps == 3) {
            row = r;
        } else {
            row = 1;
            while (row < last && book.Layout().RowHidden(row))
                ++row;
        }
    }
    grid->SetActiveCell(row, book.Col());
    grid->View().ShowActiveCell();
    ui::DoEvents();
    LogFailureOf("nomenclature: the focus", [&] { grid->setFocus(Qt::OtherFocusReason); });
    grid->Display().SetSelectionDisplay(1);
}
