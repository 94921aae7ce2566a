#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// The recalculation of a workbook: automatic or on demand, held over a group of writes, iteration
// limits and the time limit of one recalculation; and, for the workbook and its other facets, the
// upkeep that keeps formulas and names right when cells are replaced, moved, inserted or deleted.
namespace sheet {

// The formula engine's rectangle over the cells of a range.
inline formula::Rect ToRect(const Range& r) {
    return {r.row1, r.col1, r.row2, r.col2};
}

class Workbook;

class WorkbookCalc {
public:
    explicit WorkbookCalc(Workbook& book);
    WorkbookCalc(const WorkbookCalc&) = delete;
    WorkbookCalc& operator=(const WorkbookCalc&) = delete;

    bool AutoRecalc() const;
    void SetAutoRecalc(bool on);
    void Recalc();
    // What a whole recalculation would change, computed from what waits: the formulas that read
    // the cells written since, and the volatile ones. Leaves the automatic switch as it is.
    void RecalcPending();
    // Holds the automatic recalculation while a caller writes a group of cells that formulas
    // read: what they changed is recalculated once, when the last hold ends.
    [[nodiscard]] formula::RecalcManager::Deferral DeferRecalc();
    // While held, the whole rows opened are remembered until the recalculation runs, so that a
    // sum keeps its result over those opened inside its ranges that hold no number and no error
    // by then: see RecalcManager::RememberOpenings.
    [[nodiscard]] formula::RecalcManager::OpeningsRemembered RememberRowsOpened();
    bool Iteration() const;
    int MaxIterations() const;
    double MaxChange() const;
    // Refuses (IterationLimits) iterations outside 1..32767 or a change not above 0.
    void SetIteration(bool on, int maxIterations, double maxChange);
    // A recalculation of this workbook running beyond `ms` milliseconds stops where it is (0: no
    // limit); RecalcWasCut tells it until ClearRecalcCut or the next read. The limit belongs to
    // the workbook object, not to its content: reading or copying another content keeps it.
    void SetRecalcTimeLimit(int ms);
    int RecalcTimeLimit() const;
    bool RecalcWasCut() const;
    void ClearRecalcCut();
    // Brings every formula that whole rows opened above were left pending over up to date, and
    // hands the recalculation those whose result may now differ. Whatever reads a formula does
    // this itself, as far as it reads; a recalculation does it for all.
    void SettleShifts();
    // Some result waits to be computed again (formulas left pending counted as they would be had
    // they been shifted at once).
    bool ResultsWaiting() const;

private:
    friend class Workbook;
    friend class WorkbookRanges;
    friend class WorkbookNames;
    // A new recalculation engine over the cells, registering every formula.
    void ResetCalculation(bool resultsCurrent);
    // The engine of `other`, whose sheets this workbook has just taken, comes along with them
    // (their formulas are registered already); `other` gets this workbook's in exchange.
    void TakeCalculationFrom(Workbook& other);
    // After the cells of `replaced` changed places or contents while every other cell kept its
    // place (copy, fill, sort, clear, sheets removed or relinked): applies `adjust`, when given, to
    // every formula and name definition, then registers again and recalculates only the replaced
    // cells, the formulas and names `adjust` changed, and what reads them.
    void FormulasReplaced(const std::vector<formula::Area>& replaced,
                          const std::function<bool(formula::Formula&, int hostSheetId)>& adjust = {});
    // After the block `from` of sheet `sheetId` moved by (dr, dc) on its sheet: references into it
    // follow, and only the formulas whose result may differ (and what reads them) are
    // recalculated.
    void FormulasMovedWithBlock(int sheetId, const Range& from, int dr, int dc);
    // Adds to `changedNames` every name whose definition reads one of them, directly or not.
    void AddNamesReadingThem(std::vector<QString>& changedNames) const;
    // What a reference adjustment did: the formulas and names it rewrote (to register again) and
    // those whose value may change (to recalculate), names reading them included.
    struct AdjustTally {
        std::vector<formula::CellKey> rewritten, dirty;
        std::vector<QString> changedNames, dirtyNames;
    };
    // A formula cell found for an adjustment: where it is and what it holds.
    struct FormulaAt {
        formula::CellKey cell;
        FormulaSlot* slot;
    };
    // Applies `change` to every formula (or only those of `cells`, when given) and every name
    // definition (isName tells which), with an effect in which the change records how the
    // formula's own cell moved, and tallies the outcome.
    AdjustTally
    AdjustAndTally(const std::function<bool(formula::Formula&, int hostSheetId, int row, int col, bool isName,
                                            formula::Formula::Effect& effect)>& change,
                   const std::vector<FormulaAt>* cells = nullptr);
    void ConnectRecalcEvents();
    // Applies `change` to every formula (or only those of `cells`, in their order) and every name
    // definition, with the cell holding each formula or the name for a name definition (row 0);
    // copies shared ones before changing.
    void AdjustFormulasAt(const std::function<bool(formula::Formula&, int hostSheetId, int row, int col,
                                                   const QString* name)>& change,
                          const std::vector<FormulaAt>* cells = nullptr);
    // After rows or columns of sheet `sheetId` were inserted or deleted: adjusts the formulas the
    // change can reach and recalculates only those whose result may have changed, and what reads
    // them.
    void FormulasShifted(int sheetId, const Range& range, Shift shift, bool insert);
    // Same after blocks of whole rows were deleted at once.
    void RowsDeleted(int sheetId, const formula::DeletedRows& rows);
    // Same after blocks of whole rows were opened at once.
    void RowsInserted(int sheetId, const formula::InsertedRows& rows);
    // Whole rows are about to open before row `row` (`count` in all) of the sheet at `place`:
    // true when the formulas the opening moves may be left pending (the recalculation is held
    // back, and the dependency index names every formula and what reads into the rows that
    // move); those above the row are then up to date. False after bringing every one up to date.
    bool PrepareRowsOpening(int place, int row, int count);
    // After PrepareRowsOpening said true and the rows opened: the formulas above that read into
    // the rows that moved, and the formulas of the rows that moved which were up to date, are
    // adjusted now; the others stay pending with this opening added to theirs.
    void RowsOpenedLater(int place, const formula::InsertedRows& rows);
    // Hands the recalculation the formulas brought up to date since it was last told whose result
    // may differ, while they are where they were brought up to date.
    void ReportSettled();
    // Appends the formulas of the sheet at `place` in the workbook from `row` to its end, in order.
    void FormulasFromRow(int place, int row, std::vector<FormulaAt>& out);
    // The formulas an insertion or deletion over `range` can change, where they are once the cells
    // moved, in the order of a walk of the workbook: those of the band that moved and those
    // reading into it. Found through the dependency index, which names every formula by where it
    // was; nullopt when that index does not account for every formula, and all must be visited.
    std::optional<std::vector<FormulaAt>> FormulasAShiftReaches(int sheetId, const Range& range, Shift shift,
                                                                bool insert);
    // References to sheet names the workbook lacked follow a sheet that now has the name.
    void RelinkSheetReferences();
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
    // What reads into the rows an opening will move, found before they moved.
    std::vector<FormulaAt> readersOfOpening_;
    std::vector<int> readerPlaces_; // the place of each one's sheet in the workbook
};

} // namespace sheet
