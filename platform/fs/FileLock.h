#pragma once
#include <QString>
#include <functional>
#include <memory>

// Windows sharing semantics between openers of one file, in this process and in others.
// Each opener marks the file with what it does (reading, writing) and what it forbids others
// (deny read, deny write); an opener is refused with error 70 when its access is denied by
// another opener's share mode or its share mode denies another opener's access. Files marked in
// use cannot be deleted, renamed or overwritten through this layer. The kernel drops the marks
// when a holder ends, so no stale lock survives a crash.
//
// Every opener of one file in this process shares one open description of it, closed when the
// last of them lets go: closing any descriptor of a file drops every record lock the process has
// on it, among them the locks a database connection of this process keeps on its file. For the
// same reason the checks below never open a file this process holds: they answer "in use" at once.
namespace fs {

enum class Access { Read, Write, ReadWrite };
// LockRead denies reading to others, LockWrite denies writing, LockReadWrite denies both.
enum class Share { Shared, LockRead, LockWrite, LockReadWrite };

namespace detail {
struct HeldFile;
}

struct OpenOptions {
    // Any other opener refuses it (an open that replaces the contents).
    bool exclusive = false;
    // A writing open creates a missing file.
    bool create = false;
    // A writing open that the permissions refuse opens for reading instead (GetAccess() tells).
    bool readIfDenied = false;
};

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // 53 when the file is missing (76 when its folder is), 70 when another opener forbids it.
    static FileLock Acquire(const QString& windowsPath, Access access, Share share);
    static FileLock AcquireNative(const QString& nativePath, Access access, Share share);
    // AcquireNative with the options of an open for reading and writing the file (fs::File):
    // failures are those of the native open (53, 75, 76...) or 70.
    static FileLock Open(const QString& nativePath, Access access, Share share, const OpenOptions& options);

    // Takes the marks on a descriptor the caller opened (with read access, and write access when
    // `access` writes); the lock then owns the descriptor and closes it. With `exclusive`, any
    // other opener refuses it (an open that replaces the contents). Raises 70, closing `fd`
    // unless this process already holds the file (it is then closed with the last holder).
    static FileLock Adopt(int fd, const QString& nativePath, Access access, Share share,
                          bool exclusive = false);

    bool IsHeld() const { return fd_ >= 0; }
    // For reading and writing with pread/pwrite only, never to be closed: it may be shared with
    // the other openers of the file in this process.
    int Descriptor() const { return fd_; }
    const QString& NativePath() const { return nativePath_; }
    Access GetAccess() const { return access_; }
    Share GetShare() const { return share_; }
    void Release();

private:
    std::shared_ptr<detail::HeldFile> held_;
    int fd_ = -1;
    QString nativePath_;
    Access access_ = Access::Read;
    Share share_ = Share::Shared;
    bool exclusive_ = false;
};

// True while any opener (this process included) holds the file; false for a missing file.
bool IsInUse(const QString& windowsPath);
bool IsInUseNative(const QString& nativePath);
// True while a FileLock or a File of this process holds the file (any path naming it).
bool IsHeldByThisProcessNative(const QString& nativePath);
// What this process keeps open while idle (bases kept between calls) is let go by `letGo` before
// this process refuses itself a file as in use: its own idle holders are never in its way. One
// holder of them all (the database engine); empty to stop.
void OnHeldWhileIdle(std::function<void()> letGo);

// Runs `action` while no opener holds the file, with new openers kept out until it returns;
// raises 70 when the file is in use. A missing file runs the action unguarded (it reports its
// own failure). Used for deleting, renaming and replacing.
template <typename F> void WhileNotInUse(const QString& nativePath, F&& action);

namespace detail {
class ExclusiveCheck {
public:
    explicit ExclusiveCheck(const QString& nativePath); // raises 70 (at once when this process holds it)
    ExclusiveCheck(const ExclusiveCheck&) = delete;
    ExclusiveCheck& operator=(const ExclusiveCheck&) = delete;
    ~ExclusiveCheck();

private:
    // Whether the file is free, and then held for the action.
    bool Take(const QString& nativePath);
    int fd_ = -1;
    bool gated_ = false;
};
// Forces the flock fallback, as on a file system without open-file-description locks (tests).
void ForceFlockFallback(bool on);
} // namespace detail

template <typename F> void WhileNotInUse(const QString& nativePath, F&& action) {
    detail::ExclusiveCheck guard(nativePath);
    action();
}

} // namespace fs
