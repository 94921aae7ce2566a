/*
 * Registers the program with the desktop by writing two files into the user's data folder: an
 * application entry and a description of the file types. Each text is built in full and compared
 * with what is on disk, and a file is replaced only when it differs. That result decides whether
 * the matching database tool is run, so a start that finds both files current launches nothing.
 */
#include "platform/winsys/DesktopEntry.h"

#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace winsys {

namespace {

// One argument of an Exec line: quoted when it holds a character the desktop would read otherwise,
// then written as the value of a key of the file (where a backslash is written twice).
QString ExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out;
    bool quoted = false;
    for (QChar c : argument) {
        // The four characters escaped below are all in the reserved list, so an escape always ends
        // up inside quotes.
        if (reserved.contains(c))
            quoted = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        // A single % would begin a field code such as %f; doubled, it stands for itself.
        out += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    if (quoted)
        out = u'"' + out + u'"';
    // Second layer of escaping, for the file's value syntax. Backslashes go first, or those added
    // for line breaks and tabs would be doubled too. Example: a$b becomes a\$b, is quoted as
    // "a\$b", and is written as "a\\$b".
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\t', QStringLiteral("\\t"));
    return out;
}

QByteArray DesktopFile(const QString& programPath) {
    QStringList exec;
    const QString root = qEnvironmentVariable("ZX6_ROOT");
    // A start from the desktop need not inherit the variable of this session, so env sets it
    // again. The path is made absolute because the working folder may differ then.
    if (!root.isEmpty())
        exec << QStringLiteral("env") << QStringLiteral("ZX6_ROOT=") + QFileInfo(root).absoluteFilePath();
    exec << QFileInfo(programPath).absoluteFilePath();
    QStringList written;
    for (const QString& argument : exec)
        written << ExecArgument(argument);
    // Added after the escaping, which would turn it into %%f and the file name would no longer be
    // passed.
    written << QStringLiteral("%f");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Zexora\n"
                          "GenericName=Devis et métrés\n"
                          "Comment=Devis, métrés et prix de vente du bâtiment\n"
                          "Exec=%1\n"
                          "Icon=x-office-spreadsheet\n"
                          "Terminal=false\n"
                          "Categories=Office;\n"
                          "MimeType=application/x-zx6-quotation;application/x-zx6-compressed-quotation;\n")
        .arg(written.join(u' '))
        .toUtf8();
}

// The type names must match those in the MimeType line of the application entry, otherwise the
// desktop would not connect the files with the program.
const QByteArray kMimeFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-zx6-quotation\">\n"
                             "    <comment>Devis Zexora</comment>\n"
                             "    <sub-class-of type=\"application/vnd.sqlite3\"/>\n"
                             "    <glob pattern=\"*.dev\"/>\n"
                             "  </mime-type>\n"
                             "  <mime-type type=\"application/x-zx6-compressed-quotation\">\n"
                             "    <comment>Devis Zexora compressé</comment>\n"
                             "    <sub-class-of type=\"application/zip\"/>\n"
                             "    <glob pattern=\"*.dvz\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n";

// Changed asks for a database refresh; Failed alone makes the installation report false.
enum class Written { Unchanged, Changed, Failed };

Written WriteIfDifferent(const QString& path, const QByteArray& contents) {
    QFile current(path);
    // A file that is missing or cannot be read counts as different and goes on to be written.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == contents)
        return Written::Unchanged;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcWinsys) << "desktop entry: cannot create the folder of" << path;
        return Written::Failed;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed or
    // short write leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        qCWarning(lcWinsys) << "desktop entry: cannot write" << path << file.errorString();
        return Written::Failed;
    }
    return Written::Changed;
}

// The desktop's tool that reads a folder of ours again; missing tools are no failure.
void Refresh(const QString& tool, const QString& folder) {
    // When the hook answers true the launch counts as dealt with and no process is started.
    if (InterceptLaunch(LaunchRequest{QStringLiteral("Shell"), tool, {folder}}))
        return;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qCInfo(lcWinsys) << "desktop entry:" << tool << "is not installed";
        return;
    }
    QProcess process;
    // Error output joins normal output, so the warning below shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {folder});
    // Blocks the caller for up to 30 seconds. A tool still running then is killed when the process
    // object leaves the scope.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qCWarning(lcWinsys) << "desktop entry:" << tool << folder << "failed:" << process.errorString()
                            << process.readAll();
}

} // namespace

QString DesktopDataFolder() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is passed over, as if the variable were unset.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool InstallDesktopEntry(const QString& programPath) {
    const QString data = DesktopDataFolder();
    const QString applications = data + QStringLiteral("/applications");
    const QString mime = data + QStringLiteral("/mime");
    const Written entry =
        WriteIfDifferent(applications + QStringLiteral("/zx6.desktop"), DesktopFile(programPath));
    // Written even when the entry failed: the two files do not depend on each other.
    const Written types = WriteIfDifferent(mime + QStringLiteral("/packages/zx6.xml"), kMimeFile);
    if (types == Written::Changed)
        Refresh(QStringLiteral("update-mime-database"), mime);
    if (entry == Written::Changed)
        Refresh(QStringLiteral("update-desktop-database"), applications);
    // A failed refresh does not change the answer, which concerns the files alone.
    return entry != Written::Failed && types != Written::Failed;
}

} // namespace winsys
