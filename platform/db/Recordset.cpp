#include "platform/db/Recordset.h"

#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtDebug>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <sqlite3.h>
#include <utility>

namespace db {

using detail::Connection;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

namespace {

// A text into `out`, reusing its buffer when no one else shares it: a walk then decodes its texts
// without allocating. Stored texts are mostly ASCII with a few accented letters: those decode here
// in one pass into a buffer sized once; anything else (4-byte sequences, malformed bytes) goes
// through the library's decoder, which also says what a malformed text reads as.
void DecodeInto(const char* p, int n, QString& out) {
    // A leading byte-order mark is dropped, as the conversion of the first rows read drops it.
    if (n >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0) {
        p += 3;
        n -= 3;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // The UTF-16 length is the byte count less the continuation bytes (10xxxxxx); a lead byte of
    // a 4-byte sequence (11110xxx or above) sends the text to the library. Eight bytes at a time.
    int units = n;
    bool simple = true;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, u + i, 8);
        if (!(w & kHigh))
            continue;
        units -= std::popcount(w & ~(w << 1) & kHigh);
        simple = simple && !(w & (w << 1) & (w << 2) & (w << 3) & kHigh);
    }
    for (; i < n; ++i) {
        units -= (u[i] & 0xC0) == 0x80;
        simple = simple && u[i] < 0xF0;
    }
    if (simple) {
        if (out.size() != units)
            out.resize(units);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        int o = 0;
        i = 0;
        while (i < n) {
            if (i + 8 <= n) {
                uint64_t w;
                std::memcpy(&w, u + i, 8);
                if (!(w & kHigh)) {
                    for (int k = 0; k < 8; ++k)
                        d[o + k] = char16_t(u[i + k]);
                    i += 8;
                    o += 8;
                    continue;
                }
            }
            const unsigned c = u[i];
            if (c < 0x80) {
                d[o++] = char16_t(c);
                ++i;
            } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (u[i + 1] & 0xC0) == 0x80 && c >= 0xC2) {
                d[o++] = char16_t((c & 0x1F) << 6 | (u[i + 1] & 0x3F));
                i += 2;
            } else if ((c & 0xF0) == 0xE0 && i + 2 < n && (u[i + 1] & 0xC0) == 0x80 && (u[i + 2] & 0xC0) == 0x80) {
                const unsigned cp = (c & 0x0F) << 12 | (u[i + 1] & 0x3F) << 6 | (u[i + 2] & 0x3F);
                if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                    break;
                d[o++] = char16_t(cp);
                i += 3;
            } else {
                break;
            }
        }
        if (i == n && o == units)
            return;
    }
    out.resize(n); // a UTF-8 text never has more UTF-16 units than bytes
    QChar* d = out.data();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* end = utf8.appendToBuffer(d, QByteArrayView(p, n));
    out.truncate(int(end - d));
}

// The bytes of a field onto a row's. A field's text is mostly a few bytes, for which a copy word
// by word inline costs a fraction of a call of the library's copy, whose vector set-up dominates
// at that size (a quarter of a walk's time when measured).
void AppendBytes(std::vector<char>& out, const char* p, size_t n) {
    if (n > 64) {
        out.insert(out.end(), p, p + n);
        return;
    }
    const size_t at = out.size();
    out.resize(at + n);
    char* d = out.data() + at;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        std::memcpy(d + i, &w, 8);
    }
    for (; i < n; ++i)
        d[i] = p[i];
}

// The texts of the queries of one order, from a recordset's walk or from those it keeps for
// another order, into either: moved from a temporary, copied from a recordset still in use.
template <class To, class From> void TakeOrderQueries(To& to, From&& from) {
    to.selectSql = std::forward<From>(from).selectSql;
    to.prevGroupSql = std::forward<From>(from).prevGroupSql;
    to.prevBelowSql = std::forward<From>(from).prevBelowSql;
    to.nullProbeSql = std::forward<From>(from).nullProbeSql;
    to.nullProbeParams = from.nullProbeParams;
}

} // namespace

// --- reading rows ---

void Recordset::Impl::Prepare() {
    sel.used.assign(table.fields.size(), 0);
    sel.planStale = true;
    sel.narrowed = false;
    // A snapshot's rows are copied whole at its opening: it runs none of the queries the
    // selection is for.
    if (dyn.snap)
        return;
    BuildSelection();
}

void Recordset::Impl::BuildSelection() {
    sel.planStale = true;
    sel.smallFields.clear();
    sel.unselected.clear();
    // Written in one buffer: every cursor opened on a wide table builds it, and a list of
    // quoted names made one by one costs an allocation per field.
    QString& list = sel.selectList;
    list = QStringLiteral("\"_rid\"");
    qsizetype length = list.size();
    for (const FieldInfo& f : table.fields)
        length += f.name.size() + 3;
    list.reserve(length);
    // Narrowed, the key fields are selected only when read: a walk reads the key of a row only
    // to go on from it, which most rows never need.
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const bool wanted = !sel.narrowed || sel.used[i];
        if (IsLargeType(table.fields[i].type) || !wanted) {
            sel.unselected.push_back(int(i));
            continue;
        }
        sel.smallFields.push_back(int(i));
        const QString& name = table.fields[i].name;
        list += QLatin1Char(',');
        if (name.contains(QLatin1Char('"'))) {
            list += QuoteId(name);
        } else {
            list += QLatin1Char('"');
            list += name;
            list += QLatin1Char('"');
        }
    }
    loadSql.Set(QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1").arg(sel.selectList, QuoteId(table.name)).toUtf8());
    // Every query text holds the select list.
    walk.keptOrders.clear();
    dyn.windowSql.Clear();
    BuildKeySelection();
}

void Recordset::Impl::BuildKeySelection() {
    sel.planStale = true;
    sel.keySelect.clear();
    sel.keyAsRead.clear();
    for (auto* sql : {&walk.prevGroupSql, &walk.prevBelowSql})
        for (detail::Sql& text : *sql)
            text.Clear();
    walk.nullProbeSql.clear();
    walk.nullProbeParams = -1;
    walk.selectSql.clear();
    walk.queriesIndex = indexPos;
    sel.keepsRaw.assign(table.fields.size(), 0);
    sel.keysFetched = false;
    QString fetched;
    for (int c : sel.keyCols) {
        int col = 0;
        for (size_t j = 0; j < sel.smallFields.size(); ++j)
            if (sel.smallFields[j] == c)
                col = int(j) + 1;
        const int16_t type = table.fields[size_t(c)].type;
        if (col == 0 && !IsLargeType(type)) {
            col = -1;
            sel.keysFetched = true;
            fetched += (fetched.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(table.fields[size_t(c)].name);
        }
        sel.keySelect.push_back(col);
        // Booleans read as -1 whatever non-zero value is stored, currencies scaled: those keys
        // are decoded as stored.
        sel.keyAsRead.push_back(type != dbBoolean && type != dbCurrency && col != 0 ? 1 : 0);
        sel.keepsRaw[size_t(c)] = sel.keyAsRead.back() ? 0 : 1;
    }
    if (sel.keysFetched) {
        sel.keySql.Set(QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1").arg(fetched, QuoteId(table.name)).toUtf8());
        StartWaiting();
    } else {
        sel.keySql.Clear();
        StopWaiting();
    }
}

void Recordset::Impl::StartWaiting() {
    if (!conn || waitingOn == conn)
        return;
    StopWaiting();
    if (sel.tableColumn.empty()) {
        // The stored table's columns by name: the values a write is about to change come by
        // column number.
        sel.tableColumn.assign(table.fields.size(), -1);
        Stmt s = conn->Prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteId(table.name)));
        for (int i = 0; i < sqlite3_column_count(s.get()); ++i) {
            const int f = table.FieldIndex(QString::fromUtf8(sqlite3_column_name(s.get(), i)));
            if (f >= 0)
                sel.tableColumn[size_t(f)] = i;
        }
        sel.tableUtf8 = table.name.toUtf8();
    }
    conn->AddKeyWaiter(this);
    waitingOn = conn;
}

void Recordset::Impl::StopWaiting() {
    if (!waitingOn)
        return;
    waitingOn->RemoveKeyWaiter(this);
    waitingOn.reset();
}

// Enough rows to have seen what a grid's row or a walk's loop reads.
constexpr uint64_t kLandingsToNarrow = 32;

void Recordset::Impl::MaybeNarrow() {
    if (sel.narrowed || dyn.snap || sel.landings < kLandingsToNarrow)
        return;
    sel.narrowed = true;
    BuildSelection(); // rows read with the wider selection stay right
}

void Recordset::Impl::Want(int f) {
    MarkUsed(f);
    if (!sel.narrowed || IsLargeType(table.fields[size_t(f)].type))
        return;
    BuildSelection();
    // The rows read ahead lack the field: read again from the current one at the next move.
    walk.ahead.clear();
    dyn.winStale = true;
}

size_t Recordset::Impl::ReadInto(Stmt& s, std::vector<Row>& rows, size_t n, size_t last) const {
    while (s.Step()) {
        if (n == rows.size())
            rows.emplace_back();
        ReadRow(s.get(), rows[n++]);
        // The row a walk goes on from when it has used up the batch: its key is read while the
        // file is still as the batch was read.
        if (n == last && sel.keysFetched)
            FetchKey(rows[n - 1], false);
    }
    return n;
}

void Recordset::Impl::BuildPlan() const {
    sel.plan.clear();
    for (int f : sel.smallFields)
        sel.plan.push_back({f, table.fields[size_t(f)].type, sel.used[size_t(f)] && !sel.keepsRaw[size_t(f)]});
    sel.planStale = false;
    // Recordsets of other threads number their plans from the same count; 0 stays unused.
    static std::atomic<uint32_t> plans{0};
    uint32_t number = ++plans;
    while (number == 0)
        number = ++plans;
    sel.planNumber = number;
}

void Recordset::Impl::ReadRow(sqlite3_stmt* s, Row& r) const {
    ++rowsRead;
    ++conn->rowsRead;
    if (sel.planStale)
        BuildPlan();
    const size_t n = table.fields.size();
    r.rid = sqlite3_column_int64(s, 0);
    if (r.v.size() != n)
        r.v.resize(n);
    r.bytes.clear();
    r.keyReady = false;
    // A row read again under the same plan, its unselected fields untouched since, needs them
    // cleared no more.
    if (r.readBy != sel.planNumber || r.raw.size() != n) {
        r.raw.resize(n);
        for (int f : sel.unselected)
            r.raw[size_t(f)].flags = 0;
        r.readBy = sel.planNumber;
    }
    detail::RawField* raws = r.raw.data();
    int col = 1;
    for (const detail::ColumnPlan& p : sel.plan) {
        const detail::RawColumn c = detail::ReadRawColumn(s, col++, p.type);
        detail::RawField& raw = raws[p.field];
        raw.type = c.type;
        if (p.direct) {
            // A field the caller reads is converted straight from the statement's row, without
            // passing through the row's bytes.
            raw.flags = detail::RawField::kLoaded;
            raw.size = 0;
            ConvertInto(r.v[size_t(p.field)], c, p.type);
            continue;
        }
        raw.flags = detail::RawField::kLoaded | detail::RawField::kPending;
        raw.integer = c.integer;
        raw.real = c.real;
        raw.offset = uint32_t(r.bytes.size());
        raw.size = c.size;
        if (c.size > 0)
            AppendBytes(r.bytes, c.bytes, size_t(c.size));
    }
}

// Builds the key of `r`, its fields read with the row decoded from its raw fields and the others
// taken from `fetched(k, field)`, which returns false when it has none.
template <class Fetched> bool Recordset::Impl::BuildKey(const Row& r, Fetched&& fetched) const {
    r.key.resize(sel.keyCols.size());
    for (size_t k = 0; k < sel.keyCols.size(); ++k) {
        const size_t f = size_t(sel.keyCols[k]);
        if (sel.keySelect[k] < 0) {
            detail::RawColumn c;
            if (!fetched(k, f, c))
                return false;
            r.key[k] = sel.keyAsRead[k] ? detail::RawValue(c, table.fields[f].type) : detail::RawStored(c);
            continue;
        }
        if (sel.keySelect[k] == 0) {
            // A large field is not among the columns read with the row: the first column, the
            // row id, stands for it.
            r.key[k] = QVariant(qlonglong(r.rid));
            continue;
        }
        if (sel.keyAsRead[k] && !r.IsPending(f)) {
            r.key[k] = r.v[f]; // read already: shared rather than decoded again
            continue;
        }
        const detail::RawField& raw = r.raw[f];
        const detail::RawColumn c{raw.type, raw.integer, raw.real, r.bytes.data() + raw.offset, raw.size};
        // Texts and numbers read back as stored; Booleans read as -1 whatever non-zero value is
        // stored and currencies scaled, so those keys keep the stored value.
        r.key[k] = sel.keyAsRead[k] ? detail::RawValue(c, table.fields[f].type) : detail::RawStored(c);
    }
    r.keyReady = true;
    r.keyLost = false;
    return true;
}

const std::vector<QVariant>& Recordset::Impl::KeyOf(const Row& r) const {
    if (r.keyReady)
        return r.key;
    if (sel.keysFetched)
        FetchKey(r, true);
    else
        BuildKey(r, [](size_t, size_t, detail::RawColumn&) { return false; });
    return r.key;
}

void Recordset::Impl::FetchKey(const Row& r, bool flush) const {
    if (flush)
        conn->BeforeRead();
    Stmt s = conn->Prepare(sel.keySql.text, sel.keySql.slot);
    sqlite3_bind_int64(s.get(), 1, r.rid);
    const bool found = s.Step();
    int col = 0;
    if (found && BuildKey(r, [&](size_t k, size_t f, detail::RawColumn& c) {
            (void)k;
            c = detail::ReadRawColumn(s.get(), col++, table.fields[f].type);
            return true;
        }))
        return;
    r.key.assign(sel.keyCols.size(), QVariant());
    r.keyReady = true;
    r.keyLost = true;
}

void Recordset::Impl::RowChanging(const char* name, int64_t rid, sqlite3* db, bool sameFile) {
    if (pos != Pos::On || cur.keyReady || cur.rid != rid || !sel.keysFetched || qstricmp(sel.tableUtf8.constData(), name) != 0)
        return;
    if (!sameFile) {
        // A write through an attachment never changes the main file of its own connection; the
        // other connections read their own file, which may be the attached one.
        if (conn && conn->Handle() != db)
            SettleKey();
        return;
    }
    // The values before the write are the ones the row was read with: no other write of this
    // process came between, or it would have told this recordset first.
    const bool built = BuildKey(cur, [&](size_t, size_t f, detail::RawColumn& c) {
        sqlite3_value* v = nullptr;
        if (sel.tableColumn[f] < 0 || sqlite3_preupdate_old(db, sel.tableColumn[f], &v) != SQLITE_OK || !v)
            return false;
        c = detail::RawOfValue(v, table.fields[f].type);
        return c.type != SQLITE_TEXT || c.bytes;
    });
    if (!built)
        SettleKey();
}

void Recordset::Impl::SettleKey() {
    if (pos != Pos::On || cur.keyReady || !sel.keysFetched || !conn)
        return;
    try {
        FetchKey(cur, false);
    } catch (...) {
        // The file cannot be read now: the key is read when needed, from the file as it is then.
        cur.keyReady = false;
    }
}

bool Recordset::Impl::LostKeyOrigin(int dir, Row& origin) const {
    if (walk.aheadDir != dir)
        return false;
    for (size_t j = walk.aheadPos; j < walk.ahead.size(); ++j) {
        const Row& r = walk.ahead[j];
        KeyOf(r);
        if (r.keyLost)
            continue;
        // The row's own place counts as after the origin: the row id just before it in the walk.
        origin.rid = r.rid - dir;
        origin.key = r.key;
        origin.keyReady = true;
        origin.keyLost = false;
        return true;
    }
    return false;
}

void Recordset::Impl::ConvertPending(Row& r, int f) const {
    detail::RawField& raw = r.raw[size_t(f)];
    raw.flags &= uint8_t(~detail::RawField::kPending);
    ConvertInto(r.v[size_t(f)], detail::RawColumn{raw.type, raw.integer, raw.real, r.bytes.data() + raw.offset, raw.size},
                table.fields[size_t(f)].type);
}

void Recordset::Impl::ConvertInto(QVariant& slot, const detail::RawColumn& c, int16_t type) {
    // The variant the row held before keeps its type from row to row: its value is replaced in
    // place, as RawValue would make it.
    // Read from the variant's own type, without the call that asking for its id costs.
    const QtPrivate::QMetaTypeInterface* iface = slot.data_ptr().typeInterface();
    const int held = iface == QMetaType::fromType<QString>().iface()  ? int(QMetaType::QString)
                     : iface == QMetaType::fromType<double>().iface() ? int(QMetaType::Double)
                     : iface == QMetaType::fromType<int>().iface()    ? int(QMetaType::Int)
                                                                      : int(QMetaType::UnknownType);
    // The slot's storage, detached only when another variant shares it (a walk's slot seldom is:
    // asking costs a call per field read otherwise).
    auto storage = [&slot] { return slot.isDetached() ? const_cast<void*>(slot.constData()) : slot.data(); };
    if (held == QMetaType::QString && c.type == SQLITE_TEXT && IsTextType(type)) {
        DecodeInto(c.bytes, c.size, *static_cast<QString*>(storage()));
        return;
    }
    const bool real = type == dbDouble || type == dbSingle || type == dbDate;
    if (held == QMetaType::Double && real && (c.type == SQLITE_FLOAT || c.type == SQLITE_INTEGER)) {
        *static_cast<double*>(storage()) = c.type == SQLITE_FLOAT ? c.real : double(c.integer);
        return;
    }
    if (held == QMetaType::Int && c.type == SQLITE_INTEGER && (type == dbLong || type == dbInteger || type == dbByte)) {
        *static_cast<int*>(storage()) = int(c.integer);
        return;
    }
    slot = detail::RawValue(c, type);
}

void Recordset::Impl::SetKeys(std::vector<int> cols) {
    sel.keyCols = std::move(cols);
    // The queries of the order left are kept for a return to it, those of the order taken back
    // when it was walked before.
    auto& kept = walk.keptOrders;
    const auto keptFor = [&](int index) {
        return std::find_if(kept.begin(), kept.end(), [index](const auto& o) { return o.index == index; });
    };
    auto left = keptFor(walk.queriesIndex);
    if (left == kept.end())
        left = kept.emplace(kept.end());
    left->index = walk.queriesIndex;
    TakeOrderQueries(*left, std::move(walk));
    // The fields read with each row do not depend on the order: on a wide table the select list
    // is most of the selection's cost.
    BuildKeySelection();
    if (const auto taken = keptFor(indexPos); taken != kept.end()) {
        TakeOrderQueries(walk, std::move(*taken));
        kept.erase(taken);
    }
}

bool Recordset::Impl::LoadByRid(int64_t rid, Row& r) {
    conn->BeforeRead();
    Stmt s = conn->Prepare(loadSql.text, loadSql.slot);
    s.Bind(1, QVariant(qlonglong(rid)));
    if (!s.Step())
        return false;
    ReadRow(s.get(), r);
    return true;
}

QVariant Recordset::Impl::LoadLarge(int64_t rid, int field) {
    conn->BeforeRead();
    Stmt s = conn->Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1")
                               .arg(QuoteId(table.fields[field].name), QuoteId(table.name)));
    s.Bind(1, QVariant(qlonglong(rid)));
    if (!s.Step())
        Raise(err::RecordDeleted);
    return detail::ColumnValue(s.get(), 0, table.fields[field].type);
}

void Recordset::Impl::First(int dir) {
    noMatch = false;
    walk.movesSinceSeek = -1;
    if (dyn.keys || dyn.snap)
        SetStep(dir > 0 ? 0 : Size() - 1, dir);
    else
        TableEnd(dir);
}

void Recordset::Impl::Step(int dir) {
    if (dyn.keys || dyn.snap) {
        SetStep(index + dir, dir);
        return;
    }
    // A step back probes for Null groups and reads two ranges of the index: one hold of the file's
    // lock for all of them. A step served by the rows read ahead reads nothing and begins nothing.
    conn->ReadTogether([&] { TableStep(dir); });
}

void Recordset::Impl::ReloadCurrent() {
    // Only other tables written since the row was read (a task's lines priced under its record):
    // the row read stands.
    if (OnlyOtherTablesChanged(curMark)) {
        curStamp = conn->LocalStamp();
        curWrites = conn->FileWrites();
        return;
    }
    Row r;
    if (!LoadByRid(cur.rid, r)) {
        pos = Pos::Deleted;
        return;
    }
    cur = std::move(r);
    curStamp = conn->LocalStamp();
    curWrites = conn->FileWrites();
    if (TableWalk())
        curMark = MarkOfTableRows();
}

// --- Recordset ---

Recordset::Recordset() : d_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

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
    d_->MarkUsed(i);
    d_->Convert(r, i);
    if (!r.IsLoaded(size_t(i))) {
        r.v[size_t(i)] = d_->LoadLarge(r.rid, i);
        r.MarkLoaded(size_t(i));
        d_->Want(i);
    }
    return r.v[size_t(i)];
}

const QVariant& Recordset::CurrentValue(int i) const {
    CheckOpen();
    if (editMode_ == dbEditAdd || (editMode_ == dbEditInProgress && d_->edit.dirty[size_t(i)]))
        return d_->edit.buf[size_t(i)];
    // The current record as a walk leaves it, checked once rather than through RequireCurrent.
    d_->RefreshCurrent();
    if (d_->pos != Pos::On)
        Raise(d_->pos == Pos::Deleted ? err::RecordDeleted : err::NoCurrentRecord);
    return LoadedValue(i);
}

Field& Recordset::Fields(int ordinal) {
    CheckOpen();
    if (ordinal < 0 || ordinal >= int(fields_.size()))
        Raise(err::ItemNotFound, QString::number(ordinal));
    return fields_[size_t(ordinal)];
}

Field& Recordset::Fields(const QString& name) {
    CheckOpen();
    const int i = d_->FieldPlace(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    return fields_[size_t(i)];
}

bool Recordset::HasField(const QString& name) const {
    return d_->FieldPlace(name) >= 0;
}

int32_t Recordset::RecordCount() {
    CheckOpen();
    if (d_->dyn.keys) {
        return int32_t(d_->dyn.keys->size());
    }
    if (d_->dyn.snap)
        return int32_t(d_->dyn.snap->size());
    return int32_t(d_->TableCount());
}

int32_t Recordset::RecordCountUpTo(int32_t limit) {
    CheckOpen();
    if (d_->dyn.keys || d_->dyn.snap)
        return std::min(RecordCount(), limit);
    return int32_t(d_->TableCountUpTo(limit));
}

void Recordset::SetReadAhead(int rows) {
    CheckOpen();
    d_->readAhead = std::max(0, rows);
}

uint64_t Recordset::RowsRead() const {
    return d_->rowsRead;
}

int64_t Recordset::Impl::KeptCount() {
    const detail::TableFigures& f = conn->Figures(table.id);
    return f.count >= 0 && conn->RowSetUnchanged(f.countMark) ? f.count : -1;
}

int64_t Recordset::Impl::KeptAtLeast() {
    const detail::TableFigures& f = conn->Figures(table.id);
    return f.atLeast > 0 && conn->RowSetUnchanged(f.atLeastMark) ? f.atLeast : 0;
}

// The count of a table whose rows outnumber the limit costs a walk of `limit` rows of its
// smallest index instead of all of them; what it finds is kept as a lower bound of the count.
int64_t Recordset::Impl::TableCountUpTo(int64_t limit) {
    if (const int64_t kept = KeptCount(); kept >= 0)
        return std::min(kept, limit);
    if (limit <= 0)
        return 0;
    if (const int64_t least = KeptAtLeast(); least >= limit)
        return limit;
    conn->BeforeRead();
    const detail::RowSetMark mark = conn->MarkRowSet();
    Stmt s = conn->Prepare(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT ?1)").arg(QuoteId(table.name)));
    s.Bind(1, QVariant(qlonglong(limit)));
    const int64_t n = s.Step() ? sqlite3_column_int64(s.get(), 0) : 0;
    detail::TableFigures& kept = conn->Figures(table.id);
    if (n < limit) {
        // Fewer rows than the limit: that is the count itself.
        ++conn->countsTaken;
        kept.count = n;
        kept.countMark = mark;
    } else {
        kept.atLeast = n;
        kept.atLeastMark = mark;
    }
    return n;
}

int64_t Recordset::Impl::TableCount() {
    detail::TableFigures& f = conn->Figures(table.id);
    if (f.count >= 0 && conn->RowSetUnchanged(f.countMark))
        return f.count;
    conn->BeforeRead();
    const detail::RowSetMark mark = conn->MarkRowSet();
    Stmt s = conn->Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteId(table.name)));
    const int64_t n = s.Step() ? sqlite3_column_int64(s.get(), 0) : 0;
    ++conn->countsTaken;
    detail::TableFigures& kept = conn->Figures(table.id);
    kept.count = n;
    kept.countMark = mark;
    return n;
}

void Recordset::Requery() {
    CheckOpen();
    editMode_ = dbEditNone;
    d_->dyn.win.clear();
    d_->dyn.winHas.clear();
    d_->dyn.winLent = -1;
    if (d_->dyn.keys) {
        auto keys = std::make_shared<std::vector<int64_t>>();
        d_->conn->BeforeRead();
        Stmt s = d_->conn->Prepare(d_->dyn.sourceSql);
        s.BindAll(d_->dyn.sourceParams);
        while (s.Step())
            keys->push_back(sqlite3_column_int64(s.get(), 0));
        d_->dyn.keys = keys;
        d_->dyn.keyPlacesOf = nullptr;
    } else if (d_->dyn.snap) {
        auto rows = std::make_shared<std::vector<std::vector<QVariant>>>();
        d_->conn->BeforeRead();
        Stmt s = d_->conn->Prepare(d_->dyn.sourceSql);
        s.BindAll(d_->dyn.sourceParams);
        const int n = sqlite3_column_count(s.get());
        while (s.Step()) {
            std::vector<QVariant> row(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                row[size_t(c)] = detail::ColumnValue(s.get(), c, d_->table.fields[size_t(c)].type);
            rows->push_back(std::move(row));
        }
        d_->dyn.snap = rows;
    }
    d_->walk.ahead.clear();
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
    t.fieldPlaces = s.fieldPlaces;
    t.sel.smallFields = s.sel.smallFields;
    t.sel.selectList = s.sel.selectList;
    t.sel.keyCols = s.sel.keyCols;
    t.sel.keySelect = s.sel.keySelect;
    t.sel.keyAsRead = s.sel.keyAsRead;
    t.sel.keepsRaw = s.sel.keepsRaw;
    t.sel.unselected = s.sel.unselected;
    t.sel.used = s.sel.used;
    t.sel.narrowed = s.sel.narrowed;
    t.loadSql = s.loadSql;
    t.indexPos = s.indexPos;
    t.dyn.keys = s.dyn.keys;
    t.dyn.orderField = s.dyn.orderField;
    t.dyn.snap = s.dyn.snap;
    t.dyn.sourceSql = s.dyn.sourceSql;
    t.dyn.sourceParams = s.dyn.sourceParams;
    t.pos = Pos::None;
    t.bof = t.eof = false;
    if (!t.dyn.snap) {
        // The selection is the source's: the clone needs only its own key statements and its own
        // wait for key changes, and takes the texts of the order's queries as they stand.
        t.BuildKeySelection();
        TakeOrderQueries(t.walk, s.walk);
        t.dyn.windowSql = s.dyn.windowSql;
    }
    return c;
}

void Recordset::Close() {
    closed_ = true;
    editMode_ = dbEditNone;
    d_->walk.ahead.clear();
    d_->StopWaiting();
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
        d.dyn.sourceSql = QStringLiteral("SELECT \"_rid\" FROM %1%2 ORDER BY %3\"_rid\"")
                          .arg(QuoteId(t.name),
                               where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                               orderBy.trimmed().isEmpty() ? QString() : orderBy + QLatin1Char(','));
        d.dyn.sourceParams = params;
        static const QRegularExpression firstOrder(
            QStringLiteral("^\\s*(\"(?:[^\"]|\"\")+\"|\\[[^\\]]+\\]|[\\w-]+)\\s*(?:ASC\\s*)?(?:,|$)"),
            QRegularExpression::CaseInsensitiveOption);
        if (auto m = firstOrder.match(orderBy); m.hasMatch()) {
            QString name = m.captured(1);
            if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('[')))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            d.dyn.orderField = t.FieldIndex(name);
        }
        d.dyn.keys = std::make_shared<std::vector<int64_t>>();
        rs->Requery();
    } else {
        // The opening lands on the first record and reads no further: most callers choose an
        // index or seek before they walk, which drops whatever the opening read ahead. A walk
        // from here reads its first batch at its first move.
        const int readAhead = std::exchange(d.readAhead, 1);
        d.First(1);
        d.readAhead = readAhead;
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
    d.dyn.sourceSql = sql;
    d.dyn.sourceParams = params;
    d.table.name = sql;
    auto rows = std::make_shared<std::vector<std::vector<QVariant>>>();
    d.conn->BeforeRead();
    Stmt s = d.conn->Prepare(sql);
    if (!sqlite3_stmt_readonly(s.get()))
        Raise(err::InvalidArgument, sql);
    s.BindAll(params);
    const int n = sqlite3_column_count(s.get());
    // The first step comes before the look-up of the columns' fields: the query then holds the
    // file's read lock, which the check of the catalogue shares rather than taking its own.
    bool more = s.Step();
    const std::vector<const FieldInfo*> origins = d.conn->OriginFields(s.get());
    // Field definitions from the origin columns where there are some, else from the values.
    for (int c = 0; c < n; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(s.get(), c));
        f.ordinal = int16_t(c);
        f.type = -1;
        if (const FieldInfo* origin = origins[size_t(c)]) {
            f.type = origin->type;
            f.size = origin->size;
        }
        d.table.fields.push_back(f);
    }
    for (; more; more = s.Step()) {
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
    d.dyn.snap = rows;
    rs->InitFields();
    d.Prepare();
    d.First(1);
    return rs;
}

} // namespace db
