// The sheets' cells that keep what the user types as a text: a reference "0123", a unit "1/2" or a
// label "100%" is stored and shown as typed, never as the number, date or percentage a
// spreadsheet would read in it.
#include "quotewin/shell/Poste.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironCellMap.h"

namespace {

namespace bill = BillCells;
namespace environ = EnvironCellMap;

} // namespace

bool Poste::TypedTextCell(int index, int sheet, int row, int col) const {
    switch (index) {
    case 0:
        // The task sheet's label, designation and unit and its owner file; the bill's label,
        // designation and unit columns above its free area.
        if (sheet == bill::TaskSheet)
            return col == bill::kLabel || col == bill::kDesignation || col == bill::kUnit ||
                   col == bill::kOwner;
        if (sheet == bill::EditionSheet &&
            (col == bill::kLabel || col == bill::kDesignation || col == bill::kUnit)) {
            try {
                return row <= int(state_.BillBook->NumberSRC(bill::EditionSheet, 1, bill::kHeadingRow));
            } catch (const basic::Error&) {
                return false;
            }
        }
        return false;
    case 1: {
        const bool entryRow = row > environ::FirstEntryRow && row <= environ::LastEntryRow;
        return entryRow && ((sheet == environ::SupplySheet && col == environ::SupplyLabelCol) ||
                            (sheet == environ::LabourSheet && col == environ::LabourLabelCol) ||
                            (sheet == environ::CurrencySheet && col == environ::CurrencyCodeCol));
    }
    case 2:
        return sheet == 1 && TheWhereAmIStringValue != QLatin1String("N") &&
               BuildUpFields::StoredAsText(buildUp_->GetTheStoredColInt(col));
    default:
        return false;
    }
}
