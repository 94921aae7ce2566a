#pragma once
#include "platform/db/FileGuard.h"
#include "platform/db/Schema.h"
#include "platform/db/TableChangeCounts.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <memory>
#include <sys/types.h>
#include <time.h>
#include <vector>

// One SQLite connection on one file for one workspace: every Database handle of that workspace on
// that file shares it, so that one transaction covers them all.
namespace db::detail {

struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

// Transaction depth of a workspace, shared with its connections so that each can begin its levels
// lazily at its first statement.
struct WorkspaceState {
    QString name;
    int depth = 0;
    bool closed = false;
    // The outermost level begins with BEGIN IMMEDIATE (Workspace::BeginImmediateTrans).
    bool immediate = false;
};

class Connection;

// A reader whose current row's key fields were not read with the row (a walk that reads a few
// fields of each row) and that must go on from that key as it was read: it is told before any
// write of this process changes or deletes the row, while the old values are still there, and
// before writes are rolled back.
class KeyWaiter {
public:
    // Row `rid` of `table` (UTF-8) is about to change or be deleted through `db`, whose pre-update
    // values are readable now; `sameFile` is false for a write through an attachment, whose values
    // may be of another file.
    virtual void RowChanging(const char* table, int64_t rid, sqlite3* db, bool sameFile) = 0;
    // Rows may change in a way no hook shows (a rollback): the key is read from the file now.
    virtual void SettleKey() = 0;

protected:
    ~KeyWaiter() = default;
};

// What tells whether the set of rows of a file may have changed since a moment: rows added or
// deleted through any connection of this process (the update hooks see them), writes rolled back,
// changes this connection made that no hook saw, and the commits of other connections.
struct RowSetMark {
    uint64_t rowSets = ~uint64_t(0);
    int64_t unseen = -1;
    int64_t version = -2;
};

// What tells whether the rows of one table read through a connection may have changed though
// other tables were written since: the table's changes through any connection of this process
// (the pre-update hooks count each row), this connection's rollbacks and those SQLite made of its
// own, rows added or deleted anywhere in the file, changes no hook saw, changes through an
// attachment anywhere in the process, and the catalogue's version.
struct TableRowsMark {
    uint64_t table = ~uint64_t(0);
    uint64_t generation = 0;
    uint64_t rowSets = 0;
    int64_t unhooked = 0;
    uint64_t attached = 0;
    int64_t schema = -1;
    bool operator==(const TableRowsMark&) const = default;
};

// Evenly spaced keys of one index of a table (a rung every `step` rows, with its row id), so that
// a percent position finds its row without walking the index.
// The rows this connection adds or deletes move the rungs after them (the hooks see each row with
// its key): a rung's place stays the exact number of rows before it, and a rung whose own row went
// (or whose key changed) stays a mark between rows. So a few rows written into a large table keep
// its ladder, and every position it gives, exact.
struct Ladder {
    std::vector<std::vector<QVariant>> keys;
    std::vector<int64_t> rids;
    int64_t step = 1;
    int64_t count = 0;
    // Per rung: the rows before it, and whether its row is no longer there with that key.
    std::vector<int64_t> places;
    std::vector<char> gone;
    // What a row's key is made of: per key field, its column in the table's rows (as the hooks
    // number them) and whether it is a text, which the collation orders.
    std::vector<int> columns;
    std::vector<char> texts;

    // The rows between two rungs of the ladder of a table of `count` rows.
    static int64_t StepFor(int64_t count);
    // The first rung after the position (key, rid), in the index's order.
    size_t RungAfter(const std::vector<QVariant>& key, int64_t rid) const;
    // The last rung whose place is at most `position`, or -1 when rows were added before the first.
    int64_t RungAt(int64_t position) const;
    // A row of this key added (+1) or deleted (-1); false when the ladder no longer serves (a gap
    // between two rungs grown past a rung and a quarter), to be built anew.
    bool Moved(const std::vector<QVariant>& key, int64_t rid, int by);
    // The row the pre-update hook of `db` shows (an SQLITE_INSERT, _DELETE or _UPDATE of row
    // `rid`, `newRid` after it) followed, as Moved answers; `moved` false for a row changed in
    // place.
    bool Follow(sqlite3* db, int op, int64_t rid, int64_t newRid, bool& moved);
};

// Order of two positions (key tuple, row id) in an index: Null first, texts as the collation
// compares them, numbers by value; `texts` says which key fields are texts.
int ComparePositions(const std::vector<QVariant>& a, int64_t ra, const std::vector<QVariant>& b, int64_t rb,
                     const std::vector<char>& texts);

// The figures of a table that only adding or deleting rows changes: its row count and the ladder
// of each index, kept on the connection so that every recordset of the table shares them.
struct TableFigures {
    int64_t count = -1;
    RowSetMark countMark;
    // A number of rows the table is known to hold at least, while the count itself is not kept.
    int64_t atLeast = 0;
    RowSetMark atLeastMark;
    struct KeptLadder {
        RowSetMark mark;
        std::shared_ptr<Ladder> ladder;
        // Rows this connection has added, deleted or moved in the table since the ladder was built,
        // whose places the ladder followed: past MaxFollowed() it is built anew rather than followed further.
        int64_t drift = 0;
        int64_t MaxFollowed() const { return ladder ? 16 * ladder->step + 1024 : 0; }
    };
    QHash<QString, KeptLadder> ladders; // by index name in upper case
    // The row ids of the first rows of an index's order, as far as a walk from the top has read
    // them, kept while nothing at all is written (a changed key moves a row): the place of a row
    // near the top, asked at every move of a grid, is then found without reading the file.
    struct KeptHead {
        RowSetMark mark;
        uint64_t stamp = 0;
        uint64_t writes = 0;
        std::vector<int64_t> rids;
        bool end = false; // the walk reached the end of the table
    };
    QHash<QString, KeptHead> heads; // by index name in upper case
};

// A prepared statement in use; reset and unbound when it goes out of scope, so that no statement
// stays open (and no lock stays held) once a call of the layer has returned.
class Stmt {
public:
    Stmt(Connection* c, sqlite3_stmt* s, bool owned) : conn_(c), stmt_(s), owned_(owned) {}
    Stmt(Stmt&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_), owned_(o.owned_) { o.stmt_ = nullptr; }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& operator=(Stmt&&) = delete;
    ~Stmt();

    void Bind(int index, const QVariant& v);
    void BindAll(const QVariantList& values, int first = 1);
    // True for a row, false at the end; raises the mapped error otherwise.
    bool Step();
    // Runs to the end; the number of rows changed.
    int Run();
    // Ready for the next round of bindings, for loops that run one statement many times.
    void Reset();
    sqlite3_stmt* get() const { return stmt_; }
    // The statement handed to the caller, who finalizes it.
    sqlite3_stmt* Release() {
        sqlite3_stmt* s = stmt_;
        stmt_ = nullptr;
        return s;
    }

private:
    Connection* conn_;
    sqlite3_stmt* stmt_;
    bool owned_;
};

// Read statements kept prepared by a connection between Statement objects, by text: taken out
// while one uses it, so that no two share it; the types of its columns come with it, with the
// catalogue mark they were found under (0: not looked up).
struct KeptRead {
    sqlite3_stmt* stmt = nullptr;
    std::vector<int16_t> types;
    uint64_t typesAt = 0;
};

class KeptReads {
public:
    KeptReads() = default;
    KeptReads(const KeptReads&) = delete;
    KeptReads& operator=(const KeptReads&) = delete;
    ~KeptReads() { Clear(); }
    KeptRead Take(const QByteArray& text);
    // Reset and cleared of its bindings; finalized instead when one of that text is kept already.
    void Keep(const QByteArray& text, KeptRead kept);
    // Every kept statement finalized (before the connection closes).
    void Clear();

private:
    QHash<QByteArray, KeptRead> reads_;
};

struct ConnectionOptions {
    bool exclusive = false;
    bool readOnly = false;
    bool create = false; // the file is new: write the catalogue
    // For a salvage: a catalogue that does not match the tables is mended from them in memory
    // instead of refusing the file.
    bool salvage = false;
    // For a read-only file opened to read a few of its tables: each table's entry is checked
    // against the stored table when the table is first used, instead of every one at the opening.
    // The catalogue's own rows are checked at once all the same. Ignored unless read-only.
    bool checkOnUse = false;
    QString version = QStringLiteral("3.0");
    QString locale;
};

class Connection {
public:
    Connection(const QString& nativePath, FileKey key, std::shared_ptr<WorkspaceState> ws,
               const ConnectionOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    const QString& NativePath() const { return path_; }
    const FileKey& Key() const { return key_; }
    const std::shared_ptr<WorkspaceState>& Workspace() const { return ws_; }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }

    Stmt Prepare(const QString& sql);
    // The same for a text kept in UTF-8 by a caller that runs it again and again.
    Stmt Prepare(const QByteArray& utf8);
    // The same, `slot` remembering the cached statement between calls: the cache is searched
    // only when it has dropped statements since, instead of hashing the text at every call.
    struct StmtSlot {
        sqlite3_stmt* stmt = nullptr;
        uint64_t drops = ~uint64_t(0);
    };
    Stmt Prepare(const QByteArray& utf8, StmtSlot& slot);
    void Exec(const QString& sql, const QVariantList& params = {});
    // A statement that will not come again (the definition of one table): run without taking a
    // place in the statement cache.
    void ExecOnce(const QString& sql);

    // The catalogue, reloaded when the file's schema changed under us; every entry checked.
    const std::vector<TableInfo>& Tables();
    const TableInfo* FindTable(const QString& name);
    const TableInfo* FindTableById(int64_t id);
    // The field of its table that each column of a query reads (nullptr for an expression), the
    // catalogue checked once for all of them. Called once the query has stepped, the check shares the read lock
    // the query holds instead of taking the file's lock of its own.
    std::vector<const FieldInfo*> OriginFields(sqlite3_stmt* statement);
    // The type of the field each column reads, -1 for an expression; under the same lock.
    std::vector<int16_t> OriginTypes(sqlite3_stmt* statement);
    // A read-only query prepared, bound and stepped to its first row (`more` false when it has
    // none), each column typed as its table's field (-1: read as SQLite stored it).
    Stmt OpenQuery(const QString& sql, const QVariantList& params, bool& more, std::vector<int16_t>& types);
    void ReloadCatalogue();
    // The catalogue's present form (reloaded first when the schema moved): stored types found
    // under one mark hold while it stays the same.
    uint64_t CatalogueMark() {
        CurrentTables();
        return catalogueChanges_ + 1;
    }
    // Read statements kept prepared between Statement objects (Statement::KeptByTheConnection).
    KeptReads& Reads() { return keptReads_; }
    // The catalogue read had to be mended from the tables (salvage connections only).
    bool CatalogueMended() const { return catalogueMended_; }
    // The catalogue learns of a table or index this connection has just created, instead of
    // reading itself again. `fresh`: the cached catalogue matched the file before the change.
    bool CatalogueCurrent();
    void NoteTable(const TableInfo& t, bool fresh);
    void NoteIndex(int64_t tableId, const IndexInfo& x, bool fresh);
    QString Version();
    QString Locale();
    void SetVersion(const QString& version);

    // Transactions: levels of the workspace begun lazily, and the implicit batch of writes made
    // outside any explicit transaction.
    void BeforeRead();
    void BeforeWrite();
    void AfterWrite();
    void CommitImplicit();
    bool HasImplicit() const { return implicit_; }
    int Applied() const { return applied_; }
    void CommitLevel();
    void RollbackLevel();
    // Whether a transaction of this connection's own is open (a workspace level or the implicit
    // batch), as opposed to none or only the read transaction of ReadTogether: rows read inside
    // one of its own cannot have been changed by another connection, whatever time passed.
    bool OwnTransaction() const { return !sqlite3_get_autocommit(db_) && !readBegun_; }
    // The read transaction of ReadTogether ended now, before anything that needs the connection's
    // own transaction or another connection's commit on this file: the rest of the work reads as
    // it would without it.
    void EndSharedRead();
    // Readers told before this process changes rows of this file (see KeyWaiter).
    void AddKeyWaiter(KeyWaiter* w);
    void RemoveKeyWaiter(KeyWaiter* w);

    // Changes whenever rows may have changed: own writes, rollbacks, other connections' commits.
    uint64_t LocalStamp() const { return uint64_t(sqlite3_total_changes64(db_)) + (generation_ << 48); }
    // Counts the writes and rollbacks of every connection of this process on this file, so that
    // rows read ahead through one connection are not served after another one changed them.
    uint64_t FileWrites() const { return *fileWrites_; }
    int64_t DataVersion();

    // The count of the changed rows of `table` of this file (its name as the catalogue spells it)
    // through every connection of this process; the counter stays where it is for the process's
    // life.
    const uint64_t* TableChanges(const QString& table);
    // The moment's mark of the rows of the table counted by `changes` (from TableChanges), and
    // whether they may have changed since a mark, whatever else was written.
    TableRowsMark MarkTableRows(const uint64_t* changes) const {
        return {*changes,
                generation_,
                *fileRowSets_,
                sqlite3_total_changes64(db_) - tableChanges_.Seen(),
                TableChangeCounts::Attached(),
                schemaVersion_};
    }
    bool TableRowsUnchanged(const uint64_t* changes, const TableRowsMark& mark) {
        return mark.schema >= 0 && MarkTableRows(changes) == mark && FileSchemaVersion() == mark.schema;
    }

    // The moment's mark of the set of rows, and whether that set may have changed since a mark.
    RowSetMark MarkRowSet();
    bool RowSetUnchanged(const RowSetMark& mark);
    // The kept figures of a table (by its catalogue id); forgotten when the catalogue reloads.
    TableFigures& Figures(int64_t tableId) { return figures_[tableId]; }
    // Rows read by every recordset of this connection, and the row counts and ladders it computed
    // (the tests of the read budgets count them).
    uint64_t rowsRead = 0;
    uint64_t countsTaken = 0;
    uint64_t laddersBuilt = 0;
    // The rows zx6_every(n) of the running statement has seen; it answers true for the first row
    // and then every n-th one.
    int64_t everyCount = 0;

    // Runs `work`, the few statements of one move of a cursor, under one read transaction when
    // the connection is in none: each statement in autocommit would take the file's shared lock
    // afresh and look for a hot journal again. The transaction begins at the first read inside
    // (BeforeRead); none inside a workspace level or the implicit batch, whose transaction holds
    // the lock already; nested calls share the outermost one. A write or a level begun inside
    // ends the read first (EndSharedRead), so the layer's transactions stay what they were. Never
    // around work that waits for the user or lets events run: other programs cannot commit to the
    // file while the lock is held.
    template <class F> void ReadTogether(F&& work) {
        ++readScopes_;
        try {
            work();
        } catch (...) {
            LeaveRead(false);
            throw;
        }
        LeaveRead(true);
    }

    // Runs `work` as one unit: all or nothing, inside whatever transaction is open.
    template <class F> void Atomic(F&& work) {
        BeforeWrite();
        Exec(QStringLiteral("SAVEPOINT \"zx6_atomic\""));
        try {
            work();
        } catch (...) {
            RollbackAtomic();
            throw;
        }
        Exec(QStringLiteral("RELEASE \"zx6_atomic\""));
        AfterWrite();
    }

    [[noreturn]] void Fail(int rc, const QString& object = {});

    // Another file reachable as alias."T"; outside transactions only.
    void Attach(const QString& nativePath, const QString& alias, bool writable);
    void Detach(const QString& alias);
    // A long write statement is about to run: under a progress scope it starts a batch of its own,
    // so that stopping it cannot take earlier writes down with it.
    void BeforeLongWrite();
    // The (table, column) pairs an UPDATE statement (or an upsert) would change.
    std::vector<std::pair<QString, QString>> UpdatedColumns(const QString& sql);
    // Whether the statement being stepped may be stopped by the progress scope without losing work
    // that the caller believes done.
    bool MayStop() const { return mayStop_; }
    void SetStepping(sqlite3_stmt* s);

    // Handles (Database objects) sharing this connection.
    int handles = 0;

private:
    void Configure();
    void CheckIdentity();
    void CheckCollationVersion();
    void WriteNewCatalogue(const ConnectionOptions& options);
    void RollbackAtomic();
    // What a read needs first: the other connections' batches on this file committed, and the
    // workspace's levels begun here.
    void ApplyLevels();
    void LeaveRead(bool raise);
    // `raise`: a failed end of the read is raised; false when the work failed already, whose
    // failure is the one to report.
    void EndRead(bool raise);
    int64_t FileSchemaVersion();
    static const TableInfo* FindIn(const std::vector<TableInfo>& tables, const QString& name);
    // The catalogue reloaded when the schema changed, its entries as far as they were checked.
    const std::vector<TableInfo>& CurrentTables();
    // The entry of a table about to be used, checked first on a connection that checks on use.
    const TableInfo* Vouched(const TableInfo* t);
    void Commit();
    void SettleNewFile();

    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        uint64_t lastUse = 0;
        // The stored types of its columns as OpenQuery found them, valid while the catalogue is
        // the one of `typesAt` (its change count plus one; 0, never looked up).
        std::vector<int16_t> types;
        uint64_t typesAt = 0;
    };

    QString path_;
    FileKey key_;
    std::shared_ptr<WorkspaceState> ws_;
    bool exclusive_;
    bool readOnly_;
    bool salvage_ = false;
    bool checkOnUse_ = false;
    // Per entry of tables_, whether it is still to be checked (connections that check on use).
    std::vector<char> unchecked_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<FileGuard> guard_;
    QHash<QByteArray, Cached> cache_;
    KeptReads keptReads_;
    uint64_t useCounter_ = 0;
    uint64_t drops_ = 0; // statements of the cache finalized so far
    StmtSlot dataVersionSlot_;
    // The last answer of the data-version pragma, when it was asked (-1: ask again) and the
    // pager's version then.
    int64_t dataVersion_ = 0;
    int64_t dataVersionAsked_ = -1;
    unsigned int dataVersionPager_ = 0;
    StmtSlot schemaVersionSlot_;
    Stmt PrepareText(const QByteArray& text, bool& cached);
    std::vector<TableInfo> tables_;
    std::vector<TableInfo> ReadCatalogue();
    bool catalogueMended_ = false;
    int64_t schemaVersion_ = -1;
    int applied_ = 0;
    // The catalogue's version as each applied level began: a level rolled back with the catalogue
    // as it found it leaves nothing to read again.
    std::vector<int64_t> levelSchema_;
    bool implicit_ = false;
    bool implicitFresh_ = false; // the batch holds nothing but the statement running now
    bool mayStop_ = false;
    // Calls of ReadTogether under way, and whether the read transaction open now is theirs.
    int readScopes_ = 0;
    bool readBegun_ = false;
    StmtSlot beginReadSlot_;
    StmtSlot endReadSlot_;
    // A file created by this connection whose first batch is not committed yet: nothing of it
    // exists for anyone else, so that batch skips the journal's syncs and is synced once at its end.
    bool newFile_ = false;
    int implicitWrites_ = 0;
    uint64_t generation_ = 0;
    // This file's entry in the process-wide count of writes (entries are never removed).
    uint64_t* fileWrites_ = nullptr;
    // This file's entry in the process-wide count of rows added or deleted and writes rolled back.
    uint64_t* fileRowSets_ = nullptr;
    // Changes the update hook of this connection saw.
    int64_t hooked_ = 0;
    TableChangeCounts tableChanges_;
    // The catalogue's forms this connection has read or made, one a change of `tables_`.
    uint64_t catalogueChanges_ = 0;
    QHash<int64_t, TableFigures> figures_;
    static void UpdateHook(void* self, int op, const char* database, const char* table, long long rowid);
    // This file's entry in the process-wide lists of key waiters (entries are never removed).
    std::vector<KeyWaiter*>* keyWaiters_ = nullptr;
    void SettleKeyWaiters();
    static void PreUpdateHook(void* self, sqlite3* db, int op, const char* database, const char* table,
                              sqlite3_int64 rid, sqlite3_int64 newRid);
};

// 3049 unless the catalogue describes the file's tables: each table stored, with the columns of
// its fields and no others, and each index naming fields of its table.
void CheckCatalogue(Connection& c, const std::vector<TableInfo>& tables);
// The part of that check that concerns the catalogue alone: its database row there and no table
// named twice; and the part that concerns one table, its entry against the stored table.
void CheckCatalogueRows(Connection& c, const std::vector<TableInfo>& tables);
void CheckCatalogueTable(Connection& c, const TableInfo& t);
// The catalogue as far as the stored tables bear it out, rebuilt from the tables themselves when
// it could not be read; true when anything had to change.
bool MendCatalogue(Connection& c, std::vector<TableInfo>& tables, bool catalogueRead);

// Maps a SQLite failure to the engine's numbers (used outside a connection too).
[[noreturn]] void FailWith(sqlite3* db, int rc, const QString& object);

// The project's mark in every file of the layer, and the layout version of its catalogue.
inline constexpr int kApplicationId = 0x5A583644;
inline constexpr int kCatalogueVersion = 1;

QString QuoteId(const QString& name);

// A clock of a few milliseconds' resolution, cheap enough to read at every move of a cursor.
inline int64_t CoarseMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace db::detail

namespace db::detail {
// Whether a progress scope is in place, whether its poll is running now (flushes wait for its
// end), and a poll between two steps of work the layer drives itself (3059 when asked to stop).
bool ProgressActive();
bool InsideProgressPoll();
void PollProgress();
} // namespace db::detail
