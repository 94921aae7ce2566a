#pragma once
#include <QString>
#include <QStringList>

// The settings file DURUDI6.INI of the system folder: 78 lines without sections, the line number
// giving the meaning of each (the globals of core/Globals.h). Only this program writes it.
namespace Wendrix {

inline constexpr int SettingsLineCount = 78;
// The lines that must be readable for the program to start.
inline constexpr int RequiredSettingsLines = 15;

// Host of the two internet sites when their lines are blank.
inline const QString DefaultUpdateSite = QStringLiteral("maj.zexora.invalid");
// The host of the data vendor's public service, trimmed and in lower case: the key
// "DefaultSiteHost" of section [Internet] of ZX6.INI in the program folder, else DefaultUpdateSite,
// a reserved name that reaches no site.
QString DefaultSiteHost();

// A password line of the file does not hold the password: it names the entry of the user's own
// credential store (readable by him alone) that holds it, as this prefix and the entry's name.
inline const QString SecretReferencePrefix = QStringLiteral("@SECRET:");
// "Not set" in the login and password lines of the sites.
inline const QString UnsetSecret = QStringLiteral("****************");

// Prepares the process-wide state at start-up: the system and temporary folders, the regional
// checks and the settings, the write tests of the system and program folders, the user name.
// Ends the program after a message on each failure.
void InitApplication();

// The regional checks, then the settings file into the globals; may ask whether the running
// program's folder is the one to use, and ends the program after a message when the file is
// missing or incomplete or the regional formats are unusable.
void LoadSettings();
// The same reading for a program that never writes the file (the report generator): a yes to
// the location question holds for this run only.
void LoadSettingsWithoutRewrite();
// Writes every global back into the file through DURUDI6.TMP, renamed over the file in one step;
// a failure shows a warning and returns.
void SaveSettings();

// The regional number, date and time checks alone (first steps of LoadSettings).
void CheckRegionalFormats();

// The 78 lines the save writes, from the globals as they are.
QStringList SettingsFileLines();

QString SettingsFilePath();
// The running program's folder followed by a backslash.
QString RunningProgramFolder();

} // namespace Wendrix
