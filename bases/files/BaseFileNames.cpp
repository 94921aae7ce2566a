/*
 * Checks a base name and joins it to its folder, first by the form of the name, then by where the
 * path resolves on disk. An empty result means refusal, so callers must test for it.
 */
#include "bases/files/BaseFileNames.h"

#include "bases/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFileInfo>

namespace ForMainOnly {

bool IsBareFileName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1String("..")) &&
           fs::IsValidName(name);
}

QString PathInFolder(const QString& folder, const QString& name) {
    if (!IsBareFileName(name))
        return {};
    QString f = folder.trimmed();
    // Both "C:\Data" and "C:\Data\" thus give "C:\Data\x" for the name "x".
    if (!f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('\\');
    try {
        const QString nativeFolder = QDir(fs::ToNative(f)).absolutePath();
        const QFileInfo file(fs::ToNative(f + name));
        // A link of the folder must not lead out of it either.
        const QString parent =
            file.exists() ? QFileInfo(file.canonicalFilePath()).absolutePath() : file.absolutePath();
        const QString canonicalFolder = QFileInfo(nativeFolder).canonicalFilePath();
        // An existing file's parent is canonical, so a folder itself reached through a link
        // matches only its canonical form.
        if (parent != nativeFolder && parent != canonicalFolder)
            return {};
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "base name outside its folder:" << folder << name << e.what();
        return {};
    }
    return f + name;
}

} // namespace ForMainOnly
