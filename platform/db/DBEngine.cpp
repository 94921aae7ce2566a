/*
 * Manages workspaces, the databases opened in them, and operations on whole database files.
 * Opening a database resolves its path to a device and inode key, then shares a fitting live
 * connection of the workspace or makes a new one. Transaction depth is counted in a state object
 * that the workspace shares with its connections, and commits and rollbacks act on the connections
 * that have reached that depth. The engine is a single instance that owns the workspaces. Its
 * operations that delete, rename or replace a file first check the paths, then flush pending work
 * and take an exclusive hold, and sync the folder once the change is made.
 */
#include "platform/db/DBEngine.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/LockFile.h"
#include "platform/db/Registry.h"
#include "platform/db/Values.h"
#include "platform/fs/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

using detail::CommitQuietly;
using detail::Connection;
using detail::FileKey;
using detail::LiveOn;

namespace {

// Location checks shared by every entry point: 3044 for a bad folder, 3024 for a missing file.
QFileInfo ExistingFile(const QString& nativePath) {
    QFileInfo fi(nativePath);
    if (nativePath.isEmpty() || fi.fileName().size() > 255)
        Raise(err::InvalidPath, nativePath);
    if (!fi.exists()) {
        if (QFileInfo(fi.absolutePath()).isDir())
            Raise(err::FileNotFound, nativePath);
        Raise(err::InvalidPath, nativePath);
    }
    if (fi.isDir())
        Raise(err::InvalidPath, nativePath);
    return fi;
}

// Device and inode name the file itself, so two paths that lead to it through links or different
// spellings give equal keys. The file must exist; a stat that fails for whatever reason is
// reported as FileNotFound.
FileKey KeyOf(const QString& nativePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        Raise(err::FileNotFound, nativePath);
    return FileKey{st.st_dev, st.st_ino};
}

// The file's contents and its folder entry are synced separately, since syncing a file does not by
// itself make its name durable. What cannot be opened is passed over without an error.
void SyncFileAndFolder(const QString& nativePath) {
    int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    int dfd =
        ::open(QFile::encodeName(QFileInfo(nativePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

QString VersionText(int options) {
    return (options & dbVersion20) ? QStringLiteral("2.0") : QStringLiteral("3.0");
}

void CheckLocale(const QString& locale) {
    if (locale.trimmed().compare(dbLangGeneral, Qt::CaseInsensitive) != 0)
        Raise(err::InvalidArgument, locale);
}

void SyncFolderOf(const QString& nativePath) {
    int dfd =
        ::open(QFile::encodeName(QFileInfo(nativePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// 3045 while a connection or a hold of this process is on the file.
void RefuseLocalUse(const QString& nativePath) {
    // Idle holders are asked first, as their connections and holds would otherwise count as use in
    // the two tests below.
    Engine::Instance().LetIdleHoldersGo();
    const QFileInfo fi(nativePath);
    // The target of a rename may not exist yet and then has no key to look up, so this test is
    // skipped for it; the holds are still counted by path.
    if (fi.exists() && !LiveOn(KeyOf(fi.canonicalFilePath())).empty())
        Raise(err::FileInUse, nativePath);
    if (detail::LocalHolds(nativePath) > 0)
        Raise(err::FileInUse, nativePath);
}

// An exclusive hold on a file that this process does not use.
FileHoldPtr HoldAlone(const QString& nativePath) {
    // The hold lasts as long as the returned pointer, so callers keep it in a local variable until
    // their work on the file is finished.
    Engine::Instance().FlushAll();
    RefuseLocalUse(nativePath);
    return detail::AcquireHold(nativePath, LockMode::Exclusive);
}

// Opening the file once rolls back a journal that a crashed writer left, which would otherwise stay
// behind under the old name (or be played onto another file under the new one).
void SettleJournal(const QString& nativePath) {
    if (!QFileInfo::exists(nativePath + QStringLiteral("-journal")))
        return;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(nativePath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
        sqlite3_exec(raw, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    // A failed open can still leave a handle that has to be closed, and closing a null one does
    // nothing.
    sqlite3_close_v2(raw);
}

// Maps the errno of a failed file call to a database error and keeps the number in the detail.
// Codes not listed become DiskOrNetwork.
[[noreturn]] void RaiseFileErrno(int e, const QString& path) {
    ErrorDetail d;
    d.object = path;
    d.sysErrno = e;
    if (e == ENOSPC || e == EDQUOT)
        Raise(err::DiskFull, d);
    if (e == EACCES || e == EPERM || e == EROFS)
        Raise(err::CannotOpenForWriting, d);
    if (e == ENOENT)
        Raise(err::FileNotFound, d);
    if (e == EXDEV || e == ENOTDIR || e == ENAMETOOLONG)
        Raise(err::InvalidPath, d);
    Raise(err::DiskOrNetwork, d);
}

// Accepts a name that cannot change the folder it is joined to. The test for a leading dot covers
// "." and ".." as well as hidden files, while "a..b" passes; separators, colons and control
// characters are refused.
bool BareFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.size() > 255)
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

// The refusals that a compaction and a repair share, before either touches a file: a locale other
// than ours, a missing source or one that a database of this process has open, a target folder that
// does not exist, a target that does. The canonical path of the source.
QString CheckRebuild(const QString& source, const QString& target, const QString& locale) {
    Engine::Instance().LetIdleHoldersGo();
    if (!locale.isEmpty())
        CheckLocale(locale);
    QFileInfo fi = ExistingFile(source);
    const QString canonical = fi.canonicalFilePath();
    // A connection without open handles does not count as use here, so a database that has been
    // closed does not block the rebuild.
    for (auto& c : LiveOn(KeyOf(canonical)))
        if (c->handles > 0)
            Raise(err::FileInUse, source);
    QFileInfo ti(target);
    if (!QFileInfo(ti.absolutePath()).isDir())
        Raise(err::InvalidPath, target);
    if (ti.exists())
        Raise(err::DatabaseExists, target);
    return canonical;
}

} // namespace

// --- Workspace ---

Workspace::Workspace(QString name, QString user)
    : state_(std::make_shared<detail::WorkspaceState>()), user_(std::move(user)) {
    state_->name = std::move(name);
}

// An exception leaving a destructor would end the program, so a database error from Close is
// logged instead.
Workspace::~Workspace() {
    try {
        Close();
    } catch (const basic::Error& e) {
        qWarning() << "db: closing workspace" << state_->name << ":" << e.what();
    }
}

const QString& Workspace::Name() const {
    return state_->name;
}

void Workspace::CheckOpen() const {
    if (state_->closed)
        Raise(err::ObjectClosed, state_->name);
}

// Several databases can share one connection, so each connection is listed once, in the order of
// the first open database using it; without that, a commit or rollback loop could act twice on the
// same one. The shared pointers keep the connections alive while the caller works through them.
std::vector<std::shared_ptr<Connection>> Workspace::LiveConnections() const {
    std::vector<std::shared_ptr<Connection>> out;
    for (auto& w : databases_) {
        auto d = w.lock();
        if (!d || !d->IsOpen())
            continue;
        auto c = d->Conn();
        if (std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    }
    return out;
}

DatabasePtr Workspace::OpenDatabaseNative(const QString& nativePath, bool exclusive, bool readOnly) {
    return OpenNative(nativePath, exclusive, readOnly, false);
}

DatabasePtr Workspace::OpenDatabaseToReadNative(const QString& nativePath, bool exclusive) {
    return OpenNative(nativePath, exclusive, true, true);
}

// Looks through the live connections on the same file before making one. Exclusive use clashes in
// both directions, whichever workspace the other connection belongs to. checkOnUse takes effect on
// a new connection; a reused one keeps its own setting.
DatabasePtr Workspace::OpenNative(const QString& nativePath, bool exclusive, bool readOnly, bool checkOnUse) {
    CheckOpen();
    if (exclusive)
        Engine::Instance().LetIdleHoldersGo();
    QFileInfo fi = ExistingFile(nativePath);
    const QString canonical = fi.canonicalFilePath();
    const FileKey key = KeyOf(canonical);
    std::shared_ptr<Connection> reuse;
    for (auto& c : LiveOn(key)) {
        if (c->handles <= 0)
            continue;
        if (exclusive || c->Exclusive())
            Raise(err::FileInUse, nativePath);
        // A writable connection also serves a read-only request, but a read-only one does not
        // serve a request to write: that gets a connection of its own.
        if (c->Workspace() == state_ && (!c->ReadOnly() || readOnly))
            reuse = c;
    }
    if (!reuse) {
        detail::ConnectionOptions o;
        o.exclusive = exclusive;
        o.readOnly = readOnly;
        o.checkOnUse = checkOnUse;
        reuse = std::make_shared<Connection>(canonical, key, state_, o);
        detail::Register(reuse);
    }
    auto db = std::make_shared<Database>(reuse, nativePath, exclusive, readOnly);
    // The workspace holds its databases weakly, so entries whose database is gone are swept out at
    // each opening.
    std::erase_if(databases_, [](const std::weak_ptr<Database>& w) { return w.expired(); });
    databases_.push_back(db);
    return db;
}

DatabasePtr Workspace::OpenDatabaseInFolderNative(const QString& nativeFolder, const QString& fileName,
                                                  bool exclusive, bool readOnly) {
    if (!BareFileName(fileName))
        Raise(err::InvalidPath, fileName);
    const QDir folder(nativeFolder);
    const QString path = folder.filePath(fileName);
    // This is empty when the folder does not exist, which is refused below. For a link in /data
    // that leads to /other/x, the canonical parent is /other, not /data, and the opening is
    // refused. A missing file passes this test and is reported by ExistingFile.
    const QString canonicalFolder = folder.canonicalPath();
    const QFileInfo fi(path);
    // A link inside the folder must not lead out of it.
    if (canonicalFolder.isEmpty() ||
        (fi.exists() && QFileInfo(fi.canonicalFilePath()).absolutePath() != canonicalFolder))
        Raise(err::InvalidPath, path);
    return OpenDatabaseNative(path, exclusive, readOnly);
}

DatabasePtr Workspace::CreateDatabaseNative(const QString& nativePath, const QString& locale, int options) {
    CheckOpen();
    CheckLocale(locale);
    QFileInfo fi(nativePath);
    if (nativePath.isEmpty() || !QFileInfo(fi.absolutePath()).isDir() || fi.fileName().size() > 255)
        Raise(err::InvalidPath, nativePath);
    if (fi.exists())
        Raise(err::DatabaseExists, nativePath);
    {
        QFile f(nativePath);
        // NewOnly makes creation fail if the file has appeared since the test above, so a file
        // made by someone else is not overwritten; that case is reported as DatabaseExists.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (f.exists())
                Raise(err::DatabaseExists, nativePath);
            Raise(err::CannotOpenForWriting, nativePath);
        }
    }
    // The canonical path can be asked for only now, because Qt returns an empty one for a file
    // that does not exist.
    const QString canonical = QFileInfo(nativePath).canonicalFilePath();
    try {
        detail::ConnectionOptions o;
        o.exclusive = true;
        o.create = true;
        o.version = VersionText(options);
        o.locale = dbLangGeneral;
        auto conn = std::make_shared<Connection>(canonical, KeyOf(canonical), state_, o);
        detail::Register(conn);
        auto db = std::make_shared<Database>(conn, nativePath, true, false);
        databases_.push_back(db);
        return db;
    } catch (...) {
        // The file was created a few lines up, so removing it on failure takes away nothing that
        // was there before, and a second attempt does not meet DatabaseExists.
        QFile::remove(canonical);
        throw;
    }
}

// Up to five levels may nest; a sixth call raises. Apart from settling earlier writes, only the
// count is raised here: CommitTrans and Rollback later pick the connections whose Applied() equals
// it.
void Workspace::BeginTrans() {
    CheckOpen();
    if (state_->depth >= 5)
        Raise(err::TooManyTransactions);
    // Writes made before the transaction are final: a rollback must not undo them.
    for (auto& c : LiveConnections())
        c->CommitImplicit();
    // The immediate flag belongs to the outermost level: it is reset when depth goes from 0 to 1,
    // and nested levels leave it as they find it.
    if (++state_->depth == 1)
        state_->immediate = false;
}

void Workspace::BeginImmediateTrans() {
    BeginTrans();
    if (state_->depth == 1)
        state_->immediate = true;
}

void Workspace::CommitTrans() {
    CheckOpen();
    if (state_->depth == 0)
        Raise(err::NoTransaction);
    // The files commit in the order they were opened; callers whose rows in one file point to rows
    // of another open the pointed-to file first, so that a failure between two commits leaves rows
    // nothing points to rather than pointers to nothing.
    for (auto& c : LiveConnections())
        if (c->Applied() == state_->depth)
            c->CommitLevel(); // a failure leaves the level open for the caller to retry or roll back
    // Reached only when no commit has thrown. After a failure the depth still stands, so a second
    // CommitTrans or a Rollback works on the same level.
    --state_->depth;
}

void Workspace::Rollback() {
    CheckOpen();
    if (state_->depth == 0)
        Raise(err::NoTransaction);
    for (auto& c : LiveConnections())
        if (c->Applied() == state_->depth)
            c->RollbackLevel();
    --state_->depth;
}

// Commits from the innermost level outwards: a depth of 3 takes three rounds. A commit that throws
// ends the loop with the remaining levels still open.
void Workspace::CommitAll() {
    while (state_->depth > 0)
        CommitTrans();
}

bool Workspace::InTransaction() const {
    return state_->depth > 0;
}
int Workspace::TransactionLevel() const {
    return state_->depth;
}

int Workspace::DatabaseCount() const {
    int n = 0;
    for (auto& w : databases_)
        if (auto d = w.lock(); d && d->IsOpen())
            ++n;
    return n;
}

// The index counts open databases from zero, so it shifts when an earlier one closes: with entries
// open, closed, open, index 1 is the third entry. An index out of range, including a negative one,
// raises ItemNotFound.
DatabasePtr Workspace::Databases(int i) const {
    int n = 0;
    for (auto& w : databases_)
        if (auto d = w.lock(); d && d->IsOpen())
            if (n++ == i)
                return d;
    Raise(err::ItemNotFound, QString::number(i));
}

void Workspace::Close() {
    if (state_->closed)
        return;
    for (auto& c : LiveConnections()) {
        // Open transaction levels are rolled back, not committed, one at a time until none is
        // left. A failing rollback is logged and ends the loop for this connection, so that the
        // others are still closed.
        while (c->Applied() > 0) {
            try {
                c->RollbackLevel();
            } catch (const basic::Error& e) {
                qWarning() << "db: rollback at workspace close failed:" << e.what();
                break;
            }
        }
        CommitQuietly(*c);
    }
    state_->depth = 0;
    for (auto& w : databases_)
        if (auto d = w.lock())
            d->Close();
    databases_.clear();
    state_->closed = true;
    // This has to come last: it drops the engine's shared pointer, which may be the last one to
    // this workspace. As closed is already set, the destructor's own Close then returns at once.
    Engine::Instance().Forget(this);
}

// --- Engine ---

Engine::Engine() {
    fs::OnHeldWhileIdle([this] { LetIdleHoldersGo(); });
}

Engine::~Engine() {
    // The callback registered in the constructor captures this engine, so it is taken back before
    // anything is torn down.
    fs::OnHeldWhileIdle({});
    // A workspace that ends here tells the engine (Forget): the list it is taken out of is an
    // empty one, not the one being destroyed.
    std::vector<WorkspacePtr> ending;
    ending.swap(workspaces_);
    ending.clear();
}

// Functions are called in the order they were added, possibly many times. What they capture has to
// stay valid for as long as the engine may call them.
void Engine::OnWantedAlone(std::function<void()> letGo) {
    idleHolders_.push_back(std::move(letGo));
}

void Engine::LetIdleHoldersGo() {
    for (const auto& letGo : idleHolders_)
        letGo();
}

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

int Engine::WorkspaceCount() const {
    return int(workspaces_.size());
}

// Index 0 stands for the default workspace, which is made on demand and put in front. If it was
// closed and one other workspace remains, asking for 0 creates it anew and the other moves to
// index 1.
WorkspacePtr Engine::Workspaces(int i) {
    if (i == 0 &&
        (workspaces_.empty() || workspaces_.front()->Name() != QLatin1String("#Default Workspace#"))) {
        workspaces_.insert(
            workspaces_.begin(),
            std::make_shared<Workspace>(QStringLiteral("#Default Workspace#"), QStringLiteral("admin")));
    }
    if (i < 0 || i >= int(workspaces_.size()))
        Raise(err::ItemNotFound, QString::number(i));
    return workspaces_[size_t(i)];
}

WorkspacePtr Engine::CreateWorkspace(const QString& name, const QString& user, const QString&) {
    // Makes sure the default workspace exists first, so that the new one does not take index 0.
    Workspaces(0);
    auto ws = std::make_shared<Workspace>(name, user);
    workspaces_.push_back(ws);
    return ws;
}

void Engine::Forget(Workspace* ws) {
    std::erase_if(workspaces_, [ws](const WorkspacePtr& p) { return p.get() == ws; });
}

void Engine::Idle() {
    // A progress poll lets events run while a statement is stepping: nothing can commit then.
    if (detail::InsideProgressPoll())
        return;
    FlushAll();
}

void Engine::FlushAll() {
    detail::FlushAll();
}

FileHoldPtr Engine::LockFileNative(const QString& nativePath, LockMode mode) {
    // Shared modes can live beside an idle holder; an exclusive hold needs it gone.
    if (mode == LockMode::Exclusive)
        LetIdleHoldersGo();
    return detail::AcquireHold(nativePath, mode);
}

std::vector<LockHolder> Engine::LockHoldersNative(const QString& nativePath) {
    return detail::OtherHolders(nativePath);
}

int Engine::RemoveStaleLockFilesNative(const QString& nativeFolder) {
    return detail::RemoveStaleLockFiles(nativeFolder);
}

void Engine::DeleteDatabaseFileNative(const QString& nativePath) {
    // Called for its checks alone, so that a bad path or a missing file is reported before any
    // hold is taken.
    ExistingFile(nativePath);
    auto hold = HoldAlone(nativePath);
    const QByteArray enc = QFile::encodeName(nativePath);
    if (::unlink(enc.constData()) != 0)
        RaiseFileErrno(errno, nativePath);
    // A journal without its database would be played onto the next file of that name.
    ::unlink((enc + "-journal").constData());
    SyncFolderOf(nativePath);
}

void Engine::RenameDatabaseFileNative(const QString& from, const QString& to) {
    ExistingFile(from);
    const QFileInfo ti(to);
    if (!QFileInfo(ti.absolutePath()).isDir())
        Raise(err::InvalidPath, to);
    if (ti.exists())
        Raise(err::DatabaseExists, to);
    auto holdFrom = HoldAlone(from);
    // The new name is held as well, although no file is there yet.
    auto holdTo = HoldAlone(ti.absoluteFilePath());
    // Must happen before the rename, because SQLite finds a journal by the database's name.
    SettleJournal(from);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(ti.absoluteFilePath()).constData()) !=
        0)
        RaiseFileErrno(errno, from);
    SyncFolderOf(ti.absoluteFilePath());
    // A move between folders changes two directories, so the one the file left is synced too.
    if (QFileInfo(from).absolutePath() != ti.absolutePath())
        SyncFolderOf(from);
}

void Engine::ReplaceDatabaseFileNative(const QString& target, const QString& newFile) {
    ExistingFile(newFile);
    const QFileInfo ti(target), ni(newFile);
    // Both files must be in the same folder, so that the rename is a single step within one
    // directory and the target name leads to either the old file or the new one.
    if (QFileInfo(ti.absolutePath()).canonicalFilePath() != QFileInfo(ni.absolutePath()).canonicalFilePath())
        Raise(err::InvalidPath, target);
    auto holdNew = HoldAlone(newFile);
    FileHoldPtr holdTarget = HoldAlone(ti.absoluteFilePath());
    SettleJournal(newFile);
    if (ti.exists()) {
        // The target's own journal is settled and then removed; left in place, it would be taken
        // for the journal of the file about to get this name.
        SettleJournal(ti.absoluteFilePath());
        ::unlink(QFile::encodeName(ti.absoluteFilePath() + QStringLiteral("-journal")).constData());
    }
    // The new contents must be on disk before the name points to them, or a power loss after the
    // rename could leave the target incomplete.
    SyncFileAndFolder(ni.absoluteFilePath());
    if (::rename(QFile::encodeName(ni.absoluteFilePath()).constData(),
                 QFile::encodeName(ti.absoluteFilePath()).constData()) != 0)
        RaiseFileErrno(errno, target);
    SyncFolderOf(ti.absoluteFilePath());
}

void Engine::CopyDatabaseFileNative(const QString& source, const QString& target) {
    ExistingFile(source);
    const QFileInfo ti(target);
    if (!QFileInfo(ti.absolutePath()).isDir())
        Raise(err::InvalidPath, target);
    if (ti.exists())
        Raise(err::DatabaseExists, target);
    // Our own pending writes belong in the copy.
    FlushAll();
    const QFileInfo si(source);
    FileHoldPtr sourceHold;
    // When this process already holds the source, that hold is relied on and no second one is
    // taken.
    if (detail::LocalHolds(source) == 0)
        sourceHold = detail::AcquireHold(source, LockMode::ReadOnly);
    auto targetHold = detail::AcquireHold(ti.absoluteFilePath(), LockMode::Exclusive);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    auto closeBoth = [&] {
        sqlite3_close_v2(from);
        sqlite3_close_v2(to);
    };
    int rc = sqlite3_open_v2(QFile::encodeName(si.canonicalFilePath()).constData(), &from,
                             SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(ti.absoluteFilePath()).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        closeBoth();
        QFile::remove(ti.absoluteFilePath());
        detail::FailWith(nullptr, rc, target);
    }
    sqlite3_busy_timeout(from, 250);
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    // A step of -1 copies all remaining pages in one call. If the backup could not be started, the
    // error is found on the destination handle.
    rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(to);
    const int finish = b ? sqlite3_backup_finish(b) : SQLITE_OK;
    // SQLITE_DONE is the step's success, and then the result of finishing decides. A step that
    // failed keeps its own code, so a BUSY is not hidden by what finish returns.
    if (rc == SQLITE_DONE)
        rc = finish;
    if (rc != SQLITE_OK) {
        // Read before the handles are closed, since it is asked of the destination handle.
        const int sys = sqlite3_system_errno(to);
        closeBoth();
        QFile::remove(ti.absoluteFilePath());
        ErrorDetail d;
        d.object = source;
        // The low byte of an extended code is the primary one: 266, a failed read, gives 10, a
        // plain I/O error, which ends up as DiskOrNetwork below.
        d.sqliteCode = rc & 0xFF;
        d.extendedCode = rc;
        d.sysErrno = sys;
        Raise((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? err::Locked
              : (rc & 0xFF) == SQLITE_FULL                               ? err::DiskFull
              : (rc & 0xFF) == SQLITE_NOTADB                             ? err::NotADatabase
                                                                         : err::DiskOrNetwork,
              d);
    }
    closeBoth();
    SyncFileAndFolder(ti.absoluteFilePath());
}

void Engine::WithClosedFileNative(const QString& nativePath,
                                  const std::function<void(const QString& nativePath)>& operation) {
    ExistingFile(nativePath);
    // The hold covers the whole operation and is released when it returns or throws.
    auto hold = HoldAlone(nativePath);
    operation(QFileInfo(nativePath).canonicalFilePath());
}

bool Engine::IsInUseNative(const QString& nativePath) {
    LetIdleHoldersGo();
    QFileInfo fi(nativePath);
    if (!fi.exists())
        return false;
    // Connections of this process are looked for first; FileGuard is asked only when there are
    // none.
    if (!LiveOn(KeyOf(fi.canonicalFilePath())).empty())
        return true;
    return detail::FileGuard::IsInUse(fi.canonicalFilePath());
}

void Engine::CompactDatabaseNative(const QString& source, const QString& target, const QString& locale,
                                   int options) {
    const QString canonical = CheckRebuild(source, target, locale);
    const QFileInfo ti(target);
    // Holding the source exclusively keeps other processes out for the whole copy.
    detail::ConnectionOptions o;
    o.exclusive = true;
    o.readOnly = false;
    auto src = std::make_shared<Connection>(canonical, KeyOf(canonical), nullptr, o);
    // From here on, a file at the target is ours: it did not exist a moment ago.
    try {
        // VACUUM INTO writes a compacted copy to the new file and leaves the source as it is.
        src->Exec(QStringLiteral("VACUUM INTO ?1"), {ti.absoluteFilePath()});
        detail::ConnectionOptions to;
        to.exclusive = true;
        auto dst =
            std::make_shared<Connection>(ti.absoluteFilePath(), KeyOf(ti.absoluteFilePath()), nullptr, to);
        {
            // The inner block ends the statement before dst is reset below. The check gives a
            // single row "ok" when it finds nothing wrong; other text, or no row, fails the
            // compaction.
            detail::Stmt check = dst->Prepare(QStringLiteral("PRAGMA quick_check"));
            if (!check.Step() || QString::fromUtf8(reinterpret_cast<const char*>(
                                     sqlite3_column_text(check.get(), 0))) != QLatin1String("ok"))
                Raise(err::Corrupt, target);
        }
        if (dst->Version() != VersionText(options)) {
            dst->SetVersion(VersionText(options));
            dst->CommitImplicit();
        }
        // The connection is closed before the sync, so that what it still writes on closing is
        // covered.
        dst.reset();
        SyncFileAndFolder(ti.absoluteFilePath());
    } catch (...) {
        QFile::remove(ti.absoluteFilePath());
        throw;
    }
}

} // namespace db

namespace db {

namespace detail {
void Salvage(Connection& from, Connection& to, RepairReport& report);
}

// Opens the source in salvage mode and tests it. A sound file goes through the ordinary
// compaction; a damaged one has its rows carried into a newly created database, and the report
// says so.
RepairReport Engine::RepairDatabaseNative(const QString& source, const QString& target, const QString& locale,
                                          int options) {
    const QString canonical = CheckRebuild(source, target, locale);
    const QFileInfo ti(target);
    RepairReport report;
    {
        detail::ConnectionOptions o;
        o.exclusive = true;
        // Lets the connection open on a damaged catalogue, which it then mends where it would
        // otherwise raise Corrupt.
        o.salvage = true;
        auto src = std::make_shared<Connection>(canonical, KeyOf(canonical), nullptr, o);
        // A catalogue that had to be mended is damage the compaction would copy as it is.
        bool sound = false;
        try {
            // The argument 1 stops the check at the first problem, which is enough to choose
            // between compacting and salvaging.
            detail::Stmt check = src->Prepare(QStringLiteral("PRAGMA integrity_check(1)"));
            sound = check.Step() && detail::ColumnRaw(check.get(), 0).toString() == QLatin1String("ok") &&
                    !src->CatalogueMended();
        } catch (const basic::Error& e) {
            // Corruption that surfaces as an error counts as damage and leaves sound false. Other
            // errors, such as a busy file, say nothing about its state and go to the caller.
            if (e.Number() != err::Corrupt)
                throw;
        }
        if (!sound) {
            report.damaged = true;
            qWarning() << "db:" << source << "is damaged; its rows are salvaged into" << target;
            {
                QFile f(ti.absoluteFilePath());
                if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    Raise(err::CannotOpenForWriting, target);
            }
            const QString out = ti.absoluteFilePath();
            try {
                detail::ConnectionOptions to;
                to.exclusive = true;
                to.create = true;
                to.version = VersionText(options);
                to.locale = dbLangGeneral;
                auto dst = std::make_shared<Connection>(out, KeyOf(out), nullptr, to);
                detail::Salvage(*src, *dst, report);
                dst->CommitImplicit();
                dst.reset();
                SyncFileAndFolder(out);
            } catch (...) {
                // Past the NewOnly open above, the target is this call's own file, so a failed
                // salvage removes it and leaves no partial database behind.
                QFile::remove(out);
                throw;
            }
            return report;
        }
    }
    // The block above has ended, and with it src and its exclusive use of the source, so the
    // compaction can open the file itself.
    CompactDatabaseNative(source, target, locale, options);
    return report;
}

} // namespace db
