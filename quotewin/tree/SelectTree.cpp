/*
 * Lets the user pick one branch of the quotation and passes the choice to the window and to the
 * main toolbar. The first timer tick fills the tree from the task database; OK turns the selected
 * node's key into a row of the bill's task sheet and reads index, code and designation there. The
 * enabled state of the buttons doubles as the dialog's ready flag: reject() and closeEvent()
 * consult it, so Escape and the close box do nothing during the filling or while a choice is
 * applied.
 */
#include "quotewin/tree/SelectTree.h"

#include "core/TaskTreeNodes.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/Unload.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QCloseEvent>
#include <algorithm>
#include <array>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

} // namespace

// The tree and the three buttons are made by LayOutPicker and only kept here; the nodes wait for
// the timer.
SelectTree::SelectTree(Poste& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("SelectTree"));
    setWindowTitle(T("Sélection à prendre en compte pour la nomenclature"));
    const TaskTreeNodes::PickerControls controls = TaskTreeNodes::LayOutPicker(*this, window_.Tree().NodePictures());
    TreeView1 = controls.tree;
    Command1 = controls.ok;
    Command2 = controls.cancel;
    Command3 = controls.expandAll;
    connect(Command1, &ui::CommandButton::Click, this, &SelectTree::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &SelectTree::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &SelectTree::Command3_Click);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &SelectTree::Timer1_Timer);
}

void SelectTree::EnableButtons(bool enabled) {
    for (ui::CommandButton* b : {Command1, Command2, Command3})
        b->setEnabled(enabled);
}

void SelectTree::Timer1_Timer() {
    // One tick is enough: a second would fill the tree again.
    Timer1->SetEnabled(false);
    FillTree();
}

void SelectTree::FillTree() {
    bool failed = false;
    QString failure;
    {
        try {
            // A missing database is raised as an error, so it ends in the same message as a failed
            // read.
            const db::DatabasePtr& tasksDb = window_.State().WPRObject;
            if (!tasksDb)
                basic::Raise(basic::err::ObjectNotSet);
            // No painting until the last node; the tasks read beside the window's own cursor,
            // which stays where it is.
            TreeView1->setUpdatesEnabled(false);
            TaskTreeNodes::FillPickerTree(*tasksDb, *TreeView1);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "branch selection: the tree was not built:" << e.what();
            failed = true;
            failure = e.Description();
        }
    }
    // Every task shows open: opened at once rather than node by node, which lays the tree out
    // again for each.
    TreeView1->ExpandAll();
    // Painting comes back on after a failure too, before the message is shown.
    TreeView1->setUpdatesEnabled(true);
    TreeView1->setVisible(true);
    if (failed) {
        ui::MsgBox(T("Votre fichier est endommagé. Réindexez le SVP !") + QStringLiteral("\r\n\r\n") + failure,
                   ui::vbCritical, T("ERREUR"));
        // done() is called directly because reject() does nothing while the cancel button is
        // disabled, as it still is here.
        done(QDialog::Rejected);
        return;
    }
    // Starting on the first root makes the whole quotation the choice when OK is pressed at once.
    if (!TreeView1->FirstRoot().isEmpty())
        TreeView1->SetSelectedItem(TreeView1->FirstRoot());
    EnableButtons(true);
    TreeView1->setFocus();
}

void SelectTree::Command3_Click() {
    TreeView1->setEnabled(false);
    // Keys are built from the numbers 0 to count - 1; a number without a node is skipped, as are
    // leaves and nodes already open.
    const int count = TreeView1->Count();
    for (int i = 0; i < count; ++i) {
        const QString key = PosteTree::NodeKey(i);
        if (TreeView1->Exists(key) && TreeView1->Children(key) > 0 && !TreeView1->Expanded(key))
            TreeView1->SetExpanded(key, true);
    }
    const QString selected = TreeView1->SelectedItem();
    if (!selected.isEmpty())
        TreeView1->EnsureVisible(selected);
    TreeView1->setEnabled(true);
    TreeView1->setFocus();
}

void SelectTree::Command1_Click() {
    // The buttons stay disabled to the end, so the choice cannot be applied twice while events are
    // processed.
    EnableButtons(false);
    TreeView1->setEnabled(false);
    const QString key = TreeView1->SelectedItem();
    const qsizetype at = key.indexOf(u'A');
    // A key needs at least one character before its 'A': an empty selection gives -1 and a leading
    // 'A' gives 0, and both are refused.
    if (at < 1) {
        ui::MsgBox(T("Sélection impossible !"), ui::vbCritical, QString());
        done(QDialog::Rejected);
        return;
    }
    // The number before the 'A' counts from the first task row of the sheet: "12A" leads to row 12
    // + kFirstRow.
    const int row = key.left(at).toInt() + BillCells::kFirstRow;
    const sheet::Workbook& bill = *window_.State().BillBook;
    const QString index = bill.TextSRC(BillCells::TaskSheet, row, 10);
    const QString code = bill.TextSRC(BillCells::TaskSheet, row, 1);
    QString designation = bill.TextSRC(BillCells::TaskSheet, row, 2);
    // Longer designations are cut to 15 characters, dots included: "Charpente métallique" becomes
    // "Charpente mé...".
    if (designation.size() > 15)
        designation = designation.left(12) + QStringLiteral("...");
    const bool whole = key == TreeView1->FirstRoot();
    const QString scope = whole ? T("Devis complet")
                                : T("Poste : ") + code + QStringLiteral(" [") + designation + QStringLiteral("]");
    // The toolbar only displays the choice; without the toolbar or its tool, the selector below is
    // still set.
    if (ui::ToolRegistry* tools = Poste::MainTools())
        if (ui::Tool* tool = tools->Find(L("ID_SelectTheTree"))) {
            tool->SetList({scope});
            tool->SetListIndex(0);
        }
    // An empty selector stands for the whole quotation, so the root's own index is not stored.
    window_.State().TheNomTreeSelector = whole ? QString() : index;
    ui::DoEvents();
    done(QDialog::Accepted);
}

void SelectTree::Command2_Click() {
    done(QDialog::Rejected);
}

void SelectTree::reject() {
    // Escape is the cancel button's: nothing while the tree is built or the choice applied.
    if (Command2->isEnabled())
        QDialog::reject();
}

void SelectTree::closeEvent(QCloseEvent* event) {
    // An allowed close goes on to QDialog::closeEvent, which itself calls reject().
    if (!SelectTreeIndex::MayClose(Command1->isEnabled(), ui::vbFormControlMenu)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
