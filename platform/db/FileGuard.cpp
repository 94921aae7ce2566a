#include "platform/db/FileGuard.h"

#include "platform/db/DbError.h"

#if __has_include("platform/fs/FileLock.h")
#include "platform/fs/FileLock.h"
#define ZX6_DB_HAS_FILELOCK 1
#else
#define ZX6_DB_HAS_FILELOCK 0
#endif

#include <optional>

namespace db::detail {

#if ZX6_DB_HAS_FILELOCK

struct FileGuard::Impl {
    std::optional<fs::FileLock> lock;
};

FileGuard::FileGuard(const QString& nativePath, GuardMode mode) : impl_(std::make_unique<Impl>()) {
    fs::Access access = mode == GuardMode::ReadShared ? fs::Access::Read : fs::Access::ReadWrite;
    fs::Share share = mode == GuardMode::Exclusive ? fs::Share::LockReadWrite : fs::Share::Shared;
    try {
        impl_->lock.emplace(fs::FileLock::AcquireNative(nativePath, access, share));
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::FileNotFound)
            Raise(err::FileNotFound, nativePath);
        if (e.Number() == basic::err::PermissionDenied)
            Raise(err::OpenedByOtherUser, nativePath);
        throw;
    }
}

bool FileGuard::IsInUse(const QString& nativePath) {
    return fs::IsInUseNative(nativePath);
}
bool FileGuard::Available() {
    return true;
}

#else

// Until the file layer's marks exist, conflicts inside the process are still refused by the
// engine's own registry; other processes are not kept out.
struct FileGuard::Impl {};

FileGuard::FileGuard(const QString&, GuardMode) : impl_(std::make_unique<Impl>()) {}
bool FileGuard::IsInUse(const QString&) {
    return false;
}
bool FileGuard::Available() {
    return false;
}

#endif

FileGuard::~FileGuard() = default;

} // namespace db::detail
