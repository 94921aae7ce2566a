#include "platform/winsys/Instance.h"

#include "platform/fs/Path.h"
#include "platform/winsys/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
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

// The desktop the program shows on: the display server it talks to, else the platform it draws
// with (an offscreen program has a desktop of its own per platform name).
QString DesktopName() {
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return QString::fromLatin1(variable) + u'=' + value;
    }
    return QStringLiteral("-");
}

// The user's private runtime folder; the installation root when the system offers none.
QString RuntimeFolder() {
    // Asked once: the system warns each time the folder has to be made up.
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    QDir().mkpath(fs::RootNativePath());
    return fs::RootNativePath();
}

} // namespace

QString InstanceLockPath(const QString& programName) {
    const QByteArray key = (QDir(fs::RootNativePath()).absolutePath() + u'\n' + DesktopName()).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return RuntimeFolder() + QStringLiteral("/") + SafeName(programName) + u'-' + digest +
           QStringLiteral(".running");
}

bool PrevInstance(const QString& programName) {
    const QString path = InstanceLockPath(programName);
    auto& locks = Locks();
    auto it = locks.find(path);
    if (it != locks.end())
        return it->second.previous;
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
