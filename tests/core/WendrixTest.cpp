// The general routines: placing, waiting, paths, numbers, keys and the fixed warnings.
#include "core/Wendrix.h"
#include "core/Globals.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <ctime>

namespace {

// The decimal separator of a test, put back after it.
class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(const QString& separator) : previous_(DecimalSeparator) {
        DecimalSeparator = separator;
    }
    ~ScopedDecimalSeparator() { DecimalSeparator = previous_; }

private:
    QString previous_;
};

class ScopedNumLock {
public:
    explicit ScopedNumLock(bool on) { Wendrix::SetNumLockOverride(on); }
    ~ScopedNumLock() { Wendrix::SetNumLockOverride(std::nullopt); }
};

void WriteNative(const QString& windowsPath, const QByteArray& bytes = "x") {
    const QString native = fs::ToNative(windowsPath);
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(WendrixCentering, LargerOfTenAndTheCentredPosition) {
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
        Wendrix::GetCenteredTop(0, 200000, 0);
        ADD_FAILURE() << "no overflow";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), basic::err::Overflow);
    }
}

TEST(WendrixRoundValue, NudgesExactHalvesAwayFromZero) {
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
    EXPECT_DOUBLE_EQ(Wendrix::RoundValue(0.123456789, decimals), 0.1234568);
    EXPECT_EQ(decimals, 7);
    int16_t two = 2;
    Wendrix::RoundValue(1.0, two);
    EXPECT_EQ(two, 2);
}

TEST(WendrixLocalTextToDouble, ReadsTheRegionalSeparatorAndChangesTheText) {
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
        QString text = QString::fromLatin1(c.text);
        EXPECT_DOUBLE_EQ(Wendrix::LocalTextToDouble(text), c.expected) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.textAfter));
    }
}

TEST(WendrixColumnLetters, EveryMultipleOf26EndsInZ) {
    struct Case {
        int column;
        const char* letters;
    } cases[] = {{1, "A"},    {2, "B"},    {26, "Z"},   {27, "AA"},  {52, "AZ"},  {53, "BA"}, {78, "BZ"},
                 {255, "IU"}, {256, "IV"}, {676, "YZ"}, {702, "ZZ"}, {703, "[A"}, {0, "@"}};
    for (const Case& c : cases)
        EXPECT_EQ(Wendrix::GetColumnLetters(c.column), QString::fromLatin1(c.letters)) << c.column;
}

TEST(WendrixPaths, DirectoryAndFileNameSplitAtTheLastBackslash) {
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
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST(WendrixValidateFilePath, AnUnmappedDriveWarnsAndKeepsTheCurrentDrive) {
    fs::ChDrive("Z");
    QString path = "q:\\Devis\\Rue12";
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Wendrix::ValidateFilePath(path, ".DEV"));
    EXPECT_EQ(path, "q:\\Devis\\Rue12");
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Le chemin spécifié Q:\\DEVIS\\ est invalide, n'existe pas ou encore il s'agit "
              "d'un chemin réseau sans lettre d'unité !\r\rConnectez une unité pour accèder "
              "à un chemin réseau !");
    EXPECT_EQ(messages[0].icon, ui::vbExclamation);
    EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(fs::CurDir().left(1), "Z");

    // A valid drive is selected only for the test.
    path = "C:\\Devis\\Rue12";
    EXPECT_TRUE(Wendrix::ValidateFilePath(path, ".DEV"));
    EXPECT_EQ(fs::CurDir().left(1), "Z");
    fs::ChDrive("C");
}

TEST(WendrixIndexLevel, CountsGroupsBeforeTheFirst00) {
    struct Case {
        const char* index;
        int16_t level;
    } cases[] = {{"0100000000000000", 1}, {"0101000000000000", 2}, {"0102030405060700", 7},
                 {"0102030405060708", 8}, {"0001020304050607", 0}, {"01020000FF000000", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Wendrix::GetIndexLevel(QString::fromLatin1(c.index)), c.level) << c.index;
    EXPECT_TRUE(testsupport::NoMessageShown());

    for (const QString& wrong : {QString("01000000"), QString(), QString("01000000000000000")}) {
        ui::TestScript::Reset();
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
    const QString kept = "a\"b";
    EXPECT_EQ(Wendrix::QuotesToApostrophes(kept), "a'b");
    EXPECT_EQ(kept, "a\"b");

    QString text = "\"\"x\"";
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(text), "''x'");
    EXPECT_EQ(text, "''x'");

    QVariant number = 12.5;
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(number), basic::CStr(12.5));
    QVariant quoted = QString("6\" x 4\"");
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(quoted), "6' x 4'");
    EXPECT_EQ(quoted.toString(), "6' x 4'");
    QVariant null = basic::NullValue();
    EXPECT_EQ(Wendrix::QuotesToApostrophesVar(null), "");
    EXPECT_TRUE(basic::IsNull(null));
}

TEST(WendrixSwapValues, ExchangesValuesOfAnyType) {
    int a = 1, b = 2;
    Wendrix::SwapValues(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    QVariant v1 = "x", v2 = 3;
    Wendrix::SwapValues(v1, v2);
    EXPECT_EQ(v1.toInt(), 3);
    EXPECT_EQ(v2.toString(), "x");
}

TEST(WendrixSafeDir, FindsOrdinaryFilesAndNeverFails) {
    WriteNative("C:\\SafeDir\\Devis1.DEV");
    WriteNative("C:\\SafeDir\\.hidden.DEV");
    QDir().mkpath(fs::ToNative("C:\\SafeDir\\Folder.DEV"));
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
    const int32_t free = Wendrix::GetDriveFreeMegabytes("c");
    EXPECT_GT(free, 0);
    EXPECT_EQ(free, int32_t(std::llround(double(fs::FreeBytes('C')) / 1048576.0)));
    for (const char* wrong : {"", "CD", "C:", "Q", "1"})
        EXPECT_EQ(Wendrix::GetDriveFreeMegabytes(QString::fromLatin1(wrong)), 0) << wrong;
}

TEST(WendrixMapNumPadKey, KeypadKeysByLockAndSeparator) {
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
        int key = c.key;
        Wendrix::MapNumPadKey(key);
        EXPECT_EQ(key, c.expected) << c.separator << ' ' << c.numLock << ' ' << c.key;
    }
}

TEST(WendrixNumLock, WithoutAReadableKeyboardTheLockCountsAsOn) {
    // The tests run on the offscreen platform, which has no keyboard state to read.
    EXPECT_TRUE(Wendrix::NumLockIsOn());
    Wendrix::SetNumLockOverride(false);
    EXPECT_FALSE(Wendrix::NumLockIsOn());
    Wendrix::SetNumLockOverride(std::nullopt);
    EXPECT_TRUE(Wendrix::NumLockIsOn());
}

TEST(WendrixWarnings, ExactTextsIconsAndEmptyTitles) {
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
    basic::ScopedTestClock clock;
    ui::Timer timer(QStringLiteral("T"), 100, true);
    int ticks = 0;
    QObject::connect(&timer, &ui::Timer::Tick, [&] { ++ticks; });
    Wendrix::WaitSeconds(1);
    EXPECT_EQ(clock.MonotonicMs(), 1000);
    EXPECT_EQ(ticks, 10);

    Wendrix::WaitSeconds(0.25f);
    EXPECT_EQ(clock.MonotonicMs(), 1250);
    Wendrix::WaitSeconds(0);
    Wendrix::WaitSeconds(-3);
    EXPECT_EQ(clock.MonotonicMs(), 1250);
}

TEST(WendrixWaitSeconds, ReturnsAtMidnight) {
    basic::ScopedTestClock clock(QDateTime(QDate(2024, 3, 14), QTime(23, 59, 59, 750)));
    Wendrix::WaitSeconds(1);
    EXPECT_EQ(clock.MonotonicMs(), 250);
    EXPECT_EQ(clock.Now().time(), QTime(0, 0));
}

TEST(WendrixWaitSeconds, OnTheSystemClockTheProcessorRests) {
    QElapsedTimer elapsed;
    elapsed.start();
    const std::clock_t cpu = std::clock();
    Wendrix::WaitSeconds(0.2f);
    const double cpuSeconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    EXPECT_GE(elapsed.elapsed(), 190);
    EXPECT_LT(cpuSeconds, 0.1);
}

} // namespace
