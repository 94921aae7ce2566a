// The binding of the build-up sheet to the build-up lines: from the open task on, each task
// without sub-tasks laid as a block of its bill rows, its line rows and its total row, until the
// blocks fill three window heights; with the folding of lines into kind columns, the grouped rows
// and the column formulas of the layout.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace BuildUpFields;

constexpr int kBillTaskSheet = 1, kBillEditionSheet = 2;
constexpr int kBillKey = 10, kBillTaskRow = 12;
constexpr int kLastTreePosition = 65536;
// A column left of the description wide enough to take the bill's numbering, in twips.
constexpr int kNumberingWidth = 200;

// The zone's fill, locked; the same change for the same colour, which its key names for the
// sheet's formats to remember what each format becomes.
auto ZoneFormat(sheet::Color zone) {
    return [zone](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = zone;
        f.locked = true;
    };
}

QByteArray ZoneFormatKey(const char* what, sheet::Color zone) {
    return QByteArrayLiteral("build-up: ") + what + ' ' + QByteArray::number(zone.value) + ' ' +
           QByteArray::number(zone.paletteIndex);
}


} // namespace

void PosteBuildUp::BindToODBC() {
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    sheet::Workbook& book = Book();
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    const bool inView = nomenclature || window_.TheWhereAmIStringValue == QLatin1String("M");
    QWidget* grid = window_.F1Book1(2);
    // Whatever ends the binding, the sheet repaints and recalculates again.
    struct Restore {
        sheet::Workbook& book;
        ~Restore() {
            book.Calc().SetAutoRecalc(true);
            book.SetRepaint(true);
        }
    } restore{book};
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    if (grid && inView)
        grid->setVisible(true);
    if (nomenclature)
        ODBCIsBinded = false;
    const bool columnsBuilt = !ODBCIsBinded;
    // The lay empties the rows up to the last one laid or used: when the sheet has none below,
    // no cell outside the lay keeps a format of its own.
    if (columnsBuilt)
        BuildColumns(book.SheetAt(1).RowCount() <= LaidRows());
    RemovedForcedPrices = 0;
    // The rows change: the line bar's range is worked out again.
    Cursor().ScrollRow = 0;
    LayTheTasks(columnsBuilt);

    const int lastCol = std::max(TheLastBoundCol, 1);
    const int maxRow = book.MaxRow();
    book.SetMaxCol(lastCol);
    static const QByteArray sides = QByteArrayLiteral("build-up: side borders");
    book.Formats().FormatRange(
        1, sheet::Range{1, 1, maxRow, lastCol},
        [](sheet::CellFormat& f) {
            f.borders[sheet::kLeft].style = 1;
            f.borders[sheet::kRight].style = 1;
        },
        &sides);
    const sheet::Color zone = book.Formats().MakeColor(LayoutColourOfZone());
    const QByteArray zoneKey = ZoneFormatKey("zone", zone);
    book.Formats().FormatRange(1, sheet::Range{maxRow, 1, maxRow, lastCol}, ZoneFormat(zone), &zoneKey);
    if (columnsBuilt) {
        book.Selections().SetSelection(2, 4, 2, 4);
        book.Layout().SetColHidden(WholeIndexColumn, LineColumn, true);
    } else {
        book.Selections().SetSelection(maxRow, 1, maxRow, 1);
    }
    // One whole recalculation while the automatic one is still off: switched on first, it would
    // compute every formula just laid, and the whole recalculation would compute them all again.
    book.Calc().Recalc();
    book.Calc().SetAutoRecalc(true);
    if (!nomenclature)
        ODBCIsBinded = true;
    const bool debugMarks = ShowAllLinesDebug && state_.ThereAreRowInColsShown;
    for (int r = 1; r <= maxRow; ++r) {
        const QString mark = debugMarks ? book.TextSRC(0, r, TheMarkerCol) : QString();
        if (book.Display().RowHeadingText(r) != mark)
            book.Display().SetRowHeadingText(r, mark);
    }
    if (grid && inView)
        grid->setVisible(true);
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    book.SetRepaint(true);
    if (RemovedForcedPrices > 0)
        ui::MsgBox(T("Des prix forcés dans les minutes ont été supprimés car ils étaient placés dans des lignes "
                     "masquées (à cause de l'affichage en colonnes multiples). Vérifiez vos prix forcés SVP") +
                       QLatin1Char('\r') + T("Lignes concernées : ") + QString::number(RemovedForcedPrices),
                   ui::vbExclamation, T("PRIX FORCES MODIFIES"));
    if (nomenclature)
        ODBCIsBinded = false;
}

int32_t PosteBuildUp::LayoutColourOfZone() const {
    const QuotationSlot* slot = window_.OwnSlot();
    const int32_t colour = slot ? slot->CurrentExtendColors : 0xFFFFFF;
    return colour >= 0 && colour <= 0xFFFFFF ? colour : 0xFFFFFF;
}

int PosteBuildUp::LaidRows() {
    sheet::Workbook& book = Book();
    return std::max({book.MaxRow(), 1, book.LastUsedRow()});
}

void PosteBuildUp::LayTheTasks(bool columnsBuilt) {
    sheet::Workbook& book = Book();
    if (!columnsBuilt && state_.ThereAreRowInColsShown)
        book.Display().ClearRowHeadings();
    // The rows are a view of the lines: every binding lays them afresh, as on an empty sheet whose
    // cells show the formats of their columns; the old rows' room serves the new ones.
    const int usedRows = LaidRows();
    book.SetMaxRow(sheet::kMaxRows);
    if (window_.TheWhereAmIStringValue == QLatin1String("N")) {
        book.Ranges().DeleteCells(1, sheet::Range::Rows(1, usedRows), sheet::Shift::Up);
        book.SetMaxRow(5);
        return;
    }
    book.Ranges().LayAgainOver(1, 1, usedRows, [&] { LayTheBlocks(); });
}

void PosteBuildUp::LayTheBlocks() {
    sheet::Workbook& book = Book();
    int position = 0;
    QString mouseSoughtAt;
    bool mouseFound = false;
    if (!state_.TaskCurrentlyOpen.isEmpty() && !PosteState::NamesNoTask(state_.TaskCurrentlyOpen))
        LogFailureOf("build-up: the open task's position", [&] {
            const db::RecordsetPtr& mouse = state_.WPRMouseRecordset;
            // A task is once in the task table: the mouse's cursor standing on it by the same
            // index, as the last binding leaves it, is where the search would land.
            const bool standing = mouse->Index() == L("MasterIndex") && !mouse->EOF_() && !mouse->BOF() &&
                                  TextOf(mouse->Fields(L("WPRIndex"))) == state_.TaskCurrentlyOpen;
            if (!standing) {
                if (mouse->Index() != L("MasterIndex"))
                    mouse->SetIndex(L("MasterIndex"));
                mouse->Seek(QStringLiteral(">="), state_.TaskCurrentlyOpen, 0);
            }
            mouseFound = standing || !mouse->NoMatch();
            if (mouseFound)
                position = mouse->Fields(L("WPRPosOnScreen")).asInt();
            mouseSoughtAt = state_.TaskCurrentlyOpen;
        });
    // The window's task cursor serves the tree: it is put back where it was.
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    QString taskIndex, taskBookmark;
    LogFailureOf("build-up: the task cursor's place", [&] {
        if (tasks) {
            taskIndex = tasks->Index();
            if (!tasks->EOF_() && !tasks->BOF())
                taskBookmark = tasks->Bookmark();
        }
    });
    const ui::TreeView& tree = *window_.Tree().CatalogTree;
    const int limit = 3 * window_.height() * 15;
    int nextRow = 2;
    int laid = 0;
    bool tasksMoved = false;
    for (int n = position; n <= kLastTreePosition; ++n) {
        const QString node = PosteTree::NodeKey(n);
        if (!tree.Exists(node))
            break;
        if (tree.Children(node) > 0)
            continue;
        Block block;
        block.position = n;
        block.firstRow = nextRow;
        block.mouseSoughtAt = std::exchange(mouseSoughtAt, QString());
        block.mouseFound = std::exchange(mouseFound, false);
        block.byTaskCursor = taskIndex.isEmpty() || taskBookmark.isEmpty();
        LayTaskBlock(block);
        tasksMoved = tasksMoved || block.taskCursorMoved;
        nextRow = block.totalRow + 2;
        laid += block.height;
        if (laid > limit)
            break;
    }
    LogFailureOf("build-up: the task cursor back", [&] {
        if (tasksMoved && tasks && !taskIndex.isEmpty()) {
            tasks->SetIndex(taskIndex);
            if (!taskBookmark.isEmpty())
                tasks->SetBookmark(taskBookmark);
        }
    });
    book.SetMaxRow(std::max(nextRow - 1, 1));
}

void PosteBuildUp::LayTaskBlock(Block& block) {
    sheet::Workbook& book = Book();
    sheet::Workbook& bill = *state_.BillBook;
    const int lastCol = std::max(TheLastBoundCol, 1);
    const int descCol = GetTheColFromField(Description);
    const int unitCol = GetTheColFromField(Unit);
    const int qtyCol = GetTheColFromField(Quantity);
    const int rowR = block.firstRow;

    // The task of the display position, and how it is priced.
    const QString index = basic::Trim(bill.TextSRC(kBillTaskSheet, block.position + 3, kBillKey));
    bool byTotal = false;
    // The task's record, found by the mouse's cursor; a walk that began on the open task finds
    // its cursor there already.
    const db::RecordsetPtr& mouse = state_.WPRMouseRecordset;
    bool mouseOnTask = false;
    bool mouseFound = false;
    LogFailureOf("build-up: the task's pricing mode", [&] {
        const bool byMaster = mouse->Index() == L("MasterIndex");
        if (byMaster && !index.isEmpty() && block.mouseSoughtAt == index) {
            mouseFound = block.mouseFound;
        } else {
            mouse->Seek(QStringLiteral(">="), index, 0);
            mouseFound = !mouse->NoMatch();
        }
        mouseOnTask = byMaster && !block.byTaskCursor;
        if (mouseFound) {
            const QVariant v = mouse->Fields(L("WPRByTotal")).Value();
            byTotal = !v.isNull() && v.toBool();
        }
    });
    // Its last line at or before line 10000, asked of the lines themselves by the key the block's
    // lines are read by; the line cursor is on its index for the commands that seek it next.
    int lines = 0;
    QString task = index;
    LogFailureOf("build-up: the task's last line", [&] {
        if (MCloneRecordset->Index() != L("IndexOnTaskAndLine"))
            MCloneRecordset->SetIndex(L("IndexOnTaskAndLine"));
        if (!index.isEmpty())
            lines = LastLineLaid(index);
    });
    block.task = task;
    block.lines = std::max(lines, 0);

    bool known = false;
    LogFailureOf("build-up: the task's record", [&] {
        // Sought by the same index at the same key, the mouse's cursor stands on the record the
        // window's task cursor would find.
        if (mouseOnTask) {
            known = mouseFound && TextOf(mouse->Fields(L("WPRIndex"))) == task;
            return;
        }
        const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
        block.taskCursorMoved = true;
        tasks->SetIndex(L("MasterIndex"));
        tasks->Seek(QStringLiteral(">="), task, 0);
        known = !tasks->NoMatch() && TextOf(tasks->Fields(L("WPRIndex"))) == task;
    });
    if (!known)
        ui::MsgBox(T("Erreur dans l'arborescence !") + QStringLiteral("\r\r") + T("Essayez de réindexer le devis."),
                   ui::vbCritical, QString());

    const sheet::Color zone = book.Formats().MakeColor(LayoutColourOfZone());
    const QByteArray zoneKey = ZoneFormatKey("zone", zone);
    const auto zoneRows = [&](int row1, int row2) {
        book.Formats().FormatRange(1, sheet::Range{row1, 1, row2, lastCol}, ZoneFormat(zone), &zoneKey);
    };
    // The task's rows of the bill.
    int billRow = 0;
    int rowL = rowR;
    if (known && descCol > 0) {
        const int A = int(bill.NumberSRC(kBillTaskSheet, block.position + 3, kBillTaskRow));
        int first = A, last = A;
        if (state_.DisplayFullBord) {
            for (int r = A - 1; r >= 3; --r) {
                const QString key = bill.TextSRC(kBillEditionSheet, r, kBillKey);
                if (IsKey(key))
                    break;
                if (key == QLatin1String("NODE") || !basic::Trim(bill.TextSRC(kBillEditionSheet, r, 1)).isEmpty())
                    first = r;
            }
            const int lastBill = bill.LastDataRow(kBillEditionSheet);
            int r = A + 1;
            while (r <= lastBill && basic::Trim(bill.TextSRC(kBillEditionSheet, r, 1)).isEmpty() &&
                   basic::Trim(bill.TextSRC(kBillEditionSheet, r, kBillKey)).isEmpty())
                ++r;
            last = r - 1;
        } else {
            last = A + 1;
        }
        if (A >= 1) {
            const int count = last - first + 1;
            int W = 0;
            for (int c = ThePositionOfDescro - 1; c >= 4 && W == 0; --c)
                if (book.Layout().IsColumnVisible(c) && book.Layout().ColWidthTwips(c) > kNumberingWidth)
                    W = c;
            LogFailureOf("build-up: the bill's texts", [&] {
                book.Ranges().CopyCells(1, sheet::Range{rowR, descCol, rowR + count - 1, descCol}, bill,
                                        kBillEditionSheet, sheet::Range{first, 2, last, 2});
                if (W > 0)
                    book.Ranges().CopyCells(1, sheet::Range{rowR, W, rowR + count - 1, W}, bill,
                                            kBillEditionSheet, sheet::Range{first, 1, last, 1});
            });
            const int textRows = state_.DisplayFullBord ? count : 1;
            for (int i = 0; i < textRows; ++i) {
                const int from = first + i, to = rowR + i;
                const QString numbering = bill.TextSRC(kBillEditionSheet, from, 1);
                if (basic::Trim(numbering).isEmpty())
                    continue;
                LogFailureOf("build-up: a bill row", [&] {
                    if (W > 0)
                        book.SetTextSRC(1, to, W, numbering);
                    else
                        book.SetTextSRC(1, to, descCol,
                                        (numbering + QStringLiteral(" - ") + book.TextSRC(1, to, descCol)).left(254));
                    if (unitCol > 0)
                        book.SetTextSRC(1, to, unitCol, bill.TextSRC(kBillEditionSheet, from, 3));
                    if (qtyCol > 0)
                        book.SetNumberSRC(1, to, qtyCol, bill.NumberSRC(kBillEditionSheet, from, 4));
                });
            }
            if (state_.DisplayFullBord) {
                for (int i = 0; i < count && billRow == 0; ++i)
                    if (IsKey(bill.TextSRC(kBillEditionSheet, first + i, kBillKey)))
                        billRow = rowR + i;
            } else {
                billRow = rowR;
            }
            if (byTotal && qtyCol > 0)
                book.SetTextSRC(1, state_.DisplayFullBord ? rowR + count - 1 : rowR + 1, qtyCol, L("TOTAL"));
            rowL = rowR + count;
        }
    }
    zoneRows(rowR - 1, rowL - 1);
    block.firstLine = rowL;
    const int N = block.lines;
    const int rowT = rowL + N;
    block.totalRow = rowT;
    // The totals' columns and their letters, for the bill row's formulas and the total row's sums.
    std::vector<std::pair<int, QString>> totals;
    for (Field f : Totals)
        if (const int c = GetTheColFromField(f); c > 0)
            totals.emplace_back(c, Wendrix::GetColumnLetters(c));
    if (billRow > 0) {
        const QString totalRow = QString::number(rowT);
        const QString byQuantity = !byTotal && qtyCol > 0
                                       ? QLatin1Char('*') + Wendrix::GetColumnLetters(qtyCol) + QString::number(billRow)
                                       : QString();
        for (const auto& [c, letters] : totals) {
            const QString formula = letters + totalRow + byQuantity;
            LogFailureOf("build-up: a bill-row formula", [&] { book.SetFormulaSRC(1, billRow, c, formula); });
        }
    }

    LayLines(block);

    // The total row.
    if (descCol > 0) {
        book.SetTextSRC(1, rowT, descCol, T("Total du poste :"));
        static const QByteArray toTheRight = QByteArrayLiteral("build-up: total label");
        if (ThePositionOfDescro > 3)
            book.Formats().FormatRange(
                1, sheet::Range::Cell(rowT, descCol), [](sheet::CellFormat& f) { f.alignment.horizontal = 4; },
                &toTheRight);
    }
    book.Display().SetRowHeadingText(rowT, QString());
    book.Layout().SetRowHidden(rowT, rowT, false);
    std::vector<std::pair<int, QString>> sums = std::move(totals);
    for (int c : SummedFormulaColumns)
        sums.emplace_back(c, Wendrix::GetColumnLetters(c));
    const QString firstLine = QString::number(rowL), lastLine = QString::number(rowL + N - 1);
    for (const auto& [c, letters] : sums) {
        LogFailureOf("build-up: a total", [&] {
            if (N > 0)
                book.SetFormulaSRC(1, rowT, c,
                                   QStringLiteral("SUM(") + letters + firstLine + QLatin1Char(':') + letters +
                                       lastLine + QLatin1Char(')'));
            else
                book.SetNumberSRC(1, rowT, c, 0);
        });
    }
    const QByteArray totalKey = ZoneFormatKey("total", zone);
    book.Formats().FormatRange(
        1, sheet::Range{rowT, 1, rowT, lastCol},
        [&](sheet::CellFormat& f) {
            ZoneFormat(zone)(f);
            f.font.bold = true;
            f.borders[sheet::kBottom].style = 1;
        },
        &totalKey);

    // The block's height, kept in its line 0 for the scrolling of the quotation.
    const int fitCol = descCol > 0 ? descCol : TaskKeyColumn;
    book.Layout().SetRowHeightAuto(rowR, fitCol, rowT + 2, fitCol, true);
    const bool hideFolded = (state_.ThereAreRowInColsShown && !ShowAllLinesDebug) || TheRowsAreShownGrouped;
    int height = 0;
    for (int r = rowR; r <= rowT + 2; ++r) {
        if (hideFolded && book.TextSRC(1, r, TheMarkerCol) == QLatin1String("H")) {
            book.Layout().SetRowHidden(r, r, true);
            continue;
        }
        if (book.Layout().IsRowVisible(r))
            height += book.Layout().RowHeight(r);
    }
    block.height = height;
    LogFailureOf("build-up: the block's height", [&] {
        // The task's line 0 is one row of the cursor's unique index: a cursor standing on it, as
        // the opening leaves it, with no edit under way and its last search a match, is where the
        // search would put it.
        const db::RecordsetPtr& table = TableRecordset;
        const bool standing = table->EditMode() == db::dbEditNone && !table->NoMatch() &&
                              table->Index() == L("IndexOnTaskAndLine") && !table->EOF_() && !table->BOF() &&
                              NumberOf(table->Fields(LineNumber)) == 0 && TextOf(table->Fields(TaskIndex)) == task;
        if (!standing)
            table->Seek(QStringLiteral("="), task, 0);
        if (table->NoMatch() || NumberOf(table->Fields(PriceOff)) == height)
            return;
        TableRecordset->Edit();
        TableRecordset->Fields(PriceOff) = double(height);
        TableRecordset->Update();
    });
}
