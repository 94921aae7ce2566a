#pragma once
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/buildup/PosteBuildUpLine.h"
#include "quotewin/buildup/PosteBuildUpPickLists.h"
#include "quotewin/buildup/PosteBuildUpPricing.h"
#include "quotewin/buildup/PosteBuildUpSheetEvents.h"
#include "quotewin/buildup/PosteBuildUpView.h"
#include "quotewin/shell/PosteArea.h"

#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sheet {
class Workbook;
namespace formula {
class Formula;
}
} // namespace sheet
namespace db {
class Statement;
}
namespace ui {
struct DragSource;
}
struct BuildUpColumnsBuild;
struct QuotationSlot;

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
    // The open task's last line number into LastLineOfTask; errors leave it as it was. The table
    // cursor comes back to the record it was on, unless `putBack` is false: for a caller that seeks
    // it straight after, whatever the cursor's place before.
    void GetLastLineOfTask(bool putBack = true);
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
    // Set while the sheet is laid for a pricing of its task to follow at once: the lay reads the
    // pricing's columns too and hands the lines over.
    bool LaysForPricing = false;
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
    // What the last column building left in the sheet, so that the next one finds it unchanged
    // without writing it again.
    struct ColumnsLaid {
        // The rates the sheet's names were last given and the definitions made for them, held so
        // that none can be freed and another take its place: a name whose definition is still one
        // of these holds that rate, and is not defined again. The book's own keys of the names,
        // shared: a key still sharing its text is that text.
        std::array<double, 100> rates{};
        std::vector<std::shared_ptr<sheet::formula::Formula>> definitions;
        std::vector<QString> keys;
        // The book's count of changes of its names when they were last found as given for
        // `rates`: while it stands, nothing of the names needs looking at.
        uint64_t namesChange = 0;
        // The column headings, sharing the sheet's own until the sheet changes any heading, and
        // the headings they were built to show.
        QMap<int, QString> sheetHeadings;
        std::vector<QString> texts;
        // What the last build of the columns read and left: a build that would read the same, on
        // a sheet and a column map still as it left them, would only make them again as they are.
        std::shared_ptr<const BuildUpColumnsBuild> built;
    } ColumnsLaidInSheet;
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
    // `sheetShowsTheLines`: the caller has just laid the sheet from the stored lines, which is then
    // not laid again when the recalculation wrote none of them.
    void MinuteRecalcTask(bool sheetShowsTheLines = false);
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

    // The fold states of the lines shown in kind columns (one task, or all): nothing while no kind
    // is shown as columns; the open task also loses its folded lines that carry nothing
    // (PosteBuildUp_DisplayStates.cpp).
    void DefineIfRowsShouldBeShown(bool onlyThisMinute);
    // The task of a header row cell, to show it; its quantities are formatted again only when
    // they differ from those last shown, or the separators of numbers changed since.
    void ShowTaskHeader(db::Recordset& task);
    // The key of the open sheet's task: the slot's current task key, else TaskCurrentlyOpen.
    QString OpenTaskKey() const;
    // An opening is under way: a nested one returns at once.
    bool OpeningSheet = false;

    // The menus of the build-up view (PosteBuildUpCommands.cpp).
    PosteBuildUpCommands& Commands() { return commands_; }
    // The cursor of the sheet, the task under it, the two bars and the whole-line selections
    // (PosteBuildUp_Cursor.cpp, PosteBuildUp_Stepping.cpp).
    PosteBuildUpCursor& Cursor() { return cursor_; }
    // The view laid out, its header's totals and the font tools (PosteBuildUp_View.cpp).
    PosteBuildUpView& View() { return view_; }
    // The pick lists of the kinds and currencies (PosteBuildUp_PickLists.cpp).
    PosteBuildUpPickLists& PickLists() { return pickLists_; }
    // The values typed into the sheet and the pricing of its lines (PosteBuildUp_StoreMinuteEntry.cpp
    // and the entry and pricing files it leads to).
    PosteBuildUpPricing& Pricing() { return pricing_; }

    // The edit of one line: its buffer, its row and its typed values.
    PosteBuildUpLine& Line() { return line_; }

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
    // (PosteBuildUp_Bind.cpp) with their line rows (PosteBuildUp_BindRows.cpp). `cellsGo` tells the
    // column building that the binding empties every cell of the sheet after it.
    void BuildColumns(bool cellsGo);
    // The last build of the columns read what a build would read now from `slot`, and its map
    // and the sheet's columns are still as it left them.
    bool ColumnsStillAsBuilt(const QuotationSlot& slot, bool nomenclature) const;
    void LayTheTasks(bool columnsBuilt);
    // The rows a lay empties: up to the sheet's last row or its last used one.
    int LaidRows();
    // The blocks from the open task's on, over a sheet emptied of its rows.
    void LayTheBlocks();
    // One task's block as it is laid: its place in the display order, its rows and its lines.
    struct Block {
        int position = 0;
        int firstRow = 0; // its first bill row
        QString task;
        int lines = 0;     // its last line number, as many rows
        int firstLine = 0; // the row of line 1
        int totalRow = 0;
        int height = 0; // twips of its visible rows
        // The key the task cursor of the mouse was last sought at, when it has not moved since,
        // and whether that search found a record.
        QString mouseSoughtAt;
        bool mouseFound = false;
        // Whether the task's record is sought on the window's task cursor, which is then moved; it
        // is, unless the cursor's place can be given back whole after the walk.
        bool byTaskCursor = true;
        bool taskCursorMoved = false;
    };
    void LayTaskBlock(Block& block);
    void LayLines(const Block& block);
    // The zone colour of the separator, bill and total rows.
    int32_t LayoutColourOfZone() const;
    // The formula columns whose total row sums them.
    std::vector<int> SummedFormulaColumns;
    // The lines' query of the blocks last laid, prepared once on the build-up connection for the
    // fields it reads, with each field's place among its columns; forgotten with the line cursors.
    struct LinesQuery {
        const void* connection = nullptr;
        std::vector<int> read;
        int fieldCount = 0;
        std::vector<int> columnOf;
        QStringList columns;
        std::shared_ptr<db::Statement> statement;
        // The query that reads the pricing's columns too, the row's and each field's in turn.
        std::shared_ptr<db::Statement> priced;
        std::vector<int> pricingColumns;
        // The last line number of a task up to the last line a sheet shows, on the same terms.
        const void* lastLineConnection = nullptr;
        std::shared_ptr<db::Statement> lastLine;
        // The connection and the table cursor the line cursors were last made on.
        const void* cursorsConnection = nullptr;
        const void* cursorsTable = nullptr;
    } KeptLinesQuery;
    // The task's last line number not above EndOfTask, 0 when it has none: the number of rows
    // its block gives its lines.
    int LastLineLaid(const QString& task);
    // Lines from `from` on of the open task moved down by k, in two statements through numbers
    // above any line's; all or none, inside the window's transaction.
    void ShiftLines(int32_t from, int16_t k);
    // The lines of a task deleted by one statement.
    void DeleteLinesOf(const QString& task);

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
    PosteBuildUpCursor cursor_{window_, state_, *this};
    PosteBuildUpView view_{window_, state_, *this};
    PosteBuildUpPickLists pickLists_{window_, state_, *this};
    PosteBuildUpPricing pricing_{window_, state_, *this};
};
