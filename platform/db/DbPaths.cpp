// Entry points that take Windows paths: kept apart so that code using only native paths does not
// need the file layer's drive table.
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFileInfo>

namespace db {

namespace {

// A failure about the file itself names it as the caller did: the user reads the path he chose.
Error ShownAs(const Error& e, const QString& native, const QString& path) {
    if (e.Object().isEmpty() || (e.Object() != native && QFileInfo(e.Object()) != QFileInfo(native)))
        return e;
    return e.WithObject(path);
}

// A file opened by its native path and shown, in its errors too, by the path it was asked by.
template <class Open> DatabasePtr OpenShown(const QString& path, const QString& native, Open&& open) {
    try {
        DatabasePtr d = open();
        d->SetShownName(path);
        return d;
    } catch (const Error& e) {
        throw ShownAs(e, native, path);
    }
}

} // namespace

DatabasePtr Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly) {
    const QString native = fs::ToNative(path);
    return OpenShown(path, native, [&] { return OpenDatabaseNative(native, exclusive, readOnly); });
}

DatabasePtr Workspace::OpenDatabaseToRead(const QString& path, bool exclusive) {
    const QString native = fs::ToNative(path);
    return OpenShown(path, native, [&] { return OpenDatabaseToReadNative(native, exclusive); });
}

DatabasePtr Workspace::CreateDatabase(const QString& path, const QString& locale, int options) {
    return CreateDatabaseNative(fs::ToNative(path), locale, options);
}

DatabasePtr Workspace::OpenDatabaseInFolder(const QString& folder, const QString& fileName, bool exclusive,
                                            bool readOnly) {
    QString f = folder;
    if (!f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('\\');
    // The folder is resolved first, so that the name is checked against the real folder.
    const QString nativeFolder = fs::ToNative(f);
    const QString native = QDir(nativeFolder).filePath(fileName);
    return OpenShown(f + fileName, native,
                     [&] { return OpenDatabaseInFolderNative(nativeFolder, fileName, exclusive, readOnly); });
}

AttachmentPtr Database::Attach(const QString& path, const QString& alias, bool writable) {
    return AttachNative(fs::ToNative(path), alias, writable);
}

RepairReport Engine::RepairDatabase(const QString& source, const QString& target, const QString& locale,
                                    int options) {
    return RepairDatabaseNative(fs::ToNative(source), fs::ToNative(target), locale, options);
}

bool Engine::IsInUse(const QString& path) {
    return IsInUseNative(fs::ToNative(path));
}
FileHoldPtr Engine::LockFile(const QString& path, LockMode mode) {
    return LockFileNative(fs::ToNative(path), mode);
}
int Engine::RemoveStaleLockFiles(const QString& folder) {
    return RemoveStaleLockFilesNative(fs::ToNative(folder));
}
void Engine::DeleteDatabaseFile(const QString& path) {
    DeleteDatabaseFileNative(fs::ToNative(path));
}
void Engine::RenameDatabaseFile(const QString& from, const QString& to) {
    RenameDatabaseFileNative(fs::ToNative(from), fs::ToNative(to));
}
void Engine::ReplaceDatabaseFile(const QString& target, const QString& newFile) {
    ReplaceDatabaseFileNative(fs::ToNative(target), fs::ToNative(newFile));
}
void Engine::CopyDatabaseFile(const QString& source, const QString& target) {
    CopyDatabaseFileNative(fs::ToNative(source), fs::ToNative(target));
}
void Engine::WithClosedFile(const QString& path, const std::function<void(const QString&)>& operation) {
    WithClosedFileNative(fs::ToNative(path), operation);
}

void Engine::CompactDatabase(const QString& source, const QString& target, const QString& locale,
                             int options) {
    CompactDatabaseNative(fs::ToNative(source), fs::ToNative(target), locale, options);
}

} // namespace db
