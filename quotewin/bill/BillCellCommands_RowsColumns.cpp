// Rows inserted into and deleted from a task's description block, and columns from AA: never a
// task's row, a total, the bottom band or the blank row that closes a block.
#include "quotewin/bill/BillCellCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/shell/Poste.h"

namespace {

namespace cells = BillCells;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

void Refuse(const QString& text, int icon = ui::vbCritical) {
    ui::MsgBox(text, icon, QString());
}

const QString kTwoCR = QStringLiteral("\r\r");

// The refusal of a row in the bottom band: the comment lines have their own dialog.
void RefuseBottomBand(const BillZones::Layout& layout, int row, const char* elsewhere) {
    if (layout.InComment(row))
        Refuse(T("Employez la fonction 'Mentions spéciales TVA, Euro...' pour ajuster le nombre de lignes de "
                 "cette "
                 "zone S.V.P."),
               ui::vbInformation);
    else
        Refuse(T(elsewhere));
}

} // namespace

// Turns the selection into whole rows or whole columns, or gives nothing when the command must
// stop; where there is a reason to tell, the message has been shown by then. The order of the
// tests counts: whole rows are accepted before the columns are looked at.
std::optional<BillCellCommands::RowsOrColumns> BillCellCommands::StartRowsColumnsCommand(bool insert) {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.Sheet() != cells::EditionSheet) {
        Refuse(T(insert ? "Il est impossible d'insèrer dans cette feuille."
                        : "Il est impossible de détruire des postes sur cette feuille."),
               ui::vbExclamation);
        return std::nullopt;
    }
    if (book.Selections().Selection().empty())
        return std::nullopt;
    // The command stops after widening the selection: the user sees what it now covers and has to
    // give the command again.
    if (book.Selections().SelectionCutsMergedCells()) {
        ui::MsgBox(T("La sélection prend en compte des cellules fusionnées.") + kTwoCR +
                       T("Elle va être étendue pour prendre en charger entièrement les cellules concernées."),
                   ui::vbExclamation, QString());
        const sheet::Range before = BillZones::Ordered(book.Selections().Selection().front());
        book.Selections().ExtendSelectionToMergedCells();
        const sheet::Range extended = BillZones::Ordered(book.Selections().Selection().front());
        // A selection of whole rows or columns is set again at full width or height from the
        // widened bounds, so that the next attempt still recognises it as whole.
        if (before.IsWholeRows())
            book.Selections().SetSelection(extended.row1, 1, extended.row2, sheet::kMaxCols);
        else if (before.IsWholeCols())
            book.Selections().SetSelection(1, extended.col1, sheet::kMaxRows, extended.col2);
        return std::nullopt;
    }
    // Only the first range of a multiple selection is used, with its corners put in order.
    const sheet::Range sel = BillZones::Ordered(book.Selections().Selection().front());
    if (sel.IsWholeRows())
        return RowsOrColumns{sel, true};
    // From AA on, a partial selection could mean rows or columns, so the user must choose by
    // selecting them whole.
    if (BillZones::InFreeColumns(sel)) {
        if (sel.IsWholeCols())
            return RowsOrColumns{sel, false};
        Refuse(T(insert
                     ? "Vous devez sélectionner des lignes ou des colonnes entières avant de procéder à une "
                       "insertion dans cette zone !"
                     : "Vous devez sélectionner des lignes ou des colonnes entières avant de procéder à une "
                       "destruction dans cette zone !") +
               kTwoCR + T("Utilisez les sélecteurs prévus à gauche et en haut de la feuille SVP."));
        return std::nullopt;
    }
    if (sel.IsWholeCols()) {
        Refuse(T(insert ? "L'insertion de colonnes n'est pas permise dans cette zone !"
                        : "La destruction de colonnes n'est pas permise dans cette zone !") +
               kTwoCR + T("Elle n'est autorisée qu'a partir de la colonne AA."));
        return std::nullopt;
    }
    // In the bill's own columns a few cells stand for their rows: cells on rows 5 to 7 give rows 5
    // to 7 over the full width.
    return RowsOrColumns{sheet::Range::Rows(sel.row1, sel.row2), true};
}

void BillCellCommands::C_Insert() {
    RunRowsColumnsCommand(true);
}

void BillCellCommands::C_Kill() {
    RunRowsColumnsCommand(false);
}

// Common frame of C_Insert and C_Kill: notes the view, resolves the selection, runs one of the
// four operations, then restores the scroll position and the protection, whether the operation was
// done, refused or failed with a basic::Error.
void BillCellCommands::RunRowsColumnsCommand(bool insert) {
    sheet::Workbook& book = window_.Bill().Book();
    const int sheetNumber = book.Sheet();
    // Taken before the selection is resolved, because that step and the operations can change the
    // selection and the active cell.
    const sheet::SheetView view = book.Display().View(sheetNumber);
    {
        RecallGuard recall(state_.RunningRecall);
        const std::optional<RowsOrColumns> what = StartRowsColumnsCommand(insert);
        bool changedRows = false;
        if (what) {
            try {
                if (what->rows)
                    changedRows = insert ? InsertBillRows(what->range) : DeleteBillRows(what->range);
                else if (insert)
                    InsertBillColumns(what->range);
                else
                    DeleteBillColumns(what->range);
            } catch (const basic::Error& e) {
                // Once shown, the error goes no further, so the view and protection steps below
                // still run.
                qCWarning(lcQuotewin) << "bill: rows or columns not inserted or deleted:" << e.what();
                Refuse(e.Description());
            }
        }
        // Both row operations leave the active cell on the designation, so the user's selection is
        // put back. After a refusal or a column command changedRows is false, and a selection
        // widened over merged cells stays visible.
        if (changedRows && !view.selection.empty())
            book.Selections().SetSelection(view.selection, sheetNumber);
        book.Display().SetTopLeft(view.topRow, view.leftCol, sheetNumber);
        // Sets the protection on whatever it was before, even when the command was refused.
        book.Protection().SetProtected(true, cells::EditionSheet);
    }
    window_.GiveFocusTOActiveControl();
}

// Gives true only when rows were added. The refusals come first, each with its message, and
// nothing on the sheet changes before the last has passed; then the rows are inserted, stripped of
// their fill and given their locks.
bool BillCellCommands::InsertBillRows(const sheet::Range& sel) {
    sheet::Workbook& book = window_.Bill().Book();
    const std::optional<BillZones::Layout> layout =
        BillZones::Read(book, window_.Bill().MaxiTotalLine, window_.FreeBottomLines);
    const int s = sel.row1, e = sel.row2, n = e - s + 1;
    const char* outside =
        "L'insertion de lignes est impossible dans cette zone car elle n'appartient pas à un poste.";
    // The first row itself is refused too, since the new rows would stand above it, right under
    // the two header rows.
    if (s <= cells::kFirstRow) {
        Refuse(T("Il est impossible d'insérer des lignes avant la ligne 3"));
        return false;
    }
    // Counts the rows in use: with 3 rows to add, a last used row of 65532 gives 65535 and passes,
    // 65533 does not. The later test on MaxRow applies to the size of the sheet instead.
    if (book.LastUsedRow(cells::EditionSheet) + n > 65535) {
        Refuse(T("L'insertion des lignes sélectionnées est impossible car elle excèderait la capacité du "
                 "bordereau "
                 "(65536 lignes)"));
        return false;
    }
    // New rows stand above row s. Above a key row they would fall after the blank row that closes
    // the previous block, and belong to no task.
    if (BillZones::KeyRow(book, s)) {
        Refuse(T("L'insertion de lignes est impossible dans cette zone car la première ligne de la sélection "
                 "représente un poste de prix ou une ligne interdite à la saisie."));
        return false;
    }
    // The row above is a sub-total or the grand total: its task-sheet row heads a branch.
    const int above = int(book.NumberSRC(cells::EditionSheet, s - 1, cells::kLastRow));
    // This cell gives a task-sheet row when row s - 1 belongs to a task; a value outside the range
    // leaves the test out.
    if (above >= cells::kFirstRow && above <= sheet::kMaxRows) {
        const int heading = int(book.NumberSRC(cells::TaskSheet, above, cells::kHeadingRow));
        const auto node = [&](int row) {
            return row >= 1 && row <= sheet::kMaxRows &&
                   basic::Trim(book.TextSRC(cells::EditionSheet, row, cells::kKey)) == QLatin1String("NODE");
        };
        // Directly under a branch's heading an insertion is allowed, as the rows become its
        // description. Refused is the case where the row above belongs to the branch without being
        // its heading.
        if (node(heading) && !node(s - 1)) {
            Refuse(T(outside));
            return false;
        }
    }
    // A layout that could not be read refuses the insertion as well; the empty Layout only serves
    // to choose the message.
    if (!layout || layout->InBottomBand(s)) {
        RefuseBottomBand(layout.value_or(BillZones::Layout{}), s, outside);
        return false;
    }
    if (book.MaxRow(cells::EditionSheet) + n > sheet::kMaxRows) {
        Refuse(
            T("Impossible d'insérer des lignes dans une feuille si cette dernière atteint 65536 lignes !"));
        return false;
    }
    {
        EnvironGuards::ProtectionOff unprotected(book);
        // The sheet is lengthened before the insertion, so that its bottom rows have somewhere to
        // go.
        book.SetMaxRow(book.MaxRow(cells::EditionSheet) + n, cells::EditionSheet);
        book.Ranges().InsertCells(cells::EditionSheet, sheet::Range::Rows(s, e), sheet::Shift::Down);
        cells::Format(book, cells::EditionSheet, s, 1, e, sheet::kMaxCols, [&book](sheet::CellFormat& f) {
            f.fill.pattern = 0;
            f.fill.foreground = book.Formats().MakeColor(0xFFFFFF);
        });
    }
    // Climbs from the new rows to the key row that heads them, which tells whether they belong to
    // a task or follow a sub-total.
    int keyRow = s;
    while (keyRow > cells::kFirstRow && !BillZones::KeyRow(book, keyRow))
        --keyRow;
    // Starts as true so that a failed reading leaves the new rows locked. The comparison is with
    // the French text as it stands on the sheet, not with a translation.
    bool afterSubTotal = true;
    LogFailureOf("bill: the row above the insertion", [&] {
        afterSubTotal = book.TextSRC(cells::EditionSheet, keyRow, cells::kDesignation)
                            .startsWith(QLatin1String("Sous total poste"));
    });
    // Everything up to the selling total is locked first; only the label to designation columns
    // are opened again, and only inside a task's block.
    cells::Format(book, cells::EditionSheet, s, cells::kLabel, e, cells::kSellingTotal,
                  [](sheet::CellFormat& f) { f.locked = true; });
    if (!afterSubTotal) {
        cells::Unlock(book, cells::EditionSheet, std::max(1, s - 1), cells::kLabel, e, cells::kDesignation);
        // The last new row may now be the blank row that closes the block; its designation is
        // locked again so that nothing is typed there.
        if (BillZones::MandatoryBlankRow(book, e))
            cells::Format(book, cells::EditionSheet, e, cells::kDesignation, e, cells::kDesignation,
                          [](sheet::CellFormat& f) { f.locked = true; });
    }
    // RecordMemoOfActiveRow works on the active row, so the cursor must be on the new rows first.
    // RunRowsColumnsCommand then puts the user's selection back.
    book.SetActiveCell(s, cells::kDesignation, cells::EditionSheet);
    RecordMemoOfActiveRow();
    return true;
}

// Checks every selected row before deleting the first, so one forbidden row refuses the whole
// command. Gives true only when rows were removed.
bool BillCellCommands::DeleteBillRows(const sheet::Range& sel) {
    sheet::Workbook& book = window_.Bill().Book();
    const std::optional<BillZones::Layout> layout =
        BillZones::Read(book, window_.Bill().MaxiTotalLine, window_.FreeBottomLines);
    const int s = sel.row1;
    int e = sel.row2;
    if (s < cells::kFirstRow) {
        Refuse(T("Les lignes 1 et 2 de l'entête ne peuvent être détruites."));
        return false;
    }
    if (!layout) {
        Refuse(T(
            "La destruction de lignes est impossible dans cette zone car elle n'appartient pas à un poste."));
        return false;
    }
    // Stops at the end of the sheet, since a selection may reach beyond the rows it has.
    for (int i = s; i <= std::min(e, book.MaxRow(cells::EditionSheet)); ++i) {
        if (BillZones::KeyRow(book, i)) {
            Refuse(T("La ligne ") + QString::number(i) +
                   T(" ne peut être détruite car elle comporte un poste de prix ou un total.") + kTwoCR +
                   T("Employez l'onglet 'Arborescence' pour détruire des postes de prix !"));
            return false;
        }
        if (layout->InBottomBand(i)) {
            RefuseBottomBand(
                *layout, i,
                "La destruction de lignes est impossible dans cette zone car elle n'appartient pas à "
                "un poste.");
            return false;
        }
    }
    // The blank row closing a block must stay. Selected alone it is refused; at the end of a
    // longer selection it is dropped, so rows 12 to 15 with 15 blank become 12 to 14.
    if (BillZones::MandatoryBlankRow(book, e)) {
        if (s == e) {
            Refuse(T("La ligne ") + QString::number(e) +
                   T(" est une ligne blanche obligatoire entre deux postes. Elle ne peut être détruite."));
            return false;
        }
        --e;
        book.Selections().SetSelection(s, 1, e, sheet::kMaxCols);
    }
    {
        EnvironGuards::ProtectionOff unprotected(book);
        // Read before the deletion, so the new length comes from the old one: 100 rows less 3
        // gives 97, and never under 1.
        const int rows = book.MaxRow(cells::EditionSheet);
        book.Ranges().DeleteCells(cells::EditionSheet, sheet::Range::Rows(s, e), sheet::Shift::Up);
        book.SetMaxRow(std::max(1, rows - (e - s + 1)), cells::EditionSheet);
    }
    // Row s now holds what came up from below, and its description is the one to record.
    book.SetActiveCell(s, cells::kDesignation, cells::EditionSheet);
    RecordMemoOfActiveRow();
    return true;
}

// Inserts as many columns as are selected, at the first of them. When the sheet has no room left,
// the last columns are given up, provided they are empty.
void BillCellCommands::InsertBillColumns(const sheet::Range& sel) {
    sheet::Workbook& book = window_.Bill().Book();
    const int m = sel.Cols();
    EnvironGuards::ProtectionOff unprotected(book);
    // What the insertion pushes past the last column goes: only when it holds nothing.
    const int firstPushed = sheet::kMaxCols - m + 1;
    if (book.MaxCol(cells::EditionSheet) + m > sheet::kMaxCols) {
        // With 2 columns to insert, the last 2 of the sheet are searched. A formula counts as
        // content even when its result is empty, and the first cell found refuses the command
        // before anything has changed.
        for (int col = firstPushed; col <= sheet::kMaxCols; ++col)
            for (int row = 1; row <= book.LastDataRow(cells::EditionSheet); ++row)
                if (book.TypeSRC(cells::EditionSheet, row, col) != sheet::CellKind::Empty ||
                    book.HasFormulaSRC(cells::EditionSheet, row, col)) {
                    Refuse(T("L'insertion de colonnes est impossible : la colonne ") +
                           sheet::ColumnLetters(col) +
                           T(" contient des données qui sortiraient de la feuille."));
                    return;
                }
        // The empty columns are removed first to make room for the shift to the right. The
        // selection is then set again, here and after the insertion.
        book.Ranges().DeleteCells(cells::EditionSheet, sheet::Range::Cols(firstPushed, sheet::kMaxCols),
                                  sheet::Shift::Left);
        book.Selections().SetSelection(1, sel.col1, sheet::kMaxRows, sel.col2);
    }
    book.Ranges().InsertCells(cells::EditionSheet, sheet::Range::Cols(sel.col1, sel.col2),
                              sheet::Shift::Right);
    // The sheet keeps its full width whatever was removed or added.
    book.SetMaxCol(sheet::kMaxCols, cells::EditionSheet);
    book.Selections().SetSelection(1, sel.col1, sheet::kMaxRows, sel.col2);
}

// Deletes the columns with whatever they hold, without a question. It relies on
// StartRowsColumnsCommand, which lets only whole columns of the free area through.
void BillCellCommands::DeleteBillColumns(const sheet::Range& sel) {
    sheet::Workbook& book = window_.Bill().Book();
    EnvironGuards::ProtectionOff unprotected(book);
    book.Ranges().DeleteCells(cells::EditionSheet, sheet::Range::Cols(sel.col1, sel.col2),
                              sheet::Shift::Left);
    book.SetMaxCol(sheet::kMaxCols, cells::EditionSheet);
}
