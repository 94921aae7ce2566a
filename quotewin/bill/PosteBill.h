#pragma once
#include "platform/sheet/Worksheet.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/bill/BillCellCommands.h"
#include "quotewin/bill/BillCoefficients.h"
#include "quotewin/bill/BillDisplayCommands.h"
#include "quotewin/bill/BillForcedPrices.h"
#include "quotewin/bill/BillFormatCommands.h"
#include "quotewin/bill/BillPrint.h"
#include "quotewin/bill/BillRowStyles.h"
#include "quotewin/bill/BillShareSimColumns.h"
#include "quotewin/bill/BillTaskMemos.h"
#include "quotewin/bill/BillTaxLines.h"
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace sheet {
class Workbook;
}
namespace ui {
class SheetControl;
}
namespace db {
class Recordset;
}

// The bill of a quotation window: the bill workbook shown in grid 0 (its sheets, the flags its
// formulas read, its trimming after a load) and whether it changed since the settings were last
// written. The workbook itself is in the window's state, since the tree and the build-up write
// their totals into it.
class PosteBill : public PosteArea {
public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // Sets the selling-price flag and shows it where the bill's formulas read it.
    void StoreGlobalPVIsWrong(bool wrong);
    // Deletes the empty rows and columns beyond the data of both sheets, the active sheet and the
    // grid's visibility kept; the extent each sheet shows does not change.
    void RemoveBottomLinesRightCols();
    // After a stored bill was read: the grid shown, the task sheet no wider than it shows.
    void ShowBordereauAfterLoad();
    // The columns the task sheet shows: A to I, to the sharing or simulation columns when those
    // are shown.
    int TaskSheetWidth() const;
    // A task sheet wider than it shows, as saves once stored it, narrowed back.
    void KeepTaskSheetWidth();

    // --- The commands of the bill's menus, each journaled on the window (PosteBill_Commands.cpp;
    // the cell commands are the bill's CellCommands(), the display commands its Display()).
    // The grid settings of the environment's active sheet.
    void TheSheetGrid();
    // The calculation menu of the bill by number (11 automatic modifications).
    void MnuCalcItem_Click(int index);

    bool BillModifiedFlag = false;

    // ---- The bill workbook: its two sheets, filling them from the task table, the keys, the
    // total formulas and the number formats (PosteBill_Layout.cpp, PosteBill_Fill.cpp,
    // PosteBill_Totals.cpp).

    // One task record as the bill reads it.
    struct BillTask {
        QString index;
        int position = 0;
        int level = 0;
        bool parent = false;
        QString label;
        int isAnOption = 0;
        QVariant unit, quantity;
        bool byTotal = false, forcedMode = false, dataIsWrong = false;
        QVariant forcedPricePerUnit, forcedTotalPrice, forcedCoeff, coeff;
        QVariant prDataFromMinute, forcedSellingPricePerUnit, forcedSellingTotalPrice;
        QVariant sellingPricePerUnit, sellingTotalPrice, totalPVFromMinute, pvAfterCoeffs, totalPrice;
        QVariant owner;
        std::array<QVariant, 5> alternateQty, bordValue;
        QString memo;
    };

    // The key of the task that owns the presentation sheet's current row; empty when no task row
    // lies at or above it.
    QVariant GetLastFilledBordereauRow();
    // Rebuilds the whole workbook from the template and the task table.
    void X_ScanDataFillSpreadSheet();
    // Writes the current record of the task recordset into task-sheet row taskRow; fillMode -1
    // also formats and unlocks the cells, and presentationRow is then the task's heading row.
    void WriteTaskRowValues(int32_t taskRow, int16_t fillMode, int32_t presentationRow);
    void WriteTaskRowValues(BillTask& task, int32_t taskRow, int16_t fillMode, int32_t presentationRow);
    // Rewrites the keys and positions of the task sheet after a tree edit: -1 after a cut or a
    // delete (keys only), 0 after a paste (styles and total formulas too).
    void RebuildBordereauRows(int16_t keysOnly);
    // Puts the task recordset on the task the window shows, or on the first task.
    void AssignRecordsets();
    // Every task marked wrong, then the bill recalculated.
    void WriteRecalcInAllWPRRecords();
    // Refills the bill from the task table (mode -1 quietly).
    void ReindexCurrentFile(int16_t mode);
    // True when the task sheet has one row per task of the task table.
    bool BillMatchesTasks();

    // The total formulas of the parents between two task-sheet rows, in either order.
    void WriteTotalFormulas(int32_t firstRow, int32_t lastRow);
    // Number formats and alignments of the quantity and price columns of both sheets.
    void FormatTheColsRounded();
    // Iterative calculation and automatic recalculation of the bill workbook.
    void SetBordereauBookOptions();
    // The decimals of bill quantities, and whether they are adjusted automatically.
    int GetNbDecRoundedQtyInBordereau() const;
    bool GetAutoAdjustQuantities() const;

    // The tax and euro lines under the grand total (0, 1, 2 or 5).
    int MaxiTotalLine = 0;
    // Row heights set by hand instead of fitted to the designations.
    bool SetRowManual = false;
    // Set when a filling compacted a memo too long for the bill.
    bool MemosCompacted = false;
    // The two progress labels of the window while the bill fills.
    std::array<QString, 2> ProgressLabels;
    // The first sheet of the main window's row buffer workbook, when the main window has one: a
    // paste that leaves "REINDEX" in its C1 asks for a reindex after the key rebuild.
    static inline std::function<const sheet::Workbook*()> MainBufferBook;

    // --- What a reindex keeps of the bill across its refill (PosteBill_Reindex.cpp)
    // The refill starts from the template: whatever the user arranged on the bill is noted first
    // and put back afterwards. The user's cells and drawings wait on sheet 3 of a scratch workbook
    // (the main window's buffer), copied there and back by the workbook engine itself.
    struct KeptLayout {
        bool userLayout = false;
        // The hand-set row heights of the presentation sheet, from row 1.
        std::vector<int> rowHeights;
        bool taskGridLines = false;
        bool displayKept = false;
        sheet::SheetView editionView;
        std::array<sheet::PageSetup, 2> pages{};
        // The fill colour of each task row of the task sheet that has one.
        std::vector<std::pair<int, int32_t>> colouredRows;
        // Width and hidden flag of the presentation sheet's columns, technical ones left out.
        std::vector<std::tuple<int, int, bool>> columns;
        int zoom = 100;
        // Rows 1 to freeColumnRows of columns 27 to 256, held on the buffer's sheet 3.
        int freeColumnRows = 0;
        // The free lines under the tax lines, held on the buffer's sheet 3 at their old rows.
        int freeLinesFrom = 0;
        int freeLinesCount = 0;
        int drawings = 0;
        int bufferSheets = 0;
    };
    // Notes the layout; with userLayout (a reindex the user asked for) the free columns, the free
    // lines, the coloured rows, the columns, the zoom and the drawings too. Nothing here stops the
    // reindex: a part of a damaged bill that cannot be read is logged and left out.
    KeptLayout KeepLayout(bool userLayout, sheet::Workbook& buffer);
    // Puts back onto the refilled bill what KeepLayout noted, and empties the buffer's sheet 3;
    // a bill that was not refilled still has all of it and only the buffer is emptied.
    void PutLayoutBack(const KeptLayout& kept, sheet::Workbook& buffer, bool refilled);
    // The headings of rows 1 and 2 of both sheets, and the heading colour when it is not cyan.
    void WriteHeadings();
    // The free lines and tax lines of the bill before an option changed them, as 1000 + the count;
    // below 1000 the current counts hold.
    int PreviousFreeBottomLines = 0;
    int PreviousMaxiTotalLine = 0;
    // --- The bill rows of a new task (PosteBill_InsertTaskRows.cpp)
    // Inserts the new task's row in the task sheet and its rows in the printed bill, linked by
    // formulas, after the task recordset's current task (the selected one); a task getting its
    // first sub-task becomes a branch with a sub-total row. `row` comes back as the selected
    // task's position + 2.
    void InsertTaskRows(int32_t& row, bool isSubTask, bool selectedHadChildren);

    // --- The bill rows of a branch of tasks, for the copy buffer and the deletion
    // (PosteBill_BranchRows.cpp). Rows are those of the task sheet (position + 3) and of the
    // presentation sheet; 0 when the branch has no such block.
    struct BranchRows {
        int32_t first = 0, last = 0;
        int32_t mainFirst = 0, mainLast = 0;
        int32_t optionFirst = 0, optionLast = 0;
    };
    // Where the branch whose root is at `position` lies in both sheets; `options` holds the
    // option marks of its tasks in screen order, from the root. Nothing, after the message that
    // asks for a reindex, when its options lie outside the options area.
    std::optional<BranchRows> PlanBranchRows(int32_t position, const std::vector<int>& options);
    // Makes `buffer` anew from its template and copies the branch's rows into it at their own
    // row numbers, with the bookkeeping cells of row 1 ("REINDEX" for the whole quotation).
    void CopyTaskRowsToBuffer(const BranchRows& rows, bool wholeQuotation, sheet::Workbook& buffer);
    // Deletes the branch's rows from both sheets, the options among `options` (as above)
    // included; the last task-sheet row keeps its closing border.
    void DeleteTaskRows(const BranchRows& rows, const std::vector<int>& options);

    // Where a paste puts the row buffer's rows: after task-sheet row `afterTask`, after
    // presentation row `afterEdition`, the options after those of `optionRows` (the task-sheet
    // rows of the options before the target) or at the top of the options area.
    struct PasteRows {
        int32_t target = 0;
        bool asSubTasks = false;
        // A task without sub-tasks receiving sub-tasks: its line becomes a heading and the
        // pasted block ends with its sub-total line.
        bool becomesBranch = false;
        int32_t targetLine = 0;
        int32_t afterTask = 0;
        int32_t afterEdition = 0;
        int32_t optionsAfter = 0;
    };
    // The paste's places in the bill for the target at `position` whose branch ends at
    // `lastPosition`; nothing, after the message, when the bill's rows are not where the tasks
    // say or the sheets cannot hold the rows.
    std::optional<PasteRows> PlanPasteRows(int32_t position, int32_t lastPosition, bool asSubTasks,
                                           const std::vector<int32_t>& optionPositionsBefore,
                                           const sheet::Workbook& buffer);
    // The question asked before a task's build-up lines go because it becomes a branch.
    QString BecomesBranchQuestion(const PasteRows& rows);
    // Inserts a copy of the row buffer's rows at the planned places; the buffer is not changed.
    void PasteTaskRowsFromBuffer(const PasteRows& rows, const sheet::Workbook& buffer);

    // --- The recalculation of the bill (PosteBill_Recalc.cpp, PosteBill_Rounding.cpp)
    // Prices every task from its build-up data under the pricing mode, sums the children into
    // their parents up to the total, checks the branch and option quantities, compensates the
    // forced prices, rounds, and rewrites every row of the bill, in one transaction of the
    // window. MsgErrorDisp comes back -1 when the compensation was impossible and this was
    // reported. False when the run met a failure (reported once, the prices then marked out of
    // date) or could not be stored (rolled back); the callers that go on test it.
    bool CalcAllAndUpdate(int16_t& MsgErrorDisp);
    // The price multiplied in turn by the five bill coefficients of the task the window's task
    // recordset is on, each product rounded to the decimals of the build-up sheets.
    double GetValueAfterCoeffs(double& OriginalPrice);
    // The decimals of the price rounding from the rounding level, which is raised to 1 first.
    int RoundingDecimals();

    // --- Internal quantities (PosteBill_InternalQuantities.cpp)
    // How many times each task occurs in the quotation, and once per global or cost recalculation
    // the consistency of the option flags. FromCalcAllAndUpdate -1 shows no status text. False,
    // after telling the user, when the quantities could not be stored.
    bool RecallInternalQuantities(int16_t& FromCalcAllAndUpdate);

    // --- Closing a build-up sheet into its task (PosteBill_CloseIntoTask.cpp)
    // Writes the sheet's cost total and its error state into the task of that key, by unit or by
    // total as the task is priced, and rewrites the task's bill row; the parents wait for the next
    // recalculation. A key that names no task or that no record holds writes nothing; a record
    // found under a key that reads otherwise is reported as a damaged quotation. A cost that
    // overflows once multiplied or divided by the quantity is reported and sets DataIsWrong to -1,
    // its field keeping what it held. False when the record could not be stored: the user was
    // told, the routine's writes were rolled back and the task is marked to be calculated again.
    bool WriteValidDataInWPR(QString& TaskToWriteIn, double& PrTotalPassed, int16_t& DataIsWrong);

    // --- Typed entries (PosteBill_Entry.cpp)
    // Stores what was typed into the active cell by the rule of its column and sheet: labels,
    // units, quantities, owner file names, alternate quantities, designations and, through the
    // forced-price rule, prices and coefficients. text comes back as the cell's entry; cancel -1
    // refuses the edit and the cell keeps its former content. Nothing is ever half stored: a
    // write that fails is told, rolled back to the undo point, and the cell keeps what it had.
    void StoreBordereauEntry(QString& text, int16_t& cancel);
    // The third lines into the current task and the label and description into its build-up
    // header line; database failures keep what was written before.
    // showTask false leaves the tree's task to be read again by the caller.
    void SyncTaskLabelToMinute(QString& thirdLines, bool showTask = true);
    // The selection on the bill of quantities: 1 wholly in the comment zone under the totals, 2
    // across the grand total or the end of that zone, 0 anywhere else.
    int InFreeArea();
    // In view B, the banner over the bill: "EDITION IMPOSSIBLE ICI" on a locked cell, the active
    // cell's text outside the designations, hidden elsewhere.
    void UpdateEditImpossibleBanner();
    // A quantity as the bill shows it, rounded to the bill's decimals.
    QString FormattedQuantity(double quantity) const;
    // The key of the task a row of the active sheet belongs to: the row's own on the task sheet,
    // the one of the task-sheet row that column L names on the bill of quantities.
    QString TaskKeyOfRow(int row);
    // Runs `use` on the record of the task of that key, the window's task recordset put back where
    // it was afterwards; false, without running it, when no record holds the key. Database
    // failures reach the caller.
    bool WithTask(const QString& key, const std::function<void(db::Recordset&)>& use);
    // A quantity of the task sheet changed: the deferred recalculation or the prices out of date.
    void QuantityChangedOnTaskSheet();
    // A designation is being stored: the window refuses to close meanwhile.
    bool StoringDesignation = false;

    // --- Calc commands, the deferred recalculation and the statistics (PosteBill_Calc.cpp)
    // The Calc command of that item, the bill's selection kept when the bill shows.
    void Calc(int16_t& index);
    // The recalculation an entry asked for, once, 250 ms after it.
    void Timer15_Timer();
    // The recap of the current task over disabled windows; nothing outside views A, B and M.
    void StatMeUp();

public:
    // --- The bill workbook's side of the in-cell edits and selection changes
    // (PosteBill_SheetEvents.cpp)
    // The updates of a selection change of the bill.
    void SelChangeBill();
    void BillSheetTools();
    void ConfigureBillSheet();
    void ForcedPriceHint();
    // The start of an edit of the bill workbook.
    void StartEditBill(QString& editString, bool& cancel);

private:
    // The designation typed on the task sheet goes to the task's heading row of the bill of
    // quantities and into the task's memo.
    void StoreTaskSheetDesignation(QString& text, int16_t& cancel, int row);
    // A designation or description row typed on the bill of quantities, recorded into the memo.
    void StoreDescriptionRow(QString& text, int16_t& cancel, int row, int col);
    // The tasks of the quotation in display order, up to the end marker; tasks whose index is not
    // 16 characters are left out.
    std::vector<BillTask> ReadTasks();
    static BillTask TaskFromRecord(const QVariantList& values);
    // Stores the forced-price consistency of a task into its record.
    void StoreForcedState(const BillTask& task);
    // Marks one task's data wrong in its record, after a computation gave no finite number.
    void MarkTaskWrong(const QString& index);
    // Writes a number, or NA() and the task marked wrong when the number is not finite.
    void WriteNumber(int sheet, int row, int col, double value, const QString& taskIndex);
    // The price cell's colour follows where its selling total comes from.
    void RepaintPriceCell(int taskRow, int col, int presentationRow, bool fromBuildUp);
    void WriteSubTotalRow(int32_t parentRow, int32_t& presentationRow);
    void WriteTaskRows(BillTask& task, int32_t taskRow, int32_t& presentationRow);
    void FinishSheets(int32_t grandTotalRow, int32_t lastRow, int32_t lastTaskRow);

public:
    // --- What the view switch and the load keep of the bill
    // A text of the bill changed: entering B fits the row heights.
    bool BillRowsToRefit = false;
    int16_t CurrentFillColorIndex = 0;
    int16_t CurrentTextColorIndex = 0;

public:
    // --- The keyboard, the mouse and the wheel on the bill workbook (PosteBill_Keys.cpp,
    // PosteBill_Mouse.cpp).
    PosteBillInput& Input() { return input_; }
    // The column of the active sheet that Left and Right go to on the task sheet: the nearest one
    // shown (wider than 100 twips) before or after the active column, else the first or the last
    // one shown, else the active column.
    int FindPrevVisibleColumn();
    int FindNextVisibleColumn();

public:
    // --- The banner above the bill (PosteBill_Banner.cpp)
    // Clicks on the bill's banner: a hint when it shows the active cell's text.
    void Frame10_Click();
    void Label4_Click();

private:
    PosteBillInput input_{window_, state_, *this};

public:
    // --- The highlighter armed on the bill (PosteBill_Stabilo.cpp): the marker's pointer, the
    // colour to mark with and the drawing of a zone on the bill of quantities; the mouse and the
    // main window's highlighter timer then mark, and leaving the mode gives the sheet back.
    void SetStabilo(int colour, int pointer);

public:
    // The bill's format and display commands of the main toolbar.
    BillFormatCommands& FormatCommands() { return format_; }
    // Row heights, column widths, grid lines, panes, zoom, names, find and go-to.
    BillDisplayCommands& Display() { return display_; }
    // The printouts of the bill and its page commands.
    BillPrint& Print() { return print_; }
    // The cell commands of the bill's sheets, their rows, columns, options and pricing modes.
    BillCellCommands& CellCommands() { return cells_; }
    // The forced prices of the bill: their entry rule, their removal and their hint.
    BillForcedPrices& ForcedPrices() { return forced_; }
    // The coefficients of the environment and of the bill given to the tasks.
    BillCoefficients& Coefficients() { return coefficients_; }
    // The row styles of the bill and the settings kept in its style cells.
    BillRowStyles& RowStyles() { return rowStyles_; }
    // The tax and euro lines under the grand total.
    BillTaxLines& TaxLines() { return taxLines_; }
    // The task memos: the designation blocks of the bill recorded into the tasks and back.
    BillTaskMemos& Memos() { return memos_; }
    // The sharing and quantity-scenario columns of the task sheet.
    BillShareSimColumns& ShareSimColumns() { return shareSim_; }

private:
    BillFormatCommands format_{window_, state_};
    BillDisplayCommands display_{window_, state_};
    BillPrint print_{window_, state_};
    BillCellCommands cells_{window_, state_};
    BillForcedPrices forced_{window_, state_};
    BillCoefficients coefficients_{window_, state_};
    BillRowStyles rowStyles_{window_, state_};
    BillTaxLines taxLines_{window_, state_};
    BillTaskMemos memos_{window_, state_};
    BillShareSimColumns shareSim_{window_, state_};
};
