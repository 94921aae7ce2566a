/*
 * Exercises the check by which a program learns whether it is already running, which rests on a
 * QLockFile at the path InstanceLockPath gives for a program name. The first tests play the other
 * process themselves, with a second QLockFile on the same path or a hand-written lock file. The
 * last one compares paths while environment variables are changed for a scope. Each test that
 * takes a lock uses its own program name, because a lock taken by PrevInstance stays held after
 * the call.
 */
#include "platform/winsys/Instance.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace winsys;

TEST(PrevInstance, TheFirstStartHoldsTheLockAndKeepsItsAnswer) {
    EXPECT_FALSE(PrevInstance(QStringLiteral("FirstProgram")));
    // The second call comes while this process already holds the lock, and must not mistake its
    // own lock for another instance.
    EXPECT_FALSE(PrevInstance(QStringLiteral("FirstProgram")));
    EXPECT_TRUE(QFile::exists(InstanceLockPath(QStringLiteral("FirstProgram"))));
    // Another start of the same program is told so.
    QLockFile other(InstanceLockPath(QStringLiteral("FirstProgram")));
    // Zero turns off QLockFile's judgement by age, so an old lock file cannot be broken merely for
    // being old.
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
    // The file ends in a newline, which would otherwise push the later lines of the lock file down
    // by one.
    const QByteArray deadPid = pidMax.readAll().trimmed();
    QFile lock(InstanceLockPath(QStringLiteral("StaleProgram")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // QLockFile's own layout: process id, application name, host name. The host must be this
    // machine, since a process id can be checked only locally.
    lock.write(deadPid + "\nStaleProgram\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    EXPECT_FALSE(PrevInstance(QStringLiteral("StaleProgram")));
}

namespace {

// Gives an environment variable another value for a scope.
class Changed {
public:
    Changed(const char* name, const QByteArray& suffix)
        : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {
        // With ZX6_ROOT unset and the suffix "-autre" the value becomes "/tmp/zx6-autre"; with
        // "/x" set it becomes "/x-autre". Either way it differs from the value before.
        qputenv(name, (set_ ? value_ : QByteArrayLiteral("/tmp/zx6")) + suffix);
    }
    ~Changed() {
        if (set_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }
    Changed(const Changed&) = delete;
    Changed& operator=(const Changed&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    bool set_;
    QByteArray value_;
};

} // namespace

TEST(PrevInstance, TheLockIsTheUsersOwnAndStandsForTheRootAndTheDesktop) {
    const QString here = InstanceLockPath(QStringLiteral("P"));
    EXPECT_EQ(InstanceLockPath(QStringLiteral("P")), here);
    // Nobody else may see or take it.
    const QFileInfo folder(QFileInfo(here).absolutePath());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    {
        Changed root("ZX6_ROOT", "-autre");
        EXPECT_NE(InstanceLockPath(QStringLiteral("P")), here);
    }
    // Another desktop of the same user is a start of its own.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        Changed platform("QT_QPA_PLATFORM", "-autre");
        EXPECT_NE(InstanceLockPath(QStringLiteral("P")), here);
    }
    EXPECT_EQ(InstanceLockPath(QStringLiteral("P")), here);
}
