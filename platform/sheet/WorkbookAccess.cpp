/*
 * Translates between a workbook and the formula engine, which knows sheets by identifier, cells by
 * key and values in its own type. A call that takes an identifier first turns it into the sheet's
 * present place and then works on the worksheet's records, so inserting or removing sheets does
 * not disturb the engine's keys. Values pass through a pair of converters in each direction.
 * During a recalculation a formula is evaluated with this object as its source of cells, and the
 * result is written back into the formula's slot. An identifier that no longer names a sheet is
 * answered with an empty result or an error value.
 */
#include "platform/sheet/WorkbookAccess.h"

#include <algorithm>
#include <vector>

#include "platform/sheet/Parallel.h"
#include "platform/sheet/Workbook.h"

namespace sheet {

// Error numbers cross between the two enumerations by plain casts, so the build stops if these
// values ever part.
static_assert(err::InvalidFormula == formula::kErrInvalidFormula);
static_assert(err::IterationLimits == formula::kErrIterationLimits);

// The recalculation manager is tied to this object, not to the workbook. That is why two workbooks
// can swap their access objects, managers included, and then only need Rebind.
WorkbookAccess::WorkbookAccess(Workbook& book) : book_(&book), recalc_(*this) {}

// Places count from 1 and 0 means no such name, hence the step down by one: place 3 is sheets_[2].
std::optional<int> WorkbookAccess::SheetIdOf(const QString& name) const {
    const int s = book_->SheetIndex(name);
    if (s == 0)
        return std::nullopt;
    return book_->sheets_[s - 1].id;
}

QString WorkbookAccess::SheetNameOf(int sheetId) const {
    const int s = book_->SheetOfId(sheetId);
    return s ? book_->sheets_[s - 1].name : QString();
}

// Logicals and errors both travel in the number field of a cell value: any number but 0 is true,
// and an error's code is the number cut to an int.
formula::Value WorkbookAccess::ToEngine(const sheet::CellValue& v) {
    switch (v.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return formula::Value::Number(v.number);
    case CellKind::Text:
        return formula::Value::Text(v.text);
    case CellKind::Logical:
        return formula::Value::Boolean(v.number != 0);
    case CellKind::Error:
        return formula::Value::Error(formula::ErrorCode(int(v.number)));
    }
    return {};
}

sheet::CellValue WorkbookAccess::FromEngine(const formula::Value& v) {
    switch (v.GetKind()) {
    case formula::Value::Kind::Empty:
        return {};
    case formula::Value::Kind::Number:
        return sheet::CellValue::Number(v.NumberValue());
    case formula::Value::Kind::Text:
        return sheet::CellValue::Text(v.TextValue());
    case formula::Value::Kind::Boolean:
        return sheet::CellValue::Logical(v.BooleanValue());
    case formula::Value::Kind::Error:
        return sheet::CellValue::Error(ErrorValue(int(v.ErrorValue())));
    }
    return {};
}

// A reference to a sheet that is gone yields the Ref error rather than an empty value.
formula::Value WorkbookAccess::CellValue(const formula::CellKey& cell) const {
    const int s = book_->SheetOfId(cell.sheet);
    if (!s)
        return formula::Value::Error(formula::ErrorCode::Ref);
    return ToEngine(book_->sheets_[s - 1].Value(cell.row, cell.col));
}

namespace {

// Visits the stored cells of `rect` row by row, each row from its first column in the rectangle.
template <typename Visit> void ForEachRecord(const Worksheet& ws, const formula::Rect& rect, Visit&& visit) {
    // Clipping to the stored rows keeps a whole-column area cheap: rows 1 to 60000 on a sheet with
    // 20 stored rows visits 20.
    const int last = std::min(rect.row2, ws.RowCount());
    for (int r = std::max(1, rect.row1); r <= last; ++r) {
        const auto& cells = ws.RowRef(r).cells;
        // Relies on each row's cells being sorted by column. With cells in columns 1, 2, 5 and 9
        // and a rectangle over columns 3 to 8, the walk starts at 5 and stops at 9.
        auto it = std::lower_bound(cells.begin(), cells.end(), rect.col1,
                                   [](const CellRec& c, int v) { return int(c.col) < v; });
        for (; it != cells.end() && it->col <= rect.col2; ++it)
            visit(r, *it);
    }
}

} // namespace

void WorkbookAccess::ForEachCell(const formula::Area& area, formula::CellVisitor visit) const {
    const int s = book_->SheetOfId(area.sheet);
    if (!s)
        return;
    const Worksheet& ws = book_->sheets_[s - 1];
    ForEachRecord(ws, area.rect, [&](int r, const CellRec& rec) {
        if (ws.HasContents(rec))
            visit(r, rec.col, ToEngine(ws.Value(rec)));
    });
}

// Names are keyed in lower case, so the lookup folds too. Null means either an unknown name or one
// without a compiled definition.
const formula::Formula* WorkbookAccess::NameDefinition(const QString& name) const {
    auto it = book_->names_.find(name.toLower());
    return it == book_->names_.end() ? nullptr : it->second.compiled.get();
}

void WorkbookAccess::SettleShifts() {
    book_->Calc().SettleShifts();
}

// Copied cells can share one compiled formula, which is right for this cell only together with the
// offset. The offset is set to zero for a cell without a formula, but left untouched when the
// sheet is unknown.
const formula::Formula* WorkbookAccess::FormulaAt(const formula::CellKey& cell, formula::Offset* offset) const {
    const int s = book_->SheetOfId(cell.sheet);
    if (!s)
        return nullptr;
    const Worksheet& ws = book_->sheets_[s - 1];
    const CellRec* rec = ws.Find(cell.row, cell.col);
    const FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr;
    if (offset)
        *offset = slot ? slot->offset : formula::Offset{};
    return slot ? slot->compiled.get() : nullptr;
}

void WorkbookAccess::StoreResult(const formula::CellKey& cell, const formula::Value& value) {
    const int s = book_->SheetOfId(cell.sheet);
    if (!s)
        return;
    Worksheet& ws = book_->sheets_[s - 1];
    CellRec* rec = ws.Find(cell.row, cell.col);
    // A result for a cell that no longer holds a formula is dropped.
    if (FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr) {
        slot->cached = FromEngine(value);
        // The record repeats the kind of the cached value, so both must change together.
        rec->kind = uint8_t(slot->cached.kind);
    }
}

// Returns the result if it is a number, otherwise 0; the full value is in the slot. Without a
// compiled formula nothing is stored and the hint is not filled.
double WorkbookAccess::EvaluateAndStore(const formula::CellKey& cell, CellHint* hint) {
    const int s = book_->SheetOfId(cell.sheet);
    if (!s)
        return 0;
    Worksheet& ws = book_->sheets_[s - 1];
    CellRec* rec = ws.Find(cell.row, cell.col);
    FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr;
    if (!slot || !slot->compiled)
        return 0;
    if (hint) {
        const formula::Formula& f = *slot->compiled;
        hint->address[0] = reinterpret_cast<std::uintptr_t>(rec);
        hint->address[1] = reinterpret_cast<std::uintptr_t>(slot);
        hint->address[2] = reinterpret_cast<std::uintptr_t>(&f);
        hint->address[3] = reinterpret_cast<std::uintptr_t>(f.Tokens().data());
    }
    // The formula reads other cells but never stores one: the record and the slot stay where they
    // are while it runs.
    const formula::Value v = slot->compiled->Evaluate(cell, *this, slot->offset);
    slot->cached = FromEngine(v);
    rec->kind = uint8_t(slot->cached.kind);
    return v.IsNumber() ? v.NumberValue() : 0;
}

namespace {

// A sheet of this many pieces of rows is searched for its formulas on several cores: a bill's
// sheet holds millions of cells for a hundred thousand formulas.
constexpr size_t kRowsAPiece = 1024;
constexpr size_t kPiecesOnSeveralCores = 8;

} // namespace

void WorkbookAccess::ForEachFormula(const FormulaVisitor& visit) const {
    for (const Worksheet& ws : book_->sheets_) {
        const int id = ws.id;
        const size_t rows = ws.Rows().size();
        if (ws.FormulaCount() == 0)
            continue;
        // The limit is 8 × 1024 = 8192 rows; a shorter sheet is walked directly.
        if (rows < kPiecesOnSeveralCores * kRowsAPiece) {
            ws.ForEachFormula([&](int r, int c, const FormulaSlot& slot) {
                if (slot.compiled)
                    visit(formula::CellKey{id, r, c}, *slot.compiled, slot.offset);
            });
            continue;
        }
        // Found in pieces of rows, then visited in the sheet's order on the calling thread.
        struct Found {
            formula::CellKey cell;
            const formula::Formula* formula;
            formula::Offset offset;
        };
        // Rounded up so that the last, partly filled piece counts: 10000 rows make 10 pieces, the
        // last holding 784.
        std::vector<std::vector<Found>> pieces((rows + kRowsAPiece - 1) / kRowsAPiece);
        // Each piece appends only to its own list, so the threads need no lock. The visitor is not
        // called here and need not be thread-safe.
        ForEachInParallel(pieces.size(), 2, 1, [&](size_t piece) {
            for (size_t r = piece * kRowsAPiece; r < std::min(rows, (piece + 1) * kRowsAPiece); ++r)
                for (const CellRec& c : ws.Rows()[r].cells)
                    if (const FormulaSlot* slot = ws.Formula(c); slot && slot->compiled)
                        pieces[piece].push_back(
                            Found{formula::CellKey{id, int(r) + 1, int(c.col)}, slot->compiled.get(),
                                  slot->offset});
        });
        for (const std::vector<Found>& piece : pieces)
            for (const Found& f : piece)
                visit(f.cell, *f.formula, f.offset);
    }
}

void WorkbookAccess::ForEachFormulaIn(const formula::Area& area, const FormulaVisitor& visit) const {
    const int s = book_->SheetOfId(area.sheet);
    if (!s)
        return;
    const Worksheet& ws = book_->sheets_[s - 1];
    ForEachRecord(ws, area.rect, [&](int r, const CellRec& rec) {
        if (const FormulaSlot* slot = ws.Formula(rec); slot && slot->compiled)
            visit(formula::CellKey{area.sheet, r, rec.col}, *slot->compiled, slot->offset);
    });
}

} // namespace sheet
