#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sheet {
class Workbook;
}

// The minutes-only report ("Minutes seulement"): the build-up sheets of the quotation's tasks laid
// one block per task, without the bill around them. Its columns come from the report window's
// own copy of the build-up layout (ReportMinutes_Layout.cpp), which the layout is normalised into;
// the blocks, their totals rows and the labels of the lines (ReportMinutes_Blocks.cpp), the
// branch subtotals and the final frame (ReportMinutes_Subtotals.cpp), and the lines folded into
// their head line with the consolidated values written back into the working copy
// (ReportMinutes_Consolidation.cpp). It sees no widget: without a window the report is built in
// full. The registers read outside the build (the columns of the fields, of the description and
// the kinds-as-columns flag) are the state's; the others are kept here until the next build.
class ReportMinutes : public ReportArea {
public:
    using ReportArea::ReportArea;
    ~ReportMinutes();

    // The three phases. Raises what the build driver handles; a failed write-back or a report
    // too long for the sheet stops the walk after its message, the rows laid so far kept.
    void BuildMinutesReport();
    // Phase 1: the registers, the layout normalised, the report sheet and template titles.
    void LayOutColumns();
    // Phase 2 with phase 3 inside it: the walk of the bill and the final frame.
    void WriteTaskBlocks();

    // --- Registers of the last build, by report column (1..256), by definition or by kind.
    static constexpr int kColumns = 257;
    // A definition 0..95, 1000 + k for supply kind k, 1100 + k for labour kind k, -1 none.
    std::array<int32_t, kColumns> MinuteColumnSources{};
    // [0] the Minute field, [1] the title.
    std::array<std::array<QString, kColumns>, 2> MinuteColumnFields;
    // [0][n] the supply kinds, [1][n] the labour kinds shown as columns, in column order.
    std::array<std::array<int16_t, 10>, 2> KindColumnLists{};
    std::array<int32_t, 100> SupplyKindColumns{};
    std::array<int32_t, 100> LabourKindColumns{};
    bool UserNumFieldsShown = false;
    bool UserFormulasShown = false;
    int32_t MinuteHelperColumn = 0;
    // Title rows of template sheets 1 and 3.
    int TitleRow1 = 2;
    int TitleRow3 = 2;
    // The first failure of a user column formula in this build was told.
    bool FormulaFailureTold = false;

    // The report column of a definition, -1 when it has none.
    int32_t ColumnOf(int definition) const;

    // Decimals of a rounded unit selling price for a rounding mode of the hand-over.
    static int RoundingDecimals(int mode);
    // A quantity in plain decimal notation with a point, as the totals' formulas take it.
    static QString PlainNumber(double value);
    // "Erreur dans l'arborescence !" and its advice.
    static QString TreeErrorMessage();
    // The write-back of a task failed: what the user is told.
    static QString WriteBackFailedMessage(const QString& task, const QString& reason);
    // A user column formula the engine refused.
    static QString FormulaFailedMessage(const QString& column, const QString& reason);

    // How far a build made while the window loads goes: the first screens only. Settable so that
    // a test can state a screen without one.
    int32_t FirstDisplayTwips() const;

private:
    struct Walk;
    struct TaskData;
    // Phase 1 steps.
    void ResetRegisters();
    void NormaliseDefinitions();
    void OrderColumns();
    void PrepareReportSheet();
    void FindTitleRows();
    void FormatColumns();
    void FormatTemplateTitles();
    // Phase 2 steps on one task.
    void WriteLabelRows(Walk& walk, int32_t billRow);
    void WriteLines(Walk& walk, TaskData& task);
    void WriteUserFormulas(Walk& walk, TaskData& task);
    void WriteTotals(Walk& walk, TaskData& task);
    // Phase 2, subtotals and the frame (ReportMinutes_Subtotals.cpp).
    void Accumulate(Walk& walk, TaskData& task);
    void StoreBranchLabels(Walk& walk, int32_t billRow, int level);
    // The branches of levels fromLevel - 1 down to toLevel closed, each in its box.
    void CloseBranches(Walk& walk, int fromLevel, int toLevel);
    void FinalFrame(Walk& walk);
    // Phase 3 (ReportMinutes_Consolidation.cpp).
    // A line of a task in the kinds-as-columns mode: false when its totals go into its block's head.
    bool FoldKindLine(Walk& walk, TaskData& task, size_t line);
    void WritePendingSums(Walk& walk, TaskData& task);
    void EndTaskKindColumns(Walk& walk, TaskData& task);
    // The task's transaction, queued on the walk's commit thread while the walk goes on, until
    // SettleCommits; `beforeCommit` runs inside it once the task's rows are written.
    void WriteBack(Walk& walk, TaskData& task, std::function<void()> beforeCommit);
    // Waits for the transactions started, up to job number `upTo`. When one failed: the rows
    // laid since its task are taken away, the failure told and the walk stopped at that task, as
    // if its commit had been waited for at once; false then.
    bool SettleCommits(Walk& walk, uint64_t upTo = UINT64_MAX);
    void GroupLine(Walk& walk, TaskData& task, size_t line);
    void ConsolidateGroup(Walk& walk, int32_t lastRow);

    // The row of kinds and the sub-column of each kind column of the last layout.
    std::array<int8_t, kColumns> groupRow_{};
    std::array<int8_t, kColumns> groupSub_{};
    int lastSourceColumn_ = 3;
};
