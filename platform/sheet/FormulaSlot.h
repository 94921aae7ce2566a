#pragma once
#include <memory>

#include "platform/sheet/SheetTypes.h"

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
};

} // namespace sheet
