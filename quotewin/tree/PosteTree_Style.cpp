#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"

void PosteTree::ApplyTreeStyle(int16_t arbore) {
    // The tree-view style of each choice: lines, plus and minus, pictures and texts (7); lines,
    // plus and minus and texts (6); plus and minus, pictures and texts (3); plus and minus and
    // texts (2).
    static constexpr int styles[4] = {7, 6, 3, 2};
    if (CatalogTree)
        CatalogTree->SetStyle(styles[arbore >= 0 && arbore <= 3 ? arbore : 0]);
}
