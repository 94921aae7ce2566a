#pragma once
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillTemplate.h"

#include <QString>
#include <functional>

// The cell map of the bill workbook shared by its filling, its totals and its readers.
namespace BillCells {

using BillTemplate::EditionSheet;
using BillTemplate::TaskSheet;

// Task sheet columns.
inline constexpr int kLabel = 1, kDesignation = 2, kUnit = 3, kQuantity = 4, kUnitPrice = 5, kTotal = 6,
                     kCoeff = 7, kSellingUnit = 8, kSellingTotal = 9, kKey = 10, kPosition = 11,
                     kLastRow = 12, kHeadingRow = 13, kByTotal = 14, kForced = 15, kOption = 16,
                     kFromBuildUp = 17, kSumTotals = 27, kSumPrices = 36, kSellingPerUnit = 37,
                     kSellingTotalPrice = 38, kForcedSellingPerUnit = 39, kForcedSellingTotal = 40,
                     kOwner = 41, kAlternateQty = 42;
// First body row of both sheets.
inline constexpr int kFirstRow = 3;

// The level total column of a level (S for 1 .. Z for 8) and the level price column (AB .. AI).
inline int LevelTotalColumn(int level) {
    return 18 + level;
}
inline int LevelPriceColumn(int level) {
    return 27 + level;
}

// "A1" style address of a cell.
inline QString Cell(int col, int row) {
    return Wendrix::GetColumnLetters(col) + QString::number(row);
}

inline void Format(sheet::Workbook& book, int sheetNumber, int row1, int col1, int row2, int col2,
                   const std::function<void(sheet::CellFormat&)>& change) {
    book.Formats().FormatRange(sheetNumber, sheet::Range{row1, col1, row2, col2}, change);
}

inline void Unlock(sheet::Workbook& book, int sheetNumber, int row1, int col1, int row2, int col2) {
    Format(book, sheetNumber, row1, col1, row2, col2, [](sheet::CellFormat& f) { f.locked = false; });
}

} // namespace BillCells
