#pragma once
#include <QString>

namespace ui {
class DirListBox;
class DriveListBox;
} // namespace ui

// The drive list and folder tree pair of the folder pickers.
namespace FolderBrowse {

// Points the folder tree at the root of the drive the list shows ("e: [\\serveur\partage]" is
// "e:\"). A drive that cannot be read shows its message, then the drive and folder of
// `savedDrive` and `savedFolder` come back.
void FollowDrive(ui::DriveListBox& drive, ui::DirListBox& dir, const QString& savedDrive,
                 const QString& savedFolder);

// The folder the tree shows, trimmed, with a final "\".
QString ShownFolder(const ui::DirListBox& dir);

} // namespace FolderBrowse
