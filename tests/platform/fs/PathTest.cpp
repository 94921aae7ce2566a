/*
 * Checks how Windows paths are turned into native ones and back on a file system that tells upper
 * from lower case. Tests create files natively under one spelling and ask for them through fs
 * under another, then compare the resolved path, the content or the error number. Further tests
 * cover malformed paths, the drive table, paths handed over by a desktop or shell, and the current
 * drive and folders. Those last are state kept by fs between calls, so the test that changes them
 * puts them back.
 */
#include "platform/fs/Path.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

#include <QThread>

using namespace fstest;

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        native = MakeTestFolder();
        win = QStringLiteral("C:\\") + TestFolderName() + u'\\';
    }
    QString native;
    QString win;
};

TEST_F(PathTest, ProperCasedPathOpensTheFileCreatedInAnotherCase) {
    WriteNative(native + QStringLiteral("/LastSaveZXV/x.dvz"), "zip");
    const QString asked = win + QStringLiteral("Lastsavezxv\\X.Dvz");
    // Each component is replaced by the spelling found on disk. ActualCase makes the same
    // correction but answers in Windows form.
    EXPECT_EQ(fs::ToNative(asked), native + QStringLiteral("/LastSaveZXV/x.dvz"));
    EXPECT_TRUE(fs::FileExists(asked));
    EXPECT_EQ(fs::ActualCase(asked), win + QStringLiteral("LastSaveZXV\\x.dvz"));
}

TEST_F(PathTest, MissingComponentsKeepTheCaseGivenAndExistingOnesAreReused) {
    QDir().mkpath(native + QStringLiteral("/Data"));
    // Only Data exists, so it alone takes its spelling from the disk; New and File.TXT stay as
    // asked.
    EXPECT_EQ(fs::ToNative(win + QStringLiteral("DATA\\New\\File.TXT")),
              native + QStringLiteral("/Data/New/File.TXT"));
    fs::WriteAllBytesAtomic(win + QStringLiteral("DATA\\Remises.rem"), "1");
    // The second write must land in the file the first one made. Taking the asked spelling
    // literally would leave two files that are one and the same to a Windows program.
    fs::WriteAllBytesAtomic(win + QStringLiteral("data\\remises.rem"), "2");
    EXPECT_EQ(QDir(native + QStringLiteral("/Data")).entryList(QDir::Files), QStringList{"Remises.rem"});
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Data/Remises.rem")), "2");
}

TEST_F(PathTest, AmongNamesDifferingByCaseTheExactOneWinsElseTheFirstSorted) {
    // Needs a native file system that distinguishes case, since these must be three separate
    // files.
    WriteNative(native + QStringLiteral("/b.txt"), "lower");
    WriteNative(native + QStringLiteral("/B.TXT"), "upper");
    WriteNative(native + QStringLiteral("/B.txt"), "mixed");
    // Both of these names exist exactly as asked. The b.TXT asked for below matches no file
    // exactly and falls to the sorting rule.
    EXPECT_EQ(fs::ReadAllBytes(win + QStringLiteral("b.txt")), "lower");
    EXPECT_EQ(fs::ReadAllBytes(win + QStringLiteral("B.txt")), "mixed");
    // "B.TXT" < "B.txt" < "b.txt" in code-unit order.
    EXPECT_EQ(fs::ReadAllBytes(win + QStringLiteral("b.TXT")), "upper");
}

TEST_F(PathTest, ListingCacheNoticesNamesCreatedBehindItsBack) {
    // Asking before the file exists gives the cache a listing without it; the native write that
    // follows does not pass through fs, so nothing tells the cache.
    EXPECT_FALSE(fs::FileExists(win + QStringLiteral("LATE.DEV")));
    WriteNative(native + QStringLiteral("/late.dev"), "x");
    EXPECT_TRUE(fs::FileExists(win + QStringLiteral("LATE.DEV")));
    // Once the folder is old enough for its listing to be trusted, a change still shows.
    QThread::msleep(150);
    // Asked twice so that the second answer can come from the kept listing, just before the native
    // write makes that listing out of date.
    EXPECT_FALSE(fs::FileExists(win + QStringLiteral("OTHER.DEV")));
    EXPECT_FALSE(fs::FileExists(win + QStringLiteral("OTHER.DEV")));
    WriteNative(native + QStringLiteral("/other.dev"), "x");
    EXPECT_TRUE(fs::FileExists(win + QStringLiteral("OTHER.DEV")));
    // A removal must show as well, here asked for in yet another spelling.
    QFile::remove(native + QStringLiteral("/other.dev"));
    EXPECT_FALSE(fs::FileExists(win + QStringLiteral("Other.dev")));
}

TEST_F(PathTest, MalformedPathsAndUnmappedDrives) {
    struct Case {
        const char* path;
        int error;
    };
    // Forbidden characters, a server path, an empty path, a drive that is not a letter and a later
    // colon are all malformed and raise 52. Q: is well formed but mapped to nothing, hence 68.
    const Case cases[] = {
        {"C:\\a<b.txt", 52},
        {"C:\\a|b", 52},
        {"C:\\dir\\x?.txt", 52},
        {"C:\\a\"b", 52},
        {"\\\\server\\share\\f", 52},
        {"", 52},
        {"Q:\\file.txt", 68},
        {"1:\\x", 52},
        {"C:\\a:b", 52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { fs::ToNative(QString::fromUtf8(c.path)); }), c.error) << c.path;
    // The existence checks answer false for such paths instead of raising the error ToNative does.
    EXPECT_FALSE(fs::FileExists(QStringLiteral("Q:\\file.txt")));
    EXPECT_FALSE(fs::FolderExists(QStringLiteral("C:\\a<b")));
}

TEST_F(PathTest, SeparatorsDotsAndTrailingDotsAreReadAsWindowsDoes) {
    const QString c = DriveC();
    EXPECT_EQ(fs::ToNative(QStringLiteral("C:\\")), c);
    // Slashes work as separators, "." is dropped and "b/.." cancels out, leaving a/x.dev. In the
    // next check ".." at the root stays at the root.
    EXPECT_EQ(fs::ToNative(QStringLiteral("c:/a/./b/../x.dev")), c + QStringLiteral("/a/x.dev"));
    EXPECT_EQ(fs::ToNative(QStringLiteral("C:\\..\\..\\x")), c + QStringLiteral("/x"));
    // The doubled backslash counts as one separator, and the dot and blank at the end of the name
    // are dropped.
    EXPECT_EQ(fs::ToNative(QStringLiteral("C:\\a\\\\x.dev. ")), c + QStringLiteral("/a/x.dev"));
    EXPECT_EQ(fs::ToNative(QStringLiteral("Z:\\tmp")), QStringLiteral("/tmp"));
}

TEST_F(PathTest, NativePathsMapBackThroughTheLongestDrive) {
    // Drive Z: covers the whole native tree, so this path lies in both drives; the longer match,
    // C:, wins.
    EXPECT_EQ(fs::ToWindows(DriveC() + QStringLiteral("/ZX6/a.dev")), QStringLiteral("C:\\ZX6\\a.dev"));
    EXPECT_EQ(fs::ToWindows(DriveC() + QStringLiteral("/ZX6"), true), QStringLiteral("C:\\ZX6\\"));
    EXPECT_EQ(fs::ToWindows(DriveC()), QStringLiteral("C:\\"));
    EXPECT_EQ(fs::ToWindows(QStringLiteral("/usr/share")), QStringLiteral("Z:\\usr\\share"));
    // A sibling whose name starts like the drive folder is not inside it.
    EXPECT_EQ(fs::ToWindows(DriveC() + QStringLiteral("x/f")).left(2), QStringLiteral("Z:"));
}

TEST_F(PathTest, GivenPathsBecomeWindowsPathsThroughTheLongestDrive) {
    const QString c = DriveC();
    struct Case {
        QString given;
        QString expected;
    };
    // The file URL also has its %20 decoded to a blank, and the relative path stays relative: it
    // gets no drive or folder added.
    const Case cases[] = {
        // What the desktop and a shell give: native paths, also under drive C of the root.
        {QStringLiteral("/home/jean/Devis/Rue 12.dvz"), QStringLiteral("Z:\\home\\jean\\Devis\\Rue 12.dvz")},
        {c + QStringLiteral("/DEVIS/Rue.dev"), QStringLiteral("C:\\DEVIS\\Rue.dev")},
        {QStringLiteral("file://") + c + QStringLiteral("/DEVIS/Rue%2012.dvz"),
         QStringLiteral("C:\\DEVIS\\Rue 12.dvz")},
        // Windows paths: "/" is a separator, the rest is kept.
        {QStringLiteral("Z:/tmp/Rue.dvz"), QStringLiteral("Z:\\tmp\\Rue.dvz")},
        {QStringLiteral("C:\\DEVIS/Sub/RUE.DVZ"), QStringLiteral("C:\\DEVIS\\Sub\\RUE.DVZ")},
        {QStringLiteral("C:\\DEVIS\\RUE 1.DVZ"), QStringLiteral("C:\\DEVIS\\RUE 1.DVZ")},
        {QStringLiteral("Devis/Rue.dev"), QStringLiteral("Devis\\Rue.dev")},
        // The blanks and quotes of a command line stay around the path.
        {QStringLiteral("  \"/tmp/Rue 1.dvz\"  "), QStringLiteral("  \"Z:\\tmp\\Rue 1.dvz\"  ")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QString(), QString()},
    };
    // The second loop feeds each result back in, so a path that passes through the function twice
    // is not changed again.
    for (const Case& k : cases)
        EXPECT_EQ(fs::NormalizeGivenPath(k.given), k.expected) << k.given.toStdString();
    // Mapped again, a Windows path stays what it is.
    for (const Case& k : cases)
        EXPECT_EQ(fs::NormalizeGivenPath(k.expected), k.expected) << k.expected.toStdString();
}

TEST_F(PathTest, CurrentDriveAndFolderPerDrive) {
    // Created as Sub and entered as SUB: CurDir reports the spelling on disk.
    QDir().mkpath(native + QStringLiteral("/Sub"));
    fs::ChDir(win + QStringLiteral("SUB"));
    EXPECT_EQ(fs::CurDir(), win + QStringLiteral("Sub"));
    // A bare name and "C:rel.txt" both start from the current folder of C:, while a leading
    // backslash starts from the root of the drive.
    EXPECT_EQ(fs::ToNative(QStringLiteral("rel.txt")), native + QStringLiteral("/Sub/rel.txt"));
    EXPECT_EQ(fs::ToNative(QStringLiteral("C:rel.txt")), native + QStringLiteral("/Sub/rel.txt"));
    EXPECT_EQ(fs::ToNative(QStringLiteral("\\rel.txt")), DriveC() + QStringLiteral("/rel.txt"));
    fs::ChDir(QStringLiteral("Z:\\tmp"));
    EXPECT_EQ(fs::CurDir(), win + QStringLiteral("Sub")); // ChDir does not change the drive
    // Each drive keeps its own folder, so Z: can be asked for its folder while C: is current.
    EXPECT_EQ(fs::CurDir(QStringLiteral("z")), QStringLiteral("Z:\\tmp"));
    fs::ChDrive(QStringLiteral("Z:\\"));
    EXPECT_EQ(fs::CurDir(), QStringLiteral("Z:\\tmp"));
    EXPECT_EQ(ErrorOf([] { fs::ChDrive(QStringLiteral("Q")); }), 68);
    EXPECT_EQ(ErrorOf([&] { fs::ChDir(win + QStringLiteral("Nowhere")); }), 76);
    // Puts the drive and both folders back, since fs keeps them after the test ends and relative
    // paths in later tests would start from them.
    fs::ChDrive(QStringLiteral("C"));
    fs::ChDir(QStringLiteral("C:\\"));
    fs::ChDir(QStringLiteral("Z:\\"));
    EXPECT_EQ(fs::CurDir(), QStringLiteral("C:\\"));
}

} // namespace
