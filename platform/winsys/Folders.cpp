/*
 * Names three fixed Windows-style folders; only the temporary one is also prepared on disk,
 * through its native path, each time it is asked for.
 */
#include "platform/winsys/Folders.h"

#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Log.h"

#include <QDir>
#include <QFile>

namespace winsys {

QString WindowsFolder() {
    return QStringLiteral("C:\\WINDOWS\\");
}

QString SystemFolder() {
    return QStringLiteral("C:\\WINDOWS\\SYSTEM\\");
}

QString TempFolder() {
    const QString folder = QStringLiteral("C:\\WINDOWS\\TEMP\\");
    try {
        const QString native = fs::ToNative(folder);
        if (!QDir(native).exists() && !QDir().mkpath(native))
            qCWarning(lcWinsys) << "cannot create the temporary folder" << native;
        // Tightened on every request: a folder left readable by others would expose scratch files.
        QFile::setPermissions(native,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } catch (const basic::Error& e) {
        // A path that cannot be translated is logged, and the caller still gets the folder's name,
        // so later file operations must handle their own failures.
        qCWarning(lcWinsys) << "temporary folder:" << e.what();
    }
    return folder;
}

} // namespace winsys
