/*
 * Inserts the buffered branch into the quotation, beside the selected task or beneath it.
 * PasteTheTask lets the user choose the mode and does the follow-up work; PasteBranch goes through
 * the refusals, works out the new indexes and positions, and writes tasks, lines and sheet rows
 * under one buffer transaction before it touches the tree. AddPastedNodes then builds the nodes,
 * relying on entry k of the new indexes being the task at position first + k. BranchOperationDone
 * tells PasteTheTask whether the paste took place.
 */
#include "quotewin/tree/BranchPlan.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PasteTree.h"

#include <algorithm>
#include <map>

using namespace branchops;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

void RefuseLevel() {
    ui::MsgBox(T(QStringLiteral("Impossible de coller une tache à ce Niveau")), ui::vbExclamation);
}

void Refuse(const QString& text, int icon) {
    ui::MsgBox(T(text), icon, QString());
}

// The buffered branch as the task buffer holds it, in its own order: the root first.
struct Buffered {
    std::vector<QString> indexes;
    std::vector<int32_t> positions;
    // Starts as an option value, so an empty buffer looks like an option branch; whoever tests it
    // must also check that there are indexes.
    int rootOption = 1;
    int maxDepth = 0;
    // Stays true for an empty buffer, which therefore needs a test of its own.
    bool consecutive = true;
};

// Reads in rowid order, so the first row supplies the root's option and the first index its depth.
// A buffer that cannot be read is logged and treated as empty.
Buffered ReadBuffer() {
    Buffered b;
    try {
        BufferDatabase->ReadRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption FROM WordProc ORDER BY rowid"),
                                 {}, [&](const db::RowView& row) {
                                     if (b.indexes.empty())
                                         b.rootOption = row.Value(2).toInt();
                                     b.indexes.push_back(row.Value(0).toString());
                                     b.positions.push_back(row.Value(1).toInt());
                                     b.maxDepth = std::max(b.maxDepth, int(PosteTree::ReturnIndent(b.indexes.back())));
                                 });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the task buffer cannot be read:" << e.what();
        // Throws away rows collected before the error, so that half a branch is never pasted.
        b = Buffered{};
    }
    // A sorted copy makes the test independent of row order: 14, 12, 13 passes, while 12, 14 and
    // 12, 12 both fail.
    std::vector<int32_t> sorted = b.positions;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 1; k < sorted.size(); ++k)
        b.consecutive = b.consecutive && sorted[k] == sorted[k - 1] + 1;
    return b;
}

} // namespace

void PosteTreeBranches::PasteTheTask(bool& hasMerded) {
    const QString selected = tree_.CatalogTree->SelectedItem();
    // The total node is let through at this point, because pasting beneath it is possible; it is
    // refused further down once the same level has been chosen.
    if (selected.isEmpty() || PosteTree::IsReservedKey(selected) || PosteTree::KeyPosition(selected) < 0) {
        RefuseLevel();
        hasMerded = true;
        window_.GiveFocusTOActiveControl();
        return;
    }
    tree_.SeekPosition(PosteTree::KeyPosition(selected));
    ui::DoEvents();
    {
        PasteTree dialog(IndexForPaste, window_.isVisible() ? &window_ : nullptr);
        // Reset after the dialog was constructed with the earlier value. If it is still 3 when the
        // dialog closes, the test for 1 and 2 below ends the paste without a message.
        IndexForPaste = 3;
        ui::ShowModal(dialog);
    }
    if (IndexForPaste == 1 && selected.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0) {
        RefuseLevel();
        hasMerded = true;
        window_.GiveFocusTOActiveControl();
        return;
    }
    // 1 pastes at the same level, 2 as sub-tasks. Any other value is a cancellation, which leaves
    // hasMerded alone.
    if (IndexForPaste != 1 && IndexForPaste != 2)
        return;
    ui::SetBusyCursor(true);
    state_.PastingBranch = true;
    // Lowers the flag even when an exception leaves the function.
    struct Pasting {
        bool& flag;
        ~Pasting() { flag = false; }
    } pasting{state_.PastingBranch};
    if (IndexForPaste == 1)
        PasteBranchSameLevel();
    else
        PasteBranchAsChildren();
    // The guard acts only at the end of the function, so the flag is lowered here already for the
    // follow-up steps below.
    state_.PastingBranch = false;
    ui::SetBusyCursor(false);
    // A refused paste leaves the quotation exactly as it was, its figures included.
    if (!BranchOperationDone) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    window_.WriteRecalcInAllWPRRecords();
    ForMainOnly::SetGlobalPVIsWrong(-1);
    tree_.ReadInformation(false);
    window_.GiveFocusTOActiveControl();
}

void PosteTreeBranches::PasteBranchSameLevel() {
    PasteBranch(false);
}

void PosteTreeBranches::PasteBranchAsChildren() {
    PasteBranch(true);
}

// Both modes run through here. They differ in the level of the new root, in the position of the
// first pasted row and in how the first node is attached.
void PosteTreeBranches::PasteBranch(bool asSubTasks) {
    // Cleared first, so that each early return and the failure handler report a paste that was not
    // done.
    BranchOperationDone = false;
    const int32_t position = PosteTree::KeyPosition(tree_.CatalogTree->SelectedItem());
    tree_.SeekPosition(position);
    const QString targetIndex = tree_.SelectedTaskIndex(tree_.CatalogTree->SelectedItem());
    const std::optional<BranchPlan> target = ReadBranch(targetIndex);
    // Ends the long operation and enables the windows again; the refusals and cancelled questions
    // below leave through it.
    const auto giveBack = [this] {
        LongOperationRunning = false;
        ForMainOnly::EnableAllWindows(true);
    };
    if (!target) {
        giveBack();
        return;
    }
    const sheet::Workbook* rowBuffer = PosteTree::BufferBook ? PosteTree::BufferBook() : nullptr;
    const Buffered buffered = BufferDatabase ? ReadBuffer() : Buffered{};
    const bool optionBranch = buffered.rootOption == 1 || buffered.rootOption == 3;
    const int16_t depth = target->depth;
    // The refusals, all before anything changes.
    if (position == 0 && !asSubTasks) {
        Refuse(QStringLiteral("Il est impossible de coller des données au même niveau que le total général d'un devis !"),
               ui::vbExclamation);
        return giveBack();
    }
    // The test for indexes is needed because rootOption starts at 1: an empty buffer should get
    // the message about missing data instead of this one.
    if (optionBranch && asSubTasks && !buffered.indexes.empty()) {
        Refuse(QStringLiteral("Il est impossible de coller au 'Niveau suivant' des données qui sont totalement en "
                              "option.") +
                   QStringLiteral("\r\r") +
                   T(QStringLiteral("Collez les au 'Même niveau', supprimez l'option et déplacez les à l'aide d'un "
                                    "nouveau Couper/Coller SVP !")),
               ui::vbCritical);
        return giveBack();
    }
    // The order of the tests matters: the pointer first, then the number of sheets, and only then
    // the cells.
    if (!rowBuffer || rowBuffer->NumSheets() < 2 || rowBuffer->NumberSRC(1, 1, 1) == 0 ||
        rowBuffer->NumberSRC(1, 1, 2) == 0) {
        Refuse(QStringLiteral("Le tampon de copie ne comporte aucune donnée. Effectuez un 'Copier' ou un 'Couper' au "
                              "préalable SVP."),
               ui::vbCritical);
        return giveBack();
    }
    if (target->options.front() != 0) {
        Refuse(QStringLiteral("Il est impossible de coller directement dans une zone en option. Enlevez l'option, "
                              "collez les données et replacez en option SVP."),
               ui::vbCritical);
        return giveBack();
    }
    // Collects the positions above the target whose option value is exactly 1; a 3 is passed over.
    // Using the position as subscript is valid because ReadBranch accepted the plan.
    std::vector<int32_t> optionsBefore;
    for (int32_t p = 0; p < position; ++p)
        if (target->allOptions[size_t(p)] == 1)
            optionsBefore.push_back(p);
    const std::optional<PosteBill::PasteRows> rows =
        window_.Bill().PlanPasteRows(position, target->last(), asSubTasks, optionsBefore, *rowBuffer);
    if (!rows)
        return giveBack();
    // Agreeing has a price: the target's own Minute rows are deleted in the transaction below.
    // That is why No is the default button.
    if (rows->becomesBranch &&
        ui::MsgBox(window_.Bill().BecomesBranchQuestion(*rows), ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                   QString()) != ui::vbYes)
        return giveBack();
    const int n = int(buffered.indexes.size());
    // Depths count relative to the buffered root. With a root at 3, a deepest task at 5 and a
    // target at 6, pasting as sub-tasks gives 5 - 3 + 6 = 8 and is refused; at the same level it
    // gives 7 and the deepest task lands on level 8.
    const int rootDepth = n > 0 ? PosteTree::ReturnIndent(buffered.indexes.front()) : 0;
    // A paste as sub-tasks puts the new root one level below the target, a paste at the same
    // level at the target's own level.
    if (n > 0 && buffered.maxDepth - rootDepth + depth - (asSubTasks ? 0 : 1) >= 8) {
        ui::MsgBox(T(QStringLiteral("En collant votre copie ici, ")) + QLatin1Char('\r') +
                       T(QStringLiteral("vous dépasserez les 8 niveaux d'imbrications possible")) + QLatin1Char('\r') +
                       T(QStringLiteral("Recommencez")),
                   ui::vbExclamation);
        return giveBack();
    }
    // All positions are moved by one constant shift, so a gap in the buffer would become a gap in
    // the quotation, which ReadBranch would then reject.
    if (n == 0 || !buffered.consecutive) {
        ui::MsgBox(T(QStringLiteral("Le tampon de copie ne contient")) + QLatin1Char('\r') +
                       T(QStringLiteral("aucune ligne !")),
                   ui::vbExclamation);
        return giveBack();
    }
    // The new root's pair follows the highest existing sibling pair.
    const QString parentPrefix = asSubTasks ? targetIndex.left(2 * depth) : targetIndex.left(2 * depth - 2);
    const int level = asSubTasks ? depth + 1 : depth;
    // Ends as the highest index under the parent, possibly a descendant of the last sibling; its
    // pair at this level is still that sibling's number. A target without sub-tasks stays as
    // found, and the numbering then starts from 0.
    QString found = targetIndex;
    for (const QString& key : target->allIndexes)
        if (key < SiblingProbe(parentPrefix) && key > found)
            found = key;
    LastSiblingNumber = std::max(0, LevelPair(found, level));
    // A last number of 253 still leaves room for one more; from 254 on the paste is refused.
    if (LastSiblingNumber > 253) {
        PosteTree::TellSubTaskLimit();
        return giveBack();
    }
    const QString newRootPrefix = found.left(2 * level - 2) + NextSiblingPair(LastSiblingNumber);
    // For a target branch at positions 4 to 6, sub-tasks start at 5 and a sibling at 7. Beneath
    // the target the new root thus comes first on screen although its pair is the highest: the
    // order follows the position, not the index.
    const int32_t first = asSubTasks ? position + 1 : target->last() + 1;
    const int32_t bufferFirst = *std::min_element(buffered.positions.begin(), buffered.positions.end());

    QuotationSlot* slot = window_.OwnSlot();
    // The open task is closed only if it is the target and is about to turn into a branch, as its
    // lines are then deleted.
    if (asSubTasks && rows->becomesBranch && slot && slot->OpenMinuteTaskKeys == targetIndex) {
        window_.BuildUp().CloseTheTask(true, true, false);
        ui::DoEvents();
    }
    PosteTree::TreeOperation operation(tree_, QStringLiteral("Collage poste ou branche..."));
    const std::unique_ptr<sheet::Workbook> billSnapshot = state_.BillBook->Clone();
    // These must equal the keys that the SQL expression below produces, because AddPastedNodes
    // looks up the inserted rows by them.
    std::vector<QString> newIndexes;
    for (const QString& key : buffered.indexes)
        newIndexes.push_back(RebasedIndex(newRootPrefix, key, rootDepth));
    try {
        BufferTransaction transaction(slot->QuotationFilePaths);
        db::Database& buffer = transaction.Db();
        // The list is used twice in the INSERT, as target and as source columns, which keeps both
        // sides in the same order.
        const QString taskColumns = BufferColumns(
            buffer, QStringLiteral("WordProc"),
            {QStringLiteral("WPRIndex"), QStringLiteral("WPRPosOnScreen"), QStringLiteral("WPRWholeMinuteIndex"),
             QStringLiteral("WPRIsAnOption"), QStringLiteral("WPRFullPath")});
        const QString lineColumns = BufferColumns(buffer, QStringLiteral("Minute"), {QStringLiteral("TaskIndex")});
        // The new key of a buffered key, in SQL.
        const QString rebased = QStringLiteral("substr(? || substr(%1, ?) || '0000000000000000', 1, 16)");
        // A task that becomes a branch gives up its own lines.
        if (rows->becomesBranch)
            buffer.Execute(QStringLiteral("DELETE FROM quote.Minute WHERE TaskIndex = ?"), {targetIndex});
        // Makes room before the insertion: with three tasks and first at 7, the task at 7 moves to
        // 10 and positions 7 to 9 are free.
        buffer.Execute(QStringLiteral("UPDATE quote.WordProc SET WPRPosOnScreen = WPRPosOnScreen + ? "
                                      "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
                       {n, first, kFirstNonTaskPosition});
        buffer.Execute(QStringLiteral("DELETE FROM quote.Minute WHERE TaskIndex IN (SELECT WPRIndex FROM main.WordProc)"));
        // With a buffered root at depth 2 and the new prefix "010507", the key 0203040000000000
        // keeps what follows its fourth character and becomes 0105070400000000. Positions 12 to 14
        // pasted at 7 are lowered by 5 to 7 to 9. A root with option 3 arrives as 1; the other
        // tasks keep their value.
        buffer.Execute(QStringLiteral("INSERT INTO quote.WordProc (WPRIndex, WPRPosOnScreen, WPRWholeMinuteIndex, "
                                      "WPRIsAnOption, %1) SELECT %2, WPRPosOnScreen - ?, 0, "
                                      "CASE WHEN rowid = (SELECT MIN(rowid) FROM main.WordProc) AND WPRIsAnOption = 3 "
                                      "THEN 1 ELSE WPRIsAnOption END, %1 FROM main.WordProc")
                           .arg(taskColumns, rebased.arg(QStringLiteral("WPRIndex"))),
                       {newRootPrefix, 2 * rootDepth + 1, bufferFirst - first});
        // Takes only lines whose task is in the buffer, and rebases them with the same two values
        // as the tasks, so that they still belong together.
        buffer.Execute(QStringLiteral("INSERT INTO quote.Minute (TaskIndex, %1) SELECT %2, %1 FROM main.Minute "
                                      "WHERE TaskIndex IN (SELECT WPRIndex FROM main.WordProc)")
                           .arg(lineColumns, rebased.arg(QStringLiteral("TaskIndex"))),
                       {newRootPrefix, 2 * rootDepth + 1});
        // Gives the buffered root the same option value that its pasted copy received.
        buffer.Execute(QStringLiteral("UPDATE main.WordProc SET WPRIsAnOption = 1 "
                                      "WHERE rowid = (SELECT MIN(rowid) FROM main.WordProc) AND WPRIsAnOption = 3"));
        // Comes before the commit, so that an error in the sheet prevents the database changes
        // from being committed.
        window_.Bill().PasteTaskRowsFromBuffer(*rows, *rowBuffer);
        transaction.Commit();
    } catch (const std::exception& e) {
        RestoreAfterFailure(*billSnapshot, e);
        return;
    }
    // The nodes from the end, so that no two ever share a key.
    for (int32_t p = target->taskCount() - 1; p >= first; --p)
        if (tree_.CatalogTree->Exists(PosteTree::NodeKey(p)))
            tree_.CatalogTree->SetKey(PosteTree::NodeKey(p), PosteTree::NodeKey(p + n));
    // Needs the keys from first onwards to be free, hence after the shift. The target's own key is
    // unaffected, as its position lies below first.
    AddPastedNodes(PosteTree::NodeKey(position), asSubTasks, first, newIndexes);
    // Set only after the commit and the new nodes; PasteTheTask marks the quotation as changed on
    // the strength of it.
    BranchOperationDone = true;
    tree_.ReadInformation(false);
    operation.HandOver();
    window_.Bill().RebuildBordereauRows(0);
    tree_.ColourTreeNodes();
}

// Reads the committed rows back from the quotation and adds one node per index. The indexes must
// come in screen order with each parent ahead of its sub-tasks.
void PosteTreeBranches::AddPastedNodes(const QString& target, bool asSubTasks, int32_t first,
                               const std::vector<QString>& indexes) {
    struct Look {
        QString label;
        bool forced = false, byTotal = false, option = false;
    };
    // Keyed by index, so the order in which the rows are read does not matter.
    std::map<QString, Look> looks;
    state_.WPRObject->ReadRows(
        QStringLiteral("SELECT WPRIndex, WPRLabel, WPRForcedMode, WPRByTotal, WPRIsAnOption FROM WordProc "
                       "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
        {first, first + int32_t(indexes.size())}, [&](const db::RowView& row) {
            const int option = row.Value(4).toInt();
            looks[row.Value(0).toString()] = {row.Value(1).toString(), row.Value(2).toBool(), row.Value(3).toBool(),
                                              option == 1 || option == 3};
        });
    // The last node of each depth met so far: the parent of the next deeper one.
    std::map<int, QString> lastAtDepth;
    std::vector<QString> keys;
    for (size_t k = 0; k < indexes.size(); ++k) {
        const QString key = PosteTree::NodeKey(first + int32_t(k));
        const int d = PosteTree::ReturnIndent(indexes[k]);
        // An index that was not read gets an empty entry from the map, and so a node without a
        // label.
        const Look& look = looks[indexes[k]];
        // The root goes right after the target, or beneath it, in front of an existing first child
        // to match position + 1. Every other node becomes a child of the latest node one level up:
        // with depths 3, 4, 4, 5 the fourth hangs under the third.
        if (k == 0 && !asSubTasks)
            tree_.CatalogTree->Add(target, ui::tvwNext, key, look.label);
        else if (k == 0 && tree_.CatalogTree->Children(target) == 0)
            tree_.CatalogTree->Add(target, ui::tvwChild, key, look.label);
        else if (k == 0)
            tree_.CatalogTree->Add(tree_.CatalogTree->Child(target), ui::tvwPrevious, key, look.label);
        else
            tree_.CatalogTree->Add(lastAtDepth[d - 1], ui::tvwChild, key, look.label);
        // Replaces the previous node of this depth, so that deeper ones that follow attach to the
        // new one.
        lastAtDepth[d] = key;
        keys.push_back(key);
    }
    // A second pass, so that each node already has its sub-tasks when its pictures are set.
    for (size_t k = 0; k < keys.size(); ++k) {
        const Look& look = looks[indexes[k]];
        tree_.SetTaskPictures(keys[k], look.forced, look.byTotal, look.option);
    }
    // The target has sub-tasks now, so its pictures are set anew; PasteBranch has already refused
    // a target with an option.
    if (asSubTasks)
        tree_.SetTaskPictures(target, false, false, false);
    if (!keys.empty())
        tree_.CatalogTree->EnsureVisible(keys.front());
}
