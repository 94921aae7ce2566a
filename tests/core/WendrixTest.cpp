// The general routines: placing, waiting, paths, numbers, keys and the fixed warnings.
#include "core/Wendrix.h"
#include "core/Globals.h"
#include "core/Wendrix_Management.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

namespace {

// The decimal separator of a test, put back after it.
class ScopedDecimalSeparator {
public:
    // The initializer saves the old separator before the body overwrites the global, so the
    // destructor can put it back.
    explicit ScopedDecimalSeparator(const QString& separator) : previous_(DecimalSeparator) {
        DecimalSeparator = separator;
    }
    ~ScopedDecimalSeparator() { DecimalSeparator = previous_; }

private:
    QString previous_;
};

// Fixes the Num Lock state for a scope. The destructor removes the override instead of restoring
// an earlier one, so these must not be nested.
class ScopedNumLock {
public:
    explicit ScopedNumLock(bool on) { Wendrix::SetNumLockOverride(on); }
    ~ScopedNumLock() { Wendrix::SetNumLockOverride(std::nullopt); }
};

// Makes the folders on the way first, since QFile creates the file but not its parents. The file
// is closed when the helper returns.
void WriteNative(const QString& windowsPath, const QByteArray& bytes = "x") {
    const QString native = fs::ToNative(windowsPath);
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(WendrixCentering, LargerOfTenAndTheCentredPosition) {
    // The cases follow start + area / 2 - size / 2, rounded half to even and then raised to at
    // least 10. With an origin of 100 this gives 100 + 400 - 200 = 300; a size of 2000 in 800
    // gives -600 and so 10.
    struct Case {
        double start, area, size;
        int16_t expected;
    } cases[] = {
        {0, 800, 2000, 10},   // wider than the area
        {0, 800, 400, 200},   //
        {100, 800, 400, 300}, // area with an origin
        {0, 25, 0, 12},       // 12.5 rounds half to even
        {0, 27, 0, 14},       // 13.5 rounds half to even
        {0, 40, 21, 10},      // 20 - 10.5 = 9.5 -> 10 (also by the floor of 10)
        {0, 60, 21, 20},      // 30 - 10.5 = 19.5 -> 20
        {0, 62, 21, 20},      // 31 - 10.5 = 20.5 -> 20
        {0, 38, 18, 10},      // 19 - 9 = 10
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wendrix::GetCenteredLeft(c.start, c.area, c.size), c.expected)
            << c.start << ' ' << c.area << ' ' << c.size;
        EXPECT_EQ(Wendrix::GetCenteredTop(c.start, c.area, c.size), c.expected);
    }
    try {
        // Half of 200,000 is 100,000, more than the 32,767 that the 16-bit result can hold. This
        // has to raise an error and not wrap around to a wrong position.
        Wendrix::GetCenteredTop(0, 200000, 0);
        ADD_FAILURE() << "no overflow";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), basic::err::Overflow);
    }
}

TEST(WendrixRoundValue, NudgesExactHalvesAwayFromZero) {
    // Halves are meant as written in decimal. 2.675 and 1.005 are stored slightly below their
    // written value, so plain scaling and rounding would give 2.67 and 1.00; the expected 2.68 and
    // 1.01 need the nudge. A negative count rounds left of the point: 1250 with -2 becomes 1300,
    // and 1249 becomes 1200. Counts above 7 work as 7, so 9 decimals of 0.123456789 give
    // 0.1234568.
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 3},
        {3.5, 0, 4},
        {-2.5, 0, -3},
        {0.125, 2, 0.13},
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {1.2344, 3, 1.234},
        {1250, -2, 1300},
        {-1250, -2, -1300},
        {1249, -2, 1200},
        {15, -1, 20},
        {0, 2, 0},
        {0.123456789, 9, 0.1234568},
        {0.12345675, 7, 0.1234568},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Wendrix::RoundValue(c.value, c.decimals), c.expected)
            << c.value << " / " << c.decimals;

    // The count of the caller's own variable is lowered to 7.
    int16_t decimals = 12;
    // The count is passed by reference, so a caller that uses its variable again afterwards sees
    // the lowered value.
    EXPECT_DOUBLE_EQ(Wendrix::RoundValue(0.123456789, decimals), 0.1234568);
    EXPECT_EQ(decimals, 7);
    int16_t two = 2;
    Wendrix::RoundValue(1.0, two);
    // A count within the limit comes back as it was.
    EXPECT_EQ(two, 2);
}

TEST(WendrixLocalTextToDouble, ReadsTheRegionalSeparatorAndChangesTheText) {
    // The separator is replaced by a point in the caller's text, then the leading number is read.
    // Blanks, tabs and line ends inside the number are skipped, so "1 234,5" gives 1234.5. Reading
    // stops at the first character that does not fit: "1.234,5" becomes "1.234.5" and gives 1.234,
    // and "12,5" gives 12 when the separator is a point. Text without a number gives 0, and &H
    // starts a hexadecimal number.
    struct Case {
        const char* separator;
        const char* text;
        double expected;
        const char* textAfter;
    } cases[] = {
        {",", "12,5", 12.5, "12.5"},
        {",", "1 2,5", 12.5, "1 2.5"},
        {",", "1 234,5", 1234.5, "1 234.5"},
        {",", "1.234,5", 1.234, "1.234.5"},
        {",", "abc", 0, "abc"},
        {",", "", 0, ""},
        {",", "-3,25E2", -325, "-3.25E2"},
        {",", "&H1F", 31, "&H1F"},
        {".", "12,5", 12, "12,5"},
        {".", " 7.5 kg", 7.5, " 7.5 kg"},
        {".", "\t4\n2", 42, "\t4\n2"},
    };
    for (const Case& c : cases) {
        const ScopedDecimalSeparator separator(QString::fromLatin1(c.separator));
        // Made anew for each case, because the call changes it.
        QString text = QString::fromLatin1(c.text);
        EXPECT_DOUBLE_EQ(Wendrix::LocalTextToDouble(text), c.expected) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.textAfter));
    }
}

TEST(WendrixColumnLetters, EveryMultipleOf26EndsInZ) {
    // There is no letter for zero, so a multiple of 26 borrows from the letter before: 52 is 1 *
    // 26 + 26 and gives AZ, not B with an empty second place. Two letters reach up to 702, which
    // is 26 * 26 + 26. Outside 1 to 702 the result is the neighbouring character code: 703 starts
    // with the character after Z, and 0 gives the one before A.
    struct Case {
        int column;
        const char* letters;
    } cases[] = {{1, "A"},    {2, "B"},    {26, "Z"},   {27, "AA"},  {52, "AZ"},  {53, "BA"}, {78, "BZ"},
                 {255, "IU"}, {256, "IV"}, {676, "YZ"}, {702, "ZZ"}, {703, "[A"}, {0, "@"}};
    for (const Case& c : cases)
        EXPECT_EQ(Wendrix::GetColumnLetters(c.column), QString::fromLatin1(c.letters)) << c.column;
}

TEST(WendrixPaths, DirectoryAndFileNameSplitAtTheLastBackslash) {
    // The directory keeps its final backslash, so directory and file name can be joined without
    // adding one. Blanks around the file name are dropped while leading blanks of the directory
    // stay. A file name is cut at 128 characters, so 200 come back as 128.
    struct Case {
        QString path, directory, fileName;
    } cases[] = {
        {"C:\\A\\B.DEV", "C:\\A\\", "B.DEV"},
        {"C:\\A\\", "C:\\A\\", ""},
        {"B.DEV", "", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"  C:\\A\\  B.DEV  ", "  C:\\A\\", "B.DEV"},
        {"\\\\server\\share\\x.dvz", "\\\\server\\share\\", "x.dvz"},
        {"C:\\" + QString(200, 'n'), "C:\\", QString(128, 'n')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wendrix::GetDirectoryOfPath(c.path), c.directory) << c.path.toStdString();
        EXPECT_EQ(Wendrix::GetFileNameOfPath(c.path), c.fileName) << c.path.toStdString();
    }
}

TEST(WendrixValidateFilePath, CompletesTheExtensionOfNamesLongerThanFour) {
    // The length that counts is that of the name alone: RUE1 with four characters stays as it is,
    // RUE12 with five gets the extension. An ending that already matches, in upper or lower case,
    // is not added twice, while another extension such as .DVZ is kept and .DEV follows it. Blanks
    // around the parts of the path are removed. A blank path is refused and left unchanged.
    struct Case {
        QString path;
        bool ok;
        QString after;
    } cases[] = {
        {"C:\\X\\AB", true, "C:\\X\\AB"},
        {"C:\\X\\RUE1", true, "C:\\X\\RUE1"},
        {"C:\\X\\RUE12", true, "C:\\X\\RUE12.DEV"},
        {"C:\\X\\RUE12.dev", true, "C:\\X\\RUE12.dev"},
        {"C:\\X\\RUE12.DVZ", true, "C:\\X\\RUE12.DVZ.DEV"},
        {" C:\\X \\ RUE12 ", true, "C:\\X\\RUE12.DEV"},
        {"C:\\", true, "C:\\"},
        {"\\RUE12", true, "\\RUE12.DEV"},
        {"\\\\server\\share\\RUE12", true, "\\\\server\\share\\RUE12.DEV"},
        {"z:\\tmp\\devis", true, "z:\\tmp\\devis.DEV"},
        {"RUE12", true, ""},
        {"", false, ""},
        {"   ", false, "   "},
    };
    for (const Case& c : cases) {
        QString path = c.path;
        EXPECT_EQ(Wendrix::ValidateFilePath(path, ".DEV"), c.ok) << c.path.toStdString();
        EXPECT_EQ(path, c.after);
    }
    // Holds for the refused paths too: a blank path is turned down without a warning.
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST(WendrixValidateFilePath, AnUnmappedDriveWarnsAndKeepsTheCurrentDrive) {
    // Starts on a drive other than the C used below, so a validation that failed to switch back
    // would show in CurDir.
    fs::ChDrive("Z");
    QString path = "q:\\Devis\\Rue12";
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Wendrix::ValidateFilePath(path, ".DEV"));
    // The warning shows the directory in capitals, but the caller's own text must keep its
    // spelling and gain no extension.
    EXPECT_EQ(path, "q:\\Devis\\Rue12");
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Le chemin spécifié Q:\\DEVIS\\ est invalide, n'existe pas ou encore il s'agit "
              "d'un chemin réseau sans lettre d'unité !\r\rConnectez une unité pour accèder "
              "à un chemin réseau !");
    EXPECT_EQ(messages[0].icon, ui::vbExclamation);
    // An empty title and no title at all are different things here; the boxes of GetIndexLevel
    // have none.
    EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(fs::CurDir().left(1), "Z");

    // A valid drive is selected only for the test.
    path = "C:\\Devis\\Rue12";
    EXPECT_TRUE(Wendrix::ValidateFilePath(path, ".DEV"));
    EXPECT_EQ(fs::CurDir().left(1), "Z");
    // The current drive is shared by the whole process, so it is left on C for the tests that
    // follow.
    fs::ChDrive("C");
}

TEST(WendrixIndexLevel, CountsGroupsBeforeTheFirst00) {
    // An index is 16 characters, read as eight groups of two. Counting stops at the first 00, so
    // the FF in the last case does not count and the level is 2. A leading 00 gives level 0, and
    // an index without 00 gives the full 8.
    struct Case {
        const char* index;
        int16_t level;
    } cases[] = {{"0100000000000000", 1}, {"0101000000000000", 2}, {"0102030405060700", 7},
                 {"0102030405060708", 8}, {"0001020304050607", 0}, {"01020000FF000000", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Wendrix::GetIndexLevel(QString::fromLatin1(c.index)), c.level) << c.index;
    EXPECT_TRUE(testsupport::NoMessageShown());

    // Too short, empty and one character too long: any length other than 16 is reported.
    for (const QString& wrong : {QString("01000000"), QString(), QString("01000000000000000")}) {
        // Clears the boxes of the previous round; otherwise the count of two would hold for the
        // first wrong index alone.
        ui::TestScript::Reset();
        // Two answers, because the index itself is shown in a second box after the warning.
        ui::TestScript::Answers({ui::vbOK, ui::vbOK});
        EXPECT_EQ(Wendrix::GetIndexLevel(wrong), 0);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, "Wrong index length WARNING");
        EXPECT_EQ(messages[1].text, wrong);
        for (const auto& m : messages) {
            EXPECT_EQ(m.flags, 0);
            EXPECT_EQ(m.titleKind(), ui::TitleKind::Absent);
        }
    }
}

TEST(WendrixQuotes, DoubleQuotesBecomeApostrophes) {
    EXPECT_EQ(Wendrix::QuotesToApostrophes("Le \"grand\" mur"), "Le 'grand' mur");
    EXPECT_EQ(Wendrix::QuotesToApostrophes(""), "");
    // QuotesToApostrophes works on a copy and leaves its argument alone, while
    // QuotesToApostrophesVar below also changes the variable it is given.
    const QString kept = "a\"b";
    EXPECT_EQ(Wendrix::QuotesToApostrophes(kept), "a'b");
    EXPECT_EQ(kept, "a\"b");

    QString text = "\"\"x\"";
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(text), "''x'");
    EXPECT_EQ(text, "''x'");

    QVariant number = 12.5;
    // Compared with CStr and not with a fixed text, so the check does not depend on how decimals
    // are written.
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(number), basic::CStr(12.5));
    QVariant quoted = QString("6\" x 4\"");
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(quoted), "6' x 4'");
    EXPECT_EQ(quoted.toString(), "6' x 4'");
    // Null gives an empty text as result, but the variable itself must stay null and not become
    // that text.
    QVariant null = basic::NullValue();
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(null), "");
    EXPECT_TRUE(basic::IsNull(null));
}

TEST(WendrixSwapValues, ExchangesValuesOfAnyType) {
    int a = 1, b = 2;
    Wendrix::SwapValues(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // The two variants exchange their types along with their values: the text ends up in v2 and
    // the number in v1.
    QVariant v1 = "x", v2 = 3;
    Wendrix::SwapValues(v1, v2);
    EXPECT_EQ(v1.toInt(), 3);
    EXPECT_EQ(v2.toString(), "x");
}

TEST(WendrixSafeDir, FindsOrdinaryFilesAndNeverFails) {
    // The three entries share the extension, and the pattern *.DEV must find just the first of
    // them: a name with a leading dot is hidden and Folder.DEV is a folder.
    WriteNative("C:\\SafeDir\\Devis1.DEV");
    WriteNative("C:\\SafeDir\\.hidden.DEV");
    QDir().mkpath(fs::ToNative("C:\\SafeDir\\Folder.DEV"));
    // The name comes back as it is stored on disk, whatever case the pattern uses. A missing
    // folder, an unmapped drive or a character that is not allowed gives an empty text, with no
    // error for the caller to handle.
    struct Case {
        const char* pattern;
        const char* found;
    } cases[] = {
        {"C:\\SafeDir\\Devis1.DEV", "Devis1.DEV"},
        {"c:\\safedir\\DEVIS1.dev", "Devis1.DEV"},
        {"C:\\SafeDir\\*.DEV", "Devis1.DEV"},
        {"C:\\SafeDir\\Folder.DEV", ""},
        {"C:\\SafeDir\\.hidden.DEV", ""},
        {"C:\\SafeDir\\Missing.DEV", ""},
        {"C:\\NoFolder\\x.DEV", ""},
        {"Q:\\x.DEV", ""},
        {"C:\\Safe|Dir\\x.DEV", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wendrix::SafeDir(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.found))
            << c.pattern;
}

TEST(WendrixDriveFreeMegabytes, MegabytesOfTheDriveTableFolder) {
    // Other tests write and delete files on the same disk while this one runs, so the free
    // space may move between readings: the answer must lie within the readings taken around it.
    const int64_t before = fs::FreeBytes('C');
    const int32_t free = Wendrix::GetDriveFreeMegabytes("c");
    const int64_t after = fs::FreeBytes('C');
    EXPECT_GT(free, 0);
    // Allows for space that was taken and given back between the readings, and for the rounding to
    // whole megabytes.
    const double slackMegabytes = 256.0;
    EXPECT_GE(free, std::min(before, after) / 1048576.0 - slackMegabytes);
    EXPECT_LE(free, std::max(before, after) / 1048576.0 + slackMegabytes);
    // The argument has to be one letter of a mapped drive. Anything else, a letter with a colon
    // included, gives 0, which a caller cannot tell from a full drive.
    for (const char* wrong : {"", "CD", "C:", "Q", "1"})
        EXPECT_EQ(Wendrix::GetDriveFreeMegabytes(QString::fromLatin1(wrong)), 0) << wrong;
}

TEST(WendrixMapNumPadKey, KeypadKeysByLockAndSeparator) {
    // With the lock on, codes 96 to 105 become the digits, so 101 is 96 + 5 and gives '5'; with it
    // off they pass unchanged. The operators 106, 107, 109 and 111 have no second meaning, and 106
    // is tried in both states. Code 110 gives the regional separator with the lock on and 9 with
    // it off. Codes 188 and 190 give the separator too, so either key types it. Other codes stay
    // as they are.
    struct Case {
        const char* separator;
        bool numLock;
        int key;
        int expected;
    } cases[] = {
        {",", true, 96, '0'},   {",", true, 101, '5'}, {",", true, 105, '9'},  {",", false, 96, 96},
        {",", false, 105, 105}, {",", true, 106, '*'}, {",", false, 106, '*'}, {",", true, 107, '+'},
        {",", false, 109, '-'}, {",", true, 111, '/'}, {",", true, 110, ','},  {",", false, 110, 9},
        {".", true, 110, '.'},  {".", false, 110, 9},  {",", true, 188, ','},  {",", false, 190, ','},
        {".", false, 188, '.'}, {",", true, 108, 108}, {",", true, 95, 95},    {",", true, 65, 65},
        {",", true, 13, 13},
    };
    for (const Case& c : cases) {
        const ScopedDecimalSeparator separator(QString::fromLatin1(c.separator));
        const ScopedNumLock lock(c.numLock);
        // A copy, since MapNumPadKey writes its result into the argument.
        int key = c.key;
        Wendrix::MapNumPadKey(key);
        EXPECT_EQ(key, c.expected) << c.separator << ' ' << c.numLock << ' ' << c.key;
    }
}

TEST(WendrixNumLock, WithoutAReadableKeyboardTheLockCountsAsOn) {
    // The tests run on the offscreen platform, which has no keyboard state to read.
    EXPECT_TRUE(Wendrix::NumLockIsOn());
    // The override goes before the keyboard state; nullopt hands the question back to the
    // platform.
    Wendrix::SetNumLockOverride(false);
    EXPECT_FALSE(Wendrix::NumLockIsOn());
    Wendrix::SetNumLockOverride(std::nullopt);
    EXPECT_TRUE(Wendrix::NumLockIsOn());
}

TEST(WendrixWarnings, ExactTextsIconsAndEmptyTitles) {
    // Each warning opens one box and needs one answer, queued before the calls because the box is
    // answered inside them.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Wendrix::WarnSelectionOverlapsTotals();
    Wendrix::WarnCannotResizeDescription();
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "La sélection chevauche la zone du total général ou l'entête d'options !\r\r"
                                "L'opération est impossible. Faites une autre sélection SVP.");
    EXPECT_EQ(messages[0].icon, ui::vbExclamation);
    EXPECT_EQ(messages[0].buttons, ui::vbOKOnly);
    EXPECT_EQ(messages[1].text, "Le changement de taille de la description est impossible. Assurez vous que "
                                "la base n'est pas protégée en écriture SVP.");
    EXPECT_EQ(messages[1].icon, ui::vbCritical);
    for (const auto& m : messages)
        EXPECT_EQ(m.titleKind(), ui::TitleKind::Empty);
}

TEST(WendrixWaitSeconds, LetsTimePassWhileTimersRun) {
    // Time moves here under the test's control, so the exact totals below do not depend on the
    // speed of the machine.
    basic::ScopedTestClock clock;
    ui::Timer timer(QStringLiteral("T"), 100, true);
    int ticks = 0;
    QObject::connect(&timer, &ui::Timer::Tick, [&] { ++ticks; });
    Wendrix::WaitSeconds(1);
    EXPECT_EQ(clock.MonotonicMs(), 1000);
    // A timer of 100 ms ticks ten times in 1000 ms. A wait that held up the events would leave
    // ticks at 0.
    EXPECT_EQ(ticks, 10);

    // 0.25 has an exact binary form, so the wait is exactly 250 ms and the clock stands at 1250.
    Wendrix::WaitSeconds(0.25f);
    EXPECT_EQ(clock.MonotonicMs(), 1250);
    // Zero and negative times return at once; the clock must not move.
    Wendrix::WaitSeconds(0);
    Wendrix::WaitSeconds(-3);
    EXPECT_EQ(clock.MonotonicMs(), 1250);
}

TEST(WendrixWaitSeconds, ReturnsAtMidnight) {
    // A quarter of a second before midnight. The wait of one second ends after 250 ms, when the
    // time of day starts again at zero.
    basic::ScopedTestClock clock(QDateTime(QDate(2024, 3, 14), QTime(23, 59, 59, 750)));
    Wendrix::WaitSeconds(1);
    EXPECT_EQ(clock.MonotonicMs(), 250);
    EXPECT_EQ(clock.Now().time(), QTime(0, 0));
}

TEST(WendrixWaitSeconds, OnTheSystemClockTheProcessorRests) {
    QElapsedTimer elapsed;
    elapsed.start();
    // std::clock counts the processor time of the process, not the time that passes. A wait that
    // polled in a loop would use close to 0.2 seconds of it.
    const std::clock_t cpu = std::clock();
    Wendrix::WaitSeconds(0.2f);
    const double cpuSeconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    // Ten milliseconds below the 200 asked for, to allow for the grain of the clocks.
    EXPECT_GE(elapsed.elapsed(), 190);
    EXPECT_LT(cpuSeconds, 0.1);
}

TEST(WendrixManagementNames, AddressPartsAndRevisionLetters) {
    // The stored address joins street, zip and town with bars. Each part is trimmed, missing parts
    // come back empty, and a leading bar gives an empty street without moving the others.
    struct AddressCase {
        const char16_t* stored;
        const char16_t *street, *zip, *town;
    } addresses[] = {
        {u"12 rue Haute|75001|Paris", u"12 rue Haute", u"75001", u"Paris"},
        {u"12 rue Haute|75001", u"12 rue Haute", u"75001", u""},
        {u"12 rue Haute", u"12 rue Haute", u"", u""},
        {u"  12 rue Haute  |  75001 |  Paris  ", u"12 rue Haute", u"75001", u"Paris"},
        {u"|75001|Paris", u"", u"75001", u"Paris"},
        {u"a|b|c|d", u"a", u"b", u"c|d"}, // only the first two bars split
        {u"", u"", u"", u""},
    };
    for (const auto& c : addresses) {
        const auto parts = Wendrix::SplitManagementAddress(QString::fromUtf16(c.stored));
        EXPECT_EQ(parts[0], QString::fromUtf16(c.street)) << QString::fromUtf16(c.stored).toStdString();
        EXPECT_EQ(parts[1], QString::fromUtf16(c.zip)) << QString::fromUtf16(c.stored).toStdString();
        EXPECT_EQ(parts[2], QString::fromUtf16(c.town)) << QString::fromUtf16(c.stored).toStdString();
    }

    // Letters count like spreadsheet columns: 53 is 2 * 26 + 1 and gives BA, 650 is 24 * 26 + 26
    // and gives XZ. Numbers below 1 and texts that are no number give A, and a text holding a
    // number counts as that number. From 651 on the fixed word CLOTURE takes the place of letters.
    struct RevisionCase {
        QVariant stored;
        const char* letters;
    } revisions[] = {
        {-4, "A"},
        {0, "A"},
        {1, "A"},
        {2, "B"},
        {26, "Z"},
        {27, "AA"},
        {52, "AZ"},
        {53, "BA"},
        {650, "XZ"},
        {651, "CLOTURE"},
        {32000, "CLOTURE"},
        {QStringLiteral("abc"), "A"},
        {QStringLiteral("3"), "C"},
    };
    for (const auto& c : revisions)
        EXPECT_EQ(Wendrix::RevisionLetters(c.stored), QString::fromLatin1(c.letters))
            << c.stored.toString().toStdString();
}

// A quotation database holding the two management tables, and the names defined in a workbook
// reduced to a table of names and texts.
class WendrixManagementNamesTarget : public ::testing::Test, public Wendrix::ManagementNamesTarget {
protected:
    void SetUp() override {
        if (!fs::FolderExists(QStringLiteral("C:\\Gestion")))
            fs::MkDir(QStringLiteral("C:\\Gestion"));
        const QString path = QStringLiteral("C:\\Gestion\\devis.dev");
        // An earlier test leaves its file behind; deleting it lets each test start from a database
        // without tables.
        if (fs::FileExists(path))
            fs::Kill(path);
        database = db::DBEngine().DefaultWorkspace()->CreateDatabase(path, db::dbLangGeneral);
        previous_ = Wendrix::CurrentManagementNamesTarget;
        // The hook is a plain function pointer, so its lambda cannot capture this. The running
        // fixture is passed through the static member instead.
        current_ = this;
        Wendrix::CurrentManagementNamesTarget = [] { return current_; };
    }
    // The hook is restored first, so nothing can reach the fixture once current_ is null and the
    // database is closed. A test may have changed the hook itself; that is undone here as well.
    void TearDown() override {
        Wendrix::CurrentManagementNamesTarget = previous_;
        current_ = nullptr;
        if (database->IsOpen())
            database->Close();
    }

    // Lets a test take the connection away while the database stays open and keeps its rows.
    db::DatabasePtr ManagementConnection() override { return connection ? database : nullptr; }
    void DefineManagementName(const QString& name, const QString& value) override {
        // Raised before the value is stored, so a refused name stays out of defined.
        if (refused.count(name))
            basic::Raise(1004, QStringLiteral("refused"));
        defined[name] = value;
    }

    void CreateTable(const QString& name, const QList<std::pair<QString, int16_t>>& fields) {
        auto t = database->CreateTableDef(name);
        for (const auto& [field, type] : fields) {
            // Text fields get a length of 250, the others 0. Empty texts are allowed, so a row can
            // hold an empty text as well as null.
            db::Field f(field, type, type == db::dbText ? 250 : 0);
            if (type == db::dbText)
                f.SetAllowZeroLength(true);
            t->Fields().Append(f);
        }
        database->TableDefs().Append(t);
    }
    void CreateQuotationTable() {
        QList<std::pair<QString, int16_t>> fields;
        for (const char* f : {"QUO-ClientNumber", "QUO-QuotationNumber", "QUO-Title", "QUO-Company",
                              "QUO-Contact", "QUO-Address", "QUO-Telephone", "QUO-Telefax", "QUO-Email"})
            fields.append({QString::fromLatin1(f), db::dbText});
        fields.append({QStringLiteral("QUO-StoredState"), db::dbInteger});
        CreateTable(QStringLiteral("ManagementQuotationTable"), fields);
    }
    // Without the currency field the table has an older layout, which the reader has to cope with.
    void CreateVersionTable(bool withCurrency = true) {
        QList<std::pair<QString, int16_t>> fields = {{QStringLiteral("VS-VersionNumber"), db::dbInteger},
                                                     {QStringLiteral("VS-WhoQuoteString"), db::dbText},
                                                     {QStringLiteral("VS-QualityNumber"), db::dbText},
                                                     {QStringLiteral("VS-WhoManageString"), db::dbText}};
        if (withCurrency)
            fields.append({QStringLiteral("VS-Currency"), db::dbText});
        CreateTable(QStringLiteral("ManagementVersionTable"), fields);
    }
    // Fields missing from the map are not set, which is how a test gets a null field: the first
    // one leaves out QUO-Telefax.
    void Insert(const QString& table, const std::map<QString, QVariant>& values) {
        const db::RecordsetPtr r = database->OpenRecordset(table, db::dbOpenTable);
        r->AddNew();
        for (const auto& [field, value] : values)
            r->Fields(field) = value;
        r->Update();
        r->Close();
    }
    QString Defined(const char16_t* part) const {
        const auto it = defined.find(QStringLiteral("GES_") + QString::fromUtf16(part));
        // The marker tells a name that was never defined from one defined as an empty text, a
        // difference that several checks rest on.
        return it == defined.end() ? QStringLiteral("<absent>") : it->second;
    }
    // Every one of the seventeen names is defined, and nothing else.
    void ExpectAllNamesDefined() const {
        // The count and the presence of each expected name together rule out extra names.
        EXPECT_EQ(defined.size(), size_t(Wendrix::kManagementNameCount));
        for (const QString& name : Wendrix::ManagementNames())
            EXPECT_EQ(defined.count(name), 1u) << name.toStdString();
    }
    void ExpectAllEmpty() const {
        // Comes first because the loop alone would pass on an empty map.
        ExpectAllNamesDefined();
        for (const auto& [name, value] : defined)
            EXPECT_EQ(value, QString()) << name.toStdString();
    }

    db::DatabasePtr database;
    bool connection = true;
    // Collects over several calls of DefineManagementNames. A test clears it when names left from
    // an earlier call could hide a missing one.
    std::map<QString, QString> defined;
    // Names for which DefineManagementName raises an error, as a workbook might.
    std::set<QString> refused;

private:
    // One pointer for the whole process; it works because the tests run one after another.
    static inline ManagementNamesTarget* current_ = nullptr;
    ManagementNamesTarget* (*previous_)() = nullptr;
};

TEST_F(WendrixManagementNamesTarget, TheNamesCarryTheFirstQuotationRowAndTheLastRevision) {
    CreateQuotationTable();
    CreateVersionTable();
    // The blanks around C042 are there to be trimmed, and the state 27 has to come out as the
    // letters AA. The telefax is left out on purpose.
    Insert(QStringLiteral("ManagementQuotationTable"),
           {{QStringLiteral("QUO-ClientNumber"), QStringLiteral("  C042 ")},
            {QStringLiteral("QUO-QuotationNumber"), QStringLiteral("D-2026-17")},
            {QStringLiteral("QUO-Title"), QStringLiteral("École des Tilleuls")},
            {QStringLiteral("QUO-Company"), QStringLiteral("Mairie de Lyon")},
            {QStringLiteral("QUO-Contact"), QStringLiteral("Madame Durand")},
            {QStringLiteral("QUO-Address"), QStringLiteral("12 rue Haute|75001|Paris")},
            {QStringLiteral("QUO-Telephone"), QStringLiteral("01 02 03 04 05")},
            {QStringLiteral("QUO-Email"), QStringLiteral("durand@mairie.fr")},
            {QStringLiteral("QUO-StoredState"), 27}});
    // A second declaration row is not the quotation's.
    Insert(QStringLiteral("ManagementQuotationTable"),
           {{QStringLiteral("QUO-ClientNumber"), QStringLiteral("X")}});
    Insert(QStringLiteral("ManagementVersionTable"),
           {{QStringLiteral("VS-VersionNumber"), 3},
            {QStringLiteral("VS-WhoQuoteString"), QStringLiteral("Ancien")}});
    // This revision comes after number 3, so its values win and Ancien must not appear. The
    // numbers 7 and 12 are filled up to four digits as 0007 and 0012.
    Insert(QStringLiteral("ManagementVersionTable"),
           {{QStringLiteral("VS-VersionNumber"), 7},
            {QStringLiteral("VS-WhoQuoteString"), QStringLiteral(" Paul Martin ")},
            {QStringLiteral("VS-QualityNumber"), QStringLiteral("12")},
            {QStringLiteral("VS-WhoManageString"), QStringLiteral("Anne Roux")},
            {QStringLiteral("VS-Currency"), QStringLiteral("EUR")}});

    Wendrix::DefineManagementNames();
    ExpectAllNamesDefined();
    struct Expected {
        const char16_t* part;
        const char16_t* value;
    } expected[] = {
        {u"Num_Client", u"C042"},
        {u"Num_Devis", u"D-2026-17"},
        {u"Libelle_Devis", u"École des Tilleuls"},
        {u"Societe_Client", u"Mairie de Lyon"},
        {u"Nom_Contact", u"Madame Durand"}, // the whole contact, title included
        {u"Tel_Client", u"01 02 03 04 05"},
        {u"Fax_Client", u""}, // null field
        {u"Email_Client", u"durand@mairie.fr"},
        {u"Adresse_Client", u"12 rue Haute"},
        {u"ZipCode_Client", u"75001"},
        {u"Ville_Client", u"Paris"},
        {u"Revision_Devis", u"AA"},
        {u"Num_Révision", u"0007"},
        {u"Nom_Chiffreur", u"Paul Martin"},
        {u"Numéro_AQ", u"0012"},
        {u"Nom_Chargé_affaire", u"Anne Roux"},
        {u"Monnaie", u"EUR"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Defined(e.part), QString::fromUtf16(e.value)) << QString::fromUtf16(e.part).toStdString();

    // A change of the data shows at the next definition; a number longer than four digits stays whole.
    database->Execute(
        QStringLiteral("UPDATE ManagementQuotationTable SET \"QUO-Title\" = ?, "
                       "\"QUO-Address\" = ? WHERE \"QUO-ClientNumber\" = ?"),
        {QStringLiteral("Gymnase"), QStringLiteral("3 place Bellecour"), QStringLiteral("  C042 ")});
    Insert(QStringLiteral("ManagementVersionTable"),
           {{QStringLiteral("VS-VersionNumber"), 12345},
            {QStringLiteral("VS-WhoQuoteString"), QStringLiteral("Léa")}});
    // defined is not cleared, so the old values are still there and the call has to overwrite
    // them.
    Wendrix::DefineManagementNames();
    ExpectAllNamesDefined();
    EXPECT_EQ(Defined(u"Libelle_Devis"), QStringLiteral("Gymnase"));
    // The new address has no bars and is all street, so the zip and town of the old one have to be
    // emptied.
    EXPECT_EQ(Defined(u"Adresse_Client"), QStringLiteral("3 place Bellecour"));
    EXPECT_EQ(Defined(u"ZipCode_Client"), QString());
    EXPECT_EQ(Defined(u"Ville_Client"), QString());
    EXPECT_EQ(Defined(u"Num_Révision"), QStringLiteral("12345"));
    EXPECT_EQ(Defined(u"Nom_Chiffreur"), QStringLiteral("Léa"));
    // The latest revision's empty fields empty the names the earlier one had filled.
    EXPECT_EQ(Defined(u"Monnaie"), QString());
    EXPECT_EQ(Defined(u"Numéro_AQ"), QString());
}

TEST_F(WendrixManagementNamesTarget, WithoutManagementDataEveryNameIsAnEmptyText) {
    // No tables at all, as in a quotation that never had a register.
    Wendrix::DefineManagementNames();
    ExpectAllEmpty();

    // Empty tables.
    CreateQuotationTable();
    CreateVersionTable();
    // Otherwise the names from the first call would satisfy the check without a second definition.
    defined.clear();
    Wendrix::DefineManagementNames();
    ExpectAllEmpty();

    // Data that went away (the declaration was deleted) leaves empty names behind, not old values.
    Insert(QStringLiteral("ManagementQuotationTable"),
           {{QStringLiteral("QUO-ClientNumber"), QStringLiteral("C1")}});
    Insert(QStringLiteral("ManagementVersionTable"), {{QStringLiteral("VS-VersionNumber"), 1}});
    Wendrix::DefineManagementNames();
    EXPECT_EQ(Defined(u"Num_Client"), QStringLiteral("C1"));
    EXPECT_EQ(Defined(u"Num_Révision"), QStringLiteral("0001"));
    // The version row with number 1 stays in its table. Its number must disappear all the same:
    // without a quotation row the revision's names are empty too.
    database->Execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    Wendrix::DefineManagementNames();
    ExpectAllEmpty();

    // A closed or missing connection defines the names empty as well.
    Insert(QStringLiteral("ManagementQuotationTable"),
           {{QStringLiteral("QUO-ClientNumber"), QStringLiteral("C2")}});
    // C2 is in the table but cannot be reached now, so it must not show up in the names.
    connection = false;
    Wendrix::DefineManagementNames();
    ExpectAllEmpty();
}

TEST_F(WendrixManagementNamesTarget, MissingVersionsFieldsOrARefusedNameCostOnlyTheirOwnValues) {
    CreateQuotationTable();
    Insert(QStringLiteral("ManagementQuotationTable"),
           {{QStringLiteral("QUO-ClientNumber"), QStringLiteral("C7")},
            {QStringLiteral("QUO-Title"), QStringLiteral("Le \"Grand\" Hall")}});
    // Written as an explicit null, which differs from the state 0: RevisionLetters gives A for 0,
    // while null leaves the name empty.
    database->Execute(QStringLiteral("UPDATE ManagementQuotationTable SET \"QUO-StoredState\" = NULL"));
    // No version table: the quotation's values are there, the revision's are empty.
    Wendrix::DefineManagementNames();
    ExpectAllNamesDefined();
    EXPECT_EQ(Defined(u"Num_Client"), QStringLiteral("C7"));
    // The double quotes arrive unchanged; no apostrophes are put in their place here.
    EXPECT_EQ(Defined(u"Libelle_Devis"), QStringLiteral("Le \"Grand\" Hall"));
    EXPECT_EQ(Defined(u"Revision_Devis"), QString()); // a null state has no letters
    EXPECT_EQ(Defined(u"Num_Révision"), QString());

    // A version table of an older layout, without the currency field.
    CreateVersionTable(false);
    Insert(QStringLiteral("ManagementVersionTable"),
           {{QStringLiteral("VS-VersionNumber"), 2},
            {QStringLiteral("VS-WhoManageString"), QStringLiteral("Anne")}});
    // The first call defined Libelle_Devis; without clearing, its old value would hide the
    // refusal.
    defined.clear();
    refused = {QStringLiteral("GES_Libelle_Devis")};
    Wendrix::DefineManagementNames();
    // One less than the full count: the error for the refused name is caught and the remaining
    // names still get defined.
    EXPECT_EQ(defined.size(), size_t(Wendrix::kManagementNameCount - 1));
    EXPECT_EQ(Defined(u"Libelle_Devis"), QStringLiteral("<absent>"));
    EXPECT_EQ(Defined(u"Num_Révision"), QStringLiteral("0002"));
    EXPECT_EQ(Defined(u"Nom_Chargé_affaire"), QStringLiteral("Anne"));
    // The missing field gives an empty text, and the other fields of the same row are still read.
    EXPECT_EQ(Defined(u"Monnaie"), QString());

    // Without a current quotation nothing is defined and nothing fails.
    Wendrix::CurrentManagementNamesTarget = [] { return static_cast<ManagementNamesTarget*>(nullptr); };
    defined.clear();
    Wendrix::DefineManagementNames();
    EXPECT_TRUE(defined.empty());
    // The hook itself may be null as well as its result. TearDown puts the previous hook back
    // after this.
    Wendrix::CurrentManagementNamesTarget = nullptr;
    Wendrix::DefineManagementNames();
    EXPECT_TRUE(defined.empty());
}

} // namespace
