// The load of the real main window: the values it starts from, the tools as the user tailored
// them, the copy buffer kept from the last run, the scratch files and the order of its last steps.
#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QFile>
#include <QFontDatabase>
#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Passed without a folder when a preference is written and joined to the Windows folder when SetUp
// deletes it; both must mean the same file, or one test's preferences would reach the next.
const QString Preferences = QStringLiteral("ZXV.INI");

// Gives the scratch file name for an index: 0 and 1 are the two fixed names, and from 2 on the
// number is the index less two.
QString ScratchNames(int i) {
    if (i == 0)
        return QStringLiteral("XASTERSH.TMP");
    if (i == 1)
        return QStringLiteral("MASTERSH.TMP");
    // Width 4, base 10, padded with zeros: index 9 gives 7, so DATS0007.TMP.
    return QStringLiteral("DATS%1.TMP").arg(i - 2, 4, 10, QLatin1Char('0'));
}
// Two fixed names and 21 numbered ones: the valid indexes are 0 to 22, the last being
// DATS0020.TMP.
constexpr int ScratchCount = 23;

// Builds the program for each test but leaves MDIForm_Load to the test, because the files and
// preferences the load reads must be in place before it. Tests that need several starts call
// TearDown and SetUp themselves between them.
class Startup : public ::testing::Test {
protected:
    // Clears what an earlier load could have left: the command line, the prefix table, the message
    // log, and the preference, layout, prefix, copy and scratch files. Anything a test writes must
    // therefore come after this call.
    void SetUp() override {
        CommandLine.clear();
        // Back to a single empty entry. The table keeps such an entry at its end, so a size of 1
        // means that no prefix has been read yet.
        ForMainOnly::ReferencePrefixes.assign(1, {});
        ui::TestScript::ClearLog();
        program_.emplace();
        // QFile knows nothing of Windows style paths, hence the conversion; the fs functions below
        // take them as they are.
        QFile::remove(fs::ToNative(winsys::WindowsFolder() + Preferences));
        for (const QString& name : {QStringLiteral("ATBSaveMDI.atb"), QStringLiteral("DatePrefix.ini")})
            Remove(ProgramFolder + name);
        for (const QString& name : {QStringLiteral("SavBuffr.TMP"), QStringLiteral("ZXMINUTE.TMP")})
            Remove(TempFolder + name);
        for (int i = 0; i < ScratchCount; ++i)
            Remove(TempFolder + ScratchNames(i));
    }
    void TearDown() override {
        program_.reset();
        CommandLine.clear();
    }
    // Deletes a file if it is there and passes over a missing one.
    static void Remove(const QString& path) {
        if (!fs::FileExists(path))
            return;
        // A read-only file cannot be deleted, and one test makes its scratch files read-only, so
        // the attribute goes first.
        fs::SetAttr(path, fs::vbNormal);
        fs::Kill(path);
    }
    // Writes one preference for the next load to read. A failed ASSERT here leaves only this
    // helper, not the test that called it; the test is still marked as failed.
    static void Put(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(winsys::WritePrivateProfileString(section, key, value, Preferences));
    }
    MDIZX& Main() { return program_->Main(); }
    ui::ToolBarsControl& Bars() { return *Main().SSToolBarsMDIZX; }
    // The start ends where the program would end: the reset raises 9999 instead.
    void LoadEnds() {
        // ADD_FAILURE does not throw, so a load that returns normally is recorded as a failure and
        // the caller's later checks still run.
        try {
            Main().MDIForm_Load();
            ADD_FAILURE() << "the start went on";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), 9999);
        }
    }

    // Optional so that a test can destroy the program and build another: reset followed by emplace
    // stands for a restart, with the files on disk kept.
    std::optional<testsupport::ProgramUnderTest> program_;
};

TEST_F(Startup, TheLoadGivesTheWindowAndTheToolsTheirFirstValues) {
    // Each global starts from a value other than the one expected below, so the checks pass only
    // if the load really writes it.
    AnomalyCheckFlags = 0;
    FindInMinuteColumns = 0;
    ArticleTextFontSize = 0;
    ArticleTextSetting7 = 5;
    WindowsLocked = true;
    Main().MDIForm_Load();

    EXPECT_EQ(Main().windowTitle(), QStringLiteral("Zexora V6 Entreprise"));
    EXPECT_EQ(AnomalyCheckFlags, 35);
    EXPECT_EQ(FindInMinuteColumns, 1);
    EXPECT_EQ(ArticleTextFontSize, 8);
    EXPECT_EQ(ArticleTextSetting7, 0);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(AppHelpFile.endsWith(QStringLiteral("\\ZXV5.HLP")));
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 1);
    EXPECT_EQ(ArticleBaseSlots.size(), 1u);
    EXPECT_EQ(GroupBaseSlots.size(), 1u);
    EXPECT_TRUE(Main().ProgressBar1->isHidden());

    // From 50 to 150 in steps of 5 makes (150 - 50) / 5 + 1 = 21 entries. The first two give the
    // step, the last the end, and the leading blank is part of the text.
    const QStringList zoom = Bars().Tools(QStringLiteral("ID_Zoom...")).List();
    ASSERT_EQ(zoom.size(), 21);
    EXPECT_EQ(zoom.front(), QStringLiteral(" 50 %"));
    EXPECT_EQ(zoom[1], QStringLiteral(" 55 %"));
    EXPECT_EQ(zoom.back(), QStringLiteral(" 150 %"));
    // Shared by both key lists; the second puts "Aucune" in front of the same seven.
    const QStringList keys = {QStringLiteral("Fabricant"),         QStringLiteral("Famille"),
                              QStringLiteral("Référence"),         QStringLiteral("Description"),
                              QStringLiteral("Champ utilisateur"), QStringLiteral("Type de fournitures"),
                              QStringLiteral("Type de personnel")};
    // Lists are compared whole, order included. The fonts are compared with what Qt reports on
    // this machine, so the test does not depend on which ones are installed.
    const std::pair<const char*, QStringList> lists[] = {
        {"ID_Mode",
         {QStringLiteral("Environnement seul"), QStringLiteral("Environnement + Coefficients"),
          QStringLiteral("Coefficients seuls")}},
        {"ID_GroupedStatus",
         {QStringLiteral("Lignes non groupées"), QStringLiteral("Grouper articles identiques"),
          QStringLiteral("Totaux seulement")}},
        {"ID_KeyOne", keys},
        {"ID_KeyTwo", QStringList{QStringLiteral("Aucune")} + keys},
        {"ID_SelectTheTree", {QStringLiteral("Devis complet")}},
        {"ID_Font", QFontDatabase::families()},
    };
    for (const auto& [id, items] : lists)
        EXPECT_EQ(Bars().Tools(QString::fromLatin1(id)).List(), items) << id;

    const std::pair<int, const char*> texts[] = {{0, "Annuler"},
                                                 {1, "C&atégories :"},
                                                 {26, "Voulez-vous supprimer la barre d'outils?"},
                                                 {45, "Menus et barres d'outils personnalisés "},
                                                 {58, "Diapositive"},
                                                 {59, "Zexora"},
                                                 {61, "DD"}};
    for (const auto& [number, text] : texts)
        EXPECT_EQ(Bars().Text(number), QString::fromUtf8(text)) << number;
    // The samples above check wording; this loop finds any number of the table left without a
    // text.
    for (int number = 0; number < ui::ToolRegistry::TextCount; ++number)
        EXPECT_FALSE(Bars().Text(number).isEmpty()) << number;
    EXPECT_TRUE(Main().Timer2->Enabled());
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(Startup, TheNewTaskLabelsAreThePreferencesTrimmedOrTheirDefaults) {
    struct Case {
        // Nothing means that the key is not written at all, which differs from a key written with
        // an empty or blank value. The cases show that all three end in the default: "A" for the
        // task, ".1" for the subtask.
        std::optional<QString> task, subTask;
        QString taskLabel, subTaskLabel;
    };
    const Case cases[] = {
        {QStringLiteral("  B "), QString(), QStringLiteral("B"), QStringLiteral(".1")},
        {std::nullopt, std::nullopt, QStringLiteral("A"), QStringLiteral(".1")},
        {QStringLiteral("   "), QStringLiteral(" -a "), QStringLiteral("A"), QStringLiteral("-a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.taskLabel + QLatin1Char('|') + c.subTaskLabel).toStdString());
        // The test framework calls these once per test, not per case; without them a preference of
        // one case would still be there in the next.
        TearDown();
        SetUp();
        if (c.task)
            Put(QStringLiteral("NewTask"), QStringLiteral("TextTask"), *c.task);
        if (c.subTask)
            Put(QStringLiteral("NewTask"), QStringLiteral("TextSTask"), *c.subTask);
        Main().MDIForm_Load();
        EXPECT_EQ(NewTaskLabel, c.taskLabel);
        EXPECT_EQ(NewSubTaskLabel, c.subTaskLabel);
    }
}

// The values that convert are applied, while "beaucoup" for a number and "peut-être" for a yes or
// no leave the setting as designed, without a message.
TEST_F(Startup, TheUsersToolPreferencesApplyAndWhatDoesNotConvertKeepsTheDesign) {
    const QString section = QStringLiteral("PersonalizedMenu");
    Put(section, QStringLiteral("LargeIcons"), QStringLiteral("True"));
    Put(section, QStringLiteral("MenuAnimations"), QStringLiteral("2"));
    Put(section, QStringLiteral("ShowToolTips"), QStringLiteral("False"));
    Put(section, QStringLiteral("PersonalizedMenus"), QStringLiteral("beaucoup"));
    Put(section, QStringLiteral("ShowShortcutsInToolTips"), QStringLiteral("peut-être"));
    Put(QStringLiteral("NoVisibleMenu"), QStringLiteral("NoVisibleItem1"), QStringLiteral("ID_Copy"));
    // Read before the load, since these are the design's values that must survive it.
    const int personalized = Bars().PersonalizedMenus();
    const bool shortcuts = Bars().ShowShortcutsInToolTips();

    Main().MDIForm_Load();

    EXPECT_TRUE(Bars().LargeIcons());
    EXPECT_EQ(Bars().MenuAnimations(), 2);
    EXPECT_FALSE(Bars().ShowToolTips());
    EXPECT_EQ(Bars().PersonalizedMenus(), personalized);
    EXPECT_EQ(Bars().ShowShortcutsInToolTips(), shortcuts);
    const ui::Tool& copy = Bars().Tools(QStringLiteral("ID_Copy"));
    EXPECT_FALSE(copy.Visible());
    // A tool hidden by the preferences also carries 1 in its tag, besides being invisible.
    EXPECT_EQ(copy.TagVariant().toInt(), 1);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(Startup, AToolbarTheUserMovedIsBackInPlaceAfterARestart) {
    Main().MDIForm_Load();
    QToolBar* bar = Bars().ToolBar(QStringLiteral("Poste"));
    ASSERT_NE(bar, nullptr);
    const Qt::ToolBarArea design = Main().toolBarArea(bar);
    // If the design already had the bar on the left, finding it there after the restart would
    // prove nothing.
    ASSERT_NE(design, Qt::LeftToolBarArea);
    Main().addToolBar(Qt::LeftToolBarArea, bar);
    ASSERT_TRUE(Bars().SaveLayout(ProgramFolder + QStringLiteral("ATBSaveMDI.atb")));

    TearDown();
    // Only the program is rebuilt: SetUp would delete the layout file just saved.
    program_.emplace();
    Main().MDIForm_Load();
    EXPECT_EQ(Main().toolBarArea(Bars().ToolBar(QStringLiteral("Poste"))), Qt::LeftToolBarArea);

    // A layout that cannot be read leaves the design, without a word.
    TearDown();
    // Replaces the saved layout, so the bar must return to the design's area and not to the left
    // side of the previous run.
    fs::WriteTextLines(
        ProgramFolder + QStringLiteral("ATBSaveMDI.atb"),
        {QStringLiteral("[ToolBarsLayout]"), QStringLiteral("Version=1"), QStringLiteral("State=!!!")});
    program_.emplace();
    Main().MDIForm_Load();
    EXPECT_EQ(Main().toolBarArea(Bars().ToolBar(QStringLiteral("Poste"))), design);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(Startup, TheCommandLinesFileOpensAfterASecondAndBeforeTheHandOffTimerStarts) {
    struct Case {
        QString commandLine, fileToOpen;
    };
    const Case cases[] = {
        // The double quotes become blanks: the file command trims the path it is given.
        {QStringLiteral("\"C:\\DEVIS\\RUE DU PORT.DEV\""), QStringLiteral(" C:\\DEVIS\\RUE DU PORT.DEV ")},
        // The file manager names the file by its native path.
        {QStringLiteral("/srv/devis/rue du port.dvz"), QStringLiteral("Z:\\srv\\devis\\rue du port.dvz")},
    };
    // The load's wait of a second is measured on this test clock. It outlives each program built
    // in the loop.
    basic::ScopedTestClock clock;
    // What the file command sees at the moment it is called. The order of the steps shows only
    // there: once the load is over, the timer runs and the prefixes are read whatever the order
    // was.
    struct Seen {
        QString file;
        int64_t atMs;
        bool handOffTimer;
        size_t prefixes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        TearDown();
        SetUp();
        // One valid line, so the prefix table grows from 1 entry to 2 when it is read.
        fs::WriteTextLines(ProgramFolder + QStringLiteral("DatePrefix.ini"),
                           {QStringLiteral("ABC 1") + QStringLiteral("01 - BASE.ZXB")});
        const int64_t start = clock.MonotonicMs();
        std::vector<Seen> seen;
        // Must be set before the load, which calls it with index 11 once FileToOpen is filled.
        Main().FileCommand = [&](int index) {
            EXPECT_EQ(index, 11);
            seen.push_back({Main().FileToOpen, clock.MonotonicMs() - start, Main().Timer2->Enabled(),
                            ForMainOnly::ReferencePrefixes.size()});
        };
        CommandLine = c.commandLine;
        Main().MDIForm_Load();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].file, c.fileToOpen);
        EXPECT_GE(seen[0].atMs, 1000);
        // The hand-off timer and the prefixes come after the file.
        EXPECT_FALSE(seen[0].handOffTimer);
        EXPECT_EQ(seen[0].prefixes, 1u);
        EXPECT_TRUE(Main().Timer2->Enabled());
        EXPECT_EQ(ForMainOnly::ReferencePrefixes.size(), 2u);
        // The command refers to locals of this pass, which end with it, while the program lives on
        // until the next TearDown.
        Main().FileCommand = nullptr;
    }
    // Ends the last program while the test clock still exists. The framework's own TearDown then
    // finds nothing left to reset.
    TearDown();
}

// A line counts only if its first three characters hold no blank, which drops "    101" and "A C
// 101". The base name starts after the digit that follows the blank: "ABC 101 - BASE LOCALE.ZXB"
// gives "01 - BASE LOCALE.ZXB". With 2 or 3 as that digit, " [0101]" is added before the
// extension.
TEST_F(Startup, TheSearchPrefixesAreThoseOfTheLinesThatNameOne) {
    fs::WriteTextLines(ProgramFolder + QStringLiteral("DatePrefix.ini"),
                       {QStringLiteral("ABC 101 - BASE LOCALE.ZXB"),
                        QStringLiteral("    101 - SANS PREFIXE.ZXB"), QStringLiteral("A C 101 - TROU.ZXB"),
                        QStringLiteral("FOU 209 - FOURNISSEUR.ZXB"), QStringLiteral("WEB 310 - AUTRE.ZXB")});
    Main().MDIForm_Load();
    const auto& prefixes = ForMainOnly::ReferencePrefixes;
    // Three lines kept out of five, and the empty entry that closes the table.
    ASSERT_EQ(prefixes.size(), 4u);
    EXPECT_EQ(prefixes[0].prefix, QStringLiteral("ABC"));
    EXPECT_EQ(prefixes[0].base, QStringLiteral("01 - BASE LOCALE.ZXB"));
    EXPECT_EQ(prefixes[1].prefix, QStringLiteral("FOU"));
    EXPECT_EQ(prefixes[1].base, QStringLiteral("09 - FOURNISSEUR [0101].ZXB"));
    EXPECT_EQ(prefixes[2].base, QStringLiteral("10 - AUTRE [0101].ZXB"));
    EXPECT_TRUE(prefixes[3].prefix.isEmpty() && prefixes[3].base.isEmpty());
}

TEST_F(Startup, TheCopiedRowsOfTheLastRunComeBackAndAnUnreadableCopyIsDropped) {
    {
        // In a block of its own, so that this workbook is gone before the load reads the file.
        sheet::Workbook saved;
        saved.SetTextRC(3, 2, QStringLiteral("Chape"));
        saved.Write(TempFolder + QStringLiteral("SavBuffr.TMP"));
    }
    fs::WriteTextLines(TempFolder + QStringLiteral("ZXMINUTE.TMP"), {QStringLiteral("x")});
    Main().MDIForm_Load();
    EXPECT_EQ(Main().F1BookBuffer[0]->TextRC(3, 2), QStringLiteral("Chape"));
    // Filling the buffer from the file must not count as a change by the user.
    EXPECT_FALSE(Main().F1BookBuffer[0]->IsModified());
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("ZXMINUTE.TMP")));
    EXPECT_TRUE(testsupport::NoMessageShown());

    TearDown();
    SetUp();
    // Plain text under the copy's name: the load cannot read it as a workbook, reports it, deletes
    // it and carries on with an empty buffer.
    fs::WriteTextLines(TempFolder + QStringLiteral("SavBuffr.TMP"), {QStringLiteral("pas un classeur")});
    ui::TestScript::Answer(ui::vbOK);
    Main().MDIForm_Load();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const ui::DialogRecord shown = ui::TestScript::Messages()[0];
    EXPECT_EQ(shown.text, QStringLiteral("Zexora est déjà lancé sur votre poste !"));
    EXPECT_EQ(shown.title, QStringLiteral("Une seule instance autorisée"));
    EXPECT_EQ(shown.icon, ui::vbCritical);
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("SavBuffr.TMP")));
    EXPECT_TRUE(Main().F1BookBuffer[0]->TextRC(3, 2).isEmpty());
    // The start went on to its end.
    EXPECT_TRUE(Main().Timer2->Enabled());
    ASSERT_TRUE(BufferDatabase);
}

TEST_F(Startup, TheScratchFilesGoAndOneThatStaysStopsTheStart) {
    for (int i = 0; i < ScratchCount; ++i)
        fs::WriteTextLines(TempFolder + ScratchNames(i), {QStringLiteral("x")});
    Main().MDIForm_Load();
    for (int i = 0; i < ScratchCount; ++i)
        EXPECT_FALSE(fs::FileExists(TempFolder + ScratchNames(i))) << ScratchNames(i).toStdString();
    // The scratch files are the user's alone.
    EXPECT_EQ(QFile::permissions(fs::ToNative(TempFolder)) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // One numbered name and one fixed name, so that both kinds are seen to stop the start.
    for (const char* name : {"DATS0007.TMP", "XASTERSH.TMP"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        const QString path = TempFolder + QString::fromLatin1(name);
        fs::WriteTextLines(path, {QStringLiteral("x")});
        // Read-only, so that the load's attempt to delete it fails.
        fs::SetAttr(path, fs::vbReadOnly);
        // The answer has to be waiting before the load, which shows its message and ends within
        // the same call.
        ui::TestScript::Answer(ui::vbOK);
        LoadEnds();
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        const ui::DialogRecord shown = ui::TestScript::Messages()[0];
        EXPECT_EQ(shown.text, QStringLiteral("Le fichier temporaire ") + TempFolder +
                                  QString::fromLatin1(name) +
                                  QStringLiteral(" ne peut être détruit !\r\n\r\nEssayez de le détruire avec "
                                                 "l'explorateur ou redémarrez la machine SVP !"));
        EXPECT_EQ(shown.titleKind(), ui::TitleKind::Empty);
        EXPECT_EQ(shown.icon, ui::vbCritical);
        // Takes the read-only file away after the last pass too, when no further SetUp of this
        // test would do it.
        Remove(path);
    }
}

} // namespace
