/*
 * Holds the window still for the length of a tree operation: the constructor hides and disables
 * bill and tree, shows the status text and notes the bill's cursor, and the destructor gives the
 * window back through EndTreeOperation.
 */
#include "quotewin/tree/PosteTree.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/Events.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QLabel>
#include <algorithm>

PosteTree::TreeOperation::TreeOperation(PosteTree& tree, const QString& status) : tree_(tree) {
    Poste& window = tree.window_;
    PosteState& state = tree.state_;
    state.RunningRecall = true;
    if (QWidget* bill = window.F1Book1(0)) {
        bill->setVisible(false);
        bill->setEnabled(false);
    }
    tree.CatalogTree->setVisible(false);
    tree.CatalogTree->setEnabled(false);
    if (window.SSPanel5) {
        window.SSPanel5->setText(Localize::TranslateText(status));
        window.SSPanel5->setVisible(true);
        window.SSPanel5->raise();
    }
    ForMainOnly::EnableAllWindows(false);
    sheet::Workbook& book = *state.BillBook;
    // Only sheets 1 and 2 are noted: a current sheet 3 counts as 2, and row and column are then
    // read from that sheet.
    tree.TreeOpSheet = int16_t(std::clamp(book.Sheet(), 1, 2));
    tree.TreeOpRow = book.Row(tree.TreeOpSheet);
    tree.TreeOpColumn = book.Col(tree.TreeOpSheet);
    ui::DoEvents();
    ui::SetBusyCursor(true);
}

PosteTree::TreeOperation::~TreeOperation() {
    if (tree_.window_.SSPanel5)
        tree_.window_.SSPanel5->setVisible(false);
    // After a hand-over, ending the operation is no longer this object's task; only the status
    // panel is hidden here.
    if (handedOver_)
        return;
    // An exception leaving a destructor would end the program, so it is logged instead.
    try {
        tree_.EndTreeOperation();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "tree: the window was not given back after a tree operation:" << e.what();
    }
}
