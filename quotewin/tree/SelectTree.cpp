#include "quotewin/tree/SelectTree.h"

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
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

// Positions from here on are parked rows, not tasks.
constexpr int kParkedPosition = 20000;

bool Flag(const QVariant& value) {
    return !db::IsNull(value) && value.toBool();
}

} // namespace

SelectTree::SelectTree(Poste& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("SelectTree"));
    setWindowTitle(T("Sélection à prendre en compte pour la nomenclature"));
    TreeView1 = new ui::TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // One line of text and one picture per task: the tree lays its rows out from the first.
    TreeView1->setUniformRowHeights(true);
    TreeView1->SetImageList(window_.Tree().NodePictures());
    TreeView1->setVisible(false);
    Command1 = new ui::CommandButton(T("&Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    Command3 = new ui::CommandButton(T("&Déployer tout"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
    connect(Command1, &ui::CommandButton::Click, this, &SelectTree::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &SelectTree::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &SelectTree::Command3_Click);
    EnableButtons(false);
    resize(ui::ToPixels(6255), ui::ToPixels(6915));
    // Fixed once its size is known: the border style keeps the size the dialog has.
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    ui::CenterOnScreen(*this);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &SelectTree::Timer1_Timer);
}

void SelectTree::EnableButtons(bool enabled) {
    for (ui::CommandButton* b : {Command1, Command2, Command3})
        b->setEnabled(enabled);
}

void SelectTree::Timer1_Timer() {
    Timer1->SetEnabled(false);
    FillTree();
}

void SelectTree::FillTree() {
    bool failed = false;
    QString failure;
    {
        try {
            const db::DatabasePtr& tasksDb = window_.State().WPRObject;
            if (!tasksDb)
                basic::Raise(basic::err::ObjectNotSet);
            TreeView1->Clear();
            // No painting until the last node.
            TreeView1->setUpdatesEnabled(false);
            // The node last added at each depth: a deeper task goes under the one above it.
            std::array<QString, 9> lastOfDepth;
            // The tasks in screen order up to the parked rows, at most as many as the tree takes, read
            // in one pass beside the window's own cursor, which stays where it is.
            tasksDb->ReadRows(
                L("SELECT WPRPosOnScreen, WPRThirdLines, WPRLabel, WPRIndex, WPRIsAnOption, WPRForcedMode, "
                  "WPRByTotal FROM WordProc WHERE WPRPosOnScreen < ?1 ORDER BY WPRPosOnScreen LIMIT ?2"),
                {kParkedPosition, kMostNodes}, [&](const db::RowView& row) {
                    const int position = int(row.Number(0));
                    QString designation = row.Text(1);
                    designation.replace(u'\n', u' ').replace(u'\r', u' ');
                    const QString text = row.Text(2) + QStringLiteral(" [") + designation.trimmed() + QStringLiteral("]");
                    const QString key = PosteTree::NodeKey(position);
                    const int depth = std::min(int(GetIndexDepth(row.Text(3))), 8);
                    if (depth <= 1) {
                        TreeView1->Add(QString(), ui::tvwLast, key, text, PosteTree::PicTask);
                        TreeView1->SetExpandedImage(key, PosteTree::PicBranchOpen);
                        TreeView1->SetExpanded(key, true);
                    } else {
                        // A level that no task above opened raises: the positions do not follow the tree.
                        const QString& parent = lastOfDepth[size_t(depth - 1)];
                        const int option = int(row.Number(4));
                        const auto [image, selected] = PosteTree::LeafPictures(
                            Flag(row.Value(5)), Flag(row.Value(6)), option == 1 || option == 3);
                        TreeView1->Add(parent, ui::tvwChild, key, text, image, selected);
                        // The parent takes the pictures of a branch with its first child.
                        const int shown = TreeView1->Image(parent);
                        if (shown == PosteTree::PicOption) {
                            TreeView1->SetImage(parent, PosteTree::PicOptionBranch);
                            TreeView1->SetExpandedImage(parent, PosteTree::PicOptionBranchOpen);
                        } else if (shown != PosteTree::PicOptionBranch && shown != PosteTree::PicBranch) {
                            TreeView1->SetImage(parent, PosteTree::PicBranch);
                            TreeView1->SetSelectedImage(parent, PosteTree::PicBranchOpen);
                            TreeView1->SetExpandedImage(parent, PosteTree::PicBranchOpen);
                        }
                    }
                    lastOfDepth[size_t(std::max(depth, 1))] = key;
                    // The deeper levels belonged to the branch before.
                    for (size_t d = size_t(std::max(depth, 1)) + 1; d < lastOfDepth.size(); ++d)
                        lastOfDepth[d].clear();
                });
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "branch selection: the tree was not built:" << e.what();
            failed = true;
            failure = e.Description();
        }
    }
    // Every task shows open: opened at once rather than node by node, which lays the tree out
    // again for each.
    TreeView1->ExpandAll();
    TreeView1->setUpdatesEnabled(true);
    TreeView1->setVisible(true);
    if (failed) {
        ui::MsgBox(T("Votre fichier est endommagé. Réindexez le SVP !") + QStringLiteral("\r\n\r\n") + failure,
                   ui::vbCritical, T("ERREUR"));
        done(QDialog::Rejected);
        return;
    }
    if (!TreeView1->FirstRoot().isEmpty())
        TreeView1->SetSelectedItem(TreeView1->FirstRoot());
    EnableButtons(true);
    TreeView1->setFocus();
}

void SelectTree::Command3_Click() {
    TreeView1->setEnabled(false);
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
    EnableButtons(false);
    TreeView1->setEnabled(false);
    const QString key = TreeView1->SelectedItem();
    const qsizetype at = key.indexOf(u'A');
    if (at < 1) {
        ui::MsgBox(T("Sélection impossible !"), ui::vbCritical, QString());
        done(QDialog::Rejected);
        return;
    }
    const int row = key.left(at).toInt() + BillCells::kFirstRow;
    const sheet::Workbook& bill = *window_.State().BillBook;
    const QString index = bill.TextSRC(BillCells::TaskSheet, row, 10);
    const QString code = bill.TextSRC(BillCells::TaskSheet, row, 1);
    QString designation = bill.TextSRC(BillCells::TaskSheet, row, 2);
    if (designation.size() > 15)
        designation = designation.left(12) + QStringLiteral("...");
    const bool whole = key == TreeView1->FirstRoot();
    const QString scope = whole ? T("Devis complet")
                                : T("Poste : ") + code + QStringLiteral(" [") + designation + QStringLiteral("]");
    if (ui::ToolRegistry* tools = Poste::MainTools())
        if (ui::Tool* tool = tools->Find(L("ID_SelectTheTree"))) {
            tool->SetList({scope});
            tool->SetListIndex(0);
        }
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
    if (!SelectTreeIndex::MayClose(Command1->isEnabled(), ui::vbFormControlMenu)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
