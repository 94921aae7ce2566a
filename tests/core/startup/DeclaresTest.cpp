/*
 * Exercises the program's start-up through DECLARES::Main, from reading the settings file and
 * probing its folders for write access to showing the main window, the splash and the what's-new
 * window. The fixture redirects the machine registry to a temporary file and installs hooks that
 * replace the instance check, the network check and the creation of the main window. A test
 * arranges the settings file, command line or scripted box answers first, then runs Main and
 * checks the windows, the messages and the bytes on disk. The hooks and the registry path are
 * static state, so each fixture test sets them up and clears them again.
 */
#include "StartupFixture.h"

#include "core/DECLARES.h"
#include "core/Localize.h"
#include "core/Presentation.h"
#include "core/WhatsNew.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Regional.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Registry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

using namespace startuptest;

namespace {

const QString PolicyKey = QStringLiteral("adminzx\\locking");

class MainTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(machine_.isValid());
        // The path is redirected before the key is deleted, so that the deletion acts on the
        // temporary registry file.
        winsys::SetMachineRegistryPath(machine_.filePath(QStringLiteral("registry.ini")));
        winsys::DeleteRegistryKey(winsys::HKEY_CLASSES_ROOT, PolicyKey);
        MDIZX::PrevInstanceCheck = [] { return false; };
        // The start-ups here stay off the network.
        MDIZX::NetworkCheck = [] { return false; };
        // The window is kept in the fixture so that tests can inspect it after Main returns; an
        // empty window_ then means Main never got as far as showing it.
        DECLARES::ShowMainWindow = [this] {
            window_ = std::make_unique<MDIZX>();
            window_->MDIForm_Load();
            window_->show();
        };
    }
    void TearDown() override {
        // This hook captures the fixture, so it must not outlive it.
        DECLARES::ShowMainWindow = nullptr;
        MDIZX::PrevInstanceCheck = nullptr;
        MDIZX::NetworkCheck = nullptr;
        window_.reset();
        // Both pointers are fetched before the first delete. Either may be null, which delete
        // accepts.
        for (QWidget* w :
             {static_cast<QWidget*>(Presentation::Current()), static_cast<QWidget*>(WhatsNew::Current())})
            delete w;
        winsys::SetMachineRegistryPath(QString());
        StartupTest::TearDown();
    }
    // The default settings file as the installation lays it out in the program folder.
    void LayOutInstallation() {
        fs::WriteAllBytesAtomic(QStringLiteral("C:\\ZX6\\DURUDI6.INI"),
                                fs::ReadAllBytesNative(QStringLiteral(ZX6_INSTALL_DATA_DIR "/DURUDI6.INI")));
    }

    QTemporaryDir machine_;
    std::unique_ptr<MDIZX> window_;
};

} // namespace

// Both programs prepare their application so: a box given no title says the program's title, and
// Qt's own widgets speak the user's locale (France's when the user chose none).
TEST(PrepareApplication, BoxesWithoutTitleShowTheProgramsTitle) {
    // Title and default locale are process-wide, so both are saved here and restored at the end.
    // The checks are EXPECT, not ASSERT, so a failure still reaches the restore.
    const QString kept = ui::ApplicationTitle();
    const QLocale keptLocale;
    DECLARES::PrepareApplication(*QCoreApplication::instance());
    EXPECT_EQ(ui::ApplicationTitle(), QStringLiteral("Zexora"));
    EXPECT_EQ(QLocale(), basic::UserLocale());
    if (QLocale::system().language() == QLocale::C) {
        EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("déc."));
    }
    ui::SetApplicationTitle(kept);
    QLocale::setDefault(keptLocale);
}

// Display keeps 1 and 2, allow keeps only 1, and the other values tried fall back to 0. A stored 2
// therefore gives display 2 but allow 0.
TEST(UpdatePolicy, StoredValuesMapToThePolicies) {
    struct Case {
        int32_t stored;
        int32_t display;
        int32_t allow;
    };
    const Case cases[] = {{-888, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 0}, {5, 0, 0}, {-1, 0, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DECLARES::DisplayPolicyOf(c.stored), c.display);
        EXPECT_EQ(DECLARES::AllowPolicyOf(c.stored), c.allow);
    }
}

TEST_F(MainTest, ThePolicyIsReadFromTheMachineRegistry) {
    // Neither mapping yields 7 in the table above, so a 0 afterwards proves that the read assigned
    // the variable even with no stored value.
    UpdateDisplayPolicy = 7;
    UpdateAllowPolicy = 7;
    DECLARES::ReadUpdatePolicy();
    EXPECT_EQ(UpdateDisplayPolicy, 0);
    EXPECT_EQ(UpdateAllowPolicy, 0);

    // The two values differ so that a mix-up shows: swapped, they would give display 1 and allow
    // 0.
    winsys::WriteRegistryLong(winsys::HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("DISPLAY"), 2);
    winsys::WriteRegistryLong(winsys::HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("ALLOW"), 1);
    DECLARES::ReadUpdatePolicy();
    EXPECT_EQ(UpdateDisplayPolicy, 2);
    EXPECT_EQ(UpdateAllowPolicy, 1);
}

TEST_F(MainTest, AFirstStartLaysOutTheSettingsShowsTheWindowsAndRewritesTheFile) {
    LayOutInstallation();
    // The test clock must exist before Main starts the splash, whose two seconds are then advanced
    // by hand.
    basic::ScopedTestClock clock;

    DECLARES::Main();

    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(TheWorkspace, db::DBEngine().DefaultWorkspace());
    const QStringList lines = SettingsOnDisk();
    ASSERT_EQ(lines.size(), 78);
    // Indexes count from zero, so the version stands on the 44th line of the file.
    EXPECT_EQ(lines[43], QStringLiteral("6.04"));
    EXPECT_EQ(lines[0], QStringLiteral("C:\\ZX6\\"));
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\ZX6\\"));
    EXPECT_EQ(fs::ReadTextLines(SystemFolder + QStringLiteral("ZXTryWrt.TMP")),
              QStringList{QStringLiteral("TestMe")});
    EXPECT_EQ(fs::ReadTextLines(QStringLiteral("C:\\ZX6\\ZXTryWrt.TMP")),
              QStringList{QStringLiteral("TestMe")});
    ASSERT_NE(Presentation::Current(), nullptr);
    EXPECT_EQ(Presentation::Current()->Label1->text(), QStringLiteral("Version 6.04"));
    EXPECT_EQ(WhatsNew::Current(), nullptr);

    // The splash lives two seconds, then hands over to the what's-new window of a new installation.
    clock.Advance(2000);
    // No event loop runs here, so deferred deletions must be delivered explicitly before Current()
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Presentation::Current(), nullptr);
    ASSERT_NE(WhatsNew::Current(), nullptr);
    EXPECT_TRUE(WhatsNewShown);
    EXPECT_EQ(WhatsNew::Current()->Title->text(), QStringLiteral("Zexora version 6.04"));

    WhatsNew::Current()->DontShowAgain();
    EXPECT_EQ(SettingsOnDisk()[42], QStringLiteral("6.04"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WhatsNew::Current(), nullptr);
    EXPECT_FALSE(WhatsNewShown);
}

TEST_F(MainTest, ACurrentFileIsNotRewrittenAndAStartWithAFileShowsNoSplash) {
    QStringList lines = CompleteSettings();
    // The blanks around the version must not count as a difference. The byte comparison at the end
    // would reveal even a rewrite that merely trimmed them.
    lines[43] = QStringLiteral("  6.04 ");
    lines[42] = QStringLiteral("6.04");
    WriteLines(SettingsPath(), lines);
    const QByteArray before = SettingsBytes();
    CommandLine = QStringLiteral("C:\\DEVIS\\RUE.DVZ");
    basic::ScopedTestClock clock;
    QStringList opened;

    DECLARES::ShowMainWindow = [&] {
        window_ = std::make_unique<MDIZX>();
        // Set between construction and loading, so that a command issued during load or show is
        // recorded, as index, space and file name.
        window_->FileCommand = [&](int index) {
            opened << QString::number(index) + QLatin1Char(' ') + window_->FileToOpen;
        };
        window_->MDIForm_Load();
        window_->show();
    };
    DECLARES::Main();

    EXPECT_EQ(opened, QStringList{QStringLiteral("11 C:\\DEVIS\\RUE.DVZ")});
    EXPECT_EQ(Presentation::Current(), nullptr);
    EXPECT_EQ(SettingsBytes(), before);
}

TEST_F(MainTest, AnUnwritableFolderStopsNamingItWithoutSaving) {
    struct Case {
        const char* name;
        QString blocked;
    };
    // A folder where the probe file must go cannot be deleted or written over by the probe.
    const Case cases[] = {
        {"program folder", QStringLiteral("C:\\ZX6\\")},
        {"system folder first", SystemFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::Reset();
        QStringList lines = CompleteSettings();
        // Differs from the 6.04 a completed start writes, so unchanged bytes show that Main
        // stopped before saving.
        lines[43] = QStringLiteral("6.00");
        WriteLines(SettingsPath(), lines);
        const QByteArray before = SettingsBytes();
        // A probe file left by an earlier start would prevent a directory of the same name from
        // being created.
        RemoveIfThere(c.blocked + QStringLiteral("ZXTryWrt.TMP"));
        fs::MkDir(c.blocked + QStringLiteral("ZXTryWrt.TMP"));

        ui::TestScript::Answer(ui::vbOK);
        EXPECT_TRUE(Stops([] { DECLARES::Main(); }));
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        const ui::DialogRecord box = ui::TestScript::Messages()[0];
        EXPECT_EQ(box.text, QStringLiteral("Impossible d'accèder en écriture au chemin ") + c.blocked +
                                QStringLiteral(" !"));
        EXPECT_EQ(box.title, QStringLiteral("Droits insuffisants pour Zexora"));
        EXPECT_EQ(box.icon, ui::vbCritical);
        EXPECT_FALSE(window_);
        EXPECT_EQ(SettingsBytes(), before);
        // Unblocks this folder so that the next case fails on its own folder alone.
        fs::RmDir(c.blocked + QStringLiteral("ZXTryWrt.TMP"));
    }
}

// No settings file is laid out here. The last check makes sure that the failed load does not leave
// a new one behind.
TEST_F(MainTest, AMissingSettingsFileStopsBeforeTheMainWindow) {
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Stops([] { DECLARES::Main(); }));
    EXPECT_TRUE(
        testsupport::MessageShownStartingWith(QStringLiteral("Impossible de charger ") + SettingsPath()));
    EXPECT_FALSE(window_);
    EXPECT_FALSE(fs::FileExists(SettingsPath()));
}
