// The state and filter-history files of the database windows: their names in the temporary
// folder, the history written reversed with the new pattern appended, the state lines read back
// tolerantly.
#include "bases/files/DatabaseWindowFiles.h"
#include "core/Wendrix_System.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

namespace {

using namespace DatabaseWindowFiles;

// Checks the state and history file functions against real files in a folder of the test's own,
// comparing both the bytes on disk and the values read back. The path functions build on the
// global TempFolder, so each test points it at that folder first and puts the former value back
// afterwards. The helpers reach the same files through Qt paths, which lets a test inspect or
// plant content without going through the functions it checks.
class DatabaseWindowFilesTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString savedTemp;

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        savedTemp = TempFolder;
        // The closing backslash matters: the expected paths are made by adding a bare file name
        // straight to TempFolder.
        TempFolder = fs::ToWindows(temp.path()) + QLatin1Char('\\');
    }
    void TearDown() override { TempFolder = savedTemp; }

    QStringList NamesOnDisk() const { return QDir(temp.path()).entryList(QDir::Files, QDir::Name); }
    // A file that can't be opened gives "<missing>", so a failed comparison tells an absent file
    // from an empty one.
    QByteArray BytesOf(const QString& name) const {
        QFile f(QDir(temp.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void WriteRaw(const QString& name, const QByteArray& bytes) const {
        QFile f(QDir(temp.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(DatabaseWindowFilesTest, NamesFollowTheBaseFileAndPathNumber) {
    struct Case {
        const char* base;
        int path;
        const char* state;   // with ".STS"
        const char* history; // with ".FLT"
    };
    // The state name gets a capital on each blank-separated word, lower case elsewhere and a
    // lower-case extension: "CHAUFFAGE central" becomes "Chauffage Central - 10.sts". The history
    // name keeps the case of the base and of the extension. Both pad the number to two digits, and
    // the blank after ".zxb" in the second case does no harm.
    const Case cases[] = {
        {"C:\\BASES\\P3\\Plomberie.ZXB", 3, "Plomberie - 03.sts", "Plomberie - 03.FLT"},
        {"C:\\Bases\\CHAUFFAGE central.zxb ", 10, "Chauffage Central - 10.sts", "CHAUFFAGE central - 10.FLT"},
        // The issues of a dated base share their history, not their state.
        {"C:\\W\\Legrand [0524].ZXB", 9, "Legrand [0524] - 09.sts", "Legrand - 09.FLT"},
        // A bracket in first place is part of the name.
        {"C:\\W\\[Old].ZXB", 1, "[old] - 01.sts", "[Old] - 01.FLT"},
        {"C:\\W\\Mes articles.VDB", 2, "Mes Articles - 02.sts", "Mes articles - 02.FLT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateFilePath(QString::fromUtf8(c.base), c.path, QStringLiteral(".STS")),
                  TempFolder + QString::fromUtf8(c.state))
            << c.base;
        EXPECT_EQ(HistoryFilePath(QString::fromUtf8(c.base), c.path, QStringLiteral(".FLT")),
                  TempFolder + QString::fromUtf8(c.history))
            << c.base;
    }
}

TEST_F(DatabaseWindowFilesTest, HistoryIsWrittenReversedWithTheNewPatternLast) {
    const QString path = HistoryFilePath(QStringLiteral("C:\\B\\Plomberie.ZXB"), 3, QStringLiteral(".FLT"));
    // The list passed in runs opposite to the file: "*tube*" comes first here and third on disk,
    // just before the new pattern. The empty entry leaves no line.
    ASSERT_TRUE(SaveHistory(path, {QStringLiteral("*tube*"), QString(), QStringLiteral("coude ##"),
                                   QStringLiteral("[a-c]*")},
                            QStringLiteral("*vanne \"1/2\"*")));
    // The quotes inside the pattern are written as they are, with no escaping, and each line ends
    // in CR LF, the last one too.
    EXPECT_EQ(BytesOf(QStringLiteral("Plomberie - 03.FLT")),
              QByteArray("[a-c]*\r\ncoude ##\r\n*tube*\r\n*vanne \"1/2\"*\r\n"));
    EXPECT_EQ(LoadHistory(path, QStringLiteral("Tous les articles")),
              QStringList({QStringLiteral("[a-c]*"), QStringLiteral("coude ##"), QStringLiteral("*tube*"),
                           QStringLiteral("*vanne \"1/2\"*")}));

    // A pattern already there, in another case or with blanks, is not appended again; nor is a
    // blank one.
    for (const QString& again : {QStringLiteral("  COUDE ## "), QStringLiteral("   ")}) {
        // The list is still reversed, but "coude ##" keeps its spelling and its place: typing it
        // again doesn't move it to the end.
        ASSERT_TRUE(SaveHistory(path, {QStringLiteral("a*"), QStringLiteral("coude ##")}, again));
        EXPECT_EQ(BytesOf(QStringLiteral("Plomberie - 03.FLT")), QByteArray("coude ##\r\na*\r\n"));
    }
}

TEST_F(DatabaseWindowFilesTest, HistoryKeepsTwentyFivePatternsAndReadsTwentySixLines) {
    QStringList history;
    // Twenty-six old patterns are one too many. The last in the list, p25, becomes the first line,
    // and p0 is the one dropped.
    for (int i = 0; i < 26; ++i)
        history << QStringLiteral("p%1").arg(i);
    const QString path = HistoryFilePath(QStringLiteral("Z:\\x\\Elec.ZXB"), 1, QStringLiteral(".FLG"));
    ASSERT_TRUE(SaveHistory(path, history, QStringLiteral("new")));
    QStringList expected;
    // Stops at 1 because p0 is gone: 25 old patterns and "new" make 26 lines, just what a load
    // reads.
    for (int i = 25; i >= 1; --i)
        expected << QStringLiteral("p%1").arg(i);
    expected << QStringLiteral("new");
    EXPECT_EQ(LoadHistory(path, QStringLiteral("Tous les groupes")), expected);

    // A hand-edited file: the "all" entry and blank lines are skipped, and count among the lines
    // read; a 27th line is never read.
    QByteArray raw = "  Tous les groupes \r\n\r\n";
    for (int i = 0; i < 30; ++i)
        raw += "q" + QByteArray::number(i) + "\n";
    WriteRaw(QStringLiteral("Elec - 01.FLG"), raw);
    const QStringList read = LoadHistory(path, QStringLiteral("Tous les groupes"));
    // Of the 26 lines read, the "all" entry and the blank line yield nothing, which leaves 24
    // patterns, q0 to q23. The bare LF endings are accepted as well.
    ASSERT_EQ(read.size(), 24);
    EXPECT_EQ(read.front(), QStringLiteral("q0"));
    EXPECT_EQ(read.back(), QStringLiteral("q23"));
}

TEST_F(DatabaseWindowFilesTest, MissingOrUnwritableFilesGiveEmptyResults) {
    const QString missing = TempFolder + QStringLiteral("Nothing - 01.FLT");
    EXPECT_TRUE(LoadHistory(missing, QStringLiteral("Tous les articles")).isEmpty());
    // The result has as many entries as were asked for even without a file, so a caller can index
    // it without checking its size.
    EXPECT_EQ(ReadStateLines(missing, 3), QStringList({QString(), QString(), QString()}));

    // The folder "gone" doesn't exist, so both writers must report failure by their result and
    // leave no file behind.
    const QString nowhere = TempFolder + QStringLiteral("gone\\Plomberie - 01.sts");
    EXPECT_FALSE(WriteStateLines(nowhere, {StateNumber(1)}));
    EXPECT_FALSE(SaveHistory(nowhere, {}, QStringLiteral("x*")));
    EXPECT_TRUE(NamesOnDisk().isEmpty());
}

TEST_F(DatabaseWindowFilesTest, StateLinesRoundTripAndAreFoundWhateverTheirCase) {
    const QString path = StateFilePath(QStringLiteral("C:\\B\\Plomberie.ZXB"), 3, QStringLiteral(".STS"));
    // StateNumber puts a blank before a number that isn't negative and a minus sign in its place
    // otherwise; plain strings are written untouched. Reading strips the blank, so " 1200" comes
    // back as "1200".
    ASSERT_TRUE(WriteStateLines(path, {StateNumber(2), StateNumber(1200), StateNumber(-40), StateNumber(0),
                                       QStringLiteral("1"), QStringLiteral("5")}));
    EXPECT_EQ(BytesOf(QStringLiteral("Plomberie - 03.sts")), QByteArray(" 2\r\n 1200\r\n-40\r\n 0\r\n1\r\n5\r\n"));
    EXPECT_EQ(ReadStateLines(path, 6), QStringList({QStringLiteral("2"), QStringLiteral("1200"),
                                                    QStringLiteral("-40"), QStringLiteral("0"),
                                                    QStringLiteral("1"), QStringLiteral("5")}));

    // A file left by another system in other case is read and then replaced, never doubled.
    QFile::remove(QDir(temp.path()).filePath(QStringLiteral("Plomberie - 03.sts")));
    WriteRaw(QStringLiteral("PLOMBERIE - 03.STS"), " 4\n");
    EXPECT_EQ(ReadStateLines(path, 2), QStringList({QStringLiteral("4"), QString()}));
    ASSERT_TRUE(WriteStateLines(path, {StateNumber(3)}));
    // The write goes to the name already on disk, not to the spelling in `path`; a second file
    // would leave it unclear which one the next read takes.
    EXPECT_EQ(NamesOnDisk(), QStringList({QStringLiteral("PLOMBERIE - 03.STS")}));
    EXPECT_EQ(ReadStateLines(path, 1), QStringList({QStringLiteral("3")}));
}

TEST_F(DatabaseWindowFilesTest, StateValuesAreReadTolerantly) {
    // A leading number is read and the rest ignored, so "12abc" gives 12, and text without one
    // gives 0. Halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Values beyond the
    // int range stop at its limits.
    const struct {
        const char* line;
        int value;
    } cases[] = {{" 3", 3},        {"-1", -1},  {"", 0},         {"abc", 0},  {"12abc", 12},
                 {"2.5", 2},       {"3.5", 4},  {"1e99", INT_MAX}, {"-1e99", INT_MIN}, {"  7  ", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(StateValue(QString::fromUtf8(c.line)), c.value) << c.line;
}

} // namespace
