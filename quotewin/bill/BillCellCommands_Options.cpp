// Task options: a task or a branch made an option leaves the body of the bill for the option
// section under the grand total, and stops counting; restored, it goes back to its place.
#include "quotewin/bill/BillCellCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QPointer>
#include <cmath>

namespace {

namespace cells = BillCells;

// The literal itself is what goes to TranslateText, so rewording one of these messages also
// changes the text that is looked up.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

void Warn(const char* text, int icon = ui::vbExclamation) {
    ui::MsgBox(T(text), icon, QString());
}

// A task of the quotation as the option switch walks them, in display order.
struct OptionTask {
    QString index;
    // Rank on screen. The task's row on the task sheet is this value plus kFirstRow, and 0 stands
    // for the whole quotation.
    int position = 0;
    int level = 0;
    // 0 is an ordinary task, 1 a task made an option by itself, 3 a descendant carried along by an
    // optional branch. Only the task holding 1 can be switched back.
    int flag = 0;
    // A null flag reads as 0 in flag; it is noted apart so that the switch can write a real 0 into
    // the record.
    bool flagNull = false;
    bool byTotal = false;
    bool forced = false;
};

// The prefix a task shares with all its descendants: its key up to its last pair that is not "00".
QString OwnPrefix(const QString& index) {
    // With level 2, "0102000000000000" gives "0102", which the key of its child "0102030000000000"
    // also starts with.
    return index.left(2 * Wendrix::GetIndexLevel(index));
}

// Both option flags, 1 and 3, fail this test.
bool Ordinary(const OptionTask& task) {
    return task.flag == 0;
}

// The quantity an option head had, kept in the task's spare whole-number field in thousandths, so
// that it survives a save and comes back when the task is restored.
constexpr double kKeptScale = 1000;

// The bill's windows given back on every way out of the switch: the bill sheet and the tree
// enabled, the tree on the bill's task, the focus on the active control.
struct GiveBack {
    Poste& window;
    // Runs on a normal end, on each early return of SwitchTaskOption and on an exception. The
    // current task is read again before the tree is positioned.
    ~GiveBack() {
        ui::SetBusyCursor(false);
        if (QWidget* bill = window.F1Book1(0))
            bill->setEnabled(true);
        if (QWidget* tree = window.Catalog())
            tree->setEnabled(true);
        LogFailureOf("bill: the task after an option switch", [&] { window.Tree().ReadInformation(false); });
        LogFailureOf("bill: the tree after an option switch",
                     [&] { window.Tree().ResetTreePosition(false, false); });
    }
};

} // namespace

// Wraps SwitchTaskOption: reads the current record, accepts only the views "B" and "A", disables
// the bill and the tree, then gives them back in a fixed order. It reports nothing to its caller;
// a refusal has already been shown by the inner method.
void BillCellCommands::ToggleTaskOption(bool makeOption) {
    PosteTree& tree = window_.Tree();
    tree.ReadInformation(false);
    // Declared at method level, so it is still held while GiveBack's destructor reads the task and
    // moves the tree.
    RecallGuard recall(state_.RunningRecall);
    const QString view = window_.TheWhereAmIStringValue;
    if (view != QLatin1String("B") && view != QLatin1String("A")) {
        ui::Beep();
        window_.GiveFocusTOActiveControl();
        return;
    }
    // Optional so that the lock can be ended by hand. The inner block closes first, so GiveBack
    // restores the bill and the tree while the windows are still locked; the lock then goes, and
    // the focus is given last.
    std::optional<ui::WindowLockGuard> lock;
    lock.emplace(ForMainOnly::EnableAllWindows);
    {
        GiveBack back{window_};
        if (QWidget* bill = window_.F1Book1(0))
            bill->setEnabled(false);
        if (QWidget* catalog = window_.Catalog())
            catalog->setEnabled(false);
        ui::SetBusyCursor(true);
        SwitchTaskOption(makeOption);
    }
    lock.reset();
    window_.GiveFocusTOActiveControl();
}

// Works in three stages: the rules and row numbers are checked while no row has moved, the rows
// and records then change under a snapshot and a transaction, and the task sheet, tree and cursor
// follow once that has succeeded. Rows in layout and in the lambdas are those before the move, so
// they must not be used after MoveBlock.
void BillCellCommands::SwitchTaskOption(bool makeOption) {
    sheet::Workbook& book = window_.Bill().Book();
    const db::RecordsetPtr current = state_.WPRCloneRecordset;
    const std::optional<BillZones::Layout> layout =
        BillZones::Read(book, window_.Bill().MaxiTotalLine, window_.FreeBottomLines);
    QString index;
    // A recordset that is absent, closed or standing before the first or after the last record
    // raises 3021, no current record. The handler only logs it: index stays empty and the length
    // test below refuses the switch.
    try {
        if (!current || !current->IsOpen() || current->EOF_() || current->BOF())
            basic::Raise(3021);
        index = current->Fields(QStringLiteral("WPRIndex")).asText();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: no task for the option switch:" << e.what();
    }
    const auto noTask = [] {
        Warn("Le curseur n'est pas positionné dans une zone qui permettrait le passage en option !",
             ui::vbCritical);
    };
    // A task key is eight pairs, 16 characters. The layout must have been read as well, since it
    // bounds the body and the option section.
    if (index.size() != 16 || !layout || !state_.WPRObject) {
        noTask();
        return;
    }
    // Every task in display order, up to the end markers.
    std::vector<OptionTask> tasks;
    // The order matters: the search for descendants and the two searches for a destination walk
    // this list and rely on a branch being followed at once by its descendants.
    const db::RecordsetPtr rs = state_.WPRObject->OpenRecordset(
        QStringLiteral(
            "SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRByTotal, WPRForcedMode FROM WordProc "
            "ORDER BY WPRPosOnScreen, WPRIndex"),
        db::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        OptionTask task;
        task.index = rs->Fields(0).Value().toString();
        if (task.index.startsWith(QLatin1String("FF")) || task.index.startsWith(QLatin1String("ZZ")))
            break;
        task.position = rs->Fields(1).Value().toInt();
        task.level = Wendrix::GetIndexLevel(task.index);
        const QVariant flag = rs->Fields(2).Value();
        task.flagNull = flag.isNull();
        task.flag = flag.toInt();
        task.byTotal = rs->Fields(3).Value().toBool();
        task.forced = rs->Fields(4).Value().toBool();
        tasks.push_back(task);
    }
    rs->Close();
    const auto at =
        std::find_if(tasks.begin(), tasks.end(), [&](const OptionTask& t) { return t.index == index; });
    if (at == tasks.end()) {
        noTask();
        return;
    }
    const size_t self = size_t(at - tasks.begin());
    OptionTask& task = tasks[self];
    // Written before the remaining rules are checked, so the 0 stays in the record even if the
    // switch is then refused.
    if (task.flagNull) {
        state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 0 WHERE WPRIndex = ?"),
                                  {index});
        task.flagNull = false;
    }
    // Only 0 to 1 and 1 to 0 pass. A descendant with flag 3 is refused in both directions, because
    // its state belongs to the head of its branch.
    if (!((makeOption && task.flag == 0) || (!makeOption && task.flag == 1))) {
        Warn("Il est impossible de basculer ce poste car il appartient à une branche qui est totalement "
             "optionnelle. "
             "Rétablissez la branche auparavant !");
        return;
    }
    if (makeOption && task.byTotal) {
        Warn("Il est impossible de basculer ce poste car il est en mode total. Rétablissez le mode unitaire "
             "car sa "
             "quantité va passer à zéro pour l'option !");
        return;
    }
    if (task.position == 0) {
        Warn("Il est impossible d'affecter une option à un devis entier !", ui::vbCritical);
        return;
    }
    // For "0102000000000000" own is "0102" and parentPrefix "01": the first selects the task and
    // its descendants, the second its siblings, once the level is compared too.
    const QString own = OwnPrefix(index);
    const QString parentPrefix = own.left(own.size() - 2);
    // The descendants follow the task in display order.
    size_t end = self + 1;
    // Stops at the first key outside the branch, so end is one past the last descendant; a task
    // without children leaves it at self + 1.
    while (end < tasks.size() && tasks[end].index.startsWith(own))
        ++end;
    const bool parent = end > self + 1;
    if (makeOption) {
        bool otherOrdinary = false;
        // The first record of the list is left out, and so is the whole branch being switched,
        // since its tasks are about to stop counting.
        for (size_t k = 1; k < tasks.size() && !otherOrdinary; ++k)
            otherOrdinary = !tasks[k].index.startsWith(own) && tasks[k].flag == 0;
        if (!otherOrdinary) {
            Warn("Il ne reste qu'un poste ou une branche qui ne soit pas en option. Un devis doit au moins "
                 "comporter "
                 "un poste !");
            return;
        }
        // The task counts itself, hence the limit of 2. Three siblings with one already an option
        // give 2 and pass; two siblings with one an option give 1 and are refused.
        int ordinarySiblings = 0;
        for (const OptionTask& t : tasks)
            if (t.level == task.level && t.index.startsWith(parentPrefix) && Ordinary(t))
                ++ordinarySiblings;
        if (ordinarySiblings < 2) {
            ui::MsgBox(
                T("Seul le poste que vous avez sélectionné reste dans la branche. Or toute branche doit "
                  "comporter au moins un poste.") +
                    QStringLiteral("\r\r") +
                    T("Vous pouvez passer toute la branche en option si vous le souhaitez !"),
                ui::vbExclamation, QString());
            return;
        }
    }

    // The task's block on the presentation sheet.
    const int taskRow = task.position + cells::kFirstRow;
    // The task sheet keeps two presentation rows for a task. They are equal for a leaf; for a
    // branch the second is the row of its sub-total.
    const int first = int(book.NumberSRC(cells::TaskSheet, taskRow, cells::kHeadingRow));
    const int valueRow = int(book.NumberSRC(cells::TaskSheet, taskRow, cells::kLastRow));
    // Last row of a block, its closing blank row included. A branch with its sub-total on row 30
    // ends on 31; a leaf headed on row 10 with the next key row on 14 ends on 13, its description
    // rows counted in.
    const auto blockEnd = [&](int heading, bool isParent, int subTotal) {
        if (isParent)
            return subTotal + 1;
        int r = heading + 1;
        while (r <= layout->lastRow && !BillZones::KeyRow(book, r))
            ++r;
        return r - 1;
    };
    // The rows must be where the records say: in the body for an ordinary task, in the option
    // section for an option; a bill that disagrees is not moved on a guess.
    const bool inBody = first >= cells::kFirstRow && first < layout->grandTotal;
    const bool inOptions = first >= layout->OptionSectionStart() && first < layout->lastRow;
    // The key on the task-sheet row must also match the record, because the rows to be moved were
    // read from that row.
    if ((makeOption ? !inBody : !inOptions) || valueRow < first || valueRow >= layout->lastRow ||
        basic::Trim(book.TextSRC(cells::TaskSheet, taskRow, cells::kKey)) != index) {
        noTask();
        return;
    }
    const int last = blockEnd(first, parent, valueRow);
    // The switch writes one flag over all descendants, 3 now and 0 on the way back, so an option
    // already inside the branch would lose its own state.
    if (parent && makeOption) {
        for (size_t k = self + 1; k < end; ++k)
            if (!Ordinary(tasks[k])) {
                ui::MsgBox(T("La branche que vous souhaitez mettre en option comporte déjà elle même "
                             "certains postes "
                             "en option.") +
                               QStringLiteral("\r\r") + T("Supprimez les options sur ces postes SVP !"),
                           ui::vbExclamation, QString());
                return;
            }
    }

    // Where the block goes.
    int insertAt = 0;
    // First row after the block of t, where another block can be put. A sub-total on row 30 gives
    // 32, past the blank row; a leaf headed on 10 with the next key row on 14 gives 14.
    const auto afterBlockOf = [&](const OptionTask& t) {
        const int tr = t.position + cells::kFirstRow;
        const int heading = int(book.NumberSRC(cells::TaskSheet, tr, cells::kHeadingRow));
        const int value = int(book.NumberSRC(cells::TaskSheet, tr, cells::kLastRow));
        const bool isParent = value != heading;
        return isParent ? value + 2 : blockEnd(heading, false, 0) + 1;
    };
    // Options keep the display order in their section: the block goes behind the nearest earlier
    // task with flag 1, or to the start of the section when there is none. With options at
    // positions 2 and 7, a task at 5 goes behind the one at 2. Flag 3 is passed over, since those
    // rows lie inside their head's block.
    if (makeOption) {
        insertAt = layout->OptionSectionStart();
        for (size_t k = self; k-- > 1;)
            if (tasks[k].flag == 1) {
                insertAt = afterBlockOf(tasks[k]);
                break;
            }
    } else {
        // Walks back past deeper tasks and options to the nearest ordinary task of the same or a
        // higher level. One of the same level is the preceding sibling, because the parent would
        // otherwise have been met first.
        for (size_t k = self; k-- > 0;) {
            const OptionTask& t = tasks[k];
            if (t.level > task.level || t.flag != 0)
                continue;
            if (t.level == task.level) {
                insertAt = afterBlockOf(t);
            } else {
                // The parent: the restored task becomes its first ordinary child.
                const int heading =
                    int(book.NumberSRC(cells::TaskSheet, t.position + cells::kFirstRow, cells::kHeadingRow));
                // Passing false measures only the parent's heading and description rows, not the
                // branch down to its sub-total. With the heading on row 10 and the next key row on
                // 12, the task goes in at 12.
                insertAt = blockEnd(heading, false, 0) + 1;
            }
            break;
        }
    }
    const int size = last - first + 1;
    // MoveBlock opens a gap of size rows before it removes the old ones, so the sheet must hold
    // both for a moment. A last row of 65530 with a block of 6 gives 65535 and passes; a block of
    // 7 is refused.
    if (layout->lastRow + size - 1 > 65535) {
        Warn("Le déplacement de lignes engendré par ce passage d'options dépasserait la capactité disponible "
             "(65536 lignes) !",
             ui::vbCritical);
        return;
    }
    // insertAt is still 0 when the search for a restored task found no place, and is refused here.
    if (insertAt < cells::kFirstRow || insertAt > layout->lastRow) {
        noTask();
        return;
    }

    // Noted before the rows move, to put the user back on the same sheet and column at the end.
    const int notedSheet = book.Sheet();
    const int notedCol = book.Col(notedSheet);
    // A QPointer turns null if the widget is destroyed, so ShowAgain never touches a dead control.
    QPointer<QWidget> control = window_.F1Book1(0);
    const bool shown = control && !control->isHidden();
    if (notedSheet != cells::EditionSheet && control)
        control->setVisible(false);
    struct ShowAgain {
        QPointer<QWidget> control;
        bool shown;
        // Also runs after an undone switch, and leaves a control hidden if it was hidden before.
        ~ShowAgain() {
            if (control && shown)
                control->setVisible(true);
        }
    } showAgain{control, shown};

    // The bill is kept first, as the branch operations keep it: any failure below puts it back.
    const std::unique_ptr<sheet::Workbook> snapshot = book.Clone();
    // The snapshot covers the sheet and the transaction covers the records. Neither can undo the
    // other's half, so both are needed for the two to change together.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    int newFirst = 0;
    try {
        // Outside the inner try: when the transaction cannot even begin, there is nothing to roll
        // back and only the outer handler runs.
        workspace->BeginTrans();
        try {
            newFirst = MoveBlock(first, last, insertAt);
            db::Database& d = *state_.WPRObject;
            if (makeOption) {
                // The quantity stops counting; the user's is kept for the way back.
                d.Execute(QStringLiteral("UPDATE WordProc SET WPRLineInExcel = CASE WHEN WPRQuantity IS NULL "
                                         "OR WPRQuantity = 0 OR abs(WPRQuantity) * ? > 2147483647 THEN NULL "
                                         "ELSE CAST(round(WPRQuantity * ?) AS INTEGER) END, WPRQuantity = 0, "
                                         "WPRIsAnOption = 1 WHERE WPRIndex = ?"),
                          {kKeptScale, kKeptScale, index});
            } else {
                // Turns a kept 2500 back into 2.5; the scale is bound as a double, so the division
                // keeps its decimals. With nothing kept the quantity becomes 1, and a quantity
                // entered while the task was an option is left as it is. The kept field is emptied
                // for the next switch.
                d.Execute(
                    QStringLiteral("UPDATE WordProc SET WPRQuantity = CASE WHEN WPRQuantity IS NULL OR "
                                   "WPRQuantity = 0 THEN COALESCE(NULLIF(WPRLineInExcel, 0) / ?, 1) ELSE "
                                   "WPRQuantity END, WPRLineInExcel = NULL, WPRIsAnOption = 0 "
                                   "WHERE WPRIndex = ?"),
                    {kKeptScale, index});
            }
            // The descendants, in one statement: the task's own prefix, the task left out.
            if (parent)
                d.Execute(
                    QStringLiteral("UPDATE WordProc SET WPRIsAnOption = ? WHERE substr(WPRIndex, 1, ?) = ? "
                                   "AND WPRIndex <> ? AND WPRPosOnScreen > ?"),
                    {makeOption ? 3 : 0, int(own.size()), own, index, task.position});
            // Last step of the inner block: the rows have moved and every record is written, so an
            // exception from either has already gone to the rollback.
            workspace->CommitTrans();
        } catch (...) {
            // The records go back first; the rethrow then leads to the outer handler, which shows
            // the message and restores the sheet.
            workspace->Rollback();
            throw;
        }
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "bill: the option switch was undone:" << e.what();
        const auto* err = dynamic_cast<const basic::Error*>(&e);
        ui::MsgBox(T("Le passage en option n'a pas pu être mené à bien :") + QStringLiteral("\r") +
                       (err ? err->Description() : QString::fromUtf8(e.what())) + QStringLiteral("\r") +
                       T("Le devis est resté tel qu'il était."),
                   ui::vbCritical, QString());
        RestoreBordereauBackup(*snapshot);
        return;
    }
    // Reached only by a completed switch, so a refused or undone one does not mark the quotation
    // as changed through this call.
    window_.SetNeedToSave();

    // The task sheet and the tree follow the records.
    const double mark = makeOption ? -1 : 0;
    if (parent) {
        // Five neighbouring columns of the branch's own row, from kAlternateQty on, go to 0 for an
        // option and to 1 for an ordinary branch.
        for (int col = cells::kAlternateQty; col <= cells::kAlternateQty + 4; ++col)
            book.SetNumberSRC(cells::TaskSheet, taskRow, col, makeOption ? 0 : 1);
        ui::TreeView& catalog = *window_.Tree().CatalogTree;
        for (size_t k = self + 1; k < end; ++k) {
            const OptionTask& t = tasks[k];
            book.SetNumberSRC(cells::TaskSheet, t.position + cells::kFirstRow, cells::kOption, mark);
            const QString node = PosteTree::NodeKey(t.position);
            // A task without a node in the tree still has its mark on the task sheet, which is why
            // the mark is set before this test.
            if (!catalog.Exists(node))
                continue;
            const QString up = catalog.Parent(node);
            if (makeOption) {
                catalog.SetImage(node, PosteTree::PicOption);
                catalog.SetSelectedImage(node, PosteTree::PicOption);
                // In display order a sub-branch first receives the plain option picture as a
                // descendant, and its first child then turns it into an option branch. Later
                // children find the picture already right and skip the change.
                if (!up.isEmpty() && catalog.Image(up) != PosteTree::PicOptionBranch) {
                    catalog.SetImage(up, PosteTree::PicOptionBranch);
                    catalog.SetExpandedImage(up, PosteTree::PicOptionBranchOpen);
                    catalog.SetSelectedImage(up, PosteTree::PicOptionBranchOpen);
                }
            } else {
                const auto [picture, selected] = PosteTree::LeafPictures(t.forced, t.byTotal, false);
                catalog.SetImage(node, picture);
                catalog.SetSelectedImage(node, selected);
                if (!up.isEmpty()) {
                    // The same order works here: a sub-branch gets a leaf picture on its own turn
                    // and a branch picture from its children. A parent still showing the option
                    // picture becomes an option branch instead.
                    const bool wasOption = catalog.Image(up) == PosteTree::PicOption;
                    catalog.SetImage(up, wasOption ? PosteTree::PicOptionBranch : PosteTree::PicBranch);
                    catalog.SetExpandedImage(up, wasOption ? PosteTree::PicOptionBranchOpen
                                                           : PosteTree::PicBranchOpen);
                    catalog.SetSelectedImage(up, wasOption ? PosteTree::PicOptionBranchOpen
                                                           : PosteTree::PicBranchOpen);
                }
            }
        }
    }
    window_.Tree().ReadInformation(false);
    book.SetSheet(notedSheet);
    book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kOption, mark);
    // On the presentation sheet the cursor follows the block to its new first row; on another
    // sheet it stays on that sheet's row and the noted column.
    if (notedSheet == cells::EditionSheet)
        book.SetActiveCell(newFirst, cells::kDesignation, cells::EditionSheet);
    else
        book.SetActiveCell(book.Row(notedSheet), notedCol, notedSheet);
    ForMainOnly::SetGlobalPVIsWrong(-1);
    ui::DoEvents();
}

// Opens a gap, moves the block into it and deletes the rows left empty, so no other row is
// overwritten. insertAt counts rows before the move and must not fall inside the block. Rows 10 to
// 12 moved before 20 fill 20 to 22, then rise to 17 when the old rows go; rows 20 to 22 moved
// before 10 end on 10.
int BillCellCommands::MoveBlock(int first, int last, int insertAt) {
    sheet::Workbook& book = window_.Bill().Book();
    const int size = last - first + 1;
    // The cell at row 1, column kPosition holds the last row of the bill. The move leaves the
    // number of rows unchanged, so the same value closes the method.
    const int lastRow = int(book.NumberSRC(cells::EditionSheet, 1, cells::kPosition));
    const bool protectedOn = book.Protection().Protected(cells::EditionSheet);
    book.Protection().SetProtected(false, cells::EditionSheet);
    struct Protect {
        sheet::Workbook& book;
        bool on;
        // Puts back the protection found on entry, even when a step below throws. Everything is
        // caught because an exception leaving a destructor during unwinding would end the program.
        ~Protect() {
            try {
                book.Protection().SetProtected(on, cells::EditionSheet);
            } catch (...) {
            }
        }
    } protect{book, protectedOn};
    // Room for the gap, which exists only until the old rows are deleted.
    book.SetMaxRow(std::min(sheet::kMaxRows, std::max(book.MaxRow(cells::EditionSheet), lastRow + size)),
                   cells::EditionSheet);
    // The sheet repaints once, when the rows are in place.
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    struct Repaint {
        sheet::Workbook& book;
        bool on;
        ~Repaint() { book.SetRepaint(on); }
    } paintBack{book, repaint};
    book.Ranges().InsertCells(cells::EditionSheet, sheet::Range::Rows(insertAt, insertAt + size - 1),
                              sheet::Shift::Down);
    // A gap opened at or above the block pushes it down by size: a block at 20 with 3 rows
    // inserted at 10 now starts at 23, and the move is then 10 - 23 = -13 rows.
    const int from = first >= insertAt ? first + size : first;
    book.Ranges().MoveCells(cells::EditionSheet, sheet::Range::Rows(from, from + size - 1), insertAt - from,
                            0);
    book.Ranges().DeleteCells(cells::EditionSheet, sheet::Range::Rows(from, from + size - 1),
                              sheet::Shift::Up);
    book.SetMaxRow(lastRow, cells::EditionSheet);
    // Moving down, the deletion of the old rows above pulls the block up by its own size.
    return first >= insertAt ? insertAt : insertAt - size;
}

// Moves no row itself: it clears the flags in the records and leaves the layout to the reindexing
// at the end. The question has No as its default button, so a plain Enter changes nothing.
void BillCellCommands::KillOptions() {
    if (ui::MsgBox(T("Tous les postes optionnels vont être rétablis comme postes 'standards'. Le devis sera "
                     "automatiquement réindexé !") +
                       QStringLiteral("\r\r") + T("Confirmez-vous ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) != ui::vbYes)
        return;
    if (!state_.WPRObject || !state_.WPRCloneRecordset)
        return;
    ui::SetBusyCursor(true);
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    {
        // The block ends CursorBack before the tree reads the current record again below.
        const BillModel::CursorBack back(state_.WPRCloneRecordset);
        try {
            // Nulls are named apart because in SQL a null compared with <> 0 does not count as
            // true.
            state_.WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 0 WHERE WPRIsAnOption IS "
                               "NULL OR WPRIsAnOption <> 0"));
        } catch (const basic::Error& e) {
            ui::SetBusyCursor(false);
            qCWarning(lcQuotewin) << "bill: the options were not removed:" << e.what();
            ui::MsgBox(T("Les options n'ont pas pu être supprimées :") + QStringLiteral("\r") +
                           e.Description(),
                       ui::vbCritical, QString());
            return;
        }
    }
    ForMainOnly::SetGlobalPVIsWrong(-1);
    ui::SetBusyCursor(false);
    PosteTree& tree = window_.Tree();
    tree.ReadInformation(false);
    tree.ReloadingTree();
    // Last, once the flags are cleared and the tree reloaded, since the bill is rebuilt from the
    // tasks.
    window_.ReindexCurrentFile(true);
}

void BillCellCommands::MnuEditItemKillOptions_Click() {
    // Journaled before the question, so the entry is made even when the user answers No.
    state_.Journal(QStringLiteral("MnuEditItemKillOptions_Click()"));
    KillOptions();
}
