#include "platform/sheet/formula/RecalcManager.h"

#include "platform/sheet/formula/CellMap.h"

#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/FunctionRepository.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>
#include <utility>

namespace sheet::formula {

namespace {

// Up to this many cells an area change is noted cell by cell; beyond, as the area, whose readers
// are found by scanning the index.
constexpr long long kAreaCellsLimit = 4096;

// How many cells ahead of the one evaluated a full recalculation asks for the memory of the next:
// far enough for the fetch to arrive, near enough for it to stay in the cache.
constexpr size_t kPrefetchAhead = 8;

void Prefetch(const RecalcHost::CellHint& hint) {
    for (std::uintptr_t a : hint.address) {
        if (a)
            __builtin_prefetch(reinterpret_cast<const void*>(a));
    }
}

// The numbers given to the cells met while ordering: open addressing in one flat table, so that
// numbering a cell costs a probe or two in an array rather than a node of a hash map.
class NodeNumbers {
public:
    // Numbers none, with room for `expected` cells; the table of an earlier use is kept when it
    // is large enough.
    void Reset(size_t expected) {
        count_ = 0;
        Allocate(expected * 2);
    }

    // The number of `cell`; a cell met for the first time takes `next`.
    int NumberOf(const CellKey& cell, int next) {
        if ((count_ + 1) * 2 > slots_.size())
            Rehash();
        Slot& s = Probe(cell);
        if (s.number < 0) {
            s.cell = cell;
            s.number = next;
            ++count_;
        }
        return s.number;
    }

    // Whether `cell` has a number already.
    bool Has(const CellKey& cell) { return Probe(cell).number >= 0; }

private:
    struct Slot {
        CellKey cell;
        int number = -1;
    };
    void Allocate(size_t at_least) {
        size_t capacity = 16;
        while (capacity < at_least)
            capacity <<= 1;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
    }
    Slot& Probe(const CellKey& cell) {
        for (size_t i = size_t(SpreadCellHash(cell)) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.number < 0 || s.cell == cell)
                return s;
        }
    }
    void Rehash() {
        std::vector<Slot> old = std::move(slots_);
        Allocate(old.size() * 2);
        for (const Slot& s : old) {
            if (s.number >= 0)
                Probe(s.cell) = s;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

} // namespace

// What ordering works in, kept from one recalculation to the next: a workbook recalculated after
// every few cells written would otherwise make and free it each time.
struct RecalcManager::OrderScratch {
    NodeNumbers id;
    std::vector<CellKey> nodes;
    std::vector<int> index, low;
    std::vector<char> onStack, selfLoop;
    std::vector<int> stack;
    std::vector<int> found;
    std::vector<uint32_t> foundEnds;
    struct Frame {
        int v;
        size_t begin, end, next;
    };
    std::vector<Frame> frames;
    std::vector<int> succ;
    std::vector<CellKey> readers;
};

namespace {

// At most this many changes waiting to be recalculated move down with rows opened (see
// RecalcManager::RowsInserted); more turn the opening into a recalculation of everything.
constexpr size_t kPendingMoved = 256;

// The openings of blocks of whole rows, each named by its first and last row before any opened.
InsertedRows OpeningsOf(const std::vector<std::pair<int, int>>& blocks) {
    std::vector<std::pair<int, int>> opened;
    opened.reserve(blocks.size());
    for (const auto& [first, last] : blocks)
        opened.emplace_back(first, last - first + 1);
    return InsertedRows(std::move(opened));
}

// What waits to be recalculated, named by where it was before the blocks of whole rows `blocks`
// (first and last row of each before any opened) opened on sheet `sheetId`, named where it is
// now. A changed cell or formula moved with its row; a changed area keeps its ends' rows, and
// grows over the rows opened inside it, which hold nothing yet. Past the sheet's end it is gone.
void MovePendingDown(int sheetId, const std::vector<std::pair<int, int>>& blocks, std::vector<CellKey>& cells,
                     std::vector<Area>& areas, std::vector<CellKey>& formulas) {
    if (blocks.empty() || (cells.empty() && areas.empty() && formulas.empty()))
        return;
    const InsertedRows rows = OpeningsOf(blocks);
    const auto moveCells = [&](std::vector<CellKey>& keys) {
        size_t kept = 0;
        for (CellKey k : keys) {
            if (k.sheet == sheetId) {
                k.row = rows.Moved(k.row);
                if (k.row > kMaxRow)
                    continue;
            }
            keys[kept++] = k;
        }
        keys.resize(kept);
    };
    moveCells(cells);
    moveCells(formulas);
    size_t kept = 0;
    for (Area a : areas) {
        if (a.sheet == sheetId) {
            a.rect.row1 = rows.Moved(a.rect.row1);
            a.rect.row2 = std::min(rows.Moved(a.rect.row2), kMaxRow);
            if (a.rect.row1 > kMaxRow)
                continue;
        }
        areas[kept++] = a;
    }
    areas.resize(kept);
}

// A formula without a reference or a name among its tokens: it reads no cell, and its entry in
// the index is empty.
bool ReadsNothing(const Formula& f) {
    for (const Formula::Token& t : f.Tokens())
        if (t.kind == Formula::TokKind::Ref || t.kind == Formula::TokKind::Name)
            return false;
    return true;
}

// A formula that reads single cells only, none of them a formula's, through no name, and is not
// volatile: nothing another evaluation stores changes its result, so it may be evaluated before
// every other, in any order.
bool ReadsOnlyPlainCells(const CellKey& cell, const Formula& f, const Offset& offset, const DependencyManager& deps) {
    if (f.IsVolatile())
        return false;
    for (const Formula::Token& t : f.Tokens()) {
        if (t.kind == Formula::TokKind::Name)
            return false;
        if (t.kind != Formula::TokKind::Ref)
            continue;
        const Formula::TokenRef r = f.RefOf(t, offset);
        // A reference that cannot be read reads nothing.
        if (r.sheet == Formula::kUnknownSheet)
            continue;
        if (r.row1 != r.row2 || r.col1 != r.col2)
            return false;
        if (deps.HoldsFormula(CellKey{r.sheet == Formula::kHostSheet ? cell.sheet : r.sheet, r.row1, r.col1}))
            return false;
    }
    return true;
}

// Clears a flag on every way out of a recalculation.
// A formula whose result may change with where it is (see PositionSensitiveIn). The names a formula
// uses are not looked into: any of them may be defined through where its user is.
bool PositionSensitive(const Formula& f) {
    return f.IsPositional() || f.UsesNames();
}

struct RunningGuard {
    bool& flag;
    explicit RunningGuard(bool& f) : flag(f) { flag = true; }
    ~RunningGuard() { flag = false; }
};

} // namespace

void RecalcHost::ForEachFormulaIn(const Area& area, const FormulaVisitor& visit) const {
    ForEachFormula([&](const CellKey& cell, const Formula& f, const Offset& offset) {
        if (cell.sheet == area.sheet && area.rect.Contains(cell.row, cell.col))
            visit(cell, f, offset);
    });
}

RecalcManager::RecalcManager(RecalcHost& host) : host_(host) {}

RecalcManager::~RecalcManager() = default;

void RecalcManager::Register(const CellKey& cell) {
    Offset offset;
    const Formula* f = host_.FormulaAt(cell, &offset);
    if (!f) {
        deps_.Remove(cell);
        volatile_.erase(cell);
        positionSensitive_.erase(cell);
        return;
    }
    deps_.Add(cell, *f, host_, offset);
    if (f->IsVolatile())
        volatile_.insert(cell);
    else
        volatile_.erase(cell);
    if (PositionSensitive(*f))
        positionSensitive_.insert(cell);
    else
        positionSensitive_.erase(cell);
}

void RecalcManager::FormulaSet(const CellKey& cell) {
    Register(cell);
    pendingFormulas_.push_back(cell);
    RunIfAuto();
}

void RecalcManager::FormulasSet(const std::vector<CellKey>& cells, const Formula& formula) {
    if (cells.empty())
        return;
    deps_.AddMany(cells, formula, host_);
    if (formula.IsVolatile()) {
        volatile_.insert(cells.begin(), cells.end());
    } else if (!volatile_.empty()) {
        for (const CellKey& cell : cells)
            volatile_.erase(cell);
    }
    if (PositionSensitive(formula)) {
        positionSensitive_.insert(cells.begin(), cells.end());
    } else if (!positionSensitive_.empty()) {
        for (const CellKey& cell : cells)
            positionSensitive_.erase(cell);
    }
    pendingFormulas_.insert(pendingFormulas_.end(), cells.begin(), cells.end());
    RunIfAuto();
}

void RecalcManager::FormulasSet(const std::vector<CellKey>& cells, const std::vector<const Formula*>& formulas,
                                const std::vector<Offset>* offsets) {
    if (cells.empty())
        return;
    deps_.AddEach(cells, formulas, host_, offsets);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (formulas[i]->IsVolatile())
            volatile_.insert(cells[i]);
        else if (!volatile_.empty())
            volatile_.erase(cells[i]);
        if (PositionSensitive(*formulas[i]))
            positionSensitive_.insert(cells[i]);
        else if (!positionSensitive_.empty())
            positionSensitive_.erase(cells[i]);
    }
    pendingFormulas_.insert(pendingFormulas_.end(), cells.begin(), cells.end());
    RunIfAuto();
}

void RecalcManager::FormulaRemoved(const CellKey& cell) {
    deps_.Remove(cell);
    volatile_.erase(cell);
    positionSensitive_.erase(cell);
    pendingCells_.push_back(cell);
    RunIfAuto();
}

void RecalcManager::ValueChanged(const CellKey& cell) {
    pendingCells_.push_back(cell);
    RunIfAuto();
}

void RecalcManager::AreaChanged(const Area& area) {
    const long long n =
        static_cast<long long>(area.rect.row2 - area.rect.row1 + 1) * (area.rect.col2 - area.rect.col1 + 1);
    if (n > kAreaCellsLimit) {
        pendingAreas_.push_back(area);
    } else {
        for (int r = area.rect.row1; r <= area.rect.row2; ++r) {
            for (int c = area.rect.col1; c <= area.rect.col2; ++c)
                pendingCells_.push_back(CellKey{area.sheet, r, c});
        }
    }
    RunIfAuto();
}

void RecalcManager::Reindex(const std::vector<Area>& areas, const std::vector<CellKey>& rewritten,
                            const std::vector<QString>& changedNames, bool recalcThem) {
    // A formula moved into an area is usually among the rewritten ones too: register it once.
    std::unordered_set<CellKey, CellKeyHash> done;
    auto again = [&](const CellKey& cell) {
        if (!done.insert(cell).second)
            return;
        Register(cell);
        if (recalcThem)
            pendingFormulas_.push_back(cell);
    };
    for (const Area& area : areas) {
        for (const CellKey& cell : deps_.CellsIn(area)) {
            if (!host_.FormulaAt(cell)) {
                deps_.Remove(cell);
                volatile_.erase(cell);
                positionSensitive_.erase(cell);
            }
        }
        host_.ForEachFormulaIn(area, [&](const CellKey& cell, const Formula&, const Offset&) { again(cell); });
        if (recalcThem)
            pendingAreas_.push_back(area);
    }
    for (const CellKey& cell : rewritten)
        again(cell);
    for (const QString& name : changedNames) {
        for (const CellKey& cell : deps_.UsersOfName(name))
            again(cell);
    }
}

void RecalcManager::CellsReplaced(const std::vector<Area>& replaced, const std::vector<CellKey>& rewritten,
                                  const std::vector<QString>& changedNames) {
    Reindex(replaced, rewritten, changedNames, true);
    RunIfAuto();
}

void RecalcManager::CellsMoved(const std::vector<Area>& areas, const std::vector<CellKey>& rewritten,
                               const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                               const std::vector<QString>& dirtyNames) {
    ForgetOpenedRows();
    // Changes waiting from before name cells by where they were: then everything the block touched
    // is recalculated.
    Reindex(areas, rewritten, changedNames, HasPending());
    pendingFormulas_.insert(pendingFormulas_.end(), dirty.begin(), dirty.end());
    for (const QString& name : dirtyNames) {
        const auto users = deps_.UsersOfName(name);
        pendingFormulas_.insert(pendingFormulas_.end(), users.begin(), users.end());
    }
    RunIfAuto();
}

void RecalcManager::CellsShifted(int sheetId, const Rect& area, Shift shift, bool insert,
                                 const std::vector<CellKey>& rewritten, const std::vector<CellKey>& dirty,
                                 const std::vector<QString>& changedNames,
                                 const std::vector<QString>& dirtyNames) {
    ForgetOpenedRows();
    const bool stale = HasPending();
    if (shift == Shift::Rows && area.col1 <= 1 && area.col2 >= kMaxCol) {
        WholeRowsShifted(sheetId, {{area.row1, area.row2}}, insert, dirty, changedNames, dirtyNames);
    } else {
        std::unordered_set<CellKey, CellKeyHash> again(rewritten.begin(), rewritten.end());
        // The index still names the users of a name where they were.
        for (const QString& name : changedNames) {
            for (const CellKey& user : deps_.UsersOfName(name)) {
                if (auto to = DependencyManager::ShiftedCell(user, sheetId, area, shift, insert))
                    again.insert(*to);
            }
        }
        deps_.CellsShifted(sheetId, area, shift, insert, again);
        ShiftVolatile(sheetId, area, shift, insert);
        for (const CellKey& cell : again)
            Register(cell);
    }
    ShiftPending(stale, dirty, dirtyNames);
}

void RecalcManager::RowsDeleted(int sheetId, const std::vector<std::pair<int, int>>& blocks,
                                const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                                const std::vector<QString>& dirtyNames) {
    ForgetOpenedRows();
    const bool stale = HasPending();
    WholeRowsShifted(sheetId, blocks, false, dirty, changedNames, dirtyNames);
    ShiftPending(stale, dirty, dirtyNames);
}

void RecalcManager::RowsInserted(int sheetId, const std::vector<std::pair<int, int>>& blocks,
                                 const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                                 const std::vector<QString>& dirtyNames) {
    // Moved while they are few: rows opened one after another under a growing list of changes
    // would move the whole list at each opening.
    if (fullPending_ ||
        pendingCells_.size() + pendingAreas_.size() + pendingFormulas_.size() + pendingOpened_.size() > kPendingMoved) {
        ForgetOpenedRows();
        const bool stale = HasPending();
        WholeRowsShifted(sheetId, blocks, true, dirty, changedNames, dirtyNames);
        ShiftPending(stale, dirty, dirtyNames);
        return;
    }
    // Rows opened outside a hold that remembers them: those remembered before no longer tell
    // every row opened since the last run.
    const bool remember = rememberOpenings_ > 0;
    if (!remember)
        ForgetOpenedRows();
    MovePendingDown(sheetId, blocks, pendingCells_, pendingAreas_, pendingFormulas_);
    if (remember) {
        std::vector<Area> noAreas;
        std::vector<CellKey> noCells;
        MovePendingDown(sheetId, blocks, pendingOpened_, noAreas, noCells);
        RowsOpened(sheetId, blocks);
    }
    WholeRowsShifted(sheetId, blocks, true, dirty, changedNames, dirtyNames);
    // What the opening alone may have changed waits on the rows it opened.
    std::vector<CellKey>& waiting = remember ? pendingOpened_ : pendingFormulas_;
    waiting.insert(waiting.end(), dirty.begin(), dirty.end());
    for (const QString& name : dirtyNames) {
        const auto users = deps_.UsersOfName(name);
        pendingFormulas_.insert(pendingFormulas_.end(), users.begin(), users.end());
    }
    RunIfAuto();
}

void RecalcManager::WholeRowsShifted(int sheetId, const std::vector<std::pair<int, int>>& blocks, bool insert,
                                     const std::vector<CellKey>& dirty, const std::vector<QString>& changedNames,
                                     const std::vector<QString>& dirtyNames) {
    // From the last block up, each block's rows are still where they were.
    bool filed = true;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        const Rect area{it->first, 1, it->second, kMaxCol};
        ShiftVolatile(sheetId, area, Shift::Rows, insert);
        // Many blocks opened are filed in one pass over the index rather than one each.
        if (!insert || blocks.size() == 1)
            filed = filed && deps_.RowsShifted(sheetId, it->first, it->second - it->first + 1, insert);
    }
    if (insert && blocks.size() > 1)
        filed = deps_.RowsInserted(sheetId, blocks);
    if (!filed) {
        RegisterAll();
        return;
    }
    for (const CellKey& cell : dirty)
        Register(cell);
    for (const auto* names : {&changedNames, &dirtyNames}) {
        for (const QString& name : *names) {
            for (const CellKey& user : deps_.UsersOfName(name))
                Register(user);
        }
    }
}

void RecalcManager::ShiftVolatile(int sheetId, const Rect& area, Shift shift, bool insert) {
    for (auto* cells : {&volatile_, &positionSensitive_}) {
        if (cells->empty())
            continue;
        std::unordered_set<CellKey, CellKeyHash> now;
        for (const CellKey& cell : *cells) {
            if (auto to = DependencyManager::ShiftedCell(cell, sheetId, area, shift, insert))
                now.insert(*to);
        }
        *cells = std::move(now);
    }
}

std::vector<CellKey> RecalcManager::PositionSensitiveIn(const Area& area) const {
    std::vector<CellKey> out;
    for (const CellKey& cell : positionSensitive_)
        if (cell.sheet == area.sheet && area.rect.Contains(cell.row, cell.col))
            out.push_back(cell);
    return out;
}

void RecalcManager::ShiftPending(bool stale, const std::vector<CellKey>& dirty,
                                 const std::vector<QString>& dirtyNames) {
    ForgetOpenedRows();
    pendingCells_.clear();
    pendingAreas_.clear();
    pendingFormulas_ = dirty;
    for (const QString& name : dirtyNames) {
        const auto users = deps_.UsersOfName(name);
        pendingFormulas_.insert(pendingFormulas_.end(), users.begin(), users.end());
    }
    fullPending_ = stale;
    RunIfAuto();
}

void RecalcManager::NameChanged(const QString& name) {
    for (const CellKey& cell : deps_.UsersOfName(name)) {
        Register(cell);
        pendingFormulas_.push_back(cell);
    }
    RunIfAuto();
}

void RecalcManager::RegisterAll() {
    deps_.Clear();
    volatile_.clear();
    positionSensitive_.clear();
    std::vector<std::pair<CellKey, const Formula*>> formulas;
    std::vector<Offset> offsets;
    bool anyOffset = false;
    host_.ForEachFormula([&](const CellKey& cell, const Formula& f, const Offset& offset) {
        formulas.emplace_back(cell, &f);
        offsets.push_back(offset);
        anyOffset = anyOffset || !offset.IsZero();
        if (f.IsVolatile())
            volatile_.insert(cell);
        if (PositionSensitive(f))
            positionSensitive_.insert(cell);
    });
    deps_.AddAllNew(formulas, host_, anyOffset ? &offsets : nullptr);
}

void RecalcManager::Rebuild(std::vector<CellKey> dirty, const std::vector<QString>& changedNames) {
    ForgetOpenedRows();
    const bool stale = HasPending();
    RegisterAll();
    pendingCells_.clear();
    pendingAreas_.clear();
    pendingFormulas_ = std::move(dirty);
    for (const QString& n : changedNames) {
        const auto users = deps_.UsersOfName(n);
        pendingFormulas_.insert(pendingFormulas_.end(), users.begin(), users.end());
    }
    fullPending_ = stale;
    RunIfAuto();
}

void RecalcManager::Rebuild() {
    ForgetOpenedRows();
    RegisterAll();
    pendingCells_.clear();
    pendingAreas_.clear();
    pendingFormulas_.clear();
    fullPending_ = true;
    RunIfAuto();
}

void RecalcManager::RebuildKeepingResults() {
    ForgetOpenedRows();
    RegisterAll();
    pendingCells_.clear();
    pendingAreas_.clear();
    pendingFormulas_.assign(volatile_.begin(), volatile_.end());
    fullPending_ = false;
    RunIfAuto();
}

void RecalcManager::SetAutoRecalc(bool on) {
    auto_ = on;
    RunIfAuto();
}

void RecalcManager::SetIteration(bool on, int maxIterations, double maxChange) {
    if (maxIterations < 1 || maxIterations > kMaxIterationsLimit || !(maxChange > 0) ||
        !std::isfinite(maxChange))
        throw basic::Error(kErrIterationLimits, QStringLiteral("Valeurs hors limites !"));
    iteration_ = on;
    maxIterations_ = maxIterations;
    maxChange_ = maxChange;
}

void RecalcManager::RunIfAuto() {
    // Formulas a store left behind rows opened that only moved are brought up to date where they
    // are read (see RecalcHost::SettleShifts).
    if (!auto_ || running_ || deferred_ != 0 || (!HasPending() && !settleFirst_))
        return;
    RecalcPending();
}

void RecalcManager::FormulasSettled(const std::vector<CellKey>& cells) {
    // Left behind rows opened since the last run, as long as nothing else moved cells since.
    std::vector<CellKey>& waiting = opened_.empty() ? pendingFormulas_ : pendingOpened_;
    for (const CellKey& cell : cells) {
        Register(cell);
        waiting.push_back(cell);
    }
}

void RecalcManager::Recalc() {
    if (running_)
        return;
    host_.SettleShifts();
    settleFirst_ = false;
    pendingCells_.clear();
    pendingAreas_.clear();
    pendingFormulas_.clear();
    pendingOpened_.clear();
    opened_.clear();
    fullPending_ = false;
    RunAll();
}

void RecalcManager::RecalcPending() {
    if (running_)
        return;
    if (std::exchange(settleFirst_, false))
        host_.SettleShifts();
    if (fullPending_) {
        Recalc();
        return;
    }
    std::vector<CellKey> roots = std::move(pendingFormulas_);
    pendingFormulas_.clear();
    // The readers of cells written in rows opened since the last run wait on those rows, as the
    // formulas the openings left to them do.
    std::vector<CellKey> opening = std::move(pendingOpened_);
    pendingOpened_.clear();
    if (!opened_.empty()) {
        std::vector<CellKey> inOpened;
        size_t kept = 0;
        for (const CellKey& c : pendingCells_) {
            if (!InOpenedRows(c.sheet, c.row, c.row)) {
                pendingCells_[kept++] = c;
                continue;
            }
            // Blank as it was when its row opened: what reads it since is a formula written since,
            // which waits already, or a range that grew over it, which the opening marked.
            if (!host_.FormulaAt(c) && host_.CellValue(c).IsEmpty())
                continue;
            inOpened.push_back(c);
        }
        pendingCells_.resize(kept);
        deps_.DependentsOfEach(inOpened, opening);
    }
    deps_.DependentsOfEach(pendingCells_, roots);
    pendingCells_.clear();
    for (const Area& a : pendingAreas_)
        deps_.DependentsOfArea(a, InOpenedRows(a.sheet, a.rect.row1, a.rect.row2) ? opening : roots);
    pendingAreas_.clear();
    AddUnlessKept(opening, roots);
    opened_.clear();
    roots.insert(roots.end(), volatile_.begin(), volatile_.end());
    if (roots.empty())
        return;
    Run(std::move(roots));
}

void RecalcManager::RowsOpened(int sheetId, const std::vector<std::pair<int, int>>& blocks) {
    if (blocks.empty())
        return;
    const InsertedRows rows = OpeningsOf(blocks);
    // Rows opened before move down with these; one of these opened inside them widens them.
    size_t kept = 0;
    for (OpenedSpan s : opened_) {
        if (s.sheet == sheetId) {
            s.first = rows.Moved(s.first);
            s.last = std::min(rows.Moved(s.last), kMaxRow);
            if (s.first > kMaxRow)
                continue;
        }
        opened_[kept++] = s;
    }
    opened_.resize(kept);
    for (const auto& [at, count] : rows.Blocks()) {
        // The row the block opened before lies just under it.
        const int below = rows.Moved(at);
        const int first = below - count;
        if (first <= kMaxRow)
            opened_.push_back(OpenedSpan{sheetId, first, std::min(below - 1, kMaxRow)});
    }
    // In order of sheets and rows, spans that touch joined, to be searched by halves.
    std::sort(opened_.begin(), opened_.end(), [](const OpenedSpan& a, const OpenedSpan& b) {
        return a.sheet != b.sheet ? a.sheet < b.sheet : a.first < b.first;
    });
    size_t joined = 0;
    for (const OpenedSpan& s : opened_) {
        if (joined > 0 && opened_[joined - 1].sheet == s.sheet && s.first <= opened_[joined - 1].last + 1)
            opened_[joined - 1].last = std::max(opened_[joined - 1].last, s.last);
        else
            opened_[joined++] = s;
    }
    opened_.resize(joined);
}

std::vector<RecalcManager::OpenedSpan>::const_iterator RecalcManager::FirstOpenedReaching(int sheetId,
                                                                                        int row) const {
    return std::lower_bound(opened_.begin(), opened_.end(), std::pair{sheetId, row},
                            [](const OpenedSpan& s, const std::pair<int, int>& at) {
                                return s.sheet != at.first ? s.sheet < at.first : s.last < at.second;
                            });
}

void RecalcManager::ForgetOpenedRows() {
    pendingFormulas_.insert(pendingFormulas_.end(), pendingOpened_.begin(), pendingOpened_.end());
    pendingOpened_.clear();
    opened_.clear();
}

bool RecalcManager::InOpenedRows(int sheetId, int row1, int row2) const {
    const auto it = FirstOpenedReaching(sheetId, row1);
    return it != opened_.end() && it->sheet == sheetId && it->first <= row1 && row2 <= it->last;
}

bool RecalcManager::KeepsResultOverOpenedRows(const CellKey& cell) const {
    static const std::optional<int> sum = FunctionRepository::Find(u"SUM");
    Offset offset;
    const Formula* f = host_.FormulaAt(cell, &offset);
    if (!f || !sum || f->IsVolatile() || f->IsPositional() || f->UsesNames())
        return false;
    // SUM of bare references only: each reference's numbers added, its texts, logical values and
    // blanks passed over, its first error given.
    const std::vector<Formula::Token>& tokens = f->Tokens();
    if (tokens.size() < 2 || tokens.back().kind != Formula::TokKind::Function || tokens.back().index != *sum ||
        size_t(tokens.back().argc) != tokens.size() - 1)
        return false;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != Formula::TokKind::Ref)
            return false;
        const Formula::RefItem& r = f->Refs()[size_t(tokens[i].index)];
        if (r.invalid || r.sheet == Formula::kUnknownSheet || r.wholeCols || r.wholeRows || !r.readAsSet)
            return false;
        const int sheet = r.sheet == Formula::kHostSheet ? cell.sheet : r.sheet;
        const Rect rect = Formula::MovedRect(r, offset);
        // An end held at the sheet's last row may have lost the numbers pushed off it.
        if (rect.row2 >= kMaxRow)
            return false;
        // Each cell the range gained lies in the rows opened: what they hold now is all it adds.
        for (auto s = FirstOpenedReaching(sheet, rect.row1);
             s != opened_.end() && s->sheet == sheet && s->first <= rect.row2; ++s) {
            for (int row = std::max(s->first, rect.row1); row <= std::min(s->last, rect.row2); ++row)
                for (int col = rect.col1; col <= rect.col2; ++col) {
                    const Value v = host_.CellValue(CellKey{sheet, row, col});
                    if (v.IsNumber() || v.IsError())
                        return false;
                }
        }
    }
    return true;
}

void RecalcManager::AddUnlessKept(std::vector<CellKey>& candidates, std::vector<CellKey>& roots) const {
    // Each once, in the order of sheets and rows: the cells are read as they lie in memory.
    std::sort(candidates.begin(), candidates.end(), [](const CellKey& a, const CellKey& b) {
        return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const CellKey& c : candidates)
        if (!KeepsResultOverOpenedRows(c))
            roots.push_back(c);
}

RecalcManager::Deferral::Deferral(RecalcManager& m) : manager_(&m), exceptions_(std::uncaught_exceptions()) {
    ++manager_->deferred_;
}

RecalcManager::Deferral::~Deferral() {
    // Unwinding: the change is incomplete and a recalculation must not throw from here.
    if (manager_)
        End(std::uncaught_exceptions() == exceptions_);
}

void RecalcManager::Deferral::Release() {
    if (manager_)
        End(true);
}

void RecalcManager::Deferral::End(bool run) {
    RecalcManager* m = std::exchange(manager_, nullptr);
    --m->deferred_;
    if (run)
        m->RunIfAuto();
}

double RecalcHost::EvaluateAndStore(const CellKey& cell, CellHint*) {
    Offset offset;
    const Formula* f = FormulaAt(cell, &offset);
    if (!f)
        return 0;
    const Value v = f->Evaluate(cell, *this, offset);
    StoreResult(cell, v);
    return v.IsNumber() ? v.NumberValue() : 0;
}

double RecalcManager::Evaluate(const CellKey& cell) {
    return host_.EvaluateAndStore(cell);
}

// Orders the formulas to evaluate so that each comes after what it reads: the strongly connected
// components of the reading graph (Tarjan, without recursion so that long chains do not exhaust
// the stack), evaluated from the sources. A component of more than one cell, or a cell reading
// itself, is a circular reference.
void RecalcManager::Order(const std::vector<CellKey>& formulas, Plan& plan,
                          const std::vector<CellKey>* first) const {
    plan.cells.clear();
    plan.ends.clear();
    plan.circular.clear();
    if (first) {
        plan.cells.reserve(first->size());
        plan.ends.reserve(first->size());
        plan.circular.reserve(first->size());
        for (const CellKey& k : *first) {
            plan.cells.push_back(k);
            plan.ends.push_back(static_cast<uint32_t>(plan.cells.size()));
            plan.circular.push_back(0);
        }
    }

    if (!scratch_)
        scratch_ = std::make_unique<OrderScratch>();
    OrderScratch& work = *scratch_;
    NodeNumbers& id = work.id;
    std::vector<CellKey>& nodes = work.nodes;
    id.Reset(formulas.size());
    nodes.clear();
    nodes.reserve(formulas.size());
    auto idOf = [&](const CellKey& k) -> int {
        const int n = id.NumberOf(k, static_cast<int>(nodes.size()));
        if (n == static_cast<int>(nodes.size()))
            nodes.push_back(k);
        return n;
    };
    // The index is asked a few formulas ahead of its use: each cell's lookups would otherwise wait
    // on memory one after the other.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < formulas.size(); ++i) {
        if (i + kAhead < formulas.size())
            deps_.Prefetch(formulas[i + kAhead]);
        // A formula named twice is looked up in the index once.
        if (!id.Has(formulas[i]) && deps_.Contains(formulas[i]))
            idOf(formulas[i]);
    }
    const size_t initial = nodes.size();

    std::vector<int>& index = work.index;
    std::vector<int>& low = work.low;
    std::vector<char>& onStack = work.onStack;
    std::vector<char>& selfLoop = work.selfLoop;
    std::vector<int>& stack = work.stack;
    // The components as Tarjan yields them, readers before what they read, each in the order its
    // cells leave the stack.
    std::vector<int>& found = work.found;
    std::vector<uint32_t>& foundEnds = work.foundEnds;
    int counter = 0;
    // The successors of every frame on one shared stack: a frame owns succ[begin, end).
    using Frame = OrderScratch::Frame;
    std::vector<Frame>& frames = work.frames;
    std::vector<int>& succ = work.succ;
    std::vector<CellKey>& scratch = work.readers;
    for (auto* v : {&index, &low, &stack, &found, &succ})
        v->clear();
    onStack.clear();
    selfLoop.clear();
    foundEnds.clear();
    frames.clear();

    auto grow = [&] {
        while (index.size() < nodes.size()) {
            index.push_back(-1);
            low.push_back(0);
            onStack.push_back(0);
            selfLoop.push_back(0);
        }
    };
    auto push = [&](int v) {
        grow();
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = 1;
        const size_t begin = succ.size();
        scratch.clear();
        deps_.DependentsOf(nodes[v], scratch);
        // Readers are registered formulas by construction: the index drops a formula's readings
        // when it drops the formula.
        for (const CellKey& d : scratch) {
            const int w = idOf(d);
            if (w == v)
                selfLoop[v] = 1;
            succ.push_back(w);
        }
        grow();
        frames.push_back(Frame{v, begin, succ.size(), begin});
    };

    for (size_t s = 0; s < initial; ++s) {
        grow();
        if (s + kAhead < initial)
            deps_.Prefetch(nodes[s + kAhead]);
        if (index[s] != -1)
            continue;
        push(static_cast<int>(s));
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < f.end) {
                const int w = succ[f.next++];
                if (index[w] == -1) {
                    push(w);
                } else if (onStack[w]) {
                    low[f.v] = std::min(low[f.v], index[w]);
                }
                continue;
            }
            const int v = f.v;
            succ.resize(f.begin);
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().v] = std::min(low[frames.back().v], low[v]);
            if (low[v] == index[v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    found.push_back(w);
                } while (w != v);
                foundEnds.push_back(static_cast<uint32_t>(found.size()));
            }
        }
    }

    // Tarjan yields readers before what they read; evaluate in the opposite order.
    plan.cells.reserve(plan.cells.size() + found.size());
    plan.ends.reserve(plan.ends.size() + foundEnds.size());
    plan.circular.reserve(plan.circular.size() + foundEnds.size());
    for (size_t c = foundEnds.size(); c-- > 0;) {
        const uint32_t begin = c == 0 ? 0 : foundEnds[c - 1];
        const uint32_t end = foundEnds[c];
        for (uint32_t k = begin; k < end; ++k)
            plan.cells.push_back(nodes[found[k]]);
        plan.ends.push_back(static_cast<uint32_t>(plan.cells.size()));
        plan.circular.push_back(end - begin > 1 || selfLoop[found[begin]]);
    }
}

void RecalcManager::StartClock() {
    sinceCheck_ = 0;
    if (timeLimitMs_ > 0)
        deadline_ = basic::Clock::Current().MonotonicMs() + timeLimitMs_;
}

bool RecalcManager::OutOfTime() {
    if (timeLimitMs_ <= 0)
        return false;
    // The clock is read every 64 evaluations: it costs more than a simple formula.
    if ((++sinceCheck_ & 63) != 0)
        return false;
    if (basic::Clock::Current().MonotonicMs() <= deadline_)
        return false;
    cut_ = true;
    return true;
}

void RecalcManager::Execute(Plan& plan) {
    RecalcHost::CellHint* hints = plan.hints.empty() ? nullptr : plan.hints.data();
    const size_t cells = plan.cells.size();
    uint32_t begin = 0;
    for (size_t c = 0; c < plan.ends.size(); begin = plan.ends[c++]) {
        const uint32_t end = plan.ends[c];
        if (OutOfTime())
            return;
        if (!plan.circular[c]) {
            if (hints) {
                if (begin + kPrefetchAhead < cells)
                    Prefetch(hints[begin + kPrefetchAhead]);
                host_.EvaluateAndStore(plan.cells[begin], &hints[begin]);
            } else {
                Evaluate(plan.cells[begin]);
            }
            continue;
        }
        circular_.insert(circular_.end(), plan.cells.begin() + begin, plan.cells.begin() + end);
        if (!iteration_)
            continue;
        const size_t n = end - begin;
        const CellKey* comp = plan.cells.data() + begin;
        std::vector<double> last(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const Value v = host_.CellValue(comp[k]);
            last[k] = v.IsNumber() ? v.NumberValue() : 0;
        }
        // The component was found in reverse; its cells are evaluated in the order they were met.
        for (int iter = 0; iter < maxIterations_; ++iter) {
            double change = 0;
            for (size_t k = n; k-- > 0;) {
                if (OutOfTime())
                    return;
                const double now = Evaluate(comp[k]);
                change = std::max(change, std::fabs(now - last[k]));
                last[k] = now;
            }
            if (change < maxChange_)
                break;
        }
    }
}

void RecalcManager::Run(std::vector<CellKey> formulas) {
    RunningGuard guard(running_);
    if (OnStartRecalc)
        OnStartRecalc();
    circular_.clear();
    StartClock();
    Plan plan;
    Order(formulas, plan);
    Execute(plan);
    if (OnEndRecalc)
        OnEndRecalc();
}

// Every formula in the order of the last full recalculation, as long as the index has not changed
// since: the order is what costs most after the evaluation itself.
void RecalcManager::RunAll() {
    RunningGuard guard(running_);
    if (OnStartRecalc)
        OnStartRecalc();
    circular_.clear();
    StartClock();
    if (!fullPlanValid_ || fullPlanVersion_ != deps_.Version()) {
        fullPlanValid_ = false;
        // The workbook lists its formulas sheet by sheet, row by row, as they lie in memory.
        // Searched from the last back, the order comes out the same way wherever the dependencies
        // allow it, and the evaluation walks memory forward. Those that read no formula's cell
        // go first, in the workbook's order, without being searched for their place: nothing
        // they read is computed here (a report's row formulas, tens of thousands of them, read
        // only the row's figures).
        std::vector<CellKey> cells;
        std::vector<CellKey> first;
        cells.reserve(deps_.Count());
        host_.ForEachFormula([&](const CellKey& cell, const Formula& f, const Offset& offset) {
            (ReadsNothing(f) || ReadsOnlyPlainCells(cell, f, offset, deps_) ? first : cells).push_back(cell);
        });
        std::reverse(cells.begin(), cells.end());
        Order(cells, fullPlan_, &first);
        fullPlan_.hints.assign(fullPlan_.cells.size(), RecalcHost::CellHint{});
        fullPlanVersion_ = deps_.Version();
        fullPlanValid_ = true;
    }
    Execute(fullPlan_);
    if (OnEndRecalc)
        OnEndRecalc();
}

} // namespace sheet::formula
