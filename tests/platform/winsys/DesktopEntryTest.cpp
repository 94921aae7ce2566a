// The desktop entry and the types of the quotation files in the user's data folder: what the files
// say, when they are written again, and the desktop's tools asked to read them.
#include "platform/winsys/DesktopEntry.h"
#include "platform/winsys/LaunchHook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace winsys;

namespace {

class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        kept_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        SetLaunchInterceptor([this](const LaunchRequest& request) {
            asked_ << request.program + u' ' + request.arguments.join(u' ');
            return true;
        });
    }
    void TearDown() override {
        SetLaunchInterceptor({});
        qputenv("XDG_DATA_HOME", kept_);
    }
    QString Read(const QString& relative) const {
        QFile file(data_.path() + u'/' + relative);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString ExecLine() const {
        for (const QString& line : Read(QStringLiteral("applications/zx6.desktop")).split(u'\n'))
            if (line.startsWith(QStringLiteral("Exec=")))
                return line.mid(5);
        return {};
    }

    QTemporaryDir data_;
    QByteArray kept_;
    QStringList asked_;
};

TEST_F(DesktopEntryTest, TheFirstStartWritesTheEntryAndTheTypesAndLaterStartsOnlyFollowTheProgram) {
    const QString root = QDir::cleanPath(qEnvironmentVariable("ZX6_ROOT"));
    ASSERT_EQ(DesktopDataFolder(), data_.path());
    ASSERT_TRUE(InstallDesktopEntry(QStringLiteral("/opt/zx6/bin/ZX6")));
    // The opened file comes as the one argument, in the installation root of this start.
    EXPECT_EQ(ExecLine(), QStringLiteral("env ZX6_ROOT=") + root + QStringLiteral(" /opt/zx6/bin/ZX6 %f"));
    const QString entry = Read(QStringLiteral("applications/zx6.desktop"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(
        QStringLiteral("\nMimeType=application/x-zx6-quotation;application/x-zx6-compressed-quotation;\n")));
    const QString types = Read(QStringLiteral("mime/packages/zx6.xml"));
    EXPECT_TRUE(types.contains(QStringLiteral("<mime-type type=\"application/x-zx6-quotation\">")));
    EXPECT_TRUE(types.contains(QStringLiteral("<glob pattern=\"*.dev\"/>")));
    EXPECT_TRUE(
        types.contains(QStringLiteral("<mime-type type=\"application/x-zx6-compressed-quotation\">")));
    EXPECT_TRUE(types.contains(QStringLiteral("<glob pattern=\"*.dvz\"/>")));
    EXPECT_EQ(asked_,
              (QStringList{QStringLiteral("update-mime-database ") + data_.path() + QStringLiteral("/mime"),
                           QStringLiteral("update-desktop-database ") + data_.path() +
                               QStringLiteral("/applications")}));

    // Nothing changed: nothing written, nothing asked.
    asked_.clear();
    ASSERT_TRUE(InstallDesktopEntry(QStringLiteral("/opt/zx6/bin/ZX6")));
    EXPECT_TRUE(asked_.isEmpty()) << asked_.join(u'|').toStdString();

    // The program moved: the entry follows it, the types stay.
    ASSERT_TRUE(InstallDesktopEntry(QStringLiteral("/srv/autre/ZX6")));
    EXPECT_TRUE(ExecLine().endsWith(QStringLiteral(" /srv/autre/ZX6 %f")));
    EXPECT_EQ(asked_, QStringList{QStringLiteral("update-desktop-database ") + data_.path() +
                                  QStringLiteral("/applications")});
}

TEST_F(DesktopEntryTest, TheProgramPathIsQuotedAsTheDesktopReadsIt) {
    const QByteArray root = qgetenv("ZX6_ROOT");
    qunsetenv("ZX6_ROOT");
    // Written in the file: inside double quotes a backslash escapes " ` $ \, and a backslash of the
    // value is written twice; a percent sign is doubled.
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/zx6/ZX6", "/opt/zx6/ZX6 %f"},
        {"/home/jean/Mes Programmes/ZX6", "\"/home/jean/Mes Programmes/ZX6\" %f"},
        {"/opt/a$b/ZX6", "\"/opt/a\\\\$b/ZX6\" %f"},
        {"/opt/l'atelier/ZX6", "\"/opt/l'atelier/ZX6\" %f"},
        {"/opt/100%/ZX6", "/opt/100%%/ZX6 %f"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(InstallDesktopEntry(QString::fromUtf8(c.program)));
        EXPECT_EQ(ExecLine(), QString::fromUtf8(c.exec)) << c.program;
    }
    qputenv("ZX6_ROOT", root);
}

TEST_F(DesktopEntryTest, AFolderThatCannotBeWrittenIsOnlyAFailureToTell) {
    // A file where the folder of the entries should be.
    QFile blocker(data_.path() + QStringLiteral("/applications"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(InstallDesktopEntry(QStringLiteral("/opt/zx6/ZX6")));
    // The types are written all the same, and the desktop told of them.
    EXPECT_FALSE(Read(QStringLiteral("mime/packages/zx6.xml")).isEmpty());
    EXPECT_EQ(asked_,
              QStringList{QStringLiteral("update-mime-database ") + data_.path() + QStringLiteral("/mime")});
}

} // namespace
