#include "quotewin/tree/PosteTree.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/shell/Poste.h"

void PosteTree::CheckNeedsReindex(bool fromLoad, bool expandFirst) {
    if (!fromLoad && window_.TheWhereAmIStringValue != QLatin1String("A"))
        return;
    sheet::Workbook& book = *state_.BillBook;
    const int taskSheet = BillTemplate::TaskSheet;
    // Hidden by hand, not as a child of a window not shown yet.
    const bool wasHidden = CatalogTree->isHidden();
    CatalogTree->setHidden(true);
    // The bill's own folding handler leaves the rows alone while the tree follows them.
    state_.SyncingTreeExpansion = true;
    try {
        book.SetSheet(taskSheet);
        const int last = book.LastDataRow(taskSheet);
        if (expandFirst) {
            for (int row = last; row >= 3; --row) {
                const QString key = NodeKey(row - 3);
                if (CatalogTree->Exists(key) && CatalogTree->Children(key) > 0 && !CatalogTree->Expanded(key))
                    CatalogTree->SetExpanded(key, true);
            }
        }
        // From the bottom up: a branch folds when rows below it are hidden, and then passes on
        // whether its own row is.
        bool hiddenBelow = false;
        for (int row = last; row >= 3; --row) {
            const QString key = NodeKey(row - 3);
            if (!CatalogTree->Exists(key))
                continue;
            const bool hidden = book.RowHidden(row, taskSheet);
            if (CatalogTree->Children(key) > 0) {
                if (hiddenBelow)
                    CatalogTree->SetExpanded(key, false);
                hiddenBelow = hidden;
            } else if (hidden) {
                hiddenBelow = true;
            }
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: its folding does not follow the task sheet:" << e.what();
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Le devis nécessite une réindexation.")) +
                       QStringLiteral("\r\n") + Localize::TranslateText(QStringLiteral("Erreur N : ")) +
                       QString::number(e.Number()) + QStringLiteral("  ") + e.Description(),
                   ui::vbOKOnly);
    }
    state_.SyncingTreeExpansion = false;
    CatalogTree->setHidden(wasHidden);
    const bool syncing = SyncingTree;
    SyncingTree = false;
    ResetTreePosition(true, false);
    SyncingTree = syncing;
}
