#pragma once
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/controls/ImageList.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QPushButton;

namespace ui {
class CheckBox;
class ComboBox;
class Label;
class Panel3D;
class Shape;
class SheetControl;
class TextBox;
class Timer;
class Tool;
class ToolBarsControl;
class TreeView;
} // namespace ui

namespace sheet {
class Workbook;
}

// The group window: one open group base (".GRP"), a top-level window owned by the main window and
// held in the slot of the group windows numbered MyID. Its left half lists the groups of the base
// (by name, by reference, or as the reference tree), its right half shows the lines of the group
// selected there; a bar along the bottom holds the search box and the filter. The base is opened
// shared and read-only, or exclusively in edit mode; an idle window reduces itself, then lets go of
// the base until the next action.
//
// The window is split by topic: the window, its modes and layout (_Window.cpp), the group list
// (_List.cpp), the opening and upgrading of the base (_Open.cpp), the content sheet (_Content.cpp),
// the idle cycle and the state file (_Idle.cpp), the reference tree (_Tree.cpp). Sizes and
// positions are twips, as the layout gives them.
class ListGroupMatrix : public QWidget {
    Q_OBJECT
    // What the opener compares to find the windows that show a base.
    Q_PROPERTY(QString ZeFullBaseName MEMBER ZeFullBaseName)

public:
    explicit ListGroupMatrix(QWidget* parent = nullptr);
    ~ListGroupMatrix() override;

    // Window modes.
    enum WindowMode { ModeNormal = 0, ModeEdit = 1, ModeReduced = 2 };
    // The orders of the list, as the state file keeps them.
    enum SortMode { SortByName = 0, SortByReference = 1, SortByTree = 2 };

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
    // Closes the window as its close box does; false when the close was refused.
    bool UnloadMe();
    // The marked-group count and the corner panel.
    void UpdateSelectionState();
    // The insert tools follow the context, once a second.
    void Timer8_Timer();
    // Frame rectangle in twips, as the layout set it or as the user moved it since.
    QRect FormTwips() const { return formTwips_; }
    // True when the window shows only its caption and toolbar.
    bool IsReduced() const;

    // --- The group list (_List.cpp).
    void FillInTheGroupBook(int32_t& StartRow);
    void ConforGroupRecordsetToGrid(bool& nomatch);
    void ChangeSortMode();
    void ApplyFilter(QString& pattern);
    void LoadFilterHistory();
    void SaveFilterHistory();
    void F1BookGROUP_SelChange(int index);
    void Label2_Click();
    void Text1_Change();
    void Text1_KeyDown(int& keyCode, int shift);
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Combo1_Click();
    void Combo1_KeyDown(int& keyCode, int shift);

    // --- The reference tree (_Tree.cpp).
    void BuildGroupTree();
    void SelectTreeNodeGroup();
    void TreeView1_NodeClick(const QString& key);

    // --- Opening the base (_Open.cpp).
    void Timer4_Timer();
    void OpenGroupBase(bool forWriting, bool& failed);
    void Reconnect(bool& failed);
    bool CheckFullRights(bool NoMessage);

    // --- The content sheet (_Content.cpp).
    void Timer1_Timer();
    // False when the lines were not written and the sheet keeps them: the save failed (it said
    // so and rolled back), or the user chose to go back to the group.
    bool RecordTheCurrentGroupShown(bool FromGroupRecording);
    void NormalizeArticleRow(int ArticleRow);
    void InitGroupSheetHeadings();
    void EnsureTwoSheets();
    void LoadGroupCalc(bool& Failed);
    void RecordTheSpreadsheet();
    void RefreshSheetTools();
    void SetUndoPoint(const QString& Label);
    void C_Clear();
    void F1BookGROUP_StartEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_EndEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_CancelEdit(int index);
    void F1BookGROUP_KeyDown(int index, int& keyCode, int shift);
    void F1BookGROUP_Modified(int index);

    // --- The calculation workbook (_Calc.cpp).
    void CreateGroupCalc();
    void DeleteGroupCalc();
    void DeleteCalcTempFiles();
    void DefineEnvNames();
    void DefineSheetVariable();
    void InsertNameInFormula();
    void ShowApparentQtyCells();
    void SetSIInGroups();
    void FindAndReplace();
    // This window's own cache of the workbooks changed outside edit mode, and the file of a group.
    QString CalcCacheFolder();
    QString CalcCacheFile(int32_t groupIndex);

    // --- Marks and the mouse over the list (_Marks.cpp).
    void ToggleGroupMark(int32_t row);
    void MarkCurrentGroup();
    void ClearGroupSelection();
    void ClearGroupMarks();
    // Ctrl and a digit or the decimal separator typed in the search box: the current group's
    // quantity; false when the key is not one of them.
    bool TypeQuantityKey(int keyCode);
    void F1BookGROUP_Click(int index, int row, int col);
    void F1BookGROUP_DblClick(int index, int row, int col);
    void F1BookGROUP_MouseDown(int index, int button, int shift, int x, int y);
    void F1BookGROUP_MouseMove(int index, int button, int shift, int x, int y);
    void F1BookGROUP_MouseUp(int index, int button, int shift, int x, int y);
    void Timer7_Timer();
    void Timer2_Timer();
    int HoldRow() const { return HoldRow_; }

    // --- Evaluation and transfer of the group shown (_Transfer.cpp), insertion (_Insert.cpp).
    void TransferGroupToMinute(bool checkMode, bool replaceCurrent, double quantity, bool& failed, bool oneOfSeveral);
    // The drop of groups on the build-up sheet: the marked groups (or the current one) inserted.
    void InsertFromMinute();
    void InsertSelectedGroups(bool replaceCurrent, bool& failed);
    bool ClosedByInsertion() const { return ClosedByInsertion_; }
    // The lines of the last check, as the check report receives them.
    const QStringList& CheckReport() const { return CheckReport_; }

    // --- Idle, refresh and state (_Idle.cpp).
    void ReinitTimer10();
    void Timer10_Timer();
    void RefreshTheScreen();
    void MatchTheGroup(const QString& TheDescroToFind, const QString& TheReferenceToFind);
    void LoadWindowState();
    void SaveWindowState();
    QString StateFilePath() const;
    QString FilterHistoryPath() const;

    // --- Public state, read and written by the other windows.
    int MyID = -1;
    int MyPathNum = 1;
    QString ZeFullBaseName;
    db::DatabasePtr GroupObject;
    db::RecordsetPtr GroupRecordset;
    db::RecordsetPtr TheTreeRecordset;
    int SharedModeEdit = ModeNormal;
    bool EmptyDatabase = false;
    bool IntelliGroup = false;
    bool BooklWasChanged = false;
    bool DoNotEnableAnyWay = false;
    int CurrentFillColorIndex = 15;
    int CurrentTextColorIndex = 3;

    // --- Controls.
    std::array<ui::SheetControl*, 2> F1BookGROUP{};
    ui::TreeView* TreeView1 = nullptr;
    QPushButton* Command2 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    QWidget* Client = nullptr; // the area below the toolbars
    QWidget* Frame4 = nullptr;
    ui::Label* Label3 = nullptr;
    QWidget* Frame5 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::CheckBox* Check1 = nullptr;
    QWidget* Frame7 = nullptr;
    ui::Label* Label53 = nullptr;
    ui::Label* Label54 = nullptr;
    ui::Label* Label55 = nullptr;
    ui::Label* Label56 = nullptr;
    ui::Label* Label6 = nullptr;
    ui::Label* Label10 = nullptr;
    std::array<ui::CheckBox*, 5> SSCheck1{};
    QWidget* Frame6 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::Shape* Shape1 = nullptr;
    QWidget* Frame1 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    std::array<ui::Label*, 6> Image1{};
    ui::Panel3D* SSPanel3 = nullptr;
    ui::Panel3D* SSPanel1 = nullptr;
    ui::Panel3D* SSPanel2 = nullptr;
    QWidget* Frame9 = nullptr;
    // The drop marker of an article dragged over the content sheet.
    QWidget* Frame2 = nullptr;
    // Pointer pictures: 0 and 1 over the row heading of a marked and an unmarked row, 2 over a
    // marked row, 5 the drag picture.
    std::array<QPixmap, 6> Cursors;
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer7 = nullptr;
    ui::Timer* Timer8 = nullptr;
    ui::Timer* Timer10 = nullptr;

    // --- What the tests and the other windows read of the private state.
    bool ControlsDisabled() const { return ControlsDisabled_; }
    bool CommandBusy() const { return CommandBusy_; }
    bool Disconnected() const { return Disconnected_; }
    bool ListLoaded() const { return ListLoaded_; }
    bool HasTreeTable() const { return HasTreeTable_; }
    bool KordanexTablePresent() const { return KordanexTablePresent_; }
    int SortModeCode() const { return SortModeCode_; }
    int ListedGroupCount() const { return ListedGroupCount_; }
    int VisibleGroupCount() const { return VisibleGroupCount_; }
    int TotalRow() const { return TotalRow_; }
    const QString& FilterPattern() const { return FilterPattern_; }
    const QStringList& FilterHistory() const { return FilterHistory_; }
    const QString& WindowTitle() const { return WindowTitle_; }
    const QString& CurrentOrderName() const { return CurrentOrderName_; }
    const QString& BaseRights() const { return BaseRights_; }
    int EditToolbarHeight() const { return EditToolbarHeight_; }
    int ReducedHeight() const { return ReducedHeight_; }
    int IdleTickLimit() const { return IdleTickLimit_; }
    int LastShownListRow() const { return LastShownListRow_; }
    int ShownListRow() const { return ShownListRow_; }
    int32_t ShownGroupIndex() const { return ShownGroupIndex_; }
    bool GroupShownDone() const { return GroupShownDone_; }
    // Forces the next display of the current group.
    void ForgetShownRow() { LastShownListRow_ = 0; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- _Window.cpp
    void BuildControls();
    void BuildToolbar();
    void ConnectEvents();
    // Positions a control of the client area, in twips.
    static void Place(QWidget* control, int left, int top, int width, int height);
    void SetFormTwips(const QRect& twips);
    void PlaceToolbars();
    void ApplyDetailsSwitch();
    void ApplyToolTable();
    void SetMode(int mode);
    // The mode tools: save, reopen, state file, layout.
    void ChangeWindowMode(int mode);
    bool Form_QueryUnload();
    // `quiet` for the destructor: no state saved, no message, no other window touched.
    void Form_Unload(bool quiet = false);
    void CloseBaseQuietly();
    void SetCaptions();
    void PlaceWindow();
    bool IsOrderLabel(const char* label) const;
    void SetOrderLabel(const char* label);
    int SortColumn() const;

    // --- _List.cpp
    void ShowAllRows();
    void SetCountCaption(int count, const QString& pattern = {});
    void LayListFormats(int rows);
    void FitListColumns();
    // Column `col` of the list fitted to its rows, never narrower than its heading.
    void FitListColumn(int col);
    void SelectListRow(int row, int col1, int col2);
    void SetComboToPattern();
    int FindListRow(const QString& name, const QString& reference, bool nameRequired) const;
    QString ListText(int row, int col) const;
    void TypeAheadInList(const QString& text);

    // --- _Tree.cpp
    void TypeAheadInTree(const QString& text);
    void TreeView1_KeyUp(int& keyCode, int shift);
    bool TreeNodeIsGroup(const QString& key) const;

    // --- _Open.cpp
    // The file every opening uses: the real folder and file name of BaseToOpen.
    QString BasePath() const;
    // Steps after the format tests: tables present, copy upgrades, rights, recognition boxes;
    // false when the window closed.
    bool ContinueOpening();
    void FinishOpening();
    void ReopenListRecordset(bool byName);
    void UpgradeOldFormat(const QString& version);
    void UpgradeLongDescriptions();
    // False when the window closed (the upgrade failed and said so).
    bool UpgradeByCopy(int kind);
    // Closes the base and the window after an upgrade or a failed opening.
    void CloseAfterUpgrade();

    // --- _Content.cpp
    sheet::Workbook& ContentBook();
    int ArticleSheet() const;
    int FirstArticleRow() const;
    void LaySimpleLayout();
    void WriteArticleRows(int32_t groupIndex);
    void LayArticleFormats(int lastRow);
    void ShowWebIndicator();
    // The pictures of the group's kind in the corner.
    void ShowKindIcon();
    // The name, reference, unit and forced price of the current group under the content sheet.
    void ShowDetails();
    bool CheckTypedCell(int col, QString& text);
    // Goes back to the group shown when its lines could not be left.
    void ReturnToShownGroup();

    // --- _Marks.cpp
    static QPixmap PointerPicture(int kind);
    void RestoreOrderColours(int row1, int row2);
    void PaintMarked(int row);
    bool RowMarked(int row) const;

    // --- _Calc.cpp
    int32_t ShownGroupIndexForCalc() const;
    void RemoveCalcCacheFolder();
    QString ChooseName(const QString& title, const QString& button, const QStringList& entries, bool& ok);

    // --- _Transfer.cpp
    int QuotationEnvirWord() const;
    void WriteBackEnvironment();

    // --- _Idle.cpp
    void SetIdleDelay();
    void Disconnect();
    // Fills the list from the top and puts back its top row and current row.
    void RefillAt(int topRow, int row);

    // --- State.
    QRect formTwips_;
    bool settingGeometry_ = false;
    bool unloaded_ = false;
    bool firstEditLayout_ = true;
    bool WindowClosing_ = false;
    bool ControlsDisabled_ = false;
    bool CommandBusy_ = false;
    bool RestoringInPlace_ = false;
    bool DetailsCheckBusy_ = false;
    int EditToolbarHeight_ = 0;
    int ReducedHeight_ = 0;
    QString WindowTitle_;
    QString BaseFileName_;
    QString BaseFolder_;
    QString BaseRights_;
    bool HasTreeTable_ = false;
    bool KordanexTablePresent_ = false;
    bool OpeningComplete_ = false;
    int SavedSortMode_ = 0;
    int SavedTop_ = 0;
    int SavedLeft_ = 0;
    bool SavedDetailsChecked_ = true;
    int OpenPathNumber_ = 1;
    bool Disconnected_ = false;
    bool RefreshPending_ = false;
    int IdleTickLimit_ = 2;
    int IdleTicks_ = 0;

    // The list.
    bool ListLoaded_ = false;
    int32_t NextFillRow_ = -1;
    bool RefilledFromTop_ = false;
    int ListedGroupCount_ = 0;
    int VisibleGroupCount_ = 0;
    int TotalRow_ = 0;
    QString CurrentOrderName_;
    int SortModeCode_ = 0;
    QString FilterPattern_;
    QStringList FilterHistory_;
    bool FilterComboBusy_ = false;
    bool SearchBoxActive_ = false;
    bool SearchDrivesList_ = true;
    int QuantityTypingRow_ = 0;

    // The tree.
    ui::ImageList treeImages_;
    bool TreeNeedsRebuild_ = true;
    QString LastNodeText_;

    // The content sheet.
    QString ShownGroupBookmark_;
    QString CalcGroupBookmark_;
    int32_t ShownGroupIndex_ = 0;
    int LastShownListRow_ = 0;
    int ShownListRow_ = 0;
    bool GroupShownDone_ = false;
    bool DoNotRecord_ = false;
    bool GroupCheckRunning_ = false;
    bool CellEditInProgress_ = false;
    int ShownActiveSheet_ = 0;
    QString CellTextBeforeEdit_;
    db::RecordsetPtr ArticleRowsRecordset_;

    // Marks, the press-and-hold and the drags.
    int HoldRow_ = 0;
    QPoint PressPoint_;
    int ArticleDragWindow_ = 0;
    // The calculation cache and the insertion.
    QString CalcCacheFolder_;
    bool ClosedByInsertion_ = false;
    QStringList CheckReport_;
};
