#include "platform/db/Recordset.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <sqlite3.h>
#include <time.h>

namespace db {

using detail::Connection;
using detail::QuoteId;
using detail::Stmt;

namespace {

// Read-ahead starts small, so that a seek followed by a few moves reads little, and grows while a
// walk keeps consuming whole batches.
constexpr int kFirstBatch = 64;
constexpr int kMaxBatch = 512;
// Rows of a dynaset read by one query around the position: few for a jump, more and more while a
// walk goes on window after window.
constexpr int kWindow = 64;
constexpr int kMaxWindow = 512;

struct Row {
    int64_t rid = 0;
    std::vector<QVariant> v;   // every field, large ones only once loaded
    std::vector<char> loaded;  // per field; empty when the table has no large field
    std::vector<QVariant> key; // key fields as stored, for the successor and predecessor queries

    bool IsLoaded(size_t i) const { return loaded.empty() || loaded[i]; }
    void MarkLoaded(size_t i) {
        if (!loaded.empty())
            loaded[i] = 1;
    }
};

// A clock of a few milliseconds' resolution, cheap enough to read at every move.
int64_t CoarseMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A text column into `out`, reusing its buffer when no one else shares it: a walk then decodes its
// texts without allocating. The ASCII start is widened directly, the rest decoded as UTF-8.
void DecodeInto(sqlite3_stmt* s, int col, QString& out) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    const int n = sqlite3_column_bytes(s, col);
    out.resize(n); // a UTF-8 text never has more UTF-16 units than bytes
    QChar* d = out.data();
    int i = 0;
    for (; i < n && static_cast<unsigned char>(p[i]) < 0x80; ++i)
        d[i] = QChar(char16_t(static_cast<unsigned char>(p[i])));
    if (i == n)
        return;
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* end = utf8.appendToBuffer(d + i, QByteArrayView(p + i, n - i));
    out.truncate(int(end - d));
}

enum class Pos { Before, After, On, None, Deleted };

// One term of a find criterion.
struct Term {
    int field = -1;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, NotNull } op = Eq;
    QVariant value;
};

} // namespace

struct Recordset::Impl {
    std::shared_ptr<Connection> conn;
    bool readOnly = false;
    std::shared_ptr<const WriteFilter> filter;
    TableInfo table;
    std::vector<int> smallFields; // fields read with each row
    QString selectList;           // "_rid" and the small fields
    std::vector<int> keyCols;     // current index's fields; empty: storage order
    std::vector<int> keySelect;   // their columns in the select list
    int indexPos = -1;
    QString loadSql;
    int64_t versionChecked = 0;

    Pos pos = Pos::Before;
    bool bof = true;
    bool eof = true;
    bool noMatch = false;
    Row cur;
    uint64_t curStamp = 0;
    uint64_t curWrites = 0;

    std::vector<Row> ahead;
    size_t aheadPos = 0;
    int aheadDir = 0;
    uint64_t aheadStamp = 0;
    uint64_t aheadWrites = 0;
    int64_t aheadVersion = -1;
    int batch = kFirstBatch;
    // Seeks read ahead as many rows as the moves that followed the previous seek: a seek and a
    // page of rows cost one query, a loop of bare seeks reads one row each.
    int movesSinceSeek = -1; // -1: the position does not come from a seek
    int seekReach = 1;
    bool hasLarge = false;
    std::vector<char> keyAsRead; // per key field: the value read for the row is the stored one

    // Backward walks: the predecessor queries (the rest of the first-key group, then the lower first
    // keys) and the probe for rows that they cannot see, per index.
    QByteArray prevGroupSql;
    QByteArray prevBelowSql;
    QString nullProbeSql;
    int nullProbeParams = -1; // -1: no key field can hold a Null

    // Dynaset: the row ids, fixed at opening; snapshot: the copied rows.
    std::shared_ptr<std::vector<int64_t>> keys;
    // Dynasets: the rows of key-set positions [winLo, winLo + win.size()), read in one query;
    // winHas is 0 where the row is gone.
    std::vector<Row> win;
    std::vector<char> winHas;
    int64_t winLo = 0;
    int winSize = kWindow;
    std::vector<std::pair<int64_t, size_t>> winAt; // (row id, place in the window), by row id
    uint64_t winStamp = 0;
    uint64_t winWrites = 0;
    int64_t winVersion = -1;
    int64_t winChecked = 0;
    std::shared_ptr<std::vector<std::vector<QVariant>>> snap;
    int64_t index = -1;
    QString sourceSql;
    QVariantList sourceParams;

    std::vector<QVariant> buf;
    std::vector<char> dirty;
    std::vector<char> updateMask;
    QByteArray updateSql;
    QByteArray insertSql;
    std::vector<char> chunkStarted;
    int64_t editRid = 0;

    int32_t count = -1;
    uint64_t countStamp = 0;
    int64_t countVersion = -1;

    // --- reading rows ---

    void Prepare() {
        smallFields.clear();
        hasLarge = false;
        selectList = QStringLiteral("\"_rid\"");
        for (size_t i = 0; i < table.fields.size(); ++i) {
            if (IsLargeType(table.fields[i].type)) {
                hasLarge = true;
                continue;
            }
            smallFields.push_back(int(i));
            selectList += QLatin1Char(',') + QuoteId(table.fields[i].name);
        }
        loadSql =
            QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1").arg(selectList, QuoteId(table.name));
        SetKeys(keyCols);
    }

    // The rows the statement returns, stored from rows[n] on; the new count.
    size_t ReadInto(Stmt& s, std::vector<Row>& rows, size_t n) const {
        while (s.Step()) {
            if (n == rows.size())
                rows.emplace_back();
            ReadRow(s.get(), rows[n++]);
        }
        return n;
    }

    void ReadRow(sqlite3_stmt* s, Row& r) const {
        r.rid = sqlite3_column_int64(s, 0);
        r.v.resize(table.fields.size());
        if (hasLarge) {
            r.loaded.assign(table.fields.size(), 0);
            for (int f : smallFields)
                r.loaded[size_t(f)] = 1;
        }
        // The key's shares of the texts go first, so that each text below can be decoded into the
        // buffer the row held before.
        for (QVariant& k : r.key)
            k.clear();
        for (size_t j = 0; j < smallFields.size(); ++j) {
            const int f = smallFields[j];
            const int col = int(j) + 1;
            QVariant& slot = r.v[size_t(f)];
            if (slot.typeId() == QMetaType::QString && sqlite3_column_type(s, col) == SQLITE_TEXT &&
                IsTextType(table.fields[size_t(f)].type)) {
                DecodeInto(s, col, *static_cast<QString*>(slot.data()));
                continue;
            }
            slot = detail::ColumnValue(s, col, table.fields[size_t(f)].type);
        }
        r.key.resize(keyCols.size());
        // Texts and numbers read back as stored: the key shares the value instead of decoding the
        // column a second time.
        for (size_t k = 0; k < keyCols.size(); ++k)
            r.key[k] = keyAsRead[k] ? r.v[size_t(keyCols[k])] : detail::ColumnRaw(s, keySelect[k]);
    }

    void SetKeys(std::vector<int> cols) {
        keyCols = std::move(cols);
        keySelect.clear();
        keyAsRead.clear();
        prevGroupSql.clear();
        prevBelowSql.clear();
        nullProbeSql.clear();
        for (int c : keyCols) {
            int col = 0;
            for (size_t j = 0; j < smallFields.size(); ++j)
                if (smallFields[j] == c)
                    col = int(j) + 1;
            keySelect.push_back(col);
            const int16_t type = table.fields[size_t(c)].type;
            // Booleans read as -1 whatever non-zero value is stored, currencies scaled: those keys
            // are decoded as stored.
            keyAsRead.push_back(type != dbBoolean && type != dbCurrency && col > 0 ? 1 : 0);
        }
    }

    bool LoadByRid(int64_t rid, Row& r) {
        conn->BeforeRead();
        Stmt s = conn->Prepare(loadSql);
        s.Bind(1, QVariant(qlonglong(rid)));
        if (!s.Step())
            return false;
        ReadRow(s.get(), r);
        return true;
    }

    QVariant LoadLarge(int64_t rid, int field) {
        conn->BeforeRead();
        Stmt s = conn->Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1")
                                   .arg(QuoteId(table.fields[field].name), QuoteId(table.name)));
        s.Bind(1, QVariant(qlonglong(rid)));
        if (!s.Step())
            Raise(err::RecordDeleted);
        return detail::ColumnValue(s.get(), 0, table.fields[field].type);
    }

    QString OrderBy(bool desc) const {
        QString o;
        for (int c : keyCols)
            o += QuoteId(table.fields[c].name) + (desc ? QStringLiteral(" DESC,") : QStringLiteral(","));
        return QStringLiteral(" ORDER BY ") + o +
               (desc ? QStringLiteral("\"_rid\" DESC") : QStringLiteral("\"_rid\""));
    }

    // Rows equal to `eq` on the first eq.size() key fields, then a condition on the next key field
    // (or on the row id when every key field is fixed), in walk order.
    std::vector<Row> Band(const std::vector<QVariant>& eq, const QString& rangeOp, const QVariant& rangeValue,
                          bool desc, int limit) {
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

    // `recycled` lends the rows of a spent batch, whose buffers the new rows reuse. A limit of 0:
    // the last parameter is the limit.
    std::vector<Row> Query(const QString& where, const QVariantList& params, bool desc, int limit,
                           std::vector<Row>&& recycled = {}) {
        recycled.resize(QueryInto(where, params, desc, limit, recycled, 0));
        return std::move(recycled);
    }

    size_t QueryInto(const QString& where, const QVariantList& params, bool desc, int limit,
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

    // The rows after (dir > 0) or before `from` in the order of the current index.
    std::vector<Row> Neighbours(const Row& from, int dir, int limit, std::vector<Row>&& recycled = {}) {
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
                n = QueryInto(first + QStringLiteral(" > ?1"), {from.key[0], QVariant(limit - int(n))}, false,
                              0, rows, n);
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
        take(Band(from.key, dir > 0 ? QStringLiteral(">") : QStringLiteral("<"),
                  QVariant(qlonglong(from.rid)), dir < 0, limit));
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

    void PrepareBackward() {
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

    bool NullGroupsBelow(const std::vector<QVariant>& key) {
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
    std::vector<Row> Predecessors(const Row& from, int limit, std::vector<Row>&& recycled) {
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

    // Whether rows read when the connection stood at `stamp` (and the file at `version`) are still
    // what the file holds.
    bool StillValid(uint64_t stamp, uint64_t writes, int64_t version, int64_t& checkedAt) {
        if (stamp != conn->LocalStamp() || writes != conn->FileWrites())
            return false;
        if (!sqlite3_get_autocommit(conn->Handle()))
            return true; // inside a transaction no other connection can commit
        const int64_t now = CoarseMs();
        if (now - checkedAt < 20)
            return true;
        checkedAt = now;
        return conn->DataVersion() == version;
    }

    bool AheadValid() {
        // Other processes' commits are looked for at most every few milliseconds, so that a walk
        // does not pay a file-lock round trip per row.
        return !ahead.empty() && aheadPos < ahead.size() &&
               StillValid(aheadStamp, aheadWrites, aheadVersion, versionChecked);
    }

    void SetAhead(std::vector<Row> rows, int dir, size_t consumed) {
        ahead = std::move(rows);
        aheadPos = consumed;
        aheadDir = dir;
        aheadStamp = conn->LocalStamp();
        aheadWrites = conn->FileWrites();
        aheadVersion = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
        versionChecked = CoarseMs();
    }

    void Land(Row r) {
        cur = std::move(r);
        curStamp = conn->LocalStamp();
        curWrites = conn->FileWrites();
        pos = Pos::On;
        bof = eof = false;
    }

    // --- table-type moves ---

    void TableEnd(int dir) {
        std::vector<Row> rows = Query({}, {}, dir < 0, batch);
        if (rows.empty()) {
            pos = Pos::After;
            bof = eof = true;
            ahead.clear();
            return;
        }
        SetAhead(std::move(rows), dir, 0);
        LandOnAhead();
    }

    // The next row of the batch becomes current; the former current row's buffers go back into
    // the batch for the next refill.
    void LandOnAhead() {
        std::swap(cur, ahead[aheadPos++]);
        curStamp = conn->LocalStamp();
        curWrites = conn->FileWrites();
        pos = Pos::On;
        bof = eof = false;
    }

    void TableStep(int dir) {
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
        std::vector<Row> rows = Neighbours(cur, dir, batch, std::move(ahead));
        if (rows.empty()) {
            ahead.clear();
            pos = dir > 0 ? Pos::After : Pos::Before;
            (dir > 0 ? eof : bof) = true;
            return;
        }
        SetAhead(std::move(rows), dir, 0);
        LandOnAhead();
    }

    // --- dynaset and snapshot moves ---

    int64_t Size() const { return keys ? int64_t(keys->size()) : snap ? int64_t(snap->size()) : 0; }

    bool LandAt(int64_t i, int dir = 1) {
        if (snap) {
            Row r;
            r.rid = i;
            r.v = (*snap)[size_t(i)];
            r.loaded.clear();
            index = i;
            Land(std::move(r));
            return true;
        }
        if (!InWindow(i))
            LoadWindow(i, dir);
        if (!winHas[size_t(i - winLo)])
            return false; // deleted since the dynaset was built: passed over
        index = i;
        // Assigned field by field, so that the current row's buffers are reused.
        const Row& w = win[size_t(i - winLo)];
        cur.rid = w.rid;
        cur.v = w.v;
        cur.loaded = w.loaded;
        cur.key = w.key;
        curStamp = conn->LocalStamp();
        curWrites = conn->FileWrites();
        pos = Pos::On;
        bof = eof = false;
        return true;
    }

    bool InWindow(int64_t i) {
        return i >= winLo && i < winLo + int64_t(win.size()) &&
               StillValid(winStamp, winWrites, winVersion, winChecked);
    }

    // Reads the rows of a window of positions from `i` in the direction of travel.
    void LoadWindow(int64_t i, int dir) {
        const int64_t n = Size();
        const bool onward = !win.empty() && (dir > 0 ? i == winLo + int64_t(win.size()) : i == winLo - 1);
        winSize = onward ? std::min(kMaxWindow, winSize * 2) : kWindow;
        const int64_t lo = dir > 0 ? i : std::max<int64_t>(0, i - winSize + 1);
        const int64_t hi = dir > 0 ? std::min<int64_t>(n, i + winSize) : i + 1;
        conn->BeforeRead();
        Stmt s = conn->Prepare(WindowSql(winSize));
        winAt.clear();
        for (int64_t j = lo; j < hi; ++j) {
            const int64_t rid = (*keys)[size_t(j)];
            winAt.emplace_back(rid, size_t(j - lo));
            sqlite3_bind_int64(s.get(), int(j - lo) + 1, rid);
        }
        std::sort(winAt.begin(), winAt.end());
        win.resize(size_t(hi - lo));
        winHas.assign(size_t(hi - lo), 0);
        winLo = lo;
        Row r;
        while (s.Step()) {
            ReadRow(s.get(), r);
            auto it = std::lower_bound(winAt.begin(), winAt.end(), std::pair<int64_t, size_t>(r.rid, 0));
            if (it == winAt.end() || it->first != r.rid)
                continue;
            std::swap(win[it->second], r);
            winHas[it->second] = 1;
        }
        winStamp = conn->LocalStamp();
        winWrites = conn->FileWrites();
        winVersion = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
        winChecked = CoarseMs();
    }

    // One text per window size, so that the statement cache holds a handful of them; places left
    // unbound are Null and match nothing.
    QByteArray WindowSql(int size) {
        const int slot = std::countr_zero(unsigned(size / kWindow));
        if (windowSql[size_t(slot)].isEmpty()) {
            QString marks;
            for (int j = 1; j <= size; ++j)
                marks += (j > 1 ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(j);
            windowSql[size_t(slot)] = QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" IN (%3)")
                                          .arg(selectList, QuoteId(table.name), marks)
                                          .toUtf8();
        }
        return windowSql[size_t(slot)];
    }
    std::array<QByteArray, 4> windowSql;

    void SetStep(int64_t from, int dir) {
        for (int64_t i = from; i >= 0 && i < Size(); i += dir)
            if (LandAt(i, dir))
                return;
        pos = dir > 0 ? Pos::After : Pos::Before;
        index = dir > 0 ? Size() : -1;
        (dir > 0 ? eof : bof) = true;
        if (Size() == 0)
            bof = eof = true;
    }

    // --- generic ---

    void First(int dir) {
        noMatch = false;
        movesSinceSeek = -1;
        if (keys || snap)
            SetStep(dir > 0 ? 0 : Size() - 1, dir);
        else
            TableEnd(dir);
    }

    void Step(int dir) {
        if (keys || snap)
            SetStep(index + dir, dir);
        else
            TableStep(dir);
    }

    void RefreshCurrent() {
        if (pos != Pos::On || snap || (curStamp == conn->LocalStamp() && curWrites == conn->FileWrites()))
            return;
        Row r;
        if (!LoadByRid(cur.rid, r)) {
            pos = Pos::Deleted;
            return;
        }
        cur = std::move(r);
        curStamp = conn->LocalStamp();
        curWrites = conn->FileWrites();
    }

    // --- the ladder of percent positions: evenly spaced keys of the current order ---

    std::vector<std::vector<QVariant>> ladderKeys;
    std::vector<int64_t> ladderRids;
    int64_t ladderStep = 1;
    int64_t ladderCount = 0;
    uint64_t ladderStamp = 0;
    int64_t ladderVersion = -2;
    int ladderIndex = -2;

    bool LadderValid() {
        const int64_t version = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
        return ladderIndex == indexPos && ladderStamp == conn->LocalStamp() && ladderVersion == version;
    }

    // One scan of the index's keys, rebuilt only after changes.
    void BuildLadder() {
        conn->BeforeRead();
        QString cols;
        for (int c : keyCols)
            cols += QuoteId(table.fields[size_t(c)].name) + QLatin1Char(',');
        int64_t n = 0;
        {
            Stmt c = conn->Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteId(table.name)));
            n = c.Step() ? sqlite3_column_int64(c.get(), 0) : 0;
        }
        ladderKeys.clear();
        ladderRids.clear();
        ladderCount = n;
        ladderStep = std::max<int64_t>(1, (n + 1023) / 1024);
        Stmt s = conn->Prepare(
            QStringLiteral("SELECT %1\"_rid\" FROM %2%3").arg(cols, QuoteId(table.name), OrderBy(false)));
        const int k = int(keyCols.size());
        for (int64_t i = 0; s.Step(); ++i) {
            if (i % ladderStep != 0)
                continue;
            std::vector<QVariant> key(static_cast<size_t>(k));
            for (int j = 0; j < k; ++j)
                key[size_t(j)] = detail::ColumnRaw(s.get(), j);
            ladderKeys.push_back(std::move(key));
            ladderRids.push_back(sqlite3_column_int64(s.get(), k));
        }
        ladderIndex = indexPos;
        ladderStamp = conn->LocalStamp();
        ladderVersion = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
    }

    // The last rung at or before the current record.
    size_t RungOfCurrent() const {
        size_t lo = 0, hi = ladderRids.size();
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            if (ComparePosition(ladderKeys[mid], ladderRids[mid], cur.key, cur.rid) <= 0)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }

    Row RungRow(size_t rung) const {
        Row r;
        r.rid = ladderRids[rung];
        r.key = ladderKeys[rung];
        return r;
    }

    // Position of the current row in the order of the current index: its rung, then the rows
    // between the two.
    int64_t TablePosition() {
        if (!LadderValid())
            BuildLadder();
        if (ladderRids.empty())
            return -1;
        const size_t rung = RungOfCurrent();
        int64_t at = int64_t(rung) * ladderStep;
        Row from = RungRow(rung);
        for (int64_t left = ladderStep; from.rid != cur.rid; left -= kMaxBatch) {
            if (left <= 0)
                return WalkedPosition();
            std::vector<Row> rows = Neighbours(from, 1, int(std::min<int64_t>(left, kMaxBatch)));
            if (rows.empty())
                return WalkedPosition();
            for (size_t i = 0; i < rows.size(); ++i) {
                ++at;
                if (rows[i].rid == cur.rid)
                    return at;
            }
            from = std::move(rows.back());
        }
        return at;
    }

    // The exact answer the long way, should the rungs and the collation ever disagree.
    int64_t WalkedPosition() {
        conn->BeforeRead();
        Stmt s = conn->Prepare(
            QStringLiteral("SELECT \"_rid\" FROM %1%2").arg(QuoteId(table.name), OrderBy(false)));
        for (int64_t i = 0; s.Step(); ++i)
            if (sqlite3_column_int64(s.get(), 0) == cur.rid)
                return i;
        return -1;
    }

    void SetTablePosition(int64_t position) {
        if (!LadderValid())
            BuildLadder();
        if (position < 0 || position >= ladderCount || ladderRids.empty())
            Raise(err::InvalidArgument);
        const size_t rung = std::min(ladderRids.size() - 1, size_t(position / ladderStep));
        const int64_t rest = position - int64_t(rung) * ladderStep;
        ahead.clear();
        noMatch = false;
        Row r;
        if (!LoadByRid(ladderRids[rung], r))
            Raise(err::RecordDeleted);
        if (rest == 0) {
            Land(std::move(r));
            return;
        }
        std::vector<Row> rows = Neighbours(r, 1, int(rest));
        if (int64_t(rows.size()) < rest)
            Raise(err::InvalidArgument);
        Land(std::move(rows.back()));
    }

    // Order of two positions (key tuple, row id) in the current index: Null first, texts as the
    // collation compares them.
    int ComparePosition(const std::vector<QVariant>& a, int64_t ra, const std::vector<QVariant>& b,
                        int64_t rb) const {
        for (size_t j = 0; j < keyCols.size() && j < a.size() && j < b.size(); ++j) {
            const bool na = IsNull(a[j]), nb = IsNull(b[j]);
            if (na || nb) {
                if (na != nb)
                    return na ? -1 : 1;
                continue;
            }
            int c = 0;
            if (IsTextType(table.fields[size_t(keyCols[j])].type)) {
                c = compareText(a[j].toString(), b[j].toString());
            } else {
                const double x = a[j].toDouble(), y = b[j].toDouble();
                c = x < y ? -1 : x > y ? 1 : 0;
            }
            if (c != 0)
                return c;
        }
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    }

    // Dynasets: the field their order begins with, when that order is a plain field list.
    int orderField = -1;

    // Lands on the first row whose `field` is at least `v`, when the order begins with that field:
    // through the index on a table, by halving the key set of a dynaset. False when the order does
    // not help and the search must start from the first row.
    bool StartAtLeast(int field, const QVariant& value) {
        if (snap || field < 0)
            return false;
        FieldInfo f = table.fields[size_t(field)];
        if (f.type == dbText)
            f.size = std::numeric_limits<int32_t>::max();
        QVariant v;
        try {
            v = ConvertForField(f, value);
        } catch (const basic::Error&) {
            return false;
        }
        if (IsNull(v))
            return false;
        const bool text = IsTextType(f.type);
        if (!keys) {
            if (keyCols.empty() || keyCols[0] != field)
                return false;
            std::vector<Row> rows = Query(QuoteId(f.name) + QStringLiteral(" >= ?1"), {v}, false, batch);
            noMatch = false;
            if (rows.empty()) {
                ahead.clear();
                pos = Pos::After;
                eof = true;
                return true;
            }
            SetAhead(std::move(rows), 1, 0);
            LandOnAhead();
            return true;
        }
        if (orderField != field)
            return false;
        conn->BeforeRead();
        const QString probeSql =
            QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1").arg(QuoteId(f.name), QuoteId(table.name));
        // The value of the first live row at or after i (false when none before `end`).
        auto probe = [&](int64_t& i, int64_t end, QVariant& out) {
            for (; i < end; ++i) {
                Stmt s = conn->Prepare(probeSql);
                s.Bind(1, QVariant(qlonglong((*keys)[size_t(i)])));
                if (s.Step()) {
                    out = detail::ColumnRaw(s.get(), 0);
                    return true;
                }
            }
            return false;
        };
        int64_t lo = 0, hi = Size();
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            QVariant at;
            if (!probe(mid, hi, at)) {
                hi = lo + (hi - lo) / 2;
                continue;
            }
            const bool below = IsNull(at) || (text ? compareText(at.toString(), v.toString()) < 0
                                                   : at.toDouble() < v.toDouble());
            if (below)
                lo = mid + 1;
            else
                hi = mid;
        }
        noMatch = false;
        SetStep(lo, 1);
        return true;
    }

    QString BookmarkOf(int64_t rid) const {
        return snap ? QStringLiteral("S:%1").arg(rid) : QStringLiteral("%1:%2").arg(table.id).arg(rid);
    }

    bool IsKey(int field) const {
        for (int c : keyCols)
            if (c == field)
                return true;
        return false;
    }
};

// --- criteria ---

namespace {

std::vector<Term> ParseCriteria(const QString& text, const QVariantList& params, const TableInfo& t) {
    static const QRegularExpression term(
        QStringLiteral("^\\s*(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|[^\\s=<>!]+)\\s*(<>|<=|>=|=|<|>|LIKE\\b|"
                       "IS\\s+NOT\\s+NULL\\b|IS\\s+NULL\\b)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(
        QStringLiteral(
            "^(\\?(\\d*)|'((?:[^']|'')*)'|[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?|NULL\\b)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andWord(QStringLiteral("^AND\\b\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<Term> terms;
    QString rest = text;
    int nextParam = 0;
    while (true) {
        auto m = term.match(rest);
        if (!m.hasMatch())
            Raise(err::InvalidArgument, text);
        QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('[')))
            name = name.mid(1, name.size() - 2);
        else if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        Term tm;
        tm.field = t.FieldIndex(name);
        if (tm.field < 0)
            Raise(err::ItemNotFound, name);
        const QString op = m.captured(2).simplified().toUpper();
        rest = rest.mid(m.capturedLength(0));
        if (op.startsWith(QLatin1String("IS"))) {
            tm.op = op.contains(QLatin1String("NOT")) ? Term::NotNull : Term::IsNull;
        } else {
            tm.op = op == QLatin1String("=")    ? Term::Eq
                    : op == QLatin1String("<>") ? Term::Ne
                    : op == QLatin1String("<")  ? Term::Lt
                    : op == QLatin1String("<=") ? Term::Le
                    : op == QLatin1String(">")  ? Term::Gt
                    : op == QLatin1String(">=") ? Term::Ge
                                                : Term::Like;
            auto v = value.match(rest);
            if (!v.hasMatch())
                Raise(err::InvalidArgument, text);
            const QString whole = v.captured(1);
            if (whole.startsWith(QLatin1Char('?'))) {
                int n = v.captured(2).isEmpty() ? ++nextParam : v.captured(2).toInt();
                if (n < 1 || n > params.size())
                    Raise(err::InvalidArgument, text);
                tm.value = params[n - 1];
            } else if (whole.startsWith(QLatin1Char('\''))) {
                tm.value = v.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
            } else if (whole.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                tm.value = QVariant();
            } else {
                tm.value = whole.toDouble();
            }
            rest = rest.mid(v.capturedLength(0));
        }
        terms.push_back(tm);
        if (rest.trimmed().isEmpty())
            break;
        auto a = andWord.match(rest);
        if (!a.hasMatch())
            Raise(err::InvalidArgument, text);
        rest = rest.mid(a.capturedLength(0));
    }
    return terms;
}

int CompareValues(const QVariant& a, const QVariant& b, bool text) {
    if (text)
        return compareText(a.toString(), b.toString());
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

// --- Recordset ---

Recordset::Recordset() : d_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

void Recordset::CheckOpen() const {
    if (closed_ || !d_->conn)
        Raise(err::ObjectClosed);
}

bool Recordset::Updatable() const {
    return kind_ != dbOpenSnapshot && !d_->readOnly;
}

bool Recordset::BOF() const {
    CheckOpen();
    return d_->bof;
}

bool Recordset::EOF_() const {
    CheckOpen();
    return d_->eof;
}

bool Recordset::NoMatch() const {
    CheckOpen();
    return d_->noMatch;
}

void Recordset::MoveFirst() {
    CheckOpen();
    editMode_ = dbEditNone;
    d_->First(1);
    if (d_->pos != Pos::On)
        Raise(err::NoCurrentRecord);
}

void Recordset::MoveLast() {
    CheckOpen();
    editMode_ = dbEditNone;
    d_->First(-1);
    if (d_->pos != Pos::On)
        Raise(err::NoCurrentRecord);
}

void Recordset::MoveNext() {
    CheckOpen();
    editMode_ = dbEditNone;
    switch (d_->pos) {
    case Pos::After:
    case Pos::None:
        Raise(err::NoCurrentRecord);
    case Pos::Before:
        d_->First(1);
        break;
    default:
        d_->Step(1);
        break;
    }
}

void Recordset::MovePrevious() {
    CheckOpen();
    editMode_ = dbEditNone;
    switch (d_->pos) {
    case Pos::Before:
    case Pos::None:
        Raise(err::NoCurrentRecord);
    case Pos::After:
        d_->First(-1);
        break;
    default:
        d_->Step(-1);
        break;
    }
}

void Recordset::Move(int32_t rows) {
    CheckOpen();
    if (rows == 0) {
        RequireCurrent();
        return;
    }
    for (int32_t i = 0; i < std::abs(rows); ++i) {
        if (rows > 0) {
            MoveNext();
            if (d_->eof)
                return;
        } else {
            MovePrevious();
            if (d_->bof)
                return;
        }
    }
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
        params << QVariant(d_->seekReach);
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

namespace {
bool Matches(const std::vector<Term>& terms, Recordset& rs, const TableInfo& t) {
    for (const Term& term : terms) {
        QVariant v = rs.Fields(term.field).Value();
        const bool text = IsTextType(t.fields[size_t(term.field)].type);
        switch (term.op) {
        case Term::IsNull:
            if (!IsNull(v))
                return false;
            continue;
        case Term::NotNull:
            if (IsNull(v))
                return false;
            continue;
        default:
            break;
        }
        if (IsNull(v) || IsNull(term.value))
            return false;
        if (term.op == Term::Like) {
            if (!JetLike(v.toString(), term.value.toString()))
                return false;
            continue;
        }
        int c = CompareValues(v, term.value, text);
        bool ok = term.op == Term::Eq   ? c == 0
                  : term.op == Term::Ne ? c != 0
                  : term.op == Term::Lt ? c < 0
                  : term.op == Term::Le ? c <= 0
                  : term.op == Term::Gt ? c > 0
                                        : c >= 0;
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

void Recordset::FindFirst(const QString& criteria, const QVariantList& params) {
    CheckOpen();
    auto terms = ParseCriteria(criteria, params, d_->table);
    editMode_ = dbEditNone;
    // A first term on the field the order begins with starts the search where it can first match,
    // and an equality ends it once the order has gone past the value.
    const Term* lead = nullptr;
    if (!terms.empty() && (terms[0].op == Term::Eq || terms[0].op == Term::Ge) && !IsNull(terms[0].value) &&
        d_->StartAtLeast(terms[0].field, terms[0].value))
        lead = &terms[0];
    else
        d_->First(1);
    for (; d_->pos == Pos::On; d_->Step(1)) {
        if (Matches(terms, *this, d_->table)) {
            d_->noMatch = false;
            return;
        }
        if (lead && lead->op == Term::Eq) {
            const QVariant v = Fields(lead->field).Value();
            if (!IsNull(v) &&
                CompareValues(v, lead->value, IsTextType(d_->table.fields[size_t(lead->field)].type)) > 0)
                break;
        }
    }
    d_->noMatch = true;
    d_->pos = Pos::None;
    d_->bof = d_->eof = false;
}

void Recordset::FindLast(const QString& criteria, const QVariantList& params) {
    CheckOpen();
    auto terms = ParseCriteria(criteria, params, d_->table);
    editMode_ = dbEditNone;
    for (d_->First(-1); d_->pos == Pos::On; d_->Step(-1))
        if (Matches(terms, *this, d_->table)) {
            d_->noMatch = false;
            return;
        }
    d_->noMatch = true;
    d_->pos = Pos::None;
    d_->bof = d_->eof = false;
}

void Recordset::FindNext(const QString& criteria, const QVariantList& params) {
    CheckOpen();
    auto terms = ParseCriteria(criteria, params, d_->table);
    editMode_ = dbEditNone;
    if (d_->pos == Pos::On || d_->pos == Pos::Deleted)
        d_->Step(1);
    else if (d_->pos != Pos::After)
        d_->First(1);
    for (; d_->pos == Pos::On; d_->Step(1))
        if (Matches(terms, *this, d_->table)) {
            d_->noMatch = false;
            return;
        }
    d_->noMatch = true;
    d_->pos = Pos::None;
    d_->bof = d_->eof = false;
}

void Recordset::FindPrevious(const QString& criteria, const QVariantList& params) {
    CheckOpen();
    auto terms = ParseCriteria(criteria, params, d_->table);
    editMode_ = dbEditNone;
    if (d_->pos == Pos::On || d_->pos == Pos::Deleted)
        d_->Step(-1);
    else if (d_->pos != Pos::Before)
        d_->First(-1);
    for (; d_->pos == Pos::On; d_->Step(-1))
        if (Matches(terms, *this, d_->table)) {
            d_->noMatch = false;
            return;
        }
    d_->noMatch = true;
    d_->pos = Pos::None;
    d_->bof = d_->eof = false;
}

void Recordset::RequireCurrent() const {
    CheckOpen();
    d_->RefreshCurrent();
    if (d_->pos == Pos::Deleted)
        Raise(err::RecordDeleted);
    if (d_->pos != Pos::On)
        Raise(err::NoCurrentRecord);
}

const QVariant& Recordset::LoadedValue(int i) const {
    Row& r = d_->cur;
    if (!r.IsLoaded(size_t(i))) {
        r.v[size_t(i)] = d_->LoadLarge(r.rid, i);
        r.MarkLoaded(size_t(i));
    }
    return r.v[size_t(i)];
}

QVariant Recordset::CurrentValue(int i) const {
    CheckOpen();
    if (editMode_ == dbEditAdd || (editMode_ == dbEditInProgress && d_->dirty[size_t(i)]))
        return d_->buf[size_t(i)];
    RequireCurrent();
    return LoadedValue(i);
}

void Recordset::SetBufferValue(int i, const QVariant& v) {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    QVariant stored = ConvertForField(d_->table.fields[size_t(i)], v);
    d_->buf[size_t(i)] = stored;
    d_->dirty[size_t(i)] = 1;
}

void Recordset::AppendChunkTo(int i, const QVariant& data) {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    const FieldInfo& f = d_->table.fields[size_t(i)];
    if (!IsLargeType(f.type))
        Raise(err::TypeMismatch);
    QVariant current = d_->chunkStarted[size_t(i)] ? d_->buf[size_t(i)] : QVariant();
    QVariant next;
    const bool bytes = data.typeId() == QMetaType::QByteArray;
    if (IsNull(current)) {
        next = data;
    } else if ((current.typeId() == QMetaType::QByteArray) != bytes) {
        Raise(err::ConversionError, f.name);
    } else if (bytes) {
        next = current.toByteArray() + data.toByteArray();
    } else {
        next = current.toString() + data.toString();
    }
    SetBufferValue(i, next);
    d_->chunkStarted[size_t(i)] = 1;
}

void Recordset::SetFilter(std::shared_ptr<const WriteFilter> filter) {
    d_->filter = std::move(filter);
}

void Recordset::CheckWriteAllowed() const {
    if (!Updatable() || (d_->filter && d_->filter->refuseAll))
        Raise(err::ReadOnly);
}

void Recordset::AddNew() {
    CheckOpen();
    CheckWriteAllowed();
    const size_t n = d_->table.fields.size();
    d_->buf.assign(n, QVariant());
    for (size_t i = 0; i < n; ++i)
        d_->buf[i] = DefaultValueOf(d_->table.fields[i]);
    d_->dirty.assign(n, 1);
    d_->chunkStarted.assign(n, 0);
    editMode_ = dbEditAdd;
}

void Recordset::Edit() {
    CheckOpen();
    CheckWriteAllowed();
    RequireCurrent();
    const size_t n = d_->table.fields.size();
    d_->buf.assign(n, QVariant());
    d_->dirty.assign(n, 0);
    d_->chunkStarted.assign(n, 0);
    d_->editRid = d_->cur.rid;
    editMode_ = dbEditInProgress;
}

void Recordset::CancelUpdate() {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    editMode_ = dbEditNone;
}

void Recordset::Update() {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    CheckWriteAllowed();
    const TableInfo& t = d_->table;
    const bool adding = editMode_ == dbEditAdd;
    if (!adding && d_->filter && !d_->filter->protectedFields.isEmpty())
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (d_->dirty[i] && d_->filter->Protects(t.name, t.fields[i].name))
                Raise(err::ReadOnly, t.fields[i].name);
    // The engine's refusals, before any SQL: Null in a required or primary field, "" where the
    // field refuses it.
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (!d_->dirty[i])
            continue;
        const FieldInfo& f = t.fields[i];
        const QVariant& v = d_->buf[i];
        if (IsNull(v) && f.required)
            Raise(err::RequiredNull, f.name);
        if (!f.allowZeroLength && IsTextType(f.type) && v.typeId() == QMetaType::QString &&
            v.toString().isEmpty())
            Raise(err::ZeroLength, f.name);
    }
    for (const IndexInfo& x : t.indexes) {
        if (!x.primary)
            continue;
        for (const QString& name : x.fields) {
            int i = t.FieldIndex(name);
            QVariant v = d_->dirty[size_t(i)] ? d_->buf[size_t(i)] : (adding ? QVariant() : LoadedValue(i));
            if (IsNull(v))
                Raise(err::NullInIndex, name);
        }
    }
    auto& conn = d_->conn;
    // Judged before the write moves the change counter: the rows read ahead stay valid when only
    // non-key fields of the current row change.
    const bool aheadWasValid = !adding && d_->AheadValid();
    conn->BeforeWrite();
    if (adding) {
        if (d_->insertSql.isEmpty()) {
            QString cols, marks;
            for (size_t i = 0; i < t.fields.size(); ++i) {
                cols += (i ? QStringLiteral(",") : QString()) + QuoteId(t.fields[i].name);
                marks += (i ? QStringLiteral(",") : QString()) + QStringLiteral("?%1").arg(i + 1);
            }
            d_->insertSql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteId(t.name), cols, marks).toUtf8();
        }
        Stmt s = conn->Prepare(d_->insertSql);
        for (size_t i = 0; i < t.fields.size(); ++i)
            s.Bind(int(i) + 1, d_->buf[i]);
        s.Run();
        const int64_t rid = sqlite3_last_insert_rowid(conn->Handle());
        conn->AfterWrite();
        lastModified_ = rid;
        if (d_->keys)
            d_->keys->push_back(rid);
        d_->count = -1;
        editMode_ = dbEditNone;
        return;
    }
    bool keyChanged = false;
    int changed = 0;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (!d_->dirty[i])
            continue;
        ++changed;
        keyChanged = keyChanged || d_->IsKey(int(i));
    }
    // Loops update the same fields row after row: the statement text is built once per set of
    // changed fields.
    if (d_->updateMask != d_->dirty || d_->updateSql.isEmpty()) {
        QString sets;
        int n = 0;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (!d_->dirty[i])
                continue;
            sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(t.fields[i].name) +
                    QStringLiteral(" = ?%1").arg(++n);
        }
        if (sets.isEmpty())
            sets = QStringLiteral("\"_rid\" = \"_rid\""); // takes the write lock all the same
        d_->updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE \"_rid\" = ?%3")
                            .arg(QuoteId(t.name), sets)
                            .arg(n + 1)
                            .toUtf8();
        d_->updateMask = d_->dirty;
    }
    Stmt s = conn->Prepare(d_->updateSql);
    {
        int n = 0;
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (d_->dirty[i])
                s.Bind(++n, d_->buf[i]);
        s.Bind(changed + 1, QVariant(qlonglong(d_->editRid)));
    }
    if (s.Run() == 0)
        Raise(err::RecordDeleted);
    conn->AfterWrite();
    if (d_->pos == Pos::On && d_->cur.rid == d_->editRid) {
        // The stored values are the buffer's: no need to read the row back.
        Row& r = d_->cur;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (!d_->dirty[i])
                continue;
            const QVariant& v = d_->buf[i];
            switch (t.fields[i].type) {
            case dbCurrency:
                r.v[i] = IsNull(v) ? QVariant() : QVariant(v.toDouble() / 10000.0);
                break;
            case dbBoolean:
            case dbByte:
            case dbInteger:
            case dbLong:
                r.v[i] = IsNull(v) && t.fields[i].type != dbBoolean ? QVariant() : QVariant(v.toInt());
                break;
            default:
                r.v[i] = v;
                break;
            }
            r.MarkLoaded(i);
            for (size_t k = 0; k < d_->keyCols.size(); ++k)
                if (d_->keyCols[k] == int(i))
                    r.key[k] = v;
        }
        d_->curStamp = conn->LocalStamp();
        d_->curWrites = conn->FileWrites();
    } else {
        Row r;
        if (d_->LoadByRid(d_->editRid, r))
            d_->Land(std::move(r));
    }
    if (aheadWasValid && !keyChanged)
        d_->SetAhead(std::move(d_->ahead), d_->aheadDir, d_->aheadPos); // only this row changed
    lastModified_ = d_->editRid;
    editMode_ = dbEditNone;
}

void Recordset::Delete() {
    CheckOpen();
    CheckWriteAllowed();
    RequireCurrent();
    editMode_ = dbEditNone;
    auto& conn = d_->conn;
    conn->BeforeWrite();
    Stmt s = conn->Prepare(QStringLiteral("DELETE FROM %1 WHERE \"_rid\" = ?1").arg(QuoteId(d_->table.name)));
    s.Bind(1, QVariant(qlonglong(d_->cur.rid)));
    if (s.Run() == 0)
        Raise(err::RecordDeleted);
    conn->AfterWrite();
    d_->count = -1;
    d_->pos = Pos::Deleted;
    d_->ahead.clear();
}

QString Recordset::LastModified() const {
    return lastModified_ ? d_->BookmarkOf(*lastModified_) : QString();
}

Field& Recordset::Fields(int ordinal) {
    CheckOpen();
    if (ordinal < 0 || ordinal >= int(fields_.size()))
        Raise(err::ItemNotFound, QString::number(ordinal));
    return fields_[size_t(ordinal)];
}

Field& Recordset::Fields(const QString& name) {
    CheckOpen();
    int i = d_->table.FieldIndex(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    return fields_[size_t(i)];
}

bool Recordset::HasField(const QString& name) const {
    return d_->table.FieldIndex(name) >= 0;
}

int32_t Recordset::RecordCount() {
    CheckOpen();
    if (d_->keys) {
        return int32_t(d_->keys->size());
    }
    if (d_->snap)
        return int32_t(d_->snap->size());
    auto& conn = d_->conn;
    const int64_t version = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
    if (d_->count >= 0 && d_->countStamp == conn->LocalStamp() && d_->countVersion == version)
        return d_->count;
    conn->BeforeRead();
    Stmt s = conn->Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteId(d_->table.name)));
    d_->count = s.Step() ? int32_t(sqlite3_column_int64(s.get(), 0)) : 0;
    d_->countStamp = conn->LocalStamp();
    d_->countVersion = version;
    return d_->count;
}

QString Recordset::Bookmark() const {
    RequireCurrent();
    return d_->BookmarkOf(d_->cur.rid);
}

void Recordset::SetBookmark(const QString& bookmark) {
    CheckOpen();
    editMode_ = dbEditNone;
    const int colon = bookmark.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qlonglong rid = bookmark.mid(colon + 1).toLongLong(&ok);
    if (colon < 0 || !ok)
        Raise(err::InvalidBookmark);
    const QString owner = bookmark.left(colon);
    if (d_->snap) {
        if (owner != QLatin1String("S") || rid < 0 || rid >= d_->Size())
            Raise(err::InvalidBookmark);
        d_->LandAt(rid);
        return;
    }
    if (owner != QString::number(d_->table.id))
        Raise(err::InvalidBookmark);
    Row r;
    if (!d_->LoadByRid(rid, r))
        Raise(err::RecordDeleted);
    if (d_->keys) {
        int64_t at = -1;
        for (size_t i = 0; i < d_->keys->size(); ++i)
            if ((*d_->keys)[i] == rid) {
                at = int64_t(i);
                break;
            }
        if (at < 0)
            Raise(err::InvalidBookmark);
        d_->index = at;
    }
    d_->ahead.clear();
    d_->noMatch = false;
    d_->Land(std::move(r));
}

int32_t Recordset::AbsolutePosition() const {
    CheckOpen();
    if (kind_ == dbOpenTable)
        Raise(err::NotAllowedForType);
    return d_->pos == Pos::On ? int32_t(d_->index) : -1;
}

void Recordset::SetAbsolutePosition(int32_t position) {
    CheckOpen();
    if (kind_ == dbOpenTable)
        Raise(err::NotAllowedForType);
    if (position < 0 || position >= d_->Size())
        Raise(err::InvalidArgument);
    editMode_ = dbEditNone;
    d_->SetStep(position, 1);
}

int32_t Recordset::OrderPosition() {
    CheckOpen();
    if (kind_ != dbOpenTable)
        return AbsolutePosition();
    d_->RefreshCurrent();
    if (d_->pos != Pos::On)
        return -1;
    return int32_t(d_->TablePosition());
}

void Recordset::SetOrderPosition(int32_t position) {
    CheckOpen();
    if (kind_ != dbOpenTable) {
        SetAbsolutePosition(position);
        return;
    }
    editMode_ = dbEditNone;
    d_->SetTablePosition(position);
}

double Recordset::PercentPosition() {
    CheckOpen();
    if (d_->pos != Pos::On)
        return 0;
    if (kind_ != dbOpenTable) {
        const int64_t n = d_->Size();
        return n > 0 ? 100.0 * double(d_->index) / double(n) : 0;
    }
    if (!d_->LadderValid())
        d_->BuildLadder();
    if (d_->ladderCount <= 0 || d_->ladderRids.empty())
        return 0;
    // The last rung at or before the current record: within 1/1024 of the table.
    const size_t lo = d_->RungOfCurrent();
    return 100.0 * double(int64_t(lo) * d_->ladderStep) / double(d_->ladderCount);
}

void Recordset::SetPercentPosition(double percent) {
    CheckOpen();
    editMode_ = dbEditNone;
    percent = std::clamp(percent, 0.0, 100.0);
    if (kind_ != dbOpenTable) {
        const int64_t n = d_->Size();
        if (n > 0)
            d_->SetStep(std::min<int64_t>(n - 1, int64_t(percent * double(n) / 100.0)), 1);
        return;
    }
    if (!d_->LadderValid())
        d_->BuildLadder();
    const int64_t n = d_->ladderCount;
    if (n <= 0 || d_->ladderRids.empty())
        return;
    const int64_t offset = std::min<int64_t>(n - 1, int64_t(percent * double(n) / 100.0));
    size_t rung = std::min(d_->ladderRids.size() - 1, size_t(offset / d_->ladderStep));
    Row r;
    // A rung deleted since the ladder was built (by another connection): the one before it.
    while (!d_->LoadByRid(d_->ladderRids[rung], r)) {
        if (rung == 0) {
            d_->ladderIndex = -2;
            return;
        }
        --rung;
    }
    d_->ahead.clear();
    d_->noMatch = false;
    d_->Land(std::move(r));
}

void Recordset::Requery() {
    CheckOpen();
    editMode_ = dbEditNone;
    d_->win.clear();
    d_->winHas.clear();
    if (d_->keys) {
        auto keys = std::make_shared<std::vector<int64_t>>();
        d_->conn->BeforeRead();
        Stmt s = d_->conn->Prepare(d_->sourceSql);
        s.BindAll(d_->sourceParams);
        while (s.Step())
            keys->push_back(sqlite3_column_int64(s.get(), 0));
        d_->keys = keys;
    } else if (d_->snap) {
        auto rows = std::make_shared<std::vector<std::vector<QVariant>>>();
        d_->conn->BeforeRead();
        Stmt s = d_->conn->Prepare(d_->sourceSql);
        s.BindAll(d_->sourceParams);
        const int n = sqlite3_column_count(s.get());
        while (s.Step()) {
            std::vector<QVariant> row(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                row[size_t(c)] = detail::ColumnValue(s.get(), c, d_->table.fields[size_t(c)].type);
            rows->push_back(std::move(row));
        }
        d_->snap = rows;
    }
    d_->ahead.clear();
    d_->First(1);
}

RecordsetPtr Recordset::Clone() {
    CheckOpen();
    RecordsetPtr c(new Recordset());
    c->kind_ = kind_;
    c->name_ = name_;
    c->fields_ = fields_;
    for (size_t i = 0; i < c->fields_.size(); ++i)
        c->fields_[i].owner_ = c.get();
    Impl& s = *d_;
    Impl& t = *c->d_;
    t.conn = s.conn;
    t.readOnly = s.readOnly;
    t.filter = s.filter;
    t.table = s.table;
    t.smallFields = s.smallFields;
    t.selectList = s.selectList;
    t.keyCols = s.keyCols;
    t.keySelect = s.keySelect;
    t.keyAsRead = s.keyAsRead;
    t.hasLarge = s.hasLarge;
    t.loadSql = s.loadSql;
    t.indexPos = s.indexPos;
    t.keys = s.keys;
    t.orderField = s.orderField;
    t.snap = s.snap;
    t.sourceSql = s.sourceSql;
    t.sourceParams = s.sourceParams;
    t.pos = Pos::None;
    t.bof = t.eof = false;
    return c;
}

void Recordset::Close() {
    closed_ = true;
    editMode_ = dbEditNone;
    d_->ahead.clear();
    d_->conn.reset();
}

// --- construction, used by Database ---

void Recordset::InitFields() {
    fields_.clear();
    for (size_t i = 0; i < d_->table.fields.size(); ++i) {
        Field f(d_->table.fields[i]);
        f.owner_ = this;
        f.index_ = int(i);
        fields_.push_back(std::move(f));
    }
}

RecordsetPtr Recordset::OpenTable(std::shared_ptr<Connection> conn, const TableInfo& t, bool readOnly,
                                  int kind, const QString& where, const QVariantList& params,
                                  const QString& orderBy) {
    RecordsetPtr rs(new Recordset());
    rs->kind_ = kind;
    rs->name_ = t.name;
    Impl& d = *rs->d_;
    d.conn = std::move(conn);
    d.readOnly = readOnly;
    d.table = t;
    d.Prepare();
    rs->InitFields();
    if (kind == dbOpenDynaset) {
        d.sourceSql = QStringLiteral("SELECT \"_rid\" FROM %1%2 ORDER BY %3\"_rid\"")
                          .arg(QuoteId(t.name),
                               where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                               orderBy.trimmed().isEmpty() ? QString() : orderBy + QLatin1Char(','));
        d.sourceParams = params;
        static const QRegularExpression firstOrder(
            QStringLiteral("^\\s*(\"(?:[^\"]|\"\")+\"|\\[[^\\]]+\\]|[\\w-]+)\\s*(?:ASC\\s*)?(?:,|$)"),
            QRegularExpression::CaseInsensitiveOption);
        if (auto m = firstOrder.match(orderBy); m.hasMatch()) {
            QString name = m.captured(1);
            if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('[')))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            d.orderField = t.FieldIndex(name);
        }
        d.keys = std::make_shared<std::vector<int64_t>>();
        rs->Requery();
    } else {
        d.First(1);
    }
    return rs;
}

RecordsetPtr Recordset::OpenSnapshot(std::shared_ptr<Connection> conn, const QString& sql,
                                     const QVariantList& params) {
    RecordsetPtr rs(new Recordset());
    rs->kind_ = dbOpenSnapshot;
    rs->name_ = sql;
    Impl& d = *rs->d_;
    d.conn = std::move(conn);
    d.readOnly = true;
    d.sourceSql = sql;
    d.sourceParams = params;
    d.table.name = sql;
    auto rows = std::make_shared<std::vector<std::vector<QVariant>>>();
    d.conn->BeforeRead();
    Stmt s = d.conn->Prepare(sql);
    if (!sqlite3_stmt_readonly(s.get()))
        Raise(err::InvalidArgument, sql);
    s.BindAll(params);
    const int n = sqlite3_column_count(s.get());
    // Field definitions from the origin columns where there are some, else from the values.
    for (int c = 0; c < n; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(s.get(), c));
        f.ordinal = int16_t(c);
        f.type = -1;
        const char* table = sqlite3_column_table_name(s.get(), c);
        const char* origin = sqlite3_column_origin_name(s.get(), c);
        if (table && origin) {
            if (const TableInfo* ti = d.conn->FindTable(QString::fromUtf8(table))) {
                int fi = ti->FieldIndex(QString::fromUtf8(origin));
                if (fi >= 0) {
                    f.type = ti->fields[size_t(fi)].type;
                    f.size = ti->fields[size_t(fi)].size;
                }
            }
        }
        d.table.fields.push_back(f);
    }
    while (s.Step()) {
        std::vector<QVariant> row(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            FieldInfo& f = d.table.fields[size_t(c)];
            if (f.type < 0 && sqlite3_column_type(s.get(), c) != SQLITE_NULL) {
                switch (sqlite3_column_type(s.get(), c)) {
                case SQLITE_INTEGER:
                    f.type = dbLong;
                    break;
                case SQLITE_FLOAT:
                    f.type = dbDouble;
                    break;
                case SQLITE_BLOB:
                    f.type = dbLongBinary;
                    break;
                default:
                    f.type = dbMemo;
                    break;
                }
            }
            row[size_t(c)] =
                f.type < 0 ? detail::ColumnRaw(s.get(), c) : detail::ColumnValue(s.get(), c, f.type);
        }
        rows->push_back(std::move(row));
    }
    for (FieldInfo& f : d.table.fields)
        if (f.type < 0)
            f.type = dbText, f.size = kMaxTextSize;
    if (rows->size() > 100000)
        qWarning() << "db: snapshot of" << rows->size() << "rows:" << sql;
    d.snap = rows;
    rs->InitFields();
    d.Prepare();
    d.First(1);
    return rs;
}

} // namespace db
