/*
 * Exercises the list of recently opened quotations, its menu entries, the shortening of long paths
 * and the dialog that picks default files. The list tests put a path into slot 0, call
 * AddToRecentFiles and read back the four entries, which are kept in a private profile that the
 * fixture resets before each test. The dialog test works on global settings such as
 * MasterQuotationFile and UseMasterQuotation, and queues its scripted answers before the action
 * that needs them.
 */
#include "quotefile/RecentFiles.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Profile.h"
#include "quotefile/forms/DefaultFile.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using ForMainOnly::RecentFileEntry;

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForMainOnly::ResetQuotationSlots();
        // Entries left in the profile by an earlier test would shift the order expected below.
        for (int n = 1; n <= 4; ++n)
            winsys::WritePrivateProfileString(ForMainOnly::RecentFilesSection,
                                              QStringLiteral("RecentFile%1").arg(n), QString(),
                                              ForMainOnly::RecentFilesProfile);
    }
    void TearDown() override { ForMainOnly::ResetQuotationSlots(); }
    static void MakeCurrent(const QString& path, bool compressed) {
        QuotationSlot& s = ForMainOnly::Slot(0);
        // The working path differs from the original one on purpose: the entries checked below
        // must come from the original, not from the copy in the cache.
        s.QuotationFilePaths = QStringLiteral("C:\\CacheZXV\\x~00001.dev");
        s.QuotationOriginalPaths = path;
        s.QuotationIsCompressed = compressed;
        CurrentQuotationSlot = 0;
        ForMainOnly::AddToRecentFiles();
    }
    static QStringList Entries() {
        return {RecentFileEntry(1), RecentFileEntry(2), RecentFileEntry(3), RecentFileEntry(4)};
    }
};

TEST_F(RecentFilesTest, TheListRotatesWithoutRepeatingAnEntry) {
    for (const char* name : {"A", "B", "C", "D"})
        MakeCurrent(QStringLiteral("C:\\Devis\\%1.dvz").arg(QLatin1String(name)), true);
    // The newest file comes first, and the path is lower-cased after the drive letter, so
    // C:\Devis\D.dvz is listed as C:\devis\d.dvz.
    EXPECT_EQ(Entries(),
              (QStringList{"C:\\devis\\d.dvz", "C:\\devis\\c.dvz", "C:\\devis\\b.dvz", "C:\\devis\\a.dvz"}));
    MakeCurrent(QStringLiteral("C:\\Devis\\B.dvz"), true); // the third becomes first
    EXPECT_EQ(Entries(),
              (QStringList{"C:\\devis\\b.dvz", "C:\\devis\\d.dvz", "C:\\devis\\c.dvz", "C:\\devis\\a.dvz"}));
    MakeCurrent(QStringLiteral("C:\\Devis\\B.dvz"), true); // already first: nothing changes
    EXPECT_EQ(RecentFileEntry(2), QStringLiteral("C:\\devis\\d.dvz"));
    // A compressed quotation is listed under its archive's name; a fifth file drops the oldest.
    MakeCurrent(QStringLiteral("C:\\Devis\\E.DEV"), true);
    EXPECT_EQ(Entries(),
              (QStringList{"C:\\devis\\e.dvz", "C:\\devis\\b.dvz", "C:\\devis\\d.dvz", "C:\\devis\\c.dvz"}));
}

TEST_F(RecentFilesTest, TheMenuShowsFilledEntriesAndHidesEmptyOnes) {
    MakeCurrent(QStringLiteral("C:\\Devis\\A.dvz"), true);
    MakeCurrent(QStringLiteral("C:\\Devis\\B.dvz"), true);
    QStringList seen;
    ForMainOnly::SetRecentFileTool = [&](int n, bool visible, const QString& caption,
                                         const QString& description, const QString& category) {
        // The visible flag prints as 1 or 0, so a hidden third entry with empty texts reads "3 0
        // ||".
        seen << QStringLiteral("%1 %2 %3|%4|%5").arg(n).arg(visible).arg(caption, description, category);
    };
    ForMainOnly::RefreshRecentFilesMenu();
    // The callback refers to the local list, so it has to be cleared before the test returns; a
    // later refresh would write to a dead object.
    ForMainOnly::SetRecentFileTool = nullptr;
    EXPECT_EQ(seen,
              (QStringList{"1 1 &1 C:\\devis\\b.dvz|Ouvrir C:\\devis\\b.dvz|Appel",
                           "2 1 &2 C:\\devis\\a.dvz|Ouvrir C:\\devis\\a.dvz|Appel", "3 0 ||", "4 0 ||"}));
}

TEST_F(RecentFilesTest, LongPathsAreShortenedBeforeTheirFileName) {
    // 3 + 39 + 8 characters make exactly 50, a length that is still shown whole.
    const QString fifty = QStringLiteral("C:\\") + QString(39, 'a') + QStringLiteral("\\Rue.dvz");
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(ForMainOnly::ShortenPathForMenu(fifty), fifty);
    const QString seventy = QStringLiteral("C:\\") + QString(56, 'b') + QStringLiteral("\\Rue 12.dvz");
    ASSERT_EQ(seventy.size(), 70);
    const QString shown = ForMainOnly::ShortenPathForMenu(seventy);
    // The file name with its backslash takes 11 characters, so 42 of the start, 4 of " ..." and
    // those 11 give 57.
    EXPECT_EQ(shown, seventy.left(42) + QStringLiteral(" ...") + QStringLiteral("\\Rue 12.dvz"));
    // A long path that ends in a backslash has no file name to keep, and the result is empty.
    EXPECT_EQ(
        ForMainOnly::ShortenPathForMenu(QStringLiteral("C:\\") + QString(60, 'c') + QStringLiteral("\\")),
        QString());
    const QString longName = QStringLiteral("C:\\") + QString(60, 'd') + QStringLiteral(".dvz");
    EXPECT_EQ(ForMainOnly::ShortenPathForMenu(longName).size(), 57);
    // Here the name alone is too long for the menu, so the cut falls inside it: the result stays
    // at 57 characters and ends with the last 50 of the path.
    EXPECT_TRUE(ForMainOnly::ShortenPathForMenu(longName).endsWith(longName.right(50)));
}

TEST(DefaultFileTest, OkKeepsTheChoiceAndCancelPutsTheOldValuesBack) {
    MasterQuotationFile = QStringLiteral("C:\\Devis\\Ancien master.dvz");
    UseMasterQuotation = true;
    ManagementBaseFile.clear();
    UseManagementBase = false;
    const QString chosen = QStringLiteral("C:\\Autre\\Un master bien plus long que prevu.dvz");
    if (!fs::FolderExists(QStringLiteral("C:\\Autre")))
        fs::MkDir(QStringLiteral("C:\\Autre"));
    fs::WriteTextLines(chosen, {QStringLiteral("x")});
    {
        DefaultFile dialog;
        EXPECT_EQ(dialog.Combo2->currentText(), QStringLiteral("C:\\Devis\\Ancien master.dvz"));
        ui::TestScript::AnswerPaths({QStringLiteral("C:\\Autre\\Un master bien plus long que prevu.dvz")});
        dialog.Combo2->showPopup();
        // The chosen path has 47 characters, so the box shows dots and its last 32; the earlier
        // path of 26 was shown whole.
        EXPECT_EQ(dialog.Combo2->currentText(), QStringLiteral("...") + chosen.right(32));
        // The choice reaches the global before either button is pressed, which is why Cancel has
        // to put the old value back.
        EXPECT_EQ(MasterQuotationFile, QStringLiteral("C:\\Autre\\Un master bien plus long que prevu.dvz"));
        dialog.Command2->click();
    }
    EXPECT_EQ(MasterQuotationFile, QStringLiteral("C:\\Devis\\Ancien master.dvz"));
    EXPECT_TRUE(UseMasterQuotation);
    {
        // Ticking the base without a base chosen leaves it unused.
        DefaultFile dialog;
        dialog.SSCheck2->setChecked(true);
        dialog.SSCheck1->setChecked(false);
        ui::TestScript::Answer(ui::vbOK); // the settings file may not be writable in this test
        dialog.Command1->click();
        ui::TestScript::Reset();
    }
    EXPECT_FALSE(UseManagementBase);
    EXPECT_FALSE(UseMasterQuotation);
}

} // namespace
