#pragma once
#include "platform/sheet/Worksheet.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace sheet {
class Workbook;
}
namespace ui {
class SheetControl;
}

// The cell commands of the bill, owned by the bill: copy, cut, paste, clear, sort and sum on the
// presentation sheet and its free area, its rows and columns inserted or deleted, the one-value
// copy of the task sheet, task options, unit or total pricing, and the bill's backup file.
class BillCellCommands : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The cell commands of the bill's menus, each journaled on the window (BillCellCommands.cpp,
    // BillCellCommands_TaskSheetValues.cpp).
    void CopyAValueIn1();
    void PasteAValueIn1();
    void CopyMnu_Click();
    void PasteMnu_Click();
    void CutMnu_Click();
    void DeleteMnu_Click();
    void InsertMnu_Click();
    void KillMnu_Click();
    // Removes every option of the quotation's tasks.
    void MnuEditItemKillOptions_Click();
    // The bill's mode tools (BillCellCommands_UnitTotal.cpp): 0 and 1 press and release the
    // unit/total tool, 2 and 3 the forced-price tool, 4 and 5 the option tool.
    void ModeSelected(int16_t n);

    // --- Task options (BillCellCommands_Options.cpp)
    // Makes the current task an option (its block goes to the option section, its quantity to 0,
    // kept for the way back) or an ordinary task again, after the rules that refuse a switch. The
    // rows and the records change together: a failure puts the bill back from its backup.
    void ToggleTaskOption(bool makeOption);
    // Every option made an ordinary task again, after the question, and the bill rebuilt.
    void KillOptions();

    // --- Unit or total pricing (BillCellCommands_UnitTotal.cpp)
    // Switches the current leaf to total (true) or unit pricing: the input cell, its look, its lock
    // and a forced cost move to the other price column; a branch is refused.
    void ToggleUnitTotal(bool total);

    // --- The cell commands of the presentation sheet (BillCellCommands.cpp)
    void C_Copy();
    void C_Cut();
    void C_Paste();
    // The active cell cleared: on the task sheet into its task's record (the Delete key there), on
    // the presentation sheet where the bill lets the user change it.
    void C_Clear();
    // Everything of the selection cleared, from AA or in the comment zone only.
    void ClearAllData();
    // Clears contents and formats of the active sheet's selection and unlocks it, the sheet
    // protected; false after the message when locked cells refuse it.
    static bool ClearAllOfSelection(sheet::Workbook& book);
    // The selection's rows sorted by its first three columns (ascending -1).
    void C_Sort(int16_t ascending);
    // The sum of the numbers above the active cell, in the selection's first cell.
    void C_AutoSum();
    // The bill written to BKPBuffr.TMP of the user's temporary folder; false after the message.
    bool WriteBordereauBackup();
    // The bill read back from BKPBuffr.TMP (reindexed from the tasks when the file cannot be
    // read), then the windows, the tree and the bill given back.
    void RestoreBordereauBackup();
    static QString BackupPath();
    // Puts the bill back as its snapshot taken before a branch operation holds it, then gives the
    // windows, the tree and the bill back.
    void RestoreBordereauBackup(const sheet::Workbook& backup);

    // --- Rows and columns of the presentation sheet (BillCellCommands_RowsColumns.cpp)
    void C_Insert();
    void C_Kill();

    // --- The kept value of the task sheet's one-value copy (BillCellCommands_TaskSheetValues.cpp)
    enum class CopiedValue { None, Text, Number };
    CopiedValue CopiedValueKind = CopiedValue::None;
    QString CopiedValueText;
    double CopiedValueNumber = 0;

private:
    struct RowsOrColumns {
        sheet::Range range;
        bool rows = true;
    };
    void SwitchTaskOption(bool makeOption);
    // Moves the presentation rows first..last to stand before row insertAt; gives their new first.
    int MoveBlock(int first, int last, int insertAt);
    void SwitchPricingMode(const QString& key, int taskRow, bool total);
    ui::SheetControl& Control();
    void RecordMemoOfActiveRow();
    void FitRows(int first, int last, int col1, int col2);
    void PasteIntoFreeArea(const sheet::Range& sel, bool commentZone);
    void PasteIntoDesignations(const sheet::Range& sel);
    void ClearBillCell();
    // The price, coefficient and label cells of a task's row, on either sheet: 1 cleared, -1 a
    // computed cell that is refused, 0 another cell.
    int ClearInputCell(int sheetNumber, int row, int col, int taskRow, const QString& key);
    void ClearTaskSheetCell();
    void ClearTaskSheetDesignation(int row);
    // An emptied text, or a quantity set to 0 (1 on the total, with the warning), into the task's
    // record and its task-sheet cell.
    void ClearTaskField(const QString& key, int taskRow, int col);
    // A price or coefficient cell with the fill of an input cell, forced or not.
    bool PriceCellColoured(int sheetNumber, int row, int col);
    // The empty entry that releases a forced value, and the cell as the entry leaves it.
    void ReleaseThroughEmptyEntry(int sheetNumber, int row, int col, bool asNumber);
    void GiveBordereauBack();
    std::optional<RowsOrColumns> StartRowsColumnsCommand(bool insert);
    void RunRowsColumnsCommand(bool insert);
    bool InsertBillRows(const sheet::Range& sel);
    bool DeleteBillRows(const sheet::Range& sel);
    void InsertBillColumns(const sheet::Range& sel);
    void DeleteBillColumns(const sheet::Range& sel);
};
