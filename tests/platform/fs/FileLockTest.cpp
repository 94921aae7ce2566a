#include "platform/fs/FileLock.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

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
    void TearDown() override { fs::detail::ForceFlockFallback(false); }

    // What a holder of the file forbids: every way of destroying or replacing it fails with 70
    // and the file keeps its contents.
    void ExpectProtected() {
        EXPECT_TRUE(fs::IsInUse(file));
        EXPECT_EQ(ErrorOf([&] { fs::Kill(file); }), 70);
        EXPECT_EQ(ErrorOf([&] { fs::Kill(win + QStringLiteral("*.dvz")); }), 70);
        EXPECT_EQ(ErrorOf([&] { fs::Name(file, win + QStringLiteral("Renamed.DVZ")); }), 70);
        WriteNative(native + QStringLiteral("/other.dvz"), "other");
        EXPECT_EQ(ErrorOf([&] { fs::FileCopy(win + QStringLiteral("other.dvz"), file); }), 70);
        EXPECT_EQ(ErrorOf([&] { fs::WriteAllBytesAtomic(file, "lost"); }), 70);
        WriteNative(native + QStringLiteral("/Quote.TMP"), "tmp");
        EXPECT_EQ(ErrorOf([&] { fs::ReplaceFile(win + QStringLiteral("quote.tmp"), file); }), 70);
        fs::File out;
        EXPECT_EQ(ErrorOf([&] { out.Open(file, fs::OpenMode::Output); }), 70);
        EXPECT_EQ(ReadNative(native + QStringLiteral("/Quote.DVZ")), "contents");
        EXPECT_EQ(QDir(native).entryList({QStringLiteral(".*~*")}, QDir::Files | QDir::Hidden),
                  QStringList{});
    }

    QString native;
    QString win;
    QString file;
};

TEST_F(FileLockTest, AHolderInThisProcessProtectsTheFileUntilReleased) {
    {
        fs::FileLock lock = fs::FileLock::Acquire(file, Access::Read, Share::LockRead);
        ExpectProtected();
        fs::FileLock moved = std::move(lock);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_TRUE(fs::IsInUse(file));
    }
    EXPECT_FALSE(fs::IsInUse(file));
    fs::Kill(file);
    EXPECT_FALSE(QFile::exists(native + QStringLiteral("/Quote.DVZ")));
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
    fs::detail::ForceFlockFallback(true);
    const fs::FileLock lock = fs::FileLock::Acquire(file, Access::Read, Share::LockRead);
    EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Read, Share::Shared); }), 70);
    ExpectProtected();
}

// A child process takes the lock and holds it until told to go.
class Holder {
public:
    Holder(const QString& path, Access access, Share share) {
        int up[2];
        int down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            char ok = '1';
            try {
                fs::FileLock lock = fs::FileLock::Acquire(path, access, share);
                (void)!::write(up[1], &ok, 1);
                char go;
                (void)!::read(down[0], &go, 1);
            } catch (...) {
                ok = '0';
                (void)!::write(up[1], &ok, 1);
            }
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        char ok = 0;
        EXPECT_EQ(::read(up[0], &ok, 1), 1);
        ::close(up[0]);
        held_ = ok == '1';
    }
    ~Holder() { Stop(); }
    bool Held() const { return held_; }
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
        const fs::FileLock mine = fs::FileLock::Acquire(file, Access::Read, Share::LockWrite);
        Holder writer(file, Access::Write, Share::Shared);
        EXPECT_FALSE(writer.Held());
        Holder reader(file, Access::Read, Share::LockWrite);
        EXPECT_TRUE(reader.Held());
    }
    Holder denyWrite(file, Access::ReadWrite, Share::LockWrite);
    ASSERT_TRUE(denyWrite.Held());
    EXPECT_EQ(ErrorOf([&] { fs::FileLock::Acquire(file, Access::Write, Share::Shared); }), 70);
    EXPECT_EQ(fs::ReadAllBytes(file), "contents");
}

} // namespace
