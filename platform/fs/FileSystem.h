#pragma once
#include <QString>
#include <cstdint>

// File and folder operations of the Windows namespace, with the original runtime's failures:
// 52 bad name, 53 file not found, 58 file already exists, 61 disk full, 68 drive not mapped,
// 70 permission denied (the file is in use by another opener), 74 rename across file systems,
// 75 path/file access error, 76 path not found.
namespace fs {

inline constexpr int vbNormal = 0;
inline constexpr int vbReadOnly = 1;
inline constexpr int vbHidden = 2;
inline constexpr int vbSystem = 4;
inline constexpr int vbVolume = 8;
inline constexpr int vbDirectory = 16;
inline constexpr int vbArchive = 32;

// First name matching `pattern` ("*" and "?" in its last component, without regard to case;
// a pattern ending with "\" lists the folder). Ordinary files only, unless `attributes` asks for
// hidden files (native names starting with "."), system entries (anything neither a file nor a
// folder) or folders ("." and ".." included, as Windows lists them). "" when nothing matches or
// the folder does not exist; 52 for invalid characters in the folder part, 68 for an unmapped drive.
QString Dir(const QString& pattern, int attributes = vbNormal);
// Next name of the last Dir(pattern); "" at the end; 5 when there is no listing to continue.
QString Dir();

// Deletes one file or every ordinary file matching a pattern; 53 when none, 70 when in use, 75
// for a read-only file or a folder.
void Kill(const QString& pathOrPattern);
// Copies through a temporary file renamed over the target; keeps the source's date.
void FileCopy(const QString& src, const QString& dst);
// Renames or moves a file or a folder; the new name is created as given, so changing only the
// case works; 58 when the new name is another existing entry.
void Name(const QString& oldPath, const QString& newPath);
void MkDir(const QString& path);
void RmDir(const QString& path);
int64_t FileLen(const QString& path);
// Last change as a local date serial.
double FileDateTime(const QString& path);
int GetAttr(const QString& path);
// Only the read-only attribute has a native meaning (the write permission bits).
void SetAttr(const QString& path, int attributes);

// "C:\" or "C:\FOLDER\SUB" (no trailing "\" except at the root); `drive` names the drive by its
// first letter, empty for the current drive.
QString CurDir(const QString& drive = {});
void ChDrive(const QString& drive);
// Changes the current folder of the path's drive, not the current drive.
void ChDir(const QString& path);

// Never raise: a malformed path or an unmapped drive answers false.
bool FileExists(const QString& path);
bool FolderExists(const QString& path);
// True when the file exists and may be read: this user can open it for reading, and its
// permission bits let someone read it (like the read-only attribute, they count whoever asks).
bool CanRead(const QString& path);

// Renames `tmp` over `target` in one step (no moment without a target); 70 when the target is in
// use, 75 when it is read-only, 53 when `tmp` is missing.
void ReplaceFile(const QString& tmp, const QString& target);
void ReplaceFileNative(const QString& tmpNative, const QString& targetNative);

// A unique hidden temporary file in the folder of `targetNative` (created empty, mode 0600) for a
// write that ends with ReplaceFileNative; returns its native path and the open descriptor. The
// file counts as in use (it cannot be deleted through this layer) until the descriptor is closed,
// so that a leftover of a stopped write can be told from a write at work.
QString CreateSiblingTemp(const QString& targetNative, int* fd);

// Error number of a failed native call on `nativePath` (ENOENT: 53 when the parent folder
// exists, else 76; EACCES/EPERM/EROFS: 75; EEXIST: 58; ENOSPC/EDQUOT: 61; EIO: 57; EMFILE: 67...).
int ErrorNumberOfErrno(int errnoValue, const QString& nativePath);
[[noreturn]] void RaiseErrno(int errnoValue, const QString& nativePath);

} // namespace fs
