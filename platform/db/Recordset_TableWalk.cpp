// Table-type recordsets: walks in the order of the current index, read ahead in batches by range
// queries of the index, and seeks.
#include "platform/db/Recordset.h"

#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace db {

using detail::CoarseMs;
using detail::kFirstBatch;
using detail::kMaxBatch;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

QString Recordset::Impl::OrderBy(bool desc) const {
    QString o;
    for (int c : keyCols)
        o += QuoteId(table.fields[c].name) + (desc ? QStringLiteral(" DESC,") : QStringLiteral(","));
    return QStringLiteral(" ORDER BY ") + o +
           (desc ? QStringLiteral("\"_rid\" DESC") : QStringLiteral("\"_rid\""));
}

std::vector<Row> Recordset::Impl::Band(const std::vector<QVariant>& eq, const QString& rangeOp,
                                       const QVariant& rangeValue, bool desc, int limit) {
    QString where;
    QVariantList params;
    for (size_t j = 0; j < eq.size(); ++j) {
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) +
                 QuoteId(table.fields[keyCols[j]].name) + QStringLiteral(" IS ?%1").arg(j + 1);
        params << eq[j];
    }
    if (!rangeOp.isEmpty()) {
        const QString col = eq.size() < keyCols.size() ? QuoteId(table.fields[keyCols[eq.size()]].name)
                                                       : QStringLiteral("\"_rid\"");
        QString cond = col + QLatin1Char(' ') + rangeOp;
        if (!rangeOp.startsWith(QLatin1String("IS"))) {
            cond += QStringLiteral(" ?%1").arg(params.size() + 1);
            params << rangeValue;
        }
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + cond;
    }
    return Query(where, params, desc, limit);
}

std::vector<Row> Recordset::Impl::Query(const QString& where, const QVariantList& params, bool desc,
                                        int limit, std::vector<Row>&& recycled) {
    recycled.resize(QueryInto(where, params, desc, limit, recycled, 0));
    return std::move(recycled);
}

size_t Recordset::Impl::QueryInto(const QString& where, const QVariantList& params, bool desc, int limit,
                                  std::vector<Row>& rows, size_t n) {
    conn->BeforeRead();
    Stmt s = conn->Prepare(
        QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT %5")
            .arg(selectList, QuoteId(table.name),
                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, OrderBy(desc),
                 limit > 0 ? QString::number(limit) : QStringLiteral("?%1").arg(params.size())));
    s.BindAll(params);
    return ReadInto(s, rows, n);
}

std::vector<Row> Recordset::Impl::Neighbours(const Row& from, int dir, int limit,
                                             std::vector<Row>&& recycled) {
    const size_t k = keyCols.size();
    bool hasNull = false;
    for (const auto& v : from.key)
        hasNull = hasNull || IsNull(v);
    if (dir < 0 && !hasNull && k > 0 && !NullGroupsBelow(from.key))
        return Predecessors(from, limit, std::move(recycled));
    if (dir > 0 && !hasNull) {
        // Rows with a Null where the comparison is decided sort lower and are rightly left out.
        if (k == 0)
            return Query(QStringLiteral("\"_rid\" > ?1"), {QVariant(qlonglong(from.rid))}, false, limit,
                         std::move(recycled));
        // The rest of the current row's first-key group, then the rows of greater first keys: the
        // bulk of a walk comes from a plain range of the index, which SQLite does not re-check
        // row by row as it does a row-value comparison.
        const QString first = QuoteId(table.fields[size_t(keyCols[0])].name);
        QString lhs, rhs;
        QVariantList params{from.key[0]};
        for (size_t j = 1; j < k; ++j) {
            lhs += QuoteId(table.fields[size_t(keyCols[j])].name) + QLatin1Char(',');
            rhs += QStringLiteral("?%1,").arg(j + 1);
            params << from.key[j];
        }
        lhs += QStringLiteral("\"_rid\"");
        rhs += QStringLiteral("?%1").arg(k + 1);
        params << QVariant(qlonglong(from.rid));
        const QString group = k == 1 ? QStringLiteral("%1 = ?1 AND \"_rid\" > ?2").arg(first)
                                     : QStringLiteral("%1 = ?1 AND (%2) > (%3)").arg(first, lhs, rhs);
        std::vector<Row> rows = std::move(recycled);
        size_t n = QueryInto(group, params, false, limit, rows, 0);
        if (int(n) < limit)
            n = QueryInto(first + QStringLiteral(" > ?1"), {from.key[0], QVariant(limit - int(n))}, false, 0,
                          rows, n);
        rows.resize(n);
        return rows;
    }
    // Prefix groups: same full key and a further row id, then shorter and shorter prefixes.
    std::vector<Row> rows;
    auto take = [&](std::vector<Row> band) {
        for (auto& r : band)
            if (int(rows.size()) < limit)
                rows.push_back(std::move(r));
    };
    take(Band(from.key, dir > 0 ? QStringLiteral(">") : QStringLiteral("<"), QVariant(qlonglong(from.rid)),
              dir < 0, limit));
    for (int j = int(k) - 1; j >= 0 && int(rows.size()) < limit; --j) {
        std::vector<QVariant> prefix(from.key.begin(), from.key.begin() + j);
        const bool isNull = IsNull(from.key[j]);
        if (dir > 0) {
            take(Band(prefix, isNull ? QStringLiteral("IS NOT NULL") : QStringLiteral(">"), from.key[j],
                      false, limit - int(rows.size())));
        } else if (!isNull) {
            take(Band(prefix, QStringLiteral("<"), from.key[j], true, limit - int(rows.size())));
            if (int(rows.size()) < limit)
                take(Band(prefix, QStringLiteral("IS NULL"), {}, true, limit - int(rows.size())));
        }
    }
    return rows;
}

void Recordset::Impl::PrepareBackward() {
    if (!prevGroupSql.isEmpty())
        return;
    const size_t k = keyCols.size();
    nullProbeParams = -1;
    if (k == 0)
        return;
    const QString first = QuoteId(table.fields[size_t(keyCols[0])].name);
    QString lhs, rhs;
    for (size_t j = 1; j < k; ++j) {
        lhs += QuoteId(table.fields[size_t(keyCols[j])].name) + QLatin1Char(',');
        rhs += QStringLiteral("?%1,").arg(j + 1);
    }
    lhs += QStringLiteral("\"_rid\"");
    rhs += QStringLiteral("?%1").arg(k + 1);
    const QString group = k == 1 ? QStringLiteral("%1 = ?1 AND \"_rid\" < ?2").arg(first)
                                 : QStringLiteral("%1 = ?1 AND (%2) < (%3)").arg(first, lhs, rhs);
    prevGroupSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT ?%5")
                       .arg(selectList, QuoteId(table.name), group, OrderBy(true))
                       .arg(k + 2)
                       .toUtf8();
    prevBelowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 < ?1%4 LIMIT ?2")
                       .arg(selectList, QuoteId(table.name), first, OrderBy(true))
                       .toUtf8();
    // A row whose j-th key is Null while the keys before it equal the current ones sorts
    // before the current row, yet the row-value comparison cannot see it: one indexed probe
    // per such group tells whether the plain query suffices.
    QStringList probes;
    QString prefix;
    nullProbeParams = -1;
    for (size_t j = 0; j < k; ++j) {
        const FieldInfo& f = table.fields[size_t(keyCols[j])];
        const QString col = QuoteId(f.name);
        if (!f.required && f.type != dbBoolean) {
            probes << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE %2%3 IS NULL)")
                          .arg(QuoteId(table.name), prefix, col);
            nullProbeParams = int(j);
        }
        prefix += col + QStringLiteral(" = ?%1 AND ").arg(j + 1);
    }
    if (!probes.isEmpty())
        nullProbeSql = QStringLiteral("SELECT ") + probes.join(QStringLiteral(" OR "));
}

bool Recordset::Impl::NullGroupsBelow(const std::vector<QVariant>& key) {
    PrepareBackward();
    if (nullProbeParams < 0)
        return false;
    conn->BeforeRead();
    Stmt s = conn->Prepare(nullProbeSql);
    for (int j = 0; j < nullProbeParams; ++j)
        s.Bind(j + 1, key[size_t(j)]);
    return s.Step() && sqlite3_column_int(s.get(), 0) != 0;
}

// The rows before `from`, nearest first, when no Null key can come between them: as for the
// rows after it, the bulk comes from a plain range of the index.
std::vector<Row> Recordset::Impl::Predecessors(const Row& from, int limit, std::vector<Row>&& recycled) {
    PrepareBackward();
    std::vector<Row> rows = std::move(recycled);
    size_t n = 0;
    const size_t k = keyCols.size();
    {
        conn->BeforeRead();
        Stmt s = conn->Prepare(prevGroupSql);
        for (size_t j = 0; j < k; ++j)
            s.Bind(int(j) + 1, from.key[j]);
        s.Bind(int(k) + 1, QVariant(qlonglong(from.rid)));
        s.Bind(int(k) + 2, QVariant(limit));
        n = ReadInto(s, rows, n);
    }
    if (int(n) < limit) {
        Stmt s = conn->Prepare(prevBelowSql);
        s.Bind(1, from.key[0]);
        s.Bind(2, QVariant(limit - int(n)));
        n = ReadInto(s, rows, n);
    }
    rows.resize(n);
    return rows;
}

void Recordset::Impl::SetAhead(std::vector<Row> rows, int dir, size_t consumed) {
    ahead = std::move(rows);
    aheadPos = consumed;
    aheadDir = dir;
    aheadStamp = conn->LocalStamp();
    aheadWrites = conn->FileWrites();
    aheadVersion = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
    versionChecked = CoarseMs();
}

void Recordset::Impl::TableEnd(int dir) {
    std::vector<Row> rows = Query({}, {}, dir < 0, Batch());
    if (rows.empty()) {
        pos = Pos::After;
        bof = eof = true;
        ahead.clear();
        return;
    }
    SetAhead(std::move(rows), dir, 0);
    LandOnAhead();
}

void Recordset::Impl::TableStep(int dir) {
    if (dir > 0 && movesSinceSeek >= 0)
        ++movesSinceSeek;
    if (aheadDir == dir && AheadValid()) {
        LandOnAhead();
        if (aheadPos >= ahead.size())
            batch = std::min(kMaxBatch, batch * 2);
        return;
    }
    if (aheadDir == dir && !ahead.empty() && aheadPos < ahead.size())
        batch = std::max(2, batch / 4); // writes between moves: read less ahead
    std::vector<Row> rows = Neighbours(cur, dir, Batch(), std::move(ahead));
    if (rows.empty()) {
        ahead.clear();
        pos = dir > 0 ? Pos::After : Pos::Before;
        (dir > 0 ? eof : bof) = true;
        return;
    }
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
    if (name.isEmpty()) {
        d_->indexPos = -1;
        d_->SetKeys({});
    } else {
        int i = d_->table.IndexIndex(name);
        if (i < 0)
            Raise(err::NotAnIndex, name);
        d_->indexPos = i;
        std::vector<int> cols;
        for (const QString& f : d_->table.indexes[size_t(i)].fields)
            cols.push_back(d_->table.FieldIndex(f));
        d_->SetKeys(std::move(cols));
    }
    d_->ahead.clear();
    // The current record stays current; its key is re-read in the new index's terms.
    if (d_->pos == Pos::On || d_->pos == Pos::Deleted) {
        Row r;
        if (d_->LoadByRid(d_->cur.rid, r))
            d_->Land(std::move(r));
        else
            d_->cur.key.assign(d_->keyCols.size(), QVariant());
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
    if (keys.isEmpty() || keys.size() > int(d_->keyCols.size()))
        Raise(err::InvalidArgument);
    editMode_ = dbEditNone;
    std::vector<QVariant> values;
    for (int j = 0; j < keys.size(); ++j) {
        if (IsNull(keys[j]))
            Raise(err::InvalidArgument);
        FieldInfo f = d_->table.fields[size_t(d_->keyCols[size_t(j)])];
        if (f.type == dbText)
            f.size = std::numeric_limits<int32_t>::max(); // a longer probe simply finds nothing equal
        QVariant v = ConvertForField(f, keys[j]);
        values.push_back(v);
    }
    const int m = int(values.size());
    std::vector<Row> found;
    if (op == QLatin1String("=")) {
        found = d_->Band(values, {}, {}, false, 1);
    } else if (op.startsWith(QLatin1Char('>'))) {
        QString lhs, rhs;
        QVariantList params;
        for (int j = 0; j < m; ++j) {
            lhs += (j ? QStringLiteral(",") : QString()) +
                   QuoteId(d_->table.fields[size_t(d_->keyCols[size_t(j)])].name);
            rhs += (j ? QStringLiteral(",") : QString()) + QStringLiteral("?%1").arg(j + 1);
            params << values[size_t(j)];
        }
        const QString where = m == 1 ? QStringLiteral("%1 %2 %3").arg(lhs, op, rhs)
                                     : QStringLiteral("(%1) %2 (%3)").arg(lhs, op, rhs);
        // The rows after the one found are its successors in the index, read ahead for the moves.
        if (d_->movesSinceSeek >= 0)
            d_->seekReach = std::min(kFirstBatch, d_->movesSinceSeek + 1);
        params << QVariant(d_->SeekReach());
        found = d_->Query(where, params, false, 0);
    } else {
        // The last row at most (below) the probe: equal prefixes first, then each shorter prefix
        // with a smaller value, then with a Null, which sorts below every value.
        if (op == QLatin1String("<="))
            found = d_->Band(values, {}, {}, true, 1);
        for (int j = m - 1; j >= 0 && found.empty(); --j) {
            std::vector<QVariant> prefix(values.begin(), values.begin() + j);
            found = d_->Band(prefix, QStringLiteral("<"), values[size_t(j)], true, 1);
            if (found.empty())
                found = d_->Band(prefix, QStringLiteral("IS NULL"), {}, true, 1);
        }
    }
    d_->ahead.clear();
    if (found.empty()) {
        d_->noMatch = true;
        d_->pos = Pos::None;
        d_->bof = d_->eof = false;
        return;
    }
    d_->noMatch = false;
    d_->movesSinceSeek = 0;
    if (found.size() > 1) {
        d_->SetAhead(std::move(found), 1, 0);
        d_->LandOnAhead();
    } else {
        d_->Land(std::move(found.front()));
    }
}

} // namespace db
