#pragma once
#include "quotewin/shell/PosteArea.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/buildup/PosteBuildUpLine.h"
#include "quotewin/buildup/PosteBuildUpSheetEvents.h"

#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <cstdint>
#include <vector>

namespace sheet {
class Workbook;
}
namespace ui {
class ListBox;
struct DragSource;
}

// The build-up of a quotation window: the build-up sheet (grid 2) of the task whose sheet is open,
// with the blocks of the tasks that follow it, the cursors on the build-up lines, the column map of
// the sheet, and the opening, laying, closing and recalculating of a task's sheet. The task whose
// sheet is open and the build-up connection are in the window's state, since the tree and the bill
// follow them.
class PosteBuildUp : public PosteArea {
    // A map of columns before any binding: nothing has a column.
    template <size_t N> static constexpr std::array<int16_t, N> NoColumns() {
        std::array<int16_t, N> none{};
        none.fill(-1);
        return none;
    }

public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // --- The open sheet and its cursors (PosteBuildUp_Open.cpp)
    // The build-up part of a quotation being loaded: the connection, the rate lists and their pick
    // lists, the cursors, and the three fields that older files lack.
    void MinuteEmulateFormLoading();
    // Opens the build-up sheet of a task: the name is not about quotations, every caller knows it
    // by this one. The task's figures come from its header line 0, which is marked open ("-")
    // until the sheet is closed properly; itsWrong marks them invalid from the start.
    void OpenQuotation(QString& taskIndex, bool itsWrong);
    // Commits what is pending and reopens the line cursor and its clone; mode 2 also puts the line
    // cursor on line 0 of the open task and the sheet's cursor on its first shown column.
    void ReopenMinuteRecordsets(int mode);
    // A task without line 0 or 1 gets them, empty.
    void EnsureMinuteHeaderLines(const QString& task);
    // The open task's last line number into LastLineOfTask; errors leave it as it was.
    void GetLastLineOfTask();
    // The line cursor (Minute) or its clone (Clone) on line 1 of the open task, else on its
    // line 0; or on its last line (End). The callers check where they landed.
    void SeekCloneToTaskStart();
    void SeekMinuteToTaskStart();
    void SeekCloneToTaskEnd();
    void SeekMinuteToTaskEnd();
    // The clone on the line cursor's record.
    void AssignCloneRecordset();
    // After a change of display mode: the selection collapsed, the view laid out, the cursors again.
    void ResetAfterModeChange();
    // The bookkeeping of the open sheet back to that of a window without one.
    void ResetMinuteAsUnload();
    // The cursors and the connection closed with the quotation, errors only logged.
    void CloseMinuteForQuit();
    // The three cursors closed, errors only logged; the connection stays.
    void CloseMinuteRecordsets();
    // Refills a pick list with entries 1 to 99 of the names, "nn - name"; a list is made by its
    // first filling, a child of the window, as wide as the twips given then.
    void FillPickList(ui::ListBox*& list, const std::array<QString, 100>& names, int widthTwips = 0);
    // A pick in an open list stores its line as if typed into the cell (PosteBuildUp_PickLists.cpp);
    // Enter and Space pick, Escape closes without picking.
    void PickFromList(ui::ListBox& list);
    void PickListKeyPress(ui::ListBox& list, int& keyAscii);
    void ClosePickList();
    // The other events of the lists: a navigation key moves without picking, a click or a double
    // click picks (only clearing a navigation key's mark), the right button and the focus going
    // elsewhere close without picking.
    void PickListKeyDown(int keyCode);
    void PickListDblClick(ui::ListBox& list);
    void PickListMouseDown(ui::ListBox& list, int button);
    void PickListLostFocus(ui::ListBox& list);
    bool PickNavigationKey = false;
    // The button under the open list: the line picked is stored, then the environment's rate
    // sheet of the list shown on that line, with the way back to where the sheet stood; and the
    // way back, once the view is the build-up sheet's again.
    void EditButton_GotFocus();
    void RestorePositionBeforeEnviron();

    // The cursors on the build-up lines: the table (line 0, last lines), the line under the
    // sheet's cursor and its clone, which walks a task without moving the cursor.
    db::RecordsetPtr TableRecordset;
    db::RecordsetPtr MRecordset;
    db::RecordsetPtr MCloneRecordset;
    // The open sheet's totals: supplies, hours, labour and cost; its figures are invalid.
    double PxTotalFo = 0;
    double NbHrsTotal = 0;
    double PxTotalMo = 0;
    double PRtotal = 0;
    bool MinuteInErrorCalc = false;
    int32_t LastLineOfTask = 0;
    // Where the clone stood on the open task's first line, and the cursor column when the last
    // task was closed.
    QString MinuteStartBookmark;
    int16_t SavedMinuteColumn = 0;
    // The whole lines selected, kept for the reload of the sheet.
    int32_t SelectedFirstLine = 0;
    int32_t SelectedLastLine = 0;
    int RecalcAttemptCount = 0;
    // The next reopening of the cursors in mode 2 is not needed: the caller has just done it.
    bool SkipMinuteReopen = false;
    // The opening is a move into another task's block of the bound sheet.
    bool SwitchingTask = false;
    // The pick lists of the supply kinds, currencies and labour kinds.
    ui::ListBox* SupplyList = nullptr;
    ui::ListBox* CurrencyList = nullptr;
    ui::ListBox* HoursList = nullptr;
    // Sheets opened and closed since the window opened.
    int SheetLoads = 0;
    int SheetCloses = 0;

    // --- The column map (PosteBuildUp_ColumnMap.cpp)
    // Sheet columns 1 to 3 hold a line's whole-build-up index, task and line number.
    static constexpr int WholeIndexColumn = 1;
    static constexpr int TaskKeyColumn = 2;
    static constexpr int LineColumn = 3;
    // Kind columns are coded 1000 + the placement's kind code: 1001..1099 supply kind k, 1101..1199
    // labour kind k.
    static constexpr int KindColumnCode = 1000;
    // Lays the sheet from the open task on: the columns first when ODBCIsBinded is false, then the
    // blocks of the tasks (PosteBuildUp_Bind.cpp).
    void BindToODBC();
    // The one road to a field's column: -1 for a field without one (fields 0 and 29 never have one,
    // though columns 2 and 1 hold their values).
    int16_t GetTheColFromField(int16_t field) const;
    // What a column holds: a field 0..95, a kind code 1000 + c, 29, 0 and 1 for columns 1 to 3, -1.
    int16_t GetTheStoredColInt(int column) const;
    // The field name (entry 0) or heading (1) of a column as a number; the conversion error for a
    // text that is none.
    int16_t GetTheStoredColArray(int column, int entry) const;
    // Names MO01..MO99 hold the hourly rates in the base currency, written with "."; in the
    // formula editor's sheet when asked (the editor sets FormulaEditorBook), else in the sheet.
    void AssignDefinedNamesInTheBookMinutes(bool forTheFormulaEditor);
    sheet::Workbook* FormulaEditorBook = nullptr;
    // The columns match the layout: a binding only lays rows. Callers clear it to rebuild them.
    bool ODBCIsBinded = false;
    bool ThereAreAddedColsInODBC = false;
    bool TheMinuteHandlesFormulas = false;
    // Grouped display: the members of print groups are hidden under their first line. Cleared
    // when kinds are laid as columns: the two displays exclude each other.
    bool TheRowsAreShownGrouped = false;
    // Column of Description, 0 when none; last column of the layout and the row markers' column.
    int ThePositionOfDescro = 0;
    int TheLastBoundCol = 0;
    int TheMarkerCol = 0;
    // The supply (row 0) and labour (row 1) kinds shown as columns, in column order, 0 = none; the
    // first column of each kind's block, -1 when it has none.
    std::array<std::array<int16_t, 10>, 2> TheKindsInCols{};
    std::array<int16_t, 100> TheColOfSupplyKind = NoColumns<100>();
    std::array<int16_t, 100> TheColOfLabourKind = NoColumns<100>();

    // --- Laying the tasks' blocks (PosteBuildUp_Bind.cpp)
    // Rows of all lines shown, folded ones included, with their markers in the row headings.
    bool ShowAllLinesDebug = false;
    // The forced prices removed from folded lines by the last binding.
    int RemovedForcedPrices = 0;
    // The styles of the description cells and the highlighter colours of rows first..last from
    // their attribute cells; refresh (a command's call) reads the attributes from the lines first,
    // turns styles off as well as on and puts the selection back (PosteBuildUp_Attributes.cpp).
    void DisplayAttribs(int32_t& firstRow, int32_t& lastRow, bool refresh);

    // --- Closing and recalculating (PosteBuildUp_Close.cpp)
    // Writes the open sheet's figures into its task and its header line; giveBackControl also
    // releases the sheet. hideMinute is not used.
    void CloseTheTask(bool giveBackControl, bool hideMinute, bool fromSaving);
    // Recalculates the open sheet through the calculation engine and lays it again where it was.
    void MinuteRecalcTask();
    // A save has written "+" and the totals into the open sheet's line 0 (CloseTheTask without
    // release): the sheet stays open, so its line 0 is marked open ("-") again.
    void MarkSheetOpenAgain();
    // The open sheet's figures are invalid.
    void SetMinuteWrong();
    void GetSummDataForWPR(double& prTotalForWpr, int16_t& dataAreNotValid, QString& dataStringTask) const;
    // Every line of a task deleted: quietly (a task destroyed), or with the errors to the caller.
    void DeleteMinuteRecords(const QString& indexPassedIn);
    void DeleteSpecificMinute(const QString& indexPassed);
    // Set around an insertion's own deletion of lines: recalculations are not asked meanwhile.
    bool RecalcSuspended = false;

    // --- Making room for lines (PosteBuildUp_Lines.cpp): before the line under MRecordset, never
    // beyond line 9,999. Both return how many lines were made room for.
    // The lines from the cursor's on moved down; MRecordset stays on the record it was on.
    int16_t InsertLinesJustRecall(int16_t wanted);
    // The same, with empty lines in the room made; both cursors on the first of them.
    int16_t InsertEmptyMinuteLines(int16_t wanted);
    // A move of lines the database refused: the user was told and the line numbers are as they
    // were; the command that asked stops.
    struct LinesNotMoved : basic::Error {
        using basic::Error::Error;
    };
    static constexpr int LastLineNumber = 9999;

    // --- Stepping over the hidden rows and shaping whole-line selections
    // (PosteBuildUp_Stepping.cpp)
    // The row reached from the cursor's after `moves` steps over visible rows (negative upwards),
    // never the sheet's last row; the cursor's own row when the walk down ends first, row 1 when
    // the walk up reaches it.
    int32_t GetRowAfterVisibleMoves(int32_t moves) const;
    // The sheet's last row: the total row of its last block, which takes no cursor.
    int32_t LastMinuteRow() const;
    // The selection reduced to the active cell; the line anchor and the selected lines forgotten.
    void CollapseMinuteSelection();
    // The line numbers of a selection of whole rows into SelectedFirstLine and SelectedLastLine,
    // in order; both 0 for any other selection or one outside lines 1 to 9,999. With kinds shown as
    // columns the selection first takes in the folded rows under its last row (the cursor off
    // them), and SelectedVisibleRows counts its visible rows.
    void AdjustMinuteSelection();
    int32_t SelectedVisibleRows = 0;
    // A whole-row selection stretched to SelectedVisibleRows visible lines, down from its first
    // row (keepEnd false) or up from its last; with kinds shown as columns only.
    void MoveInRowColumns(bool keepEnd);
    // The widths dragged in the caption rows read back into the quotation's column definitions
    // and kind widths, clamped; a column dragged to nothing is hidden.
    void ReadBackColumnWidths();

    // --- The cursor and the view of the sheet (PosteBuildUp_View.cpp)
    // The sheet and its panel laid out for the view.
    void ReEvaluateMinuteSize();
    // The view's layout in twips from the panel's size, the header's height, the check box and the
    // view: the sheet, the two bars at its right, the check box at its corner, the header under it.
    struct MinuteViewLayout {
        int frameTop = 0, frameWidth = 0;
        int descriptionWidth = 0;
        // The width of the reference, kind, line number and mode fields; none on a narrow frame.
        std::optional<int> narrowWidth;
        bool frameShown = true, barsShown = true;
        int sheetWidth = 0, sheetHeight = 0;
        int barLeft = 0, barTop = 0, barWidth = 0, bar1Height = 0, bar2Top = 0;
        int checkLeft = 0, checkTop = 0;
    };
    static MinuteViewLayout LayMinuteView(int panelHeight, int panelWidth, int frameHeight, bool ticked,
                                          bool nomenclature);
    // The task of the sheet just opened shown in the task tree and the view's header.
    void EmulateMinuteForm_Activate();
    // What the activation kept of the task: its display position, forced mode, cost total from
    // its sheet and error state.
    int32_t SharedRelativeBoxPosition = 0;
    bool TaskForcedMode = false;
    double PROldAmountOfMinute = 0;
    bool PROldWPRWrongData = false;
    // The task of the line the cursor was last put on.
    QString LastPositionedTask;
    // The line cursor on the line under the sheet's cursor; a line of another task makes that task
    // the one to open.
    void PositionMinuteOnLine();
    // The task the nomenclature's cursor stopped on, opened at the key up.
    QString PendingTaskOpen;
    // The line bar's range: the block of rows of the task under the cursor.
    void SetMinuteScrollRange();
    int32_t ScrollMinimum = 1;
    int32_t ScrollMaximum = 1;
    int32_t ScrollRow = 0;
    // The totals of the open sheet in the view's header, "Recalcul requis !" when invalid.
    void ShowMinuteTotals();
    // The fold states of the lines shown in kind columns (one task, or all): nothing while no kind
    // is shown as columns; the open task also loses its folded lines that carry nothing
    // (PosteBuildUp_DisplayStates.cpp).
    void DefineIfRowsShouldBeShown(bool onlyThisMinute);

    // The menus of the build-up view (PosteBuildUpCommands.cpp).
    PosteBuildUpCommands& Commands() { return commands_; }
    void SelectAllMinute();

    // --- The cursor, the task under it and the two bars (PosteBuildUp_Cursor.cpp)
    // The line cursor on the line under the sheet's cursor and the open task's key current; false,
    // after telling the user, for a row that holds no line (in view N true at once).
    bool SetTheMinuteRecordset();
    // True, after telling the user, on a header row or a row without line; otherwise the line's
    // task is made the open one and the result is false (in view N false at once).
    bool OnLineZero();
    bool OnLineZeroNoMessage();
    // Closes the open task and opens the one of the line cursor's record on the bound sheet; in view
    // N the task of the cursor's row is selected in the tree instead.
    void OpenTaskOfCurrentLine();
    // MTimer2: the task under the cursor opened once the event that moved it is over.
    void MTimer2_Timer();
    // Timer12: the jump to bookmark TheBMKToReach (0 to 24), rebinding on its task when needed.
    void Timer12_Timer();
    // The sheet's cursor on a task's line in the given column, the sheet laid again on the task
    // when the line is not on it and the task opened; false when the line is still not there.
    bool PutCursorOnLine(const QString& key, int32_t line, int column, std::optional<int> leftColumn);
    int16_t TheBMKToReach = -1;
    // The line bar moves the cursor; the page bar pages the sheet and rests at 50.
    void VScroll1_Change();
    void VScroll2_Change();
    bool ScrollUpdating = false;
    bool PageScrolling = false;
    // The header panel's check box: the panel shown or hidden, and the debugging display of all
    // lines asked for with the right button.
    void SSCheck1_Click(int value);
    void SSCheck1_MouseDown(int button);
    // Timer1: the three font tools follow the attributes of the line under the cursor.
    void Timer1_Timer();

    // The edit of one line: its buffer, its row and its typed values.
    PosteBuildUpLine& Line() { return line_; }
    // Typed quantities are rounded to the environment's decimals (PosteBuildUp_LinePricing.cpp).
    int16_t GetNbDecRoundedQtyInMinutes() const;

    // --- Pricing the edited line from its row (PosteBuildUp_LinePricing.cpp); typed is false for
    // the retry after an error and for the lines of the nomenclature.
    void RecalcMinuteLine(bool typed);
    // The line shown on a nomenclature row priced again, its task left unmarked.
    void RecalcTheLineInNom(int32_t passedRow);
    // Line 0 of the task marked "RECALC!", the window's task state on the task and the sheet in
    // error, the task closed (and given back with giveBackControl); the table's record kept.
    void MarkTaskForRecalc(const QString& task, bool giveBackControl);

    // --- The nomenclature (PosteBuildUp_ReportValues.cpp): the values of the current line
    // carried to every other line of its group of rows, each of their tasks marked for
    // recalculation; with grouped rows the cursor is on the group's summary row, rebuilt after.
    void ReportAllValues();
    // A line of the group laid again from its record, the amounts computed for the nomenclature
    // when it shows them.
    void LayCarriedRow(int row);

    // --- A value typed into the sheet (PosteBuildUp_StoreMinuteEntry.cpp): checked by the rule
    // of its column's field, stored into the line's record and cell, the line priced; the text
    // comes back as the cell is to show it. fromBind is true for the Delete key: the cell then
    // takes the text as its entry here.
    void StoreMinuteEntry(QString& text, bool fromBind);
    // After a quantity, a forced price or a kind's block typed into a carrier row of the kinds
    // shown as columns: the carrier row shows its line's totals plus those of its folded lines,
    // which show 0 (their own totals with the debugging display of all lines).
    void RefreshCarrierTotals();

private:
    // The entries with rules of their own, from StoreMinuteEntry: false for an entry refused (the
    // text then holds what the cell shows again), true when the common end follows. A quantity
    // (PosteBuildUp_QuantityEntry.cpp) goes to the folded lines of its carrier and, from a group's
    // first line, to the group's lines (groupAdjusted); a forced price
    // (PosteBuildUp_ForcedPriceEntry.cpp) on a carrier forces its folded lines to zero or prices
    // them again; a kind block's value (PosteBuildUp_KindEntries.cpp) goes to the line of its kind
    // under the row, found or made.
    bool StoreQuantityEntry(QString& text, bool& groupAdjusted);
    bool StoreForcedPriceEntry(QString& text);
    bool StoreKindEntry(QString& text);

public:

    // --- Lines from the transfer file of the article and group windows
    // (PosteBuildUp_InsertArticles.cpp): inserted before the cursor line, replacing the selected
    // lines when asked; nothing without an open sheet or a file.
    void MinuteInsertArticles(bool& GroupInserting, bool& ImportWithNoPriceOff, QString& FileOfBaseOne,
                              QString& FirstBmk, int32_t& CurrentLine, bool& ReplaceTheCurrentSelection,
                              QString& FileOfBase, QString& FileHandlingData, bool& ThatWasAVDB, bool& Succeeded);

public:
    // The build-up sheet's side of the in-cell edits and selection changes
    // (PosteBuildUpSheetEvents.cpp).
    PosteBuildUpSheetEvents& SheetEvents() { return sheetEvents_; }
    // The keyboard, the mouse and the wheel on the build-up sheet (PosteBuildUp_Keys.cpp,
    // PosteBuildUp_Mouse.cpp).
    PosteBuildUpInput& Input() { return input_; }
    // One empty build-up line (the texts empty, IndexForWholeMinute 0, the rest the table's
    // defaults), through bound parameters.
    void InsertEmptyLine(const QString& task, int32_t line);

private:
    // The column building of a binding (PosteBuildUp_ColumnMap.cpp), then the blocks of the tasks
    // (PosteBuildUp_Bind.cpp) with their line rows (PosteBuildUp_BindRows.cpp).
    void BuildColumns();
    void LayTheTasks(bool columnsBuilt);
    // One task's block as it is laid: its place in the display order, its rows and its lines.
    struct Block {
        int position = 0;
        int firstRow = 0; // its first bill row
        QString task;
        int lines = 0;     // its last line number, as many rows
        int firstLine = 0; // the row of line 1
        int totalRow = 0;
        int height = 0; // twips of its visible rows
    };
    void LayTaskBlock(Block& block);
    void LayLines(const Block& block);
    // The zone colour of the separator, bill and total rows.
    int32_t LayoutColourOfZone() const;
    // The formula columns whose total row sums them.
    std::vector<int> SummedFormulaColumns;
    // The task of a header row cell, to show it.
    void ShowTaskHeader(db::Recordset& task);
    // The key of the open sheet's task: the slot's current task key, else TaskCurrentlyOpen.
    QString OpenTaskKey() const;
    // Lines from `from` on of the open task moved down by k, in two statements through numbers
    // above any line's; all or none, inside the window's transaction.
    void ShiftLines(int32_t from, int16_t k);
    // The lines of a task deleted by one statement.
    void DeleteLinesOf(const QString& task);

    // An opening is under way: a nested one returns at once.
    bool OpeningSheet = false;
    // Sheet column -> source code, field -> sheet column, and each column's field name and heading.
    std::array<int16_t, 256> TheFieldOfCol = NoColumns<256>();
    std::array<int16_t, 256> TheColOfField = NoColumns<256>();
    std::array<std::array<QString, 256>, 2> TheColNames;

public:
    // --- The build-up side of the record contexts around a save (PosteBuildUp_SaveContext.cpp)
    // True notes the open sheet's cell and line and closes the build-up connection, false reopens
    // it on the slot's working path and puts the sheet back on them.
    void SaveRestoreSSHContext(bool close);
    // The cell of the build-up sheet, and its line, when the build-up connection was closed.
    struct MinuteContext {
        int32_t Row = 1;
        int16_t Column = 4;
        int32_t Line = 0;
        QString TaskKey;
    };
    MinuteContext SavedMinuteContext;

public:
    // --- The printer setup of the main window's print buffer workbook, which the build-up sheets
    // and the nomenclatures print through (PosteBuildUp_Print.cpp).
    void MinuteConfigPrinter();

private:
    PosteBuildUpLine line_{window_, state_, *this};
    PosteBuildUpCommands commands_{window_, state_, *this};
    PosteBuildUpSheetEvents sheetEvents_{window_, state_, *this};
    PosteBuildUpInput input_{window_, state_, *this};
};
