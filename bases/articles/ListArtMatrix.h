#pragma once
#include "bases/articles/ListArtMatrixControls.h"
#include "bases/articles/ListArtMatrixState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ListArtMatrixGrid;
class ListArtMatrixPanel;
class ListArtMatrixEditing;
class ListArtMatrixTransfer;
class ListArtMatrixSelection;
class ListArtSideWindows;
class ListArtTree;
class ListArtVirtual;

// The article window: one open article base (".ZXB", or virtual ".VDB") inside the main window,
// in the slot of the article windows numbered MyID. Its grid shows the 50 articles of the current
// view while the scroll bar stands for the whole recordset, so a base of any size opens and
// scrolls at the same cost: every move places the recordset on the first article of the new view
// and rewrites the 50 rows from there. The window opens its base itself (EmulateLoad), reduces
// itself and then lets its base go when left idle, and gives its slot back when it unloads.
//
// The window is a shell over its areas, which share its state (ListArtMatrixState) and reach each
// other through it: the sliding grid with its sort keys, filter and search (ListArtMatrixGrid),
// the current article's panel with the discounts (ListArtMatrixPanel), editing under rights
// (ListArtMatrixEditing), the selection buffer (ListArtMatrixSelection), the transfers
// (ListArtMatrixTransfer), the side windows of the current article (ListArtSideWindows), the
// family tree (ListArtTree) and the refresh and filling of a virtual base (ListArtVirtual). The shell keeps the window itself: its controls
// (ListArtMatrixControls), load and unload, the opening of the base (ListArtMatrix_Open.cpp),
// layouts, toolbar and idle rule (ListArtMatrix_Modes.cpp), the keys and the mouse
// (ListArtMatrix_Keys.cpp) and the compaction of the base (ListArtMatrix_Compact.cpp).
//
// Keys keep the Windows virtual-key codes and the 1/2/4 modifier mask inside the window: other
// windows call F1BookART_KeyDown with 38 and 40, and Qt key events are mapped once, by the grid.
class ListArtMatrix : public QWidget, public ListArtMatrixControls {
    Q_OBJECT
    // What the other windows compare to find the window that shows a base.
    Q_PROPERTY(QString ZeFullBaseName MEMBER ZeFullBaseName)

public:
    using SelectionSlot = ListArtMatrixState::SelectionSlot;

    explicit ListArtMatrix(QWidget* parent = nullptr);
    ~ListArtMatrix() override;

    ListArtMatrixState& State() { return state_; }
    ListArtMatrixGrid& Grid() { return *grid_; }
    ListArtMatrixPanel& Panel() { return *panel_; }
    ListArtMatrixEditing& Editing() { return *editing_; }
    ListArtMatrixSelection& Selection() { return *selection_; }
    ListArtMatrixTransfer& Transfer() { return *transfer_; }
    ListArtSideWindows& SideWindows() { return *sideWindows_; }
    ListArtTree& Tree() { return *tree_; }
    ListArtVirtual& Virtual() { return *virtual_; }

    // --- Load and unload (ListArtMatrix.cpp)
    // The window's load: takes MyID from NextArticleWindowId and MyPathNum from DialogNumber7, reads
    // the state file, then opens BaseToOpen. OpenFailed() afterwards says whether the window is
    // usable; a window whose base failed closes itself at its next activation. While Reopening the
    // window keeps its place, its tree state and its layout.
    void Form_Load();
    // Clears Busy and closes the window.
    void UnloadMe();
    // Opens the window's base again, keeping its place and layout (after a failed upgrade).
    void ReloadBase();

    // --- The opening of the base (ListArtMatrix_Open.cpp)
    // Opens the base of BaseToOpen into the window (first load and every reload).
    void EmulateLoad();
    // Removes the doubles of the base, rewrites its file without its free space (the old file
    // kept under a dated name until the user says whether to keep it) and reloads the window
    // over the compacted base (ListArtMatrix_Compact.cpp).
    void CompactBase();

    // --- Layouts, toolbar and idle rule (ListArtMatrix_Modes.cpp)
    void EnableDisable(bool Toggle, bool ForReducedMode);
    // Restarts the idle count.
    void ReinitTimer10();
    void LayoutWindow();
    void RelayoutKeepPosition();
    void ReduceWindow();
    // Runs at the start of every tool click: a reduced window gets its size back, a disconnected
    // one its base.
    void RestoreWindow();
    // Written at once, or (later) a second after the last request: the sort keys and layouts a
    // user runs through write the file once, and closing the window writes what is owed.
    void SaveWindowState(bool later = false);
    void LoadWindowState();
    // The quantity panel of the narrow layout.
    void ShowCellTip();
    void SSActiveToolBars1_ToolClick(const QString& toolId);
    void Timer10_Timer();
    // Whether the window may switch to the edit layout (the question of the bases whose data are
    // better left alone).
    void ConfirmEditMode(bool& Answer);
    // The insert tools and the tool that empties the selection, for the view of the quotation.
    void UpdateInsertButtons();
    void SetToolStates(const QString& ids, bool visible, bool enabled, int state = -1);
    // The tools whose commands are not offered yet for this kind of base.
    bool ToolWaits(const QString& id) const;
    void StopIdleTimer();

    // --- Keys and the mouse (ListArtMatrix_Keys.cpp)
    // `KeyCode` is a virtual-key code, set to 0 when the key is consumed; `Shift` the 1/2/4 mask.
    void F1BookART_KeyDown(int& KeyCode, int& Shift);
    void F1BookART_MouseDown(int Button, int Shift, int x, int y);
    void F1BookART_MouseMove(int Button, int Shift, int x, int y);
    void F1BookART_MouseUp(int Button, int Shift, int x, int y);
    void F1BookART_Click(int row, int col);
    void F1BookART_DblClick(int row, int col);
    void MouseWheel_Moved(int direction);
    void Timer7_Timer();
    void Timer2_Timer();

    // --- Read by the other windows and the tests
    bool OpenFailed() const { return state_.OpenFailed_; }
    bool Disconnected() const { return state_.Disconnected_; }
    // The window shrunk to its bar (height at most ReducedHeight).
    bool Reduced() const;
    bool Reopening() const { return state_.Reopening_; }
    const QString& BaseRights() const { return state_.BaseRights_; }
    const QString& FullCaption() const { return state_.FullCaption_; }
    bool TreeOpen() const { return state_.TreeOpen_; }
    int IdleTickLimit() const { return state_.IdleTickLimit_; }
    int IdleTickCount() const { return state_.IdleTickCount_; }
    int ReducedHeight() const { return state_.ReducedHeight_; }
    // The remembered place of the window, twips.
    int SavedTop() const { return state_.SavedTop_; }
    int SavedLeft() const { return state_.SavedLeft_; }
    // The window's place and size in twips (the frame inside the document area), and the area.
    QRect WindowTwips() const;
    QSize ScreenTwips() const;
    // A control's place in twips inside the window.
    static QRect TwipsOf(const QWidget* control);
    static void Place(QWidget* control, int left, int top, int width, int height);
    void SetWindowTwips(int left, int top, int width, int height);
    int WindowWidth() const { return WindowTwips().width(); }
    int WindowHeight() const { return WindowTwips().height(); }

    // --- Public state, read and written by the other windows.
    db::DatabasePtr ListArtArticleObject;
    db::RecordsetPtr ListArtArticleRecordset;
    db::RecordsetPtr TreeRecordset;
    QString ZeFullBaseName;
    int MyID = -1;
    int MyPathNum = 1;
    int SharedModeEdit = 0;
    int ActiveIndexArticles = 0;
    QString ThePattern;
    bool ItsAVirtualDatabase = false;
    bool ItsAWebDatabase = false;
    bool ThisIsAForcedPriceOne = false;
    bool ThisIsAKordanexOne = false;
    bool CodeRemiseIsExternal = false;
    bool DirectCURRENCYData = false;
    // The base could only be opened read-only.
    bool OpenedReadOnly = false;
    bool Busy = false;
    bool AvoidRecursivity = false;

    QSize sizeHint() const override;

    // Keeps user input out and holds the timers while the window works, and gives the window back
    // enabled, not busy, on every way out. `disable` makes the window busy for the whole work.
    class WorkGuard {
    public:
        WorkGuard(ListArtMatrix& w, bool disable);
        ~WorkGuard();
        WorkGuard(const WorkGuard&) = delete;
        WorkGuard& operator=(const WorkGuard&) = delete;

    private:
        ListArtMatrix& w_;
        bool disable_;
    };
    bool Working() const { return work_ > 0 || Busy; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A timer's action: run now, or once when the work in progress ends.
    void RunTimer(ui::Timer* timer, std::function<void()> action);

    // Construction of the controls and the toolbar (ListArtMatrix.cpp, ListArtMatrix_Modes.cpp).
    void BuildControls();
    void BuildToolBar();
    void ConnectEvents();
    // `lockWindows`: the other windows are locked meanwhile, as for a close by the user.
    void Form_Unload(bool lockWindows);
    void PlaceWindow();
    QWidget* Frame() const;
    void ApplyWantedPlace();

    // The opening (ListArtMatrix_Open.cpp).
    void OpenArticleBase();
    void SetCaptionFromFull();
    void CloseBase();

    // Layouts and idle (ListArtMatrix_Modes.cpp).
    void Disconnect();
    void Reconnect();
    void ChangeBase();
    // Loads the window again over `base` of data path `path`, keeping its place and layout.
    void Reload(const QString& base, int path);
    void ChangeLayout(int layout);

    ListArtMatrixState state_;
    std::unique_ptr<ListArtMatrixGrid> grid_;
    std::unique_ptr<ListArtMatrixPanel> panel_;
    std::unique_ptr<ListArtMatrixEditing> editing_;
    std::unique_ptr<ListArtMatrixSelection> selection_;
    std::unique_ptr<ListArtMatrixTransfer> transfer_;
    std::unique_ptr<ListArtSideWindows> sideWindows_;
    std::unique_ptr<ListArtTree> tree_;
    std::unique_ptr<ListArtVirtual> virtual_;
    int work_ = 0;
    std::vector<std::pair<ui::Timer*, std::function<void()>>> deferred_;
    // The window's place and size in twips, kept until the window has its frame.
    QRect wanted_;
};
