#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// What the cache window (forms/CacheContents) lists and erases in the three cache folders
// (CacheFolders.h). A working copy left by a stopped run is listed with the date and time it was
// last opened after its name.
namespace CacheListing {

// The entries of the cache folder, newest first, at most 250, in lower case: every file but the
// database engine's lock files, names of fewer than five characters and the working copies of the
// open quotations.
QStringList WorkingCopyEntries();
// The files of the recovery or the archive folder, in alphabetical order.
QStringList FolderEntries(int16_t folder);

// The file name behind an entry of the working copies (a stopped copy's decoration removed).
QString FileNameOfEntry(const QString& entry);
// The name proposed when a cache entry is restored ("rue~37800.dev" gives "rue.DEV").
QString ProposedRestoreName(const QString& fileName);

// Deletes one file of a cache folder; a file in use or that an open quotation owns stays.
void EraseFile(const QString& path);
// Deletes every file of the folder that nobody uses, then the lock files nobody holds.
void EraseFolder(int16_t folder);

} // namespace CacheListing
