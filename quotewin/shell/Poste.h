#pragma once
#include "platform/basic/Error.h"
#include "platform/ui/windows/DragDrop.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/shell/PosteControls.h"
#include "quotewin/shell/PosteEditState.h"
#include "quotewin/shell/PosteInputState.h"
#include "quotewin/shell/PosteLinks.h"
#include "quotewin/shell/PosteMenus.h"
#include "quotewin/shell/PosteSaveClose.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/shell/PosteViewState.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QCloseEvent;
class PosteTree;
class PosteBill;
class PosteBuildUp;
class PosteEnvironment;
class PosteLayouts;
class PosteNomenclature;
class PosteReportHandOff;
namespace ui {
class ToolRegistry;
} // namespace ui

// The window of one open quotation, held in its slot: its layout, the view switch, activation,
// the working copy's connections, save and close. The work on the quotation is done by its areas
// (tree, bill, build-up, environment, layouts, nomenclature, report hand-off), which share the
// window's state and reach each other through the window. The link interfaces that the file code
// and the main window use are implemented by the adapters of PosteLinks.h, which pass each call on
// to the area that owns what it asks for. Its controls are the members of PosteControls, what
// its in-cell edits keep those of PosteEditState, what its view switch keeps those of
// PosteViewState.
class Poste : public QWidget,
              public PosteSlotLink,
              public PosteFileLinks,
              public QuotationParameters,
              public PosteFileWindowLink,
              public PosteRecalcLink,
              public PosteTransferLink,
              public PostePrintLink,
              public PosteControls,
              public PosteEditState,
              public PosteInputState,
              public PosteViewState {
    Q_OBJECT
    // The link adapters answer from the window's grids, workspace and undo point.
    friend class PosteSlotLink;
    friend class PosteFileLinks;
    friend class PosteFileWindowLink;
    friend class PostePrintLink;
    // The window's own areas reach its workspace, grids and unload flag.
    friend class PosteMenus;
    friend class PosteSaveClose;

public:
    explicit Poste(QWidget* parent = nullptr);
    ~Poste() override;

    PosteState& State() { return state_; }
    const PosteState& State() const { return state_; }
    PosteTree& Tree() { return *tree_; }
    const PosteTree& Tree() const { return *tree_; }
    PosteBill& Bill() { return *bill_; }
    PosteBuildUp& BuildUp() { return *buildUp_; }
    PosteEnvironment& Environment() { return *environment_; }
    PosteLayouts& Layouts() { return *layouts_; }
    PosteNomenclature& Nomenclature() { return *nomenclature_; }
    PosteReportHandOff& ReportHandOff() { return *reportHandOff_; }
    // The menus of the window; its undo point, save and close.
    PosteMenus& Menus() { return menus_; }
    PosteSaveClose& SaveClose() { return saveClose_; }

    // Makes its slot current and refreshes the lock, unless the windows are locked or a
    // quotation is being opened.
    void Form_Activate();
    // The activation is under way: what it calls gives the focus to nothing of its own.
    bool Activating = false;

    // The main window's scratch workbook of the computed build-up columns, set by the main window.
    static inline std::function<sheet::Workbook*()> ScratchBook;

    // --- Loading the quotation (Poste_Load.cpp) and the file commands (Poste_File.cpp)
    // Loads the quotation of its slot: the connections to the working copy, the task tree, the
    // environment and the bill, the caption.
    void EmulateFormLoading();
    // The file menu: 0, 2 and 22..26 pass on to the main file command, 3 closes, 33 closes on the
    // way out, 4 saves.
    void MnuFileItem_Click(int index);
    // The main window's file command, set by the main window.
    static inline std::function<void(int index)> MainFileCommand;

    // --- What the main window's commands reach in the window itself (Poste_Commands.cpp).
    // The undo point of the build-up view (Poste_Undo.cpp): commits the open one, then, in view M only,
    // either closes the undo step (closeAllTrans) or opens a new one named by the label, which the undo tool
    // then offers.
    void CommitAndBeginTrans(bool closeAllTrans, const QString& menuTextPassed) override;
    // Undoes the build-up sheet back to the last undo point; nothing when none is open.
    void RollBackTheTrans() override;

    // A true undo point is open (view M only).
    bool TransactionOpen = false;
    void ReindexCurrentFile(bool silent);
    void Form_Resize();
    // The sheets' key and selection handlers that the commands reuse (grid 0 bill, 2 build-up).
    void F1Book1_KeyDown(int index, int& keyCode, int shift);
    void F1Book1_SelChange(int index);
    // Every call the commands made of this window, with its arguments, oldest first.
    const std::vector<QString>& CommandJournal() const { return state_.CommandJournal; }

    // --- The window's slot
    // The record of the window's own slot, nullptr outside the slots.
    QuotationSlot* OwnSlot();
    // The window of a slot, nullptr outside the slots or for a slot without one.
    static Poste* OfSlot(int16_t slot);
    // The load of the window stopped after telling the user why: the file command closes this
    // quotation without a message of its own, and its working copy stays for recovery.
    struct LoadStopped : basic::Error {
        using basic::Error::Error;
    };

    // --- The undo tool's commands and the close box (Poste_Undo.cpp, Poste_File.cpp); the undo point,
    // the save and the close themselves are SaveClose()'s.
    // The form of the callers that keep their arguments; the arguments are not changed.
    void CommitAndBeginTrans(bool& closeAllTrans, QString& menuTextPassed);
    // The close box: a close of the current window is run by Timer7 a moment later.
    void Form_QueryUnload(bool& cancel, int unloadMode);
    void Timer7_Timer();
    // Timer7 of the close box: single shot, 100 ms, started only by the close box.
    QTimer* Timer7 = nullptr;

private:
    // The window's menus, and its undo point, save and close; declared where the undo point of a
    // window that goes is settled after the window's state and areas.
    PosteMenus menus_{*this, state_};
    PosteSaveClose saveClose_{*this, state_};
    // Set once the window unloads: it goes by code, not through its close box.
    bool unloadingByCode_ = false;

    // The window's close box (Form_QueryUnload).
    void closeEvent(QCloseEvent* e) override;

public:
    // --- The shell: the building of its controls (PosteControls.h), its load, activation and
    // focus, its layout and its status panels (Poste.cpp, Poste_Layout.cpp).
    // The load of the window, once, from the constructor: the state a new window starts from,
    // its workspace and the removal of its slot's environment scratch file.
    void Form_Load();
    void Form_Deactivate();
    void Form_LostFocus();
    // The one-shot end of a quotation's load: the tab strip becomes usable.
    void Timer8_Timer();
    // The zoom of the main window's combo (TempValZoom) given to the bill (view B) or the
    // environment (view E), a quarter of a second after it was chosen (Poste_DeferredWork.cpp).
    void Timer6_Timer();
    // The view tab strip never keeps the focus: it goes on to the view's control.
    void TabStrip1_GotFocus(int index);
    // The name of the private workspace of the window of a slot: "#Workspace001#" for slot 0.
    static QString WorkspaceName(int16_t slot);
    // The environment needs a refresh: outside view E the flag is only kept; in E the stored flag
    // decides whether the refresh panel blinks.
    void SetNeedEnvirRefresh(bool flag);
    void Blinker_Timer();
    // Clicks on the refresh panel: it goes and the partial recalculation runs.
    void Picture1_Click();
    void SSPanel1_Click();
    void Label6_Click();
    // The partial recalculation: the environment and the bill workbooks recalculated, the need for
    // a refresh cleared.
    void CalculPartiel();
    // The environment's banner reads "EDITION IMPOSSIBLE ICI".
    void ShowEditImpossibleBanner();

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildShellControls();
    db::WorkspacePtr MyWorkspaceValue;
    // Inside the main window the area says which child window is active.
    void FollowAreaActivation();
    QMetaObject::Connection areaActivation_;
    bool activeChild_ = false;
    bool shownOnce_ = false;
    bool layingOut_ = false;

public:
    // The sheet controls' notifications, index 0 the bill, 1 the environment, 2 the build-up.
    void F1Book1_LeaveEditMode(int index);
    void F1Book1_StartRecalc(int index);
    void F1Book1_TopLeftChanged(int index);
    void F1Book1_Modified(int index);

    // --- Views and view switching (Poste_Views.cpp; the least forms of later members in
    // Poste_ViewsLeast.cpp)
    // Every view change of the window: closes what the view in force keeps open, enters the view
    // of the letter (A, T, B, M, N or E, in any case), lands on the selected task and gives the
    // focus to the new view. Nothing for a window that is not the current quotation's, or for the
    // view already shown.
    void MenuStrip(const QString& selectedForm);
    // The same switch under the caller's wait panel (SSPanel5), which the switch leaves shown; a
    // switch that fails leaves it hidden. The flag that keeps it is cleared on every way out.
    void MenuStripKeepingWaitPanel(const QString& selectedForm);
    // This window is the one of the current quotation's slot: the only one that switches views.
    bool IsCurrentQuotationWindow() const;
    // A cell of one of the window's sheets is being typed into.
    bool CellBeingEdited() const;
    // A click on a strip: 1 the views, switched through MenuStrip and the strip put back on the
    // view in force; 0 the environment's sheets, the tab's key naming the sheet to activate.
    void TabStrip1_Click(int index);
    // The keyboard never changes the view or the environment's sheet through a strip: every key
    // is discarded (set to 0).
    void TabStrip1_KeyDown(int index, int& keyCode, int shift);
    void TabStrip1_KeyPress(int index, int& keyAscii);
    void TabStrip1_KeyUp(int index, int& keyCode, int shift);
    // The environment view's panels and tools for the pricing mode.
    void SetupEnvironView();
    // The captions and labels of the build-up panel that the views change, built once.
    void BuildViewControls();

    // --- In-cell editing and the selection of the three sheets (Poste_StartEdit.cpp,
    // Poste_EndEdit.cpp, Poste_SelChange.cpp; what they keep between events is in
    // PosteEditState.h). Index 0 the bill workbook, 1 the environment, 2 the build-up sheet (and
    // the nomenclature); each handler passes the sheet's own work on to its area
    // (StartEditBill, StartEditEnvironment, StartEditBuildUp, the SelChange routines).
    // Decides whether the active cell may be edited (cancel refuses), may rewrite the text the
    // editor opens with, and locks the edit tools for the time of the edit.
    void F1Book1_StartEdit(int index, QString& editString, bool& cancel);
    // Every typed value reaches the quotation here; what is left in editString is what the cell
    // stores when cancel stays clear.
    void F1Book1_EndEdit(int index, QString& editString, bool& cancel);
    // The control's own selection changes; F1Book1_SelChange (above) is the commands' call.
    void SheetSelectionChanged(int index);
    // The cells of grid `index` whose typed texts stay as typed (Poste_TypedTexts.cpp): the
    // designations, labels and units of the bill, the text fields of the build-up lines, the
    // labels and codes of the environment's tables.
    bool TypedTextCell(int index, int sheet, int row, int col) const;
    // --- The keyboard, the mouse, the wheel and the drops on the three sheets (Poste_Keyboard.cpp,
    // Poste_KeyPress.cpp, Poste_Mouse.cpp, Poste_Wheel.cpp, Poste_DragDrop.cpp; what they keep
    // between events is in PosteInputState.h). Each handler passes the sheet's own work on to its
    // area. Key codes are Windows virtual-key codes, shift the mask of 1 (Shift), 2 (Ctrl) and 4
    // (Alt); a key set to 0 is consumed. Positions are twips from the sheet control's corner.
    // The character typed into a sheet: pick lists instead of edits, forced coefficients.
    void F1Book1_KeyPress(int index, int& keyAscii);
    void F1Book1_KeyUp(int index, int& keyCode, int shift);
    void F1Book1_MouseDown(int index, int button, int shift, int x, int y);
    void F1Book1_MouseMove(int index, int button, int shift, int x, int y);
    void F1Book1_MouseUp(int index, int button, int shift, int x, int y);
    void F1Book1_CellClick(int index, int row, int col);
    void F1Book1_CellDblClick(int index, int row, int col);
    void F1Book1_GotFocus(int index);
    void F1Book1_LostFocus(int index);
    // Timer2: a press on a price of the bill held 500 ms arms the switch of the task's pricing.
    void Timer2_Timer();
    void F1Book1_DragOver(int index, const ui::DragSource& source, int x, int y, int state);
    void F1Book1_DragDrop(int index, const ui::DragSource& source, int x, int y);
    // Timer10: the drop line of a drag that left the build-up sheet goes, within a second.
    void Timer10_Timer();
    // The tree width a splitter dropped at x (twips from the window's left) gives a view (A, B,
    // or M for the build-up and nomenclature views): clamped, stored in the bill's cells and laid
    // out. The tree's own drop takes the same road.
    void SplitterDropped(QChar view, int x);
    // One notch of the wheel over the view's sheet: +1 away from the user, -1 towards.
    void MWheel1_WheelScrolled(int direction);
    // Timer5: the technical columns of the bill hidden again after its headings were dragged.
    void Timer5_Timer();
    // A key or button released on the bill runs the bill's selection update once a change the
    // control raised by itself is pending.
    void ReplayBillSelChange();
    // The main window's tools, nullptr when there is no main window.
    static ui::ToolRegistry* MainTools();
    // GiveFocusTOActiveControl as the sheets' own handlers call it: not journaled as a command's.
    void FocusViewControl();

private:
    // Connects the sheet controls' events to the handlers above.
    void ConnectSheetEvents();
    // The splitters start a drag of themselves when pressed.
    void StartSplitterDrag(QWidget& splitter);
    // Drags over the build-up sheet while the window is deactivated reach it all the same.
    void TakeDropsOverDisabledSheets();

protected:
    bool event(QEvent* e) override;

private:
    PosteState state_;
    // The three grids: the bill (0), the environment (1) and the build-up sheet (2); only the
    // view that the window shows is visible.
    std::array<QWidget*, 3> F1Book1Grids{};

    std::unique_ptr<PosteTree> tree_;
    std::unique_ptr<PosteBill> bill_;
    std::unique_ptr<PosteBuildUp> buildUp_;
    std::unique_ptr<PosteEnvironment> environment_;
    std::unique_ptr<PosteLayouts> layouts_;
    std::unique_ptr<PosteNomenclature> nomenclature_;
    std::unique_ptr<PosteReportHandOff> reportHandOff_;
};
