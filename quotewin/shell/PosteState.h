#pragma once
#include "platform/db/DBEngine.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace sheet {
class Workbook;
}

// What every area of a quotation window shares: the working copy's connections and recordsets,
// the three workbooks, the task being worked on and the flags that keep the areas from stepping on
// each other. The window owns one and lends it to its areas; an area keeps here only what another
// area reads or changes too, the rest stays with the area.
struct PosteState {
    // --- The working copy
    // The connection for build-up lines, rate tables and options.
    db::DatabasePtr MinuteObjectDatabase;
    // The task table's own connection.
    db::DatabasePtr WPRObject;
    // The recordset on the task table, in screen order for the tree.
    db::RecordsetPtr WPRCloneRecordset;

    // --- The workbooks, children of the window: the bill (grid 0), the environment (grid 1) and the
    // build-up sheet of the open task (grid 2).
    sheet::Workbook* BillBook = nullptr;
    sheet::Workbook* EnvironBook = nullptr;
    sheet::Workbook* BuildUpBook = nullptr;

    // --- The task being worked on: its index, empty when no build-up sheet is open.
    QString TaskCurrentlyOpen;
    // The key that names no task: the view switch parks the open task on it, and whoever would
    // write into a task writes nothing for it (nor for sixteen code-0 characters).
    static inline const QString NoTaskOpen = QString(16, QLatin1Char('A'));
    static bool NamesNoTask(const QString& key) { return key == NoTaskOpen || key == QString(16, QChar(0)); }

    // --- Guard and busy flags
    // Set by code that changes the sheets on its own account (a filling or key rebuild of the
    // bill): the sheet and tree handlers return at once meanwhile, and the window does not close.
    bool RunningRecall = false;
    bool Quitting = false;
    bool AdevisIsLoaded = false;
    // Non-zero when the quotation changed since it was last saved.
    int NeedToSave = 0;
    // Set while the file command loads the quotation, so the tree does not recalculate.
    bool MasterDoNotCalcTree = false;
    // The environment's global and cost recalculations are running.
    bool FromCalculGlobal = false;
    bool FromCalculPR = false;
    // Set by the global recalculation while it marks every task before its pass, which prices the
    // whole bill at its end: the marks then leave the bill's pricing to it, and say so in
    // BillPricingOwed.
    bool BillPricedAfterTheMarks = false;
    bool BillPricingOwed = false;
    // A recalculation of the bill already reported a failure during the running global or cost
    // recalculation: the later ones of it report none.
    bool NoMoreMessage = false;
    // The option flags of the tasks were made consistent during the running global or cost
    // recalculation.
    bool SetOptionsOk = false;
    // The build-up sheets' selling prices are refreshed even when no selling-price column shows.
    bool ForcePVVentilation = false;
    bool CalcReallyEverything = false;
    bool UnloadIsOver = false;
    // Set while the global recalculation runs for a request of the report generator.
    bool RecalcForReport = false;
    bool MyFileIsReadOnly = false;
    bool ErrorWhileLoadingIt = false;
    // The load put the task table right before showing it: its prices are not to be trusted.
    bool TaskTableRepairedAtLoad = false;
    QString ErrorMyTimeDev;
    // The environment workbook changed and is stored at the next save.
    bool RecordEnvironSheet = false;
    // Refreshes that a change leaves for the areas that show prices, nomenclatures and statistics.
    bool RedispatchPV = false;
    bool NeedANomRefresh = false;
    bool NeedAStatisticRefresh = false;
    // A nomenclature build runs (TheNomInPaging); anyone may ask it to stop at its next check
    // (ExitPaging). The branch of the tree whose lines the nomenclature lists: a task index, or
    // empty for the whole quotation.
    bool TheNomInPaging = false;
    bool ExitPaging = false;
    QString TheNomTreeSelector;
    // The user named between braces in the file name of a shared copy, upper case.
    QString TheGlobalSharingUSER;

    // --- The recalculation of the build-up sheets
    // The user asked the running recalculation to stop; it stops after the line it is on.
    bool GlobalCancel = false;
    // Every task record was marked wrong, and the bill recalculated, since the last
    // recalculation of the cost prices (which clears it).
    bool PRWasWrittenWrong = false;
    // The lines of build-up sheets the last recalculation wrote; -1 while one runs or when it
    // stopped on a failure (unknown).
    int RecalcLinesWritten = -1;

    // --- The calls that the main window's commands made of the window and its areas, each with
    // its arguments ("MMnuEditItem_Click(70)"), oldest first; the oldest go once it is long.
    std::vector<QString> CommandJournal;
    void Journal(const QString& call) {
        if (CommandJournal.size() >= 512)
            CommandJournal.erase(CommandJournal.begin(), CommandJournal.begin() + 256);
        CommandJournal.push_back(call);
    }

    // --- The task tree and the bill rows it follows
    // The window's task recordset under the name its callers use: the same cursor.
    db::RecordsetPtr& TaskRecordset() { return WPRCloneRecordset; }
    // A second cursor on the task table, for look-ups that must not move the current task.
    db::RecordsetPtr WPRMouseRecordset;
    // A task or a sub-task is being created; the reading of the selection waits meanwhile.
    bool NouvelleTache = false;
    bool NouvelleSousTache = false;
    bool NoReadInformation = false;
    // A branch is being pasted, or the consistency check rebuilds the tree: the folding of the
    // tree is not mirrored in the bill meanwhile.
    bool PastingBranch = false;
    bool SyncingTreeExpansion = false;
    // Set while a task's build-up sheet is being opened (the view switch reads it too).
    bool OpeningTask = false;
    // The bill sheet had the focus last, not the tree.
    bool BordereauHadFocus = false;
    // The rows of the task sheet and of the printed bill that the tree was last put on.
    int32_t TaskSheetRow = 0;
    int32_t BordereauRow = 0;
    // The screen position of the last task.
    int16_t MasterLastTask = 0;
    // The text the active cell of the bill workbook showed when its edit began (empty for edits
    // of the other sheets): the bill's storage compares what was typed with it.
    QString TextAtEditStart;

    // --- The build-up view's display options that the tool states follow
    // The bill's line of the task shown above the build-up lines.
    bool DisplayFullBord = false;
    // The build-up lines are shown in columns.
    bool ThereAreRowInColsShown = false;
    // The global recalculation ran since the quotation was loaded.
    bool HasBeenCalcSinceLastLoad = false;
    // View N shows the totals of the nomenclature.
    bool TotalAreShownInNomenclatures = true;

    // --- Where the build-up sheet stood when a pick list's edit button left it for a rate sheet
    // of the environment: its first row and column shown, its active row and column, and the task
    // open then. The environment's button back puts the sheet there again.
    std::array<int32_t, 4> MinutePositionBeforeEnviron{};
    QString TaskOpenBeforeEnviron;

    // --- The request file last loaded or saved by the automatic modifications of this quotation.
    QString SharedREQFile;

    // --- The text the build-up search looks for, as its dialog last took it.
    QString SharedTextToFind;
};
