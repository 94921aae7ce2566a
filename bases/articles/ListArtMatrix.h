#pragma once
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace sheet {
struct Range;
}

namespace ui {
struct DragSource;
class ComboBox;
class MouseWheel;
class ScrollBar;
class SheetControl;
class TextBox;
class Timer;
class Tool;
class ToolBarsControl;
} // namespace ui

// The article window: one open article base (".ZXB", or virtual ".VDB") inside the main window,
// in the slot of the article windows numbered MyID. Its grid shows the 50 articles of the current
// view while the scroll bar stands for the whole recordset, so a base of any size opens and
// scrolls at the same cost: every move places the recordset on the first article of the new view
// and rewrites the 50 rows from there. The window opens its base itself (EmulateLoad), reduces
// itself and then lets its base go when left idle, and gives its slot back when it unloads.
//
// The form's routines are split by topic: the load, the grid and its rows (ListArtMatrix.cpp,
// ListArtMatrix_Grid.cpp), the opening of the base (ListArtMatrix_Open.cpp), sort keys, filter and
// typed search (ListArtMatrix_Sort.cpp), layouts, toolbar and idle rule (ListArtMatrix_Modes.cpp),
// keys, mouse and the selection buffer (ListArtMatrix_Keys.cpp).
//
// Keys keep the Windows virtual-key codes and the 1/2/4 modifier mask inside the window: other
// windows call F1BookART_KeyDown with 38 and 40, and Qt key events are mapped once, by the grid.
class ListArtMatrix : public QWidget {
    Q_OBJECT
    // What the other windows compare to find the window that shows a base.
    Q_PROPERTY(QString ZeFullBaseName MEMBER ZeFullBaseName)

public:
    // Rows of the grid: the articles of one view.
    static constexpr int kRows = 50;
    // Slots of the selection buffer.
    static constexpr int kSelectionSlots = 100;
    // Colours of the grid (Windows colour values 0x00BBGGRR).
    static constexpr int32_t kWhite = 0xFFFFFF;
    static constexpr int32_t kSortColumnColour = 0xC0E0FF; // RGB(255,224,192)
    static constexpr int32_t kMarkColour = 0xBBBBBB;       // RGB(187,187,187)
    static constexpr int32_t kReadOnlyColour = 0xFFAAAA;   // RGB(170,170,255)

    explicit ListArtMatrix(QWidget* parent = nullptr);
    ~ListArtMatrix() override;

    // --- Load and unload (ListArtMatrix.cpp)
    // The window's load: takes MyID from NextArticleWindowId and MyPathNum from DialogNumber7, reads
    // the state file, then opens BaseToOpen. OpenFailed() afterwards says whether the window is
    // usable; a window whose base failed closes itself at its next activation. While Reopening the
    // window keeps its place, its tree state and its layout.
    void Form_Load();
    // Clears Busy and closes the window.
    void UnloadMe();

    // --- The opening of the base (ListArtMatrix_Open.cpp)
    // Opens the base of BaseToOpen into the window (first load and every reload).
    void EmulateLoad();
    // True when the base may be written now; "RO" answers false without touching the base. Asked
    // by every command that writes, before it writes.
    bool CheckFullRights(int NoMessage);
    // The families of the base in the tree view.
    void BuildFamilyTree();

    // --- The sliding grid (ListArtMatrix_Grid.cpp)
    // Rewrites the 50 rows from the current record; the recordset then stands on the last article
    // shown, or past the end when fewer remained.
    void FillFivtyRows();
    // Writes the record into a row; `Empty` comes back true when its five keys are all empty, and
    // nothing else is written then.
    void FillOneRow(int Row, bool& Empty);
    // The record count and the scroll-bar range; the current record stays current.
    void SetZeScroll();
    // Moves the recordset to the article of the grid's current row; `WrongPos` true when that
    // failed (with the message, unless the row is empty).
    void PositionRecordset(bool& WrongPos);
    void GiveFocusToSSSheet();
    // Shows the article whose keys stand in DialogText4 to DialogText8, reconnecting first.
    void MatchTheArticle(const QString& ZeBasePassed, int ZePathPassed);
    // Re-reads the rows on screen after an article changed, keeping the current article and its
    // offset from the top.
    void RefreshTheScreen(bool ForAdding);
    void FormatGrid(int SortKey);
    void F1BookART_SelChange();
    // The drag of the scroll bar's thumb and a change of its value.
    void VScroll1_Scroll();
    void VScroll1_Change();

    // --- Sort keys, filter and search (ListArtMatrix_Sort.cpp)
    // Rebuilds the recordset for the sort key and the filter, shows the target article, formats and
    // fills the grid and lays the window out.
    void SizeColumns();
    // Applies the pattern the filter combo handed over in ArticleSearchPattern.
    void ApplyFilter();
    void SaveFilterHistory();
    // The filters typed before on this base, from its ".FLT" file of TempFolder.
    void LoadFilterHistory();
    void ShowKeyInSearchBox();
    void Command2_Click();
    void Combo1_Click();
    void Combo1_KeyDown(int& KeyCode, int Shift);
    void Text1_Change();
    void Text1_KeyDown(int& KeyCode, int Shift);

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
    void SaveWindowState();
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

    // --- The current article's panel and its follow-up (ListArtMatrix_Panel.cpp)
    // The grid's selection-change handler: the recordset placed on the current row, the scroll
    // bar following it, the panel filled and the follow-up armed.
    // (declared above with the grid's members)
    void ShowPriceListInfo();
    // The follow-up, 250 ms after the last selection change: the calculation sheet evaluated for
    // display.
    void Timer3_Timer();
    void Timer8_Timer();
    // Writes the current article's calculation sheet into TempFolder + ScratchFile; Failed -1 when
    // the base lacks the fields of the sheets (after the question that offers to add them).
    void ReadArticleCalc(int& Failed, const QString& ScratchFile);
    enum class CalcOutcome { NotLoaded, NotNumbers, Evaluated };
    // The current article's calculation sheet loaded into the formula buffer book with the
    // article's names, recalculated, and its row 2 read with the limits applied (discount in
    // percent).
    CalcOutcome EvaluateArticleCalc(double& Price, double& Discount, double& Time);
    bool HasArticleCalc() const;
    // An amount followed by the current article's currency ("12,50 EUR", "12,50 [01]").
    QString AmountText(double amount) const;
    // Follow-ups run since the load, for the tests.
    int FollowUps() const { return FollowUps_; }
    bool ReadOnlyCalcWarned() const { return ReadOnlyCalcWarned_; }

    // --- Editing under rights (ListArtMatrix_Edit.cpp)
    void ColourEditableColumns();
    void F1BookART_StartEdit(QString& EditString, bool& Cancel);
    void F1BookART_EndEdit(QString& EditString, bool& Cancel);
    void Timer9_Timer();
    void AddNewArticle();
    void DeleteArticles();
    void ShowAutoModify();
    // The request dialog, shown modally over the window; empty until the dialog exists.
    static inline std::function<void(ListArtMatrix&)> ShowModifAuto;

    // --- Transfers (ListArtMatrix_Transfer.cpp)
    void TransferArticles(int Mode, bool FileOnly, bool ToBuildUp);
    void InsertFromMinute();
    void F1BookART_DragOver(const ui::DragSource& Source, int x, int y, int State);
    void F1BookART_DragDrop(const ui::DragSource& Source, int x, int y);
    void Command3_Click();
    int DropRow() const { return DropRow_; }
    int DragSourceSlot() const { return DragSourceSlot_; }

    // --- Keys, mouse and the selection buffer (ListArtMatrix_Keys.cpp)
    // `KeyCode` is a virtual-key code, set to 0 when the key is consumed; `Shift` the 1/2/4 mask.
    void F1BookART_KeyDown(int& KeyCode, int& Shift);
    void DeselectAllBmks();
    // The bookmark of slot `Position` (0 to 99) of the selection buffer, "" when free.
    QString GetBookmark(int Position);
    void AddToSelection(bool& Added, const QString& Bookmark, const QString& Quantity);
    void PackSelectionBuffer();
    void ToggleRowSelection();
    void F1BookART_MouseDown(int Button, int Shift, int x, int y);
    void F1BookART_MouseMove(int Button, int Shift, int x, int y);
    void F1BookART_MouseUp(int Button, int Shift, int x, int y);
    void F1BookART_Click(int row, int col);
    void F1BookART_DblClick(int row, int col);
    void MouseWheel_Moved(int direction);
    void Timer7_Timer();
    void Timer2_Timer();

    // --- Read by the other windows and the tests
    bool OpenFailed() const { return OpenFailed_; }
    bool Disconnected() const { return Disconnected_; }
    // The window shrunk to its bar (height at most ReducedHeight).
    bool Reduced() const;
    bool Reopening() const { return Reopening_; }
    const QString& BaseRights() const { return BaseRights_; }
    const QString& FullCaption() const { return FullCaption_; }
    bool TreeOpen() const { return TreeOpen_; }
    bool DiscountBaseOpen() const { return DiscountBaseOpen_; }
    const QString& DiscountSupplierCode() const { return DiscountSupplierCode_; }
    const db::RecordsetPtr& DiscountRecordset() const { return DiscountRecordset_; }
    const QStringList& FilterHistory() const { return FilterHistory_; }
    int FilterField() const { return FilterField_; }
    const QString& SavedBookmark() const { return SavedBookmark_; }
    double RecordsPerPercent() const { return RecordsPerPercent_; }
    int IdleTickLimit() const { return IdleTickLimit_; }
    int IdleTickCount() const { return IdleTickCount_; }
    int ReducedHeight() const { return ReducedHeight_; }
    // The remembered place of the window, twips.
    int SavedTop() const { return SavedTop_; }
    int SavedLeft() const { return SavedLeft_; }
    int TransferMode() const { return TransferMode_; }
    // The bookmark of the article a grid row shows ("" for none).
    QString RowBookmark(int row) const;
    // The selection buffer: bookmark and quantity of each slot.
    struct SelectionSlot {
        QString bookmark;
        QString quantity;
    };
    const std::array<SelectionSlot, kSelectionSlots>& SelectionBuffer() const { return SelectionBuffer_; }
    int SelectionCount() const;
    // The window's place and size in twips (the frame inside the document area), and the area.
    QRect WindowTwips() const;
    QSize ScreenTwips() const;
    // A control's place in twips inside the window.
    static QRect TwipsOf(const QWidget* control);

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

    // --- Controls.
    ui::SheetControl* F1BookART = nullptr;
    ui::ScrollBar* VScroll1 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    ui::MouseWheel* MouseWheel = nullptr;
    ui::TextBox* Text1 = nullptr; // the search box
    QLabel* Shape1 = nullptr;     // the red dot beside it while it has the focus
    QLabel* Text2 = nullptr;      // the hover tip of the narrow layout
    QLabel* Text4 = nullptr;      // the tip of the scroll bar's thumb
    QLabel* SSPanel1 = nullptr;   // the quantity panel of the narrow layout
    QLabel* SSPanel2 = nullptr;   // the cover panel of the load
    QWidget* SSPanel3 = nullptr;  // the toolbar panel
    QFrame* Frame1 = nullptr;     // the lower panel
    QFrame* Frame2 = nullptr;     // the drop line
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr; // "Filtre"
    QPushButton* Command2 = nullptr; // the sort key
    QPushButton* Command3 = nullptr;
    ui::ComboBox* Combo1 = nullptr; // the filter
    ui::ComboBox* Combo2 = nullptr; // the transfer mode of a virtual base
    QTreeWidget* TreeView1 = nullptr;
    std::array<QLabel*, 2> Info{};
    std::array<QLabel*, 8> ShowInfo{};
    // "Résultats issus d'un calcul étendu": the panel shows the calculation sheet's results.
    QLabel* Label4 = nullptr;
    std::array<QLabel*, 5> ShowTotal{};
    std::array<QLabel*, 5> Image1{};
    // The pointer icons: marked and unmarked selector zone, marked row, (unused), drop possible,
    // no drop.
    std::array<QPixmap, 6> Cursors;
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer3 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer6 = nullptr;
    ui::Timer* Timer7 = nullptr;
    ui::Timer* Timer8 = nullptr;
    ui::Timer* Timer9 = nullptr;
    ui::Timer* Timer10 = nullptr;
    // The grid's drag icon: Cursors(5), or Cursors(4) while the pointer is over a place that takes
    // the drop (set by the drop side).
    QPixmap DragIcon;
    // The window whose drag passed over this one, remembered by the drop side for the clean-up of
    // the drop line.
    QPointer<ListArtMatrix> DragSourceWindow;

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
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
    // A timer's action: run now, or once when the work in progress ends.
    void RunTimer(ui::Timer* timer, void (ListArtMatrix::*action)());

    // Construction of the controls and the toolbar (ListArtMatrix.cpp, ListArtMatrix_Modes.cpp).
    void BuildControls();
    void BuildToolBar();
    void ConnectEvents();
    // `lockWindows`: the other windows are locked meanwhile, as for a close by the user.
    void Form_Unload(bool lockWindows);
    void PlaceWindow();
    QWidget* Frame() const;
    void SetWindowTwips(int left, int top, int width, int height);
    void ApplyWantedPlace();
    static void Place(QWidget* control, int left, int top, int width, int height);
    int WindowWidth() const { return WindowTwips().width(); }
    int WindowHeight() const { return WindowTwips().height(); }

    // The opening (ListArtMatrix_Open.cpp).
    void OpenArticleBase();
    bool AttachDiscountFile();
    void CloseDiscountFile();
    void OpenTreeTable();
    void SetCaptionFromFull();
    void CloseBase();

    // The grid (ListArtMatrix_Grid.cpp).
    void WriteHeadings();
    void PaintRows(int firstRow, int lastRow);
    void FillCells(const sheet::Range& range, int32_t colour);
    // The five key texts of a grid row.
    QStringList RowKeys(int row) const;
    // The last row holding an article (0 when none).
    int LastFilledRow() const;
    // Places the recordset on an article: its bookmark when it still works, else its five keys
    // (">=" seek on a table, equal keys on a filtered set). False when nothing was found.
    bool PlaceOnArticle(const QString& bookmark, const QStringList& keys);
    // The first grid row showing that article (its bookmark first, its keys otherwise), 0 when none.
    int FindRow(const QString& bookmark, const QStringList& keys) const;
    void SeekKeys(const QStringList& keys, const QString& comparison);
    void FitColumns();
    void SetCurrentRow(int row);
    void ScrollJump(int value);
    bool OwnScrollEvent();
    // The recordset on the article a value of the scroll bar stands for.
    void PlaceAtScrollValue(int value);
    void ShowScrollTip(int value);
    void DamagedBase();

    // Sort and filter (ListArtMatrix_Sort.cpp).
    void OpenTableRecordset();
    bool OpenFilteredRecordset(const QString& pattern);
    void ShowPatternInCombo();
    void ChangeSortKey(int key);

    // Layouts and idle (ListArtMatrix_Modes.cpp).
    void SetToolStates(const QString& ids, bool visible, bool enabled, int state = -1);
    void Disconnect();
    void Reconnect();
    void ChangeBase();
    // Loads the window again over `base` of data path `path`, keeping its place and layout.
    void Reload(const QString& base, int path);
    void ChangeLayout(int layout);
    void StopIdleTimer();

    // Keys and the buffer (ListArtMatrix_Keys.cpp).
    void MoveWithKey(int keyCode);
    void Slide(int keyCode, int pageSize);
    int PageSize() const;
    void TypeAhead(const QString& text);
    void TypeQuantity(int keyCode, bool separator);
    // The current row's article dropped from the buffer, or chosen into it (false when refused);
    // both false when the recordset cannot be placed on the row.
    // The bookmark of the current row's article with the recordset placed on it, "" when that
    // failed.
    QString PlaceOnCurrentRow();
    bool DropRowArticle();
    bool ChooseRowArticle(const QString& quantity);
    // Drops the current row's article when it is chosen, else chooses it with "1"; true when
    // chosen.
    bool ToggleCurrentRow();
    void MarkRow(int row, bool marked);
    int SlotOf(const QString& bookmark) const;
    // Column 1 of the row holds a quantity.
    bool IsMarked(int row) const;

    // --- Private state.
    bool OpenFailed_ = false;
    bool TreeOpen_ = false;
    bool DiscountBaseOpen_ = false;
    bool TreeBuilt_ = false;
    bool Loading_ = false;
    bool Reopening_ = false;
    bool Disconnected_ = false;
    bool unloaded_ = false;
    bool IgnoreComboEvents_ = false;
    bool IgnoreSearchChange_ = false;
    bool SearchInProgress_ = false;
    bool IgnoreScrollEvent_ = false;
    int work_ = 0;
    std::vector<std::pair<ui::Timer*, void (ListArtMatrix::*)()>> deferred_;
    // The window's place and size in twips, kept until the window has its frame.
    QRect wanted_;
    db::DatabasePtr DiscountDatabase_;
    db::RecordsetPtr DiscountRecordset_;
    QString DiscountSupplierCode_;
    QString BaseRights_;
    QString FullCaption_;
    QStringList FilterHistory_;
    int FilterField_ = 0;
    int SizeColumnsCalls_ = 0;
    int LoadedSortKey_ = 0;
    int ReducedHeight_ = 360;
    int SavedTop_ = 0;
    int SavedLeft_ = 0;
    int TransferMode_ = 0;
    bool TreeShown_ = false;
    QString SavedBookmark_;
    double RecordsPerPercent_ = 0;
    int LastScrollValue_ = 0;
    QStringList ScrollTargetKeys_;
    QString ScrollTargetBookmark_;
    int IdleTickLimit_ = 2;
    int IdleTickCount_ = 0;
    std::array<QString, kRows + 1> RowBookmarks_;
    std::array<SelectionSlot, kSelectionSlots> SelectionBuffer_;
    QPoint PressPoint_;
    int HoldRow_ = 0;
    int QuantityRow_ = 0;
    int LastCurrentRow_ = 0;
    int FollowUps_ = 0;
    bool ReadOnlyCalcWarned_ = false;
    // The edit in progress: the article's bookmark when the edit started, the row and column of
    // the finished edit waiting for its write-back.
    QString EditedBookmark_;
    int EditedRow_ = 0;
    int EditedCol_ = 0;
    int DropRow_ = -1;
    int DragSourceSlot_ = -1;
    // The tools whose commands are not offered yet for this kind of base.
    bool ToolWaits(const QString& id) const;
    void WriteEditedCell();
    // A move key during a cell edit ends the edit as Enter would and writes the cell back at once,
    // so that the rows move or slide with nothing of the edit waiting on them. False when the
    // edit stays open (its end was refused).
    bool EndEditForMove();
    void HideDropLine();
    // The base as the opener named it: the reconnection opens the file by this name.
    QString BasePath_;
};
