/*
 * Translates between Windows paths and native ones. The way to native goes through
 * detail::Resolve, while ToWindows searches the drive table for the root that contains the path.
 * NormalizeGivenPath builds on ToWindows to bring paths in native, URL or slash form into the
 * Windows form. RootNativePath works out the base folder and remembers it separately for each
 * thread, so it needs no lock.
 */
#include "platform/fs/Path.h"

#include "platform/fs/Drives.h"
#include "platform/fs/Resolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdlib>

namespace fs {

QString RootNativePath() {
    // Asked on every path mapping: the cleaned form is kept while the variable's bytes stay the
    // same, which costs one comparison rather than a conversion of the variable.
    thread_local QByteArray lastVariable;
    thread_local bool lastSet = false;
    thread_local QString lastRoot;
    const char* raw = ::getenv("ZX6_ROOT");
    const bool set = raw != nullptr && *raw != 0;
    // An empty variable counts as unset. While it stays unset, the remembered default is returned
    // even if the home folder changes.
    if (!lastRoot.isEmpty() && set == lastSet && (!set || lastVariable == raw))
        return lastRoot;
    const QString variable = set ? QFile::decodeName(raw) : QString();
    QString root = variable;
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.zx6");
    // A relative value is taken from the process's working folder at the time of this conversion.
    root = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    lastVariable = set ? QByteArray(raw) : QByteArray();
    lastSet = set;
    lastRoot = root;
    return root;
}

QString ToNative(const QString& windowsPath) {
    return detail::Resolve(windowsPath).native;
}

NativeName ToNativeName(const QString& windowsPath) {
    detail::Resolved r = detail::Resolve(windowsPath);
    // C:\X and C:/X are absolute, but C:X is not, since it depends on the drive's current folder.
    const bool absolute = windowsPath.size() >= 3 && windowsPath.at(1) == u':' &&
                          (windowsPath.at(2) == u'\\' || windowsPath.at(2) == u'/');
    return NativeName{std::move(r.native), std::move(r.driveRoot), absolute && r.asGiven};
}

QString DriveNativeRoot(QChar letter) {
    return detail::TableForMapping().NativeRoot(letter).value_or(QString());
}

QString ToWindows(const QString& nativePath, bool isFolder) {
    if (nativePath.isEmpty())
        return {};
    const QString path = QDir::cleanPath(QFileInfo(nativePath).absoluteFilePath());
    const Drive* best = nullptr;
    for (const Drive& d : DriveTable::Current().Drives()) {
        const QString& root = d.nativeRoot;
        // The added slash keeps /data/cd from counting as inside /data/c. The root "/" is tested
        // separately because it already ends with one.
        const bool inside = root == u"/" || path == root || path.startsWith(root + u'/');
        // Drive roots may be nested, and the longest one wins: with /data and /data/proj mapped,
        // /data/proj/a belongs to the second.
        if (inside && (!best || root.size() > best->nativeRoot.size()))
            best = &d;
    }
    if (!best)
        return {};
    // The extra 1 skips the slash after the root. When the path is the root itself, the rest is
    // empty and no parts result.
    const QString rest = best->nativeRoot == u"/" ? path.mid(1) : path.mid(best->nativeRoot.size() + 1);
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    return detail::WindowsOf(best->letter, parts, isFolder);
}

// Spaces and quotes around the path are set aside during the conversion and put back unchanged at
// the end. Input made of nothing else is returned as given.
QString NormalizeGivenPath(const QString& given) {
    const auto around = [](QChar c) { return c == u' ' || c == u'"'; };
    qsizetype start = 0;
    qsizetype end = given.size();
    while (start < end && around(given.at(start)))
        ++start;
    while (end > start && around(given.at(end - 1)))
        --end;
    QString path = given.mid(start, end - start);
    if (path.isEmpty())
        return given;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString local = QUrl(path).toLocalFile();
        if (!local.isEmpty())
            path = local;
    }
    if (path.startsWith(u'/')) {
        const QString windows = ToWindows(path);
        // A native path outside every drive has no Windows form, so the caller gets the original
        // text back.
        if (windows.isEmpty())
            return given;
        path = windows;
    } else {
        path.replace(u'/', u'\\');
    }
    return given.left(start) + path + given.mid(end);
}

// Returns the full path from the drive letter on, in the spelling that the resolver found.
QString ActualCase(const QString& windowsPath) {
    const detail::Resolved r = detail::Resolve(windowsPath);
    return detail::WindowsOf(r.drive, r.actual);
}

// Checks characters only: control characters below 32, separators, wildcards and the other
// reserved signs are refused.
bool IsValidName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == '\\' || u == '/' || u == ':' || u == '*' || u == '?' || u == '"' || u == '<' ||
            u == '>' || u == '|')
            return false;
    }
    return true;
}

void ForgetCachedListings() {
    detail::InvalidateAll();
}

} // namespace fs
