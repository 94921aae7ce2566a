#pragma once
// The installation root as a start-up sees it: the system, temporary and program folders, the
// program file in the program folder, no settings file; every stop of the program unwinds as an
// exception instead of ending the test process.
#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Regional.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace startuptest {

struct ProgramEnded {
    int exitCode;
};

inline void MakeFolders(const QString& windowsFolder) {
    QString path;
    for (const QString& part : windowsFolder.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        path += part + QLatin1Char('\\');
        if (path.size() > 3 && !fs::FolderExists(path))
            fs::MkDir(path.left(path.size() - 1));
    }
}

inline void RemoveIfThere(const QString& path) {
    if (fs::FileExists(path))
        fs::Kill(path);
}

// A file of the given lines (CR LF after each), written as the program writes its files.
inline void WriteLines(const QString& path, const QStringList& lines) {
    fs::WriteTextLines(path, lines);
}

// The 78 lines of a complete settings file of the running program folder, for tests that change
// a few of them.
inline QStringList CompleteSettings() {
    QStringList lines = fs::SplitLines(QString::fromLatin1(
        fs::ReadAllBytesNative(QStringLiteral(ZX6_INSTALL_DATA_DIR) + QStringLiteral("/DURUDI6.INI"))));
    return lines;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        regional_.emplace(basic::RegionalSettings::French());
        Wendrix::SetEndProgramHandler([](int code) { throw ProgramEnded{code}; });
        SystemFolder = winsys::SystemFolder();
        TempFolder = winsys::TempFolder();
        MakeFolders(SystemFolder);
        MakeFolders(QStringLiteral("C:\\ZX6\\"));
        AppPath = QStringLiteral("C:\\ZX6");
        if (!fs::FileExists(QStringLiteral("C:\\ZX6\\ZX6.EXE")))
            WriteLines(QStringLiteral("C:\\ZX6\\ZX6.EXE"), {QStringLiteral("program")});
        for (const char* name : {"DURUDI6.INI", "DURUDI6.TMP", "ZXWINV5.INI", "ZXTryWrt.TMP"})
            RemoveIfThere(SystemFolder + QString::fromLatin1(name));
        RemoveIfThere(QStringLiteral("C:\\ZX6\\DURUDI6.INI"));
        CommandLine.clear();
        LastVersionSeen = QStringLiteral("0");
        SettingsVersion.clear();
    }
    void TearDown() override {
        Wendrix::SetEndProgramHandler({});
        regional_.reset();
    }

    QString SettingsPath() const { return SystemFolder + QStringLiteral("DURUDI6.INI"); }
    QStringList SettingsOnDisk() const { return fs::ReadTextLines(SettingsPath()); }
    QByteArray SettingsBytes() const { return fs::ReadAllBytes(SettingsPath()); }

    std::optional<basic::ScopedRegional> regional_;
};

// Runs a step that must stop the program, and tells whether it did.
template <typename F>::testing::AssertionResult Stops(F&& step) {
    try {
        step();
    } catch (const ProgramEnded&) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the program went on";
}

} // namespace startuptest
