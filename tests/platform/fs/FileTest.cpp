/*
 * Exercises the file channel fs::File and the whole-file text helpers against real files on disk.
 * Each test reaches a file from two sides: through fs with a Windows path, and natively as raw
 * bytes, so encodings, line ends and padding are checked without trusting the code under test.
 * Failures are compared as error numbers, which ErrorOf catches and returns. A channel must be
 * closed before it is opened again, so the order of calls inside a test matters.
 */
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

using namespace fstest;

namespace {

class FileTest : public ::testing::Test {
protected:
    // Both strings name the same folder. The Windows form ends with a backslash, so names are
    // appended directly, while the native form needs a "/" first.
    void SetUp() override {
        native = MakeTestFolder();
        win = QStringLiteral("C:\\") + TestFolderName() + u'\\';
    }
    QString native;
    QString win;
};

TEST_F(FileTest, LineInputReadsEveryLineEndAndFailsPastTheEnd) {
    // Holds CR LF, a lone CR and a lone LF as line ends. The doubled CR LF gives the empty line,
    // and "six" counts as a line without any end.
    WriteNative(native + QStringLiteral("/in.txt"), "one\r\ntwo\rthree\nfour\r\n\r\nsix");
    fs::File f;
    f.Open(win + QStringLiteral("IN.TXT"), fs::OpenMode::Input);
    QStringList lines;
    while (!f.Eof())
        lines.append(f.LineInput());
    EXPECT_EQ(lines, (QStringList{"one", "two", "three", "four", "", "six"}));
    // The loop stopped at the end, so one more read raises 62. Printing to an Input channel raises
    // 54, and opening a channel that is still open raises 55.
    EXPECT_EQ(ErrorOf([&] { f.LineInput(); }), 62);
    EXPECT_EQ(ErrorOf([&] { f.Print(QStringLiteral("x")); }), 54);
    EXPECT_EQ(ErrorOf([&] { f.Open(win + QStringLiteral("in.txt"), fs::OpenMode::Input); }), 55);
    f.Close();
    // A missing file in an existing folder raises 53; a missing folder raises 76.
    EXPECT_EQ(ErrorOf([&] { f.Open(win + QStringLiteral("none.txt"), fs::OpenMode::Input); }), 53);
    EXPECT_EQ(ErrorOf([&] { f.Open(win + QStringLiteral("no\\none.txt"), fs::OpenMode::Input); }), 76);
}

TEST_F(FileTest, TextIsWindows1252UnlessTheBytesAreUtf8) {
    // The literal is split because the digit 1 would otherwise be read as part of the hex escape.
    WriteNative(native + QStringLiteral("/ansi.txt"), "Devis n\xB0"
                                                      "1\r\nd\xE9j\xE0\r\n");
    WriteNative(native + QStringLiteral("/utf8.txt"), "Devis n\xC2\xB0"
                                                      "1\r\nd\xC3\xA9j\xC3\xA0\r\n");
    // Byte B0 alone is not valid UTF-8 and is read as Windows-1252, while C2 B0 is valid and gives
    // the same degree sign.
    for (const char* name : {"ansi.txt", "utf8.txt"}) {
        fs::File f;
        f.Open(win + QString::fromLatin1(name), fs::OpenMode::Input);
        EXPECT_EQ(f.LineInput(), QStringLiteral("Devis n°1")) << name;
        EXPECT_EQ(f.LineInput(), QStringLiteral("déjà")) << name;
    }
}

TEST_F(FileTest, PrintWritesCrLfInWindows1252AndAppendAddsAtTheEnd) {
    fs::File f;
    f.Open(win + QStringLiteral("Out.txt"), fs::OpenMode::Output);
    f.Print(QStringLiteral("Mètre"));
    // PrintPart leaves the line open, so "a;" and "b" end up on one line; the bare Print below
    // adds only a CR LF.
    f.PrintPart(QStringLiteral("a;"));
    f.Print(QStringLiteral("b"));
    f.Print();
    f.Close();
    f.Open(win + QStringLiteral("OUT.TXT"), fs::OpenMode::Append);
    f.Print(QStringLiteral("€"));
    f.Close();
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Out.txt")), QByteArray("M\xE8tre\r\na;b\r\n\r\n\x80\r\n"));
    // Opening for Output empties the existing file even when nothing is printed.
    f.Open(win + QStringLiteral("out.txt"), fs::OpenMode::Output);
    f.Close();
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Out.txt")), QByteArray());
    EXPECT_EQ(ErrorOf([&] { f.Open(win + QStringLiteral("bad?.txt"), fs::OpenMode::Output); }), 52);
}

TEST_F(FileTest, BinaryGetAndPutAtBytePositions) {
    fs::File f;
    f.Open(win + QStringLiteral("data.bin"), fs::OpenMode::Binary);
    f.Put("ABCDEF");
    // Positions count from 1, so this replaces C and D and the length stays 6.
    f.PutAt(3, "xy");
    EXPECT_EQ(f.Lof(), 6);
    EXPECT_EQ(f.GetAt(1, 4), QByteArray("ABxy"));
    // Reading 4 bytes from position 1 leaves the channel at 5. Asking for 10 then returns just the
    // 2 bytes left.
    EXPECT_EQ(f.Seek(), 5);
    EXPECT_EQ(f.Get(10), QByteArray("EF"));
    EXPECT_TRUE(f.Eof());
    // Writing at 9 in a file of 6 bytes fills positions 7 and 8 with zeros. The expected array
    // needs its explicit length, or it would stop at the first zero.
    f.PutAt(9, "Z");
    EXPECT_EQ(f.Lof(), 9);
    EXPECT_EQ(f.GetAt(1, 9), QByteArray("ABxyEF\0\0Z", 9));
    EXPECT_EQ(ErrorOf([&] { f.GetAt(0, 1); }), 63);
    f.Close();
    EXPECT_EQ(fs::FileLen(win + QStringLiteral("DATA.BIN")), 9);
}

TEST_F(FileTest, BinaryFallsBackToReadingAReadOnlyFile) {
    WriteNative(native + QStringLiteral("/ro.bin"), "abc");
    fs::SetAttr(win + QStringLiteral("ro.bin"), fs::vbReadOnly);
    fs::File f;
    f.Open(win + QStringLiteral("ro.bin"), fs::OpenMode::Binary);
    EXPECT_EQ(f.ReadAll(), QByteArray("abc"));
    EXPECT_EQ(ErrorOf([&] { f.Put("x"); }), 54);
}

TEST_F(FileTest, RandomRecordsWithAShortLastRecordAsTheEnd) {
    fs::File f;
    f.Open(win + QStringLiteral("ZXRIGHTS.RGT"), fs::OpenMode::Random, std::nullopt, fs::Share::Shared, 4);
    f.PutRecord("aaaa");
    f.PutRecord("bb");
    // Record 3 is skipped, so the file is 4 records of 4 bytes, 16 in all, and record 3 reads as
    // zeros. The short "bb" is padded with zeros too.
    f.PutRecord("cccc", 4);
    EXPECT_EQ(f.Lof(), 16);
    EXPECT_EQ(f.GetRecord(2), QByteArray("bb\0\0", 4));
    EXPECT_EQ(f.GetRecord(3), QByteArray(4, '\0'));
    // In Random mode the position counts records, not bytes: after record 3 comes 4.
    EXPECT_EQ(f.Seek(), 4);
    EXPECT_EQ(ErrorOf([&] { f.PutRecord("too long"); }), 59);
    f.Close();

    // Ten bytes make two whole records and two bytes over; Eof is already true there, so the loop
    // never returns a partial record.
    WriteNative(native + QStringLiteral("/short.rgt"), "aaaabbbbcc");
    f.Open(win + QStringLiteral("short.rgt"), fs::OpenMode::Random, fs::Access::Read, fs::Share::Shared, 4);
    QList<QByteArray> records;
    while (!f.Eof())
        records.append(f.GetRecord());
    EXPECT_EQ(records, (QList<QByteArray>{"aaaa", "bbbb"}));
}

TEST(TextFile, WholeFileReadsAndAtomicWrites) {
    const QString native = MakeTestFolder();
    const QString win = QStringLiteral("C:\\") + TestFolderName() + u'\\';
    fs::WriteTextLines(win + QStringLiteral("DURUDI6.INI"),
                       {QStringLiteral("C:\\ZX6\\"), QStringLiteral("Été"), {}});
    EXPECT_EQ(ReadNative(native + QStringLiteral("/DURUDI6.INI")),
              QByteArray("C:\\ZX6\\\r\n\xC9t\xE9\r\n\r\n"));
    EXPECT_EQ(fs::ReadTextLines(win + QStringLiteral("durudi6.ini")), (QStringList{"C:\\ZX6\\", "Été", ""}));
    // Ł and ź have no place in Windows-1252, so this encoding choice writes the whole file as
    // UTF-8, ó included.
    fs::WriteTextLines(win + QStringLiteral("paths.tmp"), {QStringLiteral("Z:\\home\\Łódź")},
                       fs::TextEncoding::Cp1252OrUtf8);
    EXPECT_EQ(ReadNative(native + QStringLiteral("/paths.tmp")), QByteArray("Z:\\home\\\xC5\x81\xC3\xB3"
                                                                            "d\xC5\xBA\r\n"));
    EXPECT_EQ(fs::ReadTextLines(win + QStringLiteral("PATHS.TMP")), QStringList{"Z:\\home\\Łódź"});
    EXPECT_EQ(ErrorOf([&] { fs::WriteAllBytesAtomic(win + QStringLiteral("no\\x.ini"), "x"); }), 76);
    EXPECT_EQ(ErrorOf([&] { fs::ReadAllBytes(win + QStringLiteral("none.ini")); }), 53);
    // Hidden files are listed as well, so a temporary file left behind by a write would show up
    // here.
    EXPECT_EQ(QDir(native).entryList(QDir::Files | QDir::Hidden), (QStringList{"DURUDI6.INI", "paths.tmp"}));
    EXPECT_EQ(fs::SplitLines(QStringLiteral("a\r\nb\n\nc\r")), (QStringList{"a", "b", "", "c"}));
}

} // namespace
