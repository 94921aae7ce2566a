#pragma once
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs `f` in a child process under an unprivileged user and answers what it returned: the tests
// of permissions mean nothing under root, which reads and writes whatever the modes say. The
// folders the child uses must be open to others. "<no child>" when the process cannot be made.
inline std::string AsUnprivileged(const std::function<std::string()>& f) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "<no child>";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "<no child>";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = "<no privilege drop>";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0))
            out = f();
        [[maybe_unused]] const auto n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// Another process holding a base open, exclusively (or shared, for writing), until this object
// goes.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const QString& path, bool exclusive = true) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char ok = '0';
            try {
                auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, exclusive);
                ok = '1';
                [[maybe_unused]] const auto w = ::write(ready[1], &ok, 1);
                char c;
                while (::read(release[0], &c, 1) > 0) {
                }
            } catch (...) {
                [[maybe_unused]] const auto w = ::write(ready[1], &ok, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        held_ = ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
    }
    ~HeldElsewhere() {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Opens a folder (and the installation root with its drive table) to the unprivileged user.
inline void OpenToOthers(const QString& native) {
    QFile::setPermissions(native, QFile::Permissions(0x7777));
}

// A private data folder per test, named as the program names folders (Windows path, final "\").
class BasesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    BasesTest() {
        OpenToOthers(dir.path());
        OpenToOthers(fs::RootNativePath());
        OpenToOthers(fs::RootNativePath() + QStringLiteral("/drive_c"));
    }

    QString Folder() const { return fs::ToWindows(dir.path()) + QLatin1Char('\\'); }
    QString NativeOf(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString PathOf(const QString& name) const { return Folder() + name; }

    static db::DatabasePtr Open(const QString& path, bool exclusive = false, bool readOnly = false) {
        return db::DBEngine().DefaultWorkspace()->OpenDatabase(path, exclusive, readOnly);
    }
    static QByteArray Bytes(const QString& native) {
        QFile f(native);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What the sqlite3 shell prints for a query on the file, one row a line.
    static QString Sqlite(const QString& native, const QString& sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), native, sql});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
};
