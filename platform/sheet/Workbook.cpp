/*
 * Keeps a workbook's sheets and cells and carries changes to them on to the calculation engine and
 * the listeners. A typed entry is sorted by StoreEntry into a formula, which is compiled and
 * stored, or a value, which goes through SetValueSRC; both paths tell the engine first and end in
 * Touched, which marks the workbook modified and signals the change. Callers name sheets by
 * position from 1, with 0 for the active one, while the engine is addressed by sheet id. Copying,
 * restoring and undoing all go through CopyStateFrom, so a new piece of workbook state has to be
 * added there to survive them.
 */
#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"

namespace sheet {

namespace {

QString DefaultSheetName(int n) {
    return QStringLiteral("Feuil%1").arg(n);
}

// Built on the sheet's id rather than its position, so a cell keeps its key when sheets are
// inserted or deleted before it.
formula::CellKey Key(const Worksheet& ws, int row, int col) {
    return {ws.id, row, col};
}

} // namespace

// Runs as a base of Workbook, before the body of that constructor: the parts receive a book that
// has neither its access_ nor its first sheet yet, so their constructors must not use either.
WorkbookState::WorkbookState(Workbook& book)
    : selections_(book), display_(book), formats_(book), layout_(book), objects_(book), definedNames_(book),
      protection_(book), calc_(book), ranges_(book), print_(book) {}

Workbook::Workbook(QObject* parent) : QObject(parent), WorkbookState(*this) {
    access_ = std::make_unique<WorkbookAccess>(*this);
    Calc().ConnectRecalcEvents();
    palette_ = WorkbookFormats::DefaultPalette();
    // A workbook starts with one sheet and DeleteSheets refuses to take the last one, so there is
    // a sheet for the active number to resolve to.
    sheets_.emplace_back();
    sheets_.back().name = DefaultSheetName(1);
    sheets_.back().id = NewSheetId();
}

Workbook::~Workbook() = default;

// The copy has no parent and no undo point of its own, so undo points do not chain. The modified
// flag is set directly, without a signal.
std::unique_ptr<Workbook> Workbook::Clone() const {
    auto copy = std::make_unique<Workbook>();
    copy->CopyStateFrom(*this);
    copy->modified_ = modified_;
    return copy;
}

void Workbook::RestoreFrom(const Workbook& other) {
    if (&other == this)
        return;
    CopyStateFrom(other);
    // Restoring counts as a change: the workbook ends up modified even when the state it took came
    // from an unmodified one.
    Touched(0, Range::All());
}

void Workbook::RestoreFrom(Workbook&& other) {
    // Moving from itself would first empty its own sheets.
    if (&other == this)
        return;
    MoveStateFrom(other);
    // The other's engine knows these very formulas: it comes along rather than registering them
    // all again.
    Calc().TakeCalculationFrom(other);
    Touched(0, Range::All());
}

// Unlike RestoreFrom, this neither marks the workbook modified nor signals a change. The caller
// states whether the results stored in the cells can be taken as current.
void Workbook::TakeStateFrom(Workbook&& o, bool resultsCurrent) {
    MoveStateFrom(o);
    Calc().ResetCalculation(resultsCurrent);
}

void Workbook::MoveStateFrom(Workbook& o) {
    // The sheets are set aside first so that CopyStateFrom copies only a blank placeholder instead
    // of every cell; the real sheets then replace it. The source is left with that one blank
    // sheet. The calculation state set by CopyStateFrom belongs to the placeholder, so both
    // callers settle it again afterwards.
    std::vector<Worksheet> sheets = std::move(o.sheets_);
    o.sheets_.clear();
    o.sheets_.emplace_back();
    CopyStateFrom(o);
    sheets_ = std::move(sheets);
}

void Workbook::SetUndoPoint() {
    // Undo looks at formatPoint_ first, so an older one left here would be undone in place of this
    // newer point.
    formatPoint_.reset();
    undoPoint_ = Clone();
}

bool Workbook::Undo() {
    if (formatPoint_) {
        // The point is taken out of its member before use, so it serves once. A format point goes
        // ahead of the full one and leaves undoPoint_ where it is.
        const std::shared_ptr<const FormatUndoPoint> point = std::move(formatPoint_);
        RestoreFormats(*point);
        return true;
    }
    if (!undoPoint_)
        return false;
    // Held locally while restoring. With neither kind of point left, the next call returns false.
    const std::unique_ptr<Workbook> point = std::move(undoPoint_);
    RestoreFrom(*point);
    return true;
}

void Workbook::CopyStateFrom(const Workbook& o) {
    // Asked first: it brings the formulas of `o` up to date, so the copy takes them as they are.
    const bool waiting = o.Calc().ResultsWaiting();
    // A look kept of other sheets than these would land on the wrong rows.
    formatPoint_.reset();
    sheets_ = o.sheets_;
    active_ = o.active_;
    showTabs_ = o.showTabs_;
    styles_ = o.styles_;
    palette_ = o.palette_;
    defaultFontName_ = o.defaultFontName_;
    defaultFontSize20_ = o.defaultFontSize20_;
    names_ = o.names_;
    // Follows every replacement of names_, here as in DeleteSheets and ClearWorkbook.
    definedNames_.Changed();
    allowInCellEditing_ = o.allowInCellEditing_;
    allowResize_ = o.allowResize_;
    allowDragFill_ = o.allowDragFill_;
    allowEditHeadings_ = o.allowEditHeadings_;
    nextSheetId_ = o.nextSheetId_;
    nextObjectId_ = o.nextObjectId_;
    autoRecalc_ = o.autoRecalc_;
    iteration_ = o.iteration_;
    maxIterations_ = o.maxIterations_;
    maxChange_ = o.maxChange_;
    // The copied results count as current only if the source had none waiting. The flags modified_
    // and repaint_ and the undo point are left as they were.
    Calc().ResetCalculation(!waiting);
}

// ---- helpers ---------------------------------------------------------------------------------

int WorkbookState::Resolve(int sheet) const {
    // Sheet numbers run from 1 to the number of sheets; 0 stands for the active one. Anything else
    // fails, so the result less one is a valid index into sheets_.
    if (sheet == 0)
        return active_;
    if (sheet < 1 || sheet > int(sheets_.size()))
        Fail(err::NoSuchSheet);
    return sheet;
}

Worksheet& Workbook::SheetAt(int sheet) {
    // The reference points into the sheets_ vector: inserting or deleting sheets can leave it
    // dangling, so fetch it again afterwards.
    return sheets_[Resolve(sheet) - 1];
}
const Worksheet& Workbook::SheetAt(int sheet) const {
    return sheets_[Resolve(sheet) - 1];
}

int Workbook::SheetOfId(int id) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].id == id)
            return int(i) + 1;
    // 0 means no sheet has this id. Test for it before passing the result on, since SheetAt would
    // take 0 as the active sheet.
    return 0;
}

size_t Workbook::FormulaCount() const {
    size_t n = 0;
    for (const auto& ws : sheets_)
        n += ws.FormulaCount();
    return n;
}

void WorkbookState::Check(int row, int col) {
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        Fail(err::InvalidArgument);
}

// Both corners must lie on the sheet and be in order: rows 5 to 3 fail rather than being swapped.
void WorkbookState::Check(const Range& r) {
    Check(r.row1, r.col1);
    Check(r.row2, r.col2);
    if (r.row1 > r.row2 || r.col1 > r.col2)
        Fail(err::InvalidArgument);
}

void Workbook::Dirty() {
    // The signal goes out only when the flag turns on, not at each later edit.
    if (!modified_) {
        modified_ = true;
        emit ModifiedChanged(true);
    }
}

// Sheet 0 is passed for changes to the whole workbook, whereas in the callers' arguments it means
// the active sheet; hence they resolve a sheet number before passing it here. With repainting off
// the workbook is still marked modified, and only the Changed signal is held back.
void Workbook::Touched(int sheet, const Range& range) {
    Dirty();
    if (repaint_)
        emit Changed(sheet, range);
}

void Workbook::ValuesChanged(int sheet, const Range& range) {
    // Without formulas nothing can depend on the values, so the engine is not told. Otherwise it
    // hears before the Changed signal goes out, as a single cell or as an area.
    if (FormulaCount() > 0) {
        const Worksheet& ws = SheetAt(sheet);
        if (range.row1 == range.row2 && range.col1 == range.col2)
            access_->Recalc().ValueChanged(Key(ws, range.row1, range.col1));
        else
            access_->Recalc().AreaChanged(
                formula::Area{ws.id, formula::Rect{range.row1, range.col1, range.row2, range.col2}});
    }
    Touched(Resolve(sheet), range);
}

void Workbook::RequireUnlocked(int sheet, const Range& range, const QString& message) const {
    if (Protection().RangeHasLockedCells(sheet, range))
        Fail(err::LockedCells, message);
}

// ---- sheets -----------------------------------------------------------------------------------

void Workbook::SetNumSheets(int count) {
    // Sheets are added or removed at the end: going from 3 to 5 inserts 2 at position 4, going
    // back deletes 2 from position 4.
    if (count < 1 || count > 256)
        Fail(err::InvalidArgument);
    if (count > NumSheets())
        InsertSheets(NumSheets() + 1, count - NumSheets());
    else if (count < NumSheets())
        DeleteSheets(count + 1, NumSheets() - count);
}

void Workbook::SetSheet(int sheet) {
    const int s = Resolve(sheet);
    if (s == active_)
        return;
    // Changing the active sheet has its own signal and does not mark the workbook modified.
    active_ = s;
    emit SheetChanged(s);
}

QString Workbook::SheetName(int sheet) const {
    return SheetAt(sheet).name;
}

// Ignores case, which also makes names differing only in case duplicates. 0 means not found.
int Workbook::SheetIndex(const QString& name) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

void Workbook::SetSheetName(int sheet, const QString& name) {
    const int s = Resolve(sheet);
    // The characters refused anywhere in a name are [ ] : * ? / and the backslash; an apostrophe
    // is refused only at the start.
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.trimmed().isEmpty() || name.size() > 31 || name.contains(bad) || name.startsWith(u'\''))
        Fail(err::InvalidArgument, QStringLiteral("Nom d'onglet incorrect"));
    const int other = SheetIndex(name);
    // Finding the sheet itself is allowed, so "Feuil1" can become "FEUIL1".
    if (other != 0 && other != s)
        Fail(err::DuplicateSheetName);
    sheets_[s - 1].name = name;
    Calc().RelinkSheetReferences();
    Touched(s, Range::All());
}

void Workbook::InsertSheets(int position, int count) {
    if (position < 1 || position > NumSheets() + 1 || count < 1 || NumSheets() + count > 256)
        Fail(err::InvalidArgument);
    std::vector<Worksheet> fresh(count);
    // Numbering starts after the current count and skips names in use. With 2 sheets,
    // InsertSheets(2, 2) tries "Feuil3" and "Feuil4" and puts them at positions 2 and 3.
    int n = NumSheets();
    for (auto& ws : fresh) {
        QString name;
        do
            name = DefaultSheetName(++n);
        while (SheetIndex(name) != 0);
        ws.name = name;
        ws.id = NewSheetId();
        sheets_.insert(sheets_.begin() + (position - 1) + (&ws - fresh.data()), ws);
    }
    // Keeps the same sheet active: in that example, active sheet 2 has moved to position 4.
    if (active_ >= position)
        active_ += count;
    Calc().RelinkSheetReferences();
    Touched(0, Range::All());
}

void Workbook::DeleteSheets(int position, int count) {
    if (position < 1 || count < 1 || position + count - 1 > NumSheets() || count >= NumSheets())
        Fail(err::InvalidArgument);
    // Ids and names are noted before the erase, because the formulas are told of both further
    // down.
    std::vector<int> ids;
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        ids.push_back(sheets_[position - 1 + i].id);
        names.push_back(sheets_[position - 1 + i].name);
    }
    sheets_.erase(sheets_.begin() + (position - 1), sheets_.begin() + (position - 1 + count));
    // A name hosted by a deleted sheet is not dropped but moves to the first remaining sheet, so
    // its host id stays valid.
    for (auto& [key, entry] : names_)
        if (std::find(ids.begin(), ids.end(), entry.hostSheetId) != ids.end())
            entry.hostSheetId = sheets_.front().id;
    definedNames_.Changed();
    // An active sheet after the deleted ones keeps its place; a deleted one hands over to the
    // sheet now at `position`, or to the last. Deleting 2 and 3 of 4 turns active 4 into 2, and
    // active 3 also into 2.
    if (active_ >= position + count)
        active_ -= count;
    else if (active_ >= position)
        active_ = std::min(position, NumSheets());
    std::vector<formula::Area> gone;
    for (int id : ids)
        gone.push_back(formula::Area{id, formula::Rect{1, 1, kMaxRows, kMaxCols}});
    Calc().FormulasReplaced(gone, [&](formula::Formula& f, int) {
        bool changed = false;
        // The call stands left of the ||, so each deleted sheet is reported to the formula even
        // after one has changed it.
        for (size_t i = 0; i < ids.size(); ++i)
            changed = f.SheetDeleted(ids[i], names[i]) || changed;
        return changed;
    });
    Touched(0, Range::All());
}

void Workbook::SetShowTabs(bool on) {
    showTabs_ = on;
    Touched(0, Range::All());
}

void Workbook::ClearWorkbook(bool keepPageSetup) {
    // Only the format point is dropped: undoPoint_ stays, so a point set earlier can still bring
    // the old contents back.
    formatPoint_.reset();
    // Copied by value, since the sheet holding it is about to be destroyed.
    const PageSetup page = sheets_[active_ - 1].page;
    sheets_.clear();
    sheets_.emplace_back();
    sheets_.back().name = DefaultSheetName(1);
    sheets_.back().id = NewSheetId();
    if (keepPageSetup)
        sheets_.back().page = page;
    active_ = 1;
    // The objects went with their sheets: the next ones are numbered from 1, as in a new workbook.
    nextObjectId_ = 1;
    styles_.Clear();
    names_.clear();
    definedNames_.Changed();
    palette_ = WorkbookFormats::DefaultPalette();
    // Comes after the sheets, styles and names are replaced, so the engine is rebuilt on the
    // emptied workbook.
    access_->Recalc().Rebuild();
    Touched(0, Range::All());
}

// ---- extents ----------------------------------------------------------------------------------

void Workbook::SetMaxRow(int rows, int sheet) {
    if (rows < 1 || rows > kMaxRows)
        Fail(err::InvalidArgument);
    // Only the extent changes here; cells beyond it are not removed.
    SheetAt(sheet).maxRow = rows;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetMaxCol(int cols, int sheet) {
    if (cols < 1 || cols > kMaxCols)
        Fail(err::InvalidArgument);
    SheetAt(sheet).maxCol = cols;
    Touched(Resolve(sheet), Range::All());
}

// ---- cells ------------------------------------------------------------------------------------

CellValue Workbook::ValueSRC(int sheet, int row, int col) const {
    Check(row, col);
    return SheetAt(sheet).Value(row, col);
}

// Adds up numbers only: texts and logicals are skipped, and an error met in any range gives
// nullopt instead of a sum. A cell covered by two ranges counts twice.
std::optional<double> Workbook::SumOfRanges(int sheet, const std::vector<Range>& ranges) const {
    const Worksheet& ws = SheetAt(sheet);
    double sum = 0;
    for (const Range& range : ranges) {
        Check(range);
        // Only the rows and cells that exist are visited: a whole column costs its used rows.
        const int lastRow = std::min(range.row2, ws.RowCount());
        for (int r = range.row1; r <= lastRow; ++r) {
            const RowRec* row = ws.RowAt(r);
            if (!row)
                continue;
            // Jumps to the first cell at or after the left column; this relies on each row keeping
            // its cells sorted by column.
            auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), range.col1,
                                         [](const CellRec& c, int col) { return int(c.col) < col; });
            for (; cell != row->cells.end() && int(cell->col) <= range.col2; ++cell) {
                const CellValue value = ws.Value(*cell);
                if (value.kind == CellKind::Error)
                    return std::nullopt;
                if (value.kind == CellKind::Number)
                    sum += value.number;
            }
        }
    }
    return sum;
}

void Workbook::SetValueSRC(int sheet, int row, int col, const CellValue& value) {
    Check(row, col);
    Worksheet& ws = SheetAt(sheet);
    CellRec* rec = ws.Find(row, col);
    // The engine is told while the cell still holds its formula, before the new value overwrites
    // it.
    if (rec && (rec->flags & kHasFormula))
        access_->Recalc().FormulaRemoved(Key(ws, row, col));
    if (value.kind == CellKind::Empty) {
        // Clearing a cell that does not exist changes nothing, so the workbook is not marked
        // modified.
        if (!rec)
            return;
        ws.ClearContents(*rec);
        // The record goes only if its style is the one the position would have without it. A cell
        // with its own style stays, empty, so its look is not lost.
        if (rec->style == ws.FallbackStyle(row, col))
            ws.Erase(row, col);
    } else {
        ws.SetValue(rec ? *rec : ws.Touch(row, col), value);
    }
    ValuesChanged(sheet, Range::Cell(row, col));
}

QString Workbook::TextSRC(int sheet, int row, int col) const {
    Check(row, col);
    const Worksheet& ws = SheetAt(sheet);
    const CellRec* rec = ws.Find(row, col);
    // A cell without a record still takes the style its position falls back on, and an empty value
    // is formatted with that style's number format.
    const uint32_t style = rec ? rec->style : ws.FallbackStyle(row, col);
    const CellValue v = rec ? ws.Value(*rec) : CellValue{};
    return FormatValue(v, styles_.Code(styles_.At(style).numberFormat));
}

void Workbook::SetTextSRC(int sheet, int row, int col, const QString& text) {
    // The text is stored as it stands: "12" stays text here, while StoreEntry may read it as a
    // number. An empty text clears the cell.
    SetValueSRC(sheet, row, col, text.isEmpty() ? CellValue{} : CellValue::Text(text));
}

double Workbook::NumberSRC(int sheet, int row, int col) const {
    const CellValue v = ValueSRC(sheet, row, col);
    // A logical gives its stored number; text, errors and empty cells give 0. TryNumberSRC tells
    // these cases from a true 0, and returns nullopt for logicals too.
    return v.kind == CellKind::Number || v.kind == CellKind::Logical ? v.number : 0.0;
}

std::optional<double> Workbook::TryNumberSRC(int sheet, int row, int col) const {
    const CellValue v = ValueSRC(sheet, row, col);
    if (v.kind != CellKind::Number)
        return std::nullopt;
    return v.number;
}

void Workbook::SetNumberSRC(int sheet, int row, int col, double number) {
    SetValueSRC(sheet, row, col, CellValue::Number(number));
}

void Workbook::SetLogicalSRC(int sheet, int row, int col, bool value) {
    SetValueSRC(sheet, row, col, CellValue::Logical(value));
}

QString Workbook::FormulaSRC(int sheet, int row, int col) const {
    Check(row, col);
    const Worksheet& ws = SheetAt(sheet);
    const CellRec* rec = ws.Find(row, col);
    const FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr;
    // The text comes back without its leading "=", which EntrySRC adds.
    if (!slot || !slot->compiled)
        return {};
    return slot->compiled->ToText(Key(ws, row, col), *access_, formula::Notation::A1, slot->offset);
}

void Workbook::StoreFormula(int sheet, int row, int col, std::shared_ptr<formula::Formula> f) {
    Worksheet& ws = SheetAt(sheet);
    FormulaSlot slot;
    slot.compiled = std::move(f);
    // The formula is in the cell before the engine hears of it. FormulaSet takes the place of
    // ValuesChanged here, so only Touched follows.
    ws.SetFormulaAt(row, ws.Touch(row, col), std::move(slot));
    access_->Recalc().FormulaSet(Key(ws, row, col));
    Touched(Resolve(sheet), Range::Cell(row, col));
}

void Workbook::SetFormulaSRC(int sheet, int row, int col, const QString& text) {
    Check(row, col);
    Worksheet& ws = SheetAt(sheet);
    QString body = text;
    // The leading "=" is optional.
    if (body.startsWith(u'='))
        body.remove(0, 1);
    formula::Formula f;
    try {
        f = formula::Formula::Compile(body, Key(ws, row, col), *access_);
    } catch (const basic::Error&) {
        // A text that does not compile empties a cell that held a formula, so the old one does not
        // go on calculating; a cell with a plain value keeps it. The error goes on to the caller
        // either way.
        if (CellRec* rec = ws.Find(row, col); rec && (rec->flags & kHasFormula))
            SetValueSRC(sheet, row, col, {});
        throw;
    }
    StoreFormula(sheet, row, col, std::make_shared<formula::Formula>(std::move(f)));
}

// The text to edit, as opposed to the displayed one of TextSRC: the number format plays no part.
QString Workbook::EntrySRC(int sheet, int row, int col) const {
    Check(row, col);
    const Worksheet& ws = SheetAt(sheet);
    const CellRec* rec = ws.Find(row, col);
    if (!rec)
        return {};
    if (rec->flags & kHasFormula)
        return u'=' + FormulaSRC(sheet, row, col);
    const CellValue v = ws.Value(*rec);
    switch (v.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Text:
        return v.text;
    case CellKind::Logical:
        return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::Error:
        return ErrorText(ErrorValue(int(v.number)));
    case CellKind::Number:
        break;
    }
    // Up to 15 significant digits, with the decimal separator in use and a capital E: with a
    // comma, 1.5e+20 becomes "1,5E+20".
    QString s = QString::number(v.number, 'g', 15);
    s.replace(u'.', Separators().decimal);
    return s.replace(u'e', u'E');
}

void Workbook::StoreEntry(int sheet, int row, int col, const QString& entry) {
    // Tested before the text format, so "=A1" is compiled even in a cell formatted "@". A lone "="
    // is not a formula and goes on as a value.
    if (entry.startsWith(u'=') && entry.size() > 1) {
        SetFormulaSRC(sheet, row, col, entry.mid(1));
        return;
    }
    CellValue v;
    // A cell formatted as text ("@") takes whatever is typed as text.
    const bool asText = Formats().NumberFormatSRC(sheet, row, col) == u"@";
    if (entry.isEmpty())
        v = {};
    else if (asText)
        v = CellValue::Text(entry);
    else if (const int e = ErrorFromText(entry.trimmed()))
        v = CellValue::Error(ErrorValue(e));
    else if (!ParseEntryValue(entry, v))
        v = CellValue::Text(entry);
    SetValueSRC(sheet, row, col, v);
}

void Workbook::SetEntrySRC(int sheet, int row, int col, const QString& entry, bool asUser) {
    Check(row, col);
    // Protection is checked only for entries made as the user; other callers write to locked cells
    // too.
    if (asUser)
        RequireUnlocked(sheet, Range::Cell(row, col), {});
    StoreEntry(sheet, row, col, entry);
}

CellKind Workbook::TypeSRC(int sheet, int row, int col) const {
    return ValueSRC(sheet, row, col).kind;
}

bool Workbook::HasFormulaSRC(int sheet, int row, int col) const {
    return FormulaSlotSRC(sheet, row, col) != nullptr;
}

// The slot belongs to the sheet, and null means the cell has no formula. Do not keep the pointer
// across edits of the sheet.
const FormulaSlot* Workbook::FormulaSlotSRC(int sheet, int row, int col) const {
    Check(row, col);
    const Worksheet& ws = SheetAt(sheet);
    const CellRec* rec = ws.Find(row, col);
    return rec ? ws.Formula(*rec) : nullptr;
}

void Workbook::SetCachedValueSRC(int sheet, int row, int col, const CellValue& value) {
    Worksheet& ws = SheetAt(sheet);
    CellRec* rec = ws.Find(row, col);
    // Only a formula cell takes a cached value; any other is left alone. The record's kind is
    // updated along with the slot so the two agree. Nothing is signalled or marked modified.
    if (FormulaSlot* slot = rec ? ws.Formula(*rec) : nullptr) {
        slot->cached = value;
        rec->kind = uint8_t(value.kind);
    }
}

// ---- selection and view ---------------------------------------------------------------------

void Workbook::SetActiveCell(int row, int col, int sheet) {
    Check(row, col);
    SheetView& v = SheetAt(sheet).view;
    if (v.activeRow == row && v.activeCol == col)
        return;
    v.activeRow = row;
    v.activeCol = col;
    // Moving the active cell within the selection keeps the selection; moving it outside reduces
    // the selection to that cell.
    bool inside = false;
    for (const Range& r : v.selection)
        inside = inside || r.Contains(row, col);
    if (!inside)
        v.selection = {Range::Cell(row, col)};
    emit SelectionChanged(Resolve(sheet));
}

void Workbook::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

void Workbook::SetRepaint(bool on) {
    repaint_ = on;
    // One signal for the whole workbook makes up for those held back by Touched while repainting
    // was off.
    if (on)
        emit Changed(0, Range::All());
}

} // namespace sheet
