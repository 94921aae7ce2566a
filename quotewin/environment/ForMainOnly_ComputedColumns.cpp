// The free numeric columns of a build-up sheet that a formula computes from the other columns of
// the same line. During a recalculation each line is laid into row 2 of the main window's scratch
// workbook, in the columns the sheet's layout gives its fields, and each formula is evaluated there
// with the names of the hourly rates defined; a result is written into the line only when it
// changed.
#include "quotewin/environment/RecalcRun.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Formula.h"
#include "quotefile/MinuteSheetColumns.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <optional>
#include <span>

namespace ForMainOnly::Recalc {

namespace {

namespace F = BuildUpFields;

// What a formula that failed leaves in its field, where the other readers look for it.
constexpr double FormulaError = -0.000123456789;
constexpr int ScratchSheet = 1;
constexpr int ScratchRow = 2;
constexpr int LastScratchColumn = 256;

bool IsText(int field) {
    switch (field) {
    case F::Description:
    case F::Unit:
    case F::TimeUnit:
    case F::Supplier:
    case F::Reference:
    case F::Familly:
    case F::UserDefinedField:
    case F::DatabaseSource:
    case F::FreeField:
        return true;
    default:
        return false;
    }
}

// The definition of the rate name MOk that formulas read.
QString RateText(const QuotationSlot& slot, int k) { return QString::number(slot.HourlyRatesInBase[size_t(k)], 'f', 6); }

// The fields a line shown in its kind's columns gives them, from the kind's first column on.
std::span<const int> KindColumnFields(bool supply) {
    static constexpr int kSupply[] = {F::PricePerUnit, F::LocalDouble, F::PriceOff, F::CoeffOnPrice};
    static constexpr int kTime[] = {F::TimePerUnit, F::TimeUnit, F::CoeffOnTime};
    return supply ? std::span<const int>(kSupply) : std::span<const int>(kTime);
}

// Fields that never reach the scratch row.
bool IsLeftOut(int field) {
    switch (field) {
    case F::TaskIndex:
    case F::IndexForWholeMinute:
    case F::EncodingFreeTextField:
    case F::EncodingFreeNumField:
    case F::FreeUSERTextField:
    case F::DataTextString:
        return true;
    default:
        return false;
    }
}

} // namespace

// The formulas of a layout that read nothing but the cells of the line's own row and the rate
// names, evaluated against the line's values held here: the same results as laying the line into
// the scratch sheet and setting each formula there, without a sheet write or a parse per line.
// A formula that reads another sheet, another row, a later computed column or a name other than
// a rate leaves the layout to the scratch sheet.
class ComputedColumns::LineEvaluation final : public sheet::formula::CellAccess {
public:
    // Null when one of the formulas cannot be evaluated this way.
    static std::unique_ptr<LineEvaluation> Plan(const std::vector<Placed>& computed, const QuotationSlot& slot);

    bool Wants(int column) const { return column >= 1 && column <= LastScratchColumn && wanted_[size_t(column)]; }
    void StartLine() {
        for (const int c : wantedColumns_)
            values_[size_t(c)] = {};
    }
    void Put(int column, const sheet::CellValue& value) {
        if (Wants(column))
            values_[size_t(column)] = sheet::WorkbookAccess::ToEngine(value);
    }
    // The result of the formula `i`, as the scratch sheet's cell would hold it; later formulas read it.
    sheet::CellValue Evaluate(size_t i) {
        const Compiled& c = formulas_[i];
        const sheet::formula::CellKey at{kHost, ScratchRow, c.column};
        const sheet::CellValue result = sheet::WorkbookAccess::FromEngine(c.formula.Evaluate(at, *this));
        values_[size_t(c.column)] = sheet::WorkbookAccess::ToEngine(result);
        return result;
    }

    std::optional<int> SheetIdOf(const QString&) const override { return std::nullopt; }
    QString SheetNameOf(int sheetId) const override { return sheetId == kHost ? QStringLiteral("1") : QString(); }
    sheet::formula::Value CellValue(const sheet::formula::CellKey& cell) const override {
        if (cell.sheet != kHost || cell.row != ScratchRow || cell.col < 1 || cell.col > LastScratchColumn)
            return {};
        return values_[size_t(cell.col)];
    }
    void ForEachCell(const sheet::formula::Area& area, sheet::formula::CellVisitor visit) const override {
        if (area.sheet != kHost || area.rect.row1 > ScratchRow || area.rect.row2 < ScratchRow)
            return;
        for (int c = std::max(area.rect.col1, 1); c <= std::min(area.rect.col2, LastScratchColumn); ++c)
            if (!values_[size_t(c)].IsEmpty())
                visit(ScratchRow, c, values_[size_t(c)]);
    }
    const sheet::formula::Formula* NameDefinition(const QString& name) const override {
        const int k = RateNumber(name);
        return k > 0 && rates_[size_t(k)] ? &*rates_[size_t(k)] : nullptr;
    }
    // k for the rate name MOk written MO01 to MO99 in any case, else 0.
    static int RateNumber(const QString& name) {
        if (name.size() != 4 || (name[0] != u'M' && name[0] != u'm') || (name[1] != u'O' && name[1] != u'o') ||
            !name[2].isDigit() || !name[3].isDigit())
            return 0;
        return name[2].digitValue() * 10 + name[3].digitValue();
    }

private:
    static constexpr int kHost = 1;
    struct Compiled {
        int column = 0;
        sheet::formula::Formula formula;
    };
    std::vector<Compiled> formulas_;
    std::array<bool, LastScratchColumn + 1> wanted_{};
    std::vector<int> wantedColumns_;
    std::array<sheet::formula::Value, LastScratchColumn + 1> values_;
    std::array<std::optional<sheet::formula::Formula>, 100> rates_;
};

std::unique_ptr<ComputedColumns::LineEvaluation> ComputedColumns::LineEvaluation::Plan(
    const std::vector<Placed>& computed, const QuotationSlot& slot) {
    namespace fm = sheet::formula;
    auto plan = std::make_unique<LineEvaluation>();
    // The rate names come into the scratch book only once a formula's text holds "MO"; a formula
    // before that one reads them undefined.
    bool namesDefined = false;
    for (size_t i = 0; i < computed.size(); ++i) {
        const Placed& p = computed[i];
        QString body = p.formula;
        if (body.startsWith(u'='))
            body.remove(0, 1);
        Compiled c{p.column, {}};
        try {
            c.formula = fm::Formula::Compile(body, fm::CellKey{kHost, ScratchRow, p.column}, *plan);
        } catch (const basic::Error&) {
            return nullptr;
        }
        namesDefined = namesDefined || p.formula.contains(QLatin1String("MO"));
        if (c.formula.IsVolatile() || !c.formula.Qualifiers().empty())
            return nullptr;
        for (const QString& name : c.formula.Names())
            if (!namesDefined || RateNumber(name) == 0)
                return nullptr;
        for (const fm::Formula::RefItem& r : c.formula.Refs()) {
            if (r.invalid)
                continue;
            if (r.sheet != fm::Formula::kHostSheet || r.a.row < 1 || r.b.row > 3)
                return nullptr;
            for (int col = std::max(1, r.a.col); col <= std::min(LastScratchColumn, r.b.col); ++col) {
                // A computed column read before its own formula has run holds the line's stored
                // value in the scratch sheet, and a formula reading itself is circular there.
                for (size_t j = i; j < computed.size(); ++j)
                    if (computed[j].column == col)
                        return nullptr;
                plan->wanted_[size_t(col)] = true;
            }
        }
        plan->formulas_.push_back(std::move(c));
    }
    for (int col = 1; col <= LastScratchColumn; ++col)
        if (plan->wanted_[size_t(col)])
            plan->wantedColumns_.push_back(col);
    if (namesDefined)
        for (int k = 1; k <= 99; ++k) {
            try {
                plan->rates_[size_t(k)] = fm::Formula::Compile(RateText(slot, k), fm::CellKey{kHost, 1, 1}, *plan);
            } catch (const basic::Error&) {
                return nullptr;
            }
        }
    return plan;
}

ComputedColumns::ComputedColumns() = default;
ComputedColumns::~ComputedColumns() = default;

void ComputedColumns::Setup(Poste& window) {
    const PosteBuildUp& buildUp = window.BuildUp();
    active_ = buildUp.ThereAreAddedColsInODBC || buildUp.TheMinuteHandlesFormulas;
    placed_.clear();
    computed_.clear();
    kindColumns_.clear();
    namesDefined_ = false;
    lineEvaluation_.reset();
    slot_ = window.OwnSlot();
    if (!active_ || !slot_)
        return;
    book_ = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    if (!book_) {
        ownBook_ = std::make_unique<sheet::Workbook>();
        book_ = ownBook_.get();
    }
    book_->ClearWorkbook();
    for (const auto& [name, entry] : std::map(book_->DefinedNames().Names()))
        book_->DefinedNames().DeleteDefinedName(entry.name);

    for (int f = 0; f < F::FieldCount; ++f) {
        const ColumnDefinition& definition = slot_->MinuteColumns[size_t(f)];
        if (definition.position < 1 || definition.position > 255)
            continue;
        const int column = buildUp.GetTheColFromField(int16_t(f));
        if (column >= 4 && column <= 255 && !IsLeftOut(f))
            placed_.push_back({f, column, {}});
        QString formula = basic::Trim(definition.formula);
        if (f < F::FirstFreeNumber || formula.isEmpty() || column < 1 || column > LastScratchColumn)
            continue;
        if (formula.startsWith(QLatin1Char('@')))
            formula = basic::Trim(formula.mid(1));
        computed_.push_back({f, column, formula.left(255)});
    }
    if (window.State().ThereAreRowInColsShown)
        for (int j = 1; j <= buildUp.TheLastBoundCol; ++j) {
            const int code = buildUp.GetTheStoredColInt(j);
            if (code >= 1000 && code <= 1199)
                kindColumns_.emplace_back(j, code);
        }
    if (!computed_.empty())
        lineEvaluation_ = LineEvaluation::Plan(computed_, *slot_);
    rowColumnOf_.fill(-1);
    const std::vector<int> ordinals = LineOrdinals();
    for (size_t k = 0; k < ordinals.size(); ++k)
        rowColumnOf_[size_t(ordinals[k])] = int(k);
}

void ComputedColumns::DefineRateNames() {
    MinuteLayout::DefineRateNames(*book_, [&](int k) { return RateText(*slot_, k); });
    namesDefined_ = true;
}

template <typename Value, typename Wanted, typename Put>
void ComputedColumns::LayLine(const Value& value, const Wanted& wanted, const Put& put) const {
    for (const Placed& p : placed_) {
        if (!wanted(p.column))
            continue;
        const QVariant field = value(p.field);
        // An empty free field stays empty; any other empty field reads as the table's default
        // would: 0, or no text.
        if (db::IsNull(field)) {
            if (p.field < F::FirstFreeNumber)
                put(p.column, IsText(p.field) ? sheet::CellValue{} : sheet::CellValue::Number(0));
            continue;
        }
        const auto text = [&](const QString& t) { return t.isEmpty() ? sheet::CellValue{} : sheet::CellValue::Text(t); };
        switch (p.field) {
        case F::LocalDouble:
        case F::SupplyKind:
        case F::TimeKind: {
            const int v = db::IntOfValue(field);
            const auto& names = p.field == F::LocalDouble  ? slot_->CurrencyCodes
                                : p.field == F::SupplyKind ? slot_->SupplyKindNames
                                                           : slot_->HourlyRateNames;
            put(p.column, text(F::KindCellText(v, v >= 0 && v < KindCount ? names[size_t(v)] : QString())));
            break;
        }
        default:
            put(p.column, IsText(p.field) ? text(db::TextOfValue(field)) : sheet::CellValue::Number(db::DoubleOfValue(field)));
        }
    }
    // A line shown in its kind's columns gives them its price or its time; what cannot be placed
    // there is left out.
    if (!kindColumns_.empty()) {
        try {
            const int supplyKind = int(F::NumberOf(value(F::SupplyKind)));
            const int timeKind = int(F::NumberOf(value(F::TimeKind)));
            for (const auto& [column, code] : kindColumns_) {
                const bool supply = code < 1100;
                if ((supply ? code - 1000 : code - 1100) != (supply ? supplyKind : timeKind))
                    continue;
                const std::span<const int> fields = KindColumnFields(supply);
                for (size_t i = 0; i < fields.size() && column + int(i) <= LastScratchColumn; ++i) {
                    if (!wanted(column + int(i)))
                        continue;
                    const QString t = F::TextOf(value(fields[i]));
                    put(column + int(i), t.isEmpty() ? sheet::CellValue{} : sheet::CellValue::Text(t));
                }
            }
        } catch (const basic::Error&) {
        }
    }
}

template <typename Value> void ComputedColumns::EvaluateFromTheLine(const Value& value, RecordEdit& edit) {
    LineEvaluation& line = *lineEvaluation_;
    line.StartLine();
    LayLine(value, [&](int column) { return line.Wants(column); },
            [&](int column, const sheet::CellValue& v) { line.Put(column, v); });
    for (size_t i = 0; i < computed_.size(); ++i) {
        const sheet::CellValue v = line.Evaluate(i);
        const double result = v.kind == sheet::CellKind::Error ? FormulaError
                              : v.kind == sheet::CellKind::Number || v.kind == sheet::CellKind::Logical ? v.number
                                                                                                        : 0.0;
        const QVariant stored = value(computed_[i].field);
        if (db::IsNull(stored) || db::DoubleOfValue(stored) != result)
            edit.Set(computed_[i].field, result);
    }
}

void ComputedColumns::Apply(db::Recordset& minute) {
    if (!lineEvaluation_) {
        ApplyInScratchBook(minute);
        return;
    }
    RecordEdit edit;
    EvaluateFromTheLine([&](int ordinal) { return minute.Fields(ordinal).Value(); }, edit);
    edit.Write(minute);
}

std::vector<int> ComputedColumns::LineOrdinals() const {
    std::vector<int> ordinals;
    const auto add = [&](int field) {
        if (std::find(ordinals.begin(), ordinals.end(), field) == ordinals.end())
            ordinals.push_back(field);
    };
    if (!lineEvaluation_)
        return ordinals;
    for (const Placed& p : placed_)
        if (lineEvaluation_->Wants(p.column))
            add(p.field);
    for (const auto& [column, code] : kindColumns_) {
        const std::span<const int> fields = KindColumnFields(code < 1100);
        bool wanted = false;
        for (size_t i = 0; i < fields.size(); ++i)
            wanted = wanted || lineEvaluation_->Wants(column + int(i));
        if (!wanted)
            continue;
        add(F::SupplyKind);
        add(F::TimeKind);
        for (const int f : fields)
            add(f);
    }
    for (const Placed& p : computed_)
        add(p.field);
    return ordinals;
}

void ComputedColumns::EvaluateRow(const db::RowView& row, int first, RecordEdit& edit) {
    EvaluateFromTheLine(
        [&](int ordinal) {
            const int k = rowColumnOf_[size_t(ordinal)];
            return k < 0 ? QVariant() : row.Value(first + k);
        },
        edit);
}

void ComputedColumns::ApplyInScratchBook(db::Recordset& minute) {
    sheet::Workbook& book = *book_;
    book.Ranges().ClearCells(ScratchSheet, sheet::Range{1, 1, 3, LastScratchColumn}, sheet::ClearKind::All);
    LayLine([&](int ordinal) { return minute.Fields(ordinal).Value(); }, [](int) { return true; },
            [&](int column, const sheet::CellValue& v) { book.SetValueSRC(ScratchSheet, ScratchRow, column, v); });

    RecordEdit edit;
    for (const Placed& p : computed_) {
        if (!namesDefined_ && p.formula.contains(QLatin1String("MO")))
            DefineRateNames();
        double result = FormulaError;
        try {
            book.SetFormulaSRC(ScratchSheet, ScratchRow, p.column, p.formula);
            if (book.TypeSRC(ScratchSheet, ScratchRow, p.column) != sheet::CellKind::Error)
                result = book.NumberSRC(ScratchSheet, ScratchRow, p.column);
        } catch (const basic::Error&) {
            // A text the formula language refuses is an error of the formula, like its values.
        }
        const db::Field& field = minute.Fields(p.field);
        if (field.IsNull() || field.asDouble() != result)
            edit.Set(p.field, result);
    }
    edit.Write(minute);
}

} // namespace ForMainOnly::Recalc

namespace ForMainOnly {

void WriteSpecialColumns(Poste& window) {
    Recalc::ComputedColumns computed;
    computed.Setup(window);
    if (!computed.Active() || !computed.Computes() || !window.BuildUp().TableRecordset ||
        !window.BuildUp().TableRecordset->IsOpen())
        return;
    ui::SetBusyCursor(true);
    const auto pointer = qScopeGuard([] { ui::SetBusyCursor(false); });
    // A cursor of its own, so that the open sheet's cursor stays where it is.
    const std::shared_ptr<db::Recordset> lines = window.BuildUp().TableRecordset->Clone();
    const auto closing = qScopeGuard([&] { lines->Close(); });
    const auto tooMany = [] {
        ui::MsgBox(Localize::TranslateText(
                       QStringLiteral("Erreur de inscription des colonnes spéciales. Plus de 250 000 lignes !")),
                   ui::vbExclamation, QString());
    };
    namespace F = BuildUpFields;
    if (computed.EvaluatesFromTheLine() && window.State().MinuteObjectDatabase) {
        // One query reads the fields the formulas need, in the order of the cursor's index; the
        // lines that changed are written once it has ended.
        QString columns = QStringLiteral("\"_rid\",\"%1\"").arg(lines->Fields(F::LineNumber).Name());
        for (const int ordinal : computed.LineOrdinals())
            columns += QStringLiteral(",\"%1\"").arg(lines->Fields(ordinal).Name());
        std::vector<std::pair<int64_t, Recalc::RecordEdit>> changed;
        int64_t walked = 0;
        const auto walk = [&](const QString& order) {
            changed.clear();
            walked = 0;
            window.State().MinuteObjectDatabase->ReadRows(
                QStringLiteral("SELECT %1 FROM \"Minute\"%2 LIMIT ?1").arg(columns, order), {qlonglong(WalkBound + 1)},
                [&](const db::RowView& row) {
                    // Header lines count: the bound is on the records of the table.
                    if (++walked > WalkBound)
                        return;
                    const int line = int(F::NumberOf(row.Value(1)));
                    if (line < 1 || line > 9999)
                        return;
                    Recalc::RecordEdit edit;
                    computed.EvaluateRow(row, 2, edit);
                    if (!edit.Empty())
                        changed.emplace_back(int64_t(row.Number(0)), std::move(edit));
                });
        };
        // Each line's results depend on that line alone, so the lines are read in the file's own
        // order; only a table past the bound is read again in the cursor's, where the bound cuts.
        walk(QString());
        if (walked > WalkBound)
            walk(QStringLiteral(" ORDER BY \"%1\", \"%2\", \"_rid\"")
                     .arg(lines->Fields(F::TaskIndex).Name(), lines->Fields(F::LineNumber).Name()));
        for (auto& [rowId, edit] : changed)
            edit.WriteRow(*lines, rowId);
        if (walked > WalkBound)
            tooMany();
        return;
    }
    if (lines->RecordCount() > 0)
        lines->MoveFirst();
    int64_t walked = 0;
    for (; !lines->EOF_(); lines->MoveNext()) {
        // Header lines count: the bound is on the records of the table.
        if (++walked > WalkBound) {
            tooMany();
            break;
        }
        const int line = int(F::NumberOf(lines->Fields(F::LineNumber)));
        if (line >= 1 && line <= 9999)
            computed.Apply(*lines);
    }
}

} // namespace ForMainOnly
