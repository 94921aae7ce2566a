#include "platform/fs/FileLock.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

// Takes the marks of an opener on `fd`; false when another opener forbids it.
bool TakeMarks(int fd, Access access, Share share, bool exclusive) {
    if (!g_forceFlock.load()) {
        const bool gated = TakeGate(fd);
        struct Mark {
            bool wanted;
            off_t at;
        };
        const Mark marks[] = {{Reads(access), kReader},
                              {Writes(access), kWriter},
                              {DeniesRead(share), kDenyRead},
                              {DeniesWrite(share), kDenyWrite}};
        bool supported = true;
        bool ok = true;
        for (const Mark& m : marks) {
            if (!m.wanted)
                continue;
            const Result r = SetLock(fd, F_RDLCK, m.at, 1);
            if (r == Result::Unsupported) {
                supported = false;
                break;
            }
            if (r == Result::Busy) {
                ok = false;
                break;
            }
        }
        if (supported && ok) {
            auto busy = [&](off_t at, off_t len) { return HeldByOthers(fd, at, len) == Result::Busy; };
            if (exclusive)
                ok = !busy(kReader, 2);
            if (ok && Reads(access) && busy(kDenyRead, 1))
                ok = false;
            if (ok && Writes(access) && busy(kDenyWrite, 1))
                ok = false;
            if (ok && DeniesRead(share) && busy(kReader, 1))
                ok = false;
            if (ok && DeniesWrite(share) && busy(kWriter, 1))
                ok = false;
            // Holders on the fallback (another program on a file system without the marks).
            if (ok && FlockBusy(fd, exclusive || share != Share::Shared ? LOCK_EX : LOCK_SH))
                ok = false;
        }
        if (!ok || !supported)
            SetLock(fd, F_UNLCK, kMarks, 4);
        if (gated)
            ReleaseGate(fd);
        if (supported)
            return ok;
    }
    // Fallback: whole-file locks, shared for openers that deny nothing, exclusive otherwise.
    // Coarser than the marks: two openers that both deny only writing refuse each other.
    const bool ex = exclusive || share != Share::Shared;
    return ::flock(fd, (ex ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

int OpenForLock(const QString& nativePath, Access access) {
    const QByteArray enc = QFile::encodeName(nativePath);
    int fd = ::open(enc.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && !Writes(access) &&
        (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        fd = ::open(enc.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseErrno(errno == EISDIR ? EISDIR : errno, nativePath);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        basic::Raise(basic::err::PathFileAccessError);
    }
    return fd;
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), nativePath_(std::move(other.nativePath_)), access_(other.access_),
      share_(other.share_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        nativePath_ = std::move(other.nativePath_);
        access_ = other.access_;
        share_ = other.share_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}

void FileLock::Release() {
    if (fd_ >= 0)
        ::close(fd_); // closing the description drops every mark it holds
    fd_ = -1;
}

FileLock FileLock::Acquire(const QString& windowsPath, Access access, Share share) {
    return AcquireNative(ToNative(windowsPath), access, share);
}

FileLock FileLock::AcquireNative(const QString& nativePath, Access access, Share share) {
    return Adopt(OpenForLock(nativePath, access), nativePath, access, share);
}

FileLock FileLock::Adopt(int fd, const QString& nativePath, Access access, Share share, bool exclusive) {
    if (!TakeMarks(fd, access, share, exclusive)) {
        ::close(fd);
        RaiseInUse();
    }
    FileLock lock;
    lock.fd_ = fd;
    lock.nativePath_ = nativePath;
    lock.access_ = access;
    lock.share_ = share;
    return lock;
}

bool IsInUse(const QString& windowsPath) {
    try {
        return IsInUseNative(ToNative(windowsPath));
    } catch (const basic::Error&) {
        return false;
    }
}

bool IsInUseNative(const QString& nativePath) {
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = HeldByOthers(fd, kMarks, 4) == Result::Busy || FlockBusy(fd);
    ::close(fd);
    return busy;
}

namespace detail {

ExclusiveCheck::ExclusiveCheck(const QString& nativePath) {
    const QByteArray enc = QFile::encodeName(nativePath);
    fd_ = ::open(enc.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        fd_ = ::open(enc.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return;
    gated_ = TakeGate(fd_);
    bool busy = HeldByOthers(fd_, kMarks, 4) == Result::Busy;
    // Held for the whole action, so that openers on the fallback are kept out too.
    if (!busy && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        busy = true;
    if (busy) {
        ::close(fd_);
        fd_ = -1;
        RaiseInUse();
    }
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
