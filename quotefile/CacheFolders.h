#pragma once
#include <QString>
#include <cstdint>

// The three folders at the root of the cache drive (CacheDrive): CacheZXV holds the working copies
// of quotations, RecoverZXV the files set aside when a stopped run is recovered, LastSaveZXV the
// dated archives of full saves. Each is kept to its newest CacheFilesToKeep files.
namespace ForMainOnly {

inline constexpr int16_t CacheFolderCache = 0;
inline constexpr int16_t CacheFolderRecover = 1;
inline constexpr int16_t CacheFolderLastSave = 2;

// "CacheZXV", "RecoverZXV", "LastSaveZXV"; "" for another number.
QString CacheFolderName(int16_t folder);
// CacheDrive & ":\" & the folder's name & "\".
QString CacheFolderPath(int16_t folder);
// The name that the copies in the cache folders take from a quotation's file: the text after the
// last separator of its path, "\" and "/" alike, so that no part of a typed path reaches a folder.
QString CacheNameOf(const QString& quotationPath);
// `name` in the cache folder (0, 1 or 2): error 52 unless it is a bare file name that resolves
// inside that folder.
QString CacheFilePath(int16_t folder, const QString& name);
// Creates the folders that are missing; false when one of them could not be made.
bool CreateCacheFolders();
// Free megabytes of the cache drive, measured through the drive table.
int32_t CacheDriveFreeMegabytes();

// CacheFilesToKeep brought into 20..99 (the setting itself is corrected).
int16_t CheckedFilesToKeep();

// Keeps the newest files of the folder (0 CacheZXV, 1 RecoverZXV, 2 LastSaveZXV) and deletes the
// others, then the lock files nobody holds. Never deletes a file that an open quotation uses;
// a file that cannot be deleted simply stays, and nothing is reported.
void PurgeBackupFolder(int16_t folder);

// True when the path is the working copy or the opened file of an open quotation (compared
// trimmed, without regard to case).
bool IsOpenQuotationFile(const QString& path);
// A copy left in the cache by a run that stopped without closing its quotation: "~" is the tenth
// character from the end, the name ends with ".DEV", and no open quotation uses it.
bool IsStoppedCopy(const QString& fileName);

} // namespace ForMainOnly
