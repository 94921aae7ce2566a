#pragma once
#include "quotewin/tree/PosteTree.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace sheet {
class Workbook;
} // namespace sheet

// The branch operations of the task tree: copying, cutting, deleting and pasting a branch, the
// copy buffers they fill and empty, and the index arithmetic they place tasks by. Owned by the
// tree, whose nodes and task table they change.
class PosteTreeBranches : public PosteArea {
public:
    PosteTreeBranches(PosteTree& tree, Poste& window, PosteState& state);

    // The index arithmetic of the branch operations. The characters before the first unused
    // pair (the whole index when every pair is used), and that prefix less its last pair.
    static QString SignificantPrefix(const QString& index);
    static QString ParentPrefix(const QString& index);
    // The pair that a task of that level owns (level 1 the leading pair), as a number; -1 when
    // the index has no such pair or it is not hexadecimal.
    static int LevelPair(const QString& index, int level);
    // The pair after the highest sibling pair, in two uppercase hexadecimal digits.
    static QString NextSiblingPair(int highestSibling);
    // What seeks the last task of a parent's branch: the parent's prefix followed by "FF".
    static QString SiblingProbe(const QString& parentPrefix);
    // The copy buffer's key of a task: its leading pair replaced by "FF".
    static QString BufferIndexOf(const QString& index);
    // A buffered task's key under a new root: the root's prefix followed by what the buffered
    // key holds below its root's depth, padded with "0" and cut to 16 characters.
    static QString RebasedIndex(const QString& newRootPrefix, const QString& bufferIndex, int bufferRootDepth);

    // The copy buffers (PosteTreeBranches_Buffers.cpp), deleting (PosteTreeBranches_Delete.cpp),
    // copying and cutting (PosteTreeBranches_CopyCut.cpp). Each first reads the
    // branch and the bill rows it will change, checks every refusal on that plan, then writes the
    // tables in one transaction and the bill in one pass; a failure puts the quotation, the
    // buffers, the bill and the tree back as they were.
    // The build-up lines of one task into the line buffer under its buffer key (removed from the
    // quotation with `deleteSourceMinute`), and the buffered lines of a buffer key into the
    // quotation under `targetIndexInSource`; `newValue` is not used.
    void CopyFullMinuteToBuffer(const QString& sourceIndex, bool deleteSourceMinute);
    void MoveBufferToFullMinute(const QString& zzSourceIndexInBuffer, double newValue,
                                const QString& targetIndexInSource);
    // Deletes the selected task and its sub-tasks after the user's confirmation.
    void KillTask();
    // Copies the selected branch into the buffers; the quotation is unchanged.
    void CopyTheTask();
    // Copies the selected branch into the buffers and removes it from the quotation; `hasMerded`
    // comes back true when the cut was refused or failed.
    void CutTheTask(bool& hasMerded);
    void CopyBranchToBuffer(const QString& index, int16_t depth);
    void CutBranchToBuffer(const QString& index, int16_t depth);
    // Asks where, then pastes the buffered branch (PosteTreeBranches_Paste.cpp); `hasMerded` comes back
    // true when the selected node takes no paste.
    void PasteTheTask(bool& hasMerded);
    // After the selected task's branch at its level, and as the selected task's first sub-tasks.
    void PasteBranchSameLevel();
    void PasteBranchAsChildren();
    // The button of the paste dialog: 1 same level, 2 next level, 3 cancel.
    int IndexForPaste = 3;
    // The highest sibling pair under the new root's parent, as a number.
    int LastSiblingNumber = 0;
    // Whether the last copy, cut or paste went through.
    bool BranchOperationDone = false;

private:
    struct BranchPlan;
    // The selected branch read in one pass of the task table in screen order; nothing, after the
    // message asking for a reindex, when the table is not in a state to cut branches from.
    std::optional<BranchPlan> ReadBranch(const QString& index);
    // The refusals of a deletion or a cut, told to the user; true when refused.
    bool RefuseDeletion(const BranchPlan& plan);
    // The branch a deletion or a cut may remove, its open build-up sheet closed; nothing after a
    // refusal, the windows given back.
    std::optional<BranchPlan> BranchToRemove(const QString& index);
    // Pastes the buffered branch at the selected task's level or under it.
    void PasteBranch(bool asSubTasks);
    // Adds the nodes of the pasted tasks (index and label in screen order) from position `first`.
    void AddPastedNodes(const QString& target, bool asSubTasks, int32_t first, const std::vector<QString>& indexes);
    // Copies the branch (and with `cut` removes it): bill rows, task rows, lines and nodes.
    bool BufferBranch(const BranchPlan& plan, bool cut);
    // Removes the branch's nodes and gives the later nodes their new keys.
    void RemoveBranchNodes(const BranchPlan& plan);
    // After a failed write: the tree and the bill from what the tables and the snapshot hold.
    void RestoreAfterFailure(const sheet::Workbook& billSnapshot, const std::exception& error);
    // The task before a removed branch, selected and shown.
    void SelectAfterRemoval(int32_t oldPosition);

    PosteTree& tree_;
};
