// The hand-off of the quotation to the report generator: the checks, the leaf marks, the start, the
// wait for its end and what the window does with the requests it leaves behind.
#include "quotewin/reports/PosteReportHandOff.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/print/Printer.h"
#include "printing/ReportHandOver.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"
#include "quotewin/tree/PosteTree.h"

#include <QApplication>
#include <QLabel>

namespace {

using namespace PassThroughReportGen;

const QString CRLF = QStringLiteral("\r\n");
// Codes held in OutsideJob; Timer21_Timer uses them to pick which export a poll tick goes on with.
const QString ReportJob = QStringLiteral("RGEN");
const QString WorkFollowerJob = QStringLiteral("WFLO");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Names are relative to ProgramFolder. An error during the check counts as "not there", so the
// callers need no handler of their own.
bool Exists(const QString& name) {
    try {
        return fs::FileExists(ProgramFolder + name);
    } catch (const basic::Error&) {
        return false;
    }
}

// A marker that cannot be deleted does not stop the start of the generator: the failure goes only
// to the debug log.
void DeleteQuietly(const QString& name) {
    try {
        if (fs::FileExists(ProgramFolder + name))
            fs::Kill(ProgramFolder + name);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "report hand-off: the marker" << name << "stays:" << e.what();
    }
}

// The folder of the hand-over as the generator's first argument: without its final "\", which the
// command line would read as an escaped quote.
QString FolderArgument(const QString& folder) {
    QString f = folder;
    while (f.endsWith(QLatin1Char('\\')))
        f.chop(1);
    return f;
}

// The top-level windows of the program that the user sees: the main window, and the quotation
// window when it stands on its own.
std::vector<QWidget*> OwnTopWindows(QWidget* quotationWindow) {
    std::vector<QWidget*> windows;
    if (core::MainWindowLink* main = core::MainWindow(); main && main->Window())
        windows.push_back(main->Window());
    // For a quotation window embedded in the main window, window() gives the main window itself,
    // which the test below keeps from being listed twice.
    QWidget* top = quotationWindow->window();
    if (top && (windows.empty() || windows.front() != top))
        windows.push_back(top);
    return windows;
}

// A hidden window is left alone: the show() that must follow a change of flags would make it
// appear. The flags are changed only when they differ, which spares the window a needless hide and
// show.
void SetTopmost(QWidget* window, bool on) {
    if (!window->isVisible())
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
        // Changing the flags of a top-level window hides it: shown again at once, where it was.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        window->show();
    }
    if (on) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace

// Every path that gives up or finishes must come through here, otherwise the windows stay
// disabled. Timer20 is stopped so that its "already running" text cannot appear after the end.
// Timer21 needs no stop: BuildReportAndPrint turned it off on entry and only a poll that finds the
// program running turns it on again.
void PosteReportHandOff::ReleaseAfterOutsideJob(bool front) {
    OutsideProgramRunning = false;
    window_.Timer20->SetEnabled(false);
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
    window_.SSPanel5->setVisible(false);
    window_.SSPanel5->setText(T(QStringLiteral("Un instant S.V.P.")));
    if (front)
        SetWindowsTopmost();
}

void PosteReportHandOff::RelayOpenBuildUp() {
    // The minutes-only report may have written consolidated values into the open task's lines:
    // the sheet is laid again from the file, so that they show and the next write does not put
    // back what the sheet held before.
    if (window_.TheWhereAmIStringValue != QLatin1String("M") || state_.TaskCurrentlyOpen.size() != 16)
        return;
    // The position is copied out before the reload, which is given it along with the key of the
    // open task.
    const sheet::Workbook& book = window_.BuildUp().Book();
    const int row = book.Row();
    const int col = book.Col();
    LogFailureOf("report hand-off: the build-up sheet laid again", [&] {
        ForMainOnly::ReloadMinuteGrid(window_, row, col, false, 0, 0, state_.TaskCurrentlyOpen);
    });
}

// Runs as a small state machine. The user's command does the checks and the first start, then
// falls into the same polling step that a tick of Timer21 enters directly. While the program runs,
// the method returns to the event loop and the next tick comes back here; it never blocks waiting
// for the generator to end.
void PosteReportHandOff::BuildReportAndPrint(bool FromTimer21) {
    OutsideJob = ReportJob;
    // Off for the whole pass, so that no second poll can start while a message box, a dialog or
    // DoEvents below lets events run.
    window_.Timer21->SetEnabled(false);
    try {
        if (!FromTimer21) {
            window_.SSPanel5->setText(T(QStringLiteral("Chargement du Générateur d'états. Un instant S.V.P.")));
            window_.SSPanel5->setVisible(true);
            window_.SSPanel5->raise();
            window_.SSPanel5->repaint();
            ForMainOnly::EnableAllWindows(false);
            LongOperationRunning = true;
            // Reset only by the user's command; poll ticks leave it alone, so the count covers the
            // whole hand-off.
            ReportRestarts = 0;
            // The step that returns false has already told the user where it has something to say
            // and has released the windows, so nothing is left to do here.
            if (!CheckBeforeReport() || !StartReportGenerator())
                return;
        }
        // The waiting step, again after each request acted on and each new start.
        for (;;) {
            switch (PollOutsideProgram()) {
            case OutsideProgram::Running:
                return;
            case OutsideProgram::Ended:
                RelayOpenBuildUp();
                ReleaseAfterOutsideJob(true);
                return;
            case OutsideProgram::Gone:
                RelayOpenBuildUp();
                ReleaseAfterOutsideJob(false);
                return;
            case OutsideProgram::NeverStarted:
                ui::MsgBox(T(QStringLiteral("Le générateur d'états n'a pas pu démarrer.")) + CRLF +
                               T(QStringLiteral("Vérifiez son installation puis rappelez-le SVP.")),
                           ui::vbExclamation, QString());
                ReleaseAfterOutsideJob(false);
                return;
            case OutsideProgram::Request:
                // Counted before the start, because StartReportGenerator passes the number on the
                // command line: the first start passes 0, the one after the first request 1, the
                // next 2. The loop then polls the new process at once.
                ++ReportRestarts;
                if (!ActOnReportRequests() || !StartReportGenerator())
                    return;
                break;
            }
        }
    } catch (const basic::Error& e) {
        // Whatever failed on the way, the user is told and gets the windows back.
        ui::MsgBox(T(QStringLiteral("Le générateur d'états ne peut pas être lancé :")) + CRLF + e.Description(),
                   ui::vbCritical, QString());
        ReleaseAfterOutsideJob(false);
    }
}

bool PosteReportHandOff::CheckBeforeReport() {
    if (ui::Printer::NoPrinterInstalled()) {
        ui::MsgBox(T(QStringLiteral("Aucune imprimante installée !")), ui::vbCritical, QString());
        ReleaseAfterOutsideJob(false);
        return false;
    }
    const bool inMinute = window_.TheWhereAmIStringValue == QLatin1String("M");
    // Row 3 is the bill row of the first record (see the k + 3 of WriteLeafMarks). An "#N/A" there
    // is taken as the sign that the costs have not been calculated.
    const QString firstCost = state_.BillBook->TextSRC(1, 3, 6);
    if (firstCost.compare(QLatin1String("#N/A"), Qt::CaseInsensitive) == 0 ||
        (inMinute && window_.BuildUp().MinuteInErrorCalc)) {
        ui::MsgBox(T(QStringLiteral("Les PR, au moins, doivent être valides pour l'accès au générateur d'état.")) +
                       CRLF + CRLF + T(QStringLiteral("Recalculez les PR ou les PV selon l'état à imprimer S.V.P. !")),
                   ui::vbInformation, T(QStringLiteral("Calcul requis")));
        ReleaseAfterOutsideJob(false);
        return false;
    }
    // The bill goes over as it stands now, in every view: the build-up sheet closed into its task
    // first, then the columns formatted and the bill recalculated.
    if (inMinute)
        window_.CloseTheTask(false, false, false);
    window_.Bill().FormatTheColsRounded();
    // Lowered before the recalculation and again after it, so that the flag is down on leaving
    // whatever the calculation did to it.
    state_.MasterDoNotCalcTree = false;
    int16_t message = 0;
    window_.Bill().CalcAllAndUpdate(message);
    state_.MasterDoNotCalcTree = false;
    bool differs = false;
    ForMainOnly::CheckTreeIntegrity(differs, false);
    // No message is shown from here when the tree differs; the hand-off simply ends.
    if (differs) {
        ReleaseAfterOutsideJob(false);
        return false;
    }
    if (!WriteLeafMarks()) {
        ui::MsgBox(T(QStringLiteral("Une anomalie concernant la quantité des enregistrements dans le bordereau a été "
                                    "rencontrée.")) +
                       QStringLiteral("\r") +
                       T(QStringLiteral("Fermez le devis et réparez le devis SVP avec la fonction 'Outils / Réparer "
                                        "un devis' !")) +
                       QStringLiteral("\r\r") + T(QStringLiteral("Accès au générateur d'états impossible.")),
                   ui::vbCritical, T(QStringLiteral("Devis endommagé")));
        ReleaseAfterOutsideJob(false);
        return false;
    }
    return true;
}

// Record k, the tree node NodeKey(k) and bill row k + 3 must stand for the same task. A record
// without its node, or any standard exception, gives false, which the caller reports as a damaged
// quotation. Rows marked before the failure keep their marks.
bool PosteReportHandOff::WriteLeafMarks() {
    try {
        const int count = state_.WPRCloneRecordset->RecordCount();
        ui::TreeView& tree = *window_.Tree().CatalogTree;
        for (int k = 0; k < count; ++k) {
            const QString key = PosteTree::NodeKey(k);
            if (!tree.Exists(key))
                return false;
            // Column 253 gets -1 for a task without children and 0 for a parent. Record 0 is
            // written to row 3, record 4 to row 7.
            state_.BillBook->SetNumberSRC(1, k + 3, 253, tree.Children(key) == 0 ? -1 : 0);
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "report hand-off: leaf marks:" << e.what();
        return false;
    }
}

// Used for the first start and for each restart. The order matters: old markers go first, because
// PollOutsideProgram would take a leftover recalculation marker for a new request; then the lock
// is tested, the data committed and the hand-over written, and only then is the process started,
// so that it finds its files complete.
bool PosteReportHandOff::StartReportGenerator() {
    DeleteQuietly(RecalcMarkerName);
    DeleteQuietly(MinuteModeMarkerName);
    DeleteQuietly(OptionsMarkerName);
    if (Exists(LockFileName)) {
        try {
            // Deleting is the test: a lock left by a program that has ended can be removed, while
            // a failure is read as a generator still holding it.
            fs::Kill(ProgramFolder + LockFileName);
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Le générateur d'état est déjà lancé. Fermez le avant de le rappeler SVP !")),
                       ui::vbExclamation, QString());
            ReleaseAfterOutsideJob(false);
            return false;
        }
    }
    // Writes of the open undo point would stay invisible to the other program: committed first.
    window_.CommitAndBeginTrans(true, QString());
    const QString program = ProgramFolder + QStringLiteral("ZX6RGN.EXE");
    if (!Exists(QStringLiteral("ZX6RGN.EXE"))) {
        ui::MsgBox(T(QStringLiteral("Impossible de lancer le générateur d'états ")) + program + CRLF + CRLF +
                       basic::Error::DescriptionOf(basic::err::FileNotFound),
                   ui::vbCritical, QString());
        ReleaseAfterOutsideJob(false);
        return false;
    }
    try {
        PassThroughReportGen::WriteReportHandOver();
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Impossible d'écrire les fichiers de transfert vers le générateur d'états :")) +
                       CRLF + ProgramFolder + HandOverFileName + CRLF + ProgramFolder + BillBookFileName + CRLF +
                       CRLF + e.Description(),
                   ui::vbCritical, QString());
        ReleaseAfterOutsideJob(false);
        return false;
    }
    window_.SSPanel5->setText(T(QStringLiteral("Chargement du Générateur d'états. Un instant S.V.P.")));
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->repaint();
    ui::DoEvents();
    try {
        // Gives, for example, "C:\Devis\ZX6RGN.EXE" "C:\Devis" 1. The quotes keep paths with
        // spaces whole, and the last argument is the restart count.
        OutsideProcess = winsys::StartProcess(QLatin1Char('"') + program + QStringLiteral("\" \"") +
                                                  FolderArgument(ProgramFolder) + QStringLiteral("\" ") +
                                                  QString::number(ReportRestarts),
                                              winsys::vbNormalFocus);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Impossible de lancer le générateur d'états ")) + program + CRLF + CRLF +
                       e.Description(),
                   ui::vbCritical, QString());
        ReleaseAfterOutsideJob(false);
        return false;
    }
    ui::DoEvents();
    // Failing to bring the program to the front does no harm to the hand-off, so the error is
    // dropped.
    try {
        winsys::AppActivate(OutsideProcess->ProcessId());
    } catch (const basic::Error&) {
    }
    ui::DoEvents();
    return true;
}

// The order of the tests decides the answer: a request comes before the lock, and the lock before
// the state of the process. The process handle is dropped on every result except Running.
PosteReportHandOff::OutsideProgram PosteReportHandOff::PollOutsideProgram() {
    // Both timers switch themselves off when they tick, so each poll that finds the program
    // running has to arm them again. Timer20 is left untouched if it is still counting.
    const auto keepWaiting = [this] {
        OutsideProgramRunning = true;
        if (!window_.Timer20->Enabled())
            window_.Timer20->SetEnabled(true);
        window_.Timer21->SetEnabled(true);
        return OutsideProgram::Running;
    };
    const bool started = OutsideProcess != nullptr;
    const bool alive = started && !OutsideProcess->HasEnded();
    if (Exists(RecalcMarkerName)) {
        // The generator writes its requests before it lets go of its lock: the one we started is
        // given the moment it needs to end, so that the next start does not find it still there.
        if (alive && Exists(LockFileName) && fs::IsInUse(ProgramFolder + LockFileName))
            return keepWaiting();
        OutsideProcess.reset();
        return OutsideProgram::Request;
    }
    if (Exists(LockFileName)) {
        // A lock that can be deleted is no longer held, so the program has ended; the deletion
        // also clears the way for the next start. A failure means that it is still in use.
        try {
            fs::Kill(ProgramFolder + LockFileName);
        } catch (const basic::Error&) {
            return keepWaiting();
        }
        OutsideProcess.reset();
        return OutsideProgram::Ended;
    }
    // No lock yet: a program just started may not have taken it; one that has ended without it
    // never ran.
    if (alive)
        return keepWaiting();
    // The result rests on "started", read before the handle is dropped: a process started here
    // that ended without lock or request gives NeverStarted, no process at all gives Gone.
    OutsideProcess.reset();
    return started ? OutsideProgram::NeverStarted : OutsideProgram::Gone;
}

// True means "start the generator again", even when nothing was recalculated, as after a cancelled
// options dialog. The options marker wins over the minute-mode marker; with neither, the request
// is a plain recalculation.
bool PosteReportHandOff::ActOnReportRequests() {
    window_.SSPanel5->setText(QString());
    SetWindowsTopmost();
    bool recalculate = true;
    if (Exists(OptionsMarkerName)) {
        // DialogText8 carries the mode into the form and its answer back out: "VALIDATED" means
        // accepted. It is cleared after reading so that the answer does not linger. Prices are
        // recalculated only if the user accepted and GlobalPVIsWrong is set.
        DialogText8 = QStringLiteral("ROUNDEDONLY");
        {
            OptionForm form(&window_);
            ui::ShowModal(form, window_);
        }
        const bool validated = DialogText8.compare(QLatin1String("VALIDATED"), Qt::CaseInsensitive) == 0;
        DialogText8.clear();
        if (!validated || !window_.GlobalPVIsWrong)
            recalculate = false;
    } else if (Exists(MinuteModeMarkerName)) {
        // Adds bit 0x2000 and keeps the others, so 0x0005 becomes 0x2005. The cast is needed
        // because the "or" is computed as int.
        window_.EnvirWord = int16_t(window_.EnvirWord | 0x2000);
        window_.NbDecPrice = 0;
        window_.RoundedQtyInMinute = 0;
        window_.RoundedQtyInBordereau = 0;
        window_.NbDecQty = 0;
        window_.Bill().FormatTheColsRounded();
        window_.SetNeedToSave();
    }
    if (recalculate) {
        // Raised just for this recalculation, and lowered before the result is judged.
        state_.RecalcForReport = true;
        if (core::MainWindowLink* main = core::MainWindow())
            main->CalculGlobal();
        state_.RecalcForReport = false;
        // Prices still wrong after the recalculation end the hand-off: the generator is not
        // started again on them.
        if (window_.GlobalPVIsWrong) {
            ReleaseAfterOutsideJob(false);
            return false;
        }
    }
    // The windows are locked again before the restart, whatever state the dialog or the
    // recalculation left them in.
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    return true;
}

// An OutsideJob that matches neither code ends the polling, since the timer is already off.
void PosteReportHandOff::Timer21_Timer() {
    window_.Timer21->SetEnabled(false);
    if (OutsideJob.compare(ReportJob, Qt::CaseInsensitive) == 0)
        BuildReportAndPrint(true);
    else if (OutsideJob.compare(WorkFollowerJob, Qt::CaseInsensitive) == 0)
        ExportToWorkFollower(true);
}

// Changes only the text of the panel, to tell a user who is still waiting where to find the
// program; the polling by Timer21 goes on.
void PosteReportHandOff::Timer20_Timer() {
    window_.Timer20->SetEnabled(false);
    window_.SSPanel5->setText(
        OutsideJob.compare(ReportJob, Qt::CaseInsensitive) == 0
            ? T(QStringLiteral("Le générateur d'états est déjà lancé. Utilisez la barre des tâches pour l'activer S.V.P."))
            : T(QStringLiteral("L'application d'export/suivi de chantier est déjà lancée. Activez la dans la barre "
                               "des tâches S.V.P.")));
}

void PosteReportHandOff::SetWindowsTopmost() {
    // Best effort: the window manager decides in the end which program is in front.
    for (QWidget* top : OwnTopWindows(&window_))
        SetTopmost(top, true);
    ui::DoEvents();
    // Staying on top is temporary: Timer9_Timer takes the flag off again, so that the windows do
    // not cover other programs for good.
    window_.Timer9->SetEnabled(true);
}

void PosteReportHandOff::Timer9_Timer() {
    window_.Timer9->SetEnabled(false);
    for (QWidget* top : OwnTopWindows(&window_))
        SetTopmost(top, false);
    ui::DoEvents();
    // Done last, because changing the window flags hides and shows the windows, which can move the
    // focus.
    window_.GiveFocusTOActiveControl();
}
