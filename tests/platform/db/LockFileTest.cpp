/*
 * Checks who may open, lock, delete, rename or copy a database file while it is held, and what
 * becomes of the lock file beside it. The fixture leaves a closed Devis.DEV, so a test starts with
 * no hold on it; helper processes then take a hold or open the file, and the error numbers
 * obtained here are compared with those expected. A holder in another process is reported as
 * OpenedByOtherUser, one inside this process as FileInUse. Killing a helper plays the crash, after
 * which the file must be free again.
 */
#include "DbFixture.h"

#include "platform/basic/Error.h"
#include "platform/db/LockFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "tests/support/OtherProcess.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::OtherProcess;
using namespace db;

class LockFileTest : public DbTest {
protected:
    QString path;
    void SetUp() override {
        path = PathOf(QStringLiteral("Devis.DEV"));
        auto d = Create(QStringLiteral("Devis.DEV"));
        MakeTable(
            *d, QStringLiteral("OptionsTable"),
            {TextField(QStringLiteral("OptionLabel"), 40), Field(QStringLiteral("OptionValue"), dbDouble)});
        d->Close();
    }
    static WorkspacePtr Ws() { return DBEngine().DefaultWorkspace(); }
    // Gives the whole error where ErrorOf gives its number, so that a test can read the message or
    // the sub-reason. Number 0 means that nothing was thrown.
    static db::Error ErrorFrom(const std::function<void()>& f) {
        try {
            f();
        } catch (const db::Error& e) {
            return e;
        }
        return db::Error(0);
    }
};

// The refusal names the user and machine of the process that holds the file, as recorded in the
// lock file; once that process is gone, nothing of it stands in the way.
TEST_F(LockFileTest, OtherProcessesAreKeptOutAndNamed) {
    // The helper runs as the same user on the same machine, so this process's own identity
    // supplies the names expected in the message; only the process id tells the two apart.
    const LockHolder self = detail::SelfHolder();
    for (LockMode childMode : {LockMode::Shared, LockMode::Exclusive}) {
        // Declared outside the lambda because a hold ends with its pointer: a local one would be
        // released as soon as the lambda returned, before the test looks.
        FileHoldPtr childHold;
        OtherProcess child([&] { childHold = DBEngine().LockFileNative(path, childMode); });
        ASSERT_TRUE(child.Ready());
        db::Error e = ErrorFrom([&] { Ws()->OpenDatabaseNative(path, true); });
        EXPECT_EQ(e.Number(), err::OpenedByOtherUser);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("l'utilisateur '%1' sur l'ordinateur '%2'").arg(self.user, self.machine)))
            << e.what();
        const auto holders = DBEngine().LockHoldersNative(path);
        ASSERT_EQ(holders.size(), 1u);
        EXPECT_EQ(holders[0].pid, child.Pid());
        EXPECT_EQ(holders[0].mode, childMode == LockMode::Exclusive ? QLatin1Char('X') : QLatin1Char('S'));
        if (childMode == LockMode::Exclusive) {
            EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path, false, true); }), err::OpenedByOtherUser);
        } else {
            EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path)->Close(); }), 0);
        }
        EXPECT_TRUE(DBEngine().IsInUseNative(path));
        child.Kill();
        // The killed holder left its lock file behind without locks: reused, then removed.
        EXPECT_TRUE(QFile::exists(LockFilePathOf(path)));
        EXPECT_FALSE(DBEngine().IsInUseNative(path));
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path, true)->Close(); }), 0);
        EXPECT_FALSE(QFile::exists(LockFilePathOf(path)));
    }
}

// The same rules when the other process opens the database itself; a file it holds cannot be
// deleted or renamed.
TEST_F(LockFileTest, DatabaseOpenedByAnotherProcessIsRefusedWith3356) {
    for (bool childExclusive : {false, true}) {
        // The pointer is allocated and not freed, so the database stays open in the helper after
        // the lambda returns.
        OtherProcess child([&] { new DatabasePtr(Ws()->OpenDatabaseNative(path, childExclusive)); });
        ASSERT_TRUE(child.Ready());
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path, true); }), err::OpenedByOtherUser);
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path)->Close(); }),
                  childExclusive ? err::OpenedByOtherUser : 0);
        EXPECT_EQ(ErrorOf([&] { DBEngine().DeleteDatabaseFileNative(path); }), err::OpenedByOtherUser);
        EXPECT_EQ(
            ErrorOf([&] { DBEngine().RenameDatabaseFileNative(path, PathOf(QStringLiteral("x.DEV"))); }),
            err::OpenedByOtherUser);
        EXPECT_TRUE(QFile::exists(path));
        child.Kill();
        auto d = Ws()->OpenDatabaseNative(path, true);
        // The exclusive holder is now this process itself, hence FileInUse and not another user's
        // name.
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path); }), err::FileInUse);
        d->Close();
    }
}

// A child forked while this process holds nothing, which acts only when asked: a child forked
// later would share this process's holds and lock descriptions.
class LaterProcess {
public:
    // go_ carries the order to the child and done_ its answer back. The child blocks until Go
    // writes a byte, runs `take`, answers 'r' or 'e', then sleeps in pause so that what it took
    // stays held until Kill. It does not return from the constructor, so no test code runs twice.
    // When a pipe cannot be made nothing is forked, and Go returns false.
    explicit LaterProcess(const std::function<void()>& take) {
        if (::pipe(go_) != 0 || ::pipe(done_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            char c = 0;
            (void)!::read(go_[0], &c, 1);
            c = 'r';
            // A refusal has to come back as an answer: an exception leaving this point would
            // unwind into the child's copy of the test.
            try {
                take();
            } catch (...) {
                c = 'e';
            }
            (void)!::write(done_[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
    }
    ~LaterProcess() {
        Kill();
        for (int fd : {go_[0], go_[1], done_[0], done_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    // The destructor calls this again after a test has done so; pid_ is then -1, so an id that the
    // system may have reused is not signalled. Waiting for the child means that its locks are gone
    // on return.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // Whether `take` succeeded.
    bool Go() {
        // One byte serves for the order and for the answer. The read blocks until `take` has
        // finished or thrown, so the outcome is settled on return.
        char c = 'g';
        if (::write(go_[1], &c, 1) != 1 || ::read(done_[0], &c, 1) != 1)
            return false;
        return c == 'r';
    }

private:
    int go_[2]{-1, -1};
    int done_[2]{-1, -1};
    pid_t pid_ = -1;
};

// A lock file deleted behind the holders' back is taken again before the next commit, so that
// nobody can open the file exclusively meanwhile; when another process got the new one first, the
// commit is refused as a lost lock and nothing is written until the lock is back.
TEST_F(LockFileTest, LockFileDeletedBehindTheHolderIsTakenAgainAtCommit) {
    // Allocated and not freed, so that the child still has the hold after `take` returns.
    auto takeExclusive = [&] { new FileHoldPtr(DBEngine().LockFileNative(path, LockMode::Exclusive)); };
    LaterProcess refused(takeExclusive);
    LaterProcess thief(takeExclusive);
    auto ws = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
    auto d = ws->OpenDatabaseNative(path);
    // Three values for two declared fields: the leading NULL is for the row id column that the
    // engine puts first. Outside a transaction the row waits in the implicit batch, which gives
    // FlushAll something to commit.
    d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, 'batched', 1)"));
    ASSERT_TRUE(QFile::remove(LockFilePathOf(path)));
    DBEngine().FlushAll();
    EXPECT_TRUE(QFile::exists(LockFilePathOf(path)));
    EXPECT_FALSE(refused.Go()) << "the lock file taken again keeps exclusive openers out";

    // Second round: the other child now gets the new lock file, exclusively, before the commit, so
    // this process cannot take its lock again.
    ws->BeginTrans();
    d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, 'pending', 2)"));
    ASSERT_TRUE(QFile::remove(LockFilePathOf(path)));
    ASSERT_TRUE(thief.Go());
    db::Error e = ErrorFrom([&] { ws->CommitTrans(); });
    EXPECT_EQ(e.Number(), err::DiskOrNetwork);
    EXPECT_EQ(e.SubReason(), kLockLost);
    EXPECT_TRUE(ws->InTransaction()) << "the transaction stays open for a retry or a rollback";
    thief.Kill();
    // The retry commits the same transaction without executing the insert again. The count of 2 is
    // 'batched' from the first round plus 'pending'.
    ws->CommitTrans();
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("OptionsTable"))->RecordCount(), 2);
    ws->Close();
    EXPECT_FALSE(QFile::exists(LockFilePathOf(path)));
}

TEST_F(LockFileTest, WriterBlockedByAnotherProcessGetsTheHolderName) {
    OtherProcess child([&] {
        auto ws = DBEngine().CreateWorkspace(QStringLiteral("#Workspace001#"));
        auto d = ws->OpenDatabaseNative(path);
        ws->BeginTrans();
        d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, 'held', 1)"));
        // Leaked on purpose: the child keeps its transaction, hence the write lock, until killed.
        new DatabasePtr(d);
        new WorkspacePtr(ws);
    });
    ASSERT_TRUE(child.Ready());
    // Opening succeeds because both sides open shared; it is the write below that meets the
    // helper's uncommitted insert.
    auto d = Ws()->OpenDatabaseNative(path);
    db::Error e = ErrorFrom([&] { d->Execute(QStringLiteral("DELETE FROM \"OptionsTable\"")); });
    EXPECT_EQ(e.Number(), err::LockedByUser);
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(detail::SelfHolder().machine)) << e.what();
    child.Kill();
    EXPECT_EQ(ErrorOf([&] { d->Execute(QStringLiteral("DELETE FROM \"OptionsTable\"")); }), 0);
    d->Close();
}

TEST_F(LockFileTest, HoldsInsideTheProcessFollowTheSharingRules) {
    const QString archive = PathOf(QStringLiteral("Devis.DVZ"));
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    {
        auto a = DBEngine().LockFileNative(archive, LockMode::Shared);
        auto b = DBEngine().LockFileNative(archive, LockMode::ReadOnly);
        EXPECT_EQ(ErrorOf([&] { DBEngine().LockFileNative(archive, LockMode::Exclusive); }), err::FileInUse);
        // An upgrade needs `a` to be the only hold. The refused attempt leaves `a` usable: the
        // same call succeeds once `b` is released.
        EXPECT_EQ(ErrorOf([&] { a->Upgrade(); }), err::FileInUse);
        b.reset();
        a->Upgrade();
        EXPECT_EQ(a->Mode(), LockMode::Exclusive);
        EXPECT_EQ(ErrorOf([&] { DBEngine().LockFileNative(archive, LockMode::ReadOnly); }), err::FileInUse);
        a->Downgrade();
        EXPECT_EQ(ErrorOf([&] { DBEngine().LockFileNative(archive, LockMode::ReadOnly); }), 0);
        // A held file is not deleted behind the holder's back.
        EXPECT_EQ(ErrorOf([&] { DBEngine().DeleteDatabaseFileNative(archive); }), err::FileInUse);
    }
    EXPECT_FALSE(QFile::exists(LockFilePathOf(archive)));
    // The lock file of the archive is its own: the database beside it opens exclusively.
    auto hold = DBEngine().LockFileNative(archive, LockMode::Exclusive);
    // Devis.DVZ and Devis.DEV differ only in their extension, so a lock file named after the stem
    // alone would make this opening fail.
    EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path, true)->Close(); }), 0);
}

TEST_F(LockFileTest, StaleLockFilesAreRemovedHeldOnesKept) {
    // Made by hand and locked by nobody, with the extension in small and in capital letters
    // because both must be recognised.
    for (const char* name : {"Old.ZXB.ldb", "Old.GRP.LDB"}) {
        QFile f(PathOf(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto held = Ws()->OpenDatabaseNative(path);
    FileHoldPtr childHold;
    const QString other = PathOf(QStringLiteral("Other.dev"));
    Create(QStringLiteral("Other.dev"))->Close();
    OtherProcess child([&] { childHold = DBEngine().LockFileNative(other, LockMode::Shared); });
    ASSERT_TRUE(child.Ready());
    // The 2 are the hand-made files; the lock files held by this process and by the helper are
    // neither removed nor counted.
    EXPECT_EQ(DBEngine().RemoveStaleLockFilesNative(dir.path()), 2);
    EXPECT_TRUE(QFile::exists(LockFilePathOf(path)));
    EXPECT_TRUE(QFile::exists(LockFilePathOf(other)));
    held->Close();
}

TEST_F(LockFileTest, FileOperationsRespectHolders) {
    auto& e = DBEngine();
    const QString copy = PathOf(QStringLiteral("Copie.DEV"));
    const QString moved = PathOf(QStringLiteral("Ancienne version de Devis.DEV"));
    {
        auto d = Ws()->OpenDatabaseNative(path);
        // Written in the implicit batch, not yet committed: the copy must have it all the same.
        d->Execute(QStringLiteral("INSERT INTO \"OptionsTable\" VALUES (NULL, 'copied', 1)"));
        EXPECT_EQ(ErrorOf([&] { e.DeleteDatabaseFileNative(path); }), err::FileInUse);
        EXPECT_EQ(ErrorOf([&] { e.RenameDatabaseFileNative(path, moved); }), err::FileInUse);
        EXPECT_EQ(ErrorOf([&] { e.WithClosedFileNative(path, [](const QString&) {}); }), err::FileInUse);
        e.CopyDatabaseFileNative(path, copy);
        EXPECT_EQ(ErrorOf([&] { e.CopyDatabaseFileNative(path, copy); }), err::DatabaseExists);
        d->Close();
    }
    {
        // The exclusive opening shows that copying left no hold on the new file; the one row is
        // the insert that was still batched.
        auto c = Ws()->OpenDatabaseNative(copy, true);
        EXPECT_EQ(c->OpenRecordset(QStringLiteral("OptionsTable"))->RecordCount(), 1);
        c->Close();
    }
    {
        FileHoldPtr childHold;
        OtherProcess child([&] { childHold = e.LockFileNative(path, LockMode::Shared); });
        ASSERT_TRUE(child.Ready());
        EXPECT_EQ(ErrorOf([&] { e.DeleteDatabaseFileNative(path); }), err::OpenedByOtherUser);
        EXPECT_EQ(ErrorOf([&] { e.ReplaceDatabaseFileNative(path, copy); }), err::OpenedByOtherUser);
        // A copy only needs the source not to be held exclusively.
        EXPECT_EQ(ErrorOf([&] { e.CopyDatabaseFileNative(path, PathOf(QStringLiteral("c2.dev"))); }), 0);
    }
    // Refused because the target exists, not because of a holder: the helper ended with its block.
    EXPECT_EQ(ErrorOf([&] { e.RenameDatabaseFileNative(path, copy); }), err::DatabaseExists);
    qint64 size = -1;
    e.WithClosedFileNative(path, [&](const QString& native) { size = QFileInfo(native).size(); });
    EXPECT_GT(size, 0);
    e.RenameDatabaseFileNative(path, moved);
    EXPECT_FALSE(QFile::exists(path));
    // The second file takes the place of the first, so `copy` disappears and `moved` has its
    // content.
    e.ReplaceDatabaseFileNative(moved, copy);
    EXPECT_FALSE(QFile::exists(copy));
    auto d = Ws()->OpenDatabaseNative(moved);
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("OptionsTable"))->RecordCount(), 1);
    d->Close();
    e.DeleteDatabaseFileNative(moved);
    EXPECT_FALSE(QFile::exists(moved));
    EXPECT_EQ(ErrorOf([&] { e.DeleteDatabaseFileNative(moved); }), err::FileNotFound);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.ldb")}, QDir::Files).isEmpty());
}

TEST_F(LockFileTest, NamesFromDataStayInsideTheirFolder) {
    QDir(dir.path()).mkdir(QStringLiteral("base"));
    const QString folder = PathOf(QStringLiteral("base"));
    QFile::copy(path, folder + QStringLiteral("/Plomberie.ZXB"));
    // The link lies in the folder but leads out of it. Its name is as plain as that of the copy
    // above, so only looking at what it is can refuse it.
    ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/Lien.ZXB")));
    for (const char* bad : {"../Devis.DEV", "sub/x.ZXB", "..\\Devis.DEV", ".cache", "", "C:Devis.DEV",
                            "a\tb.ZXB", "Lien.ZXB"}) {
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseInFolderNative(folder, QString::fromLatin1(bad)); }),
                  err::InvalidPath)
            << bad;
    }
    EXPECT_EQ(
        ErrorOf([&] { Ws()->OpenDatabaseInFolderNative(folder, QStringLiteral("Plomberie.ZXB"))->Close(); }),
        0);
}

TEST_F(LockFileTest, ReadOnlyFolderRefusesWritersOnly) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString folder = PathOf(QStringLiteral("ro"));
    const QString file = folder + QStringLiteral("/Base.ZXB");
    ASSERT_TRUE(QFile::copy(path, file));
    // Without write permission on the folder no lock file can be created beside the database; the
    // execute bit stays so that the file can still be reached.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(file); }), err::CannotLock);
    EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(file, false, true)->Close(); }), 0);
    // Removing the file from its folder needs the write permission back.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// A connection kept open only to spare reopening it is let go of as soon as this process wants the
// file alone or asks whether it is in use; a connection open for work still refuses.
TEST_F(LockFileTest, AnIdleHolderIsLetGoWhenTheFileIsWantedAlone) {
    // Static because the callback captures nothing and is left with the engine, which could call
    // it when this test's locals are gone.
    static DatabasePtr kept;
    static int letGoes = 0;
    // With `kept` empty the callback does nothing, so letGoes counts the times an idle connection
    // was really given up, not the calls.
    DBEngine().OnWantedAlone([] {
        if (kept) {
            ++letGoes;
            kept->Close();
            kept.reset();
        }
    });
    const WorkspacePtr ws = DBEngine().CreateWorkspace(QStringLiteral("Idle"));
    kept = ws->OpenDatabaseNative(path, false, true);
    // Asking is enough to make the idle connection close, so the answer is already false.
    EXPECT_FALSE(DBEngine().IsInUseNative(path));
    EXPECT_EQ(letGoes, 1);
    kept = ws->OpenDatabaseNative(path, false, true);
    EXPECT_NO_THROW(DBEngine().DefaultWorkspace()->OpenDatabaseNative(path, true)->Close());
    EXPECT_EQ(letGoes, 2);
    // Not stored in `kept`, so the callback cannot close it, and the same read-only opening now
    // blocks. letGoes stays at 2 meanwhile, which is why the next release makes 3.
    DatabasePtr working = ws->OpenDatabaseNative(path, false, true);
    EXPECT_EQ(ErrorOf([&] { DBEngine().DefaultWorkspace()->OpenDatabaseNative(path, true); }), err::FileInUse);
    EXPECT_TRUE(DBEngine().IsInUseNative(path));
    // A file deleted or renamed by this process: the idle holder lets it go first, a working
    // opening still refuses it.
    EXPECT_THROW(fs::Name(fs::ToWindows(path), fs::ToWindows(path + QStringLiteral(".old"))), basic::Error);
    working->Close();
    kept = ws->OpenDatabaseNative(path, false, true);
    EXPECT_NO_THROW(fs::Name(fs::ToWindows(path), fs::ToWindows(path + QStringLiteral(".old"))));
    EXPECT_EQ(letGoes, 3);
    kept = ws->OpenDatabaseNative(path + QStringLiteral(".old"), false, true);
    EXPECT_NO_THROW(fs::Kill(fs::ToWindows(path + QStringLiteral(".old"))));
    EXPECT_EQ(letGoes, 4);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".old")));
}
