// The report generator writes into the program folder, the user's folders and the system folder
// of the installation root that every test of this binary shares (profiles, markers, the lock,
// the hand-over, exported workbooks, settings), and its start replaces process-wide values with
// the hand-over's (the folders, the decimal separator, the prices-to-recalculate flag). What one
// test leaves changes what the next one reads, so each test gets back the root and those values
// exactly as it found them: a file it added goes, one it changed or removed comes back. This runs
// after the test's own tear-down and after the dialog script's last turn of the event loop, when
// the windows and their files are let go.
#include "core/Globals.h"
#include "platform/fs/Drives.h"
#include "reportgen/engine/ReportGenEngine.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class TestIsolation final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        // The drive table and the drives' folders are the file layer's own, made at its first use
        // and remembered by the process: they belong to the root every test starts from.
        fs::DriveTable::Current();
        values_.Pair([](auto& saved, const auto& now) { saved = now; });
        folders_.clear();
        files_.clear();
        for (const Entry& e : Entries()) {
            if (e.isFolder) {
                folders_ << e.path;
                continue;
            }
            QFile f(e.path);
            files_.insert(e.path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        values_.Pair([](const auto& saved, auto& now) { now = saved; });
        QList<Entry> now = Entries();
        // Deepest first, so that a folder is emptied before it goes.
        std::sort(now.begin(), now.end(), [](const Entry& a, const Entry& b) { return a.path > b.path; });
        for (const Entry& e : now) {
            if (e.isFolder && !folders_.contains(e.path))
                QDir(e.path).removeRecursively();
            else if (!e.isFolder && !files_.contains(e.path))
                QFile::remove(e.path);
        }
        for (const QString& folder : std::as_const(folders_))
            QDir().mkpath(folder);
        for (auto i = files_.cbegin(); i != files_.cend(); ++i) {
            QFile f(i.key());
            if (f.open(QIODevice::ReadOnly) && f.readAll() == i.value())
                continue;
            f.close();
            QFile::remove(i.key());
            QFile out(i.key());
            if (!out.open(QIODevice::WriteOnly) || out.write(i.value()) != i.value().size())
                ADD_FAILURE() << "The installation root could not be given back: " << i.key().toStdString();
        }
    }

private:
    // The values the generator's start and its reading of the hand-over replace.
    struct Values {
        PassThroughReportGen::ReportHandOver handOver;
        QString programFolder, tempFolder, systemFolder, decimalSeparator;
        std::array<QString, 11> dataPaths;
        QString programFolderAtStart, tempFolderAtStart, fileDialogFolder;
        bool loadAnomalyShown = false;
        int32_t minuteExtendColor = 0;
        QString minuteFontName;
        int16_t minuteFontSize = 0;

        // Each saved value with the process-wide one it keeps.
        template <class F>
        void Pair(F f) {
            f(handOver, HandOver);
            f(programFolder, ProgramFolder);
            f(tempFolder, TempFolder);
            f(systemFolder, SystemFolder);
            f(decimalSeparator, DecimalSeparator);
            f(dataPaths, DataPaths);
            f(programFolderAtStart, ProgramFolderAtStart);
            f(tempFolderAtStart, TempFolderAtStart);
            f(fileDialogFolder, FileDialogFolder);
            f(loadAnomalyShown, LoadAnomalyShown);
            f(minuteExtendColor, DefaultMinuteExtendColor);
            f(minuteFontName, DefaultMinuteFontName);
            f(minuteFontSize, DefaultMinuteFontSize);
        }
    };
    struct Entry {
        QString path;
        bool isFolder;
    };
    static QList<Entry> Entries() {
        QList<Entry> entries;
        QDirIterator it(qEnvironmentVariable("ZX6_ROOT"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            entries.push_back({it.filePath(), it.fileInfo().isDir() && !it.fileInfo().isSymLink()});
        }
        return entries;
    }

    Values values_;
    QStringList folders_;
    QMap<QString, QByteArray> files_;
};

// Appended before the main's own listeners: the end of a test reaches it after them.
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestIsolation);
    return true;
}();

} // namespace
