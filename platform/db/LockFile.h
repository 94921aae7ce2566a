#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Holding files against other processes through a lock file beside them ("<file name>.ldb"):
// byte 0 is the open lock (read-locked by every shared holder, write-locked by an exclusive one),
// bytes 1-255 are slots, each locked by one holding process, whose record (user, machine, process,
// mode, time) sits at 4096 + 128 x slot. The kernel drops the locks of a process that ends, so a
// crash leaves at most an unlocked lock file, which the next holder reuses and removes.
namespace db {

enum class LockMode {
    ReadOnly,  // a reader: compatible with every shared holder; goes on without a lock file in a
               // folder where none can be created
    Shared,    // a reader and writer: refused in a folder where no lock file can be created (3050)
    Exclusive, // nobody else, in this process or another
};

struct LockHolder {
    QString user;
    QString machine;
    int64_t pid = 0;
    QChar mode; // 'R', 'S' or 'X'
    QDateTime since;
};

// One hold on a file; released when destroyed. Several holds of this process on one file share
// one descriptor of the lock file, as the kernel's per-process locks require.
class FileHold {
public:
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    const QString& NativePath() const;
    LockMode Mode() const { return mode_; }
    // Turns the only hold of this process on the file into an exclusive one, atomically (no other
    // process can slip in between), and back. 3045 while this process holds the file otherwise,
    // 3356 while another process holds it.
    void Upgrade();
    void Downgrade();
    // Before a write is made final: when the lock file was deleted or replaced behind the holders'
    // back, it is created again and this process's locks and record are taken on it; 3043 ("lock
    // lost") when another process took the new one first.
    void Revalidate();

    struct State;
    FileHold(std::shared_ptr<State> state, LockMode mode);

private:
    std::shared_ptr<State> state_;
    LockMode mode_;
};

using FileHoldPtr = std::unique_ptr<FileHold>;

// The lock file of a file: its full name with ".ldb" appended.
QString LockFilePathOf(const QString& nativePath);

namespace detail {
// Takes a hold: 3045 when a hold of this process forbids it, 3356 naming the holder when another
// process's does, 3050 when the lock file cannot be created (read-only folder) for a writer.
FileHoldPtr AcquireHold(const QString& nativePath, LockMode mode);
// Holders recorded by other processes that hold the file now.
std::vector<LockHolder> OtherHolders(const QString& nativePath);
// This process's own record, as others would read it.
LockHolder SelfHolder();
// Whether this process holds the file, and how many holds it has on it.
int LocalHolds(const QString& nativePath);
bool HeldByAnyone(const QString& nativePath);
// Deletes the lock files of `nativeFolder` that nobody holds; the number deleted.
int RemoveStaleLockFiles(const QString& nativeFolder);
} // namespace detail

} // namespace db
