#pragma once
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Folders.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_SaveAs.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testsupport {

// The main window with its file commands on the manual clock, a folder of quotations and the
// cache folders on drive C, for tests that work on an open quotation.
class OpenQuotationFixture : public ::testing::Test {
protected:
    static inline const QString CR = QStringLiteral("\r");
    static inline const QString Folder = TestQuotationFolder;
    static inline const QString Cache = TestCacheFolder;

    void SetUp() override {
        program_.emplace([this] { return freeMegabytes_; });
        main_ = &program_->Main();
    }
    void TearDown() override {
        main_ = nullptr;
        program_.reset();
    }

    // The main window loaded as the program starts: the copy buffers opened or read back.
    void StartProgram() {
        main_->MDIForm_Load();
        ui::TestScript::ClearLog();
    }
    // The program ended, the copy buffers it held let go.
    void EndProgram() {
        main_ = nullptr;
        program_.reset();
        BufferRecordset.reset();
        BufferDatabase.reset();
    }
    // A second program run on the same folders, loaded.
    void RestartProgram() {
        EndProgram();
        program_.emplace([this] { return freeMegabytes_; });
        main_ = &program_->Main();
        StartProgram();
    }

    static void AnswerZipWindow() { AnswerCompressionWindow(); }
    static Poste* Current() { return CurrentQuotationWindow(); }
    static const QuotationSlot& CurrentSlot() { return ForMainOnly::Slot(CurrentQuotationSlot); }
    static int OpenCount() { return OpenQuotationCount(); }
    // A new quotation, not saved yet: an uncompressed working copy of a .DEV.
    Poste* NewQuotation(const QString& name) {
        ui::TestScript::AnswerPaths({Folder + name});
        ui::TestScript::Answer(ui::vbYes);
        main_->MnuFileItem_Click(1);
        return OpenCount() ? Current() : nullptr;
    }
    // A new quotation saved once: a .DVZ whose comment names its working copy.
    QString SavedCompressed(const QString& name) {
        Poste* w = NewQuotation(name + QStringLiteral(".dev"));
        EXPECT_NE(w, nullptr);
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        return Folder + name + QStringLiteral(".DVZ");
    }
    void Open(const QString& path) {
        main_->FileToOpen = path;
        main_->MnuFileItem_Click(11);
    }
    // The window closed by its file command, its changes given up.
    static void CloseWindow(Poste* w) {
        w->State().NeedToSave = 0;
        w->MnuFileItem_Click(3);
        ui::DoEvents();
        EXPECT_EQ(OpenCount(), 0) << ScriptLog();
        ui::TestScript::ClearLog();
    }
    // The archive's comment, read while the window lets go of its lock for a moment.
    static QString CommentUnlocked(const QString& archive) {
        Current()->ReleaseQuotationFileLock();
        const QString comment = Compression::GetCommentInZip(archive);
        Current()->TakeQuotationFileLock(archive, true);
        return comment;
    }
    static std::optional<QString> TextOption(const QString& path, const QString& label) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const std::optional<QString> value = ForMainOnly::GetQuotationTextOption(*d, label);
        d->Close();
        return value;
    }
    static double Option(const QString& path, const QString& label) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const double value = ForMainOnly::GetQuotationOptionIn(*d, label);
        d->Close();
        return value;
    }
    static int Rows(const QString& path, const QString& table, const QString& where = QString(),
                    const QVariantList& params = {}) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const db::RecordsetPtr r =
            d->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                 (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                             db::dbOpenSnapshot, params);
        const int n = r->Fields(0).Value().toInt();
        r->Close();
        d->Close();
        return n;
    }
    static void Execute(const QString& path, const QString& sql, const QVariantList& params = {}) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
        d->Execute(sql, params);
        d->Close();
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(fs::ToNative(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList FilesIn(const QString& folder) {
        QStringList names;
        for (QString n = fs::Dir(folder + QStringLiteral("*.*")); !n.isEmpty(); n = fs::Dir())
            names << n;
        return names;
    }

    basic::ScopedTestClock clock_{QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0))};
    // What the cache drive reports free, in megabytes.
    int32_t freeMegabytes_ = 5000;
    std::optional<ProgramUnderTest> program_;
    MDIZX* main_ = nullptr;
};

} // namespace testsupport
