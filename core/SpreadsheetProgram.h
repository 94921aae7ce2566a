#pragma once
#include <QString>
#include <functional>

class QWidget;

// The spreadsheet application that both programs hand their workbooks to: where it is (the paths
// file of the system folder), asking the user for it, and starting it on a workbook. A program is
// only ever started from a path that exists and can be run, with the workbook as its one argument.
namespace SpreadsheetProgram {

// "C:\Program Files\Microsoft Office\Office\EXCEL.EXE", where the first start lays the office
// suite's calculator.
QString DefaultProgramPath();
// ZXAPPPaths.INI of the system folder: "MS EXCEL" then the program's path, or the path alone on
// its first line.
QString PathsFile();
// The program the paths file names; without the file, `fallback`. "" when that path names no
// program that can be run.
QString LocateSpreadsheetProgram(const QString& fallback = QString());
// Asks where the program is in a file dialog over `owner`; the choice is written into the paths
// file. The program when it can be run there, "" otherwise; `cancelled` tells a cancel.
QString AskSpreadsheetProgram(QWidget* owner, bool& cancelled);
// Starts `program` (a Windows path) on `workbook`; false when it did not start.
bool StartSpreadsheetProgram(const QString& program, const QString& workbook);
// How a workbook's hand-over to the program ended.
enum class Handover { Started, Cancelled, NotStarted };
// The workbook handed to the program the paths file names (the default location without the
// file), after asking the user for it over `owner` when it cannot be found; `beforeDialog` runs
// just before the dialog opens (to unlock the windows).
Handover HandOverWorkbook(const QString& workbook, QWidget* owner, const std::function<void()>& beforeDialog = {});
// The office suite keeps a lock file beside a workbook it has open: that workbook cannot be
// replaced meanwhile.
bool OpenInTheApplication(const QString& workbook);
// The former export file deleted before a new one is written; false, after telling the user that
// it may still be open in the application, when it stays.
bool RemoveFormerExport(const QString& workbook);
// A spreadsheet file chosen for reading in the file dialog titled `title` over `owner`: the files
// the workbook engine reads, starting on `last` (the file read last) when there is one, else in
// the last quotation folder. The trimmed path, "" on a cancel.
QString ChooseWorkbookToRead(QWidget* owner, const QString& title, const QString& last);
// The workbook handed to the program the paths file names, else to this machine's spreadsheet
// application (the desktop's, else the office suite's); false when none started.
bool OpenInSpreadsheet(const QString& workbook);

} // namespace SpreadsheetProgram
