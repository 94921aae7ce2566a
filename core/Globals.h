#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// Process-wide values that no single module owns. They are set at start-up (folders, regional
// separators, the settings file, the user name, the update policy) and read by every module.

// The program's version as shown to the user and written in line 44 of the settings file.
inline const QString VersionText = QStringLiteral("6.04");
inline const QString ServicePackText = QStringLiteral("1");
// The program's title, as the original's App.Title: the message boxes given no title show it.
inline const QString AppTitle = QStringLiteral("Zexora");

// --- Folders (Windows paths ending with "\"); TempFolder lives with Wendrix::GetSystemDirectory,
// which keeps it up to date (core/Wendrix.h).
inline QString SystemFolder;
// Folder of the running program file, without the final backslash, as the original's App.Path;
// empty until start-up asks for it (the program folder of the installation root by default).
inline QString AppPath;
// Command line of the program (at most one quotation file), as it was given.
inline QString CommandLine;

// --- Regional separators found by the regional checks, one character each.
inline QString DecimalSeparator = QStringLiteral(".");
inline QString DateSeparator = QStringLiteral("/");
inline QString TimeSeparator = QStringLiteral(":");

// --- Machine policy (the user name, NetworkUserName, lives in core/GetUserName.h).
// 0 official-version notices, 1 also betas, 2 no notices.
inline int32_t UpdateDisplayPolicy = 0;
// 0 the user may install updates, 1 not.
inline int32_t UpdateAllowPolicy = 0;

// --- The settings file, line by line (the line number is in front of each value).
/* 1 */ inline QString ProgramFolder;
/* 2 */ inline QString LastQuotationFolder;
// 3-12: index 1 to 10; index 0 is not used.
inline std::array<QString, 11> DataPaths;
/* 13 */ inline int16_t CurrentPathNumber = 1;
// 16-19: numbers that nothing uses, kept as read.
inline std::array<int32_t, 4> ReservedLines16To19 = {};
/* 22 */ inline QString MasterQuotationFile;
/* 25 */ inline int16_t GroupInsertOptions = 0;
/* 26 */ inline int32_t ArticleTextWindowTop = 0;
/* 27 */ inline int32_t ArticleTextWindowLeft = 0;
/* 28 */ inline int32_t ArticleTextWindowWidth = 0;
/* 29 */ inline int32_t ArticleTextWindowHeight = 0;
/* 30 */ inline int32_t ArticleGraphicWindowTop = 0;
/* 31 */ inline int32_t ArticleGraphicWindowLeft = 0;
/* 32 */ inline int32_t ArticleSheetWindowTop = 0;
/* 33 */ inline int32_t ArticleSheetWindowLeft = 0;
/* 34 */ inline int32_t ArticleSheetWindowWidth = 0;
/* 35 */ inline int32_t ArticleSheetWindowHeight = 0;
/* 36 */ inline QString ReservedFolder36 = QStringLiteral("C:\\");
/* 37 */ inline QString ReservedSetting37;
/* 38 */ inline int16_t ReservedSetting38 = 0;
/* 39 */ inline int16_t ReservedSetting39 = 0;
/* 40 */ inline int16_t ReservedSetting40 = 0;
/* 41 */ inline QString BPUGroupBaseName;
/* 42 */ inline QString BPUCoefficient;
/* 43 */ inline QString LastVersionSeen = QStringLiteral("0");
/* 44 */ inline QString SettingsVersion;
/* 46 */ inline QString FirstSiteAddress;
/* 47 */ inline QString FirstSiteLogin;
/* 48 */ inline QString FirstSitePassword;
/* 49 */ inline QString FirstSitePort;
/* 50 */ inline QString FirstSitePath;
/* 51 */ inline QString SecondSiteAddress;
/* 52 */ inline QString SecondSiteLogin;
/* 53 */ inline QString SecondSitePassword;
/* 54 */ inline QString SecondSitePort;
/* 55 */ inline QString SecondSitePath;
/* 57 */ inline QString CacheDrive = QStringLiteral("C");
/* 58 */ inline QString ReservedSetting58;
/* 59 */ inline bool UseSecondSite = false;
/* 60 */ inline int32_t ReservedLine60 = 0;
/* 61 */ inline int16_t CacheFilesToKeep = 50;
/* 62 */ inline QString ProxyHost;
/* 63 */ inline QString ProxyPort;
/* 64 */ inline QString ProxyUserName;
/* 65 */ inline QString ProxyPassword;
/* 66 */ inline QString ProxyMode;
/* 67 */ inline bool UseMasterQuotation = false;
/* 68 */ inline QString ManagementBaseFile;
/* 69 */ inline bool UseManagementBase = false;
/* 70 */ inline QString OrderFormatFile;
/* 71 */ inline QString OrderProgramPath;
/* 72 */ inline QString OrderProgramArguments;
/* 73 */ inline QString OrderOutputFile;
/* 74 */ inline int32_t IdleDisconnectDelay = 0;
/* 75 */ inline int32_t ReservedSetting75 = 0;
/* 76 */ inline QString QuotationFolder;
/* 77 */ inline QString FormLetterFolder;
/* 78 */ inline QString ManagementBaseFolder;

// Column widths of the order-data grid, filled with fixed values by every settings load.
inline std::array<int32_t, 31> OrderColumnWidths = {};

// --- The current quotation and the window lock.
// Slot of the quotation that commands act on; may name a freed slot beyond the arrays once the
// last quotation is closed, so readers check that a slot is in use first.
inline int16_t CurrentQuotationSlot = 0;
// True while the windows are locked for a long operation.
inline bool WindowsLocked = false;
// Set by the callers of long operations: while true, unlocking the windows does nothing.
inline bool LongOperationRunning = false;
// True while a quotation window waits for an outside program it started (the report generator,
// the site export): the windows stay locked on purpose from one command or timer to the next.
inline bool OutsideProgramRunning = false;
// True while a quotation window closes: unlocking the windows does nothing meanwhile.
inline bool ClosingQuotationWindow = false;
// The main window's tool clicks are ignored while false.
inline bool ToolEventsEnabled = true;
// Colour index of the grids' highlighter tool, 0 when off.
inline int16_t HighlighterColor = 0;
// True while the file command loads a quotation.
inline bool OpeningQuotation = false;
// True while the main window moves to the next or the previous task: the task's build-up sheet
// is opened without reading the tree's selection again.
inline bool MovingBetweenTasks = false;

// --- What the commands of the main window leave for the next one.
// The text of the nomenclature cell copied last; the nomenclature's paste writes it back.
inline QString NomenclatureCellClipboard;
// The value of the build-up cell copied last, as typed: a cell's text as shown, or the two-digit
// code of a pick-list cell.
inline QString MinuteCellClipboard;
// The active and the left column of the nomenclature when its refresh began: the rebuild puts the
// cursor back there, on the row found again.
inline int32_t NomenclatureSavedColumn = 0;
inline int32_t NomenclatureSavedLeftColumn = 0;
// True while the undo tool of the main window offers to undo the last build-up command.
inline bool UndoAvailable = false;
// The working file whose tasks the scope picker of a request shows, set by the request window.
inline QString ModifAutoQuotationPath;

// --- Set by the main window's load before any preference is read.
inline int16_t AnomalyCheckFlags = 0;
inline int16_t FindInMinuteColumns = 0;
inline int16_t ArticleTextFontSize = 0;
inline int16_t ArticleTextSetting6 = 0;
inline int16_t ArticleTextSetting7 = 0;
inline int16_t ArticleTextSetting10 = 0;
inline int16_t ArticleTextSetting11 = 0;
// The labels a new task and a new sub-task start from ([NewTask] of the preferences).
inline QString NewTaskLabel;
inline QString NewSubTaskLabel;
// The percentage the status bar's progress creeps towards (set by the long recalculations,
// cleared when a quotation closes).
inline int32_t ProgressTarget = 0;
// The global recalculation runs before a report hand-off; the print dialog is open; the totals
// check warns nobody about the bill (the print dialog's own check).
inline bool RecalcForReport = false;
inline bool PrintDialogOpen = false;
inline bool SilentPriceCheck = false;
// What the grouped printout offers: empty for the order reports over the sorted bill of
// materials.
inline QString GroupedPrintSource;
// The program's help file, in the folder of the running program.
inline QString AppHelpFile;

// --- Start-up and information windows.
inline bool WhatsNewShown = false;
// True while the update notice has the quotations closed for an update: quitting then does not
// end the program.
inline bool ClosingForUpdate = false;

// --- The copy buffer: GLBUFFER.TMP of the temporary folder, held exclusively by the main window
// from its load to its unload, and a table recordset on its WordProc table.
namespace db {
class Database;
class Recordset;
} // namespace db
inline std::shared_ptr<db::Database> BufferDatabase;
inline std::shared_ptr<db::Recordset> BufferRecordset;

// --- The dialog exchange: a modal dialog takes its request and gives its answer in these shared
// strings and numbers, with fixed keywords ("OK", "CANCELED", "DEZIPINCACHE", ...); the caller
// fills them, shows the dialog and reads them after it has closed.
inline QString DialogText1;
inline QString DialogText2;
inline QString DialogText3;
inline QString DialogText4;
inline QString DialogText5;
inline QString DialogText6;
inline QString DialogText7;
inline QString DialogText8;
inline QString DialogText9;
inline QString DialogText10;
inline double DialogNumber1 = 0;
inline double DialogNumber2 = 0;
inline double DialogNumber3 = 0;
inline double DialogNumber4 = 0;
inline double DialogNumber5 = 0;
inline double DialogNumber6 = 0;
inline double DialogNumber7 = 0;
inline double DialogNumber8 = 0;
inline double DialogNumber9 = 0;
inline double DialogNumber10 = 0;
// The last choices of the line update dialog, kept until the program ends: bit i of the first is
// its recognition box i (0 to 4 the fields that recognise an article, 5 to 9 the identifying
// fields copied back), bit i of the second its field box i (price and currency, discount, supply
// kind, labour kind, unit time, unit, forced selling price). 0: nothing chosen yet.
inline int16_t RecognitionFieldsMask = 0;
inline int16_t UpdateFieldsMask = 0;
// Set by the automatic-modification dialog once it has run its requests.
inline bool ModifAutoApplied = false;

// The path last chosen in the main window's archive and delete dialogs; their next opening starts
// in its folder.
inline QString LastArchiveDialogPath;

// --- Base chooser: the kinds of base it offers ("ANY", "GRP", "XDB", "ZXB", "VDB"; anything else
// reads as "ANY"), and its last place in the run, in twips (0: centred on the screen).
inline QString BaseKindFilter = QStringLiteral("ANY");
inline int32_t DataFileDialogTop = 0;
inline int32_t DataFileDialogHeight = 0;
inline int32_t DataFileDialogLeft = 0;
// --- Database windows: what the opener hands to the article or group window it shows. The window
// reads them at its load. BaseToOpen is the full path (folder with "\" and file name); the next
// window ids are -1 except between a slot's reservation and the load of its window.
inline QString BaseToOpen;
inline int NextArticleWindowId = -1;
inline int NextGroupWindowId = -1;
// The pattern a database window's filter combo hands to its filter routine (and to the history
// file that keeps it), for the article and group windows alike.
inline QString ArticleSearchPattern;
