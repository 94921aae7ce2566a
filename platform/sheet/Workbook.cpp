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

formula::CellKey Key(const Worksheet& ws, int row, int col) {
    return {ws.id, row, col};
}

Range Normalized(int r1, int c1, int r2, int c2) {
    return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

} // namespace

Workbook::Workbook(QObject* parent) : QObject(parent), access_(std::make_unique<WorkbookAccess>(*this)) {
    ConnectRecalcEvents();
    palette_ = DefaultPalette();
    sheets_.emplace_back();
    sheets_.back().name = DefaultSheetName(1);
    sheets_.back().id = NewSheetId();
}

Workbook::~Workbook() = default;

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
    Touched(0, Range::All());
}

void Workbook::TakeStateFrom(Workbook&& o, bool resultsCurrent) {
    std::vector<Worksheet> sheets = std::move(o.sheets_);
    o.sheets_.clear();
    o.sheets_.emplace_back();
    CopyStateFrom(o);
    sheets_ = std::move(sheets);
    ResetCalculation(resultsCurrent);
}

void Workbook::SetUndoPoint() {
    undoPoint_ = Clone();
}

bool Workbook::Undo() {
    if (!undoPoint_)
        return false;
    const std::unique_ptr<Workbook> point = std::move(undoPoint_);
    RestoreFrom(*point);
    return true;
}

void Workbook::CopyStateFrom(const Workbook& o) {
    sheets_ = o.sheets_;
    active_ = o.active_;
    showTabs_ = o.showTabs_;
    styles_ = o.styles_;
    palette_ = o.palette_;
    defaultFontName_ = o.defaultFontName_;
    defaultFontSize20_ = o.defaultFontSize20_;
    names_ = o.names_;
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
    ResetCalculation(!o.access_->Recalc().HasPending());
}

void Workbook::ResetCalculation(bool resultsCurrent) {
    access_ = std::make_unique<WorkbookAccess>(*this);
    ConnectRecalcEvents();
    formula::RecalcManager& recalc = access_->Recalc();
    recalc.SetTimeLimit(recalcTimeLimitMs_);
    recalc.SetAutoRecalc(false);
    recalc.SetIteration(iteration_, maxIterations_, maxChange_);
    if (resultsCurrent)
        recalc.RebuildKeepingResults();
    else
        recalc.Rebuild();
    recalc.SetAutoRecalc(autoRecalc_);
}

// ---- helpers ---------------------------------------------------------------------------------

int Workbook::Resolve(int sheet) const {
    if (sheet == 0)
        return active_;
    if (sheet < 1 || sheet > int(sheets_.size()))
        Fail(err::NoSuchSheet);
    return sheet;
}

Worksheet& Workbook::SheetAt(int sheet) {
    return sheets_[Resolve(sheet) - 1];
}
const Worksheet& Workbook::SheetAt(int sheet) const {
    return sheets_[Resolve(sheet) - 1];
}

int Workbook::SheetOfId(int id) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].id == id)
            return int(i) + 1;
    return 0;
}

size_t Workbook::FormulaCount() const {
    size_t n = 0;
    for (const auto& ws : sheets_)
        n += ws.FormulaCount();
    return n;
}

void Workbook::Check(int row, int col) const {
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        Fail(err::InvalidArgument);
}

void Workbook::Check(const Range& r) const {
    Check(r.row1, r.col1);
    Check(r.row2, r.col2);
    if (r.row1 > r.row2 || r.col1 > r.col2)
        Fail(err::InvalidArgument);
}

void Workbook::Dirty() {
    if (!modified_) {
        modified_ = true;
        emit ModifiedChanged(true);
    }
}

void Workbook::Touched(int sheet, const Range& range) {
    Dirty();
    if (repaint_)
        emit Changed(sheet, range);
}

void Workbook::ValuesChanged(int sheet, const Range& range) {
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

void Workbook::AdjustFormulasAt(
    const std::function<bool(formula::Formula&, int, int, int, const QString*)>& change,
    const std::vector<FormulaAt>* cells) {
    auto adjust = [&](std::shared_ptr<formula::Formula>& f, int host, int row, int col, const QString* name) {
        if (!f)
            return;
        if (f.use_count() > 1) {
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
            adjust(c.slot->compiled, c.cell.sheet, c.cell.row, c.cell.col, nullptr);
    } else {
        for (auto& ws : sheets_)
            ws.ForEachFormula(
                [&](int r, int c, FormulaSlot& slot) { adjust(slot.compiled, ws.id, r, c, nullptr); });
    }
    for (auto& [key, entry] : names_)
        adjust(entry.compiled, entry.hostSheetId, 0, 0, &entry.name);
}

void Workbook::RelinkSheetReferences() {
    // No cell moves: only the relinked formulas and names are registered again.
    FormulasReplaced({}, [&](formula::Formula& f, int) { return f.RelinkSheets(*access_); });
}

void Workbook::RequireUnlocked(int sheet, const Range& range, const QString& message) const {
    if (RangeHasLockedCells(sheet, range))
        Fail(err::LockedCells, message);
}

bool Workbook::RangeHasLockedCells(int sheet, const Range& range) const {
    const Worksheet& ws = SheetAt(sheet);
    if (!ws.protectedOn)
        return false;
    auto locked = [&](uint32_t style) { return styles_.At(style).locked; };
    bool anyColLocked = false;
    for (int c = range.col1; c <= range.col2; ++c)
        anyColLocked = anyColLocked || locked(ws.ColAt(c).style);
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r) {
        const RowRec& row = ws.Rows()[r - 1];
        int covered = 0;
        for (const CellRec& c : row.cells) {
            if (c.col < range.col1 || c.col > range.col2)
                continue;
            ++covered;
            if (locked(c.style))
                return true;
        }
        if (covered == range.Cols())
            continue;
        if (row.hasStyle) {
            if (locked(row.style))
                return true;
        } else if (anyColLocked) {
            for (int c = range.col1; c <= range.col2; ++c)
                if (!ws.Find(r, c) && locked(ws.ColAt(c).style))
                    return true;
        }
    }
    return range.row2 > last && anyColLocked;
}

// ---- sheets -----------------------------------------------------------------------------------

void Workbook::SetNumSheets(int count) {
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
    active_ = s;
    emit SheetChanged(s);
}

QString Workbook::SheetName(int sheet) const {
    return SheetAt(sheet).name;
}

int Workbook::SheetIndex(const QString& name) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

void Workbook::SetSheetName(int sheet, const QString& name) {
    const int s = Resolve(sheet);
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.trimmed().isEmpty() || name.size() > 31 || name.contains(bad) || name.startsWith(u'\''))
        Fail(err::InvalidArgument, QStringLiteral("Nom d'onglet incorrect"));
    const int other = SheetIndex(name);
    if (other != 0 && other != s)
        Fail(err::DuplicateSheetName);
    sheets_[s - 1].name = name;
    RelinkSheetReferences();
    Touched(s, Range::All());
}

void Workbook::InsertSheets(int position, int count) {
    if (position < 1 || position > NumSheets() + 1 || count < 1 || NumSheets() + count > 256)
        Fail(err::InvalidArgument);
    std::vector<Worksheet> fresh(count);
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
    if (active_ >= position)
        active_ += count;
    RelinkSheetReferences();
    Touched(0, Range::All());
}

void Workbook::DeleteSheets(int position, int count) {
    if (position < 1 || count < 1 || position + count - 1 > NumSheets() || count >= NumSheets())
        Fail(err::InvalidArgument);
    std::vector<int> ids;
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        ids.push_back(sheets_[position - 1 + i].id);
        names.push_back(sheets_[position - 1 + i].name);
    }
    sheets_.erase(sheets_.begin() + (position - 1), sheets_.begin() + (position - 1 + count));
    for (auto& [key, entry] : names_)
        if (std::find(ids.begin(), ids.end(), entry.hostSheetId) != ids.end())
            entry.hostSheetId = sheets_.front().id;
    if (active_ >= position + count)
        active_ -= count;
    else if (active_ >= position)
        active_ = std::min(position, NumSheets());
    std::vector<formula::Area> gone;
    for (int id : ids)
        gone.push_back(formula::Area{id, formula::Rect{1, 1, kMaxRows, kMaxCols}});
    FormulasReplaced(gone, [&](formula::Formula& f, int) {
        bool changed = false;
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
    const PageSetup page = sheets_[active_ - 1].page;
    sheets_.clear();
    sheets_.emplace_back();
    sheets_.back().name = DefaultSheetName(1);
    sheets_.back().id = NewSheetId();
    if (keepPageSetup)
        sheets_.back().page = page;
    active_ = 1;
    styles_.Clear();
    names_.clear();
    palette_ = DefaultPalette();
    access_->Recalc().Rebuild();
    Touched(0, Range::All());
}

// ---- extents ----------------------------------------------------------------------------------

void Workbook::SetMaxRow(int rows, int sheet) {
    if (rows < 1 || rows > kMaxRows)
        Fail(err::InvalidArgument);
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
    if (rec && (rec->flags & kHasFormula))
        access_->Recalc().FormulaRemoved(Key(ws, row, col));
    if (value.kind == CellKind::Empty) {
        if (!rec)
            return;
        ws.ClearContents(*rec);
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
    const uint32_t style = rec ? rec->style : ws.FallbackStyle(row, col);
    const CellValue v = rec ? ws.Value(*rec) : CellValue{};
    return FormatValue(v, styles_.Code(styles_.At(style).numberFormat));
}

void Workbook::SetTextSRC(int sheet, int row, int col, const QString& text) {
    SetValueSRC(sheet, row, col, text.isEmpty() ? CellValue{} : CellValue::Text(text));
}

double Workbook::NumberSRC(int sheet, int row, int col) const {
    const CellValue v = ValueSRC(sheet, row, col);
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
    if (!slot || !slot->compiled)
        return {};
    return slot->compiled->ToText(Key(ws, row, col), *access_);
}

void Workbook::StoreFormula(int sheet, int row, int col, std::shared_ptr<formula::Formula> f) {
    Worksheet& ws = SheetAt(sheet);
    FormulaSlot slot;
    slot.compiled = std::move(f);
    ws.SetFormula(ws.Touch(row, col), std::move(slot));
    access_->Recalc().FormulaSet(Key(ws, row, col));
    Touched(Resolve(sheet), Range::Cell(row, col));
}

void Workbook::SetFormulaSRC(int sheet, int row, int col, const QString& text) {
    Check(row, col);
    Worksheet& ws = SheetAt(sheet);
    QString body = text;
    if (body.startsWith(u'='))
        body.remove(0, 1);
    formula::Formula f;
    try {
        f = formula::Formula::Compile(body, Key(ws, row, col), *access_);
    } catch (const basic::Error&) {
        if (CellRec* rec = ws.Find(row, col); rec && (rec->flags & kHasFormula))
            SetValueSRC(sheet, row, col, {});
        throw;
    }
    StoreFormula(sheet, row, col, std::make_shared<formula::Formula>(std::move(f)));
}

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
    QString s = QString::number(v.number, 'g', 15);
    s.replace(u'.', Separators().decimal);
    return s.replace(u'e', u'E');
}

void Workbook::StoreEntry(int sheet, int row, int col, const QString& entry) {
    if (entry.startsWith(u'=') && entry.size() > 1) {
        SetFormulaSRC(sheet, row, col, entry.mid(1));
        return;
    }
    CellValue v;
    // A cell formatted as text ("@") takes whatever is typed as text.
    const bool asText = NumberFormatSRC(sheet, row, col) == u"@";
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

const FormulaSlot* Workbook::FormulaSlotSRC(int sheet, int row, int col) const {
    Check(row, col);
    const Worksheet& ws = SheetAt(sheet);
    const CellRec* rec = ws.Find(row, col);
    return rec ? ws.Formula(*rec) : nullptr;
}

void Workbook::SetCachedValueSRC(int sheet, int row, int col, const CellValue& value) {
    Worksheet& ws = SheetAt(sheet);
    CellRec* rec = ws.Find(row, col);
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
    bool inside = false;
    for (const Range& r : v.selection)
        inside = inside || r.Contains(row, col);
    if (!inside)
        v.selection = {Range::Cell(row, col)};
    emit SelectionChanged(Resolve(sheet));
}

void Workbook::SetSelection(int row1, int col1, int row2, int col2, int sheet) {
    SetSelection(std::vector<Range>{Normalized(row1, col1, row2, col2)}, sheet);
}

void Workbook::SetSelection(const std::vector<Range>& ranges, int sheet) {
    if (ranges.empty())
        Fail(err::InvalidArgument);
    std::vector<Range> norm;
    for (const Range& r : ranges) {
        norm.push_back(Normalized(r.row1, r.col1, r.row2, r.col2));
        Check(norm.back());
    }
    SheetView& v = SheetAt(sheet).view;
    if (v.selection == norm && v.activeRow == norm.front().row1 && v.activeCol == norm.front().col1)
        return;
    v.selection = norm;
    v.activeRow = norm.front().row1;
    v.activeCol = norm.front().col1;
    emit SelectionChanged(Resolve(sheet));
}

QString Workbook::SelectionReference(int sheet) const {
    QStringList parts;
    for (const Range& r : Selection(sheet)) {
        QString p = CellReference(r.row1, r.col1);
        if (r.row1 != r.row2 || r.col1 != r.col2)
            p += u':' + CellReference(r.row2, r.col2);
        parts << p;
    }
    return parts.join(u',');
}

bool Workbook::SelectionCutsMergedCells(int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    for (const Range& sel : ws.view.selection)
        for (const Range& m : ws.merges)
            if (sel.Intersects(m) && !(sel.Contains(m.row1, m.col1) && sel.Contains(m.row2, m.col2)))
                return true;
    return false;
}

void Workbook::ExtendSelectionToMergedCells(int sheet) {
    Worksheet& ws = SheetAt(sheet);
    const std::vector<Range> before = ws.view.selection;
    for (Range& sel : ws.view.selection) {
        bool grown = true;
        while (grown) {
            grown = false;
            for (const Range& m : ws.merges)
                if (sel.Intersects(m) && !(sel.Contains(m.row1, m.col1) && sel.Contains(m.row2, m.col2))) {
                    sel = Normalized(std::min(sel.row1, m.row1), std::min(sel.col1, m.col1),
                                     std::max(sel.row2, m.row2), std::max(sel.col2, m.col2));
                    grown = true;
                }
        }
    }
    if (ws.view.selection != before)
        emit SelectionChanged(Resolve(sheet));
}

void Workbook::SetView(const SheetView& view, int sheet) {
    SheetView& v = SheetAt(sheet).view;
    const bool moved =
        v.selection != view.selection || v.activeRow != view.activeRow || v.activeCol != view.activeCol;
    v = view;
    Touched(Resolve(sheet), Range::All());
    if (moved)
        emit SelectionChanged(Resolve(sheet));
}

void Workbook::SetTopLeft(int topRow, int leftCol, int sheet) {
    Check(topRow, leftCol);
    SheetView& v = SheetAt(sheet).view;
    v.topRow = topRow;
    v.leftCol = leftCol;
}

void Workbook::SetFrozenPanes(int rows, int cols, int sheet) {
    if (rows < 0 || rows >= kMaxRows || cols < 0 || cols >= kMaxCols)
        Fail(err::InvalidArgument);
    SheetView& v = SheetAt(sheet).view;
    v.frozenRows = rows;
    v.frozenCols = cols;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetGridLines(bool shown, int sheet) {
    SheetAt(sheet).view.gridLines = shown;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetZerosShown(bool shown, int sheet) {
    SheetAt(sheet).view.zerosShown = shown;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetZoom(int percent, int sheet) {
    if (percent < 10 || percent > 400)
        Fail(err::InvalidArgument);
    SheetAt(sheet).view.zoom = percent;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetHeadingsShown(bool rowHeadings, bool colHeadings, int sheet) {
    SheetView& v = SheetAt(sheet).view;
    v.rowHeadings = rowHeadings;
    v.colHeadings = colHeadings;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetHeadingSizes(int colHeadingHeight, int rowHeadingWidth, int sheet) {
    SheetView& v = SheetAt(sheet).view;
    v.colHeadingHeight = colHeadingHeight;
    v.rowHeadingWidth = rowHeadingWidth;
    Touched(Resolve(sheet), Range::All());
}

void Workbook::SetRowHeadingText(int row, const QString& text, int sheet) {
    Check(row, 1);
    auto& h = SheetAt(sheet).rowHeadings;
    if (text.isEmpty())
        h.remove(row);
    else
        h[row] = text;
    Touched(Resolve(sheet), Range::Rows(row, row));
}

void Workbook::SetColHeadingText(int col, const QString& text, int sheet) {
    Check(1, col);
    auto& h = SheetAt(sheet).colHeadings;
    if (text.isEmpty())
        h.remove(col);
    else
        h[col] = text;
    Touched(Resolve(sheet), Range::Cols(col, col));
}

void Workbook::ClearRowHeadings(int sheet) {
    SheetAt(sheet).rowHeadings.clear();
    Touched(Resolve(sheet), Range::All());
}

// ---- defined names ----------------------------------------------------------------------------

bool Workbook::IsValidName(const QString& name) {
    if (name.isEmpty() || name.size() > 255)
        return false;
    if (!(name[0].isLetter() || name[0] == u'_' || name[0] == u'\\'))
        return false;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'))
            return false;
    const QString up = name.toUpper();
    if (up == u"TRUE" || up == u"FALSE")
        return false;
    static const QRegularExpression a1(QStringLiteral("^([A-Z]{1,3})([0-9]+)$"));
    if (auto m = a1.match(up); m.hasMatch()) {
        bool ok = false;
        const qlonglong row = m.captured(2).toLongLong(&ok);
        if (ColumnFromLetters(m.captured(1)) > 0 && ok && row >= 1 && row <= kMaxRows)
            return false;
    }
    static const QRegularExpression r1c1(QStringLiteral("^(R[0-9]*)?(C[0-9]*)?$"));
    if (r1c1.match(up).hasMatch())
        return false;
    return true;
}

QString Workbook::NameAt(int index) const {
    if (index < 1 || index > NameCount())
        Fail(err::InvalidArgument);
    auto it = names_.begin();
    std::advance(it, index - 1);
    return it->second.name;
}

bool Workbook::HasName(const QString& name) const {
    return names_.count(name.toLower()) != 0;
}

QString Workbook::DefinedName(const QString& name) const {
    auto it = names_.find(name.toLower());
    if (it == names_.end())
        Fail(err::NoSuchName);
    return it->second.compiled->ToText(formula::CellKey{it->second.hostSheetId, 1, 1}, *access_);
}

void Workbook::SetDefinedName(const QString& name, const QString& definition) {
    if (!IsValidName(name))
        Fail(err::InvalidName);
    QString body = definition;
    if (body.startsWith(u'='))
        body.remove(0, 1);
    const int host = sheets_[active_ - 1].id;
    auto f = std::make_shared<formula::Formula>(
        formula::Formula::Compile(body, formula::CellKey{host, 1, 1}, *access_));
    DefinedNameEntry& e = names_[name.toLower()];
    e.name = name;
    e.compiled = std::move(f);
    e.hostSheetId = host;
    access_->Recalc().NameChanged(name);
    Dirty();
}

void Workbook::DefineNumber(const QString& name, double value) {
    SetDefinedName(name, formula::NumberToCanonicalText(value));
}

void Workbook::DefineText(const QString& name, const QString& text) {
    SetDefinedName(name, u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"');
}

void Workbook::DefineReference(const QString& name, int sheet, int row, int col) {
    Check(row, col);
    SetDefinedName(name, CellReference(row, col, true, SheetName(sheet)));
}

void Workbook::DeleteDefinedName(const QString& name) {
    auto it = names_.find(name.toLower());
    if (it == names_.end())
        Fail(err::NoSuchName);
    bool used = false;
    for (auto& ws : sheets_)
        ws.ForEachFormula([&](int, int, FormulaSlot& slot) {
            used = used || (slot.compiled && slot.compiled->UsesName(name));
        });
    for (const auto& [key, entry] : names_)
        used = used || (key != it->first && entry.compiled->UsesName(name));
    if (used)
        Fail(err::NameInUse);
    names_.erase(it);
    access_->Recalc().NameChanged(name);
    Dirty();
}

void Workbook::RenameDefinedName(const QString& from, const QString& to) {
    auto it = names_.find(from.toLower());
    if (it == names_.end())
        Fail(err::NoSuchName);
    if (!IsValidName(to))
        Fail(err::InvalidName);
    const bool sameName = from.compare(to, Qt::CaseInsensitive) == 0;
    if (!sameName && names_.count(to.toLower()))
        Fail(err::InvalidName, QStringLiteral("Ce nom est déjà défini : %1").arg(to));
    DefinedNameEntry entry = std::move(it->second);
    names_.erase(it);
    entry.name = to;
    names_[to.toLower()] = std::move(entry);
    std::vector<formula::CellKey> users;
    std::vector<QString> changedNames{to};
    AdjustFormulasAt([&](formula::Formula& f, int host, int row, int col, const QString* name) {
        if (!f.RenameName(from, to))
            return false;
        if (name)
            changedNames.push_back(*name);
        else
            users.push_back(formula::CellKey{host, row, col});
        return true;
    });
    // Uses are the same formulas under another spelling: only the dependencies change.
    access_->Recalc().Rebuild(std::move(users), changedNames);
    Touched(0, Range::All());
}

// ---- protection, calculation, state ----------------------------------------------------------

void Workbook::SetProtected(bool on, int sheet) {
    SheetAt(sheet).protectedOn = on;
    Dirty();
}

void Workbook::SetAutoRecalc(bool on) {
    autoRecalc_ = on;
    access_->Recalc().SetAutoRecalc(on);
}

void Workbook::ConnectRecalcEvents() {
    access_->Recalc().OnStartRecalc = [this] { emit StartRecalc(); };
    access_->Recalc().OnEndRecalc = [this] { emit EndRecalc(); };
}

formula::RecalcManager::Deferral Workbook::DeferRecalc() {
    return access_->Recalc().Defer();
}

void Workbook::Recalc() {
    access_->Recalc().Recalc();
    if (repaint_)
        emit Changed(0, Range::All());
}

void Workbook::SetRecalcTimeLimit(int ms) {
    recalcTimeLimitMs_ = std::max(0, ms);
    access_->Recalc().SetTimeLimit(recalcTimeLimitMs_);
}

bool Workbook::RecalcWasCut() const {
    return access_->Recalc().Cut();
}

void Workbook::ClearRecalcCut() {
    access_->Recalc().ClearCut();
}

void Workbook::SetIteration(bool on, int maxIterations, double maxChange) {
    access_->Recalc().SetIteration(on, maxIterations, maxChange);
    iteration_ = on;
    maxIterations_ = maxIterations;
    maxChange_ = maxChange;
    Dirty();
}

void Workbook::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

void Workbook::SetRepaint(bool on) {
    repaint_ = on;
    if (on)
        emit Changed(0, Range::All());
}

} // namespace sheet
