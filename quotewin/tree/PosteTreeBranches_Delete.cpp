/*
 * Builds the plan of a branch, decides whether the branch may go and deletes it from the
 * quotation. ReadBranch reads all tasks in screen order and rejects a quotation whose positions
 * are not sound; BranchToRemove adds the refusals and closes an open task of the branch. KillTask
 * asks the user, deletes tasks, lines and bill rows under one workspace transaction, and changes
 * the tree nodes only after the commit. Gapless positions are what holds it together, since node
 * keys and vector subscripts are both derived from them.
 */
#include "quotewin/tree/BranchPlan.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

using namespace branchops;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

bool IsTotalKey(const QString& key) {
    return key.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0;
}

bool IsOrdinary(int option) {
    return option == 0;
}

} // namespace

// Reads every task row once, in position order. All of them go into allIndexes and allOptions,
// where the subscript equals the position as long as the plan is sound; those under the prefix
// also go into indexes and options. A single misplaced row voids the whole plan: the user is told
// to reindex and the caller gets nullopt.
std::optional<PosteTreeBranches::BranchPlan> PosteTreeBranches::ReadBranch(const QString& index) {
    BranchPlan plan;
    plan.index = index;
    plan.depth = PosteTree::ReturnIndent(index);
    // Each level takes two characters of the sixteen, so at depth 3 the first six identify the
    // branch and are shared by all its descendants.
    plan.prefix = index.left(2 * plan.depth);
    bool sound = index.size() == 16 && plan.depth > 0;
    // Duplicates fail as well as gaps: positions 0, 1, 1 meet an expected 2 at the third row. An
    // FF or ZZ key skips the increment, which no longer matters because the plan is unsound by
    // then.
    int32_t expected = 0;
    state_.WPRObject->ReadRows(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRLabel FROM WordProc "
                       "WHERE WPRPosOnScreen < ? ORDER BY WPRPosOnScreen, WPRIndex"),
        {kFirstNonTaskPosition}, [&](const db::RowView& row) {
            const QString key = row.Value(0).toString();
            const int32_t position = row.Value(1).toInt();
            const int option = row.Value(2).toInt();
            // Rows under "FF" or "ZZ" are no tasks; positions are 0, 1, 2 ... without a gap.
            if (key.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) ||
                key.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive) || position != expected++)
                sound = false;
            plan.allIndexes.push_back(key);
            plan.allOptions.push_back(option);
            // Leaves the callback for this row only; the reading goes on with the next one.
            if (!key.startsWith(plan.prefix))
                return;
            if (plan.indexes.empty()) {
                plan.position = position;
                plan.label = row.Value(3).toString();
            } else if (position != plan.position + int32_t(plan.indexes.size())) {
                // The branch must be one unbroken run, because later steps treat it as a start
                // position and a count. With the root at 4 and two rows collected, the next one
                // has to be at 6.
                sound = false;
            }
            plan.indexes.push_back(key);
            plan.options.push_back(option);
        });
    // The first row under the prefix has to be the root itself, so a missing root or a sub-task
    // placed above it also fails.
    if (plan.indexes.empty() || plan.indexes.front() != index)
        sound = false;
    if (!sound) {
        ui::MsgBox(T(QStringLiteral("Les postes ne sont pas correctement positionnés. Il est nécessaire de "
                                    "réindexer le devis !")),
                   ui::vbCritical, QString());
        return std::nullopt;
    }
    return plan;
}

// Returns true when the branch must stay, after having told the user why; the caller adds no
// message of its own.
bool PosteTreeBranches::RefuseDeletion(const BranchPlan& plan) {
    if (plan.position == 0) {
        ui::MsgBox(T(QStringLiteral("Il est impossible de supprimer le premier poste d'un devis !")), ui::vbCritical,
                   QString());
        return true;
    }
    // Looks at the root alone: with 1 or 3 there, the whole branch is taken as an option.
    if (plan.options.front() == 1 || plan.options.front() == 3) {
        ui::MsgBox(T(QStringLiteral("Le poste (ou la branche) sélectionné(e) est totalement en option. Enlevez "
                                    "l'option avant de le détruire SVP !")),
                   ui::vbExclamation, QString());
        return true;
    }
    // The parent and its direct children that are no options: fewer than three, and the task is
    // the one sub-task that keeps the parent a branch.
    const QString parent = ParentPrefix(plan.index);
    // The parent matches its own prefix and is counted too. Parent, selected task and one ordinary
    // sibling make 3, which allows the deletion; without that sibling the count stops at 2.
    int counted = 0;
    for (size_t k = 0; k < plan.allIndexes.size() && counted < 3; ++k) {
        // The padding serves the deepest level: with a parent prefix of 14 characters the pair
        // tested starts at offset 16, just past the end of the index, and would otherwise come
        // back empty instead of "00".
        const QString key = plan.allIndexes[k] + QStringLiteral("0000");
        if (key.startsWith(parent) && key.mid(parent.size() + 2, 2) == QLatin1String("00") &&
            IsOrdinary(plan.allOptions[k]))
            ++counted;
    }
    if (counted < 3) {
        ui::MsgBox(T(QStringLiteral("Le poste que vous souhaitez détruire constitue l'unique poste qui ne soit pas "
                                    "en option dans la branche considérée.")) +
                       QStringLiteral("\r\r") +
                       T(QStringLiteral("Il est impossible de le détruire sans détruire la branche entière à moins "
                                        "d'employer le mode 'Réorganisation' en pressant le bouton approprié.")),
                   ui::vbExclamation, QString());
        return true;
    }
    return false;
}

// On a refusal this also ends the long operation, enables the windows and returns the focus, so
// CutBranchToBuffer and KillTask can simply stop when they get nullopt.
std::optional<PosteTreeBranches::BranchPlan> PosteTreeBranches::BranchToRemove(const QString& index) {
    std::optional<BranchPlan> plan = ReadBranch(index);
    if (!plan || RefuseDeletion(*plan)) {
        LongOperationRunning = false;
        ForMainOnly::EnableAllWindows(true);
        window_.GiveFocusTOActiveControl();
        return std::nullopt;
    }
    QuotationSlot* slot = window_.OwnSlot();
    // The prefix test also catches an open sub-task of the branch. It is closed while its rows
    // still exist.
    if (slot && slot->OpenMinuteTaskKeys.startsWith(plan->prefix)) {
        window_.BuildUp().CloseTheTask(true, true, false);
        ui::DoEvents();
    }
    return plan;
}

// Expects the plan made before the removal, since its positions and task count refer to the old
// numbering.
void PosteTreeBranches::RemoveBranchNodes(const BranchPlan& plan) {
    const QString root = PosteTree::NodeKey(plan.position);
    if (tree_.CatalogTree->Exists(root))
        tree_.CatalogTree->Remove(root);
    // With positions 4 to 6 removed out of 10, the nodes 7, 8 and 9 become 4, 5 and 6. Going
    // downwards could collide: with only one node removed, 9 would ask for key 8 while that is
    // still in use.
    const int32_t removed = int32_t(plan.indexes.size());
    // Upwards: the keys below the gap are free by now.
    for (int32_t p = plan.last() + 1; p < plan.taskCount(); ++p)
        if (tree_.CatalogTree->Exists(PosteTree::NodeKey(p)))
            tree_.CatalogTree->SetKey(PosteTree::NodeKey(p), PosteTree::NodeKey(p - removed));
}

void PosteTreeBranches::SelectAfterRemoval(int32_t oldPosition) {
    // The task just above the gap has kept its position, so the old number minus one is still
    // valid; the lower bound of 0 keeps it in range.
    const int32_t position = std::max(0, oldPosition - 1);
    tree_.SeekPosition(position);
    const QString key = PosteTree::NodeKey(position);
    if (tree_.CatalogTree->Exists(key)) {
        tree_.CatalogTree->SetSelectedItem(key);
        if (tree_.CatalogTree->Children(key) == 0)
            tree_.CatalogTree->SetExpandedImage(key, PosteTree::PicTask);
    }
    tree_.ReadInformation(false);
}

// Expects the database transaction to be over: KillTask rolls back before it rethrows, and in cut
// and paste the BufferTransaction has gone out of scope when the handler runs. The tree is
// reloaded as a whole, so nodes changed halfway need no undoing one by one.
void PosteTreeBranches::RestoreAfterFailure(const sheet::Workbook& billSnapshot, const std::exception& error) {
    qCWarning(lcQuotewin) << "tree: the branch operation was undone:" << error.what();
    window_.Bill().CellCommands().RestoreBordereauBackup(billSnapshot);
    tree_.ReloadingTree();
    // Only basic::Error offers a Description; other exceptions show their what() text, read as
    // UTF-8.
    const auto* e = dynamic_cast<const basic::Error*>(&error);
    QuotationSlot* slot = window_.OwnSlot();
    ui::MsgBox(T(QStringLiteral("L'opération n'a pas pu être menée à bien sur le devis ")) +
                   (slot ? slot->QuotationFilePaths : QString()) + QStringLiteral(" :\r") +
                   (e ? e->Description() : QString::fromUtf8(error.what())) + QLatin1Char('\r') +
                   T(QStringLiteral("Le devis est resté tel qu'il était.")),
               ui::vbCritical);
}

void PosteTreeBranches::KillTask() {
    const QString selected = tree_.CatalogTree->SelectedItem();
    if (selected.isEmpty() || IsTotalKey(selected) || PosteTree::IsReservedKey(selected)) {
        ui::MsgBox(T(QStringLiteral("Impossible de détruire la tache du premier Niveau")), ui::vbExclamation,
                   T(QStringLiteral("Destruction impossible")));
        window_.GiveFocusTOActiveControl();
        return;
    }
    const QString index = tree_.SelectedTaskIndex(selected);
    // Serves the question alone. If the label cannot be read it stays empty and the deletion is
    // still offered.
    QString label;
    try {
        label = state_.WPRCloneRecordset->Fields(QStringLiteral("WPRLabel")).asText();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the task to delete has no label:" << e.what();
    }
    // The second button, Cancel, is the default, so pressing Enter by reflex deletes nothing.
    if (ui::MsgBox(T(QStringLiteral("Voulez-vous vraiment détruire le poste ")) + label +
                       T(QStringLiteral(" ainsi que les éventuels les sous postes associés ?")),
                   ui::vbOKCancel | ui::vbQuestion | ui::vbDefaultButton2,
                   T(QStringLiteral("Détruire poste"))) != ui::vbOK)
        return;
    const std::optional<BranchPlan> plan = BranchToRemove(index);
    if (!plan)
        return;
    const std::optional<PosteBill::BranchRows> rows = window_.Bill().PlanBranchRows(plan->position, plan->options);
    if (!rows)
        return;
    PosteTree::TreeOperation operation(tree_, QStringLiteral("Effacement de postes..."));
    const std::unique_ptr<sheet::Workbook> billSnapshot = state_.BillBook->Clone();
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    try {
        // Stands outside the inner try: if the transaction cannot be started, there is none to
        // roll back, and only the outer handler runs.
        workspace->BeginTrans();
        try {
            db::Database& tasks = *state_.WPRObject;
            const QVariantList branch{int(plan->prefix.size()), plan->prefix};
            tasks.Execute(QStringLiteral("DELETE FROM Minute WHERE substr(TaskIndex, 1, ?) = ?"), branch);
            // The position limit spares rows that share the prefix but lie at or beyond
            // kFirstNonTaskPosition.
            tasks.Execute(QStringLiteral("DELETE FROM WordProc WHERE substr(WPRIndex, 1, ?) = ? AND WPRPosOnScreen < ?"),
                          {int(plan->prefix.size()), plan->prefix, kFirstNonTaskPosition});
            // Closes the gap, as ReadBranch demands positions without holes. After removing 4 to
            // 6, the task at 7 moves up by 3 to 4.
            tasks.Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen - ? "
                                         "WHERE WPRPosOnScreen > ? AND WPRPosOnScreen < ?"),
                          {int(plan->indexes.size()), plan->last(), kFirstNonTaskPosition});
            // Done before the commit, so that a failure in the sheet also rolls back the database
            // rows.
            window_.Bill().DeleteTaskRows(*rows, plan->options);
            workspace->CommitTrans();
        } catch (...) {
            workspace->Rollback();
            throw;
        }
    } catch (const std::exception& e) {
        RestoreAfterFailure(*billSnapshot, e);
        return;
    }
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    // The tree follows only once the commit has succeeded.
    RemoveBranchNodes(*plan);
    SelectAfterRemoval(plan->position);
    window_.WriteRecalcInAllWPRRecords();
    ForMainOnly::SetGlobalPVIsWrong(-1);
    operation.HandOver();
    window_.Bill().RebuildBordereauRows(-1);
}
