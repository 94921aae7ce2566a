#pragma once
#include "bases/groups/GroupWindowControls.h"
#include "bases/groups/GroupWindowState.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace ui {
class Tool;
}

class GroupWindowBase;
class GroupWindowCalc;
class GroupWindowChecks;
class GroupWindowContent;
class GroupWindowInsertion;
class GroupWindowList;
class GroupWindowTree;

// The group window: one open group base (".GRP"), a top-level window owned by the main window and
// held in the slot of the group windows numbered MyID. Its left half lists the groups of the base
// (by name, by reference, or as the reference tree), its right half shows the lines of the group
// selected there; a bar along the bottom holds the search box and the filter. The base is opened
// shared and read-only, or exclusively in edit mode; an idle window reduces itself, then lets go of
// the base until the next action.
//
// The window itself keeps its controls (GroupWindowControls.h) with their building and its close
// (ListGroupMatrix.cpp), its modes, layout and toolbar (_Window.cpp), its idle cycle and state file
// (_Idle.cpp). Its work is done by its areas, which share the window's GroupWindowState: the base
// and its opening (GroupWindowBase), the group list with its filter and search (GroupWindowList),
// the reference tree (GroupWindowTree), the content sheet (GroupWindowContent), the calculation
// workbook (GroupWindowCalc), the marks, the transfer and the insertion into build-up sheets
// (GroupWindowInsertion), and the group checks (GroupWindowChecks). Sizes and positions are
// twips, as the layout gives them.
class ListGroupMatrix : public QWidget, public GroupWindowControls {
    Q_OBJECT
    // What the opener compares to find the windows that show a base.
    Q_PROPERTY(QString ZeFullBaseName READ BaseNameShown)

public:
    explicit ListGroupMatrix(QWidget* parent = nullptr);
    ~ListGroupMatrix() override;

    // Window modes.
    enum WindowMode { ModeNormal = 0, ModeEdit = 1, ModeReduced = 2 };
    // The orders of the list, as the state file keeps them.
    enum SortMode { SortByName = 0, SortByReference = 1, SortByTree = 2 };

    // --- The areas and the state they share.
    GroupWindowState& State() { return state_; }
    const GroupWindowState& State() const { return state_; }
    GroupWindowBase& Base() const { return *base_; }
    GroupWindowList& List() const { return *list_; }
    GroupWindowTree& Tree() const { return *tree_; }
    GroupWindowContent& Content() const { return *content_; }
    GroupWindowCalc& Calc() const { return *calc_; }
    GroupWindowInsertion& Insertion() const { return *insertion_; }
    GroupWindowChecks& Checks() const { return *checks_; }

    // --- The window (_Window.cpp).
    // The load: takes MyID, MyPathNum and the base from NextGroupWindowId, DialogNumber7 and
    // BaseToOpen (DialogText1 and DialogText2 its file name and folder), reads the state file,
    // lays the window out, places it and arms the opening 50 ms later. A reload in place (another
    // base, a reconnection) keeps MyID and, with RestoringInPlace, the place and mode.
    void Form_Load();
    void EnableDisable(bool Toggle, bool Light);
    void GiveFocusToSSSheet();
    void LayoutWindow();
    void ReduceWindow();
    bool ConfirmSelectionLoss(bool forFunction);
    void SSActiveToolBars1_ToolClick(ui::Tool& tool);
    void Check1_Click();
    // A click or the space bar on a criterion box: one at least stays ticked (_ArticleDrop.cpp).
    void SSCheck1_Click(int index);
    // The editing and key events of both sheets, each handed at once to the list (0) or to the
    // content sheet (1).
    void F1BookGROUP_StartEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_EndEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_KeyDown(int index, int& keyCode, int shift);
    // Whether a tool has a command; the others stay disabled whatever the mode would give them.
    static bool HasCommand(const QString& id);
    // The article of the content-sheet line under the cursor shown in an article window
    // (_ArticleDrop.cpp).
    void ShowSourceArticle();
    // The content book to and from the spreadsheet application, the list of groups read from a
    // spreadsheet file and its groups marked.
    void ExportGroupToExcel();
    void ImportGroupFromExcel();
    void GetXLGroups();
    void SelectGroupsFromList();
    // The list dialog, shown modally over the window on DialogText9; set by the program.
    static inline std::function<void(ListGroupMatrix&)> GetXLGroupsForm;
    // Closes the window as its close box does; false when the close was refused.
    bool UnloadMe();
    // The marked-group count and the corner panel.
    void UpdateSelectionState();
    // The insert tools follow the context, once a second.
    void Timer8_Timer();
    // The drop of groups on the build-up sheet, for the quotation window.
    void InsertFromMinute();
    // Rewrites the base's file without its free space, the old file kept under a dated name until
    // the user says whether to keep it, and reloads the window in place in its normal mode
    // (_Compact.cpp).
    void CompactBase();
    void ApplyDetailsSwitch();
    // Frame rectangle in twips, as the layout set it or as the user moved it since.
    QRect FormTwips() const { return formTwips_; }
    // True when the window shows only its caption and toolbar.
    bool IsReduced() const;
    // The order the list shows, as the order label says it.
    bool IsOrderLabel(const char* label) const;
    void SetOrderLabel(const char* label);
    int SortColumn() const;
    // Positions a control of the client area, in twips.
    static void Place(QWidget* control, int left, int top, int width, int height);

    // --- Idle, refresh and state (_Idle.cpp).
    void ReinitTimer10();
    void Timer10_Timer();
    void RefreshTheScreen();
    void LoadWindowState();
    void SaveWindowState();
    QString StateFilePath() const;

    // --- What the tests read of the window's own state.
    const QString& WindowTitle() const { return WindowTitle_; }
    int EditToolbarHeight() const { return EditToolbarHeight_; }
    int ReducedHeight() const { return ReducedHeight_; }
    int IdleTickLimit() const { return IdleTickLimit_; }
    const QString& BaseNameShown() const { return state_.ZeFullBaseName; }

    QSize sizeHint() const override { return {866, 491}; }

signals:
    // A fill of the list ended with `rows` groups listed.
    void ListFilled(int rows);
    // The filter queried the base for `pattern`.
    void FilterQueried(const QString& pattern);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // --- _Window.cpp
    // A tool's command: what the dispatch does before its action, and the action.
    struct ToolCommand {
        bool clearUndo;
        bool leaveTree;
        bool editOnly;
        std::function<void(ListGroupMatrix&, const QString&)> action;
    };
    using CommandTable = std::map<QString, ToolCommand>;
    // Every tool with a command; the others stay disabled whatever the mode would give them.
    static const CommandTable& Commands();
    static CommandTable WindowCommands();
    // In tree order, asks to go back to the list; false when the order stays.
    bool LeaveTreeOrder();
    void ToggleTree();
    // Another base in this window, chosen by the user (_OtherBase.cpp).
    void ChooseAnotherBase();
    void InsertGroups(bool replace);
    // The controls enabled again and the content sheet focused after a command on its workbook.
    void AfterSheetCommand();
    void BuildControls();
    void BuildToolbar();
    void ConnectEvents();
    void SetFormTwips(const QRect& twips);
    void PlaceToolbars();
    void ApplyToolTable();
    void SetMode(int mode);
    // The mode tools: save, reopen, state file, layout.
    void ChangeWindowMode(int mode);
    bool Form_QueryUnload();
    // `quiet` for the destructor: no state saved, no message, no other window touched.
    void Form_Unload(bool quiet = false);
    void PlaceWindow();

    // --- _Idle.cpp
    void SetIdleDelay();
    void Disconnect();
    // The group shown and its workbook saved, its undo point cleared (failures logged), the base
    // closed: before the window lets go of its base.
    void SaveShownGroupAndClose(const char* occasion);

    GroupWindowState state_;
    std::unique_ptr<GroupWindowBase> base_;
    std::unique_ptr<GroupWindowList> list_;
    std::unique_ptr<GroupWindowTree> tree_;
    std::unique_ptr<GroupWindowContent> content_;
    std::unique_ptr<GroupWindowCalc> calc_;
    std::unique_ptr<GroupWindowInsertion> insertion_;
    std::unique_ptr<GroupWindowChecks> checks_;

    QRect formTwips_;
    bool settingGeometry_ = false;
    bool firstEditLayout_ = true;
    int EditToolbarHeight_ = 0;
    int ReducedHeight_ = 0;
    QString WindowTitle_;
    int SavedTop_ = 0;
    int SavedLeft_ = 0;
    bool SavedDetailsChecked_ = true;
    int IdleTickLimit_ = 2;
};
