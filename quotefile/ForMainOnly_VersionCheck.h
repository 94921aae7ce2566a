#pragma once
#include "platform/basic/Error.h"

#include <QString>
#include <functional>

// The format version of a quotation file and the chain of steps that brings an older file to the
// current layout. The chain works on a scratch copy beside the file and puts it in the file's
// place only once its last step has succeeded, so a failure never leaves a half-converted file.
namespace ForMainOnly {

inline constexpr int CurrentQuotationVersion = 603;
// 604 is still read as current; from this value on a file comes from a newer program.
inline constexpr int FirstRefusedQuotationVersion = 605;
// Below this many fields a Minute table that claims 603 was left by an interrupted run.
inline constexpr int MinuteFieldsOfVersion600 = 90;

// --- Values shared with the file commands and the quotation window.
// The file the user picked (the .DVZ for a compressed quotation); the backup copies it when set.
inline QString PickedFilePath;
// True while a file is read only for its parameters or sheets: an unfinished mark is ignored.
inline bool OpeningForImport = false;
// Set by the steps; the quotation window marks the quotation modified after loading and clears it.
inline bool ConversionDone = false;
// Set when a run starts for a file below 600; the quotation window then resets its layout.
inline bool ConvertedOnOpen = false;

// What the check needs of the windows above the quotation file. The main window and the
// quotation window set these when they load; an unset hook counts as false / does nothing.
struct VersionCheckWindowLink {
    // The main window's read-only mode: no question, no backup copy.
    std::function<bool()> ReadOnlyModeActive;
    // The current slot's window opened its file read-only: the backup makes no copy.
    std::function<bool()> CurrentFileIsReadOnly;
    // The current slot's window learns that its file was left unfinished, and the dated name of
    // the previous copy when one was kept ("" when none).
    std::function<void(const QString& errorMyTimeDev)> MarkErrorWhileLoading;
    // Poste.SetNeedToSave on the current slot's window.
    std::function<void()> SetNeedToSave;
};
inline VersionCheckWindowLink VersionCheckWindows;

// "FR", "EN", "DE" or "ES" from the stored Last_Language_Used text; and back for messages.
QString LanguageCodeOf(const QString& lastLanguageUsed);
QString LanguageDisplayName(const QString& code);

// Opens the file exclusively and reads its version, unfinished mark, password and language. A
// file that cannot be opened shows the open failure and sets openFailed. A file left unfinished
// has its .BAK kept under a dated name and the current window marked. With checkStructure the
// file's pages are checked first, and a damaged file counts as one that cannot be opened.
void ReadQuotationHeader(const QString& path, bool& openFailed, int& version, QString& language,
                         QString& password, bool checkStructure = false);
// The message for a file that could not be opened, from the failure that stopped it.
void ShowOpenError(const QString& path, const basic::Error& pending);
// Checks the file and upgrades it when the user agrees. refused is false when the file may be
// used as it now is; true when it is refused, declined or a step failed (the file is then as it
// was). With checkLanguage a file saved in another language than French is refused.
void CheckAndConvertQuotation(const QString& path, bool& refused, bool checkLanguage);
// The "Ancienne version de " copy of the picked file, once per run; failed when it could not be
// made or the user keeps an older copy.
void BackupBeforeConversion(const QString& path, bool& failed);
// Compacts the file through TempFile001.tmp beside it; every failure leaves the file as it was.
void CompactDatabaseFile(const QString& path);

} // namespace ForMainOnly
