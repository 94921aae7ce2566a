// The about box, the document launchers and the start of the workspace.
#include "core/CopyRight.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix_Documents.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The parts of a launch record that the tests compare, copied out of the script log.
struct Launch {
    QString kind;
    QString target;
    QStringList arguments;
};

// Keeps the Launch records of the log in the order they were made and skips other kinds, such as
// message boxes. Index 0 is therefore the first launch since the log was last cleared.
std::vector<Launch> Launches() {
    std::vector<Launch> launches;
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::Launch)
            launches.push_back({r.launchKind, r.text, r.arguments});
    return launches;
}

class InformationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends with a backslash because Viewer() appends the file name directly.
        ProgramFolder = QStringLiteral("C:\\Program Files\\Zexora 6\\");
        MakeFolder(QStringLiteral("C:\\Program Files"));
        MakeFolder(QStringLiteral("C:\\Program Files\\Zexora 6"));
        // The viewer is written again if it is gone, since one of the tests deletes it. One line
        // of text is enough, as the launches are read back from the script log.
        if (!fs::FileExists(Viewer()))
            fs::WriteTextLines(Viewer(), {QStringLiteral("#!/bin/sh")});
    }
    // ProgramFolder is a global and would otherwise carry this path into tests that run later.
    void TearDown() override { ProgramFolder.clear(); }
    static void MakeFolder(const QString& path) {
        if (!fs::FolderExists(path))
            fs::MkDir(path);
    }
    static QString Viewer() { return ProgramFolder + QStringLiteral("WordView.exe"); }
};

} // namespace

TEST_F(InformationWindowsTest, EachLauncherOpensItsDocumentInTheViewer) {
    const struct {
        void (*launcher)();
        const char* document;
    } cases[] = {
        {Wendrix::ShowPricesDocument, "C:\\ZexoraNew\\Priced.DOC"},
        {Wendrix::ShowWhatsNewDocument, "C:\\ZexoraNew\\WN600.DOC"},
        {Wendrix::ShowHelpDocument, "C:\\ZexoraNew\\TheHelp.DOC"},
    };
    for (const auto& c : cases) {
        // Without this the second launcher would find two records and the size check would fail.
        ui::TestScript::ClearLog();
        c.launcher();
        const auto launches = Launches();
        // ASSERT ends the test here, because the checks below index the first record.
        ASSERT_EQ(launches.size(), 1u) << c.document;
        EXPECT_EQ(launches[0].kind, QStringLiteral("Shell"));
        // The program folder holds a blank: the viewer is still the program, the document its one
        // argument.
        EXPECT_EQ(launches[0].target, fs::ToNative(Viewer()));
        EXPECT_EQ(launches[0].arguments, QStringList{fs::ToNative(QString::fromLatin1(c.document))});
        EXPECT_TRUE(testsupport::NoMessageShown());
    }
}

TEST_F(InformationWindowsTest, AMissingViewerIsReportedWithBothPaths) {
    fs::Kill(Viewer());
    // The answer is queued before the call because the box is shown and answered inside it.
    ui::TestScript::Answer(ui::vbOK);
    Wendrix::ShowHelpDocument();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const ui::DialogRecord message = ui::TestScript::Messages()[0];
    EXPECT_EQ(message.text,
              QStringLiteral("Impossible de trouver C:\\Program Files\\Zexora 6\\WordView.exe ou "
                             "C:\\ZexoraNew\\TheHelp.DOC !"));
    EXPECT_EQ(message.icon, ui::vbCritical);
    EXPECT_EQ(message.titleKind(), ui::TitleKind::Empty);
    // A missing viewer must end in the message alone, with no launch recorded.
    EXPECT_TRUE(Launches().empty());
}

TEST_F(InformationWindowsTest, TheOnlinePagesGoToTheDesktopBrowser) {
    Wendrix::OpenOnlineDocumentation();
    Wendrix::OpenOnlineManual();
    const auto launches = Launches();
    // Both calls write to one log, so index 0 belongs to the documentation and index 1 to the
    // manual.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].kind, QStringLiteral("OpenUrl"));
    EXPECT_EQ(launches[0].target, URLCalls::ProductWebSite + QStringLiteral("/francais/doc/"));
    EXPECT_EQ(launches[1].target, URLCalls::MakerWebSite + QStringLiteral("/manual/french/"));
}

TEST_F(InformationWindowsTest, TheAboutBoxShowsTheVersionsAndOpensItsLinks) {
    CopyRight box;
    box.Form_Load();
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Informations et support technique"));
    EXPECT_EQ(box.Label7[0]->text(), QStringLiteral("Zexora"));
    // Built from the version macros, so it follows a version change, while the text expected in
    // Label7[9] is fixed and has to be edited by hand.
    EXPECT_EQ(
        box.Label7[4]->text(),
        QStringLiteral("%1.%2.%3").arg(ZX6_VERSION_MAJOR).arg(ZX6_VERSION_MINOR).arg(ZX6_VERSION_REVISION));
    EXPECT_EQ(box.Label7[9]->text(), QStringLiteral("6.04 Service Pack 1"));
    // isVisible() is false for every child of a hidden window, so this check means something only
    // after box.show().
    EXPECT_FALSE(box.VersionLT->isVisible());

    const std::pair<QLabel*, QString> links[] = {
        {box.Zexora, URLCalls::ProductWebSite},
        {box.Tollverk, URLCalls::MakerWebSite},
        {box.SupportTollverk, URLCalls::MakerSupportMail},
        {box.SupportFennor, URLCalls::SupportFirmMail},
        {box.brontec, URLCalls::ReportMakerWebSite},
    };
    for (const auto& [label, address] : links) {
        ui::TestScript::ClearLog();
        QTest::mouseClick(label, Qt::LeftButton);
        const auto launches = Launches();
        ASSERT_EQ(launches.size(), 1u) << label->objectName().toStdString();
        EXPECT_EQ(launches[0].target, address);
        // A link leaves the box open, whereas the click on Label1 further down closes it.
        EXPECT_TRUE(box.isVisible());
    }
    EXPECT_TRUE(URLCalls::SupportFirmMail.startsWith(QStringLiteral("mailto:")));
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(Workspace, TheStartUpWorkspaceIsTheEnginesDefault) {
    Localize::InitWorkspace();
    // Two empty handles would also compare equal, so the global is first checked for being set.
    ASSERT_TRUE(TheWorkspace);
    EXPECT_EQ(TheWorkspace, db::DBEngine().DefaultWorkspace());
}
