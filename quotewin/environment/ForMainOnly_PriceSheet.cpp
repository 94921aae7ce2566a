// The pricing of one task's build-up sheet: every line's supply, labour, cost and selling price
// from the quotation's rate tables and coefficients, the sums into the sheet's header line and into
// its task record. The lines are walked once, in index order, on the window's table cursor; a line
// is written only when one of its results changed, unless everything is to be recomputed.
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/RecalcRun.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "printing/Recalcul.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

namespace ForMainOnly {

int16_t GetNbDecRoundedQtyInMinutes(const QuotationParameters& parameters) {
    static constexpr int16_t decimals[] = {3, 2, 1, 0, 4, 5};
    const int16_t code = parameters.RoundedQtyInMinute;
    return code >= 0 && code <= 5 ? decimals[code] : int16_t(6);
}

int16_t MinutePriceDecimals(int16_t sharedRoundedMinute) {
    return sharedRoundedMinute >= 0 && sharedRoundedMinute <= 4 ? int16_t(2 - sharedRoundedMinute) : int16_t(0);
}

} // namespace ForMainOnly

namespace ForMainOnly::Recalc {

namespace {

namespace F = BuildUpFields;
using BuildUpFields::L;
using BuildUpFields::NumberOf;
using BuildUpFields::T;

const QString CR = QStringLiteral("\r");

// The ordinal of each named field of a recordset, found once.
void Resolve(db::Recordset& records, std::initializer_list<std::pair<const char*, int*>> names) {
    for (const auto& [name, ordinal] : names) {
        *ordinal = -1;
        for (int i = 0; i < records.FieldCount(); ++i)
            if (db::SameName(records.Fields(i).Name(), QString::fromLatin1(name))) {
                *ordinal = i;
                break;
            }
        if (*ordinal < 0)
            basic::Raise(3265, QString::fromLatin1(name));
    }
}

double Checked(double value) {
    if (!std::isfinite(value))
        basic::Raise(basic::err::Overflow);
    return value;
}

double Round(double value, int decimals) {
    return Checked(Wendrix::RoundValue(Checked(value), decimals));
}

// The field's number; a Null is the runtime's invalid use of Null.
double Number(db::Recordset& records, int ordinal) {
    return records.Fields(ordinal).asDouble();
}
// The field's number, Null counting as none.
std::optional<double> Stored(db::Recordset& records, int ordinal) {
    const db::Field& field = records.Fields(ordinal);
    if (field.IsNull())
        return std::nullopt;
    return field.asDouble();
}
double StoredOrZero(db::Recordset& records, int ordinal) {
    return NumberOf(records.Fields(ordinal));
}
bool Differs(const std::optional<double>& stored, double value) {
    return !stored || *stored != value;
}

// A kind or currency line of a line, repaired to 0 in the line when it lies outside 0 to 99.
int Kind(db::Recordset& records, int ordinal, RecordEdit& edit) {
    const int kind = records.Fields(ordinal).asInt();
    if (kind >= 0 && kind < KindCount)
        return kind;
    edit.Set(ordinal, 0);
    return 0;
}

QString Lines(int done, int count) {
    return QStringLiteral("%1/%2").arg(done, 4, 10, QLatin1Char('0')).arg(count, 4, 10, QLatin1Char('0'));
}

QString TaskPath(int16_t position) {
    try {
        return ForMainOnly::GetTaskPathText(position);
    } catch (const basic::Error&) {
        return QString();
    }
}

// The sums of one sheet.
struct Sheet {
    double supply = 0, time = 0, labour = 0, selling = 0;
    bool forced = false;
    PerKind supplyByKind{}, labourByKind{};
    // The group of lines priced as one article that is open, in minute mode.
    bool groupOpen = false;
    double groupSelling = 0, groupQuantity = 0;

    void CloseGroup(int16_t priceDecimals) {
        if (groupOpen && groupSelling != 0) {
            double g = 0;
            if (groupQuantity != 0) {
                g = Round(groupSelling, priceDecimals);
                const double unit = Round(g / groupQuantity, priceDecimals);
                g = Round(unit * groupQuantity, 2);
            }
            selling = Checked(selling + g);
        }
        groupOpen = false;
        groupSelling = 0;
    }
};

// The line under the cursor: classified, priced when it must be, written when it changed, added to
// the sheet's sums; `previousMark` is the group mark of the line before, and becomes this one's.
void PriceRow(Run& run, db::Recordset& minute, Sheet& sheet, QString& previousMark) {
    const PricingTables& tables = run.tables;
    const bool everything = run.state.CalcReallyEverything;
    RecordEdit edit;

    const QString freeField = BuildUpFields::TextOf(minute.Fields(F::FreeField));
    const QString mark = basic::Mid(freeField, 3, 1);
    const bool groupHead = previousMark == QLatin1String(" ") && mark == QLatin1String("G");
    previousMark = mark;

    const double storedQuantity = Number(minute, F::Quantity);
    const double qty = Round(storedQuantity, tables.quantityDecimals);
    if (tables.minuteMode && qty != storedQuantity)
        edit.Set(F::Quantity, qty);
    const double pricePerUnit = Number(minute, F::PricePerUnit);
    const double timePerUnit = Number(minute, F::TimePerUnit);
    const double storedForced = StoredOrZero(minute, F::FreeDouble2);
    const bool priced = groupHead || qty != 0 || StoredOrZero(minute, F::TotalCost) != 0 || storedForced != 0 ||
                        (tables.minuteMode && mark != QLatin1String(" ")) ||
                        (qty == 0 && (pricePerUnit != 0 || timePerUnit != 0)) || everything;

    const bool kindsNeeded = priced || tables.perKind || run.specific.Any();
    StoredLine stored;
    if (kindsNeeded) {
        stored.supplyKind = Kind(minute, F::SupplyKind, edit);
        stored.currency = Kind(minute, F::LocalDouble, edit);
        stored.timeKind = Kind(minute, F::TimeKind, edit);
    }

    stored.totalSupply = StoredOrZero(minute, F::TotalSupply);
    stored.totalTime = StoredOrZero(minute, F::TotalTime);
    stored.totalAmountForTime = StoredOrZero(minute, F::TotalAmountForTime);
    stored.totalCost = StoredOrZero(minute, F::TotalCost);
    stored.kspForSupply = StoredOrZero(minute, F::KSPForSupply);
    stored.kspForTime = StoredOrZero(minute, F::KSPForTime);
    if (priced) {
        LineInput in;
        in.quantity = qty;
        in.pricePerUnit = pricePerUnit;
        in.priceOff = Number(minute, F::PriceOff);
        in.coeffOnPrice = Number(minute, F::CoeffOnPrice);
        in.timePerUnit = timePerUnit;
        in.coeffOnTime = Number(minute, F::CoeffOnTime);
        in.forcedPrice = storedForced;
        in.supplyKind = stored.supplyKind;
        in.currency = stored.currency;
        in.timeKind = stored.timeKind;
        const LinePrice p = PriceLine(in, tables);
        if (tables.perKind) {
            sheet.supplyByKind[size_t(in.supplyKind)] += p.supply;
            sheet.labourByKind[size_t(in.timeKind)] += p.labour;
        }
        if (minute.Fields(F::TimeUnit).IsNull())
            edit.Set(F::TimeUnit, QString());
        if (p.forcedSet)
            sheet.forced = true;

        if (tables.minuteMode) {
            if (mark == QLatin1String("F") || (mark == QLatin1String("G") && !sheet.groupOpen)) {
                sheet.CloseGroup(tables.priceDecimals);
                sheet.groupOpen = true;
                sheet.groupQuantity = qty != 0 ? qty : 1;
            } else if (mark != QLatin1String("G")) {
                sheet.CloseGroup(tables.priceDecimals);
            }
        }

        const bool changed = everything || Differs(Stored(minute, F::TotalSupply), p.supply) ||
                             Differs(Stored(minute, F::TotalTime), p.hours) ||
                             Differs(Stored(minute, F::TotalAmountForTime), p.labour) ||
                             Differs(Stored(minute, F::LineSellingPrice), p.linePrice) ||
                             Differs(Stored(minute, F::FreeDouble1), p.unitPrice);
        if (changed) {
            edit.Set(F::TotalSupply, p.supply);
            edit.Set(F::TotalTime, p.hours);
            edit.Set(F::TotalAmountForTime, p.labour);
            edit.Set(F::TotalCost, p.cost);
            edit.Set(F::TimeUnit, p.timeUnit);
            const bool withCoefficients = p.linePrice != 0 || pricePerUnit != 0 || timePerUnit != 0;
            const double ks = withCoefficients ? Single(p.supplyCoefficient) : 0;
            const double kt = withCoefficients ? Single(p.labourCoefficient) : 0;
            edit.Set(F::KSPForSupply, ks);
            edit.Set(F::KSPForTime, kt);
            edit.Set(F::FreeDouble1, p.unitPrice);
            edit.Set(F::LineSellingPrice, p.linePrice);
            if (groupHead) {
                QString headed = freeField;
                headed[2] = QLatin1Char('F');
                edit.Set(F::FreeField, headed);
            }
            stored.totalSupply = p.supply;
            stored.totalTime = p.hours;
            stored.totalAmountForTime = p.labour;
            stored.totalCost = p.cost;
            stored.kspForSupply = ks;
            stored.kspForTime = kt;
        }
        sheet.supply = Checked(sheet.supply + p.supply);
        sheet.time = Checked(sheet.time + p.hours);
        sheet.labour = Checked(sheet.labour + p.labour);
        if (tables.minuteMode && sheet.groupOpen)
            sheet.groupSelling = Checked(sheet.groupSelling + p.linePrice);
        else
            sheet.selling = Checked(sheet.selling + p.linePrice);
        run.linePriced = true;
    } else {
        if (tables.perKind) {
            sheet.supplyByKind[size_t(stored.supplyKind)] += stored.totalSupply;
            sheet.labourByKind[size_t(stored.timeKind)] += stored.totalAmountForTime;
        }
        if (storedForced != 0)
            sheet.forced = true;
    }
    edit.Write(minute);

    if (run.specific.Any()) {
        stored.quantity = tables.minuteMode ? qty : storedQuantity;
        stored.forcedPrice = storedForced;
        run.specific.Collect(stored);
    }
    if (run.computed.Active())
        run.computed.Apply(minute);
}

// The task's record gets the sheet's selling price and, in pricing modes 1 and 2, its amounts per
// kind: into `onTask` when given, else written, the task cursor given back its order and its
// record.
void WriteTaskRecord(Run& run, const QString& task, const Sheet& sheet, RecordEdit* onTask) {
    const TaskFields& f = run.taskFields;
    RecordEdit edit;
    if (run.tables.perKind)
        for (int k = 0; k < KindCount; ++k) {
            edit.Set(f.WPRHoursK[size_t(k)], Single(sheet.labourByKind[size_t(k)]));
            edit.Set(f.WPRSupplyK[size_t(k)], Single(sheet.supplyByKind[size_t(k)]));
        }
    if (sheet.forced || run.tables.minuteMode) {
        edit.Set(f.WPRPVFromMinute, sheet.selling != 0 ? sheet.selling : -98765.4321);
        edit.Set(f.WPRTotalPVFromMinute, sheet.forced ? -1.0 : 0.0);
    } else {
        edit.Set(f.WPRPVFromMinute, 0.0);
        edit.Set(f.WPRTotalPVFromMinute, 0.0);
    }
    if (onTask) {
        onTask->Take(std::move(edit));
        return;
    }
    db::Recordset& tasks = *run.state.WPRCloneRecordset;
    const QString index = tasks.Index();
    const QString bookmark = tasks.BOF() || tasks.EOF_() ? QString() : tasks.Bookmark();
    auto restore = [&] {
        tasks.SetIndex(index);
        if (!bookmark.isEmpty())
            tasks.SetBookmark(bookmark);
    };
    try {
        tasks.SetIndex(L("MasterIndex"));
        tasks.Seek(QStringLiteral(">="), task, 0);
        if (!tasks.NoMatch() && tasks.Fields(f.WPRIndex).asText() == task)
            edit.Write(tasks);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Line 0 of the task, added when missing, gets the sheet's totals, or the recalculation mark.
void WriteHeaderLine(Run& run, const QString& task, const Sheet* totals) {
    db::Recordset& minute = *run.probe;
    minute.Seek(QStringLiteral("="), task, 0);
    const bool adding = minute.NoMatch();
    RecordEdit edit;
    if (adding) {
        edit.Set(F::TaskIndex, task);
        edit.Set(F::LineNumber, 0);
    }
    if (totals) {
        edit.Set(F::Unit, QString());
        edit.Set(F::TotalSupply, totals->supply);
        edit.Set(F::TotalTime, totals->time);
        edit.Set(F::TotalAmountForTime, totals->labour);
        edit.Set(F::TotalCost, totals->supply + totals->labour);
        edit.Set(F::LineSellingPrice, totals->selling);
        edit.Set(F::SupplyKind, totals->forced ? -1 : 0);
    } else {
        edit.Set(F::Unit, QString::fromLatin1(ForMainOnly::RecalcMark));
    }
    edit.Write(minute, adding);
}

void ReportOverflow(Run& run, int done, int16_t position, const basic::Error& e) {
    if (run.state.FromCalculPR || run.state.FromCalculGlobal)
        DialogNumber6 = 0;
    ui::MsgBox(T("Un dépassement de capacité a été trouvé lors de l'arrivée à la ligne ") +
                   QStringLiteral("%1").arg(done + 1, 4, 10, QLatin1Char('0')) + T(" du poste ") +
                   TaskPath(position) + QStringLiteral(".") + CR +
                   T("Vérifiez vos taux horaires, vos taux de change et tous les grands nombres se trouvant sur "
                     "les lignes précédentes.") +
                   CR + CR + T("Erreur N° : ") + QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) +
                   CR + e.Description(),
               ui::vbCritical, QString());
}

// The line numbers broke at `expected`: true when the walk goes on.
bool ReportSequence(Run& run, int expected, int16_t position) {
    const QString line = QStringLiteral("%1").arg(expected, 4, 10, QLatin1Char('0'));
    const QString advice = T("Détruisez les lignes qui suivent ou qui précèdent la ligne en erreur en les copiant "
                             "auparavant pour tenter de les sauvegarder.");
    const QString start = T("Une suite incorrecte de numéros de lignes a été détectée lors de l'arrivée à la ligne ");
    if (!run.allTasks) {
        ui::MsgBox(start + line + QStringLiteral(".") + CR + advice, ui::vbCritical, QString());
        return false;
    }
    const int answer =
        ui::MsgBox(start + line + T(" du poste ") + TaskPath(position) + QStringLiteral(".") + CR + advice + CR + CR +
                       T("Souhaitez vous continuer à inventorier les erreurs ?"),
                   ui::vbYesNo | ui::vbDefaultButton2 | ui::vbCritical, QString());
    if (run.state.FromCalculPR || run.state.FromCalculGlobal)
        DialogNumber6 = 0;
    if (answer != ui::vbYes)
        return false;
    run.wentOnAfterSequence = true;
    return true;
}

} // namespace

TaskFields::TaskFields(db::Recordset& tasks) {
    Resolve(tasks, {{"WPRIndex", &WPRIndex},
                    {"WPRPosOnScreen", &WPRPosOnScreen},
                    {"WPRUnit", &WPRUnit},
                    {"WPRQuantity", &WPRQuantity},
                    {"WPRByTotal", &WPRByTotal},
                    {"WPRDataIsWrong", &WPRDataIsWrong},
                    {"WPRPRDataFromMinute", &WPRPRDataFromMinute},
                    {"WPRPVFromMinute", &WPRPVFromMinute},
                    {"WPRTotalPVFromMinute", &WPRTotalPVFromMinute}});
    for (int k = 0; k < KindCount; ++k) {
        const QByteArray digits = QByteArray::number(k).rightJustified(2, '0');
        const QByteArray hours = "WPRHoursK" + digits;
        const QByteArray supply = "WPRSupplyK" + digits;
        Resolve(tasks, {{hours.constData(), &WPRHoursK[size_t(k)]}, {supply.constData(), &WPRSupplyK[size_t(k)]}});
    }
}

void PricingTables::Load(const QuotationSlot& slot) {
    currencyRates = slot.CurrencyRates;
    unitsPerHour = slot.HourlyRateUnitsPerHour;
    ratesInBase = slot.HourlyRatesInBase;
    supplyCoefficients = slot.SupplyCoefficients;
    labourCoefficients = slot.LabourCoefficients;
    timeUnits[0].clear();
    for (int k = 1; k < KindCount; ++k)
        timeUnits[size_t(k)] = RateNames::SplitRateName(slot.HourlyRateNames[size_t(k)]).unit;
}

double Single(double value) {
    double narrowed = 0;
    if (!std::isfinite(value) || !db::JetSingle(value, narrowed))
        basic::Raise(basic::err::Overflow);
    return narrowed;
}

void RecordEdit::Take(RecordEdit&& other) {
    values_.insert(values_.end(), std::make_move_iterator(other.values_.begin()),
                   std::make_move_iterator(other.values_.end()));
    other.values_.clear();
}

void RecordEdit::Write(db::Recordset& records, bool adding) {
    if (values_.empty())
        return;
    try {
        if (adding)
            records.AddNew();
        else
            records.Edit();
        for (const auto& [ordinal, value] : values_)
            records.Fields(ordinal).SetValue(value);
        records.Update();
    } catch (const basic::Error& e) {
        if (records.EditMode() != db::dbEditNone)
            records.CancelUpdate();
        throw WriteFailure(e.Number(), e.Description());
    }
    values_.clear();
}

LinePrice PriceLine(const LineInput& line, const PricingTables& tables) {
    LinePrice p;
    const double qty = line.quantity;
    const double price = Round(line.pricePerUnit, 2);
    const double discount = Round(line.priceOff, 3);
    double negotiation = line.asTyped ? Checked(line.coeffOnPrice) : Round(line.coeffOnPrice, 4);
    if (negotiation == 0)
        negotiation = 1;
    if (line.currency > 0) {
        const double rate = tables.currencyRates[size_t(line.currency)];
        p.supply = Round(qty * price * negotiation * rate, 2);
        p.unitSupply = Round(price * negotiation * rate, 2);
    } else {
        p.supply = Round(qty * price * negotiation, 2);
        p.unitSupply = Round(price * negotiation, 2);
    }
    p.supply = Checked(p.supply - p.supply * discount / 100);
    p.unitSupply = Checked(p.unitSupply - p.unitSupply * discount / 100);

    const double timePerUnit = line.asTyped ? Checked(line.timePerUnit) : Round(line.timePerUnit, 4);
    const size_t kind = size_t(line.timeKind);
    p.timeUnit = tables.timeUnits[kind];
    double timeCoefficient = Round(line.coeffOnTime, 4);
    if (timeCoefficient == 0)
        timeCoefficient = 1;
    const double unitsPerHour = tables.unitsPerHour[kind];
    p.hours = Round(qty * timePerUnit * unitsPerHour * timeCoefficient, 4);
    p.unitHours = Round(timePerUnit * unitsPerHour * timeCoefficient, 4);
    p.labour = Round(p.hours * tables.ratesInBase[kind], 4);
    p.unitLabour = Round(p.unitHours * tables.ratesInBase[kind], 4);
    p.cost = Round(p.supply + p.labour, 2);

    p.forced = Round(line.forcedPrice, 2);
    p.forcedSet = p.forced != 0;
    if (p.forced == -1)
        p.forced = 0;

    p.supplyCoefficient = tables.supplyCoefficients[size_t(line.supplyKind)];
    p.labourCoefficient = tables.labourCoefficients[kind];
    const int16_t d = tables.priceDecimals;
    if (qty == 0) {
        p.linePrice = 0;
        p.unitPrice = Round(p.unitSupply * p.supplyCoefficient + p.labourCoefficient * p.unitLabour, d);
    } else {
        p.linePrice = Round(p.supplyCoefficient * p.supply + p.labourCoefficient * p.labour, d);
        p.unitPrice = Round(p.linePrice / qty, d);
        p.linePrice = Round((p.forcedSet ? p.forced : p.unitPrice) * qty, 2);
    }
    return p;
}

bool PriceSheet(Run& run, const QString& task, int16_t position, RecordEdit* taskRecord) {
    db::Recordset& minute = *run.window.BuildUp().TableRecordset;
    PosteState& state = run.state;

    db::Recordset& probe = *run.probe;
    int count = 0;
    probe.Seek(QStringLiteral("<"), task, 10000);
    if (!probe.NoMatch() && probe.Fields(F::TaskIndex).asText() == task)
        count = probe.Fields(F::LineNumber).asInt();
    run.ShowLines(Lines(0, count));
    const int refresh = count < 21 ? 1 : std::min(count / 21, 23);

    Sheet sheet;
    if (run.specific.Any())
        run.specific.StartSheet();
    QString previousMark = QStringLiteral(" ");
    bool sequenceChecked = false;
    bool failed = false;
    int done = 0;
    // Landing at or after line 1 lets a sheet whose first line is missing meet the sequence check.
    if (count > 0)
        minute.Seek(QStringLiteral(">="), task, 1);
    for (int expected = 1; expected <= count && !minute.NoMatch() && !minute.EOF_(); ++expected) {
        try {
            if (minute.Fields(F::TaskIndex).asText() != task)
                break;
            if (!sequenceChecked && minute.Fields(F::LineNumber).asInt() != expected) {
                sequenceChecked = true;
                if (!ReportSequence(run, expected, position)) {
                    state.GlobalCancel = true;
                    break;
                }
            }
            PriceRow(run, minute, sheet, previousMark);
        } catch (const WriteFailure&) {
            throw;
        } catch (const basic::Error& e) {
            ReportOverflow(run, done, position, e);
            state.GlobalCancel = true;
            failed = true;
            break;
        }
        ++done;
        if (done % refresh == 0) {
            run.ShowLines(Lines(done, count));
            run.LetEventsRun();
        }
        if (state.GlobalCancel)
            break;
        minute.MoveNext();
    }

    bool stopped = state.GlobalCancel || failed;
    if (!failed) {
        try {
            sheet.CloseGroup(run.tables.priceDecimals);
            WriteTaskRecord(run, task, sheet, taskRecord);
        } catch (const WriteFailure&) {
            throw;
        } catch (const basic::Error& e) {
            ReportOverflow(run, done, position, e);
            state.GlobalCancel = true;
            stopped = true;
        }
    }
    WriteHeaderLine(run, task, stopped ? nullptr : &sheet);
    if (stopped) {
        DialogNumber2 = DialogNumber3 = DialogNumber4 = DialogNumber5 = DialogNumber6 = 0;
    } else {
        DialogNumber2 = sheet.supply;
        DialogNumber3 = sheet.time;
        DialogNumber4 = sheet.labour;
        DialogNumber5 = sheet.supply + sheet.labour;
        DialogNumber6 = -1;
    }
    return sheet.forced;
}

} // namespace ForMainOnly::Recalc
