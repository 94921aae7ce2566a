// Reorganisation mode of the task tree (view T): the tree alone, each task with its item code and
// its designation, rearranged by dragging (PosteTreeReorganisation_Drag.cpp) without a write; leaving the
// view computes the whole new arrangement from the tree, checks it, and writes it back in one transaction
// once the user confirms it, then reindexes the quotation.
#include "quotewin/tree/PosteTreeReorganisation.h"
#include "quotewin/tree/PosteTreeBranches.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/ReorgNodeTag.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int32_t kFirstNonTaskPosition = 20000;
constexpr int kMostNodes = 20000;
// The total and seven levels of tasks.
constexpr int kDeepestStep = 7;
const QString kRootIndex = QStringLiteral("0100000000000000");

// What a node of view T shows: the item code and, between brackets, the designation on one line.
QString ReorganisationText(const QString& code, const QString& designation, bool withDescription) {
    if (!withDescription)
        return code;
    QString oneLine = designation;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return code + QStringLiteral(" [") + oneLine.trimmed() + QStringLiteral("] ");
}

QString HexPair(int n) {
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

// The transaction of the rewrite: rolled back unless committed, on every way out.
class RewriteTransaction {
public:
    explicit RewriteTransaction(db::WorkspacePtr workspace) : workspace_(std::move(workspace)) {
        workspace_->BeginTrans();
    }
    ~RewriteTransaction() {
        if (!open_)
            return;
        try {
            workspace_->Rollback();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "reorganisation: the rollback failed:" << e.what();
        }
    }
    RewriteTransaction(const RewriteTransaction&) = delete;
    RewriteTransaction& operator=(const RewriteTransaction&) = delete;
    void Commit() {
        workspace_->CommitTrans();
        open_ = false;
    }

private:
    db::WorkspacePtr workspace_;
    bool open_ = true;
};

// The window closes once the view switch that built the tree is over: a close asked while the
// switch still runs would be refused.
void CloseOnceIdle(QPointer<Poste> window) {
    QTimer::singleShot(0, window, [window] {
        if (!window)
            return;
        if (window->State().RunningRecall || LongOperationRunning)
            CloseOnceIdle(window);
        else
            window->MnuFileItem_Click(3);
    });
}

} // namespace

PosteTreeReorganisation::PosteTreeReorganisation(PosteTree& tree, Poste& window, PosteState& state)
    : PosteArea(window, state), tree_(tree) {}

void PosteTreeReorganisation::BuildReorganisationTree(bool withDescriptions) {
    const PosteTree::CursorPlace place = tree_.NoteCursor();
    InReorganisation = withDescriptions;
    tree_.CatalogTree->setVisible(false);
    tree_.CatalogTree->Clear();
    bool failed = false;
    QString failure;
    {
        // The nodes come in screen order: no expand events, no repaint until the last one.
        const QSignalBlocker quiet(tree_.CatalogTree);
        tree_.CatalogTree->setUpdatesEnabled(false);
        try {
            if (!state_.WPRObject || !state_.WPRObject->IsOpen())
                basic::Raise(3420, QStringLiteral("Objet incorrect ou plus défini."));
            std::array<QString, 9> lastOfDepth;
            int nodes = 0;
            bool stop = false;
            state_.WPRObject->ReadRows(
                QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines, WPRIsAnOption, "
                               "WPRForcedMode, WPRByTotal FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
                {}, [&](const db::RowView& row) {
                    const int32_t position = int32_t(row.Number(1));
                    if (stop || position >= kFirstNonTaskPosition || nodes >= kMostNodes) {
                        stop = true;
                        return;
                    }
                    const QString index = row.Text(0);
                    const int depth = PosteTree::RenumberingDepth(index);
                    // A row of a damaged file whose index has lost its shape is no task.
                    if (index.size() != 16 || depth < 1) {
                        qCWarning(lcQuotewin) << "reorganisation: row" << position << "is no task:" << index;
                        return;
                    }
                    const QString key = PosteTree::NodeKey(position);
                    const QString text = ReorganisationText(row.Text(2), row.Text(3), withDescriptions);
                    const int16_t option = int16_t(row.Number(4));
                    if (depth == 1) {
                        tree_.AddTaskNode(QString(), key, text, false, false, false);
                    } else {
                        const QString& parent = lastOfDepth[size_t(depth - 1)];
                        if (parent.isEmpty())
                            basic::Raise(ui::treeerr::BadIndentation,
                                         QStringLiteral("Mauvaise mise en retrait du plan"));
                        tree_.AddTaskNode(parent, key, text, row.Number(5) != 0, row.Number(6) != 0,
                                          option == 1 || option == 3);
                    }
                    // A node without a tag reads as a task of no option mark.
                    if (option != 0)
                        tree_.CatalogTree->SetTag(key, reorgnode::TaskTag(option));
                    lastOfDepth[size_t(depth)] = key;
                    for (size_t deeper = size_t(depth) + 1; deeper < lastOfDepth.size(); ++deeper)
                        lastOfDepth[deeper].clear();
                    ++nodes;
                });
            tree_.CatalogTree->ExpandAll();
            tree_.CatalogTree->SetLabelEdit(false);
            const QString first = tree_.CatalogTree->FirstRoot();
            if (!first.isEmpty())
                tree_.CatalogTree->SetSelectedItem(first);
        } catch (const basic::Error& e) {
            failed = true;
            failure = e.Description();
        }
        tree_.CatalogTree->setUpdatesEnabled(true);
    }
    tree_.CatalogTree->setVisible(true);
    tree_.PutCursorBack(place);
    if (!failed)
        return;
    qCWarning(lcQuotewin) << "reorganisation: the tree was not built:" << failure;
    InReorganisation = false;
    ui::MsgBox(T(QStringLiteral("Votre fichier est endommagé. Réindexez le SVP !")) +
                   QStringLiteral("\r\n\r\n") + failure,
               ui::vbCritical, T(QStringLiteral("ERREUR")));
    CloseOnceIdle(QPointer<Poste>(&window_));
}

PosteTreeReorganisation::ReorganisationPlan PosteTreeReorganisation::ComputeReorganisedIndexes() {
    ReorganisationPlan plan;
    // The rows the node keys name, and which of them had sub-tasks.
    struct OldRow {
        int64_t rowNumber = 0;
        QString index;
    };
    QHash<int32_t, OldRow> rows;
    std::vector<QString> indexes;
    state_.WPRObject->ReadRows(
        QStringLiteral("SELECT rowid, WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRPosOnScreen >= 0 AND "
                       "WPRPosOnScreen < ?"),
        {kFirstNonTaskPosition}, [&](const db::RowView& row) {
            OldRow old{int64_t(row.Number(0)), row.Text(1)};
            indexes.push_back(old.index);
            rows.insert(int32_t(row.Number(2)), std::move(old));
        });
    // In index order a task's sub-tasks directly follow it.
    std::sort(indexes.begin(), indexes.end());
    QSet<QString> hadSubTasks;
    for (size_t i = 0; i + 1 < indexes.size(); ++i) {
        const QString prefix = PosteTreeBranches::SignificantPrefix(indexes[i]);
        if (indexes[i + 1] != indexes[i] && indexes[i + 1].startsWith(prefix))
            hadSubTasks.insert(indexes[i]);
    }

    const QString root = tree_.CatalogTree->FirstRoot();
    if (root.isEmpty())
        return plan;
    QHash<QString, QString> newIndexOf{{root, kRootIndex}};
    QHash<QString, int> subTasks;
    // The nodes of the path from the total down to the node being placed.
    std::vector<QString> path{root};
    // The walk in the new screen order: a node, then its sub-tree.
    std::vector<std::pair<QString, int>> pending;
    const auto pushChildren = [&](const QString& key, int step) {
        std::vector<QString> children;
        for (QString child = tree_.CatalogTree->Child(key); !child.isEmpty();
             child = tree_.CatalogTree->Next(child))
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, step);
    };
    pushChildren(root, 1);
    int32_t position = 0;
    std::vector<QString> keys;
    while (!pending.empty()) {
        const auto [key, step] = pending.back();
        pending.pop_back();
        path.resize(size_t(step));
        path.push_back(key);
        if (PosteTree::IsReservedKey(key))
            continue;
        const QString parent = path[size_t(step - 1)];
        if (step > kDeepestStep)
            ui::MsgBox(
                T(QStringLiteral("Attention - Vous avez dépassé les 8 niveaux. Les postes se trouvant sur "
                                 "les niveaux supplémentaires seront placés au niveaux le plus bas")),
                ui::vbExclamation);
        // Below the eighth level a task follows the tasks placed before it on the eighth level,
        // under the task of the seventh.
        const QString placedUnder = step > kDeepestStep ? path[size_t(kDeepestStep - 1)] : parent;
        const int pairs = std::min(step, kDeepestStep);
        const int rank = ++subTasks[placedUnder];
        if (rank > PosteTree::MostSubTasks)
            plan.tooManySubTasks = true;
        ReorganisedTask task;
        task.newIndex = (newIndexOf.value(placedUnder).left(2 * pairs) + HexPair(std::min(rank, 255)))
                            .leftJustified(16, u'0', true);
        newIndexOf.insert(key, task.newIndex);
        task.newPosition = ++position;

        // An option is shown as one (a forced or by-total task's picture hides its mark); a
        // sub-task made under an option stays so while an option holds it.
        const QVariant tag = tree_.CatalogTree->Tag(key);
        const int16_t stored = reorgnode::StoredOption(tag);
        const int picture = tree_.CatalogTree->Image(key);
        const int selected = tree_.CatalogTree->SelectedImage(key);
        const bool shownAsOption = selected == PosteTree::PicOption ||
                                   selected == PosteTree::PicOptionBranchOpen ||
                                   ((picture == PosteTree::PicForced || picture == PosteTree::PicByTotal) &&
                                    (stored == 1 || stored == 3));
        if (shownAsOption) {
            task.isAnOption =
                tree_.CatalogTree->SelectedImage(parent) == PosteTree::PicOptionBranchOpen ? 3 : 1;
        } else if (stored == 2) {
            const bool insideOption = std::any_of(path.begin(), path.end() - 1, [&](const QString& above) {
                return tree_.CatalogTree->SelectedImage(above) == PosteTree::PicOptionBranchOpen;
            });
            task.isAnOption = insideOption ? 2 : 0;
        }

        if (reorgnode::IsNewTask(tag)) {
            task.label = reorgnode::NewTaskLabelOf(tag);
            task.unit = reorgnode::NewTaskUnitOf(tag);
            task.quantity = reorgnode::NewTaskQuantityOf(tag);
        } else {
            const auto old = rows.constFind(PosteTree::KeyPosition(key));
            if (!key.endsWith(QLatin1Char('A')) || old == rows.constEnd())
                basic::Raise(3021, T(QStringLiteral("Aucun enregistrement en cours.")) +
                                       QStringLiteral(" (") + key + QLatin1Char(')'));
            task.rowNumber = old->rowNumber;
            task.oldIndex = old->index;
        }
        plan.tasks.push_back(std::move(task));
        keys.push_back(key);
        pushChildren(key, step + 1);
    }
    // A task that the new arrangement gives sub-tasks it had none of (a task pushed below the
    // eighth level goes beside its parent, which stays a task).
    for (size_t i = 0; i < plan.tasks.size(); ++i) {
        ReorganisedTask& task = plan.tasks[i];
        task.becameBranch =
            task.rowNumber > 0 && subTasks.value(keys[i]) > 0 && !hadSubTasks.contains(task.oldIndex);
    }
    return plan;
}

void PosteTreeReorganisation::ApplyReorganisedIndexes(const ReorganisationPlan& plan) {
    db::Database& d = *state_.WPRObject;
    RewriteTransaction transaction(window_.MyWorkspace());
    // Positions and line numbers go through negative values first, so that the unique indexes
    // never meet two rows with the same values halfway through the rewrite, and a line that has
    // already moved is not taken for one of the task that had its new index before.
    for (const ReorganisedTask& task : plan.tasks) {
        if (task.rowNumber <= 0)
            continue;
        // The lines of a task that received sub-tasks would stay under a branch, counted by no sheet.
        if (task.becameBranch)
            d.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= 0"),
                      {task.oldIndex});
        else if (task.newIndex != task.oldIndex)
            d.Execute(QStringLiteral("UPDATE Minute SET TaskIndex = ?, LineNumber = -1 - LineNumber "
                                     "WHERE TaskIndex = ? AND LineNumber >= 0"),
                      {task.newIndex, task.oldIndex});
        d.Execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?, WPRIsAnOption = ?, WPRPosOnScreen = ? "
                                 "WHERE rowid = ?"),
                  {task.newIndex, task.isAnOption, -1 - task.newPosition, qlonglong(task.rowNumber)});
    }
    d.Execute(QStringLiteral("UPDATE Minute SET LineNumber = -1 - LineNumber WHERE LineNumber < 0"));
    d.Execute(
        QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = -1 - WPRPosOnScreen WHERE WPRPosOnScreen < 0"));
    // The nodes added in the view become tasks as the new-task command makes them; the reindex
    // that follows gives them their build-up sheets and their bill rows.
    for (const ReorganisedTask& task : plan.tasks) {
        if (task.rowNumber > 0)
            continue;
        d.Execute(QStringLiteral(
                      "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRIsAnOption, "
                      "WPRQuantity, WPRForcedMode, WPRByTotal, WPRUnit) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {task.newIndex, task.newPosition, task.label, task.isAnOption, task.quantity, false, false,
                   task.unit});
        d.Execute(QStringLiteral("UPDATE WordProc SET WPRForcedPricePerUnit = WPRPricePerUnit, "
                                 "WPRForcedTotalPrice = WPRTotalPrice, "
                                 "WPRForcedSellingPricePerUnit = WPRSellingPricePerUnit, "
                                 "WPRForcedSellingTotalPrice = WPRSellingTotalPrice WHERE WPRIndex = ?"),
                  {task.newIndex});
    }
    transaction.Commit();
}

void PosteTreeReorganisation::RetourNormal() {
    if (!InReorganisation)
        return;
    const PosteTree::CursorPlace place = tree_.NoteCursor();
    window_.SSPanel5->setText(T(QStringLiteral("Reconstruction de l'arborescence standard...")));
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->raise();
    tree_.CatalogTree->setVisible(false);
    ui::DoEvents();
    bool written = false;
    if (window_.ReorganisationChanged) {
        try {
            const ReorganisationPlan plan = ComputeReorganisedIndexes();
            if (plan.tooManySubTasks) {
                PosteTree::TellSubTaskLimit();
                ui::MsgBox(T(QStringLiteral("Impossible de réorganiser !")), ui::vbCritical, QString());
            } else if (ui::MsgBox(T(QStringLiteral("Voulez-vous valider vos modifications ?")),
                                  ui::vbYesNo | ui::vbQuestion,
                                  T(QStringLiteral("Valider ?"))) == ui::vbYes) {
                ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning});
                ui::BusyCursor hourglass;
                ApplyReorganisedIndexes(plan);
                written = true;
            }
        } catch (const std::exception& e) {
            qCWarning(lcQuotewin) << "reorganisation: nothing was written:" << e.what();
            const auto* error = dynamic_cast<const basic::Error*>(&e);
            ui::MsgBox(T(QStringLiteral("Impossible de réorganiser !")) + QStringLiteral("\r\n\r\n") +
                           (error ? error->Description() : QString::fromUtf8(e.what())),
                       ui::vbCritical, QString());
        }
    }
    window_.ReorganisationChanged = false;
    tree_.PutCursorBack(place);
    BuildReorganisationTree(false);
    window_.SSPanel5->setVisible(false);
    if (!written)
        return;
    window_.SetNeedToSave();
    window_.ReindexCurrentFile(true);
}
