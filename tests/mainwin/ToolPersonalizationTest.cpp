// The toolbar preferences of ZXV.INI: read onto the control, written from it, and the tools the
// user removed from the menus.
#include "mainwin/ToolPersonalization.h"
#include "platform/fs/Path.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

namespace tp = ToolPersonalization;

// Works on a bare tool registry with three visible tools, without a main window; what passes
// between writer and reader goes through the preference file.
class ToolPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        // The file outlives a test. Left in place, its settings and hidden list would be read by
        // the next one, and the read without a file below would not be one.
        QFile::remove(fs::ToNative(winsys::WindowsFolder() + tp::PreferenceFile));
        ui::LoadToolDesign(bars, QStringLiteral("band General top\n  ID_Glossaire\n  ID_Copy\n  ID_Paste\n"));
    }
    // Returns void because a fatal assertion leaves its function by a plain return.
    static void Put(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(winsys::WritePrivateProfileString(section, key, value, tp::PreferenceFile));
    }
    static QString Get(const QString& section, const QString& key) {
        // The default text tells a missing key from a key with an empty value; the hidden-list
        // test depends on that difference.
        return winsys::GetPrivateProfileString(section, key, QStringLiteral("<absent>"), 255,
                                               tp::PreferenceFile);
    }
    ui::ToolRegistry bars;
};

TEST_F(ToolPreferences, SettingsThatConvertReplaceTheControlsOwn) {
    // These two values are set away from what the file will hold, so that a setting left alone can
    // be told from one that was read.
    bars.SetShowShortcutsInToolTips(true);
    bars.SetMenuAnimations(3);
    tp::ReadPersonalizedMenu(bars); // no file yet: nothing changes
    EXPECT_EQ(bars.PersonalizedMenus(), 0);
    EXPECT_TRUE(bars.ShowToolTips());
    EXPECT_EQ(bars.MenuAnimations(), 3);

    Put(tp::SettingsSection, QStringLiteral("PersonalizedMenus"), QStringLiteral("2"));
    Put(tp::SettingsSection, QStringLiteral("LargeIcons"), QStringLiteral("True"));
    // The key is written in small letters on purpose: it is still found, and the tooltips go from
    // true to false.
    Put(tp::SettingsSection, QStringLiteral("showtooltips"), QStringLiteral("false"));
    // This text does not convert to a boolean, so the true set at the start of the test stays.
    Put(tp::SettingsSection, QStringLiteral("ShowShortcutsInToolTips"), QStringLiteral("oui"));
    Put(tp::SettingsSection, QStringLiteral("MenuAnimations"), QStringLiteral("7")); // no such animation
    tp::ReadPersonalizedMenu(bars);
    EXPECT_EQ(bars.PersonalizedMenus(), 2);
    EXPECT_TRUE(bars.LargeIcons());
    EXPECT_FALSE(bars.ShowToolTips());
    // Both refused values leave the control as it was: the shortcuts stay true and the animation
    // stays 3, while the settings around them are taken.
    EXPECT_TRUE(bars.ShowShortcutsInToolTips());
    EXPECT_EQ(bars.MenuAnimations(), 3);
}

TEST_F(ToolPreferences, WrittenSettingsAreTheTextsTheReaderTakesBack) {
    bars.SetPersonalizedMenus(1);
    bars.SetLargeIcons(true);
    bars.SetShowToolTips(false);
    bars.SetShowShortcutsInToolTips(false);
    bars.SetMenuAnimations(5);
    ASSERT_TRUE(tp::WritePersonalizedMenu(bars));
    // Reads the raw texts, because a round trip alone would also pass if writer and reader shared
    // some other spelling. Booleans are stored as True and False, numbers as digits.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"PersonalizedMenus", "1"},
                 {"LargeIcons", "True"},
                 {"ShowToolTips", "False"},
                 {"ShowShortcutsInToolTips", "False"},
                 {"MenuAnimations", "5"}};
    for (const auto& c : cases)
        EXPECT_EQ(Get(tp::SettingsSection, QString::fromLatin1(c.key)), QString::fromLatin1(c.text)) << c.key;

    ui::ToolRegistry fresh;
    // Set to true so that the false found after the read must have come from the file.
    fresh.SetShowShortcutsInToolTips(true);
    tp::ReadPersonalizedMenu(fresh);
    EXPECT_EQ(fresh.PersonalizedMenus(), 1);
    EXPECT_TRUE(fresh.LargeIcons());
    EXPECT_FALSE(fresh.ShowToolTips());
    EXPECT_FALSE(fresh.ShowShortcutsInToolTips());
    EXPECT_EQ(fresh.MenuAnimations(), 5);
}

TEST_F(ToolPreferences, TheHiddenListEndsAtItsEmptyKeyAndKeysBeyondStay) {
    ASSERT_TRUE(tp::WriteHiddenMenuItems(
        {QStringLiteral("ID_A"), QStringLiteral("ID_B"), QStringLiteral("ID_C"), QStringLiteral("ID_D")}));
    // The first call wrote four names and an empty fifth key. This one writes keys 1 and 2 and
    // empties key 3, so key 4 keeps ID_D and the reader, stopping at key 3, returns two names.
    ASSERT_TRUE(tp::WriteHiddenMenuItems({QStringLiteral("ID_Glossaire"), QStringLiteral("ID_Copy")}));
    EXPECT_EQ(tp::ReadHiddenMenuItems(), (QStringList{"ID_Glossaire", "ID_Copy"}));
    EXPECT_EQ(Get(tp::HiddenSection, QStringLiteral("NoVisibleItem3")), QString());
    EXPECT_EQ(Get(tp::HiddenSection, QStringLiteral("NoVisibleItem4")), QStringLiteral("ID_D"));
    // Key 3 is still listed, so the end mark is a key with an empty value and not a removed key.
    EXPECT_EQ(winsys::GetPrivateProfileKeyNames(tp::HiddenSection, tp::PreferenceFile),
              (QStringList{"NoVisibleItem1", "NoVisibleItem2", "NoVisibleItem3", "NoVisibleItem4",
                           "NoVisibleItem5"}));
    // An empty list puts the end mark at key 1, so nothing is read although later keys still hold
    // names.
    ASSERT_TRUE(tp::WriteHiddenMenuItems({}));
    EXPECT_TRUE(tp::ReadHiddenMenuItems().isEmpty());
}

TEST_F(ToolPreferences, ListedToolsAreHiddenAndMarkedInOnePaint) {
    // A missing second key ends the list: the third is never read.
    Put(tp::HiddenSection, QStringLiteral("NoVisibleItem1"), QStringLiteral("id_glossaire"));
    // Key 2 is left out, so this entry lies beyond the end of the list and ID_Copy must stay
    // visible and unmarked.
    Put(tp::HiddenSection, QStringLiteral("NoVisibleItem3"), QStringLiteral("ID_Copy"));
    tp::HideToolsOfPreferences(bars);
    EXPECT_FALSE(bars.Tools(QStringLiteral("ID_Glossaire")).Visible());
    // The tag of 1 is what tells a tool hidden by the user from one that a view hides; the state
    // engine leaves tools so marked hidden.
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Glossaire")).TagVariant(), QVariant(1));
    EXPECT_TRUE(bars.Tools(QStringLiteral("ID_Copy")).Visible());
    EXPECT_FALSE(bars.Tools(QStringLiteral("ID_Copy")).TagVariant().isValid());

    // The unknown id in the middle is skipped without ending the list: ID_Paste after it is hidden
    // too.
    ASSERT_TRUE(tp::WriteHiddenMenuItems(
        {QStringLiteral("ID_Copy"), QStringLiteral("ID_Inconnu"), QStringLiteral("ID_Paste")}));
    const int painted = bars.PaintCount();
    tp::HideToolsOfPreferences(bars);
    EXPECT_FALSE(bars.Tools(QStringLiteral("ID_Copy")).Visible());
    EXPECT_FALSE(bars.Tools(QStringLiteral("ID_Paste")).Visible());
    // Two tools are hidden for a single paint, so the repaint is held back during the loop and
    // switched on again at its end, as the next check shows.
    EXPECT_EQ(bars.PaintCount(), painted + 1);
    EXPECT_TRUE(bars.Repaint());
}

} // namespace
