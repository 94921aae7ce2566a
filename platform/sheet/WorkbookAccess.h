#pragma once
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// How the formula engine sees a workbook: sheets by stable identifier, cell values, defined
// names and the list of formula cells. Each workbook owns one, with its recalculation manager.
namespace sheet {

class Workbook;

class WorkbookAccess : public formula::RecalcHost {
public:
    explicit WorkbookAccess(Workbook& book);

    std::optional<int> SheetIdOf(const QString& name) const override;
    QString SheetNameOf(int sheetId) const override;
    formula::Value CellValue(const formula::CellKey& cell) const override;
    void ForEachCell(const formula::Area& area, formula::CellVisitor visit) const override;
    const formula::Formula* NameDefinition(const QString& name) const override;
    const formula::Formula* FormulaAt(const formula::CellKey& cell, formula::Offset* offset = nullptr) const override;
    void StoreResult(const formula::CellKey& cell, const formula::Value& value) override;
    double EvaluateAndStore(const formula::CellKey& cell, CellHint* hint = nullptr) override;
    void ForEachFormula(const FormulaVisitor& visit) const override;
    void ForEachFormulaIn(const formula::Area& area, const FormulaVisitor& visit) const override;

    void SettleShifts() override;

    formula::RecalcManager& Recalc() { return recalc_; }
    // The cells are now those of another workbook, which took the sheets they are in.
    void Rebind(Workbook& book) { book_ = &book; }

    static formula::Value ToEngine(const sheet::CellValue& v);
    static sheet::CellValue FromEngine(const formula::Value& v);

private:
    Workbook* book_;
    formula::RecalcManager recalc_;
};

} // namespace sheet
