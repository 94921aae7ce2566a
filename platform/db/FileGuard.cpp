/*
 * Ties a connection's guard to a hold on the lock file: the constructor takes the hold, the
 * destructor gives it back, and IsInUse asks the lock file layer.
 */
#include "platform/db/FileGuard.h"

#include "platform/db/DbError.h"
#include "platform/db/LockFile.h"

#include <QFileInfo>

namespace db::detail {

struct FileGuard::Impl {
    FileHoldPtr hold;
};

FileGuard::FileGuard(const QString& nativePath, GuardMode mode) : impl_(std::make_unique<Impl>()) {
    // Checked first because AcquireHold would create a lock file even for a missing path.
    if (!QFileInfo::exists(nativePath))
        Raise(err::FileNotFound, nativePath);
    impl_->hold = AcquireHold(nativePath, mode == GuardMode::Exclusive         ? LockMode::Exclusive
                                          : mode == GuardMode::ReadWriteShared ? LockMode::Shared
                                                                               : LockMode::ReadOnly);
}

void FileGuard::Revalidate() {
    if (impl_->hold)
        impl_->hold->Revalidate();
}

bool FileGuard::IsInUse(const QString& nativePath) {
    return HeldByAnyone(nativePath);
}

bool FileGuard::Available() {
    return true;
}

FileGuard::~FileGuard() = default;

} // namespace db::detail
