#pragma once
// The state of a recordset and the routines that read its rows, shared by the Recordset*.cpp
// files of this folder and by nothing else.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

// The routines a walk runs for every row are called only from inside this library: called
// directly, not through the table of the library's exported symbols.
#define ZX6_DB_LOCAL [[gnu::visibility("hidden")]]

namespace db {

namespace detail {

// Read-ahead starts small, so that a seek followed by a few moves reads little, and grows while a
// walk keeps consuming whole batches: up to kMaxBatch rows, or more for narrow rows, as long as a
// batch holds at most kBatchFields fields in all. Each batch is a read of its own, which costs
// locking the file and checking its journal: few batches make a long walk cheaper.
constexpr int kFirstBatch = 64;
constexpr int kMaxBatch = 512;
constexpr int kLongestBatch = 2048;
constexpr int kBatchFields = 8192;
constexpr int kStepBackAfterSeek = 2;
// Rows of a dynaset read by one query around the position: few for a jump, more and more while a
// walk goes on window after window, up to a walk's longest batch (Impl::MaxBatch).
constexpr int kWindow = 64;

// A field of a row as the statement returned it, its bytes at `offset` in the row's `bytes`.
struct RawField {
    enum : uint8_t { kLoaded = 1, kPending = 2 };
    int type = 5; // SQLITE_NULL
    // kLoaded: the value is in the row (a large field only once fetched); kPending: it waits in
    // this raw form for its conversion into the row's variant.
    uint8_t flags = 0;
    int64_t integer = 0;
    double real = 0;
    uint32_t offset = 0;
    int size = 0;
};

// How the statement's column for a selected field lands in a row: converted at once when the
// caller reads that field (`direct`), else kept raw until it is read.
struct ColumnPlan {
    int field = 0;
    int16_t type = 0;
    bool direct = false;
};

struct Row {
    int64_t rid = 0;
    std::vector<QVariant> v; // every field, large ones only once loaded, the others once read
    // Key fields as stored, for the successor and predecessor queries and the comparisons of
    // positions; built from the raw fields when first asked for (Impl::KeyOf), since a walk
    // needs the key of the last row of each batch only.
    mutable std::vector<QVariant> key;
    mutable bool keyReady = false;
    // The key was to be read from the file, where the row no longer is (another process deleted
    // it unseen): `key` holds Nulls.
    mutable bool keyLost = false;
    // The small fields as read, converted into `v` when a caller first reads them: a walk pays
    // only for the fields it looks at. Empty for a row copied whole (a snapshot's).
    std::vector<RawField> raw;
    std::vector<char> bytes; // swapped at every move: three pointers, where a string swaps its inline buffer
    // The plan (SelectionState::planNumber) the row was last read under while its unselected
    // fields hold no flag; 0 when one may: the next read then clears them, which touches every
    // field of a wide row.
    uint32_t readBy = 0;

    bool IsLoaded(size_t i) const { return raw.empty() || (raw[i].flags & RawField::kLoaded); }
    void MarkLoaded(size_t i) {
        if (!raw.empty()) {
            raw[i].flags = RawField::kLoaded;
            readBy = 0;
        }
    }
    bool IsPending(size_t i) const { return !raw.empty() && (raw[i].flags & RawField::kPending); }
};

// Rows change places at every move of a walk: their buffers are exchanged member by member.
inline void swap(Row& a, Row& b) noexcept {
    std::swap(a.rid, b.rid);
    a.v.swap(b.v);
    a.key.swap(b.key);
    std::swap(a.keyReady, b.keyReady);
    std::swap(a.keyLost, b.keyLost);
    a.raw.swap(b.raw);
    a.bytes.swap(b.bytes);
    std::swap(a.readBy, b.readBy);
}

enum class Pos { Before, After, On, None, Deleted };

// A statement text the recordset runs again and again, with its place in the connection's
// statement cache; a new text forgets the place.
struct Sql {
    QByteArray text;
    Connection::StmtSlot slot;
    void Set(QByteArray t) {
        text = std::move(t);
        slot = {};
    }
    void Clear() { Set({}); }
    bool IsEmpty() const { return text.isEmpty(); }
};

// What a recordset's queries select and in which order: the fields read with each row, those a
// caller has read, the plan of a row's read, and the key fields of the current index.
struct SelectionState {
    std::vector<int> smallFields; // fields read with each row, in the select list's order
    std::vector<int> unselected;  // the others: large fields, and small ones no caller reads
    // The fields a caller has read. Once enough rows have been landed on, the queries select only
    // those and the key fields (`narrowed`), so that a walk over wide rows reading a few fields
    // does not fetch the rest; a field read for the first time afterwards is fetched for its
    // row and selected from then on.
    mutable std::vector<char> used;
    // The plan of ReadRow for the current selection and fields read, worked out again when
    // either changes (MarkUsed, BuildSelection).
    mutable std::vector<ColumnPlan> plan;
    mutable bool planStale = true;
    // The plan's number, unique among every recordset's plans: a row read under it holds no
    // flag on the unselected fields until one of them is loaded (Row::readBy).
    mutable uint32_t planNumber = 0;
    bool narrowed = false;
    uint64_t landings = 0;
    QString selectList;           // "_rid" and the selected fields
    std::vector<int> keyCols;     // current index's fields; empty: storage order
    // Their columns in the select list; 0 for a large field, for which the row id stands; -1 for
    // a field the walk does not read, which is read from the file only when the key is needed.
    std::vector<int> keySelect;
    // Some key field is read from the file when needed (keySelect -1): by `keySql`, or from the
    // values a write is about to change (RowChanging), and the recordset waits on its connection.
    bool keysFetched = false;
    mutable Sql keySql;
    QByteArray tableUtf8;
    std::vector<int> tableColumn; // per field, its column in the stored table (-1: unknown)
    std::vector<char> keyAsRead; // per key field: the value read for the row is the stored one
    // Per field: a key whose value as read differs from the stored one, kept raw for KeyOf.
    std::vector<char> keepsRaw;
};

// The rows a table walk or seek has read ahead and the queries that read them: forward batches,
// the backward queries, and the buffers they reuse.
struct WalkState {
    std::vector<Row> ahead;
    size_t aheadPos = 0;
    int aheadDir = 0;
    uint64_t aheadStamp = 0;
    uint64_t aheadWrites = 0;
    int64_t aheadVersion = -1;
    detail::TableRowsMark aheadMark;
    int batch = kFirstBatch;
    // Seeks read ahead as many rows as the moves that followed the previous seek: a seek and a
    // page of rows cost one query, a loop of bare seeks reads one row each.
    int movesSinceSeek = -1; // -1: the position does not come from a seek
    int seekReach = 1;
    // The probe of the last seek that found its row equal on every field of a unique index: that
    // row's key as the index compares it. A step back while the cursor still stands on that very
    // landing, no write between, is the seek of the last row below the probe.
    std::vector<QVariant> seekKey;
    uint64_t seekLanding = 0; // sel.landings of that landing; 0: none
    int seekIndex = -1;
    uint64_t seekStamp = 0;
    uint64_t seekWrites = 0;
    int64_t seekVersion = -1; // the file's data version at the seek: another connection's commit
    // The texts of the queries of the current order, built once per shape (see SelectSql).
    std::vector<std::pair<uint32_t, Sql>> selectSql;
    // Rows of a spent seek, whose buffers the next seek reuses, and a row for the jumps to a
    // position.
    std::vector<Row> spare;
    Row jumpRow;
    // Rows that no batch holds now (a batch that came short, a walk past its end), kept with their
    // buffers for the next batches: a walk repeated over the same rows allocates nothing.
    std::vector<Row> stock;
    // Backward walks: the predecessor queries (the rest of the first-key group, then the lower first
    // keys) and the probe for rows that they cannot see, per index.
    // [0]: the selected fields, [1]: the row ids alone (see ReadByRid).
    std::array<Sql, 2> prevGroupSql;
    std::array<Sql, 2> prevBelowSql;
    // A batch's row ids in walk order, and which of them were read.
    std::vector<int64_t> batchRids;
    std::vector<char> batchGot;
    // The last batch came in increasing row ids (see ReadsByRid).
    bool walkInRidOrder = false;
    QString nullProbeSql;
    int nullProbeParams = -1; // -1: no key field can hold a Null
    // The index whose order the queries above are for, and those of the orders walked before
    // while the selection stays the same: a cursor that goes back and forth between two indexes
    // builds each text once, and the connection finds its statement by its kept place.
    struct OrderQueries {
        int index = -1;
        std::vector<std::pair<uint32_t, Sql>> selectSql;
        std::array<Sql, 2> prevGroupSql;
        std::array<Sql, 2> prevBelowSql;
        QString nullProbeSql;
        int nullProbeParams = -1;
    };
    int queriesIndex = -1;
    std::vector<OrderQueries> keptOrders;
};

// A dynaset's fixed set of row ids and the window of its rows read around the position, or a
// snapshot's copied rows; the query either was opened with.
struct DynasetState {
    // Dynaset: the row ids, fixed at opening; snapshot: the copied rows.
    std::shared_ptr<std::vector<int64_t>> keys;
    // The places of the row ids in `keys`, sorted by row id, built at the first bookmark and again
    // when rows were added to the key set.
    std::vector<std::pair<int64_t, int64_t>> keyPlaces;
    const std::vector<int64_t>* keyPlacesOf = nullptr;
    size_t keyPlacesSize = 0;
    // Dynasets: the rows of key-set positions [winLo, winLo + win.size()), read in one query;
    // winHas is 0 where the row is gone.
    std::vector<Row> win;
    std::vector<char> winHas;
    int64_t winLo = 0;
    int winSize = kWindow;
    // The place whose row `cur` holds (-1: none); when a row other than the window's landed in
    // `cur` meanwhile, the window is stale and read again at the next landing.
    int64_t winLent = -1;
    bool winStale = false;
    uint64_t winStamp = 0;
    uint64_t winWrites = 0;
    int64_t winVersion = -1;
    int64_t winChecked = 0;
    // The read of a window, for every window size (see WindowSql).
    Sql windowSql;
    std::shared_ptr<std::vector<std::vector<QVariant>>> snap;
    QString sourceSql;
    QVariantList sourceParams;
    // Dynasets: the field their order begins with, when that order is a plain field list.
    int orderField = -1;
};

// The pending edit or addition: the values set, which fields changed, and the statements that
// write them.
struct EditBuffer {
    std::vector<QVariant> buf;
    std::vector<char> dirty;
    // The UPDATE texts of the last few sets of changed fields, the latest first: a row written
    // again and again with one of a few sets (a mark, then the mark with totals) builds none anew.
    struct KeptUpdate {
        std::vector<char> mask;
        Sql sql;
    };
    static constexpr size_t kKeptUpdates = 4;
    std::vector<KeptUpdate> updates;
    Sql insertSql;
    // Per field, its part of an UPDATE's list of values ("name" = ?), and the UPDATE's head, quoted
    // once.
    std::vector<QByteArray> setPieces;
    QByteArray updateHead;
    std::vector<char> chunkStarted;
    int64_t editRid = 0;
    // The edit is of a row read elsewhere (EditRow), not of the current one.
    bool editDetached = false;
};

} // namespace detail

struct Recordset::Impl final : detail::KeyWaiter {
    ~Impl() { StopWaiting(); }
    using Row = detail::Row;
    using Pos = detail::Pos;
    using Stmt = detail::Stmt;

    std::shared_ptr<detail::Connection> conn;
    bool readOnly = false;
    std::shared_ptr<const WriteFilter> filter;
    TableInfo table;
    // Field names as callers spell them, with the place the table's rule found for each: a wide
    // record's fields are looked up by name again and again.
    mutable QHash<QString, int> fieldPlaces;
    int FieldPlace(const QString& name) const {
        if (const auto found = fieldPlaces.constFind(name); found != fieldPlaces.constEnd())
            return *found;
        const int place = table.FieldIndex(name);
        if (place >= 0 && fieldPlaces.size() < int(4 * table.fields.size()) + 16)
            fieldPlaces.insert(name, place);
        return place;
    }
    // The state of each topic, kept apart so that the routines below read as what they touch.
    detail::SelectionState sel;
    detail::WalkState walk;
    detail::DynasetState dyn;
    detail::EditBuffer edit;
    void MarkUsed(int f) const {
        if (!sel.used[size_t(f)]) {
            sel.used[size_t(f)] = 1;
            sel.planStale = true;
        }
    }
    void BuildPlan() const;
    // Narrows the selection to the fields read so far when the rows landed on show what the
    // caller reads.
    void MaybeNarrow();
    // Field `f` was read but not selected: selected from now on, rows read ahead read again.
    void Want(int f);
    // The select list, the load statement and the key columns for the current selection.
    void BuildSelection();
    // The key columns' places among the columns read and the queries that depend on the order.
    void BuildKeySelection();
    std::shared_ptr<detail::Connection> waitingOn;
    void StartWaiting();
    void StopWaiting();
    void RowChanging(const char* table, int64_t rid, sqlite3* db, bool sameFile) override;
    void SettleKey() override;
    // The key of `r` from the file; `flush` settles other connections first, as every read does,
    // which is wrong while a statement of this connection is still running.
    void FetchKey(const Row& r, bool flush) const;
    // Where a walk goes on when its current row's key was lost: just before the first row read
    // ahead whose key is known, or nowhere (false).
    bool LostKeyOrigin(int dir, Row& origin) const;
    int indexPos = -1;
    detail::Sql loadSql;
    int64_t versionChecked = 0;

    Pos pos = Pos::Before;
    bool bof = true;
    bool eof = true;
    bool noMatch = false;
    Row cur;
    uint64_t curStamp = 0;
    uint64_t curWrites = 0;
    detail::TableRowsMark curMark;
    // The count of this table's changed rows (Connection::TableChanges), once asked.
    const uint64_t* tableChanges = nullptr;


    // Whether a read of up to `limit` rows takes their places from the index alone and then the
    // rows from the table in row-id order, page after page, rather than in the index's order,
    // which jumps about the table unless the rows were added in that order: worth a second
    // statement for the batches of a walk, not for a seek.
    bool ReadsByRid(int limit) const { return limit > detail::kFirstBatch && !walk.walkInRidOrder; }

    int64_t PlaceOfRid(int64_t rid);
    void ReturnLent();
    int64_t index = -1;


    // The ladder of percent positions of the current order, shared with every recordset of the
    // table through the connection's figures (Recordset_Position.cpp).
    std::shared_ptr<const detail::Ladder> ladder;

    // Rows read from the file, and a fixed read-ahead asked for by the caller (0: adaptive).
    mutable uint64_t rowsRead = 0;
    int readAhead = 0;
    int Batch() const {
        if (readAhead > 0)
            return readAhead;
        // A step back straight after a seek (a step forward counts itself before it reads, a walk
        // back has read its own batch): the caller wants the row before the one found, not a
        // batch of wide rows it will not walk. Two, so that a walk that goes on grows its batch.
        if (walk.movesSinceSeek == 0 && (walk.ahead.empty() || walk.aheadDir > 0))
            return detail::kStepBackAfterSeek;
        return walk.batch;
    }
    // The longest batch of a walk for rows of this table.
    int MaxBatch() const {
        const int perRow = std::max(1, int(table.fields.size()));
        return std::clamp(detail::kBatchFields / perRow, detail::kMaxBatch, detail::kLongestBatch);
    }
    int SeekReach() const { return readAhead > 0 ? readAhead : walk.seekReach; }

    // --- reading rows (Recordset.cpp) ---

    void Prepare();
    void SetKeys(std::vector<int> cols);
    // The rows the statement returns, stored from rows[n] on; the new count. The row that brings
    // the count to `last` (the query's limit) gets its key while the statement holds the read.
    ZX6_DB_LOCAL size_t ReadInto(Stmt& s, std::vector<Row>& rows, size_t n, size_t last = SIZE_MAX) const;
    ZX6_DB_LOCAL void ReadRow(sqlite3_stmt* s, Row& r) const;
    // Converts field `f` of `r` from what the statement returned, once.
    void Convert(Row& r, int f) const {
        if (r.IsPending(size_t(f)))
            ConvertPending(r, f);
    }
    ZX6_DB_LOCAL void ConvertPending(Row& r, int f) const;
    // `slot` set to what the column reads as for a field of `type`, its former buffer reused.
    ZX6_DB_LOCAL static void ConvertInto(QVariant& slot, const detail::RawColumn& c, int16_t type);
    // The key of `r` in the current index's terms, built once from its raw fields and, for the
    // fields not read with the row, from the file.
    const std::vector<QVariant>& KeyOf(const Row& r) const;
    template <class Fetched> bool BuildKey(const Row& r, Fetched&& fetched) const;
    bool LoadByRid(int64_t rid, Row& r);
    QVariant LoadLarge(int64_t rid, int field);
    // The current row read again when a write may have changed it since it was read.
    void RefreshCurrent() {
        if (pos == Pos::On && !dyn.snap && (curStamp != conn->LocalStamp() || curWrites != conn->FileWrites()))
            ReloadCurrent();
    }
    ZX6_DB_LOCAL void ReloadCurrent();

    void Land(Row r) {
        cur = std::move(r);
        Landed();
    }
    // `cur` has just been filled.
    void Landed() { LandedAt(conn->LocalStamp(), conn->FileWrites()); }
    // `cur` has just been filled from rows read, or checked still valid, at these stamps of the
    // connection, which are therefore its current ones.
    void LandedAt(uint64_t stamp, uint64_t writes) {
        ++sel.landings;
        curStamp = stamp;
        curWrites = writes;
        if (TableWalk())
            curMark = MarkOfTableRows();
        pos = Pos::On;
        bof = eof = false;
    }
    // A recordset of the table's own rows (not a dynaset's or snapshot's), whose rows read stay
    // what the file holds while only other tables are written.
    bool TableWalk() const { return !dyn.keys && !dyn.snap; }
    detail::TableRowsMark MarkOfTableRows() {
        if (!tableChanges)
            tableChanges = conn->TableChanges(table.name);
        return conn->MarkTableRows(tableChanges);
    }
    // Rows of a table walk read under `mark` stand though the connection's stamps moved, since
    // only other tables changed.
    bool OnlyOtherTablesChanged(const detail::TableRowsMark& mark) {
        return TableWalk() && tableChanges && conn->TableRowsUnchanged(tableChanges, mark);
    }

    // Whether rows read when the connection stood at `stamp` (and the file at `version`) are still
    // what the file holds.
    bool StillValid(uint64_t stamp, uint64_t writes, int64_t version, int64_t& checkedAt) {
        if (stamp != conn->LocalStamp() || writes != conn->FileWrites())
            return false;
        if (conn->OwnTransaction())
            return true; // inside a transaction no other connection can commit
        const int64_t now = detail::CoarseMs();
        if (now - checkedAt < 20)
            return true;
        checkedAt = now;
        return conn->DataVersion() == version;
    }

    // --- moves on every kind (Recordset.cpp) ---

    void First(int dir);
    ZX6_DB_LOCAL void Step(int dir);

    // --- table walks and seeks (Recordset_TableWalk.cpp) ---

    QString OrderBy(bool desc) const;
    // Rows equal to `eq` on the first eq.size() key fields, then a condition on the next key field
    // (or on the row id when every key field is fixed), in walk order.
    enum class Range { None, Above, Below, IsNull, NotNull, AtMost };
    std::vector<Row> Band(const std::vector<QVariant>& eq, Range range, const QVariant& rangeValue, bool desc,
                          int limit, std::vector<Row>&& recycled = {});
    // The rows matching `where` in walk order, at most `limit`. A query's text is built once per
    // `shape` while the index stays the same (`where` is called only then), so that a loop of
    // seeks or a walk does not rebuild and re-hash it: every query of one shape has the same text
    // and the same count of parameters, the limit bound after them. `recycled` lends the rows of
    // a spent batch, whose buffers the new rows reuse.
    using WhereText = QString (*)(const Impl&, uint32_t shape);
    std::vector<Row> Query(uint32_t shape, WhereText where, const QVariantList& params, bool desc, int limit,
                           std::vector<Row>&& recycled = {});
    size_t QueryInto(uint32_t shape, WhereText where, const QVariantList& params, bool desc, int limit,
                     std::vector<Row>& rows, size_t n);
    detail::Sql& SelectSql(uint32_t shape, WhereText where, int params, bool desc, bool ridsOnly = false);
    // `rows` grown towards `upTo` rows from the stock, whose buffers the rows read reuse.
    void Restock(std::vector<Row>& rows, size_t upTo);
    // `rows` cut to `count`, the rows beyond it going to the stock.
    void Recycle(std::vector<Row>& rows, size_t count);
    // The rows whose ids `s` returns (its only column), at most `limit`, stored from rows[n] on in
    // that order but read from the table in row-id order; the new count.
    size_t ReadByRid(Stmt& s, int limit, std::vector<Row>& rows, size_t n);
    // The first `limit` rows in the order of the current index.
    std::vector<Row> FirstRows(int limit);
    // The rows after (dir > 0) or before `from` in the order of the current index.
    std::vector<Row> Neighbours(const Row& from, int dir, int limit, std::vector<Row>&& recycled = {});
    // The rows whose first key field is at least `v`, in walk order.
    std::vector<Row> AtLeastFirst(const QVariant& v, int limit);
    // The backward queries of the current order: those another cursor of the same order on this
    // connection built already (see Recordset_TableWalk.cpp), or built and kept.
    void PrepareBackward();
    void BuildBackward();
    bool NullGroupsBelow(const std::vector<QVariant>& key);
    std::vector<Row> Predecessors(const Row& from, int limit, std::vector<Row>&& recycled);
    // The last row below `values` (a prefix of the index's fields) in the index's order, or none;
    // `lastValueDone`: the rows of the shorter prefix with a smaller last value were sought
    // already, and found none.
    std::vector<Row> LastBelow(const std::vector<QVariant>& values, bool lastValueDone = false);
    // For a seek "<=": the last row at most `values` when the last of them is a whole number, in
    // one query; `equal` says whether that row holds the last value itself (false where it cannot
    // be told from the row as read). False when the seek is to take its two queries.
    bool AtMostWhole(const std::vector<QVariant>& values, std::vector<Row>& found, bool& equal);
    // A step back from the row a seek found by its whole unique key, taken as the seek below that
    // key when nothing moved or wrote since; false when it does not apply.
    bool StepBackFromSeek();
    void SetAhead(std::vector<Row> rows, int dir, size_t consumed);
    void TableEnd(int dir);
    ZX6_DB_LOCAL void TableStep(int dir);

    bool AheadValid() {
        if (walk.ahead.empty() || walk.aheadPos >= walk.ahead.size())
            return false;
        // Writes into other tables between two steps (the lines of the task just walked) leave
        // the rows read ahead as they are.
        if ((walk.aheadStamp != conn->LocalStamp() || walk.aheadWrites != conn->FileWrites()) &&
            OnlyOtherTablesChanged(walk.aheadMark)) {
            walk.aheadStamp = conn->LocalStamp();
            walk.aheadWrites = conn->FileWrites();
        }
        // Other processes' commits are looked for at most every few milliseconds, so that a walk
        // does not pay a file-lock round trip per row.
        return StillValid(walk.aheadStamp, walk.aheadWrites, walk.aheadVersion, versionChecked);
    }

    // The next row of the batch becomes current; the former current row's buffers go back into
    // the batch for the next refill. Every caller has just read the batch or checked it still
    // valid: its stamps are the connection's.
    void LandOnAhead() {
        swap(cur, walk.ahead[walk.aheadPos++]);
        LandedAt(walk.aheadStamp, walk.aheadWrites);
    }

    // --- dynaset and snapshot moves (Recordset_Dynaset.cpp) ---

    int64_t Size() const { return dyn.keys ? int64_t(dyn.keys->size()) : dyn.snap ? int64_t(dyn.snap->size()) : 0; }
    ZX6_DB_LOCAL bool LandAt(int64_t i, int dir = 1);
    ZX6_DB_LOCAL bool InWindow(int64_t i);
    // Reads the rows of a window of positions from `i` in the direction of travel.
    void LoadWindow(int64_t i, int dir);
    detail::Sql& WindowSql();
    ZX6_DB_LOCAL void SetStep(int64_t from, int dir);

    // --- positions and bookmarks (Recordset_Position.cpp) ---

    // The ladder of the current index, built by one scan of its keys when none is kept or rows
    // were added or deleted since (but through this connection, whose rows it follows).
    const detail::Ladder& CurrentLadder();
    // The ladder kept for the current index while it is exact, else null.
    std::shared_ptr<const detail::Ladder> LadderKept();
    QString LadderName() const;
    std::shared_ptr<detail::Ladder> BuildLadder(int64_t count);
    // The rows between two rungs of the ladder of a table of `count` rows.
    static int64_t LadderStep(int64_t count);
    // While no ladder is kept, the number of rows before the current one when it is near the top.
    std::optional<int64_t> PlaceNearTop();
    // The row count of the table, kept while no row is added or deleted.
    int64_t TableCount();
    // The kept row count, -1 when none is kept; a number of rows known to be there at least, 0
    // when none is known; the row count up to a limit.
    int64_t KeptCount();
    int64_t KeptAtLeast();
    int64_t TableCountUpTo(int64_t limit);
    // The last rung at or before the current record.
    size_t RungOfCurrent() const;
    Row RungRow(size_t rung) const;
    int64_t TablePosition();
    int64_t WalkedPosition(int64_t limit = -1);
    // The place of the current row among the first `limit` rows of the order, -1 when it is not
    // among them, from the kept head of the order (read further when it is too short).
    int64_t HeadPosition(int64_t limit);
    void SetTablePosition(int64_t position);
    QString BookmarkOf(int64_t rid) const;

    // --- finds (Recordset_Find.cpp) ---

    // Where a find starts: at the end it walks from, or next to the current record.
    enum class FindFrom { End, Current };
    void Find(Recordset& rs, const QString& criteria, const QVariantList& params, int dir, FindFrom from);
    bool StartAtLeast(int field, const QVariant& value);

    // --- the edit buffer (Recordset_Edit.cpp) ---

    bool IsKey(int field) const;
};

inline void Recordset::CheckOpen() const {
    if (closed_ || !d_->conn)
        Raise(err::ObjectClosed);
}

} // namespace db
