#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace db {
class RowView;
}
namespace MarketCoefficients {
class ForcedPrices;
struct RootRecord;
}
namespace sheet {
class Workbook;
}
struct RowNumbers;
struct SpecialLineFigures;

// The build of the report (ReportBuild.cpp): the driver that every rebuild runs, its passes, the
// report type and the parameter settings read from the template, the names defined in the books;
// the template's columns (ReportBuild_Template.cpp), the special columns
// (ReportBuild_SpecialColumns.cpp), the bill report (ReportBuild_Bill.cpp), its market
// coefficients (ReportBuild_MarketCoefficients.cpp) and the build-up lines laid under its rows
// (ReportBuild_Details.cpp).
// It pages the report through the pages and reads and keeps the profiles through the profiles.
class ReportBuild : public ReportArea {
public:
    using ReportArea::ReportArea;

    // The hand-over's bill read into the bill book and the working copy opened (ReportBuild_Load.cpp);
    // false after the message that ends the generator.
    bool LoadQuotationData();
    // The build (the Timer1 handler); every rebuild runs it.
    void Timer1_Timer();
    // One pass of the build; raises on a failure, which Timer1_Timer handles.
    void BuildReportPass(bool& profileStage);
    // The index of the report-type combo that the type flags select, and the flags of an index.
    int ReportTypeIndex() const;
    void SetReportTypeFlags(int index);
    // Reads parameter rows 80 to 86, 90 to 98 and 100 to 103 with their defaults and clamps.
    void ReadParameterCells();
    // The masking rules of a report with build-up detail.
    void ApplyMaskingRules();
    // Forced prices to compensate stand on the bill of the hand-over.
    bool ForcedPricesPresent() const;
    // The names of one book: the two file names and the environment variables.
    void DefineEnvironmentNames(sheet::Workbook& book);
    // The page setup of the report book from the settings read.
    void ApplyPageSetup();
    // The printer's paper code is one the report's page setup takes.
    static bool PaperSizeTaken(int code);
    // Row 1 of the parameter sheet: the type flags and the two display flags.
    void WriteTypeFlags();
    void ReadTypeFlags();

    // ---- Template and special columns (ReportBuild_Template.cpp)
    void SetupTemplateColumns();
    void FillSpecialColumns();
    void FillSpecialColumnValues(int32_t LastRow, bool MarkRows, int Column, bool NoReferences = true);
    int GetWordsAmountColumn() const;
    bool IsProfileParam15Off() const;
    void ReadFreePriceViewFlag();
    // Parameter cell (25, 1) holds 0: the profile works with selling prices.
    bool SellingPricesRequired() const;
    // ---- Special columns of the bill report (ReportBuild_SpecialColumns.cpp)
    // Template column c is a formula column (row 2 reads "FORMULE") or asks for totals (row 5
    // reads "Totaux OUI"), blanks around the text aside.
    static bool IsFormulaColumn(const sheet::Workbook& t, int c);
    static bool AsksForTotals(const sheet::Workbook& t, int c);
    // The depth of a task index, as the quotation's rule reads it (the first group of two
    // "0"s), without copying its groups: the bill report reads it for every task row. An index
    // of another length goes to the rule itself, which warns.
    static int IndexLevel(const QString& index);
    // The formulas, formats and values of the special columns of the bill report, the closing
    // pass when a formula column is the last, and the totals of "Bordereau sans minutes".
    void LaySpecialColumns(bool& closingDone);
    void TotalSpecialColumns();

    // ---- Bill report (ReportBuild_Bill.cpp)
    void BuildBordereauReport(bool withMinutesDetail);
    // The bill report laid in parts: the build lays the bill's first rows and its bottom (the total
    // lines and the free area); the rows between wait, empty but for their heights and formats,
    // at their place. The pagination lays them as its walk reaches them; whatever reads the report
    // as a whole lays them first (LayWholeBill). A report whose passes read or write across the
    // whole bill (folds, amounts in words, special columns, market coefficients, options) is laid
    // whole by the build.
    void LayWholeBill();
    // The bill rows laid by the build before the first page, past its two headings: the first
    // screen shows some of them. The rest come in runs that grow as the walk goes on.
    static constexpr int kFirstBillRows = 64;
    bool BillRowsPending() const { return billParts_ && billParts_->pending > 0; }
    // The sheet row of the first bill row not laid yet, 0 when none waits.
    int PendingBillRow() const;
    // The next rows of the bill laid at their place.
    void LayMoreBillRows();
    // The bill's rows after `row` laid down to the first one that carries a mark of the working
    // column 110: the build-up detail of the task on `row` ends where that row begins.
    void LayBillPastRow(int row);
    // The rows' heights fitted to their designations (column 2), the bill's rows not laid yet as
    // they come: a row's height depends on its own designation only.
    void FitRowHeightsToDesignations();
    // The closing pass's marks of the rows r1 to r2 (column 110), a node becoming "WAS" first;
    // `previous` the depth of the last task row met above them, `inOptions` whether the options
    // title was met.
    void MarkClosingRows(int r1, int r2, int& previous, bool& inOptions);

    // ---- Amounts in words in the bill report (ReportBuild_Words.cpp), M the grand-total row
    // and T the total lines under it as the bill gives them. Each inserted row counts in
    // ReportRowCount.
    void WordsUnderGrandTotal(int M, int T);
    void WordsUnderTotalWithTax(int M);
    void WordsUnderTotalLines(int M, int T);
    void WordsUnderPricedLines();
    // The words of a report row's amount, in the language and currency words of the profile.
    QString WordsOfRow(int row) const;
    QString WordsOfAmount(double amount) const;

    // ---- Folded branches (ReportBuild_Folds.cpp): the fold marks of the bill's tree checked
    // against the quotation and copied, the report rows of each folded branch marked, and the
    // marked runs closed up onto their branch's line.
    // Gives the last row of the bill's edition sheet it read (0 when there was nothing to check):
    // the folds that follow read the same bill.
    int CheckFoldMarks();
    // The rows of each folded branch marked, then closed up; `billLastRow` as the check gave it.
    void FoldBranches(int M, int billLastRow);
    // The number of rows marked to be removed.
    int MarkFoldedBranches(int M, int billLastRow);
    // Fold states are kept and a mark of the bill's tree or of the profile folds a branch.
    bool AnyBranchFolded() const;
    // Closes every marked run onto the line above it. In the bill report a run ends on its
    // first unmarked row, and the rows removed leave the report's row count; otherwise it ends
    // on the first unmarked row whose designation begins with "SOUS TOTAL".
    void CloseFoldedBranches(bool billReport);

    // ---- Market coefficients (ReportBuild_MarketCoefficients.cpp)
    // The decimals of a rounding code of the hand-over: 0 to 4 give 2, 1, 0, -1, -2; others 0.
    static int RoundingDecimals(int rounding);
    // Market selling prices whose coefficients apply to the whole bill, or to each task.
    static bool CoefficientsOnWholeBill();
    static bool CoefficientsPerTask();
    // The forced prices of every task, read from the task table when the coefficients apply to
    // the whole bill.
    void ReadForcedPrices(MarketCoefficients::ForcedPrices& forced);
    // The forced prices of the bill line on report row `row`, whose column 10 holds the task
    // index `index` (16 characters), or the root's marker on the grand-total row; the numbering of
    // step 5 calls it on each such row in turn.
    void CopyForcedPrices(const MarketCoefficients::ForcedPrices& forced, int row, const QString& index);
    // The sub-total before coefficients and one row per named coefficient above the grand total,
    // of the root's record read (MarketCoefficients::ReadRootRecord).
    void LayCoefficientBlock(const MarketCoefficients::RootRecord& root);
    // The task's rows before and per coefficient above its sub-total, whose detail ends on
    // `lastDetailRow`; the number of rows inserted.
    int LayTaskCoefficientRows(int billRow, int lastDetailRow);

    // ---- Build-up details under the bill rows (ReportBuild_Details.cpp)
    void ExpandMinuteDetails(int32_t FirstRow, int32_t LastRow, int unused = 0);
    // A report that would pass the sheet's rows at `rows`: the pagination stops there, with its
    // message; false otherwise.
    bool DetailOverflows(int rows);

    // ---- Special columns on the detail rows (ReportBuild_DetailSpecialColumns.cpp)
    // The new rows `firstRow` to `lastRow` of a task take the bill row's special cells, the coded
    // ones at 0.
    void PrepareDetailSpecialColumns(int billRow, int firstRow, int lastRow);
    // The per-unit figures of a detail row, the sums of a condensed group's row; a cell that
    // cannot be written is told once per call of the detail (`errorShown`).
    void WriteDetailSpecialValues(int row, const SpecialLineFigures& line, bool& errorShown);
    void WriteGroupSpecialValues(int row, const std::vector<SpecialLineFigures>& group, bool& errorShown);
    // The sub-total of each column asking for totals: the sum of the detail times the quantity.
    void WriteSubTotalSpecialFormulas(int emptyRow, int lastDetailRow, int subTotalRow);
    // The chapter totals from the row the last call reached to the last data row.
    void TotalDetailSpecialColumns();

private:
    // The rows of the bill not laid yet, and what their passes carry from the rows above them.
    struct BillParts {
        int pending = 0;      // bill rows not laid yet
        int nextBillRow = 0;  // the first of them, in the bill's edition sheet
        int tailRows = 0;     // the report's rows from the first bottom row to its last data row
        QString tailLabel;    // that first bottom row's designation, to find it again
        int order = 0;        // the next task row's order number
        int previousLevel = 0; // the depth of the last task row laid, for the closing pass
        bool inOptions = false;
        int chunk = 0;        // rows laid at the next call
        std::vector<uint32_t> styles; // bill style -> report style, once mapped
        std::vector<int> orderedTail; // the bottom's rows numbered, from its first row
        int closingTailRows = 0;      // the bottom's rows the closing pass marks
        bool heightsFitted = false;   // the rows laid take the heights of their designations
    };
    std::shared_ptr<BillParts> billParts_;
    // The bill rows from nextBillRow on, `count` of them, laid at their sheet row.
    void LayBillRows(int count);
    // Whether the bill report is laid in parts (its grand-total row M, its options title O and
    // whether an options area follows it).
    bool LaidInParts(int M, int O, bool optionsSection) const;
    // The heights and formats of the bill's rows r1 to r2 on the report's same rows.
    void CopyBillRowLooks(int r1, int r2);
    // The cells of the bill's rows (columns 1 to 12) from `sheetRow1` on, their figures as values.
    void CopyBillRowCells(int billRow1, int billRow2, int sheetRow1);
    // Steps 5 and 7 of the build on the report rows r1 to r2: the order numbers (`order` the next
    // one) and depths, then the working columns moved to 110 to 112. `taskRow`, when given, is
    // called on each row whose column 10 holds a task index, with the index, once it is numbered.
    void NumberTaskRows(int r1, int r2, int& order,
                        const std::function<void(int row, const QString& index)>& taskRow = {});
    void MoveWorkingColumns(int r1, int r2);
    // Where the bottom lies and which of its rows are numbered, once it is laid from row M.
    void KeepBillBottom(int M);
    // The report cell styles of the bill's cells, interned as a copy of the bill interns them.
    uint32_t BillStyle(uint32_t billStyle);
    void ShowDetailSpecialColumnsError(bool& shown);
    // The build-up lines of the tasks that follow the last one laid, read ahead by one ordered
    // query (ReportBuild_Details.cpp); forgotten at each pass of the build.
    struct DetailLines;
    std::shared_ptr<DetailLines> detailLines_;
    // Every build-up line in one walk of the table, for a report that lays them under its bill
    // rows: each row with a task index is handed to `row` with the columns where `fields` stand in
    // it (the task index at 0, the line number at 1), the number of its stored index (0, 1, ... as
    // the walk first meets them) and the numbers the detail read of it, and each task's lines are
    // kept for the detail, which thus lays the very lines the bill rows summed
    // (ReportBuild_Details.cpp). False, nothing read, for a report without detail.
    bool ReadLinesForDetail(std::span<const char* const> fields,
                            const std::function<void(const db::RowView&, std::span<const int>, uint32_t,
                                                     const RowNumbers&)>& row);
};
