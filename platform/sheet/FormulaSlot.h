#pragma once
#include <memory>

#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/formula/Reference.h"

namespace sheet::formula {
class Formula;
}

// What a formula cell holds: the compiled formula of the formula engine and the value it last
// computed. The text is never stored: the compiled form keeps references as positions of the
// workbook, so a formula follows inserted rows and renamed sheets and is rendered when read.
namespace sheet {

struct FormulaSlot {
    // Shared between copies of a workbook (undo points, clones); a structure change that alters a
    // shared formula copies it first.
    std::shared_ptr<formula::Formula> compiled;
    CellValue cached;
    // A formula copied down a column or across a row shares the compiled form of the cell it was
    // copied from: the cell's formula is `compiled` copied by this offset. A copy costs no block
    // of its own to make, nor to free. Anything that changes a shared formula's references (a
    // structure change, a move) first gives the cell a formula of its own, at a zero offset.
    formula::Offset offset;
};

} // namespace sheet
