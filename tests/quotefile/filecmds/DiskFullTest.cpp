// Saves on a cache drive that fills up: whatever step the full disk stops, the user is told that
// the disk is full, the program goes on with the quotation open and changed and its working copy
// kept, the scratch files of the failed save are gone, and the quotation's file is as it was.
#include "tests/support/OpenQuotationFixture.h"
#include "tests/support/SmallDisk.h"

#include "core/Wendrix_System.h"
#include "quotefile/CacheFolders.h"

#include <QDirIterator>

namespace {

using testsupport::ScriptLog;
using ui::TestScript;

class DiskFullTest : public testsupport::OpenQuotationFixture {
protected:
    // Every file of the disk but the filler, by its path from the disk's root.
    static QStringList FilesOn(const testsupport::SmallDisk& disk) {
        QStringList files;
        QDirIterator it(disk.NativeRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(disk.NativeRoot().size() + 1);
            // The filler, the environment's working file that the open quotation keeps, and the
            // database engine's journal of the working copy, which comes and goes with its
            // transactions.
            if (path != QLatin1String("filler.bin") && !path.startsWith(QLatin1String("TEMP/DATS")) &&
                !path.endsWith(QLatin1String("-journal")))
                files << path;
        }
        files.sort();
        return files;
    }
};

TEST_F(DiskFullTest, AFullCacheDriveIsNamedAndTheSaveFailsWithNothingLost) {
    testsupport::SmallDisk disk(u'D', 12);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    CacheDrive = QStringLiteral("D");
    TempFolder = QStringLiteral("D:\\TEMP\\");
    fs::MkDir(QStringLiteral("D:\\TEMP"));
    ASSERT_TRUE(ForMainOnly::CreateCacheFolders());

    const QString path = Folder + QStringLiteral("Plein.DVZ");
    testsupport::QuotationShape shape;
    shape.chapters = 4;
    shape.tasksPerChapter = 10;
    shape.lines = 4000;
    testsupport::BuildCompressedQuotation(path, testsupport::RealisticPricedContent(shape));
    AnswerZipWindow();
    Open(path);
    ASSERT_EQ(OpenCount(), 1) << ScriptLog();
    // As the opening left it, its comment naming the working copy.
    const QByteArray original = Bytes(path);
    Poste* w = Current();
    const QString working = CurrentSlot().QuotationFilePaths;
    ASSERT_TRUE(working.startsWith(QStringLiteral("D:\\CacheZXV\\"), Qt::CaseInsensitive))
        << working.toStdString();
    TestScript::ClearLog();

    // From no room at all to room for the settings but not for the archive.
    const int64_t levels[] = {0, 96 * 1024, 512 * 1024, 1024 * 1024, 1536 * 1024, 2048 * 1024, 3072 * 1024};
    int failures = 0;
    for (const int64_t left : levels) {
        SCOPED_TRACE(left);
        w->SetNeedToSave();
        const QStringList before = FilesOn(disk);
        disk.FillLeaving(left);
        clock_.Advance(2000);
        // Where the save stops is the disk's to say: its messages are taken as they come (each
        // has only an OK button), the compression window is answered when it shows.
        QStringList unexpected;
        TestScript::SetFailureHandler([&](const QString& failure) {
            if (!failure.startsWith(QStringLiteral("Unexpected MsgBox")))
                unexpected << failure;
        });
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        TestScript::SetFailureHandler([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char('\n')).toStdString();
        const QStringList told = TestScript::MessageTexts();
        TestScript::Reset();
        disk.Empty();
        // The program runs on with its quotation, whether the save went through or not.
        ASSERT_EQ(OpenCount(), 1);
        EXPECT_EQ(Current(), w);
        EXPECT_TRUE(fs::FileExists(working));
        if (ForMainOnly::LastSaveSucceeded) {
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
            continue;
        }
        ++failures;
        EXPECT_TRUE(told.join(QLatin1Char('\r')).contains(QStringLiteral("Le disque D: est plein.")))
            << told.join(QStringLiteral(" | ")).toStdString();
        for (const QString& m : told)
            EXPECT_FALSE(m.contains(QStringLiteral("va être fermé"))) << m.toStdString();
        EXPECT_NE(w->State().NeedToSave, 0);
        EXPECT_EQ(Bytes(path), original);
        EXPECT_EQ(FilesOn(disk), before);
        EXPECT_FALSE(WindowsLocked);
    }
    EXPECT_GE(failures, 2);

    // With room again the changes reach the quotation's file.
    w->SetNeedToSave();
    clock_.Advance(2000);
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_TRUE(ForMainOnly::LastSaveSucceeded) << ScriptLog();
    EXPECT_NE(Bytes(path), original);
    CloseWindow(w);
}

} // namespace
