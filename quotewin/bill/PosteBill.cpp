#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <optional>

sheet::Workbook& PosteBill::Book() {
    return *state_.BillBook;
}

void PosteBill::StoreGlobalPVIsWrong(bool wrong) {
    window_.GlobalPVIsWrong = wrong;
    if (wrong)
        state_.RedispatchPV = true;
    // Row 1, column 13 of the bill carries the flag for the bill's own formulas. Written again
    // with the value it holds, it would recalculate every formula of the bill that reads it: on a
    // large quotation, each closing of a build-up sheet would cost a whole recalculation.
    try {
        sheet::Workbook& book = Book();
        const double flag = wrong ? -1 : 0;
        const std::optional<double> held = book.TryNumberSRC(1, 1, 13);
        if (held && *held == flag && book.FormulaSRC(1, 1, 13).isEmpty())
            return;
        book.SetNumberSRC(1, 1, 13, flag);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the selling-price flag was not written:" << e.what();
    }
}

void PosteBill::RemoveBottomLinesRightCols() {
    window_.Menus().RemoveBottomLinesRightCols(0);
}

void PosteBill::ShowBordereauAfterLoad() {
    KeepTaskSheetWidth();
    window_.F1Book1(0)->setVisible(true);
}

int PosteBill::TaskSheetWidth() const {
    return BillShareSimColumns::UsedColumns(window_.TheShareColsAreShown, window_.TheSimColsAreShown);
}

void PosteBill::KeepTaskSheetWidth() {
    sheet::Workbook& book = *state_.BillBook;
    try {
        if (book.NumSheets() >= BillCells::TaskSheet && book.MaxCol(BillCells::TaskSheet) > TaskSheetWidth())
            book.SetMaxCol(TaskSheetWidth(), BillCells::TaskSheet);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the task sheet's width was not put right:" << e.what();
    }
}
