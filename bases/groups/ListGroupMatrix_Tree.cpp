// The reference tree of the group window: the groups of the base hung under the folders of
// TreeGroupsTable by their references, shown in tree order instead of the list.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"

#include <QPushButton>
#include <array>

using namespace groupwindow;

namespace {

// TreeNodeIsGroup tells groups from folders by number alone: an image above kOpenFolderImage is a
// group. A new folder image must therefore stay at 2 or below, and a new group image above it.
constexpr int kFolderImage = 1;
constexpr int kOpenFolderImage = 2;
constexpr int kGroupImage = 4;
// Also the last index of the open folder table in BuildGroupTree. A longer reference is counted as
// level 50, so such folders share that one slot.
constexpr int kDeepestLevel = 50;

// Both halves name the same five columns in the same order, as a UNION needs. The build depends on
// the sort: a folder has to arrive before the references that begin with its own, because each row
// is hung using only the rows already read.
const QString kTreeSql = QStringLiteral(
    "SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM Groups UNION "
    "SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM TreeGroupsTable "
    "ORDER BY GroupReference;");

// Row 12 gives "A00012". Keys follow the order of the rows without a gap, so the neighbour of a
// node is found by adding or subtracting one, and a walk can stop at the first key that does not
// exist.
QString NodeKey(int number) {
    return QStringLiteral("A%1").arg(number, 5, 10, QLatin1Char('0'));
}

// "[REFERENCE" of a bracketed reference: what begins the references below it.
QString Opening(const QString& bracketed) {
    // "[AB]" gives "[AB", which begins "[AB1]" and also "[AB]" itself. An empty reference, "[]",
    // gives "[" and so begins every bracketed reference.
    return bracketed.left(bracketed.size() - 1);
}

// The bracketed reference of a node's text, upper case and trimmed, or its whole text when it
// does not start with a bracketed part: what the tree's type-ahead compares.
QString NodeKeyPart(const QString& text) {
    // "[ab 1] Door" gives "AB 1". A text without a closing bracket is compared whole.
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    if (text.startsWith(QLatin1Char('[')) && close > 0)
        return text.mid(1, close - 1).trimmed().toUpper();
    return text.trimmed().toUpper();
}

// One row of the tree as the build reads it.
struct TreeRow {
    QString bracketed; // "[" + trimmed reference + "]", upper case
    QString text;
    bool folder = false;
    int level = 0;
};

} // namespace

// An empty or unknown key answers false before the image is asked for, so callers may pass the
// selected item even when nothing is selected.
bool ListGroupMatrix::TreeNodeIsGroup(const QString& key) const {
    return !key.isEmpty() && TreeView1->Exists(key) && TreeView1->Image(key) > kOpenFolderImage;
}

// Outside the tree order this only marks the tree as stale, and a later call in tree order does
// the work. The view is hidden for the build and is not shown again here, so that is left to the
// caller.
void ListGroupMatrix::BuildGroupTree() {
    if (!IsOrderLabel(kByTree)) {
        TreeNeedsRebuild_ = true;
        return;
    }
    if (!TreeNeedsRebuild_ || !GroupObject)
        return;
    TreeView1->hide();
    ui::SetBusyCursor(true);
    // Runs on the early return after a failed read as well. The rebuild flag goes down in that
    // case too, so the next call does not read again until something raises the flag.
    ScopeExit done([this] {
        ui::SetBusyCursor(false);
        if (TheTreeRecordset) {
            TheTreeRecordset->Close();
            TheTreeRecordset.reset();
        }
        TreeNeedsRebuild_ = false;
    });

    // All rows are read before the view is cleared, which is what lets a read error leave the
    // former nodes in place.
    std::vector<TreeRow> rows;
    try {
        TheTreeRecordset = GroupObject->OpenRecordset(kTreeSql, db::dbOpenSnapshot);
        for (db::Recordset& rs = *TheTreeRecordset; !rs.EOF_(); rs.MoveNext()) {
            TreeRow row;
            const QString reference = TextOf(rs.Fields(QStringLiteral("GroupReference")).Value()).trimmed();
            const QVariant master = rs.Fields(QStringLiteral("MasterGroupIndex")).Value();
            row.bracketed = QLatin1Char('[') + reference.toUpper() + QLatin1Char(']');
            row.text = QLatin1Char('[') + reference + QStringLiteral("] ") +
                       basic::ProperCase(TextOf(rs.Fields(QStringLiteral("GroupName")).Value()));
            // A null, zero or negative MasterGroupIndex marks a folder; a positive one marks a
            // group.
            row.folder = master.isNull() || master.toInt() <= 0;
            // The level is the length of the trimmed reference: "ABC" is level 3 and an empty
            // reference level 0.
            row.level = std::min<int>(kDeepestLevel, int(reference.size()));
            rows.push_back(std::move(row));
        }
    } catch (const basic::Error& e) {
        // The tree keeps its former nodes.
        qCWarning(lcBases) << "group tree not read:" << e.what();
        return;
    }

    TreeView1->Clear();
    // The open folder of each reference length: its bracketed reference and its node number.
    struct OpenFolder {
        QString bracketed;
        int number = 0;
    };
    // A folder enters this table only when the first row below it arrives, not when its own node
    // is added. Number 0 means that no folder is open at that length.
    std::array<OpenFolder, kDeepestLevel + 1> open{};
    const auto addNode = [this](const QString& relative, int relationship, int number, const TreeRow& row) {
        const QString key = NodeKey(number);
        TreeView1->Add(relative, relationship, key, row.text, row.folder ? kFolderImage : kGroupImage);
        if (row.folder)
            TreeView1->SetExpandedImage(key, kOpenFolderImage);
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        const TreeRow& row = rows[size_t(i)];
        const int number = i + 1;
        if (number == 1) {
            addNode(QString(), ui::tvwLast, number, row);
            if (row.folder)
                open[size_t(row.level)] = {row.bracketed, number};
            continue;
        }
        const TreeRow& previous = rows[size_t(i - 1)];
        // The deepest open folder that begins the row's reference; a deeper open folder passed on
        // the way is a mismatch.
        int parentLevel = -1;
        bool mismatch = false;
        // With [A] and [AB] open, the row [AC1] fails against "[AB" at level 2, which sets the
        // mismatch, then matches "[A" at level 1, so its parent is [A].
        for (int level = kDeepestLevel; level >= 0; --level) {
            const OpenFolder& folder = open[size_t(level)];
            if (folder.number == 0)
                continue;
            if (row.bracketed.startsWith(Opening(folder.bracketed))) {
                parentLevel = level;
                break;
            }
            mismatch = true;
        }
        // Even with no deeper folder in the way, the row must begin with the previous reference to
        // be placed next to it. After the group [A1], the row [A10] passes and [A2] does not.
        if (!mismatch)
            mismatch = !row.bracketed.startsWith(Opening(previous.bracketed));
        if (!mismatch) {
            if (previous.folder) {
                addNode(NodeKey(number - 1), ui::tvwChild, number, row);
                // The previous row proves to be a parent here, so this is where it becomes an open
                // folder. Its first child always has the number that follows its own.
                open[size_t(previous.level)] = {previous.bracketed, number - 1};
            } else {
                addNode(NodeKey(number - 1), ui::tvwNext, number, row);
            }
            continue;
        }
        // After the last child of the parent folder, or the last root node.
        const int parentNumber = parentLevel >= 0 ? open[size_t(parentLevel)].number : 0;
        // Relies on that numbering: the first child of folder 7 is node 8, and LastSibling then
        // leads to the end of its children. Without a parent, node 1 stands for the root row.
        const QString firstChild = NodeKey(parentLevel >= 0 ? parentNumber + 1 : 1);
        bool added = false;
        try {
            if (TreeView1->Exists(firstChild)) {
                addNode(TreeView1->LastSibling(firstChild), ui::tvwNext, number, row);
                added = true;
            }
        } catch (const basic::Error&) {
        }
        if (!added)
            addNode(parentLevel >= 0 ? NodeKey(parentNumber) : QString(), ui::tvwLast, number, row);
        // The rows are sorted, so nothing later belongs under the deeper folders just left. The
        // loop starts at 1 at the lowest, which keeps a folder with an empty reference open.
        for (int level = std::max(1, parentLevel + 1); level <= kDeepestLevel; ++level)
            open[size_t(level)] = {};
    }

    TreeView1->SetStyle(ui::tvwTreelinesPlusMinusPictureText);
    TreeView1->SetLineStyle(1);
    TreeView1->SetIndentationTwips(10 * ui::TwipsPerPixel);
    TreeView1->SetLabelEdit(false);
    TreeView1->SetHideSelection(false);
}

// Goes from the selected node to its record by the reference and name cut out of the node's text.
// The text is kept in LastNodeText_, so that a click or key release on the same node does not
// search again.
void ListGroupMatrix::SelectTreeNodeGroup() {
    const QString key = TreeView1->SelectedItem();
    if (key.isEmpty() || !GroupObject || !GroupRecordset)
        return;
    const QString text = TreeView1->Text(key);
    LastNodeText_ = text;
    const bool group = TreeNodeIsGroup(key);
    if (group && !IsOrderLabel(kByTree))
        SetOrderLabel(kByTree);
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    bool found = false;
    if (group && text.startsWith(QLatin1Char('[')) && close > 0) {
        // The recordset is reopened only when it is in another order.
        if (CurrentOrderName_ != QLatin1String(kIndexOnReference)) {
            GroupRecordset = GroupObject->OpenRecordset(QStringLiteral("SELECT * FROM Groups ORDER BY GroupReference"),
                                                        db::dbOpenDynaset);
            CurrentOrderName_ = QString::fromLatin1(kIndexOnReference);
        }
        GroupRecordset->FindFirst(QStringLiteral("GroupReference = ? AND GroupName = ?"),
                                  {text.mid(1, close - 1), text.mid(close + 1).trimmed()});
        found = !GroupRecordset->NoMatch();
    }
    // A folder, or a group that was not found, leaves the recordset on its first record. The test
    // is needed because MoveFirst raises an error on an empty recordset.
    if (!found && !(GroupRecordset->BOF() && GroupRecordset->EOF_()))
        GroupRecordset->MoveFirst();
    // The box shows the reference without searching.
    const bool active = SearchBoxActive_;
    // The former value is put back afterwards rather than a fixed one, so a search box that was
    // active stays active.
    SearchBoxActive_ = false;
    Text1->SetText(close > 0 ? text.mid(1, close - 1) : text);
    Text1->selectAll();
    SearchBoxActive_ = active;
    Timer1->SetEnabled(true);
    if (group) {
        Check1->setEnabled(SharedModeEdit != ModeEdit);
        bool nomatch = false;
        ConforGroupRecordsetToGrid(nomatch);
        ui::DoEvents();
    }
}

void ListGroupMatrix::TreeView1_NodeClick(const QString& key) {
    ReinitTimer10();
    if (key.isEmpty() || TreeView1->Text(key) == LastNodeText_)
        return;
    SSPanel3->hide();
    SSPanel3->SetCaption(QString());
    // While the search box is active the click only clears the panel and leaves the current group
    // alone.
    if (!SearchBoxActive_)
        SelectTreeNodeGroup();
}

void ListGroupMatrix::TreeView1_KeyUp(int& keyCode, int shift) {
    Q_UNUSED(shift);
    // A move by the keys takes the new node's group once the key is released.
    if (keyCode == 33 || keyCode == 34 || keyCode == 38 || keyCode == 40) {
        // The text is compared again below because a key can leave the selection where it was,
        // such as Up on the first node.
        ReinitTimer10();
        if (TreeView1->Text(TreeView1->SelectedItem()) != LastNodeText_)
            SelectTreeNodeGroup();
    }
}

// Selects the first node whose key part sorts after the text: with nodes A, AB and B, typing "AA"
// selects AB. An empty text, one that sorts before the first node and one with no node after it
// all select the first node.
void ListGroupMatrix::TypeAheadInTree(const QString& text) {
    const QString first = NodeKey(1);
    if (!TreeView1->Exists(first))
        return;
    QString chosen = first;
    if (!text.isEmpty() && db::compareText(text, NodeKeyPart(TreeView1->Text(first))) >= 0) {
        for (int number = 1; TreeView1->Exists(NodeKey(number)); ++number) {
            if (db::compareText(NodeKeyPart(TreeView1->Text(NodeKey(number))), text) > 0) {
                chosen = NodeKey(number);
                break;
            }
        }
    }
    TreeView1->SetSelectedItem(chosen);
    TreeView1->EnsureVisible(chosen);
    bool nomatch = false;
    ConforGroupRecordsetToGrid(nomatch);
}
