// The recalculation engine of the open quotation: one task's build-up sheet, or every leaf task in
// screen order, priced, its selling prices written again, or its lines updated from the article
// bases, keeping the task records in step with their sheets and the bill's specific columns filled.
// Everything it writes goes into one transaction inside the window's undo point: a write the file
// refuses takes the whole run back.
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/RecalcRun.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/RunCache.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/Folders.h"
#include "printing/Recalcul.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironFigures_Walk.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <optional>

namespace ForMainOnly {

namespace {

using namespace Recalc;
namespace F = BuildUpFields;
using BuildUpFields::L;
using BuildUpFields::NumberOf;
using BuildUpFields::T;
using BuildUpFields::TextOf;

// True while RecalcMinutes works. LetEventsRun dispatches events in mid-run, and a handler that
// asks for another recalculation is turned away on this flag instead of writing into the same
// tables under the first run.
bool running = false;

// The report of an update run, UDTERROR.TMP of the temporary folder, made anew.
class UpdateReport {
public:
    // False, after telling the user, when the file could not be made.
    bool Create() {
        path_ = winsys::TempFolder() + L("UDTERROR.TMP");
        try {
            if (fs::FileExists(path_))
                fs::Kill(path_);
            file_.Open(path_, fs::OpenMode::Output);
            return true;
        } catch (const basic::Error& e) {
            ui::MsgBox(T("Le rapport de mise à jour ") + path_ + T(" n'a pas pu être créé : la mise à jour du devis "
                                                                   "n'a pas été faite.") +
                           ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
            return false;
        }
    }
    fs::File& File() { return file_; }
    // A line that cannot be written is logged and dropped: the report is secondary, and its
    // failure must not stop the walk and undo the update.
    void Print(const QString& line) {
        try {
            file_.Print(line);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "recalculation: the update report was not written:" << e.what();
        }
    }
    // Closed, and deleted after a stop: a stopped update reports nothing.
    void Close(bool remove) {
        // RecalcMinutes also calls this from a catch block that then rethrows. An error raised
        // here is logged and not passed on, otherwise it would take the place of the one that
        // stopped the run.
        try {
            file_.Close();
            if (remove)
                fs::Kill(path_);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "recalculation: the update report was not closed:" << e.what();
        }
    }

private:
    QString path_;
    fs::File file_;
};

// The task path of a record for the labels and messages; empty when the tree has no such node.
QString PathOf(int16_t position) {
    // The path serves labels and messages alone, so a position without a node gives an empty text
    // rather than an error that would end the run.
    try {
        return GetTaskPathText(position);
    } catch (const basic::Error&) {
        return QString();
    }
}

// The changes of the task under the cursor that move a value, written: a task whose figures are
// those it holds costs its record no rewrite of its hundreds of amounts per kind.
void WriteTask(RecordEdit& record, db::Recordset& tasks) {
    // The record's own value, read in place: nothing moves the cursor while it is compared.
    record.KeepChanged(tasks, [&](int ordinal) { return &tasks.Fields(ordinal).Value(); });
    record.Write(tasks);
}

// The walk over every leaf task in screen order.
void WalkTasks(Run& run, const QString& pricingWord, UpdateReport* report, const UpdateRequest& update) {
    PosteState& state = run.state;
    Poste& window = run.window;
    const TaskFields& f = run.taskFields;
    db::Recordset& tasks = *state.WPRCloneRecordset;
    db::Recordset& minute = *run.probe;
    const bool updating = run.mode == QLatin1String("UPDATE");
    const bool dispatching = run.mode == QLatin1String("DISP-PV");
    const bool minuteMode = run.tables.minuteMode;
    bool noLinesWarned = false;
    bool runForced = false;
    bool errorsWritten = false;
    // The flag tells whether a sheet holds a forced line. It is gathered in runForced during the
    // walk and stored at the end; a stopped walk has not seen all the sheets, so the value kept
    // here is put back instead.
    const bool keptForced = window.SharedFlagForcedMinute;
    window.SharedFlagForcedMinute = false;
    const ui::TreeView& tree = *window.Tree().CatalogTree;

    tasks.SetIndex(L("ScreenIndex"));
    if (tasks.RecordCount() > 0)
        tasks.MoveFirst();
    for (; !tasks.EOF_(); tasks.MoveNext()) {
        const QString task = TextOf(tasks.Fields(f.WPRIndex));
        // The walk ends at the first record whose index begins with FF; whatever follows it in
        // screen order is not visited.
        if (task.startsWith(QLatin1String("FF")))
            break;
        // Null units and quantities are replaced before the record is used. This comes before the
        // test for children, so records of parent nodes are repaired too, although they are not
        // priced.
        RecordEdit repair;
        if (tasks.Fields(f.WPRUnit).IsNull())
            repair.Set(f.WPRUnit, QString());
        if (tasks.Fields(f.WPRQuantity).IsNull())
            repair.Set(f.WPRQuantity, 0.0);
        repair.Write(tasks);
        const int16_t position = int16_t(tasks.Fields(f.WPRPosOnScreen).asInt());
        // A node with children is not a leaf and has no sheet to price here.
        if (tree.Children(PosteTree::NodeKey(position)) > 0)
            continue;

        const bool wrong = NumberOf(tasks.Fields(f.WPRDataIsWrong)) != 0;
        // A sheet whose totals may spare it its pricing is compared with its header line first.
        const bool checksTotals = !state.CalcReallyEverything && window.PVMode == 0 && !minuteMode &&
                                  run.mode == QLatin1String("RECALCUL") && !wrong && !run.specific.Any();
        bool linesFound = false;
        bool forcedHeader = false;
        // A sheet to be priced, which its pricing reads by one query, is read now: the read tells
        // whether it has lines, without a seek of them.
        if (!updating && !checksTotals && ReadSheetAhead(run, task, forcedHeader)) {
            linesFound = true;
            if (forcedHeader)
                runForced = true;
        } else {
            minute.Seek(QStringLiteral(">="), task, 0);
            if (minute.NoMatch()) {
                if (!noLinesWarned) {
                    noLinesWarned = true;
                    ui::MsgBox(T("Zexora n'a pas pu trouver de lignes dans le poste ") + PathOf(position) +
                                   T(". Réindexez simplement le devis !") + QStringLiteral("\r\r") +
                                   T("Si l'erreur persiste, détruisez le poste puis recréez le."),
                               ui::vbExclamation, QString());
                }
            } else {
                linesFound = minute.Fields(F::TaskIndex).asText() == task;
                if (linesFound && NumberOf(minute.Fields(F::SupplyKind)) == -1)
                    runForced = true;
            }
        }
        const QString path = PathOf(position);

        if (updating) {
            run.ShowTask(T("Mise à jour ") + ShortPath(path, 43, 40));
            // These are declared inside the loop, so whatever the update call leaves in its
            // arguments, the next task starts again from the full line range 1 to 9999 and from
            // the bases and choices of the request.
            int16_t first = 1, last = 9999, fromSheet = 0, reported = 0, quiet = 0, missed = 0;
            QString key = task;
            QString heading = T("POSTE : ") + path;
            QStringList bases = update.bases;
            std::array<QString, UpdateChoices::Count> choices = update.choices.AsTexts();
            QString forcedBase, forcedReference;
            UpdateLinesFromDatabases(first, last, key, fromSheet, reported, &report->File(), bases, heading, choices,
                                     forcedBase, forcedReference, quiet, missed);
            // A report of -1 means that lines were printed for this task: a blank line closes its
            // section, and the closing sentence announcing no error is withheld.
            if (reported == -1) {
                report->Print(QString());
                errorsWritten = true;
            }
            if (state.GlobalCancel)
                break;
            // An update changes lines but prices nothing here, so the pricing below and the task
            // record's cost fields are left alone.
            continue;
        }

        run.ShowTask((dispatching ? T("Ecriture PV") : pricingWord) + QLatin1Char(' ') + ShortPath(path, 45, 42));
        bool priced = true;
        RecordEdit record;
        // A plain recalculation may spare a sheet. With 120 in the task record and 120 as the
        // header's total cost, and no recalculation mark in the header's unit, priced becomes
        // false; with 125 in the header, or with the mark, the sheet is priced. The comparison is
        // exact, without tolerance. A record already marked wrong never gets this shortcut.
        if (linesFound && !state.CalcReallyEverything && window.PVMode == 0 && !minuteMode &&
            run.mode == QLatin1String("RECALCUL") && !wrong) {
            minute.Seek(QStringLiteral("="), task, 0);
            const bool headerFound = !minute.NoMatch();
            if (headerFound) {
                run.ShowLines(QStringLiteral("0/0"));
                priced = NumberOf(tasks.Fields(f.WPRPRDataFromMinute)) != NumberOf(minute.Fields(F::TotalCost)) ||
                         basic::Trim(TextOf(minute.Fields(F::Unit))) == QLatin1String(RecalcMark);
            } else {
                run.ShowLines(T("Pas de lignes"));
                priced = false;
            }
            // The specific columns are filled from a pricing, so matching totals cannot spare a
            // sheet when there are any.
            if (run.specific.Any())
                priced = true;
            if (!priced && !headerFound) {
                record.Set(f.WPRDataIsWrong, false);
                record.Set(f.WPRPRDataFromMinute, 0.0);
            }
        }

        if (linesFound && priced) {
            if (PriceSheet(run, task, position, &record))
                runForced = true;
            if (run.specific.Any())
                run.specific.Write(window, tasks, f, run.writingMessageShown);
            if (!dispatching) {
                // DialogNumber6 is the pricing's outcome, -1 for success, and DialogNumber5 its
                // total. A stop is turned into a failure so that a sheet left half priced is
                // marked wrong; that mark makes the next recalculation price it whatever its
                // totals say.
                if (state.GlobalCancel)
                    DialogNumber6 = 0;
                if (DialogNumber6 != -1) {
                    record.Set(f.WPRDataIsWrong, true);
                } else {
                    record.Set(f.WPRDataIsWrong, false);
                    record.Set(f.WPRPRDataFromMinute, DialogNumber5);
                }
            }
            // Written before the stop is looked at, so that the wrong mark of an interrupted sheet
            // reaches the file: a stop leaves the loop normally and the caller still commits.
            WriteTask(record, tasks);
            if (state.GlobalCancel) {
                // While selling prices are written, a stop ends the walk but is not passed on:
                // with the flag cleared, the code after the loop treats the run as one that was
                // not stopped.
                if (dispatching)
                    state.GlobalCancel = false;
                break;
            }
        } else if (!linesFound) {
            run.ShowLines(T("Pas de lignes"));
            if (!dispatching) {
                // A task without lines costs nothing: its total is set to zero and it counts as
                // correct, which removes a wrong mark left from when it had lines.
                record.Set(f.WPRDataIsWrong, false);
                record.Set(f.WPRPRDataFromMinute, 0.0);
            }
            WriteTask(record, tasks);
        } else {
            WriteTask(record, tasks);
        }
        run.LetEventsRun();
    }

    if (updating && !errorsWritten) {
        report->Print(QString());
        report->Print(T("AUCUNE ERREUR N'A ETE RENCONTREE !"));
    }
    if (state.GlobalCancel)
        window.SharedFlagForcedMinute = keptForced;
    else
        window.SharedFlagForcedMinute = runForced;
}

// The screen position of a task's record, the task cursor left where it was.
int16_t PositionOf(Run& run, const QString& task) {
    db::Recordset& tasks = *run.state.WPRCloneRecordset;
    // Index and bookmark are saved because the search needs another index. The index is restored
    // first and the bookmark after it, so that changing the index cannot move the cursor away
    // again. A task that is not found gives position 0.
    const QString index = tasks.Index();
    const QString bookmark = tasks.BOF() || tasks.EOF_() ? QString() : tasks.Bookmark();
    int16_t position = 0;
    tasks.SetIndex(L("MasterIndex"));
    tasks.Seek(QStringLiteral(">="), task, 0);
    if (!tasks.NoMatch() && tasks.Fields(run.taskFields.WPRIndex).asText() == task)
        position = int16_t(tasks.Fields(run.taskFields.WPRPosOnScreen).asInt());
    tasks.SetIndex(index);
    if (!bookmark.isEmpty())
        tasks.SetBookmark(bookmark);
    return position;
}

// A failure of the run itself, not of a line: whatever it wrote is taken back.
void ReportRunFailure(const basic::Error& e) {
    ui::MsgBox(T("Le recalcul des minutes a été interrompu : le devis reste tel qu'il était avant le recalcul et "
                 "ses prix de vente sont à recalculer.") +
                   ErrorLines(e.Number(), e.Description()),
               ui::vbCritical, QString());
}

} // namespace

bool RecalcRunning() {
    return running;
}

// Works on the window of the current slot. Without one, DialogNumber6 is set to 0, the same answer
// as a failed run.
void RecalcMinutes(int16_t silent) {
    if (Poste* window = Poste::OfSlot(CurrentQuotationSlot))
        RecalcMinutes(*window, silent);
    else
        DialogNumber6 = 0;
}

// The request comes through shared variables: DialogText5 holds the mode, DialogText6 says whether
// all tasks are meant, and DialogText8 names the single task. The outcome goes back in
// DialogNumber6, -1 for success. A nonzero silent forces the RECALCUL mode and shows no progress.
// A call made during a run returns at once and leaves DialogNumber6 as it was.
void RecalcMinutes(Poste& w, int16_t silent) {
    if (running)
        return;
    Poste* window = &w;
    if (!window->OwnSlot() || !window->State().BillBook) {
        DialogNumber6 = 0;
        return;
    }
    QScopedValueRollback runningFlag(running, true);
    PosteState& state = window->State();
    sheet::Workbook& bill = *state.BillBook;
    const bool autoRecalc = bill.Calc().AutoRecalc();
    bill.Calc().SetAutoRecalc(false);
    // Every cell the run writes into the bill is marked for the engine, so recalculating what
    // waits gives the whole recalculation's results once, without recomputing the bill's every
    // formula after each priced sheet.
    auto giveBack = qScopeGuard([&] {
        if (autoRecalc)
            bill.Calc().RecalcPending();
        bill.Calc().SetAutoRecalc(autoRecalc);
    });

    // Stays at -1 unless the run reaches its end with success and without a stop; the count of
    // written lines is stored by the last statement.
    state.RecalcLinesWritten = -1;
    Run run(*window, state, *window->OwnSlot());
    run.mode = silent ? L("RECALCUL") : DialogText5;
    run.progress = silent ? nullptr : Recalcul::Shown();
    const bool recalculating = run.mode == QLatin1String("RECALCUL");
    const bool dispatching = run.mode == QLatin1String("DISP-PV");
    const bool updating = run.mode == QLatin1String("UPDATE");
    const QString pricingWord = window->PVMode != 0 ? T("Recalc/Coeffs") : T("Recalcul");
    if (recalculating)
        run.ShowTask(pricingWord + QStringLiteral("..."));
    else if (dispatching)
        run.ShowTask(T("Ecriture PV..."));
    else
        run.ShowTask(T("Mise à jour..."));
    run.ShowLines(T("Préparation..."));

    // A stop pressed while the window waited to start the run holds for it.
    state.GlobalCancel = run.progress && run.progress->StopRequested();
    run.LetEventsRun();
    const QString task = DialogText8;
    window->SetNeedToSave();
    // In a global or cost calculation, DialogNumber6 at 0 on entry means that there is nothing to
    // go on with. Such callers must therefore set it to another value before calling.
    if ((state.FromCalculGlobal || state.FromCalculPR) && DialogNumber6 == 0)
        return;
    if (recalculating)
        state.PRWasWrittenWrong = false;

    PosteBuildUp& buildUp = window->BuildUp();
    run.allTasks = DialogText6 == QLatin1String("CALCALLTASKS");
    // Only a recalculation can be limited to one sheet. Writing selling prices and updating walk
    // all the leaf tasks, whatever DialogText6 holds.
    const bool oneTask = recalculating && !run.allTasks;
    try {
        if (!buildUp.TableRecordset || !buildUp.TableRecordset->IsOpen() || !state.WPRCloneRecordset ||
            !state.WPRCloneRecordset->IsOpen())
            basic::Raise(basic::err::ObjectNotSet);
        run.taskFields = TaskFields(*state.WPRCloneRecordset);
        // The clone has a cursor of its own, so the seeks of the walk do not move the build-up
        // sheet's recordset.
        run.probe = buildUp.TableRecordset->Clone();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "recalculation: the quotation's tables cannot be reached:" << e.what();
        DialogNumber6 = 0;
        return;
    }
    if (run.allTasks && (recalculating || dispatching))
        run.specific.Prepare(*window, run.descriptorMessageShown);
    run.tables.Load(run.slot);
    run.computed.Setup(*window);
    run.tables.quantityDecimals = GetNbDecRoundedQtyInMinutes(*window);
    run.tables.priceDecimals = MinutePriceDecimals(window->SharedRoundedMinute);
    run.tables.minuteMode = (window->EnvirWord & 0x2000) != 0;
    run.tables.perKind = window->PVMode > 0;
    // A global recalculation, or the environment's refresh, sums the lines next: the walk keeps
    // them so that it need not read them again.
    EnvironFigures::WalkedLines& walked = EnvironFigures::LastWalk();
    walked.Clear();
    run.keepLines = run.allTasks && recalculating && (state.FromCalculGlobal || walked.wanted);
    if (run.keepLines)
        walked.Start((window->EnvirWord & EnvironCellMap::MakerOptionBit) != 0,
                     (window->EnvirWord & EnvironCellMap::FamilyOptionBit) != 0,
                     (window->EnvirWord & EnvironCellMap::UserFieldOptionBit) != 0);
    UpdateRequest update;
    if (updating) {
        UpdatedLineCount = 0;
        // If no request can be read, the walk goes on with a default-constructed one.
        if (const std::optional<UpdateRequest> read = ReadUpdateRequest())
            update = *read;
    }

    db::Recordset& tasks = *state.WPRCloneRecordset;
    const QString taskIndex = tasks.Index();
    const QString taskBookmark = tasks.BOF() || tasks.EOF_() ? QString() : tasks.Bookmark();
    try {
        if (oneTask) {
            // No record is handed to PriceSheet here, unlike in the walk, so this branch writes no
            // status or total of its own to the task. The forced flag is raised but not cleared:
            // one sheet without forced lines says nothing about the others.
            const int16_t position = PositionOf(run, task);
            run.ShowTask(pricingWord + QLatin1Char(' ') + ShortPath(PathOf(position), 45, 42));
            BillArithmetic::Transaction transaction(window->MyWorkspace());
            if (PriceSheet(run, task, position))
                window->SharedFlagForcedMinute = true;
            transaction.Commit();
        } else {
            std::optional<UpdateReport> report;
            if (updating) {
                report.emplace();
                // Nothing has been written at this point, so the run can be given up without a
                // transaction to take back.
                if (!report->Create()) {
                    DialogNumber6 = 0;
                    return;
                }
            }
            // A sheet open on screen is closed before the walk rewrites its lines. This happens
            // ahead of the transaction, so what the closing writes is not part of what a failed
            // run takes back.
            if (!state.TaskCurrentlyOpen.isEmpty() && window->F1Book1(2) && window->F1Book1(2)->isVisible()) {
                buildUp.CloseTheTask(true, true, false);
                ui::DoEvents();
            }
            ui::BusyCursor hourglass;
            // The walk may rewrite every line of the file in its one transaction.
            const db::RunCache cache(state.MinuteObjectDatabase, RunCacheKiB);
            {
                // Declared before the transaction and so destroyed after it: the bases stay kept
                // until the commit or the rollback is over.
                std::optional<KeepBasesForRun> keptBases;
                if (updating)
                    keptBases.emplace();
                BillArithmetic::Transaction transaction(window->MyWorkspace());
                // The report lives in this block and is out of reach of the outer handler, so it
                // is closed and deleted here before the error goes on.
                try {
                    WalkTasks(run, pricingWord, report ? &*report : nullptr, update);
                } catch (const basic::Error&) {
                    if (report)
                        report->Close(true);
                    throw;
                }
                // Reached after a stop as well: the sheets priced before it are kept. Only an
                // error skips the commit.
                transaction.Commit();
            }
            // The kept lines are sealed after the commit, and only if the walk was not stopped; a
            // partial set would give wrong sums to whoever reads it next.
            if (run.keepLines && !state.GlobalCancel)
                walked.Seal(*state.MinuteObjectDatabase);
            else
                walked.Clear();
            if (report)
                report->Close(state.GlobalCancel);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "recalculation: the run stopped:" << e.what();
        ReportRunFailure(e);
        walked.Clear();
        // A failed run looks like a stopped one to the code that follows. Setting linePriced makes
        // the selling prices be flagged wrong below, as the message has just told the user, even
        // if no line had been priced.
        state.GlobalCancel = true;
        DialogNumber6 = 0;
        run.linePriced = true;
    }
    // Gives the shared task cursor its index and place back, after failures too. An error here is
    // merely logged, because the outcome of the run is already settled.
    try {
        tasks.SetIndex(taskIndex);
        if (!taskBookmark.isEmpty())
            tasks.SetBookmark(taskBookmark);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "recalculation: the task cursor stays where the run left it:" << e.what();
    }

    // DialogNumber6 may hold the success of a later sheet, so a run with this flag set is reported
    // as failed here.
    if (run.wentOnAfterSequence)
        DialogNumber6 = 0;
    // The mode is a request used once. A silent run did not read it and leaves it for the caller
    // it belongs to.
    if (!silent)
        DialogText5.clear();
    if (run.linePriced)
        SetGlobalPVIsWrong(-1);
    if (DialogNumber6 == -1 && !state.GlobalCancel)
        state.RecalcLinesWritten = run.linesWritten;
}

} // namespace ForMainOnly

namespace ForMainOnly::Recalc {

void Run::ShowTask(const QString& text) {
    if (progress)
        progress->ShowTask(text);
}

void Run::ShowLines(const QString& text) {
    if (progress)
        progress->ShowLines(text);
}

// Callers may use this freely: events are dispatched on the first call and then at most once per
// 100 ms. Calls at 0, 40, 90 and 130 ms dispatch at 0 and 130. Without a progress window, user
// input is held back. Handlers run inside the recalculation, which is why RecalcMinutes refuses a
// nested call.
void Run::LetEventsRun() {
    constexpr qint64 EventsEveryMs = 100;
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < EventsEveryMs)
        return;
    sinceEvents_.start();
    if (progress)
        ui::DoEvents();
    else
        ui::DoEventsExceptUserInput();
}

// Keeps the end of the path, its most specific part. With 45 and 42, a path of 60 characters
// becomes three dots and its last 42 characters, 45 in all; keep must be three less than longest
// for the result to fit.
QString ShortPath(const QString& path, int longest, int keep) {
    if (path.size() <= longest)
        return path;
    return QStringLiteral("...") + path.right(keep);
}

} // namespace ForMainOnly::Recalc
