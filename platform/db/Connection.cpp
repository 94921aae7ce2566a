#include "platform/db/Connection.h"

#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/KeySetTable.h"
#include "platform/db/LockFile.h"
#include "platform/db/Registry.h"
#include "platform/db/Values.h"
#include "platform/db/VectorUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace db::detail {

namespace {

constexpr int kCacheCapacity = 256;
constexpr int kImplicitRowLimit = 10000;

ErrorDetail DetailOf(sqlite3* db, int rc, const QString& object) {
    ErrorDetail d;
    d.object = object;
    d.sqliteCode = rc & 0xFF;
    d.extendedCode = rc;
    d.sysErrno = db ? sqlite3_system_errno(db) : 0;
    return d;
}

ProgressScope* g_scope = nullptr;
bool g_polling = false;

// Windows repaint often enough at this pace, and a statement is not slowed by its polls.
constexpr int64_t kPollIntervalMs = 40;
constexpr int kProgressSteps = 10000;

int ProgressTrampoline(void* p) {
    if (!g_scope || g_polling)
        return 0;
    const bool stop = PollProgressScope();
    return stop && static_cast<Connection*>(p)->MayStop() ? 1 : 0;
}

} // namespace

bool PollProgressScope() {
    ProgressScope* scope = g_scope;
    if (!scope || g_polling || !scope->poll_)
        return false;
    const int64_t now = CoarseMs();
    if (scope->lastPoll_ != 0 && now - scope->lastPoll_ < kPollIntervalMs)
        return false;
    scope->lastPoll_ = now;
    g_polling = true;
    bool stop = false;
    try {
        stop = scope->poll_();
    } catch (...) {
        g_polling = false;
        throw;
    }
    g_polling = false;
    return stop;
}

bool ProgressActive() {
    return g_scope != nullptr;
}

bool InsideProgressPoll() {
    return g_polling;
}

void PollProgress() {
    if (PollProgressScope())
        Raise(err::Cancelled);
}

QString QuoteId(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void FailWith(sqlite3* db, int rc, const QString& object) {
    ErrorDetail d = DetailOf(db, rc, object);
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int primary = rc & 0xFF;
    switch (primary) {
    case SQLITE_CONSTRAINT: {
        static const QRegularExpression named(QStringLiteral("jet(\\d+)_(.+)$"));
        if (rc == SQLITE_CONSTRAINT_CHECK) {
            auto m = named.match(msg);
            if (m.hasMatch()) {
                d.object = m.captured(2);
                Raise(m.captured(1).toInt(), d);
            }
        }
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            int dot = msg.lastIndexOf(QLatin1Char('.'));
            d.object = dot >= 0 ? msg.mid(dot + 1) : object;
            Raise(err::RequiredNull, d);
        }
        Raise(err::DuplicateKey, d);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        // The writer that holds the file is named from the lock records when one is known.
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        if (file && *file) {
            const QString held = QString::fromUtf8(file);
            std::vector<LockHolder> others = OtherHolders(held);
            if (others.empty() && LocalHolds(held) > 1)
                others.push_back(SelfHolder());
            if (!others.empty()) {
                d.user = others.front().user;
                d.machine = others.front().machine;
                Raise(err::LockedByUser, d);
            }
        }
        Raise(err::Locked, d);
    }
    case SQLITE_READONLY:
        if (rc == SQLITE_READONLY_DBMOVED) {
            d.subReason = kFileMoved;
            qWarning() << "db: file moved or deleted under an open connection:" << object;
            Raise(err::DiskOrNetwork, d);
        }
        Raise(err::ReadOnly, d);
    case SQLITE_NOTADB:
        Raise(err::NotADatabase, d);
    case SQLITE_CORRUPT:
        Raise(err::Corrupt, d);
    case SQLITE_FULL:
        Raise(err::DiskFull, d);
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
        if (d.sysErrno == ENOSPC || d.sysErrno == EDQUOT)
            Raise(err::DiskFull, d);
        Raise(err::DiskOrNetwork, d);
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
        Raise(err::OutOfResources, d);
    case SQLITE_INTERRUPT:
        Raise(err::Cancelled, d);
    case SQLITE_CANTOPEN:
        if (d.sysErrno == ENOENT)
            Raise(err::FileNotFound, d);
        if (d.sysErrno == EACCES || d.sysErrno == EPERM || d.sysErrno == EROFS)
            Raise(err::CannotOpenForWriting, d);
        Raise(err::InvalidPath, d);
    default:
        break;
    }
    static const QRegularExpression noTable(QStringLiteral("no such table: (?:\\w+\\.)?(.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("no such column: (.+)$"));
    if (msg.contains(QLatin1String("jet3349"))) {
        Raise(err::NumericOverflow, d);
    }
    if (auto m = noTable.match(msg); m.hasMatch()) {
        d.object = m.captured(1);
        Raise(err::NoSuchTable, d);
    }
    if (auto m = noColumn.match(msg); m.hasMatch()) {
        d.object = m.captured(1);
        Raise(err::ItemNotFound, d);
    }
    if (msg.contains(QLatin1String("already exists"))) {
        Raise(msg.startsWith(QLatin1String("index")) ? err::IndexExists : err::TableExists, d);
    }
    qWarning() << "db: statement refused:" << msg;
    Raise(err::InvalidArgument, d);
}

// --- Stmt ---

Stmt::~Stmt() {
    if (!stmt_)
        return;
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

void Stmt::Bind(int index, const QVariant& v) {
    BindValue(stmt_, index, v);
}

void Stmt::BindAll(const QVariantList& values, int first) {
    for (int i = 0; i < values.size(); ++i)
        BindValue(stmt_, first + i, values[i]);
}

bool Stmt::Step() {
    if (!sqlite3_stmt_busy(stmt_))
        conn_->SetStepping(stmt_);
    // Cleared on the way in as well: the text work of the caller (building a statement, copying a
    // row) leaves the registers dirty, and a step that scans a whole table for a filter would run
    // every row of it at the slower pace.
    SettleVectorUnit();
    int rc = sqlite3_step(stmt_);
    SettleVectorUnit();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's error is reported by reset; keep the message before the guard resets it.
    conn_->Fail(rc);
}

int Stmt::Run() {
    while (Step()) {
    }
    return sqlite3_changes(conn_->Handle());
}

void Stmt::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// --- Connection ---

namespace {
std::map<std::pair<dev_t, ino_t>, uint64_t>& WritesPerFile() {
    static std::map<std::pair<dev_t, ino_t>, uint64_t> m;
    return m;
}
void EveryFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* seen = static_cast<int64_t*>(sqlite3_user_data(ctx));
    const int64_t n = std::max<int64_t>(1, sqlite3_value_int64(argv[0]));
    sqlite3_result_int(ctx, (*seen)++ % n == 0 ? 1 : 0);
}
// Never destroyed: a recordset that outlives the statics at the program's end still leaves it.
std::map<std::pair<dev_t, ino_t>, std::vector<KeyWaiter*>>& KeyWaitersPerFile() {
    static auto* m = new std::map<std::pair<dev_t, ino_t>, std::vector<KeyWaiter*>>;
    return *m;
}
std::map<std::pair<dev_t, ino_t>, uint64_t>& RowSetsPerFile() {
    static std::map<std::pair<dev_t, ino_t>, uint64_t> m;
    return m;
}
// The library's count of the memory it holds takes a global lock around every allocation, and
// a rewrite of wide rows allocates for each of them; nothing here reads the count. Settable only
// before the library's first use, which the first connection is.
void ConfigureLibraryOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}
} // namespace

Connection::Connection(const QString& nativePath, FileKey key, std::shared_ptr<WorkspaceState> ws,
                       const ConnectionOptions& options)
    : path_(nativePath), key_(key), ws_(std::move(ws)), exclusive_(options.exclusive),
      readOnly_(options.readOnly), salvage_(options.salvage),
      checkOnUse_(options.checkOnUse && options.readOnly && !options.salvage),
      fileWrites_(&WritesPerFile()[{key.dev, key.ino}]), fileRowSets_(&RowSetsPerFile()[{key.dev, key.ino}]),
      tableChanges_(key.dev, key.ino), keyWaiters_(&KeyWaitersPerFile()[{key.dev, key.ino}]) {
    guard_ = std::make_unique<FileGuard>(path_, exclusive_  ? GuardMode::Exclusive
                                                : readOnly_ ? GuardMode::ReadShared
                                                            : GuardMode::ReadWriteShared);
    ConfigureLibraryOnce();
    const QByteArray p = QFile::encodeName(path_);
    // The program is single-threaded: each connection belongs to the user-interface thread, so the
    // per-call mutex of the library buys nothing.
    // URI names serve the read-only attachments; the main name is always an absolute path.
    int flags = (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_EXRESCODE |
                SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (options.create)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(p.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        ErrorDetail d = DetailOf(db_, rc, path_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if ((rc & 0xFF) == SQLITE_CANTOPEN &&
            (d.sysErrno == EACCES || d.sysErrno == EPERM || d.sysErrno == EROFS))
            Raise(err::CannotOpenForWriting, d);
        FailWith(nullptr, rc, path_);
    }
    if (!readOnly_ && sqlite3_db_readonly(db_, "main") == 1) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        Raise(err::CannotOpenForWriting, path_);
    }
    try {
        if (!options.create)
            CheckIdentity();
        Configure();
        if (!options.create)
            CheckCollationVersion();
        if (options.create)
            WriteNewCatalogue(options);
        ReloadCatalogue();
    } catch (...) {
        cache_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    if (!db_)
        return;
    try {
        if (implicit_)
            CommitImplicit();
    } catch (const basic::Error& e) {
        qWarning() << "db: last writes of" << path_ << "could not be committed:" << e.what();
    }
    if (applied_ > 0 || !sqlite3_get_autocommit(db_)) {
        qWarning() << "db: program error: connection on" << path_
                   << "closed inside a transaction; its changes are rolled back";
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    for (auto& c : cache_)
        sqlite3_finalize(c.stmt);
    cache_.clear();
    keptReads_.Clear();
    sqlite3_close_v2(db_);
}

KeptRead KeptReads::Take(const QByteArray& text) {
    const auto it = reads_.find(text);
    if (it == reads_.end())
        return {};
    KeptRead kept = std::move(*it);
    reads_.erase(it);
    return kept;
}

void KeptReads::Keep(const QByteArray& text, KeptRead kept) {
    if (!kept.stmt)
        return;
    if (reads_.contains(text)) {
        sqlite3_finalize(kept.stmt);
        return;
    }
    sqlite3_reset(kept.stmt);
    sqlite3_clear_bindings(kept.stmt);
    reads_.insert(text, std::move(kept));
}

void KeptReads::Clear() {
    for (auto& k : reads_)
        sqlite3_finalize(k.stmt);
    reads_.clear();
}

// The file is identified through SQLite itself: opening and closing another descriptor of a file
// that a connection of this process holds would drop that connection's locks on it.
void Connection::CheckIdentity() {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &s, nullptr);
    int64_t id = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    if ((rc & 0xFF) == SQLITE_NOTADB) {
        // Not a file of SQLite, so no connection of ours holds it: its bytes may be read.
        ErrorDetail d;
        d.object = path_;
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly) && f.read(19).mid(4, 15) == QByteArrayLiteral("Standard Jet DB"))
            d.subReason = kLegacyEngineFile;
        Raise(err::NotADatabase, d);
    }
    if (rc != SQLITE_OK)
        FailWith(db_, rc, path_);
    if (id != kApplicationId) {
        // An empty file reads as a database without our mark.
        Raise(err::NotADatabase, path_);
    }
}

void Connection::Configure() {
    sqlite3_extended_result_codes(db_, 1);
    // A double-quoted word must always be a name: a forgotten string literal then fails at once
    // instead of silently comparing two columns.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db_, 250);
    if (int rc = RegisterFunctions(db_); rc != SQLITE_OK)
        FailWith(db_, rc, path_);
    if (int rc = RegisterKeySetTable(db_); rc != SQLITE_OK)
        FailWith(db_, rc, path_);
    const char* pragmas = readOnly_ ? "PRAGMA cache_size=-16000;PRAGMA temp_store=MEMORY;PRAGMA "
                                      "foreign_keys=OFF;PRAGMA recursive_triggers=OFF;PRAGMA synchronous=FULL"
                                    : "PRAGMA cache_size=-16000;PRAGMA temp_store=MEMORY;PRAGMA "
                                      "foreign_keys=OFF;PRAGMA recursive_triggers=OFF;PRAGMA "
                                      "synchronous=FULL;PRAGMA journal_mode=DELETE";
    if (int rc = sqlite3_exec(db_, pragmas, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        FailWith(db_, rc, path_);
    sqlite3_progress_handler(db_, kProgressSteps, ProgressTrampoline, this);
    sqlite3_update_hook(db_, UpdateHook, this);
    sqlite3_preupdate_hook(db_, PreUpdateHook, this);
    // A rollback SQLite makes of its own (a full disk, a conflict that rolls back) takes back rows
    // whose adding or deleting the kept counts followed.
    sqlite3_rollback_hook(db_, [](void* self) { ++*static_cast<Connection*>(self)->fileRowSets_; }, this);
    if (int rc = sqlite3_create_function(db_, "zx6_every", 1, SQLITE_UTF8, &everyCount, EveryFunction, nullptr,
                                         nullptr);
        rc != SQLITE_OK)
        FailWith(db_, rc, path_);
}

void Connection::UpdateHook(void* self, int op, const char* database, const char*, long long) {
    auto* c = static_cast<Connection*>(self);
    ++c->hooked_;
    if (op == SQLITE_UPDATE)
        return;
    ++*c->fileRowSets_;
    // A row of this file added or deleted by this connection: the pre-update hook has already
    // moved the kept count of its table, so the counts that were current stay current.
    if (std::strcmp(database, "main"))
        return;
    for (TableFigures& f : c->figures_) {
        if (f.countMark.rowSets + 1 == *c->fileRowSets_)
            ++f.countMark.rowSets;
        if (f.atLeastMark.rowSets + 1 == *c->fileRowSets_)
            ++f.atLeastMark.rowSets;
        for (TableFigures::KeptLadder& l : f.ladders)
            if (l.mark.rowSets + 1 == *c->fileRowSets_)
                ++l.mark.rowSets;
    }
}

const uint64_t* Connection::TableChanges(const QString& table) {
    return tableChanges_.Of(table);
}

void Connection::PreUpdateHook(void* self, sqlite3* db, int op, const char* database, const char* table,
                               sqlite3_int64 rid, sqlite3_int64 newRid) {
    auto* c = static_cast<Connection*>(self);
    c->tableChanges_.Count(database, table);
    // Every row this connection adds to or deletes from a table of its file passes here, those a
    // REPLACE deletes included (no update hook sees them): the kept count of the table follows, so
    // that a window that wrote a few rows does not count a large table again, and so do the
    // ladders, which a changed key moves too.
    // The table's own entry is found without walking the others: its id is looked up once for a
    // run of rows of one table, and an entry that keeps nothing is left as it is.
    if (!std::strcmp(database, "main") && !c->figures_.isEmpty()) {
        const int64_t id = c->tableChanges_.LastTableId(c->catalogueChanges_, [c](const std::string& name) {
            const TableInfo* t = FindIn(c->tables_, QString::fromStdString(name));
            return t ? t->id : int64_t(-1);
        });
        const auto it = id >= 0 ? c->figures_.find(id) : c->figures_.end();
        if (it != c->figures_.end()) {
            if (it->count >= 0 && op != SQLITE_UPDATE)
                it->count += op == SQLITE_INSERT ? 1 : -1;
            if (op == SQLITE_DELETE && it->atLeast > 0)
                --it->atLeast;
            for (auto l = it->ladders.isEmpty() ? it->ladders.end() : it->ladders.begin(); l != it->ladders.end();) {
                bool moved = false;
                if (l->ladder && l->ladder->Follow(db, op, rid, newRid, moved) &&
                    (l->drift += moved ? 1 : 0) <= l->MaxFollowed())
                    ++l;
                else
                    l = it->ladders.erase(l);
            }
        } else if (id < 0 && op != SQLITE_UPDATE &&
                   std::any_of(c->figures_.cbegin(), c->figures_.cend(), [](const TableFigures& f) {
                       return !f.ladders.isEmpty() || f.count >= 0 || f.atLeast > 0;
                   })) {
            // A table the catalogue does not know: no count can be vouched for.
            for (TableFigures& f : c->figures_) {
                f.count = -1;
                f.atLeast = 0;
                f.ladders.clear();
            }
        }
    }
    if (op == SQLITE_INSERT || !std::strcmp(database, "temp"))
        return;
    if (!std::strcmp(database, "main")) {
        for (KeyWaiter* w : *c->keyWaiters_)
            w->RowChanging(table, rid, db, true);
        return;
    }
    // Through an attachment: which file it is does not matter, the few waiters of each are told.
    for (auto& [file, waiters] : KeyWaitersPerFile())
        for (KeyWaiter* w : waiters)
            w->RowChanging(table, rid, db, false);
}

void Connection::AddKeyWaiter(KeyWaiter* w) {
    if (std::find(keyWaiters_->begin(), keyWaiters_->end(), w) == keyWaiters_->end())
        keyWaiters_->push_back(w);
}

void Connection::RemoveKeyWaiter(KeyWaiter* w) {
    std::erase(*keyWaiters_, w);
}

void Connection::SettleKeyWaiters() {
    // A copy: settling reads, which may flush another connection, never adds or removes waiters,
    // but the list is the file's and not only this connection's.
    const std::vector<KeyWaiter*> waiters = *keyWaiters_;
    for (KeyWaiter* w : waiters)
        w->SettleKey();
}

RowSetMark Connection::MarkRowSet() {
    RowSetMark m;
    m.rowSets = *fileRowSets_;
    m.unseen = sqlite3_total_changes64(db_) - hooked_;
    // Read inside transactions too: no other connection can commit while this one holds its locks,
    // so the value stays what it was when the transaction began.
    m.version = DataVersion();
    return m;
}

bool Connection::RowSetUnchanged(const RowSetMark& mark) {
    // The cheap tests first: most calls come from walks over an unchanged file.
    if (mark.rowSets != *fileRowSets_ || mark.unseen != sqlite3_total_changes64(db_) - hooked_)
        return false;
    return mark.version == DataVersion();
}

// Indexes on texts are ordered by the collation; a file indexed under an older definition of it
// is reindexed once, while nobody else reads it, before anything relies on that order.
void Connection::CheckCollationVersion() {
    int version = kCollationVersion;
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT \"CollationVersion\" FROM \"MSysDaoDatabase\"", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    if (version >= kCollationVersion)
        return;
    if (readOnly_) {
        qWarning() << "db:" << path_ << "is indexed under an older text order and is opened read-only";
        return;
    }
    if (int rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        qWarning() << "db: reindex of" << path_ << "postponed, the file is busy";
        return;
    }
    try {
        Exec(QStringLiteral("REINDEX JETGENERAL"));
        Exec(QStringLiteral("UPDATE \"MSysDaoDatabase\" SET \"CollationVersion\" = ?1"), {kCollationVersion});
        Exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Connection::SetStepping(sqlite3_stmt* s) {
    // Stopping a write makes SQLite roll back the whole transaction around it: allowed only when
    // that transaction holds nothing else.
    mayStop_ = sqlite3_stmt_readonly(s) || sqlite3_get_autocommit(db_) ||
               (applied_ == 0 && implicit_ && implicitFresh_);
}

void Connection::BeforeLongWrite() {
    if (ProgressActive() && applied_ == 0 && implicit_ && !implicitFresh_)
        CommitImplicit();
}

void Connection::Attach(const QString& nativePath, const QString& alias, bool writable) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (!name.match(alias).hasMatch() || alias.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 ||
        alias.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        Raise(err::InvalidArgument, alias);
    if (applied_ > 0 || (ws_ && ws_->depth > 0))
        Raise(err::InvalidArgument, alias);
    EndSharedRead();
    CommitImplicit();
    QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(nativePath, "/"));
    if (!writable)
        uri += QStringLiteral("?mode=ro");
    Exec(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QuoteId(alias)), {uri});
    int64_t id = 0;
    try {
        Stmt s = Prepare(QStringLiteral("PRAGMA %1.application_id").arg(QuoteId(alias)));
        id = s.Step() ? sqlite3_column_int64(s.get(), 0) : 0;
    } catch (...) {
        sqlite3_exec(db_, QStringLiteral("DETACH DATABASE %1").arg(QuoteId(alias)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        throw;
    }
    if (id != kApplicationId) {
        Detach(alias);
        Raise(err::NotADatabase, nativePath);
    }
}

void Connection::Detach(const QString& alias) {
    EndSharedRead();
    CommitImplicit();
    // Statements prepared against the attached file would keep it in use.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it.key().contains(QuoteId(alias).toUtf8() + '.')) {
            sqlite3_finalize(it->stmt);
            ++drops_;
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    Exec(QStringLiteral("DETACH DATABASE %1").arg(QuoteId(alias)));
}

namespace {
int CollectUpdates(void* p, int action, const char* a, const char* b, const char*, const char*) {
    if (action == SQLITE_UPDATE && a && b)
        static_cast<std::vector<std::pair<QString, QString>>*>(p)->emplace_back(QString::fromUtf8(a),
                                                                                QString::fromUtf8(b));
    return SQLITE_OK;
}
} // namespace

std::vector<std::pair<QString, QString>> Connection::UpdatedColumns(const QString& sql) {
    std::vector<std::pair<QString, QString>> out;
    const QByteArray text = sql.toUtf8();
    sqlite3_set_authorizer(db_, CollectUpdates, &out);
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s, nullptr);
    sqlite3_finalize(s);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    return out;
}

void Connection::WriteNewCatalogue(const ConnectionOptions& o) {
    static const char* ddl[] = {
        "PRAGMA page_size=4096",
        "PRAGMA synchronous=OFF",
        "BEGIN IMMEDIATE",
        "CREATE TABLE \"MSysDaoDatabase\"(\"Version\" TEXT NOT NULL, \"Locale\" TEXT NOT NULL, "
        "\"CodePage\" INTEGER NOT NULL, \"CollatingOrder\" INTEGER NOT NULL, \"LayerVersion\" INTEGER NOT "
        "NULL, "
        "\"CollationVersion\" INTEGER NOT NULL)",
        "CREATE TABLE \"MSysDaoTables\"(\"TableId\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT NOT "
        "NULL, "
        "\"Attributes\" INTEGER NOT NULL DEFAULT 0, \"NextIndexId\" INTEGER NOT NULL DEFAULT 1)",
        "CREATE TABLE \"MSysDaoFields\"(\"TableId\" INTEGER NOT NULL, \"Ordinal\" INTEGER NOT NULL, "
        "\"Name\" TEXT NOT NULL, \"Type\" INTEGER NOT NULL, \"Size\" INTEGER NOT NULL, "
        "\"AllowZeroLength\" INTEGER NOT NULL, \"Required\" INTEGER NOT NULL, \"DefaultValue\" TEXT NOT "
        "NULL, "
        "\"Attributes\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(\"TableId\", \"Ordinal\"))",
        "CREATE TABLE \"MSysDaoIndexes\"(\"TableId\" INTEGER NOT NULL, \"IndexId\" INTEGER NOT NULL, "
        "\"Name\" TEXT NOT NULL, \"IsPrimary\" INTEGER NOT NULL, \"IsUnique\" INTEGER NOT NULL, "
        "\"IgnoreNulls\" INTEGER NOT NULL, \"Fields\" TEXT NOT NULL, \"SqlName\" TEXT NOT NULL, "
        "PRIMARY KEY(\"TableId\", \"IndexId\"))",
    };
    for (const char* s : ddl)
        if (int rc = sqlite3_exec(db_, s, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            FailWith(db_, rc, path_);
    Exec(QStringLiteral("INSERT INTO \"MSysDaoDatabase\" VALUES (?1, ?2, 1252, 1033, ?3, ?4)"),
         {o.version, o.locale, kCatalogueVersion, kCollationVersion});
    Exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    Exec(QStringLiteral("PRAGMA user_version=%1").arg(kCatalogueVersion));
    // The catalogue stays in an implicit batch: the tables the creator adds next join it, so that a
    // new file costs one commit.
    newFile_ = true;
    implicit_ = true;
    implicitWrites_ = 0;
    NotifyImplicitBatch(this);
}

Stmt Connection::Prepare(const QString& sql) {
    return Prepare(sql.toUtf8());
}

Stmt Connection::Prepare(const QByteArray& text) {
    bool cached = false;
    return PrepareText(text, cached);
}

Stmt Connection::Prepare(const QByteArray& text, StmtSlot& slot) {
    if (slot.stmt && slot.drops == drops_ && !sqlite3_stmt_busy(slot.stmt))
        return Stmt(this, slot.stmt, false);
    bool cached = false;
    Stmt s = PrepareText(text, cached);
    if (cached) {
        slot.stmt = s.get();
        slot.drops = drops_;
    }
    return s;
}

Stmt Connection::PrepareText(const QByteArray& text, bool& cached) {
    auto it = cache_.find(text);
    if (it != cache_.end()) {
        if (!sqlite3_stmt_busy(it->stmt)) {
            it->lastUse = ++useCounter_;
            cached = true;
            return Stmt(this, it->stmt, false);
        }
        // The cached copy is being stepped by an outer call: use a private one.
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
        return Stmt(this, s, true);
    }
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    int rc =
        sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s, &tail);
    if (rc != SQLITE_OK)
        Fail(rc);
    if (!s)
        Raise(err::InvalidArgument);
    // One statement per call: anything but blanks and ";" after it is refused.
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            sqlite3_finalize(s);
            Raise(err::InvalidArgument);
        }
    }
    if (cache_.size() >= kCacheCapacity) {
        auto oldest = cache_.begin();
        for (auto c = cache_.begin(); c != cache_.end(); ++c)
            if (c->lastUse < oldest->lastUse && !sqlite3_stmt_busy(c->stmt))
                oldest = c;
        sqlite3_finalize(oldest->stmt);
        ++drops_;
        cache_.erase(oldest);
    }
    cache_.insert(text, Cached{s, ++useCounter_, {}, 0});
    cached = true;
    return Stmt(this, s, false);
}

void Connection::Exec(const QString& sql, const QVariantList& params) {
    Stmt s = Prepare(sql);
    s.BindAll(params);
    s.Run();
}

void Connection::ExecOnce(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &raw, &tail); rc != SQLITE_OK)
        Fail(rc);
    if (!raw)
        Raise(err::InvalidArgument);
    Stmt s(this, raw, true);
    for (const char* p = tail; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            Raise(err::InvalidArgument);
    s.Run();
}

void Connection::Fail(int rc, const QString& object) {
    // Some failures (a stopped write, a full disk) make SQLite roll back the whole transaction.
    if (db_ && sqlite3_get_autocommit(db_)) {
        if (implicit_ && !implicitFresh_)
            qWarning() << "db: pending writes of" << path_ << "were rolled back by the failure";
        if (applied_ > 0)
            qWarning() << "db: program error: the transaction on" << path_
                       << "was rolled back by the failure";
        implicit_ = false;
        implicitFresh_ = false;
    }
    FailWith(db_, rc, object.isEmpty() ? path_ : object);
}

QString Connection::Version() {
    Stmt s = Prepare(QStringLiteral("SELECT \"Version\" FROM \"MSysDaoDatabase\""));
    return s.Step() ? ColumnRaw(s.get(), 0).toString() : QString();
}

QString Connection::Locale() {
    Stmt s = Prepare(QStringLiteral("SELECT \"Locale\" FROM \"MSysDaoDatabase\""));
    return s.Step() ? ColumnRaw(s.get(), 0).toString() : QString();
}

void Connection::SetVersion(const QString& version) {
    Atomic([&] { Exec(QStringLiteral("UPDATE \"MSysDaoDatabase\" SET \"Version\" = ?1"), {version}); });
}

void Connection::BeforeRead() {
    ApplyLevels();
    // The read transaction of ReadTogether begins with the first statement that needs it, so that
    // a move which reads nothing costs nothing.
    if (readScopes_ > 0 && !readBegun_ && applied_ == 0 && !implicit_ && sqlite3_get_autocommit(db_)) {
        static const QByteArray begin("BEGIN");
        Prepare(begin, beginReadSlot_).Run();
        readBegun_ = true;
    }
}

void Connection::ApplyLevels() {
    FlushOtherConnections(this);
    const int target = ws_ ? ws_->depth : 0;
    if (target > applied_) {
        EndSharedRead();
        if (implicit_)
            CommitImplicit();
        while (applied_ < target) {
            // The level counts once it is begun: a BEGIN refused by a busy file leaves none to roll back.
            const int level = applied_ + 1;
            Exec(level == 1 ? (ws_->immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))
                            : QStringLiteral("SAVEPOINT \"zx6_level%1\"").arg(level));
            applied_ = level;
            levelSchema_.resize(size_t(level));
            levelSchema_[size_t(level - 1)] = schemaVersion_;
        }
    }
}

void Connection::BeforeWrite() {
    if (readOnly_)
        Raise(err::ReadOnly, path_);
    ApplyLevels();
    if (applied_ == 0 && !implicit_) {
        EndSharedRead();
        Exec(QStringLiteral("BEGIN IMMEDIATE"));
        implicit_ = true;
        implicitFresh_ = true;
        implicitWrites_ = 0;
        NotifyImplicitBatch(this);
    }
}

void Connection::AfterWrite() {
    ++*fileWrites_;
    implicitFresh_ = false;
    if (implicit_ && ++implicitWrites_ >= kImplicitRowLimit)
        CommitImplicit();
}

void Connection::LeaveRead(bool raise) {
    if (--readScopes_ == 0)
        EndRead(raise);
}

void Connection::EndSharedRead() {
    EndRead(true);
}

void Connection::EndRead(bool raise) {
    if (!readBegun_)
        return;
    readBegun_ = false;
    // A failure the engine answered by rolling the transaction back has ended it already.
    if (sqlite3_get_autocommit(db_))
        return;
    try {
        static const QByteArray commit("COMMIT");
        int rc = SQLITE_OK;
        {
            Stmt s = Prepare(commit, endReadSlot_);
            rc = sqlite3_step(s.get());
        }
        if (rc != SQLITE_DONE)
            Fail(rc);
    } catch (const basic::Error& e) {
        // Nothing of the file was written under the read: rolling back loses nothing and leaves
        // the connection in autocommit, as the read found it.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (raise)
            throw;
        qWarning() << "db: the read transaction on" << path_ << "ended with an error:" << e.what();
    }
}

void Connection::CommitImplicit() {
    if (!implicit_)
        return;
    Commit();
    implicit_ = false;
    implicitFresh_ = false;
    implicitWrites_ = 0;
    SettleNewFile();
}

void Connection::Commit() {
    // Writes become final only under this process's hold of the file.
    if (guard_)
        guard_->Revalidate();
    Exec(QStringLiteral("COMMIT"));
}

// The first batch of a new file was committed without syncs: the file and its folder entry reach
// the disk now, and every later commit syncs as usual.
void Connection::SettleNewFile() {
    if (!newFile_)
        return;
    newFile_ = false;
    int rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_file* file = nullptr;
    if (rc == SQLITE_OK && sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
        file && file->pMethods)
        rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    const int folder = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    if (rc != SQLITE_OK) {
        qWarning() << "db: new file" << path_ << "could not be synced";
        FailWith(db_, rc, path_);
    }
}

void Connection::CommitLevel() {
    if (applied_ > 1) {
        Exec(QStringLiteral("RELEASE \"zx6_level%1\"").arg(applied_));
        --applied_;
        return;
    }
    Commit();
    --applied_;
    SettleNewFile();
}

void Connection::RollbackLevel() {
    SettleKeyWaiters();
    // A failure that the engine answers by rolling the whole transaction back itself (a full disk,
    // an I/O error) leaves nothing to roll back: every level of this connection is gone already,
    // and a ROLLBACK would fail and leave the workspace's level open for good.
    const bool rolledBackByTheEngine = sqlite3_get_autocommit(db_) != 0;
    if (!rolledBackByTheEngine && applied_ == 1) {
        Exec(QStringLiteral("ROLLBACK"));
    } else if (!rolledBackByTheEngine) {
        Exec(QStringLiteral("ROLLBACK TO \"zx6_level%1\"").arg(applied_));
        Exec(QStringLiteral("RELEASE \"zx6_level%1\"").arg(applied_));
    }
    // Tables created inside the level are gone again: the catalogue is read again unless it is
    // the one the level began with (its version unchanged since, so nothing was learnt inside).
    const bool kept = schemaVersion_ >= 0 && size_t(applied_) <= levelSchema_.size() &&
                      levelSchema_[size_t(applied_ - 1)] == schemaVersion_;
    --applied_;
    ++generation_;
    ++*fileWrites_;
    ++*fileRowSets_;
    if (!kept)
        schemaVersion_ = -1;
}

void Connection::RollbackAtomic() {
    SettleKeyWaiters();
    sqlite3_exec(db_, "ROLLBACK TO \"zx6_atomic\"", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE \"zx6_atomic\"", nullptr, nullptr, nullptr);
    ++generation_;
    ++*fileRowSets_;
    // A failed DDL step may have left the cached catalogue ahead of the file.
    schemaVersion_ = -1;
}

// The pragma takes the file's shared lock to look for other connections' commits. A change that a
// statement of this connection has already come across is in the pager's own version, which costs
// no lock to read: while that stays and the last answer is younger than the checks of rows read
// ahead allow (20 ms), the answer stands. Several checks of one move ask the file once.
int64_t Connection::DataVersion() {
    unsigned int pager = 0;
    const bool known = sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &pager) == SQLITE_OK;
    const int64_t now = CoarseMs();
    if (known && dataVersionAsked_ >= 0 && pager == dataVersionPager_ && now - dataVersionAsked_ < 20)
        return dataVersion_;
    static const QByteArray text("PRAGMA data_version");
    Stmt s = Prepare(text, dataVersionSlot_);
    dataVersion_ = s.Step() ? sqlite3_column_int64(s.get(), 0) : 0;
    s.Reset();
    // The pager's version as the pragma left it: the pragma itself may have found a commit.
    dataVersionAsked_ = known && sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &pager) == SQLITE_OK
                            ? now
                            : -1;
    dataVersionPager_ = pager;
    return dataVersion_;
}

} // namespace db::detail

namespace db {

ProgressScope::ProgressScope(std::function<bool()> poll) : poll_(std::move(poll)), outer_(detail::g_scope) {
    detail::g_scope = this;
}

ProgressScope::~ProgressScope() {
    detail::g_scope = outer_;
}

} // namespace db
