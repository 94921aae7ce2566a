#pragma once
#include <QString>
#include <functional>

// The small launchers of the main window's commands: the messages of the tree commands, the
// quantity scenarios, and the outside programs and pages that the tools start.
namespace ForMainOnly {

// Tells the user that the structure of the quotation is locked, and where to unlock it.
void ShowStructureLocked();
// The quantity-scenario dialog over the current quotation, then the focus back on its active
// control.
void ShowSimulations();
// A tender file chosen and handed to the conversion dialog, which turns it into a new quotation;
// that quotation is then opened. A cancel, in the file dialog or in the conversion, opens nothing.
void ImportPennatFile();
// Stands in for the conversion dialog, which is shown modally over DialogText1 (the tender file's
// path) and leaves it holding "CANCELED" or the new quotation's path; unset, the real one shows.
inline std::function<void()> EvolStateForm;
// Tells the user that the insertion of spreadsheet groups is not available.
void ShowNotAvailable();
// The chooser of the quotation files of one sorted bill of materials.
void ShowMultiNomenclatures();

// --- The outside programs. Each is started with an argument list, never through a shell; a
// program that is missing, not executable or that does not start is named in a message, and
// nothing else happens.
// The price-list program ZX6Batx.exe, beside the running program.
void StartPriceListProgram();
// The outside site program of the public tenders, whose path is a setting of the user
// (SiteProgramKey of OutsideProgramsSection in ZXV.INI).
void StartSiteProgram();
// The home page of the public-tenders portal, an address the user sets (TendersPortalKey), in
// the desktop's browser.
void OpenTendersPortal();

inline const QString PriceListProgramName = QStringLiteral("ZX6Batx.exe");
inline const QString OutsideProgramsSection = QStringLiteral("OutsidePrograms");
inline const QString SiteProgramKey = QStringLiteral("SiteProgram");
inline const QString TendersPortalKey = QStringLiteral("TendersPortal");
inline const QString DefaultSiteProgram = QStringLiteral("C:\\Program Files\\HELVO\\Hel-VO Pro\\HelVOPro.exe");
// The settings as the user left them, the defaults when they are not set.
QString SiteProgramPath();
QString TendersPortalAddress();

} // namespace ForMainOnly
