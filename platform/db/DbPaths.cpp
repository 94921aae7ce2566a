// Entry points that take Windows paths: kept apart so that code using only native paths does not
// need the file layer's drive table.
#include "platform/db/DBEngine.h"
#include "platform/fs/Path.h"

namespace db {

DatabasePtr Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly) {
    return OpenDatabaseNative(fs::ToNative(path), exclusive, readOnly);
}

DatabasePtr Workspace::CreateDatabase(const QString& path, const QString& locale, int options) {
    return CreateDatabaseNative(fs::ToNative(path), locale, options);
}

void Engine::CompactDatabase(const QString& source, const QString& target, const QString& locale,
                             int options) {
    CompactDatabaseNative(fs::ToNative(source), fs::ToNative(target), locale, options);
}

} // namespace db
