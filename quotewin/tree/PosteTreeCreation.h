#pragma once
#include "quotewin/tree/PosteTree.h"

#include <QString>
#include <cstdint>

// The creation of tasks and sub-tasks from the tree: the new task's node, record, bill rows and
// first build-up lines, the values it takes from the selected task, and the item code it is given.
// Owned by the tree, whose nodes and task table it changes.
class PosteTreeCreation : public PosteArea {
public:
    PosteTreeCreation(PosteTree& tree, Poste& window, PosteState& state);

    // A new task at the level of the current one, and a new sub-task of it.
    void NewTask();
    void NewUnderTask();
    // Creates the task that NouvelleTache or NouvelleSousTache announces.
    void InsertTaskRecord();
    // The placeholder node of a new task (after the selected node) or sub-task (its first child).
    void Nouveau_Numero_Tache();
    void Nouveau_Numero_STache();
    // Writes the announced task: record, node, bill rows and build-up lines, in one transaction
    // of the window's connection; a failure leaves the quotation as it was.
    void WriteInformation();
    // Makes room in the screen order (node keys and records) and returns the new task's position.
    int32_t ShiftScreenPositions();
    // The item code after `passage`; for a first sub-task, `passage` followed by NewSubTaskLabel.
    static QString Intelligence_key(const QString& passage, bool subTask);
    // The reorganisation view's new node: a tree node only, no record.
    void NewTaskTreeView();
    bool CreatingTask = false;
    bool SelectedHadChildren = false;
    // What a creation takes from the selected task for the new one.
    void TakeSelectedValues(bool subTask);
    QString NewTaskUnit;
    double NewTaskQuantity = 1;
    int16_t NewTaskOption = 0;

private:
    PosteTree& tree_;
};
