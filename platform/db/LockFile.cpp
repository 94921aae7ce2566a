/*
 * Keeps connections, in this process and in others, from opening a database file in conflicting
 * ways, by means of a lock file beside it. AcquireHold finds or opens one State per held file and
 * counts a FileHold on it; the last FileHold to go releases the locks. Byte 0 carries the shared
 * or exclusive lock that decides, while a slot byte and a record tell others who the holder is.
 * Locks are worth something only while the descriptor and the path lead to the same inode, so
 * OpenState checks that after locking and Revalidate checks it again later.
 */
#include "platform/db/LockFile.h"

#include "platform/basic/Clock.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtDebug>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// Slot k, from 1 to 255, is the lock on byte k, and its record starts at kRecords + kRecordSize *
// k: that of slot 3 starts at 4096 + 384 = 4480.
constexpr off_t kOpenByte = 0;
constexpr int kSlots = 255;
constexpr off_t kRecords = 4096;
constexpr int kRecordSize = 128;
constexpr char kSep = '\x1f';

// Locks of the open file description, not of the process: probing a lock file through a second
// descriptor and closing it never drops the locks this process holds through its own.
bool SetLock(int fd, short type, off_t at) {
    // The empty braces matter: the kernel refuses a lock of an open file description when l_pid is
    // not zero.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A probe for a write lock meets shared and exclusive locks alike. Locks taken through this same
// descriptor do not count, but those this process holds through another one do. A failed probe
// reads as unlocked.
bool LockedByOthers(int fd, off_t at, short type = F_WRLCK) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool SameInode(int fd, const QByteArray& encodedPath) {
    struct stat a {
    }, b{};
    if (::fstat(fd, &a) != 0 || ::stat(encodedPath.constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameInode(int fd, const QString& path) {
    return SameInode(fd, QFile::encodeName(path));
}

QChar ModeLetter(LockMode m) {
    return m == LockMode::Exclusive ? QLatin1Char('X')
           : m == LockMode::Shared  ? QLatin1Char('S')
                                    : QLatin1Char('R');
}

QByteArray RecordOf(const LockHolder& h) {
    // Each name keeps at most 48 bytes, so that the record always holds the process and mode.
    auto cut = [](const QString& s) {
        QByteArray b = s.toUtf8();
        // A separator inside a name would shift the fields that ParseRecord splits.
        b.replace(kSep, '?');
        while (b.size() > 48)
            b = QString::fromUtf8(b.left(b.size() - 1)).toUtf8().left(48);
        return b;
    };
    QByteArray r = cut(h.user) + kSep + cut(h.machine) + kSep + QByteArray::number(qlonglong(h.pid)) + kSep +
                   QString(h.mode).toLatin1() + kSep +
                   QByteArray::number(qlonglong(h.since.toSecsSinceEpoch()));
    // Two names of 48 bytes, a process id of 7 digits, the mode letter, 10 digits of seconds and
    // four separators make 118 bytes; zeros fill the other 10, so a write covers the slot's
    // earlier record completely.
    r = r.left(kRecordSize);
    r.append(QByteArray(kRecordSize - r.size(), '\0'));
    return r;
}

std::optional<LockHolder> ParseRecord(const QByteArray& raw) {
    QByteArray r = raw;
    const int end = r.indexOf('\0');
    if (end >= 0)
        r.truncate(end);
    const QList<QByteArray> parts = r.split(kSep);
    // A slot wiped by Release starts with a zero byte, so it gives a single empty part and ends
    // here.
    if (parts.size() < 5)
        return std::nullopt;
    LockHolder h;
    h.user = QString::fromUtf8(parts[0]);
    h.machine = QString::fromUtf8(parts[1]);
    h.pid = parts[2].toLongLong();
    h.mode = parts[3].isEmpty() ? QChar() : QChar(QLatin1Char(parts[3][0]));
    h.since = QDateTime::fromSecsSinceEpoch(parts[4].toLongLong());
    return h;
}

std::vector<LockHolder> HoldersOn(int fd) {
    std::vector<LockHolder> out;
    for (int k = 1; k <= kSlots; ++k) {
        // The lock decides, not the record: a process that died has lost its locks but left its
        // record.
        if (!LockedByOthers(fd, k))
            continue;
        QByteArray raw(kRecordSize, '\0');
        if (::pread(fd, raw.data(), kRecordSize, kRecords + off_t(kRecordSize) * k) <= 0)
            continue;
        if (auto h = ParseRecord(raw))
            out.push_back(*h);
    }
    return out;
}

[[noreturn]] void RaiseHeldBy(const QString& path, const std::vector<LockHolder>& holders) {
    ErrorDetail d;
    d.object = path;
    if (!holders.empty()) {
        d.user = holders.front().user;
        d.machine = holders.front().machine;
    }
    Raise(err::OpenedByOtherUser, d);
}

} // namespace

// One per held file in this process, shared by its FileHolds. `holds` counts them and `exclusive`
// those that exclude others; AcquireHold and Upgrade see to it that an exclusive hold is the only
// one.
struct FileHold::State {
    QString path;    // the held file, canonical
    QString sidecar; // its lock file
    QByteArray sidecarName; // the lock file's name as the system takes it, checked at every commit
    int fd = -1;     // -1: a reader in a folder without a lock file
    bool writable = false;
    // Stays -1 when the lock file is open for reading only or all slots are taken; the file is
    // then held without a record.
    int slot = -1;
    int holds = 0;
    int exclusive = 0;
    LockMode recorded = LockMode::ReadOnly; // the mode of this process's record
    std::optional<fs::FileLock> mark;       // the file layer's in-use mark, for its deletions and renames

    ~State() { Release(); }

    void WriteRecord(LockMode mode) {
        // Set before the early return, so that Revalidate can still write the record if it gets a
        // slot on a new lock file.
        recorded = mode;
        if (slot < 0 || !writable)
            return;
        LockHolder me = detail::SelfHolder();
        me.mode = ModeLetter(mode);
        const QByteArray rec = RecordOf(me);
        if (::pwrite(fd, rec.constData(), kRecordSize, kRecords + off_t(kRecordSize) * slot) != kRecordSize)
            qWarning() << "db: lock record not written in" << sidecar;
    }

    void Revalidate() {
        // The locks belong to the inode, not to the name. Once the name leads elsewhere, another
        // process could lock the new file without meeting ours.
        if (fd < 0 || !writable || SameInode(fd, sidecarName))
            return;
        qWarning() << "db: lock file" << sidecar << "was removed or replaced while held; taking it again";
        const QByteArray enc = QFile::encodeName(sidecar);
        ErrorDetail d;
        d.object = path;
        d.subReason = kLockLost;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int nfd = ::open(enc.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (nfd < 0) {
                d.sysErrno = errno;
                Raise(err::DiskOrNetwork, d);
            }
            // Asks for the same strength as before. On failure the state keeps its old descriptor
            // and the caller gets an error marked kLockLost.
            if (!SetLock(nfd, exclusive > 0 ? F_WRLCK : F_RDLCK, kOpenByte)) {
                const std::vector<LockHolder> holders = HoldersOn(nfd);
                ::close(nfd);
                if (!holders.empty()) {
                    d.user = holders.front().user;
                    d.machine = holders.front().machine;
                }
                qWarning() << "db: lock of" << path << "lost to another process";
                Raise(err::DiskOrNetwork, d);
            }
            if (!SameInode(nfd, sidecar)) {
                ::close(nfd);
                continue;
            }
            int newSlot = -1;
            for (int k = 1; k <= kSlots && newSlot < 0; ++k)
                if (SetLock(nfd, F_WRLCK, k))
                    newSlot = k;
            // The old descriptor's locks sit on a file that nobody can find any more.
            ::close(fd);
            // Swapped in only once byte 0 of the new file is locked. The slot may differ from the
            // old one, so the record is written anew.
            fd = nfd;
            slot = newSlot;
            WriteRecord(recorded);
            return;
        }
        Raise(err::DiskOrNetwork, d);
    }

    void Release() {
        mark.reset();
        if (fd < 0)
            return;
        if (slot >= 0 && writable) {
            // The record is wiped while the slot is still locked: after the unlock another process
            // may take the slot, and a late wipe would erase its record.
            const QByteArray zeros(kRecordSize, '\0');
            (void)!::pwrite(fd, zeros.constData(), kRecordSize, kRecords + off_t(kRecordSize) * slot);
            SetLock(fd, F_UNLCK, slot);
        }
        SetLock(fd, F_UNLCK, kOpenByte);
        // Nobody else holds the file: the lock file goes, removed while locked so that an opener
        // racing with us sees a different inode and starts again.
        if (writable && SetLock(fd, F_WRLCK, kOpenByte) && SameInode(fd, sidecar))
            ::unlink(QFile::encodeName(sidecar).constData());
        ::close(fd);
        fd = -1;
    }
};

namespace {

// Every lock file this process holds, by the path of the held file.
QHash<QString, std::weak_ptr<FileHold::State>>& Holds() {
    static QHash<QString, std::weak_ptr<FileHold::State>> h;
    return h;
}

// Symbolic links are resolved, so that two paths to one file find the same State. A file that does
// not exist has no canonical path and goes by its absolute one.
QString CanonicalOf(const QString& nativePath) {
    const QFileInfo fi(nativePath);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

std::shared_ptr<FileHold::State> LocalState(const QString& canonical) {
    auto it = Holds().find(canonical);
    if (it == Holds().end())
        return nullptr;
    auto s = it->lock();
    if (!s || s->holds <= 0) {
        Holds().erase(it);
        return nullptr;
    }
    return s;
}

// Opens and locks, but leaves `holds` at 0 and the record unwritten; AcquireHold does both.
std::shared_ptr<FileHold::State> OpenState(const QString& canonical, LockMode mode) {
    auto st = std::make_shared<FileHold::State>();
    st->path = canonical;
    st->sidecar = LockFilePathOf(canonical);
    st->sidecarName = QFile::encodeName(st->sidecar);
    const QByteArray& enc = st->sidecarName;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(enc.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        bool writable = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            // An existing lock file may still be readable, which is enough for a shared lock on
            // byte 0 but not for a slot, whose write lock needs a writable descriptor.
            fd = ::open(enc.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 && mode == LockMode::ReadOnly)
                return st; // nothing can write in this folder: a reader needs no lock
        }
        if (fd < 0 || (!writable && mode != LockMode::ReadOnly)) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            ErrorDetail d;
            d.object = canonical;
            d.sysErrno = e;
            Raise(err::CannotLock, d);
        }
        // ReadOnly and Shared take the same lock and so coexist; either one keeps an exclusive
        // opener out.
        const short type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
        if (!SetLock(fd, type, kOpenByte)) {
            std::vector<LockHolder> holders = HoldersOn(fd);
            ::close(fd);
            RaiseHeldBy(canonical, holders);
        }
        if (!SameInode(fd, st->sidecar)) {
            // Removed or replaced by its last holder meanwhile: the lock is on a dead file.
            ::close(fd);
            continue;
        }
        st->fd = fd;
        st->writable = writable;
        if (writable) {
            for (int k = 1; k <= kSlots; ++k)
                if (SetLock(fd, F_WRLCK, k)) {
                    st->slot = k;
                    break;
                }
        }
        return st;
    }
    Raise(err::CannotLock, canonical);
}

} // namespace

// The ending is appended, not substituted: data.mdb gives data.mdb.ldb. RemoveStaleLockFiles cuts
// those 4 characters off again.
QString LockFilePathOf(const QString& nativePath) {
    return nativePath + QStringLiteral(".ldb");
}

FileHold::FileHold(std::shared_ptr<State> state, LockMode mode) : state_(std::move(state)), mode_(mode) {}

FileHold::~FileHold() {
    if (!state_)
        return;
    --state_->holds;
    if (mode_ == LockMode::Exclusive)
        --state_->exclusive;
    if (state_->holds <= 0) {
        Holds().remove(state_->path);
        state_->Release();
    }
}

const QString& FileHold::NativePath() const {
    return state_->path;
}

void FileHold::Upgrade() {
    if (mode_ == LockMode::Exclusive)
        return;
    // Other holds of this process share the descriptor, so the kernel would grant the lock despite
    // them; they have to be counted here.
    if (state_->holds > 1)
        Raise(err::FileInUse, state_->path);
    if (state_->fd < 0 || !state_->writable)
        Raise(err::CannotLock, state_->path);
    // Turns the shared lock into an exclusive one in place. If others hold the file, the shared
    // lock stays, and the error leaves out this process, whose slot is locked through the same
    // descriptor.
    if (!SetLock(state_->fd, F_WRLCK, kOpenByte))
        RaiseHeldBy(state_->path, HoldersOn(state_->fd));
    mode_ = LockMode::Exclusive;
    ++state_->exclusive;
    state_->WriteRecord(mode_);
}

void FileHold::Revalidate() {
    state_->Revalidate();
}

void FileHold::Downgrade() {
    if (mode_ != LockMode::Exclusive)
        return;
    // The hold ends as Shared even when it was ReadOnly before Upgrade.
    SetLock(state_->fd, F_RDLCK, kOpenByte);
    mode_ = LockMode::Shared;
    --state_->exclusive;
    state_->WriteRecord(mode_);
}

namespace detail {

// User and machine names are looked up once, process id and time at each call. The mode is left
// for WriteRecord to fill in.
LockHolder SelfHolder() {
    static const LockHolder self = [] {
        LockHolder h;
        if (const passwd* pw = ::getpwuid(::geteuid()))
            h.user = QString::fromLocal8Bit(pw->pw_name);
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            h.machine = QString::fromLocal8Bit(host);
        return h;
    }();
    LockHolder h = self;
    h.pid = ::getpid();
    h.since = basic::Clock::Current().Now();
    return h;
}

FileHoldPtr AcquireHold(const QString& nativePath, LockMode mode) {
    const QString canonical = CanonicalOf(nativePath);
    std::shared_ptr<FileHold::State> st = LocalState(canonical);
    if (st) {
        // The kernel cannot tell holds on one descriptor apart, so conflicts inside the process
        // are settled here: beside a Shared hold another Shared or ReadOnly one passes, an
        // Exclusive one raises.
        if (mode == LockMode::Exclusive || st->exclusive > 0)
            Raise(err::FileInUse, nativePath);
        if (mode == LockMode::Shared && st->fd >= 0 && !st->writable)
            Raise(err::CannotLock, nativePath);
        if (mode == LockMode::Shared && st->fd < 0)
            Raise(err::CannotLock, nativePath);
    } else {
        st = OpenState(canonical, mode);
        Holds().insert(canonical, st);
    }
    ++st->holds;
    if (mode == LockMode::Exclusive)
        ++st->exclusive;
    // Later holds share the record and the mark of the first.
    if (st->holds == 1) {
        st->WriteRecord(mode);
        // The file layer's mark keeps its own deletions and renames off a held file; it denies
        // nobody, exclusion is the lock file's business.
        try {
            st->mark.emplace(fs::FileLock::AcquireNative(canonical, fs::Access::Read, fs::Share::Shared));
        } catch (const basic::Error&) {
            // A file opened through the file layer with a share mode that denies readers.
        }
    }
    return std::make_unique<FileHold>(st, mode);
}

std::vector<LockHolder> OtherHolders(const QString& nativePath) {
    const QString canonical = CanonicalOf(nativePath);
    // Through the State's own descriptor this process's slot does not show as locked, which leaves
    // only the others.
    if (auto st = LocalState(canonical); st && st->fd >= 0)
        return HoldersOn(st->fd);
    const int fd = ::open(QFile::encodeName(LockFilePathOf(canonical)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<LockHolder> out = HoldersOn(fd);
    ::close(fd);
    return out;
}

int LocalHolds(const QString& nativePath) {
    auto st = LocalState(CanonicalOf(nativePath));
    return st ? st->holds : 0;
}

bool HeldByAnyone(const QString& nativePath) {
    const QString canonical = CanonicalOf(nativePath);
    if (LocalState(canonical))
        return true;
    // Opened without O_CREAT, so that asking does not leave a lock file behind.
    const int fd = ::open(QFile::encodeName(LockFilePathOf(canonical)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = LockedByOthers(fd, kOpenByte);
    ::close(fd);
    return held;
}

int RemoveStaleLockFiles(const QString& nativeFolder) {
    QDir dir(nativeFolder);
    int removed = 0;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!fi.fileName().endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive))
            continue;
        const QString held = fi.absoluteFilePath().chopped(4);
        if (LocalState(CanonicalOf(held)))
            continue;
        const QByteArray enc = QFile::encodeName(fi.absoluteFilePath());
        const int fd = ::open(enc.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is granted only when nobody holds byte 0, which is what makes the file stale;
        // as in Release, it is removed while still locked.
        if (SetLock(fd, F_WRLCK, kOpenByte) && SameInode(fd, fi.absoluteFilePath()) &&
            ::unlink(enc.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace detail

} // namespace db
