// The main window's tool set as designed, in the registry and shown by the control.
#include "mainwin/MainToolSet.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using ui::Tool;
using ui::ToolKind;

// The registry is filled anew for each test, with no window or control behind it, so what is
// checked is the stored design alone.
class MainToolSetTest : public ::testing::Test {
protected:
    void SetUp() override { MainToolSet::Build(reg); }

    // The menus holding a tool.
    QStringList MenusHolding(const QString& id) const {
        // Tools are compared by address, not by ID, as the lookup also accepts other spellings of
        // an ID. Separators carry no tool and so never match. The result follows the registry's
        // own order, on which the exact lists below depend.
        QStringList menus;
        const Tool& tool = reg.Tools(id);
        for (const auto& t : reg.AllTools())
            for (const ui::ToolEntry& e : t->Entries())
                if (e.tool == &tool)
                    menus << t->ID();
        return menus;
    }

    ui::ToolRegistry reg;
};

TEST_F(MainToolSetTest, BandsHoldTheDesignNumbersOfToolsAndSeparators) {
    struct Case {
        const char* band;
        int tools;
        int separators;
    } cases[] = {{"Menu", 23, 0}, {"General", 33, 8}, {"Poste", 54, 14}, {"Marqueurs", 7, 0}};
    for (const Case& c : cases) {
        const ui::Band& band = reg.Bands(QString::fromLatin1(c.band));
        EXPECT_EQ(band.ToolCount(), c.tools) << c.band;
        EXPECT_EQ(band.SeparatorCount(), c.separators) << c.band;
    }
    EXPECT_EQ(reg.Bands(QStringLiteral("Menu")).Kind(), ui::BandKind::MenuBar);
    // The five context menus close the menu bar.
    const auto& menuBar = reg.Bands(QStringLiteral("Menu")).Entries();
    // The entries are indexed with separators included, but this band has none, so indices 18 to
    // 22 are the last five of its 23 tools.
    EXPECT_EQ(menuBar[18].tool->ID(), QStringLiteral("ID_PopUpEditBordereau"));
    EXPECT_EQ(menuBar[22].tool->ID(), QStringLiteral("ID_PopUpEditCatalog"));
}

TEST_F(MainToolSetTest, ToolsMenusAndEntriesAreCountedAsDesigned) {
    int menus = 0;
    int entries = 0;
    int checks = 0;
    int combos = 0;
    int placedNowhere = 0;
    int dispatchOnly = 0;
    // Gathers the tools that stand in a band or in a menu. Both passes must be complete before the
    // count below, since a menu may hold a tool defined after it.
    QSet<const Tool*> placed;
    for (const auto& band : reg.AllBands())
        for (const ui::ToolEntry& e : band->Entries())
            if (e.tool)
                placed.insert(e.tool);
    for (const auto& tool : reg.AllTools())
        for (const ui::ToolEntry& e : tool->Entries())
            if (e.tool)
                placed.insert(e.tool);
    for (const auto& tool : reg.AllTools()) {
        menus += tool->IsMenu();
        checks += tool->IsCheck();
        combos += tool->IsCombo();
        entries += int(tool->EntryCaptions().size());
        // A tool that stands nowhere is counted by its visibility, visible in placedNowhere and
        // hidden in dispatchOnly. With 15 of each, 30 of the 278 tools are out of reach of the
        // bands and menus.
        if (!placed.contains(tool.get()))
            (tool->Visible() ? placedNowhere : dispatchOnly)++;
    }
    EXPECT_EQ(reg.ToolCount(), 278);
    EXPECT_EQ(menus, 29);
    EXPECT_EQ(entries, 315);
    EXPECT_EQ(checks, 19);
    EXPECT_EQ(combos, 9);
    EXPECT_EQ(placedNowhere, 15);
    EXPECT_EQ(dispatchOnly, 15);
}

TEST_F(MainToolSetTest, CopyStandsInSixMenusAndSubMenusSitInTheirParents) {
    // In the order the menus were defined.
    EXPECT_EQ(MenusHolding(QStringLiteral("ID_Copy")),
              (QStringList{"ID_EditionBDR", "ID_Editionminutes", "ID_Editionenvironnement",
                           "ID_PopUpEditBordereau", "ID_PopUpEditMinutes", "ID_PopUpEditEnvironnement"}));
    struct Case {
        const char* sub;
        const char* parent;
    } cases[] = {{"ID_Supprimertouslesprixforcés...", "ID_Organisation"},
                 {"ID_Ligne", "ID_Format"},
                 {"ID_Policesdespostes", "ID_Format"},
                 {"ID_Alignementdespostes", "ID_Format"}};
    for (const Case& c : cases) {
        // Read as UTF-8 because some of these IDs hold accents, which fromLatin1 would turn into
        // other characters and so miss the tool.
        const QString sub = QString::fromUtf8(c.sub);
        EXPECT_TRUE(reg.Tools(sub).IsMenu()) << c.sub;
        EXPECT_TRUE(MenusHolding(sub).contains(QString::fromUtf8(c.parent))) << c.sub;
    }
    // The list is compared whole, so a third menu taking this tool, or a change in the order of
    // the two, fails here.
    EXPECT_EQ(MenusHolding(QStringLiteral("ID_Pennat")), (QStringList{"ID_Outils", "ID_OutilsMDI"}));
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Supprimertouslesprixforcés...")).EntryCaptions(),
              (QStringList{"Dans le &bordereau", "Dans les &minutes"}));
}

// The spellings asked for differ from the stored IDs in letter case, or, for ID_Zoom, in the
// missing dots at the end. The lookup must bridge both and return the stored tool under its stored
// ID; a change to either spelling has to keep these pairs working.
TEST_F(MainToolSetTest, TheStateEngineSpellingsFindTheStoredTools) {
    struct Case {
        const char* asked;
        const char* stored;
    } cases[] = {{"ID_FichierMinutes", "ID_Fichierminutes"},
                 {"ID_EditionMinutes", "ID_Editionminutes"},
                 {"ID_ChargerParamètres", "ID_Chargerparamètres"},
                 {"ID_Nouveaudevis", "ID_NouveauDevis"},
                 {"ID_WorksheetMsExcel", "ID_WorkSheetMsExcel"},
                 {"ID_ModeLigne", "ID_Modeligne"},
                 {"ID_popupEditArborescence", "ID_PopUpEditArborescence"},
                 {"ID_Zoom", "ID_Zoom..."}};
    for (const Case& c : cases)
        EXPECT_EQ(reg.Tools(QString::fromUtf8(c.asked)).ID(), QString::fromUtf8(c.stored)) << c.asked;
}

TEST_F(MainToolSetTest, CaptionsAndComboPropertiesAreTheDesignOnes) {
    // The captions are stored with their ampersand, which marks the access key, so a comparison
    // with the text as shown on screen would fail.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Fichier")).Name(), QStringLiteral("&Fichier"));
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Quitter")).Name(), QStringLiteral("&Quitter"));
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_RecentFile3")).Name(), QStringLiteral("RecentFile3"));
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_German")).Name(), QStringLiteral("Deutch"));
    const Tool& size = reg.Tools(QStringLiteral("ID_Size"));
    EXPECT_EQ(size.Name(), QStringLiteral("Font &Size"));
    EXPECT_EQ(size.ToolTipText(), QStringLiteral("Taille de la police"));
    EXPECT_TRUE(size.Editable());
    EXPECT_FALSE(reg.Tools(QStringLiteral("ID_Mode")).Editable());
    // The window menu has its eleven design entries.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Ecran")).EntryCount(), 11);
}

// Works on a real control attached to a window instead of the bare registry, as it checks the
// menus and actions the control makes out of the design.
TEST(MainToolBars, HidingCopyHidesItInItsSixMenusOfTheMenuBar) {
    QMainWindow window;
    ui::ToolBarsControl bars;
    MainToolSet::Build(bars);
    bars.Attach(window);
    // One action serves all six menus, which is why hiding it once is enough. It is taken before
    // the hiding, so the same object is checked before and after.
    QAction* copy = bars.Action(QStringLiteral("ID_Copy"));
    // Written in small letters on purpose: the control must find the tool whatever the letter
    // case.
    bars.SetVisible(QStringLiteral("id_copy"), false);
    for (const char* id : {"ID_EditionBDR", "ID_Editionminutes", "ID_Editionenvironnement",
                           "ID_PopUpEditBordereau", "ID_PopUpEditMinutes", "ID_PopUpEditEnvironnement"}) {
        QMenu* menu = bars.Menu(QString::fromLatin1(id));
        ASSERT_NE(menu, nullptr) << id;
        // A hidden action stays in the list of its menu, so its presence is checked here and its
        // visibility once, after the loop.
        EXPECT_TRUE(menu->actions().contains(copy)) << id;
    }
    EXPECT_FALSE(copy->isVisible());
    // A submenu stands in its parent through its menuAction, so that is what the parent's list is
    // searched for.
    EXPECT_TRUE(bars.Menu(QStringLiteral("ID_Organisation"))
                    ->actions()
                    .contains(bars.Menu(QStringLiteral("ID_Supprimertouslesprixforcés..."))->menuAction()));
    // The same 23 as the tools of the "Menu" band, context menus included: each of them must have
    // become an action of the menu bar.
    EXPECT_EQ(bars.MenuBar()->actions().size(), 23);
}

} // namespace
