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

    bool BillModifiedFlag = false;
};
