/*
 * Applies an accepted request list to the build-up lines of a quotation or to the articles of a
 * base. RunOnQuotation and RunOnBase read records into Values vectors indexed by table position, a
 * task or a chunk at a time, then hand them one by one to Walk::Record. That calls
 * Evaluator::Treat, which tests and changes the values in memory, and afterwards writes or deletes
 * the row. Counters, the stop flag and the details of a failed record gather in one RunResult,
 * which Walk shares with the run function.
 */
#include "exchange/RequestInterpreter.h"

#include "bases/articles/ArticleWriteGate.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <limits>

namespace RequestInterpreter {

using namespace RequestLanguage;

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kRefreshEvery = 15;
// Both the LIMIT of the article query and the number of value vectors RunOnBase allocates, so a
// chunk never outgrows its vectors.
constexpr size_t kBaseChunk = 5000;

// The fields of the build-up line table at positions 0 to 31, and of the articles at 0 to 13
// then the forced selling price, which the catalogues read by position.
const std::array<const char*, 32> kMinuteNames = {
    "TaskIndex",  "LineNumber",    "Description",        "Unit",        "Quantity",        "PricePerUnit",
    "LocalDouble", "SupplyKind",   "PriceOff",           "CoeffOnPrice", "TotalSupply",    "TimePerUnit",
    "TimeUnit",   "TimeKind",      "CoeffOnTime",        "TotalTime",   "TotalAmountForTime", "TotalCost",
    "Supplier",   "Reference",     "Familly",            "UserDefinedField", "ArticleDate", "AlterDate",
    "DatabaseSource", "FreeField", "KSPForSupply",       "KSPForTime",  "LineSellingPrice", "IndexForWholeMinute",
    "FreeDouble1", "FreeDouble2"};

QString ArticleName(int position) {
    static const std::array<const char*, 14> names = {
        "Description", "Reference",  "Familly",    "UserDefinedField", "Supplier",  "Unit",     "Currencies",
        "SupplyKind",  "WorkTime",   "KindOfWork", "HardPrice",        "PriceOff", "BaseDate", "AlterDate"};
    if (position >= 0 && position < int(names.size()))
        return QString::fromLatin1(names[size_t(position)]);
    return QStringLiteral("SellingPriceForced");
}

QString MinuteName(int position) {
    return QString::fromLatin1(kMinuteNames[size_t(position)]);
}

// Whether a text may read as a number: a digit among its first characters (a sign, a blank or a
// separator before it).
bool MayBeNumber(const QString& text) {
    for (qsizetype k = 0; k < text.size() && k < 4; ++k)
        if (text.at(k).isDigit())
            return true;
    return false;
}

// A value that parses as a number must match the constant character for character, so "12" differs
// from "12.0". Other texts compare without regard to case, so "Cable" equals "CABLE".
bool TextEquals(const QString& value, const QString& constant) {
    double number = 0;
    if (MayBeNumber(value) && basic::TryParseNumber(value, number))
        return value == constant;
    return value.compare(constant, Qt::CaseInsensitive) == 0;
}

bool Test(const Condition& c, const CatalogueField& f, const QVariant& v) {
    // An empty value fails every operator, OpDifferent included. Read may already have put the
    // catalogue's substitute in place of the null.
    if (v.isNull())
        return false;
    if (f.type != FieldType::Text) {
        const double x = v.toDouble();
        const double k = c.constant.toDouble();
        switch (c.op) {
        case OpEqual: return x == k;
        case OpGreater: return x > k;
        case OpLess: return x < k;
        case OpDifferent: return x != k;
        default: return false;
        }
    }
    const QString s = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
    const QString k = c.constant.toString();
    switch (c.op) {
    case OpEqual: return TextEquals(s, k);
    case OpDifferent: return !TextEquals(s, k);
    case OpContains: return s.contains(k, Qt::CaseInsensitive);
    case OpBeginsWith: return s.startsWith(k, Qt::CaseInsensitive);
    case OpEndsWith: return s.endsWith(k, Qt::CaseInsensitive);
    default: return false;
    }
}

void Touch(std::vector<int>& changed, int position) {
    if (std::find(changed.begin(), changed.end(), position) == changed.end())
        changed.push_back(position);
}

} // namespace

// The list and the catalogue are held by reference and byNumber_ points into the catalogue's
// elements, so both must outlive the evaluator. Field numbers must not be negative; numbers the
// catalogue skips stay nullptr.
Evaluator::Evaluator(const AcceptedList& list, const Catalogue& catalogue, bool quotation)
    : list_(list), catalogue_(catalogue), quotation_(quotation) {
    for (const CatalogueField& f : catalogue) {
        if (size_t(f.number) >= byNumber_.size())
            byNumber_.resize(size_t(f.number) + 1, nullptr);
        byNumber_[size_t(f.number)] = &f;
    }
}

const CatalogueField* Evaluator::Field(int number) const {
    return number >= 0 && size_t(number) < byNumber_.size() ? byNumber_[size_t(number)] : nullptr;
}

// Searches by table position, unlike Field, which goes by catalogue number. If a MatchAction asks
// for a position the catalogue lacks, its column is read as a number.
FieldType Evaluator::TypeAt(int position) const {
    for (const CatalogueField& f : catalogue_)
        if (f.position == position)
            return f.type;
    return FieldType::Number;
}

// Returns a reference into the record, into the catalogue or to a shared null, so it must not be
// kept across a write to the values. A null gives way to the field's emptyReads where there is
// one.
const QVariant& Evaluator::Read(int field, const Values& values) const {
    static const QVariant empty;
    const CatalogueField* f = Field(field);
    if (!f)
        return empty;
    const QVariant& v = values[size_t(f->position)];
    if (v.isNull())
        return f->emptyReads ? *f->emptyReads : empty;
    return v;
}

QVariant Evaluator::OperandValue(const Operand& operand, const Values& values) const {
    return operand.isField ? Read(operand.field, values) : operand.constant;
}

// `any` remembers whether a finished group held, `group` the state of the current one. Take A ET B
// OU C with A false and C true: A clears `group`, B is not tested, the OU of C starts a new group,
// C keeps it true and the request holds. Without conditions the request holds for every record.
// The first condition must not carry OU, because that would close a still empty group as true.
bool Evaluator::Holds(const Request& request, const Values& values) const {
    // ET binds tighter than OU: the conditions are groups joined by ET, the groups joined by OU.
    bool any = false;
    bool group = true;
    for (const Condition& c : request.conditions) {
        if (c.connector == Connector::Or) {
            any = any || group;
            group = true;
        }
        if (group) {
            const CatalogueField* f = Field(c.field);
            // A field number unknown to the catalogue fails its group, not the whole request.
            group = f && Test(c, *f, Read(c.field, values));
        }
    }
    return any || group;
}

// Empties a build-up line without removing it. Positions 0, 1, 25 and 29 are left alone, so the
// line keeps its TaskIndex and LineNumber. The other 28 are marked as changed whether or not the
// run read them, and later requests see the blanked values.
void Evaluator::Blank(Values& values, std::vector<int>& changed) const {
    static const int texts[] = {2, 3, 12, 18, 19, 20, 21, 24};
    static const int zeros[] = {4, 5, 6, 7, 8, 10, 11, 13, 15, 16, 17, 22, 23, 26, 27, 28, 30, 31};
    const auto set = [&](int position, const QVariant& value) {
        values[size_t(position)] = value;
        Touch(changed, position);
    };
    for (int p : texts)
        set(p, QString());
    for (int p : zeros)
        set(p, 0.0);
    for (int p : {9, 14})
        set(p, 1.0);
}

// The target is marked as changed even if the new value equals the old one. A request whose target
// is refused here still counts as matched, since Treat has counted it already.
void Evaluator::Assign(const Action& action, Values& values, std::vector<int>& changed) const {
    const CatalogueField* target = Field(action.target);
    if (!target || (quotation_ && target->readOnly))
        return;
    QVariant a = OperandValue(action.operand1, values);
    if (!action.arithmetic.isNull()) {
        const QVariant b = OperandValue(action.operand2, values);
        if (target->type == FieldType::Text) {
            // Any operator joins texts with a blank: "Cable" and "3G" give "Cable 3G". An empty
            // operand still leaves the blank.
            a = a.toString() + QLatin1Char(' ') + b.toString();
        } else if (a.isNull() || !a.isValid() || b.isNull() || !b.isValid()) {
            // One empty operand empties the numeric result; below, that becomes 0 in a quotation
            // and stays empty in an article.
            a = QVariant();
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            switch (action.arithmetic.unicode()) {
            case '+': a = x + y; break;
            case '-': a = x - y; break;
            case '*': a = x * y; break;
            // Everything but +, - and * divides, and a zero divisor gives 0 instead of infinity.
            default: a = y == 0 ? 0.0 : x / y; break;
            }
        }
    }
    QVariant written;
    if (a.isNull() || !a.isValid()) {
        // The build-up lines hold no empty value; an article keeps it.
        if (quotation_)
            written = target->type == FieldType::Text ? QVariant(QString()) : QVariant(0.0);
    } else if (target->type == FieldType::Text) {
        QString text = a.toString().left(target->width);
        if (!quotation_ && target->number == kBaseCurrencyField)
            text = text.toUpper();
        written = text;
    } else {
        // Results out of range are pulled to the nearest limit without a failure: with limits 0
        // and 100, 130 is stored as 100. std::clamp needs a low limit not above the high one.
        written = std::clamp(a.toDouble(), target->low, target->high);
    }
    values[size_t(target->position)] = written;
    Touch(changed, target->position);
}

// The order of the list decides the result: if request 1 sets a quantity to 5, a condition of
// request 2 tests 5. RefreshAll requests are skipped before their conditions, so they neither
// count nor match.
Outcome Evaluator::Treat(Values& values, std::array<int64_t, 21>& counters) const {
    Outcome out;
    for (const Request& r : list_.requests) {
        if (r.kind == RequestKind::RefreshAll)
            continue;
        if (!Holds(r, values))
            continue;
        out.matched = true;
        // A number outside 1 to 21 is not counted, but its action still runs.
        if (r.number >= 1 && r.number <= int(counters.size()))
            ++counters[size_t(r.number - 1)];
        if (r.action.kind == ActionKind::DeleteLine) {
            // Only an article is truly deleted; `changed` may then hold earlier assignments, which
            // Walk::Record ignores because it tests `deleted` first. A quotation line is blanked
            // instead and goes on through the remaining requests.
            if (!quotation_) {
                // Gone: the requests that remain pass it over.
                out.deleted = true;
                return out;
            }
            Blank(values, out.changed);
        } else if (r.action.kind == ActionKind::Assign) {
            Assign(r.action, values, out.changed);
        }
    }
    return out;
}

// Lists what must be read before Treat runs, assignment targets included. The positions that Blank
// writes are not added for it, as it needs none of their old values.
std::vector<int> Evaluator::Positions() const {
    std::vector<int> positions;
    auto add = [&](int field) {
        if (const CatalogueField* f = Field(field))
            if (std::find(positions.begin(), positions.end(), f->position) == positions.end())
                positions.push_back(f->position);
    };
    for (const Request& r : list_.requests) {
        for (const Condition& c : r.conditions)
            add(c.field);
        if (r.action.kind == ActionKind::Assign) {
            add(r.action.target);
            if (r.action.operand1.isField)
                add(r.action.operand1.field);
            if (r.action.operand2.isField)
                add(r.action.operand2.field);
        }
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

// "0102000000000000" gives "0102", while "0110000000000000" stops at "0110" because only whole
// pairs go. An index made only of zeros gives an empty prefix, which every task index begins with.
QString ScopePrefix(const QString& taskIndex) {
    QString prefix = taskIndex;
    while (prefix.endsWith(QLatin1String("00")))
        prefix.chop(2);
    return prefix;
}

QString ShownPath(const QString& path) {
    return path.size() > 25 ? path.right(22) + QStringLiteral("...") : path;
}

namespace {

// The walk shared by both kinds of record: the requests, the action of a conditions-only mode, the
// counters, the write of what changed and the stop.
class Walk {
public:
    Walk(const Evaluator& evaluator, RunSink& sink, MatchAction* action, db::Database& database, QString table,
         db::Recordset& records, std::function<QString(int position)> name, RunResult& result)
        : evaluator_(evaluator), sink_(sink), action_(action), database_(database), table_(std::move(table)),
          records_(records), name_(std::move(name)), result_(result) {}

    // False when the run is to end (a stop or a failure).
    bool Record(int64_t rowId, Values& values, const std::function<QString()>& describe,
                const std::function<void()>& erase) {
        const std::array<int64_t, 21> before = result_.counters;
        Outcome out = evaluator_.Treat(values, result_.counters);
        try {
            // The action comes before the deletion or the write, so it meets the row as still
            // stored, while `values` already carries the results of the requests.
            if (action_ && out.matched)
                action_->Matched(records_, rowId, values);
            if (out.deleted)
                erase();
            else if (!out.changed.empty())
                Write(rowId, values, out.changed);
        } catch (const basic::Error& e) {
            // The failed record is not added to `processed` and its counters are not reported to
            // the sink, though Treat has already raised them in the result. `describe` runs only
            // here, which keeps its query off the normal path.
            result_.failureNumber = e.Number();
            result_.failureDescription = e.Description();
            result_.failedRecord = describe();
            return false;
        }
        for (size_t k = 0; k < before.size(); ++k)
            if (before[k] != result_.counters[k])
                sink_.Counted(int(k) + 1, result_.counters[k]);
        ++result_.processed;
        if (result_.processed % kRefreshEvery == 0)
            sink_.Processed(result_.processed);
        return !Stopped();
    }

    bool Stopped() {
        if (!sink_.StopAsked())
            return false;
        result_.interrupted = true;
        return true;
    }

private:
    // The fields that changed, in one statement of the handle: its write filter refuses what the
    // user's rights keep, as for every writer. The values are already within their fields' limits.
    void Write(int64_t rowId, const Values& values, std::vector<int> changed) {
        // Sorting gives the same statement text for the same set of fields, whatever order the
        // requests touched them in. Each value is appended before its placeholder is numbered from
        // the list's size. Changed positions {5, 4} of "Minute" give: UPDATE "Minute" SET
        // "Quantity" = ?1, "PricePerUnit" = ?2 WHERE "_rid" = ?3.
        std::sort(changed.begin(), changed.end());
        QString sql = QStringLiteral("UPDATE \"") + table_ + QStringLiteral("\" SET ");
        QVariantList params;
        params.reserve(qsizetype(changed.size() + 1));
        for (int p : changed) {
            if (!params.isEmpty())
                sql += QStringLiteral(", ");
            params << values[size_t(p)];
            sql += QLatin1Char('"') + name_(p) + QStringLiteral("\" = ?") + QString::number(params.size());
        }
        params << QVariant::fromValue(qlonglong(rowId));
        sql += QStringLiteral(" WHERE \"_rid\" = ?") + QString::number(params.size());
        database_.Execute(sql, params);
        if (database_.RecordsAffected() != 1)
            basic::Raise(3167, T("L'enregistrement a été supprimé."));
    }

    const Evaluator& evaluator_;
    RunSink& sink_;
    MatchAction* action_;
    db::Database& database_;
    QString table_;
    db::Recordset& records_;
    std::function<QString(int)> name_;
    RunResult& result_;
};

std::vector<int> ReadPositions(const Evaluator& evaluator, MatchAction* action) {
    std::vector<int> positions = evaluator.Positions();
    if (action)
        for (int p : action->Positions())
            if (std::find(positions.begin(), positions.end(), p) == positions.end())
                positions.push_back(p);
    return positions;
}

QString SelectList(const std::vector<int>& positions, const std::function<QString(int)>& name) {
    // Column 0 is the row id, so the field of positions[k] is column k + 1 in both runs.
    QString list = QStringLiteral("\"_rid\"");
    for (int p : positions)
        list += QStringLiteral(", \"") + name(p) + QLatin1Char('"');
    return list;
}

// The description of an article, for the message of a failure.
QString ArticleDescription(db::Database& base, int64_t rowId) {
    QString description;
    // An error here is swallowed so that it cannot replace the failure being reported; the
    // description is then empty.
    try {
        base.ReadRows(QStringLiteral("SELECT \"Description\" FROM \"Articles\" WHERE \"_rid\" = ?1"),
                      {QVariant::fromValue(qlonglong(rowId))},
                      [&](const db::RowView& row) { description = row.Text(0).trimmed(); });
    } catch (const basic::Error&) {
    }
    return description;
}

// A column read as its catalogue field's type: numbers and day numbers as doubles, texts as texts.
QVariant ValueOf(const db::RowView& row, int column, FieldType type) {
    if (type == FieldType::Text)
        return row.IsNull(column) ? QVariant() : QVariant(row.Text(column));
    double value = 0;
    return row.Number(column, value) ? QVariant(value) : QVariant();
}

} // namespace

RunResult RunOnQuotation(const QuotationScope& scope, const AcceptedList& list, RunSink& sink,
                         MatchAction* conditionsOnly) {
    RunResult result;
    const Evaluator evaluator(list, QuotationCatalogue(), true);
    struct Task {
        int64_t rowId;
        QString index;
        int16_t position;
    };
    std::vector<Task> tasks;
    scope.tasks->ReadRows(QStringLiteral("SELECT \"_rid\", \"WPRIndex\", \"WPRPosOnScreen\" FROM \"WordProc\" "
                                         "ORDER BY \"WPRPosOnScreen\", \"WPRIndex\""),
                          {}, [&](const db::RowView& row) {
                              tasks.push_back({int64_t(row.Number(0)), row.Text(1), int16_t(row.Number(2))});
                          });
    const db::RecordsetPtr taskRecords = scope.tasks->OpenRecordset(QStringLiteral("WordProc"));
    const db::RecordsetPtr lines = scope.lines->OpenRecordset(QStringLiteral("Minute"));
    Walk walk(evaluator, sink, conditionsOnly, *scope.lines, QStringLiteral("Minute"), *lines, MinuteName, result);
    const std::vector<int> positions = ReadPositions(evaluator, conditionsOnly);
    const QString sql = QStringLiteral("SELECT ") + SelectList(positions, MinuteName) +
                        QStringLiteral(", \"LineNumber\" FROM \"Minute\" WHERE \"TaskIndex\" = ?1 AND "
                                       "\"LineNumber\" >= 1 ORDER BY \"LineNumber\"");
    // With three positions the row id is column 0, the fields are 1 to 3 and LineNumber is 4.
    const int lineColumn = int(positions.size()) + 1;
    std::vector<FieldType> types;
    for (int p : positions)
        types.push_back(evaluator.TypeAt(p));
    for (const Task& task : tasks) {
        if (!task.index.startsWith(scope.prefix))
            continue;
        // The task is flagged before its lines are read, even if it turns out to have none. On a
        // failure an open edit is cancelled, so the recordset is not left in edit mode, and the
        // run ends.
        try {
            taskRecords->EditRow(task.rowId);
            taskRecords->Fields(QStringLiteral("WPRDataIsWrong")).SetValue(true);
            taskRecords->Update();
        } catch (const basic::Error& e) {
            if (taskRecords->EditMode() != 0)
                taskRecords->CancelUpdate();
            result.failureNumber = e.Number();
            result.failureDescription = e.Description();
            result.failedRecord = T("la tâche ") + task.index;
            return result;
        }
        if (scope.markPricesWrong)
            scope.markPricesWrong();
        if (scope.pathText)
            sink.TaskShown(ShownPath(scope.pathText(task.position)));
        // A task index beginning with "FF" ends the run: the task has been flagged and shown, but
        // neither its lines nor any later task is treated.
        if (task.index.startsWith(QLatin1String("FF")))
            break;
        struct Line {
            int64_t rowId;
            int32_t number;
            Values values;
        };
        std::vector<Line> taskLines;
        // The lines are collected first and treated after the read has ended, so no UPDATE on
        // "Minute" happens while its rows are being fetched.
        scope.lines->ReadRows(sql, {task.index}, [&](const db::RowView& row) {
            Line line{int64_t(row.Number(0)), int32_t(row.Number(lineColumn)), Values(size_t(evaluator.ValueCount()))};
            for (size_t k = 0; k < positions.size(); ++k)
                line.values[size_t(positions[k])] = ValueOf(row, int(k) + 1, types[k]);
            taskLines.push_back(std::move(line));
        });
        // The query sorts by number, so the first line is the lowest. A task whose lines start at
        // 2, say, is passed over whole.
        if (taskLines.empty() || taskLines.front().number != 1)
            continue;
        for (Line& line : taskLines) {
            const auto describe = [&] {
                return T("la ligne ") + QString::number(line.number) + T(" de la tâche ") + task.index;
            };
            // The empty erase is never called, because Treat does not set `deleted` for a
            // quotation.
            if (!walk.Record(line.rowId, line.values, describe, [] {}))
                return result;
        }
        if (walk.Stopped())
            break;
    }
    sink.Processed(result.processed);
    return result;
}

RunResult RunOnBase(const BaseScope& scope, const AcceptedList& list, RunSink& sink, MatchAction* conditionsOnly) {
    RunResult result;
    const Evaluator evaluator(list, BaseCatalogue(scope.textCurrencies), false);
    db::Database& base = *scope.base;
    const db::RecordsetPtr articles = base.OpenRecordset(QStringLiteral("Articles"));
    Walk walk(evaluator, sink, conditionsOnly, base, QStringLiteral("Articles"), *articles, ArticleName, result);
    std::vector<int> positions = ReadPositions(evaluator, conditionsOnly);
    // Position 24 is SellingPriceForced, which cannot be selected from a base without that column.
    // It goes before `types` is built, as both vectors are read with the same index.
    if (!scope.hasForcedPrice)
        positions.erase(std::remove(positions.begin(), positions.end(), 24), positions.end());
    std::vector<FieldType> types;
    for (int p : positions)
        types.push_back(evaluator.TypeAt(p));
    // The articles in the order the base keeps them, by row id, a chunk at a time: a row id does
    // not change when a request changes a key, so every article is met exactly once, and the
    // chunk already read is written before the next one is read.
    const QString select = QStringLiteral("SELECT ") + SelectList(positions, ArticleName) +
                           QStringLiteral(" FROM \"Articles\" WHERE \"_rid\" > ?1 ORDER BY \"_rid\" LIMIT ") +
                           QString::number(kBaseChunk);
    // The records of a chunk, their value vectors kept from one chunk to the next.
    std::vector<int64_t> chunkIds;
    std::vector<Values> chunk(kBaseChunk, Values(size_t(evaluator.ValueCount())));
    // Starting at the smallest int64 lets the first query begin at the lowest row id. For ids 1 to
    // 12000 the chunks end at 5000, 10000 and 12000, and a fourth, empty read leaves the loop.
    int64_t last = std::numeric_limits<int64_t>::min();
    for (;;) {
        chunkIds.clear();
        base.ReadRows(select, {QVariant::fromValue(qlonglong(last))}, [&](const db::RowView& row) {
            Values& values = chunk[chunkIds.size()];
            for (size_t k = 0; k < positions.size(); ++k)
                values[size_t(positions[k])] = ValueOf(row, int(k) + 1, types[k]);
            chunkIds.push_back(int64_t(row.Number(0)));
        });
        if (chunkIds.empty())
            break;
        last = chunkIds.back();
        for (size_t k = 0; k < chunkIds.size(); ++k) {
            const int64_t rowId = chunkIds[k];
            const auto describe = [&] { return T("l'article ") + ArticleDescription(base, rowId); };
            const auto erase = [&] {
                // A refusal by the gate is turned into an error so that Record stops the run and
                // names the article.
                if (!ArticleWriteGate::DeleteArticleRows(base, {rowId}, scope.rights, true))
                    basic::Raise(3027, ArticleWriteGate::DeletionRefusalText());
            };
            if (!walk.Record(rowId, chunk[k], describe, erase))
                return result;
        }
    }
    sink.Processed(result.processed);
    return result;
}

} // namespace RequestInterpreter
