/*
 * Exercises the tool registry by loading a small text design into it, driving it and checking the
 * tools and the events that result. The fixture parses the design into a fresh registry, then
 * hooks a log that turns raised events into strings. Tests then go one of two ways: Set-style
 * calls act as program code and must leave the log empty, while User-style calls act as the person
 * at the screen and must log the right events in order. Failures surface as basic::Error and are
 * compared by number.
 */
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/basic/Error.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <gtest/gtest.h>

namespace {

using ui::Tool;
using ui::ToolKind;
using ui::ToolRegistry;

// A small control: a window menu with its design entries, a few check tools and two combos.
const char* const smallDesign = R"(
check ID_Bold ID_PVValid ID_PRValid
combo ID_Size ID_Zoom...
band Menu menubar
  ID_Ecran
  ID_Edition
band Poste top
  ID_Bold
  -
  ID_PVValid
  ID_PRValid
  ID_Size
menu ID_Ecran Fe&nêtre
  ID_Cascade &Cascade
  ID_Horizontal &Horizontal
  ID_Vertical &Vertical
  ID_Réorganiserlesicônes &Réorganiser les icônes
  ID_Pleinécran &Plein écran
  -
  ID_Afficherlagrille Affi&chage de la grille
  ID_Masquer Masquer
  -
  ID_Figerlesvolets Figer les volets
  ID_Libérerlesvolets Libérer les volets
menu ID_Edition &Edition
  ID_Copy &Copier
unplaced
  ID_Zoned'impression &Zone d'impression
group ID_PVValid PRPV
group ID_PRValid PRPV
editable ID_Zoom...
list ID_Size 8|10|12
alias ID_Zoom ID_Zoom...
)";

// Records every event the registry raises.
struct EventLog {
    // One string per event, in the order raised, so comparing the whole list checks order and
    // number of events as well as their content.
    QStringList entries;
    // The handlers capture this log's address, so it must stay in place for as long as the
    // registry can raise events. A later assignment to one of the event members replaces the
    // logging for that event.
    void Hook(ToolRegistry& r) {
        r.events.ToolClick = [this](Tool& t) {
            // State is read inside the handler, so the entry shows what a real handler would see
            // at that moment, not the state after the click has finished.
            entries << QStringLiteral("click %1 %2").arg(t.ID()).arg(t.State());
        };
        r.events.ComboSelect = [this](Tool& t) {
            entries << QStringLiteral("select %1 %2 %3").arg(t.ID()).arg(t.ListIndex()).arg(t.Text());
        };
        // The cancel flag is left untouched, so logging alone does not keep a list closed.
        r.events.ComboDropDown = [this](Tool& t, bool&) { entries << "dropdown " + t.ID(); };
        r.events.CustomizeRequest = [this](bool&) { entries << QStringLiteral("customize"); };
        r.events.Change = [this](int code) { entries << QStringLiteral("change %1").arg(code); };
        r.events.ToolHover = [this](Tool& t) { entries << "hover " + t.ID(); };
    }
};

// GoogleTest builds a new fixture object for each test, so states, lists and removed tools do not
// carry over from one test to the next.
class ToolRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading comes before hooking, so the log covers only what the test itself does.
        ui::LoadToolDesign(reg, QString::fromUtf8(smallDesign));
        log.Hook(reg);
    }
    ToolRegistry reg;
    EventLog log;
};

// Turns a failing step into a comparable number: the error's number when basic::Error is thrown, 0
// when the step completes. Another exception type is not caught here and fails the test.
int ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}

// Find ignores case, accented letters included (É matches é), and follows aliases, so id_zoom
// reaches ID_Zoom... through the design's alias line. The tool found still reports its stored
// spelling.
TEST_F(ToolRegistryTest, LooksUpIdsWithoutRegardToCaseAndKeepsTheStoredSpelling) {
    struct Case {
        const char* asked;
        const char* stored;
    } cases[] = {
        {"ID_Copy", "ID_Copy"},
        {"id_copy", "ID_Copy"},
        {"ID_RÉORGANISERLESICÔNES", "ID_Réorganiserlesicônes"},
        {"ID_ZONED'IMPRESSION", "ID_Zoned'impression"},
        {"ID_Zoom", "ID_Zoom..."},
        {"id_zoom", "ID_Zoom..."},
    };
    for (const Case& c : cases) {
        Tool* tool = reg.Find(QString::fromUtf8(c.asked));
        // Must be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(tool, nullptr) << c.asked;
        EXPECT_EQ(tool->ID(), QString::fromUtf8(c.stored)) << c.asked;
    }
    // The dispatcher compares as written.
    EXPECT_NE(reg.FindExact(QStringLiteral("ID_Copy")), nullptr);
    EXPECT_EQ(reg.FindExact(QStringLiteral("ID_COPY")), nullptr);
    // An alias is not an exact match either; only the stored ID_Zoom... would be.
    EXPECT_EQ(reg.FindExact(QStringLiteral("ID_Zoom")), nullptr);
}

// Unknown or taken names give 5, whereas a value out of range on an existing tool gives 380.
TEST_F(ToolRegistryTest, UnknownOrDuplicateIdsFailWithError5) {
    EXPECT_EQ(ErrorOf([&] { reg.SetVisible(QStringLiteral("ID_Nothing"), false); }), 5);
    EXPECT_EQ(ErrorOf([&] { reg.ToolbarSetVisible(QStringLiteral("Nothing"), false); }), 5);
    EXPECT_EQ(ErrorOf([&] { reg.AddTool(QStringLiteral("id_COPY"), ToolKind::Button); }), 5);
    // An alias counts as taken too, in whatever case it is written.
    EXPECT_EQ(ErrorOf([&] { reg.AddTool(QStringLiteral("ID_ZOOM"), ToolKind::Button); }), 5);
    EXPECT_FALSE(reg.Exists(QStringLiteral("ID_Nothing")));
    EXPECT_EQ(ErrorOf([&] { reg.SetState(QStringLiteral("ID_Bold"), 2); }), 380);
    // The list 8|10|12 has the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(ErrorOf([&] { reg.ComboSetIndex(QStringLiteral("ID_Size"), 3); }), 380);
}

TEST_F(ToolRegistryTest, ProgrammaticChangesRaiseNoEvent) {
    reg.SetState(QStringLiteral("ID_Bold"), 1);
    reg.SetState(QStringLiteral("ID_PVValid"), 1);
    reg.SetCaption(QStringLiteral("ID_Copy"), QStringLiteral("&Copier ligne(s)"));
    reg.SetTip(QStringLiteral("ID_Copy"), QStringLiteral("Copier"));
    reg.SetVisible(QStringLiteral("ID_Copy"), false);
    reg.SetEnabled(QStringLiteral("ID_Bold"), false);
    reg.ComboSetIndex(QStringLiteral("ID_Size"), 1);
    reg.ComboSetText(QStringLiteral("ID_Zoom"), QStringLiteral("75 %"));
    reg.ComboSetList(QStringLiteral("ID_Size"), {QStringLiteral("9")});
    reg.ToolbarSetVisible(QStringLiteral("Poste"), false);
    EXPECT_TRUE(log.entries.isEmpty()) << log.entries.join(", ").toStdString();
}

TEST_F(ToolRegistryTest, CheckingOneToolOfAGroupReleasesTheOthers) {
    reg.SetState(QStringLiteral("ID_PVValid"), 1);
    reg.SetState(QStringLiteral("ID_PRValid"), 1);
    // Setting ID_PRValid released this one, since both belong to the group PRPV in the design.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_PVValid")).State(), 0);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_PRValid")).State(), 1);
    // Tools outside the group keep their state.
    reg.SetState(QStringLiteral("ID_Bold"), 1);
    reg.SetState(QStringLiteral("ID_PVValid"), 1);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Bold")).State(), 1);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_PRValid")).State(), 0);
    // Code may release every tool of the group.
    reg.SetState(QStringLiteral("ID_PVValid"), 0);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_PVValid")).State(), 0);
}

TEST_F(ToolRegistryTest, AUserClickChangesTheStateBeforeTheHandlerReadsIt) {
    // An ungrouped check tool toggles with each click, so ID_Bold goes 0, 1, 0. The second click
    // uses another case, yet the log shows the stored id.
    EXPECT_TRUE(reg.UserClick(QStringLiteral("ID_Bold")));
    EXPECT_TRUE(reg.UserClick(QStringLiteral("id_bold")));
    // A grouped tool is pressed, also when it already was.
    EXPECT_TRUE(reg.UserClick(QStringLiteral("ID_PRValid")));
    EXPECT_TRUE(reg.UserClick(QStringLiteral("ID_PRValid")));
    EXPECT_TRUE(reg.UserClick(QStringLiteral("ID_Copy")));
    EXPECT_EQ(log.entries, (QStringList{"click ID_Bold 1", "click ID_Bold 0", "click ID_PRValid 1",
                                        "click ID_PRValid 1", "click ID_Copy 0"}));
}

TEST_F(ToolRegistryTest, ClicksOnDisabledOrHiddenToolsOrALockedControlAreRefused) {
    reg.SetEnabled(QStringLiteral("ID_Copy"), false);
    EXPECT_FALSE(reg.UserClick(QStringLiteral("ID_Copy")));
    reg.SetVisible(QStringLiteral("ID_Bold"), false);
    EXPECT_FALSE(reg.UserClick(QStringLiteral("ID_Bold")));
    // A refused click must not toggle the state either.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Bold")).State(), 0);
    // The overload without an id locks the whole control, combos included, whatever each tool's
    // own setting.
    reg.SetEnabled(false);
    EXPECT_FALSE(reg.UserClick(QStringLiteral("ID_Cascade")));
    EXPECT_FALSE(reg.UserComboChoose(reg.Tools(QStringLiteral("ID_Size")), 0));
    reg.SetEnabled(true);
    EXPECT_TRUE(reg.UserClick(QStringLiteral("ID_Cascade")));
    EXPECT_EQ(log.entries, QStringList{"click ID_Cascade 0"});
}

TEST_F(ToolRegistryTest, CombosKeepIndexAndTextTogether) {
    Tool& size = reg.Tools(QStringLiteral("ID_Size"));
    // Setting the text looks it up in the list: "12" is at index 2 of 8|10|12, while "11" is
    // absent and gives -1 with the text kept apart from the list.
    size.SetText(QStringLiteral("12"));
    EXPECT_EQ(size.ListIndex(), 2);
    size.SetText(QStringLiteral("11"));
    EXPECT_EQ(size.ListIndex(), -1);
    size.SetListIndex(0);
    EXPECT_EQ(size.Text(), QStringLiteral("8"));
    // The text "8" survives the new list and its index is found again, now 1 instead of 0.
    size.SetList({QStringLiteral("6"), QStringLiteral("8")});
    EXPECT_EQ(size.ListIndex(), 1);
    size.Clear();
    EXPECT_EQ(size.ListCount(), 0);
    EXPECT_EQ(size.Text(), QString());

    Tool& zoom = reg.Tools(QStringLiteral("ID_Zoom"));
    zoom.SetList({QStringLiteral(" 50 %"), QStringLiteral(" 55 %")});
    EXPECT_TRUE(reg.UserComboChoose(zoom, 1));
    EXPECT_TRUE(reg.UserComboType(zoom, QStringLiteral("80 %")));
    // Only an editable combo takes typed values.
    EXPECT_FALSE(reg.UserComboType(reg.Tools(QStringLiteral("ID_Size")), QStringLiteral("9")));
    // The two spaces before 55 are the format's separator and the entry's own leading blank, which
    // is kept. The typed 80 % is not in the list, hence -1. The refused entry on ID_Size logs
    // nothing.
    EXPECT_EQ(log.entries, (QStringList{"select ID_Zoom... 1  55 %", "select ID_Zoom... -1 80 %"}));
}

TEST_F(ToolRegistryTest, ADropDownHandlerMayKeepTheListClosed) {
    Tool& zoom = reg.Tools(QStringLiteral("ID_Zoom..."));
    EXPECT_TRUE(reg.UserComboDropDown(zoom));
    reg.events.ComboDropDown = [](Tool&, bool& cancel) { cancel = true; };
    EXPECT_FALSE(reg.UserComboDropDown(zoom));
    reg.events.CustomizeRequest = [](bool& cancel) { cancel = true; };
    // With cancel set, UserCustomize still returns true, unlike UserComboDropDown above, so the
    // two results cannot be read the same way.
    EXPECT_TRUE(reg.UserCustomize());
}

TEST_F(ToolRegistryTest, NestedRebuildsPaintOnceAndUnchangedValuesPaintNothing) {
    // Counts are compared with this baseline, so painting done earlier does not matter.
    const int before = reg.PaintCount();
    {
        ui::RepaintSuspension outer(reg);
        reg.SetVisible(QStringLiteral("ID_Copy"), false);
        {
            ui::RepaintSuspension inner(reg);
            reg.SetEnabled(QStringLiteral("ID_Bold"), false);
        }
        // The inner suspension has ended but the outer one still holds, so a repaint is refused
        // and not counted.
        EXPECT_FALSE(reg.Repaint());
        EXPECT_EQ(reg.PaintCount(), before);
    }
    EXPECT_TRUE(reg.Repaint());
    // Two changes under two nested suspensions add up to a single paint.
    EXPECT_EQ(reg.PaintCount(), before + 1);
    // A refresh that finds every tool as it is draws nothing.
    {
        ui::RepaintSuspension again(reg);
        reg.SetVisible(QStringLiteral("ID_Copy"), false);
        reg.SetEnabled(QStringLiteral("ID_Bold"), false);
    }
    EXPECT_EQ(reg.PaintCount(), before + 1);
}

// The window list: a check entry per open quotation behind the eleven design entries.
void AddWindowEntry(ToolRegistry& reg, int slot, const QString& caption) {
    // This reference is used again after AddTool below, so the code relies on existing tools
    // staying where they are when one is added.
    Tool& ecran = reg.Tools(QStringLiteral("ID_Ecran"));
    // Entries are recognised by caption. Leaving here also avoids AddTool failing with error 5
    // when the same slot is passed again.
    if (ecran.EntryCaptions().contains(caption))
        return;
    Tool& entry = reg.AddTool(QStringLiteral("ID_0%1").arg(slot), ToolKind::Check, caption);
    // The group must be set before the state, otherwise pressing this entry would not release the
    // other windows' entries.
    entry.SetGroup(QStringLiteral("WindowList"));
    entry.SetPicture(QStringLiteral("Check"));
    entry.SetState(1);
    ecran.AddInstance(entry);
    // Eleven design entries, separators included, plus the first window make 12. The separator
    // goes in at position 12, counted from 1, and pushes the window entry to 13. Later additions
    // find a higher count and add no second separator.
    if (ecran.EntryCount() == 12)
        ecran.InsertSeparator(12);
}

TEST_F(ToolRegistryTest, TheFirstWindowEntryBringsOneSeparatorThatStays) {
    Tool& ecran = reg.Tools(QStringLiteral("ID_Ecran"));
    ASSERT_EQ(ecran.EntryCount(), 11);
    AddWindowEntry(reg, 0, QStringLiteral("C:\\DEVIS\\A.DEV"));
    AddWindowEntry(reg, 12, QStringLiteral("C:\\DEVIS\\B.DEV"));
    AddWindowEntry(reg, 12, QStringLiteral("C:\\DEVIS\\B.DEV")); // listed already
    ASSERT_EQ(ecran.EntryCount(), 14);
    // Entries() counts from 0, so the separator inserted at position 12 is at index 11.
    EXPECT_TRUE(ecran.Entries()[11].IsSeparator());
    EXPECT_EQ(ecran.Entries()[12].tool->ID(), QStringLiteral("ID_00"));
    EXPECT_EQ(ecran.Entries()[13].tool->ID(), QStringLiteral("ID_012"));
    // The last one created is pressed, the others of the group released.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_00")).State(), 0);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_012")).State(), 1);

    reg.RemoveTool(QStringLiteral("ID_00"));
    reg.RemoveTool(QStringLiteral("ID_012"));
    // Both windows are gone, but the separator stays behind the eleven design entries. The next
    // window therefore makes 13 and skips the insertion.
    EXPECT_EQ(ecran.EntryCount(), 12);
    EXPECT_FALSE(reg.Exists(QStringLiteral("ID_00")));
    AddWindowEntry(reg, 3, QStringLiteral("C:\\DEVIS\\C.DEV"));
    EXPECT_EQ(ecran.EntryCount(), 13);
    // Captions leave separators out: 13 entries less 10 captions gives 3, two from the design and
    // the one added.
    EXPECT_EQ(ecran.Entries().size() - ecran.EntryCaptions().size(), 3u);
}

TEST_F(ToolRegistryTest, RemovingAToolRemovesEveryInstance) {
    Tool& ecran = reg.Tools(QStringLiteral("ID_Ecran"));
    // Puts the same tool in a second menu, so that removal has two instances to clear.
    reg.Tools(QStringLiteral("ID_Edition")).AddInstance(reg.Tools(QStringLiteral("ID_Cascade")));
    reg.RemoveTool(QStringLiteral("id_cascade"));
    EXPECT_EQ(ecran.EntryCount(), 10);
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Edition")).EntryCaptions(), QStringList{"&Copier"});
    EXPECT_EQ(ErrorOf([&] { reg.RemoveTool(QStringLiteral("ID_Cascade")); }), 5);
    // A tool added at a place of a menu.
    reg.AddTool(QStringLiteral("ID_New"), ToolKind::Button, QStringLiteral("Nouveau"),
                QStringLiteral("ID_Edition"), 1);
    // Position 1 is the first place, so the new entry stands ahead of the existing one.
    EXPECT_EQ(reg.Tools(QStringLiteral("ID_Edition")).EntryCaptions(), (QStringList{"Nouveau", "&Copier"}));
}

// The tag neither blocks SetVisible nor is changed by it; code that wants to respect the mark has
// to read it itself.
TEST_F(ToolRegistryTest, TheUserHiddenMarkIsPlainData) {
    Tool& copy = reg.Tools(QStringLiteral("ID_Copy"));
    copy.SetTagVariant(1);
    copy.SetVisible(false);
    copy.SetVisible(true); // a setup may show it again
    EXPECT_TRUE(copy.Visible());
    EXPECT_EQ(copy.TagVariant().toInt(), 1);
}

TEST(ToolDesign, AFaultyLineFailsAtOnce) {
    ToolRegistry reg;
    // An indented entry needs a heading line such as band or menu before it, and here there is
    // none. The next case starts with an unknown keyword.
    EXPECT_EQ(ErrorOf([&] { ui::LoadToolDesign(reg, QStringLiteral("  ID_Orphan")); }), 5);
    EXPECT_EQ(ErrorOf([&] { ui::LoadToolDesign(reg, QStringLiteral("frobnicate ID_X 1")); }), 5);
}

} // namespace
