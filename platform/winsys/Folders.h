#pragma once
#include <QString>

// The three folders the program asks Windows for, as Windows paths ending with "\". They lie on
// drive C of the drive table, inside the installation root, so every user has folders of his own.
namespace winsys {

// "C:\WINDOWS\": the folder of the private-profile file of the user's preferences.
QString WindowsFolder();
// "C:\WINDOWS\SYSTEM\": the folder of the settings files.
QString SystemFolder();
// "C:\WINDOWS\TEMP\": scratch and transfer files. The folder is created when missing and kept
// private to its owner (mode 0700), so fixed scratch names can never meet another user's files.
QString TempFolder();

} // namespace winsys
