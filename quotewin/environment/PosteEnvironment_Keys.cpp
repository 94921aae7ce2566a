// The keys, the mouse and the wheel on the environment workbook: a letter typed into a time-unit
// or currency cell picks from the combo laid over it; in the first pricing mode a coefficient
// typed into becomes a forced coefficient at the first key; Delete clears the selection and puts
// a rate cell back to its default; rows and columns are resized in the headings of the free
// sheets only.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/TimeUnits.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"

#include <cmath>

namespace {

namespace map = EnvironCellMap;

// Handles the window's keyboard, mouse, focus and wheel events for the environment grid, mostly by
// steering the workbook's protection and the combo laid over a cell. Delete is split over two
// events: the press clears the selection, and the release gives the active cell its default, so
// both handlers must agree on when the sheet is locked. Mouse handlers lift the protection for a
// gesture that needs it and put it back on release. Handlers take the key by reference and set it
// to zero when the control must not act on it as well.
constexpr int kDelete = 46, kF2 = 113;
constexpr int kLeftButton = 1, kRightButton = 2;
// The coefficient cells of the rate sheets, one row per kind.
constexpr int kLabourCoeffCol = 10, kSupplyCoeffCol = 8;
// The colours of a coefficient made a forced one.
constexpr int32_t kForcedCoeffFill = 0xC0C0FF;
constexpr int32_t kForcedCoeffFont = 255;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Null when the window's control is of another class; callers test the result before using it.
ui::SheetControl* Grid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(1));
}

// The first entry row counts here, whereas the entry rules for typed values begin one row below
// it.
bool CoeffCell(int sheet, int row, int col) {
    return row >= map::FirstEntryRow && row <= map::LastEntryRow &&
           ((sheet == map::LabourSheet && col == kLabourCoeffCol) || (sheet == map::SupplySheet && col == kSupplyCoeffCol));
}

// Builds an A1 reference from a column letter and a row: "C" and 12 give "C12".
QString R(const char* column, int row) {
    return QString::fromLatin1(column) + QString::number(row);
}

} // namespace

// Acts on a plain Delete only; with a modifier held the key passes through untouched.
void PosteEnvironment::KeyDownEnvironment(int& keyCode, int shift) {
    if (keyCode != kDelete || shift != 0)
        return;
    // A locked sheet swallows the key and drops any edit under way. The release handler asks the
    // same question with true and stays silent, so the user is told once.
    if (CheckRateSheetLocked(true)) {
        CheckRateSheetLocked(false);
        keyCode = 0;
        LogFailureOf("environment: the edit cancelled", [this] {
            if (ui::SheetControl* grid = Grid(window_); grid && grid->Editing().EditInProgress())
                grid->Editing().CancelCellEdit();
        });
        window_.GiveFocusTOActiveControl();
        return;
    }
    Commands().EC_Clear();
    // The clear has emptied what may be emptied: the control's own Delete would refuse the locked
    // cells with a message of its own.
    keyCode = 0;
}

// Deals first with the cells covered by the combo, then with the pricing mode. A letter that
// matches no entry isn't swallowed and goes on to the second part.
void PosteEnvironment::KeyPressEnvironment(int& keyAscii) {
    sheet::Workbook& book = Book();
    const int s = book.Sheet(), r = book.Row(), c = book.Col();
    ui::ComboBox* combo = window_.Combo1;
    // On the currency sheet only the cell at row 4, column 2 has the combo, and only while it is
    // visible; on the labour sheet the two columns count on any row.
    const bool comboCell = (s == map::LabourSheet && (c == map::LabourUnitCol || c == map::LabourCurrencyCol)) ||
                           (s == map::CurrencySheet && r == 4 && c == 2 && combo && combo->isVisible());
    if (comboCell && combo) {
        book.Protection().SetProtected(true);
        // Space opens the way to the combo without choosing an entry.
        if (keyAscii == ' ') {
            keyAscii = 0;
            combo->setFocus(Qt::OtherFocusReason);
            return;
        }
        bool picked = false;
        LogFailureOf("environment: the combo's entry", [&] {
            const QString typed = basic::UCase(QString(QChar(keyAscii)));
            // The first entry starting with the letter wins, whatever the case, so typing the same
            // letter again picks the same entry and doesn't step to the next.
            for (int i = 0; i < combo->ListCount(); ++i)
                if (basic::UCase(combo->List(i).left(1)) == typed) {
                    combo->SetListIndex(i);
                    picked = true;
                    break;
                }
        });
        if (picked) {
            keyAscii = 0;
            combo->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (window_.PVMode == 1) {
        // The mark is left up only for a coefficient cell; any other cell takes it down and ends
        // the handler.
        window_.CoeffEditPrepared = true;
        if (!CoeffCell(s, r, c)) {
            window_.CoeffEditPrepared = false;
            return;
        }
        // This runs at each key pressed in the cell, and repeating it is harmless because the same
        // formats and formulas are written again.
        LogFailureOf("environment: the forced coefficient", [&] {
            // Where each rate sheet keeps, on the coefficient's row, the cell blacked out, the
            // coefficient, its amount, its product and its share, and its sum and the check of
            // the totals below.
            struct Columns {
                int black, coeff, product, share, amount;
                const char *coeffLetter, *amountLetter, *other;
            };
            const bool labour = s == map::LabourSheet;
            // Numbers and letters describe the same columns and must change together: 10 is J and
            // 15 is O on the labour sheet, 8 is H and 13 is M on the supply sheet. The last text
            // closes the parenthesis opened in the check formula and adds the other sheet's total.
            const Columns k = labour ? Columns{9, 10, 11, 12, 15, "J", "O", "+Fournitures!M104)"}
                                     : Columns{7, 8, 9, 10, 13, "H", "M", "+Personnel!O104)"};
            const auto fill = [&](int col, int32_t colour) {
                book.Formats().FormatRange(s, sheet::Range::Cell(r, col), [&](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(colour);
                });
            };
            fill(k.black, 0);
            fill(k.coeff, kForcedCoeffFill);
            book.Formats().FormatRange(s, sheet::Range::Cell(r, k.coeff), [&](sheet::CellFormat& f) {
                f.font.name = QStringLiteral("Arial");
                f.font.size20 = 200;
                f.font.bold = true;
                f.font.color = book.Formats().MakeColor(kForcedCoeffFont);
            });
            const QString calc2 = GetCalc2SheetName();
            const QString coeff = R(k.coeffLetter, r), cost = R("C", r);
            // The amount is what the coefficient adds to the cost. On labour row 12 it reads
            // (J12*C12)-C12: a cost of 100 with a coefficient of 1.2 gives a product of 120 and an
            // amount of 20.
            book.SetFormulaSRC(s, r, k.amount, QLatin1Char('(') + coeff + QLatin1Char('*') + cost + QStringLiteral(")-") + cost);
            book.SetFormulaSRC(s, r, k.product, coeff + QLatin1Char('*') + cost);
            const QString amount = QString::fromLatin1(k.amountLetter);
            // The sum covers rows 4 to 103 and stands on row 104, the row that the check formula
            // of either sheet refers to.
            book.SetFormulaSRC(s, 104, k.amount,
                               QStringLiteral("SUM(") + amount + QStringLiteral("4:") + amount + QStringLiteral("103)"));
            book.SetNumberSRC(s, r, k.share, 0);
            // The check subtracts both sheets' amounts from the difference of two cells of the
            // calculation sheet. On the labour sheet its last part reads (O104+Fournitures!M104).
            book.SetFormulaSRC(s, 109, k.share,
                               calc2 + QStringLiteral("!C7-") + calc2 + QStringLiteral("!H7-(") +
                                   amount + QStringLiteral("104") +
                                   QString::fromLatin1(k.other));
        });
        // Set outside the logged block, and in the second mode without any change to the row.
        ForMainOnly::SetGlobalPVIsWrong(-1);
    } else if (window_.PVMode == 2 && CoeffCell(s, r, c)) {
        ForMainOnly::SetGlobalPVIsWrong(-1);
    }
}

// Completes the Delete begun at the press: the selection may have been wide, but only the active
// cell gets a default. The toolbar is refreshed after any key.
void PosteEnvironment::KeyUpEnvironment(int& keyCode, int /*shift*/) {
    // A locked rate sheet refused the key at its press, with its message.
    if (keyCode == kDelete && !CheckRateSheetLocked(true)) {
        window_.SetNeedToSave();
        sheet::Workbook& book = Book();
        // The position is taken before the end-of-edit handler runs, so the default lands in the
        // cell where the key was pressed.
        const int s = book.Sheet(), r = book.Row(), c = book.Col();
        // The cell takes t as if it had been typed.
        const auto endWith = [&](QString text) {
            bool cancel = false;
            window_.F1Book1_EndEdit(1, text, cancel);
            if (!cancel)
                LogFailureOf("environment: the default of the cell", [&] { book.SetEntrySRC(s, r, c, text); });
            return !cancel;
        };
        const QuotationSlot* slot = window_.OwnSlot();
        const QString master = basic::UCase(window_.MasterMoney);
        const auto refuse = [&](const char* text) {
            ui::MsgBox(T(text), ui::vbExclamation, T("Modification impossible"));
            window_.GiveFocusTOActiveControl();
        };
        LogFailureOf("environment: the default after Delete", [&] {
            if ((s == map::SupplySheet && c == 6 && r >= 5 && r <= 103) ||
                (s == map::MakerSheet && c == 6 && r >= 4 && r <= 254)) {
                // For a negotiation, 0 stands for a coefficient of 1.
                endWith(QStringLiteral("0"));
            } else if ((s == map::LabourSheet || s == map::SupplySheet) && c == 2 && r >= 5 && r <= 103) {
                endWith(QString());
            } else if (s == map::LabourSheet && c == 20) {
                endWith(QStringLiteral("0"));
            } else if (s == map::LabourSheet && c == map::LabourCurrencyCol) {
                endWith(master);
            } else if (s == map::LabourSheet && c == 22) {
                // The unit's default: 1 an hour, 1/60 a minute, 7 a day, 154 a month...
                if (const double hours = TimeUnits::DefaultHours(book.TextSRC(s, r, map::LabourUnitCol)); hours > 0)
                    if (endWith(basic::CStr(hours)))
                        book.SetNumberSRC(s, r, c, hours);
            } else if (s == map::CurrencySheet && (c == 6 || c == 7)) {
                const QString code = basic::Trim(book.TextSRC(s, r, 2));
                // Either parity cell resets both, since one is the inverse of the other, and the
                // table follows with 0. The main currency is put back to 1 and its code rewritten
                // instead.
                if (code.compare(master, Qt::CaseInsensitive) != 0) {
                    book.SetNumberSRC(s, r, 6, 0);
                    book.SetNumberSRC(s, r, 7, 0);
                    QString kept = code;
                    int16_t failed = 0;
                    WriteCurrency(r - 4, kept, 0, failed);
                } else {
                    book.SetNumberSRC(s, r, 6, 1);
                    book.SetNumberSRC(s, r, 7, 1);
                    book.SetTextSRC(s, r, 2, master);
                    refuse("Impossible de modifier la parité de la monnaie de référence !");
                }
            } else if (s == map::CurrencySheet && c == 2) {
                const int line = r - 4;
                // The code is read from the table because the press has already cleared the cell.
                // The bounds are tested first, and a missing slot gives an empty code.
                const QString held = slot && line >= 0 && line < int(slot->CurrencyCodes.size())
                                         ? basic::Trim(slot->CurrencyCodes[size_t(line)])
                                         : QString();
                // Line 0 is the main currency's own row, whatever the table holds for it.
                const bool mainCurrency = !master.isEmpty() && (r == map::MasterCurrencyRow ||
                                                                  held.compare(master, Qt::CaseInsensitive) == 0);
                if (!mainCurrency) {
                    book.SetTextSRC(s, r, 2, QString());
                    book.SetNumberSRC(s, r, 6, 0);
                    book.SetNumberSRC(s, r, 7, 0);
                    QString none;
                    int16_t failed = 0;
                    // An empty code with a parity of 0 clears the line in the table, in step with
                    // the three cells above.
                    WriteCurrency(line, none, 0, failed);
                } else {
                    book.SetNumberSRC(s, r, 6, 1);
                    book.SetNumberSRC(s, r, 7, 1);
                    book.SetTextSRC(s, r, 2, master);
                    refuse("Impossible de supprimer le nom de la monnaie de référence !");
                }
            }
        });
    }
    window_.Bill().FormatCommands().RefreshFormatToolbar();
}

void PosteEnvironment::MouseDownEnvironment(int button, int /*shift*/, int x, int y) {
    sheet::Workbook& book = Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    const bool selection =
        book.Selections().SelectedRangeCount() > 0 && book.Objects().SelectedObjectCount() == 0;
    // Protection is lifted everywhere except in the corner where the two headings meet; with no
    // cell selected it is lifted there too. The release handler puts it back.
    if (x > grid->View().RowHeadingWidthTwips() || y > grid->View().ColHeadingHeightTwips() || !selection)
        book.Protection().SetProtected(false);
    if (button != kRightButton)
        return;
    // With cells selected the right button ends here, even if there is no menu to show.
    if (selection) {
        if (MainMenuLink* menus = MainMenus())
            menus->PopupMenu(QStringLiteral("ID_PopUpEditEnvironnement"));
        return;
    }
    // A graphic object is selected: its own format dialog.
    LogFailureOf("environment: the object's format dialog", [&] { grid->Dialogs().ObjectFormatDialog(); });
}

// Sets the protection from the pointer's position before a button goes down, so a heading can be
// dragged only where resizing is allowed.
void PosteEnvironment::MouseMoveEnvironment(int /*button*/, int /*shift*/, int x, int y) {
    sheet::Workbook& book = Book();
    if (book.Selections().SelectedRangeCount() == 0 || book.Objects().SelectedObjectCount() > 0) {
        book.Protection().SetProtected(false);
        window_.EnvironNoSelection = true;
        return;
    }
    const int s = book.Sheet();
    // On these sheets the protection stays on wherever the pointer is, headings included.
    if (s >= map::LabourSheet && s <= 19) {
        book.Protection().SetProtected(true);
        return;
    }
    // The row headings below the corner and the column headings right of it: rows and columns
    // of the free sheets are resized there.
    book.Protection().SetProtected((y >= 610 && x >= 660) || (y <= 710 && x <= 760) || y <= 410);
}

void PosteEnvironment::MouseUpEnvironment(int button, int /*shift*/, int x, int y) {
    sheet::Workbook& book = Book();
    ui::SheetControl* grid = Grid(window_);
    if (book.Selections().SelectedRangeCount() == 0 || book.Objects().SelectedObjectCount() > 0) {
        book.Protection().SetProtected(false);
        window_.EnvironNoSelection = true;
        return;
    }
    book.Protection().SetProtected(true);
    if (button == kLeftButton || !grid)
        return;
    // Both start at -1, so a hit test that finds no cell leads to the heading case, where
    // protection is lifted again. On a cell, the right click makes it the active one and gives the
    // grid the focus.
    int row = -1, col = -1;
    grid->View().HitTest(x, y, row, col);
    if (row >= 1 && col >= 1) {
        grid->SetActiveCell(row, col);
        EGiveFocusToGrid();
    } else {
        book.Protection().SetProtected(false);
    }
}

void PosteEnvironment::CellDblClickEnvironment() {
    // The window's key handler sees an F2 first, so a double click goes through the same
    // preparation as the key before the edit opens.
    int key = kF2;
    window_.F1Book1_KeyDown(1, key, 0);
    LogFailureOf("environment: the edit of a double click", [this] {
        if (ui::SheetControl* grid = Grid(window_))
            grid->Editing().StartCellEdit();
    });
}

void PosteEnvironment::GotFocusEnvironment() {
    const int s = Book().Sheet();
    ui::SheetControl* grid = Grid(window_);
    const bool rateSheet = s == map::LabourSheet || s == map::SupplySheet || s == map::MakerSheet ||
                           s == map::CurrencySheet;
    if (rateSheet) {
        // During an edit the combo would cover the text being typed, so it is hidden; otherwise it
        // is placed for the active cell.
        if (window_.EnvironEditInProgress) {
            if (window_.Combo1)
                window_.Combo1->setVisible(false);
        } else {
            ShowTimeUnitCombo();
        }
    }
    PosteEditTools::WithTools([&](core::ToolStates& tools) {
        const bool enabled = !rateSheet && !window_.EnvironIsLocked;
        PosteEditTools::Enable(tools, {"ID_Zoned'impression", "ID_Miseenpage"}, enabled);
    });
    // Tested before the first-focus flag is raised below, so the first focus never turns the
    // scroll bars on; later ones restore both if either is off.
    if (grid && window_.EnvironFocusedOnce && (grid->Display().ShowHScrollBar() == 0 || grid->Display().ShowVScrollBar() == 0)) {
        grid->Display().SetShowHScrollBar(1);
        grid->Display().SetShowVScrollBar(1);
    }
    if (!window_.EnvironFocusedOnce) {
        // The first focus keeps the coefficients of the mode in their saved copies.
        window_.EnvironFocusedOnce = true;
        LogFailureOf("the saved coefficients", [this] { ApplyModeToCoeffFormulas(); });
    }
    window_.Bill().FormatCommands().UpdateCBOFontAndSize();
    window_.Bill().FormatCommands().UpdateFace();
    window_.Bill().FormatCommands().UpdateAlignButtons();
}

// Moves the active cell, not just the view: three visible rows a turn, in the same column. An edit
// under way is cancelled only when the direction leaves room to move.
void PosteEnvironment::WheelEnvironment(int direction) {
    sheet::Workbook& book = Book();
    ui::SheetControl* grid = Grid(window_);
    if (!grid)
        return;
    grid->Display().SetSelectionDisplay(0);
    const int last = book.MaxRow();
    // The first row below the frozen ones is the upper limit. With 3 frozen rows it is row 4, so
    // from row 6 the wheel goes to 5, then 4, and stops.
    const int lowest = book.Display().View().frozenRows + 1;
    int row = book.Row();
    const auto cancelEdit = [&] {
        if (grid->Editing().EditInProgress())
            grid->Editing().CancelCellEdit();
    };
    if (direction < 0 && row < last) {
        cancelEdit();
        for (int step = 0; step < 3 && row < last; ++step) {
            int r = row + 1;
            // Hidden rows don't count as steps: from row 10 with 11 and 12 hidden, a turn ends on
            // 15. If the search reaches the last row and that is hidden too, the cell stays on the
            // last visible row found.
            while (r < last && book.Layout().RowHidden(r))
                ++r;
            if (book.Layout().RowHidden(r))
                break;
            row = r;
        }
    } else if (direction > 0 && row > 1) {
        cancelEdit();
        for (int step = 0; step < 3 && row > std::max(1, lowest); ++step) {
            int r = row - 1;
            while (r > 1 && book.Layout().RowHidden(r))
                --r;
            if (book.Layout().RowHidden(r) || r < lowest)
                break;
            row = r;
        }
    }
    grid->SetActiveCell(row, book.Col());
    // The selection mark stays off until the view has followed and pending events are handled,
    // which keeps it from being drawn at the places in between.
    grid->View().ShowActiveCell();
    ui::DoEvents();
    grid->Display().SetSelectionDisplay(1);
}
