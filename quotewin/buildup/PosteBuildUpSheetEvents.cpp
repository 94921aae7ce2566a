// The build-up sheet's side of the sheet controls' events: which cells may be edited when an
// edit starts, what the end of an edit stores, the line bar and totals after a selection change, and
// the cursor kept off hidden rows and columns.
#include "quotewin/buildup/PosteBuildUpSheetEvents.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/Cursors.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"
#include "quotewin/tree/PosteTree.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

// Index by which the window's shared sheet handlers know this grid; StartEditBuildUp passes it on
// when it turns an edit into a key press.
constexpr int BuildUpGrid = 2;

using BuildUpFields::T;

void Warn(const char* text, const char* title = "") {
    ui::MsgBox(T(text), ui::vbExclamation, T(title));
}

// Kind columns of the rows-in-columns display: supply kind k is 1000 + k, labour kind k 1100 + k.
bool IsKindColumn(int code) {
    // One range covers both families: 1003 is supply kind 3 and 1103 is labour kind 3, so a kind
    // number has to stay below 100 for the two not to overlap.
    return code >= 1000 && code <= 1199;
}

// A column whose left neighbour has its code and the one before that another: the currency of a
// supply kind's group, the time unit of a labour kind's.
bool SecondOfKindGroup(const PosteBuildUp& buildUp, int col) {
    // With the codes 7, 1003, 1003, 1003 in columns 4 to 7, column 6 is the second of its group.
    // Column 5 fails because its left neighbour is 7, and column 7 fails because the column two to
    // its left is 1003 too. For column 2 there is no column 0 to read, so its left neighbour alone
    // decides.
    const int code = buildUp.GetTheStoredColInt(col);
    return IsKindColumn(code) && col >= 2 && buildUp.GetTheStoredColInt(col - 1) == code &&
           (col < 3 || buildUp.GetTheStoredColInt(col - 2) != code);
}

// Spaces around the text are ignored: "7" and " =A1" pass, while "12", a letter and an empty text
// do not.
bool IsSingleDigitOrFormula(const QString& text) {
    const QString t = basic::Trim(text);
    return (t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9') || t.startsWith(u'=');
}

} // namespace

// Runs as a chain of gates: the refusals, then the turn to a pick list, then the preparation of
// the line. Each early return leaves cancel true, and an edit that passes them all may start with
// an editString other than the one typed.
void PosteBuildUpSheetEvents::StartEditBuildUp(QString& editString, bool& cancel) {
    using namespace BuildUpFields;
    sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row();
    const int col = book.Col();
    const int code = buildUp_.GetTheStoredColInt(col);
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    const QString shown = book.TextSRC(0, row, col);
    // Gives the focus back to the view once a message box has been answered, so that the keyboard
    // works on the sheet again.
    const auto refuse = [&] {
        cancel = true;
        window_.FocusViewControl();
    };
    if (!nomenclature) {
        const QuotationSlot* slot = window_.OwnSlot();
        // The code serves as an index into the slot's columns, so it is bounded first; the codes
        // of kind columns start at 1000 and are no field numbers. Without a slot no formula is
        // looked for.
        if (code >= 0 && code < FieldCount && slot &&
            !basic::Trim(slot->MinuteColumns[size_t(code)].formula).isEmpty()) {
            Warn("Cette colonne contient une formule. Elle ne peut être éditée directement !",
                 "Formule détectée");
            refuse();
            return;
        }
        static constexpr int kEditableInGroups[] = {Quantity, Description,     Unit, Supplier, Reference,
                                                    Familly,  UserDefinedField};
        // On a row marked "C" while rows are grouped, only the fields listed above may be typed.
        // The others are refused until the groups are unfolded.
        if (buildUp_.TheRowsAreShownGrouped &&
            std::find(std::begin(kEditableInGroups), std::end(kEditableInGroups), code) ==
                std::end(kEditableInGroups) &&
            book.TextSRC(0, row, buildUp_.TheMarkerCol) == QLatin1String("C")) {
            Warn("Déployez les groupes SVP si vous souhaitez éditer ce champ SVP.", "Edition impossible !");
            refuse();
            return;
        }
    } else {
        const sheet::CellFormat& f = book.Formats().FormatSRC(0, row, col);
        // Both fill colours must resolve to 0 under pattern 1: a cell with another pattern is not
        // taken as black, whatever its colours are.
        const bool black = f.fill.pattern == 1 && book.Formats().Resolve(f.fill.foreground) == 0 &&
                           book.Formats().Resolve(f.fill.background) == 0;
        if (black || f.locked) {
            Warn("Edition impossible !");
            refuse();
            return;
        }
        // An edit begun with F2 continues from the text the cell shows, not from the string handed
        // in.
        if (window_.EditStartedWithF2)
            editString = shown;
    }

    // Called for both views, but it returns at once in the nomenclature, where the lock and fill
    // test above has already decided.
    CheckMinuteCellEditable(cancel);
    if (cancel) {
        window_.FocusViewControl();
        return;
    }

    const sheet::Range selection = book.Selections().Selection().front();
    // The list replaces the edit for a selection within one row that starts at column 2 or later.
    // A selection of the whole row starts at column 1 and so falls through, as does an edit
    // started while PickListOpening is set.
    if (!window_.PickListOpening && selection.row1 == selection.row2 && selection.col1 >= 2 &&
        selection.col2 <= 255) {
        const bool secondOfGroup = SecondOfKindGroup(buildUp_, col);
        const bool listColumn = code == LocalDouble || code == SupplyKind || code == TimeKind;
        // The two kinds of list column differ in what opens the list. In a kind group's second
        // column it is a typed digit or formula; in the ordinary list columns it is an edit that
        // starts with the text unchanged, so a different typed text goes on as a normal edit.
        if ((secondOfGroup && IsSingleDigitOrFormula(editString)) ||
            (!secondOfGroup && listColumn && editString == shown)) {
            cancel = true;
            // The edit is cancelled and a space is sent to the grid's key handler in its place.
            // The key needs a variable of its own because the handler takes it by reference.
            int space = 32;
            window_.F1Book1_KeyPress(BuildUpGrid, space);
            return;
        }
    }

    // Outside NomRowMode a nomenclature quantity also includes the bill's quantities, so a typed
    // figure could not be stored as the line's own.
    if (nomenclature && code == Quantity && !window_.NomRowMode) {
        ui::MsgBox(
            T("La quantité ne peut être modifiée car les quantités affichées ici prennent en compte les "
              "quantités du bordereau en plus de celles des minutes !") +
                QStringLiteral("\r\r") +
                T("Enfoncez le bouton 'Prendre en compte les quantités des minutes' si voulez faire des "
                  "modifications de quantités directement dans les nomenclatures."),
            ui::vbInformation, T("Impossible de modifier"));
        refuse();
        return;
    }

    // A cell whose line cannot be found has nowhere to store what would be typed.
    if (!buildUp_.Line().PrepareMinuteEdit()) {
        cancel = true;
        return;
    }
    if (IsKindColumn(code)) {
        // The cell's state before the edit is kept as its formula or, when it has none, as its
        // shown text. The text is not refreshed for a cell with a formula, so a reader has to look
        // at the formula first.
        window_.MinuteFormulaBeforeEdit = book.FormulaSRC(0, row, col);
        if (window_.MinuteFormulaBeforeEdit.isEmpty())
            window_.MinuteTextBeforeEdit = shown;
        // A formula in a kind column is not offered for editing: the edit starts from the value
        // shown instead. A shown "0" gives an empty edit, so that the user need not erase it,
        // while "12.5" is offered as it stands.
        if (basic::Trim(editString).startsWith(u'=') && !SecondOfKindGroup(buildUp_, col))
            editString = shown == QLatin1String("0") ? QString() : shown;
    }
    // Placed after the last refusal, so an edit that was turned down does not touch the tools.
    // EndEditBuildUp calls the matching release.
    window_.Menus().EditToolLock(false);
}

// Sets cancel to true on a refusal and otherwise leaves it alone, so the caller has to pass it in
// as false. It only concerns sheets with kinds shown as columns, and the row's marker is judged
// before the column.
void PosteBuildUpSheetEvents::CheckMinuteCellEditable(bool& cancel) {
    using namespace BuildUpFields;
    if (window_.TheWhereAmIStringValue == QLatin1String("N") || !state_.ThereAreRowInColsShown)
        return;
    const sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row();
    const int col = book.Col();
    const int code = buildUp_.GetTheStoredColInt(col);
    const QString marker = book.TextSRC(0, row, buildUp_.TheMarkerCol);
    if (marker == QLatin1String("H")) {
        Warn("Cette ligne ne peut être saisie directement car elle fait partie d'une ligne décomposée en "
             "colonnes "
             "spéciales !");
        cancel = true;
        return;
    }
    if (marker == QLatin1String("C")) {
        // The fields a "C" row already shows in its kind columns. Typing them here as well would
        // give one value two places of entry, so the user is sent to the kind columns.
        static constexpr int kKindFields[] = {PricePerUnit, LocalDouble, SupplyKind, PriceOff,
                                              CoeffOnPrice, TimePerUnit, TimeKind,   CoeffOnTime};
        if (std::find(std::begin(kKindFields), std::end(kKindFields), code) != std::end(kKindFields)) {
            Warn("Les colonnes qui correspondent au type de FO ou de MO de cette ligne est déjà affichée. "
                 "Utilisez "
                 "ces colonnes spéciales pour saisir les valeurs !");
            cancel = true;
            return;
        }
    }
    // The last check concerns a kind column on a row whose heading is empty; a row with a heading
    // text is accepted here.
    if (!IsKindColumn(code) || !book.Display().RowHeadingText(row).isEmpty())
        return;
    // A field without a column on the sheet reads as an empty text, and below as 0, so a value
    // that is not displayed never causes a refusal.
    const auto cellOf = [&](int field) {
        const int c = buildUp_.GetTheColFromField(int16_t(field));
        return c >= 1 ? book.TextSRC(0, row, c) : QString();
    };
    const auto numberOf = [&](int field) {
        const int c = buildUp_.GetTheColFromField(int16_t(field));
        return c >= 1 ? book.NumberSRC(0, row, c) : 0.0;
    };
    // A kind is in order when it is shown as columns, or when the line holds nothing of it.
    const auto inOrder = [&](int kindField, int shownRow, std::initializer_list<int> valueFields) {
        const QString text = cellOf(kindField);
        // The kind is the number in the first two characters: "03 - name" gives 3. An empty or
        // unreadable text gives kind 0.
        const int kind = text.isEmpty() ? 0 : text.left(2).toInt();
        // Row 0 of TheKindsInCols holds the supply kinds shown and row 1 the labour kinds.
        const auto& shown = buildUp_.TheKindsInCols[size_t(shownRow)];
        if (std::find(shown.begin(), shown.end(), int16_t(kind)) != shown.end())
            return true;
        // A kind that is not shown is still accepted while all its values are zero, since nothing
        // would then be hidden from the user. One non-zero price or time is enough to refuse.
        return std::all_of(valueFields.begin(), valueFields.end(), [&](int f) { return numberOf(f) == 0; });
    };
    const auto refuse = [&](const char* kindText, int kindField) {
        ui::MsgBox(
            T(kindText) + cellOf(kindField) +
                T(") qui ne figure pas dans les colonnes affichées est présent sur cette ligne. Supprimez "
                  "les "
                  "valeurs qui y sont associées si vous souhaitez employer cette ligne avec les colonnes que "
                  "vous avez définies."),
            ui::vbExclamation, QString());
        cancel = true;
    };
    // Supply is tested first and labour only if supply passes, so a line with both kinds out of
    // order gives one message.
    if (!inOrder(SupplyKind, 0, {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice}))
        refuse("Un type de fournitures (type : ", SupplyKind);
    else if (!inOrder(TimeKind, 1, {TimePerUnit, CoeffOnTime}))
        refuse("Un type de personnel (type : ", TimeKind);
}

void PosteBuildUpSheetEvents::EndEditBuildUp(QString& editString) {
    // The storage shows messages and lets events run: a second end of edit meanwhile is ignored.
    if (window_.MinuteEndEditBusy)
        return;
    window_.MinuteEndEditBusy = true;
    // The guard clears the flag on every way out, an exception included. If it stayed set, later
    // ends of edit would be ignored and their values lost.
    const auto done = qScopeGuard([this] { window_.MinuteEndEditBusy = false; });
    window_.Menus().EditToolRelease(PosteMenus::EditRelease::BuildUpEnd, false);
    sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row();
    const int col = book.Col();
    if (col == buildUp_.ThePositionOfDescro && col > 0) {
        // The description shows at once at its full height; a continuation row of a line shown
        // in kind columns stays folded.
        LogFailureOf("build-up: the description's row", [&] {
            // The text goes into the cell before the height is computed, since the automatic
            // height is taken from what the cell holds.
            book.SetTextSRC(0, row, col, editString);
            book.Layout().SetRowHeightAuto(row, col, row, col);
            if (state_.ThereAreRowInColsShown &&
                book.TextSRC(0, row, buildUp_.TheMarkerCol) == QLatin1String("H") &&
                !book.Layout().RowHidden(row))
                book.Layout().SetRowHidden(row, row, true);
        });
    }
    // editString is passed on by reference: the storage may replace it with the text the cell is
    // to show, which then returns to the sheet control through this method's own parameter.
    buildUp_.Pricing().StoreMinuteEntry(editString, false);
}

// The order matters: a heading click is undone first, the line cursor follows the cell, and the
// selection is then widened to whole lines and cut back from the last row. The totals come last,
// once the selection has settled.
void PosteBuildUpSheetEvents::SelChangeBuildUp() {
    sheet::Workbook& book = *state_.BuildUpBook;
    int row = book.Row();
    int col = book.Col();
    // The earlier repaint state is put back rather than simply turned on, so a caller that had
    // painting off keeps it off.
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    const auto paintBack = qScopeGuard([&] { book.SetRepaint(painting); });
    const int lastRow = book.MaxRow();
    const int lastCol = book.MaxCol();

    // A click on a column heading selects no column: the last selected cell stays.
    if (!book.Selections().Selection().empty() && book.Selections().Selection().front().IsWholeCols()) {
        // The remembered cell is used only while it still lies inside the sheet, which may have
        // shrunk since; otherwise row 1 or column 1 is taken.
        row = window_.MinuteLastSelRow >= 1 && window_.MinuteLastSelRow < lastRow ? window_.MinuteLastSelRow
                                                                                  : 1;
        col = window_.MinuteLastSelColumn >= 1 && window_.MinuteLastSelColumn < lastCol
                  ? window_.MinuteLastSelColumn
                  : 1;
        book.Selections().SetSelection(row, col, row, col);
        book.SetActiveCell(row, col);
    }
    LogFailureOf("build-up: the line under the cursor", [this] { buildUp_.Cursor().PositionMinuteOnLine(); });
    // Read again because the positioning above may have moved the cursor.
    row = book.Row();
    col = book.Col();
    const sheet::Range first = book.Selections().Selection().front();
    // Remembered for the next click on a column heading, which falls back to this cell.
    window_.MinuteLastSelRow = first.row1;
    window_.MinuteLastSelColumn = first.col1;

    // One cell, or whole lines from the anchor.
    LogFailureOf("build-up: the lines selected", [&] {
        const sheet::Range sel = book.Selections().Selection().front();
        // A block of several cells becomes whole lines. A drag from row 8 up to row 5 selects rows
        // 5 to 8 over all columns, with the cursor left where it was. Without a mouse-down row the
        // block's own rows are used.
        if (sel.Rows() * sel.Cols() > 1 && !sel.IsWholeRows()) {
            const int from = window_.MouseDownRow > 0 ? window_.MouseDownRow : sel.row1;
            const int to = window_.MouseDownRow > 0 ? row : sel.row2;
            book.Selections().SetSelection(std::min(from, to), 1, std::max(from, to), sheet::kMaxCols);
            book.SetActiveCell(row, col);
        }
    });
    // The sheet's last row takes no cursor.
    if (lastRow > 1) {
        sheet::Range sel = book.Selections().Selection().front();
        // With 50 rows, a selection of rows 48 to 50 becomes 48 to 49 and the cursor is held at 49
        // at most. A sheet of one row is left alone, as no row would remain.
        if (sel.row2 >= lastRow || sel.row1 >= lastRow) {
            sel.row1 = std::min(sel.row1, lastRow - 1);
            sel.row2 = std::min(sel.row2, lastRow - 1);
            book.Selections().SetSelection(sel.row1, sel.col1, sel.row2, sel.col2);
            book.SetActiveCell(std::min(book.Row(), lastRow - 1), book.Col());
        }
    }
    // The scroll range is left as it is during a move by keys and when the cursor stays on the row
    // it was last set for.
    if (!window_.MinuteKeyMoveActive && book.Row() != buildUp_.Cursor().ScrollRow)
        buildUp_.Cursor().SetMinuteScrollRange();
    // Painting comes back before the focus and the totals are handled; the guard above covers the
    // ways out before this point.
    book.SetRepaint(painting);
    if (state_.ThereAreRowInColsShown)
        window_.FocusViewControl();
    buildUp_.View().ShowMinuteTotals();
}

void PosteBuildUpSheetEvents::LeaveHiddenBuildUpCells() {
    sheet::Workbook& book = *state_.BuildUpBook;
    try {
        int row = book.Row();
        const int lastRow = book.MaxRow();
        if (!book.Layout().IsRowVisible(row)) {
            // Direction 0 searches downwards and any other value upwards. The search stops at row
            // 1 or at the row before the last, so the cursor stays out of the sheet's last row.
            if (window_.LastMoveDirection != 0) {
                while (row > 1 && !book.Layout().IsRowVisible(row))
                    --row;
            } else {
                while (row < lastRow - 1 && !book.Layout().IsRowVisible(row))
                    ++row;
            }
        }
        int col = book.Col();
        const int lastCol = book.MaxCol();
        if (!book.Layout().IsColumnVisible(col)) {
            // The search to the left does not go below column 4.
            const auto left = [&] {
                while (col > 4 && !book.Layout().IsColumnVisible(col))
                    --col;
            };
            const auto right = [&] {
                while (col < lastCol && !book.Layout().IsColumnVisible(col))
                    ++col;
            };
            // Direction 2 tries the left first, other directions the right. If that side has no
            // visible column, the search turns round from where it stopped: with columns 4 to 6
            // hidden and the cursor on 6, it runs down to 4 and then up to 7.
            if (window_.LastMoveDirection == 2) {
                left();
                if (!book.Layout().IsColumnVisible(col))
                    right();
            } else {
                right();
                if (!book.Layout().IsColumnVisible(col))
                    left();
            }
        }
        // The cell is set only if the search moved it, which spares a needless cursor move when
        // the cell was already visible.
        if (row != book.Row() || col != book.Col())
            book.SetActiveCell(row, col);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "quotation window: the build-up cursor stays:" << e.what();
    }
}
