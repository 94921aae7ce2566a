/*
 * Shows the quotation's task tree and turns what the user does in it into an answer left in
 * DialogText1 and DialogText2. The constructor reads the mode and starts a timer, whose first tick
 * fills the tree, opens it and applies the stored fold marks. Node k stands for row k + 3 of the
 * bill book's tree sheet, and loading, storing and choosing a branch all rely on that pairing.
 * Confirming writes fold marks into two workbooks in folding mode, or gives an index prefix in
 * minutes mode.
 */
#include "reportgen/window/SelectTree.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/TaskTreeNodes.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/Unload.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QCloseEvent>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kTreeSheet = 1;
// Must stay the same for reading and writing: ApplyFoldMarks reads the marks from this column and
// StoreFoldMarks writes them there in both books.
constexpr int kFoldColumn = 256;
const QString kFolded = QStringLiteral("COLLAPSED");
const QString kEndOfMarks = QStringLiteral("ENDCOLLAPSE");

} // namespace

ReportSelectTree::ReportSelectTree(ReportGen& window, QWidget* parent)
    : QDialog(parent), ImageList1(TaskTreeNodes::MakePictures()), w_(window) {
    setObjectName(QStringLiteral("SelectTree"));
    setWindowTitle(T("Arborescence à imprimer..."));
    setWindowFlag(Qt::Tool, true);
    const TaskTreeNodes::PickerControls controls = TaskTreeNodes::LayOutPicker(*this, ImageList1.get());
    TreeView1 = controls.tree;
    Command1 = controls.ok;
    Command2 = controls.cancel;
    Command3 = controls.expandAll;
    connect(Command1, &ui::CommandButton::Click, this, &ReportSelectTree::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &ReportSelectTree::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &ReportSelectTree::Command3_Click);
    // Connected before the tree is filled, so the handler that keeps option branches open is in
    // place from the first node on.
    connect(TreeView1, &ui::TreeView::Collapse, this, &ReportSelectTree::TreeView1_Collapse);
    // Load.
    ForMinutes = DialogText1 == QStringLiteral(":FORMINUTES");
    Command1->setText(ForMinutes ? T("&Sélectionner") : T("&Ok"));
    // Cleared once the mode is read, because the same global carries the answer back: it holds
    // "OK" only after Command1_Click.
    DialogText1.clear();
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &ReportSelectTree::Timer1_Timer);
}

ReportSelectTree::~ReportSelectTree() {
    // ImageList1 is a member and is destroyed before the QDialog base deletes its child widgets,
    // so the tree has to let go of the pictures first.
    TreeView1->SetImageList(nullptr);
}

void ReportSelectTree::EnableButtons(bool enabled) {
    for (ui::CommandButton* b : {Command1, Command2, Command3})
        b->setEnabled(enabled);
}

void ReportSelectTree::Timer1_Timer() {
    // One tick only: the message box below runs its own event loop, in which a second tick would
    // start the build again.
    Timer1->SetEnabled(false);
    QString failure;
    TreeView1->setUpdatesEnabled(false);
    try {
        if (!w_.QuotationDatabase)
            basic::Raise(basic::err::ObjectNotSet);
        // Read beside the build's own cursor on the table, which stays where it is.
        TaskTreeNodes::FillPickerTree(*w_.QuotationDatabase, *TreeView1);
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "branch selection: the tree was not built:" << e.what();
        failure = e.Description();
        if (failure.isEmpty())
            failure = QString::fromUtf8(e.what());
    }
    // Runs after a failed build too, on whatever nodes were added. The marks are applied only to a
    // complete tree, and after the opening, which would otherwise undo them.
    OpenBranches();
    if (failure.isEmpty())
        ApplyFoldMarks();
    TreeView1->setUpdatesEnabled(true);
    TreeView1->setVisible(true);
    if (!failure.isEmpty()) {
        ui::MsgBox(T("Votre fichier est endommagé. Réindexez le SVP !") + QStringLiteral("\r\n\r\n") + failure,
                   ui::vbCritical, T("ERREUR"));
        DialogText1.clear();
        done(QDialog::Rejected);
        return;
    }
    if (!TreeView1->FirstRoot().isEmpty())
        TreeView1->SetSelectedItem(TreeView1->FirstRoot());
    // Reached only when the tree was built. Until the buttons are enabled, reject() ignores Escape
    // as well.
    EnableButtons(true);
    TreeView1->setFocus();
}

void ReportSelectTree::OpenBranches() {
    // Every node is added open; only those with children show it. Opened one by one, the leaves
    // are left alone, which opening the whole tree at once would go through one by one.
    const int count = TreeView1->Count();
    for (int k = 0; k < count; ++k)
        if (QTreeWidgetItem* item = TreeView1->ItemOf(TaskTreeNodes::NodeKey(k));
            item && item->childCount() > 0 && !item->isExpanded())
            item->setExpanded(true);
}

void ReportSelectTree::ApplyFoldMarks() {
    const sheet::Workbook& bill = *w_.Book[3];
    // An option branch never closes, whatever its mark says.
    for (int k = 0; k < sheet::kMaxRows - 3; ++k) {
        // The tree sheet has no stored row count: the first row with an empty index in column 10
        // ends it.
        if (bill.TextSRC(kTreeSheet, k + 3, 10).isEmpty())
            break;
        const QString mark = bill.TextSRC(kTreeSheet, k + 3, kFoldColumn);
        if (mark == kEndOfMarks)
            break;
        const QString key = TaskTreeNodes::NodeKey(k);
        // The key is checked with Exists first, since the sheet may hold more rows than the tree
        // has nodes. A mark on a leaf is ignored.
        if (mark == kFolded && TreeView1->Exists(key) && TreeView1->Children(key) > 0 &&
            TreeView1->Image(key) != TaskTreeNodes::PicOptionBranch)
            TreeView1->SetExpanded(key, false);
    }
}

// The branch has already closed when this runs, so an option branch is opened again after the
// message. Other branches stay as the user left them.
void ReportSelectTree::TreeView1_Collapse(const QString& key) {
    if (!TreeView1->Exists(key) || TreeView1->Image(key) != TaskTreeNodes::PicOptionBranch)
        return;
    ui::MsgBox(T("Il n'est pas possible de masquer le détail des options !"), ui::vbInformation, QString());
    TreeView1->SetExpanded(key, true);
}

void ReportSelectTree::Command3_Click() {
    const int count = TreeView1->Count();
    for (int i = 0; i < count; ++i) {
        const QString key = TaskTreeNodes::NodeKey(i);
        if (TreeView1->Exists(key) && TreeView1->Children(key) > 0 && !TreeView1->Expanded(key))
            TreeView1->SetExpanded(key, true);
    }
    TreeView1->setFocus();
}

// Works on pairs of digits, one pair a level: "0102" is filled up to "0102000000000000", the pair
// at offset 4 is "00", and "0102" is returned. Stepping by two keeps zeros that straddle two
// pairs, as in "1001", from ending the prefix. An index longer than 16 characters is truncated,
// and an empty one gives an empty prefix.
QString ReportSelectTree::BranchPrefix(const QString& index) {
    QString s = index.leftJustified(16, QLatin1Char('0'), true);
    for (int at = 0; at < 16; at += 2)
        if (s.mid(at, 2) == QLatin1String("00"))
            return s.left(at);
    return s;
}

void ReportSelectTree::StoreFoldMarks() {
    sheet::Workbook& bill = *w_.Book[3];
    sheet::Workbook& templ = *w_.Book[2];
    const int count = TreeView1->Count();
    bool folded = false;
    for (int k = 0; k < count; ++k) {
        const QString key = TaskTreeNodes::NodeKey(k);
        // Leaves never count as closed, so only a node with children can receive a mark.
        const bool closed = TreeView1->Exists(key) && TreeView1->Children(key) > 0 && !TreeView1->Expanded(key);
        const QString mark = closed ? kFolded : QString();
        // An open node gets an empty mark, which erases one left by an earlier run.
        bill.SetTextSRC(kTreeSheet, k + 3, kFoldColumn, mark);
        templ.SetTextSRC(2, k + 3, kFoldColumn, mark);
        folded = folded || closed;
    }
    if (folded) {
        // The row just below the last node: with 5 nodes the marks fill rows 3 to 7 and the end
        // mark goes in row 8. Only the template receives it.
        templ.SetTextSRC(2, count + 3, kFoldColumn, kEndOfMarks);
        DialogText2.clear();
        return;
    }
    // With nothing folded the end mark goes in row 4, the row of node 1, after the loop above has
    // emptied the node rows.
    templ.SetTextSRC(2, 4, kFoldColumn, kEndOfMarks);
    // Follows the sheet's own rows, not the node count, so marks on rows beyond the tree's last
    // node are erased too.
    for (int r = 3; r < sheet::kMaxRows && !bill.TextSRC(kTreeSheet, r, 10).isEmpty(); ++r)
        bill.SetTextSRC(kTreeSheet, r, kFoldColumn, QString());
    DialogText2 = QStringLiteral("NOCOLLASPE");
}

void ReportSelectTree::Command1_Click() {
    EnableButtons(false);
    if (ForMinutes) {
        const QString selected = TreeView1->SelectedItem();
        const QString text = selected.isEmpty() ? QString() : TreeView1->Text(selected);
        // Stays empty when no node matches, and the prefix is then empty.
        QString index;
        for (int k = 0; k < TreeView1->Count(); ++k) {
            const QString key = TaskTreeNodes::NodeKey(k);
            if (TreeView1->Exists(key) && TreeView1->Text(key) == text) {
                // The same k + 3 pairing as for the fold marks; column 10 holds the task index.
                index = w_.Book[3]->TextSRC(kTreeSheet, k + 3, 10);
                break;
            }
        }
        DialogText2 = BranchPrefix(index);
    } else {
        StoreFoldMarks();
    }
    DialogText1 = QStringLiteral("OK");
    done(QDialog::Accepted);
}

void ReportSelectTree::Command2_Click() {
    DialogText1.clear();
    done(QDialog::Rejected);
}

void ReportSelectTree::reject() {
    // Escape arrives here. While the buttons are disabled, during loading or storing, it does
    // nothing.
    if (Command2->isEnabled())
        Command2_Click();
}

void ReportSelectTree::closeEvent(QCloseEvent* event) {
    if (!SelectTreeIndex::MayClose(Command1->isEnabled(), ui::vbFormControlMenu)) {
        event->ignore();
        return;
    }
    DialogText1.clear();
    QDialog::closeEvent(event);
}
