#include "platform/winsys/Instance.h"

#include "platform/fs/Path.h"
#include "platform/winsys/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <map>
#include <memory>

namespace winsys {

namespace {

struct Held {
    std::unique_ptr<QLockFile> lock;
    bool previous = false;
};

std::map<QString, Held>& Locks() {
    static std::map<QString, Held> locks;
    return locks;
}

// Released with the application object, while the root still exists (a test's root goes right
// after), rather than at static destruction.
void ReleaseLocks() {
    Locks().clear();
}

QString SafeName(const QString& programName) {
    QString name = programName.isEmpty() ? QCoreApplication::applicationName() : programName;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    return name.isEmpty() ? QStringLiteral("ZX6") : name;
}

} // namespace

QString InstanceLockPath(const QString& programName) {
    return fs::RootNativePath() + QStringLiteral("/") + SafeName(programName) + QStringLiteral(".running");
}

bool PrevInstance(const QString& programName) {
    const QString path = InstanceLockPath(programName);
    auto& locks = Locks();
    auto it = locks.find(path);
    if (it != locks.end())
        return it->second.previous;
    QDir().mkpath(fs::RootNativePath());
    if (locks.empty() && QCoreApplication::instance())
        qAddPostRoutine(ReleaseLocks);
    auto lock = std::make_unique<QLockFile>(path);
    // Staleness is decided by the holder's process id and host alone, never by the lock's age:
    // a program may run for days.
    lock->setStaleLockTime(0);
    Held held;
    held.previous = !lock->tryLock(0);
    if (held.previous && lock->error() != QLockFile::LockFailedError) {
        // A lock that cannot even be created proves nothing about another instance.
        qCWarning(lcWinsys) << "instance lock" << path << "unusable, error" << lock->error();
        held.previous = false;
    }
    held.lock = std::move(lock);
    return locks.emplace(path, std::move(held)).first->second.previous;
}

} // namespace winsys
