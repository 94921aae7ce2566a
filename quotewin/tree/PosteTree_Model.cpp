/*
 * Ties the task tree to the task table and the bill's task sheet through the screen position: a
 * node's key begins with it, WPRPosOnScreen holds it, and the sheet shows the task on row position
 * + 3. Helpers turn keys and indexes into numbers, others give nodes their pictures and sheet rows
 * their colours, and the rest move the cursor of state_.WPRCloneRecordset. That cursor and the
 * index in force are shared, so a caller whose walk must not disturb others brackets it with
 * NoteCursor and PutCursorBack.
 */
#include "quotewin/tree/PosteTree.h"

#include "core/TaskTreeNodes.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SelectTreeIndex.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QWidget>
#include <algorithm>

namespace {

const QString kIndexField = QStringLiteral("WPRIndex");
const QString kPositionField = QStringLiteral("WPRPosOnScreen");

} // namespace

QString PosteTree::NodeKey(int position) {
    return TaskTreeNodes::NodeKey(position);
}

// Only the leading digits count: "12_" gives 12. A key that starts with no digit, such as
// "Horaire", or whose number overflows an int gives -1, which callers use to tell nodes that have
// no task position.
int PosteTree::KeyPosition(const QString& key) {
    int n = 0;
    while (n < key.size() && key[n].isDigit())
        ++n;
    bool ok = false;
    const int position = key.left(n).toInt(&ok);
    return ok ? position : -1;
}

// Counts the two-digit levels before the first empty one, at most 8: "0102000000000000" stops at
// the third pair and gives 2.
int16_t PosteTree::ReturnIndent(const QString& variableIndex) {
    int16_t depth = 0;
    for (int pair = 0; pair < 8; ++pair) {
        const QString digits = variableIndex.mid(2 * pair, 2);
        // "FF" is tested apart and counts as a level, so an index that starts with it still has a
        // depth.
        if (digits.compare(QLatin1String("FF"), Qt::CaseInsensitive) != 0 &&
            ForMainOnly::HexPairToNumber(digits) <= 0)
            break;
        ++depth;
    }
    return depth;
}

// Case does not matter here, whereas the reading of a task compares the same three keys exactly.
bool PosteTree::IsReservedKey(const QString& key) {
    for (const char* reserved : {"Horaire", "Change", "Fourniture"})
        if (key.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only shows the message; refusing the new sub-task is up to the caller.
void PosteTree::TellSubTaskLimit() {
    ui::MsgBox(Localize::TranslateText(QStringLiteral("Il est impossible de créer plus")) + QLatin1Char('\r') +
                   Localize::TranslateText(QStringLiteral("de 253 sous-postes au sein d'un poste !")),
               ui::vbExclamation, QString());
}

// The depth comes from SelectTreeIndex, not from ReturnIndent, so a change to one count does not
// reach the other.
int16_t PosteTree::RenumberingDepth(const QString& index) {
    return SelectTreeIndex::GetIndexDepth(index);
}

// The result goes into DialogNumber8, which keeps its former value when no task is current.
void PosteTree::GetPosOnScreen() {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (tasks && !tasks->EOF_() && !tasks->BOF())
        DialogNumber8 = tasks->Fields(kPositionField).asInt();
}

// Leaves MasterIndex in force and the cursor on the given index or, when it is absent, on the next
// one after it. The match is not checked here, and a caller that goes on in screen order must set
// ScreenIndex again. The recordset must be open.
void PosteTree::SetNormalAsClone(const QString& indexedPos) {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    tasks->SetIndex(QStringLiteral("MasterIndex"));
    tasks->Seek(QStringLiteral(">="), QVariantList{indexedPos});
}

// One more than the highest position in the whole tree, at every depth: keys 0, 1 and 5 give "6_",
// so gaps are not filled. Nodes without a position read as -1 and do not count; a tree with no
// numbered node gives "1_".
QString PosteTree::GetNewNodeKey() const {
    try {
        int highest = -1;
        for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it)
            highest = std::max(highest, KeyPosition(CatalogTree->KeyOf(*it)));
        if (highest < 0)
            return QStringLiteral("1_");
        return QString::number(highest + 1) + QLatin1Char('_');
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "tree: no new node key:" << e.what();
        return QStringLiteral("1_");
    }
}

// Turns everything below the node into options on screen, going down by recursion; the node itself
// keeps its pictures and no record is written.
void PosteTree::SetBranchImages(const QString& nodeKey) {
    for (QString child = CatalogTree->Child(nodeKey); !child.isEmpty(); child = CatalogTree->Next(child)) {
        CatalogTree->SetImage(child, PicOption);
        CatalogTree->SetSelectedImage(child, PicOption);
        CatalogTree->SetExpandedImage(child, PicOption);
        // A child with children of its own first got the leaf picture above and now gets the
        // branch ones.
        if (CatalogTree->Children(child) > 0) {
            CatalogTree->SetImage(child, PicOptionBranch);
            CatalogTree->SetSelectedImage(child, PicOptionBranchOpen);
            CatalogTree->SetExpandedImage(child, PicOptionBranchOpen);
            SetBranchImages(child);
        }
    }
}

// Whether the node has children decides first: for a branch only `option` matters, and the forced
// and by-total marks show on leaves alone.
void PosteTree::SetTaskPictures(const QString& key, bool forced, bool byTotal, bool option) {
    if (CatalogTree->Children(key) > 0) {
        const int closed = option ? PicOptionBranch : PicBranch;
        const int open = option ? PicOptionBranchOpen : PicBranchOpen;
        CatalogTree->SetImage(key, closed);
        CatalogTree->SetSelectedImage(key, open);
        CatalogTree->SetExpandedImage(key, open);
        return;
    }
    const auto [picture, selected] = LeafPictures(forced, byTotal, option);
    // A task's reading gives its node the pictures it holds already. A node with no picture of
    // its own when open shows what these two alone make, so they are not given again; a branch's
    // open picture also depends on whether it is open, and a branch is always given its own.
    if (CatalogTree->ExpandedImage(key) == 0 && CatalogTree->Image(key) == picture &&
        CatalogTree->SelectedImage(key) == selected)
        return;
    CatalogTree->SetImage(key, picture);
    CatalogTree->SetSelectedImage(key, selected);
    CatalogTree->SetExpandedImage(key, 0);
}

// An empty parent makes a root, which takes the branch pictures whatever the three flags say.
// Otherwise the parent must already be in the tree, since its pictures are read and may change.
void PosteTree::AddTaskNode(const QString& parent, const QString& key, const QString& text, bool forced,
                            bool byTotal, bool option) {
    if (parent.isEmpty()) {
        CatalogTree->Add(QString(), ui::tvwLast, key, text, PicBranch, PicBranch);
        CatalogTree->SetExpandedImage(key, PicBranchOpen);
        return;
    }
    const auto [picture, selected] = LeafPictures(forced, byTotal, option);
    CatalogTree->Add(parent, ui::tvwChild, key, text, picture, selected);
    // The parent shows what it is now that it has a child; a branch stays what it is.
    const int parentPicture = CatalogTree->Image(parent);
    // The closed picture alone is not enough: the root is added with PicBranch for both states, so
    // its first child still has to give it PicBranchOpen when selected.
    const bool shownAsBranch = parentPicture == PicBranch && CatalogTree->SelectedImage(parent) == PicBranchOpen;
    if (parentPicture != PicOptionBranch && !shownAsBranch) {
        const bool optionBranch = parentPicture == PicOption;
        CatalogTree->SetImage(parent, optionBranch ? PicOptionBranch : PicBranch);
        CatalogTree->SetSelectedImage(parent, optionBranch ? PicOptionBranchOpen : PicBranchOpen);
        CatalogTree->SetExpandedImage(parent, optionBranch ? PicOptionBranchOpen : PicBranchOpen);
    }
}

std::pair<int, int> PosteTree::LeafPictures(bool forced, bool byTotal, bool option) {
    return TaskTreeNodes::LeafPictures(forced, byTotal, option);
}

// Resets the whole task block to plain black, then makes each row whose node has children bold in
// the colour of its level. The status text, active sheet and repaint state are noted first and put
// back after the catch, so a failure midway leaves only the colouring incomplete.
void PosteTree::ColourTreeNodes() {
    core::MainWindowLink* main = core::MainWindow();
    const QString status = main ? main->StatusText(1) : QString();
    if (main)
        main->SetStatusText(
            1, Localize::TranslateText(QStringLiteral("Mise en place des couleurs dans l'arborescence...")));
    ui::DoEvents();
    sheet::Workbook& book = *state_.BillBook;
    const int activeSheet = book.Sheet();
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    // The colours of the levels 1 to 7 as red, green, blue.
    static constexpr std::array<std::array<int, 3>, 7> levelColours = {
        {{0, 0, 0}, {255, 0, 0}, {128, 0, 0}, {128, 0, 128}, {0, 128, 128}, {0, 0, 255}, {0, 0, 128}}};
    const auto colourOf = [&book](int level) {
        // Levels start at 1 and the table at 0, so the level must be checked before the call. Red
        // goes in the low byte: level 2 gives 255, level 6 gives 255 << 16 = 16711680.
        const std::array<int, 3>& c = levelColours[size_t(level - 1)];
        return book.Formats().MakeColor(c[0] | (c[1] << 8) | (c[2] << 16));
    };
    const int lastRow = std::max(3, book.LastDataRow(1));
    const auto setFont = [&book](int row1, int row2, bool bold, const sheet::Color& colour) {
        book.Formats().FormatRange(1, sheet::Range{row1, 1, row2, 4}, [&](sheet::CellFormat& f) {
            f.font.name = QStringLiteral("Arial");
            f.font.size20 = 8 * 20;
            f.font.bold = bold;
            f.font.italic = false;
            f.font.color = colour;
        });
    };
    try {
        // A row that has lost its children since the last colouring goes back to plain here, as
        // the loop below only touches branches.
        setFont(3, lastRow, false, colourOf(1));
        sheet::Color colour = colourOf(1);
        for (int row = 3; row <= lastRow; ++row) {
            // Row 3 is position 0, the root.
            const QString key = NodeKey(row - 3);
            if (!CatalogTree->Exists(key) || CatalogTree->Children(key) == 0)
                continue;
            // The index is read from column 10 of the sheet, which leaves the task recordset's
            // cursor alone. A level outside 1 to 7 keeps the colour of the branch before it.
            const int level = Wendrix::GetIndexLevel(book.TextSRC(1, row, 10));
            if (level >= 1 && level <= int(levelColours.size()))
                colour = colourOf(level);
            setFont(row, row, true, colour);
        }
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "tree: colouring the task sheet stopped:" << e.what();
    }
    if (main)
        main->SetStatusText(1, status);
    book.SetSheet(activeSheet);
    book.SetRepaint(repaint);
    window_.GiveFocusTOActiveControl();
}

// Brings the bill and the tree back into use after a long operation and returns the bill's cursor
// to the place held in TreeOpSheet, TreeOpRow and TreeOpColumn.
void PosteTree::EndTreeOperation() {
    if (QWidget* bill = window_.F1Book1(0))
        bill->setVisible(true);
    CatalogTree->setVisible(true);
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
    CatalogTree->setEnabled(true);
    if (QWidget* bill = window_.F1Book1(0))
        bill->setEnabled(true);
    sheet::Workbook& book = *state_.BillBook;
    try {
        // A place that can no longer be reached is only logged, so that the busy pointer and the
        // flags below are still released.
        book.SetSheet(TreeOpSheet);
        book.SetActiveCell(TreeOpRow, TreeOpColumn);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the bill cursor was not put back:" << e.what();
    }
    ForMainOnly::SetGlobalPVIsWrong(window_.GlobalPVIsWrong ? -1 : 0);
    state_.RunningRecall = false;
    ui::SetBusyCursor(false);
    ResetTreePosition(true, false);
    // Set again after ResetTreePosition, so that the windows end up enabled whatever that call
    // left.
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
    window_.GiveFocusTOActiveControl();
}

// The index in force is noted even when no record is current; the bookmark is taken only on a
// record. Without a recordset both stay empty and PutCursorBack does nothing.
PosteTree::CursorPlace PosteTree::NoteCursor() const {
    CursorPlace place;
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return place;
    try {
        place.index = tasks->Index();
        if (!tasks->EOF_() && !tasks->BOF())
            place.bookmark = tasks->Bookmark();
    } catch (const basic::Error&) {
    }
    return place;
}

void PosteTree::PutCursorBack(const CursorPlace& place) const {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return;
    try {
        // The index goes first and the bookmark last, so that no change of order follows the
        // return to the record. With no bookmark noted, only the order comes back.
        if (!place.index.isEmpty())
            tasks->SetIndex(place.index);
        if (!place.bookmark.isEmpty())
            tasks->SetBookmark(place.bookmark);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the task cursor was not put back:" << e.what();
    }
}

// A null position or a failed read counts as standing elsewhere, which merely costs the caller a
// seek.
bool TaskCursor::StandsOnPosition(db::Recordset& tasks, int32_t position) {
    try {
        if (tasks.EOF_() || tasks.BOF())
            return false;
        const db::Field& field = tasks.Fields(QStringLiteral("WPRPosOnScreen"));
        return !field.IsNull() && field.asInt() == position;
    } catch (const basic::Error&) {
        return false;
    }
}

// True does not promise an exact match. With positions 0, 1 and 3, asking for 2 lands on 3, and
// asking for 5 falls back to 3 through the second seek. ScreenIndex stays in force, and the
// recordset must be open.
bool PosteTree::SeekPosition(int32_t position) const {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    tasks->SetIndex(QStringLiteral("ScreenIndex"));
    // The cursor usually stands there already (the bill's cursor follows the task just read).
    if (TaskCursor::StandsOnPosition(*tasks, position))
        return true;
    tasks->Seek(QStringLiteral(">="), QVariantList{position, QString()});
    if (!tasks->NoMatch())
        return true;
    tasks->Seek(QStringLiteral("<="), QVariantList{position, QStringLiteral("FFFFFFFFFFFFFFFF")});
    return !tasks->NoMatch();
}
