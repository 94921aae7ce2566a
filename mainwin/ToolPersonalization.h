#pragma once
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/winsys/Profile.h"

#include <QString>
#include <QStringList>

// The user's tailoring of the main window's toolbar control, kept in the preference file ZXV.INI
// of the Windows folder: section [PersonalizedMenu] holds the control's five personalisation
// settings, section [NoVisibleMenu] the ids of the tools the user removed from the menus.
namespace ToolPersonalization {

inline const QString PreferenceFile = QStringLiteral("ZXV.INI");
inline const QString SettingsSection = QStringLiteral("PersonalizedMenu");
inline const QString HiddenSection = QStringLiteral("NoVisibleMenu");

// One preference of the file, read as the program always read them: into a 255-character buffer
// with an empty default, cut at the first NUL character.
QString ReadPreference(const QString& section, const QString& key);

// Applies each setting of [PersonalizedMenu] to the control: PersonalizedMenus and
// MenuAnimations as whole numbers, LargeIcons, ShowToolTips and ShowShortcutsInToolTips as
// Booleans. A missing value, or one that does not convert or that the control refuses, leaves the
// control's own setting.
void ReadPersonalizedMenu(ui::ToolRegistry& bars);
// Writes the five settings of the control: whole numbers as decimal text, Booleans as "True" or
// "False". False when the file could not be written (the failure is logged).
bool WritePersonalizedMenu(const ui::ToolRegistry& bars);

// The ids of [NoVisibleMenu]: NoVisibleItem1, NoVisibleItem2, ... up to the first empty value;
// keys beyond it are left from a longer list and do not count.
QStringList ReadHiddenMenuItems();
// The same from a reading of the preference file already made.
QStringList ReadHiddenMenuItems(const winsys::ProfileReading& preferences);
// Writes the ids as NoVisibleItem1..n, then NoVisibleItem(n+1) with an empty value that ends the
// list. False when the file could not be written (the failure is logged).
bool WriteHiddenMenuItems(const QStringList& ids);

// Hides every tool of [NoVisibleMenu] and marks it as hidden by the user (TagVariant 1), with the
// repaint off meanwhile; an id that names no tool is skipped.
void HideToolsOfPreferences(ui::ToolRegistry& bars);
void HideToolsOfPreferences(ui::ToolRegistry& bars, const winsys::ProfileReading& preferences);
// The same from the list ReadHiddenMenuItems gave.
void HideTools(ui::ToolRegistry& bars, const QStringList& ids);

// Tells the user that the personalisation (ZXV.INI or a toolbar layout) could not be saved: once
// in a session, however often the saving fails afterwards; the failure itself is logged where it
// happens.
void TellNotSaved();
// Whether the user was told in this session.
inline bool NotSavedTold = false;

} // namespace ToolPersonalization
