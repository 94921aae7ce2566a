#pragma once
#include <QString>

// The Windows file namespace: paths inside the program are Windows paths (drive letter, "\"
// separators, folders ending with "\", names without regard to case); they become native paths
// only here, through the drive table of the installation root.
namespace fs {

// Native path of the installation root: $ZX6_ROOT, else ~/.zx6 (absolute, no trailing "/").
QString RootNativePath();

// Maps a Windows path to a native one through the drive table. Each existing component is
// resolved without regard to case when the exact name does not exist; missing components keep
// the case given. A letter that the table does not map raises 68; a malformed path raises 52.
// Paths without a drive are taken from the current drive and folder (CurDir); "/" is accepted as
// a separator; "." and ".." are applied to the text, as Windows does.
QString ToNative(const QString& windowsPath);

// ToNative's answer for an absolute path with a drive letter, with what a caller needs to keep
// it: the native root the drive mapped to, and whether the path existed as written (every name in
// the case given). Such a path maps to the same native path for as long as the drive maps to the
// same root and a file is there under that name: the mapping looks at the name as written first.
struct NativeName {
    QString native;
    QString driveRoot;
    bool asGiven = false;
};
NativeName ToNativeName(const QString& windowsPath);
// The native root a drive letter maps to now; empty when the table does not map it.
QString DriveNativeRoot(QChar letter);

// Maps a native absolute path back to a Windows path by the longest matching drive; "" when no
// drive holds it. Folders keep no trailing separator unless `isFolder`.
QString ToWindows(const QString& nativePath, bool isFolder = false);

// A path as the desktop, a command line or a second start gives it, made a Windows path: a native
// absolute path ("/home/jean/Rue 12.dvz", or a "file://" address) maps through the longest matching
// drive, as ToWindows does; any other path is a Windows path whose "/" separators are read as "\".
// Blanks and double quotes around the path are kept as they are; a native path that no drive
// holds, and an empty one, come back unchanged.
QString NormalizeGivenPath(const QString& given);

// The absolute Windows path with the case found on disk for every existing component (missing
// components as given), e.g. "C:\LastSaveZXV\x.dvz" for "c:\lastsavezxv\X.DVZ". Raises as ToNative.
QString ActualCase(const QString& windowsPath);

// True when `name` is usable as one component of a Windows path: not empty, none of
// \ / : * ? " < > | nor control characters.
bool IsValidName(const QString& name);

// Folder listings are cached (and checked against the folder's change time); this empties the
// cache, for measurements that must start cold.
void ForgetCachedListings();

} // namespace fs
