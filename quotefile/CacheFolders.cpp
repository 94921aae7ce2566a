/*
 * Builds paths in the three cache folders, creates the folders and trims them to a limited number
 * of files. CacheNameOf reduces a quotation's path to a file name, and CacheFilePath joins such a
 * name to a folder or raises an error when it could lead elsewhere. PurgeBackupFolder lists a
 * folder, sorts it by date and deletes the oldest files, asking IsOpenQuotationFile before each
 * deletion. The tests for open files read the slot table at the moment of the call, so their
 * answer holds only as long as no slot changes.
 */
#include "quotefile/CacheFolders.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCacheFolders, "zx6.quotefile.cache")

using Localize::KeepLiteral;

namespace ForMainOnly {

namespace {

// The purge looks at no more files than the original listing could hold.
constexpr int MaxFilesListed = 251;

struct DatedFile {
    QString name;
    double changed = 0;
};

// Only the backslash counts as a separator here. Positions start at 1 and 0 means none found, so
// "C:\a.dev" has its last separator at 3 and the name starts at 4.
QString FileNameOf(const QString& path) {
    const QString trimmed = basic::Trim(path);
    const int slash = basic::InStrRev(trimmed, QStringLiteral("\\"));
    return slash > 0 ? basic::Mid(trimmed, slash + 1) : trimmed;
}

} // namespace

QString CacheFolderName(int16_t folder) {
    switch (folder) {
    case CacheFolderCache:
        return KeepLiteral(QStringLiteral("CacheZXV"));
    case CacheFolderRecover:
        return KeepLiteral(QStringLiteral("RecoverZXV"));
    case CacheFolderLastSave:
        return KeepLiteral(QStringLiteral("LastSaveZXV"));
    default:
        return {};
    }
}

// An unknown folder number gives an empty name and so a path at the drive's root. A caller that
// may hold such a number has to test CacheFolderName first, as PurgeBackupFolder does.
QString CacheFolderPath(int16_t folder) {
    return CacheDrive + QStringLiteral(":\\") + CacheFolderName(folder) + QStringLiteral("\\");
}

QString CacheNameOf(const QString& quotationPath) {
    const QString trimmed = basic::Trim(quotationPath);
    // A separator that is absent gives -1, so the later of the two wins, and with neither the cut
    // at -1 keeps the whole text. A path that ends with a separator gives "", which CacheFilePath
    // refuses.
    const qsizetype cut =
        std::max(trimmed.lastIndexOf(QLatin1Char('\\')), trimmed.lastIndexOf(QLatin1Char('/')));
    return basic::Trim(trimmed.mid(cut + 1));
}

QString CacheFilePath(int16_t folder, const QString& name) {
    const QString folderPath = CacheFolderPath(folder);
    // First test, on the text alone: no empty name, no "." or "..", no separator, no colon and no
    // control character. The disk is consulted only for a name that passes.
    bool bare = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    for (QChar c : name)
        bare = bare && c != QLatin1Char('\\') && c != QLatin1Char('/') && c != QLatin1Char(':') &&
               c.unicode() >= 0x20;
    if (bare) {
        // Through the drive table: the folder that the path reaches is the cache folder itself
        // (a drive the table does not map yet reaches nothing, and the bare name is enough).
        try {
            // cleanPath gives both folders the same form, without a trailing separator, so that
            // the comparison sees only a real difference of place.
            const QFileInfo file(fs::ToNative(folderPath + name));
            const QFileInfo inside(fs::ToNative(folderPath));
            bare = QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(inside.absoluteFilePath());
        } catch (const basic::Error& e) {
            qCInfo(lcCacheFolders) << "cache folder not reached:" << folderPath << e.what();
        }
    }
    if (!bare) {
        qCWarning(lcCacheFolders) << "refused as a name in" << folderPath << ":" << name;
        basic::Raise(basic::err::BadFileNameOrNumber);
    }
    return folderPath + name;
}

bool CreateCacheFolders() {
    bool made = true;
    // The loop relies on the three folder numbers following one another from 0 to 2. A folder that
    // cannot be made does not stop the next one from being tried.
    for (int16_t folder = CacheFolderCache; folder <= CacheFolderLastSave; ++folder) {
        const QString path = CacheFolderPath(folder);
        if (fs::FolderExists(path))
            continue;
        try {
            fs::MkDir(path);
        } catch (const basic::Error& e) {
            qCWarning(lcCacheFolders) << "cannot create" << path << e.Number() << e.Description();
            made = false;
        }
    }
    return made;
}

int32_t CacheDriveFreeMegabytes() {
    const QString drive = basic::Trim(CacheDrive);
    // Anything but a single drive letter counts as no free space.
    if (drive.size() != 1)
        return 0;
    const int64_t bytes = fs::FreeBytes(drive.front().toUpper());
    // The division rounds down, and the cap comes before the cast so that a very large drive
    // cannot overflow the 32-bit result.
    return static_cast<int32_t>(std::min<int64_t>(bytes / (1024 * 1024), INT32_MAX));
}

int16_t CheckedFilesToKeep() {
    // A setting outside the range moves to the nearer bound: 5 becomes 20 and 150 becomes 99.
    if (CacheFilesToKeep < 20)
        CacheFilesToKeep = 20;
    else if (CacheFilesToKeep > 99)
        CacheFilesToKeep = 99;
    return CacheFilesToKeep;
}

bool IsOpenQuotationFile(const QString& path) {
    const QString wanted = basic::Trim(path);
    // Without this test a blank path would match an open quotation whose working or original path
    // is still blank.
    if (wanted.isEmpty())
        return false;
    for (int16_t slot = 0; slot < QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = Slot(slot);
        if (!s.QuotationSlotInUse)
            continue;
        if (basic::Trim(s.QuotationFilePaths).compare(wanted, Qt::CaseInsensitive) == 0 ||
            basic::Trim(s.QuotationOriginalPaths).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsStoppedCopy(const QString& fileName) {
    const int length = basic::Len(fileName);
    // The minimum of 10 keeps the position at 1 or more. "rue~37800.dev" has 13 characters, so the
    // "~" is looked for at position 4, where it stands.
    if (length < 10 || basic::Mid(fileName, length - 9, 1) != QStringLiteral("~"))
        return false;
    if (!fileName.endsWith(KeepLiteral(QStringLiteral(".DEV")), Qt::CaseInsensitive))
        return false;
    // The name alone is compared, without its folder, because the caller passes only a file name.
    for (int16_t slot = 0; slot < QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = Slot(slot);
        if (s.QuotationSlotInUse &&
            FileNameOf(s.QuotationFilePaths).compare(fileName, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

void PurgeBackupFolder(int16_t folder) {
    const QString name = CacheFolderName(folder);
    if (name.isEmpty())
        return;
    // Read once, so that the whole purge works with one corrected limit.
    const int16_t keep = CheckedFilesToKeep();
    const QString path = CacheFolderPath(folder);
    const QString pattern =
        path + KeepLiteral(folder == CacheFolderCache ? QStringLiteral("*.DEV") : QStringLiteral("*.DVZ"));

    std::vector<DatedFile> files;
    try {
        // fs::Dir with a pattern starts a listing and fs::Dir() continues it, so the names are all
        // collected before a file is deleted. Files beyond the listing limit wait for a later
        // purge.
        for (QString file = fs::Dir(pattern);
             !file.isEmpty() && static_cast<int>(files.size()) < MaxFilesListed; file = fs::Dir()) {
            double changed = 0;
            try {
                changed = fs::FileDateTime(path + file);
            } catch (const basic::Error&) {
                // A file gone since the listing is no longer anything to purge.
                continue;
            }
            files.push_back({file, changed});
        }
    } catch (const basic::Error& e) {
        qCWarning(lcCacheFolders) << "cannot list" << pattern << e.Number() << e.Description();
        // Without a full listing the newest files are not known, so nothing is deleted.
        return;
    }

    if (static_cast<int>(files.size()) > keep) {
        // Newest first; files of the same date keep the order of the listing.
        std::stable_sort(files.begin(), files.end(),
                         [](const DatedFile& a, const DatedFile& b) { return a.changed > b.changed; });
        // The files to keep stand at the front. With 23 files and a limit of 20, indexes 20, 21
        // and 22 are candidates for deletion.
        for (size_t i = static_cast<size_t>(keep); i < files.size(); ++i) {
            const QString file = path + files[i].name;
            // The file layer refuses files in use; an open quotation's own paths are spared even
            // when nothing holds them at this moment (between a save's steps).
            if (IsOpenQuotationFile(file))
                continue;
            try {
                fs::Kill(file);
            } catch (const basic::Error& e) {
                qCInfo(lcCacheFolders) << "purge keeps" << file << e.Number() << e.Description();
            }
        }
    }

    // Lock files of the database engine: only those that nobody holds any more.
    try {
        // This runs even when there were too few files to purge.
        db::detail::RemoveStaleLockFiles(fs::ToNative(path));
    } catch (const basic::Error& e) {
        qCWarning(lcCacheFolders) << "lock files of" << path << e.Number() << e.Description();
    }
}

} // namespace ForMainOnly
