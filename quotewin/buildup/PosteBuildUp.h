#pragma once
#include "quotewin/shell/PosteArea.h"

#include "platform/db/DBEngine.h"

#include <QString>
#include <cstdint>
#include <QStringList>
#include <array>
#include <vector>

namespace sheet {
class Workbook;
}
namespace ui {
class ListBox;
}

// The build-up of a quotation window: the build-up sheet of the task being worked on (grid 2),
// its lines in the build-up table, and the opening and closing of a task's sheet. The task being
// worked on and the build-up connection are in the window's state, since the tree and the bill
// follow them.
class PosteBuildUp : public PosteArea {
public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // Writes the open sheet's figures into its task and its header line; giveBackControl also
    // releases the sheet. hideMinute is not used.
    void CloseTheTask(bool giveBackControl, bool hideMinute, bool fromSaving);
    void CloseMinuteForQuit();

    // --- The commands of the build-up view's menus (PosteBuildUp_Commands.cpp). The sheet's own
    // routines come with the build-up sheet; each call is journaled on the window meanwhile.
    // The edit menu by number: 3 cut, 4 copy, 5 paste, 7 insert before, 8 delete lines, 9 fill
    // down, 11 glossary, 16 new task, 19 search, 70 insert after.
    void MMnuEditItem_Click(int index);
    // The file menu: 4 save, 5 save as; the rest of the quotation is saved with the window's own.
    void MMnuFileItem_Click(int index);
    void CopyOneCell();
    void PasteOneCell();
    void TransferLineFromBordToMin();
    void SelectAllMinute();
    // The calculation menu by number (11 automatic modifications, 13 carry over to the whole
    // quotation) and the data menu (5 lines updated from their bases).
    void MMnuCalcItem_Click(int index);
    void MMnuDataItem_Click(int index);
    // The character styles of the selected lines; -1 leaves a style as it is, 0 and 1 set it.
    void MinuteSetFont(int italic, int bold, int underline);
    // The highlighter of the sheets with its colour number and its pointer (7 the eraser).
    void SetStabilo(int color, int pointer);
    // The lines of each group hidden under the group's own line.
    bool TheRowsAreShownGrouped = false;
    void ShowTheRowsGrouped();

    // --- Opening a task's sheet, as far as the tree needs it until the build-up view comes: the
    // task becomes the open one and its figures are read from its header line, which is marked
    // open ("-") until the sheet is closed properly.
    void OpenQuotation(QString& taskIndex, bool itsWrong);
    // The build-up view takes the sheet of the task just opened.
    void EmulateMinuteForm_Activate();
    // The open sheet's totals: supplies, hours, labour; its figures are invalid.
    double PxTotalFo = 0;
    double NbHrsTotal = 0;
    double PxTotalMo = 0;
    bool MinuteInErrorCalc = false;
    // Sheets loaded and closed since the window opened.
    int SheetLoads = 0;
    int SheetCloses = 0;

    // --- Reopening the open task's sheet where the user was (PosteBuildUp_Reload.cpp). Until the
    // build-up sheet's own layout comes, a task's lines are laid one a row from row 1: column 1
    // the line's place in the whole build-up, column 2 its task (the task-key cell), column 3 its
    // line number, then description, unit, quantity, unit price, supply, unit time, time and cost.
    static constexpr int TaskKeyColumn = 2;
    static constexpr int LineColumn = 3;
    // Reopens the sheet on the task (the first task named in column 2 when empty) and puts the
    // cursor back on row and column when row is above 0, with rows selStartRow to selEndRow
    // selected whole when wholeRows, and topRow the first row shown; false, after "Erreur,
    // réindexez le devis SVP !", when no task is found.
    bool ReloadMinuteGrid(int row, int column, int topRow, bool wholeRows, int selEndRow, int selStartRow,
                          const QString& taskKey);
    // The last line number of the open task, 0 when it has none.
    void GetLastLineOfTask();
    int32_t LastLineOfTask = 0;
    // The line under the cursor; when it belongs to another task, that task waits to be opened.
    void PositionMinuteOnLine();
    int32_t CurrentLineNumber = 0;
    QString PendingTaskOpen;
    // The open sheet's totals read again from its lines, and the sheet laid again where it was.
    void MinuteRecalcTask();
    // The totals alone, for a caller that has just laid the sheet; false when they could not be read.
    bool RecalcTaskTotals();
    // --- The build-up machinery of a loaded quotation (PosteBuildUp_Load.cpp): the cursors on
    // the build-up lines through the window's connection, the rate tables read into the slot's
    // arrays and the pick lists, and the column map of the build-up sheet.
    // Opens the build-up connection and its cursors, reads the three rate tables.
    void MinuteEmulateFormLoading();
    // Commits what is pending and reopens the line cursor and its clone; mode 2 also puts the
    // line cursor on line 0 of the open task.
    void ReopenMinuteRecordsets(int mode);
    // The column map of the build-up sheet and what it says of the columns shown.
    void BindToODBC();
    // After a change of display mode: the cursors again, on the open task.
    void ResetAfterModeChange();
    // Closes the three cursors, errors only logged; the connection stays.
    void CloseMinuteRecordsets();
    // The lines of the open task in (task, line) order, its clone, and the table cursor for seeks.
    db::RecordsetPtr MinuteLineRecordset;
    db::RecordsetPtr MCloneRecordset;
    db::RecordsetPtr TableRecordset;
    // The pick lists of the supply kinds, currencies and labour kinds, 99 items "nn - name" each;
    // children of the window, made by their first filling.
    ui::ListBox* SupplyList = nullptr;
    ui::ListBox* CurrencyList = nullptr;
    ui::ListBox* HoursList = nullptr;
    // Refills a pick list with entries 1 to 99 of the names, trimmed.
    void FillPickList(ui::ListBox*& list, const std::array<QString, 100>& names);
    // For each column of the build-up sheet from column 1: the field shown (0 to 95), or -1.
    std::vector<int> MinuteColumnMap;
    bool ODBCIsBinded = false;
    bool ThereAreAddedColsInODBC = false;
    bool TheMinuteHandlesFormulas = false;
    // The next reopening of the cursors in mode 2 is not needed: the caller has just done it.
    bool SkipMinuteReopen = false;
};
