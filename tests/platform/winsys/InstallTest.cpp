/*
 * Lays out an installation root with EnsureInstallRoot and reads the result back from disk:
 * folders, copied default files, program links, registry and permissions. The fixture writes its
 * own default files and programs into two temporary folders and names them in environment
 * variables, which must be set before EnsureInstallRoot is called. The root itself is shared by
 * the tests, so the fixture removes the program folder and the registry before each of its tests.
 * Paths are mostly written in Windows form and turned into native ones for the checks.
 */
#include "platform/winsys/Install.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace winsys;

namespace {

// Creates missing parent folders and replaces a file that is already there. A failed assertion
// returns from this helper only, so the caller carries on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A missing file reads as empty, so comparing with a text that is not empty also proves that the
// file exists.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Native(const char* windowsPath) {
    return fs::ToNative(QString::fromUtf8(windowsPath));
}

// Default files and built programs of the test's own, so the layout does not depend on the tree.
class Install : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid() && programs_.isValid());
        // Every test starts from a root without program folder or registry.
        for (const char* folder : {"/drive_c/ZX6", "/drive_c/zx6"})
            QDir(fs::RootNativePath() + QString::fromLatin1(folder)).removeRecursively();
        QFile::remove(UserRegistryPath());
        WriteFile(data_.filePath(QStringLiteral("B.INI")), "defaults\r\n");
        WriteFile(data_.filePath(QStringLiteral("Modeles/A.TXT")), "template\r\n");
        // The programs are never run here; they only have to be executable files that the links
        // can point to.
        WriteFile(programs_.filePath(QStringLiteral("ZX6")), "#!/bin/sh\n", true);
        WriteFile(programs_.filePath(QStringLiteral("ZX6RGN")), "#!/bin/sh\n", true);
        qputenv("ZX6_INSTALL_DATA", data_.path().toLocal8Bit());
        qputenv("ZX6_PROGRAM_DIR", programs_.path().toLocal8Bit());
    }
    // The variables belong to the whole process. They are removed before the temporary folders
    // they name are deleted with the fixture object.
    void TearDown() override {
        qunsetenv("ZX6_INSTALL_DATA");
        qunsetenv("ZX6_PROGRAM_DIR");
    }

    QTemporaryDir data_;
    QTemporaryDir programs_;
};

} // namespace

TEST_F(Install, LaysOutTheRootForANewUser) {
    EnsureInstallRoot();
    const QString root = fs::RootNativePath();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/drives.ini")).isFile());
    EXPECT_TRUE(QFileInfo(UserRegistryPath()).isFile());
    // Masks out the read bits of the group and of others: zero means that only the owner can read
    // the registry.
    EXPECT_EQ(
        (QFileInfo(UserRegistryPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
            .toInt(),
        0);
    for (const char* folder : {"C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\", "C:\\WINDOWS\\TEMP\\", "C:\\ZX6\\"})
        EXPECT_TRUE(QFileInfo(Native(folder)).isDir()) << folder;
    EXPECT_TRUE(Native("C:\\WINDOWS\\").startsWith(root + QStringLiteral("/drive_c/")));
    EXPECT_EQ(
        (QFileInfo(Native("C:\\WINDOWS\\TEMP\\")).permissions() &
         (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther | QFileDevice::ExeGroup))
            .toInt(),
        0);

    EXPECT_EQ(ReadFile(Native("C:\\ZX6\\B.INI")), QByteArray("defaults\r\n"));
    EXPECT_EQ(ReadFile(Native("C:\\ZX6\\Modeles\\A.TXT")), QByteArray("template\r\n"));

    const QFileInfo main(Native("C:\\ZX6\\ZX6.EXE"));
    EXPECT_TRUE(main.isSymLink());
    // Both sides are resolved to their real paths, since the temporary folder may itself be
    // reached through a link.
    EXPECT_EQ(main.canonicalFilePath(),
              QFileInfo(programs_.filePath(QStringLiteral("ZX6"))).canonicalFilePath());
    EXPECT_EQ(QFileInfo(Native("C:\\ZX6\\ZX6RGN.EXE")).canonicalFilePath(),
              QFileInfo(programs_.filePath(QStringLiteral("ZX6RGN"))).canonicalFilePath());

    const QString wordView = Native("C:\\ZX6\\WordView.exe");
    EXPECT_TRUE(QFileInfo(wordView).isExecutable());
    // Trimming drops the last line break, which would otherwise add an empty third item to the
    // split.
    const QList<QByteArray> lines = ReadFile(wordView).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("#!/bin/sh"));
    EXPECT_TRUE(lines[1].contains("xdg-open"));
}

// The folders of quotations and bases that the default settings name are there for a new user;
// a folder they name outside the program folder, or beyond their twelve folder lines, is not made.
TEST_F(Install, LaysOutTheDataFoldersOfTheDefaultSettings) {
    // Three lines name folders inside the program folder. "C:\ZX6\..\Dehors\" begins like them but
    // resolves to C:\Dehors, so comparing the start of the text would not be enough to keep it
    // out, and " 1" is no folder at all.
    WriteFile(data_.filePath(QStringLiteral("DURUDI6.INI")),
              "C:\\ZX6\\\r\nC:\\ZX6\\DEVIS\\\r\nC:\\ZX6\\BASES1\\\r\nC:\\Ailleurs\\\r\n"
              "C:\\ZX6\\..\\Dehors\\\r\nC:\\ZX6\\INTRANET\\\r\n 1\r\n");
    EnsureInstallRoot();
    for (const char* folder : {"C:\\ZX6\\DEVIS\\", "C:\\ZX6\\BASES1\\", "C:\\ZX6\\INTRANET\\"})
        EXPECT_TRUE(QFileInfo(Native(folder)).isDir()) << folder;
    for (const char* folder : {"C:\\Ailleurs\\", "C:\\Dehors\\", "C:\\ZX6\\ 1\\"})
        EXPECT_FALSE(QFileInfo(Native(folder)).exists()) << folder;
}

TEST_F(Install, ASecondRunCompletesTheRootAndKeepsTheUsersFiles) {
    EnsureInstallRoot();
    WriteFile(Native("C:\\ZX6\\B.INI"), "changed by the user\r\n");
    QFile::remove(Native("C:\\ZX6\\Modeles\\A.TXT"));
    WriteFile(UserRegistryPath(), "[HKEY_CURRENT_USER\\X]\r\nv=sz:kept\r\n");
    // The build tree moved: the old link points nowhere.
    QFile::remove(Native("C:\\ZX6\\ZX6.EXE"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/ZX6"), Native("C:\\ZX6\\ZX6.EXE")));
    // The user put a program of his own under the other name.
    QFile::remove(Native("C:\\ZX6\\ZX6RGN.EXE"));
    // An ordinary file under a program's name is the user's and must stay, unlike the broken link,
    // which is pointed at the current program again.
    WriteFile(Native("C:\\ZX6\\ZX6RGN.EXE"), "#!/bin/sh\necho mine\n", true);

    EnsureInstallRoot();
    EXPECT_EQ(ReadFile(Native("C:\\ZX6\\B.INI")), QByteArray("changed by the user\r\n"));
    EXPECT_EQ(ReadFile(Native("C:\\ZX6\\Modeles\\A.TXT")), QByteArray("template\r\n"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("X"), QStringLiteral("v")),
              QStringLiteral("kept"));
    EXPECT_EQ(QFileInfo(Native("C:\\ZX6\\ZX6.EXE")).canonicalFilePath(),
              QFileInfo(programs_.filePath(QStringLiteral("ZX6"))).canonicalFilePath());
    EXPECT_EQ(ReadFile(Native("C:\\ZX6\\ZX6RGN.EXE")), QByteArray("#!/bin/sh\necho mine\n"));
}

TEST_F(Install, TheProgramFolderIsFoundWhateverTheCaseOnDisk) {
    // A root laid out by hand with another case keeps its folder: no second "ZX6" beside it.
    QDir().mkpath(fs::RootNativePath() + QStringLiteral("/drive_c/zx6"));
    EnsureInstallRoot();
    // These two paths are built without Native, so the spelling on disk is checked exactly and no
    // matching of case can hide a second folder.
    EXPECT_TRUE(QFileInfo(fs::RootNativePath() + QStringLiteral("/drive_c/zx6/B.INI")).isFile());
    EXPECT_FALSE(QFileInfo::exists(fs::RootNativePath() + QStringLiteral("/drive_c/ZX6")));
}

// With the closing backslash a file name can be appended directly: "C:\WINDOWS\TEMP\" and "A.TXT"
// give a full path.
TEST(Folders, AreWindowsPathsEndingWithABackslash) {
    EXPECT_EQ(WindowsFolder(), QStringLiteral("C:\\WINDOWS\\"));
    EXPECT_EQ(SystemFolder(), QStringLiteral("C:\\WINDOWS\\SYSTEM\\"));
    EXPECT_EQ(TempFolder(), QStringLiteral("C:\\WINDOWS\\TEMP\\"));
    EXPECT_TRUE(QFileInfo(fs::ToNative(TempFolder())).isDir());
}
