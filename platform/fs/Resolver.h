#pragma once
// Internals of the Windows namespace shared by the modules of this layer: parsing Windows paths,
// resolving them component by component without regard to case, cached folder listings, and the
// current drive and folders.
#include "platform/fs/Drives.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace fs::detail {

struct ParsedPath {
    QChar drive;            // upper case
    QStringList components; // absolute from the drive root, "." and ".." applied
    QString driveRoot;      // native root of the drive
};

// The drive table as path mapping sees it: its file is looked at again after a short while, or at
// once after this layer wrote it (NoteWritten) or when the installation root changed.
const DriveTable& TableForMapping();
// Called by every operation of this layer that writes, creates, renames or deletes a file.
void NoteWritten(const QString& nativePath);

// Raises 52 for a malformed path or an invalid character (wildcards allowed in the last component
// only when `wildcardLeaf`), 68 for an unmapped drive.
ParsedPath Parse(const QString& windowsPath, bool wildcardLeaf = false);

struct Resolved {
    QChar drive;
    QString driveRoot;   // native root of the drive
    QString native;      // native path (existing components in their case on disk)
    QStringList actual;  // components as resolved
    bool exists = false; // the whole path exists
    bool asGiven = false; // it exists as written: every name in the case given
    bool parentExists = false;
    mode_t mode = 0; // of the whole path when it exists
};

Resolved Resolve(const ParsedPath& parsed);
Resolved Resolve(const QString& windowsPath);

QString JoinNative(const QString& folder, const QString& name);
QString ParentNative(const QString& nativePath);
QString LeafNative(const QString& nativePath);
QString WindowsOf(QChar drive, const QStringList& components, bool isFolder = false);

struct Entry {
    QString name;
    QString folded;
    unsigned char type; // d_type of the directory entry (DT_UNKNOWN when the file system does not say)
};

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool racy = false;
    std::vector<Entry> entries;   // sorted by name
    QHash<QString, int> byExact;  // name -> index
    QHash<QString, int> byFolded; // folded name -> index of the first in sorted order
};

// The entries of a native folder; nullptr when it is not a readable folder.
std::shared_ptr<const Listing> GetListing(const QString& nativeFolder);
// The same with the folder's status just taken by the caller.
std::shared_ptr<const Listing> ListingWithStat(const QString& nativeFolder, const struct stat& st);
// The name on disk that `name` designates in the folder: the exact one, else the first in sorted
// order that equals it without regard to case; "" when none.
QString FindName(const QString& nativeFolder, const QString& name);
void Invalidate(const QString& nativeFolder);
void InvalidateAll();

QString Fold(const QString& text);
// "*" and "?" on folded texts, with the Windows readings of "*.*" and of a trailing ".".
bool MatchPattern(const QString& foldedPattern, const QString& foldedName);
bool HasWildcards(const QString& text);

// Current drive and folders.
QChar CurrentDrive();
void SetCurrentDrive(QChar drive);
QStringList CurrentFolder(QChar drive);
void SetCurrentFolder(QChar drive, const QStringList& components);

} // namespace fs::detail
