/*
 * Decides whether a base's article is the one a quotation line means, finds it near an index seek,
 * and lists the fields to write for it. One match rule serves both searches: FindArticle steps
 * through the recordset, while ArticleWalk reads the same neighbours through prepared SQL
 * statements. ArticleWalk::Find falls back to FindArticle when the needed columns or index fields
 * are lacking or the seek lands on nothing. Both look a limited distance after the seek first,
 * then before it, and leave the recordset on the article they find.
 */
#include "quotewin/basedata/ArticleRecording.h"

#include "bases/articles/ArticleWriteGate.h"
#include "platform/basic/Strings.h"
#include "platform/basic/Error.h"
#include "platform/db/DbError.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"

namespace BaseData {

namespace {

// The order must follow the Key constants: the same number indexes this table, the line's keys and
// the columns read in Walk.
const char* const kArticleKeyFields[KeyCount] = {"Description", "Reference", "Familly", "Supplier", "UserDefinedField"};
// How far the search looks on either side of the seek.
constexpr int kAround = 101;

// Case is ignored, and blanks are cut on the base's side only: "ABC " in the base equals "abc" in
// the line. The line's value has to arrive trimmed.
bool Same(const QString& base, const QString& line) {
    return base.trimmed().compare(line, Qt::CaseInsensitive) == 0;
}

} // namespace

// The number stands in the first two characters and the name starts at the fifth: " 3: TOOLS"
// gives path 3 and name "Tools". Without a readable number the path is 1.
LineSource LineSourceOf(const LineValues& line) {
    LineSource s;
    bool number = false;
    const int path = line.databaseSource.left(2).trimmed().toInt(&number);
    s.pathNumber = number ? path : 1;
    s.name = basic::ProperCase(line.databaseSource.mid(4).trimmed());
    s.web = IsWebBaseName(s.name);
    return s;
}

namespace {

// The match rule over an article whose keys `keyOf` reads one at a time, the first that differs
// ending the test: the walk around a seek tests hundreds of articles for each new one.
template <class KeyOf, class SourceOf>
bool Matches(const KeyOf& keyOf, const SourceOf& sourceOf, const LineValues& line, const LineSource& source,
             const ArticleBaseKind& kind, ArticleCommand command) {
    const auto keys = [&](bool byReference) {
        if (byReference)
            return Same(keyOf(KeyReference), line.keys[KeyReference]);
        // The user field is left out of the comparison in one case: a command other than
        // WriteBack, on a base with rowsInColumns, for a line without a numbered user field.
        const bool userField = command == ArticleCommand::WriteBack || !kind.rowsInColumns || line.numberedUserField;
        for (int k = 0; k < KeyCount; ++k)
            if ((k != KeyUserField || userField) && !Same(keyOf(k), line.keys[size_t(k)]))
                return false;
        return true;
    };
    // In a virtual base the article must come from the line's own source, and that source, not the
    // base's kind, decides whether the reference alone is enough.
    if (!kind.virtualBase)
        return keys(kind.byReference);
    return Same(sourceOf(), source.name) && keys(source.web);
}

} // namespace

// Applies the rule to keys already read by Walk, handing them over by reference so that hundreds
// of tests copy no strings.
bool ArticleMatches(const ArticleKeys& article, const LineValues& line, const LineSource& source,
                    const ArticleBaseKind& kind, ArticleCommand command) {
    return Matches([&](int k) -> const QString& { return article.keys[size_t(k)]; },
                   [&]() -> const QString& { return article.sourceName; }, line, source, kind, command);
}

// Applies the same rule to the current record. Its fields are read only when the rule asks for
// them, so a first key that differs saves the other reads.
bool RecordMatches(db::Recordset& articles, const LineValues& line, const LineSource& source,
                   const ArticleBaseKind& kind, ArticleCommand command) {
    return Matches([&](int k) { return BuildUpFields::TextOf(articles.Fields(QLatin1String(kArticleKeyFields[k]))); },
                   [&] { return BuildUpFields::TextOf(articles.Fields(QStringLiteral("DatabaseSourceName"))); }, line,
                   source, kind, command);
}

// The recordset's current index must begin with the same field as this seek: Reference when
// byReference is true, Description otherwise. With ">=" the seek lands on the first record at or
// after these values.
void SeekArticle(db::Recordset& articles, const LineValues& line, bool byReference) {
    const auto& k = line.keys;
    if (byReference)
        articles.Seek(QStringLiteral(">="), k[KeyReference], k[KeyDescription], k[KeySupplier], k[KeyFamily],
                      k[KeyUserField]);
    else
        articles.Seek(QStringLiteral(">="), k[KeyDescription], k[KeyReference], k[KeySupplier], k[KeyFamily],
                      k[KeyUserField]);
}

// Tests at most 203 records when the seek lands: the landing one, 101 after it and 101 before it.
// A success leaves the recordset on the match.
bool FindArticle(db::Recordset& articles, const LineValues& line, bool byReference,
                 const std::function<bool(db::Recordset&)>& matches) {
    SeekArticle(articles, line, byReference);
    const bool atRecord = !articles.NoMatch() && !articles.EOF_();
    const QString seekPlace = atRecord ? articles.Bookmark() : QString();
    if (atRecord) {
        if (matches(articles))
            return true;
        for (int n = 0; n < kAround; ++n) {
            articles.MoveNext();
            if (articles.EOF_())
                break;
            if (matches(articles))
                return true;
        }
        // The walk forward may have run off the end, so the way back starts again from the landing
        // record. That one was tested already and is stepped over.
        articles.SetBookmark(seekPlace);
        articles.MovePrevious();
    } else {
        // Nothing at or after the seek: the walk back starts from the last article, if any.
        try {
            articles.MoveLast();
        } catch (const basic::Error& e) {
            // An empty table has no last record, which simply means not found. Other errors go to
            // the caller.
            if (e.Number() != db::err::NoCurrentRecord)
                throw;
            return false;
        }
    }
    for (int n = 0; n < kAround && !articles.BOF() && !articles.EOF_(); ++n, articles.MovePrevious())
        if (matches(articles))
            return true;
    // After a failed search the recordset stands on the seek's landing place again, if there was
    // one.
    if (atRecord)
        articles.SetBookmark(seekPlace);
    return false;
}

std::vector<MappedField> ArticleFields(const LineValues& line, const ArticleBaseKind& kind, ArticleCommand command,
                                       const Currency& currency, double baseDate, double now) {
    std::vector<MappedField> out;
    const bool prices = !kind.pricesReadOnly;
    const auto add = [&](const char* field, const QVariant& value) { out.push_back({QLatin1String(field), value}); };
    // The list's order is the order in which WriteArticle sets the fields: WriteBack begins with
    // Description, Record adds it after Unit.
    if (command == ArticleCommand::WriteBack) {
        add("Description", line.keys[KeyDescription]);
        add("Reference", line.keys[KeyReference]);
    } else {
        add("Reference", line.keys[KeyReference]);
    }
    add("Familly", line.keys[KeyFamily]);
    add("UserDefinedField", line.keys[KeyUserField]);
    add("Supplier", line.keys[KeySupplier]);
    add("Unit", line.unit);
    if (command == ArticleCommand::Record)
        add("Description", line.keys[KeyDescription]);
    // A text base receives the currency's code, any other the line's number.
    if (prices)
        add("Currencies", currency.asText ? QVariant(currency.code) : QVariant(line.currency));
    add("SupplyKind", line.supplyKind);
    add("KindOfWork", line.timeKind);
    add("WorkTime", line.timePerUnit);
    if (prices) {
        add("PriceOff", line.priceOff);
        add("HardPrice", line.pricePerUnit);
    }
    // A base date of 0 means that none was given, and the present moment is used.
    add("BaseDate", baseDate != 0 ? baseDate : now);
    const bool forced = kind.forcedPrice || (kind.virtualBase && command == ArticleCommand::Record);
    if (forced && prices)
        add("SellingPriceForced", line.forcedSellingPrice);
    add("AlterDate", line.alterDate);
    // Stores the name in the form LineSourceOf produces, the one the match rule compares for a
    // virtual base.
    if (kind.virtualBase && command == ArticleCommand::Record) {
        const LineSource source = LineSourceOf(line);
        add("DatabaseSourcePath", source.pathNumber);
        add("DatabaseSourceName", source.name);
    }
    // The gate refuses any price on a "RWEP" base: what it keeps is never offered.
    if (kind.pricesReadOnly) {
        const QStringList& kept = ArticleWriteGate::PriceFields();
        std::erase_if(out, [&](const MappedField& f) { return kept.contains(f.field, Qt::CaseInsensitive); });
    }
    return out;
}

namespace {


QString Quoted(const QString& field) {
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// How the field after the equal ones stands to the landing row's value.
enum class Beyond { Value, IsNull, IsNotNull };

} // namespace

ArticleWalk::ArticleWalk(db::Database& base, db::Recordset& articles, bool virtualBase)
    : base_(base), articles_(articles), virtualBase_(virtualBase) {
    // The statements name these columns outright, so one missing column makes usable_ false and
    // sends Find to the slower FindArticle.
    for (const char* field : kArticleKeyFields)
        usable_ = usable_ && articles.HasField(QLatin1String(field));
    if (virtualBase)
        usable_ = usable_ && articles.HasField(QStringLiteral("DatabaseSourceName"));
}

// Defaulted here, where db::Statement is a complete type, as the unique_ptrs in statements_ need
// in order to delete it.
ArticleWalk::~ArticleWalk() = default;

bool ArticleWalk::Find(const LineValues& line, const LineSource& source, const ArticleBaseKind& kind,
                       ArticleCommand command, bool byReference) {
    const auto recordMatches = [&](db::Recordset& rs) { return RecordMatches(rs, line, source, kind, command); };
    const QString index = articles_.Index();
    // The fields of an index are looked up once and kept under its name, since the recordset may
    // be on another index at the next call.
    auto order = orders_.find(index);
    if (usable_ && order == orders_.end())
        order = orders_.emplace(index, base_.TableDefs()[QStringLiteral("Articles")]->Indexes()[index].FieldNames()).first;
    if (!usable_ || order->second.isEmpty())
        return FindArticle(articles_, line, byReference, recordMatches);
    const QStringList& fields = order->second;
    SeekArticle(articles_, line, byReference);
    // Nothing at or after the seek: the rare walk back from the last article, through the table.
    if (articles_.NoMatch() || articles_.EOF_())
        return FindArticle(articles_, line, byReference, recordMatches);
    // Tested before any statement runs, because the walk leaves out the landing row itself.
    if (recordMatches(articles_))
        return true;
    const QString seekPlace = articles_.Bookmark();
    // The row number follows the colon: "7:1532" gives 1532. Without a colon the position is -1,
    // and the whole bookmark is read as the number.
    const qsizetype colon = seekPlace.indexOf(QLatin1Char(':'));
    const int64_t rid = seekPlace.mid(colon + 1).toLongLong();
    // The landing row's values, in the index's field order, are the point from which both walks
    // measure.
    std::vector<QVariant> landing;
    landing.reserve(size_t(fields.size()));
    for (const QString& field : fields)
        landing.push_back(articles_.Fields(field).Value());
    int64_t found = -1;
    const auto test = [&](const ArticleKeys& keys, int64_t row) {
        if (!ArticleMatches(keys, line, source, kind, command))
            return false;
        found = row;
        return true;
    };
    // After comes first and before second, as in FindArticle, so both searches choose the same
    // article when several match. The walk does not move the recordset, so a failure leaves it on
    // the landing row.
    if (!Walk(fields, landing, rid, 1, test) && !Walk(fields, landing, rid, -1, test))
        return false;
    // Puts the found row's number behind the old prefix: "7:1532" with row 1540 becomes "7:1540".
    articles_.SetBookmark(seekPlace.left(colon + 1) + QString::number(found));
    return true;
}

// The rows after (before) the landing row in the index's order, nearest first, are those whose
// first `equal` fields are the landing row's and whose next field lies beyond its value, for
// `equal` from all the fields (then the row number decides) down to none. Null sorts below every
// text, as in the index.
bool ArticleWalk::Walk(const QStringList& fields, const std::vector<QVariant>& landing, int64_t rid, int direction,
                       const std::function<bool(const ArticleKeys&, int64_t)>& row) {
    // Shared by the runs of one direction, so they read 101 rows together and not 101 each.
    int left = kAround;
    const int n = int(fields.size());
    // Runs one statement and tells whether a row matched. The values must be bound in the order in
    // which StatementFor numbers its slots: the equal fields, then the row number or the next
    // field's value, then the limit.
    const auto run = [&](int equal, Beyond beyond) {
        db::Statement& s = StatementFor(fields, direction, equal, beyond == Beyond::IsNull, beyond == Beyond::IsNotNull);
        int slot = 1;
        for (int k = 0; k < equal; ++k, ++slot) {
            if (landing[size_t(k)].isNull())
                s.SetNull(slot);
            else
                s.SetText(slot, landing[size_t(k)].toString());
        }
        // The two null cases bind nothing here, so the limit moves up one slot: with two equal
        // fields it is slot 4 after a value and slot 3 for a null test.
        if (equal == n)
            s.SetInteger(slot++, rid);
        else if (beyond == Beyond::Value)
            s.SetText(slot++, landing[size_t(equal)].toString());
        s.SetInteger(slot, left);
        bool matched = false;
        // Returning false ends the reading at the first match, so the nearest matching row wins.
        s.Read([&](const db::RowView& r) {
            --left;
            ArticleKeys keys;
            // Column 0 is the row number, so the keys start at column 1 and the source name
            // follows them.
            for (int k = 0; k < KeyCount; ++k)
                keys.keys[size_t(k)] = r.Text(k + 1);
            if (virtualBase_)
                keys.sourceName = r.Text(KeyCount + 1);
            matched = row(keys, int64_t(r.Number(0)));
            return !matched;
        });
        return matched;
    };
    // With an index on two fields and a landing row of "bolt", "M6", row 12, the forward walk asks
    // for the same two values with a row above 12, then "bolt" with a second field above "M6",
    // then a first field above "bolt". Together these are the rows that follow in the index,
    // without overlap.
    for (int equal = n; equal >= 0 && left > 0; --equal) {
        if (equal == n) {
            if (run(equal, Beyond::Value))
                return true;
            continue;
        }
        // Comparisons in SQL are never true for null, so nulls need tests of their own. Forward
        // from a null, every value that is not null lies beyond.
        const bool null = landing[size_t(equal)].isNull();
        if (direction > 0) {
            // Backward, the smaller values come first and the nulls, which sort lowest, after
            // them. From a null landing value nothing lies below, so no statement runs.
            if (run(equal, null ? Beyond::IsNotNull : Beyond::Value))
                return true;
        } else if (!null) {
            if (run(equal, Beyond::Value) || (left > 0 && run(equal, Beyond::IsNull)))
                return true;
        }
    }
    return false;
}

// Builds a statement once for a given shape and reuses it. The values are bound at each run, so
// the cache key holds only what changes the SQL text: the fields, the direction, the number of
// equal fields and the null tests.
db::Statement& ArticleWalk::StatementFor(const QStringList& fields, int direction, int equal, bool nulls,
                                         bool notNulls) {
    const QString key = fields.join(QLatin1Char(',')) + QStringLiteral("|%1|%2|%3|%4").arg(direction).arg(equal).arg(nulls).arg(notNulls);
    std::unique_ptr<db::Statement>& statement = statements_[key];
    if (statement)
        return *statement;
    const int n = int(fields.size());
    const QString order = direction > 0 ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QStringList columns{QStringLiteral("\"_rid\"")};
    for (const char* field : kArticleKeyFields)
        columns << Quoted(QLatin1String(field));
    if (virtualBase_)
        columns << QStringLiteral("\"DatabaseSourceName\"");
    QStringList where, sort;
    int slot = 1;
    // IS instead of = makes a null landing value equal to a null in the row; with = such rows
    // would be lost.
    for (int k = 0; k < equal; ++k)
        where << Quoted(fields[k]) + QStringLiteral(" IS ?%1").arg(slot++);
    if (equal == n) {
        where << QStringLiteral("\"_rid\"") + (direction > 0 ? QStringLiteral(" > ?") : QStringLiteral(" < ?")) +
                     QString::number(slot++);
    } else {
        const QString next = Quoted(fields[equal]);
        if (nulls)
            where << next + QStringLiteral(" IS NULL");
        else if (notNulls)
            where << next + QStringLiteral(" IS NOT NULL");
        else
            where << next + (direction > 0 ? QStringLiteral(" > ?") : QStringLiteral(" < ?")) + QString::number(slot++);
        // The fields before this one are held equal by the condition, so sorting starts at the
        // first that can differ.
        for (int k = equal; k < n; ++k)
            sort << Quoted(fields[k]) + order;
    }
    // Rows with equal keys follow their row number, in the walk's direction. The limit depends on
    // this order, since it must keep the nearest rows.
    sort << QStringLiteral("\"_rid\"") + order;
    statement = std::make_unique<db::Statement>(
        base_, QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM \"Articles\" WHERE ") +
                   where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + sort.join(QLatin1Char(',')) +
                   QStringLiteral(" LIMIT ?") + QString::number(slot));
    // statements_ keeps ownership; the caller only borrows the statement and binds it anew for its
    // run.
    return *statement;
}

} // namespace BaseData
