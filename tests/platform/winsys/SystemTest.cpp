/*
 * These tests compare the user, group, screen and memory queries with what the operating system
 * and Qt report directly. The group test redirects the machine registry path and writes the user's
 * registry file, so it puts the path back and removes that file itself.
 */
#include "platform/winsys/System.h"
#include "platform/winsys/Registry.h"
#include "platform/winsys/User.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace winsys;

TEST(User, TheLoginNameComesFromTheUserDatabaseNotTheEnvironment) {
    const QByteArray saved = qgetenv("USER");
    // The variable is set to a wrong name so that an implementation reading the environment would
    // be caught.
    qputenv("USER", "someone-else");
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetNetworkUserName(), QString::fromLocal8Bit(entry->pw_name));
    EXPECT_EQ(GetCurrentUserName(), QString::fromLocal8Bit(entry->pw_name));
    qputenv("USER", saved);
    EXPECT_EQ(GetWindowsFamily(), QStringLiteral("NT"));
}

TEST(User, TheAdministratorGroupIsAMachineSetting) {
    QTemporaryDir machine;
    ASSERT_TRUE(machine.isValid());
    SetMachineRegistryPath(machine.filePath(QStringLiteral("registry.ini")));
    // With no setting in the machine file, the group falls back to sudo.
    EXPECT_EQ(AdministratorGroup(), QStringLiteral("sudo"));
    // The user's own file cannot name the group.
    QFile user(UserRegistryPath());
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZX6]\r\nAdminGroup=sz:users\r\n");
    user.close();
    EXPECT_EQ(AdministratorGroup(), QStringLiteral("sudo"));
    WriteRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ZX6"), QStringLiteral("AdminGroup"),
                        QStringLiteral("wheel"));
    EXPECT_EQ(AdministratorGroup(), QStringLiteral("wheel"));
    SetMachineRegistryPath({});
    QFile::remove(UserRegistryPath());

    // The process's own effective group is one that it surely belongs to.
    const group* own = getgrgid(getegid());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(IsMemberOfGroup(QString::fromLocal8Bit(own->gr_name)));
    EXPECT_FALSE(IsMemberOfGroup(QStringLiteral("no-such-group-zx6")));
    EXPECT_FALSE(IsMemberOfGroup(QString()));
    // The superuser counts as an administrator whatever the configured group is.
    if (geteuid() == 0) {
        EXPECT_TRUE(IsAdministrator());
    }
}

TEST(System, ScreenInTwipsAndMemory) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // A pixel counts as 15 twips, which is 1440 twips per inch at 96 pixels per inch. A screen
    // 1920 pixels wide gives 28800.
    EXPECT_EQ(ScreenWidthTwips(), screen->geometry().width() * 15);
    EXPECT_EQ(ScreenHeightTwips(), screen->geometry().height() * 15);
    EXPECT_GT(FreeMemoryBytes(), 0);
    EXPECT_LE(FreeMemoryBytes(), TotalMemoryBytes());
}
