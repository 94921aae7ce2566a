// One build-up line as a row of the nomenclature: its fields in their columns, the codes made
// readable, the quantity brought to the whole quotation in total mode (the task's internal
// quantity from the tree) and the line's amounts worked out again from it.
#include "quotewin/nomenclature/NomenclatureRun.h"
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/Localize.h"
#include "core/RateNames.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <cmath>

namespace {

using namespace BuildUpFields;
using namespace NomenclatureSheet;
using Nomenclature::InRateTables;
// Where the formulas of the computed columns are written for, in the layout's editor.
constexpr int kFormulaRow = 2;

// A code read back as the sheet holds it, rounded to a whole number.
int Code(double number) {
    return int(std::nearbyint(number));
}

} // namespace

// --- The writes of one build

void NomenclatureRun::Refused(int row, const std::exception& e) {
    if (sheetErrorLogged)
        return;
    sheetErrorLogged = true;
    qCWarning(lcQuotewin) << "nomenclature: the sheet refused a cell of row" << row << ":" << e.what();
}

namespace {

// A write into a column of the sheet: none without a column, a refusal logged.
template <typename Write> void Put(NomenclatureRun& run, int row, int col, Write&& write) {
    if (col < 1)
        return;
    try {
        write();
        run.usedCol = std::max(run.usedCol, col);
    } catch (const std::exception& e) {
        run.Refused(row, e);
    }
}

} // namespace

void NomenclatureRun::PutText(int row, int col, const QString& text) {
    Put(*this, row, col, [&] { book.SetTextSRC(kSheet, row, col, text); });
}

void NomenclatureRun::PutNumber(int row, int col, double number) {
    Put(*this, row, col, [&] { book.SetNumberSRC(kSheet, row, col, number); });
}

void NomenclatureRun::PutFormula(int row, int col, const QString& formula) {
    Put(*this, row, col, [&] { book.SetFormulaSRC(kSheet, row, col, formula); });
}

void NomenclatureRun::Format(int row1, int col1, int row2, int col2,
                             const std::function<void(sheet::CellFormat&)>& change) {
    if (col1 < 1 || col2 < col1 || row1 < 1 || row2 < row1)
        return;
    try {
        book.Formats().FormatRange(kSheet, sheet::Range{row1, col1, row2, col2}, change);
    } catch (const std::exception& e) {
        Refused(row1, e);
    }
}

// --- The task tree

std::optional<double> PosteNomenclature::InternalQuantityOf(NomenclatureRun& run, const QString& task) {
    if (run.lookupStarted && task == run.lastTask)
        return run.lastQuantity;
    std::optional<double> quantity;
    if (const auto known = run.quantities.constFind(task); known != run.quantities.constEnd()) {
        quantity = *known;
    } else {
        LogFailureOf("nomenclature: a task's quantity", [&] {
            const db::RecordsetPtr& mouse = state_.WPRMouseRecordset;
            if (!mouse)
                return;
            if (mouse->Index() != L("MasterIndex"))
                mouse->SetIndex(L("MasterIndex"));
            mouse->Seek(QStringLiteral(">="), task);
            if (!mouse->NoMatch() && TextOf(mouse->Fields(L("WPRIndex"))) == task)
                quantity = NumberOf(mouse->Fields(L("WPRInternalQuantity")));
        });
        run.quantities.insert(task, quantity);
    }
    run.lookupStarted = true;
    run.lastTask = task;
    run.lastQuantity = quantity;
    if (!quantity && !run.treeErrorShown) {
        run.treeErrorShown = true;
        qCWarning(lcQuotewin) << "nomenclature: task" << task << "is not in the tree";
        ui::MsgBox(T("Erreur, impossible de trouver la quantité dans l'arborescence !"), ui::vbCritical, T("ERREUR"));
    }
    return quantity;
}

// --- A line row

void PosteNomenclature::WriteLineRow(NomenclatureRun& run, const Nomenclature::PlannedRow& planned) {
    const Nomenclature::LineRecords& rec = *run.records;
    const int i = planned.record;
    const int r = planned.row;
    const QuotationSlot& slot = run.slot;
    const bool total = run.settings.totalMode;
    const auto text = [&](int field) {
        if (!rec.IsNull(i, int16_t(field)) && !rec.Text(i, int16_t(field)).isEmpty())
            run.PutText(r, run.Col(field), rec.Text(i, int16_t(field)));
    };
    const auto number = [&](int field) {
        if (!rec.IsNull(i, int16_t(field)))
            run.PutNumber(r, run.Col(field), rec.Number(i, int16_t(field)));
    };
    const auto value = [&](int field) { return rec.Number(i, int16_t(field)); };
    // A number out of the rate tables is shown alone and counts as no entry; the log names it.
    const auto outOfTables = [&](const char* what, double n) {
        if (run.rateErrorLogged)
            return;
        run.rateErrorLogged = true;
        qCWarning(lcQuotewin) << "nomenclature: line" << rec.Text(i, TaskIndex) << value(LineNumber) << "has"
                              << what << n << "outside the rate tables";
    };
    // A code cell: its number, and "nn - name" for 1 to 99.
    const auto code = [&](int field, const std::array<QString, 100>& names, const char* what) {
        if (rec.IsNull(i, int16_t(field)))
            return;
        const int col = run.Col(field);
        const int k = Code(value(field));
        if (k >= 1 && k <= 99) {
            run.PutText(r, col, KindCellText(k, names[size_t(k)]));
            return;
        }
        run.PutNumber(r, col, value(field));
        if (!InRateTables(value(field)))
            outOfTables(what, value(field));
    };
    // A coefficient of exactly 1 multiplies nothing: it shows as 0.
    const auto coefficient = [&](int field) {
        if (!rec.IsNull(i, int16_t(field)))
            run.PutNumber(r, run.Col(field), value(field) == 1 ? 0.0 : value(field));
    };

    const QString& task = rec.Text(i, TaskIndex);
    run.PutText(r, PosteBuildUp::TaskKeyColumn, task);
    run.PutNumber(r, PosteBuildUp::LineColumn, value(LineNumber));
    number(LineNumber);
    text(Description);
    text(Unit);

    const int quantityCol = run.Col(Quantity);
    // The quantity as the sheet holds it, when it was written as a number.
    std::optional<double> written;
    if (total) {
        const std::optional<double> internal = InternalQuantityOf(run, task);
        if (!internal) {
            run.PutFormula(r, quantityCol, QStringLiteral("NA()"));
        } else if (!rec.IsNull(i, Quantity)) {
            written = value(Quantity) * *internal;
            run.PutNumber(r, quantityCol, *written);
        }
    } else {
        number(Quantity);
    }

    number(PricePerUnit);
    code(LocalDouble, slot.CurrencyCodes, "currency");
    code(SupplyKind, slot.SupplyKindNames, "supply kind");
    number(PriceOff);
    coefficient(CoeffOnPrice);
    number(TimePerUnit);
    const int timeKind = Code(value(TimeKind));
    if (const int col = run.Col(TimeUnit); col >= 1) {
        if (timeKind > 0 && timeKind <= 99) {
            const RateNames::RateName name = RateNames::SplitRateName(slot.HourlyRateNames[size_t(timeKind)]);
            if (name.hasUnit)
                run.PutText(r, col, name.unit);
            else
                text(TimeUnit);
        } else if (timeKind > 99) {
            text(TimeUnit);
        }
    }
    code(TimeKind, slot.HourlyRateNames, "labour kind");
    coefficient(CoeffOnTime);
    if (!total)
        for (Field f : {TotalTime, TotalAmountForTime, TotalCost, TotalSupply, LineSellingPrice})
            number(f);
    for (Field f : {Supplier, Reference, Familly, UserDefinedField})
        text(f);
    number(ArticleDate);
    number(AlterDate);
    text(DatabaseSource);
    text(FreeField);
    number(KSPForSupply);
    number(KSPForTime);
    number(FreeDouble1);
    if (const int col = run.Col(FreeDouble2); col >= 1 && !rec.IsNull(i, FreeDouble2)) {
        run.PutNumber(r, col, value(FreeDouble2));
        if (value(FreeDouble2) == -1)
            run.PutText(r, col, ForcedZeroText(run.roundedMinute));
    }
    text(FreeUSERTextField);
    if (rec.Number(i, DataTextString) > 0)
        run.PutText(r, run.Col(DataTextString), QStringLiteral("X"));

    // The free numbers: a computed column takes the layout's formula moved from row 2 to this
    // row by the formula engine (relative references follow, names and absolute ones stay).
    if (run.addedColumns)
        for (const NomenclatureRun::FreeColumn& free : run.freeColumns) {
            if (!free.formula.isEmpty()) {
                try {
                    const BookSheets sheets(run.book);
                    const int id = run.book.SheetId(kSheet);
                    run.PutFormula(r, free.col,
                                   sheet::formula::TranslateFormulaText(free.formula, {id, kFormulaRow, free.col},
                                                                        {id, r, free.col}, sheets));
                } catch (const std::exception& e) {
                    run.Refused(r, e);
                }
            } else if (!rec.IsNull(i, free.field) && value(free.field) != 0) {
                run.PutNumber(r, free.col, value(free.field));
            }
        }

    if (!total)
        return;
    // The amounts again from the quantity as the sheet holds it: a quantity the tree could not
    // give reads as the sheet reads its error.
    const double q = written && quantityCol >= 1 ? *written
                     : quantityCol >= 1         ? run.book.NumberSRC(kSheet, r, quantityCol)
                                                : 0.0;
    const int currency = Code(value(LocalDouble));
    double rate = 1;
    if (currency != 0) {
        if (currency > 0 && currency <= 99)
            rate = slot.CurrencyRates[size_t(currency)];
        else
            outOfTables("currency", value(LocalDouble));
    }
    double supply = q * value(PricePerUnit) * rate * (1 - value(PriceOff) / 100);
    if (const double k = value(CoeffOnPrice); k != 0 && k != 1)
        supply *= k;
    const bool labourKnown = timeKind >= 0 && timeKind <= 99;
    double hours = labourKnown ? q * value(TimePerUnit) * slot.HourlyRateUnitsPerHour[size_t(timeKind)] : 0.0;
    if (const double k = value(CoeffOnTime); k != 0 && k != 1)
        hours *= k;
    run.PutNumber(r, run.Col(TotalSupply), supply);
    run.PutNumber(r, run.Col(TotalTime), hours);
    const double timeAmount = hours * (labourKnown ? slot.HourlyRatesInBase[size_t(timeKind)] : 0.0);
    run.PutNumber(r, run.Col(TotalAmountForTime), timeAmount);
    run.PutNumber(r, run.Col(TotalCost), supply + timeAmount);
    const double forced = value(FreeDouble2);
    const double selling = forced == 0 ? q * value(FreeDouble1) : forced == -1 ? 0.0 : q * forced;
    run.PutNumber(r, run.Col(LineSellingPrice), selling);
}
