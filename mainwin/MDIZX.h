#pragma once
#include "core/MainWindowLink.h"
#include "core/NewOne.h"
#include "quotefile/MainMenuLink.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class HiddenBrowser;
class MainUpdateCheck;
class QLabel;
class QMdiArea;
class QPoint;
namespace sheet {
class Workbook;
}
namespace ui {
class ProgressBar;
class StatusBar;
class Timer;
class Tool;
class ToolBarsControl;
} // namespace ui

// The main window of ZX6: a multiple-document window that holds the quotation and database
// windows, with its status bar, its status timer, the hand-off timer of a second start, the
// copy-buffer database, the on-line update check and the quit path, and the one toolbar control
// that holds every menu and toolbar with the dispatch of its commands.
class MDIZX : public QMainWindow,
              public core::MainWindowLink,
              public core::UpdateNoticeHost,
              public MainMenuLink {
    Q_OBJECT

public:
    explicit MDIZX(QWidget* parent = nullptr);
    ~MDIZX() override;

    QMdiArea* MdiArea() const { return mdiArea_; }

    // --- core::MainWindowLink
    QWidget* Window() override { return this; }
    void SetDatePanelText(const QString& text) override;
    QString StatusText(int panel) const override;
    void SetStatusText(int panel, const QString& text) override;
    void SetTimer1Enabled(bool enabled) override;
    bool Timer1Enabled() const override;

    // --- The recalculation commands (MDIZX_Calcul.cpp), on the quotation of the current slot.
    // The cost prices: every build-up sheet through the progress window and the bill after them,
    // or the global recalculation in pricing mode 2 with coefficients typed by hand.
    void CalculPr() override;
    // What the active view shows: the open build-up sheet, the costs and the bill of views A and
    // B, the environment's refresh in view E; nothing in the other views.
    void CalculPartiel() override;
    // The global recalculation: the build-up sheets, the environment's refresh, the coefficients
    // into the tasks and the bill.
    void CalculGlobal() override;
    void StartHighlighterTimer() override;

    // --- The load, the status bar and the highlighter (MDIZX_Startup.cpp, MDIZX_Status.cpp,
    // MDIZX_Highlighter.cpp).

    // The load, run once before the window shows: hands the command line to a running instance
    // (and ends), sets up the slots, the tools, the copy buffer and the scratch files, opens the
    // file of the command line and starts the timers, the hand-off timer last. Ends the program
    // after a message when the copy buffer cannot be had or a scratch file cannot be removed.
    void MDIForm_Load();

    // The hand-off of a second start: the file VavaZivezira.TMP of the program folder, one line.
    static inline const QString HandOffName = QStringLiteral("VavaZivezira.TMP");
    // How long a second start waits for the running program to take an earlier hand-off.
    static constexpr int HandOffWaitMs = 2000;
    // Writes the line under a name of its own, then gives it the hand-off's name once no earlier
    // hand-off waits there; false when none could be handed over (logged).
    static bool WriteHandOff(const QString& line);
    // The file a command line or a hand-off names: double quotes become blanks, and a path as the
    // desktop gives it (native, a file address, "/" separators) becomes a Windows path.
    static QString CommandLineFile(const QString& line);
    // True for an existing file ending with .dev or .dvz (any case).
    static bool IsQuotationFile(const QString& path);

    // The status bar: 1 the status text, 2 "Maj", 3 "Num", 4 "INSER", 5 the date, 6 the time,
    // 7 the maker's web address (a click opens it).
    ui::StatusBar* StatusBar = nullptr;
    // The hidden strip of the status area: the progress bar that long recalculations show, and the
    // labels that carry the highlighter's pointers.
    QWidget* Picture1 = nullptr;
    ui::ProgressBar* ProgressBar1 = nullptr;
    // 0 to 5 the markers ("Stabilo"), 6 the bill's usual pointer ("Unitaire - Total"), 7 the
    // eraser ("Gomme à Stabilo").
    std::array<QLabel*, 8> Stabilo{};
    // Ticks of Timer1 since the status text was last cleared.
    int StatusTickCount = 0;
    // The hidden workbooks: 0 the task rows last copied (kept from one run to the next in
    // SavBuffr.TMP), 1 the scratch workbook of the environment exports.
    std::array<sheet::Workbook*, 2> F1BookBuffer{};
    // One shot, started by the bill sheet when the user has drawn with the highlighter.
    ui::Timer* StabiloTimer;

    // The pointer moved over the toolbars: the tool clicks come back on, and the description of
    // the tool under the pointer goes into the status text.
    void ToolBarsShowToolHint(const QPoint& globalPos);
    void StatusBar_PanelClick(int panel);
    // Marks what the user drew on the bill of the current quotation: a copy of the marker's
    // template over the drawn rectangle on the bill of quantities, the eraser's removal of the
    // marks under the active cell, or the marker's colour over the selected rows of the task sheet.
    void StabiloTimer_Timer();
    // The Windows colour of a marker (1 to 6); -1 for none (0) and the eraser (7).
    static int32_t MarkerColor(int marker);

    // --- The rest of the window.
    // The file command by index (11 opens FileToOpen, 21 ends the program).
    void MnuFileItem_Click(int index);

    // --- The ways out of the program (MDIZX_Quit.cpp).
    // The quit command, by the view of the current quotation: with no quotation open the exit
    // command at once; in the build-up and nomenclature views the undo point committed first;
    // then every quotation closed with its own prompt.
    void QuitAnyway() override;
    // Closes the current quotation, then every other one from the lowest slot, each made current
    // and brought forward, with its own save prompt. A quotation kept open (prompt cancelled,
    // close failed or refused) does not stop the pass; at its end CloseAllCancelled tells whether
    // one is still open, and the program goes on. With none left the exit command ends it.
    void CloseAllQuotationsAndQuit();
    // A request to close the main window, which always refuses its own unload: 0 from its close
    // box or system menu (refused while the windows are locked), another value from elsewhere.
    // The article and group windows are unloaded first, then the current undo point is committed
    // and every quotation closed by the pass.
    void MDIForm_QueryUnload(int unloadMode);
    // The end of the window: the copy buffer let go.
    void MDIForm_Unload();
    // The session manager's request to save before the desktop session ends. When the user may be
    // asked, the close request's pass with its prompts; false when a quotation stayed open or a
    // long operation runs (the end of the session is then cancelled). Otherwise no prompt: every
    // window's undo point committed, its environment written, its working copy left in the cache
    // and recorded in its quotation for the next opening to take back; then the exit command.
    bool SessionEndRequest(bool interactionAllowed);

    // --- The on-line update check (MainUpdateCheck.h).
    MainUpdateCheck& UpdateCheck() { return *update_; }

    // Each opens its page of the update site with the desktop's browser and ends the program.
    // Quotations still open are closed first with their save prompts; when the user keeps one
    // open, nothing is opened and the program goes on.
    void CallTheUpdateWebPage() override;
    void CallTheUpdateBetaWebPage() override;
    void CallTheInfoWebPage() override;
    void CallTheInfoBetaWebPage() override;

    // --- core::UpdateNoticeHost
    QWidget* NoticeOwner() override { return this; }
    QString NoticeRevision() const override;
    int16_t& NoticeRetryCount() override;
    void StopUpdateTimers() override;
    void QuitBrowser() override;

    void Timer1_Timer();
    // The hand-off of a second start: opens the file it names when the window waits for a command.
    void Timer2_Timer();

    QString FileToOpen;
    int ReadOnlyModeActive = 0;

    ui::Timer* Timer1;
    ui::Timer* Timer2;

    // --- What the later subsystems plug in; the defaults do the least that is safe.
    // Whether another process of the user runs the program.
    static inline std::function<bool()> PrevInstanceCheck;
    // Whether the computer is on a network (default: its interfaces' addresses).
    static inline std::function<bool()> NetworkCheck;
    // The file commands other than 21 (the quotation-file subsystem).
    std::function<void(int index)> FileCommand;
    // True when the open command and a file menu are visible and enabled (the toolbar subsystem).
    std::function<bool()> ToolsWaitForCommand;

    // --- The file commands (MDIZX_File.cpp; the runs that open a quotation in FileCommandRun*.cpp)
    // Plugs the file commands, the close, the recent-file menu and the quotation windows' file
    // menu into this window's hooks; the program calls it once, before the load.
    void InstallFileCommands();
    // The file command by index, for every index but 21 (MnuFileItem_Click dispatches here).
    void FileCommandItem(int index);
    // Opens entry 1..4 of the recent files.
    void OpenRecentFile(int number);
    // The tool "ID_NewQuotationParms".
    void ShowDefaultFile();
    // The tool "ID_Optimiserledeviscourant": the save of the current quotation from its window,
    // made a full save with the compaction of its working copy.
    void OptimizeCurrentQuotation();
    // The tool "ID_Partage": the task-sharing dialog, in the tasks view only.
    void ShowSharingTool();
    struct RecentFileTool {
        bool visible = false;
        QString caption;
        QString description;
        QString category;
    };
    // The tools "ID_RecentFile1" to "ID_RecentFile4" as the recent files last set them.
    std::array<RecentFileTool, 4> RecentFileTools;
    // The main window's tools and menus (the design tool set); the window list lives in the menu
    // "ID_Ecran".
    ui::ToolBarsControl* SSToolBarsMDIZX;

    // --- MainMenuLink (MDIZX_Menus.cpp)
    void AddWindowListItem(const QString& quotationPath, int16_t slot) override;
    void RemoveWindowListItem() override;
    void RebuildWindowList() override;
    void RefreshMenus() override;
    void UpdateMenusForContext(bool keepRepaintOff) override;
    ui::ToolRegistry* MainTools() override;
    void PopupMenu(const QString& menuId) override;
    // The id of a quotation's window-list entry: "ID_0" and the slot number.
    static QString WindowListId(int16_t slot);

    // Free megabytes of the cache drive (default: the drive table's measure).
    static inline std::function<int32_t()> CacheFreeMegabytes;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* e) override;

private:
    // The steps of the load (MDIZX_Startup.cpp).
    [[noreturn]] void SecondStart();
    void SetFirstValues();
    void FillToolTexts();
    void FillComboLists();
    void FillPricingModeCombo();
    void ReadNewTaskLabels();
    void OpenBufferDatabase();
    void ReadSavedBuffer();
    void CleanScratchFiles();
    void CloseBufferDatabase();
    // The session manager's save request taken (MDIZX_Quit.cpp).
    void InstallSessionHandling();
    // The status area (MDIZX_Status.cpp).
    void BuildStatusArea();
    bool AnyQuotationOpen() const;
    // The update check closes the open quotations before it opens a page of the site.
    friend class MainUpdateCheck;

    std::unique_ptr<MainUpdateCheck> update_;
    QMdiArea* mdiArea_;
    std::array<QLabel*, 3> panels_{};
    int statusTicks_ = 0;

    // --- The commands of the tools (MDIZX_Dispatch.cpp)
public:
    // Attaches the toolbar control to this window and routes the control's clicks and layout
    // changes to it. InstallFileCommands runs it, so that every program window has its menus.
    void InstallCommandDispatch();
    // The tools as the user left them: the personalised menus, the toolbar layout, the hidden
    // tools and the tool states of the context. A step of the load; windows that are not loaded
    // (the tests' and the benchmarks') run it on its own.
    void PrepareTools();
    // The dispatcher of every click on a tool of the control: the routine of the tool's row for
    // the view of the current quotation, after the undo step of the row, then the recent-file and
    // window-list tools. A click while the tool events are off, or while a command runs, is
    // dropped; a routine that fails is named in a message and the windows are usable again.
    void SSToolBarsMDIZX_ToolClick(ui::Tool& tool);
    // --- The combo tools and the small menus (MDIZX_Combos.cpp).
    // A value chosen in a combo tool (picked in its list, or typed and confirmed with Enter): the
    // nomenclature's grouping, keys and branch, the pricing mode, the bookmark to reach, the font
    // name and size, the zoom. Most store the value in the current quotation window and leave the
    // work to one of its timers.
    void ToolBarsComboSelect(ui::Tool& tool);
    // A combo tool's list about to drop down: the branch of the nomenclature (ID_SelectTheTree)
    // is picked in its dialog, unless the windows are locked.
    void ToolBarsComboDropDown(ui::Tool& tool, bool& cancel);
    // The branch of the nomenclature before the last pick, compared when the list is chosen.
    QString PreviousNomTreeSelector;
    // The data menu: 1 the base converter, 3 to 6 the repair, optimisation and conversions of a
    // file, 7 the reindex of a quotation file, 9 the access to the bases; other items nothing.
    void DataMenuItemClick(int item);
    // The help menu, which the windows' help menus forward to: 1 the help, 3 the about box.
    void MnuHelpItem_Click(int item) override;
    // Enter (13) in the pricing-mode box confirms the mode, unless the windows are locked.
    void CheckPricingModeOnEnter(int keyCode);
    // The control's request to customise its toolbars: cancelled, and the program's dialog shown.
    void ToolBarsCustomizeRequest(bool& cancel);

    // --- The operations of a button bar (MDIZX_ButtonBar.cpp): wired to no control; each but the
    // hints does nothing while the windows are locked.
    // The main buttons: 0 and 16 the global recalculation, 1 open, 2 save, 3 print, 4 the window
    // in front, 5 the build-up sheet, 7 the environment, 10 cut, 11 copy, 12 paste, 14 the partial
    // recalculation, 15 the cost prices.
    void MainButtonClick(int index);
    // The status text of a main, tree or build-up button; an index without one leaves it.
    void ShowMainButtonHint(int index);
    void ShowTreeButtonHint(int index);
    void ShowMinuteButtonHint(int index);
    // The pricing mode of the current quotation's combo confirmed and applied.
    void CheckPricingMode();
    void CheckPricingModeAlt();
    // The previous (backWard) or next task without sub-tasks of the current quotation, made current
    // with its build-up sheet open; a beep at either end, the task left as it was.
    void MoveWard(bool backWard);
    // The change notice of the control: 9 the user changed the layout, 10 the end of a change,
    // 0 the end of the customisation. The layout of the current view is then saved.
    void ToolBarsSaveLayout(int code);
    bool LayoutChanged = false;
    // The layout file of a view code in the program folder ("" for a code without one).
    static QString LayoutFile(QChar view);
    // The window menu: 1 cascade, 2 one above the other, 3 side by side, 4 icons lined up.
    void ArrangeWindows(int kind);
    // --- MainMenuLink
    void SetUndoTool(bool enabled, const QString& caption, const QString& tip) override;

private:
    void OpenRecentFileOfTool(const QString& id);
    void SwitchToWindowOfTool(const QString& id);
    // True while a command runs.
    bool commandRunning_ = false;
    bool dispatchInstalled_ = false;
};
