#pragma once
#include "quotewin/tree/PosteTree.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

namespace ui {
struct DragSource;
} // namespace ui

// The reorganisation view (view T) of the task tree and the drags over the tree: the tree rebuilt
// with each task's item code and designation, the moves of a node dragged onto another, and the
// writing of the new arrangement when the view is left. Owned by the tree, whose nodes it changes.
class PosteTreeReorganisation : public PosteArea {
    friend class PosteTree;

public:
    PosteTreeReorganisation(PosteTree& tree, Poste& window, PosteState& state);

    // --- Reorganisation mode, view T (PosteTreeReorganisation.cpp). The tree alone, full width,
    // each task with its item code and designation; drops rearrange the nodes only, and leaving the
    // view writes the new arrangement back in one transaction once the user confirms it.
    // Fills the tree from the task table in screen order: with the designations when entering
    // the view (true), with the item codes alone when rebuilding on leaving it (false). A table
    // that cannot be shown closes the window after telling the user.
    void BuildReorganisationTree(bool withDescriptions);
    // What leaving the view writes: each node of the tree in its new screen order.
    struct ReorganisedTask {
        // The row it comes from (0 for a node added in the view), and its index there.
        int64_t rowNumber = 0;
        QString oldIndex;
        QString newIndex;
        int32_t newPosition = 0;
        int16_t isAnOption = 0;
        // A task without sub-tasks that received some: its build-up lines go.
        bool becameBranch = false;
        // A node added in the view: the values of its new task row.
        QString label;
        QString unit;
        double quantity = 1;
    };
    struct ReorganisationPlan {
        std::vector<ReorganisedTask> tasks;
        // Some task would get more than 254 sub-tasks: nothing may be written.
        bool tooManySubTasks = false;
    };
    // The plan of the tree as it stands, computed from the tree and the rows its keys name;
    // each task pushed below the eighth level is told to the user, once.
    ReorganisationPlan ComputeReorganisedIndexes();
    // Writes the plan in one transaction of the window's workspace; a failure rolls it all back
    // and raises.
    void ApplyReorganisedIndexes(const ReorganisationPlan& plan);
    // Leaves the view: asks for and writes the changes, then rebuilds the standard tree.
    void RetourNormal();
    bool InReorganisation = false;

    // --- Dragging in the tree (PosteTreeReorganisation_Drag.cpp): in view T a task dragged onto
    // another moves with its sub-tree, at the target's level or under it; a splitter dropped on the
    // tree sets the width of the tree pane.
    void Catalog_DragOver(const ui::DragSource& source, int x, int y, int state);
    void Catalog_DragDrop(const ui::DragSource& source, int x, int y);
    // The drag of the node pressed in view T, from the move that starts it to its drop.
    void StartNodeDrag();
    bool DraggingNode = false;
    QString DraggedNodeKey;
    QString DragSourceNode;

private:
    // The moves of a drop in view T, once the user chose where.
    void MoveAtTargetLevel(const QString& dragged, const QString& target);
    void MoveUnderTarget(const QString& dragged, const QString& target);
    // Where the pointer was pressed in view T, in twips over the tree.
    QPoint dragPressPoint_;

    PosteTree& tree_;
};
