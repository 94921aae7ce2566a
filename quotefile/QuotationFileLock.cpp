#include "quotefile/QuotationFileLock.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "quotefile/Log.h"

namespace ForMainOnly {

fs::FileLock LockQuotationFile(const QString& path, bool compressed) {
    return compressed ? fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::LockRead)
                      : fs::FileLock::Acquire(path, fs::Access::ReadWrite, fs::Share::LockWrite);
}

bool QuotationHeldElsewhere(const QString& path) {
    try {
        if (!fs::FileExists(path) || fs::IsHeldByThisProcessNative(fs::ToNative(path)))
            return false;
        // Taken and let go at once: refused exactly when the holder's lock forbids ours.
        LockQuotationFile(path, path.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive));
        return false;
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::PermissionDenied)
            return true;
        qCWarning(lcQuotefile) << "quotation lock: cannot check" << path << e.what();
        return false;
    }
}

} // namespace ForMainOnly
