#include "platform/winsys/Profile.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <time.h>
#include <gtest/gtest.h>

using namespace winsys;

namespace {

QString NativeOf(const QString& bareName) {
    return fs::ToNative(WindowsFolder() + bareName);
}

void WriteRaw(const QString& bareName, const QByteArray& bytes) {
    const QString path = NativeOf(bareName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadRaw(const QString& bareName) {
    QFile file(NativeOf(bareName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kSample = "; preferences\r\n"
                           "[Zexora]\r\n"
                           "RecentFile1=C:\\Devis\\A.DEV\r\n"
                           " recentfile2 =  C:\\B.DEV  \r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Eq=a=b\r\n"
                           "Empty=\r\n"
                           "Long=abcdefghij\r\n"
                           "\r\n"
                           "[Police]\r\n"
                           "Police0=Arial; 8.25;True\r\n"
                           "[zexora]\r\n"
                           "RecentFile3=second section\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* defaultValue;
    int buffer;
    const char* expected;
};

} // namespace

TEST(Profile, ReadsValuesWithTheSystemCallRules) {
    WriteRaw(QStringLiteral("READ.INI"), kSample);
    const ReadCase cases[] = {
        {"Zexora", "RecentFile1", "", 255, "C:\\Devis\\A.DEV"},
        {"ZEXORA", "RECENTFILE2", "", 255, "C:\\B.DEV"},
        {"Zexora", "Quoted", "", 255, "  spaced  "},
        {"Zexora", "Eq", "", 255, "a=b"},
        {"Zexora", "Empty", "dflt", 255, ""},
        {"Zexora", "Missing", "dflt", 255, "dflt"},
        {"Nowhere", "RecentFile1", "dflt", 255, "dflt"},
        {"Police", "Police0", "", 255, "Arial; 8.25;True"},
        // A value longer than the caller's buffer is cut to the buffer less its terminator.
        {"Zexora", "Long", "", 5, "abcd"},
        {"Zexora", "Missing", "dflt", 3, "df"},
        {"Zexora", "Long", "", 1, ""},
        // Of two sections with one name, the first one is the section.
        {"Zexora", "RecentFile3", "dflt", 255, "dflt"},
        // A comment is not a key.
        {"Zexora", "; preferences", "dflt", 255, "dflt"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(GetPrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                          QString::fromUtf8(c.defaultValue), c.buffer,
                                          QStringLiteral("READ.INI")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key << " buffer " << c.buffer;
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Zexora"), QStringLiteral("RecentFile1"),
                                      QStringLiteral("none"), 255, QStringLiteral("NOFILE.INI")),
              QStringLiteral("none"));
}

TEST(Profile, ReadsWholeNumbersAndListsNames) {
    WriteRaw(QStringLiteral("LIST.INI"), "[A]\r\nn=42abc\r\nneg= -7\r\nword=x\r\n[ b ]\r\nk=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("a"), QStringLiteral("N"), 9, QStringLiteral("LIST.INI")),
              42);
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("a"), QStringLiteral("neg"), 9, QStringLiteral("LIST.INI")),
              -7);
    EXPECT_EQ(
        GetPrivateProfileInt(QStringLiteral("a"), QStringLiteral("word"), 9, QStringLiteral("LIST.INI")), 0);
    EXPECT_EQ(
        GetPrivateProfileInt(QStringLiteral("a"), QStringLiteral("none"), 9, QStringLiteral("LIST.INI")), 9);
    EXPECT_EQ(GetPrivateProfileSectionNames(QStringLiteral("LIST.INI")),
              QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(GetPrivateProfileKeyNames(QStringLiteral("A"), QStringLiteral("LIST.INI")),
              QStringList({QStringLiteral("n"), QStringLiteral("neg"), QStringLiteral("word")}));
    EXPECT_TRUE(GetPrivateProfileKeyNames(QStringLiteral("none"), QStringLiteral("LIST.INI")).isEmpty());
}

TEST(Profile, WritingCreatesFileSectionAndKey) {
    const QString file = QStringLiteral("NEW.INI");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("NewTask"), QStringLiteral("TextTask"),
                                          QStringLiteral("A"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Police"), QStringLiteral("Police0"),
                                          QStringLiteral("Arial; 8.25"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("NEWTASK"), QStringLiteral("TextSTask"),
                                          QStringLiteral(".1"), file));
    EXPECT_EQ(ReadRaw(file),
              QByteArray("[NewTask]\r\nTextTask=A\r\nTextSTask=.1\r\n[Police]\r\nPolice0=Arial; 8.25\r\n"));
}

TEST(Profile, ReplacesInPlaceAndKeepsEveryOtherLine) {
    const QString file = QStringLiteral("KEEP.INI");
    WriteRaw(file, "; head\r\n[S]\r\nOne=1\r\n; note\r\nTwo=2\r\n\r\n[T]\r\nx=y\r\n");
    ASSERT_TRUE(
        WritePrivateProfileString(QStringLiteral("s"), QStringLiteral("ONE"), QStringLiteral("un"), file));
    ASSERT_TRUE(
        WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("Three"), QStringLiteral("3"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("Two"), QString(), file));
    EXPECT_EQ(ReadRaw(file),
              QByteArray("; head\r\n[S]\r\nONE=un\r\n; note\r\nTwo=\r\nThree=3\r\n\r\n[T]\r\nx=y\r\n"));
    // The empty value keeps its key, as the list terminators of the menus need.
    EXPECT_EQ(GetPrivateProfileKeyNames(QStringLiteral("S"), file),
              QStringList({QStringLiteral("ONE"), QStringLiteral("Two"), QStringLiteral("Three")}));
}

TEST(Profile, NoValueDeletesTheKeyAndNoKeyTheSection) {
    const QString file = QStringLiteral("DEL.INI");
    WriteRaw(file, "[A]\r\nk=1\r\nm=2\r\n[B]\r\nz=3\r\n[C]\r\nc=4\r\n");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("a"), QStringLiteral("K"), std::nullopt, file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("b"), std::nullopt, std::nullopt, file));
    EXPECT_EQ(ReadRaw(file), QByteArray("[A]\r\nm=2\r\n[C]\r\nc=4\r\n"));
    // Deleting what is not there changes nothing and is no failure.
    EXPECT_TRUE(WritePrivateProfileString(QStringLiteral("none"), std::nullopt, std::nullopt, file));
    EXPECT_EQ(ReadRaw(file), QByteArray("[A]\r\nm=2\r\n[C]\r\nc=4\r\n"));
}

TEST(Profile, RefusesTextsThatWouldSplitTheLine) {
    const QString file = QStringLiteral("SAFE.INI");
    WriteRaw(file, "[A]\r\nk=1\r\n");
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"),
                                           QStringLiteral("x\r\n[Injected]\r\nevil=1"), file));
    EXPECT_FALSE(
        WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("a=b"), QStringLiteral("1"), file));
    EXPECT_FALSE(
        WritePrivateProfileString(QStringLiteral("A]x"), QStringLiteral("k"), QStringLiteral("1"), file));
    EXPECT_EQ(ReadRaw(file), QByteArray("[A]\r\nk=1\r\n"));
}

TEST(Profile, WritesBackInTheEncodingItRead) {
    // Windows-1252 file: "é" is the single byte E9 and stays so.
    WriteRaw(QStringLiteral("ANSI.INI"), "[A]\r\nname=caf\xE9\r\n");
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("A"), QStringLiteral("name"), {}, 255,
                                      QStringLiteral("ANSI.INI")),
              QStringLiteral("café"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("other"), QStringLiteral("été"),
                                          QStringLiteral("ANSI.INI")));
    EXPECT_EQ(ReadRaw(QStringLiteral("ANSI.INI")), QByteArray("[A]\r\nname=caf\xE9\r\nother=\xE9t\xE9\r\n"));

    // UTF-8 file stays UTF-8.
    WriteRaw(QStringLiteral("UTF8.INI"), "[A]\r\nname=caf\xC3\xA9\r\n");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("other"), QStringLiteral("été"),
                                          QStringLiteral("UTF8.INI")));
    EXPECT_EQ(ReadRaw(QStringLiteral("UTF8.INI")),
              QByteArray("[A]\r\nname=caf\xC3\xA9\r\nother=\xC3\xA9t\xC3\xA9\r\n"));

    // A new file is Windows-1252 unless a value cannot be written in it.
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("p"), QStringLiteral("5 €"),
                                          QStringLiteral("NEW1252.INI")));
    EXPECT_EQ(ReadRaw(QStringLiteral("NEW1252.INI")), QByteArray("[A]\r\np=5 \x80\r\n"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("p"),
                                          QStringLiteral("C:\\日本"), QStringLiteral("NEWUTF8.INI")));
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("A"), QStringLiteral("p"), {}, 255,
                                      QStringLiteral("NEWUTF8.INI")),
              QStringLiteral("C:\\日本"));
}

TEST(Profile, AFullWindowsPathNamesTheFileAndCaseDoesNotMatter) {
    const QString path = QStringLiteral("C:\\Settings\\Custom.ini");
    QDir().mkpath(fs::ToNative(QStringLiteral("C:\\Settings\\")));
    ASSERT_TRUE(
        WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), path));
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), {}, 255,
                                      QStringLiteral("c:\\SETTINGS\\custom.INI")),
              QStringLiteral("v"));
}

namespace {

// The file's modification time put an hour back, as a preference file last written long ago,
// and the moment when a change could still leave its times as they were let pass.
void Age(const QString& bareName) {
    const QByteArray path = QFile::encodeName(NativeOf(bareName));
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// The bytes written over the file in place, its modification time then put back as it was:
// only the change time tells.
void OverwriteKeepingTheTime(const QString& bareName, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(NativeOf(bareName));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    WriteRaw(bareName, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// The file replaced in one step by another of those bytes, given the times of the file it replaces:
// the replacing file has its own inode.
void ReplaceKeepingTheTimes(const QString& bareName, const QByteArray& bytes) {
    const QString other = bareName + QStringLiteral(".NEW");
    WriteRaw(other, bytes);
    struct stat aged {};
    ASSERT_EQ(::stat(QFile::encodeName(NativeOf(bareName)).constData(), &aged), 0);
    const timespec times[2] = {aged.st_atim, aged.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(NativeOf(other)).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(NativeOf(other)).constData(),
                       QFile::encodeName(NativeOf(bareName)).constData()),
              0);
}

QString ValueOf(const QString& bareName) {
    return GetPrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none"), 255,
                                   bareName);
}

// The file written holding k=1 long ago, and read twice: the second read may take what the first
// kept.
void WrittenLongAgoAndReadTwice(const QString& bareName) {
    WriteRaw(bareName, "[A]\r\nk=1\r\n");
    Age(bareName);
    EXPECT_EQ(ValueOf(bareName), QStringLiteral("1"));
    EXPECT_EQ(ValueOf(bareName), QStringLiteral("1"));
}

} // namespace

// Another program may change a preference file between two reads of this one, by any means; each
// read gives what the file holds at that moment.
TEST(Profile, EveryReadSeesTheFileAsAnotherProgramLeftIt) {
    const QString file = QStringLiteral("SEEN.INI");
    WrittenLongAgoAndReadTwice(file);

    // Written in place, same size, same modification time.
    OverwriteKeepingTheTime(file, "[A]\r\nk=2\r\n");
    EXPECT_EQ(ValueOf(file), QStringLiteral("2"));

    // Replaced by another file of the same size and time.
    Age(file);
    EXPECT_EQ(ValueOf(file), QStringLiteral("2"));
    ReplaceKeepingTheTimes(file, "[A]\r\nk=3\r\n");
    EXPECT_EQ(ValueOf(file), QStringLiteral("3"));

    // Written by this program under another spelling of its name.
    Age(file);
    EXPECT_EQ(ValueOf(file), QStringLiteral("3"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("4"),
                                          WindowsFolder() + QStringLiteral("seen.ini")));
    EXPECT_EQ(ValueOf(file), QStringLiteral("4"));

    // Written twice in a row in place, within the same instant of the file system's clock.
    WriteRaw(file, "[A]\r\nk=5\r\n");
    EXPECT_EQ(ValueOf(file), QStringLiteral("5"));
    WriteRaw(file, "[A]\r\nk=6\r\n");
    EXPECT_EQ(ValueOf(file), QStringLiteral("6"));

    // Removed.
    ASSERT_TRUE(QFile::remove(NativeOf(file)));
    EXPECT_EQ(ValueOf(file), QStringLiteral("none"));
}

// A file read under its name as written is looked for there first at the next read, without the
// name being mapped on disk again: a file gone from that name, or a root changed under the drive,
// sends the read through the mapping as before.
TEST(Profile, AFileReadAgainIsFoundWhereTheMappingWouldFindItNow) {
    const QString upper = QStringLiteral("KEPT.INI");
    WrittenLongAgoAndReadTwice(upper);

    // Gone from its name, another spelling of it there instead.
    ASSERT_TRUE(QFile::remove(NativeOf(upper)));
    const QString lower = QFileInfo(NativeOf(upper)).absolutePath() + QStringLiteral("/kept.ini");
    {
        QFile file(lower);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[A]\r\nk=2\r\n");
    }
    EXPECT_EQ(ValueOf(upper), QStringLiteral("2"));
    // The name as written back beside it: the mapping takes it first, and so does the next read.
    ASSERT_TRUE(QFile::remove(lower));
    WriteRaw(upper, "[A]\r\nk=3\r\n");
    EXPECT_EQ(ValueOf(upper), QStringLiteral("3"));
    EXPECT_EQ(ValueOf(upper), QStringLiteral("3"));

    // Another installation root: the drive maps elsewhere, and its file is read.
    const QByteArray root = qgetenv("ZX6_ROOT");
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    qputenv("ZX6_ROOT", other.path().toLocal8Bit());
    WriteRaw(upper, "[A]\r\nk=4\r\n");
    EXPECT_EQ(ValueOf(upper), QStringLiteral("4"));
    qputenv("ZX6_ROOT", root);
    EXPECT_EQ(ValueOf(upper), QStringLiteral("3"));
    ASSERT_TRUE(QFile::remove(NativeOf(upper)));
    EXPECT_EQ(ValueOf(upper), QStringLiteral("none"));
}

// A caller keeps what it drew from the file while its stamp stays the same: every way the file may
// change between two stamps, by this program or another, makes them differ, and a file too fresh
// for its times to tell, or missing, never gives a stamp that can be kept.
TEST(Profile, AStampStaysTheSameOnlyWhileTheFileDoes) {
    const QString file = QStringLiteral("STAMP.INI");
    struct Case {
        const char* change;
        std::function<void()> make;
        bool same;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"read by this program", [&] { (void)ValueOf(file); }, true},
        {"written by this program, the same value",
         [&] { WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"), file); },
         false},
        {"written by this program under another spelling",
         [&] {
             WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"),
                                       WindowsFolder() + QStringLiteral("stamp.ini"));
         },
         false},
        {"written in place by another program, same size and time",
         [&] { OverwriteKeepingTheTime(file, "[A]\r\nk=3\r\n"); }, false},
        {"replaced by another program's file of the same size and times",
         [&] { ReplaceKeepingTheTimes(file, "[A]\r\nk=4\r\n"); },
         false},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(NativeOf(file))); }, false},
    };
    for (const Case& c : cases) {
        WriteRaw(file, "[A]\r\nk=1\r\n");
        Age(file);
        const ProfileStamp before = StampOfProfile(file);
        c.make();
        // Long enough for the file's times to tell a change.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(StampOfProfile(file) == before, c.same) << c.change;
    }

    // Just written: its times cannot tell the next change yet.
    WriteRaw(file, "[A]\r\nk=5\r\n");
    EXPECT_FALSE(StampOfProfile(file) == StampOfProfile(file));
    // Missing.
    ASSERT_TRUE(QFile::remove(NativeOf(file)));
    EXPECT_FALSE(StampOfProfile(file) == StampOfProfile(file));
}
