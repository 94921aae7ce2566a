#include "platform/winsys/Instance.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <gtest/gtest.h>

using namespace winsys;

TEST(PrevInstance, TheFirstStartHoldsTheLockAndKeepsItsAnswer) {
    EXPECT_FALSE(PrevInstance(QStringLiteral("FirstProgram")));
    EXPECT_FALSE(PrevInstance(QStringLiteral("FirstProgram")));
    EXPECT_TRUE(QFile::exists(InstanceLockPath(QStringLiteral("FirstProgram"))));
    // Another start of the same program is told so.
    QLockFile other(InstanceLockPath(QStringLiteral("FirstProgram")));
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0));
}

TEST(PrevInstance, ALiveHolderMeansAnotherInstance) {
    QLockFile holder(InstanceLockPath(QStringLiteral("HeldProgram")));
    ASSERT_TRUE(holder.tryLock(0));
    EXPECT_TRUE(PrevInstance(QStringLiteral("HeldProgram")));
}

TEST(PrevInstance, ALockLeftByAProcessThatEndedIsTakenOver) {
    // pid_max is never a process id, so the holder named in the file is certainly gone.
    QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    const QByteArray deadPid = pidMax.readAll().trimmed();
    QFile lock(InstanceLockPath(QStringLiteral("StaleProgram")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(deadPid + "\nStaleProgram\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    EXPECT_FALSE(PrevInstance(QStringLiteral("StaleProgram")));
}
