#include "platform/winsys/Install.h"

#include "platform/basic/Error.h"
#include "platform/fs/Drives.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Log.h"
#include "platform/winsys/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsys {

namespace {

constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString MakeFolder(const QString& windowsPath) {
    const QString native = fs::ToNative(windowsPath);
    if (!QDir().mkpath(native))
        basic::Raise(basic::err::PathFileAccessError,
                     QStringLiteral("Impossible de créer le dossier %1").arg(native));
    return native;
}

// Creates the file only when no entry of that name exists (O_EXCL), so that a file of the user's
// is never replaced, not even by a second program starting at the same moment.
bool CreateNewFile(const QString& nativePath, const QByteArray& contents, mode_t mode) {
    const QByteArray name = QFile::encodeName(nativePath);
    const QByteArray temporary = name + ".install-" + QByteArray::number(QCoreApplication::applicationPid());
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < contents.size()) {
        const ssize_t n =
            ::write(fd, contents.constData() + done, static_cast<size_t>(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ::fchmod(fd, mode) == 0 && ok;
    ::close(fd);
    // link() refuses an existing name: the whole file appears at once or not at all.
    ok = ok && ::link(temporary.constData(), name.constData()) == 0;
    ::unlink(temporary.constData());
    return ok;
}

bool EntryExists(const QString& nativePath) {
    const QFileInfo info(nativePath);
    return info.exists() || info.isSymLink();
}

// The folders of quotations and bases that the default settings name (their first twelve lines)
// are laid out as an installer does, so that a new user can create bases at once; only those
// inside the program folder, and never anything else.
void LayDefaultFolders(const QString& defaultSettings, const QString& programFolder) {
    QFile settings(defaultSettings);
    if (!settings.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    for (int line = 0; line < 12 && !settings.atEnd(); ++line) {
        const QString folder = QString::fromLatin1(settings.readLine()).trimmed();
        if (!folder.startsWith(programFolder, Qt::CaseInsensitive) || folder.contains(QStringLiteral("..")))
            continue;
        try {
            const QString native = fs::ToNative(folder);
            if (!EntryExists(native) && !QDir().mkpath(native))
                qCWarning(lcWinsys) << "default folder" << native << "not laid out";
        } catch (const basic::Error& e) {
            qCWarning(lcWinsys) << "default folder" << folder << "not laid out:" << e.what();
        }
    }
}

void CopyDefaultFiles(const QString& programFolder) {
    QString source = qEnvironmentVariable("ZX6_INSTALL_DATA");
    if (source.isEmpty())
        source = QStringLiteral(ZX6_INSTALL_DATA_DIR);
    const QDir sourceDir(source);
    if (!sourceDir.exists()) {
        qCWarning(lcWinsys) << "no default files in" << source;
        return;
    }
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QString relative = sourceDir.relativeFilePath(file);
        // The report files are read from the program folder itself, where the report list names them.
        if (relative.startsWith(QLatin1String("reports/")))
            relative = relative.mid(8);
        QString target;
        try {
            target = fs::ToNative(programFolder + QString(relative).replace(u'/', u'\\'));
        } catch (const basic::Error& e) {
            qCWarning(lcWinsys) << "default file" << relative << "not laid out:" << e.what();
            continue;
        }
        if (EntryExists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || !CreateNewFile(target, in.readAll(), 0644))
            qCWarning(lcWinsys) << "default file" << relative << "not copied to" << target;
    }
    LayDefaultFolders(sourceDir.filePath(QStringLiteral("DURUDI6.INI")), programFolder);
}

QString FindBuiltProgram(const QString& name) {
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("ZX6_PROGRAM_DIR");
    if (!fromEnvironment.isEmpty()) {
        folders << fromEnvironment;
    } else {
        const QString here = QCoreApplication::applicationDirPath();
        folders << here << here + QStringLiteral("/../apps") << here + QStringLiteral("/..");
    }
    for (const QString& folder : folders) {
        const QFileInfo info(folder + u'/' + name);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

// A link of ours whose target has gone (a moved build tree) is laid out again; anything else
// that holds the name stays as it is.
void LayLink(const QString& windowsPath, const QString& target) {
    if (target.isEmpty())
        return;
    QString native;
    try {
        native = fs::ToNative(windowsPath);
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "link" << windowsPath << "not laid out:" << e.what();
        return;
    }
    const QFileInfo info(native);
    if (info.isSymLink()) {
        if (info.exists())
            return;
        QFile::remove(native);
    } else if (info.exists()) {
        return;
    }
    if (!QFile::link(target, native))
        qCWarning(lcWinsys) << "link" << native << "->" << target << "not laid out";
}

QString FirstCalculator() {
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The office programs are reached at the default paths the program knows; on Linux a two-line
// wrapper there starts the office suite's matching application, when one is installed.
void LayOfficeWrapper(const QString& windowsPath, const char* application) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        return;
    try {
        const QString native = fs::ToNative(windowsPath);
        if (EntryExists(native))
            return;
        QDir().mkpath(QFileInfo(native).absolutePath());
        CreateNewFile(native,
                      QStringLiteral("#!/bin/sh\nexec \"%1\" %2 \"$@\"\n")
                          .arg(office, QString::fromLatin1(application))
                          .toUtf8(),
                      0755);
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "wrapper" << windowsPath << "not laid out:" << e.what();
    }
}

} // namespace

QString DefaultProgramFolder() {
    return QStringLiteral("C:\\ZX6\\");
}

void EnsureInstallRoot() {
    const QString root = fs::RootNativePath();
    if (!QDir(root).exists()) {
        if (!QDir().mkpath(root))
            basic::Raise(basic::err::PathFileAccessError,
                         QStringLiteral("Impossible de créer le dossier %1").arg(root));
        QFile::setPermissions(root, kPrivateFolder);
    }
    // Reading the drive table writes its default file when there is none.
    fs::DriveTable::Current();

    const QString registry = UserRegistryPath();
    if (!EntryExists(registry))
        CreateNewFile(
            registry,
            QStringLiteral(
                "; Registre de ZX6 : une section par clé, une ligne nom=type:donnée par valeur.\r\n")
                .toUtf8(),
            0600);

    MakeFolder(WindowsFolder());
    MakeFolder(SystemFolder());
    const QString temp = MakeFolder(TempFolder());
    QFile::setPermissions(temp, kPrivateFolder);
    const QString program = DefaultProgramFolder();
    MakeFolder(program);

    CopyDefaultFiles(program);

    LayLink(program + QStringLiteral("ZX6.EXE"), FindBuiltProgram(QStringLiteral("ZX6")));
    LayLink(program + QStringLiteral("ZX6RGN.EXE"), FindBuiltProgram(QStringLiteral("ZX6RGN")));
    LayLink(WindowsFolder() + QStringLiteral("Calc.exe"), FirstCalculator());

    const QString wordView = fs::ToNative(program + QStringLiteral("WordView.exe"));
    if (!EntryExists(wordView))
        CreateNewFile(wordView, "#!/bin/sh\nexec xdg-open \"$@\"\n", 0755);

    const QString officeFolder = QStringLiteral("C:\\Program Files\\Microsoft Office\\Office\\");
    LayOfficeWrapper(officeFolder + QStringLiteral("EXCEL.EXE"), "--calc");
    LayOfficeWrapper(officeFolder + QStringLiteral("WINWORD.EXE"), "--writer");
}

} // namespace winsys
