// The reference tree of the group window: the groups of the base hung under the folders of
// TreeGroupsTable by their references, shown in tree order instead of the list.
#include "bases/groups/GroupWindowTree.h"

#include "bases/Log.h"
#include "bases/files/EditTheTree.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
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

// Pictures are numbered from 1 in the order ListGroupMatrix::BuildControls adds them to Images():
// closed folder, open folder, a third that no node here uses, then the group's picture. Changing
// that order means changing these numbers.
constexpr int kFolderImage = 1;
constexpr int kOpenFolderImage = 2;
constexpr int kGroupImage = 4;
// A row's level is the length of its reference, so this caps the table of open folders; every
// reference of 50 characters or more shares the last level.
constexpr int kDeepestLevel = 50;

// The build depends on this order: a reference comes before the longer ones it begins, so a folder
// is read before what hangs under it. UNION also merges rows that are equal in all five columns.
const QString kTreeSql = QStringLiteral(
    "SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM Groups UNION "
    "SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM TreeGroupsTable "
    "ORDER BY GroupReference;");

// Row 1 gets "A00001", row 2 "A00002". The numbers follow the rows without gaps, which lets the
// build find a folder's first child and the type-ahead walk the nodes by counting.
QString NodeKey(int number) {
    return QStringLiteral("A%1").arg(number, 5, 10, QLatin1Char('0'));
}

// "[REFERENCE" of a bracketed reference: what begins the references below it.
QString Opening(const QString& bracketed) {
    return bracketed.left(bracketed.size() - 1);
}

// The bracketed reference of a node's text, upper case and trimmed, or its whole text when it
// does not start with a bracketed part: what the tree's type-ahead compares.
QString NodeKeyPart(const QString& text) {
    // For "[ab1] Bolt" the bracket is found at 4 and the three characters after the opening one
    // give "AB1".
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

// The picture is the only mark that tells a group node from a folder. Existence is tested first,
// so a key left from an earlier build gives false.
bool GroupWindowTree::TreeNodeIsGroup(const QString& key) const {
    return !key.isEmpty() && window_.TreeView1->Exists(key) &&
           window_.TreeView1->Image(key) > kOpenFolderImage;
}

// Reads every row before touching the tree, then hangs each one under the deepest open folder
// whose reference begins its own. Outside the tree order it only notes that a rebuild is due, and
// the work waits for a later call made in that order.
void GroupWindowTree::BuildGroupTree() {
    if (!window_.IsOrderLabel(kByTree)) {
        state_.TreeNeedsRebuild_ = true;
        return;
    }
    if (!state_.TreeNeedsRebuild_ || !state_.GroupObject)
        return;
    // The tree stays hidden when this method returns; EditGroupTree, for one, shows it again
    // itself.
    window_.TreeView1->hide();
    ui::SetBusyCursor(true);
    // Runs on every way out from here, the failed read included, so the cursor, the snapshot and
    // the rebuild mark are settled in one place.
    ScopeExit done([this] {
        ui::SetBusyCursor(false);
        if (state_.TheTreeRecordset) {
            state_.TheTreeRecordset->Close();
            state_.TheTreeRecordset.reset();
        }
        state_.TreeNeedsRebuild_ = false;
    });

    std::vector<TreeRow> rows;
    try {
        state_.TheTreeRecordset = state_.GroupObject->OpenRecordset(kTreeSql, db::dbOpenSnapshot);
        for (db::Recordset& rs = *state_.TheTreeRecordset; !rs.EOF_(); rs.MoveNext()) {
            TreeRow row;
            const QString reference = TextOf(rs.Fields(QStringLiteral("GroupReference")).Value()).trimmed();
            const QVariant master = rs.Fields(QStringLiteral("MasterGroupIndex")).Value();
            // Upper case on both sides makes the prefix tests below ignore case: " ab1 " becomes
            // "[AB1]".
            row.bracketed = QLatin1Char('[') + reference.toUpper() + QLatin1Char(']');
            // SelectTreeNodeGroup cuts this text at its first "]" to get the reference and the
            // name back for its search, so the two must change together.
            row.text = QLatin1Char('[') + reference + QStringLiteral("] ") +
                       basic::ProperCase(TextOf(rs.Fields(QStringLiteral("GroupName")).Value()));
            // Rows with a positive MasterGroupIndex are groups; a null, zero or negative one makes
            // a folder.
            row.folder = master.isNull() || master.toInt() <= 0;
            row.level = std::min<int>(kDeepestLevel, int(reference.size()));
            rows.push_back(std::move(row));
        }
    } catch (const basic::Error& e) {
        // The tree keeps its former nodes.
        qCWarning(lcBases) << "group tree not read:" << e.what();
        return;
    }

    window_.TreeView1->Clear();
    // The open folder of each reference length: its bracketed reference and its node number.
    struct OpenFolder {
        QString bracketed;
        int number = 0;
    };
    // Indexed by level from 0 to 50, hence the extra place. Node numbers start at 1, so number 0
    // marks an empty place.
    std::array<OpenFolder, kDeepestLevel + 1> open{};
    const auto addNode = [this](const QString& relative, int relationship, int number, const TreeRow& row) {
        const QString key = NodeKey(number);
        window_.TreeView1->Add(relative, relationship, key, row.text,
                               row.folder ? kFolderImage : kGroupImage);
        if (row.folder)
            window_.TreeView1->SetExpandedImage(key, kOpenFolderImage);
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        const TreeRow& row = rows[size_t(i)];
        const int number = i + 1;
        // The first row has no previous row to be compared with. It becomes a root node, and if it
        // is a folder it is open at once, before it has a child.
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
        // Take folders A and AB, then groups AB1 and AC1. For AC1, level 2 holds "[AB", which does
        // not begin "[AC1]", so there is a mismatch; level 1 holds "[A", which does, so the parent
        // level is 1.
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
        // Even with no deeper folder in the way, the row can only be attached to the previous one
        // if that one's reference begins its own. AB2 after AB1 fails here and goes to the end of
        // its folder's children.
        if (!mismatch)
            mismatch = !row.bracketed.startsWith(Opening(previous.bracketed));
        if (!mismatch) {
            if (previous.folder) {
                // The previous folder gets its first child, and only now is it recorded as open. A
                // folder without children therefore never becomes a parent candidate, the first
                // row apart.
                addNode(NodeKey(number - 1), ui::tvwChild, number, row);
                open[size_t(previous.level)] = {previous.bracketed, number - 1};
            } else {
                // A group cannot hold children, so AB10 right after group AB1 becomes its next
                // sibling although "[AB1" begins it.
                addNode(NodeKey(number - 1), ui::tvwNext, number, row);
            }
            continue;
        }
        // After the last child of the parent folder, or the last root node.
        const int parentNumber = parentLevel >= 0 ? open[size_t(parentLevel)].number : 0;
        // An open folder's first child is the row just after it, because that child is what opened
        // it. In the example, AC1 finds parent node 1, so its siblings start at "A00002"; without
        // a parent the roots start at node 1.
        const QString firstChild = NodeKey(parentLevel >= 0 ? parentNumber + 1 : 1);
        bool added = false;
        try {
            if (window_.TreeView1->Exists(firstChild)) {
                addNode(window_.TreeView1->LastSibling(firstChild), ui::tvwNext, number, row);
                added = true;
            }
        } catch (const basic::Error&) {
        }
        // If the sibling was missing or could not be used, the row still gets a node, last under
        // its parent or last among the roots.
        if (!added)
            addNode(parentLevel >= 0 ? NodeKey(parentNumber) : QString(), ui::tvwLast, number, row);
        // Folders deeper than the parent are finished, since later rows sort after them. Level 0
        // is kept on purpose: a folder with an empty reference opens with "[", which begins every
        // row.
        for (int level = std::max(1, parentLevel + 1); level <= kDeepestLevel; ++level)
            open[size_t(level)] = {};
    }

    window_.TreeView1->SetStyle(ui::tvwTreelinesPlusMinusPictureText);
    window_.TreeView1->SetLineStyle(1);
    window_.TreeView1->SetIndentationTwips(10 * ui::TwipsPerPixel);
    window_.TreeView1->SetLabelEdit(false);
    // The selected node stays visible while the focus is in the search box, where the type-ahead
    // moves it.
    window_.TreeView1->SetHideSelection(false);
}

// A missing base is raised as an error too, so that every failure ends in the same warning and
// leaves no exception for the caller.
void GroupWindowTree::CreateTreeGroupsTable() {
    try {
        if (!state_.GroupObject)
            basic::Raise(basic::err::ObjectNotSet);
        db::CreateTableFromLayout(*state_.GroupObject, Temporary::GroupsLayout(QStringLiteral("TreeGroupsTable")));
        state_.HasTreeTable_ = true;
        state_.TreeNeedsRebuild_ = true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the tree table was not created:" << e.what();
        // A failed creation does not prove that the base has no such table, so the base itself is
        // asked; without a base the answer is false.
        state_.HasTreeTable_ = state_.GroupObject && state_.GroupObject->TableExists(QStringLiteral("TreeGroupsTable"));
    }
}

// Talks with the editor through shared dialog variables: DialogText9 names the kind of tree,
// DialogNumber10 the window's slot, and a DialogText1 that is no longer empty on return asks for a
// rebuild. A table that fails to open is logged and the editor is shown all the same.
void GroupWindowTree::EditGroupTree() {
    try {
        state_.TheTreeRecordset =
            state_.GroupObject->OpenRecordset(QStringLiteral("TreeGroupsTable"), db::dbOpenTable);
        state_.TheTreeRecordset->SetIndex(QString::fromLatin1(kIndexOnReference));
        // Moving to the first record of an empty recordset is an error, so the move is made only
        // when there is one.
        if (!(state_.TheTreeRecordset->BOF() && state_.TheTreeRecordset->EOF_()))
            state_.TheTreeRecordset->MoveFirst();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the tree table was not opened for its editor:" << e.what();
    }
    DialogText9 = QStringLiteral("GROUPS");
    // Emptied before the editor runs, or a text left by another dialog would be taken for a save.
    DialogText1.clear();
    DialogNumber10 = state_.MyID;
    {
        EditTheTree editor({Workspace(), state_.GroupObject, {}}, &window_);
        ui::ShowModal(editor, window_);
    }
    DialogText9.clear();
    // BuildGroupTree opens its own snapshot in this same member, so the editor's recordset has to
    // be closed and released first.
    if (state_.TheTreeRecordset) {
        try {
            state_.TheTreeRecordset->Close();
        } catch (const basic::Error&) {
        }
        state_.TheTreeRecordset.reset();
    }
    ui::DoEvents();
    // Each step below runs under its own catch, so a tree that cannot be built does not keep the
    // window from being shown, laid out and given the focus.
    const auto quietly = [](const char* step, const std::function<void()>& work) {
        try {
            work();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: after the tree editor," << step << "failed:" << e.what();
        }
    };
    if (!DialogText1.isEmpty()) {
        state_.TreeNeedsRebuild_ = true;
        quietly("the tree", [this] { BuildGroupTree(); });
    }
    quietly("the tree view", [this] { window_.TreeView1->show(); });
    quietly("the layout", [this] { window_.LayoutWindow(); });
    DialogText1.clear();
    quietly("the focus", [this] { window_.GiveFocusToSSSheet(); });
}

// Turns the selected node into the current record: its text is split into reference and name, the
// pair is looked up in GroupRecordset, then the search box and, for a group, the list follow. A
// folder only shows its reference in the box and puts the recordset on its first record.
void GroupWindowTree::SelectTreeNodeGroup() {
    const QString key = window_.TreeView1->SelectedItem();
    if (key.isEmpty() || !state_.GroupObject || !state_.GroupRecordset)
        return;
    const QString text = window_.TreeView1->Text(key);
    // TreeView1_NodeClick and TreeView1_KeyUp compare with this text to leave alone a node already
    // taken.
    state_.LastNodeText_ = text;
    const bool group = TreeNodeIsGroup(key);
    if (group && !window_.IsOrderLabel(kByTree))
        window_.SetOrderLabel(kByTree);
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    bool found = false;
    if (group && text.startsWith(QLatin1Char('[')) && close > 0) {
        // The recordset is opened again only when it is in another order; its order name has to
        // change with it, or the next call would reopen it for nothing.
        if (state_.CurrentOrderName_ != QLatin1String(kIndexOnReference)) {
            state_.GroupRecordset = state_.GroupObject->OpenRecordset(
                QStringLiteral("SELECT * FROM Groups ORDER BY GroupReference"), db::dbOpenDynaset);
            state_.CurrentOrderName_ = QString::fromLatin1(kIndexOnReference);
        }
        // Reference and name are both needed, as groups may share a reference. From "[AB1] Bolt
        // M6" they are "AB1" and "Bolt M6".
        state_.GroupRecordset->FindFirst(QStringLiteral("GroupReference = ? AND GroupName = ?"),
                                  {text.mid(1, close - 1), text.mid(close + 1).trimmed()});
        found = !state_.GroupRecordset->NoMatch();
    }
    // A folder, or a group that is not found, leaves the recordset on its first record; an empty
    // recordset is left as it is.
    if (!found && !(state_.GroupRecordset->BOF() && state_.GroupRecordset->EOF_()))
        state_.GroupRecordset->MoveFirst();
    // The box shows the reference without searching.
    const bool active = state_.SearchBoxActive_;
    state_.SearchBoxActive_ = false;
    window_.Text1->SetText(close > 0 ? text.mid(1, close - 1) : text);
    window_.Text1->selectAll();
    state_.SearchBoxActive_ = active;
    // The content is not loaded here: Timer1's tick runs GroupWindowContent::Timer1_Timer a little
    // later.
    window_.Timer1->SetEnabled(true);
    if (group) {
        window_.Check1->setEnabled(state_.SharedModeEdit != ListGroupMatrix::ModeEdit);
        bool nomatch = false;
        window_.List().ConforGroupRecordsetToGrid(nomatch);
        ui::DoEvents();
    }
}

// A click on the node already taken changes nothing. Otherwise the typed quantity is dropped, as
// it belonged to the former node, and the group is taken unless the search box or the arrow keys
// are driving the selection.
void GroupWindowTree::TreeView1_NodeClick(const QString& key) {
    window_.ReinitTimer10();
    if (key.isEmpty() || window_.TreeView1->Text(key) == state_.LastNodeText_)
        return;
    window_.SSPanel3->hide();
    window_.SSPanel3->SetCaption(QString());
    if (!state_.SearchBoxActive_ && !state_.TreeKeyNavigation_)
        SelectTreeNodeGroup();
}

void GroupWindowTree::TreeView1_KeyUp(int& keyCode, int shift) {
    Q_UNUSED(shift);
    // A move by the keys takes the new node's group once the key is released.
    if (keyCode == 33 || keyCode == 34 || keyCode == 38 || keyCode == 40) {
        window_.ReinitTimer10();
        state_.TreeKeyNavigation_ = false;
        if (window_.TreeView1->Text(window_.TreeView1->SelectedItem()) != state_.LastNodeText_)
            SelectTreeNodeGroup();
    }
}

// Selects the first node whose reference sorts after the typed text: "AB" among A, AB1 and AC1
// lands on AB1. An empty text, one that sorts before the first node, or one that no node follows
// selects the first node.
void GroupWindowTree::TypeAheadInTree(const QString& text) {
    const QString first = NodeKey(1);
    if (!window_.TreeView1->Exists(first))
        return;
    QString chosen = first;
    if (!text.isEmpty() && db::compareText(text, NodeKeyPart(window_.TreeView1->Text(first))) >= 0) {
        // Node keys have no gaps, so the first missing key is the end of the tree.
        for (int number = 1; window_.TreeView1->Exists(NodeKey(number)); ++number) {
            if (db::compareText(NodeKeyPart(window_.TreeView1->Text(NodeKey(number))), text) > 0) {
                chosen = NodeKey(number);
                break;
            }
        }
    }
    window_.TreeView1->SetSelectedItem(chosen);
    window_.TreeView1->EnsureVisible(chosen);
    bool nomatch = false;
    window_.List().ConforGroupRecordsetToGrid(nomatch);
}
