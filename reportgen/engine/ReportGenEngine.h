#pragma once
#include "platform/fs/FileLock.h"
#include "printing/ReportHandOver.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

struct ReportGenState;
class ReportEngine;
namespace db {
class Database;
}
namespace sheet {
class Workbook;
}

// --- What the report generator keeps of its start-up and of the hand-over. The folders, the
// decimal separator and the data paths are the shared globals of core/Globals.h, replaced by the
// hand-over's values.
// The hand-over as read, and the Parts' names of its values.
inline PassThroughReportGen::ReportHandOver HandOver;
inline QString& ProfilePath = HandOver.ProfilePath;
inline QString& QuotationFilePath = HandOver.QuotationFilePath;
inline QString& QuotationDisplayPath = HandOver.QuotationDisplayPath;
inline bool& PassedGlobalPVIsWrong = HandOver.GlobalPVIsWrong;
inline int16_t& PassedEnvirWord = HandOver.EnvirWord;
inline int16_t& PassedSharedRoundedMinute = HandOver.SharedRoundedMinute;
inline int16_t& PassedSurlinedPVLines = HandOver.SurlinedPVLines;
inline QString& PassedMasterMoney = HandOver.MasterMoney;
inline int16_t& ReportLanguage = HandOver.ReportLanguage;
inline int16_t& PassedNbDecRoundedQtyInMinutes = HandOver.NbDecRoundedQtyInMinutes;
inline std::array<int32_t, 56>& BillPaletteColors = HandOver.BillPaletteColors;
inline int32_t DefaultMinuteExtendColor = 0;
inline QString DefaultMinuteFontName;
inline int16_t DefaultMinuteFontSize = 0;
// The generator's own folders before the hand-over, and the first folder of its file dialogs.
inline QString ProgramFolderAtStart;
inline QString TempFolderAtStart;
inline QString FileDialogFolder;
// The load anomaly message was shown in this run.
inline bool LoadAnomalyShown = false;
// The running lock Finished.tmp, held from the start-up to the exit.
inline fs::FileLock FinishedFileNumber;

namespace PassThroughReportGen {

// The program's start: folders, settings, the lock, the column names, then the report window.
// `arguments` are the command line's arguments; the first, when given, is the folder of the
// hand-over, lock and marker files (the user's own program folder). False when the program ends
// at once (its message has been shown).
bool Main(const QStringList& arguments);
// The settings reading of the generator: the main program's checks and messages, but nothing is
// ever written back to the settings file, and the location question compares line 1 with the
// generator's own folder.
void LoadGeneratorSettings();
// Writes "TryToRemoveMe" into Finished.tmp of the program folder and holds the file. Raises.
void CreateLock();

// Reads the hand-over of the program folder into the globals above and the bill into `billBook`.
// Raises on a missing, short or unconvertible file.
void ReadReportHandOver(sheet::Workbook& billBook);
void ShowLoadAnomalyOnce();

// The exit with requests: the generic profile, then the request marker, then PVCalc.TMP, then the
// lock released; the window goes and the program ends. A marker that cannot be written ends the
// program after a message carrying the system's error text.
void QuitAndRequestRecalc(bool MinuteMode, bool CallOptions, bool NoCompensation = false);
// Steps of the exit that write the markers, in their order. Raises the file layer's error.
void WriteExitMarkers(bool MinuteMode, bool CallOptions, bool NoCompensation = false);

// The template of the report window kept as the generic profile Generic.PFL of the program
// folder, through a temporary file renamed into place. Raises.
void RecordGenericProfile(const sheet::Workbook& templateBook);
// How the generic profile is written; the report profiles replace it with their own writer.
inline std::function<void(const sheet::Workbook&)> RecordProfileHook;

// Formats the description cells of the report rows between the two rows (either order) from the
// flags of their FreeField column; a block touching row 0 or beyond 65536 is ignored.
// `selection` (the report window's third argument) is accepted; 0 is the plain behaviour.
void ApplyMinuteRowAttributes(ReportGenState& state, int32_t FirstRow, int32_t LastRow, int selection = 0);

// The minutes-only report: the build-up sheets of the quotation's tasks laid into the report
// sheet by the engine's minutes area.
void BuildMinutesReport(ReportEngine& engine);

} // namespace PassThroughReportGen

namespace Wendrix {

// The 17 GES_ names of the quotation's management tables, defined as text constants in the
// report book and then in the template book. Every failure is ignored.
void DefineManagementNames(db::Database* quotation, sheet::Workbook& reportBook, sheet::Workbook& templateBook);
void DefineManagementNames(ReportGenState& state);
// The revision letters of a stored state: 0 and 1 "A", 26 "Z", 27 "AA", ..., 650 "XZ", then
// "CLOTURE".
QString RevisionLetters(int storedState);

} // namespace Wendrix

namespace ReportGenNames {

// Converts the template's names of another language into the report language, defines the two
// file names (ENV_NomDeFichier, ENV_CheminDeFichier) in both books, then the management names.
void DefineQuotationNames(db::Database* quotation, sheet::Workbook& reportBook, sheet::Workbook& templateBook);
// The two file names of QuotationDisplayPath, in one book.
void DefineFileNames(sheet::Workbook& book);

} // namespace ReportGenNames
