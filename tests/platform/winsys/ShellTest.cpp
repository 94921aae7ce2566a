/*
 * These tests check how a Windows command line becomes a native launch: splitting into arguments,
 * finding the program on disk, mapping paths, and the errors raised on failure. Tests on the
 * Launches fixture install an interceptor that receives each request in place of a real start, so
 * they can inspect the program and arguments. The StartProcess tests have no interceptor and run
 * real programs, which lets them check process ids, waiting and the execute permission.
 */
#include "platform/winsys/Shell.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/winsys/LaunchHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace winsys;

namespace {

// Records what would have been started; nothing is.
class Launches : public ::testing::Test {
protected:
    // The lambda holds a pointer to this fixture, so it must be taken out again in TearDown before
    // the object dies. Returning true marks the request as dealt with, and no program is run.
    void SetUp() override {
        SetLaunchInterceptor([this](const LaunchRequest& request) {
            requests_.push_back(request);
            return true;
        });
    }
    void TearDown() override { SetLaunchInterceptor({}); }

    std::vector<LaunchRequest> requests_;
};

// Maps the Windows folder to its native place, creates it with its parents, and writes a shell
// script that ends at once with code 0. The execute permission matters because Shell refuses a
// file without it. The file stays on disk after the test.
QString MakeProgram(const QString& windowsFolder, const QString& name) {
    const QString folder = fs::ToNative(windowsFolder);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(path).absoluteFilePath();
}

struct SplitCase {
    const char* commandLine;
    std::vector<const char*> parts;
};

} // namespace

TEST(CommandLine, SplitsWithTheWindowsRules) {
    // Backslashes count as escapes only in front of a quote. Two and a quote give one backslash
    // and open or close the quoting, so a\\"b c" becomes a\b c; three and a quote give one
    // backslash and a plain quote. A doubled quote inside quotes gives one quote. A blank line
    // gives no parts at all, while "" gives an empty one.
    const SplitCase cases[] = {
        {"C:\\ZX6\\ZX6RGN.EXE", {"C:\\ZX6\\ZX6RGN.EXE"}},
        {"  C:\\P\\x.exe  C:\\T\\f.cfg  ", {"C:\\P\\x.exe", "C:\\T\\f.cfg"}},
        {"\"C:\\Program Files\\App\\x.exe\" \"C:\\T\\a b.xls\"",
         {"C:\\Program Files\\App\\x.exe", "C:\\T\\a b.xls"}},
        // Backslashes are plain in the program name, even before a quote.
        {"\"C:\\dir\\\\\" arg", {"C:\\dir\\\\", "arg"}},
        {"x a\tb", {"x", "a", "b"}},
        {"x \"a b\"c d", {"x", "a bc", "d"}},
        {"x a\\b c\\\\d", {"x", "a\\b", "c\\\\d"}},
        {"x a\\\"b", {"x", "a\"b"}},
        {"x a\\\\\"b c\"", {"x", "a\\b c"}},
        {"x a\\\\\\\"b", {"x", "a\\\"b"}},
        {"x \"a\"\"b\"", {"x", "a\"b"}},
        {"x \"\" y", {"x", "", "y"}},
        {"x \"C:\\T\\\\\"", {"x", "C:\\T\\"}},
        {"", {}},
        {"   ", {}},
    };
    for (const SplitCase& c : cases) {
        QStringList expected;
        for (const char* part : c.parts)
            expected << QString::fromUtf8(part);
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.commandLine)), expected) << c.commandLine;
    }
}

TEST(CommandLine, RecognisesAbsoluteWindowsPaths) {
    EXPECT_TRUE(IsWindowsAbsolutePath(QStringLiteral("C:\\a")));
    EXPECT_TRUE(IsWindowsAbsolutePath(QStringLiteral("z:/a")));
    // A drive letter without a slash after the colon is relative to that drive's current folder,
    // so it is not absolute.
    EXPECT_FALSE(IsWindowsAbsolutePath(QStringLiteral("C:a")));
    EXPECT_FALSE(IsWindowsAbsolutePath(QStringLiteral("/x/y")));
    // A link also has a colon followed by a slash, but more than one letter before it.
    EXPECT_FALSE(IsWindowsAbsolutePath(QStringLiteral("https://host/")));
    EXPECT_FALSE(IsWindowsAbsolutePath(QStringLiteral("/x")));
}

TEST_F(Launches, ShellStartsTheNativeProgramWithMappedArguments) {
    // Created in another case than the command line spells it.
    const QString program = MakeProgram(QStringLiteral("C:\\Prog Dir\\"), QStringLiteral("tool.exe"));
    const QString line = QStringLiteral("\"C:\\PROG DIR\\Tool.EXE\" \"C:\\Data\\a b.xls\" /x -y");
    // An intercepted launch has no process, and Shell returns 0 for it.
    EXPECT_EQ(Shell(line, vbMaximizedFocus), 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, QStringLiteral("Shell"));
    // Canonical paths are compared so that the check is about the file reached and not about its
    // spelling.
    EXPECT_EQ(QFileInfo(requests_[0].program).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
    // Only the argument with a drive path is mapped. The switch /x must pass unchanged although it
    // looks like a native absolute path.
    EXPECT_EQ(requests_[0].arguments, QStringList({fs::ToNative(QStringLiteral("C:\\Data\\a b.xls")),
                                                   QStringLiteral("/x"), QStringLiteral("-y")}));
    EXPECT_TRUE(requests_[0].arguments[0].startsWith(fs::RootNativePath()));
}

TEST_F(Launches, AMissingProgramRaisesFileNotFoundAndStartsNothing) {
    // In turn: an absolute path to nothing, a bare name that no search finds, an empty quoted
    // program name, and an empty line.
    const QString lines[] = {QStringLiteral("C:\\Nowhere\\ZXWeb.exe"),
                             QStringLiteral("no-such-program-zx6 a"), QStringLiteral("\"\" a"), QString()};
    for (const QString& line : lines) {
        try {
            Shell(line);
            // Reached only if Shell did not throw. The failure is not fatal, so the remaining
            // lines are still tried.
            ADD_FAILURE() << "no error for " << line.toStdString();
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), basic::err::FileNotFound) << line.toStdString();
        }
    }
    // A folder is not a program.
    QDir().mkpath(fs::ToNative(QStringLiteral("C:\\Folder.exe\\")));
    EXPECT_THROW(Shell(QStringLiteral("C:\\Folder.exe")), basic::Error);
    EXPECT_TRUE(requests_.empty());
}

TEST_F(Launches, ABareProgramNameIsFoundOnThePath) {
    // Resolving alone starts nothing, so no request is involved. The quoted part must stay one
    // argument with its quotes removed.
    const NativeCommand command = ResolveCommandLine(QStringLiteral("sh -c \"exit 0\""));
    EXPECT_TRUE(QFileInfo(command.program).isAbsolute());
    EXPECT_EQ(command.arguments, QStringList({QStringLiteral("-c"), QStringLiteral("exit 0")}));
}

TEST_F(Launches, OpenUrlHandsOverLinksAndMappedDocuments) {
    EXPECT_TRUE(OpenUrl(QStringLiteral("https://example.org/upgrade/")));
    EXPECT_TRUE(OpenUrl(QStringLiteral("mailto:support@example.org")));
    EXPECT_TRUE(OpenUrl(QStringLiteral("C:\\ZexoraNew\\Priced.DOC")));
    // Text that begins with a dash could be read as an option by the program that opens it. It is
    // refused before a request is made, as is a blank one, which leaves three requests.
    EXPECT_FALSE(OpenUrl(QStringLiteral("--help")));
    EXPECT_FALSE(OpenUrl(QStringLiteral("  ")));
    ASSERT_EQ(requests_.size(), 3u);
    EXPECT_EQ(requests_[0].kind, QStringLiteral("OpenUrl"));
    EXPECT_EQ(requests_[0].program, QStringLiteral("https://example.org/upgrade/"));
    EXPECT_EQ(requests_[1].program, QStringLiteral("mailto:support@example.org"));
    EXPECT_EQ(requests_[2].program, fs::ToNative(QStringLiteral("C:\\ZexoraNew\\Priced.DOC")));
}

TEST_F(Launches, AnInterceptedStartHasEndedAtOnce) {
    MakeProgram(QStringLiteral("C:\\Bin\\"), QStringLiteral("x.exe"));
    const auto process = StartProcess(QStringLiteral("C:\\Bin\\x.exe"));
    // Callers get a process object even when nothing was started, and it reports its end at once
    // so that a waiting loop does not hang.
    ASSERT_TRUE(process);
    EXPECT_TRUE(process->HasEnded());
    EXPECT_EQ(requests_.size(), 1u);
}

TEST(StartProcess, TellsWhenAStartedProgramEnds) {
    const QString program = MakeProgram(QStringLiteral("C:\\Bin\\"), QStringLiteral("quick.exe"));
    const auto process = StartProcess(QStringLiteral("C:\\Bin\\quick.exe"));
    ASSERT_TRUE(process);
    EXPECT_GT(process->ProcessId(), 0);
    // The script exits immediately, so its end must be seen within the limit.
    EXPECT_TRUE(process->WaitForEnd(300));
    // A file without the execute permission is refused.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        Shell(QStringLiteral("C:\\Bin\\quick.exe"));
        ADD_FAILURE() << "no error";
    } catch (const basic::Error& e) {
        // The file exists but may not be run, and the error must say so instead of reporting it as
        // not found.
        EXPECT_EQ(e.Number(), basic::err::PermissionDenied);
    }
}

TEST(StartProcess, ALongerProgramIsSeenRunning) {
    // The drive Z: leads to the system's own sleep program. Its 0.3 seconds leave time for both
    // checks below, which must find it still running.
    const auto process = StartProcess(QStringLiteral("Z:\\bin\\sleep 0.3"));
    ASSERT_TRUE(process);
    EXPECT_FALSE(process->HasEnded());
    EXPECT_FALSE(process->WaitForEnd(20));
}
