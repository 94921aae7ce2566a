/*
 * Turns a Windows command line into a native program path and an argument list, and starts it
 * detached through QProcess. The text passes through SplitCommandLine, then NativeProgram for the
 * first part and MapArgument for the rest, and ends in StartDetached, which checks the file before
 * starting it. Each launch or query is offered to InterceptLaunch first, and a true answer means
 * that nothing is started here. Starts of a command line raise basic errors, while the desktop
 * routines return false so that a caller can try something else.
 */
#include "platform/winsys/Shell.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace winsys {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The process's working folder is the current folder of the namespace, as for the original's
// programs; a current folder that does not map leaves the inherited one.
QString NativeCurrentFolder() {
    try {
        return fs::ToNative(fs::CurDir());
    } catch (const basic::Error&) {
        return {};
    }
}

// Only an argument that is a path from its first character is mapped: `C:\a.txt` is, `/f:C:\a.txt`
// passes unchanged. A path that does not map is handed over as written, so a bad argument does not
// stop the launch.
QString MapArgument(const QString& argument) {
    if (!IsWindowsAbsolutePath(argument))
        return argument;
    try {
        return fs::ToNative(argument);
    } catch (const basic::Error&) {
        return argument;
    }
}

// The order of the tests matters: a native path also contains "/", so it must return before the
// relative case would join it to the current folder. With the current folder `C:\Work`,
// `bin\a.exe` becomes `C:\Work\bin\a.exe` before mapping. Mapping errors are left to
// ResolveCommandLine.
QString NativeProgram(const QString& program) {
    if (program.startsWith(u'/'))
        return program;
    if (IsWindowsAbsolutePath(program))
        return fs::ToNative(program);
    if (program.contains(u'\\') || program.contains(u'/')) {
        QString folder = fs::CurDir();
        // A drive root such as `C:\` already ends in a backslash.
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        return fs::ToNative(folder + program);
    }
    // A bare name is looked for on the PATH only: the current folder is never searched, so a file
    // dropped there cannot stand in for a program.
    return QStandardPaths::findExecutable(program);
}

} // namespace

// One index runs through the text, first over the program name and then over the arguments,
// because the two follow different quoting rules. Blank text gives an empty list, but `""` gives
// one empty part, so ResolveCommandLine tests for both.
QStringList SplitCommandLine(const QString& commandLine) {
    QStringList parts;
    const QString& s = commandLine;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && IsBlank(s.at(i)))
        ++i;
    if (i == n)
        return parts;

    QString program;
    bool inQuote = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        // Quotes are dropped and only switch blanks between separator and text: `"C:\My App\a.exe"
        // x` gives `C:\My App\a.exe`.
        if (c == u'"')
            inQuote = !inQuote;
        else if (IsBlank(c) && !inQuote)
            break;
        else
            program += c;
    }
    parts.append(program);

    for (;;) {
        while (i < n && IsBlank(s.at(i)))
            ++i;
        if (i >= n)
            break;
        QString argument;
        inQuote = false;
        while (i < n) {
            const QChar c = s.at(i);
            if (IsBlank(c) && !inQuote)
                break;
            if (c == u'\\') {
                // The whole run of backslashes is measured first, since its meaning depends on the
                // character after it. In `a\\\"b` the run is 3: 3 / 2 gives one backslash, the odd
                // one makes the quote literal, and the argument is `a\"b`.
                qsizetype j = i;
                while (j < n && s.at(j) == u'\\')
                    ++j;
                const qsizetype count = j - i;
                if (j < n && s.at(j) == u'"') {
                    argument += QString(count / 2, u'\\');
                    if (count % 2 == 1) {
                        argument += u'"';
                        i = j + 1;
                    } else {
                        // The index stops on the quote itself, so the next turn treats it as an
                        // opening or closing one.
                        i = j;
                    }
                } else {
                    argument += QString(count, u'\\');
                    i = j;
                }
                continue;
            }
            if (c == u'"') {
                // `"a""b"` gives `a"b`, and the quoted part stays open after the pair. Outside
                // quotes the same pair just opens and closes an empty part.
                if (inQuote && i + 1 < n && s.at(i + 1) == u'"') {
                    argument += u'"';
                    i += 2;
                    continue;
                }
                inQuote = !inQuote;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        // Appended even when empty, so that `""` on the command line still counts as an argument
        // and the later ones keep their positions.
        parts.append(argument);
    }
    return parts;
}

// The length test guards the at() calls, and the ASCII test is needed because isLetter() also
// accepts letters of other alphabets. `C:` and `C:a.txt` are not absolute here.
bool IsWindowsAbsolutePath(const QString& text) {
    return text.size() >= 3 && text.at(0).unicode() < 0x80 && text.at(0).isLetter() && text.at(1) == u':' &&
           (text.at(2) == u'\\' || text.at(2) == u'/');
}

NativeCommand ResolveCommandLine(const QString& commandLine) {
    const QStringList parts = SplitCommandLine(commandLine);
    if (parts.isEmpty() || parts.first().isEmpty())
        basic::Raise(basic::err::FileNotFound);
    NativeCommand command;
    try {
        command.program = NativeProgram(parts.first());
    } catch (const basic::Error&) {
        // Whatever kept the program from mapping, callers see the one number for a missing
        // program.
        basic::Raise(basic::err::FileNotFound);
    }
    const QFileInfo info(command.program);
    // findExecutable gives an empty path for an unknown bare name. Whether the file may be
    // executed is left to StartDetached, which raises a different error for it.
    if (command.program.isEmpty() || !info.exists() || info.isDir())
        basic::Raise(basic::err::FileNotFound);
    for (qsizetype i = 1; i < parts.size(); ++i)
        command.arguments.append(MapArgument(parts.at(i)));
    return command;
}

int64_t Shell(const QString& commandLine, int windowStyle) {
    Q_UNUSED(windowStyle);
    // Resolving comes before the interception in StartDetached, so a missing program raises even
    // when launches are intercepted.
    const NativeCommand command = ResolveCommandLine(commandLine);
    return StartDetached(command.program, command.arguments);
}

int64_t StartDetached(const QString& nativeProgram, const QStringList& arguments,
                      const QList<QPair<QString, QString>>& environment) {
    // Asked before the file checks, so an intercepted start succeeds for a path that does not
    // exist.
    if (InterceptLaunch({QStringLiteral("Shell"), nativeProgram, arguments}))
        return 0;
    const QFileInfo info(nativeProgram);
    if (!info.exists())
        basic::Raise(basic::err::FileNotFound);
    if (!info.isFile() || !info.isExecutable())
        basic::Raise(basic::err::PermissionDenied);
    QProcess process;
    process.setProgram(nativeProgram);
    process.setArguments(arguments);
    process.setWorkingDirectory(NativeCurrentFolder());
    if (!environment.isEmpty()) {
        // setProcessEnvironment replaces the whole environment, so the additions go on top of a
        // copy of the current one; a name already there takes the new value.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        process.setProcessEnvironment(env);
    }
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcWinsys) << "cannot start" << nativeProgram;
        basic::Raise(basic::err::InvalidProcedureCall);
    }
    return pid;
}

QString SiblingProgram(const QString& name, QString* folder) {
    const QString fromEnvironment = qEnvironmentVariable("ZX6_PROGRAM_DIR");
    const QString here = fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnvironment;
    // Filled in before the search, so the caller can name the folder even when nothing is found.
    if (folder)
        *folder = here;
    const QDir dir(here);
    // The folder is listed because a direct lookup would depend on case on Linux. When two names
    // differ only by case, the first one listed wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    return {};
}

QString SiblingFolderShown(const QString& nativeFolder) {
    QString folder = nativeFolder;
    try {
        folder = fs::ToWindows(nativeFolder, true);
    } catch (const basic::Error&) {
    }
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

void AppActivate(int64_t taskId) {
    Q_UNUSED(taskId);
}

bool StartedProcess::HasEnded() const {
    // This also keeps 0 and negative ids away from kill(), which would take them as process
    // groups.
    if (processId_ <= 0)
        return true;
    // Signal 0 delivers nothing and only tests for existence. EPERM means that the process exists
    // under another user, so only ESRCH counts as the end.
    if (::kill(static_cast<pid_t>(processId_), 0) != 0)
        return errno == ESRCH;
    // A started program is no child of ours; where nobody reaps orphans (a container without an
    // init) it stays a zombie after its end, which counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId_));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold blanks or ")", so the last ")" is
    // the reliable mark. In `42 (my app) Z 1` it is at index 10 and the state at index 12. A line
    // cut short gives '?', which counts as still running.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state == 'Z' || state == 'X';
}

bool StartedProcess::WaitForEnd(int msecs) const {
    const QDeadlineTimer deadline(msecs);
    // Polling is used since waitpid() works on children only. The end is tested before the
    // deadline, so 0 milliseconds still makes one check; a negative time never expires.
    while (!HasEnded()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

std::unique_ptr<StartedProcess> StartProcess(const QString& commandLine, int windowStyle) {
    return std::make_unique<StartedProcess>(Shell(commandLine, windowStyle));
}

bool OpenUrl(const QString& target) {
    QString text = target.trimmed();
    if (text.isEmpty() || text.startsWith(u'-'))
        return false;
    text = MapArgument(text);
    // Comes before the search for the opener, so an intercepted call succeeds on a machine without
    // one.
    if (InterceptLaunch({QStringLiteral("OpenUrl"), text, {}}))
        return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qCWarning(lcWinsys) << "no desktop opener for" << text;
        return false;
    }
    // If drive C does not map, this stays empty and the opener inherits the working folder of this
    // process.
    QString folder;
    try {
        folder = fs::ToNative(QStringLiteral("C:\\"));
    } catch (const basic::Error&) {
    }
    if (!QProcess::startDetached(opener, {text}, folder)) {
        qCWarning(lcWinsys) << "the desktop opener did not start for" << text;
        return false;
    }
    // True says that the opener itself started, not that it found an application for the target.
    return true;
}

namespace {

// What a program of the PATH prints for these arguments; empty when it is missing or fails.
QString QueryOutput(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QString answer;
    // The tool must be on the PATH even for an intercepted query; the hook gets the address of
    // `answer` to supply the output.
    if (InterceptLaunch({QStringLiteral("Query"), program, arguments, &answer}))
        return answer.trimmed();
    QProcess process;
    process.start(program, arguments);
    // Blocks the caller for up to ten seconds. A tool that failed to start also makes
    // waitForFinished return false, and the second wait lets a killed one finish before the
    // QProcess is destroyed.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The desktop opener starts whatever it finds, or nothing at all without a word: it is asked only
// when the desktop names an application for the file's type.
bool DesktopHasApplicationFor(const QString& nativeFile) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // The type comes from the file name's extension alone, so the content is not read.
    const QString type = QMimeDatabase().mimeTypeForFile(nativeFile, QMimeDatabase::MatchExtension).name();
    return !QueryOutput(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type})
                .isEmpty();
}

} // namespace

bool OpenInSpreadsheetApplication(const QString& workbook) {
    const QString native = MapArgument(workbook.trimmed());
    if (native.isEmpty())
        return false;
    // A false from OpenUrl is not final: the search goes on with the office programs.
    if (DesktopHasApplicationFor(native) && OpenUrl(native))
        return true;
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        const QStringList arguments{QStringLiteral("--calc"), native};
        if (InterceptLaunch({QStringLiteral("Shell"), program, arguments}))
            return true;
        if (QProcess::startDetached(program, arguments, NativeCurrentFolder()))
            return true;
        qCWarning(lcWinsys) << "the spreadsheet application did not start:" << program;
    }
    return false;
}

} // namespace winsys
