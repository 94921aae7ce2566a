#pragma once
#include <QString>
#include <functional>

class QWidget;

// The outside programs that both programs hand their results to (the spreadsheet application, the
// word processor): where one is (its paths file in the system folder), asking the user for it, and
// starting it on a document. A program is only ever started from a path that exists and can be
// run, with the document as its one argument.
namespace SpreadsheetProgram {

// A kind of outside program: its paths file in the system folder with the first line that names
// it, where the office suite installs it, the texts of the dialog that asks for it, and the
// desktop's road for its documents when no program is configured.
struct ProgramKind {
    QString pathsFileName;
    QString titleLine;
    QString defaultPath;
    QString dialogTitle;
    QString dialogFilter;
    QString proposedName;
    bool (*desktopOpener)(const QString& document) = nullptr;
};
// ZXAPPPaths.INI, "MS EXCEL", EXCEL.EXE.
const ProgramKind& Spreadsheet();
// ZXAPPPath2.INI, "MS WINWORD", WINWORD.EXE.
const ProgramKind& WordProcessor();

// The kind's paths file (Windows path).
QString PathsFile(const ProgramKind& kind);
// The program the paths file names (its second line after the title line, or a path alone on its
// first line); without the file, `fallback`. "" when that path names no program that can be run.
QString Locate(const ProgramKind& kind, const QString& fallback = QString());
// Asks where the program is in a file dialog over `owner`; the choice is written into the paths
// file. The program when it can be run there, "" otherwise; `cancelled` tells a cancel.
QString Ask(const ProgramKind& kind, QWidget* owner, bool& cancelled);
// How a document's hand-over to a program ended.
enum class Handover { Started, Cancelled, NotStarted };
// A result opened: with the program the paths file names, else by the desktop's road, else (when
// `ask`) with the program the user points at over `owner`; `beforeDialog` runs just before that
// dialog opens.
Handover OpenResult(const ProgramKind& kind, const QString& document, QWidget* owner, bool ask = true,
                    const std::function<void()>& beforeDialog = {});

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
