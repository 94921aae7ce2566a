#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/DependencyManager.h"
#include "platform/sheet/formula/Reference.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace sheet::formula {

class Formula;

// Raised (as basic::Error) when iteration settings are out of their limits.
inline constexpr int32_t kErrIterationLimits = 20101;
inline constexpr int kMaxIterationsLimit = 32767;

// What the recalculation needs from the workbook beyond reading cells: the formula of a cell, a
// place to store its result, and the list of every formula cell.
class RecalcHost : public CellAccess {
public:
    // nullptr when the cell holds no formula. A cell's formula is the one given copied by the
    // cell's offset from it (see Offset), put in `offset` when asked for.
    virtual const Formula* FormulaAt(const CellKey& cell, Offset* offset = nullptr) const = 0;
    // Keeps the computed result; the workbook must not report it back as a changed value.
    virtual void StoreResult(const CellKey& cell, const Value& value) = 0;
    // Where in memory the evaluation of one cell found what it reads first (its record, its
    // formula, the formula's code). A full recalculation keeps these from one run to the next and
    // asks for them a few cells ahead, so that the evaluation does not wait on memory. They are
    // only ever prefetched, never read through: an address that went stale since costs nothing
    // but a wasted fetch.
    struct CellHint {
        static constexpr int kAddresses = 4;
        std::uintptr_t address[kAddresses] = {};
    };
    // Evaluates the formula of `cell` and keeps its result: the number it gave, 0 for any other
    // result or when the cell holds no formula. The default goes through FormulaAt and
    // StoreResult; a store should find the cell once for both, and fill `hint` when given.
    virtual double EvaluateAndStore(const CellKey& cell, CellHint* hint = nullptr);
    // Each formula cell with its formula and the cell's offset from it (see FormulaAt).
    using FormulaVisitor = std::function<void(const CellKey&, const Formula&, const Offset&)>;
    virtual void ForEachFormula(const FormulaVisitor& visit) const = 0;
    // The formula cells of `area`; the default filters ForEachFormula, a store that keeps cells
    // by position should visit only the area.
    virtual void ForEachFormulaIn(const Area& area, const FormulaVisitor& visit) const;
    // Brings up to date the formulas a store left behind a structure change and tells
    // FormulasSettled which of them may have another result: called before a recalculation of
    // everything, or after SettleBeforeNextRun. A store that leaves formulas behind otherwise
    // brings each up to date when it is read (FormulaAt, EvaluateAndStore): a change that leaves
    // formulas behind whose result it may alter must call SettleBeforeNextRun.
    virtual void SettleShifts() {}
};

// Recalculation of one workbook. The workbook tells it what changed; in automatic mode each change
// recalculates at once what depends on it, in manual mode changes wait for Recalc or
// RecalcPending. Formulas in circular references are left alone unless iteration is on, in which
// case they are evaluated again and again until no result moves by more than the maximum change or
// the maximum number of iterations is reached.
class RecalcManager {
public:
    explicit RecalcManager(RecalcHost& host);
    ~RecalcManager();

    // The workbook stored (or replaced) the formula of `cell` / removed it.
    void FormulaSet(const CellKey& cell);
    // The workbook stored the one formula `formula` in each of `cells` (of one sheet, in the order
    // of its rows and then columns, each named once), as FormulaSet for each would tell it.
    void FormulasSet(const std::vector<CellKey>& cells, const Formula& formula);
    // Same with a formula of its own for each of `cells`, `formulas[i]` that of `cells[i]`, copied by
    // `(*offsets)[i]` when given (see Offset).
    void FormulasSet(const std::vector<CellKey>& cells, const std::vector<const Formula*>& formulas,
                     const std::vector<Offset>* offsets = nullptr);
    void FormulaRemoved(const CellKey& cell);
    // The typed content of `cell` changed (set, cleared).
    void ValueChanged(const CellKey& cell);
    // Every cell of `area` changed (clear, paste, fill).
    void AreaChanged(const Area& area);
    // After cells changed places or contents in bulk without other cells moving (copy, fill,
    // sort, clear, sheets removed): the formulas of the cells of `replaced` are registered again
    // from the workbook, and so are the formulas `rewritten` (references changed in place) and the
    // users of the names `changedNames`. Then, when automatic, only these formulas and what reads
    // the replaced cells are recalculated. Changes still waiting from before stay valid, since
    // every other cell kept its place.
    void CellsReplaced(const std::vector<Area>& replaced, const std::vector<CellKey>& rewritten,
                       const std::vector<QString>& changedNames);
    // After a block moved with the references into it following (move, cut and paste): the
    // formulas of `areas` (where the block was and where it is), the formulas `rewritten` and the
    // users of `changedNames` are registered again as above, but only the formulas `dirty`, the
    // users of `dirtyNames` and what reads them are recalculated: a result that moved with what it
    // reads stays right.
    void CellsMoved(const std::vector<Area>& areas, const std::vector<CellKey>& rewritten,
                    const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                    const std::vector<QString>& dirtyNames);
    // After the cells of sheet `sheetId` gave way for (`insert`) or closed up over `area` in the
    // direction `shift`, with every formula and name already adjusted: the registrations of the
    // formulas that moved follow them, those of deleted formulas go, and the formulas `rewritten`
    // (references changed) and the users of `changedNames` (definitions changed) are registered
    // again; all are named by where they are now. Then, when automatic, only the formulas
    // `dirty`, the users of `dirtyNames` and what reads them are recalculated. Registrations that
    // neither moved nor changed are left as they are. Changes still waiting from before
    // turn it into a full recalculation, since they name cells by positions that no longer hold.
    void CellsShifted(int sheetId, const Rect& area, Shift shift, bool insert,
                      const std::vector<CellKey>& rewritten, const std::vector<CellKey>& dirty,
                      const std::vector<QString>& changedNames, const std::vector<QString>& dirtyNames);
    // Same for blocks of whole rows of sheet `sheetId` deleted at once, each named by its first
    // and last row before any was deleted (increasing, apart from one another).
    void RowsDeleted(int sheetId, const std::vector<std::pair<int, int>>& blocks,
                     const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                     const std::vector<QString>& dirtyNames);
    // Same for blocks of whole rows opened at once, each named by its first and last row as it
    // lands with no other block opened (increasing, apart from one another). Changes still
    // waiting from before move down with the rows instead, while they are few: an opening moves
    // every cell of a row alike, so each keeps its meaning where it lands.
    void RowsInserted(int sheetId, const std::vector<std::pair<int, int>>& blocks,
                      const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                      const std::vector<QString>& dirtyNames);
    // A defined name was defined, redefined or deleted.
    void NameChanged(const QString& name);
    // The formulas `cells`, left behind whole rows opened while the recalculation was held back,
    // were brought up to date since and their result may differ: they are registered again and
    // wait to be recalculated, as they would have at the opening.
    void FormulasSettled(const std::vector<CellKey>& cells);
    // Formulas a store left behind rows opened may have another result, which only bringing them
    // up to date tells (see RecalcHost::SettleShifts): the next recalculation brings every
    // formula up to date first.
    void SettleBeforeNextRun() { settleFirst_ = true; }
    bool SettlesBeforeNextRun() const { return settleFirst_; }
    // Nothing is recalculated at once now (manual, held back, or running).
    bool HoldsBack() const { return !auto_ || deferred_ > 0 || running_; }
    // After a load or a change of the whole workbook: registers every formula of the workbook
    // again and recalculates all of them when automatic.
    void Rebuild();
    // Same for a workbook whose stored results were up to date when it was saved or copied: every
    // formula is registered again, but only the volatile ones are recalculated (when automatic).
    void RebuildKeepingResults();
    // Same after a change that leaves every other result as it was: only the formulas `dirty`,
    // the users of the names `changedNames` and what reads them are recalculated (when
    // automatic). Changes still waiting from before turn it into a full recalculation, since
    // they name cells by positions that no longer hold.
    void Rebuild(std::vector<CellKey> dirty, const std::vector<QString>& changedNames);

    // Holds automatic recalculation back while a compound change is under way (a paste clears
    // then fills its target): what changed meanwhile is recalculated once, when the last
    // deferral ends normally or is released. A deferral ended by an exception leaves the changes
    // waiting for the next recalculation.
    class Deferral {
    public:
        explicit Deferral(RecalcManager& m);
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
        void Release();

    private:
        void End(bool run);
        RecalcManager* manager_;
        int exceptions_;
    };
    Deferral Defer() { return Deferral(*this); }

    // While one is held, the whole rows opened are remembered until the next run, as long as no
    // other change of structure comes first (an opening made while none is held among them): a
    // formula that only sums its ranges then keeps its result over the rows opened inside them
    // when they hold no number and no error. Worth it around an opening of many rows at once
    // that are given texts (a report's page headers); remembering costs each opening a pass over
    // the rows remembered, which openings of a row at a time would pay for every row.
    class OpeningsRemembered {
    public:
        explicit OpeningsRemembered(RecalcManager& m) : manager_(m) { ++manager_.rememberOpenings_; }
        ~OpeningsRemembered() { --manager_.rememberOpenings_; }
        OpeningsRemembered(const OpeningsRemembered&) = delete;
        OpeningsRemembered& operator=(const OpeningsRemembered&) = delete;

    private:
        RecalcManager& manager_;
    };
    OpeningsRemembered RememberOpenings() { return OpeningsRemembered(*this); }

    bool AutoRecalc() const { return auto_; }
    // Turning it on recalculates what changed meanwhile.
    void SetAutoRecalc(bool on);

    // Recalculates every formula of the workbook, synchronously.
    void Recalc();
    // Recalculates what depends on the changes since the last recalculation, and volatile formulas.
    void RecalcPending();
    bool HasPending() const {
        return fullPending_ || !pendingCells_.empty() || !pendingAreas_.empty() || !pendingFormulas_.empty() ||
               !pendingOpened_.empty();
    }

    bool Iteration() const { return iteration_; }
    int MaxIterations() const { return maxIterations_; }
    double MaxChange() const { return maxChange_; }
    // Iterations 1..32767, maximum change > 0; anything else raises kErrIterationLimits and
    // changes nothing.
    void SetIteration(bool on, int maxIterations, double maxChange);

    // A recalculation running longer than `ms` milliseconds of the program's clock stops where it
    // is: the formulas it did not reach keep their results, and Cut() tells it until ClearCut().
    // 0 sets no limit. Workbooks read from outside files use it, so that a sheet built to run
    // for ever cannot hold the program.
    void SetTimeLimit(int ms) { timeLimitMs_ = ms < 0 ? 0 : ms; }
    int TimeLimit() const { return timeLimitMs_; }
    bool Cut() const { return cut_; }
    void ClearCut() { cut_ = false; }

    // Formula cells found in circular references by the last recalculation.
    const std::vector<CellKey>& CircularCells() const { return circular_; }
    // The formulas of `area` whose result may change with where they are, though what they read
    // moves with them: those holding ROW or COLUMN, a range not read as a set of cells, or a
    // defined name. Rows opened above formulas left as they were must bring these up to date at
    // once; the others only move.
    std::vector<CellKey> PositionSensitiveIn(const Area& area) const;
    // A formula still uses the name (deleting it must then be refused).
    bool NameIsUsed(const QString& name) const { return deps_.NameIsUsed(name); }
    const DependencyManager& Dependencies() const { return deps_; }

    // Called around every recalculation, manual or automatic.
    std::function<void()> OnStartRecalc;
    std::function<void()> OnEndRecalc;

private:
    // Whole rows opened (`insert`) or closed up, block after block from the last (`blocks`, as
    // they were before the change): the index keeps what moved with its cells where it is, and
    // only the formulas `dirty` and the users of the names are registered again.
    void WholeRowsShifted(int sheetId, const std::vector<std::pair<int, int>>& blocks, bool insert,
                          const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                          const std::vector<QString>& dirtyNames);
    // Changes wait for the formulas `dirty` and the users of `dirtyNames`, or for everything
    // when older changes were still waiting (`stale`).
    void ShiftVolatile(int sheetId, const Rect& area, Shift shift, bool insert);
    void ShiftPending(bool stale, const std::vector<CellKey>& dirty, const std::vector<QString>& dirtyNames);
    // Whole rows opened since the last run, held only while nothing else moved cells: a formula
    // that only sums what its ranges hold keeps its result over rows opened inside them that
    // hold no number and no error. Any other change of structure forgets them, and the formulas
    // waiting on them alone wait as any other.
    struct OpenedSpan {
        int sheet = 0;
        int first = 0;
        int last = 0;
    };
    void RowsOpened(int sheetId, const std::vector<std::pair<int, int>>& blocks);
    void ForgetOpenedRows();
    // Rows row1..row2 of sheet `sheetId` all lie in rows opened since the last run.
    bool InOpenedRows(int sheetId, int row1, int row2) const;
    // The first span of rows opened on the sheet that ends at `row` or below it.
    std::vector<OpenedSpan>::const_iterator FirstOpenedReaching(int sheetId, int row) const;
    // The formula of `cell` sums its ranges and nothing else, and the rows opened inside them
    // hold no number and no error: its last result stands.
    bool KeepsResultOverOpenedRows(const CellKey& cell) const;
    // The formulas among `candidates` whose result may have changed, added to `roots`.
    void AddUnlessKept(std::vector<CellKey>& candidates, std::vector<CellKey>& roots) const;
    // An evaluation order: the cells of each group (a single formula, or the formulas of one
    // circular reference in the order they were found) one after the other.
    struct Plan {
        std::vector<CellKey> cells;
        std::vector<uint32_t> ends; // where each group ends in `cells`
        std::vector<char> circular; // per group
        // Per cell, where its last evaluation found it; empty for an order used once.
        std::vector<RecalcHost::CellHint> hints;
    };
    // `first`, when given: formulas that read no formula's cell and no name, evaluated before the
    // others in that order, each a group of its own. Such a formula reads no other, so it is
    // never reached from one; `formulas` then leaves them out.
    void Order(const std::vector<CellKey>& formulas, Plan& plan,
               const std::vector<CellKey>* first = nullptr) const;
    void Execute(Plan& plan);
    // The run's limit, started by each run; true (and Cut set) once it is passed.
    void StartClock();
    bool OutOfTime();
    void Run(std::vector<CellKey> formulas);
    void RunAll();
    double Evaluate(const CellKey& cell);
    void RunIfAuto();
    void Register(const CellKey& cell);
    void Reindex(const std::vector<Area>& areas, const std::vector<CellKey>& rewritten,
                 const std::vector<QString>& changedNames, bool recalcThem);
    void RegisterAll();

    struct OrderScratch;
    mutable std::unique_ptr<OrderScratch> scratch_;
    RecalcHost& host_;
    DependencyManager deps_;
    std::vector<CellKey> pendingCells_;
    std::vector<Area> pendingAreas_;
    std::vector<CellKey> pendingFormulas_;
    // Formulas whose result may have changed only through rows opened in what they read.
    std::vector<CellKey> pendingOpened_;
    std::vector<OpenedSpan> opened_;
    std::unordered_set<CellKey, CellKeyHash> volatile_;
    std::unordered_set<CellKey, CellKeyHash> positionSensitive_; // see PositionSensitiveIn
    std::vector<CellKey> circular_;
    bool auto_ = true;
    bool iteration_ = false;
    int maxIterations_ = 100;
    double maxChange_ = 0.001;
    bool running_ = false;
    int deferred_ = 0;
    int rememberOpenings_ = 0; // see RememberOpenings
    bool fullPending_ = false;
    bool settleFirst_ = false; // see SettleBeforeNextRun
    Plan fullPlan_;
    uint64_t fullPlanVersion_ = 0;
    bool fullPlanValid_ = false;
    int timeLimitMs_ = 0;
    int64_t deadline_ = 0;
    uint32_t sinceCheck_ = 0;
    bool cut_ = false;
};

} // namespace sheet::formula
