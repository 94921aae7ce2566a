#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/DependencyManager.h"

namespace sheet {

void WorkbookCalc::ResetCalculation(bool resultsCurrent) {
    wb().access_ = std::make_unique<WorkbookAccess>(wb());
    ConnectRecalcEvents();
    formula::RecalcManager& recalc = wb().access_->Recalc();
    recalc.SetTimeLimit(wb().recalcTimeLimitMs_);
    recalc.SetAutoRecalc(false);
    recalc.SetIteration(wb().iteration_, wb().maxIterations_, wb().maxChange_);
    if (resultsCurrent)
        recalc.RebuildKeepingResults();
    else
        recalc.Rebuild();
    recalc.SetAutoRecalc(wb().autoRecalc_);
}

void WorkbookCalc::TakeCalculationFrom(Workbook& other) {
    std::swap(wb().access_, other.access_);
    wb().access_->Rebind(wb());
    other.access_->Rebind(other);
    ConnectRecalcEvents();
    other.Calc().ConnectRecalcEvents();
    wb().access_->Recalc().SetTimeLimit(wb().recalcTimeLimitMs_);
    other.access_->Recalc().SetTimeLimit(other.recalcTimeLimitMs_);
}

void WorkbookCalc::AdjustFormulasAt(
    const std::function<bool(formula::Formula&, int, int, int, const QString*)>& change,
    const std::vector<FormulaAt>* cells) {
    auto adjust = [&](std::shared_ptr<formula::Formula>& f, formula::Offset* offset, int host, int row, int col,
                      const QString* name) {
        if (!f)
            return;
        if (offset && !offset->IsZero()) {
            // A copy sharing its compiled formula: changed, it takes a formula of its own.
            auto mine = std::make_shared<formula::Formula>(f->Copied(*offset));
            if (change(*mine, host, row, col, name)) {
                f = std::move(mine);
                *offset = formula::Offset{};
            }
        } else if (f.use_count() > 1) {
            // Shared with a copy of the workbook: change a private copy, keep the shared one.
            auto mine = std::make_shared<formula::Formula>(*f);
            if (change(*mine, host, row, col, name))
                f = std::move(mine);
        } else {
            change(*f, host, row, col, name);
        }
    };
    if (cells) {
        for (const FormulaAt& c : *cells)
            adjust(c.slot->compiled, &c.slot->offset, c.cell.sheet, c.cell.row, c.cell.col, nullptr);
    } else {
        for (auto& ws : wb().sheets_)
            ws.ForEachFormula(
                [&](int r, int c, FormulaSlot& slot) { adjust(slot.compiled, &slot.offset, ws.id, r, c, nullptr); });
    }
    for (auto& [key, entry] : wb().names_)
        adjust(entry.compiled, nullptr, entry.hostSheetId, 0, 0, &entry.name);
}

void WorkbookCalc::RelinkSheetReferences() {
    // No cell moves: only the relinked formulas and names are registered again.
    FormulasReplaced({}, [&](formula::Formula& f, int) { return f.RelinkSheets(*wb().access_); });
}

void WorkbookCalc::SetAutoRecalc(bool on) {
    wb().autoRecalc_ = on;
    wb().access_->Recalc().SetAutoRecalc(on);
}

void WorkbookCalc::ConnectRecalcEvents() {
    wb().access_->Recalc().OnStartRecalc = [this] { emit wb().StartRecalc(); };
    wb().access_->Recalc().OnEndRecalc = [this] { emit wb().EndRecalc(); };
}

formula::RecalcManager::Deferral WorkbookCalc::DeferRecalc() {
    return wb().access_->Recalc().Defer();
}

formula::RecalcManager::OpeningsRemembered WorkbookCalc::RememberRowsOpened() {
    return wb().access_->Recalc().RememberOpenings();
}

void WorkbookCalc::Recalc() {
    wb().access_->Recalc().Recalc();
    if (wb().repaint_)
        emit wb().Changed(0, Range::All());
}

void WorkbookCalc::RecalcPending() {
    wb().access_->Recalc().RecalcPending();
    if (wb().repaint_)
        emit wb().Changed(0, Range::All());
}

void WorkbookCalc::SetRecalcTimeLimit(int ms) {
    wb().recalcTimeLimitMs_ = std::max(0, ms);
    wb().access_->Recalc().SetTimeLimit(wb().recalcTimeLimitMs_);
}

bool WorkbookCalc::RecalcWasCut() const {
    return wb().access_->Recalc().Cut();
}

void WorkbookCalc::ClearRecalcCut() {
    wb().access_->Recalc().ClearCut();
}

void WorkbookCalc::SetIteration(bool on, int maxIterations, double maxChange) {
    wb().access_->Recalc().SetIteration(on, maxIterations, maxChange);
    wb().iteration_ = on;
    wb().maxIterations_ = maxIterations;
    wb().maxChange_ = maxChange;
    wb().Dirty();
}

void WorkbookCalc::FormulasShifted(int sheetId, const Range& range, Shift shift, bool insert) {
    if (wb().FormulaCount() == 0 && wb().names_.empty())
        return;
    const bool rows = shift == Shift::Down || shift == Shift::Up;
    const formula::Rect area = ToRect(range);
    const formula::Shift axis = rows ? formula::Shift::Rows : formula::Shift::Columns;
    const int count = rows ? range.Rows() : range.Cols();
    // A long sheet gets rows inserted one block at a time: visiting only what the change can
    // reach keeps each insertion's cost to what lies below it, not to the whole workbook.
    const std::optional<std::vector<FormulaAt>> reached =
        FormulasAShiftReaches(sheetId, range, shift, insert);
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int col, bool isName, formula::Formula::Effect& effect) {
            // Cells are already in place: a formula of the band at or past the change has moved.
            if (!isName && host == sheetId) {
                if (rows && col >= range.col1 && col <= range.col2 && row >= range.row1)
                    effect.hostDRow = insert ? count : -count;
                else if (!rows && row >= range.row1 && row <= range.row2 && col >= range.col1)
                    effect.hostDCol = insert ? count : -count;
            }
            return insert ? f.InsertCells(host, sheetId, area, axis, effect)
                          : f.DeleteCells(host, sheetId, area, axis, effect);
        },
        reached ? &*reached : nullptr);
    wb().access_->Recalc().CellsShifted(sheetId, area, axis, insert, t.rewritten, t.dirty, t.changedNames,
                                        t.dirtyNames);
}

void WorkbookCalc::RowsDeleted(int sheetId, const formula::DeletedRows& rows) {
    if (wb().FormulaCount() == 0 && wb().names_.empty())
        return;
    const auto& blocks = rows.Blocks();
    // Everything from the first block down moved, and what reads into it from outside may change.
    const Range first = Range::Rows(blocks.front().first, kMaxRows);
    const std::optional<std::vector<FormulaAt>> reached = FormulasAShiftReaches(sheetId, first, Shift::Up, false);
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int, bool isName, formula::Formula::Effect& effect) {
            if (!isName && host == sheetId)
                effect.hostDRow = -rows.RaisedBy(row);
            return f.DeleteRows(host, sheetId, rows, effect);
        },
        reached ? &*reached : nullptr);
    wb().access_->Recalc().RowsDeleted(sheetId, blocks, t.dirty, t.changedNames, t.dirtyNames);
}

void WorkbookCalc::RowsInserted(int sheetId, const formula::InsertedRows& rows) {
    if (wb().FormulaCount() == 0 && wb().names_.empty())
        return;
    // Everything from the first block down moved, and what reads into it from outside may change.
    const Range first = Range::Rows(rows.Blocks().front().first, kMaxRows);
    const std::optional<std::vector<FormulaAt>> reached = FormulasAShiftReaches(sheetId, first, Shift::Down, true);
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int, bool isName, formula::Formula::Effect& effect) {
            if (!isName && host == sheetId)
                effect.hostDRow = rows.LoweredBy(row);
            return f.InsertRows(host, sheetId, rows, effect);
        },
        reached ? &*reached : nullptr);
    wb().access_->Recalc().RowsInserted(sheetId, rows.Spans(), t.dirty, t.changedNames, t.dirtyNames);
}

void WorkbookCalc::SettleShifts() {
    for (Worksheet& ws : wb().sheets_)
        ws.SettleAll();
    ReportSettled();
}

bool WorkbookCalc::ResultsWaiting() const {
    // Bringing formulas up to date changes what they hold, not what they mean.
    const_cast<WorkbookCalc&>(*this).SettleShifts();
    return wb().access_->Recalc().HasPending();
}

void WorkbookCalc::ReportSettled() {
    for (Worksheet& ws : wb().sheets_) {
        const std::vector<std::pair<int, int>> settled = ws.TakeSettledDirty();
        if (settled.empty())
            continue;
        std::vector<formula::CellKey> cells;
        cells.reserve(settled.size());
        for (const auto& [row, col] : settled)
            cells.push_back(formula::CellKey{ws.id, row, col});
        wb().access_->Recalc().FormulasSettled(cells);
    }
}

namespace {

// Rows below an opening whose formulas are up to date while those further down are left behind
// earlier openings: past this many, everything is brought up to date before opening.
constexpr int kSettledBelow = 1024;

// Every formula of the workbook outside the rows from `row` down of the sheet at `place` (above
// them, or on another sheet), when there are few rows above and few formulas elsewhere: a reader of
// the rows from outside is among them, and a formula that reads none of them is left as it is
// when adjusted. Asking the index what reads the rows costs what lies in them, which rows opened
// near the top of a long report would pay for nothing. False, with `out` empty, otherwise. The
// formulas above must be up to date.
bool FormulasOutsideRows(const std::vector<Worksheet>& sheets, size_t place, int row,
                         const formula::DependencyManager& index, std::vector<formula::CellKey>& out) {
    constexpr int kFew = 256;
    const Worksheet& ws = sheets[place];
    if (row - 1 > kFew)
        return false;
    size_t elsewhere = 0;
    for (size_t i = 0; i < sheets.size(); ++i)
        if (i != place)
            elsewhere += sheets[i].FormulaCount();
    if (elsewhere > size_t(kFew))
        return false;
    const auto& rows = ws.RowRecords();
    const int above = std::min(row - 1, int(rows.size()));
    for (int r = 1; r <= above; ++r)
        for (const CellRec& c : rows[size_t(r) - 1].cells)
            if (c.flags & kHasFormula)
                out.push_back(formula::CellKey{ws.id, r, int(c.col)});
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i == place || sheets[i].FormulaCount() == 0)
            continue;
        const std::vector<formula::CellKey> there =
            index.CellsIn(formula::Area{sheets[i].id, formula::Rect{1, 1, kMaxRows, kMaxCols}});
        out.insert(out.end(), there.begin(), there.end());
    }
    return true;
}

} // namespace

bool WorkbookCalc::PrepareRowsOpening(int place, int row, int count) {
    readersOfOpening_.clear();
    readerPlaces_.clear();
    Worksheet& ws = wb().sheets_[size_t(place)];
    const formula::RecalcManager& recalc = wb().access_->Recalc();
    // Left pending only while nothing is recalculated at once: a recalculation brings all up to
    // date. Rows pushed off the sheet's end take formulas with them, which the index must hear.
    bool later = recalc.HoldsBack() && ws.FormulaCount() > 0 &&
                 recalc.Dependencies().Count() == wb().FormulaCount() && ws.RowCount() + count <= kMaxRows;
    if (later) {
        // A formula reading rows the opening pushes off the sheet reads other cells, or none, once
        // moved: rare enough to have everything moved at once then.
        std::vector<formula::CellKey> pushedOff;
        recalc.Dependencies().ReadersFromOutside(
            formula::Area{ws.id, formula::Rect{kMaxRows - count + 1, 1, kMaxRows, kMaxCols}}, pushedOff);
        later = pushedOff.empty();
    }
    if (!later) {
        SettleShifts();
        return false;
    }
    // Formulas brought up to date far below the opening since the last one was made would each be
    // moved now: all brought up to date first, they are all left behind the opening instead.
    if (ws.HasPendingShifts() && ws.PendingFrom() - row > kSettledBelow)
        SettleShifts();
    ws.PrepareOpening(row);
    ReportSettled();
    std::vector<formula::CellKey> readers;
    if (!FormulasOutsideRows(wb().sheets_, size_t(place), row, recalc.Dependencies(), readers))
        recalc.Dependencies().ReadersFromOutside(formula::Area{ws.id, formula::Rect{row, 1, kMaxRows, kMaxCols}},
                                                 readers);
    std::vector<std::pair<int, int>> order; // sheet id, place in the workbook
    order.reserve(wb().sheets_.size());
    for (size_t i = 0; i < wb().sheets_.size(); ++i)
        order.emplace_back(wb().sheets_[i].id, int(i));
    std::sort(order.begin(), order.end());
    std::vector<std::tuple<int, int, int>> found; // place, row, column: the order of a walk
    found.reserve(readers.size());
    for (const formula::CellKey& c : readers) {
        if (c.sheet == ws.id && c.row >= row)
            continue; // moves with the rows
        const auto it = std::lower_bound(order.begin(), order.end(), std::pair<int, int>{c.sheet, 0});
        if (it == order.end() || it->first != c.sheet) {
            SettleShifts();
            return false;
        }
        found.emplace_back(it->second, c.row, c.col);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    readersOfOpening_.reserve(found.size());
    for (const auto& [at, r, c] : found) {
        Worksheet& other = wb().sheets_[size_t(at)];
        CellRec* rec = other.Find(r, c);
        FormulaSlot* slot = rec ? other.Formula(*rec) : nullptr;
        if (!slot) {
            // The index is behind the sheets: every formula is visited.
            readersOfOpening_.clear();
            readerPlaces_.clear();
            SettleShifts();
            return false;
        }
        readersOfOpening_.push_back({formula::CellKey{other.id, r, c}, slot});
        readerPlaces_.push_back(at);
    }
    // A reader on another sheet that had to be brought up to date is reported where it is.
    ReportSettled();
    return true;
}

void WorkbookCalc::RowsOpenedLater(int place, const formula::InsertedRows& rows) {
    Worksheet& ws = wb().sheets_[size_t(place)];
    const int sheetId = ws.id;
    const int first = rows.Blocks().front().first;
    // Up to date above `from` (as the rows were before opening), pending from it down.
    const int from = std::max(first, ws.PendingFrom() == INT_MAX ? first : ws.PendingFrom());
    const int pendingNow = rows.Moved(from);
    // The readers from above and from other sheets come first in a walk of the workbook, then
    // the formulas of this sheet that were up to date and moved, then the later sheets' readers.
    std::vector<FormulaAt> cells;
    cells.reserve(readersOfOpening_.size());
    size_t k = 0;
    while (k < readersOfOpening_.size() && readerPlaces_[k] <= place)
        cells.push_back(readersOfOpening_[k++]);
    auto& records = ws.RowRecords();
    const int last = std::min(pendingNow - 1, int(records.size()));
    if (first <= last) {
        for (auto it = records.begin() + std::ptrdiff_t(first - 1); it != records.begin() + std::ptrdiff_t(last);
             ++it)
            for (CellRec& c : it->cells)
                if (c.flags & kHasFormula)
                    cells.push_back({formula::CellKey{sheetId, int(it.Index()) + 1, int(c.col)}, ws.Formula(c)});
    }
    cells.insert(cells.end(), readersOfOpening_.begin() + std::ptrdiff_t(k), readersOfOpening_.end());
    readersOfOpening_.clear();
    readerPlaces_.clear();
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int, bool isName, formula::Formula::Effect& effect) {
            if (!isName && host == sheetId)
                effect.hostDRow = rows.LoweredBy(row);
            return f.InsertRows(host, sheetId, rows, effect);
        },
        &cells);
    ws.KeepPendingAfter(rows.Blocks(), pendingNow);
    formula::RecalcManager& recalc = wb().access_->Recalc();
    recalc.RowsInserted(sheetId, rows.Spans(), t.dirty, t.changedNames, t.dirtyNames);
    // The formulas left behind keep their result as they move with what they read, but for those
    // that read where they are, through a name, or through an area the opened rows now lie in
    // (nothing reads the rows pushed off: see PrepareRowsOpening). Only bringing them up to date
    // tells which of them changed: with any of them left behind, every formula is brought up to
    // date before the next recalculation, as the opening would have done. The others wait until
    // they are read, which tells nothing more.
    if (ws.PendingFrom() == INT_MAX || recalc.SettlesBeforeNextRun())
        return;
    const formula::Area below{sheetId, formula::Rect{pendingNow, 1, kMaxRows, kMaxCols}};
    bool mayChange = !recalc.PositionSensitiveIn(below).empty();
    if (!mayChange) {
        std::vector<std::pair<int, int>> opened; // the rows opened, where they are now
        opened.reserve(rows.Blocks().size());
        for (const auto& [at, count] : rows.Blocks()) {
            const int lower = rows.Moved(at);
            opened.emplace_back(lower - count, lower - 1);
        }
        for (const formula::CellKey& c : recalc.Dependencies().AreaReadersOfRows(sheetId, opened))
            mayChange = mayChange || (c.sheet == sheetId && below.rect.Contains(c.row, c.col));
    }
    if (mayChange)
        recalc.SettleBeforeNextRun();
}

std::optional<std::vector<WorkbookCalc::FormulaAt>>
WorkbookCalc::FormulasAShiftReaches(int sheetId, const Range& range, Shift shift, bool insert) {
    const formula::DependencyManager& index = wb().access_->Recalc().Dependencies();
    if (index.Count() != wb().FormulaCount())
        return std::nullopt;
    const bool rows = shift == Shift::Down || shift == Shift::Up;
    const formula::Shift axis = rows ? formula::Shift::Rows : formula::Shift::Columns;
    const formula::Rect area = ToRect(range);
    // A reference is left as it was, with the same result, unless it touches the cells from the
    // change to the sheet's end within the band: that is also where the formulas that moved were.
    const formula::Area band{sheetId, rows ? formula::Rect{range.row1, range.col1, kMaxRows, range.col2}
                                           : formula::Rect{range.row1, range.col1, range.row2, kMaxCols}};
    // Blocks of whole rows deleted or opened together name the band from their first row to the
    // sheet's end: the formulas that moved, each by the rows of the blocks above it, are read off
    // the sheet's rows where they are now, and the index is asked only for what reads into the
    // band from outside. A single insertion or deletion finds them through the index, which costs
    // a step per formula rather than per cell below the change.
    const bool wholeRows = rows && range.col1 <= 1 && range.col2 >= kMaxCols && range.row2 >= kMaxRows;
    std::vector<formula::CellKey> before;
    if (!wholeRows)
        before = index.CellsIn(band);
    const size_t inBand = before.size();
    index.ReadersFromOutside(band, before);

    std::vector<std::pair<int, int>> order; // sheet id, place in the workbook
    order.reserve(wb().sheets_.size());
    for (size_t i = 0; i < wb().sheets_.size(); ++i)
        order.emplace_back(wb().sheets_[i].id, int(i));
    std::sort(order.begin(), order.end());
    auto place = [&](int id) {
        const auto it = std::lower_bound(order.begin(), order.end(), std::pair<int, int>{id, 0});
        return it != order.end() && it->first == id ? it->second : -1;
    };
    struct Found {
        int sheet;
        formula::CellKey cell;
    };
    std::vector<Found> found;
    found.reserve(before.size());
    size_t sorted = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        // Readers of the band that lie in it are read off the sheet's rows with the others.
        if (wholeRows && before[i].sheet == sheetId && before[i].row >= range.row1)
            continue;
        // The index still names the cells where they were before they moved.
        if (const auto now = formula::DependencyManager::ShiftedCell(before[i], sheetId, area, axis, insert))
            found.push_back({place(now->sheet), *now});
        if (i + 1 == inBand)
            sorted = found.size();
    }
    // In the order of a walk of the workbook, each once: the same order as visiting them all.
    // The formulas of the band come in that order, and keep it as they all move alike.
    auto key = [](const Found& f) { return std::tuple(f.sheet, f.cell.row, f.cell.col); };
    const auto less = [&](const Found& x, const Found& y) { return key(x) < key(y); };
    std::sort(found.begin() + std::ptrdiff_t(sorted), found.end(), less);
    std::inplace_merge(found.begin(), found.begin() + std::ptrdiff_t(sorted), found.end(), less);
    found.erase(std::unique(found.begin(), found.end(),
                            [&](const Found& x, const Found& y) { return key(x) == key(y); }),
                found.end());
    std::vector<FormulaAt> out;
    out.reserve(found.size());
    const int bandPlace = place(sheetId);
    bool bandDone = !wholeRows || bandPlace < 0;
    for (const Found& f : found) {
        if (!bandDone && f.sheet > bandPlace) {
            FormulasFromRow(bandPlace, range.row1, out);
            bandDone = true;
        }
        CellRec* rec = f.sheet < 0 ? nullptr : wb().sheets_[size_t(f.sheet)].Find(f.cell.row, f.cell.col);
        FormulaSlot* slot = rec ? wb().sheets_[size_t(f.sheet)].Formula(*rec) : nullptr;
        if (!slot)
            return std::nullopt; // the index is behind the sheets: no shortcut
        out.push_back({f.cell, slot});
    }
    if (!bandDone)
        FormulasFromRow(bandPlace, range.row1, out);
    return out;
}

void WorkbookCalc::FormulasFromRow(int place, int row, std::vector<FormulaAt>& out) {
    Worksheet& ws = wb().sheets_[size_t(place)];
    if (ws.FormulaCount() == 0)
        return;
    auto& rows = ws.Rows();
    if (size_t(row) > rows.size())
        return;
    for (auto it = rows.begin() + std::ptrdiff_t(row - 1); it != rows.end(); ++it)
        for (CellRec& c : it->cells)
            if (c.flags & kHasFormula)
                out.push_back({formula::CellKey{ws.id, int(it.Index()) + 1, int(c.col)}, ws.Formula(c)});
}

void WorkbookCalc::FormulasReplaced(const std::vector<formula::Area>& replaced,
                                    const std::function<bool(formula::Formula&, int hostSheetId)>& adjust) {
    std::vector<formula::CellKey> rewritten;
    std::vector<QString> changedNames;
    if (adjust)
        AdjustFormulasAt([&](formula::Formula& f, int host, int row, int col, const QString* name) {
            if (!adjust(f, host))
                return false;
            if (name)
                changedNames.push_back(*name);
            else
                rewritten.push_back(formula::CellKey{host, row, col});
            return true;
        });
    AddNamesReadingThem(changedNames);
    wb().access_->Recalc().CellsReplaced(replaced, rewritten, changedNames);
}

void WorkbookCalc::FormulasMovedWithBlock(int sheetId, const Range& from, int dr, int dc) {
    const formula::Rect src{from.row1, from.col1, from.row2, from.col2};
    const formula::Rect dst{from.row1 + dr, from.col1 + dc, from.row2 + dr, from.col2 + dc};
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int col, bool isName, formula::Formula::Effect& effect) {
            // Cells are already in place: a formula in the block's new place came with it.
            if (!isName && host == sheetId && dst.Contains(row, col)) {
                effect.hostDRow = dr;
                effect.hostDCol = dc;
            }
            // A formula that moved with the block stays on its sheet: moves never change sheets here.
            return f.MoveCells(host, host, sheetId, src, sheetId, dr, dc, effect);
        });
    wb().access_->Recalc().CellsMoved({formula::Area{sheetId, src}, formula::Area{sheetId, dst}}, t.rewritten,
                                      t.dirty, t.changedNames, t.dirtyNames);
}

WorkbookCalc::AdjustTally WorkbookCalc::AdjustAndTally(
    const std::function<bool(formula::Formula&, int, int, int, bool, formula::Formula::Effect&)>& change,
    const std::vector<FormulaAt>* cells) {
    // Definitions whose result depends on where they are read from: their users that moved must be
    // evaluated again.
    std::vector<QString> positionalNames;
    for (const auto& [key, entry] : wb().names_)
        if (entry.compiled && entry.compiled->IsPositional())
            positionalNames.push_back(entry.name);
    AdjustTally t;
    AdjustFormulasAt(
        [&](formula::Formula& f, int host, int row, int col, const QString* name) {
            formula::Formula::Effect effect;
            const bool changed = change(f, host, row, col, name != nullptr, effect);
            if (name) {
                if (changed)
                    t.changedNames.push_back(*name);
                if (effect.valueMayChange)
                    t.dirtyNames.push_back(*name);
                return changed;
            }
            const formula::CellKey at{host, row, col};
            if (changed)
                t.rewritten.push_back(at);
            const bool moved = effect.hostDRow || effect.hostDCol;
            if (effect.valueMayChange ||
                (moved && std::any_of(positionalNames.begin(), positionalNames.end(),
                                      [&](const QString& n) { return f.UsesName(n); })))
                t.dirty.push_back(at);
            return changed;
        },
        cells);
    AddNamesReadingThem(t.changedNames);
    AddNamesReadingThem(t.dirtyNames);
    return t;
}

void WorkbookCalc::AddNamesReadingThem(std::vector<QString>& changedNames) const {
    auto known = [&](const QString& n) {
        return std::any_of(changedNames.begin(), changedNames.end(),
                           [&](const QString& c) { return c.compare(n, Qt::CaseInsensitive) == 0; });
    };
    for (size_t i = 0; i < changedNames.size(); ++i)
        for (const auto& [key, entry] : wb().names_)
            if (entry.compiled && entry.compiled->UsesName(changedNames[i]) && !known(entry.name))
                changedNames.push_back(entry.name);
}

WorkbookCalc::WorkbookCalc(Workbook& book) : wb_(book) {}

bool WorkbookCalc::AutoRecalc() const {
    return wb().autoRecalc_;
}
bool WorkbookCalc::Iteration() const {
    return wb().iteration_;
}
int WorkbookCalc::MaxIterations() const {
    return wb().maxIterations_;
}
double WorkbookCalc::MaxChange() const {
    return wb().maxChange_;
}
int WorkbookCalc::RecalcTimeLimit() const {
    return wb().recalcTimeLimitMs_;
}
} // namespace sheet
