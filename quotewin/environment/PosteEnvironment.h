#pragma once
#include "quotewin/shell/PosteArea.h"

#include <cstdint>

namespace sheet {
class Workbook;
}

// The environment of a quotation window: the environment workbook shown in grid 1, its load from
// the sheet stored with the quotation and its store back, its active sheet, and the names it
// defines (the file's name and folder, the environment variables, the management data). The
// workbook is in the window's state, since the bill's formulas read its names.
class PosteEnvironment : public PosteArea {
public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // Extracts the environment workbook stored with the quotation, once; a sheet that the last
    // save left unreadable is given up for an empty one, after a message.
    void EmulateEnvironForm_Load();
    // Writes the workbook to the scratch file that the save stores with the quotation.
    void EOverUnload();
    void LoadENVVar();

    // --- The commands of the environment's menus (PosteEnvironment_Commands.cpp); each call is
    // journaled on the window until the environment sheet's own routines come.
    void ECopyMnu_Click();
    void EPasteMnu_Click();
    void ECutMnu_Click();
    void EDeleteMnu_Click();
    void EInsertMnu_Click();
    void EKillMnu_Click();
    void EFindMnu_Click();
    void EGotoMnu_Click();
    void ENameMnu_Click();
    void EpasteNameMnu_Click();
    void FindAndReplace();
    // The environment sheet stored with the quotation, which is saved.
    void ErecordMnu_Click();
    void ESaveAS();
    // The calculation menu of the environment by number (11 automatic modifications).
    void EMnuCalcItem_Click(int index);

    // Active sheet of the environment workbook, stored with it.
    int16_t CurrentTabVCI = 0;

    // --- The environment of a quotation being loaded (PosteEnvironment.cpp,
    // PosteEnvironment_Load.cpp): the stored workbook extracted once, read into the workbook at
    // its first activation, its names brought to the program's own language.
    // Reads the extracted workbook the first time, then shows the sheet it was left on.
    void EnvironForm_Activate();
    // Gives the names that a program of another language defined their French form.
    void ShouldTranslateVariables();
    bool EnvironIsLoadedYet = false;
    bool DataSheetIsLoaded = false;

    // --- The coefficient cells of the environment (PosteEnvironment_Cells.cpp)
    // Clears the selected cells; in pricing mode 1 a coefficient cell of the labour (sheet 3,
    // column 10) or supply (sheet 4, column 8) kinds of rows 4 to 103 gets its automatic formula
    // and colours back instead.
    void EC_Clear();
    // In pricing mode 2: whether a coefficient formula of rows 4 to 103 takes its value from
    // another sheet (sheet 3 columns 9 and 10, sheet 4 column 7); stored in CoeffsAreAutoSet.
    void SetCoeffsAreAutoSet();
};
