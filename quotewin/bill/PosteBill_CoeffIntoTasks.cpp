/*
 * Takes CoeffMajor from row 10, column 8 of the environment workbook's second sheet; an empty cell
 * is accepted, other non-numeric content returns false.
 */
#include "quotewin/bill/PosteBill.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/shell/Poste.h"

bool PosteBill::ReadCoeffMajor() {
    const sheet::Workbook& book = *state_.EnvironBook;
    if (book.NumSheets() < 2)
        return false;
    const sheet::CellValue v = book.ValueSRC(2, 10, 8);
    if (v.kind != sheet::CellKind::Empty && v.kind != sheet::CellKind::Number)
        return false;
    CoeffMajor = v.number;
    CoeffMajorRead = true;
    return true;
}
