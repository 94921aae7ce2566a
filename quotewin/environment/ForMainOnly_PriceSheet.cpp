// The pricing of one task's build-up sheet: every line's supply, labour, cost and selling price
// from the quotation's rate tables and coefficients, the sums into the sheet's header line and into
// its task record. The lines are walked once, in index order: read by one query per sheet, else on
// the window's table cursor; a line is written only when one of its results
// changed, unless everything is to be recomputed, and then only the fields whose value moved.
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/LaidLines.h"
#include "quotewin/environment/RecalcRun.h"
#include "quotewin/environment/SheetLineValues.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowWriter.h"
#include "platform/db/TextReuse.h"
#include "platform/db/Values.h"
#include "platform/ui/MsgBox.h"
#include "printing/Recalcul.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironFigures_Walk.h"
#include "quotewin/shell/Poste.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The ordinals of a recordset's fields by their names, case folded as the database layer compares
// them, the first of two equal names kept: a task record has some 400 fields to find, and a
// search through all of them for each would run at every recalculation of one task.
class FieldOrdinals {
public:
    explicit FieldOrdinals(db::Recordset& records) {
        byName_.reserve(records.FieldCount());
        for (int i = 0; i < records.FieldCount(); ++i) {
            const QString key = records.Fields(i).Name().toCaseFolded();
            if (!byName_.contains(key))
                byName_.insert(key, i);
        }
    }
    void Resolve(std::initializer_list<std::pair<const char*, int*>> names) const {
        for (const auto& [name, ordinal] : names) {
            const QString wanted = QString::fromLatin1(name);
            const auto found = byName_.constFind(wanted.toCaseFolded());
            if (found == byName_.constEnd())
                basic::Raise(3265, wanted);
            *ordinal = *found;
        }
    }

private:
    QHash<QString, int> byName_;
};

double Checked(double value) {
    if (!std::isfinite(value))
        basic::Raise(basic::err::Overflow);
    return value;
}

double Round(double value, int decimals) {
    return Checked(Wendrix::RoundValue(Checked(value), decimals));
}

// The runtime's error for a field read as what it does not hold: a Null is its invalid use of Null,
// anything else a type mismatch. Apart, so that the reads of a line's fields stay small and inline.
[[noreturn, gnu::cold, gnu::noinline]] void Unreadable(const LineValues::Value& v) {
    basic::Raise(v.null ? basic::err::InvalidUseOfNull : basic::err::TypeMismatch);
}
// The field's number.
inline double Number(const LineValues& line, int ordinal) {
    const LineValues::Value& v = line[ordinal];
    if (v.null || v.notANumber) [[unlikely]]
        Unreadable(v);
    return v.number;
}
int Integer(const LineValues& line, int ordinal) {
    const double d = Number(line, ordinal);
    if (d < -2147483648.0 || d > 2147483647.0)
        basic::Raise(6);
    return int(std::nearbyint(d));
}
inline const QString& Text(const LineValues& line, int ordinal) {
    const LineValues::Value& v = line[ordinal];
    if (v.null || v.notANumber) [[unlikely]]
        Unreadable(v);
    return v.text;
}
// The field's number, Null counting as none.
inline std::optional<double> Stored(const LineValues& line, int ordinal) {
    if (line[ordinal].null)
        return std::nullopt;
    return Number(line, ordinal);
}
inline double StoredOrZero(const LineValues& line, int ordinal) {
    const LineValues::Value& v = line[ordinal];
    return v.null ? 0 : v.number;
}
const QString& TextOrEmpty(const LineValues& line, int ordinal) {
    static const QString none;
    const LineValues::Value& v = line[ordinal];
    return v.null ? none : v.text;
}
bool Differs(const std::optional<double>& stored, double value) {
    return !stored || *stored != value;
}
// A text written as `value` (Null for a null text) would leave the field as it is.
bool SameText(const LineValues& line, int ordinal, const QString& value) {
    const LineValues::Value& v = line[ordinal];
    return v.null ? value.isNull() : !value.isNull() && v.text == value;
}

// A kind or currency line of a line, repaired to 0 in the line when it lies outside 0 to 99.
int Kind(const LineValues& line, int ordinal, RecordEdit& edit) {
    const int kind = Integer(line, ordinal);
    if (kind >= 0 && kind < KindCount)
        return kind;
    edit.Set(ordinal, 0);
    return 0;
}

// "done/count", each on four digits at least; written by hand, as it is written every few lines.
QString Lines(int done, int count) {
    if (done < 0 || count < 0) {
        char digits[32];
        const int n = std::snprintf(digits, sizeof digits, "%04d/%04d", done, count);
        return QString::fromLatin1(digits, n);
    }
    QChar text[24];
    int at = 0;
    const auto put = [&](int value) {
        char reversed[12];
        int n = 0;
        for (; value > 0 || n < 4; value /= 10)
            reversed[n++] = char('0' + value % 10);
        while (n > 0)
            text[at++] = QLatin1Char(reversed[--n]);
    };
    put(done);
    text[at++] = QLatin1Char('/');
    put(count);
    return QString(text, at);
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

// The priced fields of a line, in the order of the run's writer.
struct PricedFields {
    // TotalSupply, TotalTime, TotalAmountForTime, TotalCost, KSPForSupply, KSPForTime, FreeDouble1,
    // LineSellingPrice.
    std::array<double, 8> values{};
    QString timeUnit;
};
constexpr std::array<int, 8> PricedNumbers = {F::TotalSupply,  F::TotalTime,  F::TotalAmountForTime,
                                              F::TotalCost,    F::KSPForSupply, F::KSPForTime,
                                              F::FreeDouble1, F::LineSellingPrice};

// The priced fields of a line written: a line read by one pass by its row, through the one
// statement of the run; a line under the cursor by an edit of it. A refusal stops the run.
void WritePrices(Run& run, const LineValues& line, db::Recordset& minute, const PricedFields& p) {
    if (line.rowId < 0) {
        RecordEdit edit;
        for (size_t i = 0; i < PricedNumbers.size(); ++i)
            edit.Set(PricedNumbers[i], p.values[i]);
        edit.Set(F::TimeUnit, p.timeUnit);
        edit.Write(minute);
        return;
    }
    try {
        if (!run.priceWriter) {
            std::vector<int> fields(PricedNumbers.begin(), PricedNumbers.end());
            fields.push_back(F::TimeUnit);
            run.priceWriter = std::make_unique<db::RowWriter>(minute, fields);
        }
        db::RowWriter& writer = *run.priceWriter;
        for (size_t i = 0; i < p.values.size(); ++i)
            writer.SetNumber(int(i), p.values[i]);
        // A sheet priced alone stores a unit of no text as its cursor would, an empty text.
        writer.SetText(int(p.values.size()), p.timeUnit.isNull() && !run.allTasks ? QStringLiteral("") : p.timeUnit);
        writer.Write(line.rowId);
    } catch (const basic::Error& e) {
        throw WriteFailure(e.Number(), e.Description());
    }
}

// One line: classified, priced when it must be, written when it changed, added to the sheet's
// sums; `previousMark` is the group mark of the line before, and becomes this one's. A line read
// by the cursor `minute` is written through it, a line read by one pass over the sheet by its row.
// `kept`, when given, gets what the environment's sums read of the line as the file holds it
// afterwards; false when the line needed a repair, which the walk does not follow there.
bool PriceRow(Run& run, const LineValues& line, db::Recordset& minute, Sheet& sheet, char16_t& previousMark,
              EnvironFigures::WalkedLine* kept = nullptr) {
    const PricingTables& tables = run.tables;
    const bool everything = run.state.CalcReallyEverything;
    RecordEdit edit;
    bool wrote = false, heldAsWritten = false;

    const QString& freeField = TextOrEmpty(line, F::FreeField);
    // The group mark, the free field's third character; none (0) in a shorter field.
    const char16_t mark = freeField.size() >= 3 ? freeField[2].unicode() : char16_t(0);
    const bool groupHead = previousMark == u' ' && mark == u'G';
    previousMark = mark;

    const double storedQuantity = Number(line, F::Quantity);
    const double qty = Round(storedQuantity, tables.quantityDecimals);
    if (tables.minuteMode && qty != storedQuantity)
        edit.Set(F::Quantity, qty);
    const double pricePerUnit = Number(line, F::PricePerUnit);
    const double timePerUnit = Number(line, F::TimePerUnit);
    const double storedForced = StoredOrZero(line, F::FreeDouble2);
    const bool priced = groupHead || qty != 0 || StoredOrZero(line, F::TotalCost) != 0 || storedForced != 0 ||
                        (tables.minuteMode && mark != u' ') ||
                        (qty == 0 && (pricePerUnit != 0 || timePerUnit != 0)) || everything;

    const bool kindsNeeded = priced || tables.perKind || run.specific.Any();
    StoredLine stored;
    if (kindsNeeded) {
        stored.supplyKind = Kind(line, F::SupplyKind, edit);
        stored.currency = Kind(line, F::LocalDouble, edit);
        stored.timeKind = Kind(line, F::TimeKind, edit);
    }

    stored.totalSupply = StoredOrZero(line, F::TotalSupply);
    stored.totalTime = StoredOrZero(line, F::TotalTime);
    stored.totalAmountForTime = StoredOrZero(line, F::TotalAmountForTime);
    stored.totalCost = StoredOrZero(line, F::TotalCost);
    stored.kspForSupply = StoredOrZero(line, F::KSPForSupply);
    stored.kspForTime = StoredOrZero(line, F::KSPForTime);
    if (priced) {
        LineInput in;
        in.quantity = qty;
        in.pricePerUnit = pricePerUnit;
        in.priceOff = Number(line, F::PriceOff);
        in.coeffOnPrice = Number(line, F::CoeffOnPrice);
        in.timePerUnit = timePerUnit;
        in.coeffOnTime = Number(line, F::CoeffOnTime);
        in.forcedPrice = storedForced;
        in.supplyKind = stored.supplyKind;
        in.currency = stored.currency;
        in.timeKind = stored.timeKind;
        const LinePrice p = PriceLine(in, tables);
        if (tables.perKind) {
            sheet.supplyByKind[size_t(in.supplyKind)] += p.supply;
            sheet.labourByKind[size_t(in.timeKind)] += p.labour;
        }
        if (p.forcedSet)
            sheet.forced = true;

        if (tables.minuteMode) {
            if (mark == u'F' || (mark == u'G' && !sheet.groupOpen)) {
                sheet.CloseGroup(tables.priceDecimals);
                sheet.groupOpen = true;
                sheet.groupQuantity = qty != 0 ? qty : 1;
            } else if (mark != u'G') {
                sheet.CloseGroup(tables.priceDecimals);
            }
        }

        const bool withCoefficients = p.linePrice != 0 || pricePerUnit != 0 || timePerUnit != 0;
        const double ks = withCoefficients ? Single(p.supplyCoefficient) : 0;
        const double kt = withCoefficients ? Single(p.labourCoefficient) : 0;
        // A line is written only when a priced value it holds moves: the figures the sums read
        // always, and, when everything is recomputed, the others it stores too. Through the cursor,
        // and in a one-task run whatever read the line, a unit of no text is stored as an empty
        // text, which is then what the line holds.
        static const QString emptyUnit = QStringLiteral("");
        const QString& unitStored = (line.rowId < 0 || !run.allTasks) && p.timeUnit.isNull() ? emptyUnit : p.timeUnit;
        const bool changed =
            Differs(Stored(line, F::TotalSupply), p.supply) || Differs(Stored(line, F::TotalTime), p.hours) ||
            Differs(Stored(line, F::TotalAmountForTime), p.labour) ||
            Differs(Stored(line, F::LineSellingPrice), p.linePrice) ||
            Differs(Stored(line, F::FreeDouble1), p.unitPrice) ||
            (everything && (Differs(Stored(line, F::TotalCost), p.cost) || !SameText(line, F::TimeUnit, unitStored) ||
                            Differs(Stored(line, F::KSPForSupply), ks) || Differs(Stored(line, F::KSPForTime), kt)));
        if (changed) {
            PricedFields written;
            written.values = {p.supply, p.hours, p.labour, p.cost, ks, kt, p.unitPrice, p.linePrice};
            written.timeUnit = p.timeUnit;
            WritePrices(run, line, minute, written);
            ++run.linesWritten;
            // As the file holds them: a field may narrow what it is given.
            if (kept)
                heldAsWritten = run.priceWriter && run.priceWriter->Held(0, kept->totalSupply) &&
                                run.priceWriter->Held(1, kept->totalTime) &&
                                run.priceWriter->Held(2, kept->totalAmountForTime);
            wrote = true;
            stored.totalSupply = p.supply;
            stored.totalTime = p.hours;
            stored.totalAmountForTime = p.labour;
            stored.totalCost = p.cost;
            stored.kspForSupply = ks;
            stored.kspForTime = kt;
        }
        // The first line of a group is marked as its head, as a full recomputation always did.
        if (groupHead && (changed || everything)) {
            QString headed = freeField;
            headed[2] = QLatin1Char('F');
            edit.Set(F::FreeField, headed);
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
    // The rare repairs of a line (its kinds, its rounded quantity, its group mark), each a change.
    const bool repaired = !edit.Empty();
    if (repaired)
        ++run.linesWritten;
    if (line.rowId >= 0)
        edit.WriteRow(minute, line.rowId);
    else
        edit.Write(minute);

    if (run.specific.Any()) {
        stored.quantity = tables.minuteMode ? qty : storedQuantity;
        stored.forcedPrice = storedForced;
        run.specific.Collect(stored);
    }
    if (run.computed.Active()) {
        ++run.linesWritten;
        run.computed.Apply(minute);
    }
    if (!kept)
        return !repaired;
    if (wrote && !heldAsWritten)
        return false;
    if (!wrote) {
        kept->totalSupply = StoredOrZero(line, F::TotalSupply);
        kept->totalTime = StoredOrZero(line, F::TotalTime);
        kept->totalAmountForTime = StoredOrZero(line, F::TotalAmountForTime);
    }
    kept->lineNumber = StoredOrZero(line, F::LineNumber);
    kept->quantity = StoredOrZero(line, F::Quantity);
    kept->supplyKind = StoredOrZero(line, F::SupplyKind);
    kept->coeffOnPrice = StoredOrZero(line, F::CoeffOnPrice);
    kept->priceOff = StoredOrZero(line, F::PriceOff);
    kept->pricePerUnit = StoredOrZero(line, F::PricePerUnit);
    kept->currencyLine = StoredOrZero(line, F::LocalDouble);
    kept->timeKind = StoredOrZero(line, F::TimeKind);
    kept->timePerUnit = StoredOrZero(line, F::TimePerUnit);
    kept->coeffOnTime = StoredOrZero(line, F::CoeffOnTime);
    return !repaired;
}

// The task's record gets the sheet's selling price and, in pricing modes 1 and 2, its amounts per
// kind: into `onTask` when given, else written, the task cursor given back its order and its
// record.
void WriteTaskRecord(Run& run, const QString& task, const Sheet& sheet, RecordEdit* onTask) {
    const TaskFields& f = run.taskFields;
    RecordEdit edit;
    edit.Reserve(2 * KindCount + 2);
    if (run.tables.perKind) {
        // On the walk's own record, which its caller compares before writing, an amount the record
        // holds already is left out at once: most of a task's 200 amounts stay as they were.
        db::Recordset* held = onTask ? run.state.WPRCloneRecordset.get() : nullptr;
        const auto amount = [&](int ordinal, double value) {
            if (held) {
                const db::Field& field = held->Fields(ordinal);
                const int type = field.Info().type;
                const QVariant& stored = field.Value();
                if ((type == db::dbSingle || type == db::dbDouble) && stored.typeId() == QMetaType::Double &&
                    stored.toDouble() == value)
                    return;
            }
            edit.Set(ordinal, value);
        };
        for (int k = 0; k < KindCount; ++k) {
            amount(f.WPRHoursK[size_t(k)], Single(sheet.labourByKind[size_t(k)]));
            amount(f.WPRSupplyK[size_t(k)], Single(sheet.supplyByKind[size_t(k)]));
        }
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

// The fields of line 0 that its totals or the recalculation mark write.
constexpr std::array<int, 7> HeaderFields = {F::Unit,      F::TotalSupply,      F::TotalTime, F::TotalAmountForTime,
                                             F::TotalCost, F::LineSellingPrice, F::SupplyKind};

// Line 0 of a task as the query of its lines read it, with its row: the sheet's totals are
// compared with what it holds without seeking it again.
struct HeaderRow {
    int64_t rowId = -1;
    std::array<QVariant, HeaderFields.size()> values;
};

// Line 0 of the task, added when missing, gets the sheet's totals, or the recalculation mark.
// `read`, when given, is that line as the sheet's query found it.
void WriteHeaderLine(Run& run, const QString& task, const Sheet* totals, const HeaderRow* read = nullptr) {
    db::Recordset& minute = *run.probe;
    const bool known = read && read->rowId >= 0;
    if (!known)
        minute.Seek(QStringLiteral("="), task, 0);
    const bool adding = !known && minute.NoMatch();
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
    // A sheet whose totals did not move leaves its header line alone.
    if (known) {
        edit.KeepChanged(minute, [&](int ordinal) -> const QVariant* {
            for (size_t i = 0; i < HeaderFields.size(); ++i)
                if (HeaderFields[i] == ordinal)
                    return &read->values[i];
            return nullptr;
        });
        edit.WriteRow(minute, read->rowId);
        return;
    }
    if (!adding) {
        // The record's own value, read in place: nothing moves the cursor while it is compared.
        edit.KeepChanged(minute, [&](int ordinal) { return &minute.Fields(ordinal).Value(); });
    }
    edit.Write(minute, adding);
}

// The lines 1 and after of a task, in the order of the index on task and line, read by one query
// of the database the cursor `minute` reads, each with its row for the writes; `count` becomes
// the number of the task's last line below 10000, as a probe of the index finds it, and the lines
// beyond the first `count` are dropped.
std::vector<LineValues> ReadSheetLines(Run& run, db::Recordset& minute, const QString& task, int& count,
                                       bool& keepable, HeaderRow& header, std::optional<LineValues>* first = nullptr,
                                       std::vector<LineValues>* laid = nullptr) {
    // The columns: the row, the line's fields, its unit (for line 0), then what the walk keeps.
    const int unitColumn = 1 + int(LineValues::Ordinals().size());
    const int listColumn = unitColumn + 2;
    if (run.sheetLinesSql.isEmpty()) {
        QString columns = QStringLiteral("\"_rid\"");
        for (int ordinal : LineValues::Ordinals())
            columns += QStringLiteral(",\"%1\"").arg(minute.Fields(ordinal).Name());
        columns += QStringLiteral(",\"%1\"").arg(minute.Fields(F::Unit).Name());
        const QString task_ = minute.Fields(F::TaskIndex).Name();
        const QString line_ = minute.Fields(F::LineNumber).Name();
        // Line 0 too, which comes first: the sheet's totals go there.
        const QString sql = QStringLiteral("SELECT %1 FROM \"Minute\" WHERE \"%2\" = ?1 AND \"%3\" %4 0 "
                                           "ORDER BY \"%2\", \"%3\", \"_rid\"");
        run.sheetLinesSql = sql.arg(columns, task_, line_, QStringLiteral(">="));
        // Line 0 alone, for lines 1 and after read by the lay.
        run.sheetHeaderSql = sql.arg(columns, task_, line_, QStringLiteral("="));
        // The environment reads the lines numbered 1 to 9999, as the file compares them.
        columns += QStringLiteral(",\"%1\" BETWEEN 1 AND 9999,\"Supplier\",\"Familly\",\"UserDefinedField\"")
                       .arg(line_);
        run.sheetLinesKeptSql = sql.arg(columns, task_, line_, QStringLiteral(">="));
    }
    std::vector<LineValues> lines;
    lines.reserve(64);
    LineValues::Texts texts;
    EnvironFigures::WalkedLines& walk = EnvironFigures::LastWalk();
    const std::array<bool, 3> listsWanted = {walk.makers, walk.families, walk.userFields};
    // The last line below 10000, of this task under the index's comparison.
    const LineValues* last = nullptr;
    size_t lastAt = 0;
    const bool keeping = run.keeping;
    std::unique_ptr<db::Statement>& query = laid ? run.sheetHeader : keeping ? run.sheetLinesKept : run.sheetLines;
    if (!query)
        // Kept prepared by the connection for the next run: one task is priced again after
        // each change of its sheet.
        query = std::make_unique<db::Statement>(*run.state.MinuteObjectDatabase,
                                                laid      ? run.sheetHeaderSql
                                                : keeping ? run.sheetLinesKeptSql
                                                          : run.sheetLinesSql,
                                                db::Statement::KeptByTheConnection);
    query->SetText(1, task);
    header = HeaderRow();
    query->Read([&](const db::RowView& row) {
        LineValues& line = lines.emplace_back();
        line.rowId = int64_t(row.Number(0));
        line.ReadFrom(row, 1, texts);
        if (first && !*first)
            *first = line;
        const LineValues::Value& number = line[F::LineNumber];
        if (!number.null && !number.notANumber && number.number < 1) {
            // Line 0, as a seek of the task's key and 0 finds it (the first of its key), is the
            // header; the rest below line 1 is no line of the sheet.
            if (number.number == 0 && header.rowId < 0) {
                header.rowId = line.rowId;
                for (size_t i = 0; i < HeaderFields.size(); ++i) {
                    const int ordinal = HeaderFields[i];
                    const auto& ordinals = LineValues::Ordinals();
                    const int at = ordinal == F::Unit
                                       ? unitColumn
                                       : 1 + int(std::find(ordinals.begin(), ordinals.end(), ordinal) - ordinals.begin());
                    header.values[i] = row.Value(at);
                }
            }
            lines.pop_back();
            return true;
        }
        if (!number.null && !number.notANumber && number.number < 10000)
            lastAt = lines.size();
        if (keeping) {
            line.summed = row.Number(listColumn - 1) != 0;
            for (size_t k = 0; k < 3; ++k)
                if (listsWanted[k] && line.summed)
                    line.listTexts[k] = walk.TextNumber(row, listColumn + int(k), int(k));
        }
        return true;
    });
    // Then the lines the lay read, which follow line 0 in the order of the query: plain numbers of
    // 1 and after, so none is dropped.
    if (laid) {
        lines.reserve(lines.size() + laid->size());
        for (LineValues& line : *laid)
            if (lines.push_back(std::move(line)); lines.back()[F::LineNumber].number < 10000)
                lastAt = lines.size();
    }
    if (lastAt > 0)
        last = &lines[lastAt - 1];
    count = 0;
    if (last && !(*last)[F::TaskIndex].null && (*last)[F::TaskIndex].text == task)
        count = Integer(*last, F::LineNumber);
    // Every line the environment reads of this key must be one the walk prices: of this very key
    // (the comparison of the query's key lets other spellings in), and not among those dropped.
    keepable = keeping;
    for (size_t i = 0; i < lines.size() && keepable; ++i)
        if (lines[i].summed && (lines[i][F::TaskIndex].null || lines[i][F::TaskIndex].text != task ||
                                count < 0 || i >= size_t(count)))
            keepable = false;
    if (count >= 0 && lines.size() > size_t(count))
        lines.resize(size_t(count));
    return lines;
}

// The sheets of a layout without computed columns, on the cursor's index on task and line, are read
// by one query of their lines.
bool ReadsByQuery(const Run& run, db::Recordset& minute) {
    return !run.computed.Active() && db::SameName(minute.Index(), L("IndexOnTaskAndLine")) &&
           run.state.MinuteObjectDatabase && run.state.MinuteObjectDatabase->IsOpen();
}

// A sheet's lines read by its query before the pricing of the sheet, as the pricing would read them.
struct SheetRead {
    QString task;
    bool keeping = false;
    std::vector<LineValues> lines;
    int count = 0;
    bool keepable = false;
    HeaderRow header;
};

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

// The cursor of a sheet read by one query, put where walking the lines on it would have left it:
// on `line` when the walk stopped there, else on the row after it in the index (the index is
// unique: the line's key finds its row).
void PlaceAsTheWalk(db::Recordset& minute, const QString& task, const LineValues& line, bool stoppedOnIt) {
    minute.Seek(QStringLiteral(">="), task, line[F::LineNumber].number);
    if (!stoppedOnIt && !minute.NoMatch() && !minute.EOF_())
        minute.MoveNext();
}

} // namespace

bool ReadSheetAhead(Run& run, const QString& task, bool& forced) {
    run.sheetAhead.reset();
    db::Recordset& minute = *run.window.BuildUp().TableRecordset;
    if (!ReadsByQuery(run, minute))
        return false;
    auto ahead = std::make_shared<SheetRead>();
    std::optional<LineValues> first;
    ahead->lines = ReadSheetLines(run, minute, task, ahead->count, ahead->keepable, ahead->header, &first);
    if (!first)
        return false;
    // The first line of the key as its seek lands on it; anything but a plain line of this very
    // spelling of the key is left to the seek.
    const LineValues::Value& key = (*first)[F::TaskIndex];
    const LineValues::Value& number = (*first)[F::LineNumber];
    const LineValues::Value& kind = (*first)[F::SupplyKind];
    if (key.null || key.notANumber || key.text != task || number.null || number.notANumber || kind.null ||
        kind.notANumber)
        return false;
    forced = kind.number == -1;
    ahead->task = task;
    ahead->keeping = run.keeping;
    run.sheetAhead = std::move(ahead);
    return true;
}

TaskFields::TaskFields(db::Recordset& tasks) {
    // The ordinals found last, kept while the task table has the same fields in the same order:
    // each recalculation of one sheet would fold every name of the record and look up 209 of them.
    thread_local std::vector<QString> lastNames;
    thread_local TaskFields last;
    const int fieldCount = tasks.FieldCount();
    bool same = lastNames.size() == size_t(fieldCount);
    for (int i = 0; same && i < fieldCount; ++i)
        same = tasks.Fields(i).Name() == lastNames[size_t(i)];
    if (same) {
        *this = last;
        return;
    }
    const FieldOrdinals ordinals(tasks);
    ordinals.Resolve({{"WPRIndex", &WPRIndex},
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
        ordinals.Resolve({{hours.constData(), &WPRHoursK[size_t(k)]}, {supply.constData(), &WPRSupplyK[size_t(k)]}});
    }
    lastNames.resize(size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        lastNames[size_t(i)] = tasks.Fields(i).Name();
    last = *this;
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
    if (values_.empty()) {
        values_.swap(other.values_);
        other.values_.clear();
        return;
    }
    values_.insert(values_.end(), std::make_move_iterator(other.values_.begin()),
                   std::make_move_iterator(other.values_.end()));
    other.values_.clear();
}

void RecordEdit::Write(db::Recordset& records, bool adding) {
    WriteAs(records, adding ? -2 : -1);
}

void RecordEdit::WriteRow(db::Recordset& records, int64_t rowId) {
    WriteAs(records, rowId);
}

void RecordEdit::WriteAs(db::Recordset& records, int64_t rowId) {
    if (values_.empty())
        return;
    try {
        if (rowId == -2)
            records.AddNew();
        else if (rowId == -1)
            records.Edit();
        else
            records.EditRow(rowId);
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

namespace {

// Whether a field holding `stored` would hold the same after receiving `value`: only for the
// plain numbers and texts, compared as the field stores them; anything else is written.
bool Holds(const db::FieldInfo& field, const QVariant& stored, const QVariant& value) {
    // The common case, a double into a double field, without the conversion.
    if (field.type == db::dbDouble && value.typeId() == QMetaType::Double && stored.typeId() == QMetaType::Double)
        return std::isfinite(value.toDouble()) && stored.toDouble() == value.toDouble();
    // And the amounts per kind of a task, single-precision fields.
    if (field.type == db::dbSingle && value.typeId() == QMetaType::Double && stored.typeId() == QMetaType::Double) {
        double narrowed = 0;
        return std::isfinite(value.toDouble()) && db::JetSingle(value.toDouble(), narrowed) &&
               stored.toDouble() == narrowed;
    }
    QVariant converted;
    try {
        converted = db::ConvertForField(field, value);
    } catch (const basic::Error&) {
        return false; // the write itself reports it
    }
    if (db::IsNull(stored) || db::IsNull(converted))
        return false;
    switch (field.type) {
    case db::dbByte:
    case db::dbInteger:
    case db::dbLong:
    case db::dbSingle:
    case db::dbDouble: {
        bool storedOk = false, convertedOk = false;
        const double a = stored.toDouble(&storedOk);
        const double b = converted.toDouble(&convertedOk);
        return storedOk && convertedOk && stored.typeId() != QMetaType::QString &&
               converted.typeId() != QMetaType::QString && a == b;
    }
    case db::dbBoolean:
        // Stored as -1 or 0, read back as a truth or a number.
        return (stored.toLongLong() != 0) == (converted.toLongLong() != 0);
    case db::dbText:
        // An empty text where the field refuses one keeps its write, and the refusal.
        return (field.allowZeroLength || !converted.toString().isEmpty()) && stored.typeId() == QMetaType::QString && converted.typeId() == QMetaType::QString &&
               stored.toString() == converted.toString();
    default:
        return false;
    }
}

} // namespace

void RecordEdit::KeepChanged(db::Recordset& records, const std::function<const QVariant*(int)>& storedOf) {
    // A field changed twice keeps both changes, the last one winning as before.
    std::vector<uint8_t> uses(size_t(records.FieldCount()), 0);
    for (const auto& entry : values_)
        if (entry.first >= 0 && entry.first < records.FieldCount() && uses[size_t(entry.first)] < 2)
            ++uses[size_t(entry.first)];
    std::vector<std::pair<int, QVariant>> kept;
    kept.reserve(values_.size());
    for (auto& entry : values_) {
        const bool once = entry.first >= 0 && entry.first < records.FieldCount() && uses[size_t(entry.first)] == 1;
        const QVariant* stored = once ? storedOf(entry.first) : nullptr;
        if (!stored || !Holds(records.Fields(entry.first).Info(), *stored, entry.second))
            kept.push_back(std::move(entry));
    }
    values_ = std::move(kept);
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

    // The sheet's lines are read by one query of the fields the pricing needs, in the order of the
    // cursor's index, and each changed line is written by its row. Over every task the cursor, which
    // the open sheet does not read during such a run, stays where it is; one task leaves it where a
    // walk would have, after its last line as the build-up sheet expects. The lines are walked on
    // the cursor for a layout with computed columns, whose formulas read the whole line.
    const bool byQuery = ReadsByQuery(run, minute);
    db::Recordset& probe = *run.probe;
    int count = 0;
    std::vector<LineValues> read;
    bool keepable = false;
    HeaderRow header;
    if (byQuery) {
        // Read ahead by the walk, nothing written since, and read as this read would.
        auto* ahead = static_cast<SheetRead*>(run.sheetAhead.get());
        if (ahead && ahead->task == task && ahead->keeping == run.keeping) {
            read = std::move(ahead->lines);
            count = ahead->count;
            keepable = ahead->keepable;
            header = std::move(ahead->header);
        } else if (std::vector<LineValues> laid;
                   !run.keeping && TakeLaidLines(*state.MinuteObjectDatabase, task, laid)) {
            read = ReadSheetLines(run, minute, task, count, keepable, header, nullptr, &laid);
        } else {
            read = ReadSheetLines(run, minute, task, count, keepable, header);
        }
        run.sheetAhead.reset();
    } else {
        probe.Seek(QStringLiteral("<"), task, 10000);
        if (!probe.NoMatch() && probe.Fields(F::TaskIndex).asText() == task)
            count = probe.Fields(F::LineNumber).asInt();
    }
    run.ShowLines(Lines(0, count));
    const int refresh = count < 21 ? 1 : std::min(count / 21, 23);

    Sheet sheet;
    if (run.specific.Any())
        run.specific.StartSheet();
    char16_t previousMark = u' ';
    bool sequenceChecked = false;
    bool failed = false;
    int done = 0;
    const bool onePass = byQuery && count > 0;
    // Landing at or after line 1 lets a sheet whose first line is missing meet the sequence check.
    if (!byQuery && count > 0)
        minute.Seek(QStringLiteral(">="), task, 1);
    LineValues walked;
    size_t next = 0;
    // The lines kept for the environment's sums, when this sheet's can stand for the file's.
    EnvironFigures::WalkedLines& walk = EnvironFigures::LastWalk();
    std::vector<EnvironFigures::WalkedLine>* kept = nullptr;
    if (run.keeping) {
        if (keepable) {
            kept = &walk.Begin(task);
            kept->reserve(read.size());
        }
        else
            walk.Drop(task);
    }
    const int writtenBefore = run.linesWritten;
    for (int expected = 1; expected <= count && (onePass ? next < read.size() : !minute.NoMatch() && !minute.EOF_());
         ++expected) {
        try {
            LineValues* line = &walked;
            if (onePass)
                line = &read[next++];
            else
                walked.ReadFrom(minute);
            if (Text(*line, F::TaskIndex) != task)
                break;
            if (!sequenceChecked && Integer(*line, F::LineNumber) != expected) {
                sequenceChecked = true;
                if (!ReportSequence(run, expected, position)) {
                    state.GlobalCancel = true;
                    break;
                }
            }
            EnvironFigures::WalkedLine* keep = kept && line->summed ? &kept->emplace_back() : nullptr;
            const bool keptWell = PriceRow(run, *line, minute, sheet, previousMark, keep);
            // Kept in the order of their numbers, which is the environment's order of them.
            if (kept && (!keptWell || (*line)[F::LineNumber].null || (*line)[F::LineNumber].number != expected)) {
                kept = nullptr;
                keepable = false;
            } else if (keep) {
                keep->texts = line->listTexts;
            }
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
        if (!onePass)
            minute.MoveNext();
    }
    if (onePass && !run.allTasks && next > 0)
        PlaceAsTheWalk(minute, task, read[next - 1], done < int(next) || state.GlobalCancel);

    bool stopped = state.GlobalCancel || failed;
    if (run.keeping && (!keepable || stopped || next != read.size()))
        walk.Drop(task);
    if (run.keepLines && run.linesWritten != writtenBefore)
        run.keeping = true;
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
    // Over every task nothing else writes line 0 between the sheet's query and here.
    WriteHeaderLine(run, task, stopped ? nullptr : &sheet, run.allTasks ? &header : nullptr);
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
