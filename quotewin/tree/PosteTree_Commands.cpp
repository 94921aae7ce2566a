#include "quotewin/tree/PosteTreeBranches.h"

#include "platform/ui/Modal.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/RemoveBookmark.h"

void PosteTree::MnuEditItemCut_Click() {
    state_.Journal(QStringLiteral("MnuEditItemCut_Click()"));
    bool hasMerded = false;
    Branches().CutTheTask(hasMerded);
}

void PosteTree::MnuEditItemCopy_Click() {
    state_.Journal(QStringLiteral("MnuEditItemCopy_Click()"));
    Branches().CopyTheTask();
}

void PosteTree::MnuEditItemPaste_Click() {
    state_.Journal(QStringLiteral("MnuEditItemPaste_Click()"));
    bool hasMerded = false;
    Branches().PasteTheTask(hasMerded);
}

void PosteTree::MnuEditItemKillTask_Click() {
    state_.Journal(QStringLiteral("MnuEditItemKillTask_Click()"));
    Branches().KillTask();
}

void PosteTree::MnuEditItemDevelop_Click() {
    state_.Journal(QStringLiteral("MnuEditItemDevelop_Click()"));
}

void PosteTree::AddBookmark() {
    state_.Journal(QStringLiteral("AddBookmark()"));
}

void PosteTree::RemoveZeBookmark() {
    state_.Journal(QStringLiteral("RemoveZeBookmark()"));
    {
        RemoveBookmark dialog(&window_);
        ui::ShowModal(dialog, window_);
    }
    window_.GiveFocusTOActiveControl();
}
