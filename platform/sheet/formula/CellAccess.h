#pragma once
#include "platform/sheet/formula/Reference.h"
#include "platform/sheet/formula/Value.h"
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>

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

// What visits the cells of an area: a reference to the caller's callable for the length of one call,
// so that running a formula that reads a range allocates nothing for it.
class CellVisitor {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CellVisitor>>>
    CellVisitor(F&& f) // NOLINT: converts from any callable, as std::function does
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, int row, int col, const Value& v) {
              (*static_cast<std::remove_reference_t<F>*>(o))(row, col, v);
          }) {}
    void operator()(int row, int col, const Value& v) const { call_(object_, row, col, v); }

private:
    void* object_;
    void (*call_)(void*, int, int, const Value&);
};

// What evaluation reads from the workbook. The workbook model implements it; tests use an
// in-memory one.
class CellAccess : public SheetNames {
public:
    // The value of a cell: typed content or the last computed result of its formula.
    virtual Value CellValue(const CellKey& cell) const = 0;

    // Calls `visit` for the cells of `area` that are not empty, row by row. The default walks every
    // cell through CellValue; a sparse store should visit only the cells it holds.
    virtual void ForEachCell(const Area& area, CellVisitor visit) const;

    // The compiled definition of a workbook-wide defined name (matched without regard to case), or
    // nullptr when the name is not defined.
    virtual const Formula* NameDefinition(const QString& name) const = 0;

    // The current date and time as a date serial (days since 30 Dec 1899); the default reads the
    // program clock.
    virtual double NowSerial() const;
};

} // namespace sheet::formula
