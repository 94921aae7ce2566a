// The mouse on the bill workbook: the context menu of each sheet, the specific columns of the free
// area made from a right click on their title band, the title band where columns are resized and
// nowhere else, the press held on a price that switches its task between unit and total price,
// and the double click that opens a task's build-up sheet, its coefficients or an edit.
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotefile/forms/ScriptInHeader.h"
#include "quotewin/shell/Poste.h"

#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <vector>

namespace {

constexpr int kLeftButton = 1, kRightButton = 2;
constexpr int kF2 = 113;
// The bill of quantities' title band, in twips at a zoom of 100: columns are resized there.
constexpr int kBandTop = 430;
// MouseMove scales the band and the corner to the zoom before comparing them with the pointer.
constexpr int kBandBottom = 660;
constexpr int kCorner = 760;
constexpr int kFirstFreeColumn = 27;
// The look of a specific column and of its two title rows.
constexpr int32_t kSpecificFill = 14737632;
constexpr int32_t kSpecificTitleFill = 255;
constexpr int16_t kSpecificFontSize20 = 160;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

ui::SheetControl* Grid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(0));
}

// The pointer that tells a press on a price has lasted: a double arrow between the two prices.
QPixmap PricePointer() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(4, 16, 28, 16);
    p.drawLine(4, 16, 10, 10);
    p.drawLine(4, 16, 10, 22);
    p.drawLine(28, 16, 22, 10);
    p.drawLine(28, 16, 22, 22);
    return pixmap;
}

// Whole number arithmetic, rounded towards zero: 660 twips at a zoom of 150 give 990.
int Scaled(const sheet::Workbook& book, int twips) {
    return twips * book.Display().View().zoom / 100;
}

} // namespace

// A left press places the cursor and may start the price timer; a right press opens a menu or, on
// the title band of the free area, the dialog of a specific column. While the highlighter is on,
// the press does nothing here.
void PosteBillInput::MouseDown(int button, int /*shift*/, int x, int y) {
    if (HighlighterColor > 0)
        return;
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    book.Protection().SetProtected(true);
    book.SetRepaint(true);
    int row = -1, col = -1;
    grid->View().HitTest(x, y, row, col);
    if (button == kLeftButton) {
        if (row > 2 && row <= book.LastUsedRow()) {
            // A press outside columns 1 to 9 changes the row only: in column 30 of row 12, the
            // cursor goes to row 12 of the column it was in.
            int column = book.Col();
            if (col >= 1 && col <= 9)
                column = col;
            grid->SetActiveCell(row, column);
        }
        const int current = book.Col();
        // Looks at the active cell after the move, not at the point pressed. Only a price filled
        // with one of the two price colours starts the timer; a release before PriceHeld runs
        // stops it, so a short click switches nothing.
        if (current == BillCells::kUnitPrice || current == BillCells::kTotal) {
            const int32_t colour =
                book.Formats().Resolve(book.Formats().FormatSRC(0, book.Row(), current).fill.foreground);
            if (colour == window_.ForcedCellsColor || colour == window_.UnForcedCellsColor)
                window_.Timer2->SetEnabled(true);
        }
        return;
    }
    if (button != kRightButton)
        return;
    MainMenuLink* menus = MainMenus();
    if (book.Sheet() != BillCells::EditionSheet) {
        if (menus)
            menus->PopupMenu(QStringLiteral("ID_PopUpEditArborescence"));
        return;
    }
    // Comes before the test on the rows, so that the title band leads to the column dialog and not
    // to the menu.
    if (y < kBandBottom && col >= kFirstFreeColumn) {
        SpecificColumn(col);
        return;
    }
    // Headings, and rows from the last used one down, get a beep and no menu.
    if (row < 1 || row >= book.LastUsedRow() || col > 256 || col < 0) {
        ui::Beep();
        return;
    }
    BillSheetMenu(row, col);
}

void PosteBillInput::BillSheetMenu(int row, int col) {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (col >= 1 && col <= 26 && grid) {
        // The cursor follows the right click only on a totals or comment row, a subtotal or a
        // task's row outside column 2. Elsewhere it stays, and the menu opens all the same.
        LogFailureOf("bill: the cursor under the menu", [&] {
            // Row 1 holds the row number where the totals start. With 40 there and 3 free lines,
            // rows 40 to 43 make the zone; 0 means there is none.
            const int totals = int(book.NumberSRC(0, 1, BillCells::kHeadingRow));
            const bool commentZone = totals > 0 && row >= totals && row <= totals + window_.FreeBottomLines;
            const bool subtotal = basic::Trim(book.TextSRC(0, row, 2)).startsWith(QStringLiteral("Sous total"));
            const bool taskRow = col != 2 && !basic::Trim(book.TextSRC(0, row, BillCells::kKey)).isEmpty();
            if (commentZone || subtotal || taskRow) {
                grid->SetActiveCell(row, col);
                grid->SetSelection(row, col, row, col);
            }
        });
    }
    if (MainMenuLink* menus = MainMenus())
        menus->PopupMenu(QStringLiteral("ID_PopUpEditBordereau"));
}

void PosteBillInput::SpecificColumn(int col) {
    // The flag is kept on the window, so the warning appears once for it and not for every column.
    if (!window_.SpecColsWarningShown) {
        window_.SpecColsWarningShown = true;
        ui::MsgBox(T("L'implantation de colonnes spécifiques engendre des temps de recalculs sensiblement plus "
                     "longs !"),
                   ui::vbExclamation, QString());
    }
    sheet::Workbook& book = bill_.Book();
    // The dialog exchanges its texts through globals: the two titles go in and come back in
    // DialogText2 and DialogText3, while DialogText1 still empty on return means that nothing is
    // to be done.
    DialogText1.clear();
    DialogText2 = book.TextSRC(0, 1, col);
    DialogText3 = book.TextSRC(0, 2, col);
    {
        ScriptInHeader dialog(&window_);
        ui::ShowModal(dialog);
    }
    // Set up before the early return, so the titles are cleared on every way out.
    const auto forget = qScopeGuard([] {
        DialogText2.clear();
        DialogText3.clear();
    });
    if (DialogText1.isEmpty())
        return;
    // Keeps the selection handler quiet while the column is written. The former value is put back
    // rather than false, in case a recall was already running.
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    const auto back = qScopeGuard([&] { state_.RunningRecall = recall; });
    // At least 2, so both title rows are formatted even on an empty sheet.
    const int last = std::max(2, book.LastUsedRow());
    // The column as it was, put back whole should its formatting fail half-way.
    std::vector<sheet::CellFormat> before;
    before.reserve(size_t(last));
    for (int r = 1; r <= last; ++r)
        before.push_back(book.Formats().FormatSRC(0, r, col));
    // The entries are kept, not the displayed text, since they are what is written back on
    // failure.
    const QString title1 = book.EntrySRC(0, 1, col), title2 = book.EntrySRC(0, 2, col);
    try {
        const sheet::Color black = book.Formats().MakeColor(0);
        const sheet::BorderSide thin{1, black};
        const uint16_t twoDecimals = book.Styles().InternCode(QStringLiteral("0.00"));
        const auto look = [&](sheet::CellFormat& f, int row, bool title) {
            // Starts from a blank format, so nothing of the column's former look remains. Side
            // borders go on every row, but the top one only on row 1 and the bottom one only on
            // the last, which frames the column as a whole.
            f = sheet::CellFormat{};
            f.borders[sheet::kLeft] = thin;
            f.borders[sheet::kRight] = thin;
            if (row == 1)
                f.borders[sheet::kTop] = thin;
            if (row == last)
                f.borders[sheet::kBottom] = thin;
            // An unlocked cell can still be filled in while the sheet is protected.
            f.locked = false;
            f.hidden = false;
            f.numberFormat = twoDecimals;
            f.alignment.horizontal = title ? 3 : 1;
            f.alignment.vertical = 2;
            f.alignment.wrap = title;
            f.font.name = QStringLiteral("Arial");
            f.font.size20 = kSpecificFontSize20;
            f.font.bold = title;
            f.font.color = black;
            f.fill.pattern = 1;
            f.fill.foreground = book.Formats().MakeColor(title ? kSpecificTitleFill : kSpecificFill);
        };
        for (int r = 1; r <= last; ++r)
            book.Formats().FormatRange(0, sheet::Range::Cell(r, col),
                                       [&](sheet::CellFormat& f) { look(f, r, r <= 2); });
        // The figures of a column placed again are the next recalculation's.
        if (last >= 3)
            book.Ranges().ClearCells(0, sheet::Range{3, col, last, col}, sheet::ClearKind::Contents);
        book.SetTextSRC(0, 1, col, DialogText2);
        book.SetTextSRC(0, 2, col, DialogText3);
        // Reached only when every step before it has succeeded.
        window_.SetNeedToSave();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the specific column was not formatted:" << e.what();
        LogFailureOf("bill: the specific column put back", [&] {
            for (int r = 1; r <= last; ++r)
                book.Formats().FormatRange(0, sheet::Range::Cell(r, col),
                                           [&](sheet::CellFormat& f) { f = before[size_t(r - 1)]; });
            book.SetEntrySRC(0, 1, col, title1);
            book.SetEntrySRC(0, 2, col, title2);
        });
        ui::MsgBox(T("La colonne spécifique n'a pas pu être mise en forme : elle est restée telle qu'elle était.") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbExclamation, QString());
    }
}

void PosteBillInput::MouseMove(int /*button*/, int /*shift*/, int x, int y) {
    if (HighlighterColor > 0)
        return;
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    if (book.Sheet() == BillCells::EditionSheet) {
        const int bandBottom = Scaled(book, kBandBottom), corner = Scaled(book, kCorner);
        // Columns are resized in the title band right of the corner; with row heights set by hand,
        // rows too, in the row headings below the band.
        const bool band = y > kBandTop && y < bandBottom && !(x <= corner && y <= corner);
        const bool rowStrip = bill_.SetRowManual && y >= bandBottom && x < grid->View().RowHeadingWidthTwips();
        const bool resizable = band || rowStrip;
        // The protection is what prevents resizing, so it is lifted inside the zones and put back
        // outside them. It is touched only when its state has to change, not on every move.
        if (book.Protection().Protected() && resizable)
            book.Protection().SetProtected(false);
        else if (!book.Protection().Protected() && !resizable)
            book.Protection().SetProtected(true);
    }
    // Once the press has lasted, the pointer shows whether a release would count: 99 over the
    // price cell, 0 elsewhere. MouseUp reads that value back to decide.
    if (window_.PriceToggleArmed &&
        (book.Col() == BillCells::kUnitPrice || book.Col() == BillCells::kTotal)) {
        bool visible = false;
        const QRect cell = grid->View().CellRectangle(book.Row(), book.Col(), &visible);
        const bool over = visible && cell.contains(x, y) && x >= 0 && y >= 0 && x < grid->View().WidthTwips() &&
                          y < grid->View().HeightTwips();
        grid->Display().SetMousePointer(over ? 99 : 0);
    }
}

// Arms the switch without making it; the change waits for the release, so moving off the cell
// first gives it up. The timer is stopped so that it acts once per press.
void PosteBillInput::PriceHeld() {
    ui::SheetControl* grid = Grid(window_);
    if (grid) {
        grid->Display().SetMouseIcon(PricePointer());
        grid->Display().SetMousePointer(99);
    }
    window_.PriceToggleArmed = true;
    window_.Timer2->SetEnabled(false);
}

void PosteBillInput::MouseUp(int /*button*/, int /*shift*/, int x, int y) {
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    if (HighlighterColor > 0) {
        grid->Display().SetMousePointer(0);
        if (core::MainWindowLink* main = core::MainWindow())
            main->StartHighlighterTimer();
        return;
    }
    sheet::Workbook& book = bill_.Book();
    // The cursor's new place is made known before any price is switched.
    window_.ReplayBillSelChange();
    book.Protection().SetProtected(true);
    window_.Timer2->SetEnabled(false);
    if (window_.PriceToggleArmed) {
        // The pointer must be read before the last line of this method resets it. The armed flag
        // is cleared before the switch, so it cannot serve a second release.
        const bool custom = grid->Display().MousePointer() == 99;
        window_.PriceToggleArmed = false;
        grid->SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
        grid->View().ShowActiveCell();
        if (custom) {
            int row = -1, col = -1;
            grid->View().HitTest(x, y, row, col);
            // The column under the release chooses the direction: false on the unit price, true on
            // the total.
            if (col == BillCells::kUnitPrice)
                bill_.CellCommands().ToggleUnitTotal(false);
            else if (col == BillCells::kTotal)
                bill_.CellCommands().ToggleUnitTotal(true);
        }
    }
    if (book.Sheet() == BillCells::EditionSheet) {
        int row = -1, col = -1;
        grid->View().HitTest(x, y, row, col);
        // Row 0 and column 0 are the headings.
        if (row == 0 || col == 0)
            window_.Timer5->SetEnabled(true);
    }
    grid->Display().SetMousePointer(0);
}

// Works from the active cell and ignores the position received. The coefficients come first, then
// the coloured price cells, which open the same menu entry as F4; other cells go to an edit.
void PosteBillInput::CellDblClick(int /*row*/, int /*col*/) {
    sheet::Workbook& book = bill_.Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    const int col = book.Col();
    if ((window_.EnvirWord & 0x800) && col == BillCells::kCoeff) {
        bill_.Coefficients().Command2_Click();
        return;
    }
    const int32_t colour =
        book.Formats().Resolve(book.Formats().FormatSRC(0, book.Row(), col).fill.foreground);
    if (colour == window_.ForcedCellsColor || colour == window_.UnForcedCellsColor) {
        window_.MenuStrip(QStringLiteral("M"));
        return;
    }
    // Passing through the F2 key first marks the edit as started with F2 in an editable column and
    // puts the protection back before the edit opens.
    int key = kF2;
    window_.F1Book1_KeyDown(0, key, 0);
    LogFailureOf("bill: the edit of a double click", [&] { grid->Editing().StartCellEdit(); });
}
