#pragma once
#include <QString>

// What the desktop knows of the program: an application entry and the types of the quotation
// files, in the user's own data folder, so that a file manager opens a .DEV or a .DVZ with the
// program, which hands it to the running one when there is one.
namespace winsys {

// The user's data folder of the desktop: $XDG_DATA_HOME, else ~/.local/share (native, absolute).
QString DesktopDataFolder();

// The two files, made or brought up to date when they say something else:
// - applications/zx6.desktop, whose Exec line starts `programPath` (absolute) with the file (%f),
//   in the installation root of this start when ZX6_ROOT names one;
// - mime/packages/zx6.xml, the types of *.dev and *.dvz.
// After a change the desktop's databases are read again (update-mime-database and
// update-desktop-database, when installed, started with their folder as only argument). Failures
// are logged, never shown: the program works without them. True when both files are as they
// should be.
bool InstallDesktopEntry(const QString& programPath);

} // namespace winsys
