#pragma once
#include "core/TaskTreeNodes.h"
#include "quotewin/shell/PosteArea.h"

#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <exception>
#include <utility>
#include <vector>

namespace sheet {
class Workbook;
} // namespace sheet
namespace ui {
class ImageList;
class TreeView;
struct DragSource;
} // namespace ui

// The task tree of a quotation window: the tree control (Catalog) and its nodes, loaded from the
// task table in screen order, the state of each node, the move to the selected task, and the
// bookmarks of the window. It changes the task table and the tree; what it shares with the other
// areas (the task recordset, the task being worked on) stays in the window's state.
class PosteTreeBranches;
class PosteTreeReorganisation;
class PosteTreeCreation;

class PosteTree : public PosteArea {
    friend class PosteTreeBranches;
    friend class PosteTreeReorganisation;
    friend class PosteTreeCreation;

public:
    PosteTree(Poste& window, PosteState& state);
    ~PosteTree();

    // Whether the node of a task shows its children, nothing when no node has that key.
    std::optional<bool> TaskNodeIsExpanded(const QString& key) const;
    // The texts of the node's branch from the root, joined by "\".
    std::optional<QString> NodeFullPath(const QString& key) const;

    // --- The bookmarks of the build-up lines (PosteTree_Bookmarks.cpp): slot n of the 25 holds
    // "mark|label", the mark also written into the bookmarked line's FreeUSERNumField60.
    void WriteSignetsDeCetteForme(int16_t index, const QString& text);
    QString ReadSignetsDeCetteForme(int16_t index) const;
    // The slots packed in their order and the main window's list refilled with their labels; the
    // focus back on the window only when it is the current quotation window outside its own
    // activation.
    void FillTheBookmarkBox();
    // The line under the cursor bookmarked into the first free slot, replacing its former
    // bookmark; refused with a warning once 25 are made.
    void AddBookmark();
    // The removal dialog, then the focus back.
    void RemoveZeBookmark();

    // --- The commands of the organisation menu and the tree's pop-up menu
    // (PosteTree_Commands.cpp); each call is journaled on the window until the
    // branch operations come.
    void MnuEditItemCut_Click();
    void MnuEditItemCopy_Click();
    void MnuEditItemPaste_Click();
    void MnuEditItemKillTask_Click();
    void MnuEditItemDevelop_Click();
    // The tree menu's opening of the build-up sheet, and its reading of the selected task.
    void MnuEditItemOpenMinute_Click(int index);
    void MnuEditItemOpenText_Click();
    // The menus of the window need nothing of the tree.
    void X_SetMnuForTree(bool forTree);
    // The tree's context menu: 0 to 3 switch to views A, B, M and E; 7 to 13 the branch and
    // creation commands in the views that take them.
    void PopUpCatalogEditItem_Click(int item);
    void Renumerote();

    // The tree control, a child of the window. A task's node is keyed by its screen position
    // followed by "A" ("0A" the total, "12A" the task at position 12).
    ui::TreeView* CatalogTree;
    std::array<QString, 25> SignetsDeCetteForme;
    bool AlreadyCollapsed = false;

    // --- The index, the nodes and their pictures (PosteTree_Model.cpp)
    // Pictures of the tree's image list; their meaning is fixed, the pictures are ours.
    using Picture = TaskTreeNodes::Picture;
    using enum TaskTreeNodes::Picture;
    // The node key of a screen position, and the position read back from a key (-1 for a key
    // that does not start with a number).
    static QString NodeKey(int position);
    static int KeyPosition(const QString& key);
    // Levels of a 16-character index before its first unused pair; "FF" counts as used.
    static int16_t ReturnIndent(const QString& variableIndex);
    // At most 254 sub-tasks under one task, pairs 01 to FE; the refusal of one more.
    static constexpr int MostSubTasks = 254;
    static void TellSubTaskLimit();
    // The keys of the parameter nodes under the total (hourly rates, currencies, supplies).
    static bool IsReservedKey(const QString& key);
    // The current task's position for the dialog that opens next.
    void GetPosOnScreen();
    // Makes current, on the index order, the first task at or after that index.
    void SetNormalAsClone(const QString& indexedPos);
    // A key that no node has, for the nodes of the reorganisation tree ("57_").
    QString GetNewNodeKey() const;
    // Gives the sub-tasks of a node the option pictures, all the way down.
    void SetBranchImages(const QString& nodeKey);
    // Branch rows of the task sheet in bold, in the colour of their level.
    void ColourTreeNodes();
    // Gives the tree the look of a tree style 0 to 3 (lines, pictures and texts, lines and texts,
    // pictures and texts, texts alone); another value counts as 0 (PosteTree_Style.cpp).
    void ApplyTreeStyle(int16_t arbore);
    // Gives the windows, the tree and the bill back at the end of a long tree operation.
    void EndTreeOperation();
    // The pictures of the task nodes, for the other trees of the quotation's tasks.
    const ui::ImageList* NodePictures() const { return pictures_.get(); }
    // The pictures of a task node from its record and whether it has children.
    void SetTaskPictures(const QString& key, bool forced, bool byTotal, bool option);
    // The picture and the selected picture of a task without sub-tasks.
    static std::pair<int, int> LeafPictures(bool forced, bool byTotal, bool option);
    // The bill's active sheet, row and column noted by the long tree operation that runs.
    int16_t TreeOpSheet = 1;
    int32_t TreeOpRow = 1;
    int32_t TreeOpColumn = 1;

    // --- Loading the tree and following the bill (PosteTree_Load.cpp)
    // Rebuilds every node from the task table in screen order and selects the total. False when
    // the table could not be shown: the user has been told and this quotation must close.
    bool ReloadingTree();
    // Selects the task of the bill's current row (or, passing by, of the rows last noted). True
    // when it read the selected task as ReadInformation does and that read stands.
    bool ResetTreePosition(bool forceChange, bool passAway);
    // Opens every branch.
    void DevelopTheTask();
    // Hides, or shows again, the task-sheet rows of the positions under a folded branch.
    void X_CollapseExpandSpreadSheet(int32_t firstLineCollapsed, int32_t lastLineCollapsed, bool expand);
    void Catalog_Collapse(const QString& nodeKey);
    void Catalog_Expand(const QString& nodeKey);
    bool SyncingTree = false;
    bool DevelopingBranches = false;
    int32_t SyncedPosition = 0;

    // --- The selected task (PosteTree_Read.cpp)
    // Makes the selected node's task current and shows it: its task-sheet row, the task tools of
    // the main window, its picture; after a press on the tree, the bill cursor on it or, in the
    // build-up view, its build-up sheet. `deleted` true reads the task before the selected node.
    // False when the read failed and the user was told: the same read again is not the same.
    bool ReadInformation(bool deleted);
    // The index of the task with a build-up sheet nearest the selected branch.
    void FindNearestMinuteTask(QString& taskIndex);
    // Opens the build-up sheet of the selected task (or of the nearest one of a branch).
    void OpenTask();
    // The tree menu's command that opens a build-up sheet.
    void OpenMinute();
    // The index of the first task without sub-tasks in screen order.
    QString GetFirstMinuteInDevis();
    bool PlaceSheetOnRead = false;
    bool SwitchingMinute = false;

    // --- The tree's mouse and focus events and its tooltip (PosteTree_Events.cpp). Connected
    // once the window's controls exist.
    void ConnectTreeEvents();
    // A click reads the task under it (the reading opens its build-up sheet in the build-up
    // view); nothing in the reorganisation view or while the sheets are being rewritten.
    void Catalog_NodeClick(const QString& key);
    void Catalog_Click();
    // A press places the bill on the task at the next reading; the right button opens the tree
    // menu of the view.
    void Catalog_MouseDown(int button, int shift, int x, int y);
    void Catalog_MouseUp(int button, int shift, int x, int y);
    void Catalog_GotFocus();
    // A double click on a parameter node opens its page of the view's parameters menu.
    void Catalog_DblClick();
    // The pointer over a node makes its item code and designation wait for MTimer1.
    void Catalog_MouseMove(int button, int shift, int x, int y);
    void MTimer1_Timer();
    void HideTooltip();
    QString TooltipText;
    int32_t TooltipTop = -1;
    int32_t TooltipLeft = 0;
    // The release over a node has read it; the click that follows reads nothing more.
    bool NodeClickRead = false;
    bool OpeningMinute = false;
    QString LastReadTaskIndex;

    // --- The creation of tasks and sub-tasks (PosteTreeCreation.cpp), and the renumbering of
    // their item codes (PosteTree_Renumber.cpp; Renumerote is declared with the commands).
    PosteTreeCreation& Creation() { return *creation_; }
    // The depth the renumbering gives an index: its leading pairs that are neither "FF" nor zero.
    static int16_t RenumberingDepth(const QString& index);
    // The index of the selected node's task, made current; empty when it cannot be read
    // (PosteTree_Read.cpp).
    QString SelectedTaskIndex(const QString& selected);

    // --- The leaf tasks next to a task in display order (PosteTree_Stepping.cpp): the next or
    // the previous task without sub-tasks, an empty text when there is none or when the display
    // positions have a gap. They use the window's second task cursor, left on its screen order.
    QString GetNextMinuteTask(const QString& taskIndex) const;
    QString GetPreviousMinuteTask(const QString& taskIndex) const;
    // The leaf tasks one after the other from a task, forwards (step 1) or backwards (-1), each
    // handed to visit until it answers false or the walk ends as the look-ups above end: one
    // walk along the screen order instead of a look-up per task.
    void WalkMinuteTasks(const QString& taskIndex, int step,
                         const std::function<bool(const QString&)>& visit) const;

    // The copy, cut, deletion and paste of branches, with their copy buffers.
    PosteTreeBranches& Branches() { return *branches_; }
    // The reorganisation view and the drags over the tree.
    PosteTreeReorganisation& Reorganisation() { return *reorganisation_; }
    // The window state of a long tree operation, from its start to EndTreeOperation (or to the
    // bill rebuild it is handed over to) on every way out.
    class TreeOperation {
    public:
        TreeOperation(PosteTree& tree, const QString& status);
        ~TreeOperation();
        TreeOperation(const TreeOperation&) = delete;
        TreeOperation& operator=(const TreeOperation&) = delete;
        // The bill rebuild that ends the operation leaves the state instead.
        void HandOver() { handedOver_ = true; }

    private:
        PosteTree& tree_;
        bool handedOver_ = false;
    };

    // --- The checks and repairs of the task table before a quotation is shown
    // (PosteTree_LoadRepairs.cpp)
    struct LoadRepairs {
        // The user declined the repair: nothing was written.
        bool abandoned = false;
        // The screen positions did not follow each other and were numbered again.
        bool positionsRenumbered = false;
        // The table held the total only: its content moved to a first task under it.
        bool firstTaskAdded = false;
        // Some row was deleted or changed in the working copy.
        bool written = false;
    };
    // Checks every task row of the working copy, tells the user of the first anomaly and, unless
    // the repair is declined, repairs them all in one transaction: rows that cannot be placed are
    // deleted, misplaced levels cleared, positions numbered again, a lone total given a first task.
    LoadRepairs CheckAndRepairTaskTable();
    // The repairs as the load makes them: a declined repair stops the load (Poste::LoadStopped) after
    // telling the user; renumbered positions mark the quotation for recalculation and reindexing.
    void RepairTaskTableBeforeLoading();

private:
    void ConnectTooltip();
    void ShowTooltipLater(const QString& text, int top, int left);
    bool TreeEventsIgnored() const;
    // Views A, B and M keep the keyboard on their sheet, view E on the environment.
    void GiveFocusBackFromTree();
    // Adds a node of a task under the node of its parent (the total without one) with the
    // pictures of its kind; the parent takes the pictures of a branch.
    void AddTaskNode(const QString& parent, const QString& key, const QString& text, bool forced, bool byTotal,
                     bool option);
    // The pictures of the tree's nodes, by the index of their meaning.
    std::unique_ptr<ui::ImageList> pictures_;
    std::unique_ptr<PosteTreeBranches> branches_;
    std::unique_ptr<PosteTreeReorganisation> reorganisation_;
    std::unique_ptr<PosteTreeCreation> creation_;
    QString StepToMinuteTask(const QString& taskIndex, int step) const;
    // The cursor's index and place, put back when a walk ends.
    struct CursorPlace {
        QString index;
        QString bookmark;
    };
    CursorPlace NoteCursor() const;
    void PutCursorBack(const CursorPlace& place) const;
    // Makes current the first task at or after the position on the screen order, else the last
    // one before it; false when the table has none.
    bool SeekPosition(int32_t position) const;

public:
    // --- The task side of the record contexts around a save (PosteTree_SaveContext.cpp)
    // True notes the task cursor and closes the task connections, false reopens them on the
    // slot's working path and puts the cursor back.
    void SaveRestoreWPRContext(bool close);
    // The task row that the task connection was on when it was closed.
    struct TaskContext {
        QString IndexName;
        int32_t Position = 0;
        QString Key;
    };
    TaskContext SavedTaskContext;

public:
    // --- Reindexing and the consistency check (PosteTree_Reindex.cpp)
    // Brings the task table, the build-up lines and the bill back into agreement; fromOrder (a
    // reindex asked for, not the silent one of a load) also keeps the user's layout of the bill.
    // The window's ReindexCurrentFile passes its callers on here.
    void ReindexCurrentFile(bool fromOrder);
    // Folds the tree's branches after the hidden rows of the task sheet; fromLoad checks in any
    // view (else only in the task view), expandFirst opens every branch first.
    void CheckNeedsReindex(bool fromLoad, bool expandFirst);
    // The main window's hidden buffer workbook, set by the main window; without one the reindex
    // holds the user's cells in a scratch workbook of its own.
    static inline std::function<sheet::Workbook*()> BufferBook;
};

namespace db {
class Recordset;
}

namespace TaskCursor {
// The task cursor stands on a record of that screen position; a record it cannot read (gone
// meanwhile) is none. A task's position is its own, so a seek of the position would land there.
bool StandsOnPosition(db::Recordset& tasks, int32_t position);
} // namespace TaskCursor
