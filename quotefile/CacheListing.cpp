/*
 * Lists the cache folders as texts for a window and deletes files from them. WorkingCopyEntries
 * adds a note with date and time to the name of a stopped copy, and FileNameOfEntry takes it off
 * again by counting characters from the end, so the two must change together with StoppedMark.
 * ProposedRestoreName turns a cache name back into a plain quotation name. Deletions pass through
 * EraseFile, which spares the files of open quotations.
 */
#include "quotefile/CacheListing.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "quotefile/CacheFolders.h"

#include <QLoggingCategory>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCacheListing, "zx6.quotefile.cachewindow")

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

// What a stopped copy's entry carries after its file name, before the date and the time.
const QString StoppedMark = QString::fromUtf8("(fermé sur anomalie - dernière ouverture le ");
constexpr int MaxCacheEntries = 250;

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

QString FileNameOf(const QString& path) {
    const QString trimmed = basic::Trim(path);
    const int slash = basic::InStrRev(trimmed, QStringLiteral("\\"));
    return slash > 0 ? basic::Mid(trimmed, slash + 1) : trimmed;
}

// The files of a folder, in the order the listing gives them.
QStringList FilesOf(const QString& folder) {
    QStringList names;
    try {
        // The names are collected in full before a caller reads dates or deletes, so that no such
        // work falls in the middle of the running fs::Dir listing. An error returns the names
        // found so far.
        for (QString name = fs::Dir(folder + KeepLiteral(QStringLiteral("*.*"))); !name.isEmpty();
             name = fs::Dir())
            names << name;
    } catch (const basic::Error& e) {
        qCWarning(lcCacheListing) << "cannot list" << folder << e.Number() << e.Description();
    }
    return names;
}

bool IsLockFile(const QString& name) {
    return name.endsWith(KeepLiteral(QStringLiteral(".LDB")), Qt::CaseInsensitive);
}

} // namespace

namespace CacheListing {

QStringList WorkingCopyEntries() {
    const QString cache = ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderCache);
    QStringList openCopies;
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        // Open copies are remembered by name alone, as the folder listing gives names without a
        // path.
        if (s.QuotationSlotInUse && !basic::Trim(s.QuotationFilePaths).isEmpty())
            openCopies << FileNameOf(s.QuotationFilePaths);
    }
    struct Entry {
        QString text;
        double changed = 0;
    };
    std::vector<Entry> entries;
    for (const QString& name : FilesOf(cache)) {
        // The limit counts entries kept, not files seen, and it applies in the order of the
        // listing, before the sort by date.
        if (static_cast<int>(entries.size()) >= MaxCacheEntries)
            break;
        if (basic::Len(name) < 5 || IsLockFile(name) || openCopies.contains(name, Qt::CaseInsensitive))
            continue;
        double changed = 0;
        try {
            changed = fs::FileDateTime(cache + name);
        } catch (const basic::Error&) {
            // A file whose date cannot be read, for instance because it has just gone, is left out
            // of the list.
            continue;
        }
        QString text = name;
        // The note adds 69 characters to the name: a space, the 44 of StoppedMark, 8 for the date,
        // 3 for " a ", 8 for the time and 5 for the ending. FileNameOfEntry depends on these
        // widths.
        if (ForMainOnly::IsStoppedCopy(name))
            text += T(" (fermé sur anomalie - dernière ouverture Le ") +
                    basic::Format(QVariant(changed), KeepLiteral(QStringLiteral("dd-mm-yy"))) + T(" a ") +
                    basic::Format(QVariant(changed), KeepLiteral(QStringLiteral("hh-nn-ss"))) +
                    KeepLiteral(QStringLiteral(").DEV"));
        // Lower case also turns the "Le" of the note into the "le" that StoppedMark holds, without
        // which FileNameOfEntry would not recognise it.
        entries.push_back({basic::LCase(text), changed});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.changed > b.changed; });
    QStringList texts;
    for (const Entry& e : entries)
        texts << e.text;
    return texts;
}

QStringList FolderEntries(int16_t folder) {
    QStringList names = FilesOf(ForMainOnly::CacheFolderPath(folder));
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString FileNameOfEntry(const QString& entry) {
    const int length = basic::Len(entry);
    // For "rue~37800.dev" with its note the length is 13 + 69 = 82: the mark is compared from
    // position 15 and the first 13 characters are returned. The minimum of 70 leaves a name of at
    // least one character.
    if (length >= 70 && basic::Mid(entry, length - 67, 44) == StoppedMark)
        return basic::Left(entry, length - 69);
    return entry;
}

QString ProposedRestoreName(const QString& fileName) {
    // The search runs on an upper-case copy, while the proposal is cut from the text as given.
    const QString upper = basic::UCase(fileName);
    QString proposal = fileName;
    int at = basic::InStr(upper, KeepLiteral(QStringLiteral(".DEV (")));
    if (at == 0)
        at = basic::InStr(upper, KeepLiteral(QStringLiteral(".DVZ (")));
    // Whatever follows the extension goes, and a ".DVZ" name also becomes ".DEV".
    if (at > 0)
        proposal = basic::Left(fileName, at - 1) + KeepLiteral(QStringLiteral(".DEV"));
    const int length = basic::Len(proposal);
    // "rue~37800.dev" has 13 characters and "~" at position 4, so the first 3 are kept and give
    // "rue.DEV". A length above 10 ensures that some text stands before the "~".
    if (length > 10 && basic::Mid(proposal, length - 9, 1) == QStringLiteral("~"))
        proposal = basic::Left(proposal, length - 10) + KeepLiteral(QStringLiteral(".DEV"));
    return proposal;
}

void EraseFile(const QString& path) {
    // Asked first, because an open quotation's file may be free at this moment and the deletion
    // would then succeed.
    if (ForMainOnly::IsOpenQuotationFile(path))
        return;
    try {
        fs::Kill(path);
    } catch (const basic::Error& e) {
        qCInfo(lcCacheListing) << "kept" << path << e.Number() << e.Description();
    }
}

void EraseFolder(int16_t folder) {
    const QString path = ForMainOnly::CacheFolderPath(folder);
    // The database engine's lock files go only when nobody holds them: deleting a live one would
    // let a second opener in.
    for (const QString& name : FilesOf(path))
        if (!IsLockFile(name))
            EraseFile(path + name);
    try {
        db::detail::RemoveStaleLockFiles(fs::ToNative(path));
    } catch (const basic::Error& e) {
        qCWarning(lcCacheListing) << "lock files of" << path << e.Number() << e.Description();
    }
}

} // namespace CacheListing
