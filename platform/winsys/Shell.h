#pragma once
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <cstdint>
#include <memory>

// Starting outside programs from the Windows command lines the program builds, and handing
// documents and links to the desktop. Nothing here goes through a shell: the command line is split
// here and the program receives its arguments as a list.
namespace winsys {

// Window styles of the original's Shell; accepted and ignored (a program cannot choose how the
// window manager shows another program's window).
inline constexpr int vbHide = 0;
inline constexpr int vbNormalFocus = 1;
inline constexpr int vbMinimizedFocus = 2;
inline constexpr int vbMaximizedFocus = 3;
inline constexpr int vbNormalNoFocus = 4;
inline constexpr int vbMinimizedNoFocus = 6;

// Splits a Windows command line as the Windows C runtime does. The program name ends at the first
// blank or, when it begins with a double quote, at the next one (backslashes are plain there).
// Arguments: blanks and tabs separate them outside quotes; 2n backslashes before a double quote
// give n backslashes and the quote opens or closes a quoted part; 2n+1 backslashes before it give
// n backslashes and a literal quote; "" inside a quoted part gives a literal quote; other
// backslashes are plain.
QStringList SplitCommandLine(const QString& commandLine);

// True for an absolute Windows path of the namespace ("C:\..." or "C:/...").
bool IsWindowsAbsolutePath(const QString& text);

// The native program and arguments a command line stands for: the program through the drive
// table (or the PATH for a bare name), every argument that is an absolute Windows path mapped to
// its native path. Raises 53 when the program does not exist.
struct NativeCommand {
    QString program;
    QStringList arguments;
};
NativeCommand ResolveCommandLine(const QString& commandLine);

// Starts the program of a Windows command line without waiting; returns its task id (the process
// id; 0 for a start that a test intercepted). Raises 53 when the program does not exist, 70 when
// it is not executable, 5 when it cannot be started.
int64_t Shell(const QString& commandLine, int windowStyle = vbMinimizedFocus);

// The program `name` beside the running program (in $ZX6_PROGRAM_DIR when it is set, as for the
// installation's links), its name matched without regard to case: its native path, "" when there
// is no such file. `folder` receives the native folder looked in.
QString SiblingProgram(const QString& name, QString* folder = nullptr);
// The folder SiblingProgram looked in, as the user reads it in a message: its Windows form when it
// has one, ending in "\\".
QString SiblingFolderShown(const QString& nativeFolder);

// Starts a native program with its argument list, without waiting and without a shell, with
// `environment` added to the program's own; returns its process id (0 for a start that a test
// intercepted). Raises 53 when the program does not exist, 70 when it is not executable, 5 when it
// cannot be started.
int64_t StartDetached(const QString& nativeProgram, const QStringList& arguments,
                      const QList<QPair<QString, QString>>& environment = {});

// Brings the window of a started program to the front: best effort only, the desktop decides.
void AppActivate(int64_t taskId);

// A started program that the caller watches until it ends.
class StartedProcess {
public:
    explicit StartedProcess(int64_t processId) : processId_(processId) {}
    int64_t ProcessId() const { return processId_; }
    // True once the program has ended (at once for a start that a test intercepted).
    bool HasEnded() const;
    // Waits at most `msecs` milliseconds for the end; true when it has ended.
    bool WaitForEnd(int msecs) const;

private:
    int64_t processId_;
};

// As Shell, and returns a handle that tells when the program ends.
std::unique_ptr<StartedProcess> StartProcess(const QString& commandLine, int windowStyle = vbNormalFocus);

// Hands a web address, a "mailto:" link or a document to the desktop's opener. A Windows path is
// mapped to its native path first. False when nothing could be started (or the text is empty or
// would read as an option of the opener).
bool OpenUrl(const QString& target);

// Opens a workbook (a native or Windows path) in the spreadsheet application of this machine: the
// application the desktop has for the file's type, through the desktop opener, else the office
// suite's calculator found on the PATH ("soffice --calc", then "libreoffice --calc"). False when
// there is none or it did not start.
bool OpenInSpreadsheetApplication(const QString& workbook);

} // namespace winsys
