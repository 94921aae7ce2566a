/*
 * Carries out the edit commands of the tree. The menu handlers journal their call, then hand the
 * work to the branch object or to the tree's own methods. The popup handler turns an item number
 * into a view change or a command, and goes through the same menu handlers for cut, copy, paste
 * and kill.
 */
#include "quotewin/tree/PosteTreeBranches.h"

#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/PosteTreeCreation.h"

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
    // Opens the whole tree, not just the selected branch, and marks the quotation as needing a
    // save.
    DevelopTheTask();
}

void PosteTree::MnuEditItemOpenMinute_Click(int index) {
    state_.Journal(QStringLiteral("MnuEditItemOpenMinute_Click(%1)").arg(index));
    OpenMinute();
}

void PosteTree::MnuEditItemOpenText_Click() {
    state_.Journal(QStringLiteral("MnuEditItemOpenText_Click()"));
    LogFailureOf("tree: the selected task", [this] {
        // Catalog_Click skips its read while this flag is set, so a task already read by a node
        // click would not be read again.
        NodeClickRead = false;
        Catalog_Click();
    });
    ui::DoEvents();
}

void PosteTree::X_SetMnuForTree(bool /*forTree*/) {}

void PosteTree::PopUpCatalogEditItem_Click(int item) {
    state_.Journal(QStringLiteral("PopUpCatalogEditItem_Click(%1)").arg(item));
    static const char* const views[] = {"A", "B", "M", "E"};
    if (item >= 0 && item <= 3) {
        window_.MenuStrip(QString::fromLatin1(views[item]));
        return;
    }
    const QString view = window_.TheWhereAmIStringValue;
    const bool treeView = view == QLatin1String("A") || view == QLatin1String("B");
    // Must come before the view test below, which would drop it: item 11 means build-up command 16
    // in view M, but a new task in A or B.
    if (item == 11 && view == QLatin1String("M")) {
        window_.BuildUp().Commands().MMnuEditItem_Click(16);
        return;
    }
    if (!treeView)
        return;
    switch (item) {
    case 7:
        MnuEditItemCut_Click();
        break;
    case 8:
        MnuEditItemCopy_Click();
        break;
    case 9:
        MnuEditItemPaste_Click();
        break;
    case 11:
        Creation().NewTask();
        break;
    case 12:
        Creation().NewUnderTask();
        break;
    case 13:
        MnuEditItemKillTask_Click();
        break;
    // Item 10, or a negative number that failed the range test above, ends here without effect.
    default:
        break;
    }
}
