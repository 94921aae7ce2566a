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
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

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

ComputedColumns::ComputedColumns() = default;
ComputedColumns::~ComputedColumns() = default;

void ComputedColumns::Setup(Poste& window) {
    const PosteBuildUp& buildUp = window.BuildUp();
    active_ = buildUp.ThereAreAddedColsInODBC || buildUp.TheMinuteHandlesFormulas;
    placed_.clear();
    computed_.clear();
    kindColumns_.clear();
    namesDefined_ = false;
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
}

void ComputedColumns::DefineRateNames() {
    for (int k = 1; k < KindCount; ++k)
        book_->DefinedNames().SetDefinedName(QStringLiteral("MO%1").arg(k, 2, 10, QLatin1Char('0')),
                                             QString::number(slot_->HourlyRatesInBase[size_t(k)], 'f', 6));
    namesDefined_ = true;
}

void ComputedColumns::Apply(db::Recordset& minute) {
    sheet::Workbook& book = *book_;
    book.Ranges().ClearCells(ScratchSheet, sheet::Range{1, 1, 3, LastScratchColumn}, sheet::ClearKind::All);
    for (const Placed& p : placed_) {
        const db::Field& field = minute.Fields(p.field);
        // An empty free field stays empty; any other empty field reads as the table's default
        // would: 0, or no text.
        if (field.IsNull()) {
            if (p.field < F::FirstFreeNumber)
                IsText(p.field) ? book.SetTextSRC(ScratchSheet, ScratchRow, p.column, QString())
                                : book.SetNumberSRC(ScratchSheet, ScratchRow, p.column, 0);
            continue;
        }
        switch (p.field) {
        case F::LocalDouble:
        case F::SupplyKind:
        case F::TimeKind: {
            const int v = field.asInt();
            const auto& names = p.field == F::LocalDouble  ? slot_->CurrencyCodes
                                : p.field == F::SupplyKind ? slot_->SupplyKindNames
                                                           : slot_->HourlyRateNames;
            book.SetTextSRC(ScratchSheet, ScratchRow, p.column,
                            F::KindCellText(v, v >= 0 && v < KindCount ? names[size_t(v)] : QString()));
            break;
        }
        default:
            if (IsText(p.field))
                book.SetTextSRC(ScratchSheet, ScratchRow, p.column, field.asText());
            else
                book.SetNumberSRC(ScratchSheet, ScratchRow, p.column, field.asDouble());
        }
    }
    // A line shown in its kind's columns gives them its price or its time; what cannot be placed
    // there is left out.
    if (!kindColumns_.empty()) {
        try {
            const int supplyKind = int(F::NumberOf(minute.Fields(F::SupplyKind)));
            const int timeKind = int(F::NumberOf(minute.Fields(F::TimeKind)));
            for (const auto& [column, code] : kindColumns_) {
                const bool supply = code < 1100;
                if ((supply ? code - 1000 : code - 1100) != (supply ? supplyKind : timeKind))
                    continue;
                const std::vector<int> fields =
                    supply ? std::vector<int>{F::PricePerUnit, F::LocalDouble, F::PriceOff, F::CoeffOnPrice}
                           : std::vector<int>{F::TimePerUnit, F::TimeUnit, F::CoeffOnTime};
                for (size_t i = 0; i < fields.size() && column + int(i) <= LastScratchColumn; ++i)
                    book.SetTextSRC(ScratchSheet, ScratchRow, column + int(i),
                                    F::TextOf(minute.Fields(fields[i])));
            }
        } catch (const basic::Error&) {
        }
    }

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
    if (lines->RecordCount() > 0)
        lines->MoveFirst();
    int64_t walked = 0;
    for (; !lines->EOF_(); lines->MoveNext()) {
        // Header lines count: the bound is on the records of the table.
        if (++walked > WalkBound) {
            ui::MsgBox(Localize::TranslateText(
                           QStringLiteral("Erreur de inscription des colonnes spéciales. Plus de 250 000 lignes !")),
                       ui::vbExclamation, QString());
            break;
        }
        const int line = int(BuildUpFields::NumberOf(lines->Fields(BuildUpFields::LineNumber)));
        if (line >= 1 && line <= 9999)
            computed.Apply(*lines);
    }
    lines->Close();
}

} // namespace ForMainOnly
