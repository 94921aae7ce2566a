// Table-type recordsets: walks in the order of the current index, read ahead in batches by range
// queries of the index, and seeks.
#include "platform/db/Recordset.h"

#include "platform/db/DbError.h"
#include "platform/db/KeySetTable.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace db {

using detail::CoarseMs;
using detail::kFirstBatch;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

QString Recordset::Impl::OrderBy(bool desc) const {
    QString o;
    for (int c : sel.keyCols)
        o += QuoteId(table.fields[c].name) + (desc ? QStringLiteral(" DESC,") : QStringLiteral(","));
    return QStringLiteral(" ORDER BY ") + o +
           (desc ? QStringLiteral("\"_rid\" DESC") : QStringLiteral("\"_rid\""));
}

namespace {

// The count at which a query of at most `limit` rows, filling rows from `n` on, reads the last
// row of a batch of a walk, the row the walk goes on from. Seeks and short reads leave their keys
// to be read when needed.
size_t LastOfBatch(size_t n, int limit) {
    return n + size_t(limit) >= size_t(detail::kFirstBatch) ? n + size_t(limit) : SIZE_MAX;
}

// Whether rows read in walk order come by nearby increasing row ids, as when they were added in
// index order: the index's own order then reads the table page after page.
bool InRidOrder(const std::vector<Row>& rows) {
    if (rows.size() < 16)
        return false;
    size_t near = 0;
    for (size_t j = 1; j < rows.size(); ++j)
        near += rows[j].rid > rows[j - 1].rid && rows[j].rid - rows[j - 1].rid <= 16;
    return near * 8 >= (rows.size() - 1) * 7;
}

// The shapes of the queries of a table walk (see Recordset::Impl::SelectSql): a kind in the low
// bits, then its figures.
enum Kind : uint32_t { kWhole = 1, kAfterRid, kRestOfGroup, kAboveFirst, kSeekAfter, kBand, kAtLeastFirst };
constexpr uint32_t Shape(uint32_t kind, uint32_t a = 0, uint32_t b = 0) {
    return kind | a << 4 | b << 12;
}
uint32_t FigureA(uint32_t shape) {
    return (shape >> 4) & 0xff;
}
uint32_t FigureB(uint32_t shape) {
    return (shape >> 12) & 0xff;
}

// Whether a key field can hold a Null, which sorts below every value.
bool Nullable(const FieldInfo& f) {
    return !f.required && f.type != dbBoolean;
}

QString KeyName(const Recordset::Impl& d, size_t j) {
    return QuoteId(d.table.fields[size_t(d.sel.keyCols[j])].name);
}

// "(k1,...,km) op (?1,...,?m)", or without parentheses for one field; the row id closes the
// list when `withRid`.
QString RowCompare(const Recordset::Impl& d, size_t from, size_t to, bool withRid, const char* op, int first) {
    QString lhs, rhs;
    int p = first;
    for (size_t j = from; j < to; ++j) {
        lhs += (lhs.isEmpty() ? QString() : QStringLiteral(",")) + KeyName(d, j);
        rhs += (rhs.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("?%1").arg(p++);
    }
    if (withRid) {
        lhs += (lhs.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("\"_rid\"");
        rhs += (rhs.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("?%1").arg(p++);
    }
    const QString o = QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ');
    return p - first == 1 ? lhs + o + rhs : QLatin1Char('(') + lhs + QLatin1Char(')') + o + QLatin1Char('(') + rhs +
                                                QLatin1Char(')');
}

QString WhereOf(const Recordset::Impl& d, uint32_t shape) {
    switch (shape & 0xf) {
    case kAfterRid:
        return QStringLiteral("\"_rid\" > ?1");
    case kRestOfGroup:
        return KeyName(d, 0) + QStringLiteral(" = ?1 AND ") + RowCompare(d, 1, d.sel.keyCols.size(), true, ">", 2);
    case kAboveFirst:
        return KeyName(d, 0) + QStringLiteral(" > ?1");
    case kAtLeastFirst:
        return KeyName(d, 0) + QStringLiteral(" >= ?1");
    case kSeekAfter:
        return RowCompare(d, 0, FigureB(shape), false, FigureA(shape) ? ">=" : ">", 1);
    case kBand: {
        const size_t eq = FigureA(shape);
        QString where;
        for (size_t j = 0; j < eq; ++j)
            where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + KeyName(d, j) +
                     QStringLiteral(" IS ?%1").arg(j + 1);
        const auto range = Recordset::Impl::Range(FigureB(shape));
        if (range != Recordset::Impl::Range::None) {
            QString cond = eq < d.sel.keyCols.size() ? KeyName(d, eq) : QStringLiteral("\"_rid\"");
            switch (range) {
            case Recordset::Impl::Range::Above:
                cond += QStringLiteral(" > ?%1").arg(eq + 1);
                break;
            case Recordset::Impl::Range::Below:
                cond += QStringLiteral(" < ?%1").arg(eq + 1);
                break;
            case Recordset::Impl::Range::AtMost:
                cond += QStringLiteral(" <= ?%1").arg(eq + 1);
                break;
            case Recordset::Impl::Range::IsNull:
                cond += QStringLiteral(" IS NULL");
                break;
            default:
                cond += QStringLiteral(" IS NOT NULL");
                break;
            }
            where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + cond;
        }
        return where;
    }
    default:
        return {};
    }
}

// The backward queries of one order on one connection: a cursor of that order made afresh (a copy
// of a cursor that never walked back, a line cursor opened again for each sheet) takes the texts,
// and the connection's statements by their kept places, instead of building them again. Kept by
// the connection, the table, the select list and the key fields with whether each can hold a Null:
// whatever the queries are made of.
struct BackwardQueries {
    std::weak_ptr<detail::Connection> conn;
    QString table;
    QString selectList;
    QString keys;
    std::array<detail::Sql, 2> prevGroupSql;
    std::array<detail::Sql, 2> prevBelowSql;
    QString nullProbeSql;
    int nullProbeParams = -1;
};
// Few orders are walked back at once: the oldest go first.
constexpr size_t kKeptBackward = 64;
std::mutex g_backwardLock;
std::vector<BackwardQueries> g_backward;

} // namespace

detail::Sql& Recordset::Impl::SelectSql(uint32_t shape, WhereText where, int params, bool desc, bool ridsOnly) {
    const uint32_t key = shape | (desc ? 1u << 31 : 0u) | (ridsOnly ? 1u << 30 : 0u);
    for (auto& [k, sql] : walk.selectSql)
        if (k == key)
            return sql;
    const QString w = where ? where(*this, shape) : QString();
    const QString sql = QStringLiteral("SELECT ") + (ridsOnly ? QStringLiteral("\"_rid\"") : sel.selectList) +
                        QStringLiteral(" FROM ") + QuoteId(table.name) +
                        (w.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w) + OrderBy(desc) +
                        QStringLiteral(" LIMIT ?") + QString::number(params + 1);
    walk.selectSql.emplace_back(key, detail::Sql{sql.toUtf8(), {}});
    return walk.selectSql.back().second;
}

void Recordset::Impl::Restock(std::vector<Row>& rows, size_t upTo) {
    while (rows.size() < upTo && !walk.stock.empty()) {
        rows.push_back(std::move(walk.stock.back()));
        walk.stock.pop_back();
    }
}

void Recordset::Impl::Recycle(std::vector<Row>& rows, size_t count) {
    // As many rows as the longest batch of a walk, what a walk of this table holds at once anyway,
    // but no more fields in all than a few megabytes hold: a wide table keeps fewer.
    constexpr size_t kStockFields = size_t(detail::kBatchFields) * 8;
    const size_t kept = std::min(size_t(MaxBatch()),
                                 std::max(size_t(detail::kFirstBatch), kStockFields / std::max<size_t>(1, table.fields.size())));
    if (rows.size() > count && walk.stock.capacity() < kept)
        walk.stock.reserve(kept);
    for (size_t j = count; j < rows.size() && walk.stock.size() < kept; ++j)
        walk.stock.push_back(std::move(rows[j]));
    rows.resize(count);
}

std::vector<Row> Recordset::Impl::Band(const std::vector<QVariant>& eq, Range range, const QVariant& rangeValue,
                                       bool desc, int limit, std::vector<Row>&& recycled) {
    QVariantList params(eq.begin(), eq.end());
    if (range == Range::Above || range == Range::Below || range == Range::AtMost)
        params << rangeValue;
    return Query(Shape(kBand, uint32_t(eq.size()), uint32_t(range)), WhereOf, params, desc, limit,
                 std::move(recycled));
}

std::vector<Row> Recordset::Impl::Query(uint32_t shape, WhereText where, const QVariantList& params, bool desc,
                                        int limit, std::vector<Row>&& recycled) {
    Recycle(recycled, QueryInto(shape, where, params, desc, limit, recycled, 0));
    return std::move(recycled);
}

size_t Recordset::Impl::QueryInto(uint32_t shape, WhereText where, const QVariantList& params, bool desc,
                                  int limit, std::vector<Row>& rows, size_t n) {
    conn->BeforeRead();
    const bool byRid = ReadsByRid(limit);
    Restock(rows, n + size_t(std::max(limit, 0)));
    detail::Sql& sql = SelectSql(shape, where, int(params.size()), desc, byRid);
    Stmt s = conn->Prepare(sql.text, sql.slot);
    s.BindAll(params);
    sqlite3_bind_int(s.get(), int(params.size()) + 1, limit);
    return byRid ? ReadByRid(s, limit, rows, n) : ReadInto(s, rows, n, LastOfBatch(n, limit));
}

size_t Recordset::Impl::ReadByRid(Stmt& s, int limit, std::vector<Row>& rows, size_t n) {
    walk.batchRids.clear();
    while (int(walk.batchRids.size()) < limit && s.Step())
        walk.batchRids.push_back(sqlite3_column_int64(s.get(), 0));
    if (walk.batchRids.empty())
        return n;
    // When the batch is full the index query is still running, so the rows are read in the same
    // read of the file as their places; a batch that reached the end of the index may miss a row
    // another process deleted in between, which is then passed over like a deleted row.
    const size_t count = walk.batchRids.size();
    if (rows.size() < n + count)
        rows.resize(n + count);
    walk.batchGot.assign(count, 0);
    {
        detail::Sql& sql = WindowSql();
        Stmt w = conn->Prepare(sql.text, sql.slot);
        // The row ids outlive the statement, which is unbound when it goes out of scope.
        sqlite3_bind_pointer(w.get(), 1, &walk.batchRids, detail::kKeySetPointer, nullptr);
        sqlite3_bind_int64(w.get(), 2, 0);
        sqlite3_bind_int64(w.get(), 3, int64_t(count));
        const int placeColumn = int(sel.smallFields.size()) + 1;
        while (w.Step()) {
            const auto place = size_t(sqlite3_column_int64(w.get(), placeColumn));
            ReadRow(w.get(), rows[n + place]);
            walk.batchGot[place] = 1;
        }
    }
    size_t m = n;
    for (size_t j = 0; j < count; ++j)
        if (walk.batchGot[j]) {
            if (m != n + j)
                swap(rows[m], rows[n + j]);
            ++m;
        }
    if (int(count) == limit && m > n && sel.keysFetched && LastOfBatch(n, limit) != SIZE_MAX)
        FetchKey(rows[m - 1], false);
    return m;
}

std::vector<Row> Recordset::Impl::AtLeastFirst(const QVariant& v, int limit) {
    return Query(Shape(kAtLeastFirst), WhereOf, {v}, false, limit, std::move(walk.ahead));
}

std::vector<Row> Recordset::Impl::FirstRows(int limit) {
    return Query(Shape(kWhole), nullptr, {}, false, limit);
}

std::vector<Row> Recordset::Impl::Neighbours(const Row& from, int dir, int limit,
                                             std::vector<Row>&& recycled) {
    const size_t k = sel.keyCols.size();
    const std::vector<QVariant>& key = KeyOf(from);
    bool hasNull = false;
    for (const auto& v : key)
        hasNull = hasNull || IsNull(v);
    if (dir < 0 && !hasNull && k > 0 && !NullGroupsBelow(key))
        return Predecessors(from, limit, std::move(recycled));
    if (dir > 0 && !hasNull) {
        // Rows with a Null where the comparison is decided sort lower and are rightly left out.
        if (k == 0)
            return Query(Shape(kAfterRid), WhereOf, {QVariant(qlonglong(from.rid))}, false, limit,
                         std::move(recycled));
        // The rest of the current row's first-key group, then the rows of greater first keys: the
        // bulk of a walk comes from a plain range of the index, which SQLite does not re-check
        // row by row as it does a row-value comparison.
        QVariantList params(key.begin(), key.end());
        params << QVariant(qlonglong(from.rid));
        std::vector<Row> rows = std::move(recycled);
        size_t n = QueryInto(Shape(kRestOfGroup), WhereOf, params, false, limit, rows, 0);
        if (int(n) < limit)
            n = QueryInto(Shape(kAboveFirst), WhereOf, {key[0]}, false, limit - int(n), rows, n);
        Recycle(rows, n);
        return rows;
    }
    // Prefix groups: same full key and a further row id, then shorter and shorter prefixes.
    std::vector<Row> rows;
    auto take = [&](std::vector<Row> band) {
        for (auto& r : band)
            if (int(rows.size()) < limit)
                rows.push_back(std::move(r));
    };
    take(Band(key, dir > 0 ? Range::Above : Range::Below, QVariant(qlonglong(from.rid)), dir < 0, limit));
    for (int j = int(k) - 1; j >= 0 && int(rows.size()) < limit; --j) {
        std::vector<QVariant> prefix(key.begin(), key.begin() + j);
        const bool isNull = IsNull(key[j]);
        if (dir > 0) {
            take(Band(prefix, isNull ? Range::NotNull : Range::Above, key[j], false, limit - int(rows.size())));
        } else if (!isNull) {
            take(Band(prefix, Range::Below, key[j], true, limit - int(rows.size())));
            if (int(rows.size()) < limit)
                take(Band(prefix, Range::IsNull, {}, true, limit - int(rows.size())));
        }
    }
    return rows;
}

void Recordset::Impl::PrepareBackward() {
    if (!walk.prevGroupSql[0].IsEmpty())
        return;
    const size_t k = sel.keyCols.size();
    walk.nullProbeParams = -1;
    if (k == 0)
        return;
    QString keys;
    for (int c : sel.keyCols)
        keys += table.fields[size_t(c)].name + (Nullable(table.fields[size_t(c)]) ? QLatin1Char('?') : QLatin1Char(';'));
    const auto same = [&](const BackwardQueries& q) {
        return q.conn.lock() == conn && q.table == table.name && q.keys == keys && q.selectList == sel.selectList;
    };
    {
        std::lock_guard lock(g_backwardLock);
        std::erase_if(g_backward, [](const BackwardQueries& q) { return q.conn.expired(); });
        const auto found = std::find_if(g_backward.begin(), g_backward.end(), same);
        if (found != g_backward.end()) {
            walk.prevGroupSql = found->prevGroupSql;
            walk.prevBelowSql = found->prevBelowSql;
            walk.nullProbeSql = found->nullProbeSql;
            walk.nullProbeParams = found->nullProbeParams;
            return;
        }
    }
    BuildBackward();
    std::lock_guard lock(g_backwardLock);
    if (g_backward.size() >= kKeptBackward)
        g_backward.erase(g_backward.begin());
    g_backward.push_back(BackwardQueries{conn, table.name, sel.selectList, keys, walk.prevGroupSql,
                                         walk.prevBelowSql, walk.nullProbeSql, walk.nullProbeParams});
}

void Recordset::Impl::BuildBackward() {
    const size_t k = sel.keyCols.size();
    const QString first = KeyName(*this, 0);
    const QString group = first + QStringLiteral(" = ?1 AND ") + RowCompare(*this, 1, k, true, "<", 2);
    for (int ridsOnly = 0; ridsOnly < 2; ++ridsOnly) {
        const QString list = ridsOnly ? QStringLiteral("\"_rid\"") : sel.selectList;
        walk.prevGroupSql[size_t(ridsOnly)].Set(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT ?%5")
                                               .arg(list, QuoteId(table.name), group, OrderBy(true))
                                               .arg(k + 2)
                                               .toUtf8());
        walk.prevBelowSql[size_t(ridsOnly)].Set(QStringLiteral("SELECT %1 FROM %2 WHERE %3 < ?1%4 LIMIT ?2")
                                               .arg(list, QuoteId(table.name), first, OrderBy(true))
                                               .toUtf8());
    }
    // A row whose j-th key is Null while the keys before it equal the current ones sorts
    // before the current row, yet the row-value comparison of the first-key group cannot see it:
    // one indexed probe per such group tells whether the plain query suffices. Rows whose first
    // key is Null come after every other (Predecessors reads them last), so they need no probe.
    QStringList probes;
    QString prefix;
    walk.nullProbeParams = -1;
    for (size_t j = 0; j < k; ++j) {
        const FieldInfo& f = table.fields[size_t(sel.keyCols[j])];
        const QString col = QuoteId(f.name);
        if (j > 0 && Nullable(f)) {
            probes << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE %2%3 IS NULL)")
                          .arg(QuoteId(table.name), prefix, col);
            walk.nullProbeParams = int(j);
        }
        prefix += col + QStringLiteral(" = ?%1 AND ").arg(j + 1);
    }
    if (!probes.isEmpty())
        walk.nullProbeSql = QStringLiteral("SELECT ") + probes.join(QStringLiteral(" OR "));
}

bool Recordset::Impl::NullGroupsBelow(const std::vector<QVariant>& key) {
    PrepareBackward();
    if (walk.nullProbeParams < 0)
        return false;
    conn->BeforeRead();
    Stmt s = conn->Prepare(walk.nullProbeSql);
    for (int j = 0; j < walk.nullProbeParams; ++j)
        s.Bind(j + 1, key[size_t(j)]);
    return s.Step() && sqlite3_column_int(s.get(), 0) != 0;
}

// The rows before `from`, nearest first, when no Null key can come between them but in the first
// key: as for the rows after it, the bulk comes from a plain range of the index, and the rows of a
// Null first key, the lowest of the index, come last.
std::vector<Row> Recordset::Impl::Predecessors(const Row& from, int limit, std::vector<Row>&& recycled) {
    PrepareBackward();
    std::vector<Row> rows = std::move(recycled);
    size_t n = 0;
    const size_t k = sel.keyCols.size();
    const bool byRid = ReadsByRid(limit);
    Restock(rows, size_t(std::max(limit, 0)));
    {
        conn->BeforeRead();
        detail::Sql& sql = walk.prevGroupSql[byRid ? 1 : 0];
        Stmt s = conn->Prepare(sql.text, sql.slot);
        for (size_t j = 0; j < k; ++j)
            s.Bind(int(j) + 1, KeyOf(from)[j]);
        s.Bind(int(k) + 1, QVariant(qlonglong(from.rid)));
        s.Bind(int(k) + 2, QVariant(limit));
        n = byRid ? ReadByRid(s, limit, rows, n) : ReadInto(s, rows, n, LastOfBatch(n, limit));
    }
    if (int(n) < limit) {
        detail::Sql& sql = walk.prevBelowSql[byRid ? 1 : 0];
        Stmt s = conn->Prepare(sql.text, sql.slot);
        s.Bind(1, KeyOf(from)[0]);
        s.Bind(2, QVariant(limit - int(n)));
        n = byRid ? ReadByRid(s, limit - int(n), rows, n) : ReadInto(s, rows, n, LastOfBatch(n, limit - int(n)));
    }
    Recycle(rows, n);
    if (int(n) < limit && k > 0 && Nullable(table.fields[size_t(sel.keyCols[0])]))
        for (Row& r : Band({}, Range::IsNull, {}, true, limit - int(n)))
            rows.push_back(std::move(r));
    return rows;
}

void Recordset::Impl::SetAhead(std::vector<Row> rows, int dir, size_t consumed) {
    walk.ahead = std::move(rows);
    walk.aheadPos = consumed;
    walk.aheadDir = dir;
    walk.aheadStamp = conn->LocalStamp();
    walk.aheadWrites = conn->FileWrites();
    walk.aheadMark = MarkOfTableRows();
    walk.aheadVersion = conn->OwnTransaction() ? -1 : conn->DataVersion();
    versionChecked = CoarseMs();
}

void Recordset::Impl::TableEnd(int dir) {
    MaybeNarrow();
    std::vector<Row> rows = Query(Shape(kWhole), nullptr, {}, dir < 0, Batch(), std::move(walk.ahead));
    if (rows.empty()) {
        pos = Pos::After;
        bof = eof = true;
        walk.ahead.clear();
        return;
    }
    walk.walkInRidOrder = InRidOrder(rows);
    SetAhead(std::move(rows), dir, 0);
    LandOnAhead();
}

std::vector<Row> Recordset::Impl::LastBelow(const std::vector<QVariant>& values, bool lastValueDone) {
    // Each shorter prefix with a smaller value, then with a Null, which sorts below every value.
    std::vector<Row> found;
    for (int j = int(values.size()) - 1; j >= 0 && found.empty(); --j) {
        std::vector<QVariant> prefix(values.begin(), values.begin() + j);
        if (!lastValueDone || j != int(values.size()) - 1)
            found = Band(prefix, Range::Below, values[size_t(j)], true, 1);
        if (found.empty())
            found = Band(prefix, Range::IsNull, {}, true, 1);
    }
    return found;
}

bool Recordset::Impl::AtMostWhole(const std::vector<QVariant>& values, std::vector<Row>& found, bool& equal) {
    const size_t m = values.size();
    const size_t f = size_t(sel.keyCols[m - 1]);
    const int16_t type = table.fields[f].type;
    // Whether the row found holds the probe's value is told from the row as read: a walk that
    // does not read that field takes the two queries, the equal one telling it.
    if ((type != dbByte && type != dbInteger && type != dbLong) || sel.keySelect[m - 1] <= 0)
        return false;
    // The rows of the shorter prefix up to the last value, the greatest first: the row equal to
    // the probe when there is one, else the last one below it, as the seek's equal query and then
    // its first query below would find them.
    std::vector<QVariant> prefix(values.begin(), values.end() - 1);
    found = Band(prefix, Range::AtMost, values.back(), true, 1);
    equal = false;
    if (found.empty()) {
        found = LastBelow(values, true);
        return true;
    }
    // The value as read, stored as a whole number: still raw, or converted already, as the key
    // of a row read is then taken from it. A value stored in another form is not taken for equal.
    const Row& r = found.front();
    if (r.raw.size() <= f || r.raw[f].type != SQLITE_INTEGER)
        return true;
    if (r.IsPending(f))
        equal = r.raw[f].integer == values.back().toLongLong();
    else if (r.IsLoaded(f) && r.v[f].typeId() == QMetaType::Int)
        equal = r.v[f].toLongLong() == values.back().toLongLong();
    return true;
}

bool Recordset::Impl::StepBackFromSeek() {
    // The row found holds the probe as its key, and no other row does: the rows before it are
    // those below the probe. Any landing, write, commit of another connection or change of order
    // since voids that.
    if (!TableWalk() || pos != Pos::On || walk.seekLanding == 0 || walk.seekLanding != sel.landings ||
        walk.seekIndex != indexPos || curStamp != walk.seekStamp || curWrites != walk.seekWrites ||
        curStamp != conn->LocalStamp() || curWrites != conn->FileWrites() || conn->DataVersion() != walk.seekVersion)
        return false;
    walk.seekLanding = 0;
    MaybeNarrow();
    std::vector<Row> found = LastBelow(walk.seekKey);
    walk.ahead.clear();
    if (found.empty()) {
        pos = Pos::Before;
        bof = true;
        return true;
    }
    swap(cur, found.front());
    Landed();
    walk.spare = std::move(found);
    return true;
}

void Recordset::Impl::TableStep(int dir) {
    if (dir < 0 && StepBackFromSeek())
        return;
    if (dir > 0 && walk.movesSinceSeek >= 0)
        ++walk.movesSinceSeek;
    if (walk.aheadDir == dir && AheadValid()) {
        LandOnAhead();
        if (walk.aheadPos >= walk.ahead.size())
            walk.batch = std::min(MaxBatch(), walk.batch * 2);
        return;
    }
    if (walk.aheadDir == dir && !walk.ahead.empty() && walk.aheadPos < walk.ahead.size())
        walk.batch = std::max(2, walk.batch / 4); // writes between moves: read less ahead
    MaybeNarrow();
    const Row* from = &cur;
    Row origin;
    if (KeyOf(cur); cur.keyLost) {
        // Another process deleted the current row before its key was needed: the walk goes on
        // from the rows read after it.
        if (!LostKeyOrigin(dir, origin)) {
            walk.ahead.clear();
            pos = dir > 0 ? Pos::After : Pos::Before;
            (dir > 0 ? eof : bof) = true;
            return;
        }
        from = &origin;
    }
    std::vector<Row> rows = Neighbours(*from, dir, Batch(), std::move(walk.ahead));
    if (rows.empty()) {
        walk.ahead.clear();
        pos = dir > 0 ? Pos::After : Pos::Before;
        (dir > 0 ? eof : bof) = true;
        return;
    }
    walk.walkInRidOrder = InRidOrder(rows);
    SetAhead(std::move(rows), dir, 0);
    LandOnAhead();
}

QString Recordset::Index() const {
    CheckOpen();
    return d_->indexPos >= 0 ? d_->table.indexes[size_t(d_->indexPos)].name : QString();
}

void Recordset::SetIndex(const QString& name) {
    CheckOpen();
    if (kind_ != dbOpenTable)
        Raise(err::NotAllowedForType);
    const int asked = name.isEmpty() ? -1 : d_->table.IndexIndex(name);
    if (asked < 0 && !name.isEmpty())
        Raise(err::NotAnIndex, name);
    // The index in force asked again, as callers do to be sure of the order before a walk: the
    // keys, the queries and the rows read ahead are those of that index already, and the current
    // record is read again only when a write since it was read may have changed it.
    if (asked == d_->indexPos && d_->pos != Pos::Deleted) {
        d_->RefreshCurrent();
        return;
    }
    if (name.isEmpty()) {
        d_->indexPos = -1;
        d_->SetKeys({});
    } else {
        const int i = asked;
        d_->indexPos = i;
        std::vector<int> cols;
        for (const QString& f : d_->table.indexes[size_t(i)].fields)
            cols.push_back(d_->table.FieldIndex(f));
        d_->SetKeys(std::move(cols));
    }
    d_->Recycle(d_->walk.ahead, 0);
    // The current record stays current, its key taken in the new index's terms. A row that no
    // write has touched since it was read builds that key from its own fields when a move or a
    // comparison first needs it, as any row read does; its fields are not read again. That needs
    // every key field among those it read as the key compares them: a value converted on reading
    // (a flag, a currency) only while it is still raw.
    const auto keyFromTheRow = [&] {
        const Impl& d = *d_;
        if (d.pos != Pos::On || editMode_ != dbEditNone || d.curStamp != d.conn->LocalStamp() ||
            d.curWrites != d.conn->FileWrites())
            return false;
        for (size_t k = 0; k < d.sel.keyCols.size(); ++k) {
            const size_t f = size_t(d.sel.keyCols[k]);
            if (d.sel.keySelect[k] <= 0)
                continue; // the row id, or a field read from the file for the key
            if (d.sel.keyAsRead[k] ? !d.cur.IsLoaded(f) : !d.cur.IsPending(f))
                return false;
        }
        return true;
    };
    if (keyFromTheRow()) {
        d_->cur.keyReady = false;
        d_->cur.keyLost = false;
        return;
    }
    if (d_->pos == Pos::On || d_->pos == Pos::Deleted) {
        Row r;
        if (d_->LoadByRid(d_->cur.rid, r))
            d_->Land(std::move(r));
        else
        {
            d_->cur.key.assign(d_->sel.keyCols.size(), QVariant());
            d_->cur.keyReady = true;
        }
    }
}

void Recordset::Seek(const QString& comparison, const QVariantList& keys) {
    CheckOpen();
    if (kind_ != dbOpenTable)
        Raise(err::NotAllowedForType);
    if (d_->indexPos < 0)
        Raise(3019);
    const QString op = comparison.trimmed();
    if (op != QLatin1String("=") && op != QLatin1String(">=") && op != QLatin1String(">") &&
        op != QLatin1String("<=") && op != QLatin1String("<"))
        Raise(err::InvalidArgument, comparison);
    if (keys.isEmpty() || keys.size() > int(d_->sel.keyCols.size()))
        Raise(err::InvalidArgument);
    editMode_ = dbEditNone;
    std::vector<QVariant> values;
    values.reserve(size_t(keys.size()));
    for (int j = 0; j < keys.size(); ++j) {
        if (IsNull(keys[j]))
            Raise(err::InvalidArgument);
        const FieldInfo& f = d_->table.fields[size_t(d_->sel.keyCols[size_t(j)])];
        if (f.type == dbText) {
            FieldInfo probe = f;
            probe.size = std::numeric_limits<int32_t>::max(); // a longer probe simply finds nothing equal
            values.push_back(ConvertForField(probe, keys[j]));
        } else {
            values.push_back(ConvertForField(f, keys[j]));
        }
    }
    using Range = Impl::Range;
    const int m = int(values.size());
    d_->MaybeNarrow();
    // The rows read ahead and those of the previous seek lend their buffers.
    std::vector<Row>& lent = d_->walk.ahead.empty() ? d_->walk.spare : d_->walk.ahead;
    std::vector<Row> found;
    // Found equal on every field of a unique index: the row's key is the probe.
    bool foundTheKey = false;
    if (op == QLatin1String("=")) {
        found = d_->Band(values, Range::None, {}, false, 1, std::move(lent));
        foundTheKey = !found.empty();
    } else if (op.startsWith(QLatin1Char('>'))) {
        // The rows after the one found are its successors in the index, read ahead for the moves.
        if (d_->walk.movesSinceSeek >= 0)
            d_->walk.seekReach = std::min(kFirstBatch, d_->walk.movesSinceSeek + 1);
        found = d_->Query(Shape(kSeekAfter, op.size() == 2 ? 1 : 0, uint32_t(m)), WhereOf,
                          QVariantList(values.begin(), values.end()), false, d_->SeekReach(), std::move(lent));
    } else {
        // The last row at most (below) the probe: equal prefixes first, then each shorter prefix
        // with a smaller value, then with a Null, which sorts below every value.
        const bool inOneQuery = op == QLatin1String("<=") && d_->AtMostWhole(values, found, foundTheKey);
        if (!inOneQuery) {
            if (op == QLatin1String("<="))
                found = d_->Band(values, Range::None, {}, true, 1);
            foundTheKey = !found.empty();
            if (found.empty())
                found = d_->LastBelow(values);
        }
    }
    d_->Recycle(d_->walk.ahead, 0);
    if (found.empty()) {
        d_->noMatch = true;
        d_->pos = Pos::None;
        d_->bof = d_->eof = false;
        return;
    }
    d_->noMatch = false;
    d_->walk.movesSinceSeek = 0;
    if (found.size() > 1) {
        d_->SetAhead(std::move(found), 1, 0);
        d_->LandOnAhead();
    } else {
        // The former current row's buffers go to the next seek.
        swap(d_->cur, found.front());
        d_->Landed();
        d_->walk.spare = std::move(found);
    }
    const IndexInfo& x = d_->table.indexes[size_t(d_->indexPos)];
    if (foundTheKey && m == int(d_->sel.keyCols.size()) && (x.unique || x.primary)) {
        d_->walk.seekKey = std::move(values);
        d_->walk.seekLanding = d_->sel.landings;
        d_->walk.seekIndex = d_->indexPos;
        d_->walk.seekStamp = d_->curStamp;
        d_->walk.seekWrites = d_->curWrites;
        d_->walk.seekVersion = d_->conn->DataVersion();
    }
}

} // namespace db
