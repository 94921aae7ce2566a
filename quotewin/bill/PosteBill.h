#pragma once
#include "quotewin/shell/PosteArea.h"

namespace sheet {
class Workbook;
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
    void SetSI(int mode);
    void RemoveBottomLinesRightCols(int mode);
    void ShowBordereauAfterLoad();

    // --- The commands of the bill's menus (PosteBill_Commands.cpp); each call is journaled on the
    // window until the bill sheet's own routines come.
    void CopyAValueIn1();
    void PasteAValueIn1();
    void CopyMnu_Click();
    void PasteMnu_Click();
    void CutMnu_Click();
    void DeleteMnu_Click();
    void InsertMnu_Click();
    void KillMnu_Click();
    void FindMnu_Click();
    void GotoMnu_Click();
    void NameMnu_Click();
    void PasteNameMenu_Click();
    // Removes every option of the quotation's tasks.
    void MnuEditItemKillOptions_Click();
    // The forced prices removed: 0 from the bill, 1 from the build-up sheets.
    void MnuSubEditItem_Click(int index);
    // The calculation menu of the bill by number (11 automatic modifications).
    void MnuCalcItem_Click(int index);

    bool BillModifiedFlag = false;
};
