// The layout profile file: what is written reads back the same, short files, damaged lines and
// values out of range refused with their line, the nomenclature's reading without kinds.
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "quotefile/MinuteLayoutProfile.h"
#include "quotefile/PassThroughReportGen.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Checks that a layout written to a profile file reads back unchanged, and that the reader refuses
// a damaged file as a whole. Sample supplies a layout with varied values. The tests turn it into
// lines, alter a copy and pass it to ReadLines, which writes p.pfm and reads it again through
// MinuteLayoutProfile. Failure turns the error of such a read into text to compare. The last test
// saves to a disk filled beforehand and compares the bytes of the old file.
class LayoutProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        PassThroughReportGen::InitMinuteColumnNames();
        // mkpath also succeeds when the folder is already there, so this can run before each test.
        QDir().mkpath(fs::ToNative(QStringLiteral("C:\\Profils\\")));
    }

    static MinuteLayoutWork Sample() {
        MinuteLayoutWork w;
        for (int j = 0; j < 96; ++j)
            w.ColumnDefinerWorkArray[size_t(j)] = {QStringLiteral("Colonne %1").arg(j), int16_t(j % 30), int16_t(1 + j % 4),
                                                   QStringLiteral("#,##0.00"), 100 * j, 12640511 - j, QString()};
        // The comma and the quotes in the name and in the formula must come back untouched, which
        // would fail if the reader split a line at commas or stripped quotes.
        w.ColumnDefinerWorkArray[36].name = QStringLiteral("Poids, \"net\"");
        w.ColumnDefinerWorkArray[36].formula = QStringLiteral("@IF(E2>0,\"a,b\",F2)");
        w.AddKindRow(5);
        w.AddKindRow(103);
        // Row 1 of the reserved values gets a negative number, to show the form without a leading
        // space and to tell this row from the zeros around it.
        w.DisplayInRowsWorkArray[2][1] = -7;
        w.MinuteExtendColorWork = 255;
        w.MinuteFontNameWork = QStringLiteral("Courier New");
        w.MinuteFontSizeWork = 10;
        return w;
    }
    static QString Path(const char* name) { return QStringLiteral("C:\\Profils\\") + QString::fromLatin1(name); }
    // p.pfm is written anew on each call, so a test can read several variants in turn without one
    // affecting the next.
    static MinuteLayoutProfile::Loaded ReadLines(const QStringList& lines, bool nomenclature = false) {
        fs::WriteTextLines(Path("p.pfm"), lines);
        return MinuteLayoutProfile::Read(Path("p.pfm"), nomenclature);
    }
    // Gives the error number, a space and the description. A file that is accepted gives an empty
    // string, which matches none of the expected failures.
    static QString Failure(const QStringList& lines) {
        try {
            ReadLines(lines);
        } catch (const basic::Error& e) {
            return QString::number(e.Number()) + QLatin1Char(' ') + e.Description();
        }
        return {};
    }
};

TEST_F(LayoutProfileTest, AProfileReadsBackWhatWasWrittenInItsEightHundredAndTwentyFiveLines) {
    const MinuteLayoutWork w = Sample();
    MinuteLayoutProfile::Write(Path("p.pfm"), w);
    const QStringList lines = fs::ReadTextLines(Path("p.pfm"));
    // The test stops here on a wrong count, because the checks below index the list directly.
    ASSERT_EQ(lines.size(), MinuteLayoutProfile::LineCount);
    // A number has a space before it when it is not negative, and one after it.
    EXPECT_EQ(lines[0], QStringLiteral(" 5 "));
    EXPECT_EQ(lines[1], QStringLiteral(" 250 "));
    // A row takes 14 lines, so index 14 is the kind of the second row.
    EXPECT_EQ(lines[14], QStringLiteral(" 103 "));
    // Ten rows of 14 lines fill indexes 0 to 139, and the columns start at 140.
    EXPECT_EQ(lines[140], QStringLiteral("Colonne 0"));
    // The ten reserved values end the file at indexes 815 to 824, so 825 - 9 = 816 is the one of
    // row 1.
    EXPECT_EQ(lines[825 - 9], QStringLiteral("-7 "));
    // The 96 columns take 7 lines apiece: 140 + 96 * 7 = 812, the first line after them.
    EXPECT_EQ(lines[812], QStringLiteral(" 255 "));
    EXPECT_EQ(lines[813], QStringLiteral("Courier New"));
    const MinuteLayoutWork back = MinuteLayoutProfile::Read(Path("p.pfm"), false).layout;
    // Writing the layout read back and comparing the lines covers all the values in the file at
    // once.
    EXPECT_EQ(MinuteLayoutProfile::Lines(back), lines);
    EXPECT_EQ(back.ColumnDefinerWorkArray[36].name, QStringLiteral("Poids, \"net\""));
    EXPECT_EQ(back.ColumnDefinerWorkArray[36].formula, QStringLiteral("@IF(E2>0,\"a,b\",F2)"));
    EXPECT_EQ(back.DisplayInRowsWorkArray[2][1], -7);
    EXPECT_EQ(back.DisplayInRowsFormatWorkArray[1][1], QStringLiteral("General"));
}

TEST_F(LayoutProfileTest, AFileOfEightHundredAndFifteenLinesReadsItsReservedValuesAsZero) {
    QStringList lines = MinuteLayoutProfile::Lines(Sample());
    // The cut falls just after the font size at index 814, so only the ten reserved values are
    // absent.
    lines = lines.mid(0, MinuteLayoutProfile::ShortestLineCount);
    const MinuteLayoutWork back = ReadLines(lines).layout;
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(back.DisplayInRowsWorkArray[2][size_t(r)], 0);
    }
    EXPECT_EQ(back.MinuteFontSizeWork, 10);
}

TEST_F(LayoutProfileTest, ADamagedOrOutOfRangeLineRefusesTheWholeFileNamingTheLine) {
    const QStringList good = MinuteLayoutProfile::Lines(Sample());
    const struct {
        int line; // 1-based
        const char* text;
        const char* failure;
    } cases[] = {
        {2, "abc", "13 Type incompatible (ligne 2 : \"abc\")"},
        {1, " 250 ", "6 Dépassement de capacité (ligne 1 : \" 250 \")"},
        {1, " 100 ", "6 Dépassement de capacité (ligne 1 : \" 100 \")"},
        {2, " 256 ", "6 Dépassement de capacité (ligne 2 : \" 256 \")"},
        {4, " -1 ", "6 Dépassement de capacité (ligne 4 : \" -1 \")"},
        {142, " 256 ", "6 Dépassement de capacité (ligne 142 : \" 256 \")"},
        {143, " 5 ", "6 Dépassement de capacité (ligne 143 : \" 5 \")"},
        {815, "", "13 Type incompatible (ligne 815 : \"\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QStringList lines = good;
        lines[c.line - 1] = QString::fromUtf8(c.text);
        EXPECT_EQ(Failure(lines), QString::fromUtf8(c.failure));
    }
    EXPECT_EQ(Failure(good.mid(0, 814)), QStringLiteral("13 Type incompatible (ligne 815 : \"\")"));
    EXPECT_EQ(Failure({}), QStringLiteral("13 Type incompatible (ligne 1 : \"\")"));
    // A decimal number is rounded; spaces around a number do not count.
    QStringList lines = good;
    lines[1] = QStringLiteral("  3.4  ");
    EXPECT_EQ(ReadLines(lines).layout.DisplayInRowsWorkArray[1][0], 3);
    // A binary file.
    QFile binary(fs::ToNative(Path("b.pfm")));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end: 3 bytes, then 3 for the number and 2 for the line end.
    binary.write(QByteArray("\x00\x01\x02 5 \r\n", 8));
    binary.close();
    EXPECT_THROW(MinuteLayoutProfile::Read(Path("b.pfm"), false), basic::Error);
}

TEST_F(LayoutProfileTest, TheNomenclatureReadsAProfileWithoutItsKindsAsColumns) {
    const QStringList lines = MinuteLayoutProfile::Lines(Sample());
    // The same lines are read with the nomenclature flag set: the kinds are dropped from the
    // layout, and hadRows tells that the file had some.
    const MinuteLayoutProfile::Loaded withKinds = ReadLines(lines, true);
    EXPECT_TRUE(withKinds.hadRows);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(withKinds.layout.DisplayInRowsWorkArray[0][size_t(r)], 0);
        EXPECT_EQ(withKinds.layout.DisplayInRowsWidthWorkArray[0][size_t(r)], 0);
        EXPECT_EQ(withKinds.layout.DisplayInRowsFormatWorkArray[0][size_t(r)], QString());
    }
    // The reserved values are still read.
    EXPECT_EQ(withKinds.layout.DisplayInRowsWorkArray[2][1], -7);
    MinuteLayoutWork plain = Sample();
    plain.ClearRowsWorkArrays();
    EXPECT_FALSE(ReadLines(MinuteLayoutProfile::Lines(plain), true).hadRows);
}

TEST_F(LayoutProfileTest, ASaveOnAFullDiskFailsAndLeavesTheOldFileWhole) {
    testsupport::SmallDisk disk(QLatin1Char('S'), 1);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString path = disk.Root() + QStringLiteral("keep.pfm");
    MinuteLayoutProfile::Write(path, Sample());
    const QByteArray before = fs::ReadAllBytes(path);
    disk.FillLeaving(64);
    MinuteLayoutWork other = Sample();
    // Only the font size differs, 12 for 10, so both files have the same length and the comparison
    // of bytes is what would show an overwritten file.
    other.MinuteFontSizeWork = 12;
    EXPECT_THROW(MinuteLayoutProfile::Write(path, other), basic::Error);
    disk.Empty();
    EXPECT_EQ(fs::ReadAllBytes(path), before);
}

} // namespace
