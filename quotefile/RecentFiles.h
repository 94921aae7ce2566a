#pragma once
#include "platform/winsys/Profile.h"

#include <QString>
#include <array>
#include <functional>

// The four quotations used last, newest first, kept in section "Zexora" of ZXV.INI (keys
// "RecentFile1" to "RecentFile4") and shown as the main window's tools "ID_RecentFile1" to
// "ID_RecentFile4".
namespace ForMainOnly {

inline const QString RecentFilesProfile = QStringLiteral("ZXV.INI");
inline const QString RecentFilesSection = QStringLiteral("Zexora");

// What the menu entries need of the main window's toolbar control, which owns the tools: the
// entry 1..4 with its caption, description and category, or hidden when its entry is empty.
// Unset: the menu is not refreshed.
using RecentFileToolSetter = std::function<void(int number, bool visible, const QString& caption,
                                                const QString& description, const QString& category)>;
inline RecentFileToolSetter SetRecentFileTool;

// Entry n (1..4) as the file holds it, "" when missing.
QString RecentFileEntry(int number);
// The value of any key of the section, read as the entries are ("" when missing): the recent-file
// tools name their key by their id.
QString RecentFileValue(const QString& key);
// Puts the current quotation's file first; nothing changes when it already is first.
void AddToRecentFiles();
// Writes the four entries into the tools.
void RefreshRecentFilesMenu();
// The same from a reading of RecentFilesProfile already made.
void RefreshRecentFilesMenu(const winsys::ProfileReading& profile);

// What the four entries show, as a reading of the file gives it, for a caller that keeps it while
// the file stays the same.
struct RecentFileItem {
    bool visible = false;
    QString caption;
    QString description;
    QString category;
};
using RecentFileItems = std::array<RecentFileItem, 4>;
RecentFileItems RecentFileItemsOf(const winsys::ProfileReading& profile);
// Writes them into the tools, as RefreshRecentFilesMenu does.
void ShowRecentFileItems(const RecentFileItems& items);
// At most 57 characters for a menu caption, keeping the file name after " ...".
QString ShortenPathForMenu(const QString& path);

} // namespace ForMainOnly
