// One running program per user: a second start hands its file to the running one and ends, with
// the built program started twice, and the hand-off file's road between them.
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString CR = QStringLiteral("\r");

// Polls until `done` or the time is up; the time it took, or nothing.
std::optional<qint64> WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return std::nullopt;
        QThread::msleep(20);
    }
    return timer.elapsed();
}

// True while another process keeps the file from being written: a program that has a quotation
// open holds its file so.
bool HeldByAnother(const QString& native) {
    try {
        fs::FileLock::AcquireNative(native, fs::Access::Write, fs::Share::Shared);
        return false;
    } catch (const basic::Error& e) {
        return e.Number() == 70;
    }
}

// Points this process's file namespace at another installation root for a scope.
class InRoot {
public:
    explicit InRoot(const QString& root) : previous_(qgetenv("ZX6_ROOT")) {
        qputenv("ZX6_ROOT", root.toLocal8Bit());
    }
    ~InRoot() { qputenv("ZX6_ROOT", previous_); }
    InRoot(const InRoot&) = delete;
    InRoot& operator=(const InRoot&) = delete;

private:
    QByteArray previous_;
};

// The built program running on an installation root of its own, as the user started it first.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("ZX6_ROOT"), root_.path());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program_.emplace();
        running_.setProcessEnvironment(environment_);
        running_.setProcessChannelMode(QProcess::ForwardedChannels);
        running_.start(QStringLiteral(ZX6_PROGRAM), {});
        ASSERT_TRUE(running_.waitForStarted(10000));
        // The copy buffer is held from the middle of the load; the rest of it is quick.
        ASSERT_TRUE(
            WaitFor([this] { return QFile::exists(Native("drive_c/WINDOWS/TEMP/GLBUFFER.TMP")); }, 60000))
            << "the first program did not start";
        QThread::msleep(500);
        ASSERT_EQ(running_.state(), QProcess::Running);
    }
    void TearDown() override {
        if (running_.state() != QProcess::NotRunning) {
            running_.kill();
            running_.waitForFinished(10000);
        }
        program_.reset();
    }
    QString Native(const QString& relative) const { return root_.path() + QLatin1Char('/') + relative; }
    QString HandOff() const { return Native("drive_c/ZX6/VavaZivezira.TMP"); }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/zx6-running-XXXXXX")};
    QProcessEnvironment environment_;
    // This process's own program, for the quotation the test builds.
    std::optional<testsupport::ProgramUnderTest> program_;
    QProcess running_;
};

TEST_F(RunningProgram, ASecondProgramHandsItsQuotedPathOverAndTheRunningOneOpensIt) {
    const QString folder = Native("Dossier devis");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString quotation = folder + QStringLiteral("/Devis essai.dev");
    testsupport::QuotationContent content = testsupport::RealisticContent({1, 2, 4});
    // Of this version, with tasks: the running program opens it without asking to convert it.
    content.version = ForMainOnly::CurrentQuotationVersion;
    testsupport::BuildQuotation(fs::ToWindows(quotation), content);
    ASSERT_FALSE(HeldByAnother(quotation));

    QProcess second;
    second.setProcessEnvironment(environment_);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // Quoted as a desktop hands over a path with a blank in it.
    second.start(QStringLiteral(ZX6_PROGRAM), {QLatin1Char('"') + quotation + QLatin1Char('"')});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second program did not end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The running program takes the hand-off at its next tick, two seconds apart, and holds the
    // quotation it opened.
    const std::optional<qint64> taken = WaitFor([this] { return !QFile::exists(HandOff()); }, 2200);
    EXPECT_TRUE(taken) << "the hand-off waited more than two seconds";
    const std::optional<qint64> opened = WaitFor([&] { return HeldByAnother(quotation); }, 2000);
    EXPECT_TRUE(opened) << "the running program did not open the quotation";
    if (taken && opened)
        std::printf("hand-off taken after %lld ms, quotation open %lld ms later\n",
                    static_cast<long long>(*taken), static_cast<long long>(*opened));
    EXPECT_EQ(running_.state(), QProcess::Running);
}

TEST_F(RunningProgram, ASecondStartWithoutAFileWarnsAndHandsNothingOver) {
    // This process starts as the same user's second start on the running program's root.
    InRoot same(root_.path());
    CommandLine.clear();
    MDIZX second;
    ui::TestScript::Answer(ui::vbOK);
    try {
        second.MDIForm_Load();
        ADD_FAILURE() << "the second start went on";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 9999);
    }
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const ui::DialogRecord shown = ui::TestScript::Messages()[0];
    EXPECT_EQ(shown.text, QStringLiteral("Il est impossible de lancer") + CR +
                              QStringLiteral("plusieurs fois cette application") + CR +
                              QStringLiteral("sur le même poste !"));
    EXPECT_EQ(shown.titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(shown.icon, ui::vbExclamation);
    EXPECT_FALSE(QFile::exists(HandOff()));
    EXPECT_TRUE(
        QDir(Native("drive_c/ZX6")).entryList({QStringLiteral("VavaZivezira*")}, QDir::Files).isEmpty());
}

// The hand-off file between second starts and the running program, in this process.
class HandOffFile : public ::testing::Test {
protected:
    void SetUp() override {
        program_.emplace();
        Main().FileCommand = [this](int index) {
            opened_ << QString::number(index) + QLatin1Char(' ') + Main().FileToOpen;
        };
        if (!fs::FolderExists(QStringLiteral("C:\\DEVIS")))
            fs::MkDir(QStringLiteral("C:\\DEVIS"));
        for (const QString& name :
             {QStringLiteral("UN.DEV"), QStringLiteral("DEUX.DVZ"), QStringLiteral("NOTES.TXT")})
            fs::WriteTextLines(QStringLiteral("C:\\DEVIS\\") + name, {QStringLiteral("x")});
        Remove(ProgramFolder + MDIZX::HandOffName);
    }
    void TearDown() override {
        MDIZX::PrevInstanceCheck = nullptr;
        CommandLine.clear();
        program_.reset();
    }
    static void Remove(const QString& path) {
        if (fs::FileExists(path))
            fs::Kill(path);
    }
    MDIZX& Main() { return program_->Main(); }
    static QStringList HandOffFiles() {
        QStringList names;
        for (QString n = fs::Dir(ProgramFolder + QStringLiteral("VavaZivezira*")); !n.isEmpty();
             n = fs::Dir())
            names << n;
        return names;
    }

    basic::ScopedTestClock clock_;
    std::optional<testsupport::ProgramUnderTest> program_;
    QStringList opened_;
};

TEST_F(HandOffFile, TwoQuickSecondStartsNeverOverwriteEachOther) {
    Main().MDIForm_Load();
    ASSERT_TRUE(MDIZX::WriteHandOff(QStringLiteral("\"C:\\DEVIS\\UN.DEV\"")));
    // The second waits while the first is there, until the running program has taken it.
    EXPECT_TRUE(MDIZX::WriteHandOff(QStringLiteral("C:\\DEVIS\\DEUX.DVZ")));
    EXPECT_EQ(opened_, QStringList{QStringLiteral("11 C:\\devis\\un.dev")});
    clock_.Advance(2000);
    EXPECT_EQ(opened_, (QStringList{QStringLiteral("11 C:\\devis\\un.dev"),
                                    QStringLiteral("11 C:\\devis\\deux.dvz")}));
    EXPECT_TRUE(HandOffFiles().isEmpty());
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(HandOffFile, AWaitingHandOffIsNeverReplaced) {
    // No running program takes it: a later second start neither clears it nor writes over it, and
    // gives up after two seconds.
    ASSERT_TRUE(MDIZX::WriteHandOff(QStringLiteral("C:\\DEVIS\\UN.DEV")));
    MDIZX::PrevInstanceCheck = [] { return true; };
    CommandLine = QStringLiteral("C:\\DEVIS\\DEUX.DVZ");
    const int64_t start = clock_.MonotonicMs();
    try {
        Main().MDIForm_Load();
        ADD_FAILURE() << "the second start went on";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 9999);
    }
    EXPECT_GE(clock_.MonotonicMs() - start, MDIZX::HandOffWaitMs);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(fs::ReadTextLines(ProgramFolder + MDIZX::HandOffName),
              QStringList{QStringLiteral("C:\\DEVIS\\UN.DEV")});
    EXPECT_EQ(HandOffFiles(), QStringList{MDIZX::HandOffName});
}

TEST_F(HandOffFile, TheRunningProgramOpensOnlyAQuotationFileThatIsThere) {
    Main().MDIForm_Load();
    struct Case {
        QString line;
        QString message; // empty: opened
    };
    const Case cases[] = {
        {QStringLiteral("\"C:\\DEVIS\\ABSENT.DVZ\""),
         QStringLiteral("Le fichier C:\\DEVIS\\ABSENT.DVZ est introuvable : il n'a pas été ouvert.")},
        {QStringLiteral("C:\\DEVIS\\NOTES.TXT"),
         QStringLiteral(
             "Le fichier C:\\DEVIS\\NOTES.TXT n'est pas un devis (fichier .dev ou .dvz) : il n'a pas "
             "été ouvert.")},
        {QStringLiteral("C:\\DEVIS\\DEUX"),
         QStringLiteral("Le fichier C:\\DEVIS\\DEUX est introuvable : il n'a pas été ouvert.")},
        {QStringLiteral("c:\\devis\\Deux.Dvz"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        opened_.clear();
        ui::TestScript::ClearLog();
        fs::WriteTextLines(ProgramFolder + MDIZX::HandOffName, {c.line});
        if (!c.message.isEmpty())
            ui::TestScript::Answer(ui::vbOK);
        Main().Timer2_Timer();
        EXPECT_FALSE(fs::FileExists(ProgramFolder + MDIZX::HandOffName));
        EXPECT_TRUE(Main().Timer2->Enabled());
        if (c.message.isEmpty()) {
            EXPECT_EQ(opened_, QStringList{QStringLiteral("11 C:\\devis\\deux.dvz")});
            EXPECT_TRUE(testsupport::NoMessageShown());
            continue;
        }
        EXPECT_TRUE(opened_.isEmpty());
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        const ui::DialogRecord shown = ui::TestScript::Messages()[0];
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.title, QStringLiteral("Ouverture directe impossible"));
    }
}

} // namespace
