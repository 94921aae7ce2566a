#pragma once
#include "platform/sheet/formula/Reference.h"
#include "platform/sheet/formula/Value.h"
#include <QString>
#include <functional>
#include <optional>

namespace sheet::formula {

class Formula;

// How formulas name sheets: the workbook maps names (without regard to case) to its stable sheet
// identifiers and back. Formulas hold identifiers, so a renamed sheet shows its new name in every
// formula.
class SheetNames {
public:
    virtual ~SheetNames() = default;
    virtual std::optional<int> SheetIdOf(const QString& name) const = 0;
    // Empty when the sheet no longer exists.
    virtual QString SheetNameOf(int sheetId) const = 0;
};

// What evaluation reads from the workbook. The workbook model implements it; tests use an
// in-memory one.
class CellAccess : public SheetNames {
public:
    // The value of a cell: typed content or the last computed result of its formula.
    virtual Value CellValue(const CellKey& cell) const = 0;

    // Calls `visit` for the cells of `area` that are not empty, row by row. The default walks every
    // cell through CellValue; a sparse store should visit only the cells it holds.
    virtual void ForEachCell(const Area& area,
                             const std::function<void(int row, int col, const Value&)>& visit) const;

    // The compiled definition of a workbook-wide defined name (matched without regard to case), or
    // nullptr when the name is not defined.
    virtual const Formula* NameDefinition(const QString& name) const = 0;

    // The current date and time as a date serial (days since 30 Dec 1899); the default reads the
    // program clock.
    virtual double NowSerial() const;
};

} // namespace sheet::formula
