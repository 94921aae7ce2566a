// Registry access, the user name and the system information.
#include "core/AccessRegistry.h"
#include "core/GetUserName.h"
#include "core/MainWindowLink.h"
#include "core/URLCalls.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/System.h"
#include "platform/winsys/User.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace AccessRegistry;

// Machine-wide values go to a file of the test, never to the machine's own.
class RegistryTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so dir_ is a fresh folder and no machine
    // value carries over from an earlier test. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        winsys::SetMachineRegistryPath(dir_.filePath("machine.ini"));
    }
    // Runs while dir_ still exists: the registry is taken off the folder before the fixture
    // deletes it.
    void TearDown() override { winsys::SetMachineRegistryPath({}); }

    QTemporaryDir dir_;
};

TEST_F(RegistryTest, ValuesReadBackByTypeAndOtherwiseGiveTheDefault) {
    const QString key = "Software\\ZX6\\Test";
    WriteRegistryString(HKEY_CURRENT_USER, key, "Text", "Prêt à l'emploi");
    WriteRegistryLong(HKEY_CURRENT_USER, key, "Number", -888);
    // The length 3 is passed because the data starts with a zero byte; without it QByteArray would
    // stop at that byte and hold nothing.
    WriteRegistryBinary(HKEY_CURRENT_USER, key, "Bytes", QByteArray("\x00\x01\xff", 3));

    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Text"), "Prêt à l'emploi");
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, key, "Number"), -888);
    EXPECT_EQ(ReadRegistryBinary(HKEY_CURRENT_USER, key, "Bytes").toByteArray(),
              QByteArray("\x00\x01\xff", 3));
    // Names without regard to case.
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, "SOFTWARE\\zx6\\test", "NUMBER"), -888);

    // Another type, a missing value or a missing key: the default.
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, key, "Text", 7), 7);
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, key, "Text"), 0);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Number", "none"), "none");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Missing"), "");
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, "Software\\Nothing", "Number", -1), -1);
    const QVariant bytesDefault = QByteArray("d");
    EXPECT_EQ(ReadRegistryBinary(HKEY_CURRENT_USER, key, "Text", bytesDefault).toByteArray(), "d");
    // Here the default is text, not bytes. The result must not pass for a byte array, and it must
    // read as 0 when taken as a number.
    const QVariant notBytes = ReadRegistryBinary(HKEY_CURRENT_USER, key, "Text", QString("x"));
    EXPECT_EQ(notBytes.toInt(), 0);
    EXPECT_NE(notBytes.typeId(), QMetaType::QByteArray);
}

TEST_F(RegistryTest, KeysAreCreatedAndDeleted) {
    const QString key = "adminzx\\locking";
    CreateRegistryKey(HKEY_CLASSES_ROOT, key);
    WriteRegistryLong(HKEY_CLASSES_ROOT, key, "DISPLAY", 1);
    WriteRegistryLong(HKEY_CLASSES_ROOT, key, "ALLOW", 0);
    // Creating a key that exists already must keep its values: DISPLAY and ALLOW still read as 1
    // and 0 afterwards.
    CreateRegistryKey(HKEY_CLASSES_ROOT, key);
    // The default -888 differs from both stored values, so a missing value cannot be mistaken for
    // a stored 0.
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, key, "DISPLAY", -888), 1);
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, key, "ALLOW", -888), 0);

    DeleteRegistryValue(HKEY_CLASSES_ROOT, key, "DISPLAY");
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, key, "DISPLAY", -888), -888);
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, key, "ALLOW", -888), 0);
    // Deleting the parent takes the subkey and its remaining value ALLOW with it.
    DeleteRegistryKey(HKEY_CLASSES_ROOT, "adminzx");
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, key, "ALLOW", -888), -888);
    EXPECT_FALSE(winsys::RegistryKeyExists(HKEY_CLASSES_ROOT, key));
}

TEST_F(RegistryTest, AMachineRegistryThatCannotBeWrittenStaysUnchanged) {
    // /dev/null is a device and not a folder, so no file can be made below it, whatever rights the
    // tests run with. The write has to fail without an exception, and the read then gives its
    // default.
    winsys::SetMachineRegistryPath("/dev/null/registry.ini");
    WriteRegistryLong(HKEY_CLASSES_ROOT, "adminzx\\locking", "DISPLAY", 2);
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, "adminzx\\locking", "DISPLAY", -888), -888);
}

TEST_F(RegistryTest, UserNameRegistryValueIsAStringOfAtMost255Characters) {
    const QString key = "NETWORK\\LOGON";
    WriteRegistryString(HKEY_LOCAL_MACHINE, key, "username", "dupont");
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "username"), "dupont");
    WriteRegistryString(HKEY_LOCAL_MACHINE, key, "full", QString(255, 'a'));
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "full"), QString(255, 'a'));
    // One character over the limit gives an empty text, not the first 255 characters.
    WriteRegistryString(HKEY_LOCAL_MACHINE, key, "long", QString(256, 'a'));
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "long"), "");
    WriteRegistryLong(HKEY_LOCAL_MACHINE, key, "number", 5);
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "number"), "");
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "missing"), "");
    EXPECT_EQ(GetUserName::ReadRegistryValue(HKEY_LOCAL_MACHINE, "NETWORK\\NONE", "username"), "");
}

TEST(GetUserNameTest, TheLoggedOnUser) {
    // fromLatin1 gets the lengths 5 and 2 so that the zero character stays inside the text;
    // without them the text would already end there and TrimAtNull would have nothing to cut.
    struct Case {
        QString text, expected;
    } cases[] = {{"abc", "abc"},
                 {QString::fromLatin1("ab\0cd", 5), "ab"},
                 {QString::fromLatin1("\0x", 2), ""},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetUserName::TrimAtNull(c.text), c.expected);

    // getpwuid returns a pointer to static storage, which a later call may overwrite and which
    // must not be freed.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetUserName::GetNetworkUserName(), QString::fromLocal8Bit(entry->pw_name));
    EXPECT_EQ(GetUserName::GetCurrentUserName(), QString::fromLocal8Bit(entry->pw_name));
}

// Thrown in place of ending the process; it carries the exit code to the catch block of the test.
struct EndedAt {
    int code;
};

// While one of these lives, a request to end the program unwinds the stack to the test instead.
// The destructor clears the handler also when a test leaves early through a failed ASSERT. It does
// not bring back an earlier handler, so two of them must not overlap.
class ScopedEndHandler {
public:
    ScopedEndHandler() {
        Wendrix::SetEndProgramHandler([](int code) { throw EndedAt{code}; });
    }
    ~ScopedEndHandler() { Wendrix::SetEndProgramHandler({}); }
};

TEST(WendrixSystemFolders, SystemFolderAndTemporaryFolder) {
    // Cleared first, so that the checks prove that GetSystemDirectory fills this global besides
    // returning its own folder.
    TempFolder.clear();
    EXPECT_EQ(Wendrix::GetSystemDirectory(), "C:\\WINDOWS\\SYSTEM\\");
    EXPECT_EQ(TempFolder, "C:\\WINDOWS\\TEMP\\");
    EXPECT_TRUE(fs::FolderExists(TempFolder));

    // Set to the opposite of the expected result, so the check shows that GetWindowsFamily resets
    // the flag.
    WindowsIs3Or4 = true;
    TempFolder.clear();
    EXPECT_EQ(Wendrix::GetWindowsFamily(), "NT");
    EXPECT_FALSE(WindowsIs3Or4);
    EXPECT_EQ(TempFolder, "C:\\WINDOWS\\TEMP\\");
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST(WendrixSystemFolders, AnUnusableTemporaryFolderEndsTheProgram) {
    // A root whose drive C lies where no folder can be made.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile drives(root.filePath("drives.ini"));
    ASSERT_TRUE(drives.open(QIODevice::WriteOnly));
    drives.write("[C:]\nPath=/dev/null/drive_c\n[Z:]\nPath=/\n");
    drives.close();
    const QByteArray previous = qgetenv("ZX6_ROOT");
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    // The handler and the answer have to be in place before the call, because both the message box
    // and the end of the program happen inside it.
    const ScopedEndHandler ending;
    ui::TestScript::Answer(ui::vbOK);
    int code = 0;
    try {
        Wendrix::GetSystemDirectory();
        ADD_FAILURE() << "the program did not end";
    } catch (const EndedAt& e) {
        code = e.code;
    }
    // Restored before the checks, because a failed ASSERT returns at once and would leave later
    // tests on the unusable root.
    qputenv("ZX6_ROOT", previous);
    EXPECT_EQ(code, 1);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Impossible de trouver un répertoire \\TEMP correct !");
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_EQ(messages[0].title, QString("C:\\WINDOWS\\TEMP\\"));
    // Back on the test's own root the folders are usable again.
    EXPECT_EQ(Wendrix::GetSystemDirectory(), "C:\\WINDOWS\\SYSTEM\\");
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u);
}

TEST(URLCallsUserIsAdmin, ThePlatformsAdministratorTest) {
    WindowsIs3Or4 = false;
    EXPECT_EQ(URLCalls::UserIsAdmin(), winsys::IsAdministrator());
    // The NT family never counts every user as administrator.
    WindowsIs3Or4 = true;
    EXPECT_EQ(URLCalls::UserIsAdmin(), winsys::IsAdministrator());
    // The flag is a global shared by the tests of the process, so it is left false for the next
    // one.
    WindowsIs3Or4 = false;
}

TEST(URLCallsOpenUrl, HandsTheAddressToTheDesktop) {
    URLCalls::OpenUrl("https://example.org/manual/french/");
    const auto& log = ui::TestScript::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, ui::DialogKind::Launch);
    EXPECT_EQ(log[0].launchKind, "OpenUrl");
    EXPECT_EQ(log[0].text, "https://example.org/manual/french/");
}

// The smallest link that hands a test's window to the code under test; the status text and timer
// members do nothing. The window is not owned and has to outlive the link.
class MainWindowOf final : public core::MainWindowLink {
public:
    explicit MainWindowOf(QWidget* window) : window_(window) {}
    QWidget* Window() override { return window_; }
    QString StatusText(int) const override { return {}; }
    void SetStatusText(int, const QString&) override {}
    void SetTimer1Enabled(bool) override {}

private:
    QWidget* window_;
};

TEST(WendrixMeasureCaptionAndToolbars, CaptionAndToolbarBandsInTwips) {
    QMainWindow main;
    main.menuBar()->addMenu("&Fichier");
    auto* top = main.addToolBar("Standard");
    top->addAction("Ouvrir");
    auto* side = new QToolBar("Outils", &main);
    side->addAction("Calculer");
    main.addToolBar(Qt::LeftToolBarArea, side);
    main.resize(800, 600);
    main.show();
    // Lets pending show and layout events run, so that the bars have their sizes before they are
    // measured.
    QApplication::processEvents();

    QWidget form;
    MainWindowOf link(&main);
    core::SetMainWindow(&link);
    Wendrix::MeasureCaptionAndToolbars(&form);
    // link is a local object, so the global pointer is cleared before it goes out of scope. This
    // also prepares the second measurement.
    core::SetMainWindow(nullptr);
    EXPECT_EQ(CaptionHeight,
              form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form) * winsys::kTwipsPerPixel);
    EXPECT_GT(CaptionHeight, 0);
    // The menu bar and the top toolbar lie one above the other, so their heights add up; the left
    // toolbar counts for the width alone.
    EXPECT_EQ(ToolbarHeight, (main.menuBar()->height() + top->height()) * winsys::kTwipsPerPixel);
    EXPECT_EQ(ToolbarWidth, side->width() * winsys::kTwipsPerPixel);

    // Without a main window only the caption is measured.
    Wendrix::MeasureCaptionAndToolbars(&form);
    EXPECT_GT(CaptionHeight, 0);
    // Both globals still hold the result of the first call, so the second one has to write them
    // and not merely leave them alone.
    EXPECT_EQ(ToolbarHeight, 0);
    EXPECT_EQ(ToolbarWidth, 0);
}

} // namespace
