#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>

// The window's menus, owned by the window: the numbered edit commands, the tools, options, help
// and screen menus, the data and parameter menus, the print dialog with the trimming of the
// workbooks, the clearing of the free area, and the edit tools locked while a cell is typed.
class PosteMenus : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The window's menus (PosteMenus.cpp)
    // The numbered commands of the sheet's edit menu: 0..3 the views A, B, M and E, 7..10 cut,
    // copy, paste and clear, 12 and 13 insert and delete, 15..19 the font, alignment, column
    // width, row height and tax and euro dialogs of the bill; then the focus back on the view.
    void PopUpEditItem_Click(int index);
    // The tools menu: 1 the management register, 2 its reset, 3 the price-schedule check, 4 a
    // group base built from the quotation (refused while the selling prices are out of date).
    void MnuToolsItem_Click(int index);
    // The options command of every view: the in-cell edit of the view's sheet cancelled, the
    // options dialog over locked windows, then the window laid out again.
    void OptionMenu();
    // The window's help menus pass their item to the program's help; the screen menu does nothing.
    void MnuHelpItem_Click(int index);
    void MMnuHelpItem_Click(int index);
    void MnuScreenItem_Click(int index);
    void ScreenMenu(int index);
    // Which view letter each numbered view command of the edit menu shows.
    static QString PopUpEditView(int index);
    // Clears the free area of the bill (view B) or the environment sheet (view E).
    void ClearAllData();

    // --- The data and parameter menus (PosteMenus_Data.cpp). Each leaves the windows and the
    // build-up sheet enabled, whichever way it ends.
    // The data commands: 1 the update of every line from the bases, 2 the automatic modifications
    // generating a base, 4 the outside base converter, 20 the reindex.
    void Data(int index);
    void MnuDataItem_Click(int index);
    // The parameters menu of every view: 8 the parameters of another quotation; 4, 5 and 6 (the
    // rate sheets' nodes of the tree) only lock and unlock the windows.
    void MMnuVentilItem_Click(int index);
    // The same from the tasks, the bill and the environment, which open the dialog as no window.
    void MnuVentilItem_Click(int index);
    // The automatic modifications of the quotation, then the display and the prices brought up to
    // date when a request ran.
    void ModifAutomatique();
    // The line under the cursor replaced by the article of the base its typed prefix names:
    // recorded only, until the replacement comes.
    void ReplaceMyReference();

    // --- Printing the window's sheets (PosteMenus_Print.cpp)
    // The print dialog over this window, the task recordset's place kept across it.
    void PrintSheet();
    // Deletes the empty rows and columns beyond the data of workbook 0 (the bill, two sheets) or 1
    // (the environment, eight sheets, with five spare columns kept on its sheets 3 and 4); the
    // active sheet, the painting and the extents stay as they were. Failures are ignored.
    void RemoveBottomLinesRightCols(int16_t BookPassed);

    // --- The edit tools while a cell is edited (PosteMenus_EditLock.cpp): locked at the start of
    // an edit, released by the way the edit ended; forBill (an edit of the bill workbook) adds the
    // new-task tools.
    enum class EditRelease { BuildUpEnd, TaskSheetEnd, SheetEnd, Cancel };
    void EditToolLock(bool forBill);
    void EditToolRelease(EditRelease release, bool forBill);
};
