// The report generator's start-up, its reading of the hand-over and its exit with requests, on
// the real lock and marker files of the program folder.
#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "printing/ReportHandOver.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace PassThroughReportGen;

// Fixture for the generator's start and exit. SetUp writes fresh settings, clears the program
// folder and builds a small quotation, with a hand-over and a bill book kept in memory. A test
// alters these, puts them on disk with WriteHandOver, then calls Main or ReadReportHandOver and
// looks at the globals, files and messages that result. The lock, the profile hook and the windows
// live outside the fixture, so TearDown has to clear them or they would reach the next test.
class ReportGenStartTest : public ::testing::Test {
public:
    void SetUp() override {
        testsupport::ResetProgramState();
        fs::WriteTextLines(Wendrix::SettingsFilePath(), Wendrix::SettingsFileLines());
        try {
            // An error raised by the deletion is swallowed, so SetUp goes on with whatever the
            // folder then holds.
            fs::Kill(ProgramFolder + QStringLiteral("*.*"));
        } catch (const basic::Error&) {
        }
        quotation_ = testsupport::TestQuotationFolder + QStringLiteral("Rapport.DEV");
        testsupport::BuildQuotation(quotation_, testsupport::RealisticContent({2, 3, 4}));
        handOver_.QuotationFilePath = quotation_;
        handOver_.QuotationDisplayPath = QStringLiteral("C:\\Devis\\Rapport.dvz");
        handOver_.CurrencyCodes.fill(QStringLiteral("EUR"));
        bill_.SetNumSheets(2);
        // This cell is a probe: the first test looks for the same text under the same three
        // indexes in the window's Book[3], which shows that the bill book made the trip through
        // the file.
        bill_.SetTextSRC(1, 3, 2, QStringLiteral("Terrassement"));
        // A global that outlives a test. It is cleared here so that an anomaly reported earlier
        // does not keep a later test from seeing its own message.
        LoadAnomalyShown = false;
    }
    void TearDown() override {
        // Runs the pending deleteLater calls first, so that windows already on their way out are
        // gone before the remaining ones are listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<ReportGen>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w))
                windows << r;
        // Deleting one window may destroy another in the list. The QPointer then turns null, and
        // deleting null does nothing.
        for (const QPointer<ReportGen>& r : windows)
            delete r.data();
        FinishedFileNumber.Release();
        // The hook set by the exit test captures locals by reference, so it must not stay callable
        // once that test has ended.
        RecordProfileHook = nullptr;
    }
    // Writes to wherever ProgramFolder points at the time of the call, so a test can redirect the
    // files by changing that global first.
    void WriteHandOver() { WriteHandOverFiles(ProgramFolder, handOver_, bill_); }
    static bool Exists(const QString& name) { return fs::FileExists(ProgramFolder + name); }
    static QByteArray Bytes(const QString& path) { return fs::ReadAllBytes(path); }
    // Tries a real deletion, so a true answer also means that the file is now gone. A refusal has
    // to be error 70, permission denied, which is how a file still held open shows itself; another
    // number fails the test.
    static bool Deletable(const QString& name) {
        try {
            fs::Kill(ProgramFolder + name);
            return true;
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), 70);
            return false;
        }
    }
    // Hidden windows are passed over, so a window that was closed but not yet destroyed does not
    // count, and null means that none is on screen.
    static ReportGen* Window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                return r;
        return nullptr;
    }

    QString quotation_;
    ReportHandOver handOver_;
    sheet::Workbook bill_;
};

TEST_F(ReportGenStartTest, AStartHoldsItsLockReadsTheHandOverAndLeavesTheSettingsAlone) {
    WriteHandOver();
    // A lock left by an earlier run and held by nobody is simply written again.
    fs::WriteTextLines(ProgramFolder + LockFileName, {QStringLiteral("ancien")});
    // Taken just before the start and compared byte for byte after it, so even a rewrite that
    // changed only the line ends would show.
    const QByteArray settings = Bytes(Wendrix::SettingsFilePath());
    ASSERT_TRUE(Main({})) << testsupport::ScriptLog();
    EXPECT_EQ(Bytes(ProgramFolder + LockFileName), QByteArray("TryToRemoveMe\r\n"));
    // The lock is a file kept open, not just a file that exists. The same call succeeds at the end
    // of this test, once the close has released it.
    EXPECT_FALSE(Deletable(LockFileName));
    EXPECT_EQ(Bytes(Wendrix::SettingsFilePath()), settings);
    ReportGen* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QuotationFilePath, quotation_);
    EXPECT_TRUE(w->QuotationDatabase != nullptr);
    EXPECT_EQ(w->Book[3]->TextSRC(1, 3, 2), QStringLiteral("Terrassement"));
    EXPECT_EQ(w->PageSep, QStringLiteral("  "));
    EXPECT_EQ(w->OptionsHeaderTitle, QStringLiteral("OPTIONS & VARIANTES"));
    // A plain close after the first build: the generic profile, the lock released, no marker.
    w->Timer1_Timer();
    w->close();
    // Lets the events queued by the close run before the files are examined.
    ui::DoEvents();
    EXPECT_TRUE(Exists(GenericProfileName));
    for (const QString& marker : {RecalcMarkerName, MinuteModeMarkerName, OptionsMarkerName})
        EXPECT_FALSE(Exists(marker)) << marker.toStdString();
    EXPECT_TRUE(Deletable(LockFileName));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(ReportGenStartTest, TheFolderOfTheHandOverComesAsTheFirstArgument) {
    const QString own = QStringLiteral("C:\\Utilisateur\\ZX6\\");
    fs::MkDir(QStringLiteral("C:\\Utilisateur"));
    fs::MkDir(own);
    const QString program = ProgramFolder;
    // The hand-over is written into the other folder by moving the global for a moment. It is put
    // back before Main, so the argument alone can lead the generator to the files.
    ProgramFolder = own;
    WriteHandOver();
    ProgramFolder = program;
    // The argument is a native path without a trailing separator, while ProgramFolder must end
    // with one, because file names are appended to it directly. The next check compares both in
    // capitals, so a difference in case does not matter.
    ASSERT_TRUE(Main({fs::ToNative(QStringLiteral("C:\\Utilisateur\\ZX6"))})) << testsupport::ScriptLog();
    EXPECT_EQ(ProgramFolder.toUpper(), own.toUpper());
    EXPECT_TRUE(fs::FileExists(own + LockFileName));
}

TEST_F(ReportGenStartTest, TheExitWritesItsRequestsThenLetsGoOfTheLock) {
    struct Case {
        bool minuteMode, callOptions;
        // Puts a minute mode marker in place before the start. As the case does not request that
        // mode, the marker must be gone after the exit.
        bool staleMinuteMode;
        std::vector<QString> written;
    };
    // The recalculation request is written in each case. Minute mode wins over options: with both
    // flags true, only the minute mode marker joins it, and the options marker appears only when
    // minute mode is false.
    const Case cases[] = {
        {true, true, false, {MinuteModeMarkerName, RecalcMarkerName}},
        {false, false, true, {RecalcMarkerName}},
        {false, true, false, {OptionsMarkerName, RecalcMarkerName}},
    };
    const std::map<QString, QByteArray> lines = {{RecalcMarkerName, "Should recalc selling prices\r\n"},
                                                 {MinuteModeMarkerName, "Should activate minute mode\r\n"},
                                                 {OptionsMarkerName, "Should call options\r\n"}};
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so the markers of the previous case have to be
        // removed here.
        for (const QString& marker : {RecalcMarkerName, MinuteModeMarkerName, OptionsMarkerName})
            if (Exists(marker))
                fs::Kill(ProgramFolder + marker);
        if (c.staleMinuteMode)
            WriteMarker(ProgramFolder, MinuteModeMarkerName, MinuteModeMarkerLine);
        WriteHandOver();
        ASSERT_TRUE(Main({})) << testsupport::ScriptLog();
        ASSERT_NE(Window(), nullptr);
        Window()->Timer1_Timer();
        bool profiled = false;
        // Called from inside the exit, which makes it the one place where the order of its steps
        // can be observed.
        RecordProfileHook = [&](const sheet::Workbook&) {
            profiled = true;
            // The profile comes first, while the lock is still held and no request is written.
            EXPECT_FALSE(Exists(RecalcMarkerName));
            // Looks at the optional marker that belongs to the case. In the stale case that is the
            // options marker, so nothing is said here about when the old minute mode marker
            // disappears.
            EXPECT_FALSE(Exists(c.minuteMode ? MinuteModeMarkerName : OptionsMarkerName));
            EXPECT_TRUE(fs::IsInUse(ProgramFolder + LockFileName));
        };
        QuitAndRequestRecalc(c.minuteMode, c.callOptions);
        // Without this check, an exit that never called the hook would pass, since the
        // expectations inside it would not have run.
        EXPECT_TRUE(profiled);
        for (const QString& marker : {RecalcMarkerName, MinuteModeMarkerName, OptionsMarkerName}) {
            // Presence and absence are both checked: a marker outside the case's list must not
            // exist, and one inside it must hold its exact line.
            const bool expected = std::find(c.written.begin(), c.written.end(), marker) != c.written.end();
            EXPECT_EQ(Exists(marker), expected) << marker.toStdString();
            if (expected) {
                EXPECT_EQ(Bytes(ProgramFolder + marker), lines.at(marker));
            }
        }
        EXPECT_FALSE(Exists(NoCompensationMarkerName));
        EXPECT_FALSE(FinishedFileNumber.IsHeld());
        EXPECT_EQ(Window(), nullptr);
        EXPECT_TRUE(Deletable(LockFileName));
        RecordProfileHook = nullptr;
    }
    // The third flag is tried directly, because the exits above never produce this marker.
    WriteExitMarkers(false, false, true);
    EXPECT_EQ(Bytes(ProgramFolder + NoCompensationMarkerName), QByteArray("Should not compensated forced prices\r\n"));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(ReportGenStartTest, AMarkerThatCannotBeWrittenEndsTheExitWithTheSystemsError) {
    WriteHandOver();
    ASSERT_TRUE(Main({}));
    // A folder where the marker should go: the file cannot be written.
    QDir().mkpath(fs::ToNative(ProgramFolder) + QStringLiteral("/") + RecalcMarkerName);
    // The answer has to be queued before the call, as the message box appears while the exit is
    // running.
    ui::TestScript::Answer(ui::vbOK);
    QuitAndRequestRecalc(false, true);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Impossible d'écrire la demande destinée à Zexora dans ") + ProgramFolder));
    // The options request survives the failure of the recalculation request: nothing already
    // written is rolled back, and the lock is still released.
    EXPECT_TRUE(Exists(OptionsMarkerName)) << "what was written stays";
    EXPECT_FALSE(FinishedFileNumber.IsHeld());
}

TEST_F(ReportGenStartTest, AHandOverThatCannotBeReadEndsTheGeneratorWithTheSystemsError) {
    struct Case {
        const char* name;
        // Receives the fixture so that a case can change the hand-over before writing it. Going
        // through a base class reference from a test body works only because the fixture's members
        // are public.
        std::function<void(ReportGenStartTest&)> arrange;
        QString message;
        QString title;
    };
    const Case cases[] = {
        {"missing", [](ReportGenStartTest&) {}, QStringLiteral("Impossible de lire les données transmises par Zexora."),
         QStringLiteral("Générateur d'états")},
        {"short",
         [](ReportGenStartTest& t) {
             // The complete pair of files is written first and the text file then replaced by one
             // lacking its last line, so the bill book is intact and the short text is the only
             // fault.
             QStringList lines = HandOverLines(t.handOver_);
             lines.removeLast();
             t.WriteHandOver();
             fs::WriteTextLines(ProgramFolder + HandOverFileName, lines);
         },
         QStringLiteral("Impossible de lire les données transmises par Zexora."), QStringLiteral("Générateur d'états")},
        {"no working copy",
         [](ReportGenStartTest& t) {
             // The change stays in handOver_ for the rest of the test; no case follows that would
             // see it.
             t.handOver_.QuotationFilePath = testsupport::TestQuotationFolder + QStringLiteral("Absent.DEV");
             t.WriteHandOver();
         },
         QStringLiteral("Cette application doit impérativement être appelée par Zexora !"),
         QStringLiteral("LANCEMENT IMPOSSIBLE")},
    };
    for (const Case& c : cases) {
        // Both files go before each case, otherwise "missing" and the others could find files left
        // from before.
        for (const QString& f : {HandOverFileName, BillBookFileName})
            if (Exists(f))
                fs::Kill(ProgramFolder + f);
        c.arrange(*this);
        ui::TestScript::Answer(ui::vbOK);
        EXPECT_FALSE(Main({})) << c.name;
        EXPECT_TRUE(testsupport::MessageShownStartingWith(c.message)) << c.name;
        EXPECT_EQ(ui::TestScript::Messages().back().title.value_or(QString()), c.title) << c.name;
        EXPECT_FALSE(Exists(RecalcMarkerName)) << c.name;
        EXPECT_EQ(Window(), nullptr) << c.name;
        // Lets go of a lock the failed start may still hold, so that the next case starts from the
        // same state.
        FinishedFileNumber.Release();
        testsupport::CheckScript();
        // The log is emptied for each case, so that the last message read above belongs to the
        // case at hand.
        ui::TestScript::ClearLog();
    }
}

TEST_F(ReportGenStartTest, EmptyRatesReadAsZeroWithOneMessagePerRun) {
    QStringList lines = HandOverLines(handOver_);
    // FirstKindLine counts from 1 and the list from 0, hence the minus 1. The kinds take eight
    // lines each: offset 2 of the first block is CurrencyRates[0], and 8 * 5 + 4 is offset 4 of
    // the block with index 5, HourlyRatesInBase[5].
    lines[FirstKindLine - 1 + 2] = QString();
    lines[FirstKindLine - 1 + 8 * 5 + 4] = QString();
    WriteHandOver();
    // Must follow WriteHandOver, which would otherwise overwrite the blanked lines with the full
    // ones.
    fs::WriteTextLines(ProgramFolder + HandOverFileName, lines);
    ui::TestScript::Answer(ui::vbOK);
    sheet::Workbook bill;
    // Two reads with two empty rates each meet four anomalies, yet only one answer is queued and
    // one message expected.
    ReadReportHandOver(bill);
    ReadReportHandOver(bill);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Une anomalie a été rencontrée au chargement. Essayez de charger vos taux horaires, types de "
                             "fournitures et types de personnels à partir d'un devis sain ou tentez de réparer votre devis "
                             "SVP !"));
    EXPECT_EQ(messages[0].title.value_or(QString()), QStringLiteral("Erreur au chargement"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_EQ(HandOver.CurrencyRates[0], 0);
    EXPECT_EQ(HandOver.HourlyRatesInBase[5], 0);
}

TEST_F(ReportGenStartTest, TheHandOversSeparatorAndDataPathsReplaceTheGeneratorsOwn) {
    handOver_.DecimalSeparator = QStringLiteral(",");
    handOver_.DataPaths[3] = QStringLiteral("C:\\BASES\\");
    handOver_.CurrentFontName = QStringLiteral("Tahoma");
    WriteHandOver();
    sheet::Workbook bill;
    ReadReportHandOver(bill);
    // Reading fills more than the HandOver record: the separator, the data paths and the font also
    // land in the program's own globals.
    EXPECT_EQ(DecimalSeparator, QStringLiteral(","));
    EXPECT_EQ(DataPaths[3], QStringLiteral("C:\\BASES\\"));
    EXPECT_EQ(DefaultMinuteFontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(ProgramFolderAtStart, ProgramFolder);
    EXPECT_EQ(FileDialogFolder, LastQuotationFolder);
}

TEST_F(ReportGenStartTest, AStartFromAnotherFolderAsksAndChangesNothingOnDisk) {
    // Line 1 of the settings names another installation of the programs.
    fs::MkDir(QStringLiteral("C:\\AUTRE"));
    // The other folder is given a program file, so that it stands for an installation and not just
    // an empty directory.
    fs::WriteTextLines(QStringLiteral("C:\\AUTRE\\ZX6.EXE"), {QStringLiteral("programme")});
    Wendrix::LoadSettings();
    QStringList settings = fs::ReadTextLines(Wendrix::SettingsFilePath());
    settings[0] = QStringLiteral("C:\\AUTRE\\");
    fs::WriteTextLines(Wendrix::SettingsFilePath(), settings);
    const QByteArray before = Bytes(Wendrix::SettingsFilePath());
    ui::TestScript::Answer(ui::vbYes);
    LoadGeneratorSettings();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Conflit d'emplacement"));
    // After Yes the folder of the running program is used, but in memory only: the settings file
    // still names the other one.
    EXPECT_EQ(ProgramFolder, Wendrix::RunningProgramFolder());
    EXPECT_EQ(Bytes(Wendrix::SettingsFilePath()), before);
}

TEST_F(ReportGenStartTest, AnUnusableTemporaryFolderStopsTheStart) {
    const QString temp = fs::ToNative(QStringLiteral("C:\\WINDOWS\\TEMP"));
    // The folder is replaced by a plain file of the same name, so it can neither be used nor be
    // created again.
    QDir(temp).removeRecursively();
    QFile blocker(temp);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::TestScript::Answer(ui::vbOK);
    // This failure leaves Main as an exception, unlike an unreadable hand-over, for which Main
    // returns false.
    EXPECT_THROW(Main({}), basic::Error);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Impossible de trouver un répertoire \\TEMP correct !")));
    // The temporary folder is checked before the lock is taken, so a refused start leaves no lock
    // file behind.
    EXPECT_FALSE(Exists(LockFileName));
    // The blocking file would otherwise stand in the way of the temporary folder in later tests.
    QFile::remove(temp);
}

} // namespace
