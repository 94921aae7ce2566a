/*
 * Inserts one task into two linked sheets: a row in the task sheet, and two rows or four in the
 * printed bill. The task's record must already be in WordProc at its position. The selected record
 * and the two flags settle the anchor rows, cells are shifted down in both sheets, and only then
 * are formulas written, because they name final row numbers. Amounts, label and key flow from the
 * task sheet to the bill, while designation and bill row flow back. A walk over the table then
 * fills keys, positions and entered values, before totals, active cell and tree are brought up to
 * date.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QWidget>
#include <algorithm>

using namespace BillCells;

namespace {

constexpr int kThin = 1;
constexpr int kThick = 5;
constexpr int32_t kFirstNonTaskPosition = 20000;

QString N(int32_t row) {
    return QString::number(row);
}

// Thin borders left and right of columns 1 to 9, thick at the outer edges of the bill.
void FrameColumns(sheet::Workbook& book, int sheetNumber, int row1, int row2) {
    Format(book, sheetNumber, row1, kLabel, row2, kSellingTotal, [](sheet::CellFormat& f) {
        f.borders[sheet::kLeft].style = kThin;
        f.borders[sheet::kRight].style = kThin;
    });
    // The thick edges come after the thin pass, which also covers the two outer columns and would
    // otherwise overwrite them.
    Format(book, sheetNumber, row1, kLabel, row2, kLabel,
           [](sheet::CellFormat& f) { f.borders[sheet::kLeft].style = kThick; });
    Format(book, sheetNumber, row1, kSellingTotal, row2, kSellingTotal,
           [](sheet::CellFormat& f) { f.borders[sheet::kRight].style = kThick; });
}

void Lock(sheet::Workbook& book, int sheetNumber, int row1, int col1, int row2, int col2, bool locked) {
    Format(book, sheetNumber, row1, col1, row2, col2, [locked](sheet::CellFormat& f) { f.locked = locked; });
}

void SetFont(sheet::Font& font, const Poste::RowFont& from, const sheet::Workbook& book) {
    font.name = from.Name;
    // The size is held in twentieths of a point: 8 points give 160, the value set directly for the
    // task sheet's Arial further down.
    font.size20 = int16_t(from.Size * 20);
    font.bold = from.Bold;
    font.italic = from.Italic;
    font.underline = from.Underline;
    font.strikeout = from.Strikeout;
    font.color = book.Formats().MakeColor(0);
    font.outline = from.Outline;
    font.shadow = from.Shadow;
}

// The walk over the table stops at the first index with this prefix.
bool IsEndMarker(const QString& index) {
    return index.startsWith(QLatin1String("FF"));
}

} // namespace

void PosteBill::InsertTaskRows(int32_t& row, bool isSubTask, bool selectedHadChildren) {
    sheet::Workbook& book = Book();
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    PosteTree& tree = window_.Tree();
    // Sheet and column are noted before the work switches sheets, so that the active cell can
    // return to them at the end. The bounds keep the sheet to one of the range handled here and
    // the column at 1 or more.
    const int activeSheet = std::clamp(book.Sheet(), int(TaskSheet), int(EditionSheet));
    const int activeCol = std::max(1, book.Col(activeSheet));

    // Every window locked and the handlers idle until the rows are in, on every way out.
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&state_.RunningRecall});
    QWidget* billControl = window_.F1Book1(0);
    QWidget* treeControl = window_.Catalog();
    // The destructor runs on return and on an exception alike. On the normal way that is after
    // lock.Release() and the final scroll to the active cell.
    struct EnableAgain {
        QWidget* bill;
        QWidget* tree;
        ~EnableAgain() {
            if (bill)
                bill->setEnabled(true);
            if (tree)
                tree->setEnabled(true);
        }
    } enableAgain{billControl, treeControl};
    if (billControl)
        billControl->setEnabled(false);
    if (treeControl)
        treeControl->setEnabled(false);
    book.SetSheet(TaskSheet);
    if (window_.SSPanel2)
        window_.SSPanel2->setVisible(false);
    if (window_.Text2)
        window_.Text2->setVisible(false);
    book.SetMaxRow(std::max(book.LastDataRow(TaskSheet), int(kFirstRow)) + 1, TaskSheet);

    // The selected task: the cursor's current record.
    const int32_t s = tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
    // Read while the cursor stands on the selected task; the later steps use these copies and do
    // not go back to the record.
    const QString selectedIndex = tasks->Fields(QStringLiteral("WPRIndex")).asText();
    const QVariant selectedPrice = tasks->Fields(QStringLiteral("WPRPricePerUnit")).Value();
    const int oldOption = tasks->Fields(QStringLiteral("WPRIsAnOption")).asInt();
    // Handed back to the caller only; the steps below work with P, R, A and n.
    row = s + 2;

    // The first sub-task of a task that had none turns that task into a branch. P is the selected
    // task's row in the task sheet and R the new one's, directly below it unless the new task must
    // follow a whole branch. A is the bill row after which the new rows go.
    const bool branchNow = isSubTask && !selectedHadChildren; // case d
    const int32_t P = s + 3;
    int32_t R = s + 4;
    int32_t A = 0;
    if (!isSubTask && selectedHadChildren) {
        // Case c: after the branch's last descendant, and in the bill after its sub-total row.
        QString node = PosteTree::NodeKey(s);
        // Follows the last child at each level down to the end of the branch. With the selection
        // at position 5 and its last descendant at 9, R becomes 13 while P stays 8.
        while (tree.CatalogTree->Children(node) > 0)
            node = tree.CatalogTree->LastChild(node);
        R = PosteTree::KeyPosition(node) + 4;
        // For a branch this cell holds the bill row of its sub-total. If it reads 0, the row
        // number kept in row 1 of the bill serves as the anchor instead.
        A = int32_t(book.NumberSRC(TaskSheet, P, kLastRow));
        if (A == 0)
            A = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    } else {
        // The selected task's own bill row. A sub-task added to an existing branch also goes here,
        // right under the heading and before its other children.
        A = int32_t(book.NumberSRC(TaskSheet, P, kHeadingRow));
    }
    const int32_t lastRow = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    // Separator rows have no key, so n stops at the next keyed row, or one past the last row when
    // none follows.
    int32_t n = A + 1;
    while (n <= lastRow && book.TextSRC(EditionSheet, n, kKey).isEmpty())
        ++n;

    // The printed bill: the blank row after the anchor and the task's row (in case d a blank row
    // and the parent's sub-total row too).
    const int added = branchNow ? 4 : 2;
    book.SetMaxRow(lastRow + added + 1, EditionSheet);
    // Row n - 1 is the separator before the next keyed row. With A = 10, a blank row 11 and n =
    // 12, two rows go in at 11: row 11 is the new separator, 12 the task, and the old separator
    // moves to 13. In case d four go in, so 13 is another separator, 14 the sub-total, and the old
    // separator ends at 15.
    book.Ranges().InsertCells(EditionSheet, sheet::Range::Rows(n - 1, n - 2 + added), sheet::Shift::Down);

    // The layout of a task without sub-tasks, copied whole onto the new row.
    int32_t model = 0;
    // Read again from the sheet after the insertion, since the search must reach the rows that
    // were pushed down.
    const int32_t lastAfter = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    for (int32_t r = kFirstRow; r <= lastAfter && model == 0; ++r) {
        if (r == n || book.TextSRC(EditionSheet, r, kKey).isEmpty())
            continue;
        const int32_t treeRow = int32_t(book.NumberSRC(EditionSheet, r, kLastRow));
        if (treeRow < kFirstRow || book.TextSRC(TaskSheet, treeRow, kKey).size() != 16)
            continue;
        // A task without sub-tasks has both cells pointing at the same bill row, as written for
        // the new row below. A branch has its heading row in one and its sub-total row in the
        // other, so equality picks out a suitable model.
        if (book.NumberSRC(TaskSheet, treeRow, kLastRow) == book.NumberSRC(TaskSheet, treeRow, kHeadingRow))
            model = r;
    }
    if (model > 0)
        book.Ranges().CopyCells(EditionSheet, sheet::Range::Rows(n, n), book, EditionSheet,
                                sheet::Range::Rows(model, model));

    book.Ranges().InsertCells(TaskSheet, sheet::Range::Rows(R, R), sheet::Shift::Down);
    // The message does not stop the insertion: without a model the new row simply gets the formats
    // and formulas set from here on.
    if (model == 0)
        ui::MsgBox(Localize::TranslateText(
                       QStringLiteral("Le devis est endommagé. Lancez la fonction 'Réindexer'.")),
                   ui::vbCritical, QString());

    // The new rows of the printed bill: the task-row font, framed, locked.
    const int32_t framedTo = n - 2 + added + 1;
    // The range reaches one row past the inserted ones to take in the old separator: rows 11 to 13
    // in the example above, 11 to 15 in case d. Everything is locked here first, and the cells
    // open to entry are unlocked later.
    Format(book, EditionSheet, n - 1, kLabel, framedTo, kSellingTotal, [&](sheet::CellFormat& f) {
        SetFont(f.font, window_.NTp, book);
        f.fill = {};
        f.locked = true;
    });
    FrameColumns(book, EditionSheet, n - 1, framedTo);
    // The row copied from the model brought that task's designation with it.
    book.Ranges().ClearCells(EditionSheet, sheet::Range{n, kDesignation, n, kDesignation},
                             sheet::ClearKind::Contents);
    // The designation of a task without a description of its own, as the filling of the bill writes
    // it (a blank in the plain font), so that the task sheet reading it shows no 0.
    int32_t designationRow = n;
    Memos().RestoreRowFromMemo(BillTaskMemos::DefaultTaskMemo(), designationRow);

    // Makes a bill row mirror a row of the task sheet, column for column. Row() gives the bill
    // row's own number, and the position plus 3 gives the task sheet row: position 6 leads to row
    // 9. It is used for the task's row and, in case d, for the sub-total row.
    const auto refer = [&](int32_t editionRow, int32_t treeRow) {
        for (int col = kUnit; col <= kSellingTotal; ++col)
            book.SetFormulaSRC(EditionSheet, editionRow, col,
                               QStringLiteral("Arborescence!") + Cell(col, treeRow));
        book.SetFormulaSRC(EditionSheet, editionRow, kHeadingRow, QStringLiteral("Row()"));
        book.SetFormulaSRC(EditionSheet, editionRow, kLastRow,
                           QStringLiteral("Arborescence!K%1+3").arg(treeRow));
        book.SetFormulaSRC(EditionSheet, editionRow, kPosition,
                           QStringLiteral("Arborescence!K") + N(treeRow));
        book.SetFormulaSRC(EditionSheet, editionRow, kKey, QStringLiteral("Arborescence!J") + N(treeRow));
    };
    if (branchNow) {
        // The parent's row becomes the heading of a branch; its amounts go to its sub-total row.
        book.Ranges().ClearCells(EditionSheet, sheet::Range{A, kUnit, A, kSellingTotal},
                                 sheet::ClearKind::All);
        // The clearing above was a full one, so borders and lock are set again, with the thick
        // right edge last.
        Format(book, EditionSheet, A, kUnit, A, kSellingTotal, [](sheet::CellFormat& f) {
            f.borders[sheet::kLeft].style = kThin;
            f.borders[sheet::kRight].style = kThin;
            f.locked = true;
        });
        Format(book, EditionSheet, A, kSellingTotal, A, kSellingTotal,
               [](sheet::CellFormat& f) { f.borders[sheet::kRight].style = kThick; });
        // A fixed text takes the place of the key formula: the heading still counts as a keyed row
        // when separators are skipped, but no longer carries the task's index.
        book.SetTextSRC(EditionSheet, A, kKey, QStringLiteral("NODE"));
        const int32_t sub = n + 2;
        book.SetFormulaSRC(EditionSheet, sub, kDesignation,
                           QStringLiteral("\"Sous total poste : \"&Arborescence!A") + N(P));
        Format(book, EditionSheet, sub, kDesignation, sub, kSellingTotal,
               [&](sheet::CellFormat& f) { SetFont(f.font, window_.STp, book); });
        Format(book, EditionSheet, sub, kDesignation, sub, kDesignation, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = int8_t(window_.STHAlign);
            f.alignment.wrap = window_.STbWordWrap;
            f.alignment.vertical = int8_t(window_.STVAlign);
            f.alignment.orientation = window_.STnOrientation;
        });
        Unlock(book, EditionSheet, sub, kUnit, sub, kQuantity);
        // P lies above R, so the row inserted in the task sheet has not moved it.
        refer(sub, P);
    }

    // The task's row of the printed bill, reading its cells from the task sheet.
    Format(book, EditionSheet, n, kUnitPrice, n, kUnitPrice, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(window_.UnForcedCellsColor);
    });
    Unlock(book, EditionSheet, n, kLabel, n, kUnitPrice);
    Unlock(book, EditionSheet, n, kCoeff, n, kCoeff);
    book.SetFormulaSRC(EditionSheet, n, kLabel, QStringLiteral("Arborescence!A") + N(R));
    refer(n, R);

    // The task's row of the task sheet, reading its designation and rows from the printed bill.
    book.SetFormulaSRC(TaskSheet, R, kLastRow, QStringLiteral("Edition!M") + N(n));
    book.SetFormulaSRC(TaskSheet, R, kHeadingRow, QStringLiteral("Edition!M") + N(n));
    book.SetFormulaSRC(TaskSheet, R, kDesignation, QStringLiteral("Edition!B") + N(n));
    Format(book, TaskSheet, R, kLabel, R, kSellingTotal, [&](sheet::CellFormat& f) {
        f.font = {};
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
        f.font.color = book.Formats().MakeColor(0);
        f.fill = {};
        f.locked = false;
    });
    FrameColumns(book, TaskSheet, R, R);
    Format(book, TaskSheet, R, kUnitPrice, R, kUnitPrice, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(window_.UnForcedCellsColor);
    });
    for (int col : {kTotal, kSellingUnit, kSellingTotal})
        Lock(book, TaskSheet, R, col, R, col, true);

    if (branchNow) {
        // The parent stops being a priced task of its own: these columns go to 0, its price and
        // amounts are locked and its coefficient is emptied.
        for (int col : {kByTotal, kOption, kFromBuildUp, kFromBuildUp + 1})
            book.SetNumberSRC(TaskSheet, P, col, 0);
        Lock(book, TaskSheet, P, kUnitPrice, P, kSellingTotal, true);
        book.Ranges().ClearCells(TaskSheet, sheet::Range{P, kCoeff, P, kCoeff}, sheet::ClearKind::Contents);
        // The argument replaces both markers, so P = 8 gives E8*D8.
        book.SetFormulaSRC(TaskSheet, P, kTotal, QStringLiteral("E%1*D%1").arg(P));
        book.SetNumberSRC(TaskSheet, P, kUnitPrice, selectedPrice.toDouble());
        const int32_t mainEnd = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
        int32_t subTotal = n + 2;
        // Takes the first sub-total at or below the parent's heading, found by the text its
        // formula yields. The row just built at n + 2 is the fallback when no row matches.
        for (int32_t r = A; r <= mainEnd; ++r)
            if (book.TextSRC(EditionSheet, r, kDesignation).startsWith(QLatin1String("Sous total poste"))) {
                subTotal = r;
                break;
            }
        // From here on the parent's last row differs from its heading row, which is how a branch
        // is told from a plain task and where case c finds its anchor.
        book.SetFormulaSRC(TaskSheet, P, kLastRow, QStringLiteral("Edition!M") + N(subTotal));
    }

    // The end of the task sheet framed again: its last row closes it.
    const int32_t treeLast = std::max(book.LastDataRow(TaskSheet), int(kFirstRow));
    // The row that used to close the sheet may now be the last but one, so the horizontal borders
    // of both rows are removed before the thick bottom line is drawn. With a single row there is
    // no earlier one to reset.
    if (treeLast - 1 >= kFirstRow) {
        Format(book, TaskSheet, treeLast - 1, kLabel, treeLast, kSellingTotal, [](sheet::CellFormat& f) {
            f.borders[sheet::kTop].style = 0;
            f.borders[sheet::kBottom].style = 0;
        });
        FrameColumns(book, TaskSheet, treeLast - 1, treeLast);
    }
    Format(book, TaskSheet, treeLast, kLabel, treeLast, kSellingTotal,
           [](sheet::CellFormat& f) { f.borders[sheet::kBottom].style = kThick; });

    // Every task's index and position on the row of its position.
    QString newIndex;
    QString newLabel;
    QVariant newUnit;
    QVariant newQuantity;
    {
        const db::RecordsetPtr walk = state_.WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity FROM WordProc "
                           "WHERE WPRPosOnScreen < ? ORDER BY WPRPosOnScreen, WPRIndex"),
            db::dbOpenSnapshot, {kFirstNonTaskPosition});
        for (; !walk->EOF_(); walk->MoveNext()) {
            const QString index = walk->Fields(0).asText();
            // The records come in order of position, so nothing after the first end marker is
            // looked at.
            if (IsEndMarker(index))
                break;
            const int32_t position = walk->Fields(1).asInt();
            // The insertion pushed the rows below R down by one, so keys and positions are
            // rewritten for the whole list to match the table. The record whose row is R is the
            // new task, and its index is kept for the level below.
            const int32_t r = position + kFirstRow;
            book.SetTextSRC(TaskSheet, r, kKey, index);
            book.SetNumberSRC(TaskSheet, r, kPosition, position);
            // Other rows keep the label, unit and quantity they already show; the parent's are
            // written again only when it has just become a branch.
            if (r == R || (branchNow && r == P)) {
                book.SetTextSRC(TaskSheet, r, kLabel, walk->Fields(2).asText());
                book.SetTextSRC(TaskSheet, r, kUnit, walk->Fields(3).Value().toString());
                book.SetNumberSRC(TaskSheet, r, kQuantity, walk->Fields(4).Value().toDouble());
            }
            if (r == R)
                newIndex = index;
        }
        walk->Close();
    }
    for (int col : {kUnitPrice, kCoeff, kSellingUnit, kSellingTotal})
        book.SetNumberSRC(TaskSheet, R, col, 0);
    book.SetFormulaSRC(TaskSheet, R, kTotal, QStringLiteral("E%1*D%1").arg(R));
    // The level columns the parents' totals add up.
    const int level = Wendrix::GetIndexLevel(newIndex);
    // All eight pairs start at 0 and only the price column of the task's own level gets a formula.
    // A level 2 task on row 9 has F9 there and 0 in the other levels, so it counts once. A level
    // outside 1 to 8 leaves these columns untouched.
    if (level >= 1 && level <= 8) {
        for (int k = 1; k <= 8; ++k) {
            book.SetNumberSRC(TaskSheet, R, LevelTotalColumn(k), 0);
            book.SetNumberSRC(TaskSheet, R, LevelPriceColumn(k), 0);
        }
        book.SetFormulaSRC(TaskSheet, R, LevelPriceColumn(level), QStringLiteral("F") + N(R));
    }

    const int32_t editionLast = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    // Heights are fitted to the designations only while row heights are not set by hand.
    if (!SetRowManual)
        book.Layout().SetRowHeightAuto(kFirstRow, kDesignation, editionLast, kDesignation, true,
                                       EditionSheet);
    // Brings the limit, raised before the insertion, back to the last row of the bill.
    book.SetMaxRow(editionLast, EditionSheet);

    ui::DoEvents();
    // Pending events have just run and could have switched sheets, so the task sheet is selected
    // again before the totals are written.
    book.SetSheet(TaskSheet);
    WriteTotalFormulas(kFirstRow, std::max(book.LastDataRow(TaskSheet), int(kFirstRow)));
    book.Layout().SetRowHeight(R, R, 240, TaskSheet);

    book.SetSheet(activeSheet);
    // The new task's last row is its bill row, so the selection lands on the same task whichever
    // sheet was active.
    const int32_t shownRow = int32_t(book.NumberSRC(TaskSheet, R, kLastRow));
    if (activeSheet == EditionSheet)
        book.SetActiveCell(shownRow, activeCol, EditionSheet);
    else
        book.SetActiveCell(R, activeCol, TaskSheet);
    state_.TaskSheetRow = R;
    state_.BordereauRow = shownRow;

    tree.ColourTreeNodes();
    tree.ResetTreePosition(true, true);

    // Values 1 and 3 both end as 1, on the selected task and not on the new one.
    if (oldOption == 1 || oldOption == 3) {
        // The rows are already in place by now, so a failed update is logged and does not undo or
        // interrupt the insertion.
        try {
            state_.WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRIndex = ?"), {selectedIndex});
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill: the option of" << selectedIndex
                                  << "was not set back:" << e.what();
        }
    }
    LongOperationRunning = false;
    // Released before the scroll below rather than at the end of the function, so that the active
    // cell is shown with the windows unlocked.
    lock.Release();
    if (auto* control = qobject_cast<ui::SheetControl*>(billControl))
        control->View().ShowActiveCell();
}
