#include "platform/fs/FileLock.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs {

namespace {

// The marks live far beyond any data (and beyond the lock bytes databases use near 1 GiB), so
// that they never meet a byte-range lock of the file's own format.
constexpr off_t kMarks = off_t(1) << 62;
constexpr off_t kReader = kMarks + 0;
constexpr off_t kWriter = kMarks + 1;
constexpr off_t kDenyRead = kMarks + 2;
constexpr off_t kDenyWrite = kMarks + 3;
constexpr off_t kGate = kMarks + 4;

std::atomic<bool> g_forceFlock{false};

bool Reads(Access a) {
    return a != Access::Write;
}
bool Writes(Access a) {
    return a != Access::Read;
}
bool DeniesRead(Share s) {
    return s == Share::LockRead || s == Share::LockReadWrite;
}
bool DeniesWrite(Share s) {
    return s == Share::LockWrite || s == Share::LockReadWrite;
}

enum class Result { Ok, Busy, Unsupported };

Result SetLock(int fd, short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return Result::Ok;
    if (errno == EAGAIN || errno == EACCES)
        return Result::Busy;
    return Result::Unsupported;
}

// Busy when another open file description holds any lock in the range; locks of `fd`'s own
// description never count.
Result HeldByOthers(int fd, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return Result::Unsupported;
    return fl.l_type == F_UNLCK ? Result::Ok : Result::Busy;
}

bool FdWritable(int fd) {
    const int fl = ::fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_ACCMODE) != O_RDONLY;
}

// The gate makes "take my marks, then look at the others'" one step for every opener that can
// take it; without it (a descriptor that may not write) the order "take, then look" still keeps
// two conflicting openers from both succeeding.
bool TakeGate(int fd) {
    if (!FdWritable(fd))
        return false;
    for (int attempt = 0; attempt < 250; ++attempt) {
        const Result r = SetLock(fd, F_WRLCK, kGate, 1);
        if (r == Result::Ok)
            return true;
        if (r == Result::Unsupported)
            return false;
        const timespec pause{0, 200'000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

void ReleaseGate(int fd) {
    SetLock(fd, F_UNLCK, kGate, 1);
}

bool FlockBusy(int fd, int how = LOCK_EX) {
    if (::flock(fd, how | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

[[noreturn]] void RaiseInUse() {
    basic::Raise(basic::err::PermissionDenied);
}

bool PermissionErrno(int e) {
    return e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY;
}

// What one opener marks on the file: the bytes it takes, by position in kMarks onwards.
struct Wants {
    bool mark[4];
};

Wants WantsOf(Access access, Share share) {
    return Wants{{Reads(access), Writes(access), DeniesRead(share), DeniesWrite(share)}};
}

// The other openers' marks that forbid this one, checked on `fd` (its own description's marks
// never count).
bool ForbiddenByOthers(int fd, Access access, Share share, bool exclusive) {
    auto busy = [&](off_t at, off_t len) { return HeldByOthers(fd, at, len) == Result::Busy; };
    if (exclusive && busy(kReader, 2))
        return true;
    if (Reads(access) && busy(kDenyRead, 1))
        return true;
    if (Writes(access) && busy(kDenyWrite, 1))
        return true;
    if (DeniesRead(share) && busy(kReader, 1))
        return true;
    if (DeniesWrite(share) && busy(kWriter, 1))
        return true;
    // Holders on the fallback (another program on a file system without the marks).
    return FlockBusy(fd, exclusive || share != Share::Shared ? LOCK_EX : LOCK_SH);
}

// Adds an opener's marks to `fd`, where `present` are those its description holds already for
// other openers; a refused opener leaves the description as it found it.
Result TakeMarks(int fd, const Wants& wanted, const Wants& present, Access access, Share share,
                 bool exclusive) {
    const bool gated = TakeGate(fd);
    Result result = Result::Ok;
    bool added[4] = {};
    for (int i = 0; i < 4 && result == Result::Ok; ++i) {
        if (!wanted.mark[i] || present.mark[i])
            continue;
        result = SetLock(fd, F_RDLCK, kMarks + i, 1);
        added[i] = result == Result::Ok;
    }
    if (result == Result::Ok && ForbiddenByOthers(fd, access, share, exclusive))
        result = Result::Busy;
    if (result != Result::Ok)
        for (int i = 0; i < 4; ++i)
            if (added[i])
                SetLock(fd, F_UNLCK, kMarks + i, 1);
    if (gated)
        ReleaseGate(fd);
    return result;
}

int FlockTypeOf(Share share, bool exclusive) {
    return exclusive || share != Share::Shared ? LOCK_EX : LOCK_SH;
}

} // namespace

namespace detail {

// One file this process holds, with the description all its openers share.
struct HeldFile {
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1; // carries the marks of every opener of this process
    // Descriptions opened while the file was held (for an access the shared one lacks, or handed
    // over by a caller): closing them earlier would drop the process's record locks.
    std::vector<int> parked;
    // Whole-file locks instead of the marks (file systems without open-file-description locks).
    bool flockMarks = false;
    int flockType = 0;
    int flockExclusive = 0; // openers that need the exclusive whole-file lock
    int openers = 0;
    int marks[4] = {}; // openers per mark, in the order of Wants
    // Inherited by a forked child: the description and its marks are the parent's, so the child
    // never attaches to it and never takes its marks off.
    bool inherited = false;
};

} // namespace detail

namespace {

using detail::HeldFile;

struct HeldTable {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<HeldFile>> files;
};

HeldTable& Table();

void BeforeFork() {
    Table().mutex.lock();
}
void AfterForkInParent() {
    Table().mutex.unlock();
}
// A forked child is another process: it holds nothing until it opens the file itself.
void AfterForkInChild() {
    HeldTable& t = Table();
    for (auto& [key, held] : t.files)
        held->inherited = true;
    t.files.clear();
    t.mutex.unlock();
}

HeldTable& Table() {
    static HeldTable* table = [] {
        static HeldTable t;
        ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return &t;
    }();
    return *table;
}

std::shared_ptr<HeldFile> FindLocked(HeldTable& t, dev_t dev, ino_t ino) {
    const auto it = t.files.find({dev, ino});
    return it == t.files.end() ? nullptr : it->second;
}

Wants PresentOf(const HeldFile& h) {
    return Wants{{h.marks[0] > 0, h.marks[1] > 0, h.marks[2] > 0, h.marks[3] > 0}};
}

// Windows rules between a new opener and the openers of this process.
bool AllowedBesideOpeners(const HeldFile& h, Access access, Share share, bool exclusive) {
    if (exclusive && h.openers > 0)
        return false;
    if (Reads(access) && h.marks[2] > 0)
        return false;
    if (Writes(access) && h.marks[3] > 0)
        return false;
    if (DeniesRead(share) && h.marks[0] > 0)
        return false;
    return !(DeniesWrite(share) && h.marks[1] > 0);
}

void CountOpener(HeldFile& h, Access access, Share share, bool exclusive, int step) {
    const Wants w = WantsOf(access, share);
    h.openers += step;
    for (int i = 0; i < 4; ++i)
        if (w.mark[i])
            h.marks[i] += step;
    if (h.flockMarks && FlockTypeOf(share, exclusive) == LOCK_EX)
        h.flockExclusive += step;
}

struct Grant {
    std::shared_ptr<HeldFile> held;
    int io = -1;
    Access access = Access::Read;
};

// A new opener of a file this process holds. `handed` is a description the caller opened (or -1);
// it is kept until the last opener lets go, whatever the outcome.
Grant AttachLocked(const std::shared_ptr<HeldFile>& h, int handed, const QString& nativePath, Access access,
                   Share share, const OpenOptions& options) {
    if (handed >= 0)
        h->parked.push_back(handed);
    if (!AllowedBesideOpeners(*h, access, share, options.exclusive))
        RaiseInUse();
    int io = h->fd;
    if (Writes(access) && !FdWritable(h->fd)) {
        if (handed >= 0 && FdWritable(handed)) {
            io = handed;
        } else {
            const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                h->parked.push_back(fd);
                io = fd;
            } else if (options.readIfDenied && PermissionErrno(errno)) {
                access = Access::Read;
            } else {
                RaiseErrno(errno, nativePath);
            }
        }
    }
    if (!h->flockMarks) {
        if (TakeMarks(h->fd, WantsOf(access, share), PresentOf(*h), access, share, options.exclusive) !=
            Result::Ok)
            RaiseInUse();
    } else if (FlockTypeOf(share, options.exclusive) == LOCK_EX && h->flockType != LOCK_EX) {
        // A refused conversion loses the shared lock: it is taken again at once.
        if (::flock(h->fd, LOCK_EX | LOCK_NB) != 0) {
            if (::flock(h->fd, LOCK_SH | LOCK_NB) != 0)
                qWarning("fs: shared lock lost on %s", qUtf8Printable(nativePath));
            RaiseInUse();
        }
        h->flockType = LOCK_EX;
    }
    CountOpener(*h, access, share, options.exclusive, +1);
    return Grant{h, io, access};
}

// The first opener of a file in this process, on the description it opened: nobody in this
// process holds the file, so closing `fd` on a refusal drops nobody's locks.
Grant CreateLocked(HeldTable& t, int fd, const struct stat& st, Access access, Share share,
                   const OpenOptions& options) {
    auto h = std::make_shared<HeldFile>();
    h->dev = st.st_dev;
    h->ino = st.st_ino;
    h->fd = fd;
    bool ok = true;
    h->flockMarks = g_forceFlock.load();
    if (!h->flockMarks) {
        const Result r = TakeMarks(fd, WantsOf(access, share), Wants{}, access, share, options.exclusive);
        h->flockMarks = r == Result::Unsupported;
        ok = r == Result::Ok;
    }
    if (h->flockMarks) {
        // Coarser than the marks: two openers that both deny only writing refuse each other.
        h->flockType = FlockTypeOf(share, options.exclusive);
        ok = ::flock(fd, h->flockType | LOCK_NB) == 0;
    }
    if (!ok) {
        ::close(fd);
        RaiseInUse();
    }
    CountOpener(*h, access, share, options.exclusive, +1);
    t.files[{h->dev, h->ino}] = h;
    return Grant{h, fd, access};
}

void ReleaseOpener(const std::shared_ptr<HeldFile>& h, Access access, Share share, bool exclusive) {
    HeldTable& t = Table();
    std::lock_guard<std::mutex> guard(t.mutex);
    const Wants before = PresentOf(*h);
    CountOpener(*h, access, share, exclusive, -1);
    if (h->inherited) {
        if (h->openers <= 0) {
            ::close(h->fd);
            for (int fd : h->parked)
                ::close(fd);
        }
        return;
    }
    if (h->openers <= 0) {
        // Closing the description drops every mark it holds.
        ::close(h->fd);
        for (int fd : h->parked)
            ::close(fd);
        const auto it = t.files.find({h->dev, h->ino});
        if (it != t.files.end() && it->second == h)
            t.files.erase(it);
        return;
    }
    if (!h->flockMarks) {
        const Wants after = PresentOf(*h);
        for (int i = 0; i < 4; ++i)
            if (before.mark[i] && !after.mark[i])
                SetLock(h->fd, F_UNLCK, kMarks + i, 1);
    } else if (h->flockType == LOCK_EX && h->flockExclusive == 0) {
        if (::flock(h->fd, LOCK_SH | LOCK_NB) == 0)
            h->flockType = LOCK_SH;
    }
}

// A description for a first opener: read and write where permitted (so that it can take the gate
// and serve later writers of this process), else what the access needs.
int OpenDescriptor(const QByteArray& enc, const QString& nativePath, Access& access,
                   const OpenOptions& options) {
    int flags = O_RDWR | O_CLOEXEC;
    if (options.create && Writes(access))
        flags |= O_CREAT;
    int fd = ::open(enc.constData(), flags, 0666);
    if (fd < 0 && PermissionErrno(errno) && (!Writes(access) || options.readIfDenied)) {
        const int fallback = ::open(enc.constData(), O_RDONLY | O_CLOEXEC);
        if (fallback >= 0)
            access = Access::Read;
        fd = fallback;
    }
    if (fd < 0)
        RaiseErrno(errno, nativePath);
    return fd;
}

// Set by the database engine, which lets its idle holders go.
std::function<void()>& IdleHolders() {
    static std::function<void()> letGo;
    return letGo;
}

} // namespace

void OnHeldWhileIdle(std::function<void()> letGo) {
    IdleHolders() = std::move(letGo);
}

FileLock::FileLock(FileLock&& other) noexcept
    : held_(std::move(other.held_)), fd_(other.fd_), nativePath_(std::move(other.nativePath_)),
      access_(other.access_), share_(other.share_), exclusive_(other.exclusive_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        held_ = std::move(other.held_);
        fd_ = other.fd_;
        nativePath_ = std::move(other.nativePath_);
        access_ = other.access_;
        share_ = other.share_;
        exclusive_ = other.exclusive_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}

void FileLock::Release() {
    if (held_)
        ReleaseOpener(held_, access_, share_, exclusive_);
    held_.reset();
    fd_ = -1;
}

FileLock FileLock::Acquire(const QString& windowsPath, Access access, Share share) {
    return AcquireNative(ToNative(windowsPath), access, share);
}

FileLock FileLock::AcquireNative(const QString& nativePath, Access access, Share share) {
    return Open(nativePath, access, share, OpenOptions{});
}

FileLock FileLock::Open(const QString& nativePath, Access access, Share share, const OpenOptions& options) {
    const QByteArray enc = QFile::encodeName(nativePath);
    HeldTable& t = Table();
    std::unique_lock<std::mutex> guard(t.mutex);
    Grant grant;
    struct stat st {};
    std::shared_ptr<HeldFile> held;
    if (::stat(enc.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            basic::Raise(basic::err::PathFileAccessError);
        held = FindLocked(t, st.st_dev, st.st_ino);
    }
    if (held) {
        grant = AttachLocked(held, -1, nativePath, access, share, options);
    } else {
        Access got = access;
        const int fd = OpenDescriptor(enc, nativePath, got, options);
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            basic::Raise(basic::err::PathFileAccessError);
        }
        // Held meanwhile under another name: the new description stays with it.
        if (auto other = FindLocked(t, st.st_dev, st.st_ino))
            grant = AttachLocked(other, fd, nativePath, got, share, options);
        else
            grant = CreateLocked(t, fd, st, got, share, options);
    }
    FileLock lock;
    lock.held_ = std::move(grant.held);
    lock.fd_ = grant.io;
    lock.nativePath_ = nativePath;
    lock.access_ = grant.access;
    lock.share_ = share;
    lock.exclusive_ = options.exclusive;
    return lock;
}

FileLock FileLock::Adopt(int fd, const QString& nativePath, Access access, Share share, bool exclusive) {
    HeldTable& t = Table();
    std::unique_lock<std::mutex> guard(t.mutex);
    OpenOptions options;
    options.exclusive = exclusive;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        basic::Raise(basic::err::PathFileAccessError);
    }
    Grant grant = [&] {
        if (auto held = FindLocked(t, st.st_dev, st.st_ino))
            return AttachLocked(held, fd, nativePath, access, share, options);
        return CreateLocked(t, fd, st, access, share, options);
    }();
    FileLock lock;
    lock.held_ = std::move(grant.held);
    lock.fd_ = grant.io;
    lock.nativePath_ = nativePath;
    lock.access_ = grant.access;
    lock.share_ = share;
    lock.exclusive_ = exclusive;
    return lock;
}

bool IsHeldByThisProcessNative(const QString& nativePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return false;
    HeldTable& t = Table();
    std::lock_guard<std::mutex> guard(t.mutex);
    return FindLocked(t, st.st_dev, st.st_ino) != nullptr;
}

bool IsInUse(const QString& windowsPath) {
    try {
        return IsInUseNative(ToNative(windowsPath));
    } catch (const basic::Error&) {
        return false;
    }
}

bool IsInUseNative(const QString& nativePath) {
    // A probe of a file this process holds would drop the process's record locks when closed.
    if (IsHeldByThisProcessNative(nativePath))
        return true;
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = HeldByOthers(fd, kMarks, 4) == Result::Busy || FlockBusy(fd);
    ::close(fd);
    return busy;
}

namespace detail {

ExclusiveCheck::ExclusiveCheck(const QString& nativePath) {
    if (Take(nativePath))
        return;
    // This process's own idle holders (bases kept open between calls) let go, and once more.
    if (IdleHolders()) {
        IdleHolders()();
        if (Take(nativePath))
            return;
    }
    RaiseInUse();
}

bool ExclusiveCheck::Take(const QString& nativePath) {
    if (IsHeldByThisProcessNative(nativePath))
        return false;
    const QByteArray enc = QFile::encodeName(nativePath);
    fd_ = ::open(enc.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        fd_ = ::open(enc.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return true;
    gated_ = TakeGate(fd_);
    bool busy = HeldByOthers(fd_, kMarks, 4) == Result::Busy;
    // Held for the whole action, so that openers on the fallback are kept out too.
    if (!busy && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        busy = true;
    if (busy) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

ExclusiveCheck::~ExclusiveCheck() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ForceFlockFallback(bool on) {
    g_forceFlock.store(on);
}

} // namespace detail

} // namespace fs
