#pragma once
#include <QString>

namespace winsys {

// Windows path of the program folder on drive C: "C:\ZX6\".
QString DefaultProgramFolder();

// Lays out the installation root so that a new user can start at once, and completes a root
// that misses something; never replaces a file that exists. It holds:
// - drives.ini (the drive table) and registry.ini (mode 0600);
// - drive_c/WINDOWS/, WINDOWS/SYSTEM/, WINDOWS/TEMP/ (mode 0700);
// - the program folder C:\ZX6\ with a copy of the default files (the install/ folder of the
//   sources, ZX6_INSTALL_DATA_DIR, or $ZX6_INSTALL_DATA when set), and links ZX6.EXE and
//   ZX6RGN.EXE to the built programs, found in $ZX6_PROGRAM_DIR when set, else beside the running
//   program or in the apps/ folder next to its folder (the build tree);
// - C:\WINDOWS\Calc.exe, a link to the first desktop calculator found on the PATH, if any;
// - C:\ZX6\WordView.exe, a two-line script that opens its document with the desktop's opener.
// A link of ours whose target has gone is laid out again. Raises the file layer's errors when the
// root cannot be created.
void EnsureInstallRoot();

} // namespace winsys
