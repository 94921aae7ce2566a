#pragma once
#include "platform/winsys/Shell.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <memory>

// The hand-off of a quotation window to the programs that run beside it: the report generator
// and the site export. It checks the prices, marks the leaf tasks, writes the hand-over, starts
// the program, waits for it through the window's timers 20 and 21 and acts on the requests it
// leaves behind; Timer9 takes the windows out of the front again. The timers are the window's
// controls: the window passes their ticks on here.
class PosteReportHandOff : public PosteArea {
public:
    using PosteArea::PosteArea;

    // The user's command (false) or the poll (true): checks the prices, marks the leaf tasks,
    // writes the hand-over and starts ZX6RGN, then waits for it and acts on its requests.
    void BuildReportAndPrint(bool FromTimer21);
    // Brings the main window and the quotation window in front of the other programs for about a second.
    void SetWindowsTopmost();
    void Timer21_Timer();
    void Timer20_Timer();
    void Timer9_Timer();
    // "RGEN" the report generator, "WFLO" the site export: what the poll of Timer21 waits for.
    QString OutsideJob;
    // What the poll found of the outside program that the window waits for.
    enum class OutsideProgram {
        Running,      // its lock is held, or it was started and has not ended yet
        Ended,        // its lock could be deleted and it left no request
        Request,      // it left PVCalc.TMP
        NeverStarted, // it ended without ever taking its lock
        Gone,         // neither its lock nor a program started from here is left
    };
    // One look at the outside program, as the poll and the start both take it; a running program
    // turns Timer20 and Timer21 on.
    OutsideProgram PollOutsideProgram();
    // The common endings of the hand-off: the windows unlocked and the panel hidden; with front,
    // the windows brought to the front as well.
    void ReleaseAfterOutsideJob(bool front);
    // The open build-up sheet laid again from the file once the report generator has ended.
    void RelayOpenBuildUp();
    // The program last started from here, kept until it is seen to have ended.
    std::unique_ptr<winsys::StartedProcess> OutsideProcess;

    // --- The exports to the outside programs (PosteOutsideExports.cpp).
    // The command (false) or the poll (true): the hand-over files of the site follow-up program
    // written after the undo point is committed, the program started and waited for.
    void ExportToWorkFollower(bool fromTimer);
    // The tender service's price text written, then its editions program started on the
    // configuration file the user picks.
    void PennatExternal();
    // The configuration file picked at the last tender export of this window.
    QString LastPennatCnfFile;

private:
    // Steps of the hand-off.
    bool CheckBeforeReport();
    bool WriteLeafMarks();
    bool StartReportGenerator();
    // Starts of the generator for the current hand-off after the first, passed to it so that it
    // quits for fresh prices without asking only once.
    int ReportRestarts = 0;
    // Acts on the generator's requests; true when the generator is to start again.
    bool ActOnReportRequests();
};
