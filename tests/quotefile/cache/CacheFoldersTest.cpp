/*
 * Tests the folders that keep copies of quotations: how they are purged, how a window lists,
 * erases and restores their files, and how the settings window changes the limits. Age decides
 * what a purge deletes and how the lists are ordered, so the fixture writes each file with a
 * chosen modification time. An open quotation is no more than a path in slot 0, which is enough to
 * protect its copy. Answers to dialogs are queued before the click that raises them, and the log
 * of messages is checked afterwards.
 */
#include "quotefile/CacheFolders.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "quotefile/CacheListing.h"
#include "quotefile/forms/AdvancedCache.h"
#include "quotefile/forms/CacheContents.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Empty cache folders on drive C: and no open quotation.
class CacheTest : public ::testing::Test {
protected:
    // Some tests call this again for each of their cases, so it has to bring back empty folders
    // and the default limit every time.
    void SetUp() override {
        CacheDrive = QStringLiteral("C");
        CacheFilesToKeep = 50;
        ForMainOnly::ResetQuotationSlots();
        for (int16_t f = 0; f < 3; ++f)
            QDir(fs::ToNative(ForMainOnly::CacheFolderPath(f))).removeRecursively();
        // The folders were removed just before, so they must be created again before a file can be
        // put into them.
        ASSERT_TRUE(ForMainOnly::CreateCacheFolders());
        QDir().mkpath(fs::ToNative(QStringLiteral("C:\\DEVIS")));
        QuotationFolder = QStringLiteral("C:\\DEVIS\\");
    }

    // A file of a cache folder, last changed at the given moment.
    static QString Put(int16_t folder, const QString& name, const QDateTime& changed,
                       const QByteArray& bytes = "data") {
        // The folder path ends with its separator, as the name is appended directly.
        const QString path = ForMainOnly::CacheFolderPath(folder) + name;
        QFile f(fs::ToNative(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Stamped after the data is on disk, so that the last write does not move the time.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
        return path;
    }
    static QStringList Files(int16_t folder) {
        QStringList names = QDir(fs::ToNative(ForMainOnly::CacheFolderPath(folder))).entryList(QDir::Files);
        // Sorted so that a comparison does not depend on the order in which the folder is read.
        names.sort();
        return names;
    }
    // Counts from 8:00 on a fixed day. A negative number gives an earlier time: -100 is 6:20 on
    // the same day.
    static QDateTime At(int minutes) {
        return QDateTime(QDate(2026, 12, 14), QTime(8, 0)).addSecs(60 * minutes);
    }
};

TEST_F(CacheTest, ThePurgeKeepsTheNewestFiles) {
    struct Case {
        int files;
        int kept;
    };
    // Sixty files exceed the limit by ten; fifty meet it exactly and must all stay.
    for (const Case& c : {Case{60, 50}, Case{50, 50}}) {
        SetUp();
        // Named against their age, so that a purge by name would keep the wrong ones.
        for (int i = 0; i < c.files; ++i)
            Put(ForMainOnly::CacheFolderLastSave,
                QStringLiteral("Q%1.dvz").arg(99 - i, 2, 10, QLatin1Char('0')), At(i));
        // Older than all the copies, yet neither deleted nor counted among the fifty, hence the
        // kept number plus one below.
        Put(ForMainOnly::CacheFolderLastSave, QStringLiteral("note.txt"), At(-100));

        ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderLastSave);

        const QStringList left = Files(ForMainOnly::CacheFolderLastSave);
        EXPECT_EQ(left.size(), c.kept + 1);
        EXPECT_TRUE(left.contains(QStringLiteral("note.txt")));
        // The newest files have the highest i. Out of sixty, those from 10 to 59 stay, named Q89
        // down to Q40.
        for (int i = c.files - c.kept; i < c.files; ++i)
            EXPECT_TRUE(left.contains(QStringLiteral("Q%1.dvz").arg(99 - i, 2, 10, QLatin1Char('0')))) << i;
    }
}

TEST_F(CacheTest, TheNumberOfFilesKeptIsBroughtIntoItsRange) {
    struct Case {
        int16_t setting;
        int16_t used;
    };
    // A limit below 20 becomes 20 and one above 99 becomes 99; the bounds themselves stay as they
    // are.
    for (const Case& c : {Case{5, 20}, Case{150, 99}, Case{20, 20}, Case{99, 99}}) {
        SetUp();
        CacheFilesToKeep = c.setting;
        // More files than the highest limit allows, so each case has something to delete.
        for (int i = 0; i < 110; ++i)
            Put(ForMainOnly::CacheFolderRecover, QStringLiteral("R%1.DVZ").arg(i, 3, 10, QLatin1Char('0')),
                At(i));
        ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderRecover);
        EXPECT_EQ(Files(ForMainOnly::CacheFolderRecover).size(), c.used) << c.setting;
        // The purge also writes the corrected limit back to the global setting.
        EXPECT_EQ(CacheFilesToKeep, c.used);
    }
}

TEST_F(CacheTest, ThePurgeSparesTheFilesOfOpenQuotationsAndLiveLockFiles) {
    // Of 25 copies the oldest is open and does not count towards the limit. The newest 20 of the
    // other 24 stay, which deletes C01 to C04 and leaves 21 files.
    CacheFilesToKeep = 20;
    for (int i = 0; i < 25; ++i)
        Put(ForMainOnly::CacheFolderCache, QStringLiteral("C%1~12345.dev").arg(i, 2, 10, QLatin1Char('0')),
            At(i));
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationSlotInUse = true;
    // The oldest copy belongs to an open quotation (named in another case than on disk).
    slot.QuotationFilePaths = QStringLiteral("c:\\cachezxv\\C00~12345.DEV");
    // A lock file that belongs to no open quotation, so the purge removes it.
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Stale.dev.ldb"), At(0));

    ForMainOnly::PurgeBackupFolder(ForMainOnly::CacheFolderCache);

    const QStringList left = Files(ForMainOnly::CacheFolderCache);
    EXPECT_EQ(left.size(), 21);
    EXPECT_TRUE(left.contains(QStringLiteral("C00~12345.dev")));
    EXPECT_FALSE(left.contains(QStringLiteral("C01~12345.dev")));
    EXPECT_FALSE(left.contains(QStringLiteral("Stale.dev.ldb")));
}

// A stopped copy has a tilde and five digits before the extension dev, in either case. Four digits
// or the extension dvz do not qualify, while an empty name before the tilde does.
TEST(CacheEntries, StoppedCopiesAndRestoreNames) {
    // This test has no fixture to empty the slots for it.
    ForMainOnly::ResetQuotationSlots();
    struct Case {
        const char* name;
        bool stopped;
    };
    for (const Case& c :
         {Case{"Rue~37800.dev", true}, Case{"RUE~37800.DEV", true}, Case{"Rue~3780.dev", false},
          Case{"Rue~37800.dvz", false}, Case{"~37800.dev", true}})
        EXPECT_EQ(ForMainOnly::IsStoppedCopy(QString::fromUtf8(c.name)), c.stopped) << c.name;

    // A list entry is the file's name followed by a remark in brackets and a second extension.
    // Cutting the remark off gives back the name to look for on disk.
    const QString decorated =
        QStringLiteral("rue~37800.dev (fermé sur anomalie - dernière ouverture le 14-12-26 a 10-30-05).dev");
    EXPECT_EQ(CacheListing::FileNameOfEntry(decorated), QStringLiteral("rue~37800.dev"));
    EXPECT_EQ(CacheListing::FileNameOfEntry(QStringLiteral("plain.dev")), QStringLiteral("plain.dev"));

    struct Proposal {
        const char* file;
        const char* proposed;
    };
    // The proposal drops the remark, then the tilde with its digits, and ends in DEV, so
    // rue~37800.dev becomes rue.DEV. A name with nothing to remove comes back unchanged, its lower
    // case extension included.
    for (const Proposal& p :
         {Proposal{"rue~37800.dev", "rue.DEV"},
          Proposal{"rue.dvz (fermé en sauvegardant le 14-12-26 a 10-35-00).dev", "rue.DEV"},
          Proposal{"rue.dev (fermé en sauvegardant le 14-12-26 a 10-35-00).dev", "rue.DEV"},
          Proposal{"devis.dev", "devis.dev"}})
        EXPECT_EQ(CacheListing::ProposedRestoreName(QString::fromUtf8(p.file)), QString::fromUtf8(p.proposed))
            << p.file;
}

TEST_F(CacheTest, TheCacheWindowListsCopiesNewestFirstAndDecoratesStoppedOnes) {
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Rue~37800.dev"),
        QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)));
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Later.DEV"),
        QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    // This copy is open in slot 0, so neither it nor its lock file is listed. With a.b left out as
    // well, two of the five files in the folder remain.
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Open~11111.dev"), At(0));
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Open~11111.dev.LDB"), At(0));
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("a.b"), At(0));
    Put(ForMainOnly::CacheFolderLastSave, QStringLiteral("b.dvz"), At(1));
    Put(ForMainOnly::CacheFolderLastSave, QStringLiteral("A.dvz"), At(2));
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationSlotInUse = true;
    slot.QuotationFilePaths = QStringLiteral("C:\\CacheZXV\\Open~11111.dev");

    CacheContents window;
    window.FillLists();

    ASSERT_EQ(window.List1->ListCount(), 2);
    // The cache list shows names in lower case, whereas the list of last saves keeps the case
    // found on disk.
    EXPECT_EQ(window.List1->List(0), QStringLiteral("later.dev"));
    EXPECT_EQ(
        window.List1->List(1),
        QStringLiteral("rue~37800.dev (fermé sur anomalie - dernière ouverture le 14-12-26 a 10-30-05).dev"));
    EXPECT_EQ(window.List3->List(0), QStringLiteral("A.dvz"));
    EXPECT_EQ(window.List3->List(1), QStringLiteral("b.dvz"));
    // Nothing was put into the Recover folder, and this list is disabled.
    EXPECT_FALSE(window.List2->isEnabled());
    EXPECT_EQ(window.SSTab1->Tab(), 0);
    EXPECT_TRUE(testsupport::NoMessageShown());

    // Erasing the decorated entry deletes the file behind it.
    window.List1->SetListIndex(1);
    ui::TestScript::Answer(ui::vbYes);
    window.Command1_Click();
    const auto* asked = ui::TestScript::FindMessageStartingWith(
        QStringLiteral("Etes-vous sûr de vouloir détruire le fichier rue~37800.dev"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->titleKind(), ui::TitleKind::Empty);
    // The second button is the default, so the deletion is not what the Enter key confirms.
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    EXPECT_FALSE(fs::FileExists(QStringLiteral("C:\\CacheZXV\\Rue~37800.dev")));
    EXPECT_TRUE(fs::FileExists(QStringLiteral("C:\\CacheZXV\\Open~11111.dev")));
    ASSERT_EQ(window.List1->ListCount(), 1);
    // The selection goes back to where the erased entry stood, or the one before.
    EXPECT_EQ(window.List1->ListIndex(), 0);
}

TEST_F(CacheTest, RestoringACacheCopyRefusesATakenNameAndCopiesOtherwise) {
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Rue~37800.dev"), At(5), "the copy");
    // Only the extension differs from the name given below, and that must be enough for the name
    // to count as taken.
    QFile taken(fs::ToNative(QStringLiteral("C:\\DEVIS\\Rue.DVZ")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    CacheContents window;
    window.FillLists();
    ASSERT_EQ(window.List1->ListCount(), 1);
    window.List1->SetListIndex(0);

    // The dialog asks before creating a file, then the window answers.
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\Rue.dev")});
    // The first answer goes to the dialog's question about creating a file, the second to the
    // window's warning.
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    window.Command2_Click();
    const auto* warned =
        ui::TestScript::FindMessage(QStringLiteral("Un fichier C:\\DEVIS\\Rue.DVZ existe déjà.") + CRLF +
                                    CRLF + QStringLiteral("Donnez un autre nom au fichier restauré SVP !"));
    ASSERT_NE(warned, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(warned->icon, ui::vbExclamation);
    EXPECT_FALSE(fs::FileExists(QStringLiteral("C:\\DEVIS\\Rue.dev")));
    // The first logged item is the file dialog, which opens with the name derived from the list
    // entry.
    EXPECT_EQ(ui::TestScript::Log().front().defaultText, QStringLiteral("rue.DEV"));
    // The button stays usable after a refusal, so that the user can try another name.
    EXPECT_TRUE(window.Command2->isEnabled());

    // Without this, the messages of the refused attempt would still be in the log when the second
    // one is checked.
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerPaths({QStringLiteral("C:\\DEVIS\\Autre.dvz")});
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    window.Command2_Click();
    // The name was given with the extension dvz, but the restored file is written with DEV.
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier C:\\DEVIS\\Autre.DEV a été récupéré.")));
    QFile restored(fs::ToNative(QStringLiteral("C:\\DEVIS\\Autre.DEV")));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    // The contents written at the start show that the file is the cache copy and not an empty new
    // one.
    EXPECT_EQ(restored.readAll(), QByteArray("the copy"));
}

TEST_F(CacheTest, TheCacheWindowClosesWhenAFolderIsMissingOrNothingIsLeft) {
    {
        CacheContents window;
        ui::TestScript::Answer(ui::vbOK);
        window.FillLists();
    }
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Aucun fichier à récupérer n'est disponible !")));

    ui::TestScript::ClearLog();
    // The other two folders are still there, so one missing folder is enough, and the message
    // names it.
    QDir(fs::ToNative(ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderRecover))).removeRecursively();
    CacheContents window;
    ui::TestScript::Answer(ui::vbOK);
    window.FillLists();
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Créez un répertoire 'Recover' !")));
}

TEST_F(CacheTest, ErasingAllFilesOfTheCacheLeavesThoseInUse) {
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("One.DEV"), At(1));
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Two~22222.dev"), At(2));
    Put(ForMainOnly::CacheFolderCache, QStringLiteral("Mine~33333.dev"), At(3));
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationSlotInUse = true;
    // This copy belongs to the open quotation and must survive the erasing of all files.
    slot.QuotationFilePaths = QStringLiteral("C:\\CacheZXV\\Mine~33333.dev");

    CacheContents window;
    window.FillLists();
    // Yes confirms the erasing. OK answers the message that nothing is left to recover, which
    // appears although the open copy is still on disk.
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    window.Command3_Click();

    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral(
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le cache disque ?")));
    EXPECT_EQ(Files(ForMainOnly::CacheFolderCache), QStringList{QStringLiteral("Mine~33333.dev")});
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Aucun fichier à récupérer n'est disponible !")));
}

// A delay goes to the first entry long enough for it: 30 seconds to entry 0, 31 to entry 1
// together with 60. Anything above 600 goes to entry 6. Zero and negative delays take entry 2, the
// same as 120 seconds.
TEST(AdvancedCacheDelays, EachDelayFallsOnItsEntry) {
    struct Case {
        int32_t seconds;
        int index;
    };
    for (const Case& c :
         {Case{-5, 2}, Case{0, 2}, Case{1, 0}, Case{30, 0}, Case{31, 1}, Case{60, 1}, Case{120, 2},
          Case{121, 3}, Case{300, 4}, Case{600, 5}, Case{601, 6}, Case{10000, 6}})
        EXPECT_EQ(AdvancedCache::DelayIndexOf(c.seconds), c.index) << c.seconds;
    // The way back from text to seconds: the entry for never stands for 10000 seconds, and a text
    // that is not recognised gives 120.
    EXPECT_EQ(AdvancedCache::SecondsOfDelay(QStringLiteral("Jamais")), 10000);
    EXPECT_EQ(AdvancedCache::SecondsOfDelay(QStringLiteral("5 minutes")), 300);
    EXPECT_EQ(AdvancedCache::SecondsOfDelay(QStringLiteral("autre")), 120);
}

TEST_F(CacheTest, ValidatingTheSettingsKeepsAnUntypedCountAndWritesTheSettingsFile) {
    // A folder of the test's own, where the settings file is expected at the end.
    SystemFolder = QStringLiteral("C:\\SETTINGS\\");
    QDir().mkpath(fs::ToNative(SystemFolder));
    // Both settings are out of range on purpose and set before the window is built, because it
    // fills its controls from them: 150 shows as 99 and a delay of 0 as two minutes.
    CacheFilesToKeep = 150;
    IdleDisconnectDelay = 0;

    AdvancedCache window;
    EXPECT_EQ(window.Text1->Text(), QStringLiteral("99"));
    EXPECT_EQ(window.Combo2->Text(), QStringLiteral("2 minutes"));
    ASSERT_GE(window.Combo1->ListCount(), 1);
    EXPECT_EQ(window.Combo1->Text(), QStringLiteral("Disque local : C:\\"));

    // With the box emptied, validating must keep the 99 it showed, and not fall back to 150 or to
    // the lower bound of 20.
    window.Text1->SetText(QString());
    // Entry 6 is the one for never, which is saved as 10000 seconds.
    window.Combo2->SetListIndex(6);
    window.Command1_Click();

    EXPECT_EQ(CacheFilesToKeep, 99);
    EXPECT_EQ(IdleDisconnectDelay, 10000);
    EXPECT_EQ(CacheDrive, QStringLiteral("C"));
    EXPECT_TRUE(fs::FileExists(SystemFolder + QStringLiteral("DURUDI6.INI")));
}

} // namespace
