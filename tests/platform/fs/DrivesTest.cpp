/*
 * Checks how the table in drives.ini turns drive letters into native folders, types and labels,
 * and how path mapping follows a change of that table. The fixture keeps the bytes of the file
 * before a test and writes them back afterwards, so a test may delete or rewrite it. A change is
 * followed by queries through fs, which have to show the new table at once. The last test needs no
 * file and only compares the text of each drive type.
 */
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

#include <QTemporaryDir>

using namespace fstest;

namespace {

// Restores the default table after a test changed drives.ini.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Current() creates a missing drives.ini, as DefaultTableMapsCAndZ shows, so the bytes
        // saved next are those of a real table even when no earlier test has asked for one.
        fs::DriveTable::Current();
        saved = ReadNative(IniPath());
    }
    void TearDown() override { WriteNative(IniPath(), saved); }
    static QString IniPath() { return fs::RootNativePath() + QStringLiteral("/drives.ini"); }
    QByteArray saved;
};

TEST_F(DrivesTest, DefaultTableMapsCAndZ) {
    // With the file gone, the next look has to fall back to the default table and write it out
    // again.
    QFile::remove(IniPath());
    const auto& table = fs::DriveTable::Current();
    ASSERT_EQ(table.Drives().size(), 2u);
    EXPECT_EQ(*table.NativeRoot(u'c'), DriveC());
    EXPECT_EQ(*table.NativeRoot(u'Z'), QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(DriveC()).isDir());
    EXPECT_TRUE(QFile::exists(IniPath()));
    EXPECT_EQ(fs::DriveRoots(), (std::vector<QString>{"C:\\", "Z:\\"}));
    EXPECT_EQ(fs::DriveTypeText(fs::GetDriveType(u'C')), QStringLiteral("Fixed Drive"));
    EXPECT_EQ(fs::DriveTypeText(fs::GetDriveType(u'Q')), QStringLiteral("Drive does not exist"));
    EXPECT_GT(fs::FreeBytes(u'C'), 0);
    // A letter without a drive has zero free bytes; it is not an error.
    EXPECT_EQ(fs::FreeBytes(u'Q'), 0);
}

TEST_F(DrivesTest, AddedLettersWithLabelAndTypeAreSeenWithoutRestart) {
    QTemporaryDir usb;
    WriteNative(usb.path() + QStringLiteral("/report.xls"), "x");
    // 68 is the error for a letter with no drive behind it. This has to run before the new table
    // is written, to show that E comes from that table.
    EXPECT_EQ(ErrorOf([] { fs::ToNative(QStringLiteral("E:\\report.xls")); }), 68);
    // Written through the file layer: path mapping sees the new letters at once.
    const QByteArray table = "[C:]\nPath=drive_c\n[Z:]\nPath=/\n[e:]\nPath=" + usb.path().toUtf8() +
                             "/\nLabel=CLE USB\nType=Removable\n[N:]\nPath=" + usb.path().toUtf8() +
                             "/net\nType=Network\n";
    fs::WriteAllBytesAtomicNative(IniPath(), table);
    // The section is [e:] and its root ends in a slash, yet the result has a single slash and the
    // case of the name on disk.
    EXPECT_EQ(fs::ToNative(QStringLiteral("E:\\REPORT.XLS")), usb.path() + QStringLiteral("/report.xls"));
    EXPECT_EQ(fs::DriveTypeText(fs::GetDriveType(u'E')), QStringLiteral("Removable Media"));
    EXPECT_EQ(fs::DriveTable::Current().Find(u'E')->label, QStringLiteral("CLE USB"));
    EXPECT_EQ(fs::Dir(QStringLiteral("E:\\"), fs::vbVolume), QStringLiteral("CLE USB"));
    // A drive whose folder is missing does not exist; its files are unavailable.
    EXPECT_EQ(fs::DriveTypeText(fs::GetDriveType(u'N')), QStringLiteral("Drive does not exist"));
    EXPECT_EQ(ErrorOf([] { fs::ToNative(QStringLiteral("N:\\x")); }), 68);
    // The longest root wins when mapping back.
    EXPECT_EQ(fs::ToWindows(usb.path() + QStringLiteral("/report.xls")), QStringLiteral("E:\\report.xls"));

    // Written behind the layer's back: an explicit look at the table sees it at once.
    WriteNative(IniPath(), table + "[F:]\nPath=" + usb.path().toUtf8() + "\n");
    // Find comes before ToNative on purpose: this look at the table picks up the bytes written
    // past the layer, and the mapping below relies on it.
    EXPECT_NE(fs::DriveTable::Current().Find(u'F'), nullptr);
    EXPECT_EQ(fs::ToNative(QStringLiteral("F:\\Report.xls")), usb.path() + QStringLiteral("/report.xls"));
}

TEST(DriveTypes, TextsOfEveryType) {
    const std::pair<fs::DriveType, const char*> cases[] = {
        {fs::DriveType::Unknown, "Unknown Drive Type"}, {fs::DriveType::NoRootDir, "Drive does not exist"},
        {fs::DriveType::Removable, "Removable Media"},  {fs::DriveType::Fixed, "Fixed Drive"},
        {fs::DriveType::Remote, "Network Drive"},       {fs::DriveType::CDRom, "CD Rom"},
        {fs::DriveType::RamDisk, "Ram Disk"},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(fs::DriveTypeText(type), QString::fromLatin1(text));
}

} // namespace
