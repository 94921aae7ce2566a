#include "quotefile/QuotationLeftovers.h"

#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/zip/Archive.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/RecentFiles.h"

#include <QRegularExpression>
#include <vector>

namespace ForMainOnly {

namespace {

// The scratch databases are deleted with their lock files, and only while no connection holds them.
const QRegularExpression& ScratchDatabaseName() {
    static const QRegularExpression name(QStringLiteral("^(convert\\.tmp|zxupgrad\\.tmp|tempfile001\\.tmp)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name;
}

// The names the writes of the file layer give their partial copies (a dot, the target's name cut at
// 100 characters, ".~" and six letters or digits), for the files of the quotation, its transfer
// copy, and the holder's record that a stopped program left.
QRegularExpression LeftoverNames(const QString& stem) {
    QStringList partial;
    for (const char* extension : {"dev", "dvz", "zxt", "bak"})
        partial << QRegularExpression::escape((stem + u'.' + QLatin1String(extension)).left(100));
    const QString escaped = QRegularExpression::escape(stem);
    return QRegularExpression(QStringLiteral("^(\\.(%1)\\.~[A-Za-z0-9]{6}|%2\\.zxt|\\.%2\\.(dev|dvz)\\.zxl)$")
                                  .arg(partial.join(u'|'), escaped),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

int RemoveQuotationLeftovers(const QString& path) {
    const QString quotation = basic::Trim(path);
    const QString name = Wendrix::GetFileNameOfPath(quotation);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString folder = Wendrix::GetDirectoryOfPath(quotation);
    if (dot <= 0 || folder.isEmpty() || !fs::FolderExists(folder))
        return 0;
    const QString stem = name.left(dot);
    // Held for the sweep: the quotation's own save, in another program, writes only while it holds
    // the quotation file.
    std::vector<fs::FileLock> held;
    // The holder's record of a quotation this program has open is this program's own: it stays,
    // for a second program to name its holder.
    QStringList ownRecords;
    for (const QString& extension : {QStringLiteral(".DEV"), QStringLiteral(".DVZ")}) {
        const QString file = folder + stem + extension;
        try {
            if (!fs::FileExists(file))
                continue;
            if (fs::IsHeldByThisProcessNative(fs::ToNative(file))) {
                ownRecords << QLatin1Char('.') + stem + extension + QStringLiteral(".zxl");
                continue;
            }
            held.push_back(LockQuotationFile(file, extension == QStringLiteral(".DVZ")));
        } catch (const basic::Error& e) {
            if (e.Number() == basic::err::PermissionDenied)
                return 0;
        }
    }
    const QRegularExpression leftover = LeftoverNames(stem);
    QStringList found;
    try {
        for (QString entry = fs::Dir(folder + QStringLiteral("*"), fs::vbHidden); !entry.isEmpty();
             entry = fs::Dir())
            if ((leftover.match(entry).hasMatch() || ScratchDatabaseName().match(entry).hasMatch() ||
                 zip::IsLeftoverOfWrite(stem + QStringLiteral(".DVZ"), entry)) &&
                !ownRecords.contains(entry, Qt::CaseInsensitive))
                found << entry;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "leftovers: cannot list" << folder << e.what();
        return 0;
    }
    int removed = 0;
    for (const QString& entry : found) {
        try {
            if (ScratchDatabaseName().match(entry).hasMatch())
                db::DBEngine().DeleteDatabaseFile(folder + entry);
            else
                fs::Kill(folder + entry);
            ++removed;
        } catch (const basic::Error& e) {
            qCInfo(lcQuotefile) << "leftovers:" << folder + entry << "stays:" << e.what();
        }
    }
    return removed;
}

int RemoveLeftoversOfRecentFiles() {
    int removed = 0;
    for (int number = 1; number <= 4; ++number) {
        const QString entry = basic::Trim(RecentFileEntry(number));
        if (!entry.isEmpty())
            removed += RemoveQuotationLeftovers(entry);
    }
    return removed;
}

} // namespace ForMainOnly
