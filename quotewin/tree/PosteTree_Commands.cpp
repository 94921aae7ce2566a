#include "quotewin/tree/PosteTree.h"

#include "quotewin/shell/PosteState.h"

void PosteTree::MnuEditItemCut_Click() {
    state_.Journal(QStringLiteral("MnuEditItemCut_Click()"));
    bool hasMerded = false;
    CutTheTask(hasMerded);
}

void PosteTree::MnuEditItemCopy_Click() {
    state_.Journal(QStringLiteral("MnuEditItemCopy_Click()"));
    CopyTheTask();
}

void PosteTree::MnuEditItemPaste_Click() {
    state_.Journal(QStringLiteral("MnuEditItemPaste_Click()"));
    bool hasMerded = false;
    PasteTheTask(hasMerded);
}

void PosteTree::MnuEditItemKillTask_Click() {
    state_.Journal(QStringLiteral("MnuEditItemKillTask_Click()"));
    KillTask();
}

void PosteTree::MnuEditItemDevelop_Click() {
    state_.Journal(QStringLiteral("MnuEditItemDevelop_Click()"));
}

void PosteTree::AddBookmark() {
    state_.Journal(QStringLiteral("AddBookmark()"));
}

void PosteTree::RemoveZeBookmark() {
    state_.Journal(QStringLiteral("RemoveZeBookmark()"));
}
