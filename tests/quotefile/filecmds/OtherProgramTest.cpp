// A quotation that another program holds: opened for writing by one program only, its save never
// overwritten by the second, free again once the first is gone (even by kill -9); what a stopped
// save or conversion left beside it is cleared, never what another program is writing; a file that
// cannot be read is said so.
#include "tests/support/OpenQuotationFixture.h"

#include "mainwin/MDIZX_File.h"
#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "platform/winsys/Profile.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/QuotationLeftovers.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Another program of ours: a child process that runs `take` and keeps what it took until it is
// killed; on request it runs `act` (its own save, say) and answers whether it worked.
class OtherProgram {
public:
    explicit OtherProgram(const std::function<void()>& take, const std::function<void()>& act = {}) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            char c = 'r';
            try {
                take();
            } catch (...) {
                c = 'e';
            }
            (void)!::write(up[1], &c, 1);
            while (::read(down[0], &c, 1) == 1) {
                c = 'r';
                try {
                    if (act)
                        act();
                } catch (...) {
                    c = 'e';
                }
                (void)!::write(up[1], &c, 1);
            }
            for (;;)
                ::pause();
        }
        ::close(up[1]);
        ::close(down[0]);
        fromChild_ = up[0];
        toChild_ = down[1];
        ready_ = Answer();
    }
    ~OtherProgram() { Kill(); }
    bool Ready() const { return ready_; }
    bool Act() {
        const char c = 'a';
        return ::write(toChild_, &c, 1) == 1 && Answer();
    }
    // What a crash does: no clean-up of any kind.
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(fromChild_);
        ::close(toChild_);
        pid_ = -1;
    }

private:
    bool Answer() {
        char c = 0;
        return ::read(fromChild_, &c, 1) == 1 && c == 'r';
    }
    pid_t pid_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
    bool ready_ = false;
};

class OtherProgramTest : public testsupport::OpenQuotationFixture {
protected:
    static QString ReadOnlyQuestion(const QString& path) {
        return QStringLiteral("Le fichier ") + basic::ProperCase(path) +
               QStringLiteral(" est en lecture seule ou le répertoire dans lequel il se trouve ne permet pas "
                              "l'écriture !") +
               CRLF + CRLF +
               QStringLiteral("Vous pouvez l'ouvrir mais vous ne pourrez pas y enregistrer vos éventuelles "
                              "modifications.") +
               CRLF + CRLF + QStringLiteral("Désirez vous l'ouvrir tout de même ?");
    }
    static QString HeldQuestion(const QString& path, const QString& holder) {
        return QStringLiteral("Le fichier ") + basic::ProperCase(path) +
               QStringLiteral(" est déjà ouvert par ") + holder + QStringLiteral(".") + CRLF + CRLF +
               QStringLiteral(
                   "Vous pouvez l'ouvrir en lecture seule mais vous ne pourrez pas y enregistrer vos "
                   "éventuelles modifications.") +
               CRLF + CRLF + QStringLiteral("Désirez vous l'ouvrir tout de même ?");
    }
    void CloseCurrent() {
        ui::TestScript::Answers({ui::vbNo});
        Current()->MnuFileItem_Click(3);
        ui::DoEvents();
        ui::TestScript::Reset();
    }
};

TEST_F(OtherProgramTest, ADatabaseFileHeldByAnotherProgramOpensReadOnlyAndItsHoldersSaveStands) {
    const QString dev = Folder + QStringLiteral("Partage.DEV");
    const QString newer = Folder + QStringLiteral("Plus recent.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    CommonCreateDev::CreateQuotationDatabase(newer, true, false, false);
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(newer);
        db::TableDefPtr t = d->CreateTableDef(QStringLiteral("Marque"));
        t->Fields().Append(t->CreateField(QStringLiteral("Qui"), db::dbText, 50));
        d->TableDefs().Append(t);
        d->Close();
    }
    // The first program holds its quotation as an open window does, and saves it as a save does:
    // its lock let go for the one rename that puts the new file in place.
    ForMainOnly::QuotationFileHold held;
    OtherProgram first([&] { held = ForMainOnly::QuotationFileHold::Take(dev, false); },
                       [&] {
                           const QString transfer = Folder + QStringLiteral("Partage.zxt");
                           fs::FileCopy(newer, transfer);
                           held.Release();
                           fs::ReplaceFile(transfer, dev);
                           held = ForMainOnly::QuotationFileHold::Take(dev, false);
                       });
    ASSERT_TRUE(first.Ready());
    EXPECT_TRUE(ForMainOnly::QuotationHeldElsewhere(dev));

    // No to the question opens nothing.
    ui::TestScript::Answer(ui::vbNo);
    Open(dev);
    EXPECT_EQ(OpenCount(), 0);
    // The question names the holder as its record says: the same user and computer here.
    const db::LockHolder me = db::detail::SelfHolder();
    const QString question = HeldQuestion(dev, me.user + QStringLiteral(" sur ") + me.machine);
    EXPECT_TRUE(testsupport::MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();

    // Yes opens it read-only, without a lock that would keep the first program from saving.
    ui::TestScript::Reset();
    ui::TestScript::Answer(ui::vbYes);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShown(question));
    EXPECT_TRUE(Current()->State().MyFileIsReadOnly);
    EXPECT_FALSE(Current()->HoldsQuotationFileLock());
    ASSERT_TRUE(first.Act());
    const QByteArray saved = Bytes(dev);
    EXPECT_EQ(saved, Bytes(newer));

    // The second program's save is refused; the first's stands.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Current()->MnuFileItem_Click(4);
    const ui::DialogRecord* refused =
        ui::TestScript::FindMessage(QStringLiteral("Le fichier a été ouvert en lecture seule !"));
    ASSERT_NE(refused, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(refused->title, QStringLiteral("LECTURE SEULE"));
    EXPECT_EQ(Bytes(dev), saved);
    CloseCurrent();
    EXPECT_EQ(Bytes(dev), saved);

    // Killed, the first program leaves no lock: the file opens for writing, without a question.
    first.Kill();
    EXPECT_FALSE(ForMainOnly::QuotationHeldElsewhere(dev));
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(Current()->State().MyFileIsReadOnly);
    EXPECT_TRUE(Current()->HoldsQuotationFileLock());
}

TEST_F(OtherProgramTest, AnArchiveHeldByAnotherProgramIsRefusedAsOpenUntilItsHolderIsGone) {
    const QString dvz = SavedCompressed(QStringLiteral("Archive"));
    CloseCurrent();
    ASSERT_EQ(OpenCount(), 0);
    const QByteArray before = Bytes(dvz);
    fs::FileLock held;
    OtherProgram first([&] { held = ForMainOnly::LockQuotationFile(dvz, true); });
    ASSERT_TRUE(first.Ready());

    ui::TestScript::Answer(ui::vbOK);
    Open(dvz);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Le devis ") + dvz + QStringLiteral(" est déjà ouvert")))
        << testsupport::ScriptLog();
    EXPECT_EQ(Bytes(dvz), before);
    EXPECT_FALSE(WindowsLocked);

    first.Kill();
    ui::TestScript::Reset();
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_FALSE(Current()->State().MyFileIsReadOnly);
    EXPECT_TRUE(fs::IsInUse(dvz));
}

TEST_F(OtherProgramTest, AFileThatCannotBeReadIsSaidSoAndNotOfferedReadOnly) {
    const QString dev = Folder + QStringLiteral("Secret.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    const QString native = fs::ToNative(dev);
    ASSERT_TRUE(QFile::setPermissions(native, QFileDevice::WriteOwner));
    ui::TestScript::Answer(ui::vbOK);
    Open(dev);
    EXPECT_EQ(OpenCount(), 0);
    const ui::DialogRecord* said =
        ui::TestScript::FindMessage(QStringLiteral("Impossible de lire le fichier ") + dev);
    ASSERT_NE(said, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(said->title, QStringLiteral("Lecture impossible"));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_FALSE(WindowsLocked);
    QFile::setPermissions(native, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(OtherProgramTest, LeftoversOfStoppedWritesGoUnlessAnotherProgramIsAtWork) {
    const QString dev = Folder + QStringLiteral("Rue 12.DEV");
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    const QString native = fs::ToNative(Folder);
    const auto make = [&](const QString& name) {
        QFile file(native + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partiel");
    };
    const QStringList leftovers = {
        QStringLiteral(".Rue 12.zxt.~k3J9aB"), QStringLiteral(".rue 12.dvz.~000001"),
        QStringLiteral(".Rue 12.DEV.~AbCdEf"), QStringLiteral("Rue 12.zxt"),
        QStringLiteral("Convert.TMP"),         QStringLiteral(".Rue 12.DEV.zxl")};
    // Other quotations' leftovers, names that only look alike, and the user's own files stay.
    const QStringList kept = {QStringLiteral(".Rue 13.zxt.~k3J9aB"), QStringLiteral(".Rue 12.zxt.~court"),
                              QStringLiteral("Rue 12.BAK"), QStringLiteral("Rue 12.txt"),
                              QStringLiteral("Rue 12.DEV")};
    const auto arrange = [&] {
        for (const QString& name : leftovers + kept)
            if (!QFileInfo::exists(native + u'/' + name))
                make(name);
    };
    const auto present = [&] {
        QStringList names;
        for (const QString& name : leftovers + kept)
            if (QFileInfo::exists(native + u'/' + name))
                names << name;
        return names;
    };

    // While another program has the quotation open, its save may be writing them: all stay.
    arrange();
    {
        fs::FileLock held;
        OtherProgram holder([&] { held = ForMainOnly::LockQuotationFile(dev, false); });
        ASSERT_TRUE(holder.Ready());
        EXPECT_EQ(ForMainOnly::RemoveQuotationLeftovers(dev), 0);
        EXPECT_EQ(present(), leftovers + kept);
    }

    // A partial copy that another program is still writing stays; after its writer's crash it goes.
    const QString writing = native + QStringLiteral("/.Rue 12.zxt.~k3J9aB");
    OtherProgram writer([&] {
        const int fd = ::open(QFile::encodeName(writing).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throw 0;
    });
    ASSERT_TRUE(writer.Ready());
    EXPECT_EQ(ForMainOnly::RemoveQuotationLeftovers(dev), leftovers.size() - 1);
    EXPECT_EQ(present(), QStringList{leftovers.first()} + kept);
    writer.Kill();

    // At the next start, through the recent files.
    ASSERT_TRUE(winsys::WritePrivateProfileString(ForMainOnly::RecentFilesSection,
                                                  QStringLiteral("RecentFile2"), dev,
                                                  ForMainOnly::RecentFilesProfile));
    EXPECT_EQ(ForMainOnly::RemoveLeftoversOfRecentFiles(), 1);
    EXPECT_EQ(present(), kept);

    // With the quotation open here, the other leftovers go but this program's record of its
    // holder stays, for a second program to name it.
    arrange();
    {
        ForMainOnly::QuotationFileHold own = ForMainOnly::QuotationFileHold::Take(dev, false);
        EXPECT_EQ(ForMainOnly::RemoveLeftoversOfRecentFiles(), leftovers.size() - 1);
        EXPECT_EQ(present(), QStringList{leftovers.last()} + kept);
    }
    EXPECT_EQ(present(), kept);
}

} // namespace
