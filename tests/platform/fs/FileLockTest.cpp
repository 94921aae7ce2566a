/*
 * Checks that a file held by an opener cannot be deleted, renamed, replaced or opened against the
 * holder's share mode, whether the holder is this process or another. The fixture writes one small
 * file, and ExpectProtected runs the destructive calls against it. Holder keeps a lock in a forked
 * child, while RecordLocks stands for a database connection with fcntl locks on a descriptor of
 * its own. The last two tests check that the layer's own opens and closes do not cost such a
 * connection its locks, and that openers in one process share one descriptor.
 */
#include "platform/fs/FileLock.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace fstest;
using fs::Access;
using fs::Share;

namespace {

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        native = MakeTestFolder();
        win = QStringLiteral("C:\\") + TestFolderName() + u'\\';
        file = win + QStringLiteral("Quote.DVZ");
        WriteNative(native + QStringLiteral("/Quote.DVZ"), "contents");
    }
    // The switch is not tied to a lock object, so it is turned back here for later tests, even
    // when a test stopped at a failed assertion.
    void TearDown() override { fs::detail::ForceFlockFallback(false); }

    // What a holder of the file forbids: every way of destroying or replacing it fails with 70
    // and the file keeps its contents.
    void ExpectProtected() {
        EXPECT_TRUE(fs::IsInUse(file));
        EXPECT_EQ(ErrorOf([&] { fs::Kill(file); }), 70);
        // Runs before other.dvz is written, so the held file is the only match and the pattern has
        // nothing else to delete. The lower-case extension still finds Quote.DVZ.
        EXPECT_EQ(ErrorOf([&] { fs::Kill(win + QStringLiteral("*.dvz")); }), 70);
        EXPECT_EQ(ErrorOf([&] { fs::Name(file, win + QStringLiteral("Renamed.DVZ")); }), 70);
        WriteNative(native + QStringLiteral("/other.dvz"), "other");
        EXPECT_EQ(ErrorOf([&] { fs::FileCopy(win + QStringLiteral("other.dvz"), file); }), 70);
        EXPECT_EQ(ErrorOf([&] { fs::WriteAllBytesAtomic(file, "lost"); }), 70);
        // The source has to exist, so that the refusal can only come from the held target and not
        // from a missing file.
        WriteNative(native + QStringLiteral("/Quote.TMP"), "tmp");
        EXPECT_EQ(ErrorOf([&] { fs::ReplaceFile(win + QStringLiteral("quote.tmp"), file); }), 70);
        fs::File out;
        EXPECT_EQ(ErrorOf([&] { out.Open(file, fs::OpenMode::Output); }), 70);
        EXPECT_EQ(ReadNative(native + QStringLiteral("/Quote.DVZ")), "contents");
        // Temporary siblings have names such as .Rue.zxt.~ with more behind it. The refused copy
        // and the refused atomic write must not leave one in the folder.
        EXPECT_EQ(QDir(native).entryList({QStringLiteral(".*~*")}, QDir::Files | QDir::Hidden),
                  QStringList{});
    }

    // One folder seen from both sides: native is for preparing and checking past the layer, win
    // and file are for the calls under test.
    QString native;
    QString win;
    QString file;
};

TEST_F(FileLockTest, AHolderInThisProcessProtectsTheFileUntilReleased) {
    {
        fs::FileLock lock = fs::FileLock::Acquire(file, Access::Read, Share::LockRead);
        ExpectProtected();
        // Moving hands the hold over without a gap: the source no longer holds, the file stays in
        // use, and the end of the block releases it through moved.
        fs::FileLock moved = std::move(lock);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_TRUE(fs::IsInUse(file));
    }
    EXPECT_FALSE(fs::IsInUse(file));
    fs::Kill(file);
    EXPECT_FALSE(QFile::exists(native + QStringLiteral("/Quote.DVZ")));
    // The file was deleted just above, so its folder exists but the file does not: 53. With the
    // folder missing as well, the error is 76.
    EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Read, Share::Shared); }), 53);
    EXPECT_EQ(
        ErrorOf([&] { fs::FileLock::Acquire(win + QStringLiteral("no\\x"), Access::Read, Share::Shared); }),
        76);
}

TEST_F(FileLockTest, AnOpenFileProtectsItToo) {
    fs::File reader;
    reader.Open(file, fs::OpenMode::Binary, Access::Read);
    ExpectProtected();
    reader.Close();
    // Needs no expectation: if the closed reader still counted as a holder, the error raised here
    // would fail the test.
    fs::Name(file, win + QStringLiteral("Renamed.DVZ"));
}

// Windows rules: the new opener's access must be allowed by the holder's share mode, and its
// own share mode must allow the holder's access.
TEST_F(FileLockTest, SharingRulesBetweenTwoOpeners) {
    struct Case {
        Access heldAccess;
        Share heldShare;
        Access access;
        Share share;
        bool allowed;
    };
    // Both directions are tested. Row three: the holder denies reading and the newcomer wants to
    // read, so it is refused. Row four: the same holder lets a writer in, because it denies
    // reading only and the writer shares everything. Row seven: the holder shares everything but
    // writes, and the newcomer denies writing, so it is refused although its own access would be
    // fine.
    const Case cases[] = {
        {Access::Read, Share::Shared, Access::Read, Share::Shared, true},
        {Access::Read, Share::Shared, Access::ReadWrite, Share::Shared, true},
        {Access::Read, Share::LockRead, Access::Read, Share::Shared, false},
        {Access::Read, Share::LockRead, Access::Write, Share::Shared, true},
        {Access::Read, Share::LockWrite, Access::Read, Share::LockWrite, true},
        {Access::Read, Share::LockWrite, Access::Write, Share::Shared, false},
        {Access::Write, Share::Shared, Access::Read, Share::LockWrite, false},
        {Access::Write, Share::Shared, Access::Read, Share::LockRead, true},
        {Access::Read, Share::Shared, Access::Write, Share::LockRead, false},
        {Access::ReadWrite, Share::LockReadWrite, Access::Read, Share::Shared, false},
        {Access::ReadWrite, Share::Shared, Access::ReadWrite, Share::Shared, true},
    };
    for (const Case& c : cases) {
        // Released at the end of each turn, so one case cannot influence the next. The second lock
        // is a temporary and goes as soon as it has been granted.
        const fs::FileLock held = fs::FileLock::Acquire(file, c.heldAccess, c.heldShare);
        const int error = ErrorOf([&] { fs::FileLock::Acquire(file, c.access, c.share); });
        EXPECT_EQ(error, c.allowed ? 0 : 70)
            << int(c.heldAccess) << int(c.heldShare) << int(c.access) << int(c.share);
    }
    // A reading holder that denies reading keeps readers of the whole file out.
    const fs::FileLock held = fs::FileLock::Acquire(file, Access::Read, Share::LockRead);
    EXPECT_EQ(ErrorOf([&] { fs::ReadAllBytes(file); }), 70);
    fs::File input;
    EXPECT_EQ(ErrorOf([&] { input.Open(file, fs::OpenMode::Input); }), 70);
}

TEST_F(FileLockTest, TheFlockFallbackStillProtectsTheFile) {
    // Has to come before Acquire, so that the lock is taken by the fallback and not by the usual
    // way.
    fs::detail::ForceFlockFallback(true);
    const fs::FileLock lock = fs::FileLock::Acquire(file, Access::Read, Share::LockRead);
    EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Read, Share::Shared); }), 70);
    ExpectProtected();
}

// A child process takes the lock and holds it until told to go.
class Holder {
public:
    // Returns only after the child has reported whether it got the lock, so Held() is settled and
    // the caller can test against the lock at once. The up pipe carries that report, the down pipe
    // keeps the child waiting.
    Holder(const QString& path, Access access, Share share) {
        int up[2];
        int down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        // The child leaves through _exit and catches everything, so it never returns into the
        // copied test run or flushes the parent's buffered output a second time.
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            char ok = '1';
            try {
                // Lives until the read below returns. No byte is ever sent: the read ends with end
                // of file when the parent closes its end of the pipe.
                fs::FileLock lock = fs::FileLock::Acquire(path, access, share);
                (void)!::write(up[1], &ok, 1);
                char go;
                (void)!::read(down[0], &go, 1);
            } catch (...) {
                // A refused lock is reported as an answer of its own, and the child then ends
                // without waiting.
                ok = '0';
                (void)!::write(up[1], &ok, 1);
            }
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        char ok = 0;
        // The parent's copy of the writing end is closed before this read. Otherwise a child that
        // died without a report would leave the parent waiting forever.
        EXPECT_EQ(::read(up[0], &ok, 1), 1);
        ::close(up[0]);
        held_ = ok == '1';
    }
    ~Holder() { Stop(); }
    bool Held() const { return held_; }
    // Closing the pipe lets the child go, and waitpid returns only once it has ended, so its lock
    // is gone when Stop returns. Setting pid_ to -1 makes the later call from the destructor do
    // nothing.
    void Stop() {
        if (pid_ <= 0)
            return;
        ::close(toChild_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool held_ = false;
};

TEST_F(FileLockTest, AHolderInAnotherProcessProtectsTheFile) {
    Holder holder(file, Access::Read, Share::LockRead);
    ASSERT_TRUE(holder.Held());
    ExpectProtected();
    EXPECT_EQ(ErrorOf([&] { fs::ReadAllBytes(file); }), 70);
    holder.Stop();
    EXPECT_FALSE(fs::IsInUse(file));
    fs::Kill(file);
}

TEST_F(FileLockTest, SharingRulesHoldAcrossProcesses) {
    {
        // This process reads and denies writing. The writer is refused by that share mode. The
        // reader denies writing too, which is no conflict, since nobody here writes.
        const fs::FileLock mine = fs::FileLock::Acquire(file, Access::Read, Share::LockWrite);
        Holder writer(file, Access::Write, Share::Shared);
        EXPECT_FALSE(writer.Held());
        Holder reader(file, Access::Read, Share::LockWrite);
        EXPECT_TRUE(reader.Held());
    }
    Holder denyWrite(file, Access::ReadWrite, Share::LockWrite);
    ASSERT_TRUE(denyWrite.Held());
    EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Write, Share::Shared); }), 70);
    // The holder in the child has write access, so this also shows that reading a whole file
    // accepts a writer elsewhere as long as reading is not denied.
    EXPECT_EQ(fs::ReadAllBytes(file), "contents");
}

// Record locks taken the way a database connection takes them: on a descriptor of its own, bound
// to the process, dropped by the kernel when the process closes ANY descriptor of the file.
class RecordLocks {
public:
    // A connection in the middle of a write: a read lock on the readers' range, a write lock on
    // the byte that announces the writer.
    static constexpr off_t kWriterByte = 0x40000001;
    // Begins one byte after kWriterByte and ends at 0x400001FF, so the two locks never overlap and
    // setting one does not convert part of the other. Both lie far beyond the end of the test
    // file, which fcntl allows.
    static constexpr off_t kReaders = 0x40000002;
    static constexpr off_t kReadersLength = 510;

    explicit RecordLocks(const QString& native) : native_(native) {
        // Opened for reading and writing because fcntl grants a read lock only on a readable
        // descriptor and a write lock only on a writable one.
        fd_ = ::open(QFile::encodeName(native).constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        Take();
    }
    // Taken again before each step, so that each step is judged on its own.
    void Take() {
        // Asking again for a lock the process already has simply succeeds, so Take can be called
        // whether or not the last step dropped the locks.
        EXPECT_EQ(Set(F_RDLCK, kReaders, kReadersLength), 0);
        EXPECT_EQ(Set(F_WRLCK, kWriterByte, 1), 0);
    }
    ~RecordLocks() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, and the first close would already drop
    // the locks.
    RecordLocks(const RecordLocks&) = delete;
    RecordLocks& operator=(const RecordLocks&) = delete;

    // Asked from a child process, which is what another program would see.
    bool SeenByAnotherProcess() const {
        // Taken before the fork, so that the child can tell the parent's locks from those of
        // others.
        const pid_t parent = ::getpid();
        // F_GETLK does not report locks of the asking process, and a child does not inherit record
        // locks, so a forked child sees them as a stranger would.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(QFile::encodeName(native_).constData(), O_RDONLY | O_CLOEXEC);
            auto lockOf = [&](off_t start, off_t len) {
                struct flock fl {};
                // The probe asks for a write lock because that conflicts with read and write locks
                // alike. On a conflict the kernel overwrites fl with the type and owner of the
                // lock it found.
                fl.l_type = F_WRLCK;
                fl.l_whence = SEEK_SET;
                fl.l_start = start;
                fl.l_len = len;
                // Only locks owned by the parent process count. Linux gives -1 as owner for locks
                // that belong to an open file description, so those are not mistaken for the
                // connection's. The cast keeps both returns of the lambda at the same type.
                if (fd < 0 || ::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_pid != parent)
                    return short(F_UNLCK);
                return fl.l_type;
            };
            const bool both =
                lockOf(kWriterByte, 1) == F_WRLCK && lockOf(kReaders, kReadersLength) == F_RDLCK;
            ::_exit(both ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that was killed counts as not having seen the locks.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int Set(short type, off_t start, off_t len) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = len;
        // F_SETLK does not wait: a conflicting lock gives -1, so the test fails instead of
        // hanging.
        return ::fcntl(fd_, F_SETLK, &fl);
    }

    QString native_;
    int fd_ = -1;
};

// The count includes the entries "." and ".." and the descriptor opendir uses itself. These are
// the same in each call, so only the difference between two counts means something.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

// Every check, copy, open and refusal of the file layer on a database this process has open
// leaves the connection's locks in place: a probe of its own would drop them on closing.
TEST_F(FileLockTest, WorkOnAFileThisProcessHoldsKeepsItsRecordLocks) {
    const QString db = native + QStringLiteral("/Base.ZXB");
    const QByteArray pages(8192, 'p');
    WriteNative(db, pages);
    WriteNative(native + QStringLiteral("/other.zxb"), "other");
    WriteNative(native + QStringLiteral("/Base.tmp"), "tmp");
    const QString dbWin = win + QStringLiteral("BASE.zxb");
    // As the database layer opens a file: the file layer's mark, then the connection.
    const fs::FileLock mark = fs::FileLock::AcquireNative(db, Access::Read, Share::Shared);
    RecordLocks locks(db);
    // Proves the probe works before any step runs; otherwise a broken probe would be blamed on the
    // first step.
    ASSERT_TRUE(locks.SeenByAnotherProcess());

    struct Step {
        const char* name;
        std::function<void()> run;
        int error;
    };
    // The steps run in this order in one folder. An error of 0 means the call succeeds. The mark
    // only reads and shares everything, so reading and further shared opens go through, while
    // deleting, replacing, emptying or denying reads gives 70.
    const Step steps[] = {
        {"IsInUse", [&] { EXPECT_TRUE(fs::IsInUse(dbWin)); }, 0},
        {"Kill", [&] { fs::Kill(dbWin); }, 70},
        {"Kill of a pattern", [&] { fs::Kill(win + QStringLiteral("b*.zxb")); }, 70},
        {"Name", [&] { fs::Name(dbWin, win + QStringLiteral("Moved.ZXB")); }, 70},
        {"FileCopy onto it", [&] { fs::FileCopy(win + QStringLiteral("other.zxb"), dbWin); }, 70},
        {"FileCopy from it", [&] { fs::FileCopy(dbWin, win + QStringLiteral("Copy.ZXB")); }, 0},
        {"ReplaceFile", [&] { fs::ReplaceFile(win + QStringLiteral("base.tmp"), dbWin); }, 70},
        {"WriteAllBytesAtomic", [&] { fs::WriteAllBytesAtomic(dbWin, "lost"); }, 70},
        {"WhileNotInUse", [&] { fs::WhileNotInUse(db, [] {}); }, 70},
        {"ReadAllBytes", [&] { EXPECT_EQ(fs::ReadAllBytes(dbWin), pages); }, 0},
        {"Output open",
         [&] {
             fs::File f;
             f.Open(dbWin, fs::OpenMode::Output);
         },
         70},
        {"Binary open, read, close",
         [&] {
             fs::File f;
             f.Open(dbWin, fs::OpenMode::Binary);
             EXPECT_EQ(f.Get(4), "pppp");
             f.Close();
         },
         0},
        {"Input open",
         [&] {
             fs::File f;
             f.Open(dbWin, fs::OpenMode::Input);
         },
         0},
        {"another lock, released", [&] { fs::FileLock::Acquire(dbWin, Access::ReadWrite, Share::Shared); },
         0},
        {"a refused lock", [&] { fs::FileLock::Acquire(dbWin, Access::Read, Share::LockRead); }, 70},
        {"a refused descriptor handed over",
         [&] {
             // This descriptor is opened outside the layer, and a plain close of it would drop the
             // connection's locks. Adopt has to refuse it and still leave them in place.
             const int fd = ::open(QFile::encodeName(db).constData(), O_RDONLY | O_CLOEXEC);
             fs::FileLock::Adopt(fd, db, Access::Read, Share::LockRead);
         },
         70},
        {"Dir, FileLen, GetAttr",
         [&] {
             EXPECT_EQ(fs::Dir(dbWin), QStringLiteral("Base.ZXB"));
             EXPECT_EQ(fs::FileLen(dbWin), pages.size());
             fs::GetAttr(dbWin);
         },
         0},
    };
    for (const Step& step : steps) {
        locks.Take();
        EXPECT_EQ(ErrorOf(step.run), step.error) << step.name;
        EXPECT_TRUE(locks.SeenByAnotherProcess()) << "record locks dropped by " << step.name;
    }
    EXPECT_EQ(ReadNative(db), pages);
    // Copying from a file in use is allowed, and the copy has to be complete.
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Copy.ZXB")), pages);
}

// The openers of one file in this process share one description: each one's marks go when it
// lets go, the description itself with the last of them.
TEST_F(FileLockTest, OpenersInThisProcessShareOneDescriptionUntilTheLastLetsGo) {
    // Counted before anything is opened, as the base for the comparisons below.
    const int before = OpenDescriptors();
    {
        fs::FileLock denyWrite = fs::FileLock::Acquire(file, Access::Read, Share::LockWrite);
        fs::File reader;
        reader.Open(file, fs::OpenMode::Binary, Access::Read, Share::LockWrite);
        fs::FileLock plain = fs::FileLock::Acquire(file, Access::Read, Share::Shared);
        // Three openers, one more descriptor than before.
        EXPECT_EQ(OpenDescriptors(), before + 1);
        EXPECT_EQ(reader.Get(8), "contents");
        EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Write, Share::Shared); }), 70);
        // The temporary Holder ends with the statement, so its child is gone before the next line
        // runs.
        EXPECT_FALSE(Holder(file, Access::Write, Share::Shared).Held());

        // Two openers denied writing. Releasing one leaves the reader's denial in force, and a
        // writer gets in only after reader.Close(). From then on plain still reads, so a lock that
        // denies reading is refused.
        denyWrite.Release();
        EXPECT_FALSE(Holder(file, Access::Write, Share::Shared).Held()) << "the reader still denies writing";
        reader.Close();
        EXPECT_TRUE(Holder(file, Access::Write, Share::Shared).Held());
        EXPECT_FALSE(Holder(file, Access::Read, Share::LockRead).Held()) << "still read by this process";
        EXPECT_TRUE(fs::IsHeldByThisProcessNative(native + QStringLiteral("/Quote.DVZ")));
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(fs::IsHeldByThisProcessNative(native + QStringLiteral("/Quote.DVZ")));
    // Full access that shares nothing is granted only when no other hold on the file is left.
    EXPECT_TRUE(Holder(file, Access::ReadWrite, Share::LockReadWrite).Held());
    // A writer that comes after a reader of this process writes through the same description.
    {
        const fs::FileLock reading = fs::FileLock::Acquire(file, Access::Read, Share::Shared);
        fs::File writer;
        writer.Open(file, fs::OpenMode::Binary, Access::Write);
        // Positions count from 1, so this replaces the first letter and "contents" becomes
        // "Contents". The first opener only asked for reading, yet the write has to reach the file
        // without a second descriptor.
        writer.PutAt(1, "C");
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Quote.DVZ")), "Contents");
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
