#pragma once
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportProfiles.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "reportgen/window/ReportOptions.h"
#include "reportgen/window/ReportOutputs.h"
#include "reportgen/window/ReportPageBreakBar.h"
#include "reportgen/window/headers/ReportHeaders.h"

#include <QMainWindow>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sheet {
class Workbook;
}
namespace ui {
class MouseWheel;
class SheetControl;
class Timer;
class Tool;
class ToolBarsControl;
}
class QLabel;
class QScrollBar;
class QResizeEvent;
class QTimer;

// A combo of the window's toolbar, read and set by the program in the words of a combo box. The
// program's own changes raise no event; only the user's choice reaches the combo handler.
class ReportCombo {
public:
    explicit ReportCombo(ui::Tool& tool) : tool_(tool) {}
    ui::Tool& Tool() const { return tool_; }
    QString currentText() const;
    int currentIndex() const;
    // An index outside the list changes nothing.
    void setCurrentIndex(int index);
    bool isEnabled() const;
    void setEnabled(bool on);
    int count() const;
    QString itemText(int index) const;
    int findText(const QString& text) const;
    void setItems(const QStringList& items);

private:
    ui::Tool& tool_;
};

// The report generator's window: its controls, toolbar and dispatch, combos, layout, timers, load
// and unload, and the tool states. What the build, the pagination and the profiles share with it
// (the four workbooks, the working copy, the layout work arrays, the report type and settings) is
// its ReportGenState; the print, the preview and the exports are its ReportOutputs. Its load reads
// the hand-over and opens the working copy; its unload keeps the template as the generic profile
// and lets go of the lock.
class ReportGen : public QMainWindow, public ReportGenState {
    Q_OBJECT
public:
    explicit ReportGen(QWidget* parent = nullptr);
    ~ReportGen() override;

    // The load: false when the generator has to end (its message has been shown).
    bool Form_Load();
    // The unload: the generic profile unless a build error occurred or it was saved already by
    // the exit with requests, then the lock released.
    void Form_Unload();

    // Every report tool disabled, and enabled again with the exceptions of the report shown.
    void LockMainBar();
    void UnlockMainBar();

    // ---- Window of the report (ReportGen_Load.cpp)
    // The sheet control that shows the report book, the status panel shown in its place while a
    // build runs, and the report type and price view combos of the "Exporter" bar.
    ui::SheetControl* ReportView = nullptr;
    QLabel* SSPanel1 = nullptr;
    std::unique_ptr<ReportCombo> ID_Type;
    std::unique_ptr<ReportCombo> ID_PVPR;
    // One-shot timers: the build, the after-build check, the after-build layout.
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer5 = nullptr;
    void Timer4_Timer();
    void Timer5_Timer();
    // Places the report book (or the status panel while it is hidden) in the window.
    void ArrangeControls();
    // The report book's control, the status panel, the combos and the timers.
    void CreateReportControls();
    // Restarts of the current hand-off, as the main program passes them (0 at the first start).
    int HandOffRestarts = 0;
    // The quit for fresh prices without a question was taken in this run.
    bool SilentRecalcQuitDone = false;

    // ---- The report engine's areas on this window's state (reportgen/engine/)
    ReportEngine& Engine() { return *engine_; }
    ReportBuild& Build() { return engine_->Build(); }
    ReportPages& Pages() { return engine_->Pages(); }
    const ReportPages& Pages() const { return engine_->Pages(); }
    ReportProfiles& Profiles() { return engine_->Profiles(); }
    // The Timer1 handler: the build's.
    void Timer1_Timer();
    // The price-view combo enabled when the profile works with selling prices, and the tools of
    // the report type.
    void UpdateToolStates();
    // Rows of the report that fit the window.
    int VisibleReportRows() const;

    // ---- The print, the preview and the exports (reportgen/window/ReportOutputs*.cpp)
    ReportOutputs& Outputs() { return *outputs_; }

    // ---- The header pages of the template, in the report's place (reportgen/window/headers/)
    ReportHeaders& Headers() { return *headers_; }

    // ---- The report options, the price validity and the blank report (ReportOptions.cpp)
    ReportOptions& Options() { return *options_; }

    // ---- The page-break bar over the report's separators (ReportGen_PageBreakBar.cpp)
    ReportPageBreakBar& BreakBar() { return *breakBar_; }

    // ---- The load-profile command (reportgen/window/ReportGen_Tools.cpp)
    // The load-profile command: the list dialog, then its answer.
    void LoadProfileCommand();

    // ---- Commands of the window itself (reportgen/window/ReportGen_Tools.cpp)
    // A rebuild when the minutes-only report awaits one, before any output or zoom.
    void RebuildBeforeOutput();
    // The next zoom step, 0 when there is none (a beep).
    static int ZoomedScale(int scale, bool zoomIn);
    void ZoomReport(bool zoomIn);
    bool RepaginateAfterZoom = false;
    // The price-view combo from the price columns the report shows.
    void UpdatePVPRCombo();
    // Keys of the report sheet (virtual-key codes, shift state 2 for Ctrl): the report's locked
    // cells locked again, Page Down and Down page on, Ctrl+End swallowed; true when the key is
    // swallowed.
    bool ReportSheetKey(int key, int shift = 0);
    // A key let go on the report: the report shown again when nothing else stands in its place.
    void ReportSheetKeyUp();
    bool KeyHandlingFlag = false;
    QTimer* Timer2 = nullptr;
    // Gives the report sheet's keys to ReportSheetKey before the sheet moves.
    void InstallReportSheetKeys();
    // The wheel turned into keys of the report sheet while the build has it hooked.
    ui::MouseWheel* MWheel1 = nullptr;
    void HookWheel(bool on);

    // ---- Toolbar control and its click handler (reportgen/window/ReportGen_Dispatch.cpp)
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    // Set while the program itself sets tool states or combo texts: clicks are ignored.
    bool ToolStatesUpdating = false;
    void CreateReportToolbar();
    // Entry steps and guards of every tool, then its command.
    void SSActiveToolBars1_ToolClick(ui::Tool& tool);
    void RunTool(const QString& id, bool pressed);
    // The user chose an entry of one of the four combos.
    void SSActiveToolBars1_ComboSelect(ui::Tool& tool);
    // ID_Photo: the price check and the whole report paginated, then the snapshot window.
    void SnapshotCommand();
    // The snapshot dialog, in the mode DialogText9 names ("TORECORD" or "TOLOAD").
    void ShowSnapshotWindow();
    // Entries of the commands whose windows come later; each receives what the tool passes and,
    // until its window lands, changes nothing (a dialog answers as cancelled).
    void ExportToWord();
    // ID_SendMail after the export wrote its workbook: the mail (ReportOutputs).
    void SendReportByMail();
    void ShowMacroDialog();
    void ReapplyCurrentValues();
    void ShowBranchSelection();
    void ShowAmountsInWords();
    void ShowMinuteLayoutDialog();
    void ReportOptionCommand(const QString& id, bool pressed);
    void InsertManualPageBreak();
    // An editing command on the rows the template defines (or fills itself) is refused, told.
    bool HeaderZoneRefused();
    // The tools the report type shows, hides, enables and presses.
    void ShowToolsOfMode();

    // ---- Report type combo (reportgen/window/ReportGen_Combos.cpp)
    // The user chose a report type in ID_Type.
    void ID_Type_Choose();
    // Entering or leaving the minutes-only report: its question, false on No (the combo goes back).
    bool ConfirmMinutesModeSwitch(bool entering);
    // Back to the default template for the minutes-only report or out of it; no rebuild.
    void ResetProfileForMode(bool minutesOnly);

    // ---- Window layout, scroll bar and wheel (reportgen/window/ReportGen_Layout.cpp)
    // The places of the window's controls in twips from the window's top left corner: the
    // toolbar panel, the report (the visible columns' width at the zoom, centred when narrower
    // than the window) and the window's own scroll bar beside it.
    struct ReportPlacement {
        int reportWidth = 0;
        int left = 0;
        int width = 0;
        bool horizontalBar = false;
        int panelWidth = 0;
        int panelHeight = 0;
        int top = 0;
        int height = 0;
        int scrollLeft = 0;
        int scrollHeight = 0;
    };
    ReportPlacement PlaceReport(int windowWidthTwips, int windowHeightTwips = 0) const;
    // The window's scroll bar stands for the report's own until the pagination is complete and
    // the report is taller than the window.
    bool ScrollBarWanted() const;
    // The key (virtual-key code) a move of the window's scroll bar stands for (0 at rest).
    static int ScrollKeyOf(int value);
    QScrollBar* VScroll1 = nullptr;
    void CreateScrollBar();
    void VScroll1_Change(int value);
    // A wheel notch on the report: three Down keys towards the user, three Up keys away.
    void ReportWheel(int rotation);
    // Once after the first build the window leaves the top-most order it was shown in.
    ui::Timer* Timer6 = nullptr;
    bool TopmostReleased = false;
    void Timer6_Timer();
    // The window put in the top-most order or taken out of it, shown again where it stood.
    void SetTopmost(bool on);
    // The price columns of the view chosen in ID_PVPR, repaginated and kept in the template.
    void SwitchPriceColumns();
    // The user chose a price view: the columns switched, the report rebuilt, the prices asked
    // for when the view needs valid ones.
    void ID_PVPR_Choose();
    // The tools of the report itself (not the header editor's).
    static const QStringList& ReportToolIds();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<ReportWindowLink> link_;
    std::unique_ptr<ReportEngine> engine_;
    std::unique_ptr<ReportOutputs> outputs_;
    std::unique_ptr<ReportHeaders> headers_;
    std::unique_ptr<ReportOptions> options_;
    std::unique_ptr<ReportPageBreakBar> breakBar_;
};
